#pragma once
// The functions of the global object in script-object projects: isNaN, isFinite, parseInt,
// parseFloat and the routine behind every unimplemented method. A missing argument reads as
// undefined.
#include <cstddef>

#include "Files/Javascript/JS_Builtins.h"

// isNaN(value): a bool, ToNumber of the value is NaN (a failed conversion tests 0).
void F_JS_IsNaN(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// isFinite(value): a bool, ToNumber of the value is neither NaN nor infinite (a failed
// conversion tests 0).
void F_JS_IsFinite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// parseInt(text, radix): a real; blanks 9, 10, 12, 13 and 32 skipped, a sign, "0x" for radix 0 or
// 16, then the digits of the radix accumulated in 32-bit wrapping arithmetic. NaN when no digit
// comes first or the radix is outside 2-36 (0 meaning 10 or, with "0x", 16).
void JS_Global_parseInt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// parseFloat(text): a real read by strtod in the "C" locale after the same blanks; NaN when
// nothing is read or the value overflows.
void JS_Global_parseFloat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The global object's functions, in the order they are added ("length" 0, flags 6).
extern const JS_BuiltinRow g_JSGlobalFunctionRows[];
extern const size_t g_JSGlobalFunctionRowCount;
