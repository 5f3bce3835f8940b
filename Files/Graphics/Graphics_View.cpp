#include "Files/Graphics/Graphics_View.h"

bool g_transRoomExtentsDirty = false;

void DirtyRoomExtents()
{
    g_transRoomExtentsDirty = true;
}
