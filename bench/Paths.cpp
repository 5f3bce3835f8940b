// Paths and the grid planner. GetPosition on a straight open path of 1,000 points, at 4,096
// fractions, against std::upper_bound over a plain array of lengths and a lerp; FindPath across
// 256 × 256 cells with a fifth of them forbidden, without and with diagonal moves, against a
// plain breadth-first search over a std::vector (the same neighbour rules, the route written into
// a vector of points, the cells reset). Prints the time per query and each ratio to its baseline
// (aim: at most 1.5 for both).
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "Files/Motion/Motion_Grid.h"
#include "Files/Path/Path_Class.h"

namespace
{
constexpr int32_t kPoints = 1000;
constexpr int32_t kQueries = 4096;
constexpr int32_t kCells = 256;

// ---- Positions ----

struct Walk
{
    CPath path;
    std::vector<float> fractions;
    // The baseline's plain arrays of the same internal points.
    std::vector<float> lengths, xs, ys;
};

void Fill(Walk& w)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0, 1000), unit(0, 1);
    w.path.SetClosed(false);
    for (int32_t i = 0; i < kPoints; ++i)
        w.path.AddPoint(coordinate(random), coordinate(random), 100);
    for (int32_t i = 0; i < kQueries; ++i)
        w.fractions.push_back(unit(random));
    for (const PathInternalPoint& p : w.path.InternalPoints())
    {
        w.lengths.push_back(p.length);
        w.xs.push_back(p.x);
        w.ys.push_back(p.y);
    }
}

const Walk& Positions()
{
    static Walk walk;
    static const bool filled = (Fill(walk), true);
    (void)filled;
    return walk;
}

void GetPosition(benchmark::State& state)
{
    const Walk& w = Positions();
    for (auto _ : state)
    {
        for (float f : w.fractions)
        {
            float x, y, speed;
            w.path.GetPosition(f, &x, &y, &speed);
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
        }
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void Baseline_GetPosition(benchmark::State& state)
{
    const Walk& w = Positions();
    const float total = w.lengths.back();
    for (auto _ : state)
    {
        for (float f : w.fractions)
        {
            const float d = f * total;
            const size_t j = std::min<size_t>(
                size_t(std::upper_bound(w.lengths.begin(), w.lengths.end(), d) - w.lengths.begin()) - 1,
                w.lengths.size() - 2);
            const float t = (d - w.lengths[j]) / (w.lengths[j + 1] - w.lengths[j]);
            float x = w.xs[j] + (w.xs[j + 1] - w.xs[j]) * t;
            float y = w.ys[j] + (w.ys[j + 1] - w.ys[j]) * t;
            benchmark::DoNotOptimize(x);
            benchmark::DoNotOptimize(y);
        }
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}

// ---- Grid search ----

// The forbidden cells, column by column (i × kCells + j), corners free.
const std::vector<uint8_t>& Obstacles()
{
    static const std::vector<uint8_t> cells = []
    {
        std::vector<uint8_t> c(kCells * kCells);
        std::mt19937 random(11);
        for (uint8_t& cell : c)
            cell = random() % 5 == 0;
        c.front() = c.back() = 0;
        return c;
    }();
    return cells;
}

int32_t Grid()
{
    static const int32_t grid = []
    {
        const int32_t g = Motion_Grid_Create(0, 0, kCells, kCells, 4, 4);
        const std::vector<uint8_t>& cells = Obstacles();
        for (int32_t i = 0; i < kCells; ++i)
            for (int32_t j = 0; j < kCells; ++j)
                if (cells[size_t(i * kCells + j)]) Motion_Grid_AddCell(g, i, j);
        return g;
    }();
    return grid;
}

void FindPath(benchmark::State& state)
{
    const int32_t grid = Grid();
    const bool diagonal = state.range(0) != 0;
    CPath path;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Motion_Grid_Path(grid, &path, 2, 2, 4 * kCells - 2, 4 * kCells - 2, diagonal));
    if (path.GetCount() < 2) state.SkipWithError("no route");
}

// The plain search: distances in a vector, a vector as the queue, the same neighbour order and
// corner rule, the route back from the goal into a vector, the distances cleared.
void Baseline_FindPath(benchmark::State& state)
{
    const bool diagonal = state.range(0) != 0;
    const std::vector<uint8_t>& forbidden = Obstacles();
    std::vector<int32_t> distance(forbidden.size(), 0), queue;
    std::vector<float> route;
    queue.reserve(forbidden.size());
    const int32_t goal = kCells * kCells - 1;
    auto open = [&](int32_t i, int32_t j)
    {
        return i >= 0 && i < kCells && j >= 0 && j < kCells && !forbidden[size_t(i * kCells + j)] &&
               distance[size_t(i * kCells + j)] == 0;
    };
    for (auto _ : state)
    {
        queue.clear();
        distance[0] = 1;
        queue.push_back(0);
        for (size_t head = 0; head < queue.size(); ++head)
        {
            const int32_t cell = queue[head];
            if (cell == goal) break;
            const int32_t i = cell / kCells, j = cell % kCells, next = distance[size_t(cell)] + 1;
            const bool l = open(i - 1, j), r = open(i + 1, j), u = open(i, j - 1), d = open(i, j + 1);
            const bool ld = open(i - 1, j + 1), lu = open(i - 1, j - 1), rd = open(i + 1, j + 1),
                       ru = open(i + 1, j - 1);
            auto reach = [&](int32_t a, int32_t b)
            {
                distance[size_t(a * kCells + b)] = next;
                queue.push_back(a * kCells + b);
            };
            if (l) reach(i - 1, j);
            if (r) reach(i + 1, j);
            if (u) reach(i, j - 1);
            if (d) reach(i, j + 1);
            if (!diagonal) continue;
            if (ld && l && d) reach(i - 1, j + 1);
            if (lu && l && u) reach(i - 1, j - 1);
            if (rd && r && d) reach(i + 1, j + 1);
            if (ru && r && u) reach(i + 1, j - 1);
        }
        route.clear();
        static constexpr int32_t kSteps[8][2] = {{-1, 0}, {1, 0}, {0, -1},  {0, 1},
                                                 {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        int32_t i = kCells - 1, j = kCells - 1;
        while (distance[size_t(goal)] > 0 && (i || j))
        {
            const int32_t wanted = distance[size_t(i * kCells + j)] - 1;
            int32_t k = 0;
            for (; k < (diagonal ? 8 : 4); ++k)
            {
                const int32_t a = i + kSteps[k][0], b = j + kSteps[k][1];
                if (a >= 0 && a < kCells && b >= 0 && b < kCells &&
                    distance[size_t(a * kCells + b)] == wanted)
                    break;
            }
            if (k == (diagonal ? 8 : 4)) break;
            i += kSteps[k][0];
            j += kSteps[k][1];
            route.push_back(float(4 * i + 2));
            route.push_back(float(4 * j + 2));
        }
        std::reverse(route.begin(), route.end());
        std::fill(distance.begin(), distance.end(), 0);
        benchmark::DoNotOptimize(route.data());
    }
}

BENCHMARK(Baseline_GetPosition)->Unit(benchmark::kMicrosecond);
BENCHMARK(GetPosition)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_FindPath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindPath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\nsame run\n");
    std::printf("GetPosition on %d points  %6.1f ns a query, baseline %6.1f ns  ratio %.2f (aim <= 1.5)\n",
                kPoints, reporter.Time("GetPosition") * 1000 / kQueries,
                reporter.Time("Baseline_GetPosition") * 1000 / kQueries,
                reporter.Ratio("GetPosition", "Baseline_GetPosition"));
    for (const char* arg : {"0", "1"})
    {
        const std::string run = std::string("FindPath/") + arg, base = "Baseline_" + run;
        std::printf("FindPath %d x %d %-13s %8.1f us, baseline %8.1f us  ratio %.2f (aim <= 1.5)\n", kCells,
                    kCells, arg[0] == '1' ? "diagonals" : "no diagonals", reporter.Time(run),
                    reporter.Time(base), reporter.Ratio(run, base));
    }
    return 0;
}
