// The skeleton rows on a packed game holding the arm skeleton as a sprite: the sprite record and
// its texture group, the rows on an instance without a skeleton keeping their initial results,
// the rows' edge cases, the name lists, and draw_self of a skeleton instance drawing its pose,
// clipped, through the batch.
#include "DrawWorld.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonRuntime.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "support/CaptureConsole.h"
#include "support/ScopedOverride.h"
#include "support/SkeletonFixtures.h"
#include "Files/Event/Event_Data.h"
#include "Files/Support/DS_Map.h"
#include "Files/Code/OwnedValue.h"

namespace
{
constexpr int32_t kPlainSprite = 0, kArm = 1;

const char* const kArmGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [{"name": "spr_white", "frames": ["white.png"]},
              {"name": "spr_arm", "skeleton": {"json": "arm.json", "atlas": "arm.atlas",
                                               "pages": ["arm0.png", "arm1.png"]}}],
  "code": ["r0", "r1"],
  "objects": [{"name": "o", "sprite": "spr_white"},
              {"name": "o_arm", "sprite": "spr_arm",
               "events": [{"type": "other", "subtype": 58, "code": "r0"},
                          {"type": "other", "subtype": 59, "code": "r1"}]}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0,
             "instances": [{"object": "o_arm", "x": 40, "y": 40, "id": 100001}],
             "layers": [{"name": "L", "type": "none"}, {"name": "I", "type": "instances", "instances": [100001]}]}]
})";

class SkeletonRows : public DrawWorld
{
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        Art("white.png", Picture(8, 8, [](uint32_t, uint32_t) { return kWhite; }));
        // The arm: page 0 red, page 1 green.
        Art("arm0.png", Picture(64, 32, [](uint32_t, uint32_t) { return kRed; }));
        Art("arm1.png", Picture(32, 32, [](uint32_t, uint32_t) { return kGreen; }));
        m_art.WriteFile("arm.json", SkeletonFixture("arm.json"));
        m_art.WriteFile("arm.atlas", SkeletonFixture("arm.atlas"));
        StartShown(kArmGame);
        m_arm = kArm;
        ASSERT_EQ(Sprite_Data(m_arm)->m_kind, 2);
        m_plain = CInstance::Alloc(0, 0, 0, 0, false);
        m_plain->SetSpriteIndex(kPlainSprite);
        m_skeleton = CInstance::Alloc(100, 100, 0, 0, false);
        m_skeleton->SetSpriteIndex(m_arm);
        const int32_t list = FindFreeDsListIndex();
        thelists.items[list] = new CDS_List();
        m_list = list;
    }
    void TearDown() override
    {
        DestroyDsList(m_list);
        delete m_plain;
        delete m_skeleton;
        DrawWorld::TearDown();
    }

    int32_t m_arm = -1, m_list = -1;
    CInstance* m_plain = nullptr;
    CInstance* m_skeleton = nullptr;
};

std::vector<std::string> ListTexts(int32_t list)
{
    std::vector<std::string> out;
    CDS_List* items = thelists.items[list];
    for (int32_t i = 0; i < items->Size(); ++i)
    {
        const RValue* value = items->GetValue(i);
        out.push_back(RValue_Text(value) ? RValue_Text(value) : "");
    }
    return out;
}
} // namespace

TEST_F(SkeletonRows, ThePackedSpriteHasItsPagesInOrderInItsGroup)
{
    const CSkeletonSprite* skeleton = Sprite_Data(m_arm)->m_skeleton.get();
    ASSERT_TRUE(skeleton && skeleton->HasData());
    ASSERT_EQ(skeleton->GetNumAtlasTextures(), 2);
    EXPECT_EQ(skeleton->Atlas()->pages[0]->width, 64);
    EXPECT_EQ(skeleton->Atlas()->pages[1]->width, 32);
    ASSERT_EQ(g_NumTextureGroupInfo, 1);
    const TextureGroupInfo& group = g_TextureGroupInfo[0];
    EXPECT_EQ(group.skeletonSprites, std::vector<int32_t>{kArm});
    EXPECT_EQ(group.sprites, std::vector<int32_t>{kPlainSprite});
    // The file's page, then the two atlas pages.
    ASSERT_EQ(group.textures.size(), size_t(group.filePageCount) + 2);
    EXPECT_EQ(group.textures.back(), skeleton->GetAtlasTextureID(1));
}

TEST_F(SkeletonRows, WithoutASkeletonTheRowsKeepTheirInitialResults)
{
    EXPECT_EQ(m_plain->SkeletonAnimation(), nullptr);
    EXPECT_EQ(NumberOf(CallRow("skeleton_animation_set", {Str("wave")}, m_plain)), 0);
    EXPECT_EQ(NumberOf(CallRow("skeleton_animation_mix", {Str("wave"), Str("swing"), Real(1)}, m_plain)), -1);
    EXPECT_EQ(TextOf(CallRow("skeleton_animation_get", {}, m_plain)), "");
    EXPECT_EQ(ArrayReals(CallRow("skeleton_get_minmax", {}, m_plain)), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(NumberOf(CallRow("skeleton_slot_colour_get", {Str("upper")}, m_plain)), -1);
}

TEST_F(SkeletonRows, TheRowsEdgeCases)
{
    CSkeletonInstance* state = m_skeleton->SkeletonAnimation();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(TextOf(CallRow("skeleton_animation_get", {}, m_skeleton)), "wave");
    m_skeleton->SetImageIndexExt(7);
    EXPECT_EQ(NumberOf(CallRow("skeleton_animation_set", {Str("none")}, m_skeleton)), 1);
    EXPECT_EQ(m_skeleton->m_ImageIndex, 0);
    EXPECT_EQ(NumberOf(CallRow("skeleton_slot_colour_get", {Str("none")}, m_skeleton)), 4294967295.0);
    EXPECT_EQ(NumberOf(CallRow("skeleton_slot_alpha_get", {Str("none")}, m_skeleton)), 1);
    EXPECT_EQ(CallRow("skeleton_bone_list", {Real(kPlainSprite), Real(m_list)}, m_skeleton).error,
              "skeleton_skin_list: Sprite is not a Skeleton");
    EXPECT_EQ(CallRow("skeleton_slot_data", {Real(kPlainSprite), Real(m_list)}, m_skeleton).error,
              "skeleton_slot_map: Sprite is not a Skeleton");
    EXPECT_EQ(CallRow("skeleton_animation_list", {Real(m_arm), Real(m_list + 50)}, m_skeleton).error,
              "Data structure with index does not exist.");
    EXPECT_EQ(NumberOf(CallRow("skeleton_attachment_create", Reals({0, kPlainSprite, -1, 0, 0, 1, 1, 0}),
                               m_skeleton)),
              -1);
    EXPECT_EQ(state->CreatedCount(), 0);
    // An attachment set by sprite is made from the sprite's first frame, named after it.
    EXPECT_EQ(NumberOf(CallRow("skeleton_attachment_set", {Str("lower"), Real(kPlainSprite)}, m_skeleton)),
              1);
    EXPECT_EQ(TextOf(CallRow("skeleton_attachment_get", {Str("lower"), Real(0)}, m_skeleton)), "spr_white");
    EXPECT_EQ(state->CreatedCount(), 1);

    CaptureConsole debug;
    ScopedOverride console(dbg_csol, static_cast<tagIConsole*>(&debug));
    EXPECT_EQ(NumberOf(CallRow("draw_skeleton_instance", Reals({12345, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1}))), -1);
    EXPECT_EQ(debug.text, "skeleton_draw_instance: could not find specified instance 12345\n");

    const RowCalled none = CallRow("skeleton_get_bounds", {Real(-1)}, m_skeleton);
    ASSERT_EQ(KIND_RValue(&none.value.v), VALUE_ARRAY);
    EXPECT_EQ(Array_GetLength(none.value.v.pArray), 2);
    const RowCalled box = CallRow("skeleton_get_bounds", {Real(0)}, m_skeleton);
    ASSERT_EQ(KIND_RValue(&box.value.v), VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(box.value.v.pArray), 10);
    EXPECT_EQ(box.value.v.pArray->m_Array[0].val, 4);
    EXPECT_STREQ(RValue_Text(&box.value.v.pArray->m_Array[1]), "box");

    EXPECT_EQ(CallRow("skeleton_animation_list", {Real(m_arm), Real(m_list)}, m_skeleton).error, "");
    EXPECT_EQ(ListTexts(m_list), (std::vector<std::string>{"wave", "swing"}));
    EXPECT_EQ(NumberOf(CallRow("draw_get_enable_skeleton_blendmodes")), 0);
}

TEST_F(SkeletonRows, DrawSelfDrawsThePoseClipped)
{
    // At (100, 100) the upper arm's region covers x 105-115, y 100-140 and the mesh below it runs
    // to y 170, clipped at y 150 by the clipping slot.
    ShowRoom();
    EXPECT_EQ(CallRow("draw_self", {}, m_skeleton).error, "");
    EXPECT_EQ(Pixel(110, 120), kRed);
    EXPECT_EQ(Pixel(110, 145), kRed);
    EXPECT_EQ(Pixel(110, 160), kBlack);
    EXPECT_EQ(Pixel(125, 120), kBlack);

    // The slots at a point: the region holds (110, 120); the hit box holds (100, 100).
    EXPECT_EQ(CallRow("skeleton_find_slot", Reals({110, 120, double(m_list)}), m_skeleton).error, "");
    EXPECT_EQ(ListTexts(m_list), (std::vector<std::string>{"upper"}));
    CallRow("skeleton_find_slot", Reals({100, 100, double(m_list)}), m_skeleton);
    EXPECT_EQ(ListTexts(m_list), (std::vector<std::string>{"hitbox"}));
}

TEST_F(SkeletonRows, TheDrawRowsDrawTheirPoses)
{
    const double white = 0xFFFFFF;
    ShowRoom();
    EXPECT_EQ(CallRow("draw_skeleton", {Real(kArm), Str("wave"), Str("default"), Real(0), Real(200),
                                        Real(100), Real(1), Real(1), Real(0), Real(white), Real(1)})
                  .error,
              "");
    EXPECT_EQ(Pixel(210, 120), kRed);
    ShowRoom();
    CallRow("draw_skeleton_time", {Real(kArm), Str("wave"), Str("default"), Real(0), Real(200), Real(100),
                                   Real(1), Real(1), Real(0), Real(white), Real(1)});
    EXPECT_EQ(Pixel(210, 120), kRed);
    // The hit box's outline in the draw colour: its left edge at x 190.
    ShowRoom();
    CallRow("draw_skeleton_collision",
            {Real(kArm), Str("wave"), Real(0), Real(200), Real(100), Real(1), Real(1), Real(0), Real(0)});
    EXPECT_NE(BlockPixel(190, 100), kBlack);
    EXPECT_EQ(BlockPixel(200, 100), kBlack);
}

// The upper arm's slot blends additively: over grey only with per-slot blend modes on.
TEST_F(SkeletonRows, PerSlotBlendModesOnAndOff)
{
    for (const bool perSlot : {false, true})
    {
        SCOPED_TRACE(perSlot);
        ShowRoom();
        Graphics::Clear(0xFF808080u, 1, 0, 3);
        CallRow("draw_enable_skeleton_blendmodes", {Bool(perSlot)});
        EXPECT_EQ(NumberOf(CallRow("draw_get_enable_skeleton_blendmodes")), perSlot ? 1 : 0);
        CallRow("draw_self", {}, m_skeleton);
        EXPECT_EQ(Pixel(110, 120), perSlot ? 0xFF8080FFu : kRed);
    }
    CallRow("draw_enable_skeleton_blendmodes", {Bool(false)});
}

// The placed instance of an object with Other 58 and 59 events: each drawn pose raises 58, and
// the wave's user event at 0.5 s raises 59 with its map in event_data, which is gone afterwards.
TEST_F(SkeletonRows, DrawnPosesRaiseTheAnimationEvents)
{
    std::vector<std::string> seen;
    g_traceBodies[1] = [&seen](CInstance*, CInstance*)
    {
        CDS_Map* map = GetDsMap(g_Generic_EventData);
        ASSERT_NE(map, nullptr);
        std::string line;
        for (const char* key : {"name", "track", "integer", "float", "string"})
        {
            OwnedValue name(key);
            const MapStore* store = map->Find(&name.v);
            ASSERT_NE(store, nullptr) << key;
            line += KIND_RValue(&store->m_value) == VALUE_STRING ? std::string(RValue_Text(&store->m_value))
                                                                 : std::to_string(store->m_value.val);
            line += ";";
        }
        seen.push_back(line);
    };
    // The frames' collections would free the fixture's instances, which no room holds.
    delete m_plain;
    delete m_skeleton;
    m_plain = m_skeleton = nullptr;
    g_trace.clear();
    CInstance* arm = CInstance::Find(100001);
    ASSERT_NE(arm, nullptr);
    // Past the key at a quarter of the loop: the sprite's 30 frames per second advance half a
    // frame a step at the game's 60.
    const int frames = int(arm->GetImageNumber()) / 2 + 4;
    ASSERT_EQ(Frames(frames), frames);
    int updates = 0;
    for (const TraceEntry& entry : g_trace)
        updates += entry.number == 58;
    EXPECT_GE(updates, frames);
    ASSERT_EQ(seen.size(), 1u) << arm->m_ImageIndex;
    EXPECT_EQ(seen[0], "step;0.000000;7.000000;0.500000;tap;");
    EXPECT_EQ(g_Generic_EventData, -1);
}

// The placed arm at (40, 40): its hit box covers 30-50 both ways. The collision rows find it
// through the box; a rectangle around it counts only when its diagonal or edges cross the box.
// instance_copy gives the copy the arm's animation, skin and created attachments.
TEST_F(SkeletonRows, PlacedSkeletonsCollideAndCopy)
{
    CInstance* arm = CInstance::Find(100001);
    ASSERT_NE(arm, nullptr);
    constexpr double kArmObject = 1, noone = -4;
    EXPECT_EQ(NumberOf(CallRow("collision_point", Reals({45, 45, kArmObject, 1, 0}))), 100001);
    EXPECT_EQ(NumberOf(CallRow("collision_point", Reals({55, 45, kArmObject, 1, 0}))), noone);
    EXPECT_EQ(NumberOf(CallRow("collision_rectangle", Reals({0, 0, 100, 100, kArmObject, 1, 0}))), 100001);
    EXPECT_EQ(NumberOf(CallRow("collision_rectangle", Reals({0, 60, 100, 100, kArmObject, 1, 0}))), noone);
    EXPECT_EQ(NumberOf(CallRow("collision_line", Reals({0, 40, 100, 40, kArmObject, 1, 0}))), 100001);

    CallRow("skeleton_animation_set", {Str("swing")}, arm);
    CallRow("skeleton_skin_set", {Str("alt"), Real(0)}, arm);
    CallRow("skeleton_attachment_set", {Str("lower"), Real(kPlainSprite)}, arm);
    const double copied = NumberOf(CallRow("instance_copy", {Bool(false)}, arm));
    CInstance* copy = CInstance::Find(int32_t(copied));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->m_pSkeletonAnimation, nullptr);
    EXPECT_STREQ(copy->m_pSkeletonAnimation->GetAnimation(0), "swing");
    EXPECT_STREQ(copy->m_pSkeletonAnimation->GetSkin(), "alt");
    EXPECT_STREQ(copy->m_pSkeletonAnimation->GetAttachment("lower"), "spr_white");
    EXPECT_EQ(copy->m_pSkeletonAnimation->CreatedCount(), 1);
}

// draw_skeleton_instance draws a copy of a live instance's pose elsewhere; place_meeting finds the
// placed arm's bounding box from another skeleton's.
TEST_F(SkeletonRows, DrawInstanceAndPlaceMeeting)
{
    ShowRoom();
    EXPECT_EQ(NumberOf(CallRow("draw_skeleton_instance",
                               {Real(100001), Str("wave"), Str("default"), Real(0), Real(200), Real(100),
                                Real(1), Real(1), Real(0), Real(0xFFFFFF), Real(1)})),
              -1);
    EXPECT_EQ(Pixel(210, 120), kRed);
    constexpr double kArmObject = 1;
    EXPECT_EQ(NumberOf(CallRow("place_meeting", Reals({45, 45, kArmObject}), m_skeleton)), 1);
    EXPECT_EQ(NumberOf(CallRow("place_meeting", Reals({200, 200, kArmObject}), m_skeleton)), 0);
}
