// Registration of the drawing family: its rows in a fixed order between the maths and file
// families, and the two spellings of a name on one routine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Function/Function_Families.h"
#include "Files/Function/Function_Graphics.h"
#include "support/GoldenRows.h"

namespace
{
BuiltinRoutine RoutineOf(const char* name)
{
    const int id = Function_Find(name);
    EXPECT_GE(id, 0) << name;
    return id >= 0 ? the_functions[id].routine : nullptr;
}
} // namespace

TEST(GraphicsRegistration, MatchesTheGoldenTable)
{
    FINALIZE_Code_Function();
    InitGraphicFunctions();
    const std::vector<std::string> expected =
        GoldenLines("tests/Files/Function/Graphics/GraphicsRows.golden");
    EXPECT_EQ(RegisteredRows(0, false), expected);

    // Every "colour" name shares the routine of its "color" spelling; the four make_colour names
    // share one.
    for (int i = 0; i < the_numb; ++i)
    {
        std::string name = the_functions[i].name;
        const size_t at = name.find("colour");
        if (at == std::string::npos) continue;
        name.replace(at, 6, "color");
        EXPECT_EQ(the_functions[i].routine, RoutineOf(name.c_str())) << the_functions[i].name;
    }
    EXPECT_EQ(RoutineOf("make_color"), RoutineOf("make_colour_rgb"));
    EXPECT_EQ(RoutineOf("make_color_hsv"), RoutineOf("make_colour_hsv"));
    EXPECT_NE(RoutineOf("make_color"), RoutineOf("make_color_hsv"));
    // The window's style rows that do nothing, or answer 0, share one routine each.
    for (const char* name :
         {"window_set_showborder", "window_set_showicons", "window_set_stayontop", "window_set_sizeable"})
        EXPECT_EQ(RoutineOf(name), RoutineOf("window_set_visible")) << name;
    for (const char* name : {"window_get_showicons", "window_get_stayontop", "window_get_sizeable"})
        EXPECT_EQ(RoutineOf(name), RoutineOf("window_get_showborder")) << name;
    EXPECT_EQ(RoutineOf("display_mouse_get_x"), RoutineOf("display_mouse_get_y"));

    // In the whole table the family follows the maths family and comes before the file family.
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    Function_RegisterAll();
    const int first = Function_Find("draw_self");
    EXPECT_EQ(first, Function_Find("angle_difference") + 1);
    const std::string lastRow = expected.back().substr(0, expected.back().find(' '));
    EXPECT_EQ(Function_Find(lastRow.c_str()), first + int(expected.size()) - 1);
    EXPECT_LT(Function_Find(lastRow.c_str()), Function_Find("file_bin_open"));
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
}
