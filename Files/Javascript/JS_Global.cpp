/*
 * Implements the global number tests and text parsers, and lists them in a table with the URI
 * functions that have no implementation. Arguments go through two helpers that convert to a number
 * or a text and report a thrown value by returning false. A routine that gets false returns at
 * once, leaving the result as it was, so the exception can unwind. The text parsers keep the
 * converted text in an OwnedValue while a pointer walks through it.
 */
#include "Files/Javascript/JS_Global.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "Files/Code/NumberText.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"

namespace
{
constexpr uint32_t kHidden = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

bool IsBlank(char c)
{
    return c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// The number ToNumber gives, or 0 when it fails; false when a thrown value is unwinding.
bool NumberOfArgument(int argc, RValue* args, double* number)
{
    OwnedValue converted;
    // Three outcomes matter: a throw stops the caller, another failure reads as 0, and a finished
    // conversion is unpacked by kind, with 64-bit integers widened to double.
    const int status = F_JS_ToNumber(&converted.v, JS_Argument(argc, args, 0), false);
    *number = 0;
    if (status == JS_STATUS_THROWING) return false;
    if (status != JS_STATUS_DONE) return true;
    if (KIND_RValue(&converted.v) == VALUE_INT64)
        *number = double(converted.v.v64);
    else if (KIND_RValue(&converted.v) == VALUE_REAL)
        *number = converted.v.val;
    return true;
}

// The text of argument 1 into `text`; false (after raising `failure`) when there is none.
bool TextOfArgument(int argc, RValue* args, RValue* text, const char* failure)
{
    const int status = F_JS_ToString(text, JS_Argument(argc, args, 0));
    // The conversion has already thrown here, so `failure` is not raised on top of it.
    if (status == JS_STATUS_THROWING) return false;
    if (status != JS_STATUS_DONE)
    {
        JSThrowTypeError(failure);
        return false;
    }
    return true;
}
} // namespace

BUILTIN_ROUTINE(F_JS_IsNaN)
{
    double number;
    if (!NumberOfArgument(argc, args, &number)) return;
    ReplaceBool(result, std::isnan(number));
}

BUILTIN_ROUTINE(F_JS_IsFinite)
{
    double number;
    if (!NumberOfArgument(argc, args, &number)) return;
    ReplaceBool(result, std::isfinite(number));
}

BUILTIN_ROUTINE(JS_Global_parseInt)
{
    if (argc < 1)
    {
        ReplaceReal(result, JS_NaN());
        return;
    }
    OwnedValue text;
    if (!TextOfArgument(argc, args, &text.v, "parseInt expects a string as the first argument")) return;
    OwnedValue radixValue;
    if (F_JS_ToInt32(&radixValue.v, JS_Argument(argc, args, 1)) == JS_STATUS_THROWING) return;
    // A radix that did not convert to a real counts as 0, which selects the automatic choice
    // below.
    int32_t radix = KIND_RValue(&radixValue.v) == VALUE_REAL ? int32_t(radixValue.v.val) : 0;

    const char* at = RValue_Text(&text.v);
    if (!at) at = "";
    while (IsBlank(*at))
        ++at;
    int32_t sign = 1;
    if (*at == '-')
    {
        sign = -1;
        ++at;
    }
    else if (*at == '+')
        ++at;
    // The prefix is skipped for radix 0 and 16 only. "0x1F" gives 31 there, but 0 with radix 10,
    // where the x ends the digits.
    const bool hexPrefix = at[0] == '0' && (at[1] == 'x' || at[1] == 'X');
    if (radix == 0)
    {
        radix = 10;
        if (hexPrefix)
        {
            at += 2;
            radix = 16;
        }
    }
    else if (radix == 16)
    {
        if (hexPrefix) at += 2;
    }
    else if (radix < 2 || radix > 36)
    {
        ReplaceReal(result, JS_NaN());
        return;
    }
    // Checked after sign and prefix, so "-" and "0x" alone give NaN and not 0.
    if (getRadixChar(uint8_t(*at), radix) < 0)
    {
        ReplaceReal(result, JS_NaN());
        return;
    }
    uint32_t value = 0;
    for (int digit; (digit = getRadixChar(uint8_t(*at), radix)) >= 0; ++at)
        value = value * uint32_t(radix) + uint32_t(digit);
    // Multiplying unsigned keeps the wrap defined: "-12" gives -12, and "4294967295" gives -1.
    ReplaceReal(result, double(int32_t(uint32_t(sign) * value)));
}

BUILTIN_ROUTINE(JS_Global_parseFloat)
{
    if (argc < 1)
    {
        ReplaceReal(result, JS_NaN());
        return;
    }
    OwnedValue text;
    if (!TextOfArgument(argc, args, &text.v, "parseFloat expects a string as the first argument")) return;
    const char* at = RValue_Text(&text.v);
    if (!at) at = "";
    while (IsBlank(*at))
        ++at;
    char* end = nullptr;
    // Cleared first, because strtod sets errno on a range error but does not reset it on success.
    errno = 0;
    const double value = NumberText_strtod(at, &end);
    // Both tests are needed: underflow may also set ERANGE but gives a finite value, which is
    // kept.
    const bool overflow = errno == ERANGE && std::isinf(value);
    ReplaceReal(result, end == at || overflow ? JS_NaN() : value);
}

BUILTIN_ROUTINE(JS_Global_unimplemented)
{
    JSThrowReferenceError("unimplemented function");
}

const JS_BuiltinRow g_JSGlobalFunctionRows[] = {
    {"isNaN", F_JS_IsNaN, 0, kHidden},
    {"isFinite", F_JS_IsFinite, 0, kHidden},
    {"parseInt", JS_Global_parseInt, 0, kHidden},
    {"parseFloat", JS_Global_parseFloat, 0, kHidden},
    {"decodeURI", JS_Global_unimplemented, 0, kHidden},
    {"decodeURIComponent", JS_Global_unimplemented, 0, kHidden},
    {"encodeURI", JS_Global_unimplemented, 0, kHidden},
    {"encodeURIComponent", JS_Global_unimplemented, 0, kHidden},
};
// Counted here because the header declares the array without a size.
const size_t g_JSGlobalFunctionRowCount = std::size(g_JSGlobalFunctionRows);
