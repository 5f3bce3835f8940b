// The keyboard and mouse rows over the input tables: the key and button codes' rules, clears and
// the key map, synthetic keys reaching the tables at the next step, the shared button routines on
// any device, the empty entries, and the family's registration in both data layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Function.h"
#include "Files/Code/RefString.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Interaction_Rows.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_State.h"
#include "support/GoldenRows.h"
#include "support/QueuedInput.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

using namespace QueuedInput;

namespace
{
// The input layer started on empty tables and the family registered for the older layout.
class InteractionRows : public InputTest
{
protected:
    // The base fixture sets up the input tables first, then the function table is emptied so the
    // family's rows are registered from id 0. Tests here rely on that when they walk the table
    // from its start.
    void SetUp() override
    {
        InputTest::SetUp();
        FINALIZE_Code_Function();
        InitInteractionFunctions();
    }
    // Undoes what registration and the tests leave in globals: the function table, the
    // double-click flag and the caption. The caption is a heap copy, so it is freed and then set
    // to null. A stale pointer would be freed again by the next registration, which replaces the
    // caption.
    void TearDown() override
    {
        FINALIZE_Code_Function();
        g_fDoubleClickAsMbRight = 0;
        QXStrFree(g_pWindowCaption);
        g_pWindowCaption = nullptr;
        InputTest::TearDown();
    }

    // As a member this is constructed before SetUp runs, so the registration there already sees
    // the older layout. Tests that assign g_isTarn directly rely on it to restore the flag when
    // the fixture is destroyed.
    ScopedOverride<bool> m_tarn{g_isTarn, false};
};

// The real a row stored; anything but a real fails.
double RealOf(const RowCalled& called)
{
    // A wrong kind is recorded as a failure but does not stop the test, so a loop over cases goes
    // on to report the rest.
    EXPECT_EQ(KIND_RValue(&called.value.v), uint32_t(VALUE_REAL)) << "rows store reals";
    return NumberOf(called);
}

// Entries [first, last] of one input table set before a call.
struct Held
{
    // Points into one of the global IO tables and owns nothing. Both ends are inclusive, so {0,
    // 255} covers a whole key table and {10, 10} a single entry.
    uint8_t* table;
    int first, last;
};

// Each device has three consecutive slots, so device d's button b (1 left, 2 right, 3 middle) sits
// at d * 3 + b - 1. For device 1's left button that is 1 * 3 + 1 - 1 = 3.
constexpr int kDevice1Left = 3; // device 1's left button in the button tables
} // namespace

TEST_F(InteractionRows, KeyAndButtonCodesFollowTheirRules)
{
    struct Case
    {
        const char* what;
        std::vector<Held> held;
        const char* row;
        int32_t code;
        double expected;
    };
    // For keys, code 0 asks whether nothing is held and 1 whether anything is. For buttons the
    // same questions are 0 and -1, because 1 to 3 name real buttons. Codes outside the range read
    // 0 even with the whole table set, which shows they are rejected rather than wrapped or
    // clamped.
    const Case cases[] = {
        {"nothing held, no key", {}, "keyboard_check", 0, 1},
        {"nothing held, any key", {}, "keyboard_check", 1, 0},
        {"entry 0 counts for no key", {{IO_KeyDown, 0, 0}}, "keyboard_check", 0, 0},
        {"entry 1 counts for any key", {{IO_KeyDown, 1, 1}}, "keyboard_check", 1, 1},
        {"entry 255 counts for any key", {{IO_KeyDown, 255, 255}}, "keyboard_check", 1, 1},
        {"a held key", {{IO_KeyDown, 65, 65}}, "keyboard_check", 65, 1},
        {"another key", {{IO_KeyDown, 65, 65}}, "keyboard_check", 66, 0},
        {"256 is no key code", {{IO_KeyDown, 0, 255}}, "keyboard_check", 256, 0},
        {"-1 is no key code", {{IO_KeyDown, 0, 255}}, "keyboard_check", -1, 0},
        {"held but not pressed", {{IO_KeyDown, 65, 65}}, "keyboard_check_pressed", 1, 0},
        {"pressed this step", {{IO_KeyPressed, 65, 65}}, "keyboard_check_pressed", 1, 1},
        {"pressed, -1", {{IO_KeyPressed, 0, 255}}, "keyboard_check_pressed", -1, 0},
        {"released, 300", {{IO_KeyReleased, 0, 255}}, "keyboard_check_released", 300, 0},
        {"released, no key", {{IO_KeyReleased, 10, 10}}, "keyboard_check_released", 0, 0},
        {"released, that key", {{IO_KeyReleased, 10, 10}}, "keyboard_check_released", 10, 1},
        {"no button held, none", {}, "mouse_check_button", 0, 1},
        {"no button held, any", {}, "mouse_check_button", -1, 0},
        {"right held, none", {{IO_ButtonDown, 1, 1}}, "mouse_check_button", 0, 0},
        {"right held, any", {{IO_ButtonDown, 1, 1}}, "mouse_check_button", -1, 1},
        {"right held, right", {{IO_ButtonDown, 1, 1}}, "mouse_check_button", 2, 1},
        {"right held, left", {{IO_ButtonDown, 1, 1}}, "mouse_check_button", 1, 0},
        {"button 4", {{IO_ButtonDown, 0, 29}}, "mouse_check_button", 4, 0},
        {"device 1 only", {{IO_ButtonDown, kDevice1Left, kDevice1Left}}, "mouse_check_button", 1, 0},
        {"middle pressed", {{IO_ButtonPressed, 2, 2}}, "mouse_check_button_pressed", 3, 1},
        {"middle pressed, left", {{IO_ButtonPressed, 2, 2}}, "mouse_check_button_pressed", 1, 0},
        {"left released", {{IO_ButtonReleased, 0, 0}}, "mouse_check_button_released", -1, 1},
        {"left released, none", {{IO_ButtonReleased, 0, 0}}, "mouse_check_button_released", 0, 0},
    };
    for (const Case& c : cases)
    {
        // Without this, entries set by the previous case would still count in the "none" and "any"
        // checks. Slots of devices 1 to 9 stay set after the "button 4" case, which does not
        // matter because the rows used here look at device 0 only.
        IO_Clear();
        for (const Held& h : c.held)
            std::memset(h.table + h.first, 1, size_t(h.last - h.first + 1));
        EXPECT_EQ(RealOf(CallRow(c.row, {Real(c.code)})), c.expected)
            << c.what << ": " << c.row << "(" << c.code << ")";
        // Compiled code can call this entry directly instead of going through the row, so both
        // must give the same answer for every code, including 0, 1, 256 and -1.
        if (std::strcmp(c.row, "keyboard_check") == 0)
        {
            EXPECT_EQ(QXKSC_keyboard_check(c.code), c.expected == 1) << c.what;
        }
    }

    IO_Clear();
    IO_WheelUp[0] = 1;
    IO_WheelDown[1] = 1;
    EXPECT_EQ(RealOf(CallRow("mouse_wheel_up")), 1);
    EXPECT_EQ(RealOf(CallRow("mouse_wheel_down")), 0) << "only device 0's wheel";
}

TEST_F(InteractionRows, ClearsAndTheKeyMapChangeOnlyWhatTheyName)
{
    // Sets every entry of all six tables, so an untouched key or slot sums to 3 across its down,
    // pressed and released tables and a cleared one to 0. The length is picked by table because
    // the pointers carry no size: 256 keys, or 30 button slots.
    auto fill = []
    {
        for (uint8_t* table :
             {IO_KeyDown, IO_KeyPressed, IO_KeyReleased, IO_ButtonDown, IO_ButtonPressed, IO_ButtonReleased})
            std::memset(table, 1,
                        table == IO_KeyDown || table == IO_KeyPressed || table == IO_KeyReleased ? 256 : 30);
    };
    fill();
    // Unlike in the checks, 0 is a plain entry number here: it clears entry 0 and nothing else.
    // 300 lies outside the table and must change nothing.
    Do("keyboard_clear", {Real(0)});
    Do("keyboard_clear", {Real(65)});
    Do("keyboard_clear", {Real(300)});
    for (int key = 0; key < 256; ++key)
    {
        const bool cleared = key == 0 || key == 65;
        EXPECT_EQ(IO_KeyDown[key] + IO_KeyPressed[key] + IO_KeyReleased[key], cleared ? 0 : 3) << key;
    }
    Do("keyboard_clear", {Real(1)});
    EXPECT_EQ(IO_KeyDown[1] + IO_KeyDown[2], 1) << "1 clears entry 1 alone";

    Do("mouse_clear", {Real(0)});
    EXPECT_EQ(RealOf(CallRow("mouse_check_button", {Real(-1)})), 1) << "mb_none clears nothing";
    // For the clear, -1 means every button of device 0, slots 0 to 2. The other devices' slots, 3
    // to 29, keep their sum of 3.
    Do("mouse_clear", {Real(-1)});
    for (int slot = 0; slot < 30; ++slot)
        EXPECT_EQ(IO_ButtonDown[slot] + IO_ButtonPressed[slot] + IO_ButtonReleased[slot], slot < 3 ? 0 : 3)
            << slot;
    // The -1 clear emptied device 0, so the tables are filled again. Clearing button 2 then drops
    // slot 1 alone, leaving 1 + 0 + 1 = 2.
    fill();
    Do("mouse_clear", {Real(2)});
    EXPECT_EQ(IO_ButtonDown[0] + IO_ButtonDown[1] + IO_ButtonDown[2], 2);
    Do("io_clear");
    EXPECT_EQ(RealOf(CallRow("keyboard_check", {Real(1)})), 0);
    EXPECT_EQ(RealOf(CallRow("mouse_check_button", {Real(-1)})), 0);

    // A code outside the map reads back as itself, and setting one is ignored. The map is an
    // identity until set, and unsetting it must bring back that identity for all 256 keys.
    EXPECT_EQ(RealOf(CallRow("keyboard_get_map", {Real(300)})), 300);
    Do("keyboard_set_map", {Real(300), Real(65)});
    Do("keyboard_set_map", {Real(65), Real(66)});
    EXPECT_EQ(RealOf(CallRow("keyboard_get_map", {Real(65)})), 66);
    Do("keyboard_unset_map");
    for (int key = 0; key < 256; ++key)
        ASSERT_EQ(IO_Keymap_Get(key), key);
}

TEST_F(InteractionRows, SyntheticKeysReachTheTablesAtTheNextStep)
{
    // The map is set before the press, so the press of 65 must arrive as 66 and leave 65 up.
    Do("keyboard_set_map", {Real(65), Real(66)});
    Do("keyboard_key_press", {Real(65)});
    EXPECT_FALSE(IO_Key_Down(66)) << "not before the step";
    Step();
    EXPECT_EQ(RealOf(CallRow("keyboard_check_pressed", {Real(66)})), 1) << "through the key map";
    EXPECT_EQ(RealOf(CallRow("keyboard_check", {Real(65)})), 0);
    // The second step ends the pressed state, while the held state lasts until a release arrives.
    Step();
    EXPECT_EQ(RealOf(CallRow("keyboard_check", {Real(66)})), 1);
    EXPECT_EQ(RealOf(CallRow("keyboard_check_pressed", {Real(1)})), 0) << "pressed for one step";
    // The release names 65 as well and passes through the same map. Otherwise 66 would stay held
    // and the "no key" check below would read 0.
    Do("keyboard_key_release", {Real(65)});
    Step();
    EXPECT_EQ(RealOf(CallRow("keyboard_check_released", {Real(66)})), 1);
    EXPECT_EQ(RealOf(CallRow("keyboard_check", {Real(0)})), 1);
    Do("keyboard_key_press", {Real(-5)});
    Step();
    EXPECT_EQ(RealOf(CallRow("keyboard_check", {Real(0)})), 1) << "a code outside 0-255 presses nothing";
}

TEST_F(InteractionRows, SharedButtonRoutinesTakeAnyDevice)
{
    using Routine = void (*)(RValue&, CInstance*, CInstance*, int32_t, int32_t);
    struct Case
    {
        Routine routine;
        uint8_t* table;
        int32_t device, button;
        double expected;
    };
    // Every case runs with device 0's left and device 9's middle button set in its own table.
    // Device 9 with button 0 therefore reads 0, since something is set there, and button 2 reads 0
    // because only slot 29 is. Device 10 would start at slot 30, just past the table's last entry.
    const Case cases[] = {
        {F_CheckMouseButton_Common, IO_ButtonDown, 0, 1, 1},
        {F_CheckMouseButton_Common, IO_ButtonDown, 9, 3, 1},
        {F_CheckMouseButton_Common, IO_ButtonDown, 9, 0, 0},
        {F_CheckMouseButtonPressed_Common, IO_ButtonPressed, 9, -1, 1},
        {F_CheckMouseButtonReleased_Common, IO_ButtonReleased, 9, 2, 0},
        {F_CheckMouseButton_Common, IO_ButtonDown, 10, 1, 0},
        {F_CheckMouseButtonPressed_Common, IO_ButtonPressed, 10, -1, 0},
        // No button of a device outside 0-9 reads held, so "none" holds there.
        {F_CheckMouseButtonReleased_Common, IO_ButtonReleased, 10, 0, 1},
    };
    for (const Case& c : cases)
    {
        // IO_Clear clears device 0 only: every device's buttons start up.
        for (uint8_t* table : {IO_ButtonDown, IO_ButtonPressed, IO_ButtonReleased})
            std::memset(table, 0, kInputDevices * kMouseButtons);
        c.table[0] = 1;                     // device 0, left
        c.table[9 * kMouseButtons + 2] = 1; // device 9, middle
        // Starting from a string shows that the routine writes both the kind and the number, even
        // when the answer is 0.
        TestValue result = Str("prepared");
        // The button comes before the device in the call, the reverse of the order in Case.
        c.routine(result.v, nullptr, nullptr, c.button, c.device);
        EXPECT_EQ(KIND_RValue(&result.v), uint32_t(VALUE_REAL));
        EXPECT_EQ(result.v.val, c.expected) << "device " << c.device << " button " << c.button;
    }
}

TEST_F(InteractionRows, EmptyEntriesLeaveTheirResultAndEveryRowTakesNoArguments)
{
    // The key is marked held so that an undefined or false result cannot come from an empty table.
    IO_KeyDown[65] = 1;
    EXPECT_TRUE(IsUndefined(CallRow("keyboard_check_direct", {Real(65)})));
    EXPECT_FALSE(QXKSC_keyboard_check_direct(65));
    for (const char* row :
         {"joystick_exists", "keyboard_get_numlock", "gpio_get", "F_GPIO_Set_Function", "mouse_wait"})
        EXPECT_TRUE(IsUndefined(CallRow(row, {Real(1), Real(2)}))) << row;

    Do("device_mouse_dbclick_enable", {Bool(1)});
    EXPECT_EQ(g_fDoubleClickAsMbRight, 1);
    Do("device_mouse_dbclick_enable");
    EXPECT_EQ(g_fDoubleClickAsMbRight, 0) << "no argument reads as false";

    // Every row of both layouts called without arguments: a type error at most, nothing read past
    // the (absent) arguments.
    for (bool newer : {false, true})
    {
        // The flag has to be set before registration, which reads it to choose the rows. Emptying
        // the table first keeps one layout's rows from mixing with the other's.
        g_isTarn = newer;
        FINALIZE_Code_Function();
        InitInteractionFunctions();
        // Results are ignored on purpose: the loop only needs each call to return, with or without
        // an error.
        for (int id = 0; id < the_numb; ++id)
            CallRow(the_functions[id].name);
    }
}

TEST_F(InteractionRows, RegistrationMatchesTheGoldenTableInBothLayoutsAndCopiesTheCaption)
{
    const std::vector<std::string> golden =
        GoldenLines("tests/Files/Function/Interaction/InteractionRows.golden");
    const std::vector<std::string> gestures = GoldenLines("tests/Files/Function/GestureRows.golden");
    // Set ahead of the registrations below, because the caption is copied from the display name at
    // that moment.
    ScopedOverride<const char*> name(g_pGameDisplayName, "Survival Game");
    for (bool newer : {false, true})
    {
        g_isTarn = newer;
        FINALIZE_Code_Function();
        InitInteractionFunctions();
        std::vector<std::string> rows = RegisteredRows(0, false);
        const std::vector<std::string> own = GoldenSection(golden, newer ? "newer" : "older");
        // Stops the test if too few rows were registered, since the range built next would
        // otherwise run past the end of the vector.
        ASSERT_GE(rows.size(), own.size());
        EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + long(own.size())), own);
        EXPECT_EQ(rows.size() - own.size(), newer ? gestures.size() : 0u) << "the gesture rows follow";
        EXPECT_EQ(Function_Find("joystick_exists") >= 0, !newer);
        EXPECT_EQ(Function_Find("keyboard_virtual_show") >= 0, newer);
    }
    EXPECT_STREQ(g_pWindowCaption, "Survival Game");

    // A later registration replaces the caption (the sanitizer build sees the old one freed).
    g_pGameDisplayName = nullptr;
    // The table is not emptied this time, as only the caption matters. A null display name must
    // give an empty caption, not a null one.
    InitInteractionFunctions();
    EXPECT_STREQ(g_pWindowCaption, "");
}
