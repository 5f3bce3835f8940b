#include "Files/Code/Function.h"

#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/Hold.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

BuiltinFunctionEntry* g_pFunction = nullptr;
BuiltinFunctionEntry* the_functions = nullptr;
int32_t the_numb = 0;
int32_t g_CurrentMaxLength = 0;

namespace
{
int NoName(const char*)
{
    return -1;
}

int NoArguments(int)
{
    return -100;
}

// Looks up std::string keys by any text without making a string.
struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

using RowOfName = std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>>;

// The lowest row of each name, kept by Function_Add: a data file binds thousands of names, and
// comparing each with every row took about 6% of its load. Never destroyed, so finalizers that
// run at exit still find it.
RowOfName& RowsByName()
{
    static RowOfName* const rows = new RowOfName();
    return *rows;
}
} // namespace

FunctionLookupHooks g_FunctionLookupHooks = {NoName, NoName, NoArguments};

FunctionLookupHooks FunctionLookupHooks::Default()
{
    return {NoName, NoName, NoArguments};
}

void Function_Add(const char* name, BuiltinRoutine routine, int argc, bool /*flag*/)
{
    if (the_numb >= g_CurrentMaxLength)
    {
        const int32_t capacity = g_CurrentMaxLength + FUNCTION_TABLE_GROWTH;
        // SetLength keeps the rows already there in place and content.
        if (!MemoryManager::SetLength(the_functions, uint64_t(capacity) * sizeof(BuiltinFunctionEntry),
                                      __FILE__, __LINE__))
            return;
        g_CurrentMaxLength = capacity;
    }
    BuiltinFunctionEntry& row = the_functions[the_numb++];
    const char* text = name ? name : "";
    const size_t length = std::strlen(text);
    assert(length < sizeof(row.name) && "built-in names are at most 79 characters");
    const size_t kept = length < sizeof(row.name) ? length : sizeof(row.name) - 1;
    std::memcpy(row.name, text, kept);
    std::memset(row.name + kept, 0, sizeof(row.name) - kept);
    row.routine = routine;
    row.argc = argc;
    row.extra = -1;
    RowsByName().try_emplace(std::string(row.name, kept), the_numb - 1);
}

int Function_Find(const char* name)
{
    if (!name) return -1;
    const RowOfName& rows = RowsByName();
    const auto found = rows.find(std::string_view(name));
    return found == rows.end() ? -1 : found->second;
}

void Function_Replace(const char* name, BuiltinRoutine routine)
{
    const int id = Function_Find(name);
    if (id >= 0) the_functions[id].routine = routine;
}

int Function_GetArguments(int id)
{
    if (id >= FUNCTION_ID_EXTENSION)
        return g_FunctionLookupHooks.extensionGetArguments(id - FUNCTION_ID_EXTENSION);
    if (id >= FUNCTION_ID_SCRIPT) return -1;
    if (id < 0 || id >= the_numb) return -100;
    return the_functions[id].argc;
}

bool Code_Function_Find(const char* name, int* id)
{
    int found = -1;
    if (id) *id = -1;
    if (!name || !name[0]) return false;
    // A script hides an extension function, and both hide a built-in of the same name.
    if (int script = g_FunctionLookupHooks.scriptFind(name); script >= 0)
        found = FUNCTION_ID_SCRIPT + script;
    else if (int extension = g_FunctionLookupHooks.extensionGetId(name); extension >= 0)
        found = FUNCTION_ID_EXTENSION + extension;
    else
        found = Function_Find(name);
    if (id) *id = found;
    return found >= 0;
}

void Code_Function_GET_the_function(int id, const char** name, BuiltinRoutine* routine, int* argc)
{
    if (id < 0 || id >= the_numb) return;
    const BuiltinFunctionEntry& row = the_functions[id];
    if (name) *name = row.name;
    if (routine) *routine = row.routine;
    if (argc) *argc = row.argc;
}

void FINALIZE_Code_Function()
{
    MemoryManager::Free(the_functions);
    the_functions = nullptr;
    the_numb = 0;
    RowsByName().clear();
    g_CurrentMaxLength = 0;
}

namespace
{
// The routine on `count` values (`argc` given). What it resolves is held until it returns (so
// script code it runs cannot free or move it), and the scratch texts it reserves are given back.
// Inlined into the gate, which every built-in call passes.
[[gnu::always_inline]] inline void CallHolding(BuiltinRoutine routine, RValue& result, CInstance* self,
                                               CInstance* other, int argc, RValue* values)
{
    struct Scope
    {
        NurseryPoint mark = NurseryMark();
        HoldScope holds;
        ~Scope() { NurseryResetTo(mark); }
    } scope;
    try
    {
        routine(result, self, other, argc, values);
    }
    catch (const std::bad_alloc&)
    {
        // A block the C++ library was refused in the call raises the heap's refusal error.
        MemoryManager::RefusedByLibrary();
    }
}
} // namespace

void Function_CallRoutine(BuiltinRoutine routine, int registered, RValue& result, CInstance* self,
                          CInstance* other, int argc, RValue* args)
{
    if (argc < 0 || !args) argc = 0;
    if (registered <= argc)
    {
        CallHolding(routine, result, self, other, argc, args);
        return;
    }
    RValue inlineValues[16];
    std::vector<RValue> heapValues;
    RValue* padded = inlineValues;
    if (registered > 16)
    {
        heapValues.resize(size_t(registered));
        padded = heapValues.data();
    }
    for (int i = 0; i < registered; ++i)
    {
        if (i < argc)
            padded[i] = args[i];
        else
            SetUndefined(&padded[i]);
    }
    CallHolding(routine, result, self, other, argc, padded);
}
