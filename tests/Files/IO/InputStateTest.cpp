// The engine input state: the step's copy from the window's tables (keys and buttons have edges,
// the wheel reports up over down), the accessors' ranges and the clears.
#include <gtest/gtest.h>

#include <string>

#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/IO_View.h"
#include "support/QueuedInput.h"

using namespace QueuedInput;

namespace
{
using InputState = InputTest;

// The window's code for the A key. The engine reports the same key as 65, the code the checks
// below use.
constexpr int32_t kA = 0;

TEST_F(InputState, KeysAndButtonsHaveEdges)
{
    // Pressed and released between two steps: both edges in one step, not held.
    Type(kA, "a");
    Press(1);
    Release(1);
    Step();
    EXPECT_TRUE(IO_Key_Pressed(65));
    EXPECT_TRUE(IO_Key_Released(65));
    EXPECT_FALSE(IO_Key_Down(65));
    EXPECT_TRUE(IO_Button_Pressed(1, 0) && IO_Button_Released(1, 0)) << "a click between two steps";
    EXPECT_FALSE(IO_Button_Down(1, 0));
    // The button is already up again when the step copies the state, so there is no current button
    // although both edges are set.
    EXPECT_EQ(IO_Button_Current_Get(0), 0);
    Step();
    EXPECT_FALSE(IO_Button_Pressed(1, 0) || IO_Button_Released(1, 0)) << "the edges last one step";
    EXPECT_STREQ(IO_String_Get(), "a");
    // The character is 97, 'a', while the key is 65 whatever the case typed. String, last
    // character and last key outlast the step that cleared the edges; the current key is 0 because
    // nothing is held.
    EXPECT_EQ(IO_Char_Last_Get(), 97u);
    EXPECT_EQ(IO_Key_Last_Get(), 65);
    EXPECT_EQ(IO_Key_Current_Get(), 0);

    // The next step clears the edges; a held key stays held without new events.
    KeyDown(kA);
    Step();
    EXPECT_TRUE(IO_Key_Down(65) && IO_Key_Pressed(65));
    EXPECT_EQ(IO_Key_Current_Get(), 65);
    Step();
    EXPECT_TRUE(IO_Key_Down(65));
    EXPECT_FALSE(IO_Key_Pressed(65) || IO_Key_Released(65));

    // Left, then middle: middle is the current button; middle up leaves left.
    Press(1);
    Step();
    EXPECT_TRUE(IO_Button_Pressed(1, 0) && IO_Button_Down(1, 0));
    EXPECT_EQ(IO_Button_Current_Get(0), 1);
    Press(3);
    Step();
    EXPECT_EQ(IO_Button_Current_Get(0), 3);
    // The last button is still the left one, pressed before the middle button became current.
    EXPECT_EQ(IO_Button_Last_Get(0), 1);
    EXPECT_FALSE(IO_Button_Pressed(1, 0)) << "held, not pressed again";
    Release(3);
    Step();
    EXPECT_EQ(IO_Button_Current_Get(0), 1);
    EXPECT_TRUE(IO_Button_Released(3, 0));
    EXPECT_FALSE(IO_Button_Down(3, 0));

    // Held left released and pressed again between two steps: both edges, still held.
    Release(1);
    // The button is down at both steps, so comparing the held state alone would miss this click;
    // the edges have to be kept as the events arrive.
    Press(1);
    Step();
    EXPECT_TRUE(IO_Button_Released(1, 0) && IO_Button_Pressed(1, 0) && IO_Button_Down(1, 0));
}

TEST_F(InputState, TheWheelReportsUpOverDownForOneStep)
{
    // The two turns add up to zero, yet up is reported: the directions are not summed, and up
    // hides down within a step.
    Wheel(1);
    Wheel(-1);
    Step();
    EXPECT_TRUE(IO_Wheel_Up(0));
    EXPECT_FALSE(IO_Wheel_Down(0));
    // Three notches down give the same single flag as one; the distance is not kept.
    Wheel(-3);
    Step();
    EXPECT_FALSE(IO_Wheel_Up(0));
    EXPECT_TRUE(IO_Wheel_Down(0));
    Step();
    EXPECT_FALSE(IO_Wheel_Up(0) || IO_Wheel_Down(0));
}

TEST_F(InputState, KeyCode255IsNotCopiedFromTheWindow)
{
    // Written straight into the window's tables. Entry 254 is the last one the step copies, so it
    // arrives while 255 stays behind with its edge still set.
    g_mac_keysDown[255] = g_mac_keysDownEdge[255] = g_mac_keysDown[254] = 1;
    IO_Start_Step();
    EXPECT_FALSE(IO_Key_Down(255) || IO_Key_Pressed(255));
    EXPECT_TRUE(IO_Key_Down(254));
    EXPECT_EQ(g_mac_keysDownEdge[255], 1) << "only the copied entries are cleared";
}

TEST_F(InputState, AccessorsKeepToTheirRanges)
{
    // Both ends of the key table are set, so a key out of range that was clamped or wrapped to an
    // end would show up as held.
    IO_KeyDown[0] = IO_KeyDown[255] = 1;
    // The button tables run device by device with three buttons each: button 3 of device 9 is
    // entry 9 * 3 + 2 = 29, the last of 30.
    IO_ButtonDown[kInputDevices * kMouseButtons - 1] = 1;
    EXPECT_TRUE(IO_Key_Down(255));
    EXPECT_TRUE(IO_Button_Down(3, 9));
    for (int32_t key : {-1, 256, 1 << 20})
    {
        EXPECT_FALSE(IO_Key_Down(key) || IO_Key_Pressed(key) || IO_Key_Released(key)) << key;
        IO_Key_Clear(key);
        EXPECT_EQ(IO_Keymap_Get(key), key);
    }
    // Buttons run from 1 to 3 and devices from 0 to 9; the pairs lie just outside each end.
    for (auto [button, device] : {std::pair{0, 0}, {4, 0}, {1, -1}, {1, 10}})
    {
        EXPECT_FALSE(IO_Button_Down(button, device) || IO_Button_Pressed(button, device) ||
                     IO_Button_Released(button, device));
        IO_Button_Clear(button, device);
        IO_Button_Current_Set(button, device);
    }
    EXPECT_FALSE(IO_Wheel_Up(10) || IO_Wheel_Down(-1));
    // Device 0 still has no current button, so the refused sets above did not land there.
    EXPECT_EQ(IO_Button_Current_Get(0), 0);
    IO_Keymap_Set(256, 1);
    IO_Key_Current_Set(256);
    EXPECT_EQ(IO_Key_Current_Get(), 0);
}

TEST_F(InputState, SettersReachTheWindowAndClearsEmptyBoth)
{
    // The string holds 1024 characters and its end; the other 976 are cut off.
    IO_String_Set(std::string(2000, 'q').c_str());
    EXPECT_EQ(std::string(IO_String_Get()), std::string(1024, 'q'));
    EXPECT_EQ(g_IO_String_Curr, 1024);
    IO_String_Set("ab");
    Type(kA, "c");
    Step();
    EXPECT_STREQ(IO_String_Get(), "abc") << "typing continues the string a script set";

    KeyDown(kA);
    Step();
    // A is still held at this point, yet setting the last key also sets the window's current key
    // to 0.
    IO_Key_Last_Set(70);
    EXPECT_EQ(g_mac_lastkey, 70);
    EXPECT_EQ(g_mac_curkey, 0);
    IO_Char_Last_Set(66);
    EXPECT_EQ(g_mac_lastchar, 66u);

    // Gives the clear a held button, its edge and a wheel flag to empty.
    Press(2);
    Wheel(1);
    Step();
    IO_Clear();
    EXPECT_STREQ(IO_String_Get(), "");
    EXPECT_EQ(g_IO_String_Curr, 0);
    EXPECT_FALSE(IO_Key_Down(65));
    // The OR is 0 only if all four keys are, the engine's two and the window's two.
    EXPECT_EQ(IO_Key_Last_Get() | IO_Key_Current_Get() | g_mac_lastkey | g_mac_curkey, 0);
    EXPECT_EQ(IO_Char_Last_Get(), 0u);
    EXPECT_FALSE(IO_Button_Down(2, 0) || IO_Button_Pressed(2, 0) || IO_Wheel_Up(0));
    EXPECT_EQ(IO_Button_Current_Get(0), 0);
    EXPECT_EQ(g_mac_keysDown[65], 1) << "the window's key stays held until its key-up";
}
} // namespace
