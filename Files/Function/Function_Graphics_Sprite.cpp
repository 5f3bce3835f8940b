// Sprite and background drawing built-ins, and the compiled-code sprite entries. Each reads its
// arguments, fills in the defaults its short form leaves out (white, the draw alpha, scale 1)
// and calls the sprite's or background's drawing of the same kind, which wraps the frame, culls
// and batches.
#include <cmath>

#include "Files/Background/Background_Main.h"
#include "Files/Base/RunFlags.h"
#include "Files/Base/Saturate.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Graphics_Rows.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Room/Room_Class.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace FGraphics
{
namespace
{
// Only these two kinds are told apart here; RefusesKind compares a sprite's m_kind with them and
// lets any other value through.
constexpr int32_t kKindVector = 1, kKindSkeleton = 2;
const char* const kNoSprite = "Trying to draw non-existing sprite.";
const char* const kNoBackground = "Trying to draw non-existing background.";

// The compiled-code entries truncate the image index instead.
int32_t EntryFrame(CInstance* self, int32_t frame)
{
    // A frame of zero or more is used as given, so only a negative one makes the instance matter.
    // Truncation and the floor in RowFrame differ below zero: an image index of -0.5 gives 0 here
    // and -1 there, while 2.7 gives 2 in both.
    if (frame >= 0) return frame;
    CInstance* instance = InstanceOrNull(self);
    // Without an instance there is no image index to fall back on, so frame 0 is drawn.
    return instance ? SaturatingTrunc<int32_t>(double(instance->GetImageIndex())) : 0;
}

// Reads the sprite (argument 0) and frame (argument 1) of a sprite row, applying the frame rule;
// raises the missing-sprite message (null) before anything is drawn.
CSprite* GetSpriteIndices(CInstance* self, const ArgumentView& arguments, int32_t* frame)
{
    // Both arguments are read before the sprite is tested, so *frame is written even when the
    // result is null. Callers must still test the returned pointer before they use either value.
    const int32_t index = arguments.Int32(0);
    *frame = RowFrame(self, arguments.Int32(1));
    if (Sprite_Exists(index)) return Sprite_Data(index);
    // The text goes through "%s" so that it is printed as data and never parsed as a format
    // string.
    QXError("%s", kNoSprite);
    return nullptr;
}

// The sprite kinds the part, general and four-point forms cannot draw raise `row`'s message.
bool RefusesKind(const CSprite* sprite, const char* row)
{
    // A true result means the message has already been raised, so the caller only has to return.
    // The sprite is dereferenced without a test, which is why callers check for null first. With
    // row "draw_sprite_part" a vector sprite gives "draw_sprite_part: not supported for vector
    // sprites".
    if (sprite->m_kind == kKindVector)
    {
        QXError("%s: not supported for vector sprites", row);
        return true;
    }
    if (sprite->m_kind == kKindSkeleton)
    {
        QXError("%s: not supported for skeleton based sprites", row);
        return true;
    }
    return false;
}

// What a background index names: in newer data files the sprite of that index (drawn at frame
// 0), otherwise the background of the background table. Both null raises the message.
struct BackgroundTarget
{
    // ResolveBackground fills at most one of the two pointers, and the drawing code tests sprite
    // first and takes background otherwise. The struct has no destructor and deletes neither
    // pointer.
    CSprite* sprite = nullptr;
    const CBackground* background = nullptr;
    // Being explicit, this works in tests such as if (!target) but does not let a target turn
    // silently into a number or a bool argument.
    explicit operator bool() const { return sprite || background; }
};

BackgroundTarget ResolveBackground(int32_t index)
{
    BackgroundTarget target;
    // g_isTarn alone picks the table and there is no fallback to the other one. When it is set, an
    // index without a sprite fails even if the background table has an entry for it.
    if (g_isTarn)
        target.sprite = Sprite_Exists(index) ? Sprite_Data(index) : nullptr;
    else
        target.background = Background_Data(index);
    // The empty target is still returned after the message, so each caller tests it and leaves
    // before reading its remaining arguments.
    if (!target) QXError("%s", kNoBackground);
    return target;
}

// Tiled forms cover the running room from (0, 0) to its size; without a room they draw nothing.
void DrawSpriteTiled(CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale,
                     uint32_t colour, float alpha)
{
    // This test has to come before the call below, which reads the room's width and height through
    // the pointer. Nothing is raised, so a tiled draw without a room ends silently.
    if (!Run_Room) return;
    sprite->DrawTiled(frame, x, y, xscale, yscale, true, true, 0, 0, float(Run_Room->m_width),
                      float(Run_Room->m_height), colour, alpha);
}

void DrawBackgroundTiled(const BackgroundTarget& target, float x, float y, float xscale, float yscale,
                         uint32_t colour, float alpha)
{
    // The background branch reads Run_Room itself and needs its own test; the sprite branch
    // repeats it inside DrawSpriteTiled. The target must not be empty, because the else branch
    // dereferences background unchecked.
    if (!Run_Room) return;
    if (target.sprite)
        DrawSpriteTiled(target.sprite, 0, x, y, xscale, yscale, colour, alpha);
    else
        target.background->DrawTiled(x, y, xscale, yscale, true, true, 0, 0, float(Run_Room->m_width),
                                     float(Run_Room->m_height), colour, alpha);
}

// draw_self for both callers: the instance's sprite at its image index (a real), position,
// scales, angle, blend and alpha.
void DrawSelf(CInstance* self)
{
    CInstance* instance = InstanceOrNull(self);
    // A missing instance is turned into a null sprite, so the single test below covers both cases.
    // Past that test the instance is known to be non-null as well.
    CSprite* sprite = instance ? Sprite_Data(instance->m_SpriteIndex) : nullptr;
    if (!sprite)
    {
        QXError("%s", kNoSprite);
        return;
    }
    // The scope is a named local so that it stays alive through the Draw call and ends with the
    // function. An unnamed temporary would be destroyed at the end of this statement, before
    // anything is drawn.
    SkeletonDrawScope scope(instance);
    // The image index goes in without rounding, so 2.7 reaches Draw as 2.7. F_DrawSpriteExt would
    // pass 2.0 for the same instance, because its frame has been through RowFrame.
    sprite->Draw(instance->GetImageIndex(), instance->m_x, instance->m_y, instance->m_ImageScaleX,
                 instance->m_ImageScaleY, instance->m_ImageAngle, instance->m_ImageBlend,
                 instance->m_ImageAlpha);
}

// The sprite a compiled-code entry draws, or null after "Unable to render sprite <index>\n".
CSprite* EntrySprite(int sprite)
{
    // Relies on Sprite_Data giving null for an index it cannot resolve, without asking
    // Sprite_Exists first. The message names the index, so sprite 7 gives "Unable to render sprite
    // 7", and the callers then skip the draw.
    CSprite* data = Sprite_Data(sprite);
    if (!data) QXError("Unable to render sprite %d\n", sprite);
    return data;
}
} // namespace

// Defined outside the unnamed namespace, so it has external linkage, unlike EntryFrame, and other
// sources can call it.
int32_t RowFrame(CInstance* self, int32_t frame)
{
    if (frame >= 0) return frame;
    CInstance* instance = InstanceOrNull(self);
    // The floor comes first, so -0.5 becomes -1 and 2.7 becomes 2. The conversion then goes
    // through SaturatingTrunc, since a plain cast of a double outside the int32_t range is
    // undefined in C++. The result can be negative, so callers must not use it directly as an
    // array index.
    return instance ? SaturatingTrunc<int32_t>(std::floor(double(instance->GetImageIndex()))) : 0;
}
} // namespace FGraphics

using namespace FGraphics;

BUILTIN_ROUTINE(F_DrawSelf)
{
    // Takes everything from the calling instance and reads no script arguments. QXKSC_draw_self
    // runs the same helper, so a change there affects both routes.
    DrawSelf(self);
}

BUILTIN_ROUTINE(F_DrawSprite)
{
    const ArgumentView a(argc, args);
    int32_t frame = 0;
    CSprite* sprite = GetSpriteIndices(self, a, &frame);
    if (!sprite) return;
    // DrawSimple receives no scale, colour or alpha, so unlike the stretched and part forms this
    // one supplies no defaults of its own.
    sprite->DrawSimple(frame, a.Float(2), a.Float(3));
}

BUILTIN_ROUTINE(F_DrawSpriteExt)
{
    const ArgumentView a(argc, args);
    int32_t frame = 0;
    CSprite* sprite = GetSpriteIndices(self, a, &frame);
    if (!sprite) return;
    // Reading into locals fixes a left-to-right order, which C++ does not promise for the
    // arguments of one call. Only the alpha is read inside the call below, after all the others.
    const float x = a.Float(2), y = a.Float(3), xscale = a.Float(4), yscale = a.Float(5), angle = a.Float(6);
    // The cast keeps the 32 bits of the signed value, so -1 becomes 0xFFFFFFFF.
    const uint32_t colour = uint32_t(a.Int32(7));
    sprite->Draw(float(frame), x, y, xscale, yscale, angle, colour, a.Float(8));
}

// The frame is passed on as given, negative or not; the sprite is looked up without the
// existence test of the other forms.
BUILTIN_ROUTINE(F_DrawSpritePos)
{
    const ArgumentView a(argc, args);
    // Because RowFrame is not used here, a frame of -1 reaches DrawPos as -1 and is not replaced
    // by the instance's image index.
    const int32_t index = a.Int32(0);
    const int32_t frame = a.Int32(1);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite)
    {
        QXError("%s", kNoSprite);
        return;
    }
    // Must follow the null test, since RefusesKind reads the sprite's kind.
    if (RefusesKind(sprite, "draw_sprite_pos")) return;
    float corners[8];
    // The eight corner values are arguments 2 to 9: i = 0 reads argument 2 and i = 7 reads
    // argument 9. That leaves argument 10 for the alpha below.
    for (int i = 0; i < 8; ++i)
        corners[i] = a.Float(2 + i);
    sprite->DrawPos(frame, corners[0], corners[1], corners[2], corners[3], corners[4], corners[5], corners[6],
                    corners[7], kWhite, a.Float(10));
}

BUILTIN_ROUTINE(F_DrawSpriteStretched)
{
    const ArgumentView a(argc, args);
    int32_t frame = 0;
    CSprite* sprite = GetSpriteIndices(self, a, &frame);
    if (!sprite) return;
    const float x = a.Float(2), y = a.Float(3), width = a.Float(4), height = a.Float(5);
    // The draw alpha is fetched at the moment of the call, so a later change to it does not affect
    // this draw.
    sprite->DrawStretched(frame, x, y, width, height, kWhite, GR_Draw_Get_Alpha());
}

BUILTIN_ROUTINE(F_DrawSpriteStretchedExt)
{
    const ArgumentView a(argc, args);
    int32_t frame = 0;
    CSprite* sprite = GetSpriteIndices(self, a, &frame);
    if (!sprite) return;
    const float x = a.Float(2), y = a.Float(3), width = a.Float(4), height = a.Float(5);
    const uint32_t colour = uint32_t(a.Int32(6));
    // Colour and alpha come from arguments 6 and 7 here, so the current draw alpha plays no part.
    sprite->DrawStretched(frame, x, y, width, height, colour, a.Float(7));
}

BUILTIN_ROUTINE(F_DrawSpritePart)
{
    const ArgumentView a(argc, args);
    int32_t frame = 0;
    CSprite* sprite = GetSpriteIndices(self, a, &frame);
    // The order of the two tests matters: || stops at a null sprite, before RefusesKind would
    // dereference it. A missing sprite therefore raises one message and not two.
    if (!sprite || RefusesKind(sprite, "draw_sprite_part")) return;
    const float left = a.Float(2), top = a.Float(3), width = a.Float(4), height = a.Float(5);
    const float x = a.Float(6), y = a.Float(7);
    // The two literal ones are the x and y scale, which this short form does not take.
    sprite->DrawPart(frame, left, top, width, height, x, y, 1, 1, kWhite, GR_Draw_Get_Alpha());
}

BUILTIN_ROUTINE(F_DrawSpritePartExt)
{
    const ArgumentView a(argc, args);
    int32_t frame = 0;
    CSprite* sprite = GetSpriteIndices(self, a, &frame);
    // The name passed here appears in the message, so it differs from the short form's and tells a
    // script author which call failed.
    if (!sprite || RefusesKind(sprite, "draw_sprite_part_ext")) return;
    const float left = a.Float(2), top = a.Float(3), width = a.Float(4), height = a.Float(5);
    const float x = a.Float(6), y = a.Float(7), xscale = a.Float(8), yscale = a.Float(9);
    const uint32_t colour = uint32_t(a.Int32(10));
    sprite->DrawPart(frame, left, top, width, height, x, y, xscale, yscale, colour, a.Float(11));
}

BUILTIN_ROUTINE(F_DrawSpriteGeneral)
{
    const ArgumentView a(argc, args);
    int32_t frame = 0;
    CSprite* sprite = GetSpriteIndices(self, a, &frame);
    if (!sprite || RefusesKind(sprite, "draw_sprite_general")) return;
    const float left = a.Float(2), top = a.Float(3), width = a.Float(4), height = a.Float(5);
    const float x = a.Float(6), y = a.Float(7), xscale = a.Float(8), yscale = a.Float(9), angle = a.Float(10);
    // The four colours are arguments 11 to 14 and are handed on in that order, followed by the
    // alpha in argument 15. The short-circuit test above has already dropped null and refused
    // sprites.
    const uint32_t c1 = uint32_t(a.Int32(11)), c2 = uint32_t(a.Int32(12)), c3 = uint32_t(a.Int32(13)),
                   c4 = uint32_t(a.Int32(14));
    sprite->DrawGeneral(frame, left, top, width, height, x, y, xscale, yscale, angle, c1, c2, c3, c4,
                        a.Float(15));
}

BUILTIN_ROUTINE(F_DrawSpriteTiled)
{
    const ArgumentView a(argc, args);
    int32_t frame = 0;
    CSprite* sprite = GetSpriteIndices(self, a, &frame);
    if (!sprite) return;
    const float x = a.Float(2), y = a.Float(3);
    // The scales are 1 and the area is not an argument; DrawSpriteTiled takes it from the running
    // room.
    DrawSpriteTiled(sprite, frame, x, y, 1, 1, kWhite, GR_Draw_Get_Alpha());
}

BUILTIN_ROUTINE(F_DrawSpriteTiledExt)
{
    const ArgumentView a(argc, args);
    int32_t frame = 0;
    CSprite* sprite = GetSpriteIndices(self, a, &frame);
    if (!sprite) return;
    const float x = a.Float(2), y = a.Float(3), xscale = a.Float(4), yscale = a.Float(5);
    const uint32_t colour = uint32_t(a.Int32(6));
    DrawSpriteTiled(sprite, frame, x, y, xscale, yscale, colour, a.Float(7));
}

BUILTIN_ROUTINE(F_DrawBackground)
{
    const ArgumentView a(argc, args);
    // Background forms have no frame argument, so every later argument sits one place earlier than
    // in the matching sprite form: x is argument 1 here and argument 2 in F_DrawSprite.
    const BackgroundTarget target = ResolveBackground(a.Int32(0));
    if (!target) return;
    const float x = a.Float(1), y = a.Float(2);
    if (target.sprite)
        target.sprite->DrawSimple(0, x, y);
    else
        target.background->DrawSimple(x, y);
}

BUILTIN_ROUTINE(F_DrawBackgroundExt)
{
    const ArgumentView a(argc, args);
    const BackgroundTarget target = ResolveBackground(a.Int32(0));
    if (!target) return;
    const float x = a.Float(1), y = a.Float(2), xscale = a.Float(3), yscale = a.Float(4), angle = a.Float(5);
    const uint32_t colour = uint32_t(a.Int32(6));
    const float alpha = a.Float(7);
    // The literal 0 is the frame, which only the sprite branch needs; the remaining values are the
    // same in both branches.
    if (target.sprite)
        target.sprite->Draw(0, x, y, xscale, yscale, angle, colour, alpha);
    else
        target.background->Draw(x, y, xscale, yscale, angle, colour, alpha);
}

namespace
{
// Shared by the short and the extended stretched forms, which differ only in where colour and
// alpha come from. The target must already have passed its test, because an empty one would
// dereference a null background.
void DrawBackgroundStretched(const BackgroundTarget& target, float x, float y, float width, float height,
                             uint32_t colour, float alpha)
{
    if (target.sprite)
        target.sprite->DrawStretched(0, x, y, width, height, colour, alpha);
    else
        target.background->DrawStretched(x, y, width, height, colour, alpha);
}

// Serves both part forms under the same condition: the caller has rejected an empty target. The
// short form passes scale 1, white and the draw alpha.
void DrawBackgroundPart(const BackgroundTarget& target, float left, float top, float width, float height,
                        float x, float y, float xscale, float yscale, uint32_t colour, float alpha)
{
    if (target.sprite)
        target.sprite->DrawPart(0, left, top, width, height, x, y, xscale, yscale, colour, alpha);
    else
        target.background->DrawPart(left, top, width, height, x, y, xscale, yscale, colour, alpha);
}
} // namespace

BUILTIN_ROUTINE(F_DrawBackgroundStretched)
{
    const ArgumentView a(argc, args);
    const BackgroundTarget target = ResolveBackground(a.Int32(0));
    if (!target) return;
    const float x = a.Float(1), y = a.Float(2), width = a.Float(3), height = a.Float(4);
    DrawBackgroundStretched(target, x, y, width, height, kWhite, GR_Draw_Get_Alpha());
}

BUILTIN_ROUTINE(F_DrawBackgroundStretchedExt)
{
    const ArgumentView a(argc, args);
    const BackgroundTarget target = ResolveBackground(a.Int32(0));
    if (!target) return;
    const float x = a.Float(1), y = a.Float(2), width = a.Float(3), height = a.Float(4);
    const uint32_t colour = uint32_t(a.Int32(5));
    // The alpha is argument 6, one place before its position in F_DrawSpriteStretchedExt, since
    // there is no frame.
    DrawBackgroundStretched(target, x, y, width, height, colour, a.Float(6));
}

BUILTIN_ROUTINE(F_DrawBackgroundPart)
{
    const ArgumentView a(argc, args);
    const BackgroundTarget target = ResolveBackground(a.Int32(0));
    if (!target) return;
    const float left = a.Float(1), top = a.Float(2), width = a.Float(3), height = a.Float(4);
    const float x = a.Float(5), y = a.Float(6);
    DrawBackgroundPart(target, left, top, width, height, x, y, 1, 1, kWhite, GR_Draw_Get_Alpha());
}

BUILTIN_ROUTINE(F_DrawBackgroundPartExt)
{
    const ArgumentView a(argc, args);
    const BackgroundTarget target = ResolveBackground(a.Int32(0));
    if (!target) return;
    const float left = a.Float(1), top = a.Float(2), width = a.Float(3), height = a.Float(4);
    const float x = a.Float(5), y = a.Float(6), xscale = a.Float(7), yscale = a.Float(8);
    const uint32_t colour = uint32_t(a.Int32(9));
    DrawBackgroundPart(target, left, top, width, height, x, y, xscale, yscale, colour, a.Float(10));
}

BUILTIN_ROUTINE(F_DrawBackgroundGeneral)
{
    const ArgumentView a(argc, args);
    const BackgroundTarget target = ResolveBackground(a.Int32(0));
    if (!target) return;
    const float left = a.Float(1), top = a.Float(2), width = a.Float(3), height = a.Float(4);
    const float x = a.Float(5), y = a.Float(6), xscale = a.Float(7), yscale = a.Float(8), angle = a.Float(9);
    // The colours are arguments 10 to 13 and the alpha is 14, each one less than in
    // F_DrawSpriteGeneral. They are read once, ahead of the branch, so both kinds of target get
    // identical values.
    const uint32_t c1 = uint32_t(a.Int32(10)), c2 = uint32_t(a.Int32(11)), c3 = uint32_t(a.Int32(12)),
                   c4 = uint32_t(a.Int32(13));
    const float alpha = a.Float(14);
    if (target.sprite)
        target.sprite->DrawGeneral(0, left, top, width, height, x, y, xscale, yscale, angle, c1, c2, c3, c4,
                                   alpha);
    else
        target.background->DrawGeneral(left, top, width, height, x, y, xscale, yscale, angle, c1, c2, c3, c4,
                                       alpha);
}

BUILTIN_ROUTINE(F_DrawBackgroundTiled)
{
    const ArgumentView a(argc, args);
    const BackgroundTarget target = ResolveBackground(a.Int32(0));
    if (!target) return;
    const float x = a.Float(1), y = a.Float(2);
    // A resolved target can still draw nothing, because the room test is made inside
    // DrawBackgroundTiled.
    DrawBackgroundTiled(target, x, y, 1, 1, kWhite, GR_Draw_Get_Alpha());
}

BUILTIN_ROUTINE(F_DrawBackgroundTiledExt)
{
    const ArgumentView a(argc, args);
    const BackgroundTarget target = ResolveBackground(a.Int32(0));
    if (!target) return;
    const float x = a.Float(1), y = a.Float(2), xscale = a.Float(3), yscale = a.Float(4);
    const uint32_t colour = uint32_t(a.Int32(5));
    DrawBackgroundTiled(target, x, y, xscale, yscale, colour, a.Float(6));
}

void QXKSC_draw_self(CInstance* self)
{
    DrawSelf(self);
}

void QXKSC_draw_sprite(CInstance* self, int sprite, int frame, float x, float y)
{
    CSprite* data = EntrySprite(sprite);
    // The frame is worked out only once the sprite is known to exist, so a failed lookup never
    // touches the instance. A negative frame is replaced by the instance's truncated image index.
    if (data) data->DrawSimple(EntryFrame(self, frame), x, y);
}

void QXKSC_draw_sprite_ext(CInstance* self, int sprite, int frame, float x, float y, float xscale,
                           float yscale, float angle, int colour, float alpha)
{
    CSprite* data = EntrySprite(sprite);
    // The frame is whole by the time it is converted to float: an image index of 2.7 arrives as
    // 2.0. The colour cast keeps the bits of the signed value.
    if (data)
        data->Draw(float(EntryFrame(self, frame)), x, y, xscale, yscale, angle, uint32_t(colour), alpha);
}

void QXKSC_draw_sprite_part(CInstance* self, int sprite, int frame, float left, float top, float width,
                            float height, float x, float y)
{
    CSprite* data = EntrySprite(sprite);
    // Fills in scale 1, white and the current draw alpha, the same defaults as F_DrawSpritePart.
    if (data)
        data->DrawPart(EntryFrame(self, frame), left, top, width, height, x, y, 1, 1, kWhite,
                       GR_Draw_Get_Alpha());
}
