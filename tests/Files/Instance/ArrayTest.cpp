// Script arrays: growth, copy-on-write and owners, element reads and writes, property objects,
// their errors, collection of arrays and the text form of array values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Code/Error.h"
#include "Files/Code/QXKSC.h"
#include "Files/Instance/Array.h"
#include "Platform/MemoryManager.h"
#include "support/ObjectWorld.h"
#include "support/ScopedOverride.h"
#include "support/TextForm.h"

namespace
{
// A value the test owns, released when it goes.
struct Value
{
    // Zeroed before a constructor body runs, so no field is left unset. Copying is deleted below
    // because two copies would both release the same array or string reference.
    RValue v{};
    Value() { v.kind = VALUE_UNDEFINED; }
    explicit Value(double number)
    {
        v.val = number;
        v.kind = VALUE_REAL;
    }
    explicit Value(const char* text) { QXCreateString(&v, text); }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() { FREE_RValue(&v); }
};

// The message the call raised, or "".
template <typename F> std::string ErrorOf(F call)
{
    try
    {
        call();
    }
    catch (const QXKSCException& e)
    {
        // The text is copied into the string while the exception still exists. A null message
        // gives "" as well, so an empty result does not prove that nothing was raised.
        return e.Message() ? e.Message() : "";
    }
    return "";
}

class Arrays : public ObjectWorld
{
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        // Arrays a test makes are claimed for this owner, and copy-on-write compares against it,
        // so a test that changes it plays a second writer. TearDown sets it back to 0, the value
        // for unclaimed.
        g_CurrentArrayOwner = kOwnerA;
        g_fIndexOutOfRange = false;
    }
    void TearDown() override
    {
        g_CurrentArrayOwner = 0;
        g_pGetRValueContainer = nullptr;
        ObjectWorld::TearDown();
    }

    static constexpr int64_t kOwnerA = 0x1000;
    static constexpr int64_t kOwnerB = 0x2000;

    // Stores reals 1..n into elements 0..n-1 of `value`.
    static void Fill(RValue* value, int n)
    {
        // The first store turns an undefined value into an array, and the later ones grow it by
        // one each. Filling with n = 3 leaves 1, 2, 3, so element i holds i + 1.
        for (int i = 0; i < n; ++i)
        {
            Value element(double(i + 1));
            SET_RValue(value, &element.v, i);
        }
    }

    static double RealAt(RValue* value, int index)
    {
        RValue* element = ARRAY_RVAL_RValue(value, index);
        EXPECT_NE(element, nullptr) << "element " << index;
        if (!element) return -1.0;
        EXPECT_EQ(KIND_RValue(element), VALUE_REAL) << "element " << index;
        return element->val;
    }
};
} // namespace

TEST_F(Arrays, WritingPastTheEndGrowsWithRealZeros)
{
    Value a;
    Fill(&a.v, 2);
    Value five(5.0);
    // The array has two elements, so storing at 5 makes the length 6 and creates 2, 3 and 4 on the
    // way. They must be real zeros with clear flags, not leftover memory.
    SET_RValue(&a.v, &five.v, 5);
    ASSERT_EQ(KIND_RValue(&a.v), VALUE_ARRAY);
    EXPECT_EQ(Array_GetLength(a.v.pArray), 6);
    for (int i = 2; i < 5; ++i)
    {
        EXPECT_EQ(RealAt(&a.v, i), 0.0);
        EXPECT_EQ(ARRAY_RVAL_RValue(&a.v, i)->flags, 0u);
    }
    EXPECT_EQ(RealAt(&a.v, 5), 5.0);

    // The same growth through an l-value and a prepared read.
    RValue* slot = ARRAY_LVAL_RValue(&a.v, 7);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(Array_GetLength(a.v.pArray), 8);
    EXPECT_EQ(KIND_RValue(slot), VALUE_REAL);
    Value pointer;
    // A prepared, writable read grows the array as a store does. It hands back a reference of kind
    // VALUE_PTR, which has to be resolved through Array_ReferencedElement before use.
    EXPECT_TRUE(GET_RValue(&pointer.v, &a.v, 9, true, true));
    EXPECT_EQ(Array_GetLength(a.v.pArray), 10);
    ASSERT_EQ(KIND_RValue(&pointer.v), VALUE_PTR);
    EXPECT_EQ(Array_ReferencedElement(pointer.v), ARRAY_RVAL_RValue(&a.v, 9));
    EXPECT_EQ(KIND_RValue(ARRAY_RVAL_RValue(&a.v, 9)), VALUE_ARRAY) << "a prepared element becomes an array";
}

TEST_F(Arrays, CopyOnWriteByOwnerAndCount)
{
    struct Row
    {
        const char* label;
        bool shared;     // a second value holds the array
        bool otherOwner; // the writer is not the owner
        int write;       // 0 SET_RValue, 1 ARRAY_LVAL_RValue, 2 GET_RValue prepare writable
        bool copies;
    };
    // SET_RValue and ARRAY_LVAL_RValue copy only if the array is shared and the writer is not its
    // owner. The prepared read is stricter: another owner is enough, even at count 1. The owner
    // writes in place even when the array is shared, so other holders then see the change.
    const Row rows[] = {
        {"SET shared, other owner", true, true, 0, true},
        {"SET shared, same owner", true, false, 0, false},
        {"SET count 1, other owner", false, true, 0, false},
        {"LVAL shared, other owner", true, true, 1, true},
        {"LVAL count 1, other owner", false, true, 1, false},
        {"GET shared, other owner", true, true, 2, true},
        {"GET count 1, other owner", false, true, 2, true},
        {"GET shared, same owner", true, false, 2, false},
    };
    for (const Row& row : rows)
    {
        g_CurrentArrayOwner = kOwnerA;
        Value a;
        Fill(&a.v, 3);
        RefDynamicArrayOfRValue* original = a.v.pArray;
        ASSERT_EQ(Array_GetOwner(original), kOwnerA) << row.label;
        Value b;
        if (row.shared)
        {
            FREE_RValue(&b.v);
            COPY_RValue(&b.v, &a.v);
            ASSERT_EQ(Array_GetRef(original), 2) << row.label;
        }
        g_CurrentArrayOwner = row.otherOwner ? kOwnerB : kOwnerA;
        Value written(99.0);
        if (row.write == 0)
            SET_RValue(&a.v, &written.v, 1);
        else if (row.write == 1)
            ASSIGN_RValue(ARRAY_LVAL_RValue(&a.v, 1), &written.v);
        else
        {
            Value pointer;
            ASSERT_TRUE(GET_RValue(&pointer.v, &a.v, 1, true, true)) << row.label;
            ASSIGN_RValue(Array_ReferencedElement(pointer.v), &written.v);
        }
        EXPECT_EQ(a.v.pArray != original, row.copies) << row.label;
        EXPECT_EQ(RealAt(&a.v, 1), 99.0) << row.label;
        if (row.copies)
        {
            EXPECT_EQ(Array_GetOwner(a.v.pArray), kOwnerB) << row.label;
            EXPECT_EQ(Array_GetRef(a.v.pArray), 1) << row.label;
            // The writer gives up its reference to the array it leaves: 2 becomes 1, and 1 becomes
            // 0. Reading the original at count 0 relies on arrays being released by the collection
            // and not when the count drops.
            EXPECT_EQ(Array_GetRef(original), row.shared ? 1 : 0) << row.label;
            EXPECT_EQ(original->m_Array[1].val, 2.0)
                << row.label << ": the other holder keeps the old element";
        }
    }
}

TEST_F(Arrays, APreparedReadPastTheEndNeverGrowsTheArrayAnotherHolderSees)
{
    Value a;
    Fill(&a.v, 2);
    Value b;
    COPY_RValue(&b.v, &a.v);
    g_CurrentArrayOwner = kOwnerB;
    Value pointer;
    // The copy has to come before the growth. Done the other way round, the first value would see
    // its length go from 2 to 7.
    ASSERT_TRUE(GET_RValue(&pointer.v, &b.v, 6, true, true));
    EXPECT_EQ(Array_GetLength(b.v.pArray), 7);
    EXPECT_EQ(Array_GetLength(a.v.pArray), 2);
}

// An element reference names its element while the array's storage stays; it dies when the
// storage moves or is freed, and no later reference takes its form: not one into another array
// that takes its slot, nor one made after the slot was taken and freed as often as its
// generations count.
TEST_F(Arrays, AnElementReferenceNeverNamesALaterStorage)
{
    Value a, b, first, later;
    ASSERT_TRUE(GET_RValue(&first.v, &a.v, 0, true, true));
    EXPECT_EQ(KIND_RValue(&first.v), VALUE_PTR);
    EXPECT_EQ(Array_ReferencedElement(first.v), &a.v.pArray->m_Array[0]);
    // Growing to 5000 moves the item block. Element 0 still exists, but the reference named the
    // old storage and must not resolve to an address in it.
    Array_SetLength(a.v.pArray, 5000);
    EXPECT_EQ(Array_ReferencedElement(first.v), nullptr);

    ASSERT_TRUE(GET_RValue(&later.v, &b.v, 0, true, true));
    EXPECT_EQ(Array_ReferencedElement(later.v), &b.v.pArray->m_Array[0]);
    // Runs 16385 times, one more than 1 << 14. Each pass frees the storage, checks that the
    // reference into it is dead and makes another, while the very first reference must stay dead
    // throughout.
    for (int i = 0; i <= 1 << 14; ++i)
    {
        Array_Resize(b.v.pArray, 0);
        EXPECT_EQ(Array_ReferencedElement(later.v), nullptr);
        ASSERT_TRUE(GET_RValue(&later.v, &b.v, 0, true, true));
        ASSERT_EQ(Array_ReferencedElement(first.v), nullptr) << "after " << i << " storages";
    }
    EXPECT_EQ(Array_ReferencedElement(later.v), &b.v.pArray->m_Array[0]);
}

TEST_F(Arrays, StoringAnElementAtAHigherIndexReadsItFromItsNewPlace)
{
    Value a;
    Value text("first element");
    SET_RValue(&a.v, &text.v, 0);
    // The source lives in the item block that the growth moves.
    SET_RValue(&a.v, ARRAY_RVAL_RValue(&a.v, 0), 10);
    RValue* copied = ARRAY_RVAL_RValue(&a.v, 10);
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(KIND_RValue(copied), VALUE_STRING);
    EXPECT_STREQ(RValue_Text(copied), "first element");
    // Both elements share the one string object, so its count is three: the test's value, element
    // 0 and element 10.
    EXPECT_EQ(copied->pRefString, text.v.pRefString);
    EXPECT_EQ(text.v.pRefString->m_refCount.load(), 3);
}

TEST_F(Arrays, OutOfRangeReadsRecordTheAccess)
{
    struct Row
    {
        int32_t index;
        bool nullArray;
        int32_t maximum;
    };
    // Index -1 is below the range, 3 is the first past three elements and 1000 is far beyond. The
    // maximum recorded is the length, 3, or 0 where the value has no array behind it.
    const Row rows[] = {{-1, false, 3}, {3, false, 3}, {1000, false, 3}, {0, true, 0}};
    for (const Row& row : rows)
    {
        Value a;
        if (row.nullArray)
            a.v.kind = VALUE_ARRAY; // an array value without an array
        else
            Fill(&a.v, 3);
        // Starts as a string so that a failed read is seen to replace the old result with a real
        // 0.
        Value result("old");
        g_fIndexOutOfRange = false;
        EXPECT_FALSE(GET_RValue(&result.v, &a.v, row.index, false, false)) << row.index;
        EXPECT_TRUE(g_fIndexOutOfRange);
        EXPECT_EQ(g_nIndexOutOfRange1, row.index);
        EXPECT_EQ(g_nIndexOutOfRange2, 0);
        EXPECT_EQ(g_nMaxIndexRange1, row.maximum);
        EXPECT_EQ(g_nMaxIndexRange2, -1);
        EXPECT_EQ(KIND_RValue(&result.v), VALUE_REAL);
        EXPECT_EQ(result.v.val, 0.0);
    }
    // A negative store records the same and stores nothing.
    Value a;
    Fill(&a.v, 2);
    Value x(7.0);
    SET_RValue(&a.v, &x.v, -4);
    EXPECT_EQ(g_nIndexOutOfRange1, -4);
    EXPECT_EQ(g_nMaxIndexRange1, 2);
    EXPECT_EQ(Array_GetLength(a.v.pArray), 2);
    // ARRAY_LVAL_RValue grows past the end but gives null for a negative index. ARRAY_RVAL_RValue
    // does not grow, so it also gives null for index 2 of two elements.
    EXPECT_EQ(ARRAY_LVAL_RValue(&a.v, -1), nullptr);
    EXPECT_EQ(ARRAY_RVAL_RValue(&a.v, -1), nullptr);
    EXPECT_EQ(ARRAY_RVAL_RValue(&a.v, 2), nullptr);
}

TEST_F(Arrays, ReadingWithoutAnIndexCopiesTheWholeValue)
{
    Value a;
    Fill(&a.v, 2);
    Value text("t");
    Value number(4.5);
    for (Value* source : {&a, &text, &number})
    {
        Value result(1.0);
        ASSERT_TRUE(GET_RValue(&result.v, &source->v, ARRAY_INDEX_NONE, false, false));
        EXPECT_EQ(result.v.kind, source->v.kind);
        // Compares the raw 64 bits, which hold the same pointer for the array and the string and
        // the same number for the real: the content is shared, not cloned.
        EXPECT_EQ(result.v.v64, source->v.v64);
    }
    EXPECT_EQ(Array_GetRef(a.v.pArray), 1) << "the copy was released again";
    EXPECT_EQ(text.v.pRefString->m_refCount.load(), 1);
}

TEST_F(Arrays, OwnerZeroIsClaimedByEveryAccess)
{
    struct Row
    {
        const char* label;
        void (*access)(RValue* array);
    };
    const Row rows[] = {
        {"copy",
         [](RValue* array)
         {
             RValue copy{};
             COPY_RValue(&copy, array);
             FREE_RValue(&copy);
         }},
        {"release",
         [](RValue* array)
         {
             // The extra reference pays for the plain struct copy below, which takes none itself.
             // Releasing that copy then leaves the array's count where it was.
             Array_IncRef(array->pArray);
             RValue held = *array;
             FREE_RValue(&held);
         }},
        {"read",
         [](RValue* array)
         {
             RValue result{};
             result.kind = VALUE_UNDEFINED;
             GET_RValue(&result, array, 0, false, false);
             FREE_RValue(&result);
         }},
        {"indexed store",
         [](RValue* array)
         {
             RValue one;
             SetReal(&one, 1);
             SET_RValue(array, &one, 0);
         }},
        {"whole store",
         [](RValue* array)
         {
             RValue target{};
             target.kind = VALUE_UNDEFINED;
             SET_RValue(&target, array, ARRAY_INDEX_NONE);
             FREE_RValue(&target);
         }},
    };
    for (const Row& row : rows)
    {
        Value a;
        Fill(&a.v, 1);
        // Fill has already claimed the array, so the owner is cleared by hand to make each access
        // start from an unclaimed one.
        a.v.pArray->m_Owner = 0;
        row.access(&a.v);
        EXPECT_EQ(Array_GetOwner(a.v.pArray), kOwnerA) << row.label;
    }
    // A claimed array keeps its owner.
    Value a;
    Fill(&a.v, 1);
    g_CurrentArrayOwner = kOwnerB;
    Value copy;
    COPY_RValue(&copy.v, &a.v);
    EXPECT_EQ(Array_GetOwner(a.v.pArray), kOwnerA);
}

TEST_F(Arrays, StoringAWholeArrayOverAnArraySharesIt)
{
    Value a;
    Fill(&a.v, 2);
    Value b;
    Fill(&b.v, 3);
    RefDynamicArrayOfRValue* old = a.v.pArray;
    // Without an index the target gives up its own array and takes a reference to the source's. No
    // elements are copied, so the source's array goes to count 2 and the old one to 0.
    SET_RValue(&a.v, &b.v, ARRAY_INDEX_NONE);
    EXPECT_EQ(a.v.pArray, b.v.pArray);
    EXPECT_EQ(Array_GetRef(b.v.pArray), 2);
    EXPECT_EQ(Array_GetRef(old), 0);
    SET_RValue(&a.v, &a.v, ARRAY_INDEX_NONE);
    EXPECT_EQ(Array_GetRef(b.v.pArray), 2) << "storing a value over itself changes nothing";

    // An indexed store into a value that is not an array makes it one, even from itself.
    Value text("self");
    // Source and target are the same value here. The string has to be held before the value turns
    // into an array, or it would be lost before the element is stored.
    SET_RValue(&text.v, &text.v, 1);
    ASSERT_EQ(KIND_RValue(&text.v), VALUE_ARRAY);
    RValue* element = ARRAY_RVAL_RValue(&text.v, 1);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(KIND_RValue(element), VALUE_STRING);
    EXPECT_STREQ(RValue_Text(element), "self");
}

TEST_F(Arrays, Errors)
{
    Value number(3.0);
    Value result;
    EXPECT_EQ(ErrorOf([&] { GET_RValue(&result.v, &number.v, 0, false, false); }),
              "trying to index a variable which is not an array");

    Value a;
    Fill(&a.v, 2);
    // Set after Fill, since storing into an immutable array raises an error. Reading one is still
    // allowed, as RealAt shows below.
    a.v.pArray->m_arrayFlags = ARRAY_FLAG_IMMUTABLE;
    Value x(1.0);
    EXPECT_EQ(ErrorOf([&] { SET_RValue(&a.v, &x.v, 0); }), "Unable to write to immutable array");
    EXPECT_EQ(ErrorOf([&] { ARRAY_LVAL_RValue(&a.v, 0); }), "Unable to write to immutable array");
    EXPECT_EQ(RealAt(&a.v, 0), 1.0);

    RValue unset{};
    unset.kind = VALUE_UNSET;
    EXPECT_EQ(ErrorOf([&] { ARRAY_RVAL_RValue(&unset, 0); }), "ARRAY argument is unset");
    EXPECT_EQ(ErrorOf([&] { CreateProperty(nullptr, nullptr, nullptr); }),
              "Unable to create property with NULL context");
}

TEST_F(Arrays, GrowingPastTheLimitFailsThroughTheHeapHandler)
{
    static std::string reported;
    reported.clear();
    ScopedOverride<MemoryHooks> hooks(g_MemoryHooks);
    // This handler returns instead of raising, so the failed growth has to find its own way out
    // and leave the array at length 1.
    g_MemoryHooks.allocFailed = [](const char* text, bool) { reported = text; };
    Value a;
    Fill(&a.v, 1);
    Value x(1.0);
    SET_RValue(&a.v, &x.v, ARRAY_MAX_LENGTH);
    // The size is 2^31 + 16 bytes, more than a signed 32-bit number can hold, so computing it in
    // one would overflow.
    EXPECT_EQ(reported, "Memory allocation failed: Attempting to allocate 2147483664 bytes\n");
    EXPECT_EQ(Array_GetLength(a.v.pArray), 1);
    reported.clear();
    // For this index the needed length, index + 1, does not fit in an int.
    EXPECT_EQ(ARRAY_LVAL_RValue(&a.v, INT32_MAX), nullptr);
    EXPECT_FALSE(reported.empty());
    Value result;
    EXPECT_FALSE(GET_RValue(&result.v, &a.v, ARRAY_MAX_LENGTH + 5, true, true));
    EXPECT_EQ(Array_GetLength(a.v.pArray), 1);

    // The engine's handler raises a script error.
    g_MemoryHooks.allocFailed = [](const char* text, bool) { QXError("%s", text); };
    EXPECT_NE(ErrorOf([&] { SET_RValue(&a.v, &x.v, ARRAY_MAX_LENGTH); }), "");
}

namespace
{
// Filled by the two callbacks, which are plain functions and report through this global. An index
// of -99 means that the argument did not arrive as VALUE_INT64.
struct PropertyCalls
{
    int getterCalls = 0;
    int setterCalls = 0;
    int argc = 0;
    int64_t index = 0;
    double stored = 0.0;
    QXObjectBase* self = nullptr;
} g_calls;

QXRValue& PropertyGetter(CInstance* self, CInstance*, QXRValue& result, int argc, QXRValue** args)
{
    ++g_calls.getterCalls;
    g_calls.self = AsObject(self);
    g_calls.argc = argc;
    g_calls.index = KIND_RValue(args[0]) == VALUE_INT64 ? args[0]->v64 : -99;
    // The result may still hold a value from an earlier read, which must be released before it is
    // overwritten.
    FREE_RValue(&result);
    result.val = 42.0;
    result.kind = VALUE_REAL;
    return result;
}

QXRValue& PropertySetter(CInstance* self, CInstance*, QXRValue& result, int argc, QXRValue** args)
{
    ++g_calls.setterCalls;
    g_calls.self = AsObject(self);
    g_calls.argc = argc;
    g_calls.stored = args[0]->val;
    // The setter gets the value first and the index second, whereas the getter finds the index in
    // its first argument.
    g_calls.index = KIND_RValue(args[1]) == VALUE_INT64 ? args[1]->v64 : -99;
    return result;
}
} // namespace

TEST_F(Arrays, PropertyObjectsCallTheirGetterAndSetter)
{
    g_calls = {};
    QXObjectBase* context = NewStruct();
    Value property;
    RValue_AssignProperty(&property.v, context, PropertyGetter, PropertySetter);
    ASSERT_TRUE(RValue_IsProperty(&property.v));
    EXPECT_STREQ(property.v.pObj->m_class, "Property");

    Value result;
    GET_RValue_Property(&result.v, &property.v, 3);
    EXPECT_EQ(g_calls.getterCalls, 1);
    EXPECT_EQ(g_calls.self, context);
    EXPECT_EQ(g_calls.argc, 1);
    EXPECT_EQ(g_calls.index, 3);
    EXPECT_EQ(result.v.val, 42.0);

    // Indexing a property object is allowed; no index reaches the getter as the "none" index.
    ASSERT_TRUE(GET_RValue(&result.v, &property.v, 2, false, false));
    EXPECT_EQ(g_calls.index, 2);
    ASSERT_TRUE(GET_RValue(&result.v, &property.v, ARRAY_INDEX_NONE, false, false));
    EXPECT_EQ(g_calls.index, int64_t(INT32_MIN));

    Value stored(7.5);
    SET_RValue(&property.v, &stored.v, ARRAY_INDEX_NONE);
    EXPECT_EQ(g_calls.setterCalls, 1);
    EXPECT_EQ(g_calls.stored, 7.5);
    EXPECT_EQ(g_calls.index, int64_t(INT32_MIN));
    EXPECT_TRUE(RValue_IsProperty(&property.v)) << "the setter replaced the store";

    // An element holding a property object: reads and writes go to it with their index.
    Value a;
    // Element 4 does not hold a property yet, so this store places the property object itself
    // there. The next store to the same index finds it and calls the setter with 9.0 and index 4
    // instead of replacing it.
    SET_RValue(&a.v, &property.v, 4);
    Value nine(9.0);
    SET_RValue(&a.v, &nine.v, 4);
    EXPECT_EQ(g_calls.setterCalls, 2);
    EXPECT_EQ(g_calls.stored, 9.0);
    EXPECT_EQ(g_calls.index, 4);
    ASSERT_TRUE(GET_RValue(&result.v, &a.v, 4, false, false));
    EXPECT_EQ(g_calls.index, 4);
    EXPECT_EQ(result.v.val, 42.0);

    Value readOnly;
    RValue_AssignProperty(&readOnly.v, context, nullptr, nullptr);
    EXPECT_EQ(ErrorOf([&] { GET_RValue_Property(&result.v, &readOnly.v, 0); }), "Unable to get property");
    EXPECT_EQ(ErrorOf([&] { SET_RValue_Property(&readOnly.v, &stored.v, 0); }), "Unable to set property");
}

TEST_F(Arrays, CopiesShareNestedArraysAndDeepCopiesTakeTheReference)
{
    Value inner;
    Fill(&inner.v, 1);
    Value a;
    SET_RValue(&a.v, &inner.v, 0);
    EXPECT_EQ(Array_GetRef(inner.v.pArray), 2);

    // Takes one reference from the source in exchange for the copy, so the source drops from 1 to
    // 0. The copy is shallow: element 0 names the same inner array in both, which brings that
    // array's count to three.
    RefDynamicArrayOfRValue* copy = CopyRefArrayAndUnref(a.v.pArray, kOwnerB);
    EXPECT_EQ(Array_GetRef(a.v.pArray), 0) << "the source lost a reference";
    EXPECT_EQ(Array_GetOwner(copy), kOwnerB);
    EXPECT_EQ(copy->m_Array[0].pArray, inner.v.pArray);
    EXPECT_EQ(Array_GetRef(inner.v.pArray), 3);
    Array_IncRef(a.v.pArray); // the test's value still holds it
    EXPECT_EQ(CopyRefArrayAndUnref(nullptr, 0), nullptr);

    RValue deep{};
    // Takes a reference from the source too, which is why the count is put back afterwards. The
    // new array belongs to the current owner, A.
    DEEP_COPY_RValue(&deep, &a.v);
    EXPECT_NE(deep.pArray, a.v.pArray);
    EXPECT_EQ(Array_GetRef(deep.pArray), 1);
    EXPECT_EQ(Array_GetOwner(deep.pArray), kOwnerA);
    Array_IncRef(a.v.pArray);
    FREE_RValue(&deep);
    // Hands the copy's single reference to a Value, whose destructor then releases it.
    Value copyValue;
    copyValue.v.kind = VALUE_ARRAY;
    copyValue.v.pArray = copy;
}

TEST_F(Arrays, DeadArraysReleaseTheirElementsOnTheMainThread)
{
    for (bool threaded : {false, true})
    {
        if (threaded) StartGCThread();
        Value text("kept by an array");
        QXObjectBase* holder = NewStruct();
        Store(g_pGlobal, "holder", holder);
        {
            // Both values go at the end of this block, so afterwards the arrays are kept only
            // through the holder that the global object names.
            Value a;
            SET_RValue(&a.v, &text.v, 0);
            Value inner;
            Fill(&inner.v, 2);
            SET_RValue(&a.v, &inner.v, 1);
            holder->Add("array", a.v, 0);
        }
        DoFullGC();
        ASSERT_EQ(text.v.pRefString->m_refCount.load(), 2) << "alive through the global object";
        RValue* held = holder->FindValue("array");
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(RealAt(ARRAY_RVAL_RValue(held, 1), 1), 2.0);

        // Overwriting the member cuts the path to the holder, so the next collection releases the
        // array held by it and the string falls back to the test's own reference.
        g_pGlobal->Add("holder", 0.0, 0);
        DoFullGC();
        EXPECT_EQ(text.v.pRefString->m_refCount.load(), 1) << (threaded ? "threaded" : "main thread");
        if (threaded) EndGCThread();
    }
}

// ---------------------------------------------------------------------------------------------
// Text form and hash of arrays

TEST_F(Arrays, TextForm)
{
    Value a;
    Value one(1.0);
    Value letter("a");
    SET_RValue(&a.v, &one.v, 0);
    SET_RValue(&a.v, &letter.v, 1);
    EXPECT_EQ(TextOf(&a.v), "[ 1,\"a\" ]");
    EXPECT_EQ(TextOf(&letter.v), "a") << "quotes only inside an array";

    // An array value with no array behind it prints like one of length 0. The two spaces are the
    // ones after the opening and before the closing bracket.
    Value empty;
    empty.v.kind = VALUE_ARRAY;
    EXPECT_EQ(TextOf(&empty.v), "[  ]");
    Value zeroLength;
    ARRAY_LVAL_RValue(&zeroLength.v, 0);
    zeroLength.v.pArray->length = 0;
    EXPECT_EQ(TextOf(&zeroLength.v), "[  ]");

    // The same inner array twice is written twice.
    Value inner;
    Fill(&inner.v, 2);
    Value twice;
    SET_RValue(&twice.v, &inner.v, 0);
    SET_RValue(&twice.v, &inner.v, 1);
    // The mark made on entering an array has to be taken off on leaving, or the second occurrence
    // side by side would be reported as a cycle.
    EXPECT_EQ(TextOf(&twice.v), "[ [ 1,2 ],[ 1,2 ] ]");

    // An array holding itself gives the warning in that place.
    Value self;
    Fill(&self.v, 3);
    // The current owner owns the array, so the store does not copy it and element 1 ends up naming
    // the very array it lies in.
    SET_RValue(&self.v, &self.v, 1);
    RValue* element = ARRAY_RVAL_RValue(&self.v, 1);
    ASSERT_EQ(element->pArray, self.v.pArray);
    EXPECT_EQ(TextOf(&self.v), "[ 1,\"Warning: recursive array found\",3 ]");
    Value outer;
    SET_RValue(&outer.v, &self.v, 0);
    EXPECT_EQ(TextOf(&outer.v), "[ [ 1,\"Warning: recursive array found\",3 ] ]");
    FREE_RValue(element); // break the cycle's count
}

TEST_F(Arrays, TextFormLeavesNoMarkBehindAnError)
{
    Value a;
    Fill(&a.v, 2);
    RValue* element = ARRAY_RVAL_RValue(&a.v, 1);
    // Only the kind is changed, so the number 2 stays underneath and comes back when the kind is
    // restored. The unset element raises after the array was entered, which is when a mark could
    // be left behind.
    element->kind = VALUE_UNSET;
    EXPECT_EQ(ErrorOf([&] { TextOf(&a.v); }), "STRING argument is unset");
    EXPECT_EQ(g_nTextFormNesting, 0);
    element->kind = VALUE_REAL;
    EXPECT_EQ(TextOf(&a.v), "[ 1,2 ]") << "entered again, not reported as recursive";
}

TEST_F(Arrays, HashIsTheItemBlockAddress)
{
    Value a;
    Fill(&a.v, 1);
    // The hash is the low 32 bits of the item block's address, so it follows the storage and not
    // the contents: it changes when growth moves the block.
    EXPECT_EQ(HASH_RValue(&a.v), uint32_t(reinterpret_cast<uintptr_t>(a.v.pArray->m_Array)));
    Value empty;
    empty.v.kind = VALUE_ARRAY;
    EXPECT_EQ(HASH_RValue(&empty.v), 0u);
}
