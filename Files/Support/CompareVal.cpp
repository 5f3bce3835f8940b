/*
 * Orders two script values by the pair of their kinds, and writes and reads such values as records
 * on a stream. The comparison picks a helper for each pair it has a rule for, and its last lines
 * answer for the rest; epsilon comes in as an argument, so the stored container epsilon counts
 * only when a caller passes it. Records start with the kind, which tells the reader what payload
 * follows, so the current reader must consume just what the writer put out. Arrays recurse on both
 * sides under one depth limit, and a refused read travels up as false to the entry point, which
 * releases the partial value.
 */
#include "Files/Support/CompareVal.h"

#include <cmath>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/GCThread.h"
#include "Files/Instance/Array.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"

namespace
{
template <typename T> int32_t Order(T a, T b)
{
    // Compares instead of subtracting, because a difference can overflow: INT32_MIN against 1 has
    // no int32 difference but correctly gives -1 here.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The sign of a difference; NaN and magnitudes within `epsilon` count as equal.
int32_t SignWithin(double difference, double epsilon)
{
    // NaN needs its own test: it fails both the epsilon test and the test for greater than zero,
    // so without it NaN would come out as -1.
    if (std::isnan(difference) || std::fabs(difference) <= epsilon) return 0;
    return difference > 0 ? 1 : -1;
}

// A real against an int32, in single precision as the operators have always compared them.
int32_t SinglePrecision(double a, double b, double epsilon)
{
    // Rounding to float merges large neighbours: int32 16777217 and real 16777216 both become
    // 16777216, so they compare as equal.
    float difference = ToFloat(a) - ToFloat(b);
    if (std::isnan(difference) || std::fabs(static_cast<double>(difference)) <= epsilon) return 0;
    return difference > 0 ? 1 : -1;
}

bool IsNumber(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// A real against a converted string: exact, no epsilon. A text that does not convert gives 1.
int32_t RealAgainstText(double real, const RValue* text, bool realFirst, bool raiseErrors)
{
    bool failed;
    double number = ConvertStringToDouble(RValue_Text(text), raiseErrors, &failed);
    // The 1 does not depend on which operand is the text, so swapping the operands does not flip
    // the sign after a failed conversion.
    if (failed) return 1;
    double difference = realFirst ? real - number : number - real;
    if (difference == 0 || std::isnan(difference)) return 0;
    return difference > 0 ? 1 : -1;
}

// An integer kind against a string converted to a 64-bit integer; an int32 compares the low
// 32 bits. A text that does not convert gives 1.
int32_t IntegerAgainstText(const RValue* integer, const RValue* text, bool integerFirst, bool raiseErrors)
{
    bool failed;
    int64_t number = ConvertStringToInt64(RValue_Text(text), raiseErrors, &failed);
    if (failed) return 1;
    if (KIND_RValue(integer) == VALUE_INT32)
    {
        // A text that converts to 4294967297 leaves 1 in the low 32 bits and so equals the int32
        // 1, while against an int64 1 it is greater.
        int32_t low = static_cast<int32_t>(static_cast<uint32_t>(number));
        return integerFirst ? Order(integer->v32, low) : Order(low, integer->v32);
    }
    return integerFirst ? Order(integer->v64, number) : Order(number, integer->v64);
}

// A bool (its double truncated to 32 bits) against a string converted to a bool.
int32_t BoolAgainstText(double flag, const RValue* text, bool boolFirst, bool raiseErrors)
{
    bool failed;
    bool converted = ConvertStringToBool(RValue_Text(text), raiseErrors, &failed);
    if (failed) return 1;
    // Truncation drops the fraction, so a flag of 0.9 becomes 0 and equals a text that converts to
    // false.
    int32_t truncated = TruncToInt32(flag);
    int32_t other = converted ? 1 : 0;
    return boolFirst ? Order(truncated, other) : Order(other, truncated);
}

int32_t TextAgainstText(const RValue* a, const RValue* b)
{
    const char* ta = RValue_Text(a);
    const char* tb = RValue_Text(b);
    if (ta == tb) return 0; // one shared text (or none on either side)
    if (ta && tb)
    {
        // strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1. The order
        // is by byte value, not by language rules.
        int difference = std::strcmp(ta, tb);
        return difference > 0 ? 1 : (difference < 0 ? -1 : 0);
    }
    // One has no text: greater whenever the other is not empty, whichever side it is on.
    const char* other = ta ? ta : tb;
    return (other && *other) ? 1 : 0;
}

int32_t ArrayAgainstNumberOrObject(bool raiseErrors)
{
    if (raiseErrors) QXError("Illegal array use");
    return 1;
}

// Identity of two pointers; the lower address counts as the greater.
int32_t Identity(const void* a, const void* b)
{
    if (a == b) return 0;
    return a < b ? 1 : -1;
}
} // namespace

int32_t QXCompareVal(const RValue* a, const RValue* b, double epsilon, bool raiseErrors)
{
    uint32_t ka = KIND_RValue(a);
    uint32_t kb = KIND_RValue(b);

    bool aReal = ka == VALUE_REAL || ka == VALUE_BOOL;
    bool bReal = kb == VALUE_REAL || kb == VALUE_BOOL;
    // Both kinds keep their number in val and share this epsilon comparison. It must come before
    // the switch, which has no case for these pairs and would send them to the fixed answer at the
    // end.
    if (aReal && bReal)
    {
        double difference = a->val - b->val;
        if (std::isnan(difference) && std::isinf(a->val) && std::isinf(b->val)) difference = 0;
        return SignWithin(difference, epsilon);
    }

    // A pair without a rule here breaks out to the checks below the switch. A string against an
    // array, for example, passes both number tests and ends at the final answer, 1.
    switch (ka)
    {
    case VALUE_REAL:
        if (kb == VALUE_INT32) return SinglePrecision(a->val, b->v32, epsilon);
        // The int64 is rounded to double first, so above 2^53 neighbours can merge:
        // 9007199254740993 equals the real 9007199254740992 even with an epsilon of 0.
        if (kb == VALUE_INT64) return SignWithin(a->val - static_cast<double>(b->v64), epsilon);
        if (kb == VALUE_STRING) return RealAgainstText(a->val, b, true, raiseErrors);
        break;
    case VALUE_INT32:
        if (kb == VALUE_REAL) return SinglePrecision(a->v32, b->val, epsilon);
        if (kb == VALUE_INT32) return Order(a->v32, b->v32);
        // The template argument is spelled out because the operands differ in type; widening the
        // int32 loses nothing. Pairs of integers, and integers against bools, ignore epsilon.
        if (kb == VALUE_INT64) return Order<int64_t>(a->v32, b->v64);
        if (kb == VALUE_BOOL) return Order(a->v32, TruncToInt32(b->val));
        if (kb == VALUE_STRING) return IntegerAgainstText(a, b, true, raiseErrors);
        break;
    case VALUE_INT64:
        if (kb == VALUE_REAL) return SignWithin(static_cast<double>(a->v64) - b->val, epsilon);
        if (kb == VALUE_INT32) return Order<int64_t>(a->v64, b->v32);
        if (kb == VALUE_INT64) return Order(a->v64, b->v64);
        if (kb == VALUE_BOOL) return Order(a->v64, TruncToInt64(b->val));
        if (kb == VALUE_STRING) return IntegerAgainstText(a, b, true, raiseErrors);
        break;
    case VALUE_BOOL:
        if (kb == VALUE_INT32) return Order(TruncToInt32(a->val), b->v32);
        if (kb == VALUE_INT64) return Order(TruncToInt64(a->val), b->v64);
        if (kb == VALUE_STRING) return BoolAgainstText(a->val, b, true, raiseErrors);
        break;
    case VALUE_STRING:
        // The helper takes the real first, so the operands are swapped and false restores the
        // order: text "5" against real 3 gives 5 - 3 and thus 1.
        if (kb == VALUE_REAL) return RealAgainstText(b->val, a, false, raiseErrors);
        if (kb == VALUE_STRING) return TextAgainstText(a, b);
        if (kb == VALUE_INT32 || kb == VALUE_INT64) return IntegerAgainstText(b, a, false, raiseErrors);
        if (kb == VALUE_BOOL) return BoolAgainstText(b->val, a, false, raiseErrors);
        break;
    case VALUE_ARRAY:
        // Elements are never looked at: two arrays are equal only when they are the same one, and
        // two values with a null array pointer are unequal.
        if (kb == VALUE_ARRAY) return (a->pArray && a->pArray == b->pArray) ? 0 : 1;
        // A value with a null array pointer equals undefined; otherwise the answer is 1 with
        // either operand first, as the mirrored case under VALUE_UNDEFINED shows.
        if (kb == VALUE_UNDEFINED) return a->pArray ? 1 : 0;
        if (IsNumber(kb) || kb == VALUE_OBJECT) return ArrayAgainstNumberOrObject(raiseErrors);
        break;
    case VALUE_UNDEFINED:
        if (kb == VALUE_ARRAY) return b->pArray ? 1 : 0;
        if (kb == VALUE_UNDEFINED) return 0;
        if (IsNumber(kb) || kb == VALUE_OBJECT) return -1;
        break;
    case VALUE_PTR:
        if (kb == VALUE_PTR) return Identity(a->ptr, b->ptr);
        break;
    case VALUE_OBJECT:
        if (kb == VALUE_OBJECT) return Identity(a->pObj, b->pObj);
        if (kb == VALUE_ARRAY) return ArrayAgainstNumberOrObject(raiseErrors);
        if (kb == VALUE_UNDEFINED) return -1;
        break;
    default:
        break;
    }
    // Numbers against an array or undefined.
    if (IsNumber(ka) && kb == VALUE_ARRAY) return ArrayAgainstNumberOrObject(raiseErrors);
    if (IsNumber(ka) && kb == VALUE_UNDEFINED) return -1;
    // Every other pair.
    return ka == VALUE_REAL ? -1 : 1;
}

// ---------------------------------------------------------------------------------------------
// Container epsilon and value records

std::atomic<double> theprec{1e-08};

double DS_SetPrecision(double precision)
{
    // A negative epsilon would make the helpers' epsilon tests fail even for a difference of 0, so
    // -0.001 is stored as 0.001.
    const double magnitude = std::fabs(precision);
    // Relaxed order is enough for a lone number: readers get a whole value, but the store
    // publishes no other memory to them.
    theprec.store(magnitude, std::memory_order_relaxed);
    return magnitude;
}

int32_t RecordModeFor(int32_t version, bool legacy)
{
    // The legacy flag wins over the version. Without it only the last digit counts: 401 gives
    // RECORD_OLD and 402 RECORD_CURRENT.
    if (legacy) return RECORD_OLDEST;
    return version % 10 == 1 ? RECORD_OLD : RECORD_CURRENT;
}

namespace
{
void WriteRecord(CStream* stream, const RValue* value, int depth)
{
    const uint32_t kind = KIND_RValue(value);
    switch (kind)
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        stream->WriteInteger(int(kind));
        stream->WriteReal(value->val);
        return;
    case VALUE_STRING:
        stream->WriteInteger(int(kind));
        stream->WriteString(RValue_Text(value));
        return;
    case VALUE_ARRAY:
    {
        // A reader refuses deeper nesting, and an array holding itself would never end.
        if (depth >= kMaxRecordNesting)
        {
            dbg_csol->Output("WriteValue: arrays nested deeper than %d written as undefined\n",
                             kMaxRecordNesting);
            // An undefined record is a kind with no payload, so the reader finds the next element
            // right after it.
            stream->WriteInteger(VALUE_UNDEFINED);
            return;
        }
        stream->WriteInteger(int(kind));
        RefDynamicArrayOfRValue* array = value->pArray;
        // A null array is written with a count of 0, so it reads back as an allocated empty array,
        // not as null.
        const int32_t count = array ? array->length : 0;
        stream->WriteInteger(count);
        for (int32_t i = 0; i < count; ++i)
            WriteRecord(stream, &array->m_Array[i], depth + 1);
        return;
    }
    case VALUE_PTR:
    case VALUE_INT64:
        stream->WriteInteger(int(kind));
        stream->WriteInteger64(value->v64);
        return;
    case VALUE_UNDEFINED:
        stream->WriteInteger(int(kind));
        return;
    case VALUE_INT32:
        stream->WriteInteger(int(kind));
        stream->WriteInteger(value->v32);
        return;
    default:
        // The kind goes out alone, and the current reader's default case takes no payload either,
        // so the records that follow stay aligned.
        stream->WriteInteger(int(kind));
        dbg_csol->Output("Attempting to WriteValue for unsupported type %d\n", int(value->kind));
        return;
    }
}

// Overwrites the value without releasing it, so the old content must be gone already. Callers that
// store val or v32 do so afterwards, because the payload write covers the same storage.
void SetKind(RValue* value, uint32_t kind, int64_t payload)
{
    value->v64 = payload;
    value->flags = 0;
    value->kind = kind;
}

// A string value of the stored text (a missing text gives the empty string); the text is freed.
void SetStoredString(RValue* value, char* text)
{
    QXSetString(value, text ? text : "");
    MemoryManager::Free(text);
}

// Declared ahead because ReadArray and ReadRecord call each other, one level deeper for each
// nested array.
bool ReadRecord(RValue* value, CStream* stream, int32_t mode, int depth);

// An array record's count and elements; the value holds the array from the start, so a refused
// element leaves nothing the caller cannot release.
bool ReadArray(RValue* value, CStream* stream, int32_t mode, int depth)
{
    // The outermost array has depth 0, so 256 levels are accepted. The writer stops at the same
    // limit, which keeps its deepest output readable.
    if (depth >= kMaxRecordNesting) return false;
    const int64_t count = stream->ReadInteger();
    // Each element needs at least the 4 bytes of its kind, so with 32 bytes left a count of 8
    // passes and 9 is refused before anything is allocated. The 64-bit count keeps the product
    // from overflowing.
    if (count < 0 || count * 4 > int64_t(stream->GetSize()) - stream->GetPosition()) return false;
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    value->pArray = array;
    value->flags = 0;
    value->kind = VALUE_ARRAY;
    if (count > 0 && !Array_SetLength(array, count)) return false;
    ContextStackScope scope(array);
    for (int64_t i = 0; i < count; ++i)
        if (!ReadRecord(&array->m_Array[i], stream, mode, depth + 1)) return false;
    return true;
}

bool ReadRecord(RValue* value, CStream* stream, int32_t mode, int depth)
{
    // Comes first because SetKind does not release, and because the cases that return true without
    // storing anything rely on the value being undefined by now.
    FREE_RValue(value);
    const uint32_t kind = uint32_t(stream->ReadInteger());

    if (mode == RECORD_OLDEST)
    {
        // Oldest records hold both a real and a string whatever their kind, so both are read to
        // reach the next record. Any kind other than string then becomes a real.
        const double real = stream->ReadReal();
        char* text = stream->ReadString();
        if (kind == VALUE_STRING)
        {
            SetStoredString(value, text);
            return true;
        }
        MemoryManager::Free(text);
        SetKind(value, VALUE_REAL, 0);
        value->val = real;
        return true;
    }

    if (mode == RECORD_OLD)
    {
        switch (kind)
        {
        case VALUE_REAL:
            SetKind(value, VALUE_REAL, 0);
            value->val = stream->ReadReal();
            return true;
        case VALUE_STRING:
            SetStoredString(value, stream->ReadString());
            return true;
        case VALUE_ARRAY:
            return ReadArray(value, stream, mode, depth);
        // Old records carry no payload for these: the kind with a zero payload is a value.
        case VALUE_PTR:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_NULL:
            // Nothing is read here: taking a payload would swallow the kind of the next record. An
            // old int32 or bool therefore comes back as 0.
            SetKind(value, kind, 0);
            return true;
        default:
            // Objects, accessors, vectors and iterators cannot be without their payload.
            return true;
        }
    }

    switch (kind)
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        SetKind(value, kind, 0);
        value->val = stream->ReadReal();
        return true;
    case VALUE_STRING:
        SetStoredString(value, stream->ReadString());
        return true;
    case VALUE_ARRAY:
        return ReadArray(value, stream, mode, depth);
    case VALUE_PTR:
        // An address from outside is never restored.
        stream->ReadInteger64();
        // The stored 64 bits were still read, though dropped, so that the next record starts at
        // the right place.
        SetKind(value, VALUE_PTR, 0);
        return true;
    case VALUE_INT64:
        SetKind(value, VALUE_INT64, stream->ReadInteger64());
        return true;
    case VALUE_UNDEFINED:
        return true;
    case VALUE_INT32:
        SetKind(value, VALUE_INT32, 0);
        value->v32 = stream->ReadInteger();
        return true;
    default:
        dbg_csol->Output("Attempting to ReadValue for unsupported type %d\n", int(kind));
        return true;
    }
}
} // namespace

void WriteValue(CStream* stream, const RValue* value)
{
    WriteRecord(stream, value, 0);
}

bool ReadValue(RValue* value, CStream* stream, int32_t mode)
{
    // Depth starts at 0 here and in WriteValue. On failure the elements read so far hang from the
    // value, so one release drops the whole partial tree.
    if (ReadRecord(value, stream, mode, 0)) return true;
    FREE_RValue(value);
    return false;
}
