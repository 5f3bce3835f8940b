// The step event of oFileWarning: two buttons drawn on its picture, tested as rectangles from its
// corner (x - 128, y - 72), edges included, the first before the second. The first (frame 1)
// starts a new game in the slot named by `game` (which its saves may then write over the file the
// load refused), the second (frame 2) closes the box.
#include "Game/Support/Menus.h"
#include "Game/Support/SaveCheck.h"

void ksc_Object_oFileWarning_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oFileWarning_Step_0", self);
    const double left = Real(BuiltinVar(self, g_VAR_x)) - 128, top = Real(BuiltinVar(self, g_VAR_y)) - 72;
    const QXRValue mouseX = BuiltinVar(self, g_VAR_mouse_x), mouseY = BuiltinVar(self, g_VAR_mouse_y);
    frame.line(1);
    if (InRect(self, other, mouseX, mouseY, {left + 21, top + 112, left + 87, top + 123}))
    {
        ShowFrame(self, 1);
        if (LeftPressed(self, other))
        {
            SaveForgetRefused(Global(g_VAR_game));
            GoToRoom(self, other, rmStart);
        }
        return;
    }
    frame.line(2);
    if (InRect(self, other, mouseX, mouseY, {left + 174, top + 112, left + 233, top + 123}))
    {
        ShowFrame(self, 2);
        if (LeftPressed(self, other)) DestroySelf(self, other);
        return;
    }
    frame.line(3);
    ShowFrame(self, 0);
}
