// The game scenario: the real game (the game's code table) in the real shell, on a test clock
// whose waits pass at once, driven and read by the control file named in QX_TWIN_CONTROL
// (support/GameControl.h). The shell's ticks are the twin's own loop, so the control file's
// lines run between steps.
#include <epoxy/gl.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Exception.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/IO/LoadSave.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Runner.h"
#include "Files/Support/Timing.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/Shell.h"
#include "support/GameControl.h"
#include "support/GameProbe.h"
#include "twin/TwinScenarios.h"

// Named, not anonymous: the twin's sources share unity batches.
namespace twin_game
{
// The time of day the test clock starts at (2025-06-01 12:00 UTC), so dates and seeds are the
// same in every run.
constexpr int64_t kTimeOfDay = 1748779200LL * 1000000;

TimingTestClock s_clock;
ControlFile s_control;
// The frame whose picture the shots of that frame read, and the instance the last create made.
int s_drawing = 0;
int32_t s_lastCreated = -1;
// The wall time of the last shell tick (its step, draw and present), in µs.
int64_t s_tickMicroseconds = 0;
void (*s_shellDraw)() = nullptr;

std::string ReadText(const char* path)
{
    std::ifstream file(path ? path : "", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The folder (QX_TWIN_WRITES) that keeps a copy of every file the game writes whole, taken once
// it is renamed into place, as "<n> <name>" (n from 0 in the order written): a scenario reads
// every version a run wrote, not only the last. Empty: no copies.
std::string s_writesFolder;
int s_writesKept = 0;

// SIGKILL at the stage a killwrite line names, in the first write of its file.
void KillAtStage(const char* path, LoadSaveWriteStage stage)
{
    for (const KillWrite& kill : s_control.killWrites)
        if (kill.stage == stage && path == LoadSave::SaveFolder() + "/" + kill.file) raise(SIGKILL);
}

// Each write's copy once it is in place, then the killwrite lines.
void OnWriteStage(const char* path, LoadSaveWriteStage stage)
{
    if (!path) return;
    if (stage == LoadSaveWriteStage::Renamed && !s_writesFolder.empty())
    {
        const std::string name =
            std::to_string(s_writesKept++) + " " + std::filesystem::path(path).filename().string();
        std::ofstream(s_writesFolder + "/" + name, std::ios::binary) << ReadText(path);
    }
    KillAtStage(path, stage);
}

// The window's picture as this frame drew it, top row first, opaque.
void Shoot(const std::string& name)
{
    int32_t width = 0, height = 0;
    Host_GetDrawableSize(&width, &height);
    if (width <= 0 || height <= 0) return;
    Graphics::Flush();
    GL_ForgetState();
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<uint8_t> pixels(rows.size());
    const size_t stride = size_t(width) * 4;
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(rows.data() + size_t(height - 1 - y) * stride, stride,
                    pixels.data() + size_t(y) * stride);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    if (!WritePNG32(name.c_str(), pixels.data(), width, height))
        Twin_Print("error %d shot %s: not written", s_drawing, name.c_str());
}

// Whether a shot line reads the picture of `frame`.
bool Shot(int frame)
{
    for (const ControlLine& line : s_control.lines)
        if (line.kind == ControlKind::Shot && line.frame == frame) return true;
    return false;
}

// The frame's last drawing before it is presented: the shell's own, then the shots.
void DrawAndShoot()
{
    s_shellDraw();
    for (const ControlLine& line : s_control.lines)
        if (line.kind == ControlKind::Shot && line.frame == s_drawing) Shoot(line.name);
}

QXRValue ValueOf(const ControlValue& value)
{
    QXRValue out(value.number);
    if (value.isText) out = value.text.c_str();
    return out;
}

// The first instance of the object (by id), null for none; `why` says which is missing.
CInstance* FirstOf(const std::string& object, std::string& why)
{
    const int32_t index = GameProbe::ObjectIndex(object);
    if (index < 0)
    {
        why = "no object " + object;
        return nullptr;
    }
    const std::vector<CInstance*> instances = GameProbe::Instances(index);
    if (instances.empty()) why = "no instance of " + object;
    return instances.empty() ? nullptr : instances.front();
}

double Coordinate(const ControlCoordinate& at, bool isX, std::string& why)
{
    if (!at.fromPlayer) return at.offset;
    CInstance* player = FirstOf("oPlayer", why);
    if (!player) return 0;
    return (isX ? player->m_x : player->m_y) + at.offset;
}

void Probe(const ControlLine& line, const std::string& value)
{
    Twin_Print("probe %d %s %s", line.frame, line.what.c_str(), value.c_str());
}

// Carries out one line; "" when done, else why not.
std::string Carry(const ControlLine& line)
{
    std::string why;
    switch (line.kind)
    {
    case ControlKind::Set:
        GameProbe::SetGlobal(line.name, ValueOf(line.value));
        break;
    case ControlKind::SetVar:
    {
        if (line.object == "last" && s_lastCreated < 0) return "no create line ran before";
        CInstance* target =
            line.object == "last" ? CInstance::Find(s_lastCreated) : FirstOf(line.object, why);
        if (!target) return why.empty() ? "instance " + std::to_string(s_lastCreated) + " is gone" : why;
        GameProbe::SetVar(target, line.name, ValueOf(line.value));
        break;
    }
    case ControlKind::Create:
    {
        const int32_t object = GameProbe::ObjectIndex(line.object);
        if (object < 0) return "no object " + line.object;
        const double x = Coordinate(line.x, true, why);
        const double y = Coordinate(line.y, false, why);
        if (!why.empty()) return why;
        s_lastCreated = GameProbe::Create(x, y, line.layer, object);
        break;
    }
    case ControlKind::Grid:
    {
        const QXRValue grid =
            GameProbe::CallBuiltin("ds_grid_create", {QXRValue(double(line.a)), QXRValue(double(line.b))});
        GameProbe::SetGlobal(line.name, grid);
        break;
    }
    case ControlKind::Cell:
        GameProbe::CallBuiltin("ds_grid_set", {GameProbe::Global(line.name), QXRValue(double(line.a)),
                                               QXRValue(double(line.b)), ValueOf(line.value)});
        break;
    case ControlKind::Time:
        s_clock.now = line.a;
        break;
    case ControlKind::ProbeGlobal:
        Probe(line, GameProbe::Text(GameProbe::Global(line.name)));
        break;
    case ControlKind::ProbeVar:
    {
        if (GameProbe::ObjectIndex(line.object) < 0) return "no object " + line.object;
        CInstance* instance = FirstOf(line.object, why);
        Probe(line, instance ? GameProbe::Text(GameProbe::Var(instance, line.name)) : "none");
        break;
    }
    case ControlKind::ProbeCount:
    {
        const int32_t object = GameProbe::ObjectIndex(line.object);
        if (object < 0) return "no object " + line.object;
        Probe(line, std::to_string(GameProbe::Instances(object).size()));
        break;
    }
    case ControlKind::ProbeActive:
    {
        const int32_t object = GameProbe::ObjectIndex(line.object);
        if (object < 0) return "no object " + line.object;
        size_t active = 0;
        for (CInstance* instance : GameProbe::Instances(object))
            active += !instance->Deactivated();
        Probe(line, std::to_string(active));
        break;
    }
    case ControlKind::ProbeCell:
        Probe(line, GameProbe::Text(GameProbe::CallBuiltin(
                        "ds_grid_get",
                        {GameProbe::Global(line.name), QXRValue(double(line.a)), QXRValue(double(line.b))})));
        break;
    case ControlKind::ProbeEach:
    {
        const int32_t object = GameProbe::ObjectIndex(line.object);
        if (object < 0) return "no object " + line.object;
        for (CInstance* instance : GameProbe::Instances(object))
        {
            const QXRValue value = GameProbe::Var(instance, line.name);
            Twin_Print("probe %d %s %d %s %s %s", line.frame, line.what.c_str(), instance->m_ID,
                       GameProbe::Text(QXRValue(double(instance->m_x))).c_str(),
                       GameProbe::Text(QXRValue(double(instance->m_y))).c_str(),
                       GameProbe::Text(value).c_str());
        }
        break;
    }
    case ControlKind::Hash:
    {
        char hash[16];
        std::snprintf(hash, sizeof hash, "%08x", GameProbe::WorldHash());
        Twin_Print("probe %d hash %s", line.frame, hash);
        break;
    }
    case ControlKind::Shot:
    case ControlKind::End:
        break;
    }
    return "";
}

// Resident memory in kB (0 when it cannot be read).
long ResidentKilobytes()
{
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// "stats <frame> <active> <deactivated> <resident kB> <µs of the last tick>".
void PrintStats(int frame)
{
    const int32_t active = Run_Room ? Run_Room->m_Active.m_Count : 0;
    const int32_t deactivated = Run_Room ? Run_Room->m_Deactive.m_Count : 0;
    Twin_Print("stats %d %d %d %ld %lld", frame, active, deactivated, ResidentKilobytes(),
               static_cast<long long>(s_tickMicroseconds));
}

// Everything the control file asks at `frame`: the room change after the first step, the lines,
// the stats, and last the end (as closing the window: the game-end events run).
void RunFrame(int frame)
{
    if (frame == 1 && s_control.room >= 0 && !GameProbe::GotoRoom(s_control.room))
        Twin_Print("error 1 room %d: no such room", s_control.room);
    for (const ControlLine& line : s_control.lines)
    {
        if (line.frame != frame) continue;
        std::string why;
        try
        {
            why = Carry(line);
        }
        catch (const QXKSCException& exception)
        {
            why = exception.Message() ? exception.Message() : "a runtime error";
        }
        if (!why.empty()) Twin_Print("error %d %s: %s", frame, line.text.c_str(), why.c_str());
    }
    if (s_control.statsEvery > 0 && frame > 0 && frame % s_control.statsEvery == 0) PrintStats(frame);
    if (frame == s_control.end && windowShouldClose()) windowWillClose();
}

int Run(int argc, char** argv, InitLLVMRoutine code)
{
    const char* path = std::getenv("QX_TWIN_CONTROL");
    std::string fault;
    if (!Control_Read(ReadText(path), s_control, fault))
    {
        Twin_Print("control %s: %s", path ? path : "(QX_TWIN_CONTROL not set)", fault.c_str());
        return 2;
    }
    s_clock.timeOfDay = kTimeOfDay;
    Timing_SetTestClock(&s_clock);
    g_CompiledCodeHooks.initLLVM = code;
    if (const char* writes = std::getenv("QX_TWIN_WRITES")) s_writesFolder = writes;
    if (!s_control.killWrites.empty() || !s_writesFolder.empty()) g_LoadSaveHooks.writeStage = OnWriteStage;
    // Only the frames a shot reads are rasterized: every other frame makes all its GL calls but
    // writes no pixel, which under the software rasterizer halves a scenario's time. Nothing the
    // game does reads pixels back, and every frame draws its picture whole.
    GL_SetPixelsOff(true);
    int status = 0;
    if (!Shell_Launch(argc, argv, &status)) return status;
    s_shellDraw = g_DialogPanelHooks.draw;
    g_DialogPanelHooks.draw = DrawAndShoot;
    int done = -1;
    for (;;)
    {
        const auto tickStart = std::chrono::steady_clock::now();
        if (!Shell_Tick()) break;
        s_tickMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - tickStart)
                                 .count();
        if (macRunnerDelegate->engineState != EngineState_GameRunning) continue;
        const int frame = Shell_Frames();
        s_drawing = frame + 1;
        GL_SetPixelsOff(!Shot(s_drawing));
        if (frame == done) continue;
        done = frame;
        RunFrame(frame);
    }
    // The last frame is reported too: where the game stopped, also when it ended itself.
    if (s_control.statsEvery > 0 && done > 0 && done % s_control.statsEvery != 0) PrintStats(done);
    return Shell_Finish();
}
} // namespace twin_game

int Twin_Game(int argc, char** argv, InitLLVMRoutine code)
{
    return twin_game::Run(argc, argv, code);
}
