// Sprite built-ins of the resource family: queries, the origin, box, precise and mask changes,
// playback speed, and run-time sprites made from files, URLs, the screen and surfaces, copied,
// merged, deleted and saved as PNG. The loading and table bookkeeping stay in the sprite
// registry; these rows map each argument generation onto it and choose the layout from the
// count they are called with. Flags are true above 0 unless read as booleans.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Hold.h"
#include "Files/Function/Function_Resource_Rows.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Image.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Bitmap.h"
#include "Files/TimeLine/Sequence_Manager.h"

using namespace Function_Resource;

namespace
{
constexpr int32_t kBitmapKind = 0, kVectorKind = 1, kSkeletonKind = 2;

bool Flag(const ArgumentView& a, int index)
{
    return a.Int32(index) > 0;
}

// A sprite's 32-bit field answered as a real, -1 for a missing sprite.
template <int32_t CSprite::*Field> void AnswerField(RValue& result, int argc, RValue* args)
{
    ArgumentView a(argc, args);
    const CSprite* sprite = Sprite_Data(a.Int32(0));
    ReplaceReal(&result, sprite ? sprite->*Field : -1);
}

template <bool CSprite::*Field> void AnswerFlag(RValue& result, int argc, RValue* args)
{
    ArgumentView a(argc, args);
    const CSprite* sprite = Sprite_Data(a.Int32(0));
    ReplaceReal(&result, sprite ? (sprite->*Field ? 1 : 0) : -1);
}

template <int32_t tagQXRECT::*Side> void AnswerBoxSide(RValue& result, int argc, RValue* args)
{
    ArgumentView a(argc, args);
    const CSprite* sprite = Sprite_Data(a.Int32(0));
    ReplaceReal(&result, sprite ? sprite->m_bbox.*Side : -1);
}

// True (after raising) when script code run by a built-in holding `sprite` (Sprite_Data holds what
// it finds) would free or move its frames.
bool SpriteRefusesChange(const CSprite* sprite)
{
    return Hold_Refuses(sprite, "the sprite");
}

// The speed rows' sprite; a missing one prints its line.
CSprite* SpeedSprite(int32_t index)
{
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) dbg_csol->Output("Sprite id %d not found\n", index);
    return sprite;
}

// The one-frame settings of a sprite made from a grabbed rectangle.
struct GrabSettings
{
    bool precise, transparent, smooth, preload, keepAlpha;
    int32_t xOrigin, yOrigin;
};

// Appends the empty sprite first, so its index is the answer even when the grab gives nothing;
// a frame whose texture the device refuses makes no sprite (-1).
int32_t CreateFromGrab(IBitmap* grabbed, const GrabSettings& s)
{
    const int32_t index = Sprite_AddEmpty();
    if (grabbed)
        Sprite_Data(index)->CreateFromBitmap(grabbed, s.precise, s.transparent, s.smooth, s.preload,
                                             s.xOrigin, s.yOrigin, s.keepAlpha);
    delete grabbed;
    return Sprite_KeepIfWhole(index);
}

// The checks "sprite_assign" and "sprite_merge" share, in their order; false after raising.
bool PairUsable(const char* row, const char* verb, const CSprite* destination, const CSprite* source)
{
    if (!destination || !source)
    {
        QXError("Cannot %s to or from non-existing sprite", verb);
        return false;
    }
    struct Check
    {
        const CSprite* sprite;
        int32_t kind;
        const char* text;
    };
    const Check checks[] = {
        {destination, kVectorKind,
         "not supported for vector sprites - destination sprite is a vector sprite"},
        {source, kVectorKind, "not supported for vector sprites - source sprite is a vector sprite"},
        {destination, kSkeletonKind,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {source, kSkeletonKind,
         "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const Check& check : checks)
        if (check.sprite->m_kind == check.kind)
        {
            QXError("%s: %s", row, check.text);
            return false;
        }
    return true;
}

// The frames side by side on opaque black; false (with its line) when a frame has no CPU-side
// bitmap. The strip's size is checked against the image limit before anything is allocated.
bool BuildStrip(const CSprite& sprite, std::vector<uint32_t>& strip, int32_t& width, int32_t& height)
{
    const int32_t frames = sprite.m_numFrames;
    bool complete = sprite.m_bitmaps.size() >= size_t(frames);
    for (int32_t f = 0; complete && f < frames; ++f)
        complete = sprite.m_bitmaps[size_t(f)] && sprite.m_bitmaps[size_t(f)]->IsValid();
    if (!complete)
    {
        dbg_csol->Output("sprite_save_strip() failed - Missing bitmap data\n");
        return false;
    }
    const int64_t wide = int64_t(frames) * sprite.m_width;
    if (!Image_SizeAllowed("sprite_save_strip", wide, sprite.m_height)) return false;
    width = int32_t(wide);
    height = sprite.m_height;
    strip.assign(size_t(width) * size_t(height), 0xFF000000u);
    for (int32_t f = 0; f < frames; ++f)
    {
        // A frame kept at another size is copied only where it overlaps its block.
        const CBitmap32& frame = *sprite.m_bitmaps[size_t(f)];
        const int32_t columns = std::min(frame.GetWidth(), sprite.m_width);
        const int32_t rows = std::min(frame.GetHeight(), height);
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(&strip[size_t(y) * size_t(width) + size_t(f) * size_t(sprite.m_width)],
                        frame.GetData() + size_t(y) * size_t(frame.GetWidth()), size_t(columns) * 4);
    }
    return true;
}
} // namespace

void QXKSC_sprite_set_cache_size(int32_t, int32_t) {}

BUILTIN_ROUTINE(F_SpriteExists)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, Sprite_Exists(a.Int32(0)) ? 1 : 0);
}

BUILTIN_ROUTINE(F_SpriteGetName)
{
    ArgumentView a(argc, args);
    ReplaceText(result, Sprite_Name(a.Int32(0)));
}

BUILTIN_ROUTINE(F_SpriteGetNumber)
{
    AnswerField<&CSprite::m_numFrames>(result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteGetWidth)
{
    AnswerField<&CSprite::m_width>(result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteGetHeight)
{
    AnswerField<&CSprite::m_height>(result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteGetXOffset)
{
    AnswerField<&CSprite::m_xOrigin>(result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteGetYOffset)
{
    AnswerField<&CSprite::m_yOrigin>(result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteGetBBoxMode)
{
    AnswerField<&CSprite::m_bboxMode>(result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteGetBBoxLeft)
{
    AnswerBoxSide<&tagQXRECT::left>(result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteGetBBoxTop)
{
    AnswerBoxSide<&tagQXRECT::top>(result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteGetBBoxRight)
{
    AnswerBoxSide<&tagQXRECT::right>(result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteGetBBoxBottom)
{
    AnswerBoxSide<&tagQXRECT::bottom>(result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteGetTransparent)
{
    AnswerFlag<&CSprite::m_transparent>(result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteGetSmooth)
{
    AnswerFlag<&CSprite::m_smooth>(result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteGetPreload)
{
    AnswerFlag<&CSprite::m_preload>(result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteGetPrecise)
{
    AnswerFlag<&CSprite::m_precise>(result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteSetOffset)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t x = a.Int32(1), y = a.Int32(2);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    sprite->m_xOrigin = x;
    sprite->m_yOrigin = y;
    // The culling circle is measured from the origin.
    sprite->ComputeCullRadius();
    MarkInstancesAsDirty(index);
}

BUILTIN_ROUTINE(F_SpriteSetBBoxMode)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const int32_t mode = a.Int32(1);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    sprite->SetBoundingBoxMode(mode);
    MarkInstancesAsDirty(index);
}

BUILTIN_ROUTINE(F_SpriteSetBBox)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const tagQXRECT box{a.Int32(1), a.Int32(2), a.Int32(3), a.Int32(4)};
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    sprite->SetBoundingBox(box);
    MarkInstancesAsDirty(index);
}

BUILTIN_ROUTINE(F_SpriteSetPrecise)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const bool precise = Flag(a, 1);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) return;
    if (precise && sprite->m_kind != kBitmapKind && sprite->m_masks.empty() && sprite->m_numFileMasks == 0)
    {
        QXError("sprite_set_precise: can't set precise collision on vector sprite with no collision masks "
                "generated");
        return;
    }
    sprite->SetCollisionChecking(precise);
    MarkInstancesAsDirty(index);
}

BUILTIN_ROUTINE(F_SpriteSetAlphaFromSprite)
{
    ArgumentView a(argc, args);
    CSprite* sprite = Sprite_Data(a.Int32(0));
    const CSprite* source = Sprite_Data(a.Int32(1));
    if (!sprite || !source || SpriteRefusesChange(sprite)) return;
    if (sprite->m_kind != kBitmapKind)
    {
        QXError(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector "
            "sprite");
        return;
    }
    if (source->m_kind != kBitmapKind)
    {
        QXError("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                "transparency from is a vector sprite");
        return;
    }
    sprite->SetAlphaFromSprite(source);
}

BUILTIN_ROUTINE(F_SpriteCollisionMask)
{
    ArgumentView a(argc, args);
    CSprite* sprite = Sprite_Data(a.Int32(0));
    const bool separate = Flag(a, 1);
    const int32_t mode = a.Int32(2);
    const tagQXRECT box{a.Int32(3), a.Int32(4), a.Int32(5), a.Int32(6)};
    const int32_t kind = a.Int32(7);
    // The tolerance is compared with a pixel's alpha byte in the top bits; any other value would
    // overflow the shift.
    const uint32_t tolerance = uint32_t(std::clamp(a.Int32(8), 0, 255)) << 24;
    if (!sprite || sprite->m_numFrames <= 0 || SpriteRefusesChange(sprite)) return;
    if (sprite->m_kind != kBitmapKind)
    {
        QXError("sprite_collision_mask: not supported for vector sprites");
        return;
    }
    sprite->m_precise = true;
    sprite->ComputeMask(separate, mode, box, kind, tolerance);
}

// "sprite_set_cache_size", "sprite_set_cache_size_ext" and "sprite_get_tpe": this platform keeps
// no sprite caches.
BUILTIN_ROUTINE(F_SpriteClearResult)
{
    ReplaceReal(&result, 0);
}

BUILTIN_ROUTINE(F_SpriteSetSpeed)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const float speed = ToFloat(a.Real(1));
    const int32_t type = a.Int32(2);
    // A sprite made from a sequence plays at its sequence's speed: both take the new one.
    if (CSprite* sprite = SpeedSprite(index))
    {
        sprite->m_playbackSpeed = speed;
        sprite->m_playbackSpeedType = type;
        if (CSequence* sequence = sprite->m_sequence)
        {
            sequence->m_playbackSpeed = speed;
            sequence->m_playbackSpeedType = type;
        }
    }
}

BUILTIN_ROUTINE(F_SpriteGetSpeedType)
{
    ArgumentView a(argc, args);
    const CSprite* sprite = SpeedSprite(a.Int32(0));
    if (!sprite)
        ReplaceReal(&result, -1);
    else
        ReplaceReal(&result, sprite->m_sequence ? sprite->m_sequence->m_playbackSpeedType
                                                : sprite->m_playbackSpeedType);
}

BUILTIN_ROUTINE(F_SpriteGetSpeed)
{
    ArgumentView a(argc, args);
    const CSprite* sprite = SpeedSprite(a.Int32(0));
    if (!sprite)
        ReplaceReal(&result, -1);
    else
        ReplaceReal(&result,
                    sprite->m_sequence ? sprite->m_sequence->m_playbackSpeed : sprite->m_playbackSpeed);
}

// 6: file, frames, remove background, smooth, x, y. 8: file, frames, precise, transparent,
// smooth, preload, x, y.
BUILTIN_ROUTINE(F_SpriteAdd)
{
    ArgumentView a(argc, args);
    const char* file = a.String(0);
    const int32_t frames = a.Int32(1);
    int32_t index;
    if (argc >= 8)
        index =
            Sprite_Add(file, frames, Flag(a, 2), Flag(a, 3), Flag(a, 4), Flag(a, 5), a.Int32(6), a.Int32(7));
    else
        index = Sprite_Add(file, frames, false, Flag(a, 2), Flag(a, 3), false, a.Int32(4), a.Int32(5));
    ReplaceReal(&result, index);
}

// 7: sprite, file, frames, remove background, smooth, x, y. 9: sprite, file, frames, precise,
// transparent, smooth, preload, x, y.
BUILTIN_ROUTINE(F_SpriteReplace)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const char* file = a.String(1);
    const int32_t frames = a.Int32(2);
    bool precise = true, transparent, smooth, preload = true;
    int32_t x, y;
    if (argc >= 9)
    {
        precise = Flag(a, 3);
        transparent = Flag(a, 4);
        smooth = Flag(a, 5);
        preload = Flag(a, 6);
        x = a.Int32(7);
        y = a.Int32(8);
    }
    else
    {
        transparent = Flag(a, 3);
        smooth = Flag(a, 4);
        x = a.Int32(5);
        y = a.Int32(6);
    }
    if (!Sprite_Exists(index))
    {
        ReplaceReal(&result, -1);
        return;
    }
    ReplaceReal(&result,
                Sprite_Replace(index, file, frames, precise, transparent, smooth, preload, x, y) ? 1 : 0);
}

BUILTIN_ROUTINE(F_SpriteAddAlpha)
{
    ArgumentView a(argc, args);
    const char* file = a.String(0);
    const int32_t frames = a.Int32(1);
    const bool precise = Flag(a, 2);
    const bool preload = a.Bool(3);
    ReplaceReal(&result, Sprite_Add_Alpha(file, frames, precise, preload, a.Int32(4), a.Int32(5)));
}

BUILTIN_ROUTINE(F_SpriteReplaceAlpha)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const char* file = a.String(1);
    const int32_t frames = a.Int32(2);
    const bool precise = Flag(a, 3), preload = Flag(a, 4);
    const int32_t x = a.Int32(5), y = a.Int32(6);
    if (Sprite_Exists(index)) Sprite_Replace_Alpha(index, file, frames, precise, preload, x, y);
    ReplaceReal(&result, -1);
}

// 8: x, y, w, h, remove background, smooth, x, y. 10: x, y, w, h, precise, transparent, smooth,
// preload, x, y.
BUILTIN_ROUTINE(F_SpriteCreateFromScreen)
{
    ArgumentView a(argc, args);
    const int32_t x = a.Int32(0), y = a.Int32(1), w = a.Int32(2), h = a.Int32(3);
    GrabSettings s{};
    if (argc >= 10)
        s = {Flag(a, 4), Flag(a, 5), Flag(a, 6), Flag(a, 7), false, a.Int32(8), a.Int32(9)};
    else
    {
        const bool removeBackground = Flag(a, 4);
        s = {true, removeBackground, Flag(a, 5), true, !removeBackground, a.Int32(6), a.Int32(7)};
    }
    ReplaceReal(&result, CreateFromGrab(GR_D3D_Screenshot_Part(x, y, w, h), s));
}

// 9: surface, x, y, w, h, remove background, smooth, x, y. 11: surface, x, y, w, h, precise,
// transparent, smooth, preload, x, y.
BUILTIN_ROUTINE(F_SpriteCreateFromSurface)
{
    ArgumentView a(argc, args);
    const int32_t surface = a.Int32(0);
    const int32_t x = a.Int32(1), y = a.Int32(2), w = a.Int32(3), h = a.Int32(4);
    GrabSettings s{};
    if (argc >= 11)
        s = {Flag(a, 5), Flag(a, 6), Flag(a, 7), Flag(a, 8), true, a.Int32(9), a.Int32(10)};
    else
    {
        const bool removeBackground = Flag(a, 5);
        s = {true, removeBackground, Flag(a, 6), false, !removeBackground, a.Int32(7), a.Int32(8)};
    }
    ReplaceReal(&result, CreateFromGrab(GR_Surface_Screenshot_Part(surface, x, y, w, h), s));
}

// 7: sprite, x, y, w, h, remove background, smooth. The older 5 stop before the two flags, which
// then stay off.
BUILTIN_ROUTINE(F_SpriteAddFromScreen)
{
    ArgumentView a(argc, args);
    CSprite* sprite = Sprite_Data(a.Int32(0));
    const int32_t x = a.Int32(1), y = a.Int32(2), w = a.Int32(3), h = a.Int32(4);
    const bool removeBackground = argc >= 7 && Flag(a, 5), smooth = argc >= 7 && Flag(a, 6);
    if (!sprite || SpriteRefusesChange(sprite)) return;
    if (sprite->m_kind != kBitmapKind)
    {
        QXError("sprite_add_from_screen: not supported with vector sprites");
        return;
    }
    std::unique_ptr<IBitmap> grabbed(GR_D3D_Screenshot_Part(x, y, w, h));
    if (grabbed) sprite->AddFromBitmap(grabbed.get(), removeBackground, smooth, !removeBackground);
}

// 8: sprite, surface, x, y, w, h, remove background, smooth. The older 6 as above.
BUILTIN_ROUTINE(F_SpriteAddFromSurface)
{
    ArgumentView a(argc, args);
    CSprite* sprite = Sprite_Data(a.Int32(0));
    const int32_t surface = a.Int32(1);
    const int32_t x = a.Int32(2), y = a.Int32(3), w = a.Int32(4), h = a.Int32(5);
    const bool removeBackground = argc >= 8 && Flag(a, 6), smooth = argc >= 8 && Flag(a, 7);
    if (!sprite || SpriteRefusesChange(sprite)) return;
    if (sprite->m_kind != kBitmapKind)
    {
        QXError("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    // As for merges: a sprite without frames may take its first one.
    if (sprite->m_numFrames > 0 && sprite->m_bitmaps.empty())
    {
        QXError("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    std::unique_ptr<IBitmap> grabbed(GR_Surface_Screenshot_Part(surface, x, y, w, h));
    if (grabbed) sprite->AddFromBitmap(grabbed.get(), removeBackground, smooth, !removeBackground);
}

BUILTIN_ROUTINE(F_SpriteDuplicate)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const CSprite* sprite = Sprite_Data(index);
    if (!sprite)
    {
        ReplaceReal(&result, -1);
        return;
    }
    if (sprite->m_kind == kSkeletonKind)
    {
        QXError("sprite_duplicate: not supported for skeleton based sprites");
        return;
    }
    if (sprite->m_kind == kVectorKind)
    {
        QXError("sprite_duplicate: not supported for vector sprites");
        return;
    }
    ReplaceReal(&result, Sprite_Duplicate(index));
}

BUILTIN_ROUTINE(F_SpriteAssign)
{
    ArgumentView a(argc, args);
    const int32_t destination = a.Int32(0), source = a.Int32(1);
    if (!PairUsable("sprite_assign", "assign", Sprite_Data(destination), Sprite_Data(source))) return;
    if (!Sprite_Assign(destination, source)) QXError("Error assigning a sprite.");
}

BUILTIN_ROUTINE(F_SpriteMerge)
{
    ArgumentView a(argc, args);
    CSprite* destination = Sprite_Data(a.Int32(0));
    const CSprite* source = Sprite_Data(a.Int32(1));
    if (!PairUsable("sprite_merge", "merge", destination, source) || SpriteRefusesChange(destination)) return;
    destination->AddFromSprite(source);
}

BUILTIN_ROUTINE(F_SpriteDelete)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, Sprite_Delete(a.Int32(0)) ? 1 : -1);
}

BUILTIN_ROUTINE(F_SpriteSave)
{
    ArgumentView a(argc, args);
    const CSprite* sprite = Sprite_Data(a.Int32(0));
    const int32_t frame = a.Int32(1);
    const char* file = a.String(2);
    if (!sprite) return;
    if (sprite->m_kind != kBitmapKind)
    {
        QXError("sprite_save: not supported for vector sprites");
        return;
    }
    std::unique_ptr<IBitmap> bitmap(sprite->GetBitmap32(frame));
    if (!bitmap)
    {
        dbg_csol->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    // The bitmap's own size: a frame kept at another size is never read past its pixels.
    int32_t stride = 0;
    const auto* pixels = static_cast<const uint8_t*>(bitmap->LockBits(0, nullptr, &stride));
    if (pixels) WritePNG32(file, pixels, bitmap->GetWidth(), bitmap->GetHeight());
    bitmap->UnlockBits(nullptr);
}

BUILTIN_ROUTINE(F_SpriteSaveStrip)
{
    ArgumentView a(argc, args);
    const CSprite* sprite = Sprite_Data(a.Int32(0));
    const char* file = a.String(1);
    if (!file || !*file || !sprite) return;
    if (sprite->m_kind != kBitmapKind)
    {
        QXError("sprite_save_strip: not supported for vector sprites");
        return;
    }
    if (sprite->m_numFrames <= 0) return;
    std::vector<uint32_t> strip;
    int32_t width = 0, height = 0;
    if (!BuildStrip(*sprite, strip, width, height)) return;
    WritePNG32(file, reinterpret_cast<const uint8_t*>(strip.data()), width, height);
}
