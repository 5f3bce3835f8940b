#pragma once
// Type conversions and comparisons of the object model over script values: ToPrimitive,
// ToNumber, ToString, ToBoolean, ToInteger, ToInt32, ToUint32, ToObject, and the relational,
// equality and strict-equality comparisons.
//
// Every conversion writes a fresh value into `result`: the caller has released its old
// content, and owns (and frees with FREE_RValue) what is written. They answer a status.
#include <cstdint>

#include "Files/Code/RValue.h"

// Conversion statuses.
constexpr int JS_STATUS_DONE = 0;
constexpr int JS_STATUS_NOT_CONVERTIBLE = 1; // the caller raises its own TypeError
constexpr int JS_STATUS_THROWING = 2;        // a thrown value is unwinding; the caller returns at once

// Preferred-type hints of ToPrimitive and DefaultValue.
constexpr int JS_HINT_NUMBER = 0;
constexpr int JS_HINT_STRING = 1;

// Digits of radix 2-36, lower and upper case.
extern const char radixChars[];
extern const char upperRadixChars[];
// The digit value of `c` in `radix` (either case), or -1 when it is no digit of it.
int getRadixChar(uint32_t c, int radix);
bool isValidRadixChar(uint32_t c, int radix);

// White space of the object model's texts: 9, 10, 12, 13, 32, 0xA0, 0x2028, 0x2029
// (11 is not; number texts use the wider NumberText_IsWhitespace).
bool JS_isWhitespace(uint32_t codePoint);

// Real, string, undefined, int32, int64, null and bool.
bool F_JS_IsPrimitive(const RValue* value);
// 0 when the kinds are equal or both are numbers (real, int32, int64, bool), else 1.
int IsNotCompatibleKind(const RValue* a, const RValue* b);
// The payload read as a double has every exponent bit set: an infinity or a NaN.
bool qxisinf(const RValue* value);

// A primitive gives a counted copy of itself; an object value asks its object for its
// default value with `hint`. Any other kind raises a runtime error and answers 1.
int F_JS_ToPrimitive(RValue* result, const RValue* value, int hint);
// The object's default value: "valueOf" and "toString" tried in the order `hint` asks for.
int F_JS_Object_DefaultValue(QXObjectBase* object, RValue* result, int hint);

// A number: a real, or for a hexadecimal text beyond the signed 32-bit range (or any
// hexadecimal text with `hexAsInt64`) an int64. Undefined gives NaN, null 0; kinds without a
// number (array, ptr, vectors, accessor, iterator, unset) leave `result` as the caller set it.
int F_JS_ToNumber(RValue* result, const RValue* value, bool hexAsInt64);
// A string value of the value's text ("[[unknown]]" for kinds without one). The result is unset
// until the conversion succeeds.
int F_JS_ToString(RValue* result, const RValue* value);
// Falsy: 0, NaN, the empty text, undefined, null. Any non-primitive kind but object raises
// "unhandled type (%d) for JS_ToBoolean" and gives false.
bool JS_ToBoolean(const RValue* value);
// ToNumber, then NaN 0, else the number truncated toward zero (infinities stay).
double F_JS_ToInteger(const RValue* value);
// The number modulo 2^32 as a real: signed for ToInt32, unsigned for ToUint32. NaN, the
// infinities and magnitudes of 2^63 or more give 0.
int F_JS_ToInt32(RValue* result, const RValue* value);
int F_JS_ToUint32(RValue* result, const RValue* value);
// An object value gives a counted copy; undefined and null answer 1; primitives give their
// wrapper object.
int F_JS_ToObject(RValue* result, const RValue* value);

// x < y: `result` becomes the real 1 or 0, or undefined when a number is NaN. `leftFirst` says
// which operand is converted to a primitive first.
int JS_Global_abstractRelationalComparison(RValue* result, const RValue* x, const RValue* y, bool leftFirst);
// x == y: writes 1.0 or 0.0 into result's payload only; the caller sets its kind.
int JS_Global_abstractEqualityComparison(RValue* result, const RValue* x, const RValue* y);
// x === y.
bool JS_Global_abstractStrictEqualityComparison(const RValue* x, const RValue* y);
