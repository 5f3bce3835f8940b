// The gamepad built-ins: the state and settings of the pads the input layer keeps (GamePad.h) and
// the controller-mapping database (GamepadMapping.h).
#include "Files/Function/Function_Gamepad.h"

#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RefString.h"
#include "Files/IO/GamePad.h"
#include "Files/IO/GamepadMapping.h"
#include "Platform/MemoryManager.h"

namespace
{
// F_GamepadGetMapping and F_GamepadGetGuid return this text as an ordinary string result, so a bad
// index reaches the script as a message and raises no error.
constexpr const char* kOutOfRange = "device index out of range";

// Rows that ask a pad's values first make sure the back end is there; a failure is reported and
// the row carries on.
void CheckSupported()
{
    if (!GamepadSupportedM()) GamepadReportFailureM();
}

// The pad of a device index read from argument 0, or null for an index outside the table or a
// slot that holds no pad yet (both answer as an invalid index).
VTGamePad* PadOf(const ArgumentView& arg)
{
    // The range test comes before the table is indexed: with a count of 4, devices 0 to 3 reach
    // the table, while -1 and 4 return null. The table pointer is tested too, so a call made while
    // there is no table also returns null.
    const int32_t device = arg.Int32(0);
    if (device < 0 || device >= VTGamePad::msGamePadCount || !VTGamePad::ms_ppGamePads) return nullptr;
    return VTGamePad::ms_ppGamePads[device];
}

BUILTIN_ROUTINE(F_GamepadIsSupported)
{
    ReplaceReal(result, GamepadSupportedM() ? 1 : 0);
}

// Counts the slots of the table, including those PadOf answers with null, so the result is the
// upper bound for a device index and not the number of pads plugged in.
BUILTIN_ROUTINE(F_GamepadGetDeviceCount)
{
    ReplaceReal(result, VTGamePad::msGamePadCount);
}

BUILTIN_ROUTINE(F_GamepadIsConnected)
{
    // The result is set to 0 before the pad is looked up, so a bad index and a disconnected pad
    // give the same answer. The other numeric rows preset theirs in the same way and return early.
    ReplaceReal(result, 0);
    if (const VTGamePad* pad = PadOf(ArgumentView(argc, args))) ReplaceReal(result, pad->m_connected ? 1 : 0);
}

BUILTIN_ROUTINE(F_GamepadGetDescription)
{
    // An invalid index leaves this null string as the result. The cast selects the RefString
    // overload, since a bare nullptr would also fit the plain text overload used further down.
    QXCreateString(&result, static_cast<RefString*>(nullptr));
    if (const VTGamePad* pad = PadOf(ArgumentView(argc, args))) QXCreateString(&result, pad->m_deviceId);
}

// A setting read: the pad's field, 0 for an invalid index.
template <float VTGamePad::*field> BUILTIN_ROUTINE(F_GamepadGetSetting)
{
    // The field is a template argument, so the threshold and dead zone getters share this body and
    // differ only in their table rows.
    ReplaceReal(result, 0);
    if (const VTGamePad* pad = PadOf(ArgumentView(argc, args))) ReplaceReal(result, pad->*field);
}

// A setting write: 0 to 1 inclusive is stored, anything else (NaN too) raises `fault`; an invalid
// index reads nothing more.
void SetSetting(RValue& result, int argc, RValue* args, float VTGamePad::*field, const char* fault)
{
    ReplaceReal(result, 0);
    const ArgumentView arg(argc, args);
    VTGamePad* pad = PadOf(arg);
    if (!pad) return;
    const float value = arg.Float(1);
    // Written as a negated range test because every comparison with NaN is false: NaN fails the
    // inner test and ends up here, where `value < 0 || value > 1` would let it through. Both 0 and
    // 1 are stored.
    if (!(value >= 0.0f && value <= 1.0f))
    {
        QXError("%s", fault);
        return;
    }
    // The value goes into this pad's own field, so each device index keeps its own setting. The
    // script result stays 0 whether or not the value was stored.
    pad->*field = value;
}

BUILTIN_ROUTINE(F_GamepadSetButtonThreshold)
{
    SetSetting(result, argc, args, &VTGamePad::m_buttonThreshold,
               "Button threshold is outside the accepted range");
}

BUILTIN_ROUTINE(F_GamepadSetAxisDeadzone)
{
    SetSetting(result, argc, args, &VTGamePad::m_axisDeadzone,
               "Axis dead zone is outside the accepted range");
}

template <int32_t (VTGamePad::*count)() const> BUILTIN_ROUTINE(F_GamepadCount)
{
    // The counting method is a template argument; the button, axis and hat rows share this body.
    // It skips CheckSupported, unlike the rows that read live values.
    ReplaceReal(result, 0);
    if (const VTGamePad* pad = PadOf(ArgumentView(argc, args))) ReplaceReal(result, (pad->*count)());
}

// A button read: the script's button code translated for that pad.
template <typename Answer, Answer (VTGamePad::*read)(int32_t) const> BUILTIN_ROUTINE(F_GamepadButton)
{
    ReplaceReal(result, 0);
    CheckSupported();
    const ArgumentView arg(argc, args);
    const VTGamePad* pad = PadOf(arg);
    if (!pad) return;
    // The translation takes the device index as well as the code, because the same script code can
    // stand for a different button on another pad. PadOf has already accepted the index by this
    // point.
    const int32_t index = TranslateGamepadButtonM(arg.Int32(0), arg.Int32(1));
    // The cast lets one body serve both kinds of read: a bool answer becomes 0 or 1, and a float
    // answer keeps its fraction.
    ReplaceReal(result, double((pad->*read)(index)));
}

BUILTIN_ROUTINE(F_GamepadAxisValue)
{
    ReplaceReal(result, 0);
    CheckSupported();
    const ArgumentView arg(argc, args);
    const VTGamePad* pad = PadOf(arg);
    if (!pad) return;
    // Axis codes go through their own translation, separate from the one for buttons, before the
    // pad is asked.
    ReplaceReal(result, pad->AxisValue(TranslateGamepadAxisM(arg.Int32(0), arg.Int32(1))));
}

BUILTIN_ROUTINE(F_GamepadHatValue)
{
    ReplaceReal(result, 0);
    CheckSupported();
    const ArgumentView arg(argc, args);
    const VTGamePad* pad = PadOf(arg);
    if (!pad) return;
    // The hat number goes to the pad as the script gave it, with no translation step like that of
    // buttons and axes.
    ReplaceReal(result, pad->HatValue(arg.Int32(1)));
}

BUILTIN_ROUTINE(F_GamepadSetVibration)
{
    ReplaceReal(result, 0);
    CheckSupported();
    const ArgumentView arg(argc, args);
    VTGamePad* pad = PadOf(arg);
    if (!pad) return;
    // The left speed is read in its own statement because C++ does not fix the order in which call
    // arguments are evaluated. Reading both inside the call could convert argument 2 before
    // argument 1.
    const float left = arg.Float(1);
    pad->SetMotorSpeeds(left, arg.Float(2));
}

BUILTIN_ROUTINE(F_GamepadSetColour)
{
    ReplaceReal(result, 0);
    CheckSupported();
    const ArgumentView arg(argc, args);
    VTGamePad* pad = PadOf(arg);
    if (!pad) return;
    // The mask keeps the low 24 bits and the OR then sets bit 24, so the value passed on is never
    // zero: black, 0, becomes 0x1000000, and 0xFF0000 becomes 0x1FF0000.
    pad->SetColour(arg.Int32(0), (arg.Int32(1) & 0xFFFFFF) | 0x1000000);
}

// The option name only when the argument is a string: any other kind names no option.
const char* OptionName(const ArgumentView& arg)
{
    return KIND_RValue(&arg[1]) == VALUE_STRING ? RValue_Text(&arg[1]) : nullptr;
}

BUILTIN_ROUTINE(F_GamepadSetOption)
{
    // False covers an invalid index, a name that is not a string and an option the pad refuses;
    // only the last two are also logged.
    ReplaceBool(&result, false);
    CheckSupported();
    const ArgumentView arg(argc, args);
    VTGamePad* pad = PadOf(arg);
    if (!pad) return;
    const char* name = OptionName(arg);
    if (name && pad->SetOption(name, &arg[2]))
    {
        ReplaceBool(&result, true);
        return;
    }
    // A missing name is logged as empty text, since a null pointer must not reach %s.
    rel_csol->Output("Failed to set option '%s' for gamepad %d.\n", name ? name : "", arg.Int32(0));
}

BUILTIN_ROUTINE(F_GamepadGetOption)
{
    // The old content is released first because the failure paths below return without writing a
    // result.
    FREE_RValue(&result);
    CheckSupported();
    const ArgumentView arg(argc, args);
    VTGamePad* pad = PadOf(arg);
    if (!pad) return;
    const char* name = OptionName(arg);
    const VTGamePadOption* option = name ? pad->GetOption(name) : nullptr;
    if (!option)
    {
        rel_csol->Output("Could not get option '%s' for gamepad %d.\n", name ? name : "", arg.Int32(0));
        return;
    }
    // The result gets a copy, while the option itself stays with the pad.
    COPY_RValue(&result, &option->m_value);
}

BUILTIN_ROUTINE(F_GamepadRemoveMapping)
{
    // An invalid index is ignored silently, and the result is not written in either case.
    if (VTGamePad* pad = PadOf(ArgumentView(argc, args))) pad->RemoveMapping();
}

BUILTIN_ROUTINE(F_GamepadTestMapping)
{
    const ArgumentView arg(argc, args);
    // The mapping text is read only once a pad is found. It goes to that pad alone and is not
    // added to the database here.
    if (VTGamePad* pad = PadOf(arg)) pad->AddMapping(arg.String(1));
}

BUILTIN_ROUTINE(F_GamepadGetMapping)
{
    const VTGamePad* pad = PadOf(ArgumentView(argc, args));
    if (!pad)
    {
        QXCreateString(&result, kOutOfRange);
        return;
    }
    char* line = pad->GetMappingString();
    QXCreateString(&result, line ? line : "no mapping");
    // The text belongs to this routine and is freed only after the result has been made from it.
    MemoryManager::Free(line);
}

BUILTIN_ROUTINE(F_GamepadGetGuid)
{
    const VTGamePad* pad = PadOf(ArgumentView(argc, args));
    const char* guid = pad ? pad->GetGuid() : nullptr;
    // Three outcomes: no pad gives the range message, a pad without a GUID gives "none", and
    // otherwise the GUID itself is returned. Unlike the mapping text, the GUID is not freed here.
    QXCreateString(&result, !pad ? kOutOfRange : guid ? guid : "none");
}

BUILTIN_ROUTINE(F_GamepadAddMappingFromString)
{
    const char* line = ArgumentView(argc, args).String(0);
    SGamepadMapping* mapping = SGamepadMapping::CreateFromString(line);
    // A line that cannot be parsed is logged and leaves the database as it was.
    if (!mapping)
    {
        rel_csol->Output("Unable to parse mapping string - %s\n", line ? line : "");
        return;
    }
    SGamepadMapping::AddToDatabase(mapping);
}

BUILTIN_ROUTINE(F_GamepadAddMappingFromFile)
{
    ReplaceReal(result, SGamepadMapping::CreateFromFile(ArgumentView(argc, args).String(0)));
}

// Walks the linked database from its head and ends each entry with a newline, the last one
// included: entries A and B give A, newline, B, newline. An empty database gives an empty string.
BUILTIN_ROUTINE(F_GamepadGetHardwareMappings)
{
    std::string text;
    for (const SGamepadMapping* mapping = SGamepadMapping::s_pGPDatabaseEntries; mapping;
         mapping = mapping->m_pNext)
    {
        char* line = mapping->ToString();
        text += line ? line : "";
        text += '\n';
        // Each line is a separate allocation, so it is freed in every pass once its text has been
        // appended.
        MemoryManager::Free(line);
    }
    QXCreateString(&result, text.c_str());
}

// The rows in registration order; both spellings of set_color share one routine.
const BuiltinFunctionRow kGamepadRows[] = {
    {"gamepad_is_supported", F_GamepadIsSupported, 0},
    {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0},
    {"gamepad_is_connected", F_GamepadIsConnected, 1},
    {"gamepad_get_description", F_GamepadGetDescription, 1},
    {"gamepad_get_button_threshold", F_GamepadGetSetting<&VTGamePad::m_buttonThreshold>, 1},
    {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2},
    {"gamepad_get_axis_deadzone", F_GamepadGetSetting<&VTGamePad::m_axisDeadzone>, 1},
    {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2},
    {"gamepad_button_count", F_GamepadCount<&VTGamePad::ButtonCount>, 1},
    {"gamepad_button_check", F_GamepadButton<bool, &VTGamePad::ButtonDown>, 2},
    {"gamepad_button_check_pressed", F_GamepadButton<bool, &VTGamePad::ButtonPressed>, 2},
    {"gamepad_button_check_released", F_GamepadButton<bool, &VTGamePad::ButtonReleased>, 2},
    {"gamepad_button_value", F_GamepadButton<float, &VTGamePad::ButtonValue>, 2},
    {"gamepad_axis_count", F_GamepadCount<&VTGamePad::AxisCount>, 1},
    {"gamepad_axis_value", F_GamepadAxisValue, 2},
    {"gamepad_hat_value", F_GamepadHatValue, 2},
    {"gamepad_hat_count", F_GamepadCount<&VTGamePad::HatCount>, 1},
    {"gamepad_remove_mapping", F_GamepadRemoveMapping, 1},
    {"gamepad_test_mapping", F_GamepadTestMapping, 2},
    {"gamepad_get_mapping", F_GamepadGetMapping, 1},
    {"gamepad_get_guid", F_GamepadGetGuid, 1},
    {"gamepad_set_vibration", F_GamepadSetVibration, 3},
    {"gamepad_add_hardware_mapping_from_string", F_GamepadAddMappingFromString, 1},
    {"gamepad_add_hardware_mapping_from_file", F_GamepadAddMappingFromFile, 1},
    {"gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0},
    {"gamepad_set_color", F_GamepadSetColour, 2},
    {"gamepad_set_colour", F_GamepadSetColour, 2},
    {"gamepad_set_option", F_GamepadSetOption, 3},
    {"gamepad_get_option", F_GamepadGetOption, 2},
    {nullptr, nullptr, 0},
};
} // namespace

void InitGamepadFunctions()
{
    // The loop stops at the row whose name is null, so that row must stay last and new rows go
    // above it.
    for (const BuiltinFunctionRow* row = kGamepadRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
    GamepadMapping_LoadDatabase();
    GamepadInitM();
}
