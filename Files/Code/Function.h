#pragma once
// Rows of the built-in function table and the row of the built-in in progress.
#include <cstdint>

struct RValue;
class CInstance;

// Every built-in: result (filled in), self, other (either may be null), argument count and a
// contiguous array of that many arguments, borrowed for the duration of the call.
using BuiltinRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

struct BuiltinFunctionEntry
{
    char name[64]; // script name, at most 63 characters and a zero
    BuiltinRoutine routine;
    int32_t argc;  // arguments the built-in takes; -1 for any number
    int32_t extra; // reserved: -1 when the row is added
};

static_assert(sizeof(BuiltinFunctionEntry) == 80, "one row of the built-in table");

// The row of the built-in that compiled code is calling now (null outside a built-in call).
// The argument readers name it in their messages.
extern BuiltinFunctionEntry* g_pFunction;
