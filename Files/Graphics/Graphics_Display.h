#pragma once
// Display facts the built-ins read: the multisampling levels the display offers and the frame
// rate of the last frame. The renderer's display set-up and the frame loop fill them. Main thread
// only.
#include <cstdint>

namespace Graphics
{
// The multisampling levels the display offers (a bit per level); 0 until the display is set up.
extern int32_t m_MultisampleAvail;
} // namespace Graphics

// 1,000,000 divided by the last frame's duration in microseconds; 0 before the first frame.
extern float g_curRoomFPS;
