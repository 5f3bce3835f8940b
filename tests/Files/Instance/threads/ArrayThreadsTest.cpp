// Arrays dying while the collector thread runs: their strings and nested arrays, and the arrays
// held in dead objects' slots and cells, are released on the main thread only, so shared
// counts stay exact while the main thread keeps copying the same strings and arrays.
#include <gtest/gtest.h>

#include <string>

#include "Files/Instance/Array.h"
#include "support/ObjectWorld.h"

namespace
{
struct Value
{
    RValue v{};
    Value() { v.kind = VALUE_UNDEFINED; }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() { FREE_RValue(&v); }
};
} // namespace

TEST(ArrayThreads, DeadArraysReleaseSharedValuesExactlyOnce)
{
    ObjectWorld_Start(true);
    {
        Value text;
        QXCreateString(&text.v, "shared text");
        // A shared inner array, also held by the global object.
        Value inner;
        for (int i = 0; i < 4; ++i)
            SET_RValue(&inner.v, &text.v, i);
        g_pGlobal->Add("inner", inner.v, 0);

        for (int round = 0; round < 300; ++round)
        {
            QXObjectBase* holder = QXObjectBase::Alloc(2, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, true);
            for (int copy = 0; copy < 4; ++copy)
            {
                Value array;
                SET_RValue(&array.v, &text.v, 0);
                SET_RValue(&array.v, &inner.v, 1);
                Value nested;
                SET_RValue(&nested.v, &array.v, 0);
                holder->Add(("cell" + std::to_string(copy)).c_str(), nested.v, 0);
                if (copy < 2)
                {
                    ContextStackScope scope(holder);
                    ASSIGN_RValue(&holder->m_slots[copy], &array.v);
                }
            }
            // Each round replaces the previous holder, which dies with everything it holds.
            g_pGlobal->Add("holder", holder, 0);
            DoGenerationalGC(round % 4 == 3 ? 3 : 0);
        }
        g_pGlobal->Add("holder", 0.0, 0);
        DoFullGC();
        DoFullGC();
        EXPECT_EQ(Array_GetRef(inner.v.pArray), 2) << "the test's value and the global object";
        EXPECT_EQ(text.v.pRefString->m_refCount.load(), 5) << "the test's value and the inner array";
    }
    ObjectWorld_Stop();
    EXPECT_EQ(g_slotObjects.m_count, 0);
}
