// The object base: slot table, free lists, variables by id and name, the Add family, freeing;
// object containers and script references.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/QXKSC.h"
#include "support/ObjectWorld.h"
#include "Files/Instance/Array.h"
#include "Platform/Bucket.h"

namespace
{
// The tests drive the object base and its collector directly and judge them by traces in shared
// state: string and array reference counts, the length of the cell free list, slot indices, and
// the root marks of the four generations. Objects are made young, given members or aged by writing
// their generation, then freed or collected. Storing a younger object in an older one goes through
// the write barrier, which marks roots that later tests look for. Slot table, free lists and
// generations are global, so counts are compared with a value taken just before the step.
int CountFreeCells()
{
    int count = 0;
    // A free cell has no link field of its own: the link to the next one is read from the cell's
    // bytes, hence the casts.
    for (const RValue* cell = g_pRValueFreeList; cell;
         cell = reinterpret_cast<const RValue*>(Bucket_ReadLink(reinterpret_cast<const uint8_t*>(cell))))
        ++count;
    return count;
}

// A string value whose record the test watches: the value keeps one reference.
struct WatchedString
{
    RValue value{};
    explicit WatchedString(const char* text) { QXCreateString(&value, text); }
    ~WatchedString() { FREE_RValue(&value); }
    // The watched value itself counts as 1, so anything above that is held by the objects under
    // test.
    int32_t References() const { return value.pRefString->m_refCount.load(); }
};

using ObjectBase = ObjectWorld;
} // namespace

TEST_F(ObjectBase, SlotTableHandsOutLowIndicesThenGrowsByHalfFromTheTop)
{
    // Out of the collector's way: only the table is under test.
    FreeAllObjects();
    DoFullGC();
    // Objects carry their index in the table, so the old ones are cleared out before the table
    // starts again with 128 entries.
    g_slotObjects.Init(128);
    std::vector<QXObjectBase*> objects;
    // The first growth comes with 64 objects registered (128 - 64 = 64 left) and makes 192, the
    // second with 128 registered (192 - 128 = 64 left) and makes 288.
    for (int i = 0; i < 129; ++i)
        objects.push_back(NewStruct());
    EXPECT_EQ(objects[0]->m_slot, 0);
    EXPECT_EQ(objects[1]->m_slot, 1);
    EXPECT_EQ(objects[127]->m_slot, 127);
    // It grows by half each time 64 entries are left (128, 192, 288), keeping spare entries for
    // the error a growth that fails raises; the new indices come after the old, highest first.
    EXPECT_EQ(g_slotObjects.m_capacity, 288);
    // The first growth added 128 to 191. The 129th object is the first to need one of them and
    // takes the highest, ahead of the second growth's 192 to 287.
    EXPECT_EQ(objects[128]->m_slot, 191);
    QXObjectBase* next = NewStruct();
    EXPECT_EQ(next->m_slot, 190);

    // A released index is taken again first.
    QXObjectBase::Free(objects[5], false);
    QXObjectBase* reused = NewStruct();
    EXPECT_EQ(reused, objects[5]) << "the type-0 free list hands the same object back";
    // The released 5 is preferred to 189, which would have been next in line.
    EXPECT_EQ(reused->m_slot, 5);
}

TEST_F(ObjectBase, FreedStructIsReusedAsGenerationZeroWithAFreshSlot)
{
    QXObjectBase* object = NewStruct();
    object->Add("name", "text", 0);
    // Generation and class are set to unusual values so that a reset missed on reuse would show.
    object->m_generation = 2;
    object->m_class = "Thing";
    // One member leaves the hash at 8 buckets, the size that may be kept for the next user of the
    // object.
    QXObjectBase::Free(object, true);
    EXPECT_EQ(object->m_slot, -1);

    QXObjectBase* again = QXObjectBase::Alloc(4, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, true);
    ASSERT_EQ(again, object);
    EXPECT_EQ(again->m_generation, 0);
    ASSERT_GE(again->m_slot, 0);
    EXPECT_EQ(g_slotObjects.Get(again->m_slot), again);
    EXPECT_EQ(again->m_class, nullptr);
    // The flags are compared as a whole, so no bit of the former life may remain.
    EXPECT_EQ(again->m_flags, OBJECT_FLAG_EXTENSIBLE);
    EXPECT_EQ(again->m_slotCount, 4u);
    ASSERT_NE(again->m_slots, nullptr);
    EXPECT_FALSE(again->HasValue("name")) << "the kept 8-bucket hash is empty";

    // Another type keeps its own list.
    QXObjectBase* accessor = QXObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR, false);
    EXPECT_NE(accessor, object);
}

TEST_F(ObjectBase, SlotKindsAreTheDefaultKindExceptUndefined)
{
    QXObjectBase* reals = QXObjectBase::Alloc(3, VALUE_REAL, OBJECT_KIND_STRUCT, true);
    QXObjectBase* unset = QXObjectBase::Alloc(3, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    QXObjectBase* undefined = QXObjectBase::Alloc(3, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, true);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(reals->m_slots[i].kind, uint32_t(VALUE_REAL));
        EXPECT_EQ(unset->m_slots[i].kind, uint32_t(VALUE_UNSET));
        // Code that walks such slots cannot expect to find VALUE_UNDEFINED in them.
        EXPECT_EQ(undefined->m_slots[i].kind, 0u) << "undefined leaves the zero bytes";
    }
}

TEST_F(ObjectBase, AddStoresEachKindWithItsFlags)
{
    QXObjectBase* object = NewStruct();
    QXObjectBase* child = NewStruct();
    int pointee = 0;
    RValue source;
    QXSetString(&source, "copied");
    // The source's own flags are 7 but it is added with 1: the row below shows that the argument
    // counts and the source's flags are not copied.
    source.flags = 7;

    object->Add("object", child, 1);
    object->Add("bool", true, 2);
    object->Add("int", 42, 3);
    object->Add("double", 2.5, 4);
    // Bit 40 does not fit in 32 bits, so a value narrowed on the way would fail the comparison.
    object->Add("int64", 1LL << 40, 5);
    object->Add("text", "hello", 6);
    object->Add("pointer", static_cast<void*>(&pointee), 7);
    object->Add("value", source, 1);
    object->AddNull("null", 2);

    struct Row
    {
        const char* name;
        uint32_t kind;
        uint32_t flags;
    };
    // The int and the double both end up as VALUE_REAL; only the 64-bit integer keeps an integer
    // kind.
    const Row rows[] = {{"object", VALUE_OBJECT, 1}, {"bool", VALUE_BOOL, 2},    {"int", VALUE_REAL, 3},
                        {"double", VALUE_REAL, 4},   {"int64", VALUE_INT64, 5},  {"text", VALUE_STRING, 6},
                        {"pointer", VALUE_PTR, 7},   {"value", VALUE_STRING, 1}, {"null", VALUE_NULL, 2}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        RValue* value = object->FindValue(row.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(KIND_RValue(value), row.kind);
        EXPECT_EQ(value->flags, row.flags);
    }
    EXPECT_EQ(object->FindValue("object")->pObj, child);
    EXPECT_EQ(object->FindValue("bool")->val, 1.0);
    EXPECT_EQ(object->FindValue("int")->val, 42.0);
    EXPECT_EQ(object->FindValue("int64")->v64, 1LL << 40);
    EXPECT_STREQ(Text(object, "text"), "hello");
    EXPECT_EQ(object->FindValue("pointer")->ptr, &pointee);
    EXPECT_EQ(object->FindValue("value")->pRefString, source.pRefString);
    // The text is shared and not copied: one reference belongs to source and one to the member.
    EXPECT_EQ(source.pRefString->m_refCount.load(), 2);

    // Overwriting releases the old string; a closed object takes nothing.
    object->Add("value", 1.0, 0);
    EXPECT_EQ(source.pRefString->m_refCount.load(), 1);
    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    // Closing an object stops the overwriting of existing members as well as the adding of new
    // ones.
    object->Add("bool", false, 0);
    object->Add("fresh", 1, 0);
    EXPECT_EQ(object->FindValue("bool")->val, 1.0);
    EXPECT_FALSE(object->HasValue("fresh"));
    // The object shares nothing with source any more, so the last reference is released here.
    FREE_RValue(&source);
}

TEST_F(ObjectBase, AddOfAValueOverItselfOrWhatHoldsItKeepsTheValue)
{
    QXObjectBase* object = NewStruct();
    object->Add("text", "only here", 0);
    RValue* cell = object->FindValue("text");
    // Source and destination are the same cell, which holds the only reference. Releasing the old
    // value before taking the new one would destroy the text being stored.
    object->Add("text", *cell, 5);
    EXPECT_STREQ(Text(object, "text"), "only here");
    // The flags are still taken from the argument although the value stays the same.
    EXPECT_EQ(cell->flags, 5u);
}

TEST_F(ObjectBase, AddOfAnObjectRunsTheWriteBarrierOnlyForAYoungerChild)
{
    QXObjectBase* old = NewStruct();
    QXObjectBase* young = NewStruct();
    QXObjectBase* sameAge = NewStruct();
    old->m_generation = 3;
    sameAge->m_generation = 3;
    old->Add("young", young, 0);
    old->Add("same", sameAge, 0);
    // The child is generation 0 and the parent 3. The child becomes a root of its own generation,
    // and the parent a root of the generations in between, 1 and 2, but not of 0 or 3.
    EXPECT_TRUE(g_GCGens[0].IsRoot(young));
    EXPECT_TRUE(g_GCGens[1].IsRoot(old));
    EXPECT_TRUE(g_GCGens[2].IsRoot(old));
    EXPECT_FALSE(g_GCGens[0].IsRoot(old));
    EXPECT_FALSE(g_GCGens[3].IsRoot(old));
    // Parent and child are both generation 3, so this store leaves no mark.
    EXPECT_FALSE(g_GCGens[3].IsRoot(sameAge));
}

TEST_F(ObjectBase, VariablesLiveInTheHashOrInTheSlotArray)
{
    // Ids index slot arrays directly: id 1 of a three-slot object is slot 1.
    QXObjectBase* slotted = QXObjectBase::Alloc(3, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, true);
    EXPECT_EQ(slotted->SlotFor(1), &slotted->m_slots[1]);
    // Three slots give the ids 0 to 2; an id equal to the count is already outside and yields
    // null.
    EXPECT_EQ(slotted->SlotFor(3), nullptr);
    slotted->Add("member", 1.0, 0); // a script variable id, beyond the slots: kept in the hash
    EXPECT_TRUE(slotted->HasValue("member"));

    QXObjectBase* object = NewStruct();
    EXPECT_FALSE(object->HasValue("never named"));
    EXPECT_EQ(object->FindValue("never named"), nullptr);
    // Unlike FindValue, this creates the missing cell, but leaves it unset until a value is
    // written.
    RValue* made = object->FindOrAllocValue("made here");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, uint32_t(VALUE_UNSET));
    EXPECT_FALSE(object->HasValue("made here")) << "an unset cell counts as absent";

    QXObjectBase* bare = QXObjectBase::Alloc(2, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    EXPECT_FALSE(bare->HasValue("member")) << "no property hash: false, the slots are not consulted";
}

TEST_F(ObjectBase, VarRefLooksOneLevelIntoThePrototypeAndWritesThroughIt)
{
    QXObjectBase* grand = NewStruct();
    QXObjectBase* parent = NewStruct();
    QXObjectBase* child = NewStruct();
    parent->m_prototype = grand;
    child->m_prototype = parent;
    grand->Add("deep", 1.0, 0);
    parent->Add("shared", 1.0, 0);
    // The variable functions used below take ids, so the names are turned into ids first.
    int shared = Code_Variable_Find_Slot_From_Name(nullptr, "shared");
    int deep = Code_Variable_Find_Slot_From_Name(nullptr, "deep");

    // What comes back is the parent's own cell, so the write through it changes the value for all
    // that share this prototype.
    RValue* cell = child->InternalGetQXVarRef(shared);
    EXPECT_EQ(cell, parent->FindValue("shared"));
    cell->val = 9.0;
    EXPECT_EQ(parent->FindValue("shared")->val, 9.0);
    EXPECT_EQ(child->InternalReadQXVar(shared), nullptr) << "the child got no own cell";

    // The name exists only on grand, two steps from child. The lookup stops at parent and makes a
    // new cell on child instead.
    RValue* own = child->InternalGetQXVarRef(deep);
    EXPECT_NE(own, grand->FindValue("deep")) << "two levels up is not looked at";
    EXPECT_EQ(child->InternalReadQXVar(deep), own);
}

TEST_F(ObjectBase, FreeVarsKeepsOnlyAnEightBucketHashWhenAskedTo)
{
    struct Row
    {
        int members;
        bool keepSmallHash;
        bool hashStays;
    };
    // The third row asks to keep the hash, but six members have grown it to 16 buckets, so it is
    // released all the same.
    const Row rows[] = {{3, true, true}, {3, false, false}, {6, true, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.members);
        QXObjectBase* object = QXObjectBase::Alloc(2, VALUE_REAL, OBJECT_KIND_STRUCT, true);
        for (int i = 0; i < row.members; ++i)
            object->Add(("m" + std::to_string(i)).c_str(), "text", 0);
        int32_t buckets = object->m_propertyHash->m_curSize;
        // Three members fit in 8 buckets; with more than four the hash doubles to 16.
        EXPECT_EQ(buckets, row.members > 4 ? 16 : 8);
        QXObjectBase::FreeVars(object, row.keepSmallHash, nullptr);
        // The slot array goes in every case; the keep argument concerns the hash alone.
        EXPECT_EQ(object->m_slots, nullptr);
        EXPECT_EQ(object->m_slotCount, 0u);
        EXPECT_EQ(object->m_slotCapacity, 0u);
        if (row.hashStays)
        {
            ASSERT_NE(object->m_propertyHash, nullptr);
            EXPECT_EQ(object->m_propertyHash->m_curSize, 8);
            // A kept hash has to be empty, or the next owner of the object would see the old
            // members.
            EXPECT_EQ(object->m_propertyHash->m_numUsed, 0);
        }
        else
            EXPECT_EQ(object->m_propertyHash, nullptr);
    }
}

TEST_F(ObjectBase, ReplacingAHashReleasesItsCellsAndValues)
{
    WatchedString text("held");
    QXObjectBase* object = NewStruct();
    object->Add("a", text.value, 0);
    object->Add("b", text.value, 0);
    // The three references are the watched value and the members a and b.
    ASSERT_EQ(text.References(), 3);
    int freeCells = CountFreeCells();

    object->AllocVars();
    EXPECT_EQ(text.References(), 1);
    // Both cells are back on the free list, which is how a leaked cell would be noticed.
    EXPECT_EQ(CountFreeCells(), freeCells + 2);
    object->AllocVars();
    // The hash that was replaced this time was empty, so no cell comes back.
    EXPECT_EQ(CountFreeCells(), freeCells + 2);

    // AssignVars over a hash: the old cells go, the copies take references.
    QXObjectBase* source = NewStruct();
    source->Add("a", text.value, 0);
    source->Add("c", 3.0, 0);
    object->Add("old", text.value, 0);
    // Again three: the watched value, a of source and old of object.
    ASSERT_EQ(text.References(), 3);
    object->AssignVars(source);
    EXPECT_EQ(text.References(), 3) << "the old member released, the copy added";
    EXPECT_FALSE(object->HasValue("old"));
    EXPECT_STREQ(Text(object, "a"), "held");
    EXPECT_EQ(object->FindValue("c")->val, 3.0);
    // Releasing the own cells first would leave nothing to copy, so an object assigned to itself
    // has to be left alone.
    object->AssignVars(object); // itself: nothing changes
    EXPECT_STREQ(Text(object, "a"), "held");

    QXObjectBase::Free(object, false);
    QXObjectBase::Free(source, false);
    EXPECT_EQ(text.References(), 1);
}

TEST_F(ObjectBase, AssignVarsPassesCopiedObjectsThroughTheBarrier)
{
    QXObjectBase* source = NewStruct();
    QXObjectBase* child = NewStruct();
    source->Add("child", child, 0);
    QXObjectBase* bound = NewStruct();
    // Aged to 2 before the copy, so that the copied member is younger than its new owner.
    bound->m_generation = 2;
    bound->AssignVars(source);
    EXPECT_EQ(Member(bound, "child"), child);
    EXPECT_TRUE(g_GCGens[0].IsRoot(child));
    // Generation 1 is the only one between the child's 0 and the owner's 2.
    EXPECT_TRUE(g_GCGens[1].IsRoot(bound));
}

TEST_F(ObjectBase, ContainerAddsWithTheBarrierAndShrinksWhenAQuarterUsed)
{
    auto* container = new GCObjectContainer();
    EXPECT_EQ(container->m_objectType, OBJECT_KIND_CONTAINER);
    std::vector<QXObjectBase*> members;
    for (int i = 0; i < 5; ++i)
        members.push_back(NewStruct());
    for (QXObjectBase* member : members)
        container->AddObject(member);
    container->AddObject(members[0]); // twice: one entry
    container->AddObject(nullptr);
    EXPECT_EQ(container->m_objectSet->m_numUsed, 5);
    // Five entries have taken the set to 16, the size from which the removals below shrink it.
    EXPECT_EQ(container->m_objectSet->m_curSize, 16);
    EXPECT_FALSE(g_GCGens[0].IsRoot(members[0])) << "same generation: no barrier";

    container->RemoveObject(members[4]);
    EXPECT_EQ(container->m_objectSet->m_curSize, 16) << "4 x 4 is not below 16";
    // With three left, 3 x 4 = 12 is below 16 and the set halves to 8. At four entries it was not,
    // so a count at the boundary does not shrink.
    container->RemoveObject(members[3]);
    EXPECT_EQ(container->m_objectSet->m_curSize, 8) << "3 x 4 < 16";
    container->RemoveObject(members[3]); // absent: nothing
    EXPECT_EQ(container->m_objectSet->m_numUsed, 3);

    // Ageing the container makes the next member younger than it, which the first five were not.
    container->m_generation = 3;
    QXObjectBase* late = NewStruct();
    container->AddObject(late);
    EXPECT_TRUE(g_GCGens[0].IsRoot(late));
    EXPECT_TRUE(g_GCGens[1].IsRoot(container));
    EXPECT_TRUE(g_GCGens[2].IsRoot(container));
}

TEST_F(ObjectBase, GlobalObjectsNeedTheLoadedContainer)
{
    GCObjectContainer* loaded = g_pGCObjectContainer;
    // The real container is set aside and put back below, so the call in between meets a null
    // pointer and must do nothing.
    g_pGCObjectContainer = nullptr;
    QXObjectBase* object = NewStruct();
    AddGlobalObject(object); // before the game data: nothing
    g_pGCObjectContainer = loaded;
    EXPECT_EQ(loaded->m_objectSet->m_numUsed, 0);
    AddGlobalObject(object);
    EXPECT_NE(loaded->m_objectSet->Find(object), nullptr);

    DoGenerationalGC(0);
    DoGenerationalGC(3);
    // The local pointer does not keep the object alive; its entry in the container does.
    EXPECT_TRUE(Registered(object)) << "a global object stays alive";
    RemoveGlobalObject(object);
    // With the entry gone nothing holds the object any more, so this collection also takes its
    // slot away.
    DoGenerationalGC(3);
    EXPECT_FALSE(Registered(object));
}

TEST_F(ObjectBase, LoadMakesTheGlobalObjectOldAndTheContainerItsMember)
{
    ASSERT_NE(g_pGlobal, nullptr);
    EXPECT_EQ(g_pGlobal->m_generation, 3);
    EXPECT_EQ(g_pScopeHead, g_pGlobal);
    // The global object is a root of its own generation, so objects reached only through it
    // survive.
    EXPECT_TRUE(g_GCGens[3].IsRoot(g_pGlobal));
    // The container hangs on the global object as a member, which in turn keeps the container's
    // own entries alive.
    EXPECT_EQ(Member(g_pGlobal, "ObjectContainer"), g_pGCObjectContainer);
    EXPECT_EQ(g_pGlobal->FindValue("ObjectContainer")->flags, 0u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(g_GCGens[k].m_genNum, k);
}

namespace
{
int g_methodCalls = 0;
void CountCall(RValue&, CInstance*, CInstance*, int, RValue*)
{
    ++g_methodCalls;
}
} // namespace

TEST_F(ObjectBase, ScriptReferenceReleasesWhatItHoldsWhenFreedEvenWithTheThreadOn)
{
    WatchedString text("bound");
    CScriptRef* method = NewMethod(CountCall);
    // Bound self and captured value each take a reference of their own, which with the watched one
    // makes three.
    method->SetBoundSelf(text.value);
    method->SetCapturedValue(text.value);
    ASSERT_EQ(text.References(), 3);
    // This value does not keep the method alive: the collection below frees it, so the value must
    // not be used after that.
    RValue methodValue = ObjectValueOf(method);
    EXPECT_STREQ(KindName(&methodValue), "method");
    RValue structValue = ObjectValueOf(g_pGlobal);
    EXPECT_STREQ(KindName(&structValue), "struct");

    // Without the thread switched on, the count below would prove nothing about which side did the
    // deleting.
    ASSERT_TRUE(g_UseMultithreadedGC);
    DoGenerationalGC(0);
    EXPECT_EQ(text.References(), 1) << "deleted during the collection, not handed to the thread";
    EXPECT_FALSE(Registered(method));
}

namespace
{
// Stands for both the getter and the setter of a property and hands the result back untouched.
QXRValue& NoRoutine(CInstance*, CInstance*, QXRValue& result, int, QXRValue**)
{
    return result;
}
} // namespace

TEST_F(ObjectBase, SetPropertyStoresAPropertyObjectThroughTheBarrier)
{
    WatchedString text("replaced");
    QXObjectBase* object = NewStruct();
    // Generation 2 makes the new property object younger than its owner, so the store has to go
    // through the barrier.
    object->m_generation = 2;
    object->Add("speed", text.value, 0);
    object->SetProperty("speed", NoRoutine, NoRoutine, 3);
    EXPECT_EQ(text.References(), 1) << "the old value was released";
    RValue* value = object->FindValue("speed");
    ASSERT_EQ(KIND_RValue(value), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(value->flags, 3u);
    QXObjectBase* property = value->pObj;
    EXPECT_EQ(property->m_objectType, OBJECT_KIND_PROPERTY);
    EXPECT_STREQ(property->m_class, "Property");
    EXPECT_TRUE(g_GCGens[0].IsRoot(property));
    // The property is generation 0 and its owner 2, so the owner becomes a root of generation 1.
    EXPECT_TRUE(g_GCGens[1].IsRoot(object));
}

TEST_F(ObjectBase, ThreadFreeLeavesArrayCountsOfSlotsAndCellsToTheMainThread)
{
    RValue array{};
    // The array value is put together by hand and holds the first reference itself.
    array.pArray = ARRAY_RefAlloc();
    array.kind = VALUE_ARRAY;
    RefDynamicArrayOfRValue* items = array.pArray;
    QXObjectBase* object = QXObjectBase::Alloc(2, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, true);
    {
        // The object is the current context while the array is copied into its slot, and only for
        // that copy.
        ContextStackScope context(object);
        COPY_RValue(&object->m_slots[1], &array);
    }
    object->Add("cell", array, 0);
    // Three holders: the local value, slot 1 and the member named cell. The last two are the
    // places a freed object can hold a value in.
    ASSERT_EQ(Array_GetRef(items), 3);

    // As the collector hands a dead object over: unregistered, then freed with the context.
    QXObjectBase_Unregister(object);
    QXObjectBase::ThreadFree(object, false, &g_GCContext);
    EXPECT_EQ(Array_GetRef(items), 3) << "no count changes off the main thread";
    // The two values, one from the slot and one from the hash cell, are parked in the context and
    // not released yet.
    EXPECT_EQ(g_GCContext.valueCount, 2);
    // The main thread works off the parked values here: 3 - 2 leaves the local reference. Without
    // this step the array would never be freed.
    ResetObjectGCList();
    EXPECT_EQ(Array_GetRef(items), 1);
    EXPECT_EQ(QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false), object)
        << "the thread's list joined the free list";
    FREE_RValue(&array);
}
