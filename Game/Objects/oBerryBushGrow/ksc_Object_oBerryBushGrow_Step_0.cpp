// The step event of oBerryBushGrow: a day after it was planted a berry bush is made on its spot
// and takes the colour of the berry sapling nearest to it (the growing one, unless another
// stands on the same point earlier in the list), then the sapling destroys itself; its frame
// shows its colour in every step.
#include "Game/Support/Scenery.h"

void ksc_Object_oBerryBushGrow_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oBerryBushGrow_Step_0", self);
    frame.line(1);
    SetVar(self, g_VAR_daysOld, Today() - Var(self, g_VAR_dayCreated));
    frame.line(2);
    if (Compare(Var(self, g_VAR_daysOld), QXRValue(1.0)) >= 0)
    {
        const QXRValue bush =
            CreateOnLayer(self, other, Real(X(self)), Real(Y(self)), "InstancesDeactivate", oBerryBush);
        frame.line(3);
        for (WithBlock with(self, other, bush); with.Next();)
        {
            SetVar(self, g_VAR_nearest, Nearest(self, other, oBerryBushGrow));
            SetVar(self, g_VAR_evolveBsh,
                   ObjectVar(INT32_RValue(&Var(self, g_VAR_nearest)), g_VAR_evolveBsh));
        }
        frame.line(4);
        QXKSC_instance_destroy(self, other, 0, nullptr);
    }
    frame.line(5);
    SetBuiltinVar(self, g_VAR_image_index, Var(self, g_VAR_evolveBsh));
}
