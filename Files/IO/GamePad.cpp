#include "Files/IO/GamePad.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/IO/GamepadMapping.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

VTGamePad** VTGamePad::ms_ppGamePads = nullptr;
int32_t VTGamePad::msGamePadCount = 0;

GamepadHostHooks g_GamepadHostHooks = GamepadHostHooks::Default();

namespace
{
constexpr int32_t kSystemEvent = 75;
constexpr int32_t kSlots = 4;
constexpr int32_t kExtendedButtons = 26, kStandardButtons = 21, kStickAxes = 4;
constexpr float kPressedAt = 0.5f;
const char kLibraryName[] = "libQuixalGamepad.so";

// The library's entry points; all set in library mode.
struct GamepadLibrary
{
    void* handle = nullptr;
    void (*init)() = nullptr;
    void (*quit)() = nullptr;
    void (*update)() = nullptr;
    int32_t (*translateButton)(int32_t, int32_t) = nullptr;
    int32_t (*translateAxis)(int32_t, int32_t) = nullptr;
};
GamepadLibrary s_library;
// The back end ran once and is stopped (a follow-on game of the same process starts it again).
bool s_stopped = false;

// Controller mode: each slot keeps the joystick it took from connection to removal (-1 none)
// and the layout it reads (2 extended, 1 standard, 0 unrecognised or empty).
int32_t s_slotJoystick[kSlots] = {-1, -1, -1, -1};
int32_t s_slotType[kSlots] = {};

int32_t PadIndex(const VTGamePad* pad)
{
    for (int32_t i = 0; i < VTGamePad::msGamePadCount; ++i)
        if (VTGamePad::ms_ppGamePads[i] == pad) return i;
    return -1;
}

void PostConnectEvent(const VTGamePad* pad, bool discovered)
{
    const int32_t map = g_AsyncContainerHooks.createMap();
    if (map < 0) return;
    g_AsyncContainerHooks.addToMap(map, "event_type", discovered ? "gamepad discovered" : "gamepad lost");
    g_AsyncContainerHooks.addRealToMap(map, "pad_index", double(PadIndex(pad)));
    CreateAsynEventWithDSMap(map, kSystemEvent);
}

void Resize(std::vector<float>& current, std::vector<float>& previous, int32_t count)
{
    current.assign(size_t(std::max(count, 0)), 0.0f);
    previous.assign(size_t(std::max(count, 0)), 0.0f);
}

// ---- Controller mode: reading a joystick through its mapping ----------------------------------

float AxisFraction(int16_t raw)
{
    return std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f);
}

// One control's value: a button 0 or 1, a hat 1 when it holds the mask bit, an axis in -1 to 1
// ('+'/'-' its side's magnitude, '~' negated); a whole axis read where a button or trigger is
// expected rises from 0 at rest to 1. Indices past the joystick's counts read 0.
float ControlValue(const SGamepadMapping& mapping, int32_t control, const GamepadJoystick& stick,
                   bool stickAxis)
{
    const SGamepadEntry& entry = mapping.m_entries[control];
    if (entry.index < 0) return 0;
    const size_t index = size_t(entry.index);
    switch (entry.kind)
    {
    case kGPEntryButton:
        return index < stick.buttons.size() && stick.buttons[index] ? 1.0f : 0.0f;
    case kGPEntryHat:
        return index < stick.hats.size() && (uint32_t(stick.hats[index]) & uint32_t(entry.hatMask)) ? 1.0f
                                                                                                    : 0.0f;
    case kGPEntryAxis:
    {
        if (index >= stick.axes.size()) return 0;
        float value = AxisFraction(stick.axes[index]);
        const bool half = (entry.modifier & (kGPModPositive | kGPModNegative)) != 0;
        if (entry.modifier & kGPModPositive) value = std::max(value, 0.0f);
        if (entry.modifier & kGPModNegative) value = std::max(-value, 0.0f);
        if (entry.modifier & kGPModInverted) value = -value;
        if (!half && !stickAxis) value = (value + 1.0f) / 2.0f;
        return value;
    }
    default:
        return 0;
    }
}

bool HasStickAxes(const SGamepadMapping& mapping)
{
    for (int32_t control : {eGP_leftx, eGP_lefty, eGP_rightx, eGP_righty})
        if (mapping.m_entries[control].kind == kGPEntryNone) return false;
    return true;
}

// Every position of the layout is written (unmapped 0), so no slot sees another's values.
void ReadLayout(const SGamepadMapping& mapping, const GamepadJoystick& stick, float* buttons, float* axes)
{
    static const int32_t kFaceAndShoulders[6] = {
        eGP_a, eGP_b, eGP_x, eGP_y, eGP_leftshoulder, eGP_rightshoulder};
    static const int32_t kPad[4] = {eGP_dpup, eGP_dpdown, eGP_dpleft, eGP_dpright};
    auto value = [&](int32_t control) { return ControlValue(mapping, control, stick, false); };
    for (int32_t i = 0; i < 6; ++i)
        buttons[i] = value(kFaceAndShoulders[i]);
    buttons[6] = value(eGP_start);
    for (int32_t i = 0; i < 4; ++i)
        buttons[7 + i] = value(kPad[i]);
    for (int32_t i = 0; i < 6; ++i)
        buttons[11 + i] = buttons[i] >= kPressedAt ? 1.0f : 0.0f;
    for (int32_t i = 0; i < 4; ++i)
        buttons[17 + i] = buttons[7 + i] >= kPressedAt ? 1.0f : 0.0f;
    buttons[21] = value(eGP_lefttrigger);
    buttons[22] = value(eGP_righttrigger);
    buttons[23] = value(eGP_rightstick);
    buttons[24] = value(eGP_leftstick);
    buttons[25] = value(eGP_back);
    axes[0] = ControlValue(mapping, eGP_leftx, stick, true);
    axes[1] = -ControlValue(mapping, eGP_lefty, stick, true);
    axes[2] = ControlValue(mapping, eGP_rightx, stick, true);
    axes[3] = -ControlValue(mapping, eGP_righty, stick, true);
}

const GamepadJoystick* FindJoystick(const std::vector<GamepadJoystick>& sticks, int32_t id)
{
    for (const GamepadJoystick& stick : sticks)
        if (stick.id == id) return &stick;
    return nullptr;
}

void DisconnectSlot(int32_t slot, VTGamePad* pad)
{
    s_slotType[slot] = 0;
    if (!pad || !pad->m_connected) return;
    pad->SetDeviceId("");
    pad->SetConnected(false);
}

void ControllerUpdate()
{
    std::vector<GamepadJoystick> sticks;
    if (g_GamepadHostHooks.joysticks) g_GamepadHostHooks.joysticks(&sticks);
    const int32_t slots = std::min(VTGamePad::msGamePadCount, kSlots);
    VTGamePad** pads = VTGamePad::ms_ppGamePads;

    // A joystick keeps its slot until it is removed; a new one takes the lowest free slot.
    for (int32_t slot = 0; slot < kSlots; ++slot)
        if (s_slotJoystick[slot] >= 0 && !FindJoystick(sticks, s_slotJoystick[slot]))
            s_slotJoystick[slot] = -1;
    for (const GamepadJoystick& stick : sticks)
    {
        if (std::find(s_slotJoystick, s_slotJoystick + kSlots, stick.id) != s_slotJoystick + kSlots) continue;
        for (int32_t slot = 0; slot < slots; ++slot)
        {
            if (s_slotJoystick[slot] >= 0 || !pads[slot]) continue;
            s_slotJoystick[slot] = stick.id;
            pads[slot]->FindMappingFromGUID(stick.guid);
            break;
        }
    }

    float buttons[kExtendedButtons], axes[kStickAxes];
    for (int32_t slot = 0; slot < slots; ++slot)
    {
        VTGamePad* pad = pads[slot];
        if (!pad) continue;
        const GamepadJoystick* stick = FindJoystick(sticks, s_slotJoystick[slot]);
        if (!stick)
        {
            DisconnectSlot(slot, pad);
            continue;
        }
        if (!pad->m_pMapping)
        {
            s_slotType[slot] = 0;
            if (!pad->m_connected)
            {
                pad->SetDeviceId("Unrecognised Controller");
                pad->SetConnected(true);
            }
            continue;
        }
        const bool extended = HasStickAxes(*pad->m_pMapping);
        s_slotType[slot] = extended ? 2 : 1;
        pad->UpdateCounts(extended ? kExtendedButtons : kStandardButtons, extended ? kStickAxes : 0);
        if (!pad->m_connected)
        {
            pad->SetDeviceId(stick->name.c_str());
            pad->SetConnected(true);
        }
        ReadLayout(*pad->m_pMapping, *stick, buttons, axes);
        pad->Update(buttons, extended ? axes : nullptr);
    }
}

void ControllerInit()
{
    VTGamePad::SetGamePadCount(kSlots);
    rel_csol->Output("GamepadInitM\n");
    for (int32_t slot = 0; slot < kSlots; ++slot)
    {
        delete VTGamePad::ms_ppGamePads[slot];
        VTGamePad::ms_ppGamePads[slot] = new VTGamePad(kExtendedButtons, kStickAxes);
        s_slotJoystick[slot] = -1;
        s_slotType[slot] = 0;
    }
}

// Opens the library and takes its six entry points; a library lacking one is closed.
bool OpenLibrary()
{
    const std::string path = g_GamepadHostHooks.libraryFolder() + "/" + kLibraryName;
    // A library that is not there never reaches dlopen: the loader's failure path leaves state
    // that the leak checker of the sanitizer builds cannot walk. The report reads as the loader's.
    if (access(path.c_str(), F_OK) != 0)
    {
        rel_csol->Output("Unable to find %s at path %s. Error %s: cannot open shared object file: %s\n",
                         kLibraryName, path.c_str(), path.c_str(), std::strerror(errno));
        return false;
    }
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
    {
        const char* error = dlerror();
        if (error)
            rel_csol->Output("Unable to find %s at path %s. Error %s\n", kLibraryName, path.c_str(), error);
        else
            rel_csol->Output("Unable to find %s at path %s. No dlerror \n", kLibraryName, path.c_str());
        return false;
    }
    GamepadLibrary library;
    library.handle = handle;
    auto* enumerate = reinterpret_cast<void (*)()>(dlsym(handle, "EnumerateGamepads"));
    library.init = reinterpret_cast<void (*)()>(dlsym(handle, "QuixalGamepadInitM"));
    library.quit = reinterpret_cast<void (*)()>(dlsym(handle, "QuixalGamepadQuitM"));
    library.update = reinterpret_cast<void (*)()>(dlsym(handle, "QuixalGamepadUpdateM"));
    library.translateButton =
        reinterpret_cast<int32_t (*)(int32_t, int32_t)>(dlsym(handle, "QuixalTranslateGamepadButtonM"));
    library.translateAxis =
        reinterpret_cast<int32_t (*)(int32_t, int32_t)>(dlsym(handle, "QuixalTranslateGamepadAxisM"));
    if (!enumerate || !library.init || !library.quit || !library.update || !library.translateButton ||
        !library.translateAxis)
    {
        rel_csol->Output("%s at path %s lacks an entry point; gamepads read through the host\n", kLibraryName,
                         path.c_str());
        dlclose(handle);
        return false;
    }
    s_library = library;
    enumerate();
    s_library.init();
    rel_csol->Output("%s found at path %s\n", kLibraryName, path.c_str());
    return true;
}
} // namespace

GamepadHostHooks GamepadHostHooks::Default()
{
    GamepadHostHooks hooks;
    hooks.joysticks = nullptr;
    hooks.libraryFolder = []
    {
        std::string path(GetExeName());
        const size_t slash = path.rfind('/');
        path.resize(slash == std::string::npos ? 0 : slash);
        return path;
    };
    return hooks;
}

// ---- VTGamePad ---------------------------------------------------------------------------------

VTGamePad::VTGamePad() = default;

VTGamePad::VTGamePad(int32_t buttons, int32_t axes) : VTGamePad(buttons, axes, 0) {}

VTGamePad::VTGamePad(int32_t buttons, int32_t axes, int32_t options)
{
    UpdateCounts(buttons, axes);
    UpdateOptionCount(options);
}

VTGamePad::~VTGamePad()
{
    Clear();
    ReleaseMapping();
    MemoryManager::Free(m_pGUID);
}

void VTGamePad::SetGamePadCount(int32_t count)
{
    rel_csol->Output("Attempting to set gamepadcount to %d\n", count);
    count = std::max(count, 0);
    if (count == msGamePadCount) return;
    auto** table = count ? new VTGamePad*[size_t(count)]() : nullptr;
    for (int32_t i = 0; i < std::min(count, msGamePadCount); ++i)
        table[i] = ms_ppGamePads[i];
    delete[] ms_ppGamePads;
    ms_ppGamePads = table;
    msGamePadCount = count;
}

void VTGamePad::SetConnected(bool connected)
{
    const bool changed = connected != m_connected;
    m_connected = connected;
    if (changed) PostConnectEvent(this, connected);
    if (!m_connected) Clear();
}

void VTGamePad::Clear()
{
    std::fill(m_buttons.begin(), m_buttons.end(), 0.0f);
    std::fill(m_previousButtons.begin(), m_previousButtons.end(), 0.0f);
    std::fill(m_axes.begin(), m_axes.end(), 0.0f);
    std::fill(m_previousAxes.begin(), m_previousAxes.end(), 0.0f);
    std::fill(m_hats.begin(), m_hats.end(), 0u);
    std::fill(m_previousHats.begin(), m_previousHats.end(), 0u);
    for (VTGamePadOption& option : m_options)
    {
        option.m_pName = nullptr;
        FREE_RValue(&option.m_value);
        option.m_changed = false;
    }
}

void VTGamePad::SetDeviceId(const char* text)
{
    if (!text || std::strncmp(text, m_deviceId, sizeof m_deviceId - 1) == 0) return;
    std::snprintf(m_deviceId, sizeof m_deviceId, "%s", text);
}

void VTGamePad::UpdateCounts(int32_t buttons, int32_t axes)
{
    if (buttons != m_buttonCount) Resize(m_buttons, m_previousButtons, buttons);
    if (axes != m_axisCount) Resize(m_axes, m_previousAxes, axes);
    m_buttonCount = std::max(buttons, 0);
    m_axisCount = std::max(axes, 0);
}

void VTGamePad::UpdateCounts(int32_t buttons, int32_t axes, int32_t hats)
{
    UpdateCounts(buttons, axes);
    if (hats == m_hatCount) return;
    m_hatCount = std::max(hats, 0);
    m_hats.assign(size_t(m_hatCount), 0u);
    m_previousHats.assign(size_t(m_hatCount), 0u);
}

void VTGamePad::UpdateOptionCount(int32_t count)
{
    count = std::max(count, 0);
    if (count == m_optionCount) return;
    for (size_t i = size_t(count); i < m_options.size(); ++i)
        FREE_RValue(&m_options[i].m_value);
    m_options.resize(size_t(count));
    m_optionCount = count;
}

void VTGamePad::Update(const float* buttons, const float* axes)
{
    m_previousButtons = m_buttons;
    m_previousAxes = m_axes;
    if (buttons) std::copy(buttons, buttons + m_buttonCount, m_buttons.begin());
    if (axes) std::copy(axes, axes + m_axisCount, m_axes.begin());
}

void VTGamePad::Update(const float* buttons, const float* axes, const uint32_t* hats)
{
    Update(buttons, axes);
    m_previousHats = m_hats;
    if (hats) std::copy(hats, hats + m_hatCount, m_hats.begin());
}

int32_t VTGamePad::ButtonCount() const
{
    return m_connected ? m_buttonCount : 0;
}

int32_t VTGamePad::AxisCount() const
{
    return m_connected ? m_axisCount : 0;
}

int32_t VTGamePad::HatCount() const
{
    return m_connected ? m_hatCount : 0;
}

// A button's current or previous value; with 0x1000 an axis half taken as a button. An index
// outside the pad reads 0.
float VTGamePad::ButtonReading(int32_t index, bool previous) const
{
    if (index < 0) return 0;
    if (!(index & kGPIndexOtherKind))
    {
        if (index >= m_buttonCount) return 0;
        return previous ? m_previousButtons[size_t(index)] : m_buttons[size_t(index)];
    }
    const int32_t axis = index & ~(kGPIndexOtherKind | kGPIndexNegativeHalf | kGPIndexIgnored);
    if (axis >= m_axisCount) return 0;
    const float v = previous ? m_previousAxes[size_t(axis)] : m_axes[size_t(axis)];
    if (index & kGPIndexNegativeHalf) return v < -m_axisDeadzone ? std::fabs(v) : 0.0f;
    return v > -m_axisDeadzone ? v : 0.0f;
}

bool VTGamePad::ButtonDown(int32_t index) const
{
    return index >= 0 && ButtonReading(index, false) >= m_buttonThreshold;
}

bool VTGamePad::ButtonPressed(int32_t index) const
{
    return index >= 0 && ButtonReading(index, false) >= m_buttonThreshold &&
           ButtonReading(index, true) < m_buttonThreshold;
}

bool VTGamePad::ButtonReleased(int32_t index) const
{
    return index >= 0 && ButtonReading(index, false) < m_buttonThreshold &&
           ButtonReading(index, true) >= m_buttonThreshold;
}

float VTGamePad::ButtonValue(int32_t index) const
{
    return ButtonReading(index, false);
}

float VTGamePad::AxisValue(int32_t index) const
{
    if (index < 0) return 0;
    if (index & kGPIndexOtherKind)
    {
        const int32_t button = index & ~kGPIndexOtherKind;
        return button < m_buttonCount ? m_buttons[size_t(button)] : 0.0f;
    }
    const int32_t axis = index & ~kGPIndexNegated;
    if (axis >= m_axisCount) return 0;
    const float v = m_axes[size_t(axis)];
    const float d = m_axisDeadzone;
    float result = v;
    if (d > 0)
    {
        const float sign = v >= 0 ? 1.0f : -1.0f;
        if (std::fabs(v) < d)
            result = 0;
        else
            result = d >= 1 ? sign : sign * (std::fabs(v) - d) / (1 - d);
    }
    return (index & kGPIndexNegated) ? -result : result;
}

uint32_t VTGamePad::HatValue(int32_t index) const
{
    return index >= 0 && index < m_hatCount ? m_hats[size_t(index)] : 0u;
}

namespace
{
// A motor speed within 0-1; NaN, which a plain clamp would pass through, stops the motor.
float MotorSpeed(float speed)
{
    return std::isnan(speed) ? 0.0f : std::clamp(speed, 0.0f, 1.0f);
}
} // namespace

void VTGamePad::SetMotorSpeeds(float left, float right)
{
    m_motorSpeeds[0] = MotorSpeed(left);
    m_motorSpeeds[1] = MotorSpeed(right);
}

void VTGamePad::SetColour(int32_t, int32_t) {}

void VTGamePad::ReleaseMapping()
{
    if (m_pMapping && !m_pMapping->m_databaseOwned) delete m_pMapping;
    m_pMapping = nullptr;
}

void VTGamePad::AddMapping(const char* text)
{
    ReleaseMapping();
    m_pMapping = SGamepadMapping::CreateFromString(text);
}

void VTGamePad::RemoveMapping()
{
    ReleaseMapping();
}

void VTGamePad::FindMappingFromGUID(const uint8_t* guid)
{
    char digits[kGPGuidTextBytes];
    GamepadMapping_GuidText(guid, digits);
    MemoryManager::Free(m_pGUID);
    m_pGUID = static_cast<char*>(MemoryManager::Alloc(sizeof digits, __FILE__, __LINE__));
    std::memcpy(m_pGUID, digits, sizeof digits);
    ReleaseMapping();
    m_pMapping = SGamepadMapping::FindFromGUID(guid);
}

char* VTGamePad::GetMappingString() const
{
    return m_pMapping ? m_pMapping->ToString() : nullptr;
}

const char* VTGamePad::GetGuid() const
{
    return m_pGUID;
}

VTGamePadOption* VTGamePad::GetOption(const char* name)
{
    if (!name) return nullptr;
    for (VTGamePadOption& option : m_options)
        if (option.m_pName && strcasecmp(option.m_pName, name) == 0) return &option;
    return nullptr;
}

bool VTGamePad::SetOption(const char* name, const RValue* value)
{
    VTGamePadOption* option = GetOption(name);
    if (!option || !value) return false;
    ASSIGN_RValue(&option->m_value, value);
    option->m_changed = true;
    return true;
}

VTGamePadOption* VTGamePad::SelectNextUninitializedOption(const char* name)
{
    for (VTGamePadOption& option : m_options)
    {
        if (option.m_pName) continue;
        option.m_pName = name;
        option.m_changed = true;
        return &option;
    }
    return nullptr;
}

namespace
{
// Names the next free record and stores a value in it with `store`.
template <typename Store> VTGamePadOption* InitOption(VTGamePad& pad, const char* name, Store store)
{
    VTGamePadOption* option = pad.SelectNextUninitializedOption(name);
    if (option) store(&option->m_value);
    return option;
}
} // namespace

VTGamePadOption* VTGamePad::InitOptionBool(const char* name, bool value)
{
    return InitOption(*this, name, [value](RValue* slot) { SetBool(slot, value); });
}

VTGamePadOption* VTGamePad::InitOptionInt32(const char* name, int32_t value)
{
    return InitOption(*this, name, [value](RValue* slot) { SetInt32(slot, value); });
}

VTGamePadOption* VTGamePad::InitOptionInt64(const char* name, int64_t value)
{
    return InitOption(*this, name, [value](RValue* slot) { SetInt64(slot, value); });
}

VTGamePadOption* VTGamePad::InitOptionDouble(const char* name, double value)
{
    return InitOption(*this, name, [value](RValue* slot) { SetReal(slot, value); });
}

VTGamePadOption* VTGamePad::InitOptionString(const char* name, const char* value)
{
    return InitOption(*this, name, [value](RValue* slot) { QXSetString(slot, value ? value : ""); });
}

// ---- Table-wide operations and the back end ---------------------------------------------------

void GamePadRestart()
{
    for (int32_t i = 0; i < VTGamePad::msGamePadCount; ++i)
        if (VTGamePad::ms_ppGamePads[i] && VTGamePad::ms_ppGamePads[i]->m_connected)
            PostConnectEvent(VTGamePad::ms_ppGamePads[i], true);
}

void ForgetAllGamePads()
{
    for (int32_t i = 0; i < VTGamePad::msGamePadCount; ++i)
    {
        VTGamePad* pad = VTGamePad::ms_ppGamePads[i];
        if (!pad) continue;
        pad->SetConnected(false);
        pad->Clear();
    }
}

void GamepadInitM()
{
    s_stopped = false;
    if (s_library.handle) return;
    if (OpenLibrary()) return;
    ControllerInit();
}

void GamepadQuitM()
{
    s_stopped = true;
    if (s_library.handle)
    {
        // The library frees its own pads; it is closed so a later start loads it afresh.
        s_library.quit();
        dlclose(s_library.handle);
        s_library = GamepadLibrary{};
        return;
    }
    for (int32_t i = 0; i < VTGamePad::msGamePadCount; ++i)
        delete VTGamePad::ms_ppGamePads[i];
    delete[] VTGamePad::ms_ppGamePads;
    VTGamePad::ms_ppGamePads = nullptr;
    VTGamePad::msGamePadCount = 0;
    for (int32_t slot = 0; slot < kSlots; ++slot)
    {
        s_slotJoystick[slot] = -1;
        s_slotType[slot] = 0;
    }
    rel_csol->Output("GamepadQuitM\n");
}

void GamepadUpdateM()
{
    if (s_library.handle)
        s_library.update();
    else
        ControllerUpdate();
}

void Gamepad_StartAgain()
{
    if (s_stopped) GamepadInitM();
}

bool GamepadSupportedM()
{
    return true;
}

void GamepadReportFailureM() {}

bool Gamepad_LibraryMode()
{
    return s_library.handle != nullptr;
}

int32_t TranslateGamepadButtonM(int32_t pad, int32_t button)
{
    if (s_library.handle) return s_library.translateButton(pad, button);
    if (button < 0x8000) return button;
    if (pad < 0 || pad >= kSlots || s_slotType[pad] == 0) return -1;
    if (button >= 32769 && button <= 32772) return 11 + (button - 32769);
    if (button >= 32781 && button <= 32784) return 17 + (button - 32781);
    switch (button)
    {
    case 32773:
        return 15;
    case 32774:
        return 16;
    case 32775:
        return s_slotType[pad] == 2 ? 21 : -1;
    case 32776:
        return s_slotType[pad] == 2 ? 22 : -1;
    case 32777:
        return 25;
    case 32778:
        return 6;
    case 32779:
        return 24;
    case 32780:
        return 23;
    default:
        return -1;
    }
}

int32_t TranslateGamepadAxisM(int32_t pad, int32_t axis)
{
    if (s_library.handle) return s_library.translateAxis(pad, axis);
    if (axis < 0x8000) return axis;
    if (pad < 0 || pad >= kSlots || s_slotType[pad] != 2) return -1;
    if (axis >= 32785 && axis <= 32788) return axis - 32785;
    return -1;
}
