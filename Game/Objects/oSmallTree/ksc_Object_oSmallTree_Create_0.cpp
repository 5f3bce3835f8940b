// The create event of oSmallTree, the tree sapling: drawn by its y, stamped with the day, and a
// growing-tree shadow at its spot (which stays when the sapling grows).
#include "Game/Support/Scenery.h"

void ksc_Object_oSmallTree_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oSmallTree_Create_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-Real(Y(self))));
    frame.line(2);
    SetVar(self, g_VAR_dayCreated, Today());
    SetVar(self, g_VAR_daysOld, QXRValue(0.0));
    frame.line(3);
    CreateOnLayer(self, other, Real(X(self)), Real(Y(self)), "InstancesActivate", oGrowingTreeShadow);
}
