// A frame of the game's generated world (the full data file, the fixed clock's seed, the game
// started as the title starts it): the step and the drawing of each frame timed apart, first with
// the player standing at the house for 600 frames, then carried at walking speed for 600 frames
// through the densest forest of the world. For each: the median and 99th percentile of the step
// and of the drawing, the instances in the room, active and drawn (visible and in the view), the
// step's cost per active instance, and (step + draw) as a share of a 60 Hz frame (16.7 ms). The
// drawing runs once on the shared EGL context (llvmpipe, glFinish at the end of each frame) and
// once on the null renderer, in a child process started first, so that the runtime's share of a
// draw shows apart from the rasteriser's. The main thread's CPU time of both is printed too, as
// the wall times of a shared machine carry the other load, with the CPU means (the culling runs
// every third step only). The frame has no window, so the window's present (the buffer swap the
// runner does after the drawing) is not in any figure; the output says so. "--null" runs the null
// renderer alone.
#include "bench/support/GameBench.h"

#include <epoxy/gl.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Run/Run_Hooks.h"
#include "Files/Run/Run_Room.h"
#include "tests/support/GLContext.h"

namespace
{
constexpr int kFrames = 600;
constexpr double kWalkSpeed = 1.25; // the player's walking speed, pixels a step
constexpr double kFrameMicroseconds = 1e6 / 60;
constexpr int kForestCell = 512; // the grid the densest forest is looked for on

// The figures go here; the game's own output (start-up lines, debug messages) goes nowhere.
FILE* g_report = stdout;

using Clock = std::chrono::steady_clock;
double MicrosecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}
// The main thread's CPU time in µs: what other load on a shared machine disturbs much less than
// the wall time (the rasteriser's own threads are not in it).
double ThreadMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

struct Rect
{
    double x, y, w, h;
};
Rect CameraView()
{
    const QXRValue camera = GameCall("view_get_camera", {QXRValue(0.0)});
    return {GameCall("camera_get_view_x", {camera}).val, GameCall("camera_get_view_y", {camera}).val,
            GameCall("camera_get_view_width", {camera}).val,
            GameCall("camera_get_view_height", {camera}).val};
}

// Active, visible instances whose box meets the camera's view.
size_t DrawnInstances()
{
    const Rect view = CameraView();
    size_t drawn = 0;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
    {
        if (!(instance->m_InstFlags & INSTANCE_VISIBLE)) continue;
        if (instance->m_InstFlags & INSTANCE_BBOX_DIRTY) instance->Compute_BoundingBox(true);
        const tagQXRECT& box = instance->m_bbox;
        drawn += box.right >= view.x && box.left <= view.x + view.w && box.bottom >= view.y &&
                 box.top <= view.y + view.h;
    }
    return drawn;
}

struct Phase
{
    std::vector<double> step, draw, stepCpu, drawCpu;
    double room = 0, active = 0, drawn = 0; // means over the frames
};

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(std::lround(share * double(values.size() - 1))))];
}

// One frame: the step (the frame loop without its drawing), then the drawing of the room as the
// step draws it, finished on the context.
void Frame(Phase& phase, bool gl)
{
    Draw_Automatic = false;
    auto start = Clock::now();
    double cpu = ThreadMicroseconds();
    Mac_Process();
    phase.step.push_back(MicrosecondsSince(start));
    phase.stepCpu.push_back(ThreadMicroseconds() - cpu);
    Draw_Automatic = true;
    start = Clock::now();
    cpu = ThreadMicroseconds();
    GR_D3D_Start_Frame();
    Draw_Room();
    GR_D3D_Finish_Frame(true);
    if (gl) glFinish();
    phase.draw.push_back(MicrosecondsSince(start));
    phase.drawCpu.push_back(ThreadMicroseconds() - cpu);
    phase.room += double(RoomInstances()) / kFrames;
    phase.active += double(Run_Room->m_Active.m_Count) / kFrames;
    phase.drawn += double(DrawnInstances()) / kFrames;
}

// The centre of the grid cell holding the most grown trees.
std::pair<double, double> DensestForest()
{
    std::vector<int> counts(size_t(Run_Room->m_width / kForestCell + 1) *
                            size_t(Run_Room->m_height / kForestCell + 1));
    const int columns = Run_Room->m_width / kForestCell + 1;
    size_t best = 0;
    for (RoomInstanceList* list : {&Run_Room->m_Active, &Run_Room->m_Deactive})
        for (CInstance* instance = list->m_pFirst; instance; instance = instance->m_pNext)
        {
            if (instance->m_ObjectIndex != oGrownTree) continue;
            const size_t cell =
                size_t(int(instance->m_y) / kForestCell * columns + int(instance->m_x) / kForestCell);
            if (cell < counts.size() && ++counts[cell] > counts[best]) best = cell;
        }
    return {(double(best % size_t(columns)) + 0.5) * kForestCell,
            (double(best / size_t(columns)) + 0.5) * kForestCell};
}

double Mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return values.empty() ? 0 : sum / double(values.size());
}

void Print(const char* name, const Phase& phase)
{
    const double step = Percentile(phase.step, 0.5), draw = Percentile(phase.draw, 0.5);
    std::fprintf(g_report, "%-22s step %7.0f us (p99 %7.0f)  draw %7.0f us (p99 %7.0f)\n", name, step,
                 Percentile(phase.step, 0.99), draw, Percentile(phase.draw, 0.99));
    std::fprintf(g_report,
                 "%-22s instances %6.0f in the room, %5.0f active, %5.0f drawn; %5.2f us a step per active "
                 "instance; (step + draw, no present) %5.1f %% of 16.7 ms\n",
                 "", phase.room, phase.active, phase.drawn, step / phase.active,
                 (step + draw) / kFrameMicroseconds * 100);
    std::fprintf(g_report, "%-22s main thread's CPU: step %7.0f us, draw %7.0f us (medians)\n", "",
                 Percentile(phase.stepCpu, 0.5), Percentile(phase.drawCpu, 0.5));
    // The culling runs every third step, so the median step is one without it: the means carry
    // the whole cost.
    std::fprintf(g_report, "%-22s main thread's CPU: step %7.0f us, draw %7.0f us (means)\n", "",
                 Mean(phase.stepCpu), Mean(phase.drawCpu));
}

// The game on the renderer of this process: the world made, the player at the house, then in
// the forest.
int Measure(bool gl)
{
    if (gl)
    {
        std::string error;
        const bool opened = GLContext_Open(&error);
        if (!opened)
        {
            std::fprintf(stderr, "bench_GameFrame: no EGL context: %s\n", error.c_str());
            return 1;
        }
    }
    Run_InstallHooks();
    if (!StartGameInWorldRoom(gl ? "bench_GameFrame" : "bench_GameFrame_null", QX_FULL_GAME))
    {
        std::fprintf(stderr, "bench_GameFrame: the game did not reach the world room\n");
        return 1;
    }
    if (!WaitForGeneratedWorld())
    {
        std::fprintf(stderr, "bench_GameFrame: the generated world did not finish loading\n");
        return 1;
    }
    CInstance* player = FirstActive(oPlayer);
    if (!player)
    {
        std::fprintf(stderr, "bench_GameFrame: no player\n");
        return 1;
    }
    const char* renderer = gl ? "EGL (llvmpipe)" : "null renderer";
    Phase house;
    for (int i = 0; i < kFrames; ++i)
        Frame(house, gl);
    // The walk: from the west edge of the densest forest cell eastwards, at walking speed.
    auto [x, y] = DensestForest();
    x -= kWalkSpeed * kFrames / 2;
    Phase forest;
    for (int i = 0; i < kFrames; ++i)
    {
        player->m_x = float(x + kWalkSpeed * i);
        player->m_y = float(y);
        Frame(forest, gl);
    }
    std::fprintf(g_report,
                 "\nthe game's frame, drawn on the %s: the step and the drawing%s; without the window's "
                 "present (no window here), which a running game adds to every frame\n",
                 renderer, gl ? " up to glFinish" : "");
    Print("at the house", house);
    Print("through dense forest", forest);
    std::fflush(g_report);
    Run_Running = false;
    Mac_End();
    return 0;
}
} // namespace

// "--null": the null renderer's run only.
int main(int argc, char** argv)
{
    const bool nullOnly = argc > 1 && std::string(argv[1]) == "--null";
    std::fflush(stdout);
    g_report = fdopen(dup(STDOUT_FILENO), "w");
    const int nowhere = open("/dev/null", O_WRONLY);
    if (!g_report || nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0) return 1;
    const pid_t child = fork();
    if (child == 0)
    {
        const int status = Measure(false);
        RemoveGameSaveFolder();
        _exit(status);
    }
    int status = 1;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "bench_GameFrame: the null renderer's run failed\n");
    return nullOnly ? 0 : Measure(true);
}
