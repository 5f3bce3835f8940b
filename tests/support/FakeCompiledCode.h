#pragma once
// A small compiled-code table for loading packer-built files: rows 0 to kFakeCodeRows - 1, named
// "ksc_Script_row<n>", whose functions append their row to g_fakeCodeRuns. No variable or
// function references.
#include <vector>

struct SLLVMVars;

constexpr int kFakeCodeRows = 8;

// Rows run since the last FakeCompiledCode(), in order.
extern std::vector<int> g_fakeCodeRuns;

// The record, as the generated code would fill it; static storage. Empties g_fakeCodeRuns.
SLLVMVars* FakeCompiledCode();
