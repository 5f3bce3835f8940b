#pragma once
// What the backpack's and the trunk's slots draw in their draw-GUI events: the gate both panels
// share, and one column's stack at the anchors of its region of the panel. Positions are GUI
// coordinates from the slot's anchor (gox + 24 × var_slot, goy). Main thread, inside the event.
#include "Game/Support/Inventory.h"

// The region's two anchors: the picture lies 18 right of the picture anchor; the badge's disc is
// centred 18 above the badge anchor, its count 28 above it and 4 to the left (8 for a count of
// two digits).
struct SlotAnchors
{
    double pictureX, pictureY;
    double badgeX, badgeY;
};

// Not loading, the panel's flag exactly 1, and neither paused, in the notebook nor dead.
inline bool PanelSlotsShown(const VariableRef& open)
{
    return !IsSet(Global(g_VAR_loadingProcess)) && Global(open) == 1 && !IsSet(Global(g_VAR_gamePaused)) &&
           !IsSet(Global(g_VAR_notesOpen)) && !IsSet(Global(g_VAR_playerDie));
}

// The column's picture (frame `item` of sprite 96, over frame 1 of sprite 97 with `backdrop`)
// and its badge: a tool's always, none for a paddle, any other item's while its count is not 0.
inline void DrawSlotStack(CInstance* self, CInstance* other, const QXRValue& item, const QXRValue& count,
                          const QXRValue& column, const SlotAnchors& at, bool backdrop)
{
    const double x = Real(Var(self, g_VAR_gox)) + 24 * Real(column), y = Real(Var(self, g_VAR_goy));
    const float px = float(x + 18 + at.pictureX), py = float(y + at.pictureY);
    if (backdrop) QXKSC_draw_sprite(self, sSlotBackdrop, 1, px, py);
    QXKSC_draw_sprite(self, sSlotItems, INT32_RValue(&item), px, py);
    if (!CountedInUses(item) && count == 0) return;
    const double bx = x + at.badgeX, by = y + at.badgeY;
    DrawCountBadge(self, other, item, count, bx, by - 18, bx - (count > 9 ? 8 : 4), by - 28);
}
