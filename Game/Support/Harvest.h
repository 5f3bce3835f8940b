#pragma once
// What the player's three harvest events share: a swing is the player showing the swing or the
// chop sprite; what comes loose falls beside the plant as world items (each runs its own placement
// check at once); the plant's counters are reals kept with their fractions. Each runs on the plant
// as self (inside the event's with over other). Nothing is harvested while the pause menu or the
// notebook is open: a swing frozen by either would otherwise go on hitting.
#include "Game/Support/Pickup.h"
#include "Game/Support/World.h"

// randomize(): the generator reseeded from the clock.
inline void Randomize(CInstance* self, CInstance* other)
{
    QXRValue ignored;
    Builtin(self, other, ignored, g_FUNC_randomize);
}

// random_range(low, high).
inline QXRValue Draw(CInstance* self, CInstance* other, double low, double high)
{
    QXRValue from(low), to(high), drawn;
    Builtin(self, other, drawn, g_FUNC_random_range, {&from, &to});
    return drawn;
}

// Drops one `object` at (x + random_range(-4, 4), y + yOffset) on "InstancesDeactivate": x is read
// before the offset is drawn, y after.
inline void DropBeside(CInstance* self, CInstance* other, int32_t object, double yOffset)
{
    const double x = Real(BuiltinVar(self, g_VAR_x));
    const double dx = Real(Draw(self, other, -4, 4));
    CreateOnLayer(self, other, x + dx, Real(BuiltinVar(self, g_VAR_y)) + yOffset, "InstancesDeactivate",
                  object);
}

// oPlayer.sprite_index is the swing (16) or the chop (19).
inline bool PlayerSwinging()
{
    const QXRValue sprite = ObjectVar(oPlayer, g_VAR_sprite_index);
    return sprite == int(sPlayerChop) || sprite == int(sPlayerSwing);
}

// playerHold is the hatchet.
inline bool HoldingHatchet()
{
    return Global(g_VAR_playerHold) == static_cast<long long>(Item_Hatchet);
}

// The first hit without the hatchet ends the attack hint of the tutorial.
inline void EndHitHint()
{
    if (Global(g_VAR_tutorialHit) == 1) SetGlobal(g_VAR_tutorialHit, QXRValue(0.0));
}

// self.var -= 1.
inline void LowerByOne(CInstance* self, const VariableRef& var)
{
    SetVar(self, var, Var(self, var) - 1);
}

// `var` > 0, with the script epsilon.
inline bool Above0(CInstance* self, const VariableRef& var)
{
    return Var(self, var) > 0;
}

// repeat (n): n copied into a counter, the body run while the counter is above 0 by more than the
// math epsilon, the counter lowered by 1 after each pass (so once for 0 < n <= 1, twice for
// 1 < n <= 2, and k times for k plus a hair below the epsilon), whatever the body does to n.
template <typename Body> void Repeat(const QXRValue& n, Body body)
{
    for (double counter = Real(n); Compare(QXRValue(counter), QXRValue(0.0)) > 0; counter -= 1)
        body();
}

// Every fibre the bush has left falls at y + 3 (until fibreHave is at or below 0), each followed
// by depth = -y on every oFibre; only on a positive fibreNum draw and with fibre left.
inline void DropAllFibre(CInstance* self, CInstance* other)
{
    if (!Above0(self, g_VAR_fibreNum) || !Above0(self, g_VAR_fibreHave)) return;
    while (Above0(self, g_VAR_fibreHave))
    {
        DropBeside(self, other, oFibre, 3);
        for (WithBlock with(self, other, int32_t(oFibre)); with.Next();)
            SetBuiltinVar(self, g_VAR_depth, QXRValue(-Real(BuiltinVar(self, g_VAR_y))));
        LowerByOne(self, g_VAR_fibreNum);
        LowerByOne(self, g_VAR_fibreHave);
    }
}

// The three fibres a bush cut down with the hatchet always gives, at y + 3.
inline void DropThreeFibres(CInstance* self, CInstance* other)
{
    for (int i = 0; i < 3; ++i)
        DropBeside(self, other, oFibre, 3);
}
