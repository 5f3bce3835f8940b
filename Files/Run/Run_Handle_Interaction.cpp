/*
 * Turns one step's keyboard and mouse state into object events. HandleKeyboard and HandleMouse
 * read the input state and pass each finding to the small Handle functions, which walk the
 * instances listed for an event type and subtype and run it on each, with a point test first for
 * events under the pointer. Each walk gets a stamp from NextCreateCounter that bounds which
 * instances it takes. Enter and leave need memory between steps, kept in each instance's
 * m_MouseOver, so they are worked out for all instances before any of those events run.
 */
#include "Files/Run/Run_Handle_Interaction.h"

#include "Files/Base/RunFlags.h"
#include "Files/Debug/Profiler.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_State.h"
#include "Files/Run/Run_Gestures.h"
#include "Files/Run/Run_Walk.h"

using RunWalk::ForEachListed;
using RunWalk::NextCreateCounter;

namespace
{
// Codes below 8 are not scanned; 0 and 1 serve as the subtypes for no key and any key.
constexpr int32_t kFirstKey = 8, kLastKey = 255;
constexpr int32_t kAnyKey = 1, kNoKey = 0;
// One bit each, so that both the state and its change can be tested with masks in HandleEnter.
constexpr int32_t kInside = 1, kOutside = 2;

// Raises (type, subtype) on every eligible instance listed for it.
void RaiseOnAll(int32_t type, int32_t subtype)
{
    ForEachListed(type, subtype, NextCreateCounter(),
                  [=](CInstance* instance) { Perform_Event(instance, instance, type, subtype); });
}

bool HeldOrPressed(int32_t button)
{
    // A button pressed and let go within one step may no longer be down, yet still counts as held
    // for that step.
    return IO_Button_Down(button, 0) || IO_Button_Pressed(button, 0);
}

// Held buttons: under the pointer and on all; "No Button" under the pointer when none is.
void HeldButtons(float x, float y)
{
    bool any = false;
    for (int32_t button = 1; button <= kMouseButtons; ++button)
    {
        if (!HeldOrPressed(button)) continue;
        any = true;
        // Subtypes follow the button number: button 1 takes the base itself, button 2 the base
        // plus 1.
        HandleButton(EVENT_MOUSE_LEFT_BUTTON + button - 1, x, y);
        HandleMouseGlobal(EVENT_MOUSE_GLOBAL_LEFT_BUTTON + button - 1);
    }
    if (!any) HandleButton(EVENT_MOUSE_NO_BUTTON, x, y);
}
} // namespace

void HandleKey(int32_t key)
{
    RaiseOnAll(EVENT_KEYBOARD, key);
}

void HandleKeyPress(int32_t key)
{
    RaiseOnAll(EVENT_KEYPRESS, key);
}

void HandleKeyRelease(int32_t key)
{
    RaiseOnAll(EVENT_KEYRELEASE, key);
}

void HandleMouseGlobal(int32_t subtype)
{
    RaiseOnAll(EVENT_MOUSE, subtype);
}

void HandleButton(int32_t subtype, float x, float y)
{
    ForEachListed(EVENT_MOUSE, subtype, NextCreateCounter(),
                  [=](CInstance* instance)
                  {
                      // Tested when the walk reaches the instance, so a move made by an earlier
                      // instance's event already counts.
                      if (instance->Collision_Point(x, y, true))
                          Perform_Event(instance, instance, EVENT_MOUSE, subtype);
                  });
}

void HandleKeyboard()
{
    bool held = false, pressed = false, released = false;
    // All events of one key come before those of the next, in the order held, pressed, released; a
    // key pressed and released in the same step gets all three.
    for (int32_t key = kFirstKey; key <= kLastKey; ++key)
    {
        if (IO_Key_Down(key) || IO_Key_Pressed(key))
        {
            HandleKey(key);
            held = true;
            if (IO_Key_Pressed(key))
            {
                HandleKeyPress(key);
                pressed = true;
            }
        }
        if (IO_Key_Released(key))
        {
            HandleKeyRelease(key);
            released = true;
        }
    }
    // Raised once after the scan, however many keys took part.
    HandleKey(held ? kAnyKey : kNoKey);
    HandleKeyPress(pressed ? kAnyKey : kNoKey);
    HandleKeyRelease(released ? kAnyKey : kNoKey);
}

void HandleJoystick() {}

void HandleEnter(float x, float y)
{
    const int64_t evaluated = NextCreateCounter();
    const auto evaluate = [=](CInstance* instance)
    {
        // The stamp marks the instance evaluated, so one with both events is tested once.
        instance->m_CreateCounter = evaluated;
        const int32_t now = instance->Collision_Point(x, y, true) ? kInside : kOutside;
        // The low two bits hold the new state, the next two its difference from the old one. From
        // outside (2) to inside (1): 2 xor 1 is 3, giving 1 + 12 = 13. Staying inside gives 1 + 0
        // = 1.
        instance->m_MouseOver = uint16_t(now + 4 * ((instance->m_MouseOver & 3) ^ now));
    };
    // Instances stamped by this evaluation count as newer than the walk's stamp minus one.
    ForEachListed(EVENT_MOUSE, EVENT_MOUSE_ENTER, evaluated - 1, evaluate);
    ForEachListed(EVENT_MOUSE, EVENT_MOUSE_LEAVE, evaluated - 1, evaluate);

    // Starts only when every state is settled, so an enter event that moves instances does not
    // alter who gets enter or leave in this step.
    ForEachListed(EVENT_MOUSE, EVENT_MOUSE_ENTER, NextCreateCounter(),
                  [](CInstance* instance)
                  {
                      // 5 is inside (1) plus its change bit (4): 13 passes, while 1, inside before
                      // and now, does not.
                      if ((instance->m_MouseOver & 5) == 5)
                          Perform_Event(instance, instance, EVENT_MOUSE, EVENT_MOUSE_ENTER);
                  });
    ForEachListed(EVENT_MOUSE, EVENT_MOUSE_LEAVE, NextCreateCounter(),
                  [](CInstance* instance)
                  {
                      // 10 is outside (2) plus its change bit (8): going from 1 to 2 gives 2 + 12
                      // = 14, which passes.
                      if ((instance->m_MouseOver & 10) == 10)
                          Perform_Event(instance, instance, EVENT_MOUSE, EVENT_MOUSE_LEAVE);
                  });
}

void HandleMouse()
{
    ProfileBlock profile(kProfileSection, kSectionHandleMouse);
    HandleGestures();
    const float x = float(GR_Window_Views_Mouse_Get_X(0));
    const float y = float(GR_Window_Views_Mouse_Get_Y(0));
    if (!g_isTarn) HeldButtons(x, y);
    for (int32_t button = 1; button <= kMouseButtons; ++button)
    {
        if (!IO_Button_Pressed(button, 0)) continue;
        HandleButton(EVENT_MOUSE_LEFT_PRESS + button - 1, x, y);
        HandleMouseGlobal(EVENT_MOUSE_GLOBAL_PRESS);
        // Global subtypes lie in groups of three: held from the base, presses from base + 3,
        // releases from base + 6. Button 2 thus gives base + 4 here and base + 7 when released.
        HandleMouseGlobal(EVENT_MOUSE_GLOBAL_LEFT_BUTTON + 3 + button - 1);
    }
    if (g_isTarn) HeldButtons(x, y);
    for (int32_t button = 1; button <= kMouseButtons; ++button)
    {
        if (!IO_Button_Released(button, 0)) continue;
        HandleButton(EVENT_MOUSE_LEFT_RELEASE + button - 1, x, y);
        HandleMouseGlobal(EVENT_MOUSE_GLOBAL_RELEASE);
        HandleMouseGlobal(EVENT_MOUSE_GLOBAL_LEFT_BUTTON + 6 + button - 1);
    }
    HandleEnter(x, y);
    if (IO_Wheel_Up(0)) HandleMouseGlobal(EVENT_MOUSE_WHEEL_UP);
    if (IO_Wheel_Down(0)) HandleMouseGlobal(EVENT_MOUSE_WHEEL_DOWN);
}
