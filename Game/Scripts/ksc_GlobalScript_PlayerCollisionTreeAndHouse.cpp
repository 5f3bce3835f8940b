// PlayerCollisionTreeAndHouse: a push-back out of trees, then the house, with look-ahead tests.
// Bound like every script; nothing in the game calls it.
#include "Game/Support/Player.h"

namespace
{
// One block: runs only when the horizontal move meets the kind. Left and right are a pair (the
// second tried only when the first fails), then up and down. `leftAhead` is the sign of hSpeed in
// the left test's point: -1 for the tree, +1 for the house.
void Block(CInstance* self, CInstance* other, int32_t kind, int leftAhead)
{
    const auto hSpeed = [&] { return Var(self, g_VAR_hSpeed); };
    const auto vSpeed = [&] { return Var(self, g_VAR_vSpeed); };
    if (!Meets(self, other, X(self) + hSpeed(), Y(self), kind)) return;
    const QXRValue leftX = leftAhead < 0 ? X(self) - hSpeed() : X(self) + hSpeed();
    if (Meets(self, other, leftX, Y(self), kind) && IsSet(Var(self, g_VAR_keyLeft)))
        SetBuiltinVar(self, g_VAR_x, X(self) + hSpeed());
    else if (Meets(self, other, X(self) + hSpeed(), Y(self), kind) && IsSet(Var(self, g_VAR_keyRight)))
        SetBuiltinVar(self, g_VAR_x, X(self) - hSpeed());
    if (Meets(self, other, X(self), Y(self) - vSpeed(), kind) && IsSet(Var(self, g_VAR_keyUp)))
        SetBuiltinVar(self, g_VAR_y, Y(self) + vSpeed());
    else if (Meets(self, other, X(self), Y(self) + vSpeed(), kind) && IsSet(Var(self, g_VAR_keyDown)))
        SetBuiltinVar(self, g_VAR_y, Y(self) - vSpeed());
}
} // namespace

QXRValue& ksc_Script_PlayerCollisionTreeAndHouse(CInstance* self, CInstance* other, QXRValue& result, int,
                                                 QXRValue**)
{
    QXKSCFrame frame("ksc_Script_PlayerCollisionTreeAndHouse", self, result,
                     g_Script_PlayerCollisionTreeAndHouse.id);
    frame.line(1);
    Block(self, other, oGrownTree, -1);
    frame.line(2);
    Block(self, other, oHouse, +1);
    return result;
}

QXRValue& ksc_GlobalScript_PlayerCollisionTreeAndHouse(CInstance* self, CInstance*, QXRValue& result, int,
                                                       QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_PlayerCollisionTreeAndHouse", self, result);
    DefineScript(self, g_VAR_PlayerCollisionTreeAndHouse, ksc_Script_PlayerCollisionTreeAndHouse);
    return result;
}
