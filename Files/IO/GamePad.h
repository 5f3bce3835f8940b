#pragma once
// Gamepads: a table of pads, one per slot, each holding the current and previous values of its
// buttons, axes and hats. Two back ends fill them:
// - the gamepad library "libQuixalGamepad.so" from the executable's folder, which makes and feeds
//   pads itself through the operations below (the runner exports them);
// - without it, controller mode: four slots filled from the host's joysticks, each read through
//   its mapping (GamepadMapping.h) into one layout of 26 buttons and 4 axes:
//   0-3 a, b, x, y; 4, 5 the shoulders; 6 start; 7-10 the pad up, down, left, right; 11-20 the
//   pressed mirrors of 0-5 and 7-10 (1 when the value is at least 0.5); 21, 22 the triggers;
//   23 the right and 24 the left stick press; 25 back; axes left x, left y negated, right x,
//   right y negated.
// A pad that connects or is lost posts the asynchronous system event (75) with a map of
// "event_type" ("gamepad discovered" or "gamepad lost") and "pad_index". Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/RValue.h"

struct SGamepadMapping;

// A named setting a back end declares on a pad. A free record has no name.
struct VTGamePadOption
{
    const char* m_pName = nullptr; // not owned
    RValue m_value = {{0.0}, 0, VALUE_UNDEFINED};
    bool m_changed = false;
};

// Index flags of button and axis indices.
constexpr int32_t kGPIndexOtherKind = 0x1000;    // a button index reads an axis; an axis index a button
constexpr int32_t kGPIndexNegativeHalf = 0x2000; // with 0x1000 on a button index
constexpr int32_t kGPIndexIgnored = 0x4000;      // taken off a button index
constexpr int32_t kGPIndexNegated = 0x8000;      // on an axis index

class VTGamePad
{
public:
    bool m_connected = false;
    int32_t m_buttonCount = 0, m_axisCount = 0, m_hatCount = 0;
    std::vector<float> m_buttons, m_previousButtons; // 0 to 1
    std::vector<float> m_axes, m_previousAxes;       // -1 to 1
    std::vector<uint32_t> m_hats, m_previousHats;    // bit patterns
    SGamepadMapping* m_pMapping = nullptr;           // owned unless database-owned
    char* m_pGUID = nullptr;                         // engine heap, owned; 32 hex digits
    float m_buttonThreshold = 0.5f;                  // down at or above this
    float m_axisDeadzone = 0.0f;
    float m_motorSpeeds[2] = {0, 0}; // left, right, each 0 to 1
    char m_deviceId[513] = {};       // at most 512 characters
    std::vector<VTGamePadOption> m_options;
    int32_t m_optionCount = 0;

    // Disconnected, threshold 0.5, dead zone 0, motors 0, empty device id; the counted forms
    // make cleared value arrays (and that many free option records).
    VTGamePad();
    VTGamePad(int32_t buttons, int32_t axes);
    VTGamePad(int32_t buttons, int32_t axes, int32_t options);
    ~VTGamePad();
    VTGamePad(const VTGamePad&) = delete;
    VTGamePad& operator=(const VTGamePad&) = delete;

    // Resizes the pad table to `count` entries (new entries null). Pads of entries cut off are
    // their maker's to free.
    static void SetGamePadCount(int32_t count);
    // Sets the flag; a change posts the event; a pad that ends disconnected is cleared.
    void SetConnected(bool connected);
    // Zeroes every value and frees every option record.
    void Clear();
    // Copies at most 512 characters of `text` when it is not null.
    void SetDeviceId(const char* text);
    void UpdateCounts(int32_t buttons, int32_t axes);
    void UpdateCounts(int32_t buttons, int32_t axes, int32_t hats);
    void UpdateOptionCount(int32_t count);
    // Previous := current, then current := the given values (a null array keeps its current
    // values). The arrays hold at least the pad's counts.
    void Update(const float* buttons, const float* axes);
    void Update(const float* buttons, const float* axes, const uint32_t* hats);

    // The counts, 0 while disconnected.
    int32_t ButtonCount() const;
    int32_t AxisCount() const;
    int32_t HatCount() const;
    // Button reads of an index with flags (kGPIndex*); false or 0 for an index outside the pad.
    bool ButtonDown(int32_t index) const;
    bool ButtonPressed(int32_t index) const;
    bool ButtonReleased(int32_t index) const;
    float ButtonValue(int32_t index) const;
    // An axis with the dead zone applied; 0x8000 negates, 0x1000 reads a button.
    float AxisValue(int32_t index) const;
    uint32_t HatValue(int32_t index) const;
    // Each speed kept within 0-1; NaN stores 0.
    void SetMotorSpeeds(float left, float right);
    void SetColour(int32_t index, int32_t colour);

    // Replaces the mapping by one parsed from `text` (none when it does not parse).
    void AddMapping(const char* text);
    void RemoveMapping();
    // Stores the GUID text of 16 bytes and takes the database mapping for it (or none).
    void FindMappingFromGUID(const uint8_t* guid);
    // The mapping as a line (engine heap, the caller frees it), or null.
    char* GetMappingString() const;
    const char* GetGuid() const;

    // The option record named `name` (letter case ignored), or null.
    VTGamePadOption* GetOption(const char* name);
    // Copies `value` into the named record and marks it changed; false when there is none.
    bool SetOption(const char* name, const RValue* value);
    // Names the first free record and marks it changed; null when none is free.
    VTGamePadOption* SelectNextUninitializedOption(const char* name);
    VTGamePadOption* InitOptionBool(const char* name, bool value);
    VTGamePadOption* InitOptionInt32(const char* name, int32_t value);
    VTGamePadOption* InitOptionInt64(const char* name, int64_t value);
    VTGamePadOption* InitOptionDouble(const char* name, double value);
    VTGamePadOption* InitOptionString(const char* name, const char* value);

    // The pad table; null entries allowed.
    static VTGamePad** ms_ppGamePads;
    static int32_t msGamePadCount;

private:
    float ButtonReading(int32_t index, bool previous) const;
    void ReleaseMapping();
};

// Posts "gamepad discovered" again for every connected pad (the game restarts).
void GamePadRestart();
// Every connected pad is lost (with its event); every pad is cleared.
void ForgetAllGamePads();

// The back end's entry points. Init once at start-up (the library, else controller mode with
// four pads); Quit at input shut-down; Update each step.
void GamepadInitM();
void GamepadQuitM();
void GamepadUpdateM();
bool GamepadSupportedM();
void GamepadReportFailureM();
// A script's button or axis number (the engine's gamepad constants, or a raw index below
// 0x8000) as an index with flags, or -1.
int32_t TranslateGamepadButtonM(int32_t pad, int32_t button);
int32_t TranslateGamepadAxisM(int32_t pad, int32_t axis);
// GamepadInitM again when the back end ran and was shut down since (the input of a follow-on game
// in the same process); nothing otherwise.
void Gamepad_StartAgain();
// Whether the library serves the pads.
bool Gamepad_LibraryMode();

// One joystick as the host reports it: raw buttons (0/1), axes (-32768 to 32767) and hats (bits
// 1 up, 2 right, 4 down, 8 left).
struct GamepadJoystick
{
    int32_t id = -1; // unique while attached
    std::string name;
    uint8_t guid[16] = {};
    std::vector<uint8_t> buttons;
    std::vector<int16_t> axes;
    std::vector<uint8_t> hats;
};
// What controller mode and the library loader ask of the host; the shell installs the host's.
// Default(): no joysticks; the library from the executable's folder.
struct GamepadHostHooks
{
    // The joysticks attached now, in the order they arrived.
    void (*joysticks)(std::vector<GamepadJoystick>* out);
    // The folder the library is loaded from, without a trailing '/'.
    std::string (*libraryFolder)();
    static GamepadHostHooks Default();
};
extern GamepadHostHooks g_GamepadHostHooks;
