#pragma once
// The placement check every world item runs in its create event (WorldItemSpawnCheck): an item
// made on an active body of water, or on a tile of the room's "Coll" layer, destroys itself at
// once; every item, kept or not, takes the depth -y, so items lower on the map draw in front.
// Nothing moves a removed item elsewhere: its creator's unit is lost. The check runs once, inside
// the creating instance_create_layer call, on the new item as self.
#include "Game/Support/World.h"

// Step 1: collisionMap = the tilemap of layer "Coll" (-1 when the room has none).
inline void ReadCollisionMap(CInstance* self, CInstance* other)
{
    QXRValue name, layer, map;
    name = "Coll";
    Builtin(self, other, layer, g_FUNC_layer_get_id, {&name});
    Builtin(self, other, map, g_FUNC_layer_tilemap_get_id, {&layer});
    SetVar(self, g_VAR_collisionMap, map);
}

// place_meeting(x, y, object) at self's own position.
inline bool MeetsAtOwnPlace(CInstance* self, CInstance* other, int32_t object)
{
    QXRValue px = BuiltinVar(self, g_VAR_x), py = BuiltinVar(self, g_VAR_y), kind(object), meets;
    Builtin(self, other, meets, g_FUNC_place_meeting, {&px, &py, &kind});
    return IsSet(meets);
}

// The rest: water first, the tile under (x, y) only when there is no water (read through
// collisionMap as stored on self), destroyed on either; depth -y always, also on an item
// destroyed here or before.
inline void RemoveIfBlockedAndSetDepth(CInstance* self, CInstance* other)
{
    bool blocked = MeetsAtOwnPlace(self, other, oBodyWater);
    if (!blocked)
    {
        QXRValue map = Var(self, g_VAR_collisionMap), px = BuiltinVar(self, g_VAR_x),
                 py = BuiltinVar(self, g_VAR_y), tile;
        Builtin(self, other, tile, g_FUNC_tilemap_get_at_pixel, {&map, &px, &py});
        blocked = IsSet(tile);
    }
    if (blocked)
    {
        QXRValue itself(-1.0); // self
        QXRValue* target[] = {&itself};
        QXKSC_instance_destroy(self, other, 1, target);
    }
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-Real(BuiltinVar(self, g_VAR_y))));
}

inline void WorldItemSpawnCheck(CInstance* self, CInstance* other)
{
    ReadCollisionMap(self, other);
    RemoveIfBlockedAndSetDepth(self, other);
}
