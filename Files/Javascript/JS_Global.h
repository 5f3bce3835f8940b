#pragma once
// The functions of the global object in script-object projects: isNaN, isFinite, parseInt,
// parseFloat and the routine behind every unimplemented method. A missing argument reads as
// undefined.
#include <cstddef>

#include "Files/Code/Function.h"
#include "Files/Javascript/JS_Builtins.h"

// isNaN(value): a bool, ToNumber of the value is NaN (a failed conversion tests 0).
BUILTIN_ROUTINE(F_JS_IsNaN);
// isFinite(value): a bool, ToNumber of the value is neither NaN nor infinite (a failed
// conversion tests 0).
BUILTIN_ROUTINE(F_JS_IsFinite);
// parseInt(text, radix): a real; blanks 9, 10, 12, 13 and 32 skipped, a sign, "0x" for radix 0 or
// 16, then the digits of the radix accumulated in 32-bit wrapping arithmetic. NaN when no digit
// comes first or the radix is outside 2-36 (0 meaning 10 or, with "0x", 16).
BUILTIN_ROUTINE(JS_Global_parseInt);
// parseFloat(text): a real read by strtod in the "C" locale after the same blanks; NaN when
// nothing is read or the value overflows.
BUILTIN_ROUTINE(JS_Global_parseFloat);

// The global object's functions, in the order they are added ("length" 0, flags 6).
extern const JS_BuiltinRow g_JSGlobalFunctionRows[];
extern const size_t g_JSGlobalFunctionRowCount;
