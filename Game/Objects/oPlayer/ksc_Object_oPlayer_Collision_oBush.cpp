// The player touching a bush: a swing hits it (on every second step while the swing keeps touching
// it). Bare hands or any other item gather up to two fibres on a draw after a randomize, never
// more than the bush has left. The hatchet cuts the bush down: four draws in five drop all the
// fibre it has left, three more fibres fall in any case, and the bush is destroyed. While loading
// the bush's flag only clears.
#include "Game/Support/Harvest.h"

void ksc_Object_oPlayer_Collision_oBush(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oPlayer_Collision_oBush", self);
    frame.line(1);
    for (WithBlock with(self, other, QXRValue(-2.0)); with.Next();) // with (other): the bush
    {
        frame.line(2);
        Randomize(self, other);
        if (!InPlay()) continue;
        if (IsSet(Global(g_VAR_loadingProcess)) || !(Var(self, g_VAR_hitThisSlash) == 0))
        {
            SetVar(self, g_VAR_hitThisSlash, QXRValue(0.0));
            continue;
        }
        frame.line(3);
        if (!PlayerSwinging()) continue;
        SetVar(self, g_VAR_hitThisSlash, QXRValue(1.0));
        frame.line(4);
        if (!HoldingHatchet())
        {
            EndHitHint();
            Randomize(self, other);
            SetVar(self, g_VAR_fibreNum, Draw(self, other, 0, 2));
            if (Above0(self, g_VAR_fibreNum))
                Repeat(Var(self, g_VAR_fibreNum),
                       [&]
                       {
                           if (!Above0(self, g_VAR_fibreHave)) return;
                           DropBeside(self, other, oFibre, 1);
                           LowerByOne(self, g_VAR_fibreNum);
                           LowerByOne(self, g_VAR_fibreHave);
                       });
        }
        frame.line(5);
        if (!HoldingHatchet()) continue;
        SetVar(self, g_VAR_fibreNum, Draw(self, other, -1, 4));
        DropAllFibre(self, other);
        DropThreeFibres(self, other);
        QXKSC_instance_destroy(self, other, 0, nullptr);
    }
}
