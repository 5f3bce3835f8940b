// A packer-built game of the newer layout run by the runner: view 0's camera follows the player
// (border 64, speed 4), a camera object's step event moves view 1 with camera_set_view_pos, and a
// method is view 1's update script; the mouse converts through the view under it, also with the
// application surface letterboxed.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/RowCall.h"
#include "Files/Code/GC.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Instance/Array.h"
#include "Files/IO/IO_State.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Room/RoomWorld.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/ObjectFile.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"

namespace
{
enum Row : int32_t
{
    kPlayerStep,
    kCameraCreate,
    kCameraStep,
};
constexpr int32_t kPlayer = 0, kCameraObject = 1;
constexpr int32_t kPlayerId = 100001, kCameraId = 100002;

std::vector<uint8_t> CameraGameFile()
{
    PackFile file;
    PackHeader header;
    header.projectName = "Cameras";
    header.roomOrder = {0};
    header.width = 640;
    header.height = 480;
    Pack_Header(file, header);
    Pack_NoCode(file);
    Pack_Objects(file,
                 {Obj("oPlayer", -1, {Ev(3, 0, kPlayerStep)}),
                  Obj("oCamera", -1, {Ev(0, 0, kCameraCreate), Ev(3, 0, kCameraStep)})},
                 17);
    PackRoom room;
    room.name = "rmWorld";
    room.width = 2000;
    room.height = 1500;
    room.enableViews = true;
    PackRoomView follow;
    follow.visible = true;
    follow.borderX = follow.borderY = 64;
    follow.speedX = follow.speedY = 4;
    follow.follow = kPlayer;
    PackRoomView moved;
    moved.visible = true;
    moved.width = moved.portWidth = 320;
    moved.height = moved.portHeight = 240;
    moved.portX = 320;
    room.views = {follow, moved};
    room.instances = {Placed(kPlayer, kPlayerId, 620, 240), Placed(kCameraObject, kCameraId)};
    room.layers = std::vector<PackLayer>{InstanceLayer("Instances", 1, 0, {kPlayerId, kCameraId})};
    EXPECT_EQ(Pack_CheckRooms({room}), "");
    Pack_Rooms(file, {room}, 17);
    return file.Build();
}

// Steps run, and runs of view 1's update script.
int32_t g_steps = 0;
int32_t g_updates = 0;
void CountUpdate(RValue&, CInstance*, CInstance*, int, RValue*)
{
    ++g_updates;
}

double ViewCamera(int32_t view)
{
    return Num("view_get_camera", {Real(view)});
}

double MouseVariable(const char* name)
{
    const BuiltinVariableEntry* row = Variable_BuiltIn_Row(Variable_BuiltIn_Find(name));
    TestValue value;
    row->getter(nullptr, ARRAY_INDEX_NONE, &value.v);
    return value.v.val;
}

class CameraGame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_steps = g_updates = 0;
        g_traceBodies[kPlayerStep] = [](CInstance* self, CInstance*)
        { self->SetPosition(self->m_x + 3, self->m_y); };
        g_traceBodies[kCameraCreate] = [](CInstance*, CInstance*)
        {
            auto* method = new CScriptRef(0, VALUE_UNSET);
            method->m_routine = CountUpdate;
            Do("camera_set_update_script", {Real(ViewCamera(1)), Kind(VALUE_OBJECT, int64_t(method))});
        };
        g_traceBodies[kCameraStep] = [](CInstance*, CInstance*)
        {
            ++g_steps;
            Do("camera_set_view_pos", {Real(ViewCamera(1)), Real(100 + 5 * g_steps), Real(50)});
        };
        ASSERT_TRUE(runner.Start(CameraGameFile())) << runner.debug.text;
        Graphics_SetDeviceSize(640, 480);
    }
    void TearDown() override
    {
        if (runner.Running()) runner.End();
        Graphics_SetDeviceSize(0, 0);
        g_KeepAspectRatio = false;
        g_MousePosX[0] = g_MousePosY[0] = 0;
    }

    static double CameraOf(int32_t view, const char* getter) { return Num(getter, {Real(ViewCamera(view))}); }

    TraceCodeTable table;
    RunnerHarness runner{table.Record()};
};

TEST_F(CameraGame, ViewsFollowMoveAndConvertTheMouse)
{
    // The player moves 3 a step from 620 with a 64 border: the view wants 44 + 3n and moves at
    // most 4 a step, catching up at step 44.
    for (int32_t frames : {30, 50})
    {
        runner.Frames(frames - g_steps);
        ASSERT_EQ(g_steps, frames);
        EXPECT_EQ(CameraOf(0, "camera_get_view_x"), std::min(4 * frames, 44 + 3 * frames)) << frames;
        EXPECT_EQ(CameraOf(0, "camera_get_view_y"), 0);
        EXPECT_EQ(CameraOf(1, "camera_get_view_x"), 100 + 5 * frames);
        EXPECT_EQ(CameraOf(1, "camera_get_view_y"), 50);
        // View 1 runs its method instead of following, however often the collector runs: twice a
        // step, since the move leaves the camera out of date for the outside-view test, which
        // updates it before the views are kept.
        EXPECT_EQ(g_updates, 2 * frames);
        for (int i = 0; i < 3; ++i)
            DoFullGC();
    }
    const double x1 = 100 + 5 * 50, x0 = 194;

    // Over view 1 (port 320-640 × 0-240) the mouse converts through it, elsewhere through view 0.
    const struct
    {
        int32_t x, y;
        double roomX, roomY;
    } plain[] = {{400, 100, x1 + 80, 50 + 100}, {100, 300, x0 + 100, 300}, {638, 238, x1 + 318, 50 + 238}};
    for (const auto& c : plain)
    {
        g_MousePosX[0] = c.x;
        g_MousePosY[0] = c.y;
        EXPECT_EQ(MouseVariable("mouse_x"), c.roomX) << c.x << "," << c.y;
        EXPECT_EQ(MouseVariable("mouse_y"), c.roomY) << c.x << "," << c.y;
    }
    // A 16:9 window keeping the 4:3 surface: the same points, scaled by 1.5 right of a 160 bar.
    Graphics_SetDeviceSize(1280, 720);
    g_KeepAspectRatio = true;
    for (const auto& c : plain)
    {
        g_MousePosX[0] = 160 + c.x * 3 / 2;
        g_MousePosY[0] = c.y * 3 / 2;
        EXPECT_EQ(MouseVariable("mouse_x"), c.roomX) << c.x << "," << c.y;
        EXPECT_EQ(MouseVariable("mouse_y"), c.roomY) << c.x << "," << c.y;
    }
}
} // namespace
