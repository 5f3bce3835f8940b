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
uint64_t g_nScriptEntries = 0;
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

// A built-in call in progress (the gate's), innermost first.
struct RoutineCall
{
    // A conversion of an argument that ran script code: its answer for the rest of the call.
    struct Kept
    {
        int32_t index;
        int32_t form;
        int32_t status;
        bool error; // Code_Error_Occured as the conversion left it
        RValue answer;
    };

    RoutineCall* outer;
    const RValue* args;                      // the values the routine reads, padding included
    uint64_t entries;                        // g_nScriptEntries when the routine last began
    std::unique_ptr<std::vector<Kept>> kept; // made by the first conversion that ran script code
    int count;
};

namespace
{
RoutineCall* g_pRoutineCall = nullptr;

// Unwinds a routine whose conversion ran script code; only the gate catches it.
struct RestartCall
{
};

// A result kind whose payload names no text, array or object, so a bit copy of it can be put
// back.
bool IsPlainKind(uint32_t kind)
{
    return kind != VALUE_STRING && kind != VALUE_ARRAY && kind != VALUE_OBJECT && kind != VALUE_ACCESSOR &&
           kind != VALUE_ITERATOR;
}

// Out of line: few calls keep anything.
[[gnu::noinline]] void FreeKept(std::vector<RoutineCall::Kept>& kept)
{
    for (RoutineCall::Kept& entry : kept)
        FREE_RValue(&entry.answer);
}

// The routine run again after its first run was unwound, until a run ends without a restart.
[[gnu::noinline]] void CallAgain(RoutineCall& call, const NurseryPoint& mark, BuiltinFunctionEntry* row,
                                 const RValue& initial, BuiltinRoutine routine, RValue& result,
                                 CInstance* self, CInstance* other, int argc, RValue* values)
{
    for (;;)
    {
        g_pFunction = row;
        NurseryResetTo(mark);
        FREE_RValue(&result);
        if (IsPlainKind(KIND_RValue(&initial))) result = initial;
        call.entries = g_nScriptEntries;
        try
        {
            routine(result, self, other, argc, values);
            return;
        }
        catch (const RestartCall&)
        {
        }
        catch (const std::bad_alloc&)
        {
            MemoryManager::RefusedByLibrary();
        }
    }
}

// The routine on `count` values (`argc` given), called again for each conversion that ran
// script code. Inlined into the gate, which every built-in call passes: as a call of its own it
// cost a third more per built-in call (bench_CodeInterface).
[[gnu::always_inline]] inline void CallRestarting(BuiltinRoutine routine, RValue& result, CInstance* self,
                                                  CInstance* other, int argc, RValue* values, int count)
{
    struct Scope
    {
        RoutineCall call;
        NurseryPoint mark = NurseryMark();
        HoldScope holds; // what the routine resolves stays held until it returns
        Scope(const RValue* values, int count)
            : call{g_pRoutineCall, values, g_nScriptEntries, nullptr, count}
        {
            g_pRoutineCall = &call;
        }
        ~Scope()
        {
            g_pRoutineCall = call.outer;
            NurseryResetTo(mark);
            if (call.kept) FreeKept(*call.kept);
        }
    } scope(values, count);
    BuiltinFunctionEntry* const row = g_pFunction;
    // A bit copy, put back only when it holds no reference. Read field by field: the routine that
    // just wrote the result wrote it so, and one wide read of narrower writes stalls.
    RValue initial;
    initial.v64 = result.v64;
    initial.flags = result.flags;
    initial.kind = result.kind;
    try
    {
        routine(result, self, other, argc, values);
        return;
    }
    catch (const RestartCall&)
    {
    }
    catch (const std::bad_alloc&)
    {
        // A block the C++ library was refused in the call raises the heap's refusal error.
        MemoryManager::RefusedByLibrary();
    }
    CallAgain(scope.call, scope.mark, row, initial, routine, result, self, other, argc, values);
}
} // namespace

void Function_CallRoutine(BuiltinRoutine routine, int registered, RValue& result, CInstance* self,
                          CInstance* other, int argc, RValue* args)
{
    if (argc < 0 || !args) argc = 0;
    if (registered <= argc)
    {
        CallRestarting(routine, result, self, other, argc, args, argc);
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
    CallRestarting(routine, result, self, other, argc, padded, registered);
}

ArgumentConversion::ArgumentConversion(const RValue* value, int32_t form) : m_form(form)
{
    RoutineCall* call = g_pRoutineCall;
    if (!call || call->entries != g_nScriptEntries) return;
    const uintptr_t at = reinterpret_cast<uintptr_t>(value);
    const uintptr_t first = reinterpret_cast<uintptr_t>(call->args);
    if (at < first || at >= first + uintptr_t(call->count) * sizeof(RValue)) return;
    m_call = call;
    m_index = int32_t((at - first) / sizeof(RValue));
}

const RValue* ArgumentConversion::Kept(int* status) const
{
    if (!m_call || !m_call->kept) return nullptr;
    for (const RoutineCall::Kept& kept : *m_call->kept)
    {
        if (kept.index != m_index || kept.form != m_form) continue;
        Code_Error_Occured = kept.error;
        if (status) *status = kept.status;
        return &kept.answer;
    }
    return nullptr;
}

bool ArgumentConversion::RanScript() const
{
    return m_call && m_call->entries != g_nScriptEntries;
}

void ArgumentConversion::Restart(RValue* answer, int status)
{
    if (!m_call->kept) m_call->kept = std::make_unique<std::vector<RoutineCall::Kept>>();
    m_call->kept->push_back({m_index, m_form, status, Code_Error_Occured, *answer});
    SetUndefined(answer);
    throw RestartCall{};
}
