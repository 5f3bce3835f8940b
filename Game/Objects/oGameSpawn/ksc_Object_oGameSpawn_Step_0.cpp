// The step event of oGameSpawn: makes the game's controller whenever none exists.
#include "Game/Support/World.h"

void ksc_Object_oGameSpawn_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oGameSpawn_Step_0", self);
    frame.line(1);
    if (QXKSC_instance_exists(self, other, oGame)) return;
    frame.line(2);
    CreateOnLayer(self, other, 0, 0, "Instances", oGame);
}
