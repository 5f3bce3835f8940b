#include "Files/Object/Object_Main.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/RefString.h"
#include "Files/Event/Event_Class.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Object/Object_Class.h"
#include "Files/Support/Timing.h"
#include "Files/Support/WadReader.h"
#include "Platform/HashMap.h"

Hash<CObjectVT>* g_ObjectHash = nullptr;
int32_t g_ObjectNumber = 0;
int32_t g_DummyObjectIndex = 0;

namespace
{
constexpr int32_t kObjectTableBuckets = 512;
constexpr int32_t kHighestParentIndex = 99999;

// Names to object indices: engine-heap copies of the names as keys, each mapped to the first
// type of that name in table order. Made with the table.
using NameIndex = CHashMap<const char*, int32_t, 7>;
NameIndex* g_ObjectNames = nullptr;

// The table lives from Object_Init to FINALIZE_Object_Main, or to exit. The owner is made on
// first use: by an owner that needs the table to outlive it, or at load.
struct ObjectTableOwner
{
    ~ObjectTableOwner() { FINALIZE_Object_Main(); }
};
ObjectTableOwner& TableOwner()
{
    static ObjectTableOwner owner;
    return owner;
}
[[maybe_unused]] const ObjectTableOwner& s_objectTableOwner = TableOwner();

// Every type in table order: bucket by bucket, each bucket in insertion order.
template <typename Fn> void ForEachType(Fn&& fn)
{
    if (!g_ObjectHash) return;
    for (int32_t b = 0; b <= g_ObjectHash->m_HashingMask; ++b)
        for (Hash<CObjectVT>::Node* node = g_ObjectHash->m_pHashingTable[b].m_pFirst; node;
             node = node->m_pNext)
            if (node->m_pObj) fn(node->m_pObj);
}

int32_t BucketOf(int32_t index)
{
    return int32_t(uint32_t(index) & uint32_t(kObjectTableBuckets - 1));
}

void FreeNameIndex()
{
    if (!g_ObjectNames) return;
    g_ObjectNames->ForEach([](const char* key, int32_t) { QXStrFree(const_cast<char*>(key)); });
    delete g_ObjectNames;
    g_ObjectNames = nullptr;
}

// A type that has just been appended to the table: it comes before the type holding its name
// only when its bucket comes first (in the same bucket the older entry is first).
void NameIndex_Add(const CObjectVT* type)
{
    if (!type->m_pName) return;
    if (!g_ObjectNames) g_ObjectNames = new NameIndex();
    int32_t* holder = g_ObjectNames->FindCheckKey(type->m_pName);
    if (!holder)
    {
        g_ObjectNames->Insert(QXStrDup(type->m_pName), type->m_ObjectIndex);
        return;
    }
    if (BucketOf(type->m_ObjectIndex) < BucketOf(*holder)) *holder = type->m_ObjectIndex;
}

// Before `type` leaves the table: the next type of its name in table order takes its place.
void NameIndex_Remove(const CObjectVT* type)
{
    if (!type->m_pName || !g_ObjectNames) return;
    int32_t* holder = g_ObjectNames->FindCheckKey(type->m_pName);
    if (!holder || *holder != type->m_ObjectIndex) return;
    int32_t next = -1;
    ForEachType(
        [&](CObjectVT* other)
        {
            if (next < 0 && other != type && other->m_pName &&
                std::strcmp(other->m_pName, type->m_pName) == 0)
                next = other->m_ObjectIndex;
        });
    if (next >= 0)
    {
        *holder = next;
        return;
    }
    char* key = nullptr;
    g_ObjectNames->ForEach(
        [&](const char* stored, int32_t)
        {
            if (std::strcmp(stored, type->m_pName) == 0) key = const_cast<char*>(stored);
        });
    g_ObjectNames->DeleteCheckKey(type->m_pName);
    QXStrFree(key);
}

// Appends "a, b, c" naming the types of a cycle that starts at `first`.
void NameCycle(CObjectVT* first, char* fault, size_t size)
{
    std::string text = "object parents form a cycle: ";
    CObjectVT* type = first;
    do
    {
        if (type != first) text += ", ";
        text += type->m_pName ? type->m_pName : "<undefined>";
        type = Object_GetType(type->m_ParentIndex);
    } while (type && type != first);
    std::snprintf(fault, size, "%s", text.c_str());
}

// The parent a type links to: its parent index when that lies in [0, 99999] and names a type.
CObjectVT* LinkableParent(const CObjectVT* type)
{
    if (type->m_ParentIndex < 0 || type->m_ParentIndex > kHighestParentIndex) return nullptr;
    return Object_GetType(type->m_ParentIndex);
}

// The first type, in table order, that lies on a cycle of parent links; null when there is none.
CObjectVT* FindParentCycle()
{
    enum : uint8_t
    {
        kOnPath = 1,
        kDone = 2,
    };
    std::unordered_map<const CObjectVT*, uint8_t> state;
    CObjectVT* cycle = nullptr;
    ForEachType(
        [&](CObjectVT* start)
        {
            if (cycle || state[start] == kDone) return;
            std::vector<CObjectVT*> path;
            CObjectVT* type = start;
            while (type && state[type] == 0)
            {
                state[type] = kOnPath;
                path.push_back(type);
                type = LinkableParent(type);
            }
            if (type && state[type] == kOnPath) cycle = type;
            for (CObjectVT* visited : path)
                state[visited] = kDone;
        });
    return cycle;
}
} // namespace

void Object_Init()
{
    FINALIZE_Object_Main();
    g_ObjectHash = new Hash<CObjectVT>(kObjectTableBuckets);
}

bool Object_Load(WadReader& wad, const WadChunk& chunk)
{
    uint32_t count = 0;
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    if (!g_ObjectHash) g_ObjectHash = new Hash<CObjectVT>(kObjectTableBuckets);
    g_ObjectNumber = int32_t(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = int64_t(i);
        uint32_t record = 0;
        if (!wad.U32(chunk, 4 + 4ull * i, record)) break;
        if (record == 0) continue;
        auto* type = new CObjectVT(int32_t(i));
        if (!type->LoadFromChunk(wad, record))
        {
            delete type;
            break;
        }
        Object_AddType(type);
    }
    wad.record = -1;
    if (wad.failed) return false;

    char fault[200];
    if (!PatchParents(fault, sizeof fault))
    {
        char text[sizeof fault + 16];
        std::snprintf(text, sizeof text, "chunk OBJT: %s", fault);
        return wad.FailText(text);
    }
    CreateDummyObject();
    return true;
}

bool PatchParents(char* fault, size_t size)
{
    if (CObjectVT* cycle = FindParentCycle())
    {
        NameCycle(cycle, fault, size);
        return false;
    }
    ForEachType(
        [](CObjectVT* type)
        {
            CObjectVT* parent = LinkableParent(type);
            if (!parent) return;
            type->m_pParent = parent;
            parent->m_Children.Insert(type->m_ObjectIndex, type);
        });

    const int64_t start = Timing_Time();
    ForEachType([](CObjectVT* type) { type->CopyParentEvents(); });
    ForEachType([](CObjectVT* type) { type->ExpandCollisionEvents(); });
    rel_csol->Output("Collision Event time(microsecs)=%ld\n", long(Timing_Time() - start));
    return true;
}

void Object_AddType(CObjectVT* type)
{
    if (!g_ObjectHash) g_ObjectHash = new Hash<CObjectVT>(kObjectTableBuckets);
    g_ObjectHash->Insert(uint32_t(type->m_ObjectIndex), type);
    NameIndex_Add(type);
}

int32_t Object_Add()
{
    const int32_t index = g_ObjectNumber;
    auto* type = new CObjectVT(index);
    char name[48];
    std::snprintf(name, sizeof name, "__QXInternalObject__%d", index);
    type->SetName(name);
    Object_AddType(type);
    ++g_ObjectNumber;
    return index;
}

void CreateDummyObject()
{
    g_DummyObjectIndex = Object_Add();
}

bool Object_Prepare()
{
    init_csol->Output("Preparing %d objects:\n", g_ObjectNumber);
    return true;
}

bool Object_Exists(int32_t index)
{
    return Object_GetType(index) != nullptr;
}

int32_t Object_Find(const char* name)
{
    if (!name || !g_ObjectNames) return -1;
    const int32_t* index = g_ObjectNames->FindCheckKey(name);
    if (!index) return -1;
    const CObjectVT* type = Object_GetType(*index);
    return type && type->m_pName && std::strcmp(type->m_pName, name) == 0 ? *index : -1;
}

namespace
{
// Every instance that names `type` names none: the listed ones, and those off its lists that
// still point at it (helpers made without joining the lists, deactivated or carried instances,
// one whose change to another type is not yet relinked). Any of them outlives the type, and its
// removal from the type's lists would read the freed type.
void ForgetTypeInEveryInstance(const CObjectVT* type)
{
    for (int32_t slot = 0; slot < g_slotObjects.m_capacity; ++slot)
    {
        QXObjectBase* object = g_slotObjects.m_objects[slot];
        if (!object || !IsInstanceObject(object)) continue;
        CInstance* instance = AsInstance(object);
        if (instance->m_pObject == type) instance->m_pObject = nullptr;
        if (instance->m_pOldObject == type) instance->m_pOldObject = nullptr;
    }
}
} // namespace

void Object_Delete(int32_t index)
{
    CObjectVT* type = Object_GetType(index);
    if (!type) return;
    NameIndex_Remove(type);
    if (type->m_pParent) type->m_pParent->m_Children.DeleteCheckKey(index);
    type->m_Children.ForEach(
        [](int32_t, CObjectVT* child)
        {
            child->m_pParent = nullptr;
            child->m_ParentIndex = -1;
        });
    // The ancestors' recursive lists hold the instances of this type and of its descendants,
    // which no later removal reaches once the links are cut.
    for (SLinkedListNode* node = type->m_InstancesRecursive.m_pFirst; node; node = node->m_pNext)
    {
        int32_t steps = g_ObjectHash->m_Count;
        for (CObjectVT* ancestor = type->m_pParent; ancestor && ancestor != type && steps-- > 0;
             ancestor = ancestor->m_pParent)
            ancestor->m_InstancesRecursive.Remove(node->m_pObj);
    }
    ForgetTypeInEveryInstance(type);
    type->m_pParent = nullptr;
    g_ObjectHash->Delete(uint32_t(index), eDelete_Delete);
}

void Object_ClearAllInstanceInfo()
{
    ForEachType([](CObjectVT* type) { type->ClearInstanceInfo(); });
}

void Object_HoldTableToExit()
{
    TableOwner();
}

void FINALIZE_Object_Main()
{
    delete g_ObjectHash;
    g_ObjectHash = nullptr;
    FreeNameIndex();
    Event_FreeAll();
    g_DummyObjectIndex = 0;
    g_ObjectNumber = 0;
}

void FINALIZE_Object_Class() {}
