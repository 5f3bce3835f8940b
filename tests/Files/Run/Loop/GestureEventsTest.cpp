// A packer-built game of the newer layout whose instances have gesture events, driven by queued
// pointer input and fingers on the null host: a tap on an instance reaches it with its map as the
// event data, and the global form reaches an instance wherever the tap was; a second finger is
// device 1 and its own tap goes to the instance under it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Event/Event_Data.h"
#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Room/RoomWorld.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Sprites.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/ObjectFile.h"
#include "support/PostedEvents.h"
#include "support/QueuedInput.h"
#include "support/RunnerHarness.h"
#include "support/ScopedOverride.h"
#include "support/SpritePictures.h"
#include "support/TraceCodeTable.h"

// Named, not anonymous: the folder's sources share unity batches.
namespace gesture_events
{
using namespace QueuedInput;

constexpr int32_t kPad = 100001, kWatcher = 100002, kFarPad = 100003;

std::vector<uint8_t> GestureGame()
{
    PackFile file;
    PackHeader header;
    header.projectName = "Gestures";
    header.roomOrder = {0};
    header.width = 640;
    header.height = 480;
    Pack_Header(file, header);
    Pack_NoCode(file);

    PackSprite block;
    block.name = "sBlock";
    block.frames = {Picture(std::vector<std::string>(16, std::string(16, '#')))};
    Pack_Sprites(file, {block});
    std::vector<PackEvent> local, global;
    for (int32_t subtype = 0; subtype <= 12; ++subtype)
    {
        local.push_back(Ev(EVENT_GESTURE, subtype, 0));
        global.push_back(Ev(EVENT_GESTURE, subtype + 64, 0));
    }
    PackObject pad = Obj("oPad", -1, local);
    pad.sprite = 0;
    Pack_Objects(file, {pad, Obj("oWatcher", -1, global)}, 17);

    PackRoom room;
    room.name = "rmGestures";
    room.width = 640;
    room.height = 480;
    room.instances = {Placed(0, kPad, 100, 100), Placed(1, kWatcher, 500, 400), Placed(0, kFarPad, 300, 100)};
    room.layers = std::vector<PackLayer>{InstanceLayer("Instances", 1, 0, {kPad, kWatcher, kFarPad})};
    EXPECT_EQ(Pack_CheckRooms({room}), "");
    Pack_Rooms(file, {room}, 17);
    return file.Build();
}

struct Raised
{
    int32_t self, subtype;
    std::string touch, rawX;
    bool operator==(const Raised&) const = default;
};
using Trace = std::vector<Raised>;

class GestureEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_isTarn = true;
        ASSERT_TRUE(runner.Start(GestureGame())) << runner.debug.text;
        g_isTarn = true;
        Graphics_SetDeviceSize(640, 480);
        g_traceBodies[0] = [this](CInstance* self, CInstance*)
        {
            const auto values = MapEntries(g_Generic_EventData);
            m_raised.push_back({self->m_ID, Current_Event_Number,
                                values.count("touch") ? values.at("touch") : "-",
                                values.count("rawposX") ? values.at("rawposX") : "-"});
        };
    }
    void TearDown() override
    {
        if (runner.Running()) runner.End();
        Graphics_SetDeviceSize(0, 0);
    }
    Trace Frame()
    {
        m_raised.clear();
        runner.Frames(1);
        return m_raised;
    }

    ScopedOverride<bool> m_tarn{g_isTarn};
    TraceCodeTable table;
    RunnerHarness runner{table.Record()};
    Trace m_raised;
};

TEST_F(GestureEvents, ATapReachesTheInstanceUnderItAndTheGlobalFormEveryWatcher)
{
    Press(1, 105, 105);
    EXPECT_TRUE(Frame().empty());
    Release(1, 105, 105);
    EXPECT_EQ(Frame(),
              (Trace{{kPad, EVENT_GESTURE_TAP, "0", "105"}, {kWatcher, EVENT_GESTURE_TAP + 64, "0", "105"}}));
    EXPECT_EQ(g_Generic_EventData, -1);

    // Pressed and released between two steps: never seen.
    Press(1, 105, 105);
    Release(1, 105, 105);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Frame().empty());
}

// The harness's frames are far apart on its clock, so both fingers lift in one frame: each taps
// as its own device.
TEST_F(GestureEvents, ASecondFingerIsDeviceOne)
{
    Finger(HostInputKind::FingerDown, 7, 105, 105);
    Finger(HostInputKind::FingerDown, 9, 305, 105);
    EXPECT_TRUE(Frame().empty());
    Finger(HostInputKind::FingerUp, 9, 305, 105);
    Finger(HostInputKind::FingerUp, 7, 105, 105);
    EXPECT_EQ(Frame(), (Trace{{kPad, EVENT_GESTURE_TAP, "0", "105"},
                              {kWatcher, EVENT_GESTURE_TAP + 64, "0", "105"},
                              {kFarPad, EVENT_GESTURE_TAP, "1", "305"},
                              {kWatcher, EVENT_GESTURE_TAP + 64, "1", "305"}}));
}
} // namespace gesture_events
