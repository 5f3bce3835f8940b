// The operators of compiled code's value type, its operator error, the integer remainder, the
// local argument values and the string builder.
#include <climits>
#include <cstring>
#include <limits>
#include <string>

#include "Files/Code/Error.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/QXKSC.h"
#include "Files/Support/CompareVal.h"
#include "Files/Variable/Variable_Class.h"

namespace
{
// Implements arithmetic on tagged values: each compound operator switches on the left operand's
// kind, which decides how the right one is converted and which kind results. The binary operators
// copy the left value, or wrap a plain number, and lean on those compound forms, while the
// comparisons go through one shared Compare. Kinds without a rule end in QXOpError, which prints
// both operands. The argument block and the string builder at the end own their memory and release
// it in their destructors.
uint32_t KindOf(const RValue& value)
{
    return value.kind & MASK_KIND_RVALUE;
}

// The right operand as a double: the payload of a real, else the conversion (which may raise).
double RealOf(const RValue& value)
{
    return KindOf(value) == VALUE_REAL ? value.val : REAL_RValue_Ex(&value);
}

// Overwrites the payload without releasing it, so a caller holding a string must release that
// first. The flags are left as they are.
void BecomeReal(RValue& value, double number)
{
    value.val = number;
    value.kind = VALUE_REAL;
}

void BecomeInt64(RValue& value, int64_t number)
{
    value.v64 = number;
    value.kind = VALUE_INT64;
}

// Integer arithmetic wraps like the machine's: done on the unsigned types.
int32_t Wrap32(uint32_t bits)
{
    // Signed overflow is undefined in C++, while unsigned sums wrap: 2147483647 + 1 comes back as
    // -2147483648.
    return static_cast<int32_t>(bits);
}
int64_t Wrap64(uint64_t bits)
{
    return static_cast<int64_t>(bits);
}

// A string value's text, "" without one.
const char* TextOf(const RValue& value)
{
    const char* text = RValue_Text(&value);
    return text ? text : "";
}

// The string `right`'s text repeated INT32_RValue(left) times replaces `left`.
void Repeat(RValue& left, const RValue& right)
{
    // The count is read before left is overwritten. 3 and "ab" give "ababab"; a count of 0 or less
    // gives an empty string.
    const int32_t count = INT32_RValue(&left);
    std::string text;
    if (count > 0)
    {
        const char* piece = TextOf(right);
        // Checked before anything is reserved or built, so a refused repeat leaves left as the
        // number it was.
        const size_t length = std::strlen(piece);
        // A shared string holds at most 2^31 - 1 bytes.
        if (length * size_t(count) > size_t(INT32_MAX))
        {
            QXError("unable to repeat a string of %d bytes %d times", int(length), int(count));
            return;
        }
        text.reserve(length * size_t(count));
        for (int32_t i = 0; i < count; ++i)
            text.append(piece, length);
    }
    QXCreateString(&left, text.c_str());
}

// The text of a string value converted to a number; the string is released only once both
// operands converted, so a conversion error leaves the value as it was.
template <typename Combine> void StringArithmetic(RValue& left, const RValue& right, Combine combine)
{
    // Both numbers are read before the release, which also keeps x -= x working, where left and
    // right are the same value.
    const double number = REAL_RValue_Ex(&left);
    const double other = RealOf(right);
    RELEASE_RValue(&left);
    BecomeReal(left, combine(number, other));
}

// Integer division with the machine faults turned into script errors. False when the quotient
// was refused (errors suppressed): the left value then stays as it was.
template <typename T> bool CheckedQuotient(T dividend, T divisor, T& quotient)
{
    if (divisor == 0)
    {
        QXError("DoDiv :: Divide by zero");
        return false;
    }
    // The smallest value has no positive counterpart: -2147483648 / -1 would need 2147483648, one
    // more than an int32_t holds.
    if (divisor == -1 && dividend == std::numeric_limits<T>::min())
    {
        QXError("DoDiv :: Integer overflow");
        return false;
    }
    // Truncates toward zero: 7 / 2 is 3 and -7 / 2 is -3.
    quotient = dividend / divisor;
    return true;
}

// The text an operand shows in the operator error.
std::string OperandText(const RValue& value)
{
    if (KindOf(value) == VALUE_UNDEFINED) return "undefined";
    char* start = nullptr;
    char* position = nullptr;
    int capacity = 0;
    // The conversion hands back a buffer through start; its text is copied into the std::string
    // before the buffer is freed.
    STRING_RValue(&position, &start, &capacity, &value);
    std::string text = start ? start : "";
    QXFree(start);
    return text;
}

// The result is read by its sign, with 0 for equal. The equality operators pass false for
// raiseErrors and the ordering ones pass true.
int Compare(const QXRValue& left, const RValue& right, bool raiseErrors)
{
    return QXCompareVal(&left, &right, g_KSCMathEpsilon, raiseErrors);
}
} // namespace

void QXOpError(const char* op, const RValue& left, const RValue& right)
{
    const std::string leftText = OperandText(left);
    const std::string rightText = OperandText(right);
    QXError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, leftText.c_str(), int(KindOf(left)),
            rightText.c_str(), int(KindOf(right)));
}

QXRValue& QXRValue::operator=(int value)
{
    // A plain int is stored as a real, so assigning 5 gives 5.0; the long long overload is the one
    // that keeps an integer kind.
    return *this = double(value);
}

QXRValue& QXRValue::operator=(double value)
{
    // The old content must go first, since the new number is written over the payload that refers
    // to it.
    RELEASE_RValue(this);
    flags = 0;
    BecomeReal(*this, value);
    return *this;
}

QXRValue& QXRValue::operator=(long long value)
{
    RELEASE_RValue(this);
    flags = 0;
    BecomeInt64(*this, value);
    return *this;
}

QXRValue& QXRValue::operator=(const char* text)
{
    QXCreateString(this, text);
    return *this;
}

QXRValue& QXRValue::operator+=(const RValue& right)
{
    switch (KindOf(*this))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        // A bool keeps its number in val as a real does, so both share this path and the kind
        // stays unchanged.
        val += RealOf(right);
        break;
    case VALUE_STRING:
    {
        if (KindOf(right) != VALUE_STRING)
        {
            QXError("unable to add a number to string");
            break;
        }
        // The joined text gets its own buffer before this value is replaced, because both inputs
        // may be this value's own text, as in s += s.
        char* joined = QXKSC_AddString(TextOf(*this), TextOf(right));
        QXCreateString(this, joined ? joined : "");
        QXStrFree(joined);
        break;
    }
    case VALUE_INT32:
        // Only a real on the right turns the sum into a real: 2 + 0.5 is 2.5. Other kinds are
        // converted to int32_t and the sum stays an int32_t, even for a 64-bit right operand.
        if (KindOf(right) == VALUE_REAL)
            BecomeReal(*this, double(v32) + right.val);
        else
            v32 = Wrap32(uint32_t(v32) + uint32_t(INT32_RValue(&right)));
        break;
    case VALUE_INT64:
        if (KindOf(right) == VALUE_REAL)
            BecomeReal(*this, double(v64) + right.val);
        else
            v64 = Wrap64(uint64_t(v64) + uint64_t(INT64_RValue(&right)));
        break;
    default:
        QXOpError("+=", *this, right);
        break;
    }
    return *this;
}

QXRValue& QXRValue::operator-=(const RValue& right)
{
    switch (KindOf(*this))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        val -= RealOf(right);
        break;
    case VALUE_STRING:
        // Unlike +=, which joins texts, subtraction reads the string as a number, so "7" - 2
        // becomes the real 5.0.
        StringArithmetic(*this, right, [](double a, double b) { return a - b; });
        break;
    case VALUE_INT32:
        if (KindOf(right) == VALUE_REAL)
            BecomeReal(*this, double(v32) - right.val);
        else
            v32 = Wrap32(uint32_t(v32) - uint32_t(INT32_RValue(&right)));
        break;
    case VALUE_INT64:
        if (KindOf(right) == VALUE_REAL)
            BecomeReal(*this, double(v64) - right.val);
        else
            v64 = Wrap64(uint64_t(v64) - uint64_t(INT64_RValue(&right)));
        break;
    default:
        QXOpError("-=", *this, right);
        break;
    }
    return *this;
}

QXRValue& QXRValue::operator*=(const RValue& right)
{
    const uint32_t rightKind = KindOf(right);
    switch (KindOf(*this))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (rightKind == VALUE_STRING)
            Repeat(*this, right);
        else
            val *= RealOf(right);
        break;
    case VALUE_INT32:
        // A 64-bit right operand widens the result: 100000 * 100000 is 10000000000 here, but wraps
        // to 1410065408 when both sides are int32_t.
        if (rightKind == VALUE_INT64)
            BecomeInt64(*this, Wrap64(uint64_t(int64_t(v32)) * uint64_t(right.v64)));
        else if (rightKind == VALUE_INT32)
            v32 = Wrap32(uint32_t(v32) * uint32_t(right.v32));
        else if (rightKind == VALUE_STRING)
            Repeat(*this, right);
        else
            BecomeReal(*this, double(v32) * RealOf(right));
        break;
    case VALUE_INT64:
        if (rightKind == VALUE_INT64 || rightKind == VALUE_INT32)
        {
            // An int32_t right operand is widened, so the product of two integers stays a 64-bit
            // integer on this path.
            const int64_t other = rightKind == VALUE_INT64 ? right.v64 : int64_t(right.v32);
            v64 = Wrap64(uint64_t(v64) * uint64_t(other));
        }
        else if (rightKind == VALUE_STRING)
            Repeat(*this, right);
        else
            BecomeReal(*this, double(v64) * RealOf(right));
        break;
    default:
        // A string left operand included: only a number repeats a text.
        QXOpError("*=", *this, right);
        break;
    }
    return *this;
}

QXRValue& QXRValue::operator/=(const RValue& right)
{
    const uint32_t rightKind = KindOf(right);
    switch (KindOf(*this))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (rightKind == VALUE_PTR)
            QXOpError("/=", *this, right);
        else
            val /= RealOf(right);
        break;
    case VALUE_STRING:
        StringArithmetic(*this, right, [](double a, double b) { return a / b; });
        break;
    case VALUE_INT32:
        // Two integers divide as integers and pass the zero and overflow checks; other right
        // operands give a real. So 7 / 2 is 3, but 7 / 2.0 is 3.5.
        if (rightKind == VALUE_INT64)
        {
            int64_t quotient;
            // The dividend is widened first, so -2147483648 / -1 fits here and gives 2147483648.
            if (CheckedQuotient<int64_t>(v32, right.v64, quotient)) BecomeInt64(*this, quotient);
        }
        else if (rightKind == VALUE_INT32)
        {
            int32_t quotient;
            if (CheckedQuotient<int32_t>(v32, right.v32, quotient)) v32 = quotient;
        }
        else
            BecomeReal(*this, double(v32) / RealOf(right));
        break;
    case VALUE_INT64:
        if (rightKind == VALUE_PTR)
            QXOpError("/=", *this, right);
        else if (rightKind == VALUE_INT64 || rightKind == VALUE_INT32)
        {
            const int64_t divisor = rightKind == VALUE_INT64 ? right.v64 : int64_t(right.v32);
            int64_t quotient;
            if (CheckedQuotient<int64_t>(v64, divisor, quotient)) v64 = quotient;
        }
        else
            BecomeReal(*this, double(v64) / RealOf(right));
        break;
    default:
        QXOpError("/=", *this, right);
        break;
    }
    return *this;
}

// Keeps the left kind: an int32_t 5 plus 2 stays an int32_t 7, and a real 5.0 becomes 7.0.
QXRValue& QXRValue::operator+=(int right)
{
    switch (KindOf(*this))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        val += right;
        break;
    case VALUE_STRING:
        QXError("unable to add a number to string");
        break;
    case VALUE_INT32:
        v32 = Wrap32(uint32_t(v32) + uint32_t(right));
        break;
    case VALUE_INT64:
        // The int is sign-extended before the unsigned sum, so adding -1 lowers the value by one.
        v64 = Wrap64(uint64_t(v64) + uint64_t(int64_t(right)));
        break;
    default:
        // The right operand is wrapped in a value only so that the error can print it.
        QXOpError("+=", *this, QXRValue(double(right)));
        break;
    }
    return *this;
}

QXRValue& QXRValue::operator+=(double right)
{
    switch (KindOf(*this))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        val += right;
        break;
    case VALUE_STRING:
        QXError("unable to add a number to string");
        break;
    case VALUE_INT32:
        // An integer plus a double always ends as a real, even when the sum is whole: 2 + 1.0 is
        // 3.0.
        BecomeReal(*this, double(v32) + right);
        break;
    case VALUE_INT64:
        BecomeReal(*this, double(v64) + right);
        break;
    default:
        QXOpError("+=", *this, QXRValue(right));
        break;
    }
    return *this;
}

QXRValue& QXRValue::operator++()
{
    switch (KindOf(*this))
    {
    case VALUE_REAL:
        val += 1.0;
        break;
    case VALUE_UNDEFINED:
        // An undefined value carries no number: it counts from 0.
        BecomeReal(*this, 1.0);
        break;
    case VALUE_BOOL:
        // Unlike +=, which leaves the kind alone, this turns a bool into a real: true becomes 2.0.
        BecomeReal(*this, val + 1.0);
        break;
    case VALUE_STRING:
    {
        // The number is taken out before the string is released, since the conversion reads its
        // text; "4" becomes the real 5.0.
        const double number = REAL_RValue_Ex(this);
        RELEASE_RValue(this);
        BecomeReal(*this, number + 1.0);
        break;
    }
    case VALUE_INT32:
        v32 = Wrap32(uint32_t(v32) + 1u);
        break;
    case VALUE_INT64:
        v64 = Wrap64(uint64_t(v64) + 1u);
        break;
    default:
        QXOpError("++", *this, *this);
        break;
    }
    return *this;
}

QXRValue& QXRValue::operator--()
{
    switch (KindOf(*this))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        val -= 1.0;
        break;
    case VALUE_STRING:
    {
        const double number = REAL_RValue_Ex(this);
        RELEASE_RValue(this);
        BecomeReal(*this, number - 1.0);
        break;
    }
    case VALUE_INT32:
        v32 = Wrap32(uint32_t(v32) - 1u);
        break;
    case VALUE_INT64:
        v64 = Wrap64(uint64_t(v64) - 1u);
        break;
    default:
        QXOpError("--", *this, *this);
        break;
    }
    return *this;
}

// Works on a copy, so left keeps its value and the result follows the kind rules of +=.
QXRValue operator+(const QXRValue& left, const QXRValue& right)
{
    QXRValue result(left);
    result += right;
    return result;
}

QXRValue operator+(const QXRValue& left, int right)
{
    QXRValue result(left);
    result += right;
    return result;
}

QXRValue operator+(const QXRValue& left, double right)
{
    QXRValue result(left);
    result += right;
    return result;
}

QXRValue operator+(int left, const QXRValue& right)
{
    // The int starts as a real, so 1 + an int32_t 2 is the real 3.0. A string on the right is
    // converted to a number, whereas a string on the left of a number is refused.
    QXRValue result{double(left)};
    result += static_cast<const RValue&>(right);
    return result;
}

QXRValue operator-(const QXRValue& left, const QXRValue& right)
{
    QXRValue result(left);
    result -= right;
    return result;
}

QXRValue operator-(const QXRValue& left, int right)
{
    // The int is wrapped as a real, so an int32_t 5 minus 2 gives the real 3.0, while the +
    // overload for int would keep an int32_t.
    return left - QXRValue(double(right));
}

QXRValue operator-(const QXRValue& left, double right)
{
    return left - QXRValue(right);
}

QXRValue operator-(int left, const QXRValue& right)
{
    return QXRValue(double(left)) - right;
}

QXRValue operator*(const QXRValue& left, const QXRValue& right)
{
    QXRValue result(left);
    result *= right;
    return result;
}

QXRValue operator*(const QXRValue& left, int right)
{
    return left * QXRValue(double(right));
}

QXRValue operator*(const QXRValue& left, double right)
{
    return left * QXRValue(right);
}

QXRValue operator*(int left, const QXRValue& right)
{
    // With a string on the right this repeats it: 3 * "ab" is "ababab".
    return QXRValue(double(left)) * right;
}

QXRValue operator*(double left, const QXRValue& right)
{
    return QXRValue(left) * right;
}

QXRValue operator/(const QXRValue& left, const QXRValue& right)
{
    QXRValue result(left);
    result /= right;
    return result;
}

QXRValue operator/(const QXRValue& left, double right)
{
    // The divisor is a real, so an integer left operand gives a real quotient: 7 / 2.0 is 3.5.
    return left / QXRValue(right);
}

QXRValue operator/(double left, const QXRValue& right)
{
    return QXRValue(left) / right;
}

bool operator==(const QXRValue& left, int right)
{
    return Compare(left, QXRValue(double(right)), false) == 0;
}

bool operator==(const QXRValue& left, long long right)
{
    QXRValue constant;
    // Assignment keeps the constant a 64-bit integer. As a double it could lose digits above 2^53:
    // 9007199254740993 would turn into 9007199254740992.
    constant = right;
    return Compare(left, constant, false) == 0;
}

bool operator==(const QXRValue& left, double right)
{
    return Compare(left, QXRValue(right), false) == 0;
}

bool operator<(const QXRValue& left, int right)
{
    return Compare(left, QXRValue(double(right)), true) < 0;
}

bool operator<=(const QXRValue& left, int right)
{
    return Compare(left, QXRValue(double(right)), true) <= 0;
}

bool operator>(const QXRValue& left, int right)
{
    return Compare(left, QXRValue(double(right)), true) > 0;
}

bool operator>=(const QXRValue& left, int right)
{
    return Compare(left, QXRValue(double(right)), true) >= 0;
}

int32_t QXKSC_Mod(int32_t left, int32_t right)
{
    if (right == 0)
    {
        QXError("DoMod :: Divide by zero");
        return 0;
    }
    // INT32_MIN % -1 traps on the machine; its remainder is 0.
    if (right == -1) return 0;
    // The remainder takes the sign of the left operand: -7 % 3 is -1.
    return left % right;
}

int64_t QXKSC_Mod(int64_t left, int64_t right)
{
    if (right == 0)
    {
        QXError("DoMod :: Divide by zero");
        return 0;
    }
    // As in the 32-bit form, the smallest value % -1 would trap, and every remainder by -1 is 0.
    if (right == -1) return 0;
    return left % right;
}

QXLocalArgs::QXLocalArgs(int32_t passed, int32_t declared, QXRValue** values)
{
    if (passed < 0 || !values) passed = 0;
    // Arguments beyond the declared ones are kept and missing ones are filled in: 2 passed for 3
    // declared gives 3 cells, the last undefined, and 5 passed gives 5.
    count = passed > declared ? passed : declared;
    if (count < 0) count = 0;
    args = nullptr;
    if (count == 0) return;
    const size_t pointers = size_t(count) * sizeof(QXRValue*);
    // One block holds the pointer array followed by the cells it points to, so a single QXFree of
    // args releases both.
    args = static_cast<QXRValue**>(QXAlloc(pointers + size_t(count) * sizeof(RValue)));
    RValue* cells = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(args) + pointers);
    for (int32_t i = 0; i < count; ++i)
    {
        RValue* cell = &cells[i];
        // The memory is raw, so each cell becomes a valid undefined value before anything is
        // copied into it.
        SetUndefined(cell);
        if (i < passed) COPY_RValue(cell, values[i]);
        args[i] = AsQXRValue(cell);
    }
}

QXLocalArgs::~QXLocalArgs()
{
    // The cells hold copies of their own, which have to be released before the block they live in.
    for (int32_t i = 0; i < count; ++i)
        FREE_RValue(args[i]);
    QXFree(args);
}

QXStrBuilder::~QXStrBuilder()
{
    QXFree(text);
}

// Returns the write position at the end of the text, with room for n bytes and a closing zero. The
// caller writes there and advances length itself; a later growth moves the block and makes the
// pointer stale.
char* QXStrBuilder::ensureSpace(int32_t n)
{
    if (capacity - length - 1 < n)
    {
        // Grows by half, or to one and a half times the need if that falls short. Starting empty,
        // n = 5 gives 7 bytes; with capacity 7 and length 4, n = 10 needs 14 and gives 21.
        int64_t grown = capacity == 0 ? int64_t(n) * 3 / 2 : int64_t(capacity) * 3 / 2;
        if (grown < int64_t(length) + n) grown = (int64_t(length) + n) * 3 / 2;
        if (grown < int64_t(length) + n + 1) grown = int64_t(length) + n + 1; // room for the zero
        char* block = static_cast<char*>(QXAlloc(size_t(grown)));
        if (text)
            std::memcpy(block, text, size_t(capacity));
        else
            block[0] = '\0';
        QXFree(text);
        text = block;
        capacity = int32_t(grown);
    }
    return text + length;
}

QXStrBuilder& QXStrBuilder::operator<<(const RValue& value)
{
    // Refused up front, because OperandText would otherwise append the word "undefined".
    if (KindOf(value) == VALUE_UNDEFINED)
    {
        QXError("unable to add undefined to a string");
        return *this;
    }
    return *this << OperandText(value).c_str();
}

QXStrBuilder& QXStrBuilder::operator<<(const char* piece)
{
    if (!piece) return *this;
    const int32_t size = int32_t(std::strlen(piece));
    char* end = ensureSpace(size + 1);
    // The closing zero is copied too but not counted in length, so the next piece starts on top of
    // it and the text stays terminated in between.
    std::memcpy(end, piece, size_t(size) + 1);
    length += size;
    return *this;
}
