#pragma once
// A fixture for the 3-D rows: the object world, the family registered for the newer (or older)
// layout, the render state reset, and helpers reading array results.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Function.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Instance/Array.h"
#include "Files/Run/InitFunctions.h"
#include "support/ObjectWorld.h"
#include "support/RowCall.h"

// Registers every family for one layout (the rows differ between them).
inline void RegisterFor(bool newer)
{
    g_isTarn = newer;
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    InitKSCFunctions();
}

// The numbers of an array result; empty (and a failure) for anything else.
inline std::vector<double> NumbersOf(const RowCalled& c)
{
    EXPECT_EQ(c.error, "");
    std::vector<double> out;
    if (KIND_RValue(&c.value.v) != VALUE_ARRAY || !c.value.v.pArray)
    {
        ADD_FAILURE() << "not an array";
        return out;
    }
    const RefDynamicArrayOfRValue* array = c.value.v.pArray;
    for (int32_t i = 0; i < array->length; ++i)
        out.push_back(REAL_RValue_Ex(&array->m_Array[i]));
    return out;
}

inline std::vector<double> Numbers(const char* name, const std::vector<TestValue>& args = {})
{
    return NumbersOf(CallRow(name, args));
}

inline TestValue Reals(const std::vector<double>& values)
{
    std::vector<TestValue> items;
    for (double value : values)
        items.push_back(Real(value));
    return ArrayOf(items);
}

class ThreeDWorld : public ObjectWorld
{
protected:
    bool m_newer = true;
    bool m_savedLayout = g_isTarn;
    void SetUp() override
    {
        ObjectWorld::SetUp();
        RegisterFor(m_newer);
        g_States.Reset();
    }
    void TearDown() override
    {
        g_States.Reset();
        FINALIZE_Code_Function();
        g_KSCFunctionsRegistered = false;
        g_isTarn = m_savedLayout;
        ObjectWorld::TearDown();
    }
};
