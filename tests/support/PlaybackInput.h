#pragma once
// Input a player gives the game, frame by frame, written as a "-playback" file: the file the
// runner's own "-record" writes for the same input. Frames count as the twin's control file
// counts them: the input of frame f reaches the game in the step that runs after frame f (record
// f of the file; frame 0 is before the first step). Within a frame, events happen in the order
// they were added.
//
// Keys are engine key codes, as the game tests them: ord('W') 87, vk_space 32, vk_enter 13,
// vk_escape 27, vk_backspace 8, arrows 37-40, vk_shift 16 (the left shift; 160 and 161 name a
// side), vk_control 17 (162, 163), vk_alt 18 (164, 165). The pointer is in window pixels; the
// twin's window is its drawable (no scaling under SDL's offscreen driver).
//
//   PlaybackInput input;
//   input.Hold(10, 'D', 30);        // D held for frames 10-39, up at 40
//   input.Type(50, "Day 2");        // one character per frame, frames 50-54
//   input.Click(60, 640, 360);      // left button down at 60, up at 61
//   input.Write(folder / "input.rec", 70);
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct HostInput;

class PlaybackInput
{
public:
    // A key goes down or up (a modifier key by its side).
    void KeyDown(int frame, int32_t key);
    void KeyUp(int frame, int32_t key);
    // Down at `frame`, up `frames` later.
    void Hold(int frame, int32_t key, int frames);
    // Types `text` (printable ASCII), one character a frame from `frame`: the character's key down,
    // its text, its key up, with shift held around capitals and shifted signs. Returns the frame
    // after the last character.
    int Type(int frame, const std::string& text);
    // The game emptied its typed text (keyboard_string = "") in the step before this frame's input,
    // as a text editor does each step: the recorded text starts again from nothing.
    void ClearText(int frame);

    // The pointer moves to (x, y).
    void Move(int frame, int32_t x, int32_t y);
    // A button (1 left, 2 right, 3 middle) goes down or up at (x, y). A press and its release in
    // one frame are one step's press and release, the button not held.
    void Press(int frame, int32_t button, int32_t x, int32_t y);
    void Release(int frame, int32_t button, int32_t x, int32_t y);
    // Press at `frame`, release at frame + 1.
    void Click(int frame, int32_t x, int32_t y, int32_t button = 1);
    // Wheel steps (above 0 away from the user).
    void Wheel(int frame, int32_t steps);

    // The last frame that holds input, -1 for none.
    int LastFrame() const;
    // Writes `frames` records to `path` through the runner's own input layer (the window's
    // handlers, the step's copy, the recorder), in this process. Uses the process's input tables,
    // which it leaves empty: never while a runner runs in this process. False when the file could
    // not be written.
    bool Write(const std::string& path, int frames) const;

private:
    enum class Kind
    {
        KeyDown,
        KeyUp,
        Text,
        Move,
        Press,
        Release,
        Wheel
    };
    struct Event
    {
        explicit Event(Kind kind, int32_t key = 0, int32_t x = 0, int32_t y = 0, std::string text = {})
            : kind(kind), key(key), x(x), y(y), text(std::move(text))
        {
        }
        Kind kind;
        int32_t key; // key position (keys), button (buttons), steps (wheel)
        int32_t x, y;
        std::string text;
    };
    void Add(int frame, Event event);
    static HostInput HostInputOf(const Event& event, uint32_t modifiers);

    std::map<int, std::vector<Event>> m_frames;
    std::set<int> m_textCleared;
};
