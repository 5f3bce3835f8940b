#include "Files/Variable/Variable_BuiltIn.h"

#include "Files/Base/TextUtils.h"
#include "Files/Code/RefString.h"

BuiltinVariableEntry builtin_variables[kMaxBuiltinVariables];
int32_t builtin_numb = 0;
int32_t g_nStartGlobalVariables = 0;
CHashMap<const char*, int, 7>* g_builtinVarLookup = nullptr;

namespace
{
// The name index lives from first use to exit.
struct BuiltinLookupOwner
{
    ~BuiltinLookupOwner()
    {
        delete g_builtinVarLookup;
        g_builtinVarLookup = nullptr;
    }
} s_lookupOwner;
} // namespace

void Variable_BuiltIn_Add(const char* name, BuiltinVariableAccessor getter, BuiltinVariableAccessor setter)
{
    if (builtin_numb >= kMaxBuiltinVariables)
    {
        ShowMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableEntry& row = builtin_variables[builtin_numb];
    QXStrFree(row.name);
    row.name = QXStrDup(name);
    row.getter = getter;
    row.setter = setter;
    row.settable = setter != nullptr;
    if (!g_builtinVarLookup) g_builtinVarLookup = new CHashMap<const char*, int, 7>();
    g_builtinVarLookup->Insert(name, builtin_numb);
    ++builtin_numb;
}

int32_t Variable_BuiltIn_Find(const char* name)
{
    if (!g_builtinVarLookup || !name) return -1;
    int* row = g_builtinVarLookup->Find(name);
    return row ? *row : -1;
}

const char* Variable_BuiltIn_Find_Name(int32_t id)
{
    const BuiltinVariableEntry* row = Variable_BuiltIn_Row(id);
    if (!row || !row->name) return "<unknown built-in variable>";
    return row->name;
}
