// The create event of TutorialSteps: the tutorial's ground, oMoveTutorial, at the player's position
// on "InstancesDeactivate".
#include "Game/Support/World.h"

void ksc_Object_TutorialSteps_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_TutorialSteps_Create_0", self);
    frame.line(1);
    CreateOnLayer(self, other, Real(ObjectVar(oPlayer, g_VAR_x)), Real(ObjectVar(oPlayer, g_VAR_y)),
                  "InstancesDeactivate", oMoveTutorial);
}
