// The camera and view built-ins: their registration order, argument checks, cameras made and
// changed by id, matrices in and out, and the running room's views.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/RowCall.h"
#include "Files/Function/Function_Camera.h"
#include "Files/Graphics/CameraWorld.h"
#include "Files/Instance/Array.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace
{
// Builds an array argument of whatever length is given, so the tests can also pass 15 or 17
// entries to the matrix setters. Only val is written; the kind of each entry stays as
// Array_SetLength leaves it.
TestValue Matrix(const std::vector<double>& elements)
{
    TestValue value;
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    Array_SetLength(array, int64_t(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i)
        Array_GetEntry(array, int32_t(i))->val = elements[i];
    value.v.pArray = array;
    value.v.kind = VALUE_ARRAY;
    return value;
}

// Neither a raised error nor a wrong kind stops the test here. A result that is not an array gives
// an empty vector, so pArray is not read and the caller's comparison with sixteen numbers fails
// instead.
std::vector<double> Elements(const RowCalled& called)
{
    EXPECT_EQ(called.error, "");
    std::vector<double> out;
    const RValue& value = called.value.v;
    if (KIND_RValue(&value) != VALUE_ARRAY) return out;
    for (int32_t i = 0; i < Array_GetLength(value.pArray); ++i)
        out.push_back(value.pArray->m_Array[i].val);
    return out;
}

// The sixteen elements widened to double, so that a camera's own matrix compares exactly with one
// read through a script call.
std::vector<double> Elements(const qxMatrix& matrix)
{
    return std::vector<double>(matrix.m, matrix.m + 16);
}

class CameraFunctions : public CameraWorld
{
protected:
    void SetUp() override
    {
        CameraWorld::SetUp();
        INITIALIZE_Variable_BuiltIn(); // the view rows go through the room view variables
        // The function table outlives a single test, so the rows are added only when they are
        // absent. The registration order test empties the table at its end, and the next SetUp
        // fills it again here.
        if (Function_Find("camera_create") < 0) CCameraManager::SetupKSCFunctions();
        // Registration makes a default camera, so the manager is emptied after it and the default
        // id below is reset. Each test then starts with no cameras and its first one gets id 0.
        g_CM.Clean();
        g_DefaultCameraID = -1;
    }

    static int32_t Make(const std::vector<TestValue>& args)
    {
        return int32_t(Num("camera_create_view", args));
    }
};

TEST_F(CameraFunctions, RowsRegisterInTheGoldenOrder)
{
    // SetUp may have left other rows in the table. Emptying it first means that entries 0 to
    // the_numb - 1 are exactly those the camera registration adds, in the order it adds them.
    FINALIZE_Code_Function();
    CCameraManager::SetupKSCFunctions();
    std::ifstream golden(std::filesystem::path(QX_SOURCE_DIR) /
                         "tests/Files/Function/CameraFunctionRows.golden");
    ASSERT_TRUE(golden.is_open());
    std::vector<std::string> expected, actual;
    // A line of the golden file is a function name, a space and its argument count, the same text
    // that is built from the table below. Blank lines and lines starting with # are skipped.
    for (std::string line; std::getline(golden, line);)
        if (!line.empty() && line[0] != '#') expected.push_back(line);
    for (int i = 0; i < the_numb; ++i)
        actual.push_back(std::string(the_functions[i].name) + " " + std::to_string(the_functions[i].argc));
    EXPECT_EQ(actual, expected);
    // The eleven-argument setter has no script name; the registration makes the default camera.
    EXPECT_EQ(Function_Find("camera_set_view"), -1);
    // The manager was cleaned in SetUp, so the default camera made by this second registration
    // takes the first id, 0.
    EXPECT_EQ(Num("camera_get_default"), 0);
    FINALIZE_Code_Function();
}

TEST_F(CameraFunctions, WrongCountsAndBadMatricesRaise)
{
    const int32_t camera = Make({Real(0), Real(0), Real(64), Real(48)});
    // Kept to show at the end that the refused calls left the camera's matrix as it was.
    const std::vector<double> before = Elements(CallRow("camera_get_view_mat", {Real(camera)}));
    // Each row is one refused call with its exact error text. The arrays of 15 and 17 entries lie
    // on both sides of the required 16, and a number or a string in place of the array gives a
    // different message from a wrong length.
    const struct
    {
        const char* name;
        std::vector<TestValue> args;
        const char* error;
    } cases[] = {
        {"camera_apply", {}, "camera_apply() - wrong number of arguments"},
        {"camera_get_view_x", {Real(camera), Real(1)}, "camera_get_view_x() - wrong number of arguments"},
        {"camera_create", {Real(1)}, "camera_create() - doesn't take any arguments"},
        {"camera_create_view",
         {Real(0), Real(0), Real(1)},
         "camera_create_view() - must have at least 4 arguments"},
        {"camera_set_view_mat",
         {Real(camera), Real(3)},
         "camera_set_view_mat() - array invalid (has it been created properly?)"},
        {"camera_set_view_mat",
         {Real(camera), Matrix(std::vector<double>(15, 1))},
         "camera_set_view_mat() - must be 16 entries in array"},
        {"camera_set_proj_mat",
         {Real(camera), Str("m")},
         "camera_set_proj_mat() - array invalid (has it been created properly?)"},
        {"camera_set_proj_mat",
         {Real(camera), Matrix(std::vector<double>(17, 1))},
         "camera_set_proj_mat() - must be 16 entries in array"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallRow(c.name, c.args).error, c.error) << c.name;
    EXPECT_EQ(Elements(CallRow("camera_get_view_mat", {Real(camera)})), before);
    EXPECT_EQ(g_CM.Capacity(), 1); // no camera was made by the refused calls
    // Without a camera behind the id nothing raises: setters do nothing, getters give -1.
    EXPECT_EQ(CallRow("camera_set_view_mat", {Real(9), Real(3)}).error, "");
    // -1 is also what the setter below returns, so a script can't tell a missing camera from an
    // ordinary setter call by that result.
    EXPECT_EQ(Num("camera_get_view_width", {Real(9)}), -1);
    EXPECT_EQ(Num("camera_set_view_pos", {Real(9), Real(1), Real(2)}), -1);
}

TEST_F(CameraFunctions, CameraCreateViewTakesOptionalFollowingSettings)
{
    // Only the four required arguments are given, so the checks below show the defaults: speed -1,
    // border 0 and no target.
    const int32_t plain = Make({Real(10), Real(20), Real(320), Real(240)});
    const CCamera* camera = g_CM.GetCamera(plain);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(Num("camera_get_view_speed_x", {Real(plain)}), -1);
    EXPECT_EQ(Num("camera_get_view_speed_y", {Real(plain)}), -1);
    EXPECT_EQ(Num("camera_get_view_border_x", {Real(plain)}), 0);
    EXPECT_EQ(Num("camera_get_view_target", {Real(plain)}), -1);
    // Creation already builds the matrices, so a new camera is not dirty.
    EXPECT_FALSE(camera->IsViewDirty());
    // The centre is 10 + 320 / 2 = 170 across and 20 + 240 / 2 = 140 down.
    EXPECT_NEAR(camera->GetCamPos().x, 170, 1e-3); // built around the area's centre
    EXPECT_NEAR(camera->GetCamPos().y, 140, 1e-3);

    const int32_t full =
        Make({Real(1), Real(2), Real(3), Real(4), Real(5), Real(100001), Real(6), Real(7), Real(8), Real(9)});
    // The ten arguments in the order creation takes them, except that the target came before the
    // speeds and after the angle just as here. Their values all differ, so two swapped fields
    // would show.
    const std::vector<std::pair<const char*, double>> fields = {
        {"camera_get_view_x", 1},        {"camera_get_view_y", 2},       {"camera_get_view_width", 3},
        {"camera_get_view_height", 4},   {"camera_get_view_angle", 5},   {"camera_get_view_target", 100001},
        {"camera_get_view_speed_x", 6},  {"camera_get_view_speed_y", 7}, {"camera_get_view_border_x", 8},
        {"camera_get_view_border_y", 9},
    };
    for (const auto& [name, value] : fields)
        EXPECT_EQ(Num(name, {Real(full)}), value) << name;
    // Two cameras exist already with ids 0 and 1, so the next id is 2.
    EXPECT_EQ(Num("camera_create"), 2);
}

TEST_F(CameraFunctions, MovesMarkDirtyAndMatricesStayUntilTheNextMove)
{
    const int32_t id = Make({Real(0), Real(0), Real(200), Real(100)});
    CCamera* camera = g_CM.GetCamera(id);
    const std::vector<double> atOrigin = Elements(CallRow("camera_get_view_mat", {Real(id)}));
    // Speed and border change nothing until the camera follows.
    Do("camera_set_view_speed", {Real(id), Real(3), Real(4)});
    Do("camera_set_view_border", {Real(id), Real(5), Real(6)});
    Do("camera_set_view_target", {Real(id), Real(7)});
    EXPECT_FALSE(camera->IsViewDirty());
    EXPECT_EQ(Num("camera_get_view_speed_y", {Real(id)}), 4);
    // A move is seen in the next matrix read.
    Do("camera_set_view_pos", {Real(id), Real(50), Real(60)});
    EXPECT_TRUE(camera->IsViewDirty());
    // Reading the matrix rebuilds it when the camera is dirty and clears the flag, which is why
    // the flag is checked on both sides of this call.
    const std::vector<double> moved = Elements(CallRow("camera_get_view_mat", {Real(id)}));
    EXPECT_FALSE(camera->IsViewDirty());
    EXPECT_NE(moved, atOrigin);
    // Element 12 holds the sideways translation, the negated centre of the view: x 50 plus half
    // the width of 200 gives 150, so -150.
    EXPECT_NEAR(moved[12], -(50 + 100), 1e-3);

    // A matrix set on a dirty camera replaces the rebuilt one and stays until the next move.
    Do("camera_set_view_size", {Real(id), Real(400), Real(300)});
    // The resize left the camera dirty. The setter must rebuild and clear the flag before it
    // stores the given matrix; otherwise the next read would rebuild the view and lose it. The
    // projection shows the rebuild took place, as its first element is 2 / 400 for the new width.
    Do("camera_set_view_mat", {Real(id), Matrix(moved)});
    EXPECT_FALSE(camera->IsViewDirty());
    EXPECT_EQ(Elements(camera->m_projMat)[0], double(2.0f / 400.0f)); // rebuilt before the replacement
    EXPECT_EQ(Elements(CallRow("camera_get_view_mat", {Real(id)})), moved);
    // Applying a camera that is not dirty must not rebuild it, so the given matrix is still there.
    Do("camera_apply", {Real(id)});
    EXPECT_EQ(Elements(camera->m_viewMat), moved);
    // An angle change counts as a move, so the next read rebuilds the view and drops the matrix
    // set by hand.
    Do("camera_set_view_angle", {Real(id), Real(90)});
    EXPECT_NE(Elements(CallRow("camera_get_view_mat", {Real(id)})), moved);

    // The projection read back is the one applied: flipped for the back buffer.
    Do("camera_set_proj_mat", {Real(id), Matrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})});
    // The active target decides whether the projection comes back flipped, so it is saved here and
    // put back at the end for later tests.
    const int32_t target = g_RenderTargetActive;
    g_RenderTargetActive = -1;
    EXPECT_EQ(Elements(CallRow("camera_get_proj_mat", {Real(id)})),
              (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    // With this target the elements at indexes 1, 5, 9 and 13 change sign, for example 6 becomes
    // -6, and the other twelve stay as stored.
    g_RenderTargetActive = 1;
    EXPECT_EQ(Elements(CallRow("camera_get_proj_mat", {Real(id)})),
              (std::vector<double>{1, -2, 3, 4, 5, -6, 7, 8, 9, -10, 11, 12, 13, -14, 15, 16}));
    g_RenderTargetActive = target;
}

TEST_F(CameraFunctions, ActiveDefaultAndDestroyedCameras)
{
    const int32_t a = Make({Real(0), Real(0), Real(1), Real(1)});
    const int32_t b = Make({Real(0), Real(0), Real(1), Real(1)});
    EXPECT_EQ(Num("camera_get_active"), -1);
    g_CM.SetActiveCamera(b);
    EXPECT_EQ(Num("camera_get_active"), b);
    // Destroying the active camera also resets the active id to -1, so no id of a destroyed camera
    // is left active.
    EXPECT_EQ(Num("camera_destroy", {Real(b)}), -1);
    EXPECT_EQ(Num("camera_get_active"), -1);
    EXPECT_EQ(Num("camera_get_view_x", {Real(b)}), -1);

    EXPECT_EQ(Num("camera_get_default"), -1);
    // A preset result value: it still holds 42 after the direct call below only if the routine
    // writes nothing to it.
    TestValue untouched = Real(42);
    Do("camera_set_default", {Real(a)});
    EXPECT_EQ(Num("camera_get_default"), a);
    Do("camera_set_default", {Real(b)}); // destroyed: the default stays
    EXPECT_EQ(Num("camera_get_default"), a);
    // camera_set_default writes no result; a missing argument is undefined, never read past the
    // call's values.
    const int id = Function_Find("camera_set_default");
    // No value is passed, so the argument arrives as undefined and the type check raises the
    // error.
    const RowCalled missing = CallRow("camera_set_default");
    EXPECT_NE(missing.error.find("incorrect type (undefined)"), std::string::npos) << missing.error;
    Do("camera_set_default", {Real(b)});
    RValue argument = Real(a).v;
    // The routine is called straight from the table, so the result slot it receives is the one
    // preset above and a write to it would be seen.
    the_functions[id].routine(untouched.v, nullptr, nullptr, 1, &argument);
    EXPECT_EQ(untouched.v.val, 42);
    EXPECT_EQ(g_DefaultCameraID, a);
    EXPECT_NE(CallRow("view_set_xport", {Real(0)}).error, "");
}

TEST_F(CameraFunctions, ScriptsComeBackAsStored)
{
    const int32_t id = Make({Real(0), Real(0), Real(1), Real(1)});
    EXPECT_EQ(Num("camera_get_update_script", {Real(id)}), -1);
    Do("camera_set_update_script", {Real(id), Real(3)});
    Do("camera_set_begin_script", {Real(id), Real(4)});
    Do("camera_set_end_script", {Real(id), Real(5)});
    EXPECT_EQ(Num("camera_get_update_script", {Real(id)}), 3);
    EXPECT_EQ(Num("camera_get_begin_script", {Real(id)}), 4);
    EXPECT_EQ(Num("camera_get_end_script", {Real(id)}), 5);
    // A script can be stored as a method object as well as by number; the getter gives back the
    // same object, not a copy.
    CScriptRef* method = NewMethod(nullptr);
    Do("camera_set_update_script", {Real(id), Kind(VALUE_OBJECT, int64_t(method))});
    const RowCalled read = CallRow("camera_get_update_script", {Real(id)});
    EXPECT_EQ(read.value.v.pObj, method);
    // The method lives while its camera holds it.
    for (int i = 0; i < 3; ++i)
        DoFullGC();
    EXPECT_TRUE(Registered(method));
    Do("camera_destroy", {Real(id)});
}

TEST_F(CameraFunctions, ViewRowsReadAndWriteTheRunningRoomsViews)
{
    CViewVT& view0 = *Run_Room->m_pViews[0];
    const struct
    {
        const char* setter;
        const char* getter;
        // value is what the setter gets and reads is what the getter gives afterwards. The two
        // visible rows use 0.6 and 0.4, so the flag turns on for the first and off for the second.
        double value, reads;
    } cases[] = {
        {"view_set_xport", "view_get_xport", 2.5, 2}, // the nearest integer, halves to even
        {"view_set_yport", "view_get_yport", 3.5, 4},
        {"view_set_wport", "view_get_wport", 320, 320},
        {"view_set_hport", "view_get_hport", 240.4, 240},
        {"view_set_camera", "view_get_camera", 6, 6},
        {"view_set_surface_id", "view_get_surface_id", 2, 2},
        {"view_set_visible", "view_get_visible", 0.6, 1},
        {"view_set_visible", "view_get_visible", 0.4, 0},
    };
    for (const auto& c : cases)
    {
        // Index 9 is outside 0-7: view 0.
        EXPECT_TRUE(IsUndefined(CallRow(c.setter, {Real(9), Real(c.value)}))) << c.setter;
        EXPECT_EQ(Num(c.getter, {Real(0)}), c.reads) << c.getter;
    }
    EXPECT_EQ(view0.xport, 2);
    // Without a running room getters give -1 and setters change nothing.
    CRoom* room = Run_Room;
    // With no running room the write of 77 has no view to go to. The room is put back before the
    // last check, which finds the 2 from the first row still in place.
    Run_Room = nullptr;
    Do("view_set_xport", {Real(0), Real(77)});
    EXPECT_EQ(Num("view_get_xport", {Real(0)}), -1);
    Run_Room = room;
    EXPECT_EQ(view0.xport, 2);
}

TEST_F(CameraFunctions, TheElevenArgumentSetterMarksDirty)
{
    const int32_t id = Make({Real(0), Real(0), Real(1), Real(1)});
    // The id comes first, then ten values 10, 20 up to 100, so a field's value divided by ten is
    // the position of its argument.
    std::vector<TestValue> args = {Real(id)};
    for (int i = 1; i <= 10; ++i)
        args.push_back(Real(i * 10));
    TestValue result;
    std::vector<RValue> raw;
    for (const TestValue& arg : args)
        raw.push_back(arg.v);
    // The setter can't be found by name, so it is called directly, with the values copied into one
    // contiguous array as a routine expects.
    F_CameraSetView(result.v, nullptr, nullptr, int(raw.size()), raw.data());
    const CCamera* camera = g_CM.GetCamera(id);
    EXPECT_EQ(camera->m_viewX, 10);
    // The angle is argument 9 here and the target argument 10, while camera_create_view takes them
    // fifth and sixth.
    EXPECT_EQ(camera->m_viewAngle, 90);
    EXPECT_EQ(camera->m_targetInstance, 100);
    EXPECT_TRUE(camera->IsViewDirty());
}
} // namespace
