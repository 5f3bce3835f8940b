// The helpers built-ins make array results with: new arrays of reals or texts, and appending a
// copy of any value by the copy rule (references, owner and the collector's write barrier).
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/GC.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RefString.h"
#include "Files/Instance/Array.h"
#include "ValueTestSupport.h"
#include "support/ObjectWorld.h"
#include "support/ScopedOverride.h"

namespace
{
using ArrayResult = ObjectWorld;
} // namespace

TEST_F(ArrayResult, NewArraysOfRealsAndTexts)
{
    const double reals[3] = {1.5, -2, 0};
    TestValue numbers;
    CreateArray(numbers.v, 3, reals);
    ASSERT_EQ(numbers.v.kind, uint32_t(VALUE_ARRAY));
    EXPECT_EQ(numbers.v.pArray->length, 3);
    EXPECT_EQ(numbers.v.pArray->m_Array[1].val, -2);
    EXPECT_EQ(numbers.v.pArray->m_Owner, 0);

    const ValOrString items[2] = {{4, nullptr}, {0, "four"}};
    TestValue mixed;
    CreateArrayValOrString(mixed.v, 2, items);
    ASSERT_EQ(mixed.v.pArray->length, 2);
    EXPECT_EQ(mixed.v.pArray->m_Array[0].kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(mixed.v.pArray->m_Array[0].val, 4);
    ASSERT_EQ(mixed.v.pArray->m_Array[1].kind, uint32_t(VALUE_STRING));
    EXPECT_EQ(std::string(RValue_Text(&mixed.v.pArray->m_Array[1])), "four");

    TestValue none;
    CreateArray(none.v, 0, nullptr);
    EXPECT_EQ(none.v.pArray->length, 0);
}

TEST_F(ArrayResult, AppendsCopiesByTheCopyRule)
{
    TestValue list;
    CreateArray(list.v, 0, nullptr);
    RefDynamicArrayOfRValue* array = list.v.pArray;
    array->m_generation = 2;

    const TestValue seven = Real(7);
    AddRValueToArray(array, &seven.v);
    const TestValue text = Str("shared");
    const int32_t textRefs = text.v.pRefString->m_refCount;
    AddRValueToArray(array, &text.v);
    EXPECT_EQ(text.v.pRefString->m_refCount, textRefs + 1);

    // An array gains a reference and takes the owner of the running code.
    ScopedOverride<int64_t> owner{g_CurrentArrayOwner, 77};
    TestValue inner;
    CreateArray(inner.v, 0, nullptr);
    const int32_t innerRefs = inner.v.pArray->m_refCount;
    AddRValueToArray(array, &inner.v);
    EXPECT_EQ(inner.v.pArray->m_refCount, innerRefs + 1);
    EXPECT_EQ(inner.v.pArray->m_Owner, 77);

    // A young object stored in the old array passes the write barrier charged to the array.
    QXObjectBase* child = NewStruct();
    const RValue object = ObjectValueOf(child);
    AddRValueToArray(array, &object);
    EXPECT_TRUE(g_GCGens[0].IsRoot(child));
    EXPECT_TRUE(g_GCGens[1].IsRoot(array));

    ASSERT_EQ(array->length, 4);
    EXPECT_EQ(array->m_Array[0].val, 7);
    EXPECT_EQ(array->m_Array[1].pRefString, text.v.pRefString);
    EXPECT_EQ(array->m_Array[2].pArray, inner.v.pArray);
    EXPECT_EQ(array->m_Array[3].pObj, child);
}
