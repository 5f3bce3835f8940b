// Loading the game's own data file ("game.ios", textures and sounds included) as start-up loads
// it: the file read into the heap (RunnerLoadGame, with the game's "options.ini") and every chunk
// walked into the resource tables (RunnerLoadWad); against a plain sequential read of the same
// bytes into a buffer allocated for them (as any loader must have one). Both read from the page
// cache (the file is read once before timing).
// Prints both times, the read speed of each and the load / read ratio (2 or less: the load runs at
// least half as fast as the read).
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"
#include "bench/support/GameBench.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Files/Run/GameData.h"

namespace
{
const char* const kGame = QX_FULL_GAME;

// The whole file (`size` bytes) by read(2) in one pass into a new buffer; the bytes read.
size_t ReadSequentially(size_t size)
{
    const int fd = ::open(kGame, O_RDONLY);
    if (fd < 0) return 0;
    char* into = static_cast<char*>(std::malloc(size));
    size_t done = 0;
    while (into && done < size)
    {
        const ssize_t got = ::read(fd, into + done, size - done);
        if (got <= 0) break;
        done += size_t(got);
    }
    benchmark::DoNotOptimize(into);
    std::free(into);
    ::close(fd);
    return done;
}

size_t FileSize()
{
    std::FILE* file = std::fopen(kGame, "rb");
    if (!file) return 0;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size > 0 ? size_t(size) : 0;
}

void Baseline_SequentialRead(benchmark::State& state)
{
    const size_t size = FileSize();
    for (auto _ : state)
        if (ReadSequentially(size) != size) state.SkipWithError("the data file cannot be read");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void Load(benchmark::State& state)
{
    g_pGameName = QXStrDup(kGame); // each load resolves this name to itself
    for (auto _ : state)
    {
        // The tables of the load before point into its bytes: they go first, as at shut-down.
        state.PauseTiming();
        LoadGameData_ResetTables();
        state.ResumeTiming();
        if (!RunnerLoadGame() || !RunnerLoadWad())
        {
            state.SkipWithError(LoadGameData_Error());
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_GameFileLength));
}

BENCHMARK(Baseline_SequentialRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Load)->Unit(benchmark::kMillisecond)->MinTime(1.0);
} // namespace

int main(int argc, char** argv)
{
    // The runner's start-up on the lean file, so the load below finds every module initialised as
    // the second start-up pass does.
    if (!StartGameInWorldRoom("bench_GameLoad"))
    {
        std::fprintf(stderr, "bench_GameLoad: the game did not start\n");
        return 1;
    }
    const size_t size = FileSize();
    if (size == 0 || ReadSequentially(size) != size)
    {
        std::fprintf(stderr, "bench_GameLoad: cannot read %s\n", kGame);
        return 1;
    }
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    const double megabytes = double(size) / (1024.0 * 1024.0);
    const double load = reporter.Time("Load/min_time:1.000");
    const double read = reporter.Time("Baseline_SequentialRead/min_time:1.000");
    std::printf("\nloading the game's data file (%.1f MB)\n", megabytes);
    if (load > 0 && read > 0)
    {
        std::printf("load               %8.2f ms  (%.0f MB/s)\n", load, megabytes * 1000 / load);
        std::printf("sequential read    %8.2f ms  (%.0f MB/s)\n", read, megabytes * 1000 / read);
        std::printf("load / read        %8.2f  (aim: 2 or less)\n", load / read);
    }
    std::fflush(stdout);
    // The resource tables now hold the full file's resources under the lean game's running room:
    // the program ends here, without the room's end events.
    std::_Exit(0);
}
