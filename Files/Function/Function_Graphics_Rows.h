/*
 * Declares the routines behind the drawing built-ins, grouped by the source that defines them, so
 * that one source can put them all in its table while the others hold the bodies. They share the
 * signature that BUILTIN_ROUTINE spells out: a call brings a result to fill, the calling instance
 * and an argument array, and the routine reads what it needs and passes it to the renderer or to
 * the object concerned. The routines are at global scope, so their names must be unique across the
 * program; the shared helpers sit in FGraphics. A declaration and its definition must agree, or
 * the table will fail to link.
 */
#pragma once
// The routines of the drawing family's rows and the helpers its sources share. Only the family's
// own sources include this header; Function_Graphics.cpp registers the rows.
#include <cstdint>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

// A forward declaration is enough because this header uses CInstance only through pointers. A
// source that looks inside an instance includes Instance_Class.h itself, as the skeleton rows do.
class CInstance;

namespace FGraphics
{
// The three colour bytes are full and the top byte is zero, so the value reads the same in
// red-first and blue-first order. It is not the 0xFFFFFFFF that the skeleton attachment rows use
// as their default colour; the two differ in the top byte.
constexpr uint32_t kWhite = 0xFFFFFF;

// The frame a sprite row uses: a negative frame argument stands for the calling instance's
// image index rounded down (0 when the caller is not an instance).
int32_t RowFrame(CInstance* self, int32_t frame);
} // namespace FGraphics

// Sprites and backgrounds (Function_Graphics_Sprite.cpp).
BUILTIN_ROUTINE(F_DrawSelf);
// For a negative frame argument, a caller whose image index is 2.7 draws frame 2. Rounding down
// and the truncation of the compiled-code entries part only below zero: -0.5 floors to -1 but
// truncates to 0.
BUILTIN_ROUTINE(F_DrawSprite);
BUILTIN_ROUTINE(F_DrawSpriteExt);
BUILTIN_ROUTINE(F_DrawSpritePos);
BUILTIN_ROUTINE(F_DrawSpriteStretched);
BUILTIN_ROUTINE(F_DrawSpriteStretchedExt);
BUILTIN_ROUTINE(F_DrawSpritePart);
BUILTIN_ROUTINE(F_DrawSpritePartExt);
BUILTIN_ROUTINE(F_DrawSpriteGeneral);
BUILTIN_ROUTINE(F_DrawSpriteTiled);
BUILTIN_ROUTINE(F_DrawSpriteTiledExt);
// The vector-shape rows' routines are the vector sprites' own (Sprite_VectorFunctions.h).
BUILTIN_ROUTINE(F_DrawBackground);
BUILTIN_ROUTINE(F_DrawBackgroundExt);
BUILTIN_ROUTINE(F_DrawBackgroundStretched);
BUILTIN_ROUTINE(F_DrawBackgroundStretchedExt);
BUILTIN_ROUTINE(F_DrawBackgroundPart);
BUILTIN_ROUTINE(F_DrawBackgroundPartExt);
BUILTIN_ROUTINE(F_DrawBackgroundGeneral);
BUILTIN_ROUTINE(F_DrawBackgroundTiled);
BUILTIN_ROUTINE(F_DrawBackgroundTiledExt);

// Drawing state and colours (Function_Graphics_State.cpp).
BUILTIN_ROUTINE(F_DrawSetColor);
BUILTIN_ROUTINE(F_DrawSetAlpha);
BUILTIN_ROUTINE(F_DrawGetColor);
BUILTIN_ROUTINE(F_DrawGetAlpha);
BUILTIN_ROUTINE(F_MakeColorRGB);
BUILTIN_ROUTINE(F_MakeColorHSV);
BUILTIN_ROUTINE(F_ColorGetRed);
BUILTIN_ROUTINE(F_ColorGetGreen);
BUILTIN_ROUTINE(F_ColorGetBlue);
BUILTIN_ROUTINE(F_ColorGetHue);
BUILTIN_ROUTINE(F_ColorGetSaturation);
BUILTIN_ROUTINE(F_ColorGetValue);
BUILTIN_ROUTINE(F_MergeColor);
BUILTIN_ROUTINE(F_DrawSetBlendMode);
BUILTIN_ROUTINE(F_DrawSetBlendModeExt);
BUILTIN_ROUTINE(F_DrawSetColorWriteEnable);
BUILTIN_ROUTINE(F_DrawSetAlphaTest);
BUILTIN_ROUTINE(F_DrawSetAlphaTestRefValue);
BUILTIN_ROUTINE(F_DrawGetAlphaTest);
BUILTIN_ROUTINE(F_DrawGetAlphaTestRefValue);
BUILTIN_ROUTINE(F_DrawClear);
BUILTIN_ROUTINE(F_DrawClearAlpha);
BUILTIN_ROUTINE(F_DrawEnableCornerID);
BUILTIN_ROUTINE(F_DrawEnableDrawEvent);

// Text (Function_Graphics_Text.cpp).
BUILTIN_ROUTINE(F_DrawSetFont);
BUILTIN_ROUTINE(F_DrawGetFont);
BUILTIN_ROUTINE(F_DrawSetHAlign);
BUILTIN_ROUTINE(F_DrawGetHAlign);
BUILTIN_ROUTINE(F_DrawSetVAlign);
BUILTIN_ROUTINE(F_DrawGetVAlign);
BUILTIN_ROUTINE(F_StringWidth);
BUILTIN_ROUTINE(F_StringHeight);
BUILTIN_ROUTINE(F_StringWidthExt);
BUILTIN_ROUTINE(F_StringHeightExt);
BUILTIN_ROUTINE(F_DrawText);
BUILTIN_ROUTINE(F_DrawTextExt);
BUILTIN_ROUTINE(F_DrawTextTransformed);
BUILTIN_ROUTINE(F_DrawTextExtTransformed);
BUILTIN_ROUTINE(F_DrawTextColor);
BUILTIN_ROUTINE(F_DrawTextTransformedColor);
BUILTIN_ROUTINE(F_DrawTextExtColor);
BUILTIN_ROUTINE(F_DrawTextExtTransformedColor);

// Shapes and user primitives (Function_Graphics_Primitive.cpp).
BUILTIN_ROUTINE(F_DrawPoint);
// In the point, line, rectangle, triangle, circle and ellipse rows the Ext suffix means that the
// colours are given as arguments.
BUILTIN_ROUTINE(F_DrawPointExt);
BUILTIN_ROUTINE(F_DrawLine);
BUILTIN_ROUTINE(F_DrawLineWidth);
BUILTIN_ROUTINE(F_DrawLineExt);
// The width stands between the end points and the two colours, so the colour indices differ from
// those of F_DrawLineExt.
BUILTIN_ROUTINE(F_DrawLineWidthExt);
BUILTIN_ROUTINE(F_DrawRectangle);
BUILTIN_ROUTINE(F_DrawRectangleExt);
BUILTIN_ROUTINE(F_DrawRoundRect);
// For rounded rectangles _EXT means explicit x and y radii, not colours; the word Colour in the
// name marks the coloured forms. The forms without _EXT use one fixed radius for both directions.
BUILTIN_ROUTINE(F_DrawRoundRect_EXT);
BUILTIN_ROUTINE(F_DrawRoundRectColour);
BUILTIN_ROUTINE(F_DrawRoundRectColour_EXT);
// The outline flag of this row and of F_DrawRoundRect_EXT is true for anything above 0, while the
// other outline flags need more than 0.5.
BUILTIN_ROUTINE(F_DrawTriangle);
BUILTIN_ROUTINE(F_DrawTriangleExt);
BUILTIN_ROUTINE(F_DrawCircle);
BUILTIN_ROUTINE(F_DrawCircleExt);
BUILTIN_ROUTINE(F_DrawEllipse);
BUILTIN_ROUTINE(F_DrawEllipseExt);
BUILTIN_ROUTINE(F_DrawArrow);
BUILTIN_ROUTINE(F_DrawButton);
// Takes eleven arguments: four corners, the amount, three colours, the direction and two flags.
// The colour for the middle of the range is computed, not passed.
BUILTIN_ROUTINE(F_DrawHealthbar);
// An index that names no path raises an error and draws nothing.
BUILTIN_ROUTINE(F_DrawPath);
BUILTIN_ROUTINE(F_DrawSetCirclePrecision);
BUILTIN_ROUTINE(F_DrawGetCirclePrecision);
// User primitives have a fixed order of calls: one of the two begin rows, then the vertex rows,
// then F_DrawPrimitiveEnd. A second begin starts again from an empty vertex list.
BUILTIN_ROUTINE(F_DrawPrimitiveBegin);
BUILTIN_ROUTINE(F_DrawPrimitiveBeginTexture);
BUILTIN_ROUTINE(F_DrawVertex);
BUILTIN_ROUTINE(F_DrawVertexColor);
BUILTIN_ROUTINE(F_DrawVertexTexture);
BUILTIN_ROUTINE(F_DrawVertexTextureColor);
BUILTIN_ROUTINE(F_DrawPrimitiveEnd);

// Surfaces (Function_Graphics_Surface.cpp).
BUILTIN_ROUTINE(F_SurfaceCreate);
BUILTIN_ROUTINE(F_SurfaceCreateSpecial);
BUILTIN_ROUTINE(F_SurfaceCreateEmpty);
BUILTIN_ROUTINE(F_SurfaceResize);
BUILTIN_ROUTINE(F_SurfaceFree);
BUILTIN_ROUTINE(F_SurfaceExists);
BUILTIN_ROUTINE(F_SurfaceGetWidth);
BUILTIN_ROUTINE(F_SurfaceGetHeight);
BUILTIN_ROUTINE(F_SurfaceGetTexture);
BUILTIN_ROUTINE(F_SurfaceSetTarget);
BUILTIN_ROUTINE(F_SurfaceSetTargetExt);
BUILTIN_ROUTINE(F_SurfaceGetTarget);
BUILTIN_ROUTINE(F_SurfaceGetTargetExt);
BUILTIN_ROUTINE(F_SurfaceResetTarget);
BUILTIN_ROUTINE(F_SurfaceDepthDisable);
BUILTIN_ROUTINE(F_SurfaceGetDepthDisable);
BUILTIN_ROUTINE(F_DrawSurface);
BUILTIN_ROUTINE(F_DrawSurfaceExt);
BUILTIN_ROUTINE(F_DrawSurfaceStretched);
BUILTIN_ROUTINE(F_DrawSurfaceStretchedExt);
BUILTIN_ROUTINE(F_DrawSurfacePart);
BUILTIN_ROUTINE(F_DrawSurfacePartExt);
BUILTIN_ROUTINE(F_DrawSurfaceGeneral);
BUILTIN_ROUTINE(F_DrawSurfaceTiled);
BUILTIN_ROUTINE(F_DrawSurfaceTiledExt);
BUILTIN_ROUTINE(F_SurfaceGetPixel);
BUILTIN_ROUTINE(F_SurfaceGetPixelExt);
BUILTIN_ROUTINE(F_SurfaceSave);
BUILTIN_ROUTINE(F_SurfaceSavePart);
BUILTIN_ROUTINE(F_SurfaceCopy);
BUILTIN_ROUTINE(F_SurfaceCopyPart);

// Textures and texture coordinates (Function_Graphics_Texture.cpp). The background rows'
// routines are the background table's own (Background_Functions.h).
BUILTIN_ROUTINE(F_SpriteGetTexture);
BUILTIN_ROUTINE(F_SpriteGetBaseUV);
BUILTIN_ROUTINE(F_FontGetTexture);
BUILTIN_ROUTINE(F_FontGetBaseUV);
BUILTIN_ROUTINE(F_TextureGetUVs);
BUILTIN_ROUTINE(F_TextureExists);
BUILTIN_ROUTINE(F_TextureGetWidth);
BUILTIN_ROUTINE(F_TextureGetHeight);
BUILTIN_ROUTINE(F_TextureSetInterpolation);
BUILTIN_ROUTINE(F_TextureSetInterpolationExt);
BUILTIN_ROUTINE(F_TextureSetRepeat);
BUILTIN_ROUTINE(F_TextureSetRepeatExt);
BUILTIN_ROUTINE(F_TextureSetBlending);
BUILTIN_ROUTINE(F_TexturePreload);
BUILTIN_ROUTINE(F_TextureSetPriority);
BUILTIN_ROUTINE(F_TextureGlobalScale);

// Legacy tiles (Function_Graphics_Tile.cpp).
BUILTIN_ROUTINE(F_TileAdd);
BUILTIN_ROUTINE(F_TileDelete);
BUILTIN_ROUTINE(F_TileExists);
BUILTIN_ROUTINE(F_TileGetX);
BUILTIN_ROUTINE(F_TileGetY);
BUILTIN_ROUTINE(F_TileGetLeft);
BUILTIN_ROUTINE(F_TileGetTop);
BUILTIN_ROUTINE(F_TileGetWidth);
BUILTIN_ROUTINE(F_TileGetHeight);
BUILTIN_ROUTINE(F_TileGetDepth);
BUILTIN_ROUTINE(F_TileGetVisible);
BUILTIN_ROUTINE(F_TileGetXscale);
BUILTIN_ROUTINE(F_TileGetYscale);
BUILTIN_ROUTINE(F_TileGetBlend);
BUILTIN_ROUTINE(F_TileGetAlpha);
BUILTIN_ROUTINE(F_TileGetBackground);
BUILTIN_ROUTINE(F_TileSetPosition);
BUILTIN_ROUTINE(F_TileSetVisible);
BUILTIN_ROUTINE(F_TileSetBackground);
BUILTIN_ROUTINE(F_TileSetRegion);
BUILTIN_ROUTINE(F_TileSetDepth);
BUILTIN_ROUTINE(F_TileSetScale);
BUILTIN_ROUTINE(F_TileSetBlend);
BUILTIN_ROUTINE(F_TileSetAlpha);
BUILTIN_ROUTINE(F_TileCount);
BUILTIN_ROUTINE(F_TileGetID);
BUILTIN_ROUTINE(F_TileGetIDs);
BUILTIN_ROUTINE(F_TileGetIDsAtDepth);
BUILTIN_ROUTINE(F_TileLayerHide);
BUILTIN_ROUTINE(F_TileLayerShow);
BUILTIN_ROUTINE(F_TileLayerDelete);
BUILTIN_ROUTINE(F_TileLayerShift);
BUILTIN_ROUTINE(F_TileLayerFind);
BUILTIN_ROUTINE(F_TileLayerDeleteAt);
BUILTIN_ROUTINE(F_TileLayerDepth);

// Display, window and capture (Function_Graphics_Window.cpp).
BUILTIN_ROUTINE(F_DisplayGetWidth);
BUILTIN_ROUTINE(F_DisplayGetHeight);
BUILTIN_ROUTINE(F_DisplayGetColordepth);
BUILTIN_ROUTINE(F_DisplayGetFrequency);
BUILTIN_ROUTINE(F_DisplayGetOrientation);
BUILTIN_ROUTINE(F_DisplaySetSize);
BUILTIN_ROUTINE(F_DisplaySetColordepth);
BUILTIN_ROUTINE(F_DisplaySetFrequency);
BUILTIN_ROUTINE(F_DisplaySetAll);
BUILTIN_ROUTINE(F_DisplayTestAll);
BUILTIN_ROUTINE(F_DisplayReset);
BUILTIN_ROUTINE(F_DisplayMouseGetX);
BUILTIN_ROUTINE(F_DisplayMouseSet);
BUILTIN_ROUTINE(F_DrawGetWindowsVertexBufferMethod);
BUILTIN_ROUTINE(F_DrawGetWindowsAlternateSync);
BUILTIN_ROUTINE(F_DrawSetWindowsVertexBufferMethod);
BUILTIN_ROUTINE(F_DrawSetWindowsAlternateSync);
BUILTIN_ROUTINE(F_DisplaySetUIVisibility);
BUILTIN_ROUTINE(F_DisplaySetTimingMethod);
BUILTIN_ROUTINE(F_DisplayGetTimingMethod);
BUILTIN_ROUTINE(F_DisplaySetSleepMargin);
BUILTIN_ROUTINE(F_DisplayGetSleepMargin);
BUILTIN_ROUTINE(F_WindowSetVisible);
BUILTIN_ROUTINE(F_WindowGetVisible);
BUILTIN_ROUTINE(F_WindowGetShowborder);
BUILTIN_ROUTINE(F_WindowDefault);
BUILTIN_ROUTINE(F_WindowSetFullscreen);
BUILTIN_ROUTINE(F_WindowGetFullscreen);
BUILTIN_ROUTINE(F_WindowSetCaption);
BUILTIN_ROUTINE(F_WindowGetCaption);
BUILTIN_ROUTINE(F_WindowSetCursor);
BUILTIN_ROUTINE(F_WindowGetCursor);
BUILTIN_ROUTINE(F_WindowSetColor);
BUILTIN_ROUTINE(F_WindowGetColor);
BUILTIN_ROUTINE(F_WindowSetMinWidth);
BUILTIN_ROUTINE(F_WindowSetMaxWidth);
BUILTIN_ROUTINE(F_WindowSetMinHeight);
BUILTIN_ROUTINE(F_WindowSetMaxHeight);
BUILTIN_ROUTINE(F_WindowSetPosition);
BUILTIN_ROUTINE(F_WindowSetSize);
BUILTIN_ROUTINE(F_WindowSetRectangle);
BUILTIN_ROUTINE(F_WindowCenter);
BUILTIN_ROUTINE(F_WindowGetX);
BUILTIN_ROUTINE(F_WindowGetY);
BUILTIN_ROUTINE(F_WindowGetWidth);
BUILTIN_ROUTINE(F_WindowGetHeight);
BUILTIN_ROUTINE(F_DisplayGetVisibleRects);
BUILTIN_ROUTINE(F_WindowMouseGetX);
BUILTIN_ROUTINE(F_WindowMouseGetY);
BUILTIN_ROUTINE(F_WindowMouseSet);
BUILTIN_ROUTINE(F_WindowViewMouseGetX);
BUILTIN_ROUTINE(F_WindowViewMouseGetY);
BUILTIN_ROUTINE(F_WindowViewsMouseGetX);
BUILTIN_ROUTINE(F_WindowViewsMouseGetY);
BUILTIN_ROUTINE(F_WindowViewMouseSet);
BUILTIN_ROUTINE(F_WindowViewsMouseSet);
BUILTIN_ROUTINE(F_ScreenSave);
BUILTIN_ROUTINE(F_ScreenSavePart);
BUILTIN_ROUTINE(F_DrawGetPixel);
BUILTIN_ROUTINE(F_DrawGetPixelExt);

// Skeletons (Function_Graphics_Skeleton.cpp).
BUILTIN_ROUTINE(F_SkeletonAnimationSet);
// Takes a track after the name, and reports a caller without a skeleton as -1 where
// F_SkeletonAnimationSet gives 0.
BUILTIN_ROUTINE(F_SkeletonAnimationSetExt);
BUILTIN_ROUTINE(F_SkeletonAnimationGet);
// Reads a track only when called with exactly one argument; otherwise it answers for track 0.
BUILTIN_ROUTINE(F_SkeletonAnimationGetExt);
BUILTIN_ROUTINE(F_SkeletonAnimationMix);
BUILTIN_ROUTINE(F_SkeletonAnimationClear);
BUILTIN_ROUTINE(F_SkeletonAnimationGetDuration);
BUILTIN_ROUTINE(F_SkeletonAnimationGetFrames);
BUILTIN_ROUTINE(F_SkeletonAnimationGetFrame);
BUILTIN_ROUTINE(F_SkeletonAnimationSetFrame);
// Gives an array of left, top, right and bottom, in that order, and four zeros when there is no
// box to report. A script can therefore index it without checking first.
BUILTIN_ROUTINE(F_SkeletonGetMinMax);
BUILTIN_ROUTINE(F_SkeletonGetNumBounds);
// Gives an array holding the count, the attachment's name and then the coordinates as numbers. On
// failure it holds just 0 and an empty string.
BUILTIN_ROUTINE(F_SkeletonGetBounds);
// Takes a point and a list, and puts its findings in the list. The result is left as it was on
// entry.
BUILTIN_ROUTINE(F_SkeletonFindSlot);
BUILTIN_ROUTINE(F_SkeletonSkinSet);
BUILTIN_ROUTINE(F_SkeletonSkinGet);
// The second argument may be an attachment name or a sprite index. A number that names no sprite
// sets the slot with a null name.
BUILTIN_ROUTINE(F_SkeletonAttachmentSet);
BUILTIN_ROUTINE(F_SkeletonAttachmentGet);
BUILTIN_ROUTINE(F_SkeletonAttachmentCreate);
// Takes the eight arguments of F_SkeletonAttachmentCreate, then a colour and an alpha.
BUILTIN_ROUTINE(F_SkeletonAttachmentCreateColour);
BUILTIN_ROUTINE(F_SkeletonSlotColourSet);
BUILTIN_ROUTINE(F_SkeletonSlotColourGet);
BUILTIN_ROUTINE(F_SkeletonSlotAlphaGet);
BUILTIN_ROUTINE(F_SkeletonCollisionDrawSet);
// The four bone rows share one set of results: -1 when the caller has no skeleton, 0 when the
// operation fails and 1 when it succeeds.
BUILTIN_ROUTINE(F_SkeletonBoneDataGet);
BUILTIN_ROUTINE(F_SkeletonBoneDataSet);
BUILTIN_ROUTINE(F_SkeletonBoneStateGet);
BUILTIN_ROUTINE(F_SkeletonBoneStateSet);
// Reads the slots of the calling instance's own state into a list, whereas F_SkeletonSlotData
// takes a sprite index and needs no instance.
BUILTIN_ROUTINE(F_SkeletonSlotDataInstance);
// The name lists of a skeleton sprite, one routine over the list a row fills.
enum SkeletonNameList : int32_t
{
    // The values index a table of the same order in the skeleton source, so they must start at 0
    // without gaps, and a new list needs its table row at the same position.
    SKELETON_LIST_ANIMATIONS,
    SKELETON_LIST_SKINS,
    SKELETON_LIST_BONES,
    SKELETON_LIST_SLOTS,
};
// The body is in the skeleton source, so other sources can link only to the instantiations listed
// there. A new enum value needs its own instantiation line as well.
template <SkeletonNameList List> BUILTIN_ROUTINE(F_SkeletonNameList);
BUILTIN_ROUTINE(F_SkeletonSlotData);
BUILTIN_ROUTINE(F_DrawSkeleton);
// Takes a time as a float where F_DrawSkeleton takes a whole frame, and does not look at the
// calling instance.
BUILTIN_ROUTINE(F_DrawSkeletonTime);
// The first argument is an instance id, not a sprite index; the sprite is the one that instance
// currently has.
BUILTIN_ROUTINE(F_DrawSkeletonInstance);
BUILTIN_ROUTINE(F_DrawSkeletonCollision);
// Sets one switch for the whole program, not a setting of the caller or of a sprite.
BUILTIN_ROUTINE(F_DrawEnableSkeletonBlendmodes);
BUILTIN_ROUTINE(F_DrawGetEnableSkeletonBlendmodes);
