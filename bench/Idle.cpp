// What an idle game costs at 60 Hz: the runner on an empty room against a plain loop written
// directly on SDL2 and OpenGL that does exactly what an idle frame needs: it clears a window of the
// same size, presents it and sleeps to the next 1/60 s. Each runs as a process of its own on the
// same display with the software rasteriser; after a warm-up (the runner's splash) the CPU time of
// all its threads over a fixed span is read from /proc, as a share of one core, with its resident
// memory at the end.
//
// It needs a display (an X server; Xvfb serves): without one SDL falls back to its offscreen driver
// for both sides, where the loop's present copies nothing and costs next to nothing, so the ratios
// would say nothing about a window. It then says so and measures nothing.
//
// The room is 1024 x 576 (so the window, the application surface and the display fit without
// scaling): a background layer of one colour and an empty instance layer, speed 60. The runner
// runs twice, with its default sleep margin (10 ms) and with "-sleepmargin 1" (the game's own).
// The three runs alternate in pairs; each line gives the CPU share and the ratio to the loop
// (aim: 2 or less). "--quick" runs one short pair; "--loop" is the plain loop itself; any further
// arguments after "--" go to the runner (to try one setting). Pin with taskset: the children
// inherit the caller's cores. A benchmark reports; it never fails.
#include <SDL.h>
#include <epoxy/gl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ChildProcess.h"
#include "Tools/Packer/Description.h"

namespace
{
constexpr int kWidth = 1024, kHeight = 576;

const char* const kEmptyRoom = R"({
  "header": {"roomOrder": ["rm_empty"], "width": 1024, "height": 576, "gameSpeed": 60},
  "rooms": [{"name": "rm_empty", "width": 1024, "height": 576, "speed": 60,
             "layers": [{"name": "Instances", "type": "instances", "depth": 0, "instances": []},
                        {"name": "Background", "type": "background", "depth": 100,
                         "background": {"colour": 4278190080}}]}]
})";

volatile sig_atomic_t s_stop = 0;

// The plain loop: clear, present (no wait for the display's refresh), sleep to the next 1/60 s
// deadline; nothing else.
int PlainLoop()
{
    signal(SIGTERM, [](int) { s_stop = 1; });
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("idle", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                                          kHeight, SDL_WINDOW_OPENGL);
    if (!window) return 1;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return 1;
    SDL_GL_SetSwapInterval(0);
    glClearColor(0, 0, 0, 1);
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(16667);
    auto next = Clock::now() + period;
    while (!s_stop)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        std::this_thread::sleep_until(next);
        next += period;
        if (next < Clock::now()) next = Clock::now() + period;
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// The video driver SDL picks here ("" when none starts); the children inherit the environment
// that decides it.
std::string VideoDriver()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return {};
    const char* name = SDL_GetCurrentVideoDriver();
    std::string driver = name ? name : "";
    SDL_Quit();
    return driver;
}

// CPU ticks (user + system, all threads) of a process.
long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

long ResidentKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

struct Sample
{
    double cpuPercent = -1;
    long rssKb = -1;
};

// Starts `argv` with its output thrown away, reads its CPU over [warm, warm + span] seconds, then
// ends it with SIGTERM.
Sample Run(const std::vector<std::string>& args, double warm, double span)
{
    const pid_t child = fork();
    if (child == 0)
    {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ExecChild(args);
    }
    Sample sample;
    if (child < 0) return sample;
    std::this_thread::sleep_for(std::chrono::duration<double>(warm));
    const long before = CpuTicks(child);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(span));
    const long after = CpuTicks(child);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample.rssKb = ResidentKb(child);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    if (before >= 0 && after >= before)
        sample.cpuPercent = 100.0 * double(after - before) / double(sysconf(_SC_CLK_TCK)) / seconds;
    return sample;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (argc > 1 && std::strcmp(argv[1], "--loop") == 0) return PlainLoop();
    const std::string driver = VideoDriver();
    if (driver.empty() || driver == "offscreen" || driver == "dummy")
    {
        std::printf("idle at 60 Hz: not measured: no display (SDL's video driver: %s). Without one both "
                    "sides run on SDL's offscreen driver, whose present shows nothing, and their ratio "
                    "means nothing. Run it on a display, e.g. Xvfb :99 & DISPLAY=:99 %s\n",
                    driver.empty() ? "none" : driver.c_str(), argv[0]);
        return 0;
    }
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::vector<std::string> extra;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--") == 0)
            for (int j = i + 1; j < argc; ++j)
                extra.emplace_back(argv[j]);

    char folder[] = "/tmp/bench_idle_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string game = std::string(folder) + "/empty.ios";
    {
        PackFile file;
        std::string error;
        if (!Pack_ReadDescription(kEmptyRoom, std::strlen(kEmptyRoom), file, error, folder))
        {
            std::fprintf(stderr, "bench_Idle: %s\n", error.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes = file.Build();
        std::ofstream(game, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    struct Case
    {
        const char* name;
        std::vector<std::string> args;
    };
    std::vector<std::string> runner = {QX_RUNNER, "-game", game};
    runner.insert(runner.end(), extra.begin(), extra.end());
    std::vector<std::string> runnerMargin1 = runner;
    runnerMargin1.insert(runnerMargin1.end(), {"-sleepmargin", "1"});
    const std::vector<Case> cases = {{"plain SDL2/GL loop", {SelfPath(), "--loop"}},
                                     {"runner, margin 10 ms", runner},
                                     {"runner, margin 1 ms", runnerMargin1}};
    const int pairs = quick ? 1 : 3;
    const double warm = quick ? 5 : 6, span = quick ? 2 : 10;
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r"))
    {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    std::printf("idle at 60 Hz, %d x %d, %s, load average %.1f; CPU %% of one core over %.0f s\n", kWidth,
                kHeight, driver.c_str(), load, span);
    std::fflush(stdout);
    for (int pair = 0; pair < pairs; ++pair)
    {
        // Alternate the order from pair to pair.
        std::vector<Sample> samples(cases.size());
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const size_t which = pair % 2 == 0 ? i : cases.size() - 1 - i;
            samples[which] = Run(cases[which].args, warm, span);
        }
        for (size_t i = 0; i < cases.size(); ++i)
        {
            std::printf("  %-22s %6.1f %%  RSS %4ld MB", cases[i].name, samples[i].cpuPercent,
                        samples[i].rssKb / 1024);
            if (i > 0 && samples[0].cpuPercent > 0)
                std::printf("  %.2fx the loop (aim: 2 or less)",
                            samples[i].cpuPercent / samples[0].cpuPercent);
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    std::remove(game.c_str());
    rmdir(folder);
    return 0;
}
