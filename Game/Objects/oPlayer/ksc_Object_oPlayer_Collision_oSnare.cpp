// The player touching a snare: E on an empty snare with a berry in hand baits it with that berry
// (its fruitHave picks the snare's picture: 1 purple, 2 pink, 3 red, 4 green, 5 blue). The berry
// stays in the hand as far as this event goes. A snare that holds a berry or a catch is left alone.
#include <array>

#include "Game/Support/Pickup.h"

namespace
{
struct Bait
{
    int64_t held; // playerHold
    int64_t code; // fruitHave
};
// In the order the hand is tested.
constexpr std::array<Bait, 5> kBaits = {
    {{Item_BerryGrn, 4}, {Item_BerryPnk, 2}, {Item_BerryBle, 5}, {Item_BerryPurp, 1}, {Item_BerryRd, 3}}};
} // namespace

void ksc_Object_oPlayer_Collision_oSnare(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oSnare", self);
    frame.line(1);
    if (!UseKeyPressed(self, other) || !InPlay()) return;
    frame.line(2);
    if (!(Var(other, g_VAR_fruitHave) == 0)) return;
    frame.line(3);
    for (const Bait& bait : kBaits)
    {
        if (!(Global(g_VAR_playerHold) == static_cast<long long>(bait.held))) continue;
        for (WithBlock with(self, other, QXRValue(-2.0)); with.Next();) // with (other): the snare
        {
            SetVar(self, g_VAR_set, QXRValue(1.0));
            SetVar(self, g_VAR_fruitHave, ItemValue(bait.code));
        }
        return;
    }
}
