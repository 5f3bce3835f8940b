// Built-in variables of the running call's arguments (argument, argument0 to argument15,
// argument_count), the relative flag of the action being run, and the values scripts name as
// variables (debug_mode, pointer_invalid, pointer_null, undefined, NaN, infinity). None uses
// self. Getters release what the result holds first, except argument_relative's.
#include <cstring>
#include <iterator>

#include "Files/Base/RunFlags.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/Error.h"
#include "Files/Code/ScriptArguments.h"
#include "Files/Instance/Array.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_BuiltIn_Values.h"

namespace
{
// Upper bound handed to BuiltIn_Slot when a script writes argument[n]. It matches the rows
// argument0 to argument15; how many slots the running call really has is checked separately in
// WritableArgument.
constexpr int32_t kArgumentSlots = 16;

// Stores a raw 64-bit payload under the given kind, so an exact bit pattern such as a NaN arrives
// without any numeric conversion. The release has to come first, because it needs the old kind and
// payload that the next lines overwrite.
void ReplaceBits(RValue* result, uint32_t kind, uint64_t bits)
{
    RELEASE_RValue(result);
    result->v64 = int64_t(bits);
    result->flags = 0;
    result->kind = kind;
}

// Argument slot `slot` of the running call for writing, or null when the call has no such slot
// (or no call runs): a write never lands outside the vector.
RValue* WritableArgument(int32_t slot)
{
    return Argument && slot >= 0 && slot < g_ArgumentCount ? &Argument[slot] : nullptr;
}

// The flag is narrowed to a signed byte before it becomes a real, so a stored 255 reads as -1 and
// 256 reads as 0.
bool GV_ArgumentRelative(CInstance*, int32_t, RValue* result)
{
    SetReal(result, double(int8_t(Argument_Relative)));
    return true;
}

// Reading past the provided arguments is an error here, unlike in GV_ArgumentN. A plain read
// without an index arrives as 0x80000000, which is negative as int32_t, and so takes the error
// path too. The result is untouched on failure.
bool GV_Argument(CInstance*, int32_t arrayIndex, RValue* result)
{
    if (arrayIndex < 0 || arrayIndex >= g_ArgumentCount || !Argument)
    {
        QXError("illegal access of argument, argument is not provided to script");
        return false;
    }
    FREE_RValue(result);
    COPY_RValue(result, &Argument[arrayIndex]);
    return true;
}

// A write to a slot the call doesn't have is dropped without an error, and the answer is still
// true.
bool SV_Argument(CInstance*, int32_t arrayIndex, RValue* value)
{
    RValue* slot = WritableArgument(BuiltIn_Slot(arrayIndex, kArgumentSlots));
    if (slot) SET_RValue(slot, value, ARRAY_INDEX_NONE);
    return true;
}

// The array index is passed on to the argument's own value, so argument0[3] reads element 3 of an
// array held in argument 0. An argument that was not provided raises no error: the result is only
// freed and the answer is true.
template <int32_t N> bool GV_ArgumentN(CInstance*, int32_t arrayIndex, RValue* result)
{
    FREE_RValue(result);
    if (g_ArgumentCount > N && Argument) GET_RValue(result, &Argument[N], arrayIndex, false, false);
    return true;
}

// With two arguments provided, a write to argument2 finds no slot (2 < 2 fails) and is dropped,
// still answering true.
template <int32_t N> bool SV_ArgumentN(CInstance*, int32_t arrayIndex, RValue* value)
{
    if (RValue* slot = WritableArgument(N)) SET_RValue(slot, value, arrayIndex);
    return true;
}

bool GV_ArgumentCount(CInstance*, int32_t, RValue* result)
{
    ReplaceReal(result, g_ArgumentCount);
    return true;
}

bool GV_DebugMode(CInstance*, int32_t, RValue* result)
{
    // The sense is inverted: a set lowest bit in the first header element gives 0, a clear bit or
    // no header gives 1. So 3 reads as 0 and 2 reads as 1.
    const bool debugBit = g_pQXHeader && (g_pQXHeader[0] & 1) != 0;
    ReplaceReal(result, debugBit ? 0 : 1);
    return true;
}

bool GV_PointerInvalid(CInstance*, int32_t, RValue* result)
{
    ReplaceBits(result, VALUE_PTR, ~uint64_t(0));
    return true;
}

bool GV_PointerNull(CInstance*, int32_t, RValue* result)
{
    ReplaceBits(result, VALUE_PTR, 0);
    return true;
}

bool GV_Undefined(CInstance*, int32_t, RValue* result)
{
    ReplaceBits(result, VALUE_UNDEFINED, 0);
    return true;
}

bool GV_NaN(CInstance*, int32_t, RValue* result)
{
    // The quiet NaN of an IEEE double: exponent bits all set plus the top fraction bit. With that
    // fraction bit cleared it would be the infinity written below.
    ReplaceBits(result, VALUE_REAL, 0x7FF8000000000000ull);
    return true;
}

bool GV_Infinity(CInstance*, int32_t, RValue* result)
{
    ReplaceBits(result, VALUE_REAL, 0x7FF0000000000000ull);
    return true;
}

// Position matters, since a variable id is a row index: a row inserted in the middle would shift
// the ids after it. Within this table argumentN stands at index N + 2.
constexpr BuiltinVariableRow kRows[] = {
    {"argument_relative", GV_ArgumentRelative, nullptr},
    {"argument", GV_Argument, SV_Argument},
    {"argument0", GV_ArgumentN<0>, SV_ArgumentN<0>},
    {"argument1", GV_ArgumentN<1>, SV_ArgumentN<1>},
    {"argument2", GV_ArgumentN<2>, SV_ArgumentN<2>},
    {"argument3", GV_ArgumentN<3>, SV_ArgumentN<3>},
    {"argument4", GV_ArgumentN<4>, SV_ArgumentN<4>},
    {"argument5", GV_ArgumentN<5>, SV_ArgumentN<5>},
    {"argument6", GV_ArgumentN<6>, SV_ArgumentN<6>},
    {"argument7", GV_ArgumentN<7>, SV_ArgumentN<7>},
    {"argument8", GV_ArgumentN<8>, SV_ArgumentN<8>},
    {"argument9", GV_ArgumentN<9>, SV_ArgumentN<9>},
    {"argument10", GV_ArgumentN<10>, SV_ArgumentN<10>},
    {"argument11", GV_ArgumentN<11>, SV_ArgumentN<11>},
    {"argument12", GV_ArgumentN<12>, SV_ArgumentN<12>},
    {"argument13", GV_ArgumentN<13>, SV_ArgumentN<13>},
    {"argument14", GV_ArgumentN<14>, SV_ArgumentN<14>},
    {"argument15", GV_ArgumentN<15>, SV_ArgumentN<15>},
    {"argument_count", GV_ArgumentCount, nullptr},
    {"debug_mode", GV_DebugMode, nullptr},
    {"pointer_invalid", GV_PointerInvalid, nullptr},
    {"pointer_null", GV_PointerNull, nullptr},
    {"undefined", GV_Undefined, nullptr},
    {"NaN", GV_NaN, nullptr},
    {"infinity", GV_Infinity, nullptr},
};
} // namespace

// The count is taken from the array itself, so a new row needs no second edit. constinit
// guarantees the family is filled in before any dynamic initialiser runs.
constinit const BuiltinVariableFamily g_ArgumentVariables = {kRows, int32_t(std::size(kRows))};
