// Drawing state and colour built-ins: the draw colour and alpha, blend modes, colour write mask,
// alpha test, corner marking, automatic room drawing, clearing the target, and colour packing,
// HSV conversion, channel extraction and blending.
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Graphics_Rows.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Run/Run_Room.h"
#include "Files/Support/Colour.h"

using namespace FGraphics;

namespace FGraphics
{
namespace
{
uint32_t ColourArgument(const ArgumentView& a, int index)
{
    // Negative values keep their bits, so -1 becomes 0xFFFFFFFF. The top byte is not cleared here;
    // callers that care mask or overwrite it.
    return uint32_t(a.Int32(index));
}

// One part (0..255) of the HSV form of the colour in argument 0.
double HsvPart(const ArgumentView& a, float THSV::*part)
{
    // The pointer to member selects which field to return, so the hue, saturation and value
    // built-ins share one conversion and differ only in the member they pass.
    return double(Color_ColorToHSV(ColourArgument(a, 0)).*part);
}
} // namespace
} // namespace FGraphics

BUILTIN_ROUTINE(F_DrawSetColor)
{
    QXKSC_draw_set_colour(ColourArgument(ArgumentView(argc, args), 0));
}

BUILTIN_ROUTINE(F_DrawSetAlpha)
{
    QXKSC_draw_set_alpha(ArgumentView(argc, args).Float(0));
}

BUILTIN_ROUTINE(F_DrawGetColor)
{
    // The mask drops the top byte, so a stored 0xFF0000FF is reported as 255 and not as
    // 4278190335.
    ReplaceReal(result, double(GR_Draw_Get_Color() & 0xFFFFFFu));
}

BUILTIN_ROUTINE(F_DrawGetAlpha)
{
    ReplaceReal(result, double(GR_Draw_Get_Alpha()));
}

BUILTIN_ROUTINE(F_MakeColorRGB)
{
    const ArgumentView a(argc, args);
    const int32_t red = a.Int32(0), green = a.Int32(1), blue = a.Int32(2);
    // The packed value is a signed int, so oversized channels can make the number returned to the
    // script negative.
    ReplaceReal(result, double(QXKSC_make_color_rgb(red, green, blue)));
}

BUILTIN_ROUTINE(F_MakeColorHSV)
{
    const ArgumentView a(argc, args);
    const float hue = a.Float(0), saturation = a.Float(1), value = a.Float(2);
    ReplaceReal(result, double(Color_HSVToColor(Color_HSV(hue, saturation, value))));
}

BUILTIN_ROUTINE(F_ColorGetRed)
{
    // Red is the lowest byte, green the next and blue the third. For 0xFF8040 the three getters
    // return 64, 128 and 255.
    ReplaceReal(result, double(ColourArgument(ArgumentView(argc, args), 0) & 0xFF));
}

BUILTIN_ROUTINE(F_ColorGetGreen)
{
    ReplaceReal(result, double((ColourArgument(ArgumentView(argc, args), 0) >> 8) & 0xFF));
}

BUILTIN_ROUTINE(F_ColorGetBlue)
{
    ReplaceReal(result, double((ColourArgument(ArgumentView(argc, args), 0) >> 16) & 0xFF));
}

BUILTIN_ROUTINE(F_ColorGetHue)
{
    ReplaceReal(result, HsvPart(ArgumentView(argc, args), &THSV::h));
}

BUILTIN_ROUTINE(F_ColorGetSaturation)
{
    ReplaceReal(result, HsvPart(ArgumentView(argc, args), &THSV::s));
}

BUILTIN_ROUTINE(F_ColorGetValue)
{
    ReplaceReal(result, HsvPart(ArgumentView(argc, args), &THSV::v));
}

BUILTIN_ROUTINE(F_MergeColor)
{
    const ArgumentView a(argc, args);
    const uint32_t first = ColourArgument(a, 0), second = ColourArgument(a, 1);
    // Both colours are passed with their top byte intact, and argument 2 is the amount given to
    // Color_Merge.
    ReplaceReal(result, double(Color_Merge(first, second, a.Float(2))));
}

BUILTIN_ROUTINE(F_DrawSetBlendMode)
{
    QXKSC_draw_set_blend_mode(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_DrawSetBlendModeExt)
{
    const ArgumentView a(argc, args);
    const int32_t source = a.Int32(0), destination = a.Int32(1);
    // Calls the renderer directly, while the single-mode form goes through
    // QXKSC_draw_set_blend_mode.
    GR_D3D_Set_Blend_Ext(source, destination);
}

BUILTIN_ROUTINE(F_DrawSetColorWriteEnable)
{
    const ArgumentView a(argc, args);
    // All four switches are read and set together, so a script cannot change one channel and leave
    // the others as they were.
    const bool red = a.Bool(0), green = a.Bool(1), blue = a.Bool(2), alpha = a.Bool(3);
    GR_D3D_Set_Colour_Write_Enable(red, green, blue, alpha);
}

BUILTIN_ROUTINE(F_DrawSetAlphaTest)
{
    GR_D3D_Set_Alpha_Test_Enable(ArgumentView(argc, args).Bool(0));
}

BUILTIN_ROUTINE(F_DrawSetAlphaTestRefValue)
{
    // A negative argument is not clamped: -1 is handed on as 4294967295.
    GR_D3D_Set_Alpha_Test_Ref(uint32_t(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_DrawGetAlphaTest)
{
    ReplaceReal(result, GR_D3D_Get_Alpha_Test_Enable() ? 1.0 : 0.0);
}

BUILTIN_ROUTINE(F_DrawGetAlphaTestRefValue)
{
    ReplaceReal(result, double(GR_D3D_Get_Alpha_Test_Ref()));
}

BUILTIN_ROUTINE(F_DrawClear)
{
    // The OR forces the top byte to 255, whatever the script passed: 0x0000FF clears with
    // 0xFF0000FF. F_DrawClearAlpha leaves that byte alone and passes its alpha separately.
    GR_Draw_Clear(ColourArgument(ArgumentView(argc, args), 0) | 0xFF000000u);
}

BUILTIN_ROUTINE(F_DrawClearAlpha)
{
    const ArgumentView a(argc, args);
    const uint32_t colour = ColourArgument(a, 0);
    GR_Draw_Clear_Alpha(colour, a.Float(1));
}

BUILTIN_ROUTINE(F_DrawEnableCornerID)
{
    // This writes a global flag that outlives the call and keeps its value until something sets it
    // again.
    g_MarkVerts = ArgumentView(argc, args).Bool(0);
}

BUILTIN_ROUTINE(F_DrawEnableDrawEvent)
{
    Draw_Automatic = ArgumentView(argc, args).Bool(0);
}

// Unsigned arithmetic modulo 2^32 read back as a signed word: large channels run into the next
// byte and past the top without the undefined signed overflow.
int QXKSC_make_color_rgb(int red, int green, int blue)
{
    // For (255, 128, 64) the sum is 255 + 32768 + 4194304 = 4227327. Channels are not clamped, so
    // a red of 256 with the others 0 reads back as red 0 and green 1.
    const uint32_t packed = uint32_t(red) + uint32_t(green) * 256u + (uint32_t(blue) << 16);
    // Once bit 31 is set the result is negative: a blue of 32768 with the others 0 gives
    // -2147483648.
    return int(int32_t(packed));
}

int QXKSC_color_get_red(long long colour)
{
    // The mask keeps the result within 0 to 255 even for a negative colour; -1 gives 255.
    return int(colour & 255);
}

int QXKSC_color_get_green(long long colour)
{
    // Shifting first and masking afterwards also discards the sign bits that a negative colour
    // brings down.
    return int((colour >> 8) & 255);
}

int QXKSC_color_get_blue(long long colour)
{
    return int((colour >> 16) & 255);
}

void QXKSC_draw_set_blend_mode(int mode)
{
    // F_DrawSetBlendMode calls this too, so scripts and compiled code set the mode the same way.
    GR_D3D_Set_Blend(mode);
}
