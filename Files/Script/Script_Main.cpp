/*
 * Keeps the script table, parallel arrays of script objects and copied names indexed by script
 * number, and finds, binds and runs scripts through it. Script_Load fills the table, GLOB_Load and
 * VTEN_Load read lists of code rows, and Script_Prepare then compiles the scripts before running
 * the global code. Script_Perform runs one script, either as bytecode or as a compiled function.
 * Slots can be empty, so the searches test the item before using it. The compile-index map borrows
 * the table's scripts and is dropped whenever the table is freed.
 */
#include "Files/Script/Script_Main.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/ScriptArguments.h"
#include "Files/Code/ScriptEntry.h"
#include "Files/Support/WadReader.h"
#include "Platform/MemoryManager.h"

int32_t Script_Main_number = 0;
CScript** Script_Main_items = nullptr;
char** Script_Main_names = nullptr;

int32_t g_numGlobalScripts = 0;
int32_t* g_pGlobalScripts = nullptr;
int32_t g_numGameEndScripts = 0;
int32_t* g_pGameEndScripts = nullptr;

namespace
{
constexpr char kScriptPrefix[] = "ksc_Script_";
constexpr size_t kScriptPrefixLength = sizeof kScriptPrefix - 1;
constexpr const char* kUndefinedName = "<undefined>";

CScript** g_compileIndexMap = nullptr; // entry count slots
int32_t g_compileIndexMapSize = 0;

void FreeCompileIndexMap()
{
    MemoryManager::Free(g_compileIndexMap);
    g_compileIndexMap = nullptr;
    g_compileIndexMapSize = 0;
}

void FreeTable()
{
    for (int32_t i = 0; i < Script_Main_number; ++i)
    {
        CScript::Free(Script_Main_items[i]);
        MemoryManager::Free(Script_Main_names[i]);
    }
    MemoryManager::Free(Script_Main_items);
    MemoryManager::Free(Script_Main_names);
    Script_Main_items = nullptr;
    Script_Main_names = nullptr;
    Script_Main_number = 0;
    // The map points at the scripts just deleted, so it must go with them.
    FreeCompileIndexMap();
}

// The function-name lookup of scripts: a script number, or -1.
int ScriptNumberOfName(const char* name)
{
    const int32_t id = Script_Find_Id(name);
    return id < 0 ? -1 : id - FUNCTION_ID_SCRIPT;
}

// A list of compiled-code rows ("GLOB", "VTEN"): count, then rows, each checked against the table.
bool LoadRowList(WadReader& wad, const WadChunk& chunk, int32_t& count, int32_t*& rows)
{
    // The old list goes first, so a failed or empty load leaves a null list and a count of 0.
    MemoryManager::Free(rows);
    rows = nullptr;
    count = 0;
    uint32_t entries = 0;
    if (!wad.U32(chunk, 0, entries) || !wad.CountFits(chunk, entries, 4, 4)) return false;
    if (entries == 0) return true;
    int32_t* list = static_cast<int32_t*>(
        MemoryManager::Alloc(uint64_t(entries) * sizeof(int32_t), __FILE__, __LINE__, true));
    for (uint32_t i = 0; i < entries; ++i)
    {
        uint32_t row = 0;
        wad.record = int64_t(i);
        // Rows follow the 4-byte count, so row 2 is read at byte 12.
        if (!wad.U32(chunk, 4 + 4ull * i, row)) break;
        // Compared unsigned, so a row with bit 31 set is refused too: unlike a script's index
        // word, a list row cannot carry the constructor bit.
        if (row >= uint32_t(Code_EntryCount()))
        {
            char fault[96];
            std::snprintf(fault, sizeof fault, "code index %u at or beyond the %d compiled-code entries", row,
                          Code_EntryCount());
            wad.Fail(fault, chunk.payload + 4 + 4ull * i);
            break;
        }
        list[i] = int32_t(row);
    }
    wad.record = -1;
    if (wad.failed)
    {
        MemoryManager::Free(list);
        return false;
    }
    rows = list;
    count = int32_t(entries);
    return true;
}

// The prototype of function objects, made once: like a static-variables object, whose
// "toString" is that of methods.
void MakeFunctionPrototype()
{
    if (JS_Standard_Builtin_Function_Prototype) return;
    JS_Standard_Builtin_Function_Prototype = Code_NewMethodPrototype(F_KSC_Method_toString);
}
} // namespace

void Script_Init()
{
    if (!Script_Main_items) return;
    rel_csol->Output("Script_Init called with Script_Main_number %d\n", Script_Main_number);
    FreeTable();
}

void Script_Free()
{
    rel_csol->Output("Script_Free called\n");
    FreeTable();
    MemoryManager::Free(g_pGlobalScripts);
    g_pGlobalScripts = nullptr;
    g_numGlobalScripts = 0;
    MemoryManager::Free(g_pGameEndScripts);
    g_pGameEndScripts = nullptr;
    g_numGameEndScripts = 0;
}

void FINALIZE_Script_Main()
{
    Script_Free();
}

bool Script_Load(WadReader& wad, const WadChunk& chunk)
{
    // Installed before the chunk is checked, so the lookup by name is in place even after a failed
    // or empty load.
    g_FunctionLookupHooks.scriptFind = ScriptNumberOfName;
    uint32_t count = 0;
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    // Freed only after the count has been accepted: a chunk refused above leaves the earlier table
    // in place.
    FreeTable();
    if (count == 0) return true;
    Script_Main_items = static_cast<CScript**>(
        MemoryManager::Alloc(uint64_t(count) * sizeof(CScript*), __FILE__, __LINE__, true));
    Script_Main_names =
        static_cast<char**>(MemoryManager::Alloc(uint64_t(count) * sizeof(char*), __FILE__, __LINE__, true));
    // Set before the loop so that FreeTable also covers a table whose loading stopped part-way.
    Script_Main_number = int32_t(count);

    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = int64_t(i);
        uint32_t record = 0, nameOffset = 0, indexWord = 0;
        const char* name = nullptr;
        if (!wad.U32(chunk, 4 + 4ull * i, record)) break;
        // A zero offset leaves its slot empty but still uses up a number: with offsets A, 0, B the
        // script at B is number 2.
        if (record == 0) continue;
        if (!wad.U32(record, nameOffset) || !wad.U32(uint64_t(record) + 4, indexWord) ||
            !wad.Text(nameOffset, name))
            break;
        if (!Code_IndexValid(int32_t(indexWord)))
        {
            char fault[96];
            std::snprintf(fault, sizeof fault, "code index %u at or beyond the %d compiled-code entries",
                          indexWord & uint32_t(CODE_INDEX_MASK), Code_EntryCount());
            wad.Fail(fault, uint64_t(record) + 4);
            break;
        }
        CScript* script = new CScript(name);
        script->LoadFromChunk(name, indexWord);
        Script_Main_items[i] = script;
        // The table owns this copy, while the script keeps the pointer into the data file.
        Script_Main_names[i] = QXStrDup(name);
    }
    wad.record = -1;
    return !wad.failed;
}

bool GLOB_Load(WadReader& wad, const WadChunk& chunk)
{
    return LoadRowList(wad, chunk, g_numGlobalScripts, g_pGlobalScripts);
}

bool VTEN_Load(WadReader& wad, const WadChunk& chunk)
{
    return LoadRowList(wad, chunk, g_numGameEndScripts, g_pGameEndScripts);
}

bool Script_Prepare()
{
    MakeFunctionPrototype();
    // The scripts are bound before any global code runs, since that code may call a script of any
    // number. The first failure ends preparation with no global code run.
    for (int32_t i = 0; i < Script_Main_number; ++i)
    {
        CScript* script = Script_Main_items[i];
        if (!script || script->Compile()) continue;
        const char* reason =
            Code_Error_String && Code_Error_String->m_thing ? Code_Error_String->m_thing : "";
        QXError("COMPILATION ERROR in Script: %s\n%s", Script_Main_names[i], reason);
        return false;
    }
    // The debugger's wait for a connection belongs to the remote-debugger server, which this
    // runtime never starts.

    // The global-initialisation code shares one result, which each run releases to undefined.
    CInstance* global = AsInstance(g_pGlobal);
    QXRValue result;
    for (int32_t i = 0; i < g_numGlobalScripts; ++i)
    {
        CCode block(g_pGlobalScripts[i], false);
        Code_Execute(global, global, &block, &result, 0);
    }

    if (g_fIsJSProject)
    {
        for (int32_t i = 0; i < Script_Main_number; ++i)
        {
            CScript* script = Script_Main_items[i];
            // Only blocks at offset 0 are run, once each and without arguments. For scripts bound
            // to the compiled-code table, Compile leaves m_pCode null and this loop passes over
            // them.
            if (!script || !script->m_pCode || script->m_pCode->m_offset != 0) continue;
            QXRValue scratch;
            scratch.kind = VALUE_UNSET;
            Script_Perform(i, global, global, 0, &scratch, nullptr);
        }
    }
    return true;
}

// Takes a script number or a function id: with ids starting at 100000, 7 and 100007 both mean slot
// 7. False means the slot is empty or has nothing bound. A bytecode block is preferred to a
// compiled function, and without a result from the caller the value goes to a local scratch.
bool Script_Perform(int32_t id, CInstance* self, CInstance* other, int32_t count, RValue* result,
                    DynamicArrayOfRValue* arguments)
{
    const int32_t number = id >= FUNCTION_ID_SCRIPT ? id - FUNCTION_ID_SCRIPT : id;
    CScript* script = Script_Data(number);
    if (!script) return false;
    // The count is cut to what the array holds: 5 asked of 3 items gives 3, and a missing array or
    // a negative count gives 0.
    if (!arguments || !arguments->items || count < 0) count = 0;
    if (arguments && count > arguments->length) count = arguments->length;
    if (CCode* code = script->m_pCode)
    {
        // A block bound to compiled code, or with empty bytecode, runs nothing.
        if (code->m_pFunc || !code->m_pVM || code->m_pVM->size <= 0) return true;
        QXRValue scratch;
        // The run consumes the arguments (each released and made undefined), the error's
        // included.
        struct Consume
        {
            RValue* items;
            int32_t count;
            ~Consume()
            {
                for (int32_t i = 0; i < count; ++i)
                    FREE_RValue(&items[i]);
            }
        } consume{count > 0 ? arguments->items : nullptr, count};
        // The arguments go to the block itself, never through the globals: the globals are the
        // running frame's again when it ends, whatever frame an error caught meanwhile left.
        return Code_ExecuteWithArguments(self, other, code, result ? result : &scratch, count,
                                         count > 0 ? arguments->items : nullptr);
    }
    if (!script->m_pFunc || !script->m_pFunc->function) return false;

    ArgumentScope scope(count > 0 ? arguments->items : nullptr, count);
    // Calls with up to 16 arguments use the stack array; 17 or more need the vector, which must
    // outlive the call below because the pointer list is then its storage.
    QXRValue* inlinePointers[16];
    std::vector<QXRValue*> heapPointers;
    QXRValue** pointers = inlinePointers;
    if (count > 16)
    {
        heapPointers.resize(size_t(count));
        pointers = heapPointers.data();
    }
    for (int32_t i = 0; i < count; ++i)
        pointers[i] = AsQXRValue(&arguments->items[i]);
    QXRValue scratch;
    RValue* out = result ? result : &scratch;
    Function_RunScript(script->m_pName,
                       [&] { script->m_pFunc->function(self, other, *AsQXRValue(out), count, pointers); });
    return true;
}

int32_t Script_Number()
{
    return Script_Main_number;
}

CScript* Script_Data(int32_t n)
{
    if (n < 0 || n >= Script_Main_number) return nullptr;
    return Script_Main_items[n];
}

bool Script_Exists(int32_t id)
{
    return Script_Data(id >= FUNCTION_ID_SCRIPT ? id - FUNCTION_ID_SCRIPT : id) != nullptr;
}

const char* Script_Name(int32_t n)
{
    if (!Script_Data(n)) return kUndefinedName;
    return Script_Main_names[n];
}

const char* Script_Id_Name(int32_t id)
{
    const int32_t n = id >= FUNCTION_ID_SCRIPT ? id - FUNCTION_ID_SCRIPT : id;
    if (!Script_Data(n)) return kUndefinedName;
    const char* name = Script_Main_names[n];
    // A slot named ksc_Script_jump gives "jump". The result points into the table's own copy, so
    // it is valid only until the table is freed.
    if (std::strncmp(name, kScriptPrefix, kScriptPrefixLength) == 0) return name + kScriptPrefixLength;
    return name;
}

int32_t Script_Find(const char* name)
{
    if (!name) return -1;
    // Searching downwards makes the highest number win when a name occurs twice. The whole stored
    // name must match, prefix included.
    for (int32_t i = Script_Main_number - 1; i >= 0; --i)
        if (Script_Main_items[i] && std::strcmp(Script_Main_names[i], name) == 0) return i;
    return -1;
}

int32_t Script_Find_Id(const char* name)
{
    if (!name) return -1;
    for (int32_t i = Script_Main_number - 1; i >= 0; --i)
    {
        if (!Script_Main_items[i]) continue;
        const char* slot = Script_Main_names[i];
        // The name is accepted with or without the prefix: "jump" finds a slot named
        // ksc_Script_jump or jump, and in slot 7 gives 100007. Both forms are tested slot by slot,
        // so the higher slot wins whichever form it matches.
        const bool prefixed = std::strncmp(slot, kScriptPrefix, kScriptPrefixLength) == 0 &&
                              std::strcmp(slot + kScriptPrefixLength, name) == 0;
        if (prefixed || std::strcmp(slot, name) == 0) return FUNCTION_ID_SCRIPT + i;
    }
    return -1;
}

CScript* Script_FindCompileIndex(int32_t index)
{
    for (int32_t i = 0; i < Script_Main_number; ++i)
    {
        CScript* script = Script_Main_items[i];
        // Goes by the bytecode block's own index, so scripts bound to the compiled-code table are
        // not found here; Script_ByCompileIndex goes by the script's index word instead.
        if (script && script->m_pCode && script->m_pCode->m_CodeIndex == index) return script;
    }
    return nullptr;
}

CScript* Script_FindCallQXC(QXMethodRoutine function)
{
    if (!function) return nullptr;
    for (int32_t i = 0; i < Script_Main_number; ++i)
    {
        CScript* script = Script_Main_items[i];
        if (script && script->m_pFunc && script->m_pFunc->function == function) return script;
    }
    return nullptr;
}

// Finds the script at offset 0 whose bytecode starts at the same address as the named script's;
// this can be the named script itself when its own offset is 0. The name must match as in
// Script_Find, and a script without bytecode gives null.
CScript* Script_Find_Parent(const char* name)
{
    const int32_t number = Script_Find(name);
    CScript* named = Script_Data(number);
    if (!named || !named->m_pCode || !named->m_pCode->m_pVM) return nullptr;
    const uint8_t* start = named->m_pCode->m_pVM->start;
    for (int32_t i = Script_Main_number - 1; i >= 0; --i)
    {
        CScript* script = Script_Main_items[i];
        if (!script || !script->m_pCode || script->m_pCode->m_offset != 0 || !script->m_pCode->m_pVM)
            continue;
        if (script->m_pCode->m_pVM->start == start) return script;
    }
    return nullptr;
}

void Script_BuildCompileIndexMap(int32_t entryCount)
{
    FreeCompileIndexMap();
    if (entryCount <= 0) return;
    g_compileIndexMap = static_cast<CScript**>(
        MemoryManager::Alloc(uint64_t(entryCount) * sizeof(CScript*), __FILE__, __LINE__, true));
    g_compileIndexMapSize = entryCount;
    for (int32_t i = 0; i < Script_Main_number; ++i)
    {
        CScript* script = Script_Main_items[i];
        // The compile index has bit 31 masked off and so is never negative; checking the upper
        // bound is enough. If two scripts share an index, the later one replaces the earlier.
        if (script && script->CompileIndex() < entryCount) g_compileIndexMap[script->CompileIndex()] = script;
    }
}

CScript* Script_ByCompileIndex(int32_t index)
{
    // Before the map is built, or after the table is freed, the size is 0 and any index gives
    // null.
    if (index < 0 || index >= g_compileIndexMapSize) return nullptr;
    return g_compileIndexMap[index];
}
