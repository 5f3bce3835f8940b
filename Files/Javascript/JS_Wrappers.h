#pragma once
// The routines of the Boolean, Number and Math objects (each a built-in: result, self = the this
// object, other, argument count, arguments). Their construct routines are in JS_Builtins.h.

#include "Files/Code/Function.h"
class CInstance;
struct RValue;

// Boolean(value) called: a bool, false without an argument.
BUILTIN_ROUTINE(F_JSBooleanCall);
// "true" or "false" ("unknown-bool" without a primitive value); self must be a Boolean object,
// else TypeError "Boolean.toString : object is not a Boolean".
BUILTIN_ROUTINE(JS_Boolean_prototype_toString);
// The primitive bool (the result is left as it was without one); self must be a Boolean object,
// else TypeError "Boolean.valueOf : object is not a Boolean".
BUILTIN_ROUTINE(JS_Boolean_prototype_valueOf);

// Number(value) called: ToNumber of the value (+0 without one; failure: TypeError "Could not
// convert to a number").
BUILTIN_ROUTINE(JS_Number_Call);
// Number prototype methods; self must be a Number object.
// toString(radix): radix 10 (also for no, undefined or more than one argument) the shortest
// form, else 2-36 digits of the integer part and fraction digits until it is exhausted or the
// text holds 1279 bytes.
BUILTIN_ROUTINE(JS_Number_Prototype_toString);
BUILTIN_ROUTINE(JS_Number_Prototype_toLocaleString);
BUILTIN_ROUTINE(JS_Number_Prototype_valueOf);
// toFixed(digits 0-20): "%.*f" in the "C" locale, written in full (1e21 and above: ToString).
BUILTIN_ROUTINE(JS_Number_Prototype_toFixed);
// toExponential(digits 0-20, 5 when missing): "%.*e".
BUILTIN_ROUTINE(JS_Number_Prototype_toExponential);
// toPrecision(precision 1-20): "%.*g", padded with "%.*f" when it came out shorter without a
// point; ToString without a precision.
BUILTIN_ROUTINE(JS_Number_Prototype_toPrecision);
