/*
 * Storage for two display values that other code fills in.
 */
#include "Files/Graphics/Graphics_Display.h"

namespace Graphics
{
int32_t m_MultisampleAvail = 0;
} // namespace Graphics

float g_curRoomFPS = 0;
