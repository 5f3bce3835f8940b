// The window's key and mouse handlers, fed through the null host's event queue as the shell's
// pump feeds them: key codes by position, modifiers by side and group, typed text, the pointer,
// buttons, the wheel and the per-tick pointer record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/IO_View.h"
#include "support/QueuedInput.h"
#include "tests/Linux_Runner/PositionCodes.h"

using namespace QueuedInput;

namespace
{

// Turns the window's global key and text tables into small lists, so a failed comparison prints
// the key codes themselves. Queued events show up in these tables only after a Pump, while the
// fake keys further down are checked without one.
class ViewInput : public InputTest
{
protected:
    // Reads up to the first zero element, so it relies on the buffer being terminated even when
    // the string is full.
    static std::u32string String()
    {
        return std::u32string(reinterpret_cast<const char32_t*>(g_mac_IO_String));
    }
    // Codes come out in ascending order whatever the order of the presses, so expected lists must
    // be written ascending: left shift and then A reads as {16, 65, 160}.
    static std::vector<int32_t> Held()
    {
        std::vector<int32_t> held;
        for (int32_t key = 0; key < kKeyCodes; ++key)
            if (g_mac_keysDown[key]) held.push_back(key);
        return held;
    }
    // The caller picks the down or up table, which must have kKeyCodes entries. An entry is a
    // flag, not a count, so two presses of a key between clears still give one code.
    static std::vector<int32_t> Edges(const uint8_t* table)
    {
        std::vector<int32_t> keys;
        for (int32_t key = 0; key < kKeyCodes; ++key)
            if (table[key]) keys.push_back(key);
        return keys;
    }
    static void ClearEdges()
    {
        std::fill(g_mac_keysDownEdge, g_mac_keysDownEdge + kKeyCodes, 0);
        std::fill(g_mac_keysUpEdge, g_mac_keysUpEdge + kKeyCodes, 0);
    }
};

using Keys = std::vector<int32_t>;

// Each case queues events on a clean window and checks the tables after one pump.
TEST_F(ViewInput, KeysTextAndModifiers)
{
    struct Case
    {
        const char* name;
        std::function<void()> input;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"auto-repeat types once, one down edge",
         []
         {
             // Three texts are queued but only two count: the one following the auto-repeat is
             // dropped, which leaves "aa". The second press is never released, so 65 stays held.
             Type(kA, "a");
             KeyDown(kA);
             Text("a");
             KeyDown(kA, 0, true);
             Text("a");
         },
         []
         {
             EXPECT_EQ(String(), U"aa") << "the second press types again";
             EXPECT_EQ(Held(), Keys{65});
             EXPECT_EQ(Edges(g_mac_keysDownEdge), Keys{65});
             EXPECT_EQ(g_mac_lastchar, 97u);
             EXPECT_EQ(g_mac_curkey, 65);
             EXPECT_EQ(g_mac_lastkey, 65);
         }},
        {"a repeat alone types nothing",
         []
         {
             KeyDown(kA, 0, true);
             Text("a");
         },
         [] { EXPECT_EQ(String(), U""); }},
        {"return and keypad enter give 13, backspace 8, forward delete 46",
         []
         {
             // Four positions give three codes, because return and keypad enter share 13.
             for (int32_t position : {kReturn, kKeypadEnter, kBackspace, kForwardDelete})
                 KeyDown(position);
         },
         []
         {
             EXPECT_EQ(Held(), (Keys{8, 13, 46}));
             // Forward delete is the last key queued, so this zero is its doing: the backspace
             // before it met an empty string and left 127.
             EXPECT_EQ(g_mac_lastchar, 0u) << "forward delete types a code above 255";
         }},
        {"left shift down and up: group and side together, current key cleared",
         []
         {
             // The second argument is the modifier state once the event has happened: set on the
             // way down, 0 on the way up. Both edges outlive the release within one pump, although
             // nothing is held any more.
             KeyDown(kLeftShift, kHostModShift);
             KeyUp(kLeftShift, 0);
         },
         []
         {
             EXPECT_EQ(Held(), Keys{});
             EXPECT_EQ(Edges(g_mac_keysDownEdge), (Keys{16, 160}));
             EXPECT_EQ(Edges(g_mac_keysUpEdge), (Keys{16, 160}));
             EXPECT_EQ(g_mac_curkey, 0);
             EXPECT_EQ(g_mac_lastkey, 160);
         }},
        {"shifts released left first: each side follows its own key",
         []
         {
             KeyDown(kLeftShift, kHostModShift);
             KeyDown(kRightShift, kHostModShift);
             // The shift flag is still set on this key-up because the right shift is down. The
             // flag therefore keeps group code 16 held, but must not keep 160 alive: the side has
             // to follow the key's own position.
             KeyUp(kLeftShift, kHostModShift);
         },
         [] {
             EXPECT_EQ(Held(), (Keys{16, 161}));
         }},
        {"shifts released left then right: nothing stays held",
         []
         {
             KeyDown(kLeftShift, kHostModShift);
             KeyDown(kRightShift, kHostModShift);
             KeyUp(kLeftShift, kHostModShift);
             // Only the last release carries no shift flag, so this is where group code 16 has to
             // go along with 161.
             KeyUp(kRightShift, 0);
         },
         [] { EXPECT_EQ(Held(), Keys{}); }},
        {"shifts released right then left: nothing stays held",
         []
         {
             KeyDown(kLeftShift, kHostModShift);
             KeyDown(kRightShift, kHostModShift);
             // Mirror of the case above: here the right side must go while the flag is still set,
             // and the left one with the final 0.
             KeyUp(kRightShift, kHostModShift);
             KeyUp(kLeftShift, 0);
         },
         [] { EXPECT_EQ(Held(), Keys{}); }},
        {"a shifted letter is the letter key; the string gets what was typed",
         []
         {
             // The key code comes from the position, so A is 65 with or without shift, while the
             // capital reaches the string through the typed text alone.
             KeyDown(kLeftShift, kHostModShift);
             Type(kA, "A", kHostModShift);
         },
         []
         {
             EXPECT_EQ(String(), U"A");
             EXPECT_EQ(Edges(g_mac_keysDownEdge), (Keys{16, 65, 160}));
         }},
        {"backspace deletes; on an empty string DEL is stored",
         []
         {
             // The string grows to "a(", the first backspace cuts it to "a", and the repeated one
             // must leave it there. If repeats deleted too, the result would be empty.
             Type(kA, "a");
             Type(kE, "(");
             KeyDown(kBackspace);
             KeyDown(kBackspace, 0, true);
         },
         []
         { EXPECT_EQ(String(), U"a") << "only DEL deletes, '(' is a character; a repeat deletes nothing"; }},
        {"DEL on an empty string", [] { KeyDown(kBackspace); },
         []
         {
             EXPECT_EQ(String(), U"\x7f");
             EXPECT_EQ(g_mac_lastchar, 127u);
         }},
        {"é is stored, € is dropped and clears the last character",
         []
         {
             // The bytes are UTF-8: C3 A9 is U+00E9, or 233, which fits below 256, while E2 82 AC
             // is U+20AC, or 8364, which does not. Dropping the second must also clear the 233
             // left by the first.
             Type(kE, "\xc3\xa9");
             Type(kE, "\xe2\x82\xac");
         },
         []
         {
             EXPECT_EQ(String(), U"\u00e9");
             EXPECT_EQ(g_mac_lastchar, 0u);
         }},
        {"a dead key is held and types nothing; the next key types the composed character",
         []
         {
             // The press comes without any text of its own, yet still sets the down edge for code
             // 24. The accent arrives already combined in the text of the next key.
             KeyDown(kEquals);
             KeyUp(kEquals);
             Type(kE, "\xc3\xa9");
         },
         []
         {
             EXPECT_EQ(String(), U"\u00e9");
             EXPECT_EQ(Edges(g_mac_keysDownEdge), (Keys{24, 69}));
         }},
        {"a control character clears the last character and stores nothing",
         []
         {
             Type(kA, "a");
             // The last character goes from 97 to 0 here, while the "a" already in the string
             // stays.
             KeyDown(kReturn);
         },
         []
         {
             EXPECT_EQ(String(), U"a");
             EXPECT_EQ(g_mac_lastchar, 0u);
         }},
        {"an arrow key types nothing", [] { KeyDown(kLeftArrow); },
         []
         {
             EXPECT_EQ(Held(), Keys{37});
             EXPECT_EQ(String(), U"");
         }},
        {"a key without a position changes nothing, and its text is not typed",
         []
         {
             KeyDown(-1);
             // Text is judged by the key-down it follows, so ignoring the key means ignoring this
             // too.
             Text("=");
         },
         []
         {
             EXPECT_EQ(Held(), Keys{});
             EXPECT_EQ(String(), U"");
             EXPECT_EQ(g_mac_lastkey, 0);
         }},
        {"a key-up sets its up edge whether or not the key was down", [] { KeyUp(kA); },
         [] { EXPECT_EQ(Edges(g_mac_keysUpEdge), Keys{65}); }},
    };
    for (const Case& c : cases)
    {
        // Names the running case in each failure, since the checks inside the lambdas would not
        // tell which case called them.
        SCOPED_TRACE(c.name);
        Reset();
        c.input();
        Pump();
        c.check();
    }
}

TEST_F(ViewInput, TheKeymapAppliesToKeysAndFakeKeysNotToModifiers)
{
    // A becomes 66 throughout. The entry for 16 is there to be ignored: shift must still read as
    // 16 and 160, with no 20 in the list.
    IO_Keymap_Set(65, 66);
    IO_Keymap_Set(16, 20);
    KeyDown(kA);
    KeyDown(kLeftShift, kHostModShift);
    Pump();
    EXPECT_EQ(Held(), (Keys{16, 66, 160}));
    IO_Start_Step();
    EXPECT_TRUE(IO_Key_Down(66) && IO_Key_Pressed(66));

    Reset();
    // The keymap set above outlives Reset, so 65 still turns into 66. No Pump follows, because
    // fake keys write the edge tables directly.
    FakeKeyDown(65);
    FakeKeyUp(65);
    EXPECT_EQ(Edges(g_mac_keysDownEdge), Keys{66});
    EXPECT_EQ(Edges(g_mac_keysUpEdge), Keys{66});
    EXPECT_EQ(Held(), Keys{});
    EXPECT_EQ(g_mac_lastkey, 66);
    EXPECT_EQ(String(), U"") << "fake keys type nothing";

    // Outside the tables, before or after the keymap, a fake key changes nothing.
    Reset();
    // Key 70 is in range itself but maps to 300, past the end of the tables, so the range must
    // hold for the mapped code as well. The keys -1 and 256 are already outside before mapping.
    IO_Keymap_Set(70, 300);
    for (int32_t key : {-1, 256, 70})
    {
        FakeKeyDown(key);
        FakeKeyUp(key);
    }
    EXPECT_EQ(Edges(g_mac_keysDownEdge), Keys{});
    EXPECT_EQ(Edges(g_mac_keysUpEdge), Keys{});
    EXPECT_EQ(g_mac_lastkey, 0);
}

TEST_F(ViewInput, TheStringHoldsAtMost1024Characters)
{
    IO_String_Set(std::string(1024, 'x').c_str());
    Type(kA, "a");
    Pump();
    EXPECT_EQ(String().size(), 1024u);
    // Index 1024 belongs to the terminator. Storing one more character there would let String()
    // read on past the text.
    EXPECT_EQ(g_mac_IO_String[1024], 0u);
    EXPECT_EQ(g_mac_lastchar, 97u) << "the character was typed, only not stored";
    // A full string still accepts deletion: 1024 characters become 1023.
    KeyDown(kBackspace);
    Pump();
    EXPECT_EQ(String().size(), 1023u);
}

TEST_F(ViewInput, ButtonsWheelAndThePointerRecord)
{
    // A control-click is a right click, and its up clears the right bit even with control gone.
    KeyDown(kLeftControl, kHostModControl);
    // Control is queued before the button, so it is already down when button 1 arrives and the
    // press counts as right, 2 instead of 1.
    Press(1, 10, 20);
    Pump();
    EXPECT_EQ(g_DoMouseButton, 2);
    EXPECT_EQ(uint32_t(g_InputEvents[0].flags), 0x80000003u);
    EXPECT_EQ(g_InputEvents[0].x, 10);
    EXPECT_EQ(g_InputEvents[0].y, 20);
    // Nothing is queued, yet the pump still renews the record: the lowest bit goes and the rest
    // stays while the button is held.
    Pump();
    EXPECT_EQ(uint32_t(g_InputEvents[0].flags), 0x80000002u) << "the down is reported for one tick";
    // Control goes up before the button does. A release judged by the present modifiers would
    // clear the left bit and leave the right one stuck at 2.
    KeyUp(kLeftControl, 0);
    Release(1, 11, 21);
    Pump();
    EXPECT_EQ(g_DoMouseButton, 0);
    EXPECT_EQ(g_InputEvents[0].flags, 0);

    // Buttons: left 1, right 2, middle (and side buttons) 4.
    for (int32_t button : {1, 2, 3})
        Press(button);
    // The three presses add up in one mask: 1 + 2 + 4 = 7.
    Pump();
    EXPECT_EQ(g_DoMouseButton, 7);

    // Both wheel directions between two steps latch both flags.
    Wheel(1);
    Wheel(-2);
    // A wheel event without movement comes last and must not clear either flag.
    Wheel(0);
    Move(5, 6);
    Pump();
    EXPECT_EQ(g_MouseWheelUp, 1);
    EXPECT_EQ(g_MouseWheelDown, 1);
    EXPECT_EQ(g_MouseX, 5);
    EXPECT_EQ(g_MouseY, 6);
}

TEST_F(ViewInput, ThePointerIsScaledToTheDrawable)
{
    NullWindow& window = NullHost_Window();
    window.exists = true;
    window.width = 320;
    window.height = 240;
    Move(100, 50);
    Pump();
    EXPECT_EQ(g_MouseX, 100) << "the null host's drawable is its content";
    EXPECT_EQ(g_MouseY, 50);
    // Undoes the window set up above. The checks before it are non-fatal, so this line is reached
    // even when one of them fails.
    NullHost_Reset();
}

// Every position pair, reached from the key's USB usage (SDL's scancode) as the SDL backend
// reaches it; keys follow their place on the keyboard.
TEST_F(ViewInput, EveryKeyByItsUsage)
{
    struct Case
    {
        int32_t usage;
        // Ascending codes, as Held() returns them; an empty list means the key must leave nothing
        // held.
        Keys held;
    };
    std::vector<Case> cases;
    for (int32_t i = 0; i < 26; ++i)
        cases.push_back({0x04 + i, {65 + i}}); // letters
    // Zero is not part of this run: its usage 0x27 follows nine's 0x26, but its code 48 comes
    // before one's 49. It is listed separately below, as is keypad zero.
    for (int32_t i = 0; i < 9; ++i)
        cases.push_back({0x1E + i, {49 + i}}); // digits 1-9
    // The run stops at F10, usage 0x43 and code 121. F11 and F12 do not continue it: they give 128
    // and 129.
    for (int32_t i = 0; i < 10; ++i)
        cases.push_back({0x3A + i, {112 + i}}); // F1-F10
    for (int32_t i = 0; i < 9; ++i)
        cases.push_back({0x59 + i, {97 + i}}); // keypad 1-9
    // Several usages may share a code, such as 0x2D and 0x56, which both give 109. The GUI keys
    // have a code for each side but no group code. The last two entries, -1 and 0x200, are outside
    // the usages that have a position.
    const Case others[] = {
        {0x27, {48}},
        {0x28, {13}},
        {0x29, {27}},
        {0x2A, {8}},
        {0x2B, {9}},
        {0x2C, {32}},
        {0x2D, {109}},
        {0x2E, {24}},
        {0x2F, {219}},
        {0x30, {221}},
        {0x31, {220}},
        {0x32, {220}},
        {0x33, {186}},
        {0x34, {222}},
        {0x35, {50}},
        {0x36, {188}},
        {0x37, {190}},
        {0x38, {191}},
        {0x44, {128}},
        {0x45, {129}},
        {0x49, {45}},
        {0x4A, {36}},
        {0x4B, {33}},
        {0x4C, {46}},
        {0x4D, {35}},
        {0x4E, {34}},
        {0x4F, {39}},
        {0x50, {37}},
        {0x51, {40}},
        {0x52, {38}},
        {0x54, {111}},
        {0x55, {106}},
        {0x56, {109}},
        {0x57, {107}},
        {0x58, {13}},
        {0x62, {96}},
        {0x63, {110}},
        {0x64, {10}},
        // modifiers, each with its group when its flag is set
        {0xE1, {16, 160}},
        {0xE5, {16, 161}},
        {0xE0, {17, 162}},
        {0xE4, {17, 163}},
        {0xE2, {18, 164}},
        {0xE6, {18, 165}},
        {0xE3, {92}},
        {0xE7, {91}},
        // no position: caps and num lock, F13, print screen, scroll lock, pause, menu, keypad '='
        {0x39, {}},
        {0x53, {}},
        {0x68, {}},
        {0x46, {}},
        {0x47, {}},
        {0x48, {}},
        {0x65, {}},
        {0x67, {}},
        {0x80, {}},
        {-1, {}},
        {0x200, {}}};
    cases.insert(cases.end(), std::begin(others), std::end(others));
    for (const Case& c : cases)
    {
        // No key is ever released in this loop, so without a reset each case would still hold the
        // keys of those before it.
        Reset();
        const int32_t position = Host_KeyPosition(c.usage);
        // Usages 0xE0-0xE7: control, shift, alt, GUI, left then right.
        const uint32_t flags[] = {kHostModControl, kHostModShift, kHostModAlt, kHostModGui};
        // The low two bits pick the flag for either side: 0xE1 and 0xE5 both give 1, which is
        // shift. The range test keeps other usages from picking one, such as 0x27, whose low bits
        // would give GUI.
        KeyDown(position, c.usage >= 0xE0 && c.usage <= 0xE7 ? flags[c.usage & 3] : 0);
        Pump();
        EXPECT_EQ(Held(), c.held) << "usage 0x" << std::hex << c.usage;
    }
}
} // namespace
