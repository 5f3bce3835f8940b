/*
 * Collects scripted key, text, pointer and wheel events by frame, then replays them through the
 * window's input handlers to produce a record file. The adding methods turn key codes and
 * characters into key positions and only store events; the process's global input tables stay
 * untouched until Write. Write takes those tables over through a scope object, feeds each frame's
 * events in stored order and runs one input step per frame. It then judges success by the size of
 * the closed file.
 */
#include "support/PlaybackInput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <set>

#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_Record.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/IO_View.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/ViewInput.h"

namespace
{
// The modifier keys by engine key: the key's position and its modifier flag. The group codes
// (16-18) stand for the left side.
struct ModifierKey
{
    int32_t key, position;
    uint32_t flag;
};
// Lookups take the first match. Keys 16 and 160 share position 56 and the same flag, so a search
// by position gives the same answer whichever row it meets.
constexpr ModifierKey kModifierKeys[] = {
    {16, 56, kHostModShift},   {160, 56, kHostModShift},   {161, 60, kHostModShift},
    {17, 59, kHostModControl}, {162, 59, kHostModControl}, {163, 62, kHostModControl},
    {18, 58, kHostModAlt},     {164, 58, kHostModAlt},     {165, 61, kHostModAlt},
    {91, 54, kHostModGui},     {92, 55, kHostModGui},
};
constexpr int32_t kLeftShiftPosition = 56;

// Zero doubles as "not a modifier", which PositionOfKey and Write both test for.
uint32_t ModifierFlag(int32_t position)
{
    for (const ModifierKey& modifier : kModifierKeys)
        if (modifier.position == position) return modifier.flag;
    return 0;
}

// The position of an engine key: a modifier's from the table, any other the first position the
// window's key table gives it for; -1 for none.
int32_t PositionOfKey(int32_t key)
{
    for (const ModifierKey& modifier : kModifierKeys)
        if (modifier.key == key) return modifier.position;
    // Modifier positions are skipped, so a modifier is found only through the table above.
    for (int32_t position = 0; position < 128; ++position)
        if (!ModifierFlag(position) && getVirtualKeyEquivalent(position) == key) return position;
    return -1;
}

// The printable characters of a US keyboard, unshifted and shifted, and their keys' positions.
constexpr char kUnshifted[] = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./ ";
constexpr char kShifted[] = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>? ";
// One index serves all three arrays: 'd' and 'D' are both at index 28, which gives position 2. A
// character added to one array needs its counterpart at the same index in the others.
constexpr int32_t kCharacterPositions[] = {50, 18, 19, 20, 21, 23, 22, 26, 28, 25, 29, 27, 24, 12, 13, 14,
                                           15, 17, 16, 32, 34, 31, 35, 33, 30, 42, 0,  1,  2,  3,  5,  4,
                                           38, 40, 37, 41, 39, 6,  7,  8,  9,  11, 45, 46, 43, 47, 44, 49};
// The extra 1 is the string's terminating null: 49 bytes for 48 positions.
static_assert(sizeof kUnshifted == sizeof kCharacterPositions / sizeof kCharacterPositions[0] + 1);
static_assert(sizeof kShifted == sizeof kUnshifted);

// Restores the recorder's settings and empties the input tables on every way out.
class InputLayerScope
{
public:
    // The old settings are saved in the initialiser list, before the body overwrites them.
    explicit InputLayerScope(std::string path)
        : m_path(std::move(path)), m_record(g_IO_Record), m_playback(g_IO_Playback),
          m_name(g_pIO_RecordFileName)
    {
        Empty();
        g_IO_Record = 1;
        g_IO_Playback = 0;
        // The global borrows m_path's own buffer, so the string must stay unchanged until the
        // destructor puts the old pointer back.
        g_pIO_RecordFileName = m_path.data();
        IO_Record_Open();
    }
    ~InputLayerScope()
    {
        // Closing comes first, while the file name and record setting are still those the recorder
        // was opened with.
        IO_Record_Close();
        Empty();
        g_IO_Record = m_record;
        g_IO_Playback = m_playback;
        g_pIO_RecordFileName = m_name;
    }
    // A copy would close and restore a second time.
    InputLayerScope(const InputLayerScope&) = delete;
    InputLayerScope& operator=(const InputLayerScope&) = delete;

private:
    // The tables as a new runner process starts with them. The text is cleared whole: a record
    // holds the text's every entry, those past its end included.
    static void Empty()
    {
        IO_Clear();
        std::memset(IO_InputString, 0, sizeof IO_InputString);
        View_ResetTables();
        ViewInput_Reset();
        IO_Keymap_Clear();
        g_DoMouseButton_Last = 0;
    }

    std::string m_path;
    uint8_t m_record, m_playback;
    char* m_name;
};
} // namespace

// Appending keeps the order of calls within a frame. A negative frame fails the test and stores
// nothing, since Write starts at frame 0.
void PlaybackInput::Add(int frame, Event event)
{
    if (frame < 0)
    {
        ADD_FAILURE() << "input at frame " << frame;
        return;
    }
    m_frames[frame].push_back(std::move(event));
}

void PlaybackInput::KeyDown(int frame, int32_t key)
{
    const int32_t position = PositionOfKey(key);
    // Position 0 is a real key (the letter A), so only negative values mean no key.
    if (position < 0)
        ADD_FAILURE() << "no key has engine code " << key;
    else
        Add(frame, Event(Kind::KeyDown, position));
}

void PlaybackInput::KeyUp(int frame, int32_t key)
{
    const int32_t position = PositionOfKey(key);
    if (position < 0)
        ADD_FAILURE() << "no key has engine code " << key;
    else
        Add(frame, Event(Kind::KeyUp, position));
}

// With `frames` 0, both events fall in the same frame, down first.
void PlaybackInput::Hold(int frame, int32_t key, int frames)
{
    KeyDown(frame, key);
    KeyUp(frame + frames, key);
}

int PlaybackInput::Type(int frame, const std::string& text)
{
    for (const char character : text)
    {
        const std::string_view unshifted(kUnshifted), shifted(kShifted);
        size_t at = unshifted.find(character);
        // Space is in both strings; the unshifted one is searched first, so it is typed without
        // shift.
        const bool shift = at == std::string_view::npos;
        if (shift) at = shifted.find(character);
        if (character == '\0' || at == std::string_view::npos)
        {
            ADD_FAILURE() << "no US key types '" << character << "'";
            // A rejected character uses up no frame: "a\tb" from frame 5 puts a at 5 and b at 6,
            // and returns 7.
            continue;
        }
        const int32_t position = kCharacterPositions[at];
        // A 'D' makes five events in one frame: position 56 down, 2 down, the text "D", 2 up, 56
        // up.
        if (shift) Add(frame, Event(Kind::KeyDown, kLeftShiftPosition));
        Add(frame, Event(Kind::KeyDown, position));
        Add(frame, Event(Kind::Text, 0, 0, 0, std::string(1, character)));
        Add(frame, Event(Kind::KeyUp, position));
        if (shift) Add(frame, Event(Kind::KeyUp, kLeftShiftPosition));
        ++frame;
    }
    return frame;
}

void PlaybackInput::ClearText(int frame)
{
    m_textCleared.insert(frame);
}

void PlaybackInput::Move(int frame, int32_t x, int32_t y)
{
    Add(frame, Event(Kind::Move, 0, x, y));
}

void PlaybackInput::Press(int frame, int32_t button, int32_t x, int32_t y)
{
    Add(frame, Event(Kind::Press, button, x, y));
}

void PlaybackInput::Release(int frame, int32_t button, int32_t x, int32_t y)
{
    Add(frame, Event(Kind::Release, button, x, y));
}

void PlaybackInput::Click(int frame, int32_t x, int32_t y, int32_t button)
{
    Press(frame, button, x, y);
    Release(frame + 1, button, x, y);
}

void PlaybackInput::Wheel(int frame, int32_t steps)
{
    Add(frame, Event(Kind::Wheel, steps));
}

// Both containers are sorted, so their last elements are the highest frames. A frame that only
// clears text counts too.
int PlaybackInput::LastFrame() const
{
    const int events = m_frames.empty() ? -1 : m_frames.rbegin()->first;
    return std::max(events, m_textCleared.empty() ? -1 : *m_textCleared.rbegin());
}

// An event's `key` is a position, a button or a step count depending on its kind. It is copied to
// the matching fields alike, and the kind set in the switch tells which one applies.
HostInput PlaybackInput::HostInputOf(const Event& event, uint32_t modifiers)
{
    HostInput input;
    input.key = event.key;
    input.modifiers = modifiers;
    input.button = event.kind == Kind::Move ? 0 : event.key;
    input.wheel = event.key;
    input.x = event.x;
    input.y = event.y;
    // Text too long for the fixed array is cut, still null-terminated.
    std::snprintf(input.text, sizeof input.text, "%s", event.text.c_str());
    switch (event.kind)
    {
    case Kind::KeyDown:
        input.kind = HostInputKind::KeyDown;
        break;
    case Kind::KeyUp:
        input.kind = HostInputKind::KeyUp;
        break;
    case Kind::Text:
        input.kind = HostInputKind::Text;
        break;
    case Kind::Move:
        input.kind = HostInputKind::Motion;
        break;
    case Kind::Press:
        input.kind = HostInputKind::ButtonDown;
        break;
    case Kind::Release:
        input.kind = HostInputKind::ButtonUp;
        break;
    case Kind::Wheel:
        input.kind = HostInputKind::Wheel;
        break;
    }
    return input;
}

bool PlaybackInput::Write(const std::string& path, int frames) const
{
    {
        // The enclosing block ends this scope, closing the record before its size is read below.
        InputLayerScope layer(path);
        // Modifier keys held, by position: their flags go with every key event, as the window
        // system reports them.
        std::set<int32_t> modifiersHeld;
        // Events at or after `frames` are left out: a click at 60 releases at 61, so `frames` must
        // be at least 62.
        for (int frame = 0; frame < frames; ++frame)
        {
            // Clearing precedes the events, so text typed in this same frame is kept.
            if (m_textCleared.count(frame)) IO_String_Clear();
            const auto events = m_frames.find(frame);
            for (const Event& event : events == m_frames.end() ? std::vector<Event>{} : events->second)
            {
                // The set is updated before the event is handed on, so a shift's own down carries
                // its flag and its up does not. The kind is tested because a button or step count
                // could equal a modifier's position.
                if (ModifierFlag(event.key) && event.kind == Kind::KeyDown) modifiersHeld.insert(event.key);
                if (ModifierFlag(event.key) && event.kind == Kind::KeyUp) modifiersHeld.erase(event.key);
                uint32_t modifiers = 0;
                // With both shifts held (56 and 60), releasing one leaves the flag set by the
                // other.
                for (int32_t position : modifiersHeld)
                    modifiers |= ModifierFlag(position);
                ViewInput_Handle(HostInputOf(event, modifiers));
            }
            // Runs for frames without events too, as the size check counts one record per frame.
            IO_Start_Step();
        }
    }
    std::error_code error;
    // The size is read first, which sets `error` before it is tested. The cast makes the product
    // 64-bit.
    return std::filesystem::file_size(path, error) == uint64_t(frames) * kInputRecordBytes && !error;
}
