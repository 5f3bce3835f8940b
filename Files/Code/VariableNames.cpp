/*
 * Keeps two separate registries of variable names whose ids both start at 100000, so one number
 * can mean different names in each. The instance table and its hash lookup are filled by
 * Code_Variable_Find_Set and Code_Variable_FindAlloc_Slot_From_Name; the flat list is filled by
 * Variable_FindName. g_subFunctionsOption decides which of them Variable_GetName_Scope asks. The
 * lookup keys by pointers to texts that the instance table or s_keptNames owns, so a text must
 * outlive its key. Code_Variable_Init empties the tables for a data file and
 * FINALIZE_Code_Variable releases the names at the end.
 */
#include "Files/Code/VariableNames.h"

#include <cstdint>
#include <cstring>

#include "Files/Code/CodeChunks.h"
#include "Files/Code/RefString.h"
#include "Files/Code/VMFrame.h"
#include "Files/Support/WadReader.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

cARRAY_OF_POINTERS g_VarNamesGlobal;
cARRAY_OF_POINTERS g_VarNamesInstance;
cARRAY_OF_POINTERS g_VarNamesLocal;
// Null after FINALIZE_Code_Variable until a registration or Code_Variable_Init creates it again,
// so each user tests it first.
CHashMap<const char*, int, 7>* g_instanceVarLookup = nullptr;
int32_t g_nInstanceVariables = 0;
int32_t g_nGlobalVariables = 0;

namespace
{
using NameLookup = CHashMap<const char*, int, 7>;

// Overwrites `items` without freeing them, so the table has to be empty or released beforehand.
void Allocate(cARRAY_OF_POINTERS& table, int32_t length)
{
    table.items =
        static_cast<char**>(MemoryManager::Alloc(uint64_t(length) * sizeof(char*), __FILE__, __LINE__, true));
    table.length = table.items ? length : 0;
    table.count = 0;
}

// Frees the texts below `count` and then the array. `growStep` survives, so the table can grow
// again from length 0.
void Release(cARRAY_OF_POINTERS& table)
{
    for (int32_t i = 0; i < table.count; ++i)
        QXStrFree(table.items[i]);
    MemoryManager::Free(table.items);
    table.items = nullptr;
    table.length = 0;
    table.count = 0;
}

// The three tables start with 8 empty entries and are released at exit.
struct NameTables
{
    NameTables()
    {
        Allocate(g_VarNamesGlobal, 8);
        Allocate(g_VarNamesInstance, 8);
        Allocate(g_VarNamesLocal, 8);
        g_instanceVarLookup = new NameLookup();
    }
    ~NameTables()
    {
        delete g_instanceVarLookup;
        g_instanceVarLookup = nullptr;
        Release(g_VarNamesGlobal);
        Release(g_VarNamesInstance);
        Release(g_VarNamesLocal);
    }
} s_nameTables;

const char* NameOrEmpty(const char* name)
{
    return name ? name : "";
}
} // namespace

void Code_Variable_Init(int32_t globalCount, int32_t instanceCount, int32_t)
{
    // Lookup keys are the instance table's own copies: drop the lookup before the names.
    delete g_instanceVarLookup;
    g_instanceVarLookup = new NameLookup();
    Release(g_VarNamesGlobal);
    // With a count of 0 or less the table stays at length 0 with null items. The flat list, the
    // kept names and the local table are not touched here.
    if (globalCount > 0) Allocate(g_VarNamesGlobal, globalCount);
    Release(g_VarNamesInstance);
    if (instanceCount > 0) Allocate(g_VarNamesInstance, instanceCount);
}

int32_t Code_Variable_Find_Slot_From_Name(const void*, const char* name)
{
    if (!g_instanceVarLookup) return -1;
    // A null name is looked up as the empty text, so both share one id.
    int* id = g_instanceVarLookup->Find(NameOrEmpty(name));
    return id ? *id : -1;
}

int32_t Code_Variable_FindAlloc_Slot_From_Name(const void* object, const char* name)
{
    name = NameOrEmpty(name);
    int32_t id = Code_Variable_Find_Slot_From_Name(object, name);
    // The id may come from any earlier registration, including one based on 1000000, and is
    // returned unchanged.
    if (id >= 0) return id;
    if (!g_instanceVarLookup) g_instanceVarLookup = new NameLookup();

    cARRAY_OF_POINTERS& table = g_VarNamesInstance;
    int32_t slot = -1;
    // Empty slots appear when CoverSlot jumps ahead: registering index 5 in an empty table leaves
    // 0 to 4 null. They are used up before the table is extended, so a new name can get a lower id
    // than older ones.
    for (int32_t i = 0; i < table.count; ++i)
    {
        if (!table.items[i])
        {
            slot = i;
            break;
        }
    }
    if (slot < 0)
    {
        if (table.count >= table.length)
        {
            // A table with 8 of 8 entries in use grows to 16 at the default step, and the new name
            // takes slot 8 with id 100008.
            int32_t step = table.growStep > 0 ? table.growStep : 8;
            int32_t length = table.length + step;
            table.items = static_cast<char**>(MemoryManager::ReAlloc(
                table.items, uint64_t(length) * sizeof(char*), __FILE__, __LINE__, true));
            table.length = length;
        }
        slot = table.count++;
    }
    // The table entry and the lookup key are the same pointer, so the caller's text need not live
    // on, but this copy must not be freed while the lookup holds it.
    char* copy = QXStrDup(name);
    table.items[slot] = copy;
    g_instanceVarLookup->Insert(copy, kScriptVariableIdBase + slot);
    return kScriptVariableIdBase + slot;
}

// ---------------------------------------------------------------------------------------------
// The rest of the names: the flat list, the data file's variable list, names of ids and the
// local names of functions.

bool g_subFunctionsOption = false;
// Only the array belongs to the flat list. Its texts are owned by s_keptNames, so dropping the
// array frees none of them.
char** VarNames = nullptr;
int32_t VarNumb = 0;
LocalVariableNames* g_localVariableNamesForFunctions = nullptr;
int32_t g_numFunctionsForLocalVars = 0;

namespace
{
constexpr const char* kUnknownVariable = "<unknown variable>";

// Engine-heap texts kept for the rest of the run: the flat list's names, names the lookup maps
// without a table entry, and names a re-registration moved out of their slot (the lookup may
// still key by them). Freed at the game's end.
struct KeptNames
{
    char** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    // Takes ownership of `text` and returns the same pointer, so a fresh copy can be kept and used
    // in one expression. Capacity goes 16, 32, 64 and so on.
    char* Keep(char* text)
    {
        if (count == capacity)
        {
            int32_t grown = capacity ? capacity * 2 : 16;
            items = static_cast<char**>(
                MemoryManager::ReAlloc(items, uint64_t(grown) * sizeof(char*), __FILE__, __LINE__, true));
            capacity = grown;
        }
        items[count++] = text;
        return text;
    }
    // Resets the capacity too, so the list can be filled again afterwards.
    void Clear()
    {
        for (int32_t i = 0; i < count; ++i)
            QXStrFree(items[i]);
        MemoryManager::Free(items);
        items = nullptr;
        count = capacity = 0;
    }
    ~KeptNames() { Clear(); }
} s_keptNames;

// Trusts each record's `count` for the number of texts to free, so a record whose names were only
// partly read can be released as well.
void FreeLocalNames(LocalVariableNames* records, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        for (int32_t j = 0; j < records[i].count; ++j)
            QXStrFree(records[i].names[j]);
        MemoryManager::Free(records[i].names);
        QXStrFree(records[i].functionName);
    }
    MemoryManager::Free(records);
}

// Releases at exit the records still held. FINALIZE_Code_Variable resets both globals, so records
// it has freed are not freed again here.
struct LocalNamesOwner
{
    ~LocalNamesOwner()
    {
        FreeLocalNames(g_localVariableNamesForFunctions, g_numFunctionsForLocalVars);
        g_localVariableNamesForFunctions = nullptr;
        g_numFunctionsForLocalVars = 0;
    }
} s_localNamesOwner;

// Creates the lookup on demand, because names may be registered after FINALIZE_Code_Variable has
// deleted it.
NameLookup& Lookup()
{
    if (!g_instanceVarLookup) g_instanceVarLookup = new NameLookup();
    return *g_instanceVarLookup;
}

// Makes entry `slot` of the instance-name table exist (new entries empty) and the count cover it.
void CoverSlot(int32_t slot)
{
    cARRAY_OF_POINTERS& table = g_VarNamesInstance;
    if (slot >= table.length)
    {
        // Grows to exactly slot + 1. From length 8 and count 3, slot 10 gives length 11, nulls
        // entries 8 to 10 and raises the count to 11.
        int32_t length = slot + 1;
        table.items = static_cast<char**>(
            MemoryManager::ReAlloc(table.items, uint64_t(length) * sizeof(char*), __FILE__, __LINE__, true));
        for (int32_t i = table.length; i < length; ++i)
            table.items[i] = nullptr;
        table.length = length;
    }
    if (slot >= table.count) table.count = slot + 1;
}

// Gives slot `slot` the name and maps the name to `id`. The slot's previous name stays alive:
// the lookup may still key by it.
void NameSlot(const char* name, int32_t slot, int32_t id)
{
    CoverSlot(slot);
    char*& entry = g_VarNamesInstance.items[slot];
    // Registering the same text again reuses the existing copy, so repeats add nothing to the kept
    // names.
    if (entry && std::strcmp(entry, name) != 0)
    {
        s_keptNames.Keep(entry);
        entry = nullptr;
    }
    if (!entry) entry = QXStrDup(name);
    // Inserting does not take the slot's previous name out of the lookup, so that name can still
    // be found under the id it had.
    Lookup().Insert(entry, id);
}

// Maps the name to `id` without a table entry.
void MapOnly(const char* name, int32_t id)
{
    // No table entry owns this copy, so s_keptNames has to hold it for as long as the lookup keys
    // by it.
    Lookup().Insert(s_keptNames.Keep(QXStrDup(name)), id);
}

// Registers under `id` the name of data-file entry `index`: a slot for indices the table can
// hold, the lookup only otherwise.
void Register(const char* name, int32_t index, int32_t id)
{
    // The upper limit keeps the ids of these slots at 100000 + 899999 = 999999 or below, just
    // under kUnmatchedBuiltinIdBase. A negative index has no slot and goes to the lookup.
    if (index >= 0 && index <= kMaxNamedSlot)
        NameSlot(name, index, id);
    else
        MapOnly(name, id);
}

// Compares texts one by one and takes the first match; records without a function name are
// skipped.
const LocalVariableNames* LocalNamesOf(const char* functionName)
{
    if (!functionName) return nullptr;
    for (int32_t i = 0; i < g_numFunctionsForLocalVars; ++i)
    {
        const LocalVariableNames& record = g_localVariableNamesForFunctions[i];
        if (record.functionName && std::strcmp(record.functionName, functionName) == 0) return &record;
    }
    return nullptr;
}

// The name the lookup maps to `id`, walking its buckets from the last to the first.
const char* LookupNameOfId(int32_t id)
{
    if (!g_instanceVarLookup) return nullptr;
    NameLookup& lookup = *g_instanceVarLookup;
    // Visits every bucket, since the map is keyed by name and not by id. Buckets whose hash is not
    // above 0 are passed over. If several names share the id, the one in the highest bucket wins.
    for (int32_t i = lookup.m_curSize - 1; i >= 0; --i)
    {
        const NameLookup::Element& element = lookup.m_elements[i];
        if (element.hash > 0 && element.v == id) return element.k;
    }
    return nullptr;
}

char* CopyOrNull(const char* text)
{
    return text ? QXStrDup(text) : nullptr;
}
} // namespace

int32_t Variable_FindNameNoAlloc(const char* name)
{
    name = NameOrEmpty(name);
    // Searches the list linearly, so the position found is also the id's offset from 100000.
    for (int32_t i = 0; i < VarNumb; ++i)
        if (std::strcmp(VarNames[i], name) == 0) return kScriptVariableIdBase + i;
    return -1;
}

int32_t Variable_FindName(const char* name)
{
    int32_t id = Variable_FindNameNoAlloc(name);
    if (id >= 0) return id;
    VarNames = static_cast<char**>(
        MemoryManager::ReAlloc(VarNames, uint64_t(VarNumb + 1) * sizeof(char*), __FILE__, __LINE__, true));
    VarNames[VarNumb] = s_keptNames.Keep(QXStrDup(NameOrEmpty(name)));
    // The id uses the count before it is raised: with three names present the new one gets 100003
    // and VarNumb becomes 4.
    return kScriptVariableIdBase + VarNumb++;
}

void Variable_ResetNames()
{
    // The texts are kept: a name handed out by Variable_GetName stays readable.
    MemoryManager::Free(VarNames);
    // The null pointer lets the next Variable_FindName allocate afresh, and ids start again at
    // 100000. An id from before the reset may then name another variable.
    VarNames = nullptr;
    VarNumb = 0;
}

const char* Variable_GetName(int32_t id)
{
    // Widened to 64 bits because subtracting the base from a very low id would overflow an
    // int32_t.
    int64_t position = int64_t(id) - kScriptVariableIdBase;
    if (position < 0 || position >= VarNumb) return kUnknownVariable;
    return VarNames[position];
}

int32_t Code_Variable_Find(const char* name)
{
    // A built-in row wins over a script name of the same text, and that text is then not added to
    // the flat list.
    int32_t row = Variable_BuiltIn_Find(name);
    return row >= 0 ? row : Variable_FindName(name);
}

int32_t Code_Variable_Find_Set(const char* name, int32_t scope, int32_t index)
{
    name = NameOrEmpty(name);
    // Every id below must fit in 32 bits.
    if (index > INT32_MAX - kUnmatchedBuiltinIdBase) return -1;
    switch (scope)
    {
    case VARIABLE_SCOPE_SELF:
    case VARIABLE_SCOPE_GLOBAL:
    case VARIABLE_SCOPE_STATIC:
        // These scopes need a real slot, so a negative index is refused before anything is
        // registered.
        if (index < 0) return -1;
        Register(name, index, kScriptVariableIdBase + index);
        return kScriptVariableIdBase + index;
    case VARIABLE_SCOPE_BUILTIN:
    {
        // The order decides the id. A global match returns its bare position without the base, and
        // a name already in the lookup keeps its id even when a built-in row has the same text.
        // Only a name that all three searches miss is registered.
        int32_t global = Code_Variable_Find_Slot_From_Global_Name(name);
        if (global >= 0) return global;
        int32_t known = Code_Variable_Find_Slot_From_Name(nullptr, name);
        if (known >= 0) return known;
        int32_t row = Variable_BuiltIn_Find(name);
        if (row >= 0) return row;
        // Index 12 puts the name in slot 12 but maps it to 1000012, so here the id is not 100000 +
        // slot. A negative index fails the range test in Register and reaches the lookup only.
        Register(name, index, kUnmatchedBuiltinIdBase + index);
        return kUnmatchedBuiltinIdBase + index;
    }
    default:
        return index < 0 ? -1 : kScriptVariableIdBase + index;
    }
}

int32_t Code_Variable_Find_Slot_From_Local_Name(const char* name)
{
    return Code_Variable_Find_Slot_From_Name(nullptr, name);
}

int32_t Code_Variable_Find_Slot_From_Global_Name(const char* name)
{
    name = NameOrEmpty(name);
    for (int32_t i = 0; i < g_VarNamesGlobal.count; ++i)
    {
        const char* entry = g_VarNamesGlobal.items[i];
        if (entry && std::strcmp(entry, name) == 0) return i;
    }
    return -1;
}

int32_t New_Code_Variable_Find(const char* name, int32_t scope)
{
    int32_t row = Variable_BuiltIn_Find(name);
    if (row >= 0) return row;
    // Scope 4 goes on to the string table when the lookup has no id, while scope 2 goes straight
    // there. A hit in that table returns 100000 + the string's index, which is not a slot of the
    // instance table.
    if (scope == eVariableType_Instance || scope == eVariableType_Global || scope == eVariableType_All)
    {
        int32_t id = Code_Variable_Find_Slot_From_Name(nullptr, name);
        if (id >= 0) return id;
    }
    // Scopes 2 and 4 also search the string table while bytecode runs.
    if ((scope == eVariableType_StringTable || scope == eVariableType_All) && g_pCurrentExec && name)
        for (int32_t i = 0; i < g_QXStringCount; ++i)
            if (const char* text = Code_StringTableText(i); text && std::strcmp(text, name) == 0)
                return kScriptVariableIdBase + i;
    return -1;
}

const char* Code_Variable_Find_Name(const char* functionName, int32_t scope, int32_t id)
{
    if (id < kScriptVariableIdBase) return Variable_BuiltIn_Find_Name(id);
    return Variable_GetName_Scope(functionName, scope, id);
}

const char* Variable_GetName_Scope(const char* functionName, int32_t scope, int32_t id)
{
    // Without the sub-function layout the scope and the function name are ignored and the flat
    // list answers.
    if (!g_subFunctionsOption) return Variable_GetName(id);
    int64_t slot = int64_t(id) - kScriptVariableIdBase;
    if (slot < 0) return kUnknownVariable;

    if (scope == VARIABLE_SCOPE_LOCAL || scope == -12)
    {
        const LocalVariableNames* locals = LocalNamesOf(functionName);
        // The slot is the local's position in the function's list. A null entry there means the
        // file gave no text, and the result is then the unknown name.
        if (locals && slot < locals->count && locals->names[slot]) return locals->names[slot];
        return kUnknownVariable;
    }
    bool instanceScope = scope > kScriptVariableIdBase || scope == -1 || scope == -5 || scope == -6 ||
                         scope == -9 || scope == -11;
    if (!instanceScope) return kUnknownVariable;
    if (slot < g_VarNamesInstance.count && g_VarNamesInstance.items[slot])
        return g_VarNamesInstance.items[slot];
    // Catches names whose id is not 100000 + slot. For id 1000012 the slot works out as 900012,
    // normally past the table's count, so the name is found by its id in the lookup.
    const char* name = LookupNameOfId(id);
    return name ? name : kUnknownVariable;
}

bool Code_Variable_Read_Local_Names(WadReader& wad, const WadChunk& chunk, uint64_t at)
{
    int32_t functionCount = 0;
    if (!wad.I32(chunk, at, functionCount)) return false;
    if (functionCount < 0) return wad.Fail("negative local-name function count", chunk.payload + at);
    at += 4;
    // Each function takes at least 8 bytes, a count and a name offset, so 100 functions need 800
    // bytes. Checking this before the allocation keeps a damaged count from asking for a huge
    // block.
    if (!wad.CountFits(chunk, uint64_t(functionCount), 8, at)) return false;

    auto* records = static_cast<LocalVariableNames*>(
        MemoryManager::Alloc(uint64_t(functionCount) * sizeof(LocalVariableNames), __FILE__, __LINE__, true));
    int32_t read = 0;
    bool ok = true;
    for (; ok && read < functionCount; ++read)
    {
        LocalVariableNames& record = records[read];
        int32_t localCount = 0;
        uint32_t nameOffset = 0;
        const char* functionName = nullptr;
        ok = wad.I32(chunk, at, localCount) && wad.U32(chunk, at + 4, nameOffset);
        if (ok && localCount < 0) ok = wad.Fail("negative local count", chunk.payload + at);
        // The pairs start after the record's 8-byte head, hence at + 8. This too has to pass
        // before the names array is allocated.
        ok = ok && wad.CountFits(chunk, uint64_t(localCount), 8, at + 8) &&
             wad.OptionalText(nameOffset, functionName);
        if (!ok) break;
        record.functionName = CopyOrNull(functionName);
        record.names = static_cast<char**>(
            MemoryManager::Alloc(uint64_t(localCount) * sizeof(char*), __FILE__, __LINE__, true));
        // Steps over the head; the loop then moves 8 bytes per pair, so a function with two locals
        // takes 24 bytes in all.
        at += 8;
        for (int32_t j = 0; ok && j < localCount; ++j, at += 8)
        {
            uint32_t localOffset = 0;
            const char* localName = nullptr;
            ok = wad.U32(chunk, at + 4, localOffset) && wad.OptionalText(localOffset, localName);
            // The pair's index word is not read, so a local is numbered by its place in the list.
            // A missing text is stored as null to keep later numbers from shifting. `count` rises
            // with each stored entry, so a failure frees just those.
            if (ok) record.names[record.count++] = CopyOrNull(localName);
        }
    }
    if (!ok)
    {
        // A break leaves `read` at the failing record, while a fault among the names still runs
        // ++read and leaves it one further. Taking read + 1, capped at functionCount, includes the
        // failing record either way: a break in the first gives 1, a bad name in the last of 3
        // gives 3.
        FreeLocalNames(records, read + 1 <= functionCount ? read + 1 : functionCount);
        return false;
    }
    // The globals are untouched up to this point, so the old records are given up only once the
    // whole block has been read.
    FreeLocalNames(g_localVariableNamesForFunctions, g_numFunctionsForLocalVars);
    g_localVariableNamesForFunctions = records;
    g_numFunctionsForLocalVars = functionCount;
    return true;
}

void FINALIZE_Code_Variable()
{
    // The game's names go with it: every load registers its own, so names kept past the end
    // piled up with each game started in the process. The lookup goes first: it keys by the
    // tables' texts and the kept ones.
    delete g_instanceVarLookup;
    g_instanceVarLookup = nullptr;
    Release(g_VarNamesGlobal);
    Release(g_VarNamesInstance);
    // The flat list goes before the kept names because its entries point at them. After the clear,
    // texts handed out earlier by Variable_GetName are no longer valid.
    Variable_ResetNames();
    s_keptNames.Clear();
    FreeLocalNames(g_localVariableNamesForFunctions, g_numFunctionsForLocalVars);
    g_localVariableNamesForFunctions = nullptr;
    g_numFunctionsForLocalVars = 0;
}
