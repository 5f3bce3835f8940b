// Resident memory around the game's saves (the full data file, the generated world of the fixed
// clock's seed, the null host): before the first save, after each of four saves, and after a last
// malloc_trim. Beside it the engine heap's tracked bytes and the bytes the system allocator has
// handed out, so a leak (in-use growth per save) shows apart from a transient peak the allocator
// keeps resident (resident growth that a trim takes back). The frame tick gives free pages back
// after a large release (MemoryManager::Memory_Tick); the report counts and times those
// give-backs, so resident memory after a save should stay near its level before it plus the
// in-use growth. `scripts/soak.sh` judges the growth of resident memory; this says what a save
// adds.
#include "bench/support/GameBench.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "Files/Run/Run_Hooks.h"
#include "Game/Generated/GameIds.h"
#include "Platform/MemoryManager.h"

namespace
{
// The report's stream: standard output as it was before the runner's start-up lines went to
// /dev/null.
FILE* g_report = stdout;

// The frame tick's give-backs: how many, and the longest in µs.
void (*g_giveBack)() = nullptr;
int g_giveBacks = 0;
long long g_longestGiveBackUs = 0;

void TimedGiveBack()
{
    const auto start = std::chrono::steady_clock::now();
    g_giveBack();
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ++g_giveBacks;
    g_longestGiveBackUs = std::max(g_longestGiveBackUs, static_cast<long long>(us.count()));
}

long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void Report(const char* when)
{
    const struct mallinfo2 system = mallinfo2();
    std::fprintf(g_report,
                 "%-24s resident %7ld kB, engine heap tracked %6lld kB, system allocator in use %7zu kB, "
                 "give-backs %d (longest %lld us)\n",
                 when, ResidentKb(), static_cast<long long>(MemoryManager::m_InUse / 1024),
                 (system.uordblks + system.hblkhd) / 1024, g_giveBacks, g_longestGiveBackUs);
}
} // namespace

int main()
{
    std::fflush(stdout);
    g_report = fdopen(dup(STDOUT_FILENO), "w");
    const int nowhere = open("/dev/null", O_WRONLY);
    if (!g_report || nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0) return 1;
    Run_InstallHooks();
    g_giveBack = g_MemoryHooks.giveBack;
    if (g_giveBack) g_MemoryHooks.giveBack = TimedGiveBack;
    if (!StartGameInWorldRoom("bench_GameSaveMemory", QX_FULL_GAME))
    {
        std::fprintf(stderr, "bench_GameSaveMemory: the game did not reach the world room\n");
        return 1;
    }
    if (!WaitForGeneratedWorld())
    {
        std::fprintf(stderr, "bench_GameSaveMemory: the generated world did not finish loading\n");
        return 1;
    }
    GameFrames(600);
    std::fprintf(g_report, "%zu instances in the room\n", RoomInstances());
    Report("before the first save");
    for (int save = 1; save <= 4; ++save)
    {
        GameCall("script_execute", {QXRValue(double(kScript_SavingScript))});
        GameFrames(120);
        const std::string when = "after save " + std::to_string(save);
        Report(when.c_str());
    }
    malloc_trim(0);
    Report("after malloc_trim");
    std::fflush(g_report);
    Run_Running = false;
    Mac_End();
    return 0;
}
