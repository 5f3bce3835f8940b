// The skeleton rows on a packed game holding the arm skeleton as a sprite: the sprite record and
// its texture group, the rows on an instance without a skeleton keeping their initial results,
// the rows' edge cases, the name lists, and draw_self of a skeleton instance drawing its pose,
// clipped, through the batch (against a reference picture at frames 0 and 30); the draw rows,
// blend modes, the animation events, placed skeletons in the collision rows and instance_copy;
// the tint uniform's sends in a GL trace; collision events against skeletons, precise sprites and
// rectangle masks.
#include <set>
#include <string>
#include <vector>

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
#include "support/ReferenceImage.h"
#include "support/ScopedOverride.h"
#include "support/SkeletonFixtures.h"
#include "Files/Event/Event_Data.h"
#include "Files/Support/DS_Map.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Base/Assets.h"
#include "Files/Graphics_API/GL_Layer.h"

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
        Art("arm0.png", Page(0));
        Art("arm1.png", Page(1));
        m_art.WriteFile("arm.json", SkeletonFixture("arm.json"));
        m_art.WriteFile("arm.atlas", SkeletonFixture("arm.atlas"));
        WriteArt();
        StartShown(Game());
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

    // The game started: sprite 0 a plain sprite, sprite 1 the arm.
    virtual std::string Game() const { return kArmGame; }
    // The arm's atlas pages: page 0 (64 x 32) red, page 1 (32 x 32) green.
    virtual PackImage Page(int page) const
    {
        return page == 0 ? Picture(64, 32, [](uint32_t, uint32_t) { return kRed; })
                         : Picture(32, 32, [](uint32_t, uint32_t) { return kGreen; });
    }
    // Any further files the game reads.
    virtual void WriteArt() {}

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
// instance_copy gives the copy the arm's animation, skin, created attachments and mixes.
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
    CallRow("skeleton_animation_mix", {Str("swing"), Str("wave"), Real(0.25)}, arm);
    const double copied = NumberOf(CallRow("instance_copy", {Bool(false)}, arm));
    CInstance* copy = CInstance::Find(int32_t(copied));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->m_pSkeletonAnimation, nullptr);
    EXPECT_STREQ(copy->m_pSkeletonAnimation->GetAnimation(0), "swing");
    EXPECT_STREQ(copy->m_pSkeletonAnimation->GetSkin(), "alt");
    EXPECT_STREQ(copy->m_pSkeletonAnimation->GetAttachment("lower"), "spr_white");
    EXPECT_EQ(copy->m_pSkeletonAnimation->CreatedCount(), 1);
    const spSkeletonData* data = copy->m_pSkeletonAnimation->Data();
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(copy->m_pSkeletonAnimation->State()->data,
                                                spSkeletonData_findAnimation(data, "swing"),
                                                spSkeletonData_findAnimation(data, "wave")),
                    0.25f);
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

namespace
{
// The arm on pages whose colour changes along both axes (red across, green down; blue tells the
// pages apart), so a picture shows where each region's and the mesh's texels land.
class SkeletonPictures : public SkeletonRows
{
protected:
    PackImage Page(int page) const override
    {
        const uint32_t blue = page == 0 ? 0x40u : 0xC0u;
        return Picture(page == 0 ? 64 : 32, 32,
                       [blue](uint32_t x, uint32_t y)
                       { return 0xFF000000u | blue << 16 | (y * 8 % 256) << 8 | x * 4 % 256; });
    }
};
} // namespace

// draw_self at frames 0 and 30 of the wave (the upper arm turned half a turn, the lower arm moved
// along it): clipped by the clipping slot, then with that slot emptied, mirrored at frame 30.
TEST_F(SkeletonPictures, DrawSelfAtFramesZeroAndThirty)
{
    struct Drawn
    {
        float x, y, frame, xscale;
        bool clipped;
    };
    ShowRoom();
    for (const Drawn& drawn :
         {Drawn{60, 20, 0, 1, true}, Drawn{200, 40, 30, 1, true}, Drawn{60, 110, 0, 1, false},
          Drawn{150, 150, 30, 1, false}, Drawn{180, 200, 30, -1, false}})
    {
        m_skeleton->SetPosition(drawn.x, drawn.y);
        m_skeleton->SetImageScaleX(drawn.xscale);
        m_skeleton->SetImageIndexExt(drawn.frame);
        CallRow("skeleton_attachment_set", {Str("clip"), drawn.clipped ? Str("clipper") : Real(-1)},
                m_skeleton);
        ASSERT_EQ(CallRow("draw_self", {}, m_skeleton).error, "");
    }
    Graphics::Flush();
    ExpectMatchesReference("tests/fixtures/skeleton/draw_self.png", HalfWindow());
}

namespace
{
const char* const kTintVertex = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 vt_Matrices[5];
varying vec2 v_uv;
varying vec4 v_colour;
void main()
{
    gl_Position = vt_Matrices[4] * vec4(in_Position, 1.0);
    v_uv = in_TextureCoord;
    v_colour = in_Colour;
}
)";

// A fragment shader adding a dark colour held in the uniform `name`, with the alpha test's
// uniforms, which every flush sends it while the test is on.
std::string TintFragment(const char* name)
{
    return std::string(R"(#version 120
uniform sampler2D vt_BaseTexture;
uniform bool vt_AlphaTestEnabled;
uniform float vt_AlphaRefValue;
uniform vec4 )") +
           name +
           R"(;
varying vec2 v_uv;
varying vec4 v_colour;
void main()
{
    vec4 colour = texture2D(vt_BaseTexture, v_uv) * v_colour;
    if (vt_AlphaTestEnabled && colour.a <= vt_AlphaRefValue) discard;
    gl_FragColor = colour + vec4()" +
           name + R"(.rgb, 0.0);
}
)";
}

int g_uniformSends = 0;

// The arm game with two shaders: sh_tint holds "vt_SpineTintBlackColour", sh_other the same
// uniform under another name.
class SkeletonTint : public SkeletonRows
{
protected:
    std::string Game() const override
    {
        std::string game = kArmGame;
        const std::string anchor = R"("code":)";
        game.insert(game.find(anchor), R"("shaders": [
    {"name": "sh_tint", "attributes": ["in_Position", "in_Colour", "in_TextureCoord"],
     "vertex": "tint.vsh", "fragment": "tint.fsh"},
    {"name": "sh_other", "attributes": ["in_Position", "in_Colour", "in_TextureCoord"],
     "vertex": "tint.vsh", "fragment": "other.fsh"}],
  )");
        return game;
    }
    void WriteArt() override
    {
        m_art.WriteFile("tint.vsh", kTintVertex);
        m_art.WriteFile("tint.fsh", TintFragment("vt_SpineTintBlackColour"));
        m_art.WriteFile("other.fsh", TintFragment("u_otherColour"));
    }
    void TearDown() override
    {
        g_GLTrace = GL_DefaultTraceHooks();
        CallRow("shader_reset");
        CallRow("gpu_set_alphatestenable", {Bool(false)});
        SkeletonRows::TearDown();
    }
};
} // namespace

// The tint is sent, with a flush, when the user shader changes and when its value changes, and
// at no other draw. Sends are counted per draw_self (each flushed) with the alpha test on, so
// every flush also sends the shader the test's uniforms; the same draws under sh_other, whose
// colour uniform has another name, send only those, so the difference is the tint's.
TEST_F(SkeletonTint, TheTintIsSentOncePerChange)
{
    struct Step
    {
        bool shader; // a user shader set, else the default shaders
        float alpha;
        int tintSends;
    };
    // With no dark colour on the arm's slots the tint is (0, 0, 0, alpha).
    const Step steps[] = {{true, 1, 1},     {true, 1, 0},    {true, 0.5f, 1}, {true, 0.5f, 0},
                          {false, 0.5f, 0}, {true, 0.5f, 1}, {true, 0.5f, 0}};
    CallRow("gpu_set_alphatestenable", {Bool(true)});
    g_GLTrace.call = [](const char* name)
    {
        if (std::string(name) == "glUniformfv") ++g_uniformSends;
    };
    const auto sends = [&](const char* shader)
    {
        eAssetType type = eAssetType_Unknown;
        const int32_t index = Asset_FindIndex(shader, &type);
        EXPECT_EQ(type, eAssetType_Shader);
        std::vector<int> counts;
        ShowRoom();
        for (const Step& step : steps)
        {
            g_uniformSends = 0;
            if (step.shader)
                CallRow("shader_set", {Real(index)});
            else
                CallRow("shader_reset");
            m_skeleton->m_ImageAlpha = step.alpha;
            EXPECT_EQ(CallRow("draw_self", {}, m_skeleton).error, "");
            Graphics::Flush();
            counts.push_back(g_uniformSends);
        }
        CallRow("shader_reset");
        return counts;
    };
    const std::vector<int> other = sends("sh_other");
    const std::vector<int> tint = sends("sh_tint");
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        EXPECT_GT(other[i], 0) << "step " << i << ": the flush sends the alpha test's uniforms";
        EXPECT_EQ(tint[i] - other[i], steps[i].tintSends) << "step " << i;
    }

    // The value the shader holds: (0, 0, 0, alpha).
    eAssetType type = eAssetType_Unknown;
    CallRow("shader_set", {Real(Asset_FindIndex("sh_tint", &type))});
    m_skeleton->m_ImageAlpha = 0.25f;
    CallRow("draw_self", {}, m_skeleton);
    Graphics::Flush();
    const GLuint program = GL::CurrentProgram();
    float held[4] = {-1, -1, -1, -1};
    glGetUniformfv(program, glGetUniformLocation(program, "vt_SpineTintBlackColour"), held);
    EXPECT_EQ(std::vector<float>(held, held + 4), (std::vector<float>{0, 0, 0, 0.25f}));
}

namespace
{
// Placed arms (hit box 20 x 20 about the origin) with collision events against each other (row 0),
// a precise sprite (row 1) and a sprite of the same picture with a rectangle mask (row 2). The
// picture is 16 x 16 with only its diagonal set, its origin at its corner.
//   100001 at (40, 40) and 100002 at (55, 45): the boxes' edges cross.
//   100003 at (140, 40) and the precise 100004 at (148, 24): the boxes overlap at x 148-150,
//     y 30-39, where the diagonal has no pixel (it is at y 24-26 there).
//   100005 at (240, 40) and the rectangle 100006 at (248, 24): the same overlap.
//   100007 at (40, 140) and the precise 100008 at (35, 125): the diagonal runs through the box.
const char* const kCollidingGame = R"({
  "header": {"roomOrder": ["rm"], "width": 320, "height": 240},
  "sprites": [{"name": "spr_white", "frames": ["white.png"]},
              {"name": "spr_arm", "skeleton": {"json": "arm.json", "atlas": "arm.atlas",
                                               "pages": ["arm0.png", "arm1.png"]}},
              {"name": "spr_precise", "frames": ["diagonal.png"], "collision": "precise"},
              {"name": "spr_box", "frames": ["diagonal.png"], "collision": "rectangle"}],
  "code": ["r0", "r1", "r2"],
  "objects": [{"name": "o", "sprite": "spr_white"},
              {"name": "o_arm", "sprite": "spr_arm",
               "events": [{"type": "collision", "with": "o_arm", "code": "r0"},
                          {"type": "collision", "with": "o_precise", "code": "r1"},
                          {"type": "collision", "with": "o_box", "code": "r2"}]},
              {"name": "o_precise", "sprite": "spr_precise"},
              {"name": "o_box", "sprite": "spr_box"}],
  "rooms": [{"name": "rm", "width": 320, "height": 240, "colour": 0,
             "instances": [{"object": "o_arm", "x": 40, "y": 40, "id": 100001},
                           {"object": "o_arm", "x": 55, "y": 45, "id": 100002},
                           {"object": "o_arm", "x": 140, "y": 40, "id": 100003},
                           {"object": "o_precise", "x": 148, "y": 24, "id": 100004},
                           {"object": "o_arm", "x": 240, "y": 40, "id": 100005},
                           {"object": "o_box", "x": 248, "y": 24, "id": 100006},
                           {"object": "o_arm", "x": 40, "y": 140, "id": 100007},
                           {"object": "o_precise", "x": 35, "y": 125, "id": 100008}],
             "layers": [{"name": "I", "type": "instances",
                         "instances": [100001, 100002, 100003, 100004, 100005, 100006, 100007, 100008]}]}]
})";

class SkeletonCollisions : public SkeletonRows
{
protected:
    std::string Game() const override { return kCollidingGame; }
    void WriteArt() override
    {
        Art("diagonal.png", Picture(16, 16, [](uint32_t x, uint32_t y) { return x == y ? kWhite : kClear; }));
    }
};
} // namespace

// A step raises the collision events of the pairs that touch: the two arms each way, the arm and
// the rectangle mask, the arm whose box the precise diagonal crosses; not the arm whose box only
// the precise sprite's box overlaps.
TEST_F(SkeletonCollisions, CollisionEventsWithSkeletonsPreciseSpritesAndRectangles)
{
    // The frames' collections would free the fixture's instances, which no room holds.
    delete m_plain;
    delete m_skeleton;
    m_plain = m_skeleton = nullptr;
    // "self other row" of each event raised.
    std::set<std::string> hits;
    for (int32_t row = 0; row < 3; ++row)
        g_traceBodies[row] = [&hits, row](CInstance* self, CInstance* other)
        {
            hits.insert(std::to_string(self->m_ID) + " " + std::to_string(other ? other->m_ID : -1) + " " +
                        std::to_string(row));
        };
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(hits, (std::set<std::string>{"100001 100002 0", "100002 100001 0", "100005 100006 2",
                                           "100007 100008 1"}));
}
