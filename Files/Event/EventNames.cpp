/*
 * Turns numeric event types, subtypes and key codes into readable text, through switches for the
 * sparse codes and tables for the dense ranges. The two event-name functions pick the helper that
 * fits the type and either hand back its text or format it into g_eventName. KeyToStr formats into
 * g_keyName, so a key name can be an argument while the event name is written. Both buffers are
 * static: a caller that needs a result for longer must copy it before the next call.
 */
#include "Files/Event/EventNames.h"

#include <cstdio>

#include "Files/Event/Event_Types.h"
#include "Files/Object/ObjectNames.h"

namespace
{
// Written by both event-name functions through snprintf, which keeps at most 511 characters and
// the terminator, so a long object name is cut short.
char g_eventName[512];
// Kept apart from g_eventName because a key name is read while g_eventName is written; snprintf
// with overlapping source and destination is undefined.
char g_keyName[64];
// Returned in place of a null pointer, so the helpers' results can go straight to a %s.
constexpr const char* kUnknown = "<unknown>";

// Subtypes 0-61 of mouse events; null where a subtype has no name.
const char* const kMouseNames[62] = {
    "Left Button",
    "Right Button",
    "Middle Button",
    "No Button",
    "Left Pressed",
    "Right Pressed",
    "Middle Pressed",
    "Left Released",
    "Right Released",
    "Middle Released",
    "Mouse Enter",
    "Mouse Leave",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Joystick 1 Left",
    "Joystick 1 Right",
    "Joystick 1 Up",
    "Joystick 1 Down",
    nullptr,
    "Joystick 1 Button 1",
    "Joystick 1 Button 2",
    "Joystick 1 Button 3",
    "Joystick 1 Button 4",
    "Joystick 1 Button 5",
    "Joystick 1 Button 6",
    "Joystick 1 Button 7",
    "Joystick 1 Button 8",
    nullptr,
    nullptr,
    "Joystick 2 Left",
    "Joystick 2 Right",
    "Joystick 2 Up",
    "Joystick 2 Down",
    nullptr,
    "Joystick 2 Button 1",
    "Joystick 2 Button 2",
    "Joystick 2 Button 3",
    "Joystick 2 Button 4",
    "Joystick 2 Button 5",
    "Joystick 2 Button 6",
    "Joystick 2 Button 7",
    "Joystick 2 Button 8",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Glob Left Button",
    "Glob Right Button",
    "Glob Middle Button",
    "Glob Left Pressed",
    "Glob Right Pressed",
    "Glob Middle Pressed",
    "Glob Left Released",
    "Glob Right Released",
    "Glob Middle Released",
    nullptr,
    "Mouse Wheel Up",
    "Mouse Wheel Down",
};

// Subtypes 0-58 of other events; null where a subtype has no name.
const char* const kOtherNames[59] = {
    "Outside Room",
    "Intersect Boundary",
    "Game Start",
    "Game End",
    "Room Start",
    "Room End",
    "No More Lives",
    "Animation End",
    "End Of Path",
    "No More Health",
    "User Defined 0",
    "User Defined 1",
    "User Defined 2",
    "User Defined 3",
    "User Defined 4",
    "User Defined 5",
    "User Defined 6",
    "User Defined 7",
    "User Defined 8",
    "User Defined 9",
    "User Defined 10",
    "User Defined 11",
    "User Defined 12",
    "User Defined 13",
    "User Defined 14",
    "User Defined 15",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Close Button",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Outside View 0",
    "Outside View 1",
    "Outside View 2",
    "Outside View 3",
    "Outside View 4",
    "Outside View 5",
    "Outside View 6",
    "Outside View 7",
    nullptr,
    nullptr,
    "Boundary View 0",
    "Boundary View 1",
    "Boundary View 2",
    "Boundary View 3",
    "Boundary View 4",
    "Boundary View 5",
    "Boundary View 6",
    "Boundary View 7",
    "Animation Update",
};

// Subtypes 60-75 of other events (the asynchronous events); null where a subtype has no name.
const char* const kWebNames[16] = {
    "Image Loaded", "Sound Loaded",    "HTTP",           "Dialog",       nullptr,  nullptr,
    "IAP",          "Cloud",           "Networking",     "Steam",        "Social", "Push",
    "Save-Load",    "Audio Recording", "Audio Playback", "System Event",
};

// Covers the gaps inside a table: an index can be in range and still hold null, and null must not
// reach a %s.
const char* Named(const char* name)
{
    return name ? name : kUnknown;
}
} // namespace

// Tries the individually named codes first, then the ranges whose text can be computed. Named keys
// return constants and leave g_keyName as it was; only the ranges overwrite it.
const char* KeyToStr(int32_t key)
{
    switch (key)
    {
    case 0:
        return "<no key>";
    case 1:
        return "<any key>";
    case 8:
        return "<Backspace>";
    case 9:
        return "<Tab>";
    case 13:
        return "<Enter>";
    case 16:
        return "<Shift>";
    case 17:
        return "<Ctrl>";
    case 18:
        return "<Alt>";
    case 27:
        return "<Escape>";
    case 32:
        return "<Space>";
    case 33:
        return "<Page Up>";
    case 34:
        return "<Page Down>";
    case 35:
        return "<End>";
    case 36:
        return "<Home>";
    case 37:
        return "<Left>";
    case 38:
        return "<Up>";
    case 39:
        return "<Right>";
    case 40:
        return "<Down>";
    case 45:
        return "<Insert>";
    case 46:
        return "<Delete>";
    case 106:
        return "Keypad *";
    case 107:
        return "Keypad +";
    case 109:
        return "Keypad -";
    case 110:
        return "Keypad .";
    case 111:
        return "Keypad /";
    default:
        break;
    }
    // Codes 48-57 and 65-90 equal the ASCII digits and capital letters, so the cast yields the
    // character: 65 gives "A-key". Code 97 is no lower-case letter here but falls in the next
    // range and gives "Keypad-1"; 112 gives "F1".
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90))
        std::snprintf(g_keyName, sizeof g_keyName, "%c-key", char(key));
    else if (key >= 96 && key <= 105)
        std::snprintf(g_keyName, sizeof g_keyName, "Keypad-%d", key - 96);
    else if (key >= 112 && key <= 123)
        std::snprintf(g_keyName, sizeof g_keyName, "F%d", key - 111);
    else
        return kUnknown;
    // Reached only after one of the three ranges has just filled the buffer, so no text of an
    // earlier call is returned.
    return g_keyName;
}

// The range test must come before the index, as the table ends at 61. Subtype 12 passes it but has
// a null entry, so Named makes it "<unknown>".
const char* MouseToStr(int32_t subtype)
{
    return subtype >= 0 && subtype <= 61 ? Named(kMouseNames[subtype]) : kUnknown;
}

// The last entry is 58, so 59 fails the range test, while 26 passes it and becomes "<unknown>"
// through Named.
const char* OtherToStr(int32_t subtype)
{
    return subtype >= 0 && subtype <= 58 ? Named(kOtherNames[subtype]) : kUnknown;
}

// The table starts at subtype 60, hence the subtraction: 62 reads entry 2, "HTTP", and 64 reads
// entry 4, which is null and gives "<unknown>".
const char* WebToStr(int32_t subtype)
{
    return subtype >= 60 && subtype <= 75 ? Named(kWebNames[subtype - 60]) : kUnknown;
}

// Gives a prefix for "Step"; the empty text, not null, leaves a plain step as just "Step".
const char* StepToStr(int32_t subtype)
{
    return subtype == EVENT_STEP_BEGIN ? "Begin" : subtype == EVENT_STEP_END ? "End" : "";
}

// Types whose name does not depend on the subtype return a constant at once and leave g_eventName
// alone; the others break out of the switch after formatting, and the shared return hands out the
// buffer.
const char* Get_Event_Name(int32_t type, int32_t subtype)
{
    char* out = g_eventName;
    const size_t size = sizeof g_eventName;
    switch (type)
    {
    case EVENT_CREATE:
        return "Create Event";
    case EVENT_DESTROY:
        return "Destroy Event";
    case EVENT_ALARM:
        std::snprintf(out, size, "Alarm Event for alarm %d", subtype);
        break;
    case EVENT_STEP:
        std::snprintf(out, size, " Step Event%d", subtype);
        break;
    case EVENT_COLLISION:
        // For a collision the subtype is an object index, not a number out of a fixed set.
        std::snprintf(out, size, "Collision Event with %s", Object_Name(subtype));
        break;
    case EVENT_KEYBOARD:
        // KeyToStr finishes before snprintf starts, so g_keyName is complete when it is copied:
        // code 65 gives "Keyboard Event for A-key Key".
        std::snprintf(out, size, "%s%s%s", "Keyboard Event for ", KeyToStr(subtype), " Key");
        break;
    case EVENT_MOUSE:
        std::snprintf(out, size, "%s%s", "Mouse Event for ", MouseToStr(subtype));
        break;
    case EVENT_OTHER:
        // Subtypes from 60 up use the asynchronous table: 62 gives "Async Event: HTTP", 59 gives
        // "Other Event: <unknown>" and 80 gives "Async Event: <unknown>".
        if (subtype >= 60)
            std::snprintf(out, size, "Async Event: %s", WebToStr(subtype));
        else
            std::snprintf(out, size, "%s%s", "Other Event: ", OtherToStr(subtype));
        break;
    case EVENT_DRAW:
        return "Draw Event";
    case EVENT_KEYPRESS:
        std::snprintf(out, size, "%s%s%s", "Key Press Event for ", KeyToStr(subtype), " Key");
        break;
    case EVENT_KEYRELEASE:
        std::snprintf(out, size, "%s%s%s", "Key Release Event for ", KeyToStr(subtype), " Key");
        break;
    case EVENT_PRE_CREATE:
        return "PreCreate Event";
    default:
        return "<Unknown Event>";
    }
    return out;
}

// Results come from different storage. Keyboard, mouse, other and collision names are passed on
// without a copy, so a keyboard name may lie in g_keyName and change with the next KeyToStr call,
// even one made inside Get_Event_Name.
const char* Get_Event_Name_Short(int32_t type, int32_t subtype)
{
    char* out = g_eventName;
    const size_t size = sizeof g_eventName;
    switch (type)
    {
    case EVENT_CREATE:
        return "Create";
    case EVENT_DESTROY:
        return "Destroy";
    case EVENT_ALARM:
        std::snprintf(out, size, "Alarm %d", subtype);
        break;
    case EVENT_STEP:
        // The prefix joins without a space: EVENT_STEP_BEGIN gives "BeginStep".
        std::snprintf(out, size, "%sStep", StepToStr(subtype));
        break;
    case EVENT_COLLISION:
        return Object_Name(subtype);
    case EVENT_KEYBOARD:
        return KeyToStr(subtype);
    case EVENT_MOUSE:
        return MouseToStr(subtype);
    case EVENT_OTHER:
        // Negative subtypes also take this path and come back as "<unknown>" from the range test
        // in OtherToStr.
        if (subtype <= 59) return OtherToStr(subtype);
        return subtype <= 75 ? WebToStr(subtype) : kUnknown;
    case EVENT_DRAW:
        return "Draw";
    case EVENT_KEYPRESS:
        // The word in front tells the press from the held key, which returns the bare key name:
        // code 65 is "press A-key" here and "A-key" for EVENT_KEYBOARD.
        std::snprintf(out, size, "press %s", KeyToStr(subtype));
        break;
    case EVENT_KEYRELEASE:
        std::snprintf(out, size, "release %s", KeyToStr(subtype));
        break;
    case EVENT_PRE_CREATE:
        return "PreCreate";
    default:
        return "<Unknown Event>";
    }
    return out;
}
