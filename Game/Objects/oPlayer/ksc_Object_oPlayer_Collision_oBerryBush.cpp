// The player touching a berry bush: every step of a swing hits it (no per-swing flag). Bare hands
// or any other item strip it: two draws in three drop all its fibre, and a second draw with the
// same odds all its berries, of the bush's colour. The hatchet cuts it down: all its fibre and all
// its berries, each on a draw that succeeds four times in five, with three more fibres between
// them, and the bush is destroyed.
#include <array>

#include "Game/Support/Harvest.h"

namespace
{
// The berry of each colour (evolveBsh 1 to 5); no other colour drops one.
constexpr std::array<int32_t, 5> kBerryOfColour = {oBerryPurp, oBerryPnk, oBerryRd, oBerryGrn, oBerryBle};

// Every berry the bush has left falls at y + 3 on a positive berryNum draw: each pass of the loop
// lowers both counters, whether or not the colour named a berry.
void DropAllBerries(CInstance* self, CInstance* other)
{
    if (!Above0(self, g_VAR_berryNum) || !Above0(self, g_VAR_berryHave)) return;
    while (Above0(self, g_VAR_berryHave))
    {
        for (size_t colour = 1; colour <= kBerryOfColour.size(); ++colour)
            if (Var(self, g_VAR_evolveBsh) == static_cast<long long>(colour))
            {
                DropBeside(self, other, kBerryOfColour[colour - 1], 3);
                break;
            }
        LowerByOne(self, g_VAR_berryNum);
        LowerByOne(self, g_VAR_berryHave);
    }
}
} // namespace

void ksc_Object_oPlayer_Collision_oBerryBush(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oBerryBush", self);
    frame.line(1);
    for (WithBlock with(self, other, QXRValue(-2.0)); with.Next();) // with (other): the bush
    {
        frame.line(2);
        Randomize(self, other);
        if (!InPlay() || IsSet(Global(g_VAR_loadingProcess))) continue;
        frame.line(3);
        if (!PlayerSwinging()) continue;
        frame.line(4);
        if (!HoldingHatchet())
        {
            EndHitHint();
            SetVar(self, g_VAR_fibreNum, Draw(self, other, -1, 2));
            DropAllFibre(self, other);
            SetVar(self, g_VAR_berryNum, Draw(self, other, -1, 2));
            DropAllBerries(self, other);
        }
        frame.line(5);
        if (!HoldingHatchet()) continue;
        SetVar(self, g_VAR_fibreNum, Draw(self, other, -1, 4));
        DropAllFibre(self, other);
        DropThreeFibres(self, other);
        SetVar(self, g_VAR_berryNum, Draw(self, other, -1, 4));
        DropAllBerries(self, other);
        QXKSC_instance_destroy(self, other, 0, nullptr);
    }
}
