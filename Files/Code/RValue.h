#pragma once
// The script value: one 16-byte type for every variable slot, argument, result, array
// element, struct member and container cell. Compiled game code uses the same layout.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Files/Code/RefString.h"

struct RefDynamicArrayOfRValue;
class QXObjectBase;

// The kind: the low 24 bits of the kind word.
enum ValueKind : uint32_t
{
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_UNSET = 0x00FFFFFF, // a slot that was never assigned
};

// The kind word's low 24 bits; the high bits may carry container marks.
constexpr uint32_t MASK_KIND_RVALUE = 0x00FFFFFF;
constexpr uint32_t KIND_MARK_DS_MAP = 0x80000000u;  // the number is a ds_map handle
constexpr uint32_t KIND_MARK_DS_LIST = 0x40000000u; // the number is a ds_list handle

struct GCContext;

enum ValueFlags : uint32_t
{
    VALUE_FLAG_ENUMERABLE = 1,
    VALUE_FLAG_CONFIGURABLE = 2,
    VALUE_FLAG_WRITABLE = 4,
};

// Base of the native data an object owns (QXObjectBase::m_nativeData), deleted with the object.
// No value owns a pointer: a value of kind ptr is a number-like handle that scripts can copy,
// store and forge, so releasing one never deletes what it points at.
struct QXOwnedObject
{
    virtual ~QXOwnedObject() = default;
    // The collector thread, before it deletes the object: hands to `context` the references
    // that only the main thread may release (string and array counts).
    virtual void HandOver(GCContext*) {}
};

// A value starts out undefined with a null payload wherever it is declared (a local, a member, an
// array, `RValue{}`), so a setter or builder that releases the old content first never releases
// bits that were never set. Memory taken from a heap is not constructed: whoever takes it sets it.
struct RValue
{
    union
    {
        double val;      // real, bool
        int32_t v32;     // int32 (low four bytes; the high four carry no meaning)
        int64_t v64 = 0; // int64
        void* ptr;       // ptr, any pointer kind
        RefString* pRefString;
        RefDynamicArrayOfRValue* pArray;
        QXObjectBase* pObj; // object, accessor, iterator (a collected QXForInIterator)
    };
    uint32_t flags = 0;
    uint32_t kind = VALUE_UNDEFINED; // kind word
};

static_assert(sizeof(RValue) == 16, "the script value is 16 bytes");
static_assert(std::is_standard_layout_v<RValue>, "compiled code relies on the plain layout");
static_assert(std::is_trivially_copyable_v<RValue> && std::is_trivially_destructible_v<RValue>,
              "values are copied and moved by their bytes");
static_assert(offsetof(RValue, val) == 0 && offsetof(RValue, v64) == 0 && offsetof(RValue, ptr) == 0);
static_assert(offsetof(RValue, flags) == 8);
static_assert(offsetof(RValue, kind) == 12);

inline uint32_t KIND_RValue(const RValue* value)
{
    return value->kind & MASK_KIND_RVALUE;
}

// Array and object parts of the copy and release rules (reference, owner, write barrier).
void COPY_RValue__Array(RValue* dest);
void COPY_RValue__Object(RValue* dest);
void RELEASE_RValue__Array(RValue* value);

// Copy rule: `dest`'s old content must already be released. The kind word and flags are
// copied whole; a string adds one reference to its record; an object or an iterator (a collected
// object too) passes the write barrier; an int32 copies only the low half; vec3, vec4, vec44,
// accessor, null and unset copy no payload.
inline void COPY_RValue(RValue* dest, const RValue* src)
{
    dest->kind = src->kind;
    dest->flags = src->flags;
    switch (src->kind & MASK_KIND_RVALUE)
    {
    case VALUE_REAL:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_INT64:
    case VALUE_BOOL:
        dest->v64 = src->v64;
        break;
    case VALUE_STRING:
        dest->pRefString = src->pRefString;
        if (dest->pRefString) dest->pRefString->inc();
        break;
    case VALUE_ARRAY:
        dest->pArray = src->pArray;
        if (dest->pArray) COPY_RValue__Array(dest);
        break;
    case VALUE_OBJECT:
    case VALUE_ITERATOR:
        dest->pObj = src->pObj;
        if (dest->pObj) COPY_RValue__Object(dest);
        break;
    case VALUE_INT32:
        dest->v32 = src->v32;
        break;
    default:
        break;
    }
}

// Release rule: drops what the value owns (a string or array reference).
// Kind and flags stay as they were; a released string's payload becomes null.
inline void RELEASE_RValue(RValue* value)
{
    switch (value->kind & MASK_KIND_RVALUE)
    {
    case VALUE_STRING:
        if (value->pRefString) value->pRefString->dec();
        value->pRefString = nullptr;
        break;
    case VALUE_ARRAY:
        if (value->pArray) RELEASE_RValue__Array(value);
        break;
    default:
        break;
    }
}

// What release sites do: release, then flags 0, kind undefined and a null payload.
inline void FREE_RValue(RValue* value)
{
    RELEASE_RValue(value);
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
    value->v64 = 0;
}

// Builders: `value` becomes a plain value of one kind, flags 0. They do not release what it held:
// for a fresh value, one just released, or one known to hold no reference.
inline void SetReal(RValue* value, double real)
{
    value->val = real;
    value->flags = 0;
    value->kind = VALUE_REAL;
}
inline void SetBool(RValue* value, bool truth)
{
    value->val = truth ? 1.0 : 0.0;
    value->flags = 0;
    value->kind = VALUE_BOOL;
}
// The high four bytes are zeroed.
inline void SetInt32(RValue* value, int32_t number)
{
    value->v64 = 0;
    value->v32 = number;
    value->flags = 0;
    value->kind = VALUE_INT32;
}
inline void SetInt64(RValue* value, int64_t number)
{
    value->v64 = number;
    value->flags = 0;
    value->kind = VALUE_INT64;
}
inline void SetUndefined(RValue* value)
{
    value->v64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

// Replacers: the same after releasing what `value` held (a result or slot that may hold a
// reference). A name says the contract whatever the argument form: `Set*` never releases,
// `Replace*` always does, so the pointer and reference forms below behave alike.
inline void ReplaceReal(RValue* value, double real)
{
    RELEASE_RValue(value);
    SetReal(value, real);
}
inline void ReplaceBool(RValue* value, bool truth)
{
    RELEASE_RValue(value);
    SetBool(value, truth);
}
inline void ReplaceInt32(RValue* value, int32_t number)
{
    RELEASE_RValue(value);
    SetInt32(value, number);
}
inline void ReplaceInt64(RValue* value, int64_t number)
{
    RELEASE_RValue(value);
    SetInt64(value, number);
}
inline void ReplaceUndefined(RValue* value)
{
    RELEASE_RValue(value);
    SetUndefined(value);
}

// Reference forms of the replacers, the form routines write their results with.
inline void ReplaceReal(RValue& value, double real)
{
    ReplaceReal(&value, real);
}
inline void ReplaceBool(RValue& value, bool truth)
{
    ReplaceBool(&value, truth);
}
inline void ReplaceInt32(RValue& value, int32_t number)
{
    ReplaceInt32(&value, number);
}
inline void ReplaceInt64(RValue& value, int64_t number)
{
    ReplaceInt64(&value, number);
}
inline void ReplaceUndefined(RValue& value)
{
    ReplaceUndefined(&value);
}

// Assignment rule: nothing when both are the same value; otherwise `dest` is released and
// `src` copied in (an array source is held while `dest` is released, as it may live inside it).
void ASSIGN_RValue(RValue* dest, const RValue* src);

// Conversions. Errors are raised with QXError (they return only while errors are suppressed,
// and the result is then 0 or false). A string value without record or text gives 0.
int32_t INT32_RValue(const RValue* value);
int64_t INT64_RValue(const RValue* value);
// Callers read the payload directly for VALUE_REAL and call this for every other kind.
double REAL_RValue_Ex(const RValue* value);
bool BOOL_RValue(const RValue* value);
// A pointer-sized integer; a string's text is read as hexadecimal.
int64_t PTR_RValue(const RValue* value);
// The hash the variable lists key values by.
uint32_t HASH_RValue(const RValue* value);
// The kind's name ("number", "string", ...; "unknown" for kinds outside 0-14). Static text.
const char* KindName(const RValue* value);
const char* KindName(uint32_t kind);

// Text form: appends the text of `value` at `*position` in an engine-heap block starting at
// `*start` with `*capacity` bytes, and leaves `*position` at the new terminating zero. The
// block grows (possibly moving; all three are updated) to max(2 × capacity, needed + 1).
// A null block with capacity 0 is allocated on first need; the caller frees it with QXFree.
// When the conversion raises an error the block is freed (all three set to null and 0) before
// the error leaves.
void STRING_RValue(char** position, char** start, int* capacity, const RValue* value);
// Stores in `result` a new script array of the `n` reals `values` (no owner set). The previous
// content of `result` is not released: give it a fresh, real or undefined result.
void CreateArray(RValue& result, int n, const double* values);
// One item of CreateArrayValOrString: the text when not null, else the real.
struct ValOrString
{
    double value;
    const char* text;
};
// As CreateArray, each item a new string holding a copy of its text, or its real when the text
// is null.
void CreateArrayValOrString(RValue& result, int n, const ValOrString* items);
// Appends a copy of `value` to `array` (one item longer) by the copy rule: a string or array
// gains a reference, an array takes the current owner, and an object passes the collector's
// write barrier charged to `array`. Nothing when the array cannot grow.
void AddRValueToArray(RefDynamicArrayOfRValue* array, const RValue* value);
// Nesting depth of the text form inside arrays and structs; strings are quoted while above 0.
extern int g_nTextFormNesting;
// The text form of `value` as a new engine-heap text in `*out`: a block of `capacity` bytes
// (at least 1) grown as the text needs, then shrunk to the text's length plus its terminator.
// The caller frees it with QXFree.
void GetTextFromArg(const RValue* value, int capacity, char** out);

// Number parsing. Leading white space and a sign are accepted, trailing characters ignored;
// success means at least one character was read. Decimal points follow the C locale.
bool tryParseDouble(const char* text, double* out); // *out written even on failure (0.0)
bool tryParseInt32(const char* text, int32_t* out);
bool tryParseInt64(const char* text, int64_t* out);
// A number (true when > 0.5) or "true"/"false" in any case.
bool tryParseBool(const char* text, bool* out);
// As above; on failure `*failed` is set and, when `report`, the conversion error is raised.
double ConvertStringToDouble(const char* text, bool report, bool* failed);
int64_t ConvertStringToInt64(const char* text, bool report, bool* failed);
bool ConvertStringToBool(const char* text, bool report, bool* failed);

// The text of a string value: its record's text or null (no record, or a record without text).
inline const char* RValue_Text(const RValue* value)
{
    return value->pRefString ? value->pRefString->m_thing : nullptr;
}

// Typed argument readers: argument `index` (from 0) of `args`. A wrong kind raises
// "<built-in> argument <index + 1> incorrect type (<kind>) expecting ..." and gives 0, false,
// null or the empty text. Texts returned by QXGetString belong to the value or to the scratch
// area (valid until its next reset); the caller never frees them.
int32_t QXGetInt32(const RValue* args, int index);
uint32_t QXGetUint32(const RValue* args, int index);
int64_t QXGetInt64(const RValue* args, int index);
double QXGetReal(const RValue* args, int index);
float QXGetFloat(const RValue* args, int index);
bool QXGetBool(const RValue* args, int index);
void* QXGetPtr(const RValue* args, int index);
int64_t QXGetPtrOrInt(const RValue* args, int index); // -1 on error
const char* QXGetString(const RValue* args, int index);
// Argument `index` read as QXGetReal reads it with runtime errors suppressed: 0 when it cannot be
// read. The suppression flag and the error-occurred flag are as they were afterwards.
double QXGetRealNoErr(const RValue* args, int index);

// Truncations toward zero as the x86 conversion instructions give them: out of range and NaN
// give the most negative integer.
int32_t TruncToInt32(double value);
int64_t TruncToInt64(double value);
// The nearest integer, halves to the even neighbour (the default rounding of the conversion
// instruction); a result out of range, and NaN, give the most negative integer.
int32_t RoundToInt32(double value);
// The double narrowed to single precision as the conversion instruction rounds it (beyond the
// largest float by half a unit it is infinite), without the undefined behaviour of a C++
// conversion out of range.
float ToFloat(double value);

// The number of a value for the readers and conversions: strings by the number-text grammar,
// objects through their primitive value. Returns 0 when done, 1 when not convertible.
int RValue_ToNumber(RValue* result, const RValue* value, bool hexAsInt64);
