// Registration of the layer built-ins: their fixed order and counts, last of all families.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Function/Function_Families.h"
#include "Files/Room/Room_LayerFunctions.h"
#include "Files/Room/Room_Layers.h"
#include "Platform/HashMap.h"
#include "support/GoldenRows.h"

TEST(LayerFunctionTable, RegisteredLastInTheGoldenOrder)
{
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    Function_RegisterAll();

    const int first = Function_Find("layer_get_id");
    ASSERT_GE(first, 0);
    EXPECT_EQ(RegisteredRows(first, false),
              GoldenLines("tests/Files/Room/Functions/LayerFunctionRows.golden"));

    // Nothing is registered after the family, and the last row is layer_get_id + 176.
    EXPECT_EQ(the_numb, first + 177);
    EXPECT_EQ(Function_Find("sequence_instance_exists"), first + 176);
    // The family before ends right in front of it.
    ASSERT_GT(first, 0);
    EXPECT_EQ(Function_Find(the_functions[first - 1].name), first - 1);

    // Two names, one routine.
    const int sprite = Function_Find("layer_background_sprite");
    const int change = Function_Find("layer_background_change");
    EXPECT_EQ(change, sprite + 1);
    EXPECT_EQ(the_functions[sprite].routine, the_functions[change].routine);
    EXPECT_NE(the_functions[sprite].routine, the_functions[sprite - 1].routine);

    // The three tileset names bind the background built-ins.
    EXPECT_EQ(Function_Find("tileset_get_texture"), first + 100);

    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
}

// The rooms' id maps grow at the insert that finds more than 0.6 of their buckets used.
TEST(LayerFunctionTable, IdMapsGrowPastSixTenthsOfTheirBuckets)
{
    CHashMap<int, CLayer*, 7> map;
    ASSERT_EQ(map.m_curSize, 128);
    EXPECT_EQ(map.m_growThreshold, 76);
    for (int id = 0; id < 77; ++id)
        map.Insert(id, nullptr);
    EXPECT_EQ(map.m_curSize, 128);
    map.Insert(77, nullptr);
    EXPECT_EQ(map.m_curSize, 256);
    EXPECT_EQ(map.m_growThreshold, 153);
    for (int id = 0; id < 78; ++id)
        EXPECT_NE(map.FindCheckKey(id), nullptr) << id;
}
