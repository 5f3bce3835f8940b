/*
 * Builds variable records, links them into per-list hash chains and recycles them through one pool
 * that the lists share. An Alloc call fills a record, Add links it by the low two bits of its
 * hash, the Find calls walk that same chain, and Remove or Clear hands records back to the pool.
 * Since a record's chain follows from its hash, key and hash must change together and not while
 * the record is linked. Saving writes names in place of ids, and loading looks each name up again.
 * The rest prints variables and nested values as text.
 */
#include "Files/Variable/Variable_Class.h"

#include <cmath>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer.h"
#include "Files/Code/ValueSerialise.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Array.h"
#include "Files/Support/CompareVal.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/CRC.h"

// The options chunk owns this; until that module defines it the default here stands (a definition
// there takes its place). g_KSCMathEpsilon belongs to the maths built-ins.
__attribute__((weak)) bool option_variableerrors = false;

RVariable* CVariableList::ms_freeEntries = nullptr;

namespace
{
constexpr int32_t kDumpedElements = 30;
constexpr double kUnknownVariableValue = 12345678.9;
constexpr int64_t kMinSavedEntryBytes = 5;

// Keeps just the id's low two bits as the hash, so ids 5 and 9 both get 1. Find by id therefore
// compares the keys themselves.
void SetKeyId(RVariable* variable, int32_t id)
{
    SetInt32(&variable->m_key, id);
    variable->m_hash = id & 3;
}

// A null name is stored and hashed as the empty text, the same substitution Find makes, so both
// sides agree.
void SetKeyName(RVariable* variable, const char* name)
{
    SetUndefined(&variable->m_key);
    QXSetString(&variable->m_key, name ? name : "");
    variable->m_hash = int32_t(CalcCRC_string(name ? name : ""));
}

void SetKeyValue(RVariable* variable, const RValue& key)
{
    variable->m_key.v64 = 0;
    COPY_RValue(&variable->m_key, &key);
    variable->m_hash = int32_t(HASH_RValue(&key));
}

// Overwrites key and value without releasing them and leaves both links alone; Assign releases
// first and clears the links itself.
void CopyFrom(RVariable* variable, const RVariable& other)
{
    variable->m_key.v64 = 0;
    COPY_RValue(&variable->m_key, &other.m_key);
    variable->m_value.v64 = 0;
    COPY_RValue(&variable->m_value, &other.m_value);
    variable->m_hash = other.m_hash;
}

void Release(RVariable* variable)
{
    FREE_RValue(&variable->m_key);
    FREE_RValue(&variable->m_value);
}

// A pooled record (key and value released, links cleared), or a new one.
RVariable* TakeRecord()
{
    RVariable* variable = CVariableList::ms_freeEntries;
    if (!variable) return new RVariable(0);
    CVariableList::ms_freeEntries = variable->m_pPoolNext;
    variable->m_pNext = variable->m_pPoolNext = nullptr;
    return variable;
}

// The pool's records are deleted at exit.
struct PoolOwner
{
    ~PoolOwner()
    {
        while (RVariable* variable = CVariableList::ms_freeEntries)
        {
            // The head moves on before the delete, since the link lives inside the record. Records
            // still linked in a list are not reached here.
            CVariableList::ms_freeEntries = variable->m_pPoolNext;
            delete variable;
        }
    }
} s_poolOwner;

// Masking keeps the chain in 0 to 3 for negative hashes too: -1 gives 3, where a remainder would
// give -1.
int ChainOf(int32_t hash)
{
    return hash & 3;
}

// The id under which a key is saved or dumped. Real keys drop their fraction, so 7.9 gives 7, and
// kinds other than int32 and real, strings among them, give -1.
int32_t KeyId(const RValue& key)
{
    switch (KIND_RValue(&key))
    {
    case VALUE_INT32:
        return key.v32;
    case VALUE_REAL:
        return TruncToInt32(key.val);
    default:
        return -1;
    }
}
// The id of a name as the saved form writes names (Code_Variable_Find_Name): from the name
// lookup when the data file uses sub-functions, else from the flat name list; -1 when unknown.
int32_t SavedNameId(const char* name)
{
    if (g_subFunctionsOption) return Code_Variable_Find_Slot_From_Name(nullptr, name);
    return Variable_FindNameNoAlloc(name);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Variables

RVariable::RVariable(int32_t id)
{
    SetKeyId(this, id);
    SetReal(&m_value, 0.0);
}

RVariable::RVariable(const char* name)
{
    SetKeyName(this, name);
    SetReal(&m_value, 0.0);
}

RVariable::RVariable(const RValue& key)
{
    SetKeyValue(this, key);
    SetReal(&m_value, 0.0);
}

RVariable::RVariable(const RValue& key, const RValue& value)
{
    SetKeyValue(this, key);
    m_value.v64 = 0;
    COPY_RValue(&m_value, &value);
}

RVariable::RVariable(const RVariable& other)
{
    CopyFrom(this, other);
}

RVariable::~RVariable()
{
    Release(this);
}

void RVariable::Assign(const RVariable& other)
{
    // Without this test a self-assignment would release the content it is about to copy.
    if (&other == this) return;
    Release(this);
    CopyFrom(this, other);
    // Clearing the links would cut a linked record's chain short, and the copied hash may belong
    // to another chain, so the target must be outside any list.
    m_pNext = m_pPoolNext = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Lists

CVariableList::~CVariableList()
{
    Clear();
}

// The record belongs to no list yet: the caller has to Add it, or Free it to return it to the
// pool.
RVariable* CVariableList::Alloc(int32_t id)
{
    RVariable* variable = TakeRecord();
    Release(variable);
    SetKeyId(variable, id);
    SetReal(&variable->m_value, 0.0);
    return variable;
}

RVariable* CVariableList::Alloc(const char* name)
{
    RVariable* variable = TakeRecord();
    Release(variable);
    SetKeyName(variable, name);
    SetReal(&variable->m_value, 0.0);
    return variable;
}

RVariable* CVariableList::Alloc(const RValue& key)
{
    RVariable* variable = TakeRecord();
    Release(variable);
    SetKeyValue(variable, key);
    SetReal(&variable->m_value, 0.0);
    return variable;
}

RVariable* CVariableList::Alloc(const RVariable& other)
{
    RVariable* variable = TakeRecord();
    Release(variable);
    CopyFrom(variable, other);
    return variable;
}

// Does not look for an existing entry with the same key. A duplicate would hide the older one, as
// Find returns the first match from the head, so Init searches before adding.
int32_t CVariableList::Add(RVariable* variable)
{
    int chain = ChainOf(variable->m_hash);
    variable->m_pNext = m_pChains[chain];
    m_pChains[chain] = variable;
    ++m_count;
    return chain;
}

RVariable* CVariableList::Find(int32_t id) const
{
    for (RVariable* variable = m_pChains[id & 3]; variable; variable = variable->m_pNext)
        if (KIND_RValue(&variable->m_key) == VALUE_INT32 && variable->m_key.v32 == id) return variable;
    return nullptr;
}

RVariable* CVariableList::Find(const char* name) const
{
    if (!name) name = "";
    int32_t hash = int32_t(CalcCRC_string(name));
    for (RVariable* variable = m_pChains[ChainOf(hash)]; variable; variable = variable->m_pNext)
    {
        // The hash is a quick filter; the text comparison still decides, since different names can
        // share a CRC.
        if (variable->m_hash != hash || KIND_RValue(&variable->m_key) != VALUE_STRING) continue;
        const char* text = RValue_Text(&variable->m_key);
        if (std::strcmp(text ? text : "", name) == 0) return variable;
    }
    return nullptr;
}

RVariable* CVariableList::Find(const RValue& key) const
{
    int32_t hash = int32_t(HASH_RValue(&key));
    for (RVariable* variable = m_pChains[ChainOf(hash)]; variable; variable = variable->m_pNext)
        if (variable->m_hash == hash && QXCompareVal(&variable->m_key, &key, g_KSCMathEpsilon, false) == 0)
            return variable;
    return nullptr;
}

RVariable* CVariableList::Init(int32_t id)
{
    if (RVariable* variable = Find(id)) return variable;
    RVariable* variable = Alloc(id);
    Add(variable);
    return variable;
}

void CVariableList::SetVar(int32_t id, int32_t arrayIndex, RValue* value)
{
    g_fIndexOutOfRange = false;
    SET_RValue(&Init(id)->m_value, value, arrayIndex);
}

bool CVariableList::GetVar(int32_t id, int32_t arrayIndex, RValue* result) const
{
    g_fIndexOutOfRange = false;
    g_fInstanceNotFound = false;
    if (RVariable* variable = Find(id))
        return GET_RValue(result, &variable->m_value, arrayIndex, false, false);
    FREE_RValue(result);
    if (option_variableerrors)
    {
        SetReal(result, kUnknownVariableValue);
        return false;
    }
    SetReal(result, 0.0);
    return true;
}

void CVariableList::Remove(RVariable* variable)
{
    RVariable** link = &m_pChains[ChainOf(variable->m_hash)];
    while (*link && *link != variable)
        link = &(*link)->m_pNext;
    // A record that is not in this list is left as it is: neither freed nor counted.
    if (!*link) return;
    *link = variable->m_pNext;
    --m_count;
    Free(variable);
}

// Resets m_pNext, so a caller walking a chain has to read the next link first, and a record still
// linked must be unlinked or its list emptied.
void CVariableList::Free(RVariable* variable)
{
    Release(variable);
    variable->m_pNext = nullptr;
    variable->m_pPoolNext = ms_freeEntries;
    ms_freeEntries = variable;
}

void CVariableList::Free(RVariable* variable, RVariable** poolHead, RVariable** poolTail)
{
    Release(variable);
    variable->m_pNext = nullptr;
    variable->m_pPoolNext = *poolHead;
    *poolHead = variable;
    // Records are pushed at the head, so the first one freed stays the tail: freeing A then B
    // gives head B, tail A. Both pointers must start null.
    if (!*poolTail) *poolTail = variable;
}

// The shared-pool FreeRange leaves the heads pointing at pooled records, so they are nulled here
// before the list can be used again.
void CVariableList::Clear()
{
    FreeRange(this);
    for (RVariable*& head : m_pChains)
        head = nullptr;
    m_count = 0;
}

void CVariableList::Clear(RVariable** poolHead, RVariable** poolTail)
{
    FreeRange(this, poolHead, poolTail);
}

void CVariableList::FreeRange(CVariableList* list, RVariable** poolHead, RVariable** poolTail)
{
    for (RVariable*& head : list->m_pChains)
    {
        RVariable* variable = head;
        while (variable)
        {
            RVariable* next = variable->m_pNext;
            Free(variable, poolHead, poolTail);
            variable = next;
        }
        head = nullptr;
    }
    list->m_count = 0;
}

void CVariableList::FreeRange(CVariableList* list)
{
    for (RVariable* head : list->m_pChains)
    {
        RVariable* variable = head;
        while (variable)
        {
            RVariable* next = variable->m_pNext;
            Free(variable);
            variable = next;
        }
    }
}

void CVariableList::Assign(const CVariableList& other)
{
    if (&other == this) return;
    Clear();
    // Add pushes at the head, so each chain comes out reversed: A, B in the source becomes B, A
    // here.
    for (RVariable* head : other.m_pChains)
        for (RVariable* variable = head; variable; variable = variable->m_pNext)
            Add(Alloc(*variable));
}

// The loader reads as many entries as the count states, so m_count has to match the records in the
// chains. The first refused write stops the rest and gives false.
bool CVariableList::Serialise(IBuffer* buffer) const
{
    bool ok = Serialise_Int32(buffer, m_count);
    for (RVariable* head : m_pChains)
        for (RVariable* variable = head; variable && ok; variable = variable->m_pNext)
        {
            ok = buffer->Write(Code_Variable_Find_Name("", -1, KeyId(variable->m_key))) == 0;
            ok = ok && RValue_Serialise(&variable->m_value, buffer);
        }
    return ok;
}

void CVariableList::DeSerialise(IBuffer* buffer)
{
    Clear();
    // The count is checked against the bytes that follow it: with 23 bytes left, 23 / 5 allows 4
    // entries, so a count of 5 loads nothing and the list stays empty.
    const int32_t count = DeSerialise_Int32(buffer);
    // An entry is at least a one-byte name and a four-byte kind word.
    if (count <= 0 || count > DeSerialise_BytesLeft(buffer) / kMinSavedEntryBytes) return;
    for (int32_t i = 0; i < count; ++i)
    {
        char* name = buffer->ReadString();
        if (!name) return; // the buffer ended
        const int32_t id = SavedNameId(name);
        if (id < 0)
        {
            dbg_csol->Output("WARNING: Load game failed to find variable \"%s\"\n", name);
            // The value of an unknown name still has to be read, or the next name would be read
            // from the middle of it.
            RValue dropped;
            SetUndefined(&dropped);
            RValue_DeSerialise(&dropped, buffer);
            FREE_RValue(&dropped);
        }
        else
        {
            // For a repeated name Init returns the variable already filled, so its earlier value
            // is released before the next is read into it.
            RValue* value = &Init(id)->m_value;
            FREE_RValue(value);
            RValue_DeSerialise(value, buffer);
        }
        QXStrFree(name);
    }
}

void CVariableList::Dump(tagIConsole* console) const
{
    for (RVariable* head : m_pChains)
        for (RVariable* variable = head; variable; variable = variable->m_pNext)
            OutputVariable(console, variable);
}

// ---------------------------------------------------------------------------------------------
// Values and their text

void GetVariable(RValue* dest, const RValue* source)
{
    if (dest == source) return;
    FREE_RValue(dest);
    COPY_RValue(dest, source);
}

void OutputVariable(tagIConsole* console, const RVariable* variable)
{
    if (KIND_RValue(&variable->m_key) == VALUE_STRING)
    {
        const char* text = RValue_Text(&variable->m_key);
        if (text)
            console->Output("%s = ", text);
        else
            console->Output("NULL = ");
    }
    else
    {
        int32_t id = KeyId(variable->m_key);
        console->Output("%s(%d) = ", Code_Variable_Find_Name("", -1, id), id);
    }
    OutputValue(console, &variable->m_value);
    console->Output("\n");
}

namespace
{
// Arrays nested deeper than this print as "{ ... }": the dump keeps to a few frames of stack, and
// an array that holds itself ends.
constexpr int32_t kDumpedLevels = 32;

void OutputNestedValue(tagIConsole* console, const RValue* value, int32_t level)
{
    switch (value->kind)
    {
    case VALUE_REAL:
        // Whole numbers print without decimals: 3.0 gives 3, while 2.5 gives 2.500000.
        if (value->val == std::nearbyint(value->val))
            console->Output("%d", TruncToInt32(value->val));
        else
            console->Output("%f", value->val);
        return;
    case VALUE_STRING:
    {
        const char* text = RValue_Text(value);
        console->Output("\"%s\"", text ? text : "");
        return;
    }
    case VALUE_ARRAY:
    {
        // The outermost array is at level 0, so levels 0 to 31 print their elements and an array
        // at level 32 is cut off.
        if (level >= kDumpedLevels)
        {
            console->Output("{ ... }");
            return;
        }
        console->Output("{ ");
        RefDynamicArrayOfRValue* array = value->pArray;
        int32_t length = array ? array->length : 0;
        for (int32_t i = 0; i < length && i < kDumpedElements; ++i)
        {
            if (i > 0) console->Output(" ,");
            OutputNestedValue(console, &array->m_Array[i], level + 1);
        }
        // An array of 31 elements prints 30 and then this mark; one of exactly 30 prints none.
        if (length > kDumpedElements) console->Output(" ... ");
        console->Output(" }");
        return;
    }
    case VALUE_PTR:
        console->Output("%p", value->ptr);
        return;
    case VALUE_UNDEFINED:
        console->Output("undefined");
        return;
    case VALUE_OBJECT:
        console->Output("[[Object %p]]", static_cast<void*>(value->pObj));
        return;
    case VALUE_INT32:
        console->Output("%d", value->v32);
        return;
    case VALUE_INT64:
        console->Output("%ld", long(value->v64));
        return;
    case VALUE_BOOL:
        console->Output("%s", value->val != 0 ? "true" : "false");
        return;
    case VALUE_ITERATOR:
        console->Output("iterator");
        return;
    case VALUE_UNSET:
        console->Output("unset");
        return;
    default:
        console->Output("UNKNOWN TYPE!!!");
        return;
    }
}
} // namespace

void OutputValue(tagIConsole* console, const RValue* value)
{
    OutputNestedValue(console, value, 0);
}
