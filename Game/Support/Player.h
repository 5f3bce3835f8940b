#pragma once
// What the player's events and scripts say the same way: keys, tile and place tests at the
// player's position, grid cells, the sprite and state variables, and the push-back out of one kind
// of obstacle that six scripts share. Main thread, inside a compiled function's frame.
#include "Game/Support/Pickup.h"
#include "Game/Support/Scripts.h"
#include "Game/Support/World.h"

constexpr int32_t kKeyShift = 16, kKeyK = 75;

// keyboard_check(key) through its direct entry: 1 while the key is down this step.
inline bool KeyHeld(int32_t key)
{
    return QXKSC_keyboard_check(key);
}

// The value is the item number `item` (compared as numbers, the item as a 64-bit integer).
inline bool IsItem(const QXRValue& value, int64_t item)
{
    return value == static_cast<long long>(item);
}
// The player's hand holds `item`.
inline bool Holds(int64_t item)
{
    return IsItem(Global(g_VAR_playerHold), item);
}

inline QXRValue Number(double value)
{
    return QXRValue(value);
}
// The value compares as `a` op `b` with the math epsilon (the orderings raise on a text).
inline bool Above(const RValue& a, double b)
{
    return Compare(a, QXRValue(b)) > 0;
}
inline bool Below(const RValue& a, double b)
{
    return Compare(a, QXRValue(b)) < 0;
}
inline bool AtMost(const RValue& a, double b)
{
    return Compare(a, QXRValue(b)) <= 0;
}

// The position and the other built-ins the player reads.
inline QXRValue X(CInstance* self)
{
    return BuiltinVar(self, g_VAR_x);
}
inline QXRValue Y(CInstance* self)
{
    return BuiltinVar(self, g_VAR_y);
}

// layer_tilemap_get_id(name): the tilemap of the named layer, -1 for none.
inline QXRValue TilemapOf(CInstance* self, CInstance* other, const char* layer)
{
    QXRValue name, map;
    name = layer;
    Builtin(self, other, map, g_FUNC_layer_tilemap_get_id, {&name});
    return map;
}
// tilemap_get_at_pixel(map, x, y) is true: a tile there (an empty cell or outside reads false).
inline bool TileAt(CInstance* self, CInstance* other, const QXRValue& map, const QXRValue& x,
                   const QXRValue& y)
{
    QXRValue tile;
    Builtin(self, other, tile, g_FUNC_tilemap_get_at_pixel,
            {const_cast<QXRValue*>(&map), const_cast<QXRValue*>(&x), const_cast<QXRValue*>(&y)});
    return IsSet(tile);
}
// The player stands on water: "tilesWater" (looked up by name each time) has a tile at (x, y).
inline bool OnWater(CInstance* self, CInstance* other)
{
    return TileAt(self, other, TilemapOf(self, other, "tilesWater"), X(self), Y(self));
}

// place_meeting(x, y, kind).
inline bool Meets(CInstance* self, CInstance* other, const QXRValue& x, const QXRValue& y, int32_t kind)
{
    QXRValue object(kind), meets;
    Builtin(self, other, meets, g_FUNC_place_meeting,
            {const_cast<QXRValue*>(&x), const_cast<QXRValue*>(&y), &object});
    return IsSet(meets);
}
inline bool MeetsHere(CInstance* self, CInstance* other, int32_t kind)
{
    return Meets(self, other, X(self), Y(self), kind);
}

inline bool Exists(CInstance* self, CInstance* other, int32_t kind)
{
    return QXKSC_instance_exists(self, other, kind);
}
// instance_destroy(target): every instance of an object index, or the one instance of an id.
inline void Destroy(CInstance* self, CInstance* other, const QXRValue& target)
{
    QXRValue* args[] = {const_cast<QXRValue*>(&target)};
    QXKSC_instance_destroy(self, other, 1, args);
}
// instance_nearest(x, y, kind) from self's position.
inline QXRValue Nearest(CInstance* self, CInstance* other, int32_t kind)
{
    QXRValue x = X(self), y = Y(self), object(kind), nearest;
    Builtin(self, other, nearest, g_FUNC_instance_nearest, {&x, &y, &object});
    return nearest;
}
// distance_to_object(kind): 1000000 when there is none.
inline QXRValue DistanceTo(CInstance* self, CInstance* other, int32_t kind)
{
    QXRValue object(kind), distance;
    Builtin(self, other, distance, g_FUNC_distance_to_object, {&object});
    return distance;
}

// A cell of the grid a global holds (the column truncated toward zero), and a store into one.
inline QXRValue Cell(const VariableRef& grid, const RValue& column, int32_t row)
{
    QXRValue value;
    QXKSC_ds_grid_get(value, INT32_RValue(&Global(grid)), INT32_RValue(&column), row);
    return value;
}
inline void SetCell(const VariableRef& grid, const RValue& column, int32_t row, const RValue& value)
{
    QXKSC_ds_grid_set(INT32_RValue(&Global(grid)), INT32_RValue(&column), row, value);
}

// The push-back out of one kind of obstacle: while the player overlaps it with a horizontal key
// held, the step's horizontal move is undone; then, from there, the same for the vertical move.
inline void PushBackOutOf(CInstance* self, CInstance* other, int32_t kind)
{
    if (MeetsHere(self, other, kind) && (IsSet(Var(self, g_VAR_keyLeft)) || IsSet(Var(self, g_VAR_keyRight))))
        SetBuiltinVar(self, g_VAR_x, X(self) - Var(self, g_VAR_hSpeed));
    if (MeetsHere(self, other, kind) && (IsSet(Var(self, g_VAR_keyUp)) || IsSet(Var(self, g_VAR_keyDown))))
        SetBuiltinVar(self, g_VAR_y, Y(self) - Var(self, g_VAR_vSpeed));
}
