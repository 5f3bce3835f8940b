#include "Files/Graphics/Graphics_Grab.h"

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"

int32_t GR_Window_Get_Region_Width()
{
    return g_ApplicationWidth;
}

int32_t GR_Window_Get_Region_Height()
{
    return g_ApplicationHeight;
}

uint8_t* Graphics::GrabScreenRect(int32_t, int32_t, int32_t, int32_t, int32_t* outWidth, int32_t* outHeight)
{
    *outWidth = *outHeight = 0;
    return nullptr;
}

bool WritePNG32(const char* name, const uint8_t*, int32_t, int32_t)
{
    dbg_csol->Output("WritePNG32: no image writer, \"%s\" not written\n", name ? name : "");
    return false;
}
