// A packer-built game whose compiled events trace what they get, driven by input queued on the
// null host: keyboard, key-press and key-release events for every key (F12 and the side shift
// codes too), the any-key and no-key subtypes, buttons under the pointer and global, in both
// orders of held and pressed, a click made between two steps, enter and leave, and the wheel.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Run/Run_Main.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Sprites.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/ObjectFile.h"
#include "support/QueuedInput.h"
#include "support/RunnerHarness.h"
#include "support/ScopedOverride.h"
#include "Files/Room/RoomWorld.h"
#include "support/SpritePictures.h"
#include "support/TraceCodeTable.h"

// Named, not anonymous: the folder's sources share unity batches.
namespace input_events
{
using namespace QueuedInput;

constexpr int32_t kKeys = 100001, kNear = 100002, kFar = 100003;
constexpr int32_t kMouseSubtypes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                      13, 50, 51, 52, 53, 54, 55, 56, 57, 58, 60, 61};

std::vector<uint8_t> InputGame()
{
    PackFile file;
    PackHeader header;
    header.projectName = "Input";
    header.roomOrder = {0};
    header.width = 640;
    header.height = 480;
    Pack_Header(file, header);
    Pack_NoCode(file);

    PackSprite block;
    block.name = "sBlock";
    block.frames = {Picture(std::vector<std::string>(16, std::string(16, '#')))};
    Pack_Sprites(file, {block});

    std::vector<PackEvent> keys;
    for (int32_t type : {EVENT_KEYBOARD, EVENT_KEYPRESS, EVENT_KEYRELEASE})
        for (int32_t key : {0, 1, 65, 129, 160})
            keys.push_back(Ev(type, key, 0));
    std::vector<PackEvent> mouse;
    for (int32_t subtype : kMouseSubtypes)
        mouse.push_back(Ev(EVENT_MOUSE, subtype, 0));
    PackObject button = Obj("oButton", -1, mouse);
    button.sprite = 0;
    Pack_Objects(file, {Obj("oKeys", -1, keys), button}, 17);

    PackRoom room;
    room.name = "rmInput";
    room.width = 640;
    room.height = 480;
    room.instances = {Placed(0, kKeys), Placed(1, kNear, 100, 100), Placed(1, kFar, 110, 100)};
    room.layers = std::vector<PackLayer>{InstanceLayer("Instances", 1, 0, {kKeys, kNear, kFar})};
    EXPECT_EQ(Pack_CheckRooms({room}), "");
    Pack_Rooms(file, {room}, 17);
    return file.Build();
}

using Raised = std::tuple<int32_t, int32_t, int32_t>; // self, type, subtype
using Trace = std::vector<Raised>;

class InputEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runner.Start(InputGame())) << runner.debug.text;
        Graphics_SetDeviceSize(640, 480);
    }
    void TearDown() override
    {
        if (runner.Running()) runner.End();
        Graphics_SetDeviceSize(0, 0);
    }
    // The events of one frame of type `type` (all input types when -1).
    Trace Frame(int32_t type = -1)
    {
        g_trace.clear();
        runner.Frames(1);
        Trace raised;
        for (const TraceEntry& entry : g_trace)
            if (type < 0 || entry.type == type) raised.push_back({entry.self, entry.type, entry.number});
        return raised;
    }
    static Raised Key(int32_t type, int32_t key) { return {kKeys, type, key}; }
    static Raised Mouse(int32_t self, int32_t subtype) { return {self, EVENT_MOUSE, subtype}; }

    ScopedOverride<bool> m_tarn{g_isTarn};
    TraceCodeTable table;
    RunnerHarness runner{table.Record()};
};

TEST_F(InputEvents, KeyboardEventsInKeyOrderThenAnyOrNone)
{
    EXPECT_EQ(Frame(EVENT_KEYBOARD), Trace{Key(EVENT_KEYBOARD, 0)}) << "no key: subtype 0 every step";

    // A key pressed and released within one step raises all three; F12 is 129; left shift
    // raises its side code.
    Type(0, "a");
    KeyDown(111);
    KeyDown(56, kHostModShift);
    const Trace expected = {Key(EVENT_KEYBOARD, 65),  Key(EVENT_KEYPRESS, 65),  Key(EVENT_KEYRELEASE, 65),
                            Key(EVENT_KEYBOARD, 129), Key(EVENT_KEYPRESS, 129), Key(EVENT_KEYBOARD, 160),
                            Key(EVENT_KEYPRESS, 160), Key(EVENT_KEYBOARD, 1),   Key(EVENT_KEYPRESS, 1),
                            Key(EVENT_KEYRELEASE, 1)};
    Trace keys;
    for (const Raised& raised : Frame())
        if (std::get<0>(raised) == kKeys) keys.push_back(raised);
    EXPECT_EQ(keys, expected);

    // Held keys keep the keyboard events, without presses.
    EXPECT_EQ(Frame(EVENT_KEYPRESS), Trace{Key(EVENT_KEYPRESS, 0)});
    KeyUp(111);
    KeyUp(56, 0);
    EXPECT_EQ(Frame(EVENT_KEYRELEASE),
              (Trace{Key(EVENT_KEYRELEASE, 129), Key(EVENT_KEYRELEASE, 160), Key(EVENT_KEYRELEASE, 1)}));
}

TEST_F(InputEvents, ButtonsUnderThePointerAndGlobal)
{
    // The pointer over the near instance only; its first evaluation is an enter, the far one
    // (outside from the start) has no leave.
    Move(102, 102);
    EXPECT_EQ(Frame(EVENT_MOUSE), (Trace{Mouse(kNear, 3), Mouse(kNear, 10)}));
    EXPECT_EQ(Frame(EVENT_MOUSE), Trace{Mouse(kNear, 3)}) << "no button: under the pointer only";

    // Left and right pressed in one step; older layout: held before pressed.
    g_isTarn = false;
    Press(1, 102, 102);
    Press(2, 102, 102);
    const Trace older = {Mouse(kNear, 0),  Mouse(kNear, 50), Mouse(kFar, 50),  Mouse(kNear, 1),
                         Mouse(kNear, 51), Mouse(kFar, 51),  Mouse(kNear, 4),  Mouse(kNear, 12),
                         Mouse(kFar, 12),  Mouse(kNear, 53), Mouse(kFar, 53),  Mouse(kNear, 5),
                         Mouse(kNear, 12), Mouse(kFar, 12),  Mouse(kNear, 54), Mouse(kFar, 54)};
    EXPECT_EQ(Frame(EVENT_MOUSE), older);

    // Released, then pressed again in the newer layout: pressed before held.
    Release(1, 102, 102);
    Release(2, 102, 102);
    EXPECT_EQ(Frame(EVENT_MOUSE), (Trace{Mouse(kNear, 3), Mouse(kNear, 7), Mouse(kNear, 13), Mouse(kFar, 13),
                                         Mouse(kNear, 56), Mouse(kFar, 56), Mouse(kNear, 8), Mouse(kNear, 13),
                                         Mouse(kFar, 13), Mouse(kNear, 57), Mouse(kFar, 57)}));
    g_isTarn = true;
    Press(3, 102, 102);
    EXPECT_EQ(Frame(EVENT_MOUSE),
              (Trace{Mouse(kNear, 6), Mouse(kNear, 12), Mouse(kFar, 12), Mouse(kNear, 55), Mouse(kFar, 55),
                     Mouse(kNear, 2), Mouse(kNear, 52), Mouse(kFar, 52)}));
    Release(3, 102, 102);
    Frame();

    // From the near instance into the far one (they overlap at 110-115): leave and enter in one
    // step; then the wheel.
    Move(120, 102);
    EXPECT_EQ(Frame(EVENT_MOUSE), (Trace{Mouse(kFar, 3), Mouse(kFar, 10), Mouse(kNear, 11)}));
    Wheel(1);
    Wheel(-1);
    EXPECT_EQ(Frame(EVENT_MOUSE), (Trace{Mouse(kFar, 3), Mouse(kNear, 60), Mouse(kFar, 60)}));
}

TEST_F(InputEvents, AClickBetweenTwoStepsIsPressedAndReleasedInTheNextStep)
{
    Move(102, 102);
    Frame();
    for (bool tarn : {true, false})
    {
        g_isTarn = tarn;
        Press(1, 102, 102);
        Release(1, 102, 102);
        const Trace pressed = {Mouse(kNear, 4), Mouse(kNear, 12), Mouse(kFar, 12), Mouse(kNear, 53),
                               Mouse(kFar, 53)};
        const Trace held = {Mouse(kNear, 0), Mouse(kNear, 50), Mouse(kFar, 50)};
        const Trace released = {Mouse(kNear, 7), Mouse(kNear, 13), Mouse(kFar, 13), Mouse(kNear, 56),
                                Mouse(kFar, 56)};
        Trace expected = tarn ? pressed : held;
        expected.insert(expected.end(), (tarn ? held : pressed).begin(), (tarn ? held : pressed).end());
        expected.insert(expected.end(), released.begin(), released.end());
        EXPECT_EQ(Frame(EVENT_MOUSE), expected) << (tarn ? "newer" : "older") << " layout";
        EXPECT_EQ(Frame(EVENT_MOUSE), Trace{Mouse(kNear, 3)}) << "nothing held afterwards";
    }
}
} // namespace input_events
