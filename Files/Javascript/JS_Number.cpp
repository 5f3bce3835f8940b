// The Number constructor and prototype.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Files/Code/GCThread.h"
#include "Files/Code/NumberText.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Javascript/JS_Wrappers.h"

namespace
{
// Without the enumerable bit the prototype's methods stay out of for-in listings, yet scripts can
// still replace or delete them.
constexpr uint32_t kHidden = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
// The radix text is built in a 1280-byte buffer: at most 1279 characters.
constexpr size_t kRadixTextLimit = 1279;

// A ToNumber result as a double (an int64 from a hexadecimal text widened).
double AsDouble(const RValue& number)
{
    // An int64 beyond 2^53 is rounded to the nearest double: 9007199254740993 becomes
    // 9007199254740992.
    return KIND_RValue(&number) == VALUE_INT64 ? double(number.v64) : number.val;
}

// Self's primitive number when self is a Number object; otherwise TypeError `failure`.
bool NumberSelf(CInstance* self, const char* failure, double* value)
{
    QXObjectBase* object = AsObject(self);
    RValue primitive;
    if (!JS_HasClass(object, "Number"))
    {
        JSThrowTypeError(failure);
        return false;
    }
    *value = 0;
    // The value is preset to 0, so a Number object without a primitive value reads as 0 and still
    // counts as success.
    if (JS_PrimitiveValue(object, &primitive))
        *value = KIND_RValue(&primitive) == VALUE_REAL ? primitive.val : REAL_RValue_Ex(&primitive);
    return true;
}

// Goes through the script's own string conversion, so the text matches what converting the number
// to a string gives elsewhere. `result` is freed only after the new text exists.
void ReplaceNumberText(RValue& result, double value)
{
    RValue number;
    SetReal(&number, value);
    OwnedValue text;
    F_JS_ToString(&text.v, &number);
    FREE_RValue(&result);
    COPY_RValue(&result, &text.v);
}

// The digits argument: `missing` without one (and for undefined when `undefinedIsMissing`),
// else ToInteger of it (NaN gives 0), kept within the int range.
double DigitsArgument(int argc, RValue* args, double missing, bool undefinedIsMissing)
{
    if (argc < 1) return missing;
    // toExponential and toFixed differ here: toExponential(undefined) takes its default of 5,
    // while toFixed(undefined) goes on to ToInteger.
    if (undefinedIsMissing && KIND_RValue(&args[0]) == VALUE_UNDEFINED) return missing;
    return F_JS_ToInteger(&args[0]);
}

// toFixed ("%.*f") and toExponential ("%.*e"): digits outside 0-20 raise the RangeError
// `rangeMessage` (before self is looked at), NaN gives "NaN", toFixed writes 1e21 and above in the
// shortest form; otherwise the formatted text in full, never cut to a buffer.
void FractionDigitsText(RValue& result, CInstance* self, double digits, const char* format,
                        const char* rangeMessage, bool shortestFrom1e21)
{
    // Written as a negated range so that a NaN would fail it too. Past this test `digits` fits an
    // int, which the cast below relies on.
    if (!(digits >= 0 && digits <= 20))
    {
        JSThrowRangeError(rangeMessage);
        return;
    }
    double value = 0;
    if (!NumberSelf(self, "NoMessage", &value)) return;
    if (std::isnan(value))
        QXCreateString(&result, "NaN");
    else if (shortestFrom1e21 && value >= 1e21)
        ReplaceNumberText(result, value);
    else
        QXCreateString(&result, NumberText_Format(format, int(digits), value).c_str());
}

// The radix text of a finite, non-negative value.
std::string RadixText(double value, int radix)
{
    // Splits the value so that whole digits come from repeated division and fraction digits from
    // repeated multiplication.
    double integer = 0;
    double fraction = std::modf(value, &integer);
    std::string digits;
    // The loop below does not run for a zero whole part, so 0.5 would otherwise start with the
    // point.
    if (integer == 0) digits = "0";
    // Digits come out lowest first and are reversed afterwards. For 255 in radix 16, the remainder
    // 15 gives "f" and leaves 15, which gives "f" again and leaves 0: "ff".
    for (const double step = 1.0 / radix; integer != 0;)
    {
        digits.push_back(radixChars[int(std::fmod(integer, radix))]);
        integer = std::floor(integer * step);
    }
    std::string text(digits.rbegin(), digits.rend());
    if (fraction == 0) return text;
    text.push_back('.');
    // Each multiplication moves the next digit in front of the point: 0.625 in radix 2 gives 1, 0,
    // 1, so "0.101". Some fractions never reach 0, such as 0.5 in radix 3, which yields 1 and
    // leaves 0.5 each time; the length limit ends those.
    while (fraction != 0 && text.size() < kRadixTextLimit)
    {
        double digit = 0;
        fraction = std::modf(fraction * radix, &digit);
        text.push_back(radixChars[int(digit)]);
    }
    return text;
}
} // namespace

BUILTIN_ROUTINE(JS_Number_Call)
{
    // Number() is 0 without any conversion; an argument that is passed, undefined included, goes
    // through ToNumber.
    if (argc < 1)
    {
        ReplaceReal(result, 0);
        return;
    }
    OwnedValue number(JS_NaN());
    const int status = F_JS_ToNumber(&number.v, &args[0], false);
    if (status == JS_STATUS_THROWING) return;
    if (status != JS_STATUS_DONE)
    {
        JSThrowTypeError("Could not convert to a number");
        return;
    }
    ReplaceReal(result, AsDouble(number.v));
}

BUILTIN_ROUTINE(JS_Number_Constructor)
{
    double value = 0;
    if (argc > 0)
    {
        OwnedValue number(0.0);
        // Converted before the wrapper is made, so a throwing conversion leaves no half-built
        // object and `result` unchanged.
        if (F_JS_ToNumber(&number.v, &args[0], false) == JS_STATUS_THROWING) return;
        value = AsDouble(number.v);
    }
    RValue primitive;
    SetReal(&primitive, value);
    QXObjectBase* number = JS_NewWrapperObject("Number", JS_Standard_Builtin_Number_Prototype, primitive);
    // The old content must go before pObj and kind are overwritten, or its reference would be
    // lost.
    FREE_RValue(&result);
    result.pObj = number;
    result.kind = VALUE_OBJECT;
}

BUILTIN_ROUTINE(JS_Number_Prototype_toString)
{
    double value;
    if (!NumberSelf(self, "Cannot use Number.prototype.toString on an object which is not of type Number.",
                    &value))
        return;
    int radix = 10;
    if (argc == 1 && KIND_RValue(&args[0]) != VALUE_UNDEFINED)
    {
        // ToInteger truncated to 32 bits: the integer modulo 2^32, as ToInt32 takes it.
        OwnedValue wanted;
        if (F_JS_ToInt32(&wanted.v, &args[0]) == JS_STATUS_THROWING) return;
        // 4294967312, which is 2^32 + 16, arrives here as 16. A conversion that gave no real
        // becomes 0, which the range test below turns into the RangeError.
        radix = KIND_RValue(&wanted.v) == VALUE_REAL ? int(wanted.v.val) : 0;
    }
    // Radix 10 leaves early with the ordinary number text, which also covers NaN and the
    // infinities.
    if (radix == 10)
    {
        ReplaceNumberText(result, value);
        return;
    }
    if (radix < 2 || radix > 36)
    {
        JSThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
        return;
    }
    if (std::isnan(value))
    {
        QXCreateString(&result, "NaN");
        return;
    }
    // RadixText needs a finite value: dividing an infinity would never bring its whole part to 0.
    if (std::isinf(value))
    {
        ReplaceNumberText(result, value);
        return;
    }
    // The sign is set aside because RadixText takes no negative value: -255 in radix 16 gives
    // "-ff". Negative zero is not below 0 and comes out as "0".
    const std::string text = value < 0 ? "-" + RadixText(-value, radix) : RadixText(value, radix);
    QXCreateString(&result, text.c_str());
}

BUILTIN_ROUTINE(JS_Number_Prototype_toLocaleString)
{
    double value;
    // No locale is applied and arguments are ignored: the text is that of toString in radix 10.
    if (NumberSelf(self, "NoMessage", &value)) ReplaceNumberText(result, value);
}

BUILTIN_ROUTINE(JS_Number_Prototype_valueOf)
{
    double value;
    if (NumberSelf(self, "NoMessage", &value)) ReplaceReal(result, value);
}

BUILTIN_ROUTINE(JS_Number_Prototype_toFixed)
{
    FractionDigitsText(result, self, DigitsArgument(argc, args, 0, false), "%.*f",
                       "Number.prototype.toFixed fraction digits should be >= 1 and <= 20", true);
}

BUILTIN_ROUTINE(JS_Number_Prototype_toExponential)
{
    FractionDigitsText(result, self, DigitsArgument(argc, args, 5, true), "%.*e",
                       "Number.prototype.toExponential fraction digits should be >= 1 and <= 20", false);
}

BUILTIN_ROUTINE(JS_Number_Prototype_toPrecision)
{
    // Without a precision the number is written as toString writes it, with no range test.
    if (argc < 1 || KIND_RValue(&args[0]) == VALUE_UNDEFINED)
    {
        double value;
        if (!NumberSelf(self, "NoMessage", &value)) return;
        if (std::isnan(value))
            QXCreateString(&result, "NaN");
        else
            ReplaceNumberText(result, value);
        return;
    }
    const double precision = F_JS_ToInteger(&args[0]);
    // Checked before self, as in toFixed and toExponential, so a bad precision on a wrong self
    // raises the RangeError. A NaN argument has become 0 by now and fails here.
    if (!(precision >= 1 && precision <= 20))
    {
        JSThrowRangeError("Number.prototype.toPrecision fraction digits should be > 1 and <= 20");
        return;
    }
    double value;
    if (!NumberSelf(self, "NoMessage", &value)) return;
    if (std::isnan(value))
    {
        QXCreateString(&result, "NaN");
        return;
    }
    std::string text = NumberText_Format("%.*g", int(precision), value);
    // "%g" drops trailing zeros, so a whole number shorter than the precision is written again
    // with the zeros as decimals: 5 with precision 3 gives "5", then "%.2f" gives "5.00".
    if (size_t(precision) > text.size() && text.find('.') == std::string::npos)
        text = NumberText_Format("%.*f", int(precision) - int(text.size()), value);
    QXCreateString(&result, text.c_str());
}

void JS_NumberObjectSetup()
{
    // Must come before the constructor below, which is given this prototype; JS_Number_Constructor
    // hands the variable filled here to each new wrapper.
    QXObjectBase* prototype = JS_NewBuiltinPrototype("Number", &JS_Standard_Builtin_Number_Prototype);
    static const JS_BuiltinRow kPrototypeRows[] = {
        {"toString", JS_Number_Prototype_toString, 0, kHidden},
        {"toLocaleString", JS_Number_Prototype_toLocaleString, 0, kHidden},
        {"valueOf", JS_Number_Prototype_valueOf, 0, kHidden},
        {"toFixed", JS_Number_Prototype_toFixed, 1, kHidden},
        {"toExponential", JS_Number_Prototype_toExponential, 1, kHidden},
        {"toPrecision", JS_Number_Prototype_toPrecision, 1, kHidden},
    };
    JS_AddBuiltinRows(prototype, kPrototypeRows);
    {
        ContextStackScope context(prototype);
        // The prototype is itself a Number object of value 0, as ECMAScript has it; attributes 0
        // keep the slot read-only and unlisted.
        prototype->Add("[[PrimitiveValue]]", 0.0, 0);
    }
    CScriptRef* constructor =
        JS_NewBuiltinConstructor(JS_Number_Call, 0, JS_Number_Constructor, prototype, 0);
    {
        ContextStackScope context(constructor);
        constructor->Add("MAX_VALUE", std::numeric_limits<double>::max(), 0);
        // The smallest positive double, about 5e-324; min() would give the smallest normal one,
        // about 2.2e-308.
        constructor->Add("MIN_VALUE", std::numeric_limits<double>::denorm_min(), 0);
        constructor->Add("NaN", JS_NaN(), 0);
        constructor->Add("NEGATIVE_INFINITY", -std::numeric_limits<double>::infinity(), 0);
        constructor->Add("POSITIVE_INFINITY", std::numeric_limits<double>::infinity(), 0);
    }
    // Number's own prototype is the Object prototype: call, apply and bind are not found on it.
    JS_SetPrototype(constructor, g_QXJSStandardBuiltInObjectPrototype);
    // Published last, once the constants and the prototype link are in place.
    JS_AddGlobal("Number", constructor, 0);
}
