// Cameras and views on the renderer's null backend (the device open without a GL context):
// - 8 views following 8 moving instances (border 64, speed 4): each camera's CameraUpdate and
//   ApplyMatrices, against the same following written inline with one affine transform per view;
// - 1,000 script cameras looked up by id through the manager, in a scattered order, against
//   reads of a plain slot array;
// - 10,000 reads of mouse_x through 8 camera views in a grid of ports (the pointer over each in
//   turn), against one affine transform per read.
// Prints each ratio. Cameras rebuild two matrices and two inverses when they move, so following
// costs tens of times the bare arithmetic; a lookup by id should stay within a few slot reads,
// and a mouse read within tens of transforms (it tries up to 8 views).
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/BenchWorld.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_State.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_Views.h"

namespace
{
constexpr int32_t kViews = 8;
constexpr int32_t kScriptCameras = 1000;
constexpr int32_t kMouseReads = 10000;
SLLVMVars g_vars{};
CInstance* g_targets[kViews];
CCamera* g_following[kViews];

void SetUpWorld()
{
    BenchWorld_Start(&g_vars);
    g_isTarn = true;
    Object_Init();
    Object_AddType(new CObjectVT(0));
    g_ObjectNumber = 1;
    GR_D3D_Init(nullptr, 640, 480, 0);
    Graphics_SetDeviceSize(640, 480);
    g_ApplicationWidth = 640;
    g_ApplicationHeight = 480;
    Run_Room = new CRoom();
    Run_Room->m_width = 8000;
    Run_Room->m_height = 6000;
    Run_Room->m_enableViews = true;
    for (int32_t v = 0; v < kViews; ++v)
    {
        g_targets[v] = new CInstance(float(400 + 100 * v), 300, 100001 + v, 0, false);
        CInstance::ms_ID2Instance->Insert(uint32_t(100001 + v), g_targets[v]);
        CCamera* camera = g_CM.CreateCamera();
        camera->m_viewWidth = 320;
        camera->m_viewHeight = 240;
        camera->m_borderX = camera->m_borderY = 64;
        camera->m_speedX = camera->m_speedY = 4;
        camera->m_targetInstance = 100001 + v;
        camera->BuildView();
        g_following[v] = camera;
        // Views in a 4 × 2 grid of 160 × 240 ports.
        CViewVT& view = *Run_Room->m_pViews[v];
        view.visible = true;
        view.xport = 160 * (v % 4);
        view.yport = 240 * (v / 4);
        view.wport = 160;
        view.hport = 240;
        view.cameraID = camera->GetID();
    }
    UpdateViews();
}

// Moves the targets on (3 a step to the right, wrapping inside the room).
void MoveTargets()
{
    for (CInstance* target : g_targets)
        target->m_x = std::fmod(target->m_x + 3, 7000.0f);
}

void Following(benchmark::State& state)
{
    for (auto _ : state)
    {
        MoveTargets();
        for (CCamera* camera : g_following)
        {
            camera->CameraUpdate();
            camera->ApplyMatrices();
        }
    }
}

// The following rule inline on plain numbers, and the view's translation as its only matrix.
struct PlainView
{
    float x = 0, y = 0;
    qxMatrix translation{};
};
PlainView g_plain[kViews];

void Baseline_InlineFollowing(benchmark::State& state)
{
    for (auto _ : state)
    {
        MoveTargets();
        for (int32_t v = 0; v < kViews; ++v)
        {
            PlainView& view = g_plain[v];
            const float ix = std::floor(g_targets[v]->m_x), iy = std::floor(g_targets[v]->m_y);
            float nx = view.x, ny = view.y;
            if (ix - 64 < view.x) nx = ix - 64;
            if (ix + 64 > view.x + 320) nx = ix + 64 - 320;
            if (iy - 64 < view.y) ny = iy - 64;
            if (iy + 64 > view.y + 240) ny = iy + 64 - 240;
            view.x += std::fmax(-4.0f, std::fmin(4.0f, std::fmax(nx, 0.0f) - view.x));
            view.y += std::fmax(-4.0f, std::fmin(4.0f, std::fmax(ny, 0.0f) - view.y));
            view.translation.m[12] = -(view.x + 160);
            view.translation.m[13] = -(view.y + 120);
            benchmark::DoNotOptimize(view.translation);
        }
    }
}

int32_t ScatteredId(int32_t i)
{
    return (i * 389) % kScriptCameras;
}

void Lookups(benchmark::State& state)
{
    g_CM.Clean();
    for (int32_t i = 0; i < kScriptCameras; ++i)
        g_CM.CreateCamera();
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (int32_t i = 0; i < kScriptCameras; ++i)
            sum += reinterpret_cast<uintptr_t>(g_CM.GetCamera(ScatteredId(i)));
        benchmark::DoNotOptimize(sum);
    }
}

void Baseline_SlotReads(benchmark::State& state)
{
    std::vector<CCamera*> slots(kScriptCameras);
    for (int32_t i = 0; i < kScriptCameras; ++i)
        slots[size_t(i)] = reinterpret_cast<CCamera*>(uintptr_t(i + 1) * 64);
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (int32_t i = 0; i < kScriptCameras; ++i)
            sum += reinterpret_cast<uintptr_t>(slots[size_t(ScatteredId(i))]);
        benchmark::DoNotOptimize(sum);
    }
}

void MouseReads(benchmark::State& state)
{
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int32_t i = 0; i < kMouseReads; ++i)
        {
            g_MousePosX[0] = (i * 7) % 640;
            g_MousePosY[0] = (i * 13) % 480;
            sum += GR_Window_Views_Mouse_Get_X(0);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void Baseline_AffineTransform(benchmark::State& state)
{
    const float m[6] = {2.0f, 0.1f, 0.1f, 2.0f, 100.0f, 50.0f};
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int32_t i = 0; i < kMouseReads; ++i)
        {
            const float x = float((i * 7) % 640), y = float((i * 13) % 480);
            benchmark::DoNotOptimize(m);
            sum += int32_t(m[0] * x + m[2] * y + m[4]);
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(Baseline_InlineFollowing)->Unit(benchmark::kNanosecond);
BENCHMARK(Following)->Unit(benchmark::kNanosecond);
BENCHMARK(Baseline_AffineTransform)->Unit(benchmark::kMicrosecond);
BENCHMARK(MouseReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_SlotReads)->Unit(benchmark::kNanosecond);
BENCHMARK(Lookups)->Unit(benchmark::kNanosecond);
} // namespace

int main(int argc, char** argv)
{
    SetUpWorld();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\n8 following views (update and apply)   %.1f x inline following with one transform\n",
                reporter.Ratio("Following", "Baseline_InlineFollowing"));
    std::printf("10,000 mouse_x reads through 8 views     %.1f x one affine transform each\n",
                reporter.Ratio("MouseReads", "Baseline_AffineTransform"));
    std::printf("1,000 script cameras looked up by id     %.1f x plain slot reads\n",
                reporter.Ratio("Lookups", "Baseline_SlotReads"));
    return 0;
}
