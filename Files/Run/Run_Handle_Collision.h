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
// Instances, rooms and the step reach the tracking through the collision hooks
// (Files/Instance/CollisionTracking.h), which start-up points at the collision tree
// (CollisionTree_Hooks, installed by Run_InstallHooks). Main thread only; the tree queries are
// not re-entrant (no query from inside a search callback).
#include "Files/Base/Rect.h"
#include "Files/Instance/CollisionTracking.h"
#include "Files/Run/RTree.h"

class CInstance;

// Entries hold the instance; rectangles are its box with min <= max on each axis.
using CollisionTree = RTree<CInstance*, int, float, 6, 2>;

// The hooks served by the collision tree.
CollisionHooks CollisionTree_Hooks();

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
