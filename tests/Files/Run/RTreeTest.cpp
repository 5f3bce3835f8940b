// The collision tree's R-tree: searches agree with a scan of every entry through random inserts and
// removals, every node below the root keeps 2 to 6 branches, and the split, removal and search rules
// the collision code relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Files/Run/RTree.h"

namespace
{
struct Item
{
    int id;
};

using Tree = RTree<Item*, int, float, 6, 2>;
using Rect = Tree::Rect;
using Line = Tree::Line;

Rect MakeRect(int minX, int minY, int maxX, int maxY)
{
    return Rect{{minX, minY}, {maxX, maxY}};
}

bool SameRect(const Rect& a, const Rect& b)
{
    return a.m_min[0] == b.m_min[0] && a.m_min[1] == b.m_min[1] && a.m_max[0] == b.m_max[0] &&
           a.m_max[1] == b.m_max[1];
}

void Insert(Tree& tree, Item* item, const Rect& rect)
{
    Tree::Branch branch{};
    branch.m_rect = rect;
    branch.m_data = item;
    tree.InsertRect(branch, &tree.m_root, 0);
}

bool Collect(Item* item, void* context)
{
    static_cast<std::vector<int>*>(context)->push_back(item->id);
    return true;
}

std::vector<int> Sorted(std::vector<int> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<int> SearchRect(Tree& tree, const Rect& rect)
{
    std::vector<int> ids;
    int count = 0;
    EXPECT_TRUE(tree.Search(tree.m_root, &rect, count, Collect, &ids));
    EXPECT_EQ(count, int(ids.size()));
    return Sorted(ids);
}

std::vector<int> SearchLine(Tree& tree, const Line& line)
{
    std::vector<int> ids;
    int count = 0;
    EXPECT_TRUE(tree.SearchLine(tree.m_root, &line, count, Collect, &ids));
    EXPECT_EQ(count, int(ids.size()));
    return Sorted(ids);
}

// Data ids below `node`, in branch order.
void IdsBelow(const Tree::Node* node, std::vector<int>& ids)
{
    for (int i = 0; i < node->m_count; ++i)
    {
        if (node->IsLeaf())
            ids.push_back(node->m_branch[i].m_data->id);
        else
            IdsBelow(node->m_branch[i].m_child, ids);
    }
}

std::vector<int> IdsBelow(const Tree::Node* node)
{
    std::vector<int> ids;
    IdsBelow(node, ids);
    return ids;
}

// Checks the tree's shape; returns the first fault found, or an empty text.
std::string CheckNode(const Tree::Node* node, bool isRoot, int& entries)
{
    if (node->m_count > 6) return "node with more than 6 branches";
    if (!isRoot && node->m_count < 2) return "node below the root with fewer than 2 branches";
    if (isRoot && node->IsInternalNode() && node->m_count < 2)
        return "internal root with fewer than 2 branches";
    if (node->m_level < 0) return "node with a negative level";
    for (int i = 0; i < node->m_count; ++i)
    {
        const Tree::Branch& branch = node->m_branch[i];
        if (branch.m_rect.m_min[0] > branch.m_rect.m_max[0] ||
            branch.m_rect.m_min[1] > branch.m_rect.m_max[1])
            return "branch rectangle with min above max";
        if (node->IsLeaf())
        {
            ++entries;
            continue;
        }
        const Tree::Node* child = branch.m_child;
        if (child->m_level != node->m_level - 1) return "child level is not one below its parent";
        if (!SameRect(branch.m_rect, Tree::NodeCover(child)))
            return "branch rectangle is not its child's cover";
        std::string fault = CheckNode(child, false, entries);
        if (!fault.empty()) return fault;
    }
    return "";
}

std::string CheckTree(const Tree& tree, int expectedEntries)
{
    int entries = 0;
    std::string fault = CheckNode(tree.m_root, true, entries);
    if (fault.empty() && entries != expectedEntries)
        fault =
            "tree holds " + std::to_string(entries) + " entries, expected " + std::to_string(expectedEntries);
    return fault;
}

// Removes like the collision code does: by the entry's rectangle, falling back to the root's cover.
void Remove(Tree& tree, Item* item, const Rect& rect)
{
    if (!tree.RemoveRect(&rect, item, &tree.m_root)) return;
    const Rect cover = Tree::NodeCover(tree.m_root);
    EXPECT_FALSE(tree.RemoveRect(&cover, item, &tree.m_root)) << "entry " << item->id << " not found";
}

// Random boxes in a small room (so they overlap), a few wide ones, points, negative coordinates.
Rect RandomRect(std::mt19937& random)
{
    std::uniform_int_distribution<int> position(-40, 200), size(0, 12), wide(0, 150);
    const int x = position(random), y = position(random);
    const bool isWide = random() % 10 == 0;
    return MakeRect(x, y, x + (isWide ? wide(random) : size(random)), y + size(random));
}

Line RandomLine(std::mt19937& random)
{
    std::uniform_int_distribution<int> position(-60, 220);
    int x1 = position(random), y1 = position(random), x2 = position(random), y2 = position(random);
    if (random() % 8 == 0) x2 = x1; // vertical
    if (random() % 8 == 0) y2 = y1; // horizontal
    // As the line queries build it: left end first, non-negative width.
    if (x1 < x2) return Line{float(x1), float(y1), float(x2 - x1), float(y2 - y1)};
    return Line{float(x2), float(y2), float(x1 - x2), float(y1 - y2)};
}

// Random inserts and removals (some with a stale rectangle, which finds nothing and falls back to
// the root's cover), with every search compared against a scan of the live entries and the shape
// checked after every change.
TEST(RTreeTest, MatchesScanThroughRandomInsertsRemovalsAndSearches)
{
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        Tree tree(16);
        std::vector<Item> items(600);
        std::vector<Rect> rects(items.size());
        std::vector<int> live;
        for (size_t i = 0; i < items.size(); ++i)
            items[i].id = int(i);
        std::vector<int> idle(items.size());
        for (size_t i = 0; i < idle.size(); ++i)
            idle[i] = int(i);

        for (int step = 0; step < 2500; ++step)
        {
            const unsigned action = random() % 100;
            // Grow towards 400 entries, then churn; every so often drain a long run of removals.
            const bool draining = (step / 500) % 2 == 1 && step % 500 < 250;
            if (!draining && action < 55 && !idle.empty())
            {
                const size_t pick = random() % idle.size();
                const int id = idle[pick];
                idle[pick] = idle.back();
                idle.pop_back();
                rects[id] = RandomRect(random);
                Insert(tree, &items[id], rects[id]);
                live.push_back(id);
            }
            else if (!live.empty())
            {
                const size_t pick = random() % live.size();
                const int id = live[pick];
                live[pick] = live.back();
                live.pop_back();
                idle.push_back(id);
                const Rect lookup = action % 7 == 0 ? RandomRect(random) : rects[id];
                Remove(tree, &items[id], lookup);
            }
            const std::string fault = CheckTree(tree, int(live.size()));
            ASSERT_EQ(fault, "") << "after step " << step;

            if (step % 5 != 0) continue;
            const Rect box = random() % 10 == 0 ? MakeRect(-20, -20, 250, 250) : RandomRect(random);
            std::vector<int> expected;
            for (int id : live)
                if (Tree::Overlap(&box, &rects[id])) expected.push_back(id);
            ASSERT_EQ(SearchRect(tree, box), Sorted(expected)) << "rectangle search after step " << step;

            const Line line = RandomLine(random);
            expected.clear();
            for (int id : live)
                if (Tree::LineOverlapsRect(line, rects[id])) expected.push_back(id);
            ASSERT_EQ(SearchLine(tree, line), Sorted(expected))
                << "line search (" << line.x << ", " << line.y << ", " << line.width << ", " << line.height
                << ") after step " << step;
        }
    }
}

// The line test of one entry: the rectangle is the cells [min, max + 1) and the line is clipped to
// its columns with the slope (height + 1) / (width + 1).
TEST(RTreeTest, LineTestOfOneEntry)
{
    struct Case
    {
        const char* name;
        Line line;
        Rect rect;
        bool hits;
    };
    const Case cases[] = {
        {"horizontal line through a box", {0, 5, 10, 0}, MakeRect(3, 5, 4, 5), true},
        {"horizontal line above the box", {0, 5, 10, 0}, MakeRect(3, 6, 4, 6), false},
        {"line reaching the box's left column", {0, 5, 10, 0}, MakeRect(10, 0, 12, 9), true},
        {"line ending before the box", {0, 5, 10, 0}, MakeRect(11, 0, 12, 9), false},
        {"line starting right of the box's last cell", {0, 5, 10, 0}, MakeRect(-3, 0, -1, 9), false},
        {"line starting in the box's last column", {0, 5, 10, 0}, MakeRect(-3, 0, 0, 9), true},
        {"vertical line through a box", {5, 0, 0, 10}, MakeRect(5, 3, 5, 3), true},
        {"vertical line beside the box", {5, 0, 0, 10}, MakeRect(6, 3, 8, 3), false},
        {"vertical line below the box", {5, 4, 0, 10}, MakeRect(5, 0, 5, 3), false},
        {"rising line through a box", {0, 10, 10, -10}, MakeRect(4, 4, 6, 6), true},
        {"rising line passing below a corner", {0, 10, 10, -10}, MakeRect(0, 0, 2, 2), false},
        // The line (0, 0) to (10, 4) reaches y 4 one cell past x 9, and the test counts that cell.
        {"shallow line at a box's top-right", {0, 0, 10, 4}, MakeRect(9, 4, 9, 4), true},
        {"shallow line under a box spanning its columns", {0, 0, 10, 4}, MakeRect(0, 4, 9, 4), false},
        {"point line in a box", {3, 3, 0, 0}, MakeRect(3, 3, 3, 3), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tree::LineOverlapsRect(c.line, c.rect), c.hits) << c.name;
}

// The entry test is not monotone: a box can be hit while the cover around it is not (last two rows
// above). The tree must still find such an entry, as a scan of the entries does.
TEST(RTreeTest, LineSearchFindsAnEntryWhoseCoverTheEntryTestRejects)
{
    std::vector<Item> items(7);
    const Rect rects[] = {MakeRect(0, 4, 0, 4),      MakeRect(9, 4, 9, 4),       MakeRect(0, 8, 0, 8),
                          MakeRect(9, 8, 9, 8),      MakeRect(1000, 0, 1000, 0), MakeRect(1001, 0, 1001, 0),
                          MakeRect(1000, 1, 1000, 1)};
    Tree tree;
    for (int i = 0; i < 7; ++i)
    {
        items[i].id = i;
        Insert(tree, &items[i], rects[i]);
    }
    ASSERT_EQ(tree.m_root->m_level, 1);
    const Line line{0, 0, 10, 4};
    // The near cluster's leaf, holding entry 1, has a cover the entry test rejects.
    bool coverRejected = false;
    for (int i = 0; i < tree.m_root->m_count; ++i)
    {
        const std::vector<int> ids = IdsBelow(tree.m_root->m_branch[i].m_child);
        if (std::find(ids.begin(), ids.end(), 1) != ids.end())
            coverRejected = !Tree::LineOverlapsRect(line, tree.m_root->m_branch[i].m_rect);
    }
    ASSERT_TRUE(coverRejected);
    EXPECT_EQ(SearchLine(tree, line), std::vector<int>({1}));
}

// Splits of the first full leaf, seen through the root's two children: branch 0 is the old node
// (group 0), branch 1 the new one (group 1), each in insertion order.
TEST(RTreeTest, SplitGroupsTheSevenBranches)
{
    const int E = 16777216; // 2^24: float no longer tells E + 1 from E
    struct Case
    {
        const char* name;
        std::vector<Rect> rects;
        std::vector<int> group0, group1;
    };
    const Case cases[] = {
        // Every pair wastes the same: the first pair seeds; equal preferences keep the earliest branch;
        // group 0 closes at 5 members and the last branch goes to group 1.
        {"identical boxes", std::vector<Rect>(7, MakeRect(0, 0, 5, 5)), {0, 2, 3, 4, 5}, {1, 6}},
        // On an equal preference, a branch preferring the group with fewer members is taken first.
        {"preference tie goes to the smaller group",
         {MakeRect(0, 3, 1, 4), MakeRect(12, 1, 14, 2), MakeRect(7, 2, 7, 2), MakeRect(3, 0, 4, 0),
          MakeRect(2, 0, 2, 0), MakeRect(0, 1, 0, 1), MakeRect(9, 0, 10, 0)},
         {0, 3, 4, 5},
         {1, 2, 6}},
        // In single precision the first pair's waste equals a later pair's, so the first pair seeds;
        // exact areas would seed the later pair and swap the two groups.
        {"areas in single precision",
         {MakeRect(E + 3, 2, E + 3, 3), MakeRect(2, 0, 4, 0), MakeRect(2, 0, 2, 0),
          MakeRect(E + 2, 1, E + 4, 2), MakeRect(E + 2, 2, E + 4, 3), MakeRect(E - 2, 0, E, 0),
          MakeRect(1, 1, 3, 2)},
         {0, 3, 4, 5},
         {1, 2, 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tree tree;
        std::vector<Item> items(c.rects.size());
        for (size_t i = 0; i < c.rects.size(); ++i)
        {
            items[i].id = int(i);
            Insert(tree, &items[i], c.rects[i]);
        }
        ASSERT_EQ(tree.m_root->m_level, 1);
        ASSERT_EQ(tree.m_root->m_count, 2);
        EXPECT_EQ(IdsBelow(tree.m_root->m_branch[0].m_child), c.group0);
        EXPECT_EQ(IdsBelow(tree.m_root->m_branch[1].m_child), c.group1);
        EXPECT_EQ(CheckTree(tree, 7), "");
    }
}

// RemoveRect answers false when it removed the entry, true when it found nothing; it looks only
// below branches overlapping the rectangle, but in a leaf it matches the data alone.
TEST(RTreeTest, RemoveAnswersFalseWhenItRemoved)
{
    std::vector<Item> items(40);
    Tree tree;
    auto rectOf = [](int i) { return MakeRect(i * 20, 0, i * 20 + 5, 5); };
    for (int i = 0; i < 40; ++i)
    {
        items[i].id = i;
        Insert(tree, &items[i], rectOf(i));
    }
    ASSERT_GE(tree.m_root->m_level, 1);

    const Rect own = rectOf(7);
    EXPECT_FALSE(tree.RemoveRect(&own, &items[7], &tree.m_root)) << "present, looked up by its box";
    EXPECT_TRUE(tree.RemoveRect(&own, &items[7], &tree.m_root)) << "already removed";
    Item stranger{99};
    const Rect everywhere = Tree::NodeCover(tree.m_root);
    EXPECT_TRUE(tree.RemoveRect(&everywhere, &stranger, &tree.m_root)) << "never inserted";
    const Rect elsewhere = MakeRect(-100, -100, -90, -90);
    EXPECT_TRUE(tree.RemoveRect(&elsewhere, &items[30], &tree.m_root)) << "box reaches no branch holding it";
    EXPECT_FALSE(tree.RemoveRect(&everywhere, &items[30], &tree.m_root)) << "root cover reaches every entry";
    EXPECT_EQ(CheckTree(tree, 38), "");
    EXPECT_EQ(SearchRect(tree, rectOf(30)), std::vector<int>());

    Tree leaf;
    Insert(leaf, &items[0], rectOf(0));
    Insert(leaf, &items[1], rectOf(1));
    EXPECT_FALSE(leaf.RemoveRect(&elsewhere, &items[1], &leaf.m_root)) << "a leaf root matches data only";
    EXPECT_EQ(IdsBelow(leaf.m_root), std::vector<int>({0}));
}

bool StopAfterThree(Item* item, void* context)
{
    auto* seen = static_cast<std::vector<int>*>(context);
    seen->push_back(item->id);
    return seen->size() < 3;
}

// A callback answering false ends the whole search, across leaves; without a callback the search
// only counts.
TEST(RTreeTest, FalseCallbackEndsTheWholeSearch)
{
    std::vector<Item> items(100);
    Tree tree;
    for (int i = 0; i < 100; ++i)
    {
        items[i].id = i;
        Insert(tree, &items[i], MakeRect(i % 10, i / 10, i % 10 + 20, i / 10 + 20));
    }
    ASSERT_GE(tree.m_root->m_level, 2);
    const Rect all = MakeRect(0, 0, 30, 30);

    std::vector<int> seen;
    int count = 0;
    EXPECT_FALSE(tree.Search(tree.m_root, &all, count, StopAfterThree, &seen));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(seen.size(), 3u);

    seen.clear();
    count = 0;
    const Line line{0, 0, 30, 30};
    EXPECT_FALSE(tree.SearchLine(tree.m_root, &line, count, StopAfterThree, &seen));
    EXPECT_EQ(count, 3);

    count = 0;
    EXPECT_TRUE(tree.Search(tree.m_root, &all, count, nullptr, nullptr));
    EXPECT_EQ(count, 100);
}

// Released nodes are reused before the pool grows, and RemoveAll keeps the blocks for reuse.
TEST(RTreeTest, NodePoolReusesReleasedNodes)
{
    std::vector<Item> items(300);
    auto rectOf = [](int i)
    { return MakeRect(i * 7 % 200, i * 13 % 200, i * 7 % 200 + 4, i * 13 % 200 + 4); };
    Tree tree(8);
    for (int i = 0; i < 300; ++i)
    {
        items[i].id = i;
        Insert(tree, &items[i], rectOf(i));
    }
    const int blocks = tree.m_blockCount;
    ASSERT_GT(blocks, 1);

    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 300; ++i)
            Remove(tree, &items[i], rectOf(i));
        ASSERT_EQ(CheckTree(tree, 0), "");
        for (int i = 0; i < 300; ++i)
            Insert(tree, &items[i], rectOf(i));
        ASSERT_EQ(CheckTree(tree, 300), "");
    }
    EXPECT_EQ(tree.m_blockCount, blocks);

    tree.RemoveAll();
    EXPECT_EQ(CheckTree(tree, 0), "");
    EXPECT_EQ(tree.m_root->m_level, 0);
    for (int i = 0; i < 300; ++i)
        Insert(tree, &items[i], rectOf(i));
    EXPECT_EQ(CheckTree(tree, 300), "");
    EXPECT_EQ(tree.m_blockCount, blocks);
    EXPECT_EQ(SearchRect(tree, MakeRect(-1000, -1000, 1000, 1000)).size(), 300u);
}
} // namespace
