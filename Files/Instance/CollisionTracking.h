#pragma once
// The collision tracking as instances, rooms, the built-in variables and the step reach it: a hook
// set the collision tree serves (Files/Run/Run_Handle_Collision.h, installed at start-up by
// Run_InstallHooks). g_CollisionHooks starts as Default(), which tracks nothing. Main thread only.
#include "Files/Base/Rect.h"

class CInstance;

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

    // No tracking: every call does nothing and there is no tree.
    static CollisionHooks Default();
};
extern CollisionHooks g_CollisionHooks;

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
