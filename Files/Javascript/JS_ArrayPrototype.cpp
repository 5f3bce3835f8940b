#include "Files/Javascript/JS_ArrayPrototype.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/NativeStack.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Javascript/JS_String.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr uint32_t kHidden = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// Comparison codes of the sort: less, equal, greater, and the two that stop it.
constexpr int kSortLess = -1;
constexpr int kSortEqual = 0;
constexpr int kSortGreater = 1;
constexpr int kSortThrew = -4;
constexpr int kSortNotConvertible = -5;

bool IsUnset(const RValue* value)
{
    return KIND_RValue(value) == VALUE_UNSET;
}

// The decimal name of an element index.
struct IndexName
{
    char text[24];
    explicit IndexName(uint64_t index)
    {
        std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(index));
    }
};

// The object a generic method works on; TypeError "NoMessage" when the call has none.
QXObjectBase* SelfObject(CInstance* self)
{
    if (!self) JSThrowTypeError("NoMessage");
    return AsObject(self);
}

// The element store a store method works on; TypeError "NoMessage" for a self without one.
QXObjectBase* StoreOf(CInstance* self)
{
    QXObjectBase* store = JS_ArrayElementStore(AsObject(self));
    if (!store) JSThrowTypeError("NoMessage");
    return store;
}

// "length" read with [[Get]] as an unsigned 32-bit count.
uint32_t LengthOf(QXObjectBase* object)
{
    JS_PropertyRead read(object, "length");
    if (IsUnset(&read.v)) SetUndefined(&read.v); // a view: nothing to release
    return QXGetUint32(&read.v, 0);
}

// `out` (old content released) becomes a counted copy of the named property ([[Get]]); unset when
// absent.
void GetCopy(QXObjectBase* object, const char* name, RValue* out)
{
    JS_PropertyRead read(object, name);
    FREE_RValue(out);
    if (read.owned)
    {
        *out = read.v;
        read.owned = false;
        return;
    }
    COPY_RValue(out, &read.v);
}

void Put(QXObjectBase* object, uint64_t index, RValue* value)
{
    JS_Object_Put(object, value, IndexName(index).text, false);
}

void PutLength(QXObjectBase* object, double length)
{
    RValue value = JS_RealValue(length);
    JS_Object_Put(object, &value, "length", false);
}

bool Present(QXObjectBase* object, uint64_t index)
{
    return JS_HasProperty(object, IndexName(index).text);
}

// Deletes through the object's delete routine, strictly.
void Delete(QXObjectBase* object, uint64_t index)
{
    DeletePropertyFn routine = nullptr;
    for (QXObjectBase* level = object; level && !routine; level = level->m_prototype)
        routine = level->m_deleteProperty;
    OwnedValue answer;
    (routine ? routine : JS_DeleteProperty)(object, &answer.v, IndexName(index).text, true);
}

// Moves an owned value into `result` (whose old content is released).
void MoveInto(RValue& result, OwnedValue& value)
{
    FREE_RValue(&result);
    result = value.v;
    value.v = RValue{{0}, 0, VALUE_UNDEFINED};
}

// The callback a method takes as its first argument: a function object, else TypeError `message`
// (kinds the callable test does not know raise its runtime error).
CScriptRef* CallbackOf(int argc, RValue* args, const char* message)
{
    const RValue* callback = JS_Argument(argc, args, 0);
    if (!JS_IsCallable(callback))
    {
        JSThrowTypeError(message);
        return nullptr;
    }
    return static_cast<CScriptRef*>(callback->pObj);
}

// Grows or trims the slot array to exactly `count` slots.
bool ResizeStore(QXObjectBase* store, uint64_t count)
{
    if (count > uint64_t(ARRAY_MAX_LENGTH))
    {
        MemoryManager::ReportFailure(count * sizeof(RValue));
        return false;
    }
    return JS_ArrayResizeSlots(store, uint32_t(count));
}

// ---------------------------------------------------------------------------------------------
// join and toLocaleString

// Appends one element's text to `out`: false when the method must end (an error raised or a
// thrown value unwinding).
using ElementText = bool (*)(std::string& out, const RValue* element);

bool JoinText(std::string& out, const RValue* element)
{
    OwnedValue text;
    const int status = F_JS_ToString(&text.v, element);
    if (status == JS_STATUS_THROWING) return false;
    if (status != JS_STATUS_DONE)
    {
        JSThrowTypeError("Array.join : toString on element caused exception");
        return false;
    }
    out += JS_StringText(&text.v);
    return true;
}

bool LocaleText(std::string& out, const RValue* element)
{
    OwnedValue object;
    const int status = F_JS_ToObject(&object.v, element);
    if (status == JS_STATUS_THROWING) return false;
    if (status != JS_STATUS_DONE || KIND_RValue(&object.v) != VALUE_OBJECT)
    {
        JSThrowTypeError("Array.toLocaleString : toString on element caused exception");
        return false;
    }
    JS_PropertyRead method(object.v.pObj, "toLocaleString");
    if (!JS_IsCallable(&method.v)) return true;
    OwnedValue answer;
    if (Call_ScriptRef(object.v.pObj, object.v.pObj, &answer.v, static_cast<CScriptRef*>(method.v.pObj), 0,
                       nullptr) == JS_CALL_UNWINDING)
        return false;
    const char* text = QXGetString(&answer.v, 0);
    out += text ? text : "";
    return true;
}

// The objects whose elements a join on this thread is converting, outermost first.
thread_local std::vector<const QXObjectBase*> t_joining;

// Enters `object` for a join's scope.
struct JoinEntry
{
    explicit JoinEntry(const QXObjectBase* object) { t_joining.push_back(object); }
    ~JoinEntry() { t_joining.pop_back(); }
    JoinEntry(const JoinEntry&) = delete;
    JoinEntry& operator=(const JoinEntry&) = delete;
};

// The elements' texts, `separator` after each element that was present; undefined and null give
// no text, and a missing element gives neither its text nor the separator after it. An object
// that holds itself (directly or through its elements) would be joined without end: joining it
// again while inside it raises the nesting error, as running out of native stack does.
void Join(RValue& result, QXObjectBase* object, const char* separator, ElementText textOf)
{
    if (std::find(t_joining.begin(), t_joining.end(), object) != t_joining.end())
    {
        NativeStack_RaiseTooDeep("join");
        return;
    }
    if (NativeStack_TooDeep("join")) return;
    const JoinEntry entry(object);
    const uint32_t length = LengthOf(object);
    std::string out;
    bool previousMissing = false;
    for (uint32_t i = 0; i < length; ++i)
    {
        if (i > 0 && !previousMissing) out += separator;
        OwnedValue element;
        GetCopy(object, IndexName(i).text, &element.v);
        const uint32_t kind = KIND_RValue(&element.v);
        previousMissing = kind == VALUE_UNSET;
        if (kind == VALUE_UNSET || kind == VALUE_UNDEFINED || kind == VALUE_NULL) continue;
        if (!textOf(out, &element.v)) return;
    }
    QXCreateString(&result, out.c_str());
}

// ---------------------------------------------------------------------------------------------
// sort

using SortCompareFn = int (*)(CScriptRef* comparator, const RValue* x, const RValue* y);

// The code of a failed call: an exception gives -4, a value that is not callable -5.
int Translate(int callAnswer)
{
    if (callAnswer == JS_CALL_UNWINDING) return kSortThrew;
    if (callAnswer == JS_CALL_NOT_CALLABLE) return kSortNotConvertible;
    return kSortEqual;
}

// Without a comparator: undefined after everything, the rest by their texts, byte by byte.
int SortCompare(CScriptRef*, const RValue* x, const RValue* y)
{
    if (KIND_RValue(x) == VALUE_UNDEFINED) return kSortGreater;
    if (KIND_RValue(y) == VALUE_UNDEFINED) return kSortLess;
    OwnedValue xText;
    OwnedValue yText;
    for (auto [text, value] : {std::pair{&xText, x}, std::pair{&yText, y}})
    {
        const int status = F_JS_ToString(&text->v, value);
        if (status == JS_STATUS_THROWING) return kSortThrew;
        if (status != JS_STATUS_DONE) return kSortNotConvertible;
    }
    const int order = std::strcmp(JS_StringText(&xText.v), JS_StringText(&yText.v));
    return order < 0 ? kSortLess : order > 0 ? kSortGreater : kSortEqual;
}

// With a comparator: its answer truncated toward zero, so any answer between -1 and 1 is equal.
// An answer that is no number (NaN included) counts as equal.
int SortCompareProvided(CScriptRef* comparator, const RValue* x, const RValue* y)
{
    RValue arguments[2] = {*x, *y};
    OwnedValue answer;
    const int call = Call_ScriptRef(nullptr, nullptr, &answer.v, comparator, 2, arguments);
    if (call != JS_CALL_DONE) return Translate(call);
    OwnedValue number(0.0);
    if (F_JS_ToNumber(&number.v, &answer.v, false) == JS_STATUS_THROWING) return kSortThrew;
    double value = KIND_RValue(&number.v) == VALUE_INT64 ? double(number.v.v64) : number.v.val;
    if (KIND_RValue(&number.v) != VALUE_REAL && KIND_RValue(&number.v) != VALUE_INT64) value = 0;
    value = std::trunc(value);
    return value < 0 ? kSortLess : value > 0 ? kSortGreater : kSortEqual;
}

// Exchanges two slots whole (value, attributes and kind), without reference counting.
void Swap(QXObjectBase* store, int64_t i, int64_t j)
{
    std::swap(store->m_slots[i], store->m_slots[j]);
}

// Compares slots i and j through counted copies, so a comparator that changes the array cannot
// free what it is comparing.
int CompareSlots(QXObjectBase* store, int64_t i, int64_t j, CScriptRef* comparator, SortCompareFn compare)
{
    OwnedValue x;
    OwnedValue y;
    COPY_RValue(&x.v, &store->m_slots[i]);
    COPY_RValue(&y.v, &store->m_slots[j]);
    return compare(comparator, &x.v, &y.v);
}

// Whether a comparison's code ends the sort: an exception, a failed conversion, or a comparator
// that shrank the array below slot `last`.
bool SortStops(const QXObjectBase* store, int order, int64_t last)
{
    return order == kSortThrew || order == kSortNotConvertible || last >= int64_t(store->m_slotCount);
}

// The code a stopped sort ends with: the comparison's failure, or equal for a shrunk array.
int StopCode(int order)
{
    return order == kSortThrew || order == kSortNotConvertible ? order : kSortEqual;
}

// Heap sort of slots first .. last (inclusive): the fallback for a range the quicksort keeps
// splitting unevenly, n log n comparisons whatever their answers.
int HeapSort(QXObjectBase* store, int64_t first, int64_t last, CScriptRef* comparator, SortCompareFn compare)
{
    // Moves the slot at heap index `root` down until neither child of it is greater; the heap is
    // the slots first .. first + count - 1. The answer: the code the sort stops with, if any.
    const auto siftDown = [&](int64_t root, int64_t count) -> std::optional<int>
    {
        for (int64_t child = 2 * root + 1; child < count; child = 2 * root + 1)
        {
            if (child + 1 < count)
            {
                const int order = CompareSlots(store, first + child, first + child + 1, comparator, compare);
                if (SortStops(store, order, last)) return StopCode(order);
                if (order < 0) ++child;
            }
            const int order = CompareSlots(store, first + root, first + child, comparator, compare);
            if (SortStops(store, order, last)) return StopCode(order);
            if (order >= 0) return std::nullopt;
            Swap(store, first + root, first + child);
            root = child;
        }
        return std::nullopt;
    };
    const int64_t count = last - first + 1;
    for (int64_t root = count / 2 - 1; root >= 0; --root)
        if (const std::optional<int> stop = siftDown(root, count)) return *stop;
    for (int64_t end = count - 1; end > 0; --end)
    {
        Swap(store, first, first + end);
        if (const std::optional<int> stop = siftDown(0, end)) return *stop;
    }
    return kSortEqual;
}

// Quicksort of slots first .. last (inclusive): the middle element is moved to first as the
// pivot, smaller elements are gathered after it, equal ones stay to its right; the left part is
// sorted before the right. The right part is sorted by the loop rather than a second recursion,
// so runs of equal elements do not deepen the stack. A range still unsorted after `depth` more
// partitions is heap sorted: pivots that keep splitting off one element (each the largest of its
// range) would cost n squared comparisons and a stack frame per element. A comparator that
// shrinks the array ends the sort.
int MySort(QXObjectBase* store, int64_t first, int64_t last, CScriptRef* comparator, SortCompareFn compare,
           int depth)
{
    while (first < last)
    {
        if (last >= int64_t(store->m_slotCount)) return kSortEqual;
        if (depth-- == 0) return HeapSort(store, first, last, comparator, compare);
        Swap(store, first, (first + last) / 2);
        int64_t position = first;
        for (int64_t j = first + 1; j <= last; ++j)
        {
            const int order = CompareSlots(store, j, first, comparator, compare);
            if (SortStops(store, order, last)) return StopCode(order);
            if (order < 0) Swap(store, ++position, j);
        }
        Swap(store, first, position);
        const int order = MySort(store, first, position - 1, comparator, compare, depth);
        if (order == kSortThrew || order == kSortNotConvertible) return order;
        first = position + 1;
    }
    return kSortEqual;
}

// The partitions a quicksort of `count` slots may nest before it falls back to heap sort: four
// times the balanced depth, which ordinary inputs stay within, so their order of comparisons and
// their result are the quicksort's own.
int SortDepth(uint32_t count)
{
    return 4 * int(std::bit_width(count));
}

// ---------------------------------------------------------------------------------------------
// Iteration

enum class Iteration
{
    Every,
    Some,
    ForEach,
    Map,
    Filter,
};

void Iterate(RValue& result, CInstance* self, int argc, RValue* args, Iteration kind, const char* message)
{
    QXObjectBase* store = StoreOf(self);
    if (!store) return;
    CScriptRef* callback = CallbackOf(argc, args, message);
    if (!callback) return;
    const RValue* thisArgument = JS_Argument(argc, args, 1);
    QXObjectBase* thisObject = KIND_RValue(thisArgument) == VALUE_OBJECT ? thisArgument->pObj : nullptr;

    OwnedValue made;
    QXObjectBase* out = nullptr;
    if (kind == Iteration::Map || kind == Iteration::Filter)
    {
        F_JSNewArray_NoArguments(&made.v, nullptr, nullptr, 0);
        out = JS_ArrayElementStore(made.v.pObj);
    }
    const uint32_t length = store->m_slotCount; // elements added by the callback are not visited
    for (uint32_t i = 0; i < length; ++i)
    {
        // A callback may have removed elements: those count as holes.
        if (i >= store->m_slotCount || IsUnset(&store->m_slots[i]))
        {
            if (kind == Iteration::Map)
            {
                const RValue hole{{0}, 0, VALUE_UNSET};
                SetArrayEntry(out, int32_t(i), &hole);
            }
            continue;
        }
        OwnedValue element;
        COPY_RValue(&element.v, &store->m_slots[i]);
        RValue arguments[3] = {element.v, JS_RealValue(i), JS_ObjectValue(AsObject(self))};
        OwnedValue answer;
        if (Call_ScriptRef(thisObject, thisObject, &answer.v, callback, 3, arguments) == JS_CALL_UNWINDING)
            return;
        switch (kind)
        {
        case Iteration::Every:
            if (!JS_ToBoolean(&answer.v))
            {
                ReplaceBool(result, false);
                return;
            }
            break;
        case Iteration::Some:
            if (JS_ToBoolean(&answer.v))
            {
                ReplaceBool(result, true);
                return;
            }
            break;
        case Iteration::ForEach:
            break;
        case Iteration::Map:
            SetArrayEntry(out, int32_t(i), &answer.v);
            break;
        case Iteration::Filter:
            if (JS_ToBoolean(&answer.v)) SetArrayEntry(out, int32_t(out->m_slotCount), &element.v);
            break;
        }
    }
    switch (kind)
    {
    case Iteration::Every:
    case Iteration::Some:
        ReplaceBool(result, kind == Iteration::Every);
        break;
    case Iteration::ForEach:
        FREE_RValue(&result);
        break;
    case Iteration::Map:
    case Iteration::Filter:
        MoveInto(result, made);
        break;
    }
}

void Reduce(RValue& result, CInstance* self, int argc, RValue* args, bool right, const char* message)
{
    QXObjectBase* store = StoreOf(self);
    if (!store) return;
    CScriptRef* callback = CallbackOf(argc, args, message);
    if (!callback) return;
    const int64_t length = store->m_slotCount;
    const int64_t step = right ? -1 : 1;
    int64_t i = right ? length - 1 : 0;
    OwnedValue accumulator;
    if (argc >= 2)
        COPY_RValue(&accumulator.v, &args[1]);
    else
    {
        // Without an initial value the first present element starts the accumulator.
        while (i >= 0 && i < length && IsUnset(&store->m_slots[i]))
            i += step;
        if (i < 0 || i >= length)
        {
            JSThrowTypeError("NoMessage");
            return;
        }
        COPY_RValue(&accumulator.v, &store->m_slots[i]);
        i += step;
    }
    for (; i >= 0 && i < length; i += step)
    {
        if (i >= int64_t(store->m_slotCount) || IsUnset(&store->m_slots[i])) continue;
        OwnedValue element;
        COPY_RValue(&element.v, &store->m_slots[i]);
        RValue arguments[4] = {accumulator.v, element.v, JS_RealValue(double(i)),
                               JS_ObjectValue(AsObject(self))};
        OwnedValue answer;
        if (Call_ScriptRef(nullptr, nullptr, &answer.v, callback, 4, arguments) == JS_CALL_UNWINDING) return;
        std::swap(accumulator.v, answer.v);
    }
    MoveInto(result, accumulator);
}

// Slice bounds: a negative value counts from the end (at least 0), another is limited to length.
int64_t Bound(int64_t value, int64_t length)
{
    if (value < 0) return std::max<int64_t>(length + value, 0);
    return std::min(value, length);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Generic methods

BUILTIN_ROUTINE(JS_Array_prototype_toString)
{
    QXObjectBase* object = SelfObject(self);
    if (!object) return;
    JS_PropertyRead join(object, "join");
    if (JS_IsCallable(&join.v))
    {
        Call_ScriptRef(object, object, &result, static_cast<CScriptRef*>(join.v.pObj), 0, nullptr);
        return;
    }
    F_JS_Object_prototype_toString(result, self, other, argc, args);
}

BUILTIN_ROUTINE(JS_Array_prototype_join)
{
    QXObjectBase* object = SelfObject(self);
    if (!object) return;
    OwnedValue separator;
    if (argc < 1 || !args)
        QXCreateString(&separator.v, ",");
    else
    {
        const int status = F_JS_ToString(&separator.v, &args[0]);
        if (status == JS_STATUS_THROWING) return;
        if (status != JS_STATUS_DONE)
        {
            JSThrowTypeError("Array.join : toString on seperator caused exception");
            return;
        }
    }
    Join(result, object, JS_StringText(&separator.v), JoinText);
}

BUILTIN_ROUTINE(JS_Array_prototype_toLocaleString)
{
    QXObjectBase* object = SelfObject(self);
    if (!object) return;
    Join(result, object, ",", LocaleText);
}

BUILTIN_ROUTINE(JS_Array_prototype_concat)
{
    OwnedValue made;
    F_JSNewArray_NoArguments(&made.v, nullptr, nullptr, 0);
    QXObjectBase* out = JS_ArrayElementStore(made.v.pObj);
    const RValue selfValue = JS_ObjectValue(AsObject(self));
    for (int a = -1; a < argc; ++a)
    {
        const RValue* item = a < 0 ? &selfValue : &args[a];
        if (QXObjectBase* store =
                KIND_RValue(item) == VALUE_OBJECT ? JS_ArrayElementStore(item->pObj) : nullptr)
        {
            for (uint32_t i = 0; i < store->m_slotCount; ++i)
                if (!IsUnset(&store->m_slots[i]))
                    SetArrayEntry(out, int32_t(out->m_slotCount), &store->m_slots[i]);
            continue;
        }
        OwnedValue text;
        const int status = F_JS_ToString(&text.v, item);
        if (status == JS_STATUS_THROWING) return;
        if (status != JS_STATUS_DONE)
        {
            JSThrowTypeError("Array.concat : toString on element caused exception");
            return;
        }
        SetArrayEntry(out, int32_t(out->m_slotCount), &text.v);
    }
    MoveInto(result, made);
}

BUILTIN_ROUTINE(JS_Array_prototype_pop)
{
    QXObjectBase* object = SelfObject(self);
    if (!object) return;
    const uint32_t length = LengthOf(object);
    if (length == 0)
    {
        FREE_RValue(&result);
        return;
    }
    GetCopy(object, IndexName(length - 1).text, &result);
    Delete(object, length - 1);
    PutLength(object, length - 1);
}

BUILTIN_ROUTINE(JS_Array_prototype_push)
{
    QXObjectBase* object = SelfObject(self);
    if (!object) return;
    QXObjectBase* store = JS_ArrayElementStore(object);
    if (argc == 1 && store)
    {
        SetArrayEntry(store, int32_t(store->m_slotCount), &args[0]);
        ReplaceReal(result, store->m_slotCount);
        return;
    }
    const uint64_t length = LengthOf(object);
    for (int i = 0; i < argc; ++i)
        Put(object, length + uint64_t(i), &args[i]);
    const double newLength = double(length + uint64_t(std::max(argc, 0)));
    ReplaceReal(result, newLength);
    PutLength(object, newLength);
}

BUILTIN_ROUTINE(JS_Array_prototype_reverse)
{
    QXObjectBase* object = SelfObject(self);
    if (!object) return;
    const uint32_t length = LengthOf(object);
    for (uint32_t lower = 0; lower < length / 2; ++lower)
    {
        const uint32_t upper = length - lower - 1;
        OwnedValue lowerValue;
        OwnedValue upperValue;
        GetCopy(object, IndexName(lower).text, &lowerValue.v);
        GetCopy(object, IndexName(upper).text, &upperValue.v);
        const bool lowerExists = Present(object, lower);
        const bool upperExists = Present(object, upper);
        if (lowerExists && upperExists)
        {
            Put(object, upper, &lowerValue.v);
            Put(object, lower, &upperValue.v);
        }
        else if (upperExists)
        {
            Put(object, lower, &upperValue.v);
            Delete(object, upper);
        }
        else if (lowerExists)
        {
            Put(object, upper, &lowerValue.v);
            Delete(object, lower);
        }
    }
    FREE_RValue(&result);
    result = JS_ObjectValue(object);
}

BUILTIN_ROUTINE(JS_Array_prototype_shift)
{
    QXObjectBase* object = SelfObject(self);
    if (!object) return;
    const uint32_t length = LengthOf(object);
    if (length == 0)
    {
        PutLength(object, 0);
        FREE_RValue(&result);
        return;
    }
    GetCopy(object, "0", &result);
    for (uint32_t k = 1; k < length; ++k)
    {
        if (Present(object, k))
        {
            OwnedValue moved;
            GetCopy(object, IndexName(k).text, &moved.v);
            Put(object, k - 1, &moved.v);
        }
        else
            Delete(object, k - 1);
    }
    Delete(object, length - 1);
    PutLength(object, length - 1);
}

BUILTIN_ROUTINE(JS_Array_prototype_slice)
{
    QXObjectBase* object = SelfObject(self);
    if (!object) return;
    const int64_t length = LengthOf(object);
    const int64_t start = Bound(argc >= 1 ? QXGetInt32(args, 0) : 0, length);
    const int64_t end = argc >= 2 ? Bound(QXGetInt32(args, 1), length) : length;
    OwnedValue made;
    F_JSNewArray_NoArguments(&made.v, nullptr, nullptr, 0);
    QXObjectBase* array = made.v.pObj;
    for (int64_t k = start, n = 0; k < end; ++k, ++n)
    {
        if (!Present(object, uint64_t(k))) continue;
        OwnedValue element;
        GetCopy(object, IndexName(uint64_t(k)).text, &element.v);
        JS_DefineOwnProperty(array, IndexName(uint64_t(n)).text, &element.v, false);
    }
    MoveInto(result, made);
}

BUILTIN_ROUTINE(JS_Array_prototype_splice)
{
    QXObjectBase* object = SelfObject(self);
    if (!object) return;
    const int64_t length = LengthOf(object);
    const int64_t start = Bound(argc >= 1 ? QXGetInt32(args, 0) : 0, length);
    const int64_t deleteCount = std::clamp<int64_t>(argc >= 2 ? QXGetInt32(args, 1) : 0, 0, length - start);
    const int64_t items = std::max(argc - 2, 0);

    OwnedValue made;
    F_JSNewArray_NoArguments(&made.v, nullptr, nullptr, 0);
    QXObjectBase* removed = made.v.pObj;
    for (int64_t i = 0; i < deleteCount; ++i)
    {
        if (!Present(object, uint64_t(start + i))) continue;
        OwnedValue element;
        GetCopy(object, IndexName(uint64_t(start + i)).text, &element.v);
        JS_DefineOwnProperty(removed, IndexName(uint64_t(i)).text, &element.v, false);
    }
    // Moves element `from` to `to`, or deletes `to` when `from` is missing.
    auto move = [object](int64_t from, int64_t to)
    {
        if (Present(object, uint64_t(from)))
        {
            OwnedValue element;
            GetCopy(object, IndexName(uint64_t(from)).text, &element.v);
            Put(object, uint64_t(to), &element.v);
        }
        else
            Delete(object, uint64_t(to));
    };
    if (items < deleteCount)
    {
        for (int64_t k = start; k < length - deleteCount; ++k)
            move(k + deleteCount, k + items);
        for (int64_t k = length; k > length - deleteCount + items; --k)
            Delete(object, uint64_t(k - 1));
    }
    else if (items > deleteCount)
        for (int64_t k = length - deleteCount; k > start; --k)
            move(k + deleteCount - 1, k + items - 1);
    for (int64_t j = 0; j < items; ++j)
        Put(object, uint64_t(start + j), &args[j + 2]);
    PutLength(object, double(length - deleteCount + items));
    MoveInto(result, made);
}

// ---------------------------------------------------------------------------------------------
// Store methods

BUILTIN_ROUTINE(JS_Array_prototype_unshift)
{
    QXObjectBase* store = StoreOf(self);
    if (!store) return;
    const uint32_t count = uint32_t(std::max(argc, 0));
    const uint64_t length = uint64_t(store->m_slotCount) + count;
    if (count > 0)
    {
        ContextStackScope context(store);
        const uint32_t oldLength = store->m_slotCount;
        if (!ResizeStore(store, length)) return;
        // The elements move up unchanged; the freed front slots then receive the items.
        std::memmove(static_cast<void*>(store->m_slots + count), store->m_slots,
                     size_t(oldLength) * sizeof(RValue));
        store->m_slotCount = uint32_t(length);
        for (uint32_t i = 0; i < count; ++i)
        {
            COPY_RValue(&store->m_slots[i], &args[i]);
            store->m_slots[i].flags = kHidden;
        }
    }
    ReplaceReal(result, double(length));
}

BUILTIN_ROUTINE(JS_Array_prototype_sort)
{
    QXObjectBase* store = StoreOf(self);
    if (!store) return;
    CScriptRef* comparator = nullptr;
    if (argc >= 1)
    {
        comparator = CallbackOf(argc, args, "Could not call comparison function from Array.prototype.sort");
        if (!comparator) return;
    }
    const int order = MySort(store, 0, int64_t(store->m_slotCount) - 1, comparator,
                             comparator ? SortCompareProvided : SortCompare, SortDepth(store->m_slotCount));
    if (order == kSortThrew) return;
    if (order == kSortNotConvertible)
    {
        JSThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
        return;
    }
    FREE_RValue(&result);
    result = JS_ObjectValue(AsObject(self));
}

BUILTIN_ROUTINE(JS_Array_prototype_every)
{
    Iterate(result, self, argc, args, Iteration::Every,
            "Could not call comparison function from Array.prototype.every");
}

BUILTIN_ROUTINE(JS_Array_prototype_some)
{
    Iterate(result, self, argc, args, Iteration::Some,
            "Could not call comparison function from Array.prototype.some");
}

BUILTIN_ROUTINE(JS_Array_prototype_forEach)
{
    Iterate(result, self, argc, args, Iteration::ForEach,
            "Could not call comparison function from Array.prototype.forEach");
}

BUILTIN_ROUTINE(JS_Array_prototype_map)
{
    Iterate(result, self, argc, args, Iteration::Map,
            "Could not call comparison function from Array.prototype.map");
}

BUILTIN_ROUTINE(JS_Array_prototype_filter)
{
    Iterate(result, self, argc, args, Iteration::Filter,
            "Could not call comparison function from Array.prototype.filter");
}

BUILTIN_ROUTINE(JS_Array_prototype_reduce)
{
    Reduce(result, self, argc, args, false, "Could not call comparison function from Array.prototype.reduce");
}

BUILTIN_ROUTINE(JS_Array_prototype_reduceRight)
{
    Reduce(result, self, argc, args, true,
           "Could not call comparison function from Array.prototype.reduceRight");
}

BUILTIN_ROUTINE(JS_Array_prototype_indexOf)
{
    QXObjectBase* store = StoreOf(self);
    if (!store) return;
    double found = -1;
    if (store->m_slotCount > 0)
    {
        // A negative start read as unsigned lies beyond every element.
        const uint32_t from = argc >= 2 ? uint32_t(QXGetInt32(args, 1)) : 0;
        const RValue* search = JS_Argument(argc, args, 0);
        for (uint32_t k = from; k < store->m_slotCount; ++k)
            if (JS_Global_abstractStrictEqualityComparison(&store->m_slots[k], search))
            {
                found = k;
                break;
            }
    }
    ReplaceReal(result, found);
}

BUILTIN_ROUTINE(JS_Array_prototype_lastIndexOf)
{
    QXObjectBase* store = StoreOf(self);
    if (!store) return;
    double found = -1;
    const int64_t length = store->m_slotCount;
    int64_t start = length - 1;
    if (argc >= 2) start = std::min<int64_t>(QXGetInt32(args, 1), length - 1);
    const RValue* search = JS_Argument(argc, args, 0);
    for (int64_t k = start; k >= 0 && k < int64_t(store->m_slotCount); --k)
        if (JS_Global_abstractStrictEqualityComparison(&store->m_slots[k], search))
        {
            found = double(k);
            break;
        }
    ReplaceReal(result, found);
}

// ---------------------------------------------------------------------------------------------
// Set-up

namespace
{
constexpr JS_BuiltinRow kArrayPrototypeRows[] = {
    {"toString", JS_Array_prototype_toString, 0, kHidden},
    {"toLocaleString", JS_Array_prototype_toLocaleString, 0, kHidden},
    {"concat", JS_Array_prototype_concat, 1, kHidden},
    {"join", JS_Array_prototype_join, 0, kHidden},
    {"pop", JS_Array_prototype_pop, 0, kHidden},
    {"push", JS_Array_prototype_push, 1, kHidden},
    {"reverse", JS_Array_prototype_reverse, 0, kHidden},
    {"shift", JS_Array_prototype_shift, 0, kHidden},
    {"slice", JS_Array_prototype_slice, 2, kHidden},
    {"sort", JS_Array_prototype_sort, 1, kHidden},
    {"splice", JS_Array_prototype_splice, 2, kHidden},
    {"unshift", JS_Array_prototype_unshift, 1, kHidden},
    {"indexOf", JS_Array_prototype_indexOf, 1, kHidden},
    {"lastIndexOf", JS_Array_prototype_lastIndexOf, 1, kHidden},
    {"every", JS_Array_prototype_every, 1, kHidden},
    {"some", JS_Array_prototype_some, 1, kHidden},
    {"forEach", JS_Array_prototype_forEach, 1, kHidden},
    {"map", JS_Array_prototype_map, 1, kHidden},
    {"filter", JS_Array_prototype_filter, 1, kHidden},
    {"reduce", JS_Array_prototype_reduce, 1, kHidden},
    {"reduceRight", JS_Array_prototype_reduceRight, 1, kHidden},
};

constexpr JS_BuiltinRow kArrayConstructorRows[] = {
    {"isArray", F_JS_Array_isArray, 0, 0},
};
} // namespace

void JS_ArrayObjectSetup()
{
    QXObjectBase* prototype = JS_NewBuiltinPrototype("[[Array]]", &JS_Standard_Builtin_Array_Prototype);
    JS_AddBuiltinRows(prototype, kArrayPrototypeRows);
    CScriptRef* constructor = JS_NewBuiltinConstructor(F_JSArrayCall, 0, F_JSArrayCall, prototype, 0);
    JS_AddBuiltinRows(constructor, kArrayConstructorRows);
    JS_AddGlobal("Array", constructor, 0);
}
