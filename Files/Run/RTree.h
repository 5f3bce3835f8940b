#pragma once
// RTree: the spatial index behind the collision tree. An R-tree over integer rectangles with the
// quadratic split, used as RTree<CInstance*, int, float, 6, 2>: a rectangle's bounds are inclusive,
// its area is (max x - min x) * (max y - min y) in ELEMTYPEREAL (single precision for the collision
// tree), every node below the root holds TMINNODES to TMAXNODES branches, and all leaves sit at
// level 0. Nodes come from a pool of fixed-size blocks with a free list, so once the pool has grown,
// inserts and removals do not allocate; blocks go back only when the tree is destroyed.
//
// Main thread only, no locks. A search callback must not change the tree it is searching.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "Platform/MemoryManager.h"

template <class DATATYPE, class ELEMTYPE, class ELEMTYPEREAL, int TMAXNODES, int TMINNODES> class RTree
{
    static_assert(std::is_trivially_copyable_v<DATATYPE> && std::is_trivially_copyable_v<ELEMTYPE>,
                  "nodes live in raw pool blocks");
    static_assert(TMINNODES >= 1 && TMAXNODES + 1 >= 2 * TMINNODES, "a split must fill both nodes");

public:
    // An axis-aligned rectangle; index 0 is x, 1 is y; both bounds are inclusive.
    struct Rect
    {
        ELEMTYPE m_min[2];
        ELEMTYPE m_max[2];
    };

    struct Node;

    // A child node (internal nodes) or a data entry (leaves) with its rectangle. In an internal
    // node the rectangle is the cover of the child.
    struct Branch
    {
        Rect m_rect;
        Node* m_child;
        DATATYPE m_data;
    };

    struct Node
    {
        int m_count; // branches in use
        int m_level; // 0 = leaf; -1 for a node fresh from the pool
        Branch m_branch[TMAXNODES];

        bool IsLeaf() const { return m_level == 0; }
        bool IsInternalNode() const { return m_level > 0; }
    };

    // A line for SearchLine: (x, y) is the left end, width >= 0 reaches the right end, and height
    // is the right end's y minus the left end's.
    struct Line
    {
        ELEMTYPEREAL x, y, width, height;
    };

    // Working state of one node split: the TMAXNODES + 1 branches and the group (-1 not taken,
    // 0 or 1) each one goes to.
    struct PartitionVars
    {
        enum
        {
            NOT_TAKEN = -1
        };
        int m_partition[TMAXNODES + 1];
        int m_total;
        int m_minFill;
        int m_count[2];
        Rect m_cover[2];
        ELEMTYPEREAL m_area[2];
        Branch m_branchBuf[TMAXNODES + 1];
        Rect m_coverSplit;
        ELEMTYPEREAL m_coverSplitArea;
    };

    // A node eliminated during a removal, waiting for its branches to be inserted again.
    struct ListNode
    {
        ListNode* m_next;
        Node* m_node;
    };

    using Callback = bool (*)(DATATYPE data, void* context);

    // An empty tree whose root is a leaf from the pool; `blockNodes` (> 0) is the number of nodes
    // per pool block.
    explicit RTree(int blockNodes = 1024) : m_blockNodes(blockNodes > 0 ? blockNodes : 1)
    {
        assert(blockNodes > 0);
        m_usedInCurrent = m_blockNodes;
        m_root = AllocNode();
        m_root->m_level = 0;
    }

    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    virtual ~RTree()
    {
        for (int i = 0; i < m_blockCount; ++i)
            MemoryManager::Free(m_blocks[i]);
        MemoryManager::Free(m_blocks);
    }

    // Inserts `branch` at `level` (0 for a data entry; no higher than the root's level) into the
    // tree whose root is *root. When the root splits, *root becomes a new root one level higher and
    // the answer is true. The branch is copied.
    bool InsertRect(const Branch& branch, Node** root, int level)
    {
        assert(level >= 0 && level <= (*root)->m_level);
        Node* newNode = nullptr;
        if (!InsertRectRec(branch, *root, &newNode, level)) return false;

        Node* newRoot = AllocNode();
        newRoot->m_level = (*root)->m_level + 1;
        Branch split{};
        split.m_rect = NodeCover(*root);
        split.m_child = *root;
        AddBranch(&split, newRoot, nullptr);
        split.m_rect = NodeCover(newNode);
        split.m_child = newNode;
        AddBranch(&split, newRoot, nullptr);
        *root = newRoot;
        return true;
    }

    // Removes the entry holding `data` from the tree whose root is *root, looking only below
    // branches whose rectangles overlap `rect`. Answers false when the entry was found and removed,
    // true when it was not found (the tree is then unchanged).
    bool RemoveRect(const Rect* rect, const DATATYPE& data, Node** root)
    {
        // Removal follows one path, so at most one node per level is eliminated.
        ListNode eliminated[kMaxLevels];
        ListNode* reInsertList = nullptr;
        if (RemoveRectRec(rect, data, *root, &reInsertList, eliminated)) return true;

        for (ListNode* entry = reInsertList; entry; entry = entry->m_next)
        {
            Node* node = entry->m_node;
            for (int i = 0; i < node->m_count; ++i)
                InsertRect(node->m_branch[i], root, node->m_level);
            FreeNode(node);
        }
        if ((*root)->IsInternalNode() && (*root)->m_count == 1)
        {
            Node* child = (*root)->m_branch[0].m_child;
            FreeNode(*root);
            *root = child;
        }
        return false;
    }

    // Visits every entry below `node` whose rectangle overlaps `rect` (inclusive bounds): adds 1 to
    // `count` and calls `callback` (when not null) with the entry's data and `context`. A callback
    // answering false ends the whole search, and the answer is then false; otherwise true.
    bool Search(Node* node, const Rect* rect, int& count, Callback callback, void* context)
    {
        for (int i = 0; i < node->m_count; ++i)
        {
            const Branch& branch = node->m_branch[i];
            if (!Overlap(rect, &branch.m_rect)) continue;
            if (node->IsInternalNode())
            {
                if (!Search(branch.m_child, rect, count, callback, context)) return false;
                continue;
            }
            ++count;
            if (callback && !callback(branch.m_data, context)) return false;
        }
        return true;
    }

    // As Search, for the entries whose rectangles `line` crosses by LineOverlapsRect.
    bool SearchLine(Node* node, const Line* line, int& count, Callback callback, void* context)
    {
        for (int i = 0; i < node->m_count; ++i)
        {
            const Branch& branch = node->m_branch[i];
            if (node->IsInternalNode())
            {
                if (!LineMayCrossCover(*line, branch.m_rect)) continue;
                if (!SearchLine(branch.m_child, line, count, callback, context)) return false;
                continue;
            }
            if (!LineOverlapsRect(*line, branch.m_rect)) continue;
            ++count;
            if (callback && !callback(branch.m_data, context)) return false;
        }
        return true;
    }

    // Empties the tree: every node goes back to the pool (the blocks are kept for reuse) and the
    // root is a fresh empty leaf.
    void RemoveAll()
    {
        m_freeList = nullptr;
        m_currentBlock = m_blockCount > 0 ? 0 : -1;
        m_usedInCurrent = m_blockCount > 0 ? 0 : m_blockNodes;
        m_root = AllocNode();
        m_root->m_level = 0;
    }

    // The rectangle covering every branch of `node` (all zero for a node without branches).
    static Rect NodeCover(const Node* node)
    {
        if (node->m_count == 0) return Rect{};
        Rect cover = node->m_branch[0].m_rect;
        for (int i = 1; i < node->m_count; ++i)
            cover = CombineRect(&cover, &node->m_branch[i].m_rect);
        return cover;
    }

    // True when the rectangles share at least one point (inclusive bounds).
    static bool Overlap(const Rect* a, const Rect* b)
    {
        for (int axis = 0; axis < 2; ++axis)
            if (a->m_min[axis] > b->m_max[axis] || b->m_min[axis] > a->m_max[axis]) return false;
        return true;
    }

    // The line test of a data entry, in ELEMTYPEREAL arithmetic. The rectangle is taken as the
    // cells [min, max + 1); the line's y at the clipped left and right ends uses the slope
    // (height + 1) / (width + 1) of a line drawn through whole cells.
    static bool LineOverlapsRect(const Line& line, const Rect& rect)
    {
        const ELEMTYPEREAL minX = ELEMTYPEREAL(rect.m_min[0]), minY = ELEMTYPEREAL(rect.m_min[1]);
        const ELEMTYPEREAL maxX = ELEMTYPEREAL(rect.m_max[0]), maxY = ELEMTYPEREAL(rect.m_max[1]);
        const ELEMTYPEREAL x = line.x, y = line.y, width = line.width, height = line.height;
        const ELEMTYPEREAL right = x + width, yEnd = y + height;
        if (x >= maxX + 1 || right < minX) return false;
        if (std::min(y, yEnd) >= maxY + 1 || std::max(y, yEnd) < minY) return false;

        const ELEMTYPEREAL yLeft = x >= minX ? y : y + (minX - x) * (height + 1) / (width + 1);
        const ELEMTYPEREAL yRight =
            right <= maxX ? yEnd
                          : yEnd + (yEnd + 1 - yLeft) / (right + 1 - std::max(x, minX)) * (maxX - right);
        return std::max(yLeft, yRight) >= minY && std::min(yLeft, yRight) < maxY + 1;
    }

    Node* m_root;

    // Node pool.
    int m_blockNodes;           // nodes per block
    Node** m_blocks = nullptr;  // block pointers
    int m_blockCount = 0;       // blocks allocated
    int m_blockCapacity = 0;    // places in m_blocks
    int m_currentBlock = -1;    // the block nodes are handed out from
    int m_usedInCurrent = 0;    // nodes handed out from it
    Node* m_freeList = nullptr; // released nodes, linked through their first branch's child

private:
    // Levels a tree can reach: each level at least doubles the number of entries.
    static constexpr int kMaxLevels = 64;

    // The internal-node test of SearchLine. LineOverlapsRect on a cover may reject a line that
    // LineOverlapsRect accepts on a rectangle inside it (the line's y range is taken at the ends of
    // the clipped span, and the right end one cell further on), so the search would miss entries a
    // scan finds. This test accepts the whole y range a rectangle inside the cover can see:
    // between the line's y at the left of the clipped span and its y one cell past the right, one
    // below the lower of them, widened a little for rounding.
    static bool LineMayCrossCover(const Line& line, const Rect& rect)
    {
        const ELEMTYPEREAL minX = ELEMTYPEREAL(rect.m_min[0]), minY = ELEMTYPEREAL(rect.m_min[1]);
        const ELEMTYPEREAL maxX = ELEMTYPEREAL(rect.m_max[0]), maxY = ELEMTYPEREAL(rect.m_max[1]);
        const ELEMTYPEREAL x = line.x, y = line.y, width = line.width, height = line.height;
        const ELEMTYPEREAL right = x + width, yEnd = y + height;
        if (x >= maxX + 1 || right < minX) return false;
        if (std::min(y, yEnd) >= maxY + 1 || std::max(y, yEnd) < minY) return false;

        const double slope = (double(height) + 1) / (double(width) + 1);
        const double left = std::max(double(x), double(minX));
        const double pastRight = std::min(double(right), double(maxX)) + 1;
        const double yAtLeft = double(y) + (left - double(x)) * slope;
        const double yPastRight = double(y) + (pastRight - double(x)) * slope;
        const double slack = 1e-4 * (1 + std::fabs(double(x)) + std::fabs(double(right)) +
                                     std::fabs(double(y)) + std::fabs(double(yEnd)));
        const double low = std::min(yAtLeft, yPastRight) - 1 - slack;
        const double high = std::max(yAtLeft, yPastRight) + slack;
        return high >= double(minY) && low < double(maxY) + 1;
    }

    static Rect CombineRect(const Rect* a, const Rect* b)
    {
        Rect combined;
        for (int axis = 0; axis < 2; ++axis)
        {
            combined.m_min[axis] = std::min(a->m_min[axis], b->m_min[axis]);
            combined.m_max[axis] = std::max(a->m_max[axis], b->m_max[axis]);
        }
        return combined;
    }

    // Each bound is converted before subtracting, so extreme bounds cannot overflow ELEMTYPE.
    static ELEMTYPEREAL CalcRectArea(const Rect* rect)
    {
        const ELEMTYPEREAL width = ELEMTYPEREAL(rect->m_max[0]) - ELEMTYPEREAL(rect->m_min[0]);
        const ELEMTYPEREAL height = ELEMTYPEREAL(rect->m_max[1]) - ELEMTYPEREAL(rect->m_min[1]);
        return width * height;
    }

    Node* AllocNode()
    {
        Node* node;
        if (m_freeList)
        {
            node = m_freeList;
            m_freeList = node->m_branch[0].m_child;
        }
        else
        {
            if (m_usedInCurrent == m_blockNodes)
            {
                if (m_currentBlock + 1 == m_blockCount) AddBlock();
                ++m_currentBlock;
                m_usedInCurrent = 0;
            }
            node = &m_blocks[m_currentBlock][m_usedInCurrent++];
        }
        node->m_count = 0;
        node->m_level = -1;
        return node;
    }

    void FreeNode(Node* node)
    {
        node->m_count = 0;
        node->m_level = -1;
        node->m_branch[0].m_child = m_freeList;
        m_freeList = node;
    }

    // A failed allocation cannot be recovered mid-split, so it ends the program.
    static void OutOfMemory()
    {
        std::fprintf(stderr, "RTree: out of memory for node blocks\n");
        std::abort();
    }

    void AddBlock()
    {
        if (m_blockCount == m_blockCapacity)
        {
            const int capacity = m_blockCapacity == 0 ? 16 : m_blockCapacity * 2;
            Node** blocks = static_cast<Node**>(
                MemoryManager::ReAlloc(m_blocks, uint64_t(capacity) * sizeof(Node*), __FILE__, __LINE__));
            if (!blocks) OutOfMemory();
            m_blocks = blocks;
            m_blockCapacity = capacity;
        }
        void* memory = MemoryManager::Alloc(uint64_t(m_blockNodes) * sizeof(Node), __FILE__, __LINE__);
        if (!memory) OutOfMemory();
        Node* block = static_cast<Node*>(memory);
        std::uninitialized_default_construct_n(block, m_blockNodes);
        m_blocks[m_blockCount++] = block;
    }

    // Inserts below `node`; answers true when `node` was split, with the split-off node in *newNode.
    bool InsertRectRec(const Branch& branch, Node* node, Node** newNode, int level)
    {
        if (node->m_level > level)
        {
            const int index = PickBranch(&branch.m_rect, node);
            Branch& chosen = node->m_branch[index];
            Node* otherNode = nullptr;
            if (!InsertRectRec(branch, chosen.m_child, &otherNode, level))
            {
                chosen.m_rect = CombineRect(&branch.m_rect, &chosen.m_rect);
                return false;
            }
            chosen.m_rect = NodeCover(chosen.m_child);
            Branch split{};
            split.m_child = otherNode;
            split.m_rect = NodeCover(otherNode);
            return AddBranch(&split, node, newNode);
        }
        assert(node->m_level == level);
        return AddBranch(&branch, node, newNode);
    }

    // Adds the branch to `node`; a full node is split and the answer is true, with the new node in
    // *newNode.
    bool AddBranch(const Branch* branch, Node* node, Node** newNode)
    {
        if (node->m_count < TMAXNODES)
        {
            node->m_branch[node->m_count++] = *branch;
            return false;
        }
        assert(newNode);
        SplitNode(node, branch, newNode);
        return true;
    }

    void DisconnectBranch(Node* node, int index)
    {
        node->m_branch[index] = node->m_branch[node->m_count - 1];
        --node->m_count;
    }

    // The branch needing the least area increase to take `rect`; then the smaller area; then the
    // first.
    int PickBranch(const Rect* rect, const Node* node) const
    {
        int best = 0;
        ELEMTYPEREAL bestIncrease = 0, bestArea = 0;
        for (int i = 0; i < node->m_count; ++i)
        {
            const Rect* current = &node->m_branch[i].m_rect;
            const ELEMTYPEREAL area = CalcRectArea(current);
            const Rect combined = CombineRect(rect, current);
            const ELEMTYPEREAL increase = CalcRectArea(&combined) - area;
            if (i == 0 || increase < bestIncrease || (increase == bestIncrease && area < bestArea))
            {
                best = i;
                bestIncrease = increase;
                bestArea = area;
            }
        }
        return best;
    }

    void SplitNode(Node* node, const Branch* branch, Node** newNode)
    {
        PartitionVars parVars;
        GetBranches(node, branch, &parVars);
        ChoosePartition(&parVars, TMINNODES);

        const int level = node->m_level;
        node->m_count = 0;
        *newNode = AllocNode();
        (*newNode)->m_level = level;
        for (int i = 0; i < parVars.m_total; ++i)
        {
            assert(parVars.m_partition[i] == 0 || parVars.m_partition[i] == 1);
            AddBranch(&parVars.m_branchBuf[i], parVars.m_partition[i] == 0 ? node : *newNode, nullptr);
        }
        assert(node->m_count >= TMINNODES && (*newNode)->m_count >= TMINNODES);
    }

    // The node's branches and the new one, in that order, with their cover.
    void GetBranches(const Node* node, const Branch* branch, PartitionVars* parVars)
    {
        for (int i = 0; i < TMAXNODES; ++i)
            parVars->m_branchBuf[i] = node->m_branch[i];
        parVars->m_branchBuf[TMAXNODES] = *branch;
        parVars->m_coverSplit = parVars->m_branchBuf[0].m_rect;
        for (int i = 1; i < TMAXNODES + 1; ++i)
            parVars->m_coverSplit = CombineRect(&parVars->m_coverSplit, &parVars->m_branchBuf[i].m_rect);
        parVars->m_coverSplitArea = CalcRectArea(&parVars->m_coverSplit);
    }

    void InitParVars(PartitionVars* parVars, int total, int minFill)
    {
        parVars->m_count[0] = parVars->m_count[1] = 0;
        parVars->m_area[0] = parVars->m_area[1] = 0;
        parVars->m_total = total;
        parVars->m_minFill = minFill;
        for (int i = 0; i < total; ++i)
            parVars->m_partition[i] = PartitionVars::NOT_TAKEN;
    }

    // Quadratic split: after the seeds, repeatedly assign the branch with the strongest preference
    // for one group, until one group is so full that the rest must go to the other to reach the
    // minimum fill.
    void ChoosePartition(PartitionVars* parVars, int minFill)
    {
        InitParVars(parVars, TMAXNODES + 1, minFill);
        PickSeeds(parVars);

        const int closed = parVars->m_total - parVars->m_minFill;
        while (parVars->m_count[0] + parVars->m_count[1] < parVars->m_total && parVars->m_count[0] < closed &&
               parVars->m_count[1] < closed)
        {
            ELEMTYPEREAL biggestDiff = -1;
            int chosen = -1, betterGroup = 0;
            for (int i = 0; i < parVars->m_total; ++i)
            {
                if (parVars->m_partition[i] != PartitionVars::NOT_TAKEN) continue;
                const Rect* rect = &parVars->m_branchBuf[i].m_rect;
                const Rect rect0 = CombineRect(rect, &parVars->m_cover[0]);
                const Rect rect1 = CombineRect(rect, &parVars->m_cover[1]);
                const ELEMTYPEREAL growth0 = CalcRectArea(&rect0) - parVars->m_area[0];
                const ELEMTYPEREAL growth1 = CalcRectArea(&rect1) - parVars->m_area[1];
                ELEMTYPEREAL diff = growth1 - growth0;
                int group = 0;
                if (!(diff >= 0))
                {
                    group = 1;
                    diff = -diff;
                }
                if (chosen < 0 || diff > biggestDiff)
                {
                    biggestDiff = diff;
                    chosen = i;
                    betterGroup = group;
                }
                else if (diff == biggestDiff && parVars->m_count[group] < parVars->m_count[betterGroup])
                {
                    chosen = i;
                    betterGroup = group;
                }
            }
            Classify(chosen, betterGroup, parVars);
        }

        if (parVars->m_count[0] + parVars->m_count[1] < parVars->m_total)
        {
            const int group = parVars->m_count[0] >= closed ? 1 : 0;
            for (int i = 0; i < parVars->m_total; ++i)
                if (parVars->m_partition[i] == PartitionVars::NOT_TAKEN) Classify(i, group, parVars);
        }
        assert(parVars->m_count[0] >= parVars->m_minFill && parVars->m_count[1] >= parVars->m_minFill);
    }

    // The pair wasting the most area when covered together seeds the two groups; the first pair
    // in index order stays chosen unless a later one wastes strictly more.
    void PickSeeds(PartitionVars* parVars)
    {
        ELEMTYPEREAL area[TMAXNODES + 1];
        for (int i = 0; i < parVars->m_total; ++i)
            area[i] = CalcRectArea(&parVars->m_branchBuf[i].m_rect);

        int seed0 = 0, seed1 = 1;
        ELEMTYPEREAL worst = 0;
        for (int i = 0; i < parVars->m_total - 1; ++i)
        {
            for (int j = i + 1; j < parVars->m_total; ++j)
            {
                const Rect combined =
                    CombineRect(&parVars->m_branchBuf[i].m_rect, &parVars->m_branchBuf[j].m_rect);
                const ELEMTYPEREAL waste = CalcRectArea(&combined) - area[i] - area[j];
                if ((i == 0 && j == 1) || waste > worst)
                {
                    worst = waste;
                    seed0 = i;
                    seed1 = j;
                }
            }
        }
        Classify(seed0, 0, parVars);
        Classify(seed1, 1, parVars);
    }

    void Classify(int index, int group, PartitionVars* parVars)
    {
        assert(parVars->m_partition[index] == PartitionVars::NOT_TAKEN);
        parVars->m_partition[index] = group;
        const Rect* rect = &parVars->m_branchBuf[index].m_rect;
        parVars->m_cover[group] =
            parVars->m_count[group] == 0 ? *rect : CombineRect(rect, &parVars->m_cover[group]);
        parVars->m_area[group] = CalcRectArea(&parVars->m_cover[group]);
        ++parVars->m_count[group];
    }

    // Answers false when the entry was found and removed below `node`. A child left with fewer than
    // TMINNODES branches is cut from `node` and put on *reInsertList, using the list record of its
    // level in `records`.
    bool RemoveRectRec(const Rect* rect, const DATATYPE& data, Node* node, ListNode** reInsertList,
                       ListNode* records)
    {
        if (node->IsLeaf())
        {
            for (int i = 0; i < node->m_count; ++i)
            {
                if (!(node->m_branch[i].m_data == data)) continue;
                DisconnectBranch(node, i);
                return false;
            }
            return true;
        }
        for (int i = 0; i < node->m_count; ++i)
        {
            if (!Overlap(rect, &node->m_branch[i].m_rect)) continue;
            Node* child = node->m_branch[i].m_child;
            if (RemoveRectRec(rect, data, child, reInsertList, records)) continue;
            if (child->m_count >= TMINNODES)
            {
                node->m_branch[i].m_rect = NodeCover(child);
            }
            else
            {
                assert(child->m_level < kMaxLevels);
                ListNode* record = &records[child->m_level];
                record->m_node = child;
                record->m_next = *reInsertList;
                *reInsertList = record;
                DisconnectBranch(node, i);
            }
            return false;
        }
        return true;
    }
};
