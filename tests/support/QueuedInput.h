#pragma once
// Keyboard and mouse input queued on the null host, as the window system would report it, and
// the pump that hands it to the window's handlers as the shell's tick does. Positions are the
// host's key position codes (Host.h); pointer positions are window points.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_View.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/Host/Null/HostNullWindow.h"
#include "Linux_Runner/ViewInput.h"

namespace QueuedInput
{
inline void Queue(const HostInput& input)
{
    HostEvent event;
    event.kind = HostEventKind::Input;
    event.input = input;
    NullHost_Window().events.push_back(event);
}

inline HostInput Key(HostInputKind kind, int32_t position, uint32_t modifiers = 0, bool repeat = false)
{
    HostInput input;
    input.kind = kind;
    input.key = position;
    input.modifiers = modifiers;
    input.repeat = repeat;
    return input;
}

inline void KeyDown(int32_t position, uint32_t modifiers = 0, bool repeat = false)
{
    Queue(Key(HostInputKind::KeyDown, position, modifiers, repeat));
}

inline void KeyUp(int32_t position, uint32_t modifiers = 0)
{
    Queue(Key(HostInputKind::KeyUp, position, modifiers));
}

inline void Text(const char* utf8)
{
    HostInput input;
    input.kind = HostInputKind::Text;
    std::strncpy(input.text, utf8, sizeof input.text - 1);
    Queue(input);
}

// A key that types `utf8`: its down, the text, its up.
inline void Type(int32_t position, const char* utf8, uint32_t modifiers = 0)
{
    KeyDown(position, modifiers);
    Text(utf8);
    KeyUp(position, modifiers);
}

inline HostInput Pointer(HostInputKind kind, int32_t x, int32_t y, int32_t button = 0)
{
    HostInput input;
    input.kind = kind;
    input.x = x;
    input.y = y;
    input.button = button;
    return input;
}

inline void Move(int32_t x, int32_t y)
{
    Queue(Pointer(HostInputKind::Motion, x, y));
}

inline void Press(int32_t button, int32_t x = 0, int32_t y = 0)
{
    Queue(Pointer(HostInputKind::ButtonDown, x, y, button));
}

inline void Release(int32_t button, int32_t x = 0, int32_t y = 0)
{
    Queue(Pointer(HostInputKind::ButtonUp, x, y, button));
}

// A finger's touch, lift or move; `id` tells the fingers apart.
inline void Finger(HostInputKind kind, int64_t id, int32_t x, int32_t y)
{
    HostInput input = Pointer(kind, x, y);
    input.finger = id;
    Queue(input);
}

inline void Wheel(int32_t steps)
{
    HostInput input;
    input.kind = HostInputKind::Wheel;
    input.wheel = steps;
    Queue(input);
}

// Hands every queued input event to the window's handlers (other events are dropped), then
// writes the tick's pointer record, as the shell does before a frame.
inline void Pump()
{
    HostEvent event;
    while (Host_PollEvent(&event))
        if (event.kind == HostEventKind::Input) ViewInput_Handle(event.input);
    updateEvents();
}

// Forgets every window table, pending text and queued event.
inline void Reset()
{
    NullHost_Window().events.clear();
    View_ResetTables();
    ViewInput_Reset();
}

// A fixture with the input layer started on empty window tables, stopped and emptied after
// (the keymap back to the identity).
class InputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Reset();
        IO_Init();
    }
    void TearDown() override
    {
        IO_Quit();
        Reset();
        IO_Clear();
        IO_Keymap_Clear();
    }
    // The window's handlers take the queued input, then a step's input phase runs.
    static void Step()
    {
        Pump();
        IO_Start_Step();
    }
};
} // namespace QueuedInput
