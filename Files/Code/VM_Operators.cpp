// The interpreter's operators: arithmetic, logic and shifts, negation and not, comparisons and
// conversions, in their typed way (decoding the entries in place by the operand types of the
// word and the kinds of variable entries) and their script-object way (whole values through the
// object model's conversions).
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/AddressNumber.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VM_Internal.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"

namespace
{
// ---------------------------------------------------------------------------------------------
// Operands
// ---------------------------------------------------------------------------------------------

// What an entry holds once a variable is replaced by the type of its content.
enum Normal : uint32_t
{
    // The pair codes further down spell these values as hex digits, so 0x26 is an int32 on the
    // left and a string on the right. The two values made up here must stay below 16 and clear of
    // the VMType values, or the pairs would collide.
    kDouble = VMType::Double,
    kFloat = VMType::Float,
    kInt32 = VMType::Int32,
    kInt64 = VMType::Int64,
    kBool = VMType::Bool,
    kString = VMType::String,
    kUndefined = 9, // comparisons and conversions only
    kBad = 15,      // refused (the error is raised)
};

// An operand borrows what its entry holds. It has no destructor, so a handler that gives up
// halfway returns and leaves the reference with the entry. A handler that succeeds calls Take and
// then Release to consume it.
struct Operand
{
    // Starts as refused, so a decoder that raises an error and returns early needs no further step
    // to mark the operand.
    uint32_t type = kBad;   // Normal
    uint32_t bytes = 0;     // entry size
    bool variable = false;  // a 16-byte variable entry
    double d = 0;           // kDouble, kFloat (widened)
    int64_t l = 0;          // kInt32, kInt64, kBool (and pointers compared as numbers)
    RefString* s = nullptr; // kString
    uint32_t kind = 0;      // a variable's kind
    RValue value{};         // a variable entry as it is (released with the operand)
    // Set for strings and variables, the entries that own something. Numeric operands keep null
    // here and `holds` false, which is why Take must test `holds` before it touches the address.
    uint8_t* at = nullptr;  // the entry
    bool holds = false;     // the entry holds a reference: a string or a variable

    // A null string and a string without text both read as empty, so the callers can hand the
    // result to strcmp, strlen or the parsers without a test.
    const char* Text() const { return s && s->m_thing ? s->m_thing : ""; }
    bool IsInteger() const { return type == kInt32 || type == kInt64; }
    double Real() const { return type == kDouble || type == kFloat ? d : double(l); }
    // Reals lose their fraction toward zero here while the integer types and bool pass through:
    // 5.7 becomes 5, and an int32 of -3 stays -3.
    int64_t Integer() const { return type == kDouble || type == kFloat ? TruncToInt64(d) : l; }
};

// The four messages of one side of an operator about variable kinds it refuses.
struct SideErrors
{
    const char* pointer;
    const char* undefinedValue;
    const char* array;
    const char* malformed;
};

// How an operator names its faults.
struct OperatorErrors
{
    // `top` belongs to the right operand, which lies at the stack pointer, and `below` to the left
    // one behind it.
    SideErrors top, below;
    const char* stringUse;    // a string operand where numbers are needed; null: strings are pairs
    const char* stringOnTop;  // a string variable on top (DoDiv, DoRem), else the same as above
    const char* pair;         // an unhandled pair
    const char* divideByZero; // null: none checked
};

// The prefix is joined to each text by literal concatenation, so it has to be a string literal.
// The order of the four texts must match the fields of SideErrors.
#define SIDE(prefix)                                                                                         \
    {                                                                                                        \
        prefix "illegal pointer use", prefix "undefined value", prefix "illegal array use",                  \
            prefix "Malformed variable"                                                                      \
    }
#define STRING_USE(name) name " :: Execution Engine - Cannot operate on string type"

// Both string texts are null because addition has pairs of its own for strings. A string pair it
// does not know, such as a string on the left of a number, ends in the pair message.
const OperatorErrors kAdd = {
    SIDE("DoAdd :1: "), SIDE("DoAdd :2: "), nullptr, nullptr, "DoAdd :: Execution Error", nullptr};
const OperatorErrors kSub = {SIDE("DoSub :1: "),  SIDE("DoSub :2: "),        STRING_USE("DoSub"),
                             STRING_USE("DoSub"), "DoSub:: Execution Error", nullptr};
// Strings have no refusal text here either: a number on the left of a string repeats it, and the
// other string pairs end in the pair message.
const OperatorErrors kMul = {
    {"illegal pointer use", "undefined value", "illegal array use", "Variable is malformed"},
    {"illegal pointer use", "undefined value", "Variable is malformed", "Variable is malformed"},
    nullptr,
    nullptr,
    "DoMul :: Execution Error",
    nullptr};
// The two string texts differ, so StringOperand tells a string held by a variable on top from the
// other string operands. The last text being set is what switches on the zero test in
// TypedArithmetic.
const OperatorErrors kDiv = {
    SIDE("DoDiv :1: "),         SIDE("DoDiv :2: "),
    STRING_USE("DoDiv"),        "DoDiv :1: Execution Engine - Cannot operate on string type",
    "DoDiv :: Execution Error", "DoDiv :: Divide by zero"};
const OperatorErrors kRem = {
    SIDE("DoRem :1: "),         SIDE("DoRem :2: "),
    STRING_USE("DoRem"),        "DoRem :1: Execution Engine - Cannot operate on string type",
    "DoRem :: Execution Error", "DoRem :: Divide by zero"};
const OperatorErrors kMod = {SIDE("DoMod :1: "),  SIDE("DoMod :2: "),         STRING_USE("DoMod"),
                             STRING_USE("DoMod"), "DoMod :: Execution Error", "DoMod :: Divide by zero"};
const OperatorErrors kAnd = {SIDE("DoAnd :1: "),  SIDE("DoAnd :2: "),         STRING_USE("DoAnd"),
                             STRING_USE("DoAnd"), "DoAnd :: Execution Error", nullptr};
const OperatorErrors kOr = {SIDE("DoOr :1: "),  SIDE("DoOr :2: "),         STRING_USE("DoOr"),
                            STRING_USE("DoOr"), "DoOr :: Execution Error", nullptr};
const OperatorErrors kXor = {SIDE("DoXor :1: "),  SIDE("DoXor :2: "),         STRING_USE("DoXor"),
                             STRING_USE("DoXor"), "DoXor :: Execution Error", nullptr};
const OperatorErrors kShl = {SIDE("DoShl :: "),   SIDE("DoShl :2: "),         STRING_USE("DoShl"),
                             STRING_USE("DoShl"), "DoShl :: Execution Error", nullptr};
const OperatorErrors kShr = {SIDE("DoShr :1: "),  SIDE("DoShr :2: "),         STRING_USE("DoShr"),
                             STRING_USE("DoShr"), "DoShr :: Execution Error", nullptr};
// Negation has one operand and checks the variable kinds itself, so it needs a single side and no
// full OperatorErrors.
const SideErrors kNegSide = SIDE("DoNeg :1: ");
#undef SIDE

// Serves two purposes. As a double it has all exponent bits set and a fraction that is not zero,
// which makes it a NaN; as an integer it is the mask that clears bit 63 after a right shift.
constexpr uint64_t kNaNBits = 0x7FFFFFFFFFFFFFFFull;

double NaNValue()
{
    // Copying the bytes keeps the exact bit pattern and avoids reading an integer object through a
    // double pointer, which the language does not define.
    double value;
    std::memcpy(&value, &kNaNBits, 8);
    return value;
}

// Loads the variable entry at `at` into `op` and reads the kinds every column of the kind table
// takes alike: a real or a bool as a double, a string, an int32, an int64. False for any other
// kind (`op.kind` names it), which each caller rules on itself.
bool LoadScalarVariable(uint8_t* at, Operand& op)
{
    // The address and both flags are set before the kind is known, so a caller that accepts one of
    // the other kinds can still use Take and Release on the operand. `bytes` is not set here: the
    // caller must fill it, since Take needs the size.
    op.at = at;
    op.variable = true;
    op.holds = true;
    op.value = VM_LoadValue(at);
    op.kind = KIND_RValue(&op.value);
    switch (op.kind)
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        // A bool variable keeps its number in `val` and so becomes a double, unlike a bool entry,
        // which decodes to kBool. Two bool variables under '&' therefore make the pair 0x00 and
        // give a real.
        op.type = kDouble;
        op.d = op.value.val;
        return true;
    case VALUE_STRING:
        op.type = kString;
        op.s = op.value.pRefString;
        return true;
    case VALUE_INT32:
        op.type = kInt32;
        op.l = op.value.v32;
        return true;
    case VALUE_INT64:
        op.type = kInt64;
        op.l = op.value.v64;
        return true;
    default:
        return false;
    }
}

// Decodes the entry at `at` of operand type `type`. Variables are normalised by the arithmetic
// column of the kind table; a refused kind raises the side's message and leaves kBad.
Operand Decode(VMExec* exec, uint8_t* at, uint32_t type, const SideErrors& errors)
{
    // The size is filled in before anything can be refused, because Binary finds the left operand
    // at `sp + right.bytes` even when the right one was a variable of a refused kind.
    Operand op;
    op.bytes = uint32_t(ParamSizeOnStack(int32_t(type)));
    switch (type)
    {
    case VMType::Double:
        op.type = kDouble;
        op.d = VM_Load<double>(at);
        return op;
    case VMType::Float:
        op.type = kFloat;
        op.d = VM_Load<float>(at);
        return op;
    case VMType::Int32:
        op.type = kInt32;
        op.l = VM_Load<int32_t>(at);
        return op;
    case VMType::Int64:
        op.type = kInt64;
        op.l = VM_Load<int64_t>(at);
        return op;
    case VMType::Bool:
        op.type = kBool;
        // The number is kept as stored and not reduced to 0 or 1. TypedLogic relies on this when
        // it treats the flag differently for And and Or.
        op.l = VM_Load<int32_t>(at);
        return op;
    case VMType::String:
        op.type = kString;
        op.s = VM_LoadString(at);
        // The reference still belongs to the entry. The address is noted so that Take can mark the
        // entry dead once the operation has succeeded.
        op.at = at;
        op.holds = true;
        return op;
    case VMType::Variable:
        break;
    default:
        // An unknown operand type is refused without a message, unlike the variable kinds below.
        // The callers have to raise one; Binary recognises the case by a type above
        // VMType::String.
        op.bytes = 0;
        return op;
    }
    if (LoadScalarVariable(at, op)) return op;
    switch (op.kind)
    {
    case VALUE_PTR:
        VMError(exec, "%s", errors.pointer);
        return op;
    case VALUE_ARRAY:
        VMError(exec, "%s", errors.array);
        return op;
    case VALUE_UNDEFINED:
        VMError(exec, "%s", errors.undefinedValue);
        return op;
    default:
        VMError(exec, "%s", errors.malformed);
        return op;
    }
}

// Releases what a consumed operand owned (a string or value the operation passed on was taken
// out of the operand before: nothing is released then). Its entry must be dead already.
void Release(Operand& op)
{
    // A variable is freed through its value copy and a string entry through its count, never both,
    // since a string variable has `s` and `value` pointing at the same string. That is why the
    // variable test comes first.
    if (op.variable)
        FREE_RValue(&op.value);
    else if (op.holds && op.s)
        op.s->dec();
    op.s = nullptr;
}

// The operands' entries that hold a reference are taken: dead, whatever the operation does with
// what they hold (an operand read as a number holds nothing to take).
void Take(const Operand& op)
{
    // The entry must be marked before its reference is dropped: unwinding releases live entries,
    // so an error in between would otherwise release the same reference twice.
    if (op.holds) VM_TagDead(op.at, op.bytes);
}

// A result of a typed operation.
struct Result
{
    // The kind decides which of the next three fields counts: `d` for reals, `l` for integers and
    // bools, `s` for strings. PutResult moves the string reference to the stack.
    uint32_t kind = VALUE_REAL; // VALUE_REAL, VALUE_INT32, VALUE_INT64, VALUE_STRING, VALUE_BOOL
    double d = 0;
    int64_t l = 0;
    RefString* s = nullptr; // owns one reference
    bool ok = true;         // false: an error was raised (and suppressed): push nothing new
};

Result RealResult(double d)
{
    Result r;
    r.d = d;
    return r;
}
Result Int32Result(int64_t l)
{
    Result r;
    r.kind = VALUE_INT32;
    // Keeps the low 32 bits, which is how int32 overflow wraps: 2147483647 + 1 arrives as
    // 2147483648 and leaves as -2147483648. The unsigned casts make the cut explicit.
    r.l = int32_t(uint32_t(uint64_t(l)));
    return r;
}
Result Int64Result(int64_t l)
{
    Result r;
    r.kind = VALUE_INT64;
    r.l = l;
    return r;
}
Result BoolResult(bool truth)
{
    Result r;
    r.kind = VALUE_BOOL;
    r.l = truth ? 1 : 0;
    return r;
}
Result StringResult(const std::string& text)
{
    Result r;
    r.kind = VALUE_STRING;
    // The new string is built from a C string, so the text ends at its first zero byte. Its one
    // reference belongs to the result.
    r.s = new RefString(text.c_str());
    return r;
}
Result Failed()
{
    Result r;
    r.ok = false;
    return r;
}

// Replaces the `consumed` bytes at `sp` by the result: a 16-byte variable entry when `variable`,
// else an entry of the result's size; the area's upper boundary stays. Returns the new stack
// pointer.
uint8_t* PutResult(uint8_t* sp, uint32_t consumed, bool variable, const Result& r)
{
    // The stack grows downward and the result is laid against the upper end of the operands. A
    // double and an int32 take 12 bytes, so their real result starts at sp + 4. The result may
    // overlap the old entries, which is why Binary has taken and released them before this call.
    uint8_t* end = sp + consumed;
    if (variable)
    {
        RValue value;
        value.flags = 0;
        value.kind = r.kind;
        switch (r.kind)
        {
        case VALUE_REAL:
            value.val = r.d;
            break;
        case VALUE_BOOL:
            // Inside a variable a bool is a real number with a bool kind, so the integer truth
            // value is converted. In a plain bool entry it is stored as an int32 instead.
            value.val = double(r.l);
            break;
        case VALUE_INT32:
            // Clears all eight bytes first, because the int32 fills just half of the slot and the
            // other half would keep whatever was there.
            value.v64 = 0;
            value.v32 = int32_t(r.l);
            break;
        case VALUE_INT64:
            value.v64 = r.l;
            break;
        default:
            value.pRefString = r.s;
            break;
        }
        VM_StoreValue(end - 16, value);
        return end - 16;
    }
    switch (r.kind)
    {
    case VALUE_REAL:
        VM_Store(end - 8, r.d);
        return end - 8;
    case VALUE_INT32:
        VM_Store(end - 4, int32_t(r.l));
        return end - 4;
    case VALUE_BOOL:
        VM_Store(end - 4, int32_t(r.l));
        return end - 4;
    case VALUE_INT64:
        VM_Store(end - 8, r.l);
        return end - 8;
    default:
        VM_Store(end - 8, r.s);
        return end - 8;
    }
}

// `text` repeated `times` times (none for a count below 1); a result past a shared string's
// 2^31 - 1 bytes is refused.
Result Repeat(VMExec* exec, const char* text, int64_t times)
{
    std::string out;
    if (times > 0)
    {
        // The length is taken once and the loop appends by length, so the text is not scanned
        // again for each copy.
        const size_t length = std::strlen(text);
        // The count is tested first so that the multiplication cannot overflow a 64-bit size. With
        // 3 bytes repeated 1000000000 times the product is 3000000000, above 2147483647, and the
        // request is refused before any memory is reserved.
        if (times > INT32_MAX || length * size_t(times) > size_t(INT32_MAX))
        {
            VMError(exec, "unable to repeat a string of %d bytes %d times", int(length), int(times));
            return Failed();
        }
        out.reserve(length * size_t(times));
        for (int64_t i = 0; i < times; ++i)
            out.append(text, length);
    }
    return StringResult(out);
}

// A string operand of an operator that needs numbers: the text is read as a number first
// (reporting a text that does not parse), then the operator's own message.
Result StringOperand(VMExec* exec, const Operand& right, const Operand& left, const OperatorErrors& errors)
{
    // With strings on both sides the right one is the text that gets read.
    const Operand& text = right.type == kString ? right : left;
    bool failed = false;
    // Called for the error it can report; both the number and the flag are dropped, as the
    // operation is refused whether or not the text parses.
    ConvertStringToDouble(text.Text(), true, &failed);
    const bool variableOnTop = right.type == kString && right.variable;
    VMError(exec, "%s", variableOnTop ? errors.stringOnTop : errors.stringUse);
    return Failed();
}

int64_t WrapAdd(int64_t a, int64_t b)
{
    // The sum is formed in unsigned arithmetic, where wrapping is defined, because signed overflow
    // is undefined in C++. The other two helpers do the same.
    return int64_t(uint64_t(a) + uint64_t(b));
}
int64_t WrapSub(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) - uint64_t(b));
}
int64_t WrapMul(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) * uint64_t(b));
}
// Quotient and remainder that wrap: the most negative number by -1 gives itself and 0.
int64_t Quotient64(int64_t a, int64_t b)
{
    // Dividing the most negative value by -1 overflows and traps on common processors, so that
    // divisor is turned into a wrapping negation. A divisor of 0 must be excluded by the caller.
    return b == -1 ? WrapSub(0, a) : a / b;
}
int64_t Remainder64(int64_t a, int64_t b)
{
    // Every integer leaves remainder 0 when divided by -1, so the answer is given without the
    // division that could trap. Zero is again the caller's concern.
    return b == -1 ? 0 : a % b;
}
int32_t Quotient32(int32_t a, int32_t b)
{
    // The 32-bit form of the same rule: -2147483648 by -1 gives -2147483648.
    return b == -1 ? int32_t(0u - uint32_t(a)) : a / b;
}
int32_t Remainder32(int32_t a, int32_t b)
{
    return b == -1 ? 0 : a % b;
}

// The pair code of two decoded operands: left type × 16 + right type.
uint32_t PairOf(const Operand& left, const Operand& right)
{
    // With int32 as 2 and int64 as 3, an int32 left and an int64 right give 2 * 16 + 3 = 0x23. The
    // order matters: 0x32 is the same two types the other way round.
    return left.type * 16 + right.type;
}

bool RealPair(uint32_t pair)
{
    // A double with a double, an int32 or an int64, in either order. Float and bool appear in no
    // arithmetic pair, so without a string beside them such operands end in the operator's pair
    // message.
    return pair == 0x00 || pair == 0x02 || pair == 0x03 || pair == 0x20 || pair == 0x30;
}
bool Int64Pair(uint32_t pair)
{
    // At least one side is an int64 and the other an int32 or int64. The decoded `l` is already
    // widened with its sign, so both sides can be used as 64-bit numbers directly.
    return pair == 0x23 || pair == 0x32 || pair == 0x33;
}

// Mind the last two: in the typed way Rem yields the quotient cut toward zero and Mod the
// remainder. For 7 and 2, Rem gives 3 and Mod gives 1.
enum class Arith
{
    Add,
    Sub,
    Mul,
    Div,
    Rem,
    Mod,
};

// The pair code picks the arithmetic: after the zero test come pairs with a double, then int32
// with int32, then pairs with an int64, then strings. Whatever is left is refused. The entries are
// not touched here, so a failure leaves both operands on the stack.
Result TypedArithmetic(VMExec* exec, Arith op, const Operand& left, const Operand& right,
                       const OperatorErrors& errors)
{
    const uint32_t pair = PairOf(left, right);
    // Division by zero.
    if (errors.divideByZero)
    {
        // The test differs by operator. Div checks integer pairs, as a real division by zero gives
        // infinity or NaN. Rem looks at the divisor as an integer, so 7 by 0.5 counts as zero
        // because 0.5 truncates to 0. Mod treats a real divisor closer to zero than 1e-10 as zero.
        bool zero = false;
        if (op == Arith::Div)
            zero = (pair == 0x22 || Int64Pair(pair)) && right.l == 0;
        else if (op == Arith::Rem)
            zero = right.IsInteger() ? right.l == 0 : (right.type == kDouble && TruncToInt32(right.d) == 0);
        else if (op == Arith::Mod)
            zero = ((pair == 0x00 || pair == 0x20 || pair == 0x30) && std::fabs(right.d) < 1e-10) ||
                   ((pair == 0x22 || Int64Pair(pair)) && right.l == 0);
        // Rem sets `zero` by looking at the right side alone, so a string on the left with 0 on
        // the right gets here too. Restricting it to numeric pairs lets that case go on to the
        // string message.
        if (zero && (RealPair(pair) || pair == 0x22 || Int64Pair(pair)))
        {
            VMError(exec, "%s", errors.divideByZero);
            return Failed();
        }
    }
    if (RealPair(pair))
    {
        // Integers are converted to double here. An int64 beyond 2^53 may be rounded, which is why
        // the Rem cases below go back to the operands' own integers.
        const double l = left.Real(), r = right.Real();
        switch (op)
        {
        case Arith::Add:
            return RealResult(l + r);
        case Arith::Sub:
            return RealResult(l - r);
        case Arith::Mul:
            return RealResult(l * r);
        case Arith::Div:
            return RealResult(l / r);
        case Arith::Mod:
            // The remainder takes the sign of the left operand: -7 mod 3 is -1, not 2.
            return RealResult(std::fmod(l, r));
        case Arith::Rem:
            switch (pair)
            {
            case 0x03:
                // This is the one real pair whose result is an int64: 7.9 by an int64 2 truncates
                // to 7 and gives the int64 3. The other Rem pairs here return a real.
                return Int64Result(Quotient64(TruncToInt64(left.d), right.l));
            case 0x20:
                // Works in 32 bits because the left side is an int32. The zero test above
                // truncated the divisor with the same function, so the divisor cannot be 0 at this
                // point.
                return RealResult(Quotient32(int32_t(left.l), TruncToInt32(right.d)));
            default:
                return RealResult(double(Quotient64(left.Integer(), right.Integer())));
            }
        }
    }
    if (pair == 0x22)
    {
        const int32_t l = int32_t(left.l), r = int32_t(right.l);
        switch (op)
        {
        case Arith::Add:
            // The helpers compute in 64 bits, where the sum of two int32 values always fits;
            // Int32Result then cuts the result to 32 bits.
            return Int32Result(WrapAdd(l, r));
        case Arith::Sub:
            return Int32Result(WrapSub(l, r));
        case Arith::Mul:
            return Int32Result(WrapMul(l, r));
        case Arith::Div:
        case Arith::Rem:
            // Two int32 operands divide as integers even under Div, so 7 / 2 gives 3. The same
            // numbers as doubles give 3.5.
            return Int32Result(Quotient32(l, r));
        case Arith::Mod:
            return Int32Result(Remainder32(l, r));
        }
    }
    if (Int64Pair(pair))
    {
        const int64_t l = left.l, r = right.l;
        switch (op)
        {
        case Arith::Add:
            return Int64Result(WrapAdd(l, r));
        case Arith::Sub:
            return Int64Result(WrapSub(l, r));
        case Arith::Mul:
            return Int64Result(WrapMul(l, r));
        case Arith::Div:
        case Arith::Rem:
            return Int64Result(Quotient64(l, r));
        case Arith::Mod:
            return Int64Result(Remainder64(l, r));
        }
    }
    // Strings.
    if (op == Arith::Add)
    {
        // A number on the left and a text on the right add as numbers when the text parses. A text
        // that does not parse has been reported by the converter, so Failed is returned without a
        // second message.
        bool failed = false;
        switch (pair)
        {
        case 0x06:
        {
            const double number = ConvertStringToDouble(right.Text(), true, &failed);
            // The number in the text is cut to an int32 before the addition while the left side
            // keeps its fraction: 1.5 + "2.7" is 1.5 + 2 = 3.5.
            return failed ? Failed() : RealResult(left.d + TruncToInt32(number));
        }
        case 0x26:
        {
            const int64_t number = ConvertStringToInt64(right.Text(), true, &failed);
            // The parsed number is reduced to its low 32 bits first, and the sum wraps to 32 bits
            // as well, so the result keeps the type of the left operand.
            return failed ? Failed() : Int32Result(WrapAdd(left.l, int32_t(uint32_t(uint64_t(number)))));
        }
        case 0x36:
        {
            const int64_t number = ConvertStringToInt64(right.Text(), true, &failed);
            return failed ? Failed() : Int64Result(WrapAdd(left.l, number));
        }
        case 0x66:
            return StringResult(std::string(left.Text()) + right.Text());
        default:
            break;
        }
    }
    if (op == Arith::Mul)
    {
        // The count is on the left and the text on the right: 2.9 and "ab" repeat twice and give
        // "abab". A count of 0 or less gives an empty string.
        if (pair == 0x06) return Repeat(exec, right.Text(), TruncToInt64(left.d));
        if (pair == 0x26) return Repeat(exec, right.Text(), left.l);
    }
    // A null `stringUse` marks an operator with string pairs of its own, so its unknown string
    // pairs skip to the general message below.
    if ((left.type == kString || right.type == kString) && errors.stringUse)
        return StringOperand(exec, right, left, errors);
    VMError(exec, "%s", errors.pair);
    return Failed();
}

enum class Logic
{
    And,
    Or,
    Xor,
    Shl,
    Shr,
};

// Takes the three bitwise operators. The default branch stands for Xor; TypedLogic handles shifts
// in a separate branch and does not send them here.
int64_t LogicOp(Logic op, int64_t l, int64_t r)
{
    switch (op)
    {
    case Logic::And:
        return l & r;
    case Logic::Or:
        return l | r;
    default:
        return l ^ r;
    }
}

// Shifts and bitwise operators go separate ways because a shift cares which side is the int32.
// Pairs that match nothing fall out of either branch to the refusals at the end, with the operands
// still on the stack.
Result TypedLogic(VMExec* exec, Logic op, uint32_t word, const Operand& left, const Operand& right,
                  const OperatorErrors& errors)
{
    const uint32_t pair = PairOf(left, right);
    const bool clearSign = (word & VM_SHR_CLEAR_SIGN) != 0;
    if (op == Logic::Shl || op == Logic::Shr)
    {
        const bool left64 = op == Logic::Shl;
        (void)left64;
        // With a double or an int64 on the left the shift is done in 64 bits and the count uses
        // its low six bits: 1.0 shifted left by 33 is 8589934592. The result goes back to a real.
        if (pair == 0x00 || pair == 0x02 || pair == 0x03 || pair == 0x30)
        {
            const int64_t l = left.Integer();
            const int count = int(uint64_t(right.Integer()) & 63);
            // The left shift is made on the unsigned value, since shifting a negative signed
            // number left was undefined before C++20.
            if (op == Logic::Shl) return RealResult(double(int64_t(uint64_t(l) << count)));
            int64_t shifted = l >> count;
            if (clearSign) shifted &= int64_t(kNaNBits);
            return RealResult(double(shifted));
        }
        // An int32 on the left keeps the shift in 32 bits even though the count is a real, and the
        // count uses its low five bits: 1 shifted left by 33.0 is 1 shifted by 1, giving 2.0.
        if (pair == 0x20)
        {
            const int32_t l = int32_t(left.l);
            const int count = int(uint64_t(right.Integer()) & 31);
            if (op == Logic::Shl) return RealResult(double(int32_t(uint32_t(l) << count)));
            int32_t shifted = l >> count;
            // The shift before this copies the sign, and the mask then clears bit 31 alone: -8 by
            // 1 is -4, which becomes 2147483644.
            if (clearSign) shifted &= 0x7FFFFFFF;
            return RealResult(double(shifted));
        }
        if (pair == 0x22)
        {
            const int32_t l = int32_t(left.l);
            const int count = int(uint64_t(right.l) & 31);
            if (op == Logic::Shl) return Int32Result(int32_t(uint32_t(l) << count));
            int32_t shifted = l >> count;
            if (clearSign) shifted &= 0x7FFFFFFF;
            return Int32Result(shifted);
        }
        // An int32 beside an int64 is shifted as its sign-extended 64-bit value, so here the count
        // may go up to 63 whichever side is the int64.
        if (Int64Pair(pair))
        {
            const int count = int(uint64_t(right.l) & 63);
            if (op == Logic::Shl) return Int64Result(int64_t(uint64_t(left.l) << count));
            int64_t shifted = left.l >> count;
            if (clearSign) shifted &= int64_t(kNaNBits);
            return Int64Result(shifted);
        }
    }
    else
    {
        // Both sides are truncated to integers, combined in 64 bits and returned as a real: 5.7 &
        // 3 is 5 & 3, so 1.0. For these operators the order of the types does not matter, so 0x20
        // belongs here too.
        if (pair == 0x00 || pair == 0x02 || pair == 0x03 || pair == 0x30 || pair == 0x20)
            return RealResult(double(LogicOp(op, left.Integer(), right.Integer())));
        if (pair == 0x22) return Int32Result(LogicOp(op, int32_t(left.l), int32_t(right.l)));
        if (Int64Pair(pair)) return Int64Result(LogicOp(op, left.l, right.l));
        // A double with a bool works for And and Or; Xor falls through to the pair message. And
        // uses the stored number of the flag, while Or turns it into 1 when it is exactly 1 and
        // into 0 otherwise.
        if ((pair == 0x04 || pair == 0x40) && op != Logic::Xor)
        {
            const Operand& real = pair == 0x04 ? left : right;
            const Operand& flag = pair == 0x04 ? right : left;
            const int64_t bit = op == Logic::And ? int64_t(int32_t(flag.l)) : (flag.l == 1 ? 1 : 0);
            return RealResult(double(LogicOp(op, TruncToInt64(real.d), bit)));
        }
        if (pair == 0x44)
        {
            // Two bools are combined as truth values, not bit by bit, so stored numbers such as 1
            // and 2 count as true and true. The result is a clean 0 or 1.
            const bool l = left.l != 0, r = right.l != 0;
            return BoolResult(op == Logic::And ? l && r : op == Logic::Or ? l || r : l != r);
        }
    }
    // Each operator of this group has a string text in its table, so no null test is needed as
    // there is in TypedArithmetic.
    if (left.type == kString || right.type == kString) return StringOperand(exec, right, left, errors);
    VMError(exec, "%s", errors.pair);
    return Failed();
}

// ---------------------------------------------------------------------------------------------
// The script-object way
// ---------------------------------------------------------------------------------------------

// The operand entries as values (boxType), released when done: `right` on top, `left` below.
// Taking `right` leaves its entry dead, so when `left` cannot be read (the wrong-type error) the
// reference `right` took is released here: the unwinding releases only live entries, and an
// object whose constructor throws is never destroyed.
struct Boxed
{
    RValue right, left;
    uint8_t* end; // past both entries
    Boxed(uint32_t word, uint8_t* sp)
    {
        // Both values start as undefined so that they can be freed whatever happens, also when
        // boxType meets a type it does not know and leaves its output alone.
        SetUndefined(&right);
        SetUndefined(&left);
        // boxType returns the address behind the entry it read, which is where the left operand
        // starts; after the second call it is the upper end of both.
        uint8_t* below = boxType(&right, VM_FirstType(word), sp);
        try
        {
            end = boxType(&left, VM_SecondType(word), below);
        }
        catch (...)
        {
            FREE_RValue(&right);
            throw;
        }
    }
    ~Boxed()
    {
        FREE_RValue(&right);
        FREE_RValue(&left);
    }
    // A copy would release the same two references a second time in its destructor.
    Boxed(const Boxed&) = delete;
    Boxed& operator=(const Boxed&) = delete;
};

bool IsUnset(const RValue& value)
{
    return KIND_RValue(&value) == VALUE_UNSET;
}

// ToNumber as a real; false (with the type error raised) when the value has none. `status`
// tells a thrown value apart.
bool ToReal(const RValue& value, double& out, const char* typeError, int& status)
{
    RValue number;
    SetUndefined(&number);
    // The conversion may run script code through the object model, so a thrown value is handled
    // before the kind is looked at. In that case the exception is already set and no type error is
    // added.
    status = F_JS_ToNumber(&number, &value, false);
    if (status == JS_STATUS_THROWING) return false;
    const uint32_t kind = KIND_RValue(&number);
    if (status != JS_STATUS_DONE ||
        (kind != VALUE_REAL && kind != VALUE_INT64 && kind != VALUE_INT32 && kind != VALUE_BOOL))
    {
        FREE_RValue(&number);
        JSThrowTypeError(typeError);
        status = JS_STATUS_NOT_CONVERTIBLE;
        return false;
    }
    // A bool carries its number in `val` like a real, so the two share a branch. The integer kinds
    // are widened to double.
    out = kind == VALUE_REAL || kind == VALUE_BOOL ? number.val
          : kind == VALUE_INT64                    ? double(number.v64)
                                                   : number.v32;
    FREE_RValue(&number);
    return true;
}

bool ToInt32(const RValue& value, int32_t& out, const char* typeError)
{
    RValue number;
    SetUndefined(&number);
    const int status = F_JS_ToInt32(&number, &value);
    if (status == JS_STATUS_THROWING) return false;
    if (status != JS_STATUS_DONE)
    {
        FREE_RValue(&number);
        JSThrowTypeError(typeError);
        return false;
    }
    // The converted value is read from `val`, where it lies as a real, and narrowed through a
    // 64-bit integer.
    out = int32_t(int64_t(number.val));
    FREE_RValue(&number);
    return true;
}

uint8_t* PushReal(VMExec*, uint8_t* end, double value)
{
    RValue result;
    SetReal(&result, value);
    // The real is laid against the upper end of the operands, so `end` has to be the address
    // behind both, as Boxed keeps it.
    VM_StoreValue(end - 16, result);
    return end - 16;
}

// Names of the script-object faults of one binary operator.
struct ObjectErrors
{
    const char* findLeft;
    const char* findRight;
    const char* convertLeft;
    const char* convertRight;
};

// Both operands to numbers; false when a fault was raised.
bool BothNumbers(const Boxed& b, const ObjectErrors& e, double& l, double& r)
{
    // Both missing-variable checks come before the first conversion, so no script conversion runs
    // for an expression that is going to fail on a missing operand.
    if (IsUnset(b.left))
    {
        JSThrowReferenceError(e.findLeft);
        return false;
    }
    if (IsUnset(b.right))
    {
        JSThrowReferenceError(e.findRight);
        return false;
    }
    int status = 0;
    // Left converts before right and the && stops at the first failure, so at most one error is
    // raised and the order seen by script code is fixed.
    return ToReal(b.left, l, e.convertLeft, status) && ToReal(b.right, r, e.convertRight, status);
}

bool BothInt32(const Boxed& b, const ObjectErrors& e, int32_t& l, int32_t& r)
{
    if (IsUnset(b.left))
    {
        JSThrowReferenceError(e.findLeft);
        return false;
    }
    if (IsUnset(b.right))
    {
        JSThrowReferenceError(e.findRight);
        return false;
    }
    return ToInt32(b.left, l, e.convertLeft) && ToInt32(b.right, r, e.convertRight);
}

double ObjectRemainder(double l, double r)
{
    // Adding the two passes the NaN operand on. The later tests follow the script rules: an
    // infinite left side or a zero divisor gives NaN, and 5 % infinity stays 5.
    if (std::isnan(l) || std::isnan(r)) return l + r;
    if (std::isinf(l) || r == 0) return NaNValue();
    if (std::isinf(r) || l == 0) return l;
    return std::fmod(l, r);
}

uint8_t* ObjectAdd(VMExec* exec, uint32_t word, uint8_t* sp)
{
    Boxed b(word, sp);
    const uint32_t mode = VM_Mode(word);
    double l = 0, r = 0;
    // Mode 2 is plain numeric addition and goes straight to ToReal; the other script mode has to
    // find out first whether a string is involved.
    if (mode == 2)
    {
        const ObjectErrors e = {"could not find variable before '+'", "could not find variable after '+'",
                                "Could not convert left-hand-side of add operator to a number # 2",
                                "Could not convert right-hand-side of add operator to a number # 2"};
        if (!BothNumbers(b, e, l, r)) return sp;
        return PushReal(exec, b.end, l + r);
    }
    if (IsUnset(b.left))
    {
        JSThrowReferenceError("could not find variable before '+' operator");
        return sp;
    }
    if (IsUnset(b.right))
    {
        JSThrowReferenceError("could not find variable after '+' operator");
        return sp;
    }
    RValue lp, rp;
    SetUndefined(&lp);
    SetUndefined(&rp);
    // Objects are reduced to primitives before the choice between joining and adding, since only
    // then is it known whether either side is a string. The left side is converted first.
    int status = F_JS_ToPrimitive(&lp, &b.left, JS_HINT_NUMBER);
    if (status != JS_STATUS_DONE)
    {
        if (status != JS_STATUS_THROWING)
            JSThrowTypeError("Could not convert left-hand-side of add operator to a primitive");
        FREE_RValue(&lp);
        return sp;
    }
    status = F_JS_ToPrimitive(&rp, &b.right, JS_HINT_NUMBER);
    if (status != JS_STATUS_DONE)
    {
        if (status != JS_STATUS_THROWING)
            JSThrowTypeError("Could not convert right-hand-side of add operator to a primitive");
        FREE_RValue(&lp);
        FREE_RValue(&rp);
        return sp;
    }
    // Stays at the old stack pointer unless one of the two branches pushes a result, so each
    // failure leads to the common release below.
    uint8_t* out = sp;
    // One string is enough to turn the addition into a join: 1 + "2" gives "12", while 1 + 2 gives
    // 3.
    if (KIND_RValue(&lp) == VALUE_STRING || KIND_RValue(&rp) == VALUE_STRING)
    {
        RValue ls, rs;
        SetUndefined(&ls);
        SetUndefined(&rs);
        if (F_JS_ToString(&ls, &lp) == JS_STATUS_DONE && F_JS_ToString(&rs, &rp) == JS_STATUS_DONE)
        {
            const char* a = RValue_Text(&ls);
            const char* c = RValue_Text(&rs);
            RValue joined;
            SetUndefined(&joined);
            // The joined string is handed to the stack entry and is therefore not freed here,
            // unlike the two texts it was made from.
            QXCreateString(&joined, (std::string(a ? a : "") + (c ? c : "")).c_str());
            VM_StoreValue(b.end - 16, joined);
            out = b.end - 16;
        }
        FREE_RValue(&ls);
        FREE_RValue(&rs);
    }
    else
    {
        int s = 0;
        if (ToReal(lp, l, "Could not convert left-hand-side of add operator to a number", s) &&
            ToReal(rp, r, "Could not convert right-hand-side of add operator to a number", s))
            out = PushReal(exec, b.end, l + r);
    }
    FREE_RValue(&lp);
    FREE_RValue(&rp);
    return out;
}

// The script-object way of Sub, Mul, Div and Mod.
uint8_t* ObjectArithmetic(VMExec* exec, Arith op, uint32_t word, uint8_t* sp)
{
    // Taking the operands into `b` first means that each return below, also after an error,
    // releases them through the destructor.
    Boxed b(word, sp);
    ObjectErrors e{};
    switch (op)
    {
    case Arith::Sub:
        e = {"could not find variable before '-'", "could not find variable after '-'",
             "Could not convert left-hand-side of subtraction operator to a number",
             "Could not convert right-hand-side of subtraction operator to a number"};
        break;
    case Arith::Mul:
    case Arith::Div:
    {
        const char* find = op == Arith::Mul ? "could not find lhs variable on multiply"
                                            : "could not find lhs variable on div";
        e = {find, find, "Could not convert left-hand-side of '*' operator to a number",
             "Could not convert right-hand-side of '*' operator to a number"};
        break;
    }
    default:
        e = {"could not find lhs variable on mod", "could not find lhs variable on mod",
             "Could not convert left-hand-side of '%' operator to a number",
             "Could not convert right-hand-side of '%' operator to a number"};
        break;
    }
    double l = 0, r = 0;
    if (!BothNumbers(b, e, l, r)) return sp;
    switch (op)
    {
    case Arith::Sub:
        return PushReal(exec, b.end, l - r);
    case Arith::Mul:
        return PushReal(exec, b.end, l * r);
    case Arith::Div:
        // No zero test is made: the division follows the floating-point rules, so 1 / 0 is
        // infinity and 0 / 0 is NaN.
        return PushReal(exec, b.end, l / r);
    default:
        // Reached for Mod. Addition has its own function, and the handler macro sends Rem through
        // the typed way in each mode.
        return PushReal(exec, b.end, ObjectRemainder(l, r));
    }
}

uint8_t* ObjectLogic(VMExec* exec, Logic op, uint32_t word, uint8_t* sp)
{
    Boxed b(word, sp);
    ObjectErrors e{};
    switch (op)
    {
    case Logic::And:
        e = {"could not find variable before '&'", "could not find variable after '&'",
             "DoAdd - could not convert lhs expr to a number",
             "DoAdd - could not convert rhs expr to a number"};
        break;
    case Logic::Or:
        e = {"could not find variable before '|'", "could not find variable after '|'",
             "DoOr - could not convert lhs expr to a number",
             "DoOr - could not convert rhs expr to a number"};
        break;
    case Logic::Xor:
        e = {"could not find variable before '^'", "could not find variable after '^'",
             "DoXor - could not convert lhs expr to a number",
             "DoXor - could not convert rhs expr to a number"};
        break;
    case Logic::Shl:
        e = {"could not find variable before '<<'", "could not find variable after '<<'",
             "DoOr - could not convert lhs expr to a number",
             "DoOr - could not convert rhs expr to a number"};
        break;
    case Logic::Shr:
        if (word & VM_SHR_CLEAR_SIGN)
            e = {"could not find variable before '>>'", "could not find variable after '>>'",
                 "DoOr - could not convert lhs expr to a number #1",
                 "DoOr - could not convert rhs expr to a number #1"};
        else
            e = {"could not find variable before '>>'", "could not find variable after '>>'",
                 "DoOr - could not convert lhs expr to a number #2",
                 "DoOr - could not convert rhs expr to a number #2"};
        break;
    }
    int32_t l = 0, r = 0;
    if (!BothInt32(b, e, l, r)) return sp;
    // Script shifts use the low five bits of the count: 33 shifts by 1 and -1 shifts by 31.
    // Masking also keeps the C++ shift in its defined range.
    const int count = r & 31;
    switch (op)
    {
    case Logic::And:
        return PushReal(exec, b.end, l & r);
    case Logic::Or:
        return PushReal(exec, b.end, l | r);
    case Logic::Xor:
        return PushReal(exec, b.end, l ^ r);
    case Logic::Shl:
        return PushReal(exec, b.end, int32_t(uint32_t(l) << count));
    default:
        // The unsigned shift fills with zeros, and its result can exceed an int32: -1 shifted by 0
        // is 4294967295. It goes through double directly, as an int32 would turn it negative
        // again.
        if (word & VM_SHR_CLEAR_SIGN) return PushReal(exec, b.end, double(uint32_t(l) >> count));
        return PushReal(exec, b.end, l >> count);
    }
}

// ---------------------------------------------------------------------------------------------
// Binary handlers
// ---------------------------------------------------------------------------------------------

// Decodes both operands, computes with `compute`, and replaces them by the result.
template <typename Compute>
uint8_t* Binary(VMExec* exec, uint32_t word, uint8_t* sp, const OperatorErrors& errors, Compute compute)
{
    // The word names the operand on top first, and that is the right one, as the left was pushed
    // before it.
    const uint32_t rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    const uint32_t consumed =
        uint32_t(ParamSizeOnStack(int32_t(rightType)) + ParamSizeOnStack(int32_t(leftType)));
    // Has to come before the first read, since Decode trusts that both entries lie on the stack.
    VM_Need(exec, sp, consumed);
    Operand right = Decode(exec, sp, rightType, errors.top);
    // Up to VMType::String a refused operand has already had its own message, so the handler stops
    // here. A type above that was refused silently and gets the pair message below.
    if (right.type == kBad && rightType <= VMType::String) return sp;
    Operand left = Decode(exec, sp + right.bytes, leftType, errors.below);
    if (left.type == kBad && leftType <= VMType::String) return sp;
    if (right.type == kBad || left.type == kBad)
    {
        VMError(exec, "%s", errors.pair);
        return sp;
    }
    // Runs while the entries are still live and own their references. If an error is thrown
    // inside, unwinding releases them; if it is suppressed, the operands stay in place.
    const Result r = compute(left, right);
    if (!r.ok) return sp;
    // Both entries are marked dead before either reference is dropped. The result already holds
    // its own data by now, so releasing the source strings cannot affect it.
    Take(right);
    Take(left);
    Release(right);
    Release(left);
    // One variable operand is enough to make the result a variable entry. The `variable` flags can
    // still be read because Release leaves them as they were.
    return PutResult(sp, consumed, right.variable || left.variable, r);
}
} // namespace

// Turns one stack entry into a value and returns the address behind it, so that calls can be
// chained from the top downward in stack order. Plain numbers need no release, while a string or a
// variable is taken: its entry is dead afterwards and the caller must free the value.
uint8_t* boxType(RValue* out, uint32_t type, uint8_t* entry)
{
    switch (type)
    {
    case VMType::Double:
        SetReal(out, VM_Load<double>(entry));
        return entry + 8;
    case VMType::Float:
        SetReal(out, VM_Load<float>(entry));
        return entry + 4;
    case VMType::Int32:
        SetReal(out, VM_Load<int32_t>(entry));
        return entry + 4;
    case VMType::Int64:
        // Becomes a real like the other numbers, so an int64 beyond 2^53 may be rounded.
        SetReal(out, double(VM_Load<int64_t>(entry)));
        return entry + 8;
    case VMType::Bool:
        out->val = VM_Load<int32_t>(entry);
        out->flags = 0;
        out->kind = VALUE_BOOL;
        return entry + 4;
    case VMType::Variable:
        *out = VM_TakeValue(entry);
        return entry + 16;
    case VMType::String:
        out->pRefString = VM_TakeString(entry);
        out->flags = 0;
        out->kind = VALUE_STRING;
        return entry + 8;
    case VMType::Undefined:
        SetUndefined(out);
        // An undefined operand takes no room on the stack, so the next entry starts at the same
        // address.
        return entry;
    default:
        return entry;
    }
}

uint8_t* DoAdd(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)
{
    if (VM_Mode(word) == 1 || VM_Mode(word) == 2)
    {
        // The script-object functions read the entries without a check of their own, so the size
        // is verified here. The typed way does this inside Binary.
        VM_Need(exec, sp,
                uint64_t(ParamSizeOnStack(VM_FirstType(word)) + ParamSizeOnStack(VM_SecondType(word))));
        return ObjectAdd(exec, word, sp);
    }
    return Binary(exec, word, sp, kAdd,
                  [&](const Operand& l, const Operand& r)
                  { return TypedArithmetic(exec, Arith::Add, l, r, kAdd); });
}

// Makes one handler per operator. Mode 1 selects the script-object way, except for Rem, which has
// none; the other modes are typed. The operator is a constant in each handler, and the lambda
// receives left before right although Binary decodes the right one first.
#define VM_ARITHMETIC(Name, op, errors)                                                                      \
    uint8_t* Name(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)                                        \
    {                                                                                                        \
        if (VM_Mode(word) == 1 && op != Arith::Rem)                                                          \
        {                                                                                                    \
            VM_Need(exec, sp,                                                                                \
                    uint64_t(ParamSizeOnStack(VM_FirstType(word)) + ParamSizeOnStack(VM_SecondType(word)))); \
            return ObjectArithmetic(exec, op, word, sp);                                                     \
        }                                                                                                    \
        return Binary(exec, word, sp, errors,                                                                \
                      [&](const Operand& l, const Operand& r)                                                \
                      { return TypedArithmetic(exec, op, l, r, errors); });                                  \
    }
VM_ARITHMETIC(DoSub, Arith::Sub, kSub)
VM_ARITHMETIC(DoMul, Arith::Mul, kMul)
VM_ARITHMETIC(DoDiv, Arith::Div, kDiv)
VM_ARITHMETIC(DoRem, Arith::Rem, kRem)
VM_ARITHMETIC(DoMod, Arith::Mod, kMod)
#undef VM_ARITHMETIC

#define VM_LOGIC(Name, op, errors)                                                                           \
    uint8_t* Name(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)                                        \
    {                                                                                                        \
        if (VM_Mode(word) != 0)                                                                              \
        {                                                                                                    \
            VM_Need(exec, sp,                                                                                \
                    uint64_t(ParamSizeOnStack(VM_FirstType(word)) + ParamSizeOnStack(VM_SecondType(word)))); \
            return ObjectLogic(exec, op, word, sp);                                                          \
        }                                                                                                    \
        return Binary(exec, word, sp, errors,                                                                \
                      [&](const Operand& l, const Operand& r)                                                \
                      { return TypedLogic(exec, op, word, l, r, errors); });                                 \
    }
VM_LOGIC(DoAnd, Logic::And, kAnd)
VM_LOGIC(DoOr, Logic::Or, kOr)
VM_LOGIC(DoXor, Logic::Xor, kXor)
VM_LOGIC(DoShl, Logic::Shl, kShl)
VM_LOGIC(DoShr, Logic::Shr, kShr)
#undef VM_LOGIC

// ---------------------------------------------------------------------------------------------
// Unary handlers
// ---------------------------------------------------------------------------------------------

namespace
{
// A string read as a number for negation or complement; false (errors raised) when it does not
// parse, and always for the string operand message.
bool StringAsNumber(VMExec* exec, const char* text, const char* handlerMessage, double& out)
{
    bool failed = false;
    // The output is written even when the text fails to parse, so callers must go by the return
    // value.
    out = ConvertStringToDouble(text, true, &failed);
    if (failed)
    {
        VMError(exec, "%s", handlerMessage);
        return false;
    }
    return true;
}

// Replaces the `bytes`-byte entry on top by a 16-byte real, growing the stack first when the
// entry is smaller.
uint8_t* ReplaceWithReal(VMExec* exec, uint8_t* sp, uint32_t bytes, double value)
{
    // The entry keeps its upper end. For 8 bytes another 8 are reserved and the real starts at sp
    // + 8 - 16 = sp - 8. Reserving may move the stack, so the old pointer must not be used
    // afterwards; callers take the returned one.
    if (bytes < 16) sp = VM_Reserve(exec, sp, 16 - bytes);
    RValue result;
    SetReal(&result, value);
    VM_StoreValue(sp + bytes - 16, result);
    return sp + bytes - 16;
}

double NegatedNumber(double value)
{
    const double negated = -value;
    // Negating a NaN flips its sign bit, so the result is replaced by the one fixed pattern.
    return std::isnan(negated) ? NaNValue() : negated;
}

// The reference errors an unset operand raises, by the operator's mode; a mode without one takes
// the operand as it lies on the stack (mode 0 always does).
struct UnsetErrors
{
    const char* mode1;
    const char* mode2;
    const char* higherModes;
};

// The operand of a unary operator: its type and size on the stack and the operator's mode. In a
// mode with an unset error it is also boxed as a value, which the operator releases; an unset one
// raised that error instead.
struct UnaryOperand
{
    uint32_t type, bytes, mode;
    RValue value;
    bool boxed = false, unset = false;
};

// The head every unary operator shares: the operand's type and size, the check that the stack
// holds it, and in the modes `errors` names the boxing and the unset check.
UnaryOperand UnaryHead(VMExec* exec, uint32_t word, uint8_t* sp, const UnsetErrors& errors)
{
    UnaryOperand op;
    op.type = VM_FirstType(word);
    op.bytes = uint32_t(ParamSizeOnStack(int32_t(op.type)));
    VM_Need(exec, sp, op.bytes);
    op.mode = VM_Mode(word);
    // Gives `value` a harmless content for the typed modes, which return without boxing anything.
    SetUndefined(&op.value);
    const char* unsetError = op.mode == 0   ? nullptr
                             : op.mode == 1 ? errors.mode1
                             : op.mode == 2 ? errors.mode2
                                            : errors.higherModes;
    if (!unsetError) return op;
    op.boxed = true;
    // This takes the entry, so from here on the reference lives in `op.value`. An operator that
    // sees `boxed` without `unset` has to free it on each of its paths.
    boxType(&op.value, op.type, sp);
    if (!IsUnset(op.value)) return op;
    op.unset = true;
    JSThrowReferenceError(unsetError);
    return op;
}
} // namespace

// Mode 1 is the script minus and mode 2 the script plus, which converts to a number and keeps the
// sign. Other modes negate the entry in place by its type, so a typed operand keeps its type; a
// string entry is the exception and becomes a real variable.
uint8_t* DoNeg(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)
{
    UnaryOperand op = UnaryHead(
        exec, word, sp,
        {"could not find lhs variable in unary-", "could not find lhs variable in unary - #2", nullptr});
    const uint32_t type = op.type, bytes = op.bytes, mode = op.mode;
    if (op.boxed)
    {
        if (op.unset) return sp;
        double number = 0;
        int status = 0;
        const bool ok = ToReal(op.value, number, "Unary - could not convert expr to a number", status);
        // Freed before the result of the conversion is looked at, so success and failure need one
        // release between them.
        FREE_RValue(&op.value);
        if (!ok) return sp;
        return ReplaceWithReal(exec, sp, bytes, mode == 1 ? NegatedNumber(number) : number);
    }
    switch (type)
    {
    case VMType::Double:
        VM_Store(sp, -VM_Load<double>(sp));
        return sp;
    case VMType::Int64:
        // Subtracting from zero in unsigned arithmetic lets the most negative number wrap to
        // itself instead of overflowing.
        VM_Store(sp, int64_t(0 - uint64_t(VM_Load<int64_t>(sp))));
        return sp;
    case VMType::Float:
        // Flips the sign bit in the stored pattern without converting the number: 1.5 is
        // 0x3FC00000 and becomes 0xBFC00000, which is -1.5.
        VM_Store(sp, VM_Load<uint32_t>(sp) ^ 0x80000000u);
        return sp;
    case VMType::Int32:
    case VMType::Bool:
        VM_Store(sp, int32_t(0u - uint32_t(VM_Load<int32_t>(sp))));
        return sp;
    case VMType::String:
    {
        RefString* text = VM_LoadString(sp);
        double number = 0;
        // The text is parsed before the string is taken. If it does not parse, the entry is still
        // live and unchanged when the handler returns.
        if (!StringAsNumber(exec, text && text->m_thing ? text->m_thing : "", STRING_USE("DoNeg"), number))
            return sp;
        // The text's number replaces the 8-byte string entry as a 16-byte real.
        VM_TakeString(sp);
        // The string may be dropped now because its number has been read and its entry is already
        // dead.
        if (text) text->dec();
        return ReplaceWithReal(exec, sp, 8, -number);
    }
    case VMType::Variable:
        break;
    default:
        return sp;
    }
    // A working copy that does not take the entry. The kinds that reach the store at the end are
    // plain numbers, so writing the copy back changes no reference count.
    RValue value = VM_LoadValue(sp);
    switch (KIND_RValue(&value))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        value.val = -value.val;
        break;
    case VALUE_INT32:
        value.v32 = int32_t(0u - uint32_t(value.v32));
        break;
    case VALUE_INT64:
        value.v64 = int64_t(0 - uint64_t(value.v64));
        break;
    case VALUE_STRING:
    {
        // A string held by a variable is refused even if its text parses; the attempt serves to
        // report a text that does not. A string entry, in contrast, is converted.
        double number = 0;
        if (!StringAsNumber(exec, RValue_Text(&value) ? RValue_Text(&value) : "", STRING_USE("DoNeg"),
                            number))
            return sp;
        VMError(exec, STRING_USE("DoNeg"));
        return sp;
    }
    case VALUE_PTR:
        VMError(exec, "%s", kNegSide.pointer);
        return sp;
    case VALUE_ARRAY:
        VMError(exec, "%s", kNegSide.array);
        return sp;
    case VALUE_UNDEFINED:
        VMError(exec, "%s", kNegSide.undefinedValue);
        return sp;
    default:
        VMError(exec, "%s", kNegSide.malformed);
        return sp;
    }
    VM_StoreValue(sp, value);
    return sp;
}

// Mode 1 is the script '!' and leaves a 4-byte truth value; mode 2 is the script '~' and leaves a
// real variable. In the typed way the operand type decides: a bool entry is inverted logically and
// the numbers are complemented bit by bit.
uint8_t* DoNot(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)
{
    UnaryOperand op = UnaryHead(
        exec, word, sp,
        {"could not find lhs variable in logical not", "could not find lhs variable in binary not", nullptr});
    const uint32_t type = op.type, bytes = op.bytes;
    if (op.boxed)
    {
        if (op.unset) return sp;
        if (op.mode == 1)
        {
            const bool truth = JS_ToBoolean(&op.value);
            FREE_RValue(&op.value);
            // The truth value sits at the upper end of the old entry: a 16-byte variable shrinks
            // to 4 bytes at sp + 12.
            VM_Store<int32_t>(sp + bytes - 4, truth ? 0 : 1);
            return sp + bytes - 4;
        }
        int32_t number = 0;
        const bool ok = ToInt32(op.value, number, "Unary ~ could not convert expr to a number");
        FREE_RValue(&op.value);
        if (!ok) return sp;
        // The complement is taken in 32 bits and then widened to a real: 5 gives -6.
        return ReplaceWithReal(exec, sp, bytes, ~number);
    }
    switch (type)
    {
    case VMType::Double:
        // The fraction is cut first, so 5.9 is complemented as 5 and gives -6.0. The float case
        // does the same through 32 bits.
        VM_Store(sp, double(~TruncToInt64(VM_Load<double>(sp))));
        return sp;
    case VMType::Float:
        VM_Store(sp, float(~TruncToInt32(VM_Load<float>(sp))));
        return sp;
    case VMType::Int32:
        VM_Store(sp, ~VM_Load<int32_t>(sp));
        return sp;
    case VMType::Int64:
        VM_Store(sp, ~VM_Load<int64_t>(sp));
        return sp;
    case VMType::Bool:
        // A complement of 1 would give -2, which still counts as true, so bool entries are
        // compared with zero instead.
        VM_Store<int32_t>(sp, VM_Load<int32_t>(sp) == 0 ? 1 : 0);
        return sp;
    case VMType::String:
    {
        RefString* text = VM_LoadString(sp);
        double number = 0;
        if (!StringAsNumber(exec, text && text->m_thing ? text->m_thing : "", STRING_USE("DoNot"), number))
            return sp;
        // The text's number replaces the 8-byte string entry as a 16-byte real.
        VM_TakeString(sp);
        if (text) text->dec();
        return ReplaceWithReal(exec, sp, 8, double(~TruncToInt64(number)));
    }
    case VMType::Variable:
        break;
    default:
        return sp;
    }
    RValue value = VM_LoadValue(sp);
    switch (KIND_RValue(&value))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        // The kind is kept and just the number changes, so the copy can be stored back over the
        // same 16 bytes.
        value.val = double(~TruncToInt64(value.val));
        break;
    case VALUE_INT32:
        value.v32 = ~value.v32;
        break;
    case VALUE_INT64:
        value.v64 = ~value.v64;
        break;
    case VALUE_STRING:
    {
        double number = 0;
        // As in DoNeg, a string variable ends in an error on both paths, with one more report when
        // the text does not parse.
        if (!StringAsNumber(exec, RValue_Text(&value) ? RValue_Text(&value) : "", STRING_USE("DoNot"),
                            number))
            return sp;
        VMError(exec, STRING_USE("DoNot"));
        return sp;
    }
    case VALUE_ARRAY:
        VMError(exec, "DoNot :: illegal array use");
        return sp;
    default:
        VMError(exec, "DoNot :: Malformed variable");
        return sp;
    }
    VM_StoreValue(sp, value);
    return sp;
}
#undef STRING_USE

// ---------------------------------------------------------------------------------------------
// Comparisons
// ---------------------------------------------------------------------------------------------

namespace
{
// Decodes one comparison operand (the comparison column of the kind table).
Operand DecodeCompared(VMExec* exec, uint8_t* at, uint32_t type, uint32_t code, const char* malformed)
{
    Operand op;
    op.bytes = uint32_t(ParamSizeOnStack(int32_t(type)));
    if (type != VMType::Variable)
    {
        // Decode uses these texts for refused variable kinds, which cannot occur here because
        // variables are handled below. They merely fill the parameter.
        const SideErrors none = {malformed, malformed, malformed, malformed};
        op = Decode(exec, at, type, none);
        // Makes the operand count as an integer, so that a bool beside an int32 or int64 takes the
        // exact integer path in TypedCompare.
        if (op.type == kBool) op.type = kInt32; // a bool entry compares as its number
        return op;
    }
    if (LoadScalarVariable(at, op)) return op;
    switch (op.kind)
    {
    case VALUE_OBJECT:
    case VALUE_PTR:
        // Objects and pointers compare by address, as 64-bit integers. Their `value` stays in the
        // operand, so Release still drops the reference after the comparison.
        op.type = kInt64;
        op.l = int64_t(reinterpret_cast<uintptr_t>(op.value.ptr));
        break;
    case VALUE_ARRAY:
        // Arrays can be tested for being the same array, but they have no order, so the other
        // codes raise an error and leave the operand refused.
        if (code != VMCompare::Equal && code != VMCompare::NotEqual)
        {
            VMError(exec, "illegal array use");
            break;
        }
        op.type = kInt64;
        op.l = int64_t(reinterpret_cast<uintptr_t>(op.value.pArray));
        break;
    case VALUE_UNDEFINED:
        op.type = kUndefined;
        break;
    default:
        VMError(exec, "%s", malformed);
        break;
    }
    return op;
}

// The comparison `code` of a difference `h` (reals) with the tolerance.
bool CompareDifference(uint32_t code, double h)
{
    // The difference of two equal infinities is NaN, which would fail each test below, so it is
    // counted as 0. The same holds for a difference that is NaN because an operand is.
    if (std::isnan(h)) h = 0; // infinities of one sign are equal
    // The tolerance is a global read at each comparison. If it were 0.01, a difference of 0.005
    // would be Equal, LessEqual and GreaterEqual, but neither Less nor Greater. The limits belong
    // to the equal side, so for each difference just one of Less, Equal and Greater holds.
    const double e = g_KSCMathEpsilon;
    switch (code)
    {
    case VMCompare::Less:
        return h < -e;
    case VMCompare::LessEqual:
        return h <= e;
    case VMCompare::Equal:
        return -e <= h && h <= e;
    case VMCompare::NotEqual:
        return !(-e <= h && h <= e);
    case VMCompare::GreaterEqual:
        return h >= -e;
    case VMCompare::Greater:
        return h > e;
    default:
        return false;
    }
}

// A string operand read against a partner of type `partner`: its number, or false when it does
// not parse (the error raised for codes 5 and 6).
bool StringNumber(const char* text, uint32_t partner, uint32_t code, double& real, int64_t& integer)
{
    const bool report = code == VMCompare::GreaterEqual || code == VMCompare::Greater;
    bool failed = false;
    // An integer partner has the text parsed as an int64, so large numbers are not rounded through
    // a double. The output that is not chosen keeps the caller's value.
    if (partner == kInt32 || partner == kInt64)
        integer = ConvertStringToInt64(text, report, &failed);
    else
        real = ConvertStringToDouble(text, report, &failed);
    return !failed;
}

// Handles undefined first, then two strings, then a string beside a number, and ends in a numeric
// difference. The string operand may be rewritten as a number on the way, which is why the
// operands are not const.
bool TypedCompare(uint32_t code, Operand& left, Operand& right)
{
    if (left.type == kUndefined || right.type == kUndefined)
    {
        // Two undefined values are equal, so Equal, LessEqual and GreaterEqual hold for them. With
        // one undefined side NotEqual alone is true.
        const bool both = left.type == kUndefined && right.type == kUndefined;
        if (code == VMCompare::Equal || code == VMCompare::LessEqual || code == VMCompare::GreaterEqual)
            return both;
        return code == VMCompare::NotEqual ? !both : false;
    }
    if (left.type == kString && right.type == kString)
    {
        // Strings compare byte by byte, without the tolerance and without regard to any language's
        // sorting rules. An upper-case letter comes before each lower-case one in ASCII.
        const int order = std::strcmp(left.Text(), right.Text());
        switch (code)
        {
        case VMCompare::Less:
            return order < 0;
        case VMCompare::LessEqual:
            return order <= 0;
        case VMCompare::Equal:
            return order == 0;
        case VMCompare::NotEqual:
            return order != 0;
        case VMCompare::GreaterEqual:
            return order >= 0;
        case VMCompare::Greater:
            return order > 0;
        default:
            return false;
        }
    }
    if (left.type == kString || right.type == kString)
    {
        Operand& text = left.type == kString ? left : right;
        const Operand& partner = left.type == kString ? right : left;
        double real = 0;
        int64_t integer = 0;
        if (!StringNumber(text.Text(), partner.type, code, real, integer))
        {
            // A text that is no number differs from each number. For Less and LessEqual it goes on
            // as 0, so "abc" < 5 is true and 5 < "abc" is false; the two greater comparisons are
            // false.
            if (code == VMCompare::Equal) return false;
            if (code == VMCompare::NotEqual) return true;
            if (code != VMCompare::Less && code != VMCompare::LessEqual) return false;
            real = 0;
            integer = 0;
        }
        // The type becomes numeric while `s`, `value` and the flags stay, so Release still finds
        // the string it has to drop.
        text.type = partner.IsInteger() ? kInt64 : kDouble;
        text.d = real;
        text.l = integer;
    }
    if (left.IsInteger() && right.IsInteger())
    {
        // The difference of two int64 values can need 65 bits, so it is formed in 128. Subtracting
        // before converting to double also keeps neighbours apart: 2^53 + 1 and 2^53 differ by 1,
        // although as doubles they would be equal.
        const __int128 h = __int128(left.l) - __int128(right.l);
        return CompareDifference(code, double(h));
    }
    return CompareDifference(code, left.Real() - right.Real());
}

// The script-object comparisons (codes 7 to 15).
bool ObjectCompare(VMExec*, uint32_t code, uint32_t word, uint8_t* sp, bool& failed)
{
    Boxed b(word, sp);
    // Separates "the comparison is false" from "an error was raised". The return value counts only
    // while this stays false.
    failed = false;
    auto unset = [&](const char* leftText, const char* rightText)
    {
        if (IsUnset(b.left))
        {
            JSThrowReferenceError(leftText);
            return true;
        }
        if (IsUnset(b.right))
        {
            JSThrowReferenceError(rightText);
            return true;
        }
        return false;
    };
    switch (code)
    {
    case VMCompare::JSLess:
    case VMCompare::JSGreater:
    case VMCompare::JSLessEqual:
    case VMCompare::JSGreaterEqual:
    {
        if (unset("could not find lhs variable on assignment", "could not find lhs variable on assignment"))
        {
            failed = true;
            return false;
        }
        RValue outcome;
        SetUndefined(&outcome);
        // One less-than test serves four operators. Less asks left < right and Greater asks right
        // < left; GreaterEqual and LessEqual are their negations, so 3 <= 3 is the negation of 3 <
        // 3. The last argument tells the test which of its arguments is to be converted first,
        // which keeps the left operand first even when the two are swapped.
        const bool leftFirst = code == VMCompare::JSLess || code == VMCompare::JSGreaterEqual;
        const int status = leftFirst
                               ? JS_Global_abstractRelationalComparison(&outcome, &b.left, &b.right, true)
                               : JS_Global_abstractRelationalComparison(&outcome, &b.right, &b.left, false);
        if (status == JS_STATUS_THROWING)
        {
            failed = true;
            return false;
        }
        // The undefined outcome means that a NaN took part. It must be caught before the negation
        // below, or LessEqual and GreaterEqual would turn it into true.
        if (KIND_RValue(&outcome) == VALUE_UNDEFINED) return false;
        const bool less = outcome.val != 0;
        return code == VMCompare::JSLess || code == VMCompare::JSGreater ? less : !less;
    }
    case VMCompare::In:
    {
        if (unset("could not find variable before 'in'", "could not find variable after 'in'"))
        {
            failed = true;
            return false;
        }
        // Checked before the left side is converted, so no script conversion runs when the right
        // side cannot have properties.
        if (KIND_RValue(&b.right) != VALUE_OBJECT || !b.right.pObj)
        {
            JSThrowTypeError("right-hand side of in operator must be an object");
            failed = true;
            return false;
        }
        RValue name;
        SetUndefined(&name);
        if (F_JS_ToString(&name, &b.left) != JS_STATUS_DONE)
        {
            FREE_RValue(&name);
            JSThrowTypeError("could not convert left-hand side of in operator to a string");
            failed = true;
            return false;
        }
        const char* text = RValue_Text(&name);
        const bool has = JS_HasProperty(b.right.pObj, text ? text : "");
        FREE_RValue(&name);
        return has;
    }
    case VMCompare::JSEqual:
    case VMCompare::JSNotEqual:
    {
        if (unset("could not find variable before comparison", "could not find variable after comparison"))
        {
            failed = true;
            return false;
        }
        RValue outcome;
        SetUndefined(&outcome);
        const int status = JS_Global_abstractEqualityComparison(&outcome, &b.left, &b.right);
        if (status == JS_STATUS_THROWING)
        {
            failed = true;
            return false;
        }
        const bool equal = outcome.val != 0;
        return code == VMCompare::JSEqual ? equal : !equal;
    }
    default:
    {
        if (unset("could not find variable before '==='/'!=='", "could not find variable after '==='/'!=='"))
        {
            failed = true;
            return false;
        }
        // Strict equality converts nothing, so there is no thrown status to check and the answer
        // comes back directly.
        const bool equal = JS_Global_abstractStrictEqualityComparison(&b.left, &b.right);
        return code == VMCompare::StrictEqual ? equal : !equal;
    }
    }
}
} // namespace

// Pushes a truth value for the comparison that the mode names. Codes from JSLess upward use the
// script rules, where Boxed takes the operands; the lower ones decode in place and must take and
// release them here.
uint8_t* DoSet(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)
{
    const uint32_t code = VM_Mode(word);
    const uint32_t rightType = VM_FirstType(word), leftType = VM_SecondType(word);
    const uint32_t consumed =
        uint32_t(ParamSizeOnStack(int32_t(rightType)) + ParamSizeOnStack(int32_t(leftType)));
    VM_Need(exec, sp, consumed);
    bool truth = false;
    if (code >= VMCompare::JSLess)
    {
        bool failed = false;
        truth = ObjectCompare(exec, code, word, sp, failed);
        if (failed) return sp;
    }
    else
    {
        Operand right = DecodeCompared(exec, sp, rightType, code, "DoSet :1: Malformed variable");
        if (right.type == kBad) return sp;
        Operand left = DecodeCompared(exec, sp + right.bytes, leftType, code, "DoSet :2: Malformed variable");
        if (left.type == kBad) return sp;
        // Code 0 names no comparison: the operands are consumed and the result is false.
        if (code != 0) truth = TypedCompare(code, left, right);
        // A string that failed to parse is reported inside TypedCompare, which still returns an
        // answer. With errors suppressed control comes back here, and the answer is dropped before
        // the operands are consumed.
        if (Code_Error_Occured && g_fSuppressErrors) return sp; // the operands stay
        Take(right);
        Take(left);
        Release(right);
        Release(left);
    }
    // Two doubles take 16 bytes, so the 4-byte truth value lands at sp + 12 and the upper end
    // stays where it was.
    VM_Store<int32_t>(sp + consumed - 4, truth ? 1 : 0);
    return sp + consumed - 4;
}

// ---------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------

namespace
{
std::string Printed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
} // namespace

uint8_t* DoConvIntToVariable(uint32_t, uint8_t* sp, uint8_t*, VMExec* exec)
{
    VM_Need(exec, sp, 4);
    // The int32 needs 12 more bytes to become a 16-byte variable. The stack may move, so the
    // number is read through the new pointer, and before the store, whose target covers it.
    sp = VM_Reserve(exec, sp, 12);
    RValue value;
    SetReal(&value, VM_Load<int32_t>(sp));
    VM_StoreValue(sp - 12, value);
    return sp - 12;
}

// The first type of the word is the source and the second the target. Nonzero modes follow the
// script rules and ignore the target. In mode 0 the source is normalised, the stack is enlarged if
// the target is wider, and the entry is taken and released after its conversion has succeeded.
uint8_t* DoConv(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)
{
    const char* unsetError = "could not find lhs variable on conv";
    // The same text for each mode means that any mode other than 0 boxes the operand, unlike in
    // DoNeg and DoNot.
    UnaryOperand op = UnaryHead(exec, word, sp, {unsetError, unsetError, unsetError});
    const uint32_t sourceType = op.type, target = VM_SecondType(word), bytes = op.bytes, mode = op.mode;
    uint8_t* end = sp + bytes;
    if (op.boxed)
    {
        if (op.unset) return sp;
        // Odd modes convert to a truth value, the remaining nonzero ones to a number.
        if (mode & 1)
        {
            const bool truth = JS_ToBoolean(&op.value);
            FREE_RValue(&op.value);
            VM_Store<int32_t>(end - 4, truth ? 1 : 0);
            return end - 4;
        }
        double number = 0;
        int status = 0;
        const bool ok = ToReal(op.value, number, "DoConv - could not convert expr to a number", status);
        FREE_RValue(&op.value);
        if (!ok) return sp;
        return ReplaceWithReal(exec, sp, bytes, number);
    }

    // The source, a variable normalised by the conversion column of the kind table.
    Operand source;
    source.bytes = bytes;
    if (sourceType == VMType::Variable)
    {
        if (!LoadScalarVariable(sp, source))
        {
            switch (source.kind)
            {
            case VALUE_OBJECT:
                source.type = kInt64;
                // An object converts as an integer made from its address, so the number targets
                // and the string target need no object case of their own.
                source.l = AddressNumber(int64_t(reinterpret_cast<uintptr_t>(source.value.pObj)));
                break;
            case VALUE_PTR:
                VMError(exec, "DoConv :1: illegal pointer use");
                return sp;
            case VALUE_ARRAY:
                VMError(exec, "DoConv :1: illegal array use");
                return sp;
            case VALUE_UNDEFINED:
            case VALUE_NULL:
                // Undefined and null have a truth value, false, but no number or text, so each
                // target except bool refuses them.
                if (target != VMType::Bool)
                {
                    VMError(exec, "DoConv :1: illegal undefined/null use");
                    return sp;
                }
                source.type = kUndefined;
                break;
            case VALUE_UNSET:
                VMError(exec, "DoConv :1: Could not find variable");
                return sp;
            default:
                VMError(exec, "DoConv :1: Malformed variable");
                return sp;
            }
        }
    }
    else
    {
        const SideErrors none = {"DoConv :: Execution Error", "DoConv :: Execution Error",
                                 "DoConv :: Execution Error", "DoConv :: Execution Error"};
        source = Decode(exec, sp, sourceType, none);
        // Variables went the other way, so a refusal here means an unknown source type, for which
        // Decode raised nothing.
        if (source.type == kBad)
        {
            VMError(exec, "DoConv :: Execution Error");
            return sp;
        }
    }

    const uint32_t targetBytes = uint32_t(ParamSizeOnStack(int32_t(target)));
    if (targetBytes == 0 || target > VMType::String)
    {
        VMError(exec, "DoConv :: Execution Error");
        return sp;
    }
    // An int32 turned into a double needs 4 more bytes. This comes before the conversion so that
    // `out` can be computed once; the pointers derived from the old stack position are then
    // renewed, or Take would mark the wrong place.
    if (targetBytes > bytes)
    {
        sp = VM_Reserve(exec, sp, targetBytes - bytes);
        end = sp + bytes;
        source.at = sp; // the stack may have moved
    }
    // Source and target share their upper end: a 16-byte variable turned into an int32 leaves its
    // result at sp + 12.
    uint8_t* out = end - targetBytes;
    bool failed = false;
    switch (target)
    {
    case VMType::Double:
    case VMType::Float:
    {
        double number = 0;
        switch (source.type)
        {
        case kDouble:
        case kFloat:
            number = source.d;
            break;
        case kInt32:
        case kInt64:
            number = double(source.l);
            break;
        case kBool:
            number = source.l != 0 ? 1 : 0;
            break;
        case kString:
            number = ConvertStringToDouble(source.Text(), true, &failed);
            // Returning before Take leaves the string entry live, so it still owns its reference.
            if (failed) return sp;
            break;
        default:
            VMError(exec, "DoConv :: Execution Error");
            return sp;
        }
        // The target overlaps the source entry, so the entry is marked dead and its reference
        // dropped before the result is written. The number no longer depends on it.
        Take(source);
        Release(source);
        if (target == VMType::Double)
            VM_Store(out, number);
        else
            VM_Store(out, ToFloat(number));
        return out;
    }
    case VMType::Int32:
    case VMType::Int64:
    {
        int64_t number = 0;
        switch (source.type)
        {
        case kDouble:
        case kFloat:
            // Reals are truncated in the width of the target. Integers skip this and are cut to
            // their low 32 bits at the store, so 4294967297 becomes 1.
            number = target == VMType::Int32 ? TruncToInt32(source.d) : TruncToInt64(source.d);
            break;
        case kInt32:
        case kInt64:
            number = source.l;
            break;
        case kBool:
            number = source.l != 0 ? 1 : 0;
            break;
        case kString:
            number = ConvertStringToInt64(source.Text(), true, &failed);
            if (failed) return sp;
            break;
        default:
            VMError(exec, "DoConv :: Execution Error");
            return sp;
        }
        Take(source);
        Release(source);
        if (target == VMType::Int32)
            VM_Store(out, int32_t(uint32_t(uint64_t(number))));
        else
            VM_Store(out, number);
        return out;
    }
    case VMType::Bool:
    {
        bool truth = false;
        switch (source.type)
        {
        case kDouble:
        case kFloat:
            // A real is true above one half: 0.5 and each negative number are false, 0.6 is true.
            // The integers below follow the same idea with anything above 0.
            truth = source.d > 0.5;
            break;
        case kInt32:
        case kInt64:
            truth = source.l > 0;
            break;
        case kBool:
            truth = source.l != 0;
            break;
        case kString:
            truth = ConvertStringToBool(source.Text(), true, &failed);
            // An unreadable text counts as false and the conversion goes on, unlike the number
            // targets, which keep the operand and stop.
            if (failed) truth = false;
            break;
        case kUndefined:
            truth = false;
            break;
        default:
            VMError(exec, "DoConv :: Execution Error");
            return sp;
        }
        Take(source);
        Release(source);
        VM_Store<int32_t>(out, truth ? 1 : 0);
        return out;
    }
    case VMType::Variable:
    {
        RValue value;
        switch (source.type)
        {
        case kDouble:
        case kFloat:
            SetReal(&value, source.d);
            break;
        case kInt32:
            // An int32 becomes a real inside a variable while an int64 keeps its kind, as a double
            // could not hold each of its values.
            SetReal(&value, double(source.l));
            break;
        case kInt64:
            SetInt64(&value, source.l);
            break;
        case kBool:
            SetBool(&value, source.l != 0);
            break;
        case kString:
            value.pRefString = source.s; // takes over the entry's reference
            value.flags = 0;
            value.kind = VALUE_STRING;
            source.s = nullptr;
            // Both this and the null string are needed: as a variable, Release would free the
            // string through `value`, and as a string entry through `s`. With both cleared, the
            // reference moves to the new value untouched.
            source.variable = false;
            break;
        default:
            VMError(exec, "DoConv :: Execution Error");
            return sp;
        }
        Take(source);
        Release(source);
        VM_StoreValue(out, value);
        return out;
    }
    default: // string
    {
        std::string text;
        switch (source.type)
        {
        case kString:
            if (source.variable)
            {
                // A variable holding a string becomes a string entry taking over its reference.
                Take(source);
                // The reference moves from the 16-byte variable to the 8-byte string entry at its
                // upper end, so there is no Release on this path.
                VM_Store(out, source.s);
                return out;
            }
            // A string entry converted to a string is already in its final form and stays as it
            // is.
            return sp;
        case kDouble:
        case kFloat:
            // This format prints up to six significant digits: 0.5 gives "0.5" and 1234567.0 gives
            // "1.23457e+06". A bool variable also comes here as a double and prints as "1" or "0",
            // not as a word.
            text = Printed("%g", source.d);
            break;
        case kInt32:
            text = std::to_string(int32_t(source.l));
            break;
        case kInt64:
            text = std::to_string(source.l);
            break;
        case kBool:
            text = source.l != 0 ? "true" : "false";
            break;
        default:
            VMError(exec, "DoConv :: Execution Error");
            return sp;
        }
        Take(source);
        Release(source);
        // The new string starts with a reference that belongs to the entry. The old entry was
        // released just before, as the text is a separate copy.
        VM_Store(out, new RefString(text.c_str()));
        return out;
    }
    }
}
