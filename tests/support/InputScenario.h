#pragma once
// The input game's compiled rows, shared by the in-process recording test and the runner's twin
// that plays the recording back: the player moves with the arrow keys and jumps when clicked,
// every input event it gets is reported as a line, and every tenth frame a line carries a hash of
// the world (the player's place, the typed string, the last key and the pointer). The game ends
// itself after kFrames frames. The data file is the test's (tests/Files/Run/Loop).
#include <cstdio>
#include <functional>
#include <string>

#include "Files/Instance/Instance_Class.h"
#include "Files/IO/IO_State.h"
#include "Linux_Runner/Host/Host.h"
#include "Files/Run/Run_Main.h"
#include "Platform/CRC.h"
#include "support/TraceCodeTable.h"

namespace InputScenario
{
// Compiled rows.
enum Row : int32_t
{
    kReport,    // any input event of the player: reported
    kLeft,      // keyboard left arrow: 2 to the left
    kRight,     // keyboard right arrow: 2 to the right
    kClicked,   // left pressed on the player: 8 down
    kEachFrame, // step event of the controller: the hash lines and the end
};
constexpr int32_t kPlayerId = 100001, kControllerId = 100002;
constexpr int64_t kFrames = 40;

inline uint32_t WorldHash()
{
    uint32_t hash = 0xFFFFFFFFu;
    if (CInstance* player = CInstance::Find(kPlayerId))
    {
        hash = CalcCRC(&player->m_x, int(sizeof player->m_x), hash);
        hash = CalcCRC(&player->m_y, int(sizeof player->m_y), hash);
    }
    hash = CalcCRC(IO_String_Get(), hash);
    for (int32_t value : {IO_Key_Last_Get(), g_MousePosX[0], g_MousePosY[0]})
        hash = CalcCRC(&value, int(sizeof value), hash);
    return hash;
}

// Binds the rows; each line goes to `report`.
inline void Install(std::function<void(const std::string&)> report)
{
    static std::function<void(const std::string&)> s_report;
    s_report = std::move(report);
    auto reported = [](CInstance* self)
    {
        char line[96];
        std::snprintf(line, sizeof line, "%lld %d %d %d", static_cast<long long>(g_GlobalGameFrame),
                      self->m_ID, Current_Event_Type, Current_Event_Number);
        s_report(line);
    };
    g_traceBodies[kReport] = [=](CInstance* self, CInstance*) { reported(self); };
    g_traceBodies[kLeft] = [=](CInstance* self, CInstance*)
    {
        reported(self);
        self->SetPosition(self->m_x - 2, self->m_y);
    };
    g_traceBodies[kRight] = [=](CInstance* self, CInstance*)
    {
        reported(self);
        self->SetPosition(self->m_x + 2, self->m_y);
    };
    g_traceBodies[kClicked] = [=](CInstance* self, CInstance*)
    {
        reported(self);
        self->SetPosition(self->m_x, self->m_y + 8);
    };
    g_traceBodies[kEachFrame] = [](CInstance*, CInstance*)
    {
        if (g_GlobalGameFrame % 10 == 0)
        {
            char line[64];
            std::snprintf(line, sizeof line, "hash %lld %08x", static_cast<long long>(g_GlobalGameFrame),
                          WorldHash());
            s_report(line);
        }
        if (g_GlobalGameFrame >= kFrames) New_Room = ROOM_END_GAME;
    };
}
// A run of input covering the window's handlers (typing with a repeat, both shifts released one
// after the other, a control-click still held after control is let go, buttons, the wheel both ways, a
// character stored and one dropped, F12, a key without position), handed to `post`.
inline void PostTableInput(void (*post)(const HostInput&))
{
    auto key = [&](HostInputKind kind, int32_t position, uint32_t modifiers = 0, bool repeat = false)
    {
        HostInput input;
        input.kind = kind;
        input.key = position;
        input.modifiers = modifiers;
        input.repeat = repeat;
        post(input);
    };
    auto text = [&](const char* utf8)
    {
        HostInput input;
        input.kind = HostInputKind::Text;
        std::snprintf(input.text, sizeof input.text, "%s", utf8);
        post(input);
    };
    auto pointer = [&](HostInputKind kind, int32_t x, int32_t y, int32_t button = 0, int32_t wheel = 0)
    {
        HostInput input;
        input.kind = kind;
        input.x = x;
        input.y = y;
        input.button = button;
        input.wheel = wheel;
        post(input);
    };
    using K = HostInputKind;
    key(K::KeyDown, 0);
    text("a");
    key(K::KeyDown, 0, 0, true);
    text("a");
    key(K::KeyUp, 0);
    key(K::KeyDown, 56, kHostModShift);
    key(K::KeyDown, 60, kHostModShift);
    key(K::KeyUp, 56, kHostModShift);
    key(K::KeyUp, 60, 0);
    key(K::KeyDown, 59, kHostModControl);
    pointer(K::ButtonDown, 10, 20, 1);
    key(K::KeyUp, 59, 0);
    pointer(K::ButtonDown, 30, 40, 3);
    pointer(K::Wheel, 0, 0, 0, 1);
    pointer(K::Wheel, 0, 0, 0, -1);
    key(K::KeyDown, 14);
    text("\xc3\xa9");
    key(K::KeyUp, 14);
    key(K::KeyDown, 14);
    text("\xe2\x82\xac");
    key(K::KeyDown, 111);
    key(K::KeyDown, -1);
    pointer(K::Motion, 50, 60);
}

// The engine input state as one line per table.
inline std::string DescribeInput()
{
    std::string out;
    auto list = [&](const char* name, const uint8_t* table, int32_t count)
    {
        out += name;
        for (int32_t i = 0; i < count; ++i)
            if (table[i]) out += " " + std::to_string(i);
        out += "\n";
    };
    list("held", IO_KeyDown, 256);
    list("pressed", IO_KeyPressed, 256);
    list("released", IO_KeyReleased, 256);
    list("buttons held", IO_ButtonDown, 3);
    list("buttons pressed", IO_ButtonPressed, 3);
    list("buttons released", IO_ButtonReleased, 3);
    out += "string";
    for (const uint32_t* at = IO_InputString; *at; ++at)
        out += " " + std::to_string(*at);
    out += "\nlast char " + std::to_string(IO_LastChar) + " key " + std::to_string(IO_LastKey) + " current " +
           std::to_string(IO_CurrentKey) + " button " + std::to_string(IO_CurrentButton[0]) + " wheel " +
           std::to_string(IO_WheelUp[0]) + std::to_string(IO_WheelDown[0]) + " pointer " +
           std::to_string(g_MousePosX[0]) + " " + std::to_string(g_MousePosY[0]) + "\n";
    return out;
}
} // namespace InputScenario
