// Virtual keys: pressed, held and released by the mouse; every slot of the 128 works; keys and
// buttons outside the tables press nothing; the options file fills the slots at load and they
// live in the first room; the save record round trip, an older save and a wrong tag.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Buffer/Buffer.h"
#include "Files/Buffer/SaveRecord.h"
#include "Files/Code/QXKSC.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/IO_View.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Linux_Runner/ShellWorld.h"
#include "support/QueuedInput.h"
#include "support/RunnerHarness.h"

using namespace QueuedInput;

namespace
{
class VirtualKeys : public InputTest
{
protected:
    // Takes a free slot and fills it whole, keeping the slot number the allocator gave it. The far
    // edges come from position and size: a box at 10 with width 20 gets x2 = 30.
    static SVirtualKeyDef* Add(int32_t x, int32_t y, int32_t w, int32_t h, int32_t key, int32_t button = 0)
    {
        SVirtualKeyDef* slot = AllocateVirtualKey();
        EXPECT_NE(slot, nullptr);
        *slot = SVirtualKeyDef{kVirtualKeyInUse, slot->slot, x, y, x + w, y + h, w, h, 0, 0, key, button};
        return slot;
    }
    // Key codes and device-0 buttons with any entry set.
    static std::vector<int32_t> Touched()
    {
        // Keys come first in rising order, then buttons as negative numbers, so button 2 gives -2
        // and cannot be mistaken for key 2. The expected lists must follow this order.
        std::vector<int32_t> touched;
        for (int32_t key = 0; key < 256; ++key)
            if (IO_KeyDown[key] || IO_KeyPressed[key] || IO_KeyReleased[key]) touched.push_back(key);
        for (int32_t button = 1; button <= 3; ++button)
            if (IO_Button_Down(button, 0) || IO_Button_Pressed(button, 0) || IO_Button_Released(button, 0))
                touched.push_back(-button);
        return touched;
    }
};

TEST_F(VirtualKeys, PressedThenHeldThenReleased)
{
    Add(10, 10, 20, 20, 32);
    Press(1, 15, 29);
    Step();
    EXPECT_TRUE(IO_Key_Pressed(32));
    EXPECT_FALSE(IO_Key_Down(32));
    Step();
    EXPECT_TRUE(IO_Key_Down(32));
    EXPECT_FALSE(IO_Key_Pressed(32));
    Move(30, 15); // x2 is outside
    Step();
    EXPECT_TRUE(IO_Key_Released(32));
    EXPECT_FALSE(IO_Key_Down(32));
    Step();
    EXPECT_EQ(Touched(), std::vector<int32_t>{-1}) << "only the real button is left";
}

TEST_F(VirtualKeys, EverySlotWorksAndKeysOutsideTheTablesPressNothing)
{
    // These fillers lie far from the pointer and take slots 0 to 39, which puts the next key in
    // slot 40. Five more entries take 41 to 45 and 81 fillers take 46 to 126, leaving 127 for the
    // last key.
    for (int32_t i = 0; i < 40; ++i)
        Add(500, 500, 1, 1, 66);
    EXPECT_EQ(Add(0, 0, 10, 10, 65)->slot, 40);
    // Keys 300 and -4 lie outside the 256 key entries, and 255 outside the buttons. These boxes
    // are all under the pointer, so only the range checks keep them from pressing something.
    Add(0, 0, 10, 10, 300);
    Add(0, 0, 10, 10, -4);
    Add(0, 0, 10, 10, 0, 0);
    Add(0, 0, 10, 10, 0, 255);
    Add(0, 0, 10, 10, 0, 2);
    for (int32_t i = 0; i < 81; ++i)
        Add(500, 500, 1, 1, 67);
    Add(0, 0, 10, 10, 68); // slot 127
    EXPECT_EQ(AllocateVirtualKey(), nullptr);
    Press(1, 5, 5);
    Step();
    EXPECT_EQ(Touched(), (std::vector<int32_t>{65, 68, -1, -2}));
    EXPECT_TRUE(IO_Button_Pressed(2, 0));

    // A freed slot and a room's end stop them (a slot no longer in use reports no release).
    FreeVirtualKey(40);
    FreeVirtualKey(-1);
    FreeVirtualKey(128);
    Step();
    EXPECT_FALSE(IO_Key_Down(65));
    EXPECT_TRUE(IO_Key_Down(68));
    DeleteAllVirtualKeys();
    Step();
    EXPECT_EQ(Touched(), std::vector<int32_t>{-1});
}

// A second finger is device 1 with its own pointer record: it presses a key while the first
// finger (the mouse) holds another, and each lift releases only its own key.
TEST_F(VirtualKeys, EachFingerPressesThroughItsOwnRecord)
{
    Add(10, 10, 20, 20, 65);
    Add(100, 10, 20, 20, 66);
    Finger(HostInputKind::FingerDown, 7, 15, 15);
    Finger(HostInputKind::FingerDown, 9, 105, 15);
    Pump();
    // Pump and IO_Start_Step are called apart here so that the record can be checked before the
    // step uses it. The lowest flag bit marks a new touch: 0x80000003 becomes 0x80000002 while the
    // finger stays down.
    EXPECT_EQ(uint32_t(g_InputEvents[1].flags), 0x80000003u);
    EXPECT_EQ(g_InputEvents[1].x, 105);
    EXPECT_EQ(g_InputEvents[1].y, 15);
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Pressed(65));
    EXPECT_TRUE(IO_Key_Pressed(66));

    Finger(HostInputKind::FingerUp, 7, 15, 15);
    Finger(HostInputKind::FingerMotion, 9, 106, 16);
    Pump();
    EXPECT_EQ(uint32_t(g_InputEvents[1].flags), 0x80000002u) << "the touch is reported for one tick";
    EXPECT_EQ(g_InputEvents[1].x, 106);
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Released(65));
    EXPECT_TRUE(IO_Key_Down(66));

    Finger(HostInputKind::FingerMotion, 9, 15, 15);
    Step();
    EXPECT_TRUE(IO_Key_Pressed(65));
    EXPECT_TRUE(IO_Key_Released(66));
    Finger(HostInputKind::FingerUp, 9, 15, 15);
    Step();
    EXPECT_TRUE(IO_Key_Released(65));
    EXPECT_EQ(g_InputEvents[1].flags, 0);

    // Touched and lifted between two ticks: no record.
    Finger(HostInputKind::FingerDown, 7, 200, 200);
    // The tap falls inside the box of key 65, yet no step sees it. The -1 left in the result comes
    // from the other finger, which is down at (200, 200), outside both boxes.
    Finger(HostInputKind::FingerDown, 9, 15, 15);
    Finger(HostInputKind::FingerUp, 9, 15, 15);
    Step();
    EXPECT_EQ(Touched(), std::vector<int32_t>{-1});
}

TEST_F(VirtualKeys, KeyAndButtonTexts)
{
    // Without the built-in constants, names find nothing.
    struct Case
    {
        const char* text;
        int32_t key, button;
    };
    // Case matters: mb_left is not taken as a name, so its first character counts and gives 109,
    // the code of m, while MB_LEFT is looked up and gives 0.
    for (const Case& c : {Case{"A", 65, 0}, Case{"a", 97, 0}, Case{" x", 0, 0}, Case{"MB_LEFT", 0, 0},
                          Case{"mb_left", 109, 0}, Case{"", 0, 0}, Case{nullptr, 0, 0}, Case{"VK_", 0, 0}})
    {
        EXPECT_EQ(VirtualKeys_KeyOf(c.text), c.key) << (c.text ? c.text : "null");
        EXPECT_EQ(VirtualKeys_ButtonOf(c.text), c.button) << (c.text ? c.text : "null");
    }
}

TEST_F(VirtualKeys, TheSaveRecordRoundTrips)
{
    // Key 300 and button 255 press nothing but must come back unchanged. The extra flag and u are
    // set so that a field Add leaves at zero is covered too.
    SVirtualKeyDef* key = Add(1, 2, 3, 4, 300, 255);
    key->flags |= kVirtualKeyShown;
    key->u = 7;
    Add(5, 6, 7, 8, 0, 2);
    const SVirtualKeyDef saved[2] = {g_pVirtualKeys[0], g_pVirtualKeys[1]};
    IBuffer buffer(0, eBuffer_Format_Grow, 1);
    {
        SaveWriter out(&buffer);
        VirtualKeys_Serialise(out);
        ASSERT_TRUE(out.Ok());
    }
    std::vector<uint8_t> bytes(buffer.GetData(), buffer.GetData() + buffer.GetPosition());
    DeleteAllVirtualKeys();

    // Loads in two passes over the same bytes: the first reader only checks, the second applies. A
    // record refused by the first pass therefore leaves the table alone. The seek is needed
    // because the check has moved the read position.
    auto load = [](std::vector<uint8_t> record)
    {
        IBuffer view(record.data(), int(record.size()), eBuffer_Format_Fixed, 1, false);
        SaveReader check(&view, false);
        if (!VirtualKeys_DeSerialise(check)) return false;
        view.Seek(eBuffer_Start, 0);
        SaveReader apply(&view, true);
        return VirtualKeys_DeSerialise(apply);
    };
    ASSERT_TRUE(load(bytes));
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(std::memcmp(&g_pVirtualKeys[i], &saved[i], sizeof saved[i]), 0) << "slot " << i;
    EXPECT_EQ(g_NumSoftwareKeys, 128);

    // An older save: 128 free slots.
    IBuffer older(0, eBuffer_Format_Grow, 1);
    {
        SaveWriter out(&older);
        // The layout is the tag 852, the slot count, then for each slot two 16-bit values (flags
        // and slot number) and ten 32-bit fields from x1 to button. That makes 8 + 128 * 44 = 5640
        // bytes.
        out.S32(852);
        out.S32(128);
        for (int32_t slot = 0; slot < 128; ++slot)
        {
            out.S16(0);
            out.S16(int16_t(slot));
            for (int32_t field = 0; field < 10; ++field)
                out.S32(0);
        }
    }
    ASSERT_TRUE(load(std::vector<uint8_t>(older.GetData(), older.GetData() + older.GetPosition())));
    EXPECT_EQ(g_pVirtualKeys[0].flags, 0);

    // Another tag, or more slots than the table has, loads nothing.
    Add(1, 1, 1, 1, 65);
    std::vector<uint8_t> wrongTag = bytes;
    // Only the low byte changes: 852 is 0x354 and 851 is 0x353. In the other record the low byte
    // of the count goes from 128 to 129, one more than the table holds.
    wrongTag[0] = 851 & 0xFF;
    std::vector<uint8_t> tooMany = bytes;
    tooMany[4] = 129;
    for (const auto& record : {wrongTag, tooMany})
    {
        EXPECT_FALSE(load(record));
        EXPECT_EQ(g_pVirtualKeys[0].key, 65) << "nothing changed";
    }
}

TEST(VirtualKeysGame, TheOptionsFileFillsTheSlotsForTheFirstRoom)
{
    RunnerHarness runner(SLLVMVars{});
    // The file asks for 200 buttons, more than the 128 slots, so the count has to be cut to the
    // table. Slots without a section of their own are still marked in use.
    std::string options = "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=200\n"
                          "[IO_BUTTON_0]\nX=10\nY=20\nW=30\nH=40\nU=5\nV=6\nKEY=A\n"
                          "[IO_BUTTON_1]\nKEY=VK_SPACE\n"
                          "[IO_BUTTON_2]\nKEY=vk_space\n"
                          "[IO_BUTTON_3]\nKEY=MB_LEFT\nBUTTON=MB_RIGHT\n"
                          "[IO_BUTTON_4]\nBUTTON=MB_ANY\n"
                          "[IO_BUTTON_5]\nKEY=VK_NOTHING\nBUTTON=right\n";
    runner.bundle.WriteFile("options.ini", options);
    const std::string game = ShellWorld::SmallGame();
    ASSERT_TRUE(runner.Start(std::vector<uint8_t>(game.begin(), game.end()))) << runner.debug.text;
    runner.Frames(2);
    ASSERT_NE(g_pVirtualKeys, nullptr);
    for (int32_t i = 0; i < kVirtualKeySlots; ++i)
        EXPECT_EQ(g_pVirtualKeys[i].flags, kVirtualKeyInUse) << "slot " << i;
    const SVirtualKeyDef& first = g_pVirtualKeys[0];
    EXPECT_EQ((std::vector<int32_t>{first.x1, first.y1, first.x2, first.y2, first.w, first.h, first.u,
                                    first.v, first.key, first.button}),
              (std::vector<int32_t>{10, 20, 40, 60, 30, 40, 5, 6, 65, 0}));
    struct Expected
    {
        int32_t key, button;
    };
    // Expected for slots 1 to 5. With the constants loaded VK_SPACE gives 32, but vk_space still
    // falls back to its first letter, 118. A mouse name under KEY gives no key, and unknown names
    // give 0.
    const Expected expected[] = {{32, 0}, {118, 0}, {0, 2}, {0, 255}, {0, 0}};
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(g_pVirtualKeys[i + 1].key, expected[i].key) << "slot " << i + 1;
        EXPECT_EQ(g_pVirtualKeys[i + 1].button, expected[i].button) << "slot " << i + 1;
    }
}
} // namespace
