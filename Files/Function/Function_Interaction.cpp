// The keyboard and mouse built-ins, the empty entries of this platform and the interaction
// family's registration (one table for the whole family: the dialog, message, splash and
// high-score rows live in their own sources).
#include "Files/Function/Function_Interaction.h"

#include "Files/Base/RunFlags.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/RefString.h"
#include "Files/Function/Function_Gesture.h"
#include "Files/Function/Function_Interaction_Dialog.h"
#include "Files/Function/Function_Interaction_HighScore.h"
#include "Files/Function/Function_Interaction_Rows.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/IO_View.h"
#include "Files/Run/Runner.h"

// Answers keyboard and mouse queries from the input layer's state, changes that state on request,
// and registers the whole interaction family. A query hands one of the input layer's test
// functions to TestKey or TestButton, which also understand the "any" and "none" codes, so down,
// pressed and released share the same rules. The clearing built-ins process waiting messages
// before they touch the state. InitInteractionFunctions walks the row table and picks the rows by
// g_isTarn, so that flag and the game's display name must be settled before it runs. The variable
// below holds 0 or 1 and is set by device_mouse_dbclick_enable.
uint8_t g_fDoubleClickAsMbRight = 0;

namespace
{
using KeyTable = bool (*)(int32_t key);
using ButtonTable = bool (*)(int32_t button, int32_t device);

// 0: no entry of the 256 is set; 1: some entry is (0 and 1 themselves included); 2-255 that
// entry; any other code false.
bool TestKey(int32_t key, KeyTable table)
{
    // Codes 0 and 1 are questions about the whole table, so the table's own entries 0 and 1 cannot
    // be asked for singly.
    if (key == 0 || key == 1)
    {
        // The scan stops at the first set entry. With only entry 65 set it ends after code 65 with
        // any true, so key 1 answers true and key 0 false; with nothing set all 256 entries are
        // read and the answers swap.
        bool any = false;
        for (int32_t code = 0; code < 256 && !any; ++code)
            any = table(code);
        return key == 1 ? any : !any;
    }
    // The range test comes first, so the table is not called with a code outside 0 to 255: -1 or
    // 300 answers false without a lookup.
    return key >= 2 && key <= 255 && table(key);
}

// Shared body of the three keyboard_check built-ins; the table passed in decides whether down,
// pressed or released is meant.
void KeyResult(RValue& result, int argc, RValue* args, KeyTable table)
{
    // The result becomes a real 0 before the argument is read, so it already holds a valid "no"
    // while the conversion runs.
    ReplaceReal(&result, 0);
    const bool set = TestKey(ArgumentView(argc, args).Int32(0), table);
    ReplaceReal(&result, set ? 1 : 0);
}

// Button counterpart of TestKey, with different codes: -1 asks for any of buttons 1 to 3, 0 asks
// for none of them, and 1 to 3 ask for that button. With only button 2 set, -1 and 2 answer 1,
// while 0, 1 and 3 answer 0.
void TestButton(RValue& result, int32_t button, int32_t device, ButtonTable table)
{
    ReplaceReal(&result, 0);
    // Stays false for codes that no branch below takes, such as 4 or -2, so these answer 0 without
    // a table lookup.
    bool set = false;
    if (button == -1)
        set = table(1, device) || table(2, device) || table(3, device);
    else if (button == 0)
        set = !table(1, device) && !table(2, device) && !table(3, device);
    else if (button >= 1 && button <= 3)
        set = table(button, device);
    ReplaceReal(&result, set ? 1 : 0);
}

// The entries this platform registers and leaves empty: the result stays as the caller prepared it.
BUILTIN_ROUTINE(F_InteractionNothing) {}

BUILTIN_ROUTINE(F_KeyboardCheck)
{
    KeyResult(result, argc, args, IO_Key_Down);
}

BUILTIN_ROUTINE(F_KeyboardCheckPressed)
{
    KeyResult(result, argc, args, IO_Key_Pressed);
}

BUILTIN_ROUTINE(F_KeyboardCheckReleased)
{
    KeyResult(result, argc, args, IO_Key_Released);
}
// No direct keyboard reads on this platform.
BUILTIN_ROUTINE(F_KeyboardCheckDirect) {}

// The three mouse_check_button built-ins fix the device at 0 and leave the work to the shared
// functions below, which take the device as a parameter.
BUILTIN_ROUTINE(F_MouseCheckButton)
{
    F_CheckMouseButton_Common(result, self, other, ArgumentView(argc, args).Int32(0), 0);
}

BUILTIN_ROUTINE(F_MouseCheckButtonPressed)
{
    F_CheckMouseButtonPressed_Common(result, self, other, ArgumentView(argc, args).Int32(0), 0);
}

BUILTIN_ROUTINE(F_MouseCheckButtonReleased)
{
    F_CheckMouseButtonReleased_Common(result, self, other, ArgumentView(argc, args).Int32(0), 0);
}

BUILTIN_ROUTINE(F_MouseWheelUp)
{
    ReplaceReal(&result, IO_Wheel_Up(0) ? 1 : 0);
}

BUILTIN_ROUTINE(F_MouseWheelDown)
{
    ReplaceReal(&result, IO_Wheel_Down(0) ? 1 : 0);
}

BUILTIN_ROUTINE(F_KeyboardKeyPress)
{
    // The code goes on as the script gave it: the meanings of 0 and 1 in TestKey are not applied
    // here, nor is its range check.
    FakeKeyDown(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_KeyboardKeyRelease)
{
    FakeKeyUp(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_KeyboardSetMap)
{
    const ArgumentView arg(argc, args);
    // Reading the key into a local first fixes the order in which the two arguments are converted;
    // inside a single call C++ would leave that order open.
    const int32_t key = arg.Int32(0);
    IO_Keymap_Set(key, arg.Int32(1));
}

BUILTIN_ROUTINE(F_KeyboardGetMap)
{
    ReplaceReal(&result, IO_Keymap_Get(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_KeyboardUnsetMap)
{
    // Takes no key: the call is for the whole map, not for one entry.
    IO_Keymap_Clear();
}

BUILTIN_ROUTINE(F_KeyboardClear)
{
    // Messages still waiting are handled before the clear. In the other order, a key press among
    // them could set the entry again right after it was cleared.
    ProcessMessages();
    IO_Key_Clear(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_MouseClear)
{
    // Same order as in keyboard_clear: waiting messages first, then the clear.
    ProcessMessages();
    const int32_t button = ArgumentView(argc, args).Int32(0);
    // Any value but -1 is passed on as a single button, 0 included; 0 does not mean "none" here as
    // it does in TestButton.
    if (button != -1)
    {
        IO_Button_Clear(button, 0);
        return;
    }
    // For -1 the buttons are cleared one at a time. Numbering starts at 1, so the upper bound is
    // inclusive, and it follows kMouseButtons rather than the fixed 1 to 3 that TestButton looks
    // at.
    for (int32_t each = 1; each <= kMouseButtons; ++each)
        IO_Button_Clear(each, 0);
}

BUILTIN_ROUTINE(F_IOClear)
{
    // Waiting messages are taken in before the whole state is cleared, so that their input is not
    // left to arrive after it.
    ProcessMessages();
    IO_Clear();
}

BUILTIN_ROUTINE(F_IOHandle)
{
    // Only processes the waiting messages: nothing is cleared and the result is not written.
    ProcessMessages();
}
// Registered with no arguments: a call without one stores false.
BUILTIN_ROUTINE(F_DeviceMouseDbclickEnable)
{
    // Stored as exactly 1 or 0, whatever value the script passed.
    g_fDoubleClickAsMbRight = ArgumentView(argc, args).Bool(0) ? 1 : 0;
}
} // namespace

// This and the two functions after it have external linkage, unlike the built-ins above, so other
// sources can ask about a device other than 0. The instance parameters are unnamed and unused: the
// answer depends on button and device alone.
void F_CheckMouseButton_Common(RValue& result, CInstance*, CInstance*, int32_t button, int32_t device)
{
    TestButton(result, button, device, IO_Button_Down);
}

void F_CheckMouseButtonPressed_Common(RValue& result, CInstance*, CInstance*, int32_t button, int32_t device)
{
    TestButton(result, button, device, IO_Button_Pressed);
}

void F_CheckMouseButtonReleased_Common(RValue& result, CInstance*, CInstance*, int32_t button, int32_t device)
{
    TestButton(result, button, device, IO_Button_Released);
}

// The same test as the keyboard_check built-in, for C++ callers: it takes a plain key and returns
// a bool, with codes 0 and 1 keeping their special meaning.
bool QXKSC_keyboard_check(int32_t key)
{
    return TestKey(key, IO_Key_Down);
}

// Calls the built-in the way a script would, with one argument and no instances, and turns its
// result into a bool.
bool QXKSC_keyboard_check_direct(int32_t key)
{
    RValue argument, result;
    SetInt32(&argument, key);
    // The routine called next is empty and writes no result, so the value must be set here;
    // otherwise the test below would read an uninitialised one.
    SetUndefined(&result);
    F_KeyboardCheckDirect(result, nullptr, nullptr, 1, &argument);
    // The payload is read before FREE_RValue, which ends the use of the value.
    const bool set = result.v64 != 0;
    FREE_RValue(&result);
    return set;
}

// The family's rows in registration order.
constexpr InteractionLayout kAny = InteractionLayout::Any;
// Rows with this mark are registered only when g_isTarn is set; those marked kOlder only when it
// is not.
constexpr InteractionLayout kNewer = InteractionLayout::Newer;
constexpr InteractionLayout kOlder = InteractionLayout::Older;
// A const object at namespace scope is private to its source by default; extern gives the table
// external linkage. The null name in the last row ends it, so new rows go above that one. The
// third field is the argument count handed to Function_Add.
extern const InteractionRow g_InteractionFunctionRows[] = {
    // Splash settings and screens, messages and questions (Function_Interaction_Dialog.cpp).
    {"splash_set_caption", F_SplashSetCaption, 1, kAny},
    {"splash_set_fullscreen", F_SplashSetFullscreen, 1, kAny},
    {"splash_set_border", F_SplashSetBorder, 1, kAny},
    {"splash_set_size", F_SplashSetSize, 2, kAny},
    {"splash_set_adapt", F_SplashSetAdapt, 1, kAny},
    {"splash_set_top", F_SplashSetTop, 1, kAny},
    {"splash_set_color", F_SplashSetColor, 1, kAny},
    {"splash_set_main", F_SplashSetMain, 1, kAny},
    {"splash_set_scale", F_SplashSetScale, 1, kAny},
    {"splash_set_cursor", F_SplashSetCursor, 1, kAny},
    {"splash_set_interrupt", F_SplashSetInterrupt, 1, kAny},
    {"splash_set_stop_key", F_SplashSetStopKey, 1, kAny},
    {"splash_set_stop_mouse", F_SplashSetStopMouse, 1, kAny},
    {"splash_show_video", F_SplashShowVideo, 2, kAny},
    {"splash_show_image", F_SplashShowImage, 2, kAny},
    {"splash_show_text", F_SplashShowText, 2, kAny},
    {"show_image", F_ShowImage, 3, kAny},
    {"show_video", F_ShowVideo, 3, kAny},
    {"show_text", F_ShowText, 4, kAny},
    {"show_message", F_ShowMessage, 1, kAny},
    {"show_question", F_ShowQuestion, 1, kAny},
    {"show_message_async", F_ShowMessageAsync, 1, kAny},
    {"show_question_async", F_ShowQuestionAsync, 1, kAny},
    {"show_error", F_ShowError, 2, kAny},
    {"show_info", F_ShowInfo, 0, kAny},
    {"load_info", F_LoadInfo, 1, kAny},
    // The high-score table (Function_Interaction_HighScore.cpp).
    {"highscore_show", F_HighScoreShow, 1, kAny},
    {"highscore_set_background", F_HighScoreSetBackground, 1, kAny},
    {"highscore_set_border", F_HighScoreSetBorder, 1, kAny},
    {"highscore_set_font", F_HighScoreSetFont, 3, kAny},
    {"highscore_set_strings", F_HighScoreSetStrings, 3, kAny},
    {"highscore_set_colors", F_HighScoreSetColors, 3, kAny},
    {"highscore_show_ext", F_HighScoreShowExt, 7, kAny},
    {"highscore_clear", F_HighScoreClear, 0, kAny},
    {"highscore_add", F_HighScoreAdd, 2, kAny},
    {"highscore_add_current", F_HighScoreAddCurrent, 0, kAny},
    {"highscore_value", F_HighScoreValue, 1, kAny},
    {"highscore_name", F_HighScoreName, 1, kAny},
    {"draw_highscore", F_DrawHighScore, 4, kAny},
    // The message window, prompts, colour, file panels and directories.
    {"show_message_ext", F_ShowMessageExt, 4, kAny},
    {"message_background", F_MessageBackground, 1, kAny},
    {"message_button", F_MessageButton, 1, kAny},
    {"message_alpha", F_MessageAlpha, 1, kAny},
    {"message_text_font", F_MessageTextFont, 4, kAny},
    {"message_button_font", F_MessageButtonFont, 4, kAny},
    {"message_input_font", F_MessageInputFont, 4, kAny},
    {"message_mouse_color", F_MessageMouseColor, 1, kAny},
    {"message_input_color", F_MessageInputColor, 1, kAny},
    {"message_position", F_MessagePosition, 2, kAny},
    {"message_size", F_MessageSize, 2, kAny},
    {"message_caption", F_MessageCaption, 2, kAny},
    {"show_menu", F_ShowMenu, 2, kAny},
    {"show_menu_pos", F_ShowMenuPos, 4, kAny},
    {"get_integer", F_GetInteger, 2, kAny},
    {"get_integer_async", F_GetIntegerAsync, 2, kAny},
    {"get_string", F_GetString, 2, kAny},
    {"get_string_async", F_GetStringAsync, 2, kAny},
    {"get_login_async", F_GetLoginAsync, 2, kAny},
    {"get_color", F_GetColor, 1, kAny},
    {"get_open_filename", F_GetOpenFilename, 2, kAny},
    {"get_save_filename", F_GetSaveFilename, 2, kAny},
    {"get_open_filename_ext", F_GetOpenFilenameExt, 4, kAny},
    {"get_save_filename_ext", F_GetSaveFilenameExt, 4, kAny},
    {"get_directory", F_GetDirectory, 1, kAny},
    {"get_directory_alt", F_GetDirectoryAlt, 2, kAny},

    // Keyboard and mouse.
    {"keyboard_get_numlock", F_InteractionNothing, 0, kAny},
    {"keyboard_set_numlock", F_InteractionNothing, 1, kAny},
    {"keyboard_key_press", F_KeyboardKeyPress, 1, kAny},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1, kAny},
    {"keyboard_set_map", F_KeyboardSetMap, 2, kAny},
    {"keyboard_get_map", F_KeyboardGetMap, 1, kAny},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0, kAny},
    {"keyboard_check", F_KeyboardCheck, 1, kAny},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1, kAny},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1, kAny},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1, kAny},
    {"mouse_check_button", F_MouseCheckButton, 1, kAny},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, kAny},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1, kAny},
    {"mouse_wheel_up", F_MouseWheelUp, 0, kAny},
    {"mouse_wheel_down", F_MouseWheelDown, 0, kAny},

    // The virtual keyboard (newer data files) or the legacy joystick (older ones): empty here.
    {"keyboard_virtual_show", F_InteractionNothing, 4, kNewer},
    {"keyboard_virtual_hide", F_InteractionNothing, 0, kNewer},
    {"keyboard_virtual_status", F_InteractionNothing, 0, kNewer},
    {"keyboard_virtual_height", F_InteractionNothing, 0, kNewer},
    {"joystick_exists", F_InteractionNothing, 1, kOlder},
    {"joystick_direction", F_InteractionNothing, 1, kOlder},
    {"joystick_name", F_InteractionNothing, 1, kOlder},
    {"joystick_axes", F_InteractionNothing, 1, kOlder},
    {"joystick_buttons", F_InteractionNothing, 1, kOlder},
    {"joystick_has_pov", F_InteractionNothing, 1, kOlder},
    {"joystick_check_button", F_InteractionNothing, 2, kOlder},
    {"joystick_xpos", F_InteractionNothing, 1, kOlder},
    {"joystick_ypos", F_InteractionNothing, 1, kOlder},
    {"joystick_zpos", F_InteractionNothing, 1, kOlder},
    {"joystick_rpos", F_InteractionNothing, 1, kOlder},
    {"joystick_upos", F_InteractionNothing, 1, kOlder},
    {"joystick_vpos", F_InteractionNothing, 1, kOlder},
    {"joystick_pov", F_InteractionNothing, 1, kOlder},

    // Clears, waits and the entries this platform leaves empty; the last keeps its literal name.
    {"keyboard_clear", F_KeyboardClear, 1, kAny},
    {"mouse_clear", F_MouseClear, 1, kAny},
    {"io_clear", F_IOClear, 0, kAny},
    {"io_handle", F_IOHandle, 0, kAny},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0, kAny},
    {"keyboard_wait", F_InteractionNothing, 0, kAny},
    {"mouse_wait", F_InteractionNothing, 0, kAny},
    {"browser_input_capture", F_InteractionNothing, 1, kAny},
    {"gpio_set", F_InteractionNothing, 2, kAny},
    {"gpio_clear", F_InteractionNothing, 1, kAny},
    {"gpio_get", F_InteractionNothing, 1, kAny},
    {"gpio_set_mode", F_InteractionNothing, 2, kAny},
    {"F_GPIO_Set_Function", F_InteractionNothing, 2, kAny},
    {nullptr, nullptr, 0, kAny},
};

// Sets the dialog title, then registers the rows that suit the loaded game's layout.
void InitInteractionFunctions()
{
    // The dialogs' title; a later game start in the same process replaces it, shut-down frees it.
    QXStrFree(g_pWindowCaption);
    // The title is a copy of its own, which is why the old one can be freed above on each start. A
    // null display name gives an empty title rather than a null pointer.
    g_pWindowCaption = QXStrDup(g_pGameDisplayName ? g_pGameDisplayName : "");
    // Names the one layout to leave out. With g_isTarn set, the fourteen joystick rows are skipped
    // and the four keyboard_virtual rows go in; otherwise it is the reverse.
    const InteractionLayout skipped = g_isTarn ? kOlder : kNewer;
    // Rows marked kAny never equal the skipped layout, so they are registered in both cases.
    for (const InteractionRow* row = g_InteractionFunctionRows; row->name; ++row)
        if (row->layout != skipped) Function_Add(row->name, row->routine, row->argc, true);
    // Gesture functions follow the same flag as the kNewer rows and are added after the table.
    if (g_isTarn) AddGestureFunctions();
}
