// E pressed: with an empty leaf container in hand beside water (within 8 pixels of a body of
// water, or a "Coll" tile 10 pixels above, below, left or right of the player) one container of the
// selected column becomes a filled one, which goes into the backpack or the inventory. No room:
// nothing changes. Only during play, and only while the selected column really holds containers
// (the hand follows the column a frame late).
#include <array>

#include "Game/Support/Pickup.h"

namespace
{
// tilemap_get_at_pixel(collisionMap, x + dx, y + dy) is a set tile.
bool TileAt(CInstance* self, CInstance* other, double dx, double dy)
{
    QXRValue map = Var(self, g_VAR_collisionMap), px(Real(BuiltinVar(self, g_VAR_x)) + dx),
             py(Real(BuiltinVar(self, g_VAR_y)) + dy), tile;
    Builtin(self, other, tile, g_FUNC_tilemap_get_at_pixel, {&map, &px, &py});
    return IsSet(tile);
}
} // namespace

void ksc_Object_oPlayer_KeyPress_69(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_KeyPress_69", self);
    frame.line(1);
    if (!InPlay()) return;
    frame.line(2);
    bool tile = false;
    for (auto [dx, dy] : {std::array{0.0, 10.0}, {0.0, -10.0}, {10.0, 0.0}, {-10.0, 0.0}})
        tile = TileAt(self, other, dx, dy) || tile; // every probe is made
    QXRValue water(oBodyWater), distance;
    Builtin(self, other, distance, g_FUNC_distance_to_object, {&water});
    if (!(Compare(distance, QXRValue(8.0)) <= 0) && !tile) return;
    frame.line(3);
    if (!(Global(g_VAR_playerHold) == static_cast<long long>(Item_LeafContainer))) return;
    if (!SelectedColumnHolds(self, other, Item_LeafContainer)) return;
    frame.line(4);
    if (!StoreInBackpackOrInventory(self, other, Item_LeafContainerFilled, QXRValue(1.0))) return;
    frame.line(5);
    TakeOneFromSelectedColumn(self, other);
}
