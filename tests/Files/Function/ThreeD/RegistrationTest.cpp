// Registration of the 3-D family for both data layouts, and the stack base each leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_3D.h"
#include "Files/Function/Function_Families.h"
#include "Files/Option/Option_Main.h"
#include "support/GoldenRows.h"
#include "support/ScopedOverride.h"

namespace
{
// Registers the 3-D family alone for one layout and hands back the rows as text, which the tests
// compare with golden files. The table is emptied and the registered flag cleared first, so rows
// from an earlier registration cannot mix in. The rows are copied before the table is emptied
// again. Registration also touches the draw colour and the stack base, so each test plants a
// marker colour beforehand.
std::vector<std::string> RowsFor(bool newer)
{
    ScopedOverride tarn(g_isTarn, newer);
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    Init3DFunctions();
    std::vector<std::string> rows = RegisteredRows(0, false);
    FINALIZE_Code_Function();
    return rows;
}
} // namespace

TEST(ThreeDRegistration, OlderLayoutGivesLegacyAndCommonBlocks)
{
    float zero[16] = {};
    // A zero base makes any identity written by registration visible.
    std::memcpy(g_matstack[0], zero, sizeof zero);
    const int32_t colour = Draw_Color;
    Draw_Color = 0x123456;
    EXPECT_EQ(RowsFor(false), GoldenLines("tests/Files/Function/ThreeD/OlderRows.golden"));
    // The older layout leaves the draw colour and the zero stack base alone.
    EXPECT_EQ(Draw_Color, 0x123456);
    EXPECT_EQ(std::memcmp(g_matstack[0], zero, sizeof zero), 0);
    Draw_Color = colour;
}

TEST(ThreeDRegistration, NewerLayoutGivesCommonAndNewerBlocks)
{
    const int32_t colour = Draw_Color;
    Draw_Color = 0x123456;
    const std::vector<std::string> rows = RowsFor(true);
    EXPECT_EQ(rows, GoldenLines("tests/Files/Function/ThreeD/NewerRows.golden"));
    EXPECT_EQ(rows.size(), 102u);
    // Draw_Color is signed, so the cast lets -1 compare as 0xFFFFFFFF.
    EXPECT_EQ(uint32_t(Draw_Color), 0xFFFFFFFFu);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(g_matstack[0], identity, sizeof identity), 0);
    Draw_Color = colour;
}
