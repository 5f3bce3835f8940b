#pragma once
// What the hole and the fence piece share: the four neighbour tests against their own kind, each
// made once per step (the tests are pure queries, so the frame rules read the four answers).
// Main thread, inside a compiled function's frame.
#include "Game/Support/Player.h"

struct Neighbours
{
    bool right, above, left, below;
};

// place_meeting at (x ± 16, y) and (x, y ± `vertical`) against `kind`: only active instances other
// than self count.
inline Neighbours NeighboursOf(CInstance* self, CInstance* other, int32_t kind, double vertical)
{
    const QXRValue x = X(self), y = Y(self);
    return {Meets(self, other, x + 16, y, kind), Meets(self, other, x, y - vertical, kind),
            Meets(self, other, x - 16, y, kind), Meets(self, other, x, y + vertical, kind)};
}
