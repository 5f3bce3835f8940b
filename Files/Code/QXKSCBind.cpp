// The binder of the compiled-code table: the game hands its functions, variable references and
// function references to the runtime, which resolves them by name around the data-file load.
#include <cassert>
#include <cstdarg>
#include <cstdio>

#include "Files/Code/Function.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VariableNames.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

// Both passes and the row accessors read the current table through g_pLLVMVars. The first pass
// sets the variable counts and registers names. The second looks up the final ids, writes them
// into the refs and builds the compile index map, so it relies on the first having run. Without a
// table both passes succeed and bind nothing. A failing pass returns false and leaves its message
// for QXKSC_BindError until the next pass or QXKSC_Unbind clears it.
SLLVMVars* g_pLLVMVars = nullptr;

namespace
{
char g_bindError[512] = "";

// Returns false so that a pass can store its message and fail in one return statement; a message
// over 511 characters is cut.
__attribute__((format(printf, 1, 2))) bool Fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_bindError, sizeof g_bindError, format, args);
    va_end(args);
    return false;
}

// The list ends at its first null pointer; a null list counts as 0.
int32_t CountRefs(VariableRef** refs)
{
    int32_t count = 0;
    while (refs && refs[count])
        ++count;
    return count;
}

// Appends an engine-heap copy of the name to the global names.
void AddGlobalName(const char* name)
{
    cARRAY_OF_POINTERS& table = g_VarNamesGlobal;
    if (table.count >= table.length)
    {
        // A step of 0 or less falls back to 8, so a full table of 16 names grows to 24.
        const int32_t length = table.length + (table.growStep > 0 ? table.growStep : 8);
        table.items = static_cast<char**>(
            MemoryManager::ReAlloc(table.items, uint64_t(length) * sizeof(char*), __FILE__, __LINE__, true));
        table.length = length;
    }
    table.items[table.count++] = QXStrDup(name ? name : "");
}
} // namespace

int32_t QXKSC_CodeEntryCount()
{
    // A missing table or a negative count gives 0, so loops over the rows simply don't run.
    return g_pLLVMVars && g_pLLVMVars->nCodeEntries > 0 ? g_pLLVMVars->nCodeEntries : 0;
}

CompiledCodeEntry* QXKSC_CodeEntry(int32_t row)
{
    assert(row >= 0 && row < QXKSC_CodeEntryCount() && "a row of the compiled-code table");
    return &g_pLLVMVars->pKSCFuncs[row];
}

bool QXKSC_BindBeforeChunks(SLLVMVars* vars)
{
    g_bindError[0] = '\0';
    // Set before the checks, so the pointer stays in place even when this pass fails.
    g_pLLVMVars = vars;
    if (!vars) return true;
    if (vars->nCodeEntries > 0 && !vars->pKSCFuncs)
        return Fail("Error on load\nThe compiled-code table has %d entries and no rows\n",
                    vars->nCodeEntries);

    // The global count is taken only while no global object exists: its slots are sized by it.
    if (vars->nGlobalVariables > 0 && !g_pGlobal) g_nGlobalVariables = vars->nGlobalVariables;
    if (vars->nInstanceVariables > 0) g_nInstanceVariables = vars->nInstanceVariables;
    Code_Variable_Init(g_nGlobalVariables, g_nInstanceVariables, 0);

    VariableRef** refs = vars->ppVars;
    const int32_t count = CountRefs(refs);
    const int32_t instances = vars->nInstanceVariables > 0 ? vars->nInstanceVariables : 0;
    const int32_t globals = vars->nGlobalVariables > 0 ? vars->nGlobalVariables : 0;
    // The loops below index refs directly, so a count above the list's length would read past its
    // end.
    if (instances > count || globals > count)
        return Fail("Error on load\nThe compiled-code table names %d variables for %d instance and %d global "
                    "variables\n",
                    count, instances, globals);
    for (int32_t i = 0; i < instances; ++i)
        Code_Variable_Find_Set(refs[i]->name, VARIABLE_SCOPE_SELF, i);
    for (int32_t i = 0; i < globals; ++i)
        AddGlobalName(refs[i]->name);
    // Only refs still at -1 are looked up among the built-ins; an id already set is kept here.
    for (int32_t i = 0; i < count; ++i)
        if (refs[i]->id == -1) refs[i]->id = Variable_BuiltIn_Find(refs[i]->name);
    return true;
}

bool QXKSC_BindAfterChunks()
{
    g_bindError[0] = '\0';
    SLLVMVars* vars = g_pLLVMVars;
    if (!vars) return true;

    VariableRef** refs = vars->ppVars;
    const int32_t instances = vars->nInstanceVariables > 0 ? vars->nInstanceVariables : 0;
    for (int32_t i = 0; refs && refs[i]; ++i)
    {
        VariableRef* ref = refs[i];
        // Replaces whatever id the first pass left. With the base of 100000, the ref of instance
        // slot 3 must come back as 100003.
        ref->id = Code_Variable_Find(ref->name);
        // The compiled code addresses instance variables by 100000 + their slot: the name list
        // must give each the id of its slot.
        if (i < instances && ref->id != kScriptVariableIdBase + i)
            return Fail("Error on load\nVariable %s has id %d, not the id %d of instance slot %d\n",
                        ref->name ? ref->name : "", ref->id, kScriptVariableIdBase + i, i);
    }

    for (BuiltinFunctionRef** funcs = vars->ppFuncs; funcs && *funcs; ++funcs)
    {
        BuiltinFunctionRef* ref = *funcs;
        int id = -1;
        if (!Code_Function_Find(ref->name, &id))
            return Fail("Error on load\nUnable to find function %s\n", ref->name ? ref->name : "");
        ref->id = id;
    }

    for (int32_t row = 0; row < QXKSC_CodeEntryCount(); ++row)
    {
        ScriptRef* script = vars->pKSCFuncs[row].script;
        if (!script) continue;
        int id = -1;
        // A script name that isn't found is no error here: only an id above 0 replaces the one the
        // ref holds.
        Code_Function_Find(script->name, &id);
        if (id > 0) script->id = id;
    }

    Script_BuildCompileIndexMap(QXKSC_CodeEntryCount());
    return true;
}

const char* QXKSC_BindError()
{
    return g_bindError;
}

void QXKSC_Unbind()
{
    g_pLLVMVars = nullptr;
    g_bindError[0] = '\0';
    // Zero rows, matching the table that was just dropped.
    Script_BuildCompileIndexMap(0);
}
