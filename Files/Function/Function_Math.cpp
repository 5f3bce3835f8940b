// The maths family's registration, the helpers its sources share and its table of rows, whose
// order fixes the function ids compiled code calls.
#include "Files/Function/Function_Math.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Files/Code/Error.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/QXKSC.h"
#include "Files/Function/Function_Math_Rows.h"
#include "Files/Support/Stream.h"

// Gives the built-ins of the family one way to hand back a value: each result helper releases what
// the result slot held, then fills the slot with a number, a bool or a string. Byte results are
// first copied to a new heap block, which the slot's string record then takes over. Start-up walks
// the row table once and registers its routines by name. The table is declared here because the
// walk comes before its definition, and a const array needs extern to be visible outside its
// source.
extern const BuiltinFunctionRow g_MathFunctionRows[];

namespace Function_Math
{
// The old value is released before any field changes, since FREE_RValue needs the old kind and
// pointer to know what to let go.
void ResultReal(RValue& result, double value)
{
    FREE_RValue(&result);
    result.val = value;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// The truth value is held as the double 1.0 or 0.0, so only the kind tells it from a real.
void ResultBool(RValue& result, bool value)
{
    FREE_RValue(&result);
    result.val = value ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

// A null text gives an empty string. The slot is released before the text is read, so the text
// must not belong to a string that only this slot keeps alive.
void ResultText(RValue& result, const char* text)
{
    FREE_RValue(&result);
    QXCreateString(&result, text ? text : "");
}

// Takes over the heap block instead of copying it, so the caller must not free it or use it as its
// own afterwards. The length leaves out the terminator and must fit in an int32_t. The record
// starts with a null text so that the block can be adopted; the final dec gives up the local
// reference, leaving the record to the slot.
void ResultHeapText(RValue& result, char* text, uint64_t length)
{
    FREE_RValue(&result);
    RefString* record = new RefString(nullptr);
    record->m_thing = text;
    record->m_size = int32_t(length);
    QXSetString(&result, record);
    record->dec();
}

// The text needs no terminator and may contain zero bytes: 3 bytes take a block of 4. Copying
// comes before the slot is released, so the text may lie inside the slot's own old string.
void ResultBytes(RValue& result, const char* text, uint64_t length)
{
    char* copy = static_cast<char*>(QXAlloc(size_t(length) + 1));
    std::memcpy(copy, text, size_t(length));
    copy[length] = '\0';
    ResultHeapText(result, copy, length);
}

// Clamping while still signed matters: a setting of -1 becomes 0, where a direct cast would make
// it enormous. The top, 2147483646, leaves room for the terminator within int32_t.
uint64_t ResultLimit()
{
    const int64_t limit = g_MaxDecompressedSize.load();
    return uint64_t(std::clamp<int64_t>(limit, 0, INT32_MAX - 1));
}

void RaiseResultTooLong()
{
    QXError("%s: result too long", g_pFunction ? g_pFunction->name : "unknown");
}

// Follows one level only, and a null pointer yields the value itself. A non-null pointer must
// point to an RValue, as it is cast without a check.
RValue* FollowReference(const RValue& value)
{
    RValue* target = const_cast<RValue*>(&value);
    if (KIND_RValue(target) == VALUE_PTR && target->ptr) target = static_cast<RValue*>(target->ptr);
    return target;
}
} // namespace Function_Math

void InitMathFunctions()
{
    // The null name is the only end mark, so a row without a name would cut off all rows after it.
    for (const BuiltinFunctionRow* row = g_MathFunctionRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, false);
}

// The rows in registration order: type tests and methods, arrays, then conversions and strings.
// Each group keeps its place in the order, so rows of other groups go between them. A null name
// ends the table.
extern const BuiltinFunctionRow g_MathFunctionRows[] = {
    {"is_bool", F_IsKind<VALUE_BOOL>, 1},
    {"is_real", F_IsKind<VALUE_REAL>, 1},
    {"is_numeric", F_IsNumeric, 1},
    {"is_string", F_IsKind<VALUE_STRING>, 1},
    {"is_array", F_IsKind<VALUE_ARRAY>, 1},
    {"is_undefined", F_IsKind<VALUE_UNDEFINED>, 1},
    {"is_int32", F_IsKind<VALUE_INT32>, 1},
    {"is_int64", F_IsKind<VALUE_INT64>, 1},
    {"is_ptr", F_IsKind<VALUE_PTR>, 1},
    {"is_vec3", F_IsKind<VALUE_VEC3>, 1},
    {"is_vec4", F_IsKind<VALUE_VEC4>, 1},
    {"is_matrix", F_IsMatrix, 1},
    {"is_struct", F_IsStruct, 1},
    {"qxAsm", F_QXAsm, 1},
    {"method", F_Method, 2},
    {"method_get_index", F_MethodGetIndex, 1},
    {"method_get_self", F_MethodGetSelf, 1},
    {"is_method", F_IsMethod, 1},
    {"is_nan", F_IsNaN, 1},
    {"is_infinity", F_IsInfinity, 1},
    {"typeof", F_Typeof, 1},
    {"instanceof", F_Instanceof, 1},

    {"array_length", F_ArrayLength, 1},
    {"array_length_1d", F_ArrayLength, 1},
    {"array_length_2d", F_ArrayLength2D, 2},
    {"array_height_2d", F_ArrayHeight2D, 1},
    {"array_get", F_ArrayGet, 2},
    {"array_set", F_ArraySet, 3},
    {"array_set_pre", F_ArraySetPre, 3},
    {"array_set_post", F_ArraySetPost, 3},
    {"array_get_2D", F_ArrayGet2D, 2},
    {"array_set_2D", F_ArraySet2D, 3},
    {"array_set_2D_pre", F_ArraySet2DPre, 3},
    {"array_set_2D_post", F_ArraySet2DPost, 3},
    {"array_equals", F_ArrayEquals, 2},
    {"array_create", F_ArrayCreate, -1},
    {"array_copy", F_ArrayCopy, 5},
    {"array_resize", F_ArrayResize, 2},
    {"@@array_set_owner@@", F_ArraySetOwner, 1},

    {"real", F_Real, 1},
    {"bool", F_Bool, 1},
    {"string", F_String, 1},
    {"int64", F_Int64, 1},
    {"ptr", F_Ptr, 1},
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    {"string_length", F_StringLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_pos_ext", F_StringPosExt, 3},
    {"string_last_pos", F_StringLastPos, 2},
    {"string_last_pos_ext", F_StringLastPosExt, 3},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_ord_at", F_StringOrdAt, 2},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
    {"string_hash_to_newline", F_StringHashToNewline, 1},
    {nullptr, nullptr, 0},
};
