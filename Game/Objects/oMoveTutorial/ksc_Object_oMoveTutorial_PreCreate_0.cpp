// The pre-create event of oMoveTutorial: runs the parent's pre-create event, as every object of the game
// does (the objects have no parent, so nothing runs).
#include "Game/Support/GameCode.h"

void ksc_Object_oMoveTutorial_PreCreate_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oMoveTutorial_PreCreate_0", self);
    frame.line(2);
    QXKSC_event_inherited(self, other);
}
