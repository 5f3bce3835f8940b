// The collision tree's R-tree against a brute-force scan, one "step" per iteration: 100 of the boxes
// move (tree: remove and insert), then 1,000 instance-sized rectangle queries run. 10,000 and 35,000
// boxes of 8 to 48 pixels, one per 64 x 64 pixels of room on average. Ends with the time ratio
// tree / scan of this run (below 1: the tree is faster) and the tree's share of a 60 Hz step.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Files/Run/RTree.h"

namespace
{
// Times the same step two ways, through the tree and through a plain loop over the rectangles.
// Each benchmark builds its own world from one fixed seed, so both start from equal boxes and
// queries and draw the same sequence of moves. The rectangle array is the record of where each box
// is now, and the tree holds copies of those rectangles with pointers into the box array. The main
// function reads both times back by benchmark name and prints their ratio.
struct Box
{
    int id;
};

using Tree = RTree<Box*, int, float, 6, 2>;
using Rect = Tree::Rect;

constexpr int kMovers = 100;
constexpr int kQueries = 1000;

struct World
{
    // Side of the square room in pixels: 10,000 boxes give 100 * 64 = 6400, and 35,000 give 11973
    // after truncation.
    int side;
    // Never resized after construction, because the tree keeps pointers to its elements.
    std::vector<Box> boxes;
    std::vector<Rect> rects;
    std::vector<Rect> queries;
    std::mt19937 random{2024};

    explicit World(int count)
        : side(int(std::sqrt(double(count)) * 64)), boxes(size_t(count)), rects(size_t(count))
    {
        for (int i = 0; i < count; ++i)
        {
            boxes[size_t(i)].id = i;
            rects[size_t(i)] = RandomBox(8, 48);
        }
        for (int i = 0; i < kQueries; ++i)
            queries.push_back(RandomBox(32, 32));
    }

    Rect RandomBox(int smallest, int largest)
    {
        std::uniform_int_distribution<int> position(0, side), size(smallest, largest);
        const int x = position(random), y = position(random);
        // The far corner is the last pixel covered, so size 8 at x = 100 spans 100 to 107. Braced
        // lists evaluate left to right, which fixes the order of the random draws.
        return Rect{{x, y}, {x + size(random) - 1, y + size(random) - 1}};
    }

    // The next position of mover i: a few pixels away, as a walking instance moves.
    Rect Moved(const Rect& rect)
    {
        std::uniform_int_distribution<int> step(-4, 4);
        const int dx = step(random), dy = step(random);
        // Both corners shift by the same amount, so the box keeps its size.
        return Rect{{rect.m_min[0] + dx, rect.m_min[1] + dy}, {rect.m_max[0] + dx, rect.m_max[1] + dy}};
    }
};

// Reads the box through its pointer, so a hit costs a real memory access; odd ids add 1.
bool CountHit(Box* box, void* context)
{
    *static_cast<int64_t*>(context) += box->id & 1;
    return true;
}

void Step_Tree(benchmark::State& state)
{
    World world(int(state.range(0)));
    Tree tree(1024);
    // The tree is filled before the timed loop, so building it isn't measured.
    for (size_t i = 0; i < world.boxes.size(); ++i)
    {
        Tree::Branch branch{};
        branch.m_rect = world.rects[i];
        branch.m_data = &world.boxes[i];
        tree.InsertRect(branch, &tree.m_root, 0);
    }
    int64_t hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kMovers; ++i)
        {
            Tree::Branch branch{};
            branch.m_data = &world.boxes[size_t(i)];
            // Removal is given the rectangle the box was inserted with, so it must come before the
            // array entry is overwritten.
            tree.RemoveRect(&world.rects[size_t(i)], branch.m_data, &tree.m_root);
            world.rects[size_t(i)] = world.Moved(world.rects[size_t(i)]);
            branch.m_rect = world.rects[size_t(i)];
            tree.InsertRect(branch, &tree.m_root, 0);
        }
        for (const Rect& query : world.queries)
        {
            int count = 0;
            tree.Search(tree.m_root, &query, count, CountHit, &hits);
            hits += count;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void Step_Scan(benchmark::State& state)
{
    World world(int(state.range(0)));
    int64_t hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kMovers; ++i)
            world.rects[size_t(i)] = world.Moved(world.rects[size_t(i)]);
        for (const Rect& query : world.queries)
        {
            int count = 0;
            for (size_t i = 0; i < world.rects.size(); ++i)
            {
                // Uses the tree's own overlap test, so the two sides differ only in how many boxes
                // they test: here 35 million a step for 35,000 boxes.
                if (!Tree::Overlap(&query, &world.rects[i])) continue;
                ++count;
                CountHit(&world.boxes[i], &hits);
            }
            hits += count;
        }
    }
    benchmark::DoNotOptimize(hits);
    // Items are queries alone, though the time also includes the moves.
    state.SetItemsProcessed(state.iterations() * kQueries);
}

BENCHMARK(Step_Tree)->Arg(10000)->Arg(35000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Step_Scan)->Arg(10000)->Arg(35000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\nOne step (%d moves, %d rectangle queries): tree / scan time ratio\n", kMovers, kQueries);
    std::printf("%10s %12s %12s %10s %16s\n", "boxes", "tree (us)", "scan (us)", "ratio", "tree % of 60 Hz");
    for (int boxes : {10000, 35000})
    {
        const double tree = reporter.Time("Step_Tree/" + std::to_string(boxes));
        const double scan = reporter.Time("Step_Scan/" + std::to_string(boxes));
        // Skips a size that lacks a positive time for either side, which also keeps the division
        // below from a zero scan time.
        if (tree <= 0 || scan <= 0) continue;
        // Times are in microseconds, as set at registration, and a 60 Hz step is 16,667 of them:
        // 500 would print as 3.00%.
        std::printf("%10d %12.1f %12.1f %10.4f %15.2f%%\n", boxes, tree, scan, tree / scan,
                    tree / (1e6 / 60) * 100);
    }
    return 0;
}
