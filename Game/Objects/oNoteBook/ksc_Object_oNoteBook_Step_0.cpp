// The step event of oNoteBook: the "alive" debug line, then the page at view 0's top-left corner.
#include "Game/Support/World.h"

void ksc_Object_oNoteBook_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oNoteBook_Step_0", self);
    frame.line(1);
    QXRValue line;
    line = "alive";
    QXKSC_show_debug_message(line);
    frame.line(2);
    SetBuiltinVar(self, g_VAR_x, QXRValue(ViewOf(self, other, g_FUNC_camera_get_view_x)));
    SetBuiltinVar(self, g_VAR_y, QXRValue(ViewOf(self, other, g_FUNC_camera_get_view_y)));
}
