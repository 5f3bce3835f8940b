#pragma once
// A fixture for the 3-D rows: the object world, the family registered for the newer (or older)
// layout, the render state reset, and helpers reading array results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_3D.h"
#include "Files/Function/Function_Families.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Instance/Array.h"
#include "support/ObjectWorld.h"
#include "support/RowCall.h"
#include "support/SavedLights.h"
#include "support/ScopedOverride.h"

// Registers every family for one layout (the rows differ between them).
inline void RegisterFor(bool newer)
{
    g_isTarn = newer;
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    Function_RegisterAll();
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

// The light tables, the rows' read-back table and the renderer's, saved while this lives and put
// back (every light disabled first) when it goes.
struct SavedLights
{
    SavedRendererLights renderer;
    float direction[8][4], point[8][4], colours[8][4], enable[8];
    int32_t types[8];
    uint32_t ambient = g_AmbientColour;
    SavedLights()
    {
        std::memcpy(direction, g_Light_Direction, sizeof direction);
        std::memcpy(point, g_Light_Point, sizeof point);
        std::memcpy(colours, g_Light_Colours, sizeof colours);
        std::memcpy(enable, g_Light_Enable, sizeof enable);
        std::memcpy(types, g_Light_Type, sizeof types);
    }
    ~SavedLights()
    {
        std::memcpy(g_Light_Direction, direction, sizeof direction);
        std::memcpy(g_Light_Point, point, sizeof point);
        std::memcpy(g_Light_Colours, colours, sizeof colours);
        std::memcpy(g_Light_Enable, enable, sizeof enable);
        std::memcpy(g_Light_Type, types, sizeof types);
        g_AmbientColour = ambient;
    }
    SavedLights(const SavedLights&) = delete;
    SavedLights& operator=(const SavedLights&) = delete;
};

class ThreeDWorld : public ObjectWorld
{
protected:
    bool m_newer = true;
    ScopedOverride<bool> m_layout{g_isTarn};
    void SetUp() override
    {
        ObjectWorld::SetUp();
        RegisterFor(m_newer);
        // A game run earlier in this process keeps its base slot on the state stack.
        while (g_States.Depth() > 0)
            g_States.RestoreStates();
        g_States.Reset();
    }
    void TearDown() override
    {
        g_States.Reset();
        FINALIZE_Code_Function();
        g_KSCFunctionsRegistered = false;
        m_layout.Restore();
        ObjectWorld::TearDown();
    }
};
