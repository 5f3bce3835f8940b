// How many moving 32 × 32 sprites one 16.7 ms frame holds on the software rasteriser (Mesa's
// llvmpipe), drawing into a 1280 × 720 render target with alpha blending. The sprite has a
// transparent margin; N sprites start from a fixed seed (x over the width, y over the top half)
// and each frame move by their speed, fall by 0.5 a frame and bounce off the sides and the floor
// (losing 15 %, and half the time kicked up by as much as 6). A frame is: clear, N sprites, flush,
// wait for the rasteriser; 60 frames warm up, the median of the next 300 is the frame time.
//
// The headline: the framework's frame time over the project's at equal N (the project's bisected
// N), each side's median over alternating rounds, so both meet the same load of a shared machine
// (aim: 1.2 or more). As context: the largest N within 16.7 ms (bisected to 1 %), µs per sprite
// and batches per frame of four sides (each bisection takes minutes, and load that changes
// between them moves their N, so their ratios are context only):
// - project: N CSprite::Draw (culling on) on the shared EGL context, then Flush and glFinish;
// - baseline: the same quads, texture, program and blending written into one array and drawn with
//   one draw call (aim: project N ≥ 0.95 × baseline N, and N ≥ 14,200 on the 8-core development
//   machine);
// - room: the sprites as instances of one object on one layer of a running room; each frame their
//   positions follow the same motion and Draw_Room draws the whole frame (a 1280 × 720
//   application surface, its blit to the 640 × 480 window, the GUI pass), so its N over the
//   baseline's shows what the room's frame costs on top of the sprites;
// - framework: the same world drawn with SDL2's own 2-D renderer, the host layer's library and
//   what most users would draw with instead (aim: project N ≥ 1.2 × framework N). Its "opengl"
//   driver on a hidden window (SDL's offscreen driver when there is no display) with batching on,
//   as SDL's default driver choice has it, draws into a 1280 × 720 target texture: a clear, one
//   SDL_RenderCopyF of the 32 × 32 texture per sprite (blend mode BLEND, nearest sampling, as the
//   project's default; a copy wholly outside the target is skipped, as the project culls), then a
//   one-pixel SDL_RenderReadPixels, which waits for the frame's rasterising as glFinish does. Both
//   sides' frames come out the same pixel for pixel. SDL's GL state tracking assumes it owns the
//   current context, so this side runs in a child process (this program with "--framework") on a
//   context of its own, and reports through a pipe.
// "--quick" measures one short point (1,000 sprites, 10 frames) of each, after 60 frames of
// warm-up, with the headline at 1,000 sprites over three short rounds; CI runs it. "--point n"
// runs the project side alone at n sprites (for profiling); "--framework [n]" the framework side
// alone (bisected, or at n sprites). A benchmark reports; it never fails.
#include <SDL.h>
#include <epoxy/gl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/support/ChildProcess.h"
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

// The sprite's image, 0xAABBGGRR: opaque inside a 4-pixel transparent margin.
std::vector<uint32_t> SpritePixels()
{
    std::vector<uint32_t> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const bool inside = x >= 4 && x < kSide - 4 && y >= 4 && y < kSide - 4;
            pixels[size_t(y * kSide + x)] = inside ? 0xFF3080F0u : 0u;
        }
    return pixels;
}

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
        const std::vector<uint32_t> pixels = SpritePixels();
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

// Runs warm-up then measured frames for n sprites, each one step of the world and one timed call of
// `timed`; the median frame time and the renderer's batches per frame.
Measured Time(int n, int warmUp, int frames, const std::function<void(const World&)>& timed)
{
    World world(n);
    std::vector<double> times;
    int64_t batches = 0;
    for (int frame = 0; frame < warmUp + frames; ++frame)
    {
        world.Step();
        const int32_t before = g_numVertexBatches;
        const auto start = std::chrono::steady_clock::now();
        timed(world);
        const auto end = std::chrono::steady_clock::now();
        if (frame < warmUp) continue;
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        batches += g_numVertexBatches - before;
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return Measured{times[times.size() / 2], double(batches) / frames};
}

// A frame of the runner's renderer: clear, `draw`, flush, wait for the rasteriser.
Measured Measure(int n, int warmUp, int frames, const std::function<void(const World&)>& draw)
{
    return Time(n, warmUp, frames,
                [&](const World& world)
                {
                    Graphics::Clear(0xFF000000u, 1, 0, 3);
                    draw(world);
                    Graphics::Flush();
                    glFinish();
                });
}

// The largest n whose median frame fits the budget, to 1 %. A count that misses the budget is
// measured once more before it bounds the search: one burst of other load on a shared machine
// would otherwise cut the doubling an octave short.
int Largest(const std::function<Measured(int)>& measure)
{
    const auto fits = [&](int n)
    { return measure(n).medianMs <= kFrameBudgetMs || measure(n).medianMs <= kFrameBudgetMs; };
    int low = 0, high = 1000;
    while (fits(high))
    {
        low = high;
        high *= 2;
    }
    while (high - low > std::max(1, low / 100))
    {
        const int middle = low + (high - low) / 2;
        if (fits(middle))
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

// The framework side (in its own process): SDL2's 2-D renderer drawing the world into a target
// texture of the benchmark's size.
struct SdlSide
{
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* target = nullptr;
    SDL_Texture* sprite = nullptr;
    std::string driver, device;

    // False, with SDL's reason in *error, when a part cannot be made.
    bool Open(std::string* error)
    {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        // Naming a driver turns batching off unless it is asked for; SDL's own choice of driver
        // (this one on Linux) batches.
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail(error);
        window = SDL_CreateWindow("sprites", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                                  kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return Fail(error);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer) return Fail(error);
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer, &info) == 0) driver = info.name;
        using GetString = const GLubyte* (*)(GLenum);
        if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
            if (const GLubyte* name = get(GL_RENDERER)) device = reinterpret_cast<const char*>(name);
        target =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, kWidth, kHeight);
        sprite =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
        if (!target || !sprite) return Fail(error);
        const std::vector<uint32_t> pixels = SpritePixels();
        if (SDL_UpdateTexture(sprite, nullptr, pixels.data(), kSide * 4) != 0 ||
            SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_BLEND) != 0 ||
            SDL_SetRenderTarget(renderer, target) != 0)
            return Fail(error);
        return true;
    }
    static bool Fail(std::string* error)
    {
        *error = SDL_GetError();
        return false;
    }
    ~SdlSide()
    {
        if (sprite) SDL_DestroyTexture(sprite);
        if (target) SDL_DestroyTexture(target);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // Clear, one copy per sprite centred on its mover, then one pixel read back: the read waits for
    // the frame's rasterising, as glFinish does on the project side.
    void Frame(const World& world)
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Mover& m : world.movers)
        {
            const SDL_FRect rect{m.x - kSide / 2, m.y - kSide / 2, kSide, kSide};
            SDL_RenderCopyF(renderer, sprite, nullptr, &rect);
        }
        uint32_t pixel = 0;
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ABGR8888, &pixel, 4);
    }
};

// "--framework [n]": the framework side's largest N (or its frame at n sprites, 10 frames, for
// "--quick"), written as "framework <N> <median ms> <driver>" and the GL renderer's name on a
// second line, or "error <reason>".
int FrameworkMain(int point, bool quick)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    SdlSide side;
    std::string error;
    if (!side.Open(&error))
    {
        std::printf("error %s\n", error.c_str());
        return 0;
    }
    const auto measure = [&](int n, int frames)
    { return Time(n, 60, frames, [&](const World& world) { side.Frame(world); }); };
    const int n = point > 0 ? point : Largest([&](int count) { return measure(count, 300); });
    const Measured at = measure(n, quick ? 10 : 300);
    std::printf("framework %d %.4f %s\n%s\n", n, at.medianMs, side.driver.c_str(), side.device.c_str());
    return 0;
}

struct FrameworkResult
{
    int n = 0;
    double medianMs = 0;
    std::string driver, device, error;
};

// Runs this program with `args` and reads the framework side's lines from its output.
FrameworkResult RunFramework(const std::vector<std::string>& args)
{
    FrameworkResult result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
    {
        result.error = "no pipe";
        return result;
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        ExecChild(args);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    close(pipeEnds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    char driver[64] = "";
    int consumed = 0;
    if (std::sscanf(text.c_str(), "framework %d %lf %63s%n", &result.n, &result.medianMs, driver, &consumed) <
        3)
    {
        result.error = text.empty() ? "the child wrote nothing" : text.substr(0, text.find('\n'));
        return result;
    }
    result.driver = driver;
    const size_t line = text.find('\n', size_t(consumed));
    if (line != std::string::npos)
        result.device = text.substr(line + 1, text.find('\n', line + 1) - line - 1);
    return result;
}

struct Paired
{
    double project = 0, framework = 0; // medians over the rounds, ms a frame
    std::string driver, error;
};

// Both sides' frame at n sprites, `rounds` times in alternating order, each side's median. The
// bisections each take minutes in turn, and load from other work that changes meanwhile moves
// their N; at equal work, side by side, the frame times' ratio moves much less. `quick` passes
// the framework side's short measure on.
Paired ComparePaired(int n, int rounds, bool quick, const std::function<double(int)>& project)
{
    Paired paired;
    std::vector<double> ours, theirs;
    for (int round = 0; round < rounds; ++round)
    {
        const auto framework = [&]
        {
            std::vector<std::string> args = {SelfPath(), "--framework", std::to_string(n)};
            if (quick) args.push_back("--quick");
            const FrameworkResult f = RunFramework(args);
            if (!f.error.empty())
            {
                paired.error = f.error;
                return;
            }
            theirs.push_back(f.medianMs);
            paired.driver = f.driver;
        };
        if (round % 2 == 1) framework();
        ours.push_back(project(n));
        if (round % 2 == 0) framework();
    }
    const auto median = [](std::vector<double>& values)
    {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    };
    paired.project = median(ours);
    paired.framework = median(theirs);
    return paired;
}

// The headline line: the framework's frame time over the project's at n sprites.
void PrintHeadline(int n, int rounds, const Paired& paired)
{
    if (paired.framework <= 0)
    {
        std::printf("headline: not measured, framework: %s\n", paired.error.c_str());
        return;
    }
    std::printf("headline: framework / project frame time at equal N %d, median of %d alternating rounds: "
                "%.2f  (aim: >= 1.2; project %.2f ms, framework (SDL2 %s) %.2f ms a frame)\n",
                n, rounds, paired.framework / paired.project, paired.project, paired.driver.c_str(),
                paired.framework);
}
} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // "--point n": the project path alone at n sprites (for profiling).
    const int point = argc > 2 && std::strcmp(argv[1], "--point") == 0 ? std::atoi(argv[2]) : 0;
    UseOffscreenVideoWithoutDisplay();
    if (argc > 1 && std::strcmp(argv[1], "--framework") == 0)
    {
        const bool childQuick = argc > 3 && std::strcmp(argv[3], "--quick") == 0;
        return FrameworkMain(argc > 2 ? std::atoi(argv[2]) : 0, childQuick);
    }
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
            const Paired paired =
                ComparePaired(1000, 3, true, [&](int count) { return project(count, 60, 10).medianMs; });
            PrintHeadline(1000, 3, paired);
            std::printf("context, one round at 1,000 sprites: project %.2f ms (%.0f batches), baseline %.2f "
                        "ms, as instances under Draw_Room %.2f ms (%.0f batches)\n",
                        p.medianMs, p.batches, b.medianMs, r.medianMs, r.batches);
        }
        else
        {
            constexpr int kRounds = 5;
            const int n = Largest([&](int count) { return project(count, 60, 300); });
            std::printf("32 x 32 sprites in 16.7 ms on a %d x %d target (software rasteriser)\n", kWidth,
                        kHeight);
            PrintHeadline(n, kRounds,
                          ComparePaired(n, kRounds, false,
                                        [&](int count) { return project(count, 60, 300).medianMs; }));
            std::fflush(stdout);
            const Measured atN = project(n, 60, 300);
            const int baseN = Largest([&](int count) { return baseline(count, 60, 300); });
            const Measured atBaseN = baseline(baseN, 60, 300);
            std::printf("context: the largest N within 16.7 ms, each side bisected in turn (minutes apart; "
                        "load that changes between them moves N)\n");
            std::printf("project   N %6d  %.3f us/sprite  %.1f batches/frame\n", n, 1000.0 * atN.medianMs / n,
                        atN.batches);
            std::printf("baseline  N %6d  %.3f us/sprite  (one draw call)\n", baseN,
                        1000.0 * atBaseN.medianMs / baseN);
            const int roomN = Largest([&](int count) { return room(count, 60, 300); });
            const Measured atRoomN = room(roomN, 60, 300);
            std::printf("room      N %6d  %.3f us/sprite  %.1f batches/frame  (instances under Draw_Room)\n",
                        roomN, 1000.0 * atRoomN.medianMs / roomN, atRoomN.batches);
            const FrameworkResult f = RunFramework({SelfPath(), "--framework"});
            if (f.error.empty())
                std::printf("framework N %6d  %.3f us/sprite  (SDL2 renderer \"%s\", %s)\n", f.n,
                            1000.0 * f.medianMs / f.n, f.driver.c_str(), f.device.c_str());
            else
                std::printf("framework: %s\n", f.error.c_str());
            std::printf("project N / baseline N   %.2f  (aim: >= 0.95, and N >= 14200)\n",
                        double(n) / double(baseN));
            std::printf("room N / baseline N      %.2f\n", double(roomN) / double(baseN));
            if (f.n > 0)
                std::printf("project N / framework N  %.2f  (bisected; the headline carries the aim)\n",
                            double(n) / double(f.n));
        }
    }
    QXKSC_surface_reset_target();
    GR_Surface_Free(target, true);
    return 0;
}
