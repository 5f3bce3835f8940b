// The pads scenario: SDL virtual joysticks read through the shell's host hooks in controller mode.
// Each event 75 prints its type and pad index (through recording container hooks); the pads
// print what scripts would read.
#include <cstdio>
#include <string>

#include "Files/IO/GamePad.h"
#include "Files/IO/GamepadMapping.h"
#include "Files/IO/HttpRequests.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/Shell.h"
#include "twin/TwinScenarios.h"

namespace
{
// The last string put in an event map, held until the real number that follows it is added.
std::string s_eventType;

// Must run before the first pad update, or events raised by that update would miss these hooks.
// Hooks not replaced here keep their defaults.
void RecordEvents()
{
    AsyncContainerHooks hooks = AsyncContainerHooks::Default();
    // No real map is made: the two recorders below ignore the handle, so a constant will do.
    hooks.createMap = [] { return 1; };
    hooks.addToMap = [](int32_t, const char*, const char* value)
    {
        s_eventType = value;
        return true;
    };
    // The line is printed here, so it is right only if the type string was added before the index.
    hooks.addRealToMap = [](int32_t, const char*, double index)
    {
        Twin_Print("event %s %g", s_eventType.c_str(), index);
        return true;
    };
    g_AsyncContainerHooks = hooks;
}

// A joystick at rest. The counts must cover the mapping line in Twin_Pads, which reaches button 7,
// axis 5 and hat 0.
HostJoystick Shape(const char* name)
{
    HostJoystick shape;
    shape.name = name;
    shape.buttons.assign(11, 0);
    shape.axes.assign(6, 0);
    shape.hats.assign(1, 0);
    return shape;
}

// Gives an empty string when no attached joystick has this id.
std::string Guid(int32_t id)
{
    for (const HostJoystick& stick : Host_Joysticks())
        if (stick.id == id)
        {
            char digits[kGPGuidTextBytes];
            GamepadMapping_GuidText(stick.guid, digits);
            return digits;
        }
    return "";
}

// Dereferences the slot unchecked, so call it only between GamepadInitM and GamepadQuitM.
void PrintPad(int32_t slot)
{
    const VTGamePad& pad = *VTGamePad::ms_ppGamePads[slot];
    Twin_Print("pad %d %s \"%s\" buttons %d axes %d", slot, pad.m_connected ? "connected" : "absent",
               pad.m_deviceId, pad.ButtonCount(), pad.AxisCount());
}
} // namespace

int Twin_Pads()
{
    RecordEvents();
    Shell_InstallGamepadHost();
    HostJoystick shape = Shape("Twin Pad");
    const int32_t mapped = Host_AttachVirtualJoystick(shape);
    // Leaving here is before GamepadInitM, so there are no pads to shut down.
    if (mapped < 0)
    {
        Twin_Print("no virtual joystick");
        return 1;
    }
    // A database line for the GUID the system gave the virtual pad.
    const std::string line = Guid(mapped) +
                             ",Twin Pad,a:b0,b:b1,x:b2,y:b3,start:b7,dpup:h0.1,dpdown:h0.4,"
                             "dpleft:h0.8,dpright:h0.2,leftx:a0~,lefty:a1~,rightx:a3,righty:a4,"
                             "lefttrigger:a2,righttrigger:a5,platform:Linux,";
    SGamepadMapping::CreateFromFileAsString(line.data(), int64_t(line.size()));
    GamepadInitM();
    GamepadUpdateM();
    PrintPad(0);

    // Changes only the local shape until Host_SetVirtualJoystick passes it on and the next update
    // reads it. Hat value 4 matches dpdown:h0.4. The line maps leftx to a0~, where ~ inverts, so
    // raw 32767 should read near -1 and raw -32768 on axis 1 near 1.
    shape.buttons[0] = 1;
    shape.hats[0] = 4;
    shape.axes[0] = 32767;
    shape.axes[1] = -32768;
    Host_SetVirtualJoystick(mapped, shape);
    GamepadUpdateM();
    const VTGamePad& pad = *VTGamePad::ms_ppGamePads[0];
    Twin_Print("a %g pressed %d down-pad %g left x %g left y %g", pad.ButtonValue(0),
               pad.ButtonPressed(TranslateGamepadButtonM(0, 32769)), pad.ButtonValue(8),
               pad.AxisValue(TranslateGamepadAxisM(0, 32785)),
               pad.AxisValue(TranslateGamepadAxisM(0, 32786)));

    // No mapping line is added for this one.
    Host_AttachVirtualJoystick(Shape("Stranger"));
    GamepadUpdateM();
    PrintPad(1);
    Host_DetachVirtualJoystick(mapped);
    GamepadUpdateM();
    PrintPad(0);
    // Printed as well, to show whether losing the first pad disturbs the second.
    PrintPad(1);
    GamePadRestart();
    GamepadQuitM();
    HttpRequests_FreeAll();
    GamepadMapping_FreeDatabase();
    return 0;
}
