/*
 * Turns script values from one kind into another and compares them. The conversions switch on the
 * value's kind, and an object value is first reduced to a primitive by calling its "valueOf" and
 * "toString", after which the same conversion runs again on that primitive. Since those methods
 * are script code, a conversion can fail or leave a thrown value unwinding, and the status says
 * which, so callers must look at it before using the result. The comparisons are built on the
 * conversions: ordering and loose equality convert operands until they can be compared, while
 * strict equality compares without converting objects or texts.
 */
#include "Files/Javascript/JS_Conversions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "Files/Code/OwnedValue.h"
#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/NumberText.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/CodepointIterator.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Properties.h"

const char radixChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char upperRadixChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

namespace
{
// A TypeError outside JavaScript projects: a runtime error with the message as its text.
void RaiseTypeError(const char* message)
{
    QXError("%s", message);
}

// A string value can give a null text; the empty text replaces it so that strcmp and strlen get a
// valid pointer.
const char* TextOf(const RValue* value)
{
    const char* text = RValue_Text(value);
    return text ? text : "";
}

// The number a ToNumber result holds: a real, or an int64 from a hexadecimal text.
double NumberOf(const RValue* number)
{
    if (KIND_RValue(number) == VALUE_INT64) return static_cast<double>(number->v64);
    return number->val;
}

// Bool is a number kind here, as its payload is a double like that of a real.
bool IsNumberKind(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// An object that is an instance converts to its id.
bool InstanceId(const QXObjectBase* object, double* id)
{
    // The kind test must come before the cast, because m_ID exists only in a CInstance. On false
    // `id` is left unwritten.
    if (object->m_objectType != OBJECT_KIND_INSTANCE) return false;
    *id = reinterpret_cast<const CInstance*>(object)->m_ID;
    return true;
}

// The number text of a finite, non-zero double from its shortest round-trip digits d (n of
// them) and point position e (the value is 0.d × 10^e). `buffer` holds 256 bytes.
size_t FiniteNumberText(double value, char* buffer)
{
    // Without a precision argument, to_chars gives the fewest digits that read back as the same
    // double. The sign is removed by fabs and written separately below.
    char scientific[64];
    std::to_chars_result written = std::to_chars(scientific, scientific + sizeof(scientific),
                                                 std::fabs(value), std::chars_format::scientific);
    char digits[32];
    int n = 0;
    const char* p = scientific;
    // Collects the digits without their point: 123.456 is written as "1.23456e+02", giving digits
    // 123456 and n = 6.
    for (; p < written.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    ++p; // 'e'
    // from_chars accepts a minus sign but no plus sign, so the plus is stepped over first.
    if (p < written.ptr && *p == '+') ++p;
    int exponent = 0;
    std::from_chars(p, written.ptr, exponent);
    // Scientific form has one digit before the point and 0.d has none, so the exponent grows by
    // one: 123.456 has exponent 2 and e = 3.
    int e = exponent + 1;

    char* out = buffer;
    if (value < 0) *out++ = '-';
    // On the small side, 0.000001 has e = -5 and is still written out in full, while 0.0000001 has
    // e = -6 and becomes "1e-7".
    if (e < -5 || e > n + 20)
    {
        *out++ = digits[0];
        // A single digit gets no point: "1e-7", but "1.5e-7".
        if (n > 1)
        {
            *out++ = '.';
            std::memcpy(out, digits + 1, static_cast<size_t>(n - 1));
            out += n - 1;
        }
        *out++ = 'e';
        *out++ = e <= 0 ? '-' : '+';
        // Undoes the shift by one made for e: for 1e-7, e is -6 and 1 - e prints 7. The sign is
        // already written, so the number printed here is positive.
        out = std::to_chars(out, buffer + 256, e <= 0 ? 1 - e : e - 1).ptr;
    }
    else if (e <= 0)
    {
        *out++ = '0';
        *out++ = '.';
        // The point lies at or before the first digit, so -e zeros come between: 0.05 has digit 5
        // and e = -1, which gives one zero and then the 5.
        std::memset(out, '0', static_cast<size_t>(-e));
        out += -e;
        std::memcpy(out, digits, static_cast<size_t>(n));
        out += n;
    }
    else if (e < n)
    {
        // The point falls inside the digits: 123.456 with e = 3 takes "123", the point, then the
        // remaining n - e = 3 digits.
        std::memcpy(out, digits, static_cast<size_t>(e));
        out += e;
        *out++ = '.';
        std::memcpy(out, digits + e, static_cast<size_t>(n - e));
        out += n - e;
    }
    else
    {
        // A whole number whose trailing zeros were dropped from the digits gets them back: 1200
        // has digits 12 and e = 4, so two zeros follow.
        std::memcpy(out, digits, static_cast<size_t>(n));
        out += n;
        std::memset(out, '0', static_cast<size_t>(e - n));
        out += e - n;
    }
    // No terminator is written; the length returned lets SetNumberText put it in place.
    return static_cast<size_t>(out - buffer);
}

void SetNumberText(RValue* result, double value)
{
    // The special values are sorted out first because FiniteNumberText handles only finite,
    // non-zero numbers. The comparison with 0 also catches negative zero, which therefore gives
    // "0" without a sign.
    char buffer[256];
    const char* text = buffer;
    if (std::isnan(value))
        text = "NaN";
    else if (std::isinf(value))
        text = value > 0 ? "Infinity" : "-Infinity";
    else if (value == 0)
        text = "0";
    else
        buffer[FiniteNumberText(value, buffer)] = '\0';
    QXSetString(result, text);
}

// The number modulo 2^32. A 64-bit integer wraps exactly; a double is truncated toward zero
// through a 64-bit integer, where a magnitude of 2^63 or more gives 0.
uint32_t Modulo32(const RValue* number)
{
    // The cast to 32 bits keeps the low half, which is the remainder: -1 gives 4294967295, and
    // 2^32 + 5 gives 5.
    if (KIND_RValue(number) == VALUE_INT64) return static_cast<uint32_t>(static_cast<uint64_t>(number->v64));
    double value = number->val;
    if (!std::isfinite(value) || value == 0) return 0;
    double truncated = std::trunc(value);
    // This test must precede the cast below, as converting a double outside the int64 range is
    // undefined in C++.
    if (std::fabs(truncated) >= 9223372036854775808.0) return 0;
    // Going through int64 first keeps negative numbers defined: -1.5 is truncated to -1 and then
    // wraps to 4294967295. A negative double cast directly to an unsigned type would be undefined.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(truncated)));
}

// The ToNumber result, for ToInt32 and ToUint32; a value without a number counts as 0.
int NumberForModulo(OwnedValue* number, const RValue* value)
{
    // The 0 is stored beforehand because F_JS_ToNumber leaves the result alone both for kinds
    // without a number and when an object fails to convert.
    SetReal(&number->v, 0.0);
    return F_JS_ToNumber(&number->v, value, false);
}

// Compares the payload member that belongs to the kind, so both values must already have the same
// kind. Objects are equal only when they are the same object.
bool SameKindEqual(const RValue* x, const RValue* y)
{
    switch (KIND_RValue(x))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        return x->val == y->val; // NaN never equal; +0 equals -0
    case VALUE_INT32:
        return x->v32 == y->v32;
    case VALUE_INT64:
        return x->v64 == y->v64;
    case VALUE_STRING:
        return std::strcmp(TextOf(x), TextOf(y)) == 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_OBJECT:
        return x->pObj == y->pObj;
    // Kinds without a case here, unset among them, are unequal even to themselves.
    default:
        return false;
    }
}

// One side of x == y converted (to a number, or to a primitive), then compared again.
int EqualityAfterConversion(RValue* result, const RValue* x, const RValue* y, bool convertRight,
                            bool toPrimitive, const char* failure)
{
    // Converts one operand and hands both back to JS_Global_abstractEqualityComparison, which may
    // convert again. For true == "1", true becomes the real 1, then "1" becomes the real 1, and
    // the two reals compare equal.
    OwnedValue converted;
    const RValue* side = convertRight ? y : x;
    int status = toPrimitive ? F_JS_ToPrimitive(&converted.v, side, JS_HINT_NUMBER)
                             : F_JS_ToNumber(&converted.v, side, false);
    // A throw is passed on before the TypeError is considered, so that the script's own thrown
    // value is not covered by a second error.
    if (status == JS_STATUS_THROWING) return status;
    if (status != JS_STATUS_DONE)
    {
        RaiseTypeError(failure);
        return JS_STATUS_NOT_CONVERTIBLE;
    }
    // The operands keep their sides, so a later failure message still names the correct side.
    return convertRight ? JS_Global_abstractEqualityComparison(result, x, &converted.v)
                        : JS_Global_abstractEqualityComparison(result, &converted.v, y);
}

constexpr const char* kLeftToNumber = "Failed to convert left-hand-side of == to a number.";
constexpr const char* kRightToNumber = "Failed to convert right-hand-side of == to a number.";
constexpr const char* kLeftToPrimitive = "Failed to convert left-hand-side of == to a primitive.";
constexpr const char* kRightToPrimitive = "Failed to convert right-hand-side of == to a primitive.";

// x < y over two texts: prefixes first, then the first differing code point.
bool TextLess(const char* x, const char* y)
{
    // The prefix tests settle the cases where one text runs out. Equal texts meet the first test
    // and give false; "ab" against "abc" passes on to the second and gives true.
    size_t xLength = std::strlen(x);
    size_t yLength = std::strlen(y);
    if (yLength <= xLength && std::memcmp(x, y, yLength) == 0) return false;
    if (xLength <= yLength && std::memcmp(x, y, xLength) == 0) return true;
    // Past this point neither text is a prefix of the other, so some byte differs. Decoded code
    // points are compared, not bytes: "Z" (90) comes before "a" (97).
    CCodepointIterator_UTF8 xs(x);
    CCodepointIterator_UTF8 ys(y);
    while (!xs.AtEnd() && !ys.AtEnd())
    {
        uint32_t a = xs.GetNext();
        uint32_t b = ys.GetNext();
        if (a != b) return a < b;
    }
    return false; // texts that differ only in bits the decoding drops
}
} // namespace

int getRadixChar(uint32_t c, int radix)
{
    // The scan stops at the radix, so "g" is no digit of radix 16 while "f" gives 15. The limit of
    // 36 keeps the index off the terminating zero of both tables, which would otherwise match a
    // code point of 0.
    for (int i = 0; i < radix && i < 36; ++i)
        if (c == static_cast<unsigned char>(radixChars[i]) ||
            c == static_cast<unsigned char>(upperRadixChars[i]))
            return i;
    return -1;
}

bool isValidRadixChar(uint32_t c, int radix)
{
    return getRadixChar(c, radix) >= 0;
}

bool JS_isWhitespace(uint32_t codePoint)
{
    switch (codePoint)
    {
    case 9:
    case 10:
    case 12:
    case 13:
    case 32:
    case 0xA0:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Unset is not primitive, so F_JS_Object_DefaultValue does not accept a method's unset answer.
bool F_JS_IsPrimitive(const RValue* value)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
        return true;
    default:
        return false;
    }
}

int IsNotCompatibleKind(const RValue* a, const RValue* b)
{
    uint32_t ka = KIND_RValue(a);
    uint32_t kb = KIND_RValue(b);
    return (ka == kb || (IsNumberKind(ka) && IsNumberKind(kb))) ? 0 : 1;
}

// Tests the bits through v64, which shares storage with the double. The kind is not looked at, so
// the answer has meaning only for a payload that holds a double.
bool qxisinf(const RValue* value)
{
    return (static_cast<uint64_t>(value->v64) & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

// Looks up each method on the object, calls it with the object as self and no arguments, and takes
// the first primitive answer. A missing or uncallable method, or an answer that is an object,
// moves on to the next name; when both are used up the status is JS_STATUS_NOT_CONVERTIBLE and
// `result` is unwritten.
int F_JS_Object_DefaultValue(QXObjectBase* object, RValue* result, int hint)
{
    bool stringFirst;
    if (hint == 0 || hint == 7 || hint == 10)
        stringFirst = false;
    else if (hint == JS_HINT_STRING)
        stringFirst = true;
    else
        stringFirst = object->m_class && std::strcmp(object->m_class, "Date") == 0;
    const char* const order[2] = {stringFirst ? "toString" : "valueOf", stringFirst ? "valueOf" : "toString"};
    for (const char* name : order)
    {
        // A getter's answer is owned, a data property is a view: only the first is released.
        struct Method
        {
            RValue v{};
            bool owned = false;
            // Runs at the end of each pass, also on continue and return, so an owned getter answer
            // is released on every path out of the loop.
            ~Method()
            {
                if (owned) FREE_RValue(&v);
            }
        } method;
        JS_Object_GetOwned(object, &method.v, name, &method.owned);
        if (!JS_IsCallable(&method.v)) continue;
        OwnedValue answer;
        int status =
            Call_ScriptRef(object, object, &answer.v, static_cast<CScriptRef*>(method.v.pObj), 0, nullptr);
        // A throw ends the search; the second method must not run while a thrown value is
        // unwinding.
        if (status == JS_STATUS_THROWING) return status;
        if (!F_JS_IsPrimitive(&answer.v)) continue;
        *result = answer.v;
        // Without this, the destructor of `answer` would release the content that `result` now
        // holds.
        answer.v.kind = VALUE_UNSET; // moved into the result
        return JS_STATUS_DONE;
    }
    return JS_STATUS_NOT_CONVERTIBLE;
}

int F_JS_ToPrimitive(RValue* result, const RValue* value, int hint)
{
    if (F_JS_IsPrimitive(value))
    {
        COPY_RValue(result, value);
        return JS_STATUS_DONE;
    }
    if (KIND_RValue(value) == VALUE_OBJECT)
    {
        // An object value without an object stands for null, as its text form says.
        if (!value->pObj)
        {
            result->v64 = 0;
            result->flags = 0;
            result->kind = VALUE_NULL;
            return JS_STATUS_DONE;
        }
        // The status of the object's own methods is passed through unchanged, a throw included.
        return F_JS_Object_DefaultValue(value->pObj, result, hint);
    }
    QXError("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(KIND_RValue(value)));
    return JS_STATUS_NOT_CONVERTIBLE;
}

// Converts by kind. `result` may come back as an int64 as well as a real, so callers in this code
// read it through NumberOf.
int F_JS_ToNumber(RValue* result, const RValue* value, bool hexAsInt64)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        SetReal(result, value->val);
        return JS_STATUS_DONE;
    case VALUE_INT32:
        SetReal(result, value->v32);
        return JS_STATUS_DONE;
    case VALUE_INT64:
        SetReal(result, static_cast<double>(value->v64));
        return JS_STATUS_DONE;
    case VALUE_NULL:
        SetReal(result, 0.0);
        return JS_STATUS_DONE;
    case VALUE_UNDEFINED:
        SetReal(result, std::numeric_limits<double>::quiet_NaN());
        return JS_STATUS_DONE;
    case VALUE_STRING:
        NumberText_Parse(result, RValue_Text(value), hexAsInt64);
        return JS_STATUS_DONE;
    case VALUE_OBJECT:
    {
        double id;
        // An instance gives its id at once, and no script method of it is run.
        if (value->pObj && InstanceId(value->pObj, &id))
        {
            SetReal(result, id);
            return JS_STATUS_DONE;
        }
        OwnedValue primitive;
        int status = F_JS_ToPrimitive(&primitive.v, value, JS_HINT_NUMBER);
        if (status != JS_STATUS_DONE) return status;
        // The value is primitive by now, so this second call cannot come back to the object case
        // and the recursion ends after one step.
        return F_JS_ToNumber(result, &primitive.v, hexAsInt64);
    }
    default:
        // The status is "done" although nothing was written. A caller that may pass such a kind
        // has to store a starting value first, as F_JS_ToInteger does with 0.
        return JS_STATUS_DONE;
    }
}

int F_JS_ToString(RValue* result, const RValue* value)
{
    // Overwrites without releasing, so old content still held by `result` would be lost. On a
    // failed object conversion the result stays unset.
    result->v64 = 0;
    result->flags = 0;
    result->kind = VALUE_UNSET;
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
        SetNumberText(result, value->val);
        return JS_STATUS_DONE;
    case VALUE_INT32:
        SetNumberText(result, value->v32);
        return JS_STATUS_DONE;
    case VALUE_INT64:
    {
        // Every digit of the integer: a double would round values beyond 2^53.
        char buffer[24];
        *std::to_chars(buffer, buffer + sizeof(buffer) - 1, value->v64).ptr = '\0';
        QXSetString(result, buffer);
        return JS_STATUS_DONE;
    }
    case VALUE_STRING:
        COPY_RValue(result, value);
        return JS_STATUS_DONE;
    case VALUE_UNDEFINED:
        QXSetString(result, "undefined");
        return JS_STATUS_DONE;
    case VALUE_NULL:
        QXSetString(result, "null");
        return JS_STATUS_DONE;
    case VALUE_BOOL:
        QXSetString(result, value->val != 0 ? "true" : "false");
        return JS_STATUS_DONE;
    case VALUE_OBJECT:
    {
        OwnedValue primitive;
        // The string hint makes "toString" run before "valueOf", the reverse of what F_JS_ToNumber
        // asks for.
        int status = F_JS_ToPrimitive(&primitive.v, value, JS_HINT_STRING);
        if (status != JS_STATUS_DONE) return status;
        return F_JS_ToString(result, &primitive.v);
    }
    default:
        QXSetString(result, "[[unknown]]");
        return JS_STATUS_DONE;
    }
}

bool JS_ToBoolean(const RValue* value)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
        // NaN compares unequal to 0, so it needs a test of its own to count as false.
        return value->val != 0 && !std::isnan(value->val);
    case VALUE_INT32:
        return value->v32 != 0;
    case VALUE_INT64:
        return value->v64 != 0;
    case VALUE_STRING:
        // Only emptiness matters, so the texts "0" and "false" are both true.
        return *TextOf(value) != '\0';
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return false;
    case VALUE_OBJECT:
        return true;
    case VALUE_BOOL:
        return value->val != 0;
    default:
        QXError("unhandled type (%d) for JS_ToBoolean", static_cast<int>(KIND_RValue(value)));
        return false;
    }
}

double F_JS_ToInteger(const RValue* value)
{
    OwnedValue number;
    SetReal(&number.v, 0.0);
    // Every failure gives 0, a throw included, so the return value alone does not tell a failed
    // conversion from a number that is 0.
    if (F_JS_ToNumber(&number.v, value, false) != JS_STATUS_DONE) return 0.0;
    double result = NumberOf(&number.v);
    if (std::isnan(result)) return 0.0;
    return std::trunc(result); // keeps 0, -0 and the infinities
}

int F_JS_ToInt32(RValue* result, const RValue* value)
{
    OwnedValue number;
    int status = NumberForModulo(&number, value);
    // The 32-bit remainder is read again as signed: 4294967295 becomes -1 and 2147483648 becomes
    // -2147483648. The result is written even on failure, as 0, with the status telling the
    // difference.
    SetReal(result, static_cast<int32_t>(Modulo32(&number.v)));
    return status;
}

int F_JS_ToUint32(RValue* result, const RValue* value)
{
    OwnedValue number;
    int status = NumberForModulo(&number, value);
    // The same remainder kept unsigned, so -1 becomes 4294967295.
    SetReal(result, Modulo32(&number.v));
    return status;
}

namespace
{
// The wrapper object a construct routine makes of the primitive; not convertible when it made
// none (the built-in objects are not set up, or the routine raised).
int Wrap(RValue* result, const RValue* value, BuiltinRoutine construct)
{
    OwnedValue argument;
    COPY_RValue(&argument.v, value);
    // The result starts as undefined so that a routine that writes nothing is recognised by the
    // kind test below.
    SetUndefined(result);
    Function_CallRoutine(construct, -1, *result, nullptr, nullptr, 1, &argument.v);
    return KIND_RValue(result) == VALUE_OBJECT && result->pObj ? JS_STATUS_DONE : JS_STATUS_NOT_CONVERTIBLE;
}

// Outside script-object projects there are no wrapper objects: primitives cannot be converted
// (numbers and strings say so on the debug console).
int PrimitiveWithoutWrapper(const RValue* value)
{
    if (KIND_RValue(value) == VALUE_STRING)
        dbg_csol->Output("should be converting this to a String but they don't exist yet\n");
    else if (KIND_RValue(value) != VALUE_BOOL)
        dbg_csol->Output("should be converting this to a Boolean or Number but they don't exist yet\n");
    return JS_STATUS_NOT_CONVERTIBLE;
}
} // namespace

int F_JS_ToObject(RValue* result, const RValue* value)
{
    const bool wrappers = g_fIsJSProject; // the built-in objects exist only there
    switch (KIND_RValue(value))
    {
    case VALUE_OBJECT:
        if (!value->pObj) return JS_STATUS_NOT_CONVERTIBLE; // stands for null
        COPY_RValue(result, value);
        return JS_STATUS_DONE;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        // No error is raised here; the status leaves it to the caller to raise one with a fitting
        // message.
        return JS_STATUS_NOT_CONVERTIBLE;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
        return wrappers ? Wrap(result, value, JS_Number_Constructor) : PrimitiveWithoutWrapper(value);
    case VALUE_STRING:
        return wrappers ? Wrap(result, value, JS_String) : PrimitiveWithoutWrapper(value);
    case VALUE_BOOL:
        return wrappers ? Wrap(result, value, F_JSBooleanConstruct) : PrimitiveWithoutWrapper(value);
    default:
        QXError("unhandled type (%d) for F_JS_ToObject", static_cast<int>(value->kind));
        return JS_STATUS_NOT_CONVERTIBLE;
    }
}

int JS_Global_abstractRelationalComparison(RValue* result, const RValue* x, const RValue* y, bool leftFirst)
{
    // Sets the kind to real, so the later branches need to write only the payload.
    SetReal(result, 0.0);
    OwnedValue px;
    OwnedValue py;
    const RValue* operands[2] = {x, y};
    RValue* primitives[2] = {&px.v, &py.v};
    for (int step = 0; step < 2; ++step)
    {
        // With `leftFirst` the order is x, y; otherwise y, x. The order can be seen by scripts, as
        // converting an object may run its methods.
        int i = leftFirst ? step : 1 - step;
        int status = F_JS_ToPrimitive(primitives[i], operands[i], JS_HINT_NUMBER);
        if (status == JS_STATUS_THROWING) return status;
        if (status != JS_STATUS_DONE)
        {
            RaiseTypeError("Comparison failed to convert left argument to primitive value.");
            return JS_STATUS_NOT_CONVERTIBLE;
        }
    }

    // Text order applies only when both sides are strings: "10" < "9" is true because "1" comes
    // before "9", whereas "10" < 9 compares 10 with 9 and is false.
    if (KIND_RValue(&px.v) == VALUE_STRING && KIND_RValue(&py.v) == VALUE_STRING)
    {
        result->val = TextLess(TextOf(&px.v), TextOf(&py.v)) ? 1.0 : 0.0;
        return JS_STATUS_DONE;
    }

    OwnedValue nx;
    OwnedValue ny;
    F_JS_ToNumber(&nx.v, &px.v, false); // primitives always convert
    F_JS_ToNumber(&ny.v, &py.v, false);
    // NumberOf is needed because a hexadecimal text can convert to an int64, whose payload is not
    // a double.
    double a = NumberOf(&nx.v);
    double b = NumberOf(&ny.v);
    // Undefined keeps "cannot be ordered" apart from "not less", which matters to a caller that
    // negates the answer to get >= or <=.
    if (std::isnan(a) || std::isnan(b))
    {
        SetUndefined(result);
        return JS_STATUS_DONE;
    }
    result->val = a < b ? 1.0 : 0.0;
    return JS_STATUS_DONE;
}

// Tests pairs of kinds in order and converts one side at a time until the kinds meet or no rule
// applies.
int JS_Global_abstractEqualityComparison(RValue* result, const RValue* x, const RValue* y)
{
    uint32_t kx = KIND_RValue(x);
    uint32_t ky = KIND_RValue(y);
    if (kx == ky)
    {
        result->val = SameKindEqual(x, y) ? 1.0 : 0.0;
        return JS_STATUS_DONE;
    }
    if ((kx == VALUE_UNDEFINED && ky == VALUE_NULL) || (kx == VALUE_NULL && ky == VALUE_UNDEFINED))
    {
        result->val = 1.0;
        return JS_STATUS_DONE;
    }
    if (kx == VALUE_REAL && ky == VALUE_STRING)
        return EqualityAfterConversion(result, x, y, true, false, kRightToNumber);
    if (kx == VALUE_STRING && ky == VALUE_REAL)
        return EqualityAfterConversion(result, x, y, false, false, kLeftToNumber);
    // A bool becomes a number before the object rules are reached, since those do not list bool.
    // For null == false, false becomes the real 0, and null against a real matches no rule, so the
    // answer is 0.
    if (kx == VALUE_BOOL) return EqualityAfterConversion(result, x, y, false, false, kLeftToNumber);
    if (ky == VALUE_BOOL) return EqualityAfterConversion(result, x, y, true, false, kRightToNumber);
    if ((kx == VALUE_REAL || kx == VALUE_STRING) && ky == VALUE_OBJECT)
        return EqualityAfterConversion(result, x, y, true, true, kRightToPrimitive);
    if (kx == VALUE_OBJECT && (ky == VALUE_REAL || ky == VALUE_STRING))
        return EqualityAfterConversion(result, x, y, false, true, kLeftToPrimitive);
    // Every other pair, real against int32 among them, is not equal.
    result->val = 0.0;
    return JS_STATUS_DONE;
}

bool JS_Global_abstractStrictEqualityComparison(const RValue* x, const RValue* y)
{
    uint32_t kx = KIND_RValue(x);
    uint32_t ky = KIND_RValue(y);
    // Different kinds go on only when both are numbers, so an int32 5 and a real 5 are strictly
    // equal, while undefined and null are not.
    if (kx != ky && !(IsNumberKind(kx) && IsNumberKind(ky))) return false;
    switch (kx)
    {
    case VALUE_INT32:
    case VALUE_INT64:
        // Two integers compare exactly: through doubles, distinct values beyond 2^53 would meet.
        if (ky == VALUE_INT32 || ky == VALUE_INT64)
            return (kx == VALUE_INT32 ? x->v32 : x->v64) == (ky == VALUE_INT32 ? y->v32 : y->v64);
        // `y` is a real or a bool at this point, so the comparison is made in doubles.
        return REAL_RValue_Ex(y) == (kx == VALUE_INT32 ? x->v32 : static_cast<double>(x->v64));
    case VALUE_REAL:
    case VALUE_BOOL:
        return REAL_RValue_Ex(y) == x->val;
    case VALUE_STRING:
        return std::strcmp(TextOf(x), TextOf(y)) == 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        // The kinds are known to be equal here, and these two kinds have just one value each.
        return true;
    case VALUE_OBJECT:
        return x->pObj == y->pObj;
    default:
        return false;
    }
}
