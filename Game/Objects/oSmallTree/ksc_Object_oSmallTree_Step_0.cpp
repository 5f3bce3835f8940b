// The step event of oSmallTree: 30 days after it was planted the sapling destroys itself and a
// grown tree is made on its spot (which runs the tree's placement check there).
#include "Game/Support/Scenery.h"

void ksc_Object_oSmallTree_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oSmallTree_Step_0", self);
    frame.line(1);
    SetVar(self, g_VAR_daysOld, Today() - Var(self, g_VAR_dayCreated));
    frame.line(2);
    if (Compare(Var(self, g_VAR_daysOld), QXRValue(30.0)) < 0) return;
    QXKSC_instance_destroy(self, other, 0, nullptr);
    frame.line(3);
    CreateOnLayer(self, other, Real(X(self)), Real(Y(self)), "InstancesDeactivate", oGrownTree);
}
