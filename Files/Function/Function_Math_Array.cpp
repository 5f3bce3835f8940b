// The array rows of the maths family and the array entries of compiled code. They write into the
// array they are given, in place: the copy-on-write copy of a shared array is the variable
// access's business, not theirs.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Code/QXKSC.h"
#include "Files/Function/Function_Math_Rows.h"
#include "Files/Instance/Array.h"
#include "Files/Support/CompareVal.h"
#include "Files/Variable/Variable_Class.h"

namespace
{
// Nesting "array_equals" follows, as deep as the value form nests.
constexpr int kMaxEqualsNesting = 256;

bool HoldsArray(const RValue* value)
{
    return KIND_RValue(value) == VALUE_ARRAY && value->pArray;
}

// The value an array row works on: the element a live element reference names (the interpreter
// passes array variables so), else `value` itself, which any other pointer leaves a ptr that the
// row refuses as not an array.
RValue* FollowReference(const RValue& value)
{
    RValue* element = Array_ReferencedElement(value);
    return element ? element : const_cast<RValue*>(&value);
}

// The current owner set to `owner` for a scope, put back on every way out.
struct OwnerScope
{
    int64_t saved = g_CurrentArrayOwner;
    explicit OwnerScope(int64_t owner) { g_CurrentArrayOwner = owner; }
    ~OwnerScope() { g_CurrentArrayOwner = saved; }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;
};

// The access the out-of-range messages quote: index and length as the element access recorded
// them.
void RaiseIndexOutOfRange(const char* row)
{
    QXError("%s :: variable Index [%d] out of range [%d]", row, g_nIndexOutOfRange1, g_nMaxIndexRange1);
}

// Stores a copy of `value` at `index` of the array `array` holds, growing it; a negative index
// raises the row's out-of-range error.
void StoreElement(const char* row, RValue* array, int32_t index, RValue* value)
{
    g_fIndexOutOfRange = false;
    SET_RValue_Array(array, value, index);
    if (g_fIndexOutOfRange) RaiseIndexOutOfRange(row);
}

// Element `index` of the array `array` holds, copied into `result`; with `reference` the result
// is a reference to the element, which becomes an empty array first when it is not one.
void ReadElement(RValue& result, RValue* array, int32_t index, bool reference)
{
    if (!GET_RValue(&result, array, index, reference, false))
        QXError("array_get :: Index [%d] out of range [%d]", g_nIndexOutOfRange1, g_nMaxIndexRange1);
}

// The "array_set" family's checks: exactly `count` arguments and an array.
bool ArrayRowChecks(const char* row, int argc, int count, const RValue* array)
{
    if (argc == count && HoldsArray(array)) return true;
    if (KIND_RValue(array) == VALUE_ARRAY)
        QXError("%s :: takes %d arguments", row, count);
    else
        QXError("%s :: argument 0 is not an array", row);
    return false;
}

void SetRow(const char* row, RValue& result, int argc, RValue* args, bool giveValue)
{
    const ArgumentView arg(argc, args);
    RValue* array = FollowReference(arg[0]);
    if (!ArrayRowChecks(row, argc, 3, array)) return;
    StoreElement(row, array, arg.Int32(1), &args[2]);
    if (!giveValue) return;
    FREE_RValue(&result);
    COPY_RValue(&result, &args[2]);
}

enum class Set2DResult
{
    None,
    Value,   // a copy of the stored value
    Previous // a copy of the element it replaced
};

// Stores `value` at element `j` of the array at element `i` of the outer array, which grows to
// i + 1 and whose element i becomes an empty array when it is not one. The messages end in
// `suffix` ("", "_pre", "_post").
void Set2D(const char* suffix, RValue* outer, int32_t i, int32_t j, RValue* value, RValue& result,
           Set2DResult give)
{
    char lower[32], upper[32];
    std::snprintf(lower, sizeof lower, "array_set_2d%s", suffix);
    std::snprintf(upper, sizeof upper, "array_set_2D%s", suffix);

    OwnedValue reference;
    bool found;
    {
        // Read as the outer array's owner, so the read takes it as it is and never copies it.
        OwnerScope owner(outer->pArray->m_Owner);
        g_fIndexOutOfRange = false;
        found = GET_RValue(&reference.v, outer, i, true, true);
    }
    if (!found) return RaiseIndexOutOfRange(lower);
    RValue* inner = Array_ReferencedElement(reference.v);
    if (!inner || !HoldsArray(inner))
    {
        QXError("%s :: first referenced entry is not an array", upper);
        return;
    }
    bool previousMissing = false;
    if (give == Set2DResult::Previous)
    {
        g_fIndexOutOfRange = false;
        previousMissing = !GET_RValue(&result, inner, j, false, false);
    }
    StoreElement(lower, inner, j, value);
    // Past the inner array's end the value is stored all the same, then the read's range raised.
    if (previousMissing) return RaiseIndexOutOfRange(lower);
    if (give == Set2DResult::Value)
    {
        FREE_RValue(&result);
        COPY_RValue(&result, value);
    }
}

void Set2DRow(const char* suffix, RValue& result, int argc, RValue* args, Set2DResult give)
{
    if (argc != 4)
    {
        QXError("array_set_2d%s :: takes 4 arguments", suffix);
        return;
    }
    const ArgumentView arg(argc, args);
    RValue* outer = FollowReference(arg[0]);
    if (KIND_RValue(outer) != VALUE_ARRAY)
    {
        QXError("array_set_2d%s :: argument 0 is not an array", suffix);
        return;
    }
    const int32_t i = arg.Int32(1);
    const int32_t j = arg.Int32(2);
    if (!outer->pArray) return;
    Set2D(suffix, outer, i, j, &args[3], result, give);
}

// Equal lengths and equal elements: nested arrays the same way, others within the maths
// epsilon. One array is equal to itself at once (so an array holding itself ends); nesting past
// kMaxEqualsNesting compares unequal.
bool ArraysEqual(const RefDynamicArrayOfRValue* a, const RefDynamicArrayOfRValue* b, int depth)
{
    if (a == b) return true;
    if (depth >= kMaxEqualsNesting) return false;
    const int32_t length = a ? a->length : 0;
    if (length != (b ? b->length : 0)) return false;
    for (int32_t i = 0; i < length; ++i)
    {
        const RValue& x = a->m_Array[i];
        const RValue& y = b->m_Array[i];
        const bool equal = KIND_RValue(&x) == VALUE_ARRAY && KIND_RValue(&y) == VALUE_ARRAY
                               ? ArraysEqual(x.pArray, y.pArray, depth + 1)
                               : QXCompareVal(&x, &y, g_KSCMathEpsilon, false) == 0;
        if (!equal) return false;
    }
    return true;
}

} // namespace

BUILTIN_ROUTINE(F_ArrayLength)
{
    const RValue& value = ArgumentView(argc, args)[0];
    const bool stored = value.kind == VALUE_ARRAY && value.pArray && value.pArray->m_Array;
    ReplaceReal(result, stored ? value.pArray->length : 0);
}

BUILTIN_ROUTINE(F_ArrayLength2D)
{
    const ArgumentView arg(argc, args);
    const RValue& value = arg[0];
    const int32_t n = arg.Int32(1);
    double length = 0;
    if (value.kind == VALUE_ARRAY && value.pArray && n >= 0 && n < value.pArray->length)
    {
        const RValue& element = value.pArray->m_Array[n];
        if (HoldsArray(&element)) length = element.pArray->length;
    }
    ReplaceReal(result, length);
}

BUILTIN_ROUTINE(F_ArrayHeight2D)
{
    const RValue& value = ArgumentView(argc, args)[0];
    const bool counted = argc == 1 && value.kind == VALUE_ARRAY && value.pArray && value.pArray->m_Array;
    ReplaceReal(result, counted ? value.pArray->length : 0);
}

BUILTIN_ROUTINE(F_ArrayGet)
{
    const ArgumentView arg(argc, args);
    RValue* array = FollowReference(arg[0]);
    if (KIND_RValue(array) != VALUE_ARRAY)
    {
        QXError("array_get :: argument 0 is not an array %d(%08x)", int(array->kind), array->kind);
        return;
    }
    if (!array->pArray)
    {
        QXError("array_get :: takes 2 arguments");
        return;
    }
    const int32_t index = arg.Int32(1);
    const bool reference = arg.Has(2) && arg.Bool(2);
    ReadElement(result, array, index, reference);
}

BUILTIN_ROUTINE(F_ArraySet)
{
    SetRow("array_set", result, argc, args, false);
}

BUILTIN_ROUTINE(F_ArraySetPre)
{
    SetRow("array_set_pre", result, argc, args, true);
}

BUILTIN_ROUTINE(F_ArraySetPost)
{
    const ArgumentView arg(argc, args);
    RValue* array = FollowReference(arg[0]);
    const int32_t index = arg.Int32(1);
    g_fIndexOutOfRange = false;
    if (!GET_RValue(&result, array, index, false, false))
    {
        RaiseIndexOutOfRange("array_set_post");
        return;
    }
    if (HoldsArray(array)) SET_RValue_Array(array, const_cast<RValue*>(&arg[2]), index);
}

BUILTIN_ROUTINE(F_ArrayGet2D)
{
    const ArgumentView arg(argc, args);
    RValue* outer = FollowReference(arg[0]);
    if (!ArrayRowChecks("array_get_2D", argc, 3, outer)) return;
    const int32_t i = arg.Int32(1);
    const int32_t j = arg.Int32(2);
    OwnedValue inner;
    bool found;
    {
        OwnerScope owner(outer->pArray->m_Owner);
        g_fIndexOutOfRange = false;
        found = GET_RValue(&inner.v, outer, i, false, false);
    }
    if (!found) return RaiseIndexOutOfRange("array_get_2d");
    if (!HoldsArray(&inner.v))
    {
        QXError("array_get_2D :: first referenced entry is not an array");
        return;
    }
    if (!GET_RValue(&result, &inner.v, j, false, false)) RaiseIndexOutOfRange("array_get_2d");
}

BUILTIN_ROUTINE(F_ArraySet2D)
{
    Set2DRow("", result, argc, args, Set2DResult::None);
}

BUILTIN_ROUTINE(F_ArraySet2DPre)
{
    Set2DRow("_pre", result, argc, args, Set2DResult::Value);
}

BUILTIN_ROUTINE(F_ArraySet2DPost)
{
    Set2DRow("_post", result, argc, args, Set2DResult::Previous);
}

BUILTIN_ROUTINE(F_ArrayEquals)
{
    if (argc != 2)
    {
        QXError("array_equals :: takes 2 arguments");
        return;
    }
    if (KIND_RValue(&args[0]) != VALUE_ARRAY)
    {
        QXError("array_equals :: argument 0 is not an array");
        return;
    }
    if (KIND_RValue(&args[1]) != VALUE_ARRAY)
    {
        QXError("array_equals :: argument 1 is not an array");
        return;
    }
    ReplaceBool(result, ArraysEqual(args[0].pArray, args[1].pArray, 0));
}

BUILTIN_ROUTINE(F_ArrayCreate)
{
    const ArgumentView arg(argc, args);
    const int32_t length = arg.Int32(0);
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    // Grown once to its length (every element real 0), so a length past the limit fails through
    // the heap's failure handler before anything is stored.
    if (length > 0 && !Array_SetLength(array, length)) return;
    FREE_RValue(&result);
    result.pArray = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    if (length <= 0 || !arg.Has(1)) return;
    for (int32_t i = length - 1; i >= 0; --i)
        SET_RValue_Array(&result, &args[1], i);
}

BUILTIN_ROUTINE(F_ArrayCopy)
{
    if (argc != 5)
    {
        QXError("array_copy :: takes 5 arguments");
        return;
    }
    const ArgumentView arg(argc, args);
    RValue* dest = &args[0];
    if (!HoldsArray(dest))
    {
        QXError("array_copy :: argument 0 is not an array");
        return;
    }
    const int64_t destIndex = arg.Int32(1);
    const RValue* source = &args[2];
    if (!HoldsArray(source))
    {
        QXError("array_copy :: argument 2 is not an array");
        return;
    }
    const int64_t sourceIndex = arg.Int32(3);
    const int64_t length = arg.Int32(4);
    // Only source elements that exist are walked, from the end (so a copy within one array
    // towards higher indices reads each element before overwriting it). Each is copied out
    // first: the destination may be the source, and growing it moves its items.
    const int64_t first = std::max<int64_t>(0, -sourceIndex);
    const int64_t last = std::min<int64_t>(length, int64_t(source->pArray->length) - sourceIndex) - 1;
    for (int64_t k = last; k >= first; --k)
    {
        const int64_t to = destIndex + k;
        if (to > INT32_MAX) continue; // no array reaches that index
        OwnedValue element;
        COPY_RValue(&element.v, &source->pArray->m_Array[sourceIndex + k]);
        SET_RValue_Array(dest, &element.v, int32_t(to));
    }
}

BUILTIN_ROUTINE(F_ArrayResize)
{
    const ArgumentView arg(argc, args);
    RValue* array = &args[0];
    if (!HoldsArray(&arg[0]))
    {
        QXError("array_resize :: argument 0 is not an array");
        return;
    }
    const int32_t length = std::max(arg.Int32(1), 0);
    if (array->pArray->m_arrayFlags & ARRAY_FLAG_IMMUTABLE)
    {
        QXError("Unable to resize an immutable array");
        return;
    }
    Array_Resize(array->pArray, length);
}

BUILTIN_ROUTINE(F_ArraySetOwner)
{
    g_CurrentArrayOwner = ArgumentView(argc, args).Int64(0);
}

// ---------------------------------------------------------------------------------------------
// Direct entries

QXRValue& QXKSC_array_get(QXRValue& result, const RValue& array, int32_t index, bool reference)
{
    RValue* target = FollowReference(array);
    if (HoldsArray(target))
        ReadElement(result, target, index, reference);
    else
        FREE_RValue(&result);
    return result;
}

void QXKSC_array_set(const RValue& array, int32_t index, const RValue& value)
{
    RValue* target = FollowReference(array);
    if (KIND_RValue(target) != VALUE_ARRAY)
    {
        QXError("array_set :: argument 0 is not an array");
        return;
    }
    if (!target->pArray)
    {
        QXError("array_set :: takes 3 arguments");
        return;
    }
    StoreElement("array_set", target, index, const_cast<RValue*>(&value));
}

void QXKSC_array_set_2D(const RValue& array, int32_t i, int32_t j, const RValue& value)
{
    RValue* outer = FollowReference(array);
    if (KIND_RValue(outer) != VALUE_ARRAY)
    {
        QXError("array_set_2d :: argument 0 is not an array");
        return;
    }
    if (!outer->pArray) return;
    OwnedValue unused;
    Set2D("", outer, i, j, const_cast<RValue*>(&value), unused.v, Set2DResult::None);
}
