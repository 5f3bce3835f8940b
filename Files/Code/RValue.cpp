/*
 * Converts tagged script values to numbers, truth values, addresses, hashes and text, and holds
 * the array and object parts of copying and releasing them. The readers switch on the kind and
 * raise through QXError for a kind they refuse; the number and truth readers first turn an object
 * into a number and then convert that. Text is built in one growing block: STRING_RValue hands its
 * start, position and capacity to AppendValueText, and array elements come back through
 * STRING_RValue. A shared nesting counter and a mark in each entered container decide quoting and
 * stop endless recursion. The tryParse functions at the end serve both the readers and the
 * ConvertStringTo functions.
 */
#include "Files/Code/RValue.h"

#include <strings.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/AddressNumber.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/NativeStack.h"
#include "Files/Code/NumberText.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/RefString.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Array.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/CRC.h"

// How many arrays and structs the running text conversions are inside. Above 0, string values are
// written in double quotes; at 0 they are written bare.
int g_nTextFormNesting = 0;
void (*g_AddressNumberWatch)(int64_t number) = nullptr;

// ---------------------------------------------------------------------------------------------
// Arrays and objects: reference counts, array owner and the write barrier.

void COPY_RValue__Array(RValue* dest)
{
    // dest->pArray must already be set: this adds the reference for the new holder, then reports
    // the array to the collector under the container on top of the context stack.
    Array_IncRef(dest->pArray);
    Array_SetOwner(dest->pArray);
    DeterminePotentialRoot(GetContextStackTop(), dest->pArray);
}

// No count is raised for an object; the collector alone is told of the new holder, so the right
// container has to be on top of the context stack when this runs.
void COPY_RValue__Object(RValue* dest)
{
    DeterminePotentialRoot(GetContextStackTop(), dest->pObj);
}

void RELEASE_RValue__Array(RValue* value)
{
    Array_DecRef(value->pArray);
    Array_SetOwner(value->pArray);
}

namespace
{
// An object value is a method when its object is callable.
const char* ObjectKindName(const RValue* value)
{
    return JS_IsCallable_Object(value->pObj) ? "method" : "struct";
}

// The number of an object value through its primitive value.
int ObjectToNumber(RValue* result, const RValue* value, bool hexAsInt64)
{
    return F_JS_ToNumber(result, value, hexAsInt64);
}

// The low 32 bits of the array's item-block address (0 without items).
uint32_t ArrayHash(const RValue* value)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value->pArray->m_Array));
}
} // namespace

// ---------------------------------------------------------------------------------------------

void ASSIGN_RValue(RValue* dest, const RValue* src)
{
    // Assigning a value to itself must stop here, because releasing dest would drop the very
    // content that is copied afterwards.
    if (dest == src) return;
    // An array may hold the very value being overwritten: keep it alive over the release.
    bool holdArray = KIND_RValue(src) == VALUE_ARRAY && src->pArray;
    RValue held;
    if (holdArray) COPY_RValue(&held, src);
    RELEASE_RValue(dest);
    if (holdArray) RELEASE_RValue(&held);
    COPY_RValue(dest, src);
}

// Returns 0 when result was set and 1 for a kind without a number, such as an array or undefined.
// In the latter case result is left untouched, so a caller has to give it a value first.
int RValue_ToNumber(RValue* result, const RValue* value, bool hexAsInt64)
{
    switch (KIND_RValue(value))
    {
    case VALUE_STRING:
        NumberText_Parse(result, RValue_Text(value), hexAsInt64);
        return 0;
    case VALUE_OBJECT:
        return ObjectToNumber(result, value, hexAsInt64);
    case VALUE_REAL:
    case VALUE_BOOL:
        SetReal(result, value->val);
        return 0;
    case VALUE_INT32:
        SetReal(result, value->v32);
        return 0;
    case VALUE_INT64:
        SetReal(result, static_cast<double>(value->v64));
        return 0;
    default:
        return 1;
    }
}

// Drops the fraction, and gives INT32_MIN for NaN and for whatever does not fit, since casting
// such a double is undefined in C++. 2147483647.9 gives 2147483647, while 2147483648.0 gives
// INT32_MIN.
int32_t TruncToInt32(double value)
{
    // In range: strictly between -2^31 - 1 and 2^31. NaN fails both comparisons.
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    return INT32_MIN;
}

int32_t RoundToInt32(double value)
{
    // Follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5 gives 4.
    // Rounding comes before the range test, so 2147483647.5 becomes 2147483648 and ends as
    // INT32_MIN.
    const double rounded = std::nearbyint(value);
    if (rounded >= -2147483648.0 && rounded <= 2147483647.0) return static_cast<int32_t>(rounded);
    return INT32_MIN;
}

// Narrows as rounding to nearest would, without casting a double beyond the float range.
// 3.4028235e38 lies just above FLT_MAX but below the halfway point and gives FLT_MAX; 3.5e38 gives
// infinity. The sign is kept, and NaN passes through the cast.
float ToFloat(double value)
{
    if (std::isnan(value) || std::fabs(value) <= FLT_MAX) return static_cast<float>(value);
    constexpr double kOverflow = 3.4028235677973366e38; // FLT_MAX + half a unit in the last place
    const float magnitude = std::fabs(value) < kOverflow ? FLT_MAX : INFINITY;
    return value < 0 ? -magnitude : magnitude;
}

int64_t TruncToInt64(double value)
{
    // The upper bound is 2^63 itself and excluded, because INT64_MAX has no exact double. NaN
    // fails the comparisons and gives INT64_MIN.
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) return static_cast<int64_t>(value);
    return INT64_MIN;
}

namespace
{
// The object column of the conversion table: ToNumber, then the same conversion of its result.
// A value that is not convertible goes on as undefined.
RValue ObjectNumber(const RValue* value)
{
    RValue number;
    // RValue_ToNumber leaves its result alone when it fails, so undefined has to be in place
    // beforehand. The number readers then raise their "undefined" error, and BOOL_RValue gives
    // false.
    SetUndefined(&number);
    RValue_ToNumber(&number, value, false);
    return number;
}

// The readers take a string value without a text pointer as 0 or false and raise nothing; only a
// text that is present but cannot be parsed is an error.
bool HasText(const RValue* value)
{
    return RValue_Text(value) != nullptr;
}
} // namespace

namespace
{
// What the three number conversions differ in: the words of their errors, how a real becomes the
// target and how a text is read.
template <typename T> struct NumberTarget;
template <> struct NumberTarget<int32_t>
{
    static constexpr const char* kArrayName = "I32";
    static constexpr const char* kName = "I32";
    static constexpr const char* kText = "integer";
    static int32_t FromReal(double real) { return TruncToInt32(real); }
    static bool Parse(const char* text, int32_t* out) { return tryParseInt32(text, out); }
};
template <> struct NumberTarget<int64_t>
{
    static constexpr const char* kArrayName = "INT64";
    static constexpr const char* kName = "I64";
    static constexpr const char* kText = "int64";
    static int64_t FromReal(double real) { return TruncToInt64(real); }
    static bool Parse(const char* text, int64_t* out) { return tryParseInt64(text, out); }
};
template <> struct NumberTarget<double>
{
    static constexpr const char* kArrayName = "REAL";
    static constexpr const char* kName = "REAL";
    static constexpr const char* kText = "number";
    static double FromReal(double real) { return real; }
    static bool Parse(const char* text, double* out) { return tryParseDouble(text, out); }
};

// One body for the three number readers. Reals go through the target's range handling, while
// 64-bit integers are simply cast: for int32_t the real 4294967301.0 gives INT32_MIN, but the
// int64 4294967301 keeps its low 32 bits and gives 5.
template <typename T> T NumberOf(const RValue* value)
{
    using Target = NumberTarget<T>;
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Target::FromReal(value->val);
    case VALUE_STRING:
    {
        if (!HasText(value)) return 0;
        T result;
        // The parsers accept a text that merely starts with a number, so "12abc" read as an
        // integer gives 12 without an error.
        if (Target::Parse(RValue_Text(value), &result)) return result;
        QXError("unable to convert string \"%s\" to %s", RValue_Text(value), Target::kText);
        return 0;
    }
    case VALUE_ARRAY:
        QXError("%s argument is array", Target::kArrayName);
        return 0;
    case VALUE_PTR:
        return static_cast<T>(AddressNumber(value->v64));
    case VALUE_INT64:
        return static_cast<T>(value->v64);
    case VALUE_UNDEFINED:
        QXError("%s argument is undefined", Target::kName);
        return 0;
    case VALUE_OBJECT:
    {
        // The intermediate number belongs to this function, so it is converted by a second pass
        // through the switch and then freed.
        RValue number = ObjectNumber(value);
        const T result = NumberOf<T>(&number);
        FREE_RValue(&number);
        return result;
    }
    case VALUE_INT32:
        return value->v32;
    case VALUE_UNSET:
        QXError("%s argument is unset", Target::kName);
        return 0;
    default:
        QXError("%s argument incorrect type %d", Target::kName, static_cast<int>(KIND_RValue(value)));
        return 0;
    }
}
} // namespace

int32_t INT32_RValue(const RValue* value)
{
    return NumberOf<int32_t>(value);
}

int64_t INT64_RValue(const RValue* value)
{
    return NumberOf<int64_t>(value);
}

double REAL_RValue_Ex(const RValue* value)
{
    return NumberOf<double>(value);
}

// Reals must exceed 0.5 and integers must exceed 0, so 0.5, -1.0 and the int32 -1 are all false.
// Undefined is false without an error, unlike in the number readers.
bool BOOL_RValue(const RValue* value)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        return !(value->val <= 0.5); // a NaN counts as true
    case VALUE_STRING:
    {
        if (!HasText(value)) return false;
        bool result;
        if (tryParseBool(RValue_Text(value), &result)) return result;
        QXError("unable to convert string \"%s\" to bool", RValue_Text(value));
        return false;
    }
    case VALUE_ARRAY:
        QXError("bool argument is array");
        return false;
    case VALUE_PTR:
        QXError("bool argument is ptr");
        return false;
    case VALUE_UNDEFINED:
        return false;
    case VALUE_OBJECT:
    {
        RValue number = ObjectNumber(value);
        bool result = BOOL_RValue(&number);
        FREE_RValue(&number);
        return result;
    }
    case VALUE_INT32:
        return value->v32 > 0;
    case VALUE_INT64:
        return value->v64 > 0;
    case VALUE_UNSET:
        QXError("bool argument is unset");
        return false;
    default:
        QXError("bool argument incorrect type %d", static_cast<int>(KIND_RValue(value)));
        return false;
    }
}

// Unlike the number readers, this takes an object by its address and does not ask for its
// primitive value.
int64_t PTR_RValue(const RValue* value)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
    case VALUE_BOOL:
        return TruncToInt64(value->val);
    case VALUE_STRING:
        if (!HasText(value)) return 0;
        // Text is read as hexadecimal, so "10" gives 16. There is no parse check: a text that does
        // not start with a hexadecimal number gives 0 without an error.
        return std::strtoll(RValue_Text(value), nullptr, 16);
    case VALUE_ARRAY:
        QXError("PTR argument is array");
        return 0;
    case VALUE_INT64:
        return value->v64;
    case VALUE_PTR:
    case VALUE_OBJECT:
        return AddressNumber(value->v64);
    case VALUE_UNDEFINED:
        QXError("PTR argument is undefined");
        return 0;
    case VALUE_INT32:
        return value->v32;
    case VALUE_UNSET:
        QXError("PTR argument is unset");
        return 0;
    default:
        QXError("PTR argument incorrect type %d", static_cast<int>(KIND_RValue(value)));
        return 0;
    }
}

// Equal hashes do not mean equal values: reals are truncated first, so 1.2 and 1.9 both hash to 1,
// as does undefined. The real 5.0 and the int64 5 share the hash 5.
uint32_t HASH_RValue(const RValue* value)
{
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
        return static_cast<uint32_t>(TruncToInt32(value->val));
    case VALUE_STRING:
        return value->pRefString ? CalcCRC_string(value->pRefString->m_thing) : 0;
    case VALUE_ARRAY:
        return value->pArray ? ArrayHash(value) : 0;
    case VALUE_UNDEFINED:
        return 1;
    case VALUE_UNSET:
        QXError("HASH argument is unset");
        return static_cast<uint32_t>(value->v64);
    default:
        return static_cast<uint32_t>(value->v64);
    }
}

// The kind alone cannot tell a method from a struct, so objects are "struct" here; the overload
// taking a value looks at the object itself.
const char* KindName(uint32_t kind)
{
    switch (kind & MASK_KIND_RVALUE)
    {
    case VALUE_REAL:
        return "number";
    case VALUE_STRING:
        return "string";
    case VALUE_ARRAY:
        return "array";
    case VALUE_PTR:
        return "ptr";
    case VALUE_VEC3:
        return "vec3";
    case VALUE_UNDEFINED:
        return "undefined";
    case VALUE_OBJECT:
        return "struct";
    case VALUE_INT32:
        return "int32";
    case VALUE_VEC4:
        return "vec4";
    case VALUE_VEC44:
        return "vec44";
    case VALUE_INT64:
        return "int64";
    case VALUE_ACCESSOR:
        return "accessor";
    case VALUE_NULL:
        return "null";
    case VALUE_BOOL:
        return "bool";
    case VALUE_ITERATOR:
        return "iterator";
    default:
        return "unknown";
    }
}

const char* KindName(const RValue* value)
{
    if (KIND_RValue(value) == VALUE_OBJECT) return ObjectKindName(value);
    return KindName(value->kind);
}

// ---------------------------------------------------------------------------------------------
// Text form

namespace
{
// Appends length bytes and a terminator, growing the block when needed. *start may be null only
// with a capacity of 0, which forces the first allocation. The text must not lie inside the block,
// since growing may move it.
void AppendText(char** position, char** start, int* capacity, const char* text, size_t length)
{
    if (!*position) *position = *start;
    int64_t used = *start ? *position - *start : 0;
    // The extra 1 is for the terminator. With capacity 8, 6 bytes used and 5 to add, 12 are
    // needed, so the block doubles to 16; a longer text gets its own need plus 1 when that exceeds
    // the doubled size.
    int64_t needed = used + static_cast<int64_t>(length) + 1;
    if (needed > *capacity)
    {
        int64_t grown = std::max<int64_t>(2 * static_cast<int64_t>(*capacity), needed + 1);
        if (grown > INT32_MAX) std::abort(); // a 2 GiB text form means a runaway conversion
        *start = static_cast<char*>(QXRealloc(*start, static_cast<size_t>(grown)));
        *capacity = static_cast<int>(grown);
        *position = *start + used;
    }
    std::memcpy(*position, text, length);
    *position += length;
    **position = '\0';
}

void AppendCText(char** position, char** start, int* capacity, const char* text)
{
    AppendText(position, start, capacity, text, std::strlen(text));
}

// "%lld" when the double is a whole number within the 64-bit range (so -0.0 gives "0"),
// otherwise "%.2f"; every NaN is "nan" whatever its sign bit. Written with to_chars, which
// matches printf's rounding and ignores the process locale.
size_t RealText(double value, char* buffer, size_t size)
{
    if (std::isnan(value))
    {
        std::memcpy(buffer, "nan", 3);
        return 3;
    }
    std::to_chars_result written;
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0 && value == std::trunc(value))
        written = std::to_chars(buffer, buffer + size, static_cast<int64_t>(value));
    else
        written = std::to_chars(buffer, buffer + size, value, std::chars_format::fixed, 2);
    return static_cast<size_t>(written.ptr - buffer);
}

// Marks a container as entered for the recursion guard and raises the nesting counter, both
// undone on leaving (also when an element's conversion raises an error).
struct TextFormVisit
{
    uint32_t* mark;
    explicit TextFormVisit(uint32_t* visitMark) : mark(visitMark)
    {
        *mark = 1;
        ++g_nTextFormNesting;
    }
    ~TextFormVisit()
    {
        *mark = 0;
        --g_nTextFormNesting;
    }
    // A copy would run the destructor twice and lower the nesting counter once too often.
    TextFormVisit(const TextFormVisit&) = delete;
    TextFormVisit& operator=(const TextFormVisit&) = delete;
};

// "[ ", the elements joined by ",", " ]". An array met again while inside it gives the
// recursion warning instead; one that merely occurs twice is written twice.
void AppendArrayText(char** position, char** start, int* capacity, const RValue* value)
{
    RefDynamicArrayOfRValue* array = value->pArray;
    if (array && array->m_visited)
    {
        AppendCText(position, start, capacity, "\"Warning: recursive array found\"");
        return;
    }
    // Guards against long chains of distinct nested arrays, which the visit mark does not catch.
    // An array refused here adds nothing to the text.
    if (NativeStack_TooDeep("array text")) return;
    AppendCText(position, start, capacity, "[ ");
    if (array && array->m_Array)
    {
        TextFormVisit visit(&array->m_visited);
        // The length is read anew on each pass, because converting an element can run a struct's
        // toString, which is script code.
        for (int32_t i = 0; i < array->length; ++i)
        {
            if (i > 0) AppendCText(position, start, capacity, ",");
            OwnedValue element;
            GET_RValue(&element.v, const_cast<RValue*>(value), i, false, false);
            // Elements take the same route as a whole value, but inside the visit, so strings are
            // quoted: an array of the string a and the number 1 gives [ "a",1 ].
            STRING_RValue(position, start, capacity, &element.v);
        }
    }
    AppendCText(position, start, capacity, " ]");
}

// The text of a struct is whatever its "toString" returns. Without that variable, or when it is
// not callable or returns something other than a string, nothing is appended. The returned text is
// not quoted, even inside an array.
void AppendStructText(char** position, char** start, int* capacity, const RValue* value)
{
    QXObjectBase* object = value->pObj;
    if (object->m_visitMark)
    {
        AppendCText(position, start, capacity, "\"Warning: recursive struct found\"");
        return;
    }
    // Marked while its "toString" runs, so a method that converts the struct itself meets the
    // warning instead of recursing.
    TextFormVisit visit(&object->m_visitMark);
    const int32_t id = Code_Variable_Find_Slot_From_Local_Name("toString");
    if (id < 0) return;
    OwnedValue method;
    if (!Variable_GetValue_Direct(object, id, ARRAY_INDEX_NONE, &method.v, false, false)) return;
    if (!JS_IsCallable(&method.v)) return;
    OwnedValue result;
    Call_RValue(object, &result.v, &method.v, 0, nullptr);
    if (result.v.kind != VALUE_STRING) return;
    const char* text = RValue_Text(&result.v);
    if (text) AppendCText(position, start, capacity, text);
}
} // namespace

// Overwrites result without releasing it, so it must not hold anything that needs freeing. With n
// of 0 or less the array stays empty.
void CreateArray(RValue& result, int n, const double* values)
{
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    if (n > 0) Array_SetLength(array, n);
    for (int i = 0; i < n; ++i)
        Array_GetEntry(array, i)->val = values[i];
    result.pArray = array;
    result.kind = VALUE_ARRAY;
}

void CreateArrayValOrString(RValue& result, int n, const ValOrString* items)
{
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    if (n > 0) Array_SetLength(array, n);
    for (int i = 0; i < n; ++i)
    {
        RValue* entry = Array_GetEntry(array, i);
        // A text that is not null wins over the number of the same item.
        if (items[i].text)
            QXSetString(entry, items[i].text);
        else
            entry->val = items[i].value;
    }
    result.pArray = array;
    result.kind = VALUE_ARRAY;
}

void AddRValueToArray(RefDynamicArrayOfRValue* array, const RValue* value)
{
    // The old length is the index of the new entry. It is widened before adding 1 so that the sum
    // cannot overflow, and when the array refuses to grow nothing is added.
    const int32_t index = array->length;
    if (!Array_SetLength(array, int64_t(index) + 1)) return;
    // The array is the container the write barrier charges an object to.
    ContextStackScope context(array);
    COPY_RValue(Array_GetEntry(array, index), value);
}

namespace
{
// Appends at the current position and never clears the block. A kind without text leaves the block
// as it was, without even writing a terminator.
void AppendValueText(char** position, char** start, int* capacity, const RValue* value)
{
    // Large enough for any "%.2f" double (309 integer digits) and every integer form.
    char buffer[400];
    switch (KIND_RValue(value))
    {
    case VALUE_REAL:
        AppendText(position, start, capacity, buffer, RealText(value->val, buffer, sizeof(buffer)));
        return;
    case VALUE_STRING:
    {
        const char* text = RValue_Text(value);
        if (!text) text = "";
        if (g_nTextFormNesting > 0) AppendCText(position, start, capacity, "\"");
        AppendText(position, start, capacity, text, std::strlen(text));
        if (g_nTextFormNesting > 0) AppendCText(position, start, capacity, "\"");
        return;
    }
    case VALUE_ARRAY:
        AppendArrayText(position, start, capacity, value);
        return;
    case VALUE_PTR:
        std::snprintf(buffer, sizeof(buffer), "%p", value->ptr);
        AppendCText(position, start, capacity, buffer);
        return;
    case VALUE_INT32:
        std::snprintf(buffer, sizeof(buffer), "%d", value->v32);
        AppendCText(position, start, capacity, buffer);
        return;
    case VALUE_INT64:
        std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(value->v64));
        AppendCText(position, start, capacity, buffer);
        return;
    case VALUE_BOOL:
        // Not the rule of BOOL_RValue: a stored 0.3 is written "1" though it reads as false there,
        // and a NaN is written "0" though it reads as true.
        AppendCText(position, start, capacity, (value->val != 0.0 && !std::isnan(value->val)) ? "1" : "0");
        return;
    case VALUE_UNDEFINED:
        AppendCText(position, start, capacity, "undefined");
        return;
    case VALUE_OBJECT:
        if (!value->pObj)
            AppendCText(position, start, capacity, "null");
        else
            AppendStructText(position, start, capacity, value);
        return;
    case VALUE_UNSET:
        QXError("STRING argument is unset");
        return;
    default:
        return; // vec3, vec4, vec44, accessor, null and iterator have no text
    }
}

} // namespace

// *start must be null or a block that QXFree can release. The block may move, so callers must read
// *start and *position again afterwards.
void STRING_RValue(char** position, char** start, int* capacity, const RValue* value)
{
    try
    {
        AppendValueText(position, start, capacity, value);
    }
    catch (...)
    {
        // A raised error (an unset element, a struct's toString) leaves no half-made block for
        // the caller to remember to free.
        QXFree(*start);
        *start = *position = nullptr;
        *capacity = 0;
        throw;
    }
}

// The capacity is only a first guess. *out receives a block cut to the text and its terminator, 4
// bytes for "abc", which the caller then owns; when the conversion raises, *out is not written.
void GetTextFromArg(const RValue* value, int capacity, char** out)
{
    if (capacity < 1) capacity = 1;
    // The block is freed when the conversion raises (an unset value, a struct's toString).
    struct Block
    {
        char* start;
        ~Block() { QXFree(start); }
    } block{static_cast<char*>(QXAlloc(static_cast<size_t>(capacity)))};
    // Some values append nothing, so the terminator has to be there already for the result to be
    // an empty text.
    block.start[0] = '\0';
    char* position = block.start;
    STRING_RValue(&position, &block.start, &capacity, value);
    *out = static_cast<char*>(QXRealloc(block.start, static_cast<size_t>(position - block.start) + 1));
    // The block now belongs to the caller through *out; clearing the pointer keeps the destructor
    // from freeing it.
    block.start = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Number parsing

bool tryParseDouble(const char* text, double* out)
{
    *out = 0.0;
    if (!text) return false;
    char* end = nullptr;
    *out = NumberText_strtod(text, &end);
    return end != text;
}

// Reads decimal digits only and stops at the first other character: "12.9" gives 12, and "0x10"
// gives 0 and still counts as parsed.
bool tryParseInt32(const char* text, int32_t* out)
{
    *out = 0;
    if (!text) return false;
    char* end = nullptr;
    *out = static_cast<int32_t>(std::strtol(text, &end, 10));
    return end != text;
}

// As tryParseInt32, but a number beyond the 64-bit range is clamped by strtoll and still succeeds:
// "9223372036854775808" gives INT64_MAX.
bool tryParseInt64(const char* text, int64_t* out)
{
    *out = 0;
    if (!text) return false;
    char* end = nullptr;
    *out = std::strtoll(text, &end, 10);
    return end != text;
}

// Tries a number first, with the 0.5 threshold of BOOL_RValue, then the words "true" and "false"
// in any letter case. The return value tells whether the text was understood, so "false" returns
// true with *out false.
bool tryParseBool(const char* text, bool* out)
{
    double number;
    if (tryParseDouble(text, &number))
    {
        *out = number > 0.5;
        return true;
    }
    *out = false;
    if (!text) return false;
    if (strcasecmp(text, "true") == 0)
    {
        *out = true;
        return true;
    }
    return strcasecmp(text, "false") == 0;
}

// Gives 0 for a text that cannot be read. *failed is written before the error is raised and must
// not be null; with report false that flag is the only sign of failure.
double ConvertStringToDouble(const char* text, bool report, bool* failed)
{
    double result;
    *failed = !tryParseDouble(text, &result);
    // A null text counts as failed and is replaced in the message, since printf-style formatting
    // of a null string is undefined.
    if (*failed && report) QXError("unable to convert string \"%s\" to float", text ? text : "");
    return result;
}

int64_t ConvertStringToInt64(const char* text, bool report, bool* failed)
{
    int64_t result;
    *failed = !tryParseInt64(text, &result);
    if (*failed && report) QXError("unable to convert string \"%s\" to int64", text ? text : "");
    return result;
}

bool ConvertStringToBool(const char* text, bool report, bool* failed)
{
    bool result;
    *failed = !tryParseBool(text, &result);
    if (*failed && report) QXError("unable to convert string \"%s\" to bool", text ? text : "");
    return result;
}
