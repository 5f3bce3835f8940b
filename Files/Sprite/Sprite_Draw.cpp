// Sprite drawing: every way of drawing a sprite picks the frame, decides whether the sprite can
// be seen and hands the frame to the page drawing of the texture table.
#include <algorithm>
#include <cmath>

#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Base/Saturate.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

// Turns an image number and a placement into a draw of one frame. Each draw method turns away what
// it cannot show, brings the number into range with Sprite_WrapImage and, in some methods, tests a
// circle around the sprite against the visible room before anything is drawn. Bitmap frames then
// go to a GR_Texture call, vector frames branch off to DrawSWF or DrawSWFTiled, and skeleton
// sprites go to m_skeleton by way of the first Draw overload. The cull switch below is a
// reference, so writing it and writing g_SurfaceIgnoreCull are the same act.
bool& CSprite::ms_ignoreCull = g_SurfaceIgnoreCull;

namespace
{
// These are the values of m_kind that the drawing code tells apart; a sprite of another kind is
// drawn by none of the methods here.
constexpr int32_t kKindBitmap = 0;
constexpr int32_t kKindVector = 1;
constexpr int32_t kKindSkeleton = 2;

// True when the circle of radius r around (cx, cy) lies wholly outside the visible room. A 3-D
// camera of a newer-layout game sees past the room rectangle, so nothing is culled under it.
bool Culled(float cx, float cy, float r)
{
    // The extents are cached and rebuilt on demand, so the dirty flag has to be looked at before
    // they are read, or the test would run against an outdated rectangle.
    if (g_transRoomExtentsDirty) UpdateTransRoomExtents();
    const tagQXRECT& e = g_transRoomExtents;
    // Each side is tested on its own, so a circle just off a corner can still count as visible,
    // which errs towards drawing. With right at 640, cx 700 and r 50, the distance 60 exceeds r
    // and the circle is outside; with r 60 it is not. A NaN position makes each comparison false
    // and is not culled.
    const bool outside = float(e.top) - cy > r || cy - float(e.bottom) > r || float(e.left) - cx > r ||
                         cx - float(e.right) > r;
    if (!outside) return false;
    if (g_isTarn)
    {
        // With no active camera the result of the rectangle test stands.
        const CCamera* camera = g_CM.GetActiveCamera();
        if (camera && !camera->Is2D()) return false;
    }
    return true;
}

// Runs `draw` on the frame's page entry, or on its texture index when the sprite has no page
// entries; a frame that cannot be drawn is reported by name.
template <typename Draw> void DrawFrame(const CSprite& sprite, int32_t frame, Draw&& draw)
{
    // A negative frame turns into a huge size_t, fails the bounds checks below and ends in the
    // message instead of reading before the array.
    const size_t at = size_t(frame);
    bool drawn = false;
    // Once a sprite has page entries they alone are used: a frame missing from them is reported,
    // with no fallback to m_textures.
    if (!sprite.m_pageEntries.empty())
        drawn = at < sprite.m_pageEntries.size() && draw(sprite.m_pageEntries[at]);
    else
        drawn = at < sprite.m_textures.size() && draw(sprite.m_textures[at]);
    if (!drawn) dbg_csol->Output("Error attempting to draw sprite %s\n", sprite.m_name ? sprite.m_name : "");
}

// Rounds down rather than towards zero, so image -0.5 becomes frame -1 before wrapping.
int32_t FloorFrame(float image)
{
    return SaturatingTrunc<int32_t>(std::floor(double(image)));
}

// An image of a skeleton sprite wrapped (floored) into the track-0 frames of `instance`'s
// skeleton when it has any, else into `frames`.
float SkeletonImage(float image, CInstance* instance, int32_t frames)
{
    double count = frames;
    // Without an instance, without skeleton state or without track frames, the count passed by the
    // caller stays in force. Sprite_Data gives null for an empty slot and otherwise also takes a
    // hold on the sprite.
    if (CSkeletonInstance* state = instance ? instance->SkeletonAnimation() : nullptr)
        if (const float n = state->FrameCount(Sprite_Data(instance->m_SpriteIndex), 0); n > 0) count = n;
    if (!(count > 0) || !std::isfinite(image)) return image;
    // This is a floored remainder, so negative images count back from the end: with 30 frames,
    // 65.5 gives 65.5 - 60 = 5.5 and -1 gives -1 + 30 = 29.
    return float(double(image) - count * std::floor(double(image) / count));
}
} // namespace

void CSprite::Draw(float image, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                   float alpha)
{
    ProfileBlock profile(kProfileSection, kSectionSpriteDraw);
    if (m_kind == kKindSkeleton)
    {
        if (NoSequenceFrame(image) || !m_skeleton) return;
        // This overload has no instance parameter, so the instance comes from ms_drawInstance. A
        // skeleton loaded by LoadFromFile has m_numFrames 2147483647, so without a track count an
        // image of 12.5 passes unchanged.
        const float frame = SkeletonImage(image, CSkeletonSprite::ms_drawInstance, m_numFrames);
        m_skeleton->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    if (NoSequenceFrame(image) || m_numFrames <= 0 || (m_kind != kKindBitmap && m_kind != kKindVector))
        return;
    const int32_t frame = Sprite_WrapImage(FloorFrame(image), m_numFrames);
    if (!ms_ignoreCull && !GR_3DMode)
    {
        // The larger scale sets the radius, and a circle covers each rotation, so the angle is not
        // needed. The absolute values matter for mirrored sprites: radius 20 with scales -3 and 1
        // gives max(60, 20) = 60, where the signed values would give 20 and cull too early.
        const float r =
            std::max(std::fabs(float(m_cullRadius) * xscale), std::fabs(float(m_cullRadius) * yscale));
        if (Culled(x, y, r)) return;
    }
    const float radians = angle * kDegToRad;
    const float xo = float(m_xOrigin), yo = float(m_yOrigin);
    // DrawSWF receives the angle as it came in, while the page drawing below gets radians: 90
    // stays 90 here and becomes about 1.571 there.
    if (m_kind == kKindVector) return DrawSWF(frame, xo, yo, x, y, xscale, yscale, angle, colour, alpha);
    DrawFrame(*this, frame,
              [&](auto image)
              { return GR_Texture_Draw(image, xo, yo, x, y, xscale, yscale, radians, colour, alpha); });
}

void CSprite::Draw(CInstance* instance)
{
    ProfileBlock profile(kProfileSection, kSectionSpriteDraw);
    if (instance && m_kind == kKindSkeleton)
    {
        // The Draw called next reads the instance from ms_drawInstance, so the scope must stay
        // open until that call returns.
        SkeletonDrawScope scope(instance);
        Draw(instance->GetImageIndex(), instance->m_x, instance->m_y, instance->m_ImageScaleX,
             instance->m_ImageScaleY, instance->m_ImageAngle, instance->m_ImageBlend, instance->m_ImageAlpha);
        return;
    }
    if (!instance || m_numFrames <= 0 || (m_kind != kKindBitmap && m_kind != kKindVector)) return;
    // There is no floor here, unlike the overload that takes an image: an index of -0.5 goes to 0,
    // not to -1.
    const int32_t frame = Sprite_WrapImage(SaturatingTrunc<int32_t>(instance->GetImageIndex()), m_numFrames);
    const float x = instance->m_x, y = instance->m_y;
    const float xscale = instance->m_ImageScaleX, yscale = instance->m_ImageScaleY;
    if (!ms_ignoreCull && !GR_3DMode)
    {
        const float r =
            std::max(std::fabs(float(m_cullRadius) * xscale), std::fabs(float(m_cullRadius) * yscale));
        if (Culled(x, y, r)) return;
    }
    const float radians = instance->m_ImageAngle * kDegToRad;
    const float xo = float(m_xOrigin), yo = float(m_yOrigin);
    const uint32_t colour = instance->m_ImageBlend;
    const float alpha = instance->m_ImageAlpha;
    if (m_kind == kKindVector)
        return DrawSWF(frame, xo, yo, x, y, xscale, yscale, instance->m_ImageAngle, colour, alpha);
    DrawFrame(*this, frame,
              [&](auto image)
              { return GR_Texture_Draw(image, xo, yo, x, y, xscale, yscale, radians, colour, alpha); });
}

void CSprite::DrawSimple(int32_t image, float x, float y)
{
    ProfileBlock profile(kProfileSection, kSectionSpriteDrawSimple);
    if (!NoSequenceFrame(float(image))) DrawSimpleFrame(image, x, y);
}

// Both DrawSimple overloads end here for bitmap and vector sprites. The image overload asks
// NoSequenceFrame first, while the instance overload comes straight in.
void CSprite::DrawSimpleFrame(int32_t image, float x, float y)
{
    if (m_numFrames <= 0 || (m_kind != kKindBitmap && m_kind != kKindVector)) return;
    const int32_t frame = Sprite_WrapImage(image, m_numFrames);
    if (!ms_ignoreCull && Culled(x, y, float(m_cullRadius))) return;
    if (m_kind == kKindVector)
        return DrawSWF(frame, float(m_xOrigin), float(m_yOrigin), x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    // The simple page drawing takes no origin, so it is subtracted here: x 100 with m_xOrigin 16
    // gives left 84.
    const float left = x - float(m_xOrigin), top = y - float(m_yOrigin);
    DrawFrame(*this, frame, [&](auto image) { return GR_Texture_Draw_Simple(image, left, top); });
}

void CSprite::DrawSimple(CInstance* instance)
{
    ProfileBlock profile(kProfileSection, kSectionSpriteDrawSimple);
    if (!instance) return;
    if (m_kind == kKindSkeleton)
    {
        SkeletonDrawScope scope(instance);
        // Only the instance's image and position are used; its own scale, angle, blend and alpha
        // are replaced by fixed values.
        Draw(instance->GetImageIndex(), instance->m_x, instance->m_y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
        return;
    }
    DrawSimpleFrame(SaturatingTrunc<int32_t>(instance->GetImageIndex()), instance->m_x, instance->m_y);
}

void CSprite::DrawStretched(int32_t image, float x, float y, float width, float height, uint32_t colour,
                            float alpha)
{
    if (NoSequenceFrame(float(image))) return;
    if (m_numFrames <= 0 || (m_kind != kKindBitmap && m_kind != kKindVector)) return;
    // Written as negated comparisons so that a NaN size is refused too. The tests of m_width and
    // m_height keep the divisions below away from zero.
    if (!(width > 0) || !(height > 0) || m_width < 1 || m_height < 1) return;
    const int32_t frame = Sprite_WrapImage(image, m_numFrames);
    // A width of 200 on a sprite 64 wide gives xscale 3.125. The origin is passed as 0, so x and y
    // are the top left corner whatever origin the sprite has.
    const float xscale = width / float(m_width), yscale = height / float(m_height);
    if (m_kind == kKindVector) return DrawSWF(frame, 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, colour, alpha);
    DrawFrame(*this, frame,
              [&](auto image)
              { return GR_Texture_Draw(image, 0.0f, 0.0f, x, y, xscale, yscale, 0.0f, colour, alpha); });
}

void CSprite::DrawPos(int32_t image, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                      float y4, uint32_t colour, float alpha)
{
    if (NoSequenceFrame(float(image))) return;
    // Free corners are drawn from page entries only, so vector sprites and sprites holding just
    // m_textures return without a message.
    if (m_numFrames <= 0 || m_kind != kKindBitmap || m_pageEntries.empty()) return;
    const size_t frame = size_t(Sprite_WrapImage(image, m_numFrames));
    QXTPageEntry* entry = frame < m_pageEntries.size() ? m_pageEntries[frame] : nullptr;
    if (!GR_Texture_Draw_Pos(entry, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha))
        dbg_csol->Output("Error attempting to draw sprite %s\n", m_name ? m_name : "");
}

void CSprite::DrawPart(int32_t image, float left, float top, float width, float height, float x, float y,
                       float xscale, float yscale, uint32_t colour, float alpha)
{
    if (NoSequenceFrame(float(image))) return;
    if (m_numFrames <= 0 || m_kind != kKindBitmap) return;
    const int32_t frame = Sprite_WrapImage(image, m_numFrames);
    // Neither the sprite's origin nor a cull test takes part: x and y go on unchanged, even for a
    // part outside the room.
    DrawFrame(*this, frame,
              [&](auto image) {
                  return GR_Texture_Draw_Part(image, left, top, width, height, x, y, xscale, yscale, 0.0f,
                                              colour, alpha);
              });
}

void CSprite::DrawGeneral(int32_t image, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t colourTL, uint32_t colourTR,
                          uint32_t colourBR, uint32_t colourBL, float alpha)
{
    if (NoSequenceFrame(float(image))) return;
    if (m_numFrames <= 0 || m_kind != kKindBitmap) return;
    const int32_t frame = Sprite_WrapImage(image, m_numFrames);
    const float radians = angle * kDegToRad;
    if (!ms_ignoreCull)
    {
        // The centre of the scaled, rotated rectangle: each scale moves its own side, so a
        // mirrored part's centre lies on the side it is drawn on.
        const float c = std::cos(radians), s = std::sin(radians);
        const float w = xscale * width, h = yscale * height;
        // For a 40 by 20 part at (100, 50) with scale 1, angle 0 gives the centre (120, 60). At 90
        // degrees c is 0 and s is 1, giving (110, 30): y grows downwards, so the part's width then
        // runs up from its corner.
        const float cx = x + (w * c + h * s) / 2;
        const float cy = y + (h * c - w * s) / 2;
        // Half the unscaled diagonal times the larger scale never falls below the true half
        // diagonal: 30 by 40 at scales 2 and 1 gives 50 * 2 / 2 = 50, against about 36 for the
        // real 60 by 40 rectangle.
        const float r =
            std::sqrt(width * width + height * height) * std::max(std::fabs(xscale), std::fabs(yscale)) / 2;
        if (Culled(cx, cy, r)) return;
    }
    DrawFrame(*this, frame,
              [&](auto image)
              {
                  return GR_Texture_Draw_Part_Color(image, left, top, width, height, x, y, xscale, yscale,
                                                    radians, colourTL, colourTR, colourBR, colourBL, alpha);
              });
}

void CSprite::DrawTiled(int32_t image, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                        float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                        float alpha)
{
    if (NoSequenceFrame(float(image))) return;
    if (m_numFrames <= 0 || (m_kind != kKindBitmap && m_kind != kKindVector)) return;
    const int32_t frame = Sprite_WrapImage(image, m_numFrames);
    if (m_kind == kKindVector)
        return DrawSWFTiled(frame, x, y, xscale, yscale, htiled, vtiled, areaLeft, areaTop, areaWidth,
                            areaHeight, colour, alpha);
    const float xo = float(m_xOrigin), yo = float(m_yOrigin);
    // No cull test comes first, because repeated tiles can reach into the room even when x and y
    // lie far outside it.
    DrawFrame(*this, frame,
              [&](auto image)
              {
                  return GR_Texture_Draw_Tiled(image, xo, yo, x, y, xscale, yscale, htiled, vtiled, areaLeft,
                                               areaTop, areaWidth, areaHeight, colour, alpha);
              });
}

// The result says that the query was run, not that a slot was found at the point.
bool CSprite::GetSkeletonSlotsAtPoint(CInstance* instance, float x, float y, int32_t list)
{
    if (!instance || list < 0 || m_kind != kKindSkeleton || !m_skeleton) return false;
    // Passing 0 as the fallback count leaves the image unwrapped when the skeleton reports no
    // track frames, so nothing is divided by zero.
    const float image = SkeletonImage(instance->GetImageIndex(), instance, 0);
    m_skeleton->GetSlotsAtWorldPos(instance, nullptr, nullptr, image, instance->m_x, instance->m_y,
                                   instance->m_ImageScaleX, instance->m_ImageScaleY, instance->m_ImageAngle,
                                   x, y, list);
    return true;
}
