#pragma once
// Gamepad mappings: which physical button, axis or hat of one controller model plays each of the
// 21 named controls, in the published game-controller mapping text ("GUID,name,control:value,
// ..."), and the mapping database, a list filled at start-up from the built-in text, the file
// "gamecontrollerdb.txt" and the environment variable "SDL_GAMECONTROLLERCONFIG", searched by a
// controller's GUID. The records are shared with the gamepad library, so their fields keep this
// order and these widths. Every text parses without a fault: reads stop at the end of their
// value, and numbers saturate. Main thread.
#include <cstdint>

// Control ids: the entry of a control is the one at its id.
enum EGamepadControl : int32_t
{
    eGP_a,
    eGP_b,
    eGP_x,
    eGP_y,
    eGP_leftshoulder,
    eGP_rightshoulder,
    eGP_lefttrigger,
    eGP_righttrigger,
    eGP_guide,
    eGP_start,
    eGP_leftstick,
    eGP_rightstick,
    eGP_dpup,
    eGP_dpdown,
    eGP_dpleft,
    eGP_dpright,
    eGP_leftx,
    eGP_lefty,
    eGP_rightx,
    eGP_righty,
    eGP_back,
    eGP_Count,
};

struct GPName2Id
{
    const char* name; // null in the terminator row
    int32_t id;
};
// The 21 control names in id order, then a terminator row with id 21.
extern const GPName2Id g_GPName2Id[eGP_Count + 1];

// Entry kinds.
constexpr int32_t kGPEntryNone = 0, kGPEntryAxis = 1, kGPEntryButton = 2, kGPEntryHat = 3;
// Modifier bits: the value began with '+' (positive half of an axis) or '-' (negative half), or
// the axis is inverted ('~').
constexpr int32_t kGPModPositive = 1, kGPModNegative = 2, kGPModInverted = 4;
// Platform codes of the "platform" field.
constexpr int32_t kGPPlatformWindows = 0, kGPPlatformMac = 1, kGPPlatformAndroid = 4, kGPPlatformLinux = 6;
// The platform of this build's mappings: pads here report Linux GUIDs, so records are made with
// it and only records of it are found.
constexpr int32_t kGPPlatformThis = kGPPlatformLinux;

// One mapped control.
struct SGamepadEntry
{
    int32_t kind;     // kGPEntry*
    int32_t index;    // axis, button or hat number; -1 when not mapped
    int32_t hatMask;  // a hat's direction bit (1 up, 2 right, 4 down, 8 left); -1 otherwise
    int32_t modifier; // kGPMod* bits

    // Fills the entry from one value text ("b3", "h0.4", "-a1", "a1~"): the sign sets the
    // modifier; an unknown letter prints "Unable to parse gamepad mapping value - <value>" on the
    // release console and leaves kind and index as they were.
    void FromString(const char* value);
};

// One controller's mapping.
struct SGamepadMapping
{
    SGamepadMapping* m_pNext = nullptr; // the next mapping of the database list
    char* m_pGUID = nullptr;            // engine heap, owned: the GUID text as written
    char* m_pName = nullptr;            // engine heap, owned
    int32_t m_platform = kGPPlatformThis;
    bool m_databaseOwned = false; // linked into the database: pads never free it
    SGamepadEntry m_entries[eGP_Count];

    // Copies both texts (null is taken as ""); every entry unmapped (kind 0, index -1, mask -1).
    SGamepadMapping(const char* guid, const char* name);
    ~SGamepadMapping();
    SGamepadMapping(const SGamepadMapping&) = delete;
    SGamepadMapping& operator=(const SGamepadMapping&) = delete;

    // One mapping line parsed into a new mapping (not in the database; the caller owns it), or
    // null when the line lacks its first two commas. Fields after the name are taken up to the
    // first one without ':'; unknown controls and empty values are skipped.
    static SGamepadMapping* CreateFromString(const char* line);
    // The same over `length` bytes that need no terminating zero.
    static SGamepadMapping* CreateFromText(const char* line, int64_t length);
    // The mapping as one line: GUID, name, "platform:<name>", then every mapped control as
    // "<name>:a<n>", "b<n>" or "h<n>.<mask>" (modifiers dropped), each field followed by ','.
    // A new engine-heap text the caller frees with MemoryManager::Free.
    char* ToString() const;
    // Adds every mapping line of `length` bytes of text to the database (lines end at CR or LF;
    // runs of line breaks separate one line; '#' starts a comment line). A line that does not
    // parse prints "Unable to parse mapping string - <line>" on the debug console. Answers the
    // count added; null data gives 0.
    static int32_t CreateFromFileAsString(const char* data, int64_t length);
    // CreateFromFileAsString of the file `name` from the save area, else the bundle; 0 when
    // neither has it.
    static int32_t CreateFromFile(const char* name);
    // The newest database mapping of this build's platform whose GUID text equals the 16 bytes
    // as 32 lower-case hexadecimal digits (letter case ignored), or null.
    static SGamepadMapping* FindFromGUID(const uint8_t* guid);
    // Links `mapping` at the head of the database and marks it database-owned.
    static void AddToDatabase(SGamepadMapping* mapping);

    // The database, newest first. Mappings stay until the game ends (IO_Quit frees them).
    static SGamepadMapping* s_pGPDatabaseEntries;
};

// The built-in mapping text and its length in bytes.
extern const char pGameControllDB[];
extern const int32_t g_GameControllDBLength;

// The start-up fill, in order: the built-in text, "gamecontrollerdb.txt" (save area, else
// bundle), then the environment variable "SDL_GAMECONTROLLERCONFIG" as one line. Additions go to
// the head, so for one GUID the variable wins over the file, which wins over the built-in text.
// The mappings of an earlier fill are freed first.
void GamepadMapping_LoadDatabase();
// Frees every database mapping (the game's end, a new fill, tests).
void GamepadMapping_FreeDatabase();
// The 16 GUID bytes as 32 lower-case hexadecimal digits ("%02x" each) and a zero, into `text`
// (kGPGuidTextBytes bytes).
constexpr int32_t kGPGuidTextBytes = 33;
void GamepadMapping_GuidText(const uint8_t* guid, char* text);
