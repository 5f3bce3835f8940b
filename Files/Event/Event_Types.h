#pragma once
// Event numbering: the event types and the subtypes the runtime raises, and the key under which
// an object type's table stores an event.
#include <cstdint>

// Event types.
constexpr int32_t EVENT_CREATE = 0;
constexpr int32_t EVENT_DESTROY = 1;
constexpr int32_t EVENT_ALARM = 2;       // subtype: alarm 0-11
constexpr int32_t EVENT_STEP = 3;        // subtype: EVENT_STEP_*
constexpr int32_t EVENT_COLLISION = 4;   // subtype: the other object type's index
constexpr int32_t EVENT_KEYBOARD = 5;    // subtype: key code (key held)
constexpr int32_t EVENT_MOUSE = 6;       // subtype: EVENT_MOUSE_*
constexpr int32_t EVENT_OTHER = 7;       // subtype: EVENT_OTHER_*; 60-75 asynchronous
constexpr int32_t EVENT_DRAW = 8;        // subtype: EVENT_DRAW_*
constexpr int32_t EVENT_KEYPRESS = 9;    // subtype: key code
constexpr int32_t EVENT_KEYRELEASE = 10; // subtype: key code
constexpr int32_t EVENT_TRIGGER = 11;    // never raised
constexpr int32_t EVENT_CLEAN_UP = 12;
constexpr int32_t EVENT_GESTURE = 13; // subtype: EVENT_GESTURE_*
constexpr int32_t EVENT_PRE_CREATE = 14;
constexpr int32_t EVENT_TYPE_COUNT = 15;

// The pseudo event types of the current-event records.
constexpr int32_t EVENT_TIMELINE_MOMENT = 100000;
constexpr int32_t EVENT_ROOM_CREATION_CODE = -2;

// Step subtypes.
constexpr int32_t EVENT_STEP_NORMAL = 0;
constexpr int32_t EVENT_STEP_BEGIN = 1;
constexpr int32_t EVENT_STEP_END = 2;

constexpr int32_t EVENT_ALARM_COUNT = 12;

// Other subtypes (event type 7).
constexpr int32_t EVENT_OTHER_OUTSIDE = 0;
constexpr int32_t EVENT_OTHER_BOUNDARY = 1;
constexpr int32_t EVENT_OTHER_GAME_START = 2;
constexpr int32_t EVENT_OTHER_GAME_END = 3;
constexpr int32_t EVENT_OTHER_ROOM_START = 4;
constexpr int32_t EVENT_OTHER_ROOM_END = 5;
constexpr int32_t EVENT_OTHER_NO_MORE_LIVES = 6;
constexpr int32_t EVENT_OTHER_ANIMATION_END = 7;
constexpr int32_t EVENT_OTHER_END_OF_PATH = 8;
constexpr int32_t EVENT_OTHER_NO_MORE_HEALTH = 9;
constexpr int32_t EVENT_OTHER_USER0 = 10; // user events 0-15: 10-25
constexpr int32_t EVENT_OTHER_CLOSE_BUTTON = 30;
constexpr int32_t EVENT_OTHER_OUTSIDE_VIEW0 = 40;  // views 0-7: 40-47
constexpr int32_t EVENT_OTHER_BOUNDARY_VIEW0 = 50; // views 0-7: 50-57
constexpr int32_t EVENT_OTHER_ANIMATION_UPDATE = 58;
constexpr int32_t EVENT_OTHER_ANIMATION_EVENT = 59;
constexpr int32_t EVENT_OTHER_WEB_IMAGE_LOAD = 60;
constexpr int32_t EVENT_OTHER_WEB_SOUND_LOAD = 61;
constexpr int32_t EVENT_OTHER_ASYNC_HTTP = 62;
constexpr int32_t EVENT_OTHER_DIALOG = 63;
constexpr int32_t EVENT_OTHER_IAP = 66;
constexpr int32_t EVENT_OTHER_CLOUD = 67;
constexpr int32_t EVENT_OTHER_NETWORKING = 68;
constexpr int32_t EVENT_OTHER_STEAM = 69;
constexpr int32_t EVENT_OTHER_SOCIAL = 70;
constexpr int32_t EVENT_OTHER_PUSH_NOTIFICATION = 71;
constexpr int32_t EVENT_OTHER_SAVE_LOAD = 72;
constexpr int32_t EVENT_OTHER_AUDIO_RECORDING = 73;
constexpr int32_t EVENT_OTHER_AUDIO_PLAYBACK = 74;
constexpr int32_t EVENT_OTHER_SYSTEM_EVENT = 75;
constexpr int32_t EVENT_OTHER_BROADCAST_MESSAGE = 76;

// Draw subtypes (event type 8).
constexpr int32_t EVENT_DRAW_NORMAL = 0;
constexpr int32_t EVENT_DRAW_GUI = 64;
constexpr int32_t EVENT_DRAW_RESIZE = 65;
constexpr int32_t EVENT_DRAW_BEGIN = 72;
constexpr int32_t EVENT_DRAW_END = 73;
constexpr int32_t EVENT_DRAW_GUI_BEGIN = 74;
constexpr int32_t EVENT_DRAW_GUI_END = 75;
constexpr int32_t EVENT_DRAW_PRE = 76;
constexpr int32_t EVENT_DRAW_POST = 77;

// Mouse subtypes (event type 6).
constexpr int32_t EVENT_MOUSE_LEFT_BUTTON = 0;
constexpr int32_t EVENT_MOUSE_RIGHT_BUTTON = 1;
constexpr int32_t EVENT_MOUSE_MIDDLE_BUTTON = 2;
constexpr int32_t EVENT_MOUSE_NO_BUTTON = 3;
constexpr int32_t EVENT_MOUSE_LEFT_PRESS = 4;
constexpr int32_t EVENT_MOUSE_RIGHT_PRESS = 5;
constexpr int32_t EVENT_MOUSE_MIDDLE_PRESS = 6;
constexpr int32_t EVENT_MOUSE_LEFT_RELEASE = 7;
constexpr int32_t EVENT_MOUSE_RIGHT_RELEASE = 8;
constexpr int32_t EVENT_MOUSE_MIDDLE_RELEASE = 9;
constexpr int32_t EVENT_MOUSE_ENTER = 10;
constexpr int32_t EVENT_MOUSE_LEAVE = 11;
constexpr int32_t EVENT_MOUSE_GLOBAL_PRESS = 12;
constexpr int32_t EVENT_MOUSE_GLOBAL_RELEASE = 13;
constexpr int32_t EVENT_MOUSE_GLOBAL_LEFT_BUTTON = 50; // global buttons, presses, releases: 50-58
constexpr int32_t EVENT_MOUSE_WHEEL_UP = 60;
constexpr int32_t EVENT_MOUSE_WHEEL_DOWN = 61;

// Gesture subtypes (event type 13); the global forms are these plus 64.
constexpr int32_t EVENT_GESTURE_TAP = 0;
constexpr int32_t EVENT_GESTURE_DOUBLE_TAP = 1;
constexpr int32_t EVENT_GESTURE_DRAG_START = 2;
constexpr int32_t EVENT_GESTURE_DRAGGING = 3;
constexpr int32_t EVENT_GESTURE_DRAG_END = 4;
constexpr int32_t EVENT_GESTURE_FLICK = 5;
constexpr int32_t EVENT_GESTURE_PINCH_START = 6;
constexpr int32_t EVENT_GESTURE_PINCH_IN = 7;
constexpr int32_t EVENT_GESTURE_PINCH_OUT = 8;
constexpr int32_t EVENT_GESTURE_PINCH_END = 9;
constexpr int32_t EVENT_GESTURE_ROTATE_START = 10;
constexpr int32_t EVENT_GESTURE_ROTATING = 11;
constexpr int32_t EVENT_GESTURE_ROTATE_END = 12;
constexpr int32_t EVENT_GESTURE_GLOBAL = 64;

// The key of an event in an object type's table: the type in the high 32 bits, the subtype's
// 32 bits below it (taken unsigned, so a negative subtype cannot spill into the type).
inline uint64_t Event_Key(int32_t type, int32_t subtype)
{
    return (uint64_t(uint32_t(type)) << 32) | uint64_t(uint32_t(subtype));
}
inline int32_t Event_KeyType(uint64_t key)
{
    return int32_t(uint32_t(key >> 32));
}
inline int32_t Event_KeySubtype(uint64_t key)
{
    return int32_t(uint32_t(key));
}
