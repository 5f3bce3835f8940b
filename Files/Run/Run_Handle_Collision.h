#pragma once
// Collision tracking: the collision tree (an R-tree of the boxes of the instances that take part
// in collisions), the lists that keep it current, and the collision event phase of the step.
//
// Which instances are tracked: those whose object type has flag 0x10 and either flag 0x08 (its
// type is in a collision-event pair) or 0x20 (its type is named by collision queries), or that
// are solid, or any once a query asked for every object (g_fast_collision_add_all_objects). The
// tree is not rebuilt every step: instance setters that move, resize, rotate or re-sprite an
// instance mark it dirty, and the dirty list is re-entered lazily by UpdateTree, which the
// collision phase and every tree query run first. Instances whose type is in a collision pair
// also go on the test list: only they search the tree for partners in the next collision phase.
//
// Instances, rooms and the step reach the tracking through the hooks below; g_CollisionHooks
// starts out served by the collision tree (CollisionTree_Hooks). Tests that record the calls
// install their own. Main thread only; the tree queries are not re-entrant (no query from inside
// a search callback).
#include "Files/Graphics/Bitmap32.h"
#include "Files/Run/RTree.h"

class CInstance;

// Entries hold the instance; rectangles are its box with min <= max on each axis.
using CollisionTree = RTree<CInstance*, int, float, 6, 2>;

struct CollisionHooks
{
    void (*markDirty)(CInstance* instance) = nullptr;
    void (*remove)(CInstance* instance) = nullptr;
    void (*update)(CInstance* instance, tagQXRECT& oldBox) = nullptr;
    void (*insert)(CInstance* instance) = nullptr;
    void (*rebuildTree)(bool clearQueriedFlags) = nullptr;
    void (*destroyTree)() = nullptr;
    bool (*treeExists)() = nullptr;
    void (*clean)() = nullptr;
    void (*handleCollision)() = nullptr;
};
extern CollisionHooks g_CollisionHooks;
// The hooks served by the collision tree.
CollisionHooks CollisionTree_Hooks();

// Set once a query asked for every object: from then on every collidable instance stays
// tracked, so an instance whose type turns non-solid is not taken out. A room clear resets it.
extern bool g_fast_collision_add_all_objects;

// The instance's box may have changed since the tree last saw it: a tracked instance goes on the
// dirty list, and on the test list when its type is in a collision pair.
inline void CollisionMarkDirty(CInstance* instance)
{
    if (g_CollisionHooks.markDirty) g_CollisionHooks.markDirty(instance);
}
// Takes the instance out of the tree and the tracking lists.
inline void CollisionRemove(CInstance* instance)
{
    if (g_CollisionHooks.remove) g_CollisionHooks.remove(instance);
}
// Brings the instance's tree entry in line with its current box; `oldBox` is the box the tree
// may still hold it under. Enters a tracked instance that is not in the tree yet.
inline void CollisionUpdate(CInstance* instance, tagQXRECT& oldBox)
{
    if (g_CollisionHooks.update) g_CollisionHooks.update(instance, oldBox);
}
// A newly placed instance: its box is computed and entered (when tracked), and it goes on the
// test list when its type is in a collision pair. Sets flag 0x8000 when entered.
inline void CollisionInsert(CInstance* instance)
{
    if (g_CollisionHooks.insert) g_CollisionHooks.insert(instance);
}
// Throws the tree away and builds it again from the running room's instances;
// `clearQueriedFlags` first clears flag 0x20 on every object type.
inline void RebuildTree(bool clearQueriedFlags)
{
    if (g_CollisionHooks.rebuildTree) g_CollisionHooks.rebuildTree(clearQueriedFlags);
}
// Throws the tree away without building another (before many instances go at once).
inline void CollisionDestroyTree()
{
    if (g_CollisionHooks.destroyTree) g_CollisionHooks.destroyTree();
}
// Whether a tree exists (false until the tree module installs its hooks).
inline bool CollisionTreeExists()
{
    return g_CollisionHooks.treeExists && g_CollisionHooks.treeExists();
}
// Drops the tree (an empty one takes its place) and empties the tracking lists.
inline void CleanCollisions()
{
    if (g_CollisionHooks.clean) g_CollisionHooks.clean();
}
// The collision event phase of the step: every instance on the test list searches the tree for
// partners it has a collision event with (or that have one with it); each pair is recorded once
// per phase, by whichever of the two searched first, and then processed in the order found: when
// the two still meet (precise) and neither is deactivated, a solid pair goes back to its previous
// positions, the searcher's collision event runs with the other as other, then the other's, and
// a solid pair that still meets after moving by its speeds goes back again. The partner is put
// back on the test list, so a pair that stays overlapping raises its events every step, the
// searcher alternating.
inline void HandleCollision()
{
    if (g_CollisionHooks.handleCollision) g_CollisionHooks.handleCollision();
}

// ---------------------------------------------------------------------------------------------
// The tree itself, for the collision queries (Run_Handle_Collision.cpp).

// The collision tree; null until first needed. Owned here: RebuildTree, CleanCollisions and
// CollisionDestroyTree replace or delete it.
extern CollisionTree* g_tree;
// Statistics of the last collision phase: tree hits examined, pairs that met. Reset at the end
// of each phase.
extern int32_t g_callbacks;
extern int32_t g_collisions;

// Re-enters every instance on the dirty list that is neither marked nor deactivated (its box
// recomputed, the tree updated) and empties the list. Every tree query runs it first.
void UpdateTree();
// Enters the instance into the tree under its box (recomputed first when out of date, without
// tree update) and sets flag 0x8000, making the tree when there is none; nothing when the
// instance is already entered. For queries that start tracking a type's instances; the caller
// picks the instances (not marked, not deactivated).
void CollisionTree_Enter(CInstance* instance);
// Visits the tree's entries whose rectangles share a pixel with `box` (any two corners; bounds
// inclusive), calling `callback(instance, context)` for each; a callback answering false ends
// the search. Answers false when a callback stopped it; true (nothing visited) without a tree.
bool CollisionTree_Search(const tagQXRECT& box, bool (*callback)(CInstance* instance, void* context),
                          void* context);
// The same for the line from (x, y) over `width` (>= 0) columns to the right, whose right end
// lies `height` rows below (negative: above) the left end; the entry test is RTree's
// LineOverlapsRect.
bool CollisionTree_SearchLine(float x, float y, float width, float height,
                              bool (*callback)(CInstance* instance, void* context), void* context);
// The level of the tree's root (0 for a leaf root or no tree): an object type with fewer
// instances is cheaper to scan than to search.
int32_t CollisionTree_RootLevel();
