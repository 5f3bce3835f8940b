#pragma once
// Collision tracking as instances, rooms and the step see it: the setters that move, resize,
// rotate or re-sprite an instance mark it dirty, a recomputed box is handed on with the box it
// replaces, an instance leaving the world is taken out of the tracking, rooms insert their
// instances and rebuild or drop the tree, and the step runs the collision event phase. The
// collision tree serves these calls through the hooks below; until it installs them (and in
// tests that do not) the calls do nothing. Main thread only.
#include "Files/Graphics/Bitmap32.h"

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
};
extern CollisionHooks g_CollisionHooks;

// Set once a query asked for every object: from then on every collidable instance stays
// tracked, so an instance whose type turns non-solid is not taken out.
extern bool g_fast_collision_add_all_objects;

// The instance's box may have changed since the tree last saw it.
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
// may still hold it under.
inline void CollisionUpdate(CInstance* instance, tagQXRECT& oldBox)
{
    if (g_CollisionHooks.update) g_CollisionHooks.update(instance, oldBox);
}
// Puts the instance into the tree (it sets flag 0x8000).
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
// Drops the tree and the tracking lists.
inline void CleanCollisions()
{
    if (g_CollisionHooks.clean) g_CollisionHooks.clean();
}
// The collision event phase of the step.
inline void HandleCollision()
{
    if (g_CollisionHooks.handleCollision) g_CollisionHooks.handleCollision();
}
