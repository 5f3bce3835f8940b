// How many moving 32 × 32 sprites one 16.7 ms frame holds on the EGL context's software
// rasteriser, drawing into a 1280 × 720 render target with the default 2-D state. The sprite has a
// transparent margin; N sprites start from a fixed seed (x over the width, y over the top half)
// and each frame move by their speed, fall by 0.5 a frame and bounce off the sides and the floor
// (losing 15 %, and half the time kicked up by as much as 6). A frame is: clear, N CSprite::Draw
// (culling on), flush, glFinish; 60 frames warm up, the median of the next 300 is the frame time.
//
// Printed: the largest N within 16.7 ms (bisected to 1 %), µs per sprite and batches per frame,
// the same for a raw baseline (the same quads, texture, program and blending written into one
// array and drawn with one draw call), and the ratio project N / baseline N (aim: N ≥ 14,200 on
// the 8-core development machine). A third line puts the sprites in a running room as instances
// of one object on one layer: each frame their positions follow the same motion and Draw_Room
// draws the whole frame (a 1280 × 720 application surface, its blit to the 640 × 480 window, the
// GUI pass); its N over the baseline's shows what the room's frame costs on top of the sprites.
// "--quick" measures one short point (1,000 sprites, 10 frames) of each, after 60 frames of
// warm-up; CI runs it. A benchmark reports; it never fails.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchWorld.h"
#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Views.h"
#include "Files/Run/Run_Hooks.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_GameState.h"
#include "tests/support/GLContext.h"

namespace
{
constexpr int32_t kWidth = 1280, kHeight = 720, kSide = 32;
constexpr double kFrameBudgetMs = 16.7;

struct Mover
{
    float x, y, vx, vy;
};

struct World
{
    std::vector<Mover> movers;
    std::mt19937 random{12345};

    explicit World(int n)
    {
        std::uniform_real_distribution<float> x(0, kWidth), y(0, kHeight / 2), vx(-5, 5), vy(-2.5f, 2.5f);
        movers.resize(size_t(n));
        for (Mover& m : movers)
            m = Mover{x(random), y(random), vx(random), vy(random)};
    }
    void Step()
    {
        std::uniform_real_distribution<float> kick(0, 6);
        for (Mover& m : movers)
        {
            m.x += m.vx;
            m.y += m.vy;
            m.vy += 0.5f;
            if (m.x > kWidth || m.x < 0)
            {
                m.vx = -m.vx;
                m.x = std::clamp(m.x, 0.0f, float(kWidth));
            }
            if (m.y > kHeight)
            {
                m.vy *= -0.85f;
                m.y = kHeight;
                if (random() & 1) m.vy -= kick(random);
            }
        }
    }
};

// The sprite: a 32 × 32 frame whose outer 4 pixels are transparent, origin at its centre. The
// same frame fills the sprite table's entry the room's object draws with.
struct TestSprite
{
    int32_t page = -1;
    QXTPageEntry entry{};
    CSprite sprite;
    int32_t tableIndex = -1;

    void Fill(CSprite& target)
    {
        target.m_pageEntries = {&entry};
        target.m_numFrames = 1;
        target.m_width = target.m_height = kSide;
        target.m_xOrigin = target.m_yOrigin = kSide / 2;
        target.ComputeCullRadius();
    }

    TestSprite()
    {
        std::vector<uint32_t> pixels(kSide * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const bool inside = x >= 4 && x < kSide - 4 && y >= 4 && y < kSide - 4;
                pixels[size_t(y * kSide + x)] = inside ? 0xFF3080F0u : 0u;
            }
        page = GR_Texture_Create_And_Fill(kSide, kSide, pixels.data(), uint32_t(pixels.size() * 4));
        entry = QXTPageEntry{0, 0, kSide, kSide, 0, 0, kSide, kSide, kSide, kSide, int16_t(page)};
        TPageEntry_Register(&entry);
        Fill(sprite);
        sprite.m_name = "spr_bench";
        tableIndex = Sprite_AddEmpty();
        Fill(*Sprite_Data(tableIndex));
    }
    ~TestSprite()
    {
        sprite.m_pageEntries.clear();
        Sprite_Data(tableIndex)->m_pageEntries.clear();
        Sprite_Delete(tableIndex);
        TPageEntry_Unregister(&entry);
        GR_Texture_Free(page);
    }
};

struct Measured
{
    double medianMs = 0;
    double batches = 0;
};

// Runs warm-up then measured frames of `draw` for n sprites; the median frame time.
Measured Measure(int n, int warmUp, int frames, const std::function<void(const World&)>& draw)
{
    World world(n);
    std::vector<double> times;
    int64_t batches = 0;
    for (int frame = 0; frame < warmUp + frames; ++frame)
    {
        world.Step();
        const int32_t before = g_numVertexBatches;
        const auto start = std::chrono::steady_clock::now();
        Graphics::Clear(0xFF000000u, 1, 0, 3);
        draw(world);
        Graphics::Flush();
        glFinish();
        const auto end = std::chrono::steady_clock::now();
        if (frame < warmUp) continue;
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        batches += g_numVertexBatches - before;
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return Measured{times[times.size() / 2], double(batches) / frames};
}

// The largest n whose median frame fits the budget, to 1 %.
int Largest(const std::function<Measured(int)>& measure)
{
    int low = 0, high = 1000;
    while (measure(high).medianMs <= kFrameBudgetMs)
    {
        low = high;
        high *= 2;
    }
    while (high - low > std::max(1, low / 100))
    {
        const int middle = low + (high - low) / 2;
        if (measure(middle).medianMs <= kFrameBudgetMs)
            low = middle;
        else
            high = middle;
    }
    return low;
}

void DrawProject(TestSprite& bench, const World& world)
{
    for (const Mover& m : world.movers)
        bench.sprite.Draw(0, m.x, m.y, 1, 1, 0, 0xFFFFFF, 1);
}

// The same quads written into one array and drawn at once with the page's texture bound.
void DrawBaseline(TestSprite& bench, std::vector<SVertex>& vertices, const World& world)
{
    vertices.resize(world.movers.size() * 6);
    SVertex* v = vertices.data();
    const uint32_t white = 0xFFFFFFFFu;
    for (const Mover& m : world.movers)
    {
        const float l = m.x - kSide / 2, t = m.y - kSide / 2, r = l + kSide, b = t + kSide;
        v[0] = {l, t, 0, white, 0, 0};
        v[1] = {r, t, 0, white, 1, 0};
        v[2] = {r, b, 0, white, 1, 1};
        v[3] = {r, b, 0, white, 1, 1};
        v[4] = {l, b, 0, white, 0, 1};
        v[5] = {l, t, 0, white, 0, 0};
        v += 6;
    }
    GR_Texture_Set(bench.page);
    // The clear saved and restored the 2-D states around its own; the batch applies pending states
    // before it draws, and so must this draw, or it would run without blending.
    g_States.Flush();
    Graphics::DrawArrayEx(ePrim_TriangleList, int32_t(vertices.size()), vertices.data(),
                          kVertexFormatTextured);
}

// One object type drawing the sprite, no events; the newer layout (layers, cameras).
void SetUpRoomWorld(int32_t sprite)
{
    BenchWorld_Start();
    g_isTarn = true;
    CLayerManager::Init();
    Object_Init();
    auto* type = new CObjectVT(0);
    type->SetName("obj_sprite");
    type->m_SpriteIndex = sprite;
    Object_AddType(type);
    g_ObjectNumber = 1;
    char fault[200];
    PatchParents(fault, sizeof fault);
    Create_Object_Lists();
    CreateDefaultCamera();
}

// A running 1280 × 720 room of n instances of the object, all on one layer, drawn into an
// application surface of the room's size.
struct BenchRoom
{
    std::vector<CInstance*> instances;

    explicit BenchRoom(int n)
    {
        delete Run_Room;
        Run_Room = new CRoom();
        Run_Room->m_width = kWidth;
        Run_Room->m_height = kHeight;
        Run_Room->m_showColour = true;
        Run_Room->m_colour = 0;
        for (int i = 0; i < n; ++i)
        {
            auto* instance = new CInstance(0, 0, 100001 + i, 0, true);
            Run_Room->AddInstance(instance);
            instances.push_back(instance);
        }
        g_AppSurfaceEnabled = true;
        g_ApplicationWidth = kWidth;
        g_ApplicationHeight = kHeight;
    }
    ~BenchRoom()
    {
        delete Run_Room;
        Run_Room = nullptr;
    }
    void Draw(const World& world)
    {
        for (size_t i = 0; i < instances.size(); ++i)
        {
            instances[i]->m_x = world.movers[i].x;
            instances[i]->m_y = world.movers[i].y;
        }
        Draw_Room();
    }
};
} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // "--point n": the project path alone at n sprites (for profiling).
    const int point = argc > 2 && std::strcmp(argv[1], "--point") == 0 ? std::atoi(argv[2]) : 0;
    Run_InstallHooks();
    tagIConsole* saved = dbg_csol;
    dbg_csol = &g_dummyConsole;
    std::string error;
    const bool opened = GLContext_Open(&error);
    dbg_csol = saved;
    if (!opened)
    {
        std::printf("no GL context: %s\n", error.c_str());
        return 0;
    }
    const int32_t target = GR_Surface_Create(kWidth, kHeight, -1);
    QXKSC_surface_set_target_ext(0, target);
    g_roomExtents = tagQXRECT{0, 0, kWidth, kHeight};
    DirtyRoomExtents();
    {
        TestSprite bench;
        std::vector<SVertex> vertices;
        const auto project = [&](int n, int warmUp, int frames)
        { return Measure(n, warmUp, frames, [&](const World& world) { DrawProject(bench, world); }); };
        const auto baseline = [&](int n, int warmUp, int frames) {
            return Measure(n, warmUp, frames,
                           [&](const World& world) { DrawBaseline(bench, vertices, world); });
        };
        // The room draws to the window through its own application surface: no target of ours
        // may stay pushed (an unbalanced stack ends Draw_Room's frame early).
        const auto room = [&](int n, int warmUp, int frames)
        {
            QXKSC_surface_reset_target();
            BenchRoom running(n);
            const Measured measured =
                Measure(n, warmUp, frames, [&](const World& world) { running.Draw(world); });
            QXKSC_surface_set_target_ext(0, target);
            return measured;
        };
        SetUpRoomWorld(bench.tableIndex);

        if (point > 0)
        {
            const Measured p = project(point, 60, 300);
            std::printf("%d sprites: project %.2f ms (%.0f batches)\n", point, p.medianMs, p.batches);
        }
        else if (quick)
        {
            const Measured p = project(1000, 60, 10), b = baseline(1000, 60, 10), r = room(1000, 60, 10);
            std::printf("1,000 sprites: project %.2f ms (%.0f batches), baseline %.2f ms, as instances "
                        "under Draw_Room %.2f ms (%.0f batches)\n",
                        p.medianMs, p.batches, b.medianMs, r.medianMs, r.batches);
        }
        else
        {
            const int n = Largest([&](int count) { return project(count, 60, 300); });
            const Measured atN = project(n, 60, 300);
            const int baseN = Largest([&](int count) { return baseline(count, 60, 300); });
            const Measured atBaseN = baseline(baseN, 60, 300);
            std::printf("32 x 32 sprites in 16.7 ms on a %d x %d target (software rasteriser)\n", kWidth,
                        kHeight);
            std::printf("project   N %6d  %.3f us/sprite  %.1f batches/frame\n", n, 1000.0 * atN.medianMs / n,
                        atN.batches);
            std::printf("baseline  N %6d  %.3f us/sprite  (one draw call)\n", baseN,
                        1000.0 * atBaseN.medianMs / baseN);
            const int roomN = Largest([&](int count) { return room(count, 60, 300); });
            const Measured atRoomN = room(roomN, 60, 300);
            std::printf("room      N %6d  %.3f us/sprite  %.1f batches/frame  (instances under Draw_Room)\n",
                        roomN, 1000.0 * atRoomN.medianMs / roomN, atRoomN.batches);
            std::printf("project N / baseline N  %.2f  (aim: N >= 14200)\n", double(n) / double(baseN));
            std::printf("room N / baseline N     %.2f\n", double(roomN) / double(baseN));
        }
    }
    QXKSC_surface_reset_target();
    GR_Surface_Free(target, true);
    return 0;
}
