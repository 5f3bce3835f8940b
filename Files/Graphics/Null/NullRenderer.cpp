/*
 * Compares each observed call's name with the known ones, updates g_NullRenderer on a match, then
 * hands the call to the trace if one is set; unknown names still reach the trace.
 */
#include "Files/Graphics/Null/NullRenderer.h"

#include <cstring>

#include "Files/Graphics/Graphics_Frame.h"

NullRendererRecord g_NullRenderer;

void NullRenderer_Observe(const char* call, int32_t value)
{
    NullRendererRecord& record = g_NullRenderer;
    if (std::strcmp(call, "GR_D3D_Start_Frame") == 0)
        ++record.frameStarts;
    else if (std::strcmp(call, "GR_D3D_Finish_Frame") == 0)
    {
        ++record.frameFinishes;
        record.lastPresent = value != 0;
        // Only a finish with a non-zero value counts as presented: values 1, 0, 1 give
        // frameFinishes 3 and framesPresented 2.
        if (value != 0)
        {
            ++record.framesPresented;
            record.syncInterval = g_SyncInterval;
        }
    }
    else if (std::strcmp(call, "GR_D3D_Reset") == 0)
        ++record.resets;
    else if (std::strcmp(call, "GR_D3D_PartialReset") == 0)
        ++record.partialResets;
    else if (std::strcmp(call, "GR_Window_Set_Cursor") == 0)
        record.cursor = value;
    if (record.trace) record.trace(call, value);
}

namespace
{
// Tests reach g_NullRenderer, which links this file, and so its observer is in place before
// main.
const bool g_installed = []
{
    g_GraphicsObserver.call = NullRenderer_Observe;
    return true;
}();
} // namespace
