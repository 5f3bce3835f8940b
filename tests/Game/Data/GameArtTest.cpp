// The game's pictures, sounds and font as the packed data file gives them to the runner: sizes,
// frames, speeds, origins and boxes as the manifest says, the mask limits the game's code relies
// on, the two mends of the pictures (the shot reaches the middle of its strip; a delete button
// lies outside its slot button), sounds of their planned lengths that are not silent, and font 2
// fitting a slot's summary line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Files/Font/Font_Main.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Game/Generated/GameIds.h"
#include "GameData.h"
#include "Tools/GameTools/Art.h"
#include "support/AudioWorld.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"

namespace
{
class GameArt : public LeanGameTest
{
};

CSprite* Packed(int32_t index)
{
    CSprite* sprite = Sprite_Data(index);
    EXPECT_NE(sprite, nullptr) << index;
    return sprite;
}

int32_t IndexOf(const std::string& name)
{
    return Game().layout.SpriteIndexOf(Game().manifest, name);
}

// The room box of a new instance of `object` at (x, y) with a vertical scale.
tagQXRECT BoxOfInstance(int32_t object, double x, double y, float yscale)
{
    const double id = Num("instance_create_layer", {Real(x), Real(y), Str("Instances"), Real(object)});
    CInstance* instance = CInstance::Find(static_cast<int32_t>(id));
    EXPECT_NE(instance, nullptr) << object;
    if (!instance) return {};
    instance->SetImageScaleY(yscale);
    instance->Compute_BoundingBox(false);
    const tagQXRECT box = instance->m_bbox;
    Num("instance_destroy", {Real(id)});
    return box;
}
} // namespace

TEST_F(GameArt, PackedSpritesHaveTheirSizesFramesSpeedsAndBoxes)
{
    for (const ManifestSprite& sprite : Game().manifest.sprites)
    {
        SCOPED_TRACE(sprite.name);
        CSprite* packed = Packed(IndexOf(sprite.name));
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(packed->m_width, sprite.width);
        EXPECT_EQ(packed->m_height, sprite.height);
        EXPECT_EQ(packed->m_numFrames, sprite.frames);
        EXPECT_EQ(packed->m_xOrigin, sprite.originX);
        EXPECT_EQ(packed->m_yOrigin, sprite.originY);
        EXPECT_EQ(packed->m_playbackSpeedType, 0);
        EXPECT_FLOAT_EQ(packed->m_playbackSpeed, float(sprite.speed));
        EXPECT_EQ(packed->m_precise, sprite.mask == MaskKind::Precise);
        if (sprite.box)
        {
            EXPECT_EQ(packed->m_bbox,
                      (tagQXRECT{(*sprite.box)[0], (*sprite.box)[1], (*sprite.box)[2], (*sprite.box)[3]}));
        }
    }
}

// The limits the game's code relies on, on the packed boxes.
TEST_F(GameArt, MaskLimitsHold)
{
    const tagQXRECT fence = Packed(IndexOf("sFence"))->m_bbox;
    // The fence's probes, 16 pixels across and 17 down, meet the direct neighbour on a 16-pixel
    // grid and never the one beyond: at most 16 wide, 2 to 15 tall.
    for (const char* name : {"sFence", "sFenceStraightMask", "sFencePreviewFree", "sFencePreviewBlocked"})
    {
        const tagQXRECT box = Packed(IndexOf(name))->m_bbox;
        EXPECT_LE(box.right - box.left + 1, 16) << name;
        EXPECT_GE(box.bottom - box.top + 1, 2) << name;
        EXPECT_LE(box.bottom - box.top + 1, 15) << name;
    }
    EXPECT_EQ(Packed(129)->m_bbox, fence);
    EXPECT_EQ(Packed(130)->m_bbox, fence);
    EXPECT_EQ(Packed(80)->m_bbox, Packed(81)->m_bbox);
    EXPECT_EQ(Packed(80)->m_precise, Packed(81)->m_precise);
    // The player's masks: sprite 1 between attacks, 7 during a shot.
    EXPECT_EQ(Packed(1)->m_bbox, Packed(7)->m_bbox);
    // Hints hang from their top-right corner; birds flap six frames a second.
    for (const ManifestSprite& sprite : Game().manifest.sprites)
        if (sprite.art.kind == "hint")
        {
            EXPECT_EQ(sprite.originX, sprite.width) << sprite.name;
            EXPECT_EQ(sprite.originY, 0) << sprite.name;
        }
    for (int32_t bird : {22, 156, IndexOf("sBird")})
    {
        EXPECT_EQ(Packed(bird)->m_numFrames, 6) << bird;
        EXPECT_FLOAT_EQ(Packed(bird)->m_playbackSpeed, 6.0f) << bird;
    }
}

// Sprite 96's box, scaled by one half as the inventory draws it, still covers every picture.
TEST_F(GameArt, SlotItemBoxCoversItsPictures)
{
    ArtFaces faces;
    std::string error;
    ASSERT_TRUE(Art_LoadFaces(Game().manifest, faces, error)) << error;
    std::vector<PackImage> frames;
    ASSERT_TRUE(Art_DrawSprite(faces, SpriteNamed("sSlotItems"), frames, error)) << error;
    const tagQXRECT box = Packed(96)->m_bbox;
    for (size_t f = 0; f < frames.size(); ++f)
        for (uint32_t y = 0; y < frames[f].height; ++y)
            for (uint32_t x = 0; x < frames[f].width; ++x)
            {
                const bool opaque = frames[f].pixels[y * frames[f].width + x] >> 24;
                const bool inside = int32_t(x) >= box.left && int32_t(x) <= box.right &&
                                    int32_t(y) >= box.top && int32_t(y) <= box.bottom;
                ASSERT_TRUE(!opaque || inside) << "frame " << f << " pixel " << x << ", " << y;
            }
}

// Each frame of the swing masks lies in front of the strip's facing (right, up, left, down).
TEST_F(GameArt, SwingMasksLieInFrontOfTheFacing)
{
    for (int32_t index : {17, 20})
    {
        CSprite* mask = Packed(index);
        mask->UnpackWADMask();
        ASSERT_EQ(int32_t(mask->m_masks.size()), mask->m_numFrames) << index;
        const int32_t strip = mask->m_numFrames / 4;
        for (int32_t frame = 0; frame < mask->m_numFrames; ++frame)
        {
            double sumX = 0, sumY = 0, count = 0;
            const std::vector<uint8_t>& bytes = mask->m_masks[frame].bytes;
            for (int32_t y = 0; y < mask->m_height; ++y)
                for (int32_t x = 0; x < mask->m_width; ++x)
                    if (bytes[size_t(y) * mask->m_width + x])
                    {
                        sumX += x;
                        sumY += y;
                        ++count;
                    }
            ASSERT_GT(count, 0) << index << " frame " << frame;
            const double dx = sumX / count - mask->m_xOrigin, dy = sumY / count - (mask->m_yOrigin - 8);
            const int32_t facing = frame / strip;
            const bool ahead = facing == 0 ? dx > 4 : facing == 1 ? dy < -4 : facing == 2 ? dx < -4 : dy > 4;
            EXPECT_TRUE(ahead) << index << " frame " << frame << " centre " << dx << ", " << dy;
        }
    }
}

// The shot's arrow leaves when the strip position, advanced by speed / 60 each step from 0,
// equals half the strip (within the epsilon): at 30 frames a second it lands there after 20 steps.
TEST_F(GameArt, ShotReachesTheMiddleOfItsStrip)
{
    const double speed = Num("sprite_get_speed", {Real(sPlayerShoot)});
    const double strip = Num("sprite_get_number", {Real(sPlayerShoot)}) / 4;
    EXPECT_EQ(strip, 20);
    double localFrame = 0;
    int32_t middleSteps = 0;
    while (localFrame < strip)
    {
        localFrame += speed / 60;
        if (std::fabs(localFrame - strip / 2) <= 0.00001) ++middleSteps;
    }
    EXPECT_EQ(middleSteps, 1) << "speed " << speed;
}

// The delete button stands at (slot x + 82, slot y - 10); both test the pointer against their
// boxes at 0.9 of the height. The boxes never meet, so a press on a delete button is never also
// a press on its slot.
TEST_F(GameArt, DeleteButtonsLieOutsideTheirSlotButtons)
{
    const struct
    {
        int32_t slot, remove;
    } pairs[] = {
        {oNewGameOne, oFileDeleteOne}, {oNewGameTwo, oFileDeleteTwo}, {oNewGameThree, oFileDeleteThree}};
    for (const auto& pair : pairs)
    {
        const tagQXRECT slot = BoxOfInstance(pair.slot, 320, 170, 0.9f);
        const tagQXRECT remove = BoxOfInstance(pair.remove, 320 + 82, 170 - 10, 0.9f);
        EXPECT_LT(slot.left, slot.right) << pair.slot;
        EXPECT_LT(remove.left, remove.right) << pair.remove;
        const bool apart = remove.left > slot.right || remove.right < slot.left || remove.top > slot.bottom ||
                           remove.bottom < slot.top;
        EXPECT_TRUE(apart) << "slot " << slot.left << ".." << slot.right << ", " << slot.top << ".."
                           << slot.bottom << "; delete " << remove.left << ".." << remove.right << ", "
                           << remove.top << ".." << remove.bottom;
    }
}

// Each sound decodes to its planned length (to one Ogg packet's worth) and is not silent.
TEST_F(GameArt, SoundsDecodeToTheirLengths)
{
    for (const ManifestSound& planned : Game().manifest.sounds)
    {
        SCOPED_TRACE(planned.name);
        const int32_t index = Audio_Find(planned.name.c_str());
        ASSERT_GE(index, 0);
        const cAudio_Sound* sound = Audio_GetSound(index);
        ASSERT_TRUE(sound && sound->m_pData);
        uint32_t size = 0;
        std::memcpy(&size, sound->m_pData, 4);
        const std::vector<uint8_t> ogg(sound->m_pData + 4, sound->m_pData + 4 + size);
        int channels = 0;
        const std::vector<int16_t> samples = DecodeDirect(ogg, &channels);
        EXPECT_EQ(channels, 1);
        EXPECT_NEAR(double(samples.size()) / 44100, planned.seconds, 0.01);
        int32_t loudest = 0;
        for (int16_t s : samples)
            loudest = std::max<int32_t>(loudest, std::abs(int32_t(s)));
        EXPECT_GT(loudest, 3000);
    }
}

// Font 2 is loaded, and a slot's widest summary line fits inside the slot button.
TEST_F(GameArt, FontTwoFitsTheSlotSummary)
{
    ASSERT_TRUE(Font_Exists(2));
    Num("draw_set_font", {Real(2)});
    const double width = Num("string_width", {Str("Generation: 12")});
    EXPECT_GT(width, 0);
    EXPECT_LE(width, Packed(IndexOf("sSlotOne"))->m_width - 8);
}
