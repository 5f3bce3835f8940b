// The step event of oCanoe: the frame shows the durability: 1 when broken (0 or below), 2, 3 and 4
// for 1, 2 and 3 left, 0 for anything else.
#include "Game/Support/Player.h"

void ksc_Object_oCanoe_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oCanoe_Step_0", self);
    (void)other;
    frame.line(1);
    const QXRValue durability = Var(self, g_VAR_durability);
    double image = 0;
    if (AtMost(durability, 0))
        image = 1;
    else if (durability == 1)
        image = 2;
    else if (durability == 2)
        image = 3;
    else if (durability == 3)
        image = 4;
    SetBuiltinVar(self, g_VAR_image_index, QXRValue(image));
}
