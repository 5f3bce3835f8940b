// The create event of TutorialSteps: an instance of the object its `oMoveTutorial` names at the
// player's position on "InstancesDeactivate". Nothing assigns that variable, so while it names no
// object nothing is created (passing it on would end the tutorial with a runtime error).
#include "Game/Support/World.h"

void ksc_Object_TutorialSteps_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_TutorialSteps_Create_0", self);
    frame.line(1);
    QXRValue kind(Var(self, g_VAR_oMoveTutorial)), isNumber, exists;
    Builtin(self, other, isNumber, g_FUNC_is_real, {&kind});
    if (!IsSet(isNumber)) return;
    Builtin(self, other, exists, g_FUNC_object_exists, {&kind});
    if (!IsSet(exists)) return;
    frame.line(2);
    QXRValue x = ObjectVar(oPlayer, g_VAR_x), y = ObjectVar(oPlayer, g_VAR_y), layer, ignored;
    layer = "InstancesDeactivate";
    Builtin(self, other, ignored, g_FUNC_instance_create_layer, {&x, &y, &layer, &kind});
}
