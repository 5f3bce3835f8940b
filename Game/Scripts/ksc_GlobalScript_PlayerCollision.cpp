// PlayerCollision: moves the player by (hSpeed, vSpeed), one axis at a time, against the "Coll"
// and "borderColl" tiles (16-pixel cells from the room origin). A blocked axis is snapped to the
// edge of the player's own cell and its speed zeroed; in the canoe with a paddle in hand a "Coll"
// tile instead carries the player 18 pixels past that edge. The test is one point, the origin
// moved by the speed. Result: 1 when any tile test blocked, else 0.
#include <cmath>

#include "Game/Support/Player.h"

namespace
{
// The coordinate less its remainder by 16 (the remainder keeps the coordinate's sign).
QXRValue Snapped(const QXRValue& c)
{
    const double value = Real(c);
    return QXRValue(value - std::fmod(value, 16.0));
}

bool Paddling()
{
    const QXRValue& held = Global(g_VAR_playerHold);
    return Global(g_VAR_canoeHold) == 1 && (IsItem(held, Item_Paddle) || IsItem(held, Item_PaddleRefined));
}

// One axis (`position` x or y, `speed` hSpeed or vSpeed): the "Coll" test, the "borderColl" test,
// then the move. `at(next)` is the test point with the axis coordinate `next`.
template <typename At>
bool Resolve(CInstance* self, CInstance* other, const VariableRef& position, const VariableRef& speed, At at)
{
    bool blocked = false;
    const QXRValue collisionMap = Var(self, g_VAR_collisionMap);
    if (at(collisionMap, BuiltinVar(self, position) + Var(self, speed)))
    {
        const double sign = QXKSC_sign(Real(Var(self, speed)));
        SetBuiltinVar(self, position, Snapped(BuiltinVar(self, position)));
        if (sign == 1) SetBuiltinVar(self, position, BuiltinVar(self, position) + 15);
        if (Paddling())
        {
            if (sign == 1)
                SetBuiltinVar(self, position, BuiltinVar(self, position) + 18);
            else if (sign == -1)
                SetBuiltinVar(self, position, BuiltinVar(self, position) - 18);
        }
        SetVar(self, speed, QXRValue(0.0));
        blocked = true;
    }
    if (at(TilemapOf(self, other, "borderColl"), BuiltinVar(self, position) + Var(self, speed)))
    {
        const double sign = QXKSC_sign(Real(Var(self, speed)));
        SetBuiltinVar(self, position, Snapped(BuiltinVar(self, position)));
        if (sign == 1) SetBuiltinVar(self, position, BuiltinVar(self, position) + 15);
        SetVar(self, speed, QXRValue(0.0));
        blocked = true;
    }
    SetBuiltinVar(self, position, BuiltinVar(self, position) + Var(self, speed));
    return blocked;
}
} // namespace

QXRValue& ksc_Script_PlayerCollision(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_PlayerCollision", self, result, g_Script_PlayerCollision.id);
    frame.line(1);
    result = 0;
    frame.line(2);
    const bool horizontal =
        Resolve(self, other, g_VAR_x, g_VAR_hSpeed,
                [&](const QXRValue& map, const QXRValue& x) { return TileAt(self, other, map, x, Y(self)); });
    frame.line(5);
    // The vertical test uses the new x.
    const bool vertical =
        Resolve(self, other, g_VAR_y, g_VAR_vSpeed,
                [&](const QXRValue& map, const QXRValue& y) { return TileAt(self, other, map, X(self), y); });
    frame.line(8);
    if (horizontal || vertical) result = 1;
    return result;
}

QXRValue& ksc_GlobalScript_PlayerCollision(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_PlayerCollision", self, result);
    DefineScript(self, g_VAR_PlayerCollision, ksc_Script_PlayerCollision);
    return result;
}
