#pragma once
// The routines of the drawing family's rows and the helpers its sources share. Only the family's
// own sources include this header; Function_Graphics.cpp registers the rows.
#include <cstdint>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

namespace FGraphics
{
constexpr uint32_t kWhite = 0xFFFFFF;

inline void GraphicResult(RValue& result, double value)
{
    FREE_RValue(&result);
    result.kind = VALUE_REAL;
    result.val = value;
}

// Self as an instance, or null when the caller is not one (a struct, a global script, none).
CInstance* SelfInstance(CInstance* self);
// The frame a sprite row uses: a negative frame argument stands for the calling instance's
// image index rounded down (0 when the caller is not an instance).
int32_t RowFrame(CInstance* self, int32_t frame);
} // namespace FGraphics

#define FGRAPHICS_ROUTINE(name)                                                                              \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Sprites and backgrounds (Function_Graphics_Sprite.cpp).
FGRAPHICS_ROUTINE(F_DrawSelf);
FGRAPHICS_ROUTINE(F_DrawSprite);
FGRAPHICS_ROUTINE(F_DrawSpriteExt);
FGRAPHICS_ROUTINE(F_DrawSpritePos);
FGRAPHICS_ROUTINE(F_DrawSpriteStretched);
FGRAPHICS_ROUTINE(F_DrawSpriteStretchedExt);
FGRAPHICS_ROUTINE(F_DrawSpritePart);
FGRAPHICS_ROUTINE(F_DrawSpritePartExt);
FGRAPHICS_ROUTINE(F_DrawSpriteGeneral);
FGRAPHICS_ROUTINE(F_DrawSpriteTiled);
FGRAPHICS_ROUTINE(F_DrawSpriteTiledExt);
// The vector-shape rows' routines are the vector sprites' own (Sprite_VectorFunctions.h).
FGRAPHICS_ROUTINE(F_DrawBackground);
FGRAPHICS_ROUTINE(F_DrawBackgroundExt);
FGRAPHICS_ROUTINE(F_DrawBackgroundStretched);
FGRAPHICS_ROUTINE(F_DrawBackgroundStretchedExt);
FGRAPHICS_ROUTINE(F_DrawBackgroundPart);
FGRAPHICS_ROUTINE(F_DrawBackgroundPartExt);
FGRAPHICS_ROUTINE(F_DrawBackgroundGeneral);
FGRAPHICS_ROUTINE(F_DrawBackgroundTiled);
FGRAPHICS_ROUTINE(F_DrawBackgroundTiledExt);

// Drawing state and colours (Function_Graphics_State.cpp).
FGRAPHICS_ROUTINE(F_DrawSetColor);
FGRAPHICS_ROUTINE(F_DrawSetAlpha);
FGRAPHICS_ROUTINE(F_DrawGetColor);
FGRAPHICS_ROUTINE(F_DrawGetAlpha);
FGRAPHICS_ROUTINE(F_MakeColorRGB);
FGRAPHICS_ROUTINE(F_MakeColorHSV);
FGRAPHICS_ROUTINE(F_ColorGetRed);
FGRAPHICS_ROUTINE(F_ColorGetGreen);
FGRAPHICS_ROUTINE(F_ColorGetBlue);
FGRAPHICS_ROUTINE(F_ColorGetHue);
FGRAPHICS_ROUTINE(F_ColorGetSaturation);
FGRAPHICS_ROUTINE(F_ColorGetValue);
FGRAPHICS_ROUTINE(F_MergeColor);
FGRAPHICS_ROUTINE(F_DrawSetBlendMode);
FGRAPHICS_ROUTINE(F_DrawSetBlendModeExt);
FGRAPHICS_ROUTINE(F_DrawSetColorWriteEnable);
FGRAPHICS_ROUTINE(F_DrawSetAlphaTest);
FGRAPHICS_ROUTINE(F_DrawSetAlphaTestRefValue);
FGRAPHICS_ROUTINE(F_DrawGetAlphaTest);
FGRAPHICS_ROUTINE(F_DrawGetAlphaTestRefValue);
FGRAPHICS_ROUTINE(F_DrawClear);
FGRAPHICS_ROUTINE(F_DrawClearAlpha);
FGRAPHICS_ROUTINE(F_DrawEnableCornerID);
FGRAPHICS_ROUTINE(F_DrawEnableDrawEvent);

// Text (Function_Graphics_Text.cpp).
FGRAPHICS_ROUTINE(F_DrawSetFont);
FGRAPHICS_ROUTINE(F_DrawGetFont);
FGRAPHICS_ROUTINE(F_DrawSetHAlign);
FGRAPHICS_ROUTINE(F_DrawGetHAlign);
FGRAPHICS_ROUTINE(F_DrawSetVAlign);
FGRAPHICS_ROUTINE(F_DrawGetVAlign);
FGRAPHICS_ROUTINE(F_StringWidth);
FGRAPHICS_ROUTINE(F_StringHeight);
FGRAPHICS_ROUTINE(F_StringWidthExt);
FGRAPHICS_ROUTINE(F_StringHeightExt);
FGRAPHICS_ROUTINE(F_DrawText);
FGRAPHICS_ROUTINE(F_DrawTextExt);
FGRAPHICS_ROUTINE(F_DrawTextTransformed);
FGRAPHICS_ROUTINE(F_DrawTextExtTransformed);
FGRAPHICS_ROUTINE(F_DrawTextColor);
FGRAPHICS_ROUTINE(F_DrawTextTransformedColor);
FGRAPHICS_ROUTINE(F_DrawTextExtColor);
FGRAPHICS_ROUTINE(F_DrawTextExtTransformedColor);

// Shapes and user primitives (Function_Graphics_Primitive.cpp).
FGRAPHICS_ROUTINE(F_DrawPoint);
FGRAPHICS_ROUTINE(F_DrawPointExt);
FGRAPHICS_ROUTINE(F_DrawLine);
FGRAPHICS_ROUTINE(F_DrawLineWidth);
FGRAPHICS_ROUTINE(F_DrawLineExt);
FGRAPHICS_ROUTINE(F_DrawLineWidthExt);
FGRAPHICS_ROUTINE(F_DrawRectangle);
FGRAPHICS_ROUTINE(F_DrawRectangleExt);
FGRAPHICS_ROUTINE(F_DrawRoundRect);
FGRAPHICS_ROUTINE(F_DrawRoundRect_EXT);
FGRAPHICS_ROUTINE(F_DrawRoundRectColour);
FGRAPHICS_ROUTINE(F_DrawRoundRectColour_EXT);
FGRAPHICS_ROUTINE(F_DrawTriangle);
FGRAPHICS_ROUTINE(F_DrawTriangleExt);
FGRAPHICS_ROUTINE(F_DrawCircle);
FGRAPHICS_ROUTINE(F_DrawCircleExt);
FGRAPHICS_ROUTINE(F_DrawEllipse);
FGRAPHICS_ROUTINE(F_DrawEllipseExt);
FGRAPHICS_ROUTINE(F_DrawArrow);
FGRAPHICS_ROUTINE(F_DrawButton);
FGRAPHICS_ROUTINE(F_DrawHealthbar);
FGRAPHICS_ROUTINE(F_DrawPath);
FGRAPHICS_ROUTINE(F_DrawSetCirclePrecision);
FGRAPHICS_ROUTINE(F_DrawGetCirclePrecision);
FGRAPHICS_ROUTINE(F_DrawPrimitiveBegin);
FGRAPHICS_ROUTINE(F_DrawPrimitiveBeginTexture);
FGRAPHICS_ROUTINE(F_DrawVertex);
FGRAPHICS_ROUTINE(F_DrawVertexColor);
FGRAPHICS_ROUTINE(F_DrawVertexTexture);
FGRAPHICS_ROUTINE(F_DrawVertexTextureColor);
FGRAPHICS_ROUTINE(F_DrawPrimitiveEnd);

// Surfaces (Function_Graphics_Surface.cpp).
FGRAPHICS_ROUTINE(F_SurfaceCreate);
FGRAPHICS_ROUTINE(F_SurfaceCreateSpecial);
FGRAPHICS_ROUTINE(F_SurfaceCreateEmpty);
FGRAPHICS_ROUTINE(F_SurfaceResize);
FGRAPHICS_ROUTINE(F_SurfaceFree);
FGRAPHICS_ROUTINE(F_SurfaceExists);
FGRAPHICS_ROUTINE(F_SurfaceGetWidth);
FGRAPHICS_ROUTINE(F_SurfaceGetHeight);
FGRAPHICS_ROUTINE(F_SurfaceGetTexture);
FGRAPHICS_ROUTINE(F_SurfaceSetTarget);
FGRAPHICS_ROUTINE(F_SurfaceSetTargetExt);
FGRAPHICS_ROUTINE(F_SurfaceGetTarget);
FGRAPHICS_ROUTINE(F_SurfaceGetTargetExt);
FGRAPHICS_ROUTINE(F_SurfaceResetTarget);
FGRAPHICS_ROUTINE(F_SurfaceDepthDisable);
FGRAPHICS_ROUTINE(F_SurfaceGetDepthDisable);
FGRAPHICS_ROUTINE(F_DrawSurface);
FGRAPHICS_ROUTINE(F_DrawSurfaceExt);
FGRAPHICS_ROUTINE(F_DrawSurfaceStretched);
FGRAPHICS_ROUTINE(F_DrawSurfaceStretchedExt);
FGRAPHICS_ROUTINE(F_DrawSurfacePart);
FGRAPHICS_ROUTINE(F_DrawSurfacePartExt);
FGRAPHICS_ROUTINE(F_DrawSurfaceGeneral);
FGRAPHICS_ROUTINE(F_DrawSurfaceTiled);
FGRAPHICS_ROUTINE(F_DrawSurfaceTiledExt);
FGRAPHICS_ROUTINE(F_SurfaceGetPixel);
FGRAPHICS_ROUTINE(F_SurfaceGetPixelExt);
FGRAPHICS_ROUTINE(F_SurfaceSave);
FGRAPHICS_ROUTINE(F_SurfaceSavePart);
FGRAPHICS_ROUTINE(F_SurfaceCopy);
FGRAPHICS_ROUTINE(F_SurfaceCopyPart);

// Textures and texture coordinates (Function_Graphics_Texture.cpp). The background rows'
// routines are the background table's own (Background_Functions.h).
FGRAPHICS_ROUTINE(F_SpriteGetTexture);
FGRAPHICS_ROUTINE(F_SpriteGetBaseUV);
FGRAPHICS_ROUTINE(F_FontGetTexture);
FGRAPHICS_ROUTINE(F_FontGetBaseUV);
FGRAPHICS_ROUTINE(F_TextureGetUVs);
FGRAPHICS_ROUTINE(F_TextureExists);
FGRAPHICS_ROUTINE(F_TextureGetWidth);
FGRAPHICS_ROUTINE(F_TextureGetHeight);
FGRAPHICS_ROUTINE(F_TextureSetInterpolation);
FGRAPHICS_ROUTINE(F_TextureSetInterpolationExt);
FGRAPHICS_ROUTINE(F_TextureSetRepeat);
FGRAPHICS_ROUTINE(F_TextureSetRepeatExt);
FGRAPHICS_ROUTINE(F_TextureSetBlending);
FGRAPHICS_ROUTINE(F_TexturePreload);
FGRAPHICS_ROUTINE(F_TextureSetPriority);
FGRAPHICS_ROUTINE(F_TextureGlobalScale);
