/*
 * Builds a compiled-code record whose functions only log that they ran. The rows are made at
 * compile time, one function per index, and FakeCompiledCode empties the log and hands out the
 * record that points at them.
 */
#include "support/FakeCompiledCode.h"

#include <array>
#include <utility>

#include "Files/Code/QXKSC.h"

std::vector<int> g_fakeCodeRuns;

namespace
{
// The row is a template argument because the call itself carries nothing that tells which row
// runs; `result` goes back untouched.
template <int Row> QXRValue& RunRow(CInstance*, CInstance*, QXRValue& result, int, QXRValue**)
{
    g_fakeCodeRuns.push_back(Row);
    return result;
}

template <size_t... Rows> constexpr auto MakeRows(std::index_sequence<Rows...>)
{
    constexpr const char* kNames[] = {"ksc_Script_row0", "ksc_Script_row1", "ksc_Script_row2",
                                      "ksc_Script_row3", "ksc_Script_row4", "ksc_Script_row5",
                                      "ksc_Script_row6", "ksc_Script_row7"};
    // Changing kFakeCodeRows without the names to match stops the build here.
    static_assert(sizeof...(Rows) == sizeof kNames / sizeof kNames[0]);
    return std::array<CompiledCodeEntry, sizeof...(Rows)>{
        CompiledCodeEntry{kNames[Rows], RunRow<static_cast<int>(Rows)>, nullptr}...};
}

std::array<CompiledCodeEntry, kFakeCodeRows> g_rows = MakeRows(std::make_index_sequence<kFakeCodeRows>());
VariableRef* g_noVariables[] = {nullptr};
BuiltinFunctionRef* g_noFunctions[] = {nullptr};
SLLVMVars g_record;
} // namespace

SLLVMVars* FakeCompiledCode()
{
    g_fakeCodeRuns.clear();
    // Refilled on every call, so changes made to the record do not reach the next test; g_rows is
    // not rebuilt.
    g_record = SLLVMVars{nullptr,
                         0,
                         0,
                         0,
                         kFakeCodeRows,
                         g_noVariables,
                         g_noFunctions,
                         g_rows.data(),
                         &SQXStackTrace::s_pStart};
    return &g_record;
}
