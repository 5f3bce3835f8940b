#pragma once
// The view area as drawing code culls by it: the part of the room the current view shows, and
// the same rectangle mapped back through the world matrix, recomputed when marked dirty. The
// matrices and the recomputation land with the renderer's view code; until then only the mark
// is kept. Main thread only.

// The world-transformed room extents need recomputing.
extern bool g_transRoomExtentsDirty;

// Marks the world-transformed room extents for recomputation (after any change of the world
// matrix or of a view).
void DirtyRoomExtents();
