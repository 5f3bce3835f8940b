// Temporary: the legacy 3-D mode switch and drawing depth until the 3-D module provides them.
#include <algorithm>

#include "Files/Base/RunFlags.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/RenderState.h"

bool GR_3D_Set_Mode(bool on)
{
    if (on == GR_3DMode) return true;
    Graphics::Flush();
    GR_3DMode = on;
    GR_D3D_Set_Perspective(on);
    SetZBuffer(GR_3DMode);
    return true;
}

void GR_3D_Set_Depth(float depth)
{
    if (!GR_3DMode && !g_isTarn)
    {
        GR_Depth = 0;
        return;
    }
    GR_Depth = depth != depth ? -16000.0f : std::clamp(depth, -16000.0f, 16000.0f);
}
