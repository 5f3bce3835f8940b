#include "tests/Game/Soak/SoakInput.h"

#include <array>
#include <map>
#include <tuple>
#include <string>

#include "support/GameScenario.h"

namespace
{
// Engine key codes.
constexpr int32_t kShift = 16, kEscape = 27;
constexpr std::array<int32_t, 8> kMoveKeys = {'W', 'A', 'S', 'D', 37, 38, 39, 40};
constexpr std::array<int32_t, 9> kActionKeys = {'K', 'E', 'Q', '1', '2', '3', '4', '5', '6'};

// The title's buttons in the twin's window: the title room's 640 x 360 view fills it, and a
// button's picture stands 8 to 28 below its point.
constexpr int32_t kSavesX = 320 * kTwinWindowWidth / 640, kSlotOneX = 160 * kTwinWindowWidth / 640;
constexpr int32_t kSlotRowY = (170 + 18) * kTwinWindowHeight / 360;
constexpr int32_t kBackY = (234 + 18) * kTwinWindowHeight / 360;
// How often the opening's clicks come again, so that a play that went back to the title (Save and
// Quit) soon plays the world again.
constexpr int kReopenEvery = 600;

// A small generator of our own (splitmix64), so the same seed gives the same input on every
// standard library.
class Random
{
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A whole number in [low, high].
    int32_t Between(int32_t low, int32_t high) { return low + int32_t(Next() % uint64_t(high - low + 1)); }
    template <size_t n> int32_t Pick(const std::array<int32_t, n>& keys)
    {
        return keys[size_t(Between(0, int32_t(n) - 1))];
    }

private:
    uint64_t m_state;
};

// The random play from `frame` to `end`. A key is not pressed again while it is held.
class Player
{
public:
    Player(PlaybackInput& input, uint64_t seed, int end) : m_input(input), m_random(seed), m_end(end) {}

    void Play(int frame)
    {
        int opening = frame + kReopenEvery;
        while (frame < m_end - 1)
        {
            if (frame >= opening)
            {
                Reopen(frame);
                opening += kReopenEvery;
            }
            Act(frame);
            frame += m_random.Between(1, 40);
        }
    }

private:
    // Holds `key` from `frame` for `frames` (cut at the end); false when it is held already.
    bool Hold(int32_t key, int frame, int frames)
    {
        if (m_heldUntil[key] > frame) return false;
        frames = std::min(frames, m_end - 1 - frame);
        if (frames < 1) return false;
        m_input.Hold(frame, key, frames);
        m_heldUntil[key] = frame + frames + 1;
        return true;
    }
    int32_t X() { return m_random.Between(0, kTwinWindowWidth - 1); }
    int32_t Y() { return m_random.Between(0, kTwinWindowHeight - 1); }

    void Act(int frame)
    {
        const int32_t roll = m_random.Between(0, 99);
        if (roll < 30)
        {
            const int frames = m_random.Between(10, 180);
            if (Hold(m_random.Pick(kMoveKeys), frame, frames) && m_random.Between(0, 9) < 3)
                Hold(kShift, frame, frames);
        }
        else if (roll < 46)
            Hold(m_random.Pick(kActionKeys), frame, m_random.Between(1, 30));
        else if (roll < 50)
            Hold('I', frame, m_random.Between(1, 4));
        else if (roll < 53)
            Hold('N', frame, m_random.Between(1, 4));
        else if (roll < 55)
            Hold(kEscape, frame, m_random.Between(1, 4));
        else if (roll < 62)
            Type(frame);
        else if (roll < 76)
            m_input.Move(frame, X(), Y());
        else
            Click(frame, roll < 94 ? 1 : 3);
    }

    // Letters and blanks, upper and lower case, one a frame.
    void Type(int frame)
    {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ";
        std::string text;
        for (int n = m_random.Between(2, 12); n > 0 && frame + int(text.size()) < m_end - 1; --n)
            text += kLetters[m_random.Between(0, int32_t(sizeof kLetters) - 2)];
        m_input.Type(frame, text);
    }

    // The title's back button (where Quit stands on its first screen), then the opening's two
    // clicks: from the slot or settings screen the game starts or resumes slot one again, from the
    // first screen the run ends (and the next seed's opening resumes slot one); in the world they
    // are three clicks more. Not while the left button is held.
    void Reopen(int frame)
    {
        constexpr int kSpan = kSlotOneClick - kSoakSavesClick;
        if (m_heldUntil[-1] > frame || frame + 2 * kSpan + 2 >= m_end - 1) return;
        for (const auto& [at, x, y] :
             {std::tuple{frame, kSavesX, kBackY}, std::tuple{frame + kSpan, kSavesX, kSlotRowY},
              std::tuple{frame + 2 * kSpan, kSlotOneX, kSlotRowY}})
        {
            m_input.Move(at, x, y);
            m_input.Click(at, x, y);
        }
        m_heldUntil[-1] = frame + 2 * kSpan + 2;
    }

    // A click at a point, or a drag (a third of them) to another.
    void Click(int frame, int32_t button)
    {
        const int32_t x = X(), y = Y();
        m_input.Move(frame, x, y);
        const int frames = m_random.Between(0, 2) == 0 ? m_random.Between(2, 30) : 1;
        if (frame + frames >= m_end - 1 || m_heldUntil[-button] > frame) return;
        m_heldUntil[-button] = frame + frames + 1;
        m_input.Press(frame, button, x, y);
        const int32_t toX = frames > 1 ? X() : x, toY = frames > 1 ? Y() : y;
        if (frames > 1) m_input.Move(frame + frames - 1, toX, toY);
        m_input.Release(frame + frames, button, toX, toY);
    }

    PlaybackInput& m_input;
    Random m_random;
    int m_end;
    std::map<int32_t, int> m_heldUntil; // by key (a button by -button): the first frame it may go down again
};
} // namespace

void Soak_Opening(PlaybackInput& input)
{
    input.Move(kSoakSavesClick, kSavesX, kSlotRowY);
    input.Click(kSoakSavesClick, kSavesX, kSlotRowY);
    input.Move(kSlotOneClick, kSlotOneX, kSlotRowY);
    input.Click(kSlotOneClick, kSlotOneX, kSlotRowY);
}

PlaybackInput Soak_Input(uint64_t seed, int frames)
{
    PlaybackInput input;
    if (frames > kSlotOneClick + 2) Soak_Opening(input);
    Player(input, seed, frames).Play(kSlotOneClick + 2);
    return input;
}
