// The create event of oCanoe: drawn by its y, no durability until its maker sets one (the recipe
// sets 25 right after, the player's put-down its own count).
#include "Game/Support/Player.h"

void ksc_Object_oCanoe_Create_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oCanoe_Create_0", self);
    (void)other;
    frame.line(1);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(0.0) - Y(self));
    frame.line(2);
    SetVar(self, g_VAR_durability, QXRValue(0.0));
}
