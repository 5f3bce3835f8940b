// The typed argument readers every built-in reads its arguments with.
#include <cmath>
#include <cstring>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/NumberText.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/RValue.h"
#include "Files/Code/VM.h"

namespace
{
// Gives messages a name even when g_pFunction is null.
const char* FunctionName()
{
    return g_pFunction ? g_pFunction->name : "unknown";
}

// The kind named in a reader's message; kinds outside 1-14 are "unknown".
const char* ArgumentKindName(const RValue* value)
{
    uint32_t kind = KIND_RValue(value);
    if (kind < VALUE_STRING || kind > VALUE_ITERATOR) return "unknown";
    return KindName(value);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsNumericString(const RValue* value)
{
    // Looks at the first character alone: "12abc" passes, while "-5", ".5" and an empty text do
    // not.
    const char* text = RValue_Text(value);
    return text && IsDigit(text[0]);
}

// The number of a numeric string or an object; the caller frees it.
RValue Converted(const RValue* value, bool hexAsInt64)
{
    RValue number;
    // Gives the result a valid kind before RValue_ToNumber is handed its address.
    SetUndefined(&number);
    RValue_ToNumber(&number, value, hexAsInt64);
    return number;
}

bool IsFailedNumber(const RValue& number)
{
    // Compares bits because a NaN is unequal even to itself. Another NaN pattern does not count as
    // a failed conversion.
    return KIND_RValue(&number) == VALUE_REAL && static_cast<uint64_t>(number.v64) == NUMBER_TEXT_NAN_BITS;
}

// Frees a converted number when the reader leaves, also by an error.
struct ScopedValue
{
    RValue value;
    ~ScopedValue() { FREE_RValue(&value); }
};

// Plain number kinds are read directly. A numeric string or an object is converted first, and the
// reader then calls itself on the result, so the range rules are the same for both. `index` counts
// from 0 and messages show it from 1.
int32_t ReadInt32(const RValue* value, int index)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        return static_cast<int32_t>(TruncToInt64(value->val));
    case VALUE_INT32:
        return value->v32;
    case VALUE_INT64:
        // Keeps the low 32 bits rather than clamping: 4294967297 reads as 1.
        return static_cast<int32_t>(value->v64);
    case VALUE_STRING:
    case VALUE_OBJECT:
    {
        bool isString = KIND_RValue(value) == VALUE_STRING;
        // Leaves the switch for the type error at the end, so "abc" is reported as a wrong type
        // and not as a failed conversion.
        if (isString && !IsNumericString(value)) break;
        ScopedValue number{Converted(value, false)};
        if (IsFailedNumber(number.value))
        {
            if (isString)
                QXError(
                    "%s argument %d unable to convert to integer from provided string (%s), result is nan",
                    FunctionName(), index + 1, RValue_Text(value));
            else
                QXError("%s argument %d unable to convert to integer, result is nan", FunctionName(),
                        index + 1);
            // What the caller gets when QXError returns, as it can while errors are suppressed.
            return 0;
        }
        return ReadInt32(&number.value, index);
    }
    default:
        break;
    }
    QXError("%s argument %d incorrect type (%s) expecting a Number (QXGI32)", FunctionName(), index + 1,
            ArgumentKindName(value));
    return 0;
}

uint32_t ReadUint32(const RValue* value, int index)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        // Negative reals wrap through the signed type, so -1.0 becomes 4294967295. Others take the
        // 64-bit path below, since 3000000000.0 fits a uint32_t but not an int32_t.
        if (value->val < 0) return static_cast<uint32_t>(TruncToInt32(value->val));
        return static_cast<uint32_t>(TruncToInt64(value->val));
    case VALUE_INT32:
        return static_cast<uint32_t>(value->v32);
    case VALUE_INT64:
        return static_cast<uint32_t>(value->v64);
    case VALUE_STRING:
    case VALUE_OBJECT:
    {
        if (KIND_RValue(value) == VALUE_STRING && !IsNumericString(value)) break;
        ScopedValue number{Converted(value, false)};
        return ReadUint32(&number.value, index);
    }
    default:
        break;
    }
    QXError("%s argument %d incorrect type (%s) expecting a Number (QXGU32)", FunctionName(), index + 1,
            ArgumentKindName(value));
    return 0;
}

int64_t ReadInt64(const RValue* value, int index)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        return TruncToInt64(value->val);
    case VALUE_INT32:
        return value->v32;
    case VALUE_INT64:
        return value->v64;
    case VALUE_STRING:
    case VALUE_OBJECT:
    {
        if (KIND_RValue(value) == VALUE_STRING && !IsNumericString(value)) break;
        // Passes true for hexAsInt64, unlike the other readers here. An int64 result is then
        // returned whole from v64, without passing through a double, which is exact for all
        // integers only up to 2^53.
        ScopedValue number{Converted(value, true)};
        return ReadInt64(&number.value, index);
    }
    default:
        break;
    }
    QXError("%s argument %d incorrect type (%s) expecting a Number", FunctionName(), index + 1,
            ArgumentKindName(value));
    return 0;
}

double ReadReal(const RValue* value, int index)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->val;
    case VALUE_INT32:
        return value->v32;
    case VALUE_INT64:
        // Large values round: 9007199254740993 becomes 9007199254740992.
        return static_cast<double>(value->v64);
    case VALUE_STRING:
    case VALUE_OBJECT:
    {
        if (KIND_RValue(value) == VALUE_STRING && !IsNumericString(value)) break;
        ScopedValue number{Converted(value, false)};
        return ReadReal(&number.value, index);
    }
    default:
        break;
    }
    QXError("%s argument %d incorrect type (%s) expecting a Number (QXGR)", FunctionName(), index + 1,
            ArgumentKindName(value));
    return 0.0;
}

// QXGetFloat also takes "-" followed by a digit as a numeric text.
bool IsFloatText(const RValue* value)
{
    const char* text = RValue_Text(value);
    if (!text) return false;
    // text[1] is read only after a '-', so a lone "-" stops at its NUL. "-5" is accepted here but
    // is a type error for ReadReal; "-.5" is refused by both.
    return IsDigit(text[0]) || (text[0] == '-' && IsDigit(text[1]));
}

float ReadFloat(const RValue* value, int index)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        return static_cast<float>(value->val);
    case VALUE_INT32:
        // A float has 24 bits of precision, so 16777217 reads as 16777216.
        return static_cast<float>(value->v32);
    case VALUE_INT64:
        return static_cast<float>(value->v64);
    case VALUE_STRING:
    case VALUE_OBJECT:
    {
        if (KIND_RValue(value) == VALUE_STRING && !IsFloatText(value)) break;
        ScopedValue number{Converted(value, false)};
        return ReadFloat(&number.value, index);
    }
    default:
        break;
    }
    QXError("%s argument %d incorrect type (%s) expecting a Number (QXGF)", FunctionName(), index + 1,
            ArgumentKindName(value));
    return 0.0f;
}
// Strings are not converted, so even "1" is a type error. Undefined reads as false without an
// error, and an object is judged by its pointer alone.
bool ReadBool(const RValue* value, int index)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
        // 0.5 and every negative number are false, 0.51 is true. Writing this as value > 0.5 would
        // turn a NaN into false.
        return !(value->val <= 0.5); // a NaN counts as true
    case VALUE_BOOL:
        // A bool has its own rule: any non-zero payload is true, even 0.3 or -1, and a NaN is
        // false.
        return value->val != 0.0 && !std::isnan(value->val);
    case VALUE_INT32:
        return value->v32 > 0;
    case VALUE_INT64:
        return value->v64 > 0;
    case VALUE_OBJECT:
        return value->pObj != nullptr;
    case VALUE_UNDEFINED:
        return false;
    default:
        QXError("%s argument %d incorrect type (%s) expecting a Boolean (QXGB)", FunctionName(), index + 1,
                ArgumentKindName(value));
        return false;
    }
}

// Converts nothing: an int64 is refused here, though ReadPtrOrInt takes one.
void* ReadPtr(const RValue* value, int index)
{
    if (KIND_RValue(value) == VALUE_PTR) return value->ptr;
    QXError("%s argument %d incorrect type (%s) expecting a Pointer", FunctionName(), index + 1,
            KIND_RValue(value) == VALUE_REAL ? "number" : ArgumentKindName(value));
    return nullptr;
}

// Bools, strings and objects are refused, and the error result is -1, not the 0 of the other
// integer readers.
int64_t ReadPtrOrInt(const RValue* value, int index)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
        return TruncToInt64(value->val);
    case VALUE_PTR:
    case VALUE_INT64:
        return value->v64;
    case VALUE_INT32:
        return value->v32;
    default:
        QXError("%s argument %d incorrect type (%s) expecting a Number or Pointer", FunctionName(), index + 1,
                ArgumentKindName(value));
        return -1;
    }
}

// The result is borrowed. For a string it is the value's own text, so it must not outlive or be
// written through; for numbers, bools and objects it is a scratch copy from NurseryAlloc. The
// caller frees neither.
const char* ReadString(const RValue* value, int index)
{
    switch (KIND_RValue(value))
    {
    case VALUE_STRING:
    {
        const char* text = RValue_Text(value);
        if (!text) return "";
        // Charges the string's stored size to the VM's text work count; the converted kinds below
        // do not pass here.
        VM_CountTextWork(size_t(value->pRefString->m_size));
        return text;
    }
    case VALUE_REAL:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    {
        // The text form goes into a temporary block first; the scratch copy reserves the block's
        // whole capacity.
        struct TemporaryBlock
        {
            char* start = static_cast<char*>(QXAlloc(16));
            ~TemporaryBlock() { QXFree(start); }
        } block;
        block.start[0] = '\0';
        char* position = block.start;
        int capacity = 16;
        // Takes the addresses of the cursor, block and capacity, so all three are read again
        // afterwards, and the destructor frees whichever block is current.
        STRING_RValue(&position, &block.start, &capacity, value);
        char* copy = NurseryAlloc(capacity);
        // The cursor stands at the end of the text, and the extra byte is the NUL: a 3-character
        // text copies 4 bytes.
        std::memcpy(copy, block.start, static_cast<size_t>(position - block.start) + 1);
        return copy;
    }
    default:
        QXError("%s argument %d incorrect type (%s) expecting a String (QXGS)", FunctionName(), index + 1,
                ArgumentKindName(value));
        return "";
    }
}

// What an argument the call did not give reads as.
const RValue kMissingArgument = []
{
    RValue value{};
    SetUndefined(&value);
    return value;
}();
} // namespace

// This and the other QXGet readers index `args` with no count to check against, so the caller must
// know that the argument exists. ArgumentView covers calls that may give fewer.
int32_t QXGetInt32(const RValue* args, int index)
{
    return ReadInt32(&args[index], index);
}

uint32_t QXGetUint32(const RValue* args, int index)
{
    return ReadUint32(&args[index], index);
}

int64_t QXGetInt64(const RValue* args, int index)
{
    return ReadInt64(&args[index], index);
}

double QXGetReal(const RValue* args, int index)
{
    return ReadReal(&args[index], index);
}

double QXGetRealNoErr(const RValue* args, int index)
{
    // The flags are put back on every way out (an object's conversion may run script code). The
    // suppression is the conversion's own: script code it runs raises as usual.
    struct Flags
    {
        bool suppressed = g_fSuppressErrors;
        bool conversion = g_fConversionSuppressesErrors;
        bool occurred = Code_Error_Occured;
        ~Flags()
        {
            g_fSuppressErrors = suppressed;
            g_fConversionSuppressesErrors = conversion;
            Code_Error_Occured = occurred;
        }
    } saved;
    g_fSuppressErrors = true;
    g_fConversionSuppressesErrors = true;
    // Cleared so that an error flagged before this call is not taken for a failure of this read.
    // The saved flag comes back on leaving.
    Code_Error_Occured = false;
    const double value = ReadReal(&args[index], index);
    // The result is worked out before `saved` is destroyed, so it still sees this read's flag and
    // not the restored one.
    return Code_Error_Occured ? 0.0 : value;
}

float QXGetFloat(const RValue* args, int index)
{
    return ReadFloat(&args[index], index);
}

bool QXGetBool(const RValue* args, int index)
{
    return ReadBool(&args[index], index);
}

void* QXGetPtr(const RValue* args, int index)
{
    return ReadPtr(&args[index], index);
}

int64_t QXGetPtrOrInt(const RValue* args, int index)
{
    return ReadPtrOrInt(&args[index], index);
}

const char* QXGetString(const RValue* args, int index)
{
    return ReadString(&args[index], index);
}

// An index the call did not fill gives the shared undefined value instead of reading past the
// arguments. What follows depends on the reader: Bool returns false quietly, while Int32, Real and
// String raise their type error.
const RValue& ArgumentView::operator[](int index) const
{
    return Has(index) ? m_args[index] : kMissingArgument;
}

int32_t ArgumentView::Int32(int index) const
{
    return ReadInt32(&(*this)[index], index);
}

uint32_t ArgumentView::Uint32(int index) const
{
    return ReadUint32(&(*this)[index], index);
}

int64_t ArgumentView::Int64(int index) const
{
    return ReadInt64(&(*this)[index], index);
}

double ArgumentView::Real(int index) const
{
    return ReadReal(&(*this)[index], index);
}

float ArgumentView::Float(int index) const
{
    return ReadFloat(&(*this)[index], index);
}

bool ArgumentView::Bool(int index) const
{
    return ReadBool(&(*this)[index], index);
}

void* ArgumentView::Ptr(int index) const
{
    return ReadPtr(&(*this)[index], index);
}

// A missing argument is a type error here and yields -1 if the error returns.
int64_t ArgumentView::PtrOrInt(int index) const
{
    return ReadPtrOrInt(&(*this)[index], index);
}

// A missing argument is a type error, not a silent empty text. The returned pointer is borrowed
// just as with QXGetString.
const char* ArgumentView::String(int index) const
{
    return ReadString(&(*this)[index], index);
}
