// Skeleton instances: the image index driving the tracks (forward, back, wraps and jumps), frame
// counts, slots, created attachments, bones through maps, copies, and bounds and collisions of
// the posed bounding boxes.
#include "Files/Animation/SkeletonInstance.h"

#include "Files/Animation/SkeletonRuntime.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Base/Rect.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "support/CaptureConsole.h"
#include "support/ScopedOverride.h"
#include "support/SkeletonFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace
{
// The arm fixture as a sprite (pages without textures: nothing here draws).
class SkeletonInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GR_Texture_Init();
        const std::string skeleton = SkeletonFixture("arm.json"), atlas = SkeletonFixture("arm.atlas");
        // The record is the skeleton text followed directly by the atlas text. The two sizes
        // passed to the sprite tell where the first ends and how long the second is.
        m_record.assign(skeleton.begin(), skeleton.end());
        m_record.insert(m_record.end(), atlas.begin(), atlas.end());
        m_sprite = std::make_unique<CSkeletonSprite>(m_record.data(), uint32_t(skeleton.size()),
                                                     uint32_t(atlas.size()), 0);
        ASSERT_TRUE(m_sprite->HasData()) << g_pLastSpineError;
    }
    void TearDown() override
    {
        // The sprite goes before the texture system it was made under, the reverse of SetUp.
        m_sprite.reset();
        GR_Texture_End();
    }

    // The track must hold an animation: neither the index nor the entry is checked before it is
    // read.
    static float TrackTime(const CSkeletonInstance& state, int track = 0)
    {
        return state.State()->tracks[size_t(track)]->trackTime;
    }
    // Poses at `frame` at the origin, unscaled.
    static void PoseAt(CSkeletonInstance& state, float frame)
    {
        state.SetAnimationTransform(frame, 0, 0, 1, 1, 0, nullptr, nullptr);
    }

    // Declared before the sprite, so that it is destroyed after it and the bytes handed to the
    // constructor last at least as long as the sprite.
    std::vector<uint8_t> m_record;
    std::unique_ptr<CSkeletonSprite> m_sprite;
};

// Puts a new list into a free place of the global table and returns its handle; the caller ends it
// with DestroyDsList.
int32_t NewList()
{
    const int32_t handle = FindFreeDsListIndex();
    thelists.items[handle] = new CDS_List();
    return handle;
}

int32_t NewMap()
{
    return CreateDsMap(0);
}

// A missing key gives NAN, which equals no number, so an EXPECT_EQ on the result fails instead of
// passing on a default such as 0.
double MapNumber(int32_t map, const char* key)
{
    OwnedValue name(key);
    const MapStore* store = GetDsMap(map)->Find(&name.v);
    return store ? REAL_RValue_Ex(&store->m_value) : NAN;
}
} // namespace

TEST_F(SkeletonInstanceTest, FramesMoveTheTracksForwardBackAndAcrossTheLoop)
{
    // "wave" is 2 s: 60 frames at 30 frames per second (no room, older layout).
    CSkeletonInstance state(m_sprite.get());
    EXPECT_STREQ(state.GetAnimation(0), "wave");
    EXPECT_FLOAT_EQ(state.FrameCount(nullptr, 0), 60);
    struct Step
    {
        float frame;
        float seconds; // the track time after the pose
        int32_t direction;
    };
    // 59 -> 1 after a forward move advances 2 frames (and is a jump: direction 0).
    const Step forward[] = {
        {20, 20 / 30.0f, 1}, {40, 40 / 30.0f, 1}, {59, 59 / 30.0f, 1}, {1, 61 / 30.0f, 0}};
    // The steps share one instance, so their order matters: each move is measured from the frame
    // posed before. From 59 to 1 is 58 frames back, more than half of the 60, and is taken as 2
    // frames forward. The track time becomes 61 / 30 and is not wrapped to the 2 s of the
    // animation.
    for (const Step& step : forward)
    {
        PoseAt(state, step.frame);
        EXPECT_NEAR(TrackTime(state), step.seconds, 1e-4) << step.frame;
        EXPECT_EQ(state.m_direction, step.direction) << step.frame;
    }
    CSkeletonInstance fresh(m_sprite.get());
    PoseAt(fresh, 59); // a jump of over half the loop: direction 0
    EXPECT_NEAR(TrackTime(fresh), 59 / 30.0f, 1e-4);
    EXPECT_EQ(fresh.m_direction, 0);
    // The same 59 to 1 as in the steps above, but the jump before it left direction 0, so the
    // track goes back to 1 / 30 s instead of on to 61 / 30 s.
    PoseAt(fresh, 1); // no direction: back 58 frames
    EXPECT_NEAR(TrackTime(fresh), 1 / 30.0f, 1e-4);
    // 10 -> 45 is a jump too, forward 35 frames.
    CSkeletonInstance jump(m_sprite.get());
    PoseAt(jump, 10);
    // 35 frames is more than half of the 60, yet the track does not go 25 frames back, because the
    // pose at 10 was a forward move.
    PoseAt(jump, 45);
    EXPECT_NEAR(TrackTime(jump), 45 / 30.0f, 1e-4);
    EXPECT_EQ(jump.m_direction, 0);

    // The same pose twice is posed once; a frame set directly is always posed.
    CSkeletonInstance again(m_sprite.get());
    PoseAt(again, 10);
    // A mark written behind the instance's back: posing frame 10 again would overwrite the 5 if
    // the repeated pose were not skipped.
    again.State()->tracks[0]->trackTime = 5;
    PoseAt(again, 10);
    EXPECT_FLOAT_EQ(TrackTime(again), 5);
    // The track moves at once, without a pose: 75 - 60 = 15 frames, and 15 / 30 is 0.5 s.
    // m_frameSet then stays true until the next pose takes it back.
    again.SetImageIndex(0, 75); // wraps to 15 frames
    EXPECT_FLOAT_EQ(TrackTime(again), 0.5f);
    EXPECT_FLOAT_EQ(again.ImageIndex(0), 15);
    EXPECT_TRUE(again.m_frameSet);
    PoseAt(again, 10);
    EXPECT_FALSE(again.m_frameSet);
}

TEST_F(SkeletonInstanceTest, AnimationsFramesAndMixes)
{
    CSkeletonInstance state(m_sprite.get());
    CaptureConsole console;
    // Sends the warnings to `console`, so that their text can be compared below.
    ScopedOverride quiet(dbg_csol, static_cast<tagIConsole*>(&console));
    EXPECT_EQ(state.GetFrames("swing"), 38); // 1.25 s at 30: 37.5 rounds up
    EXPECT_FLOAT_EQ(state.GetDuration("swing"), 1.25f);
    EXPECT_EQ(state.GetFrames("none"), 0);
    EXPECT_FLOAT_EQ(state.GetDuration("none"), 0);
    // Two lines, one from GetFrames and one from GetDuration: both warn about the unknown name and
    // answer 0.
    EXPECT_EQ(console.text, "WARNING: Could not find animation \"none\"\n"
                            "WARNING: Could not find animation \"none\"\n");

    PoseAt(state, 20);
    // False does not mean that the selection failed, as the name read back two lines on shows. It
    // goes with the frame being set back to 0.
    EXPECT_FALSE(state.SelectAnimation("swing")); // no mix: the frame goes back to 0
    EXPECT_FLOAT_EQ(state.m_frame, 0);
    EXPECT_STREQ(state.GetAnimation(0), "swing");
    // The mix runs from "swing", the animation playing now, to "wave", so the next selection finds
    // it, answers true and keeps frame 20.
    state.SetAnimationMix("swing", "wave", 0.5f);
    PoseAt(state, 20);
    EXPECT_TRUE(state.SelectAnimation("wave"));
    EXPECT_FLOAT_EQ(state.m_frame, 20);
    EXPECT_FALSE(state.SelectAnimation("none"));

    // False again with the animation in place. Setting track 2 leaves track 1 empty, and an empty
    // or negative track gives an empty name rather than null.
    EXPECT_FALSE(state.SelectAnimationExt("swing", 2));
    EXPECT_STREQ(state.GetAnimation(2), "swing");
    EXPECT_STREQ(state.GetAnimation(1), "");
    EXPECT_STREQ(state.GetAnimation(-1), "");
    state.ClearAnimation(2);
    EXPECT_STREQ(state.GetAnimation(2), "");
    // A track without an animation counts 0 frames and stands at image 0.
    EXPECT_FLOAT_EQ(state.FrameCount(nullptr, 7), 0);
    EXPECT_FLOAT_EQ(state.ImageIndex(7), 0);

    state.SelectSkin("alt");
    EXPECT_STREQ(state.GetSkin(), "alt");
    // Null goes back to the default skin, which is then reported by its name.
    state.SelectSkin(nullptr);
    EXPECT_STREQ(state.GetSkin(), "default");
}

TEST_F(SkeletonInstanceTest, SlotsAttachmentsAndBones)
{
    CSkeletonInstance state(m_sprite.get());
    state.SetSlotColour("upper", 0x0080FF); // red 255, green 128, blue 0
    state.SetSlotAlpha("upper", 0.5f);
    // The top byte stays 0xFF although the alpha was just set to 0.5: the alpha is read through
    // GetSlotAlpha.
    EXPECT_EQ(state.GetSlotColour("upper"), 0xFF0080FFu);
    EXPECT_FLOAT_EQ(state.GetSlotAlpha("upper"), 0.5f);
    // An unknown slot answers as an untinted one would, with white and an alpha of 1.
    EXPECT_EQ(state.GetSlotColour("none"), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(state.GetSlotAlpha("none"), 1);

    EXPECT_STREQ(state.GetAttachment("upper"), "upper");
    // A null name empties the slot, and the name read back is then empty.
    state.SetAttachment("upper", nullptr, false);
    EXPECT_STREQ(state.GetAttachment("upper"), "");
    state.SetAttachment("upper", "upper", false); // found in the default skin
    EXPECT_STREQ(state.GetAttachment("upper"), "upper");
    // A name that is not found leaves the slot's present attachment in place.
    state.SetAttachment("upper", "nothing", false);
    EXPECT_STREQ(state.GetAttachment("upper"), "upper");
    EXPECT_STREQ(state.FindAttachment("upper", "upper"), "upper");
    EXPECT_EQ(state.FindAttachment("upper", "badge"), nullptr);

    // A created attachment is found by name for any slot, and only among the created ones when
    // asked.
    spColor white;
    state.CreateAttachment("badge", "page", -1, 8, 8, 0, 0, 1, 1, 0, 0, 1, 1, 0, white);
    EXPECT_EQ(state.CreatedCount(), 1);
    EXPECT_STREQ(state.FindAttachment("lower", "badge"), "badge");
    state.SetAttachment("lower", "badge", true);
    EXPECT_STREQ(state.GetAttachment("lower"), "badge");
    // With true the skins are not searched. "lower" is an attachment of the skin and not a created
    // one, so the lookup fails and "badge" stays.
    state.SetAttachment("lower", "lower", true);
    EXPECT_STREQ(state.GetAttachment("lower"), "badge");

    // The copy keeps animation, skin, slot attachments, created attachments and mixes.
    state.SelectAnimation("swing");
    state.SetAnimationMix("swing", "wave", 0.25f);
    PoseAt(state, 12);
    const CSkeletonInstance copy(&state);
    EXPECT_STREQ(copy.GetAnimation(0), "swing");
    EXPECT_STREQ(copy.GetAttachment("lower"), "badge");
    EXPECT_EQ(copy.CreatedCount(), 1);
    EXPECT_FLOAT_EQ(copy.m_frame, 12);
    // Read from the copy's own state data with the animations of the copy's own skeleton data, so
    // the mix must have been carried over.
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(copy.State()->data,
                                                spSkeletonData_findAnimation(copy.Data(), "swing"),
                                                spSkeletonData_findAnimation(copy.Data(), "wave")),
                    0.25f);

    const int32_t map = NewMap();
    ASSERT_TRUE(state.GetBoneData("upper", map));
    EXPECT_EQ(MapNumber(map, "length"), 40);
    EXPECT_EQ(MapNumber(map, "angle"), 90);
    OwnedValue parent("parent");
    EXPECT_STREQ(RValue_Text(&GetDsMap(map)->Find(&parent.v)->m_value), "root");
    ASSERT_TRUE(state.GetBoneState("lower", map));
    // This is the distance along the parent bone, not a place in the world; "swing" does not move
    // this bone from its setup 40.
    EXPECT_EQ(MapNumber(map, "x"), 40);
    // Emptied so that the map holds the one key being set; the values left by GetBoneState would
    // otherwise be written back with it.
    GetDsMap(map)->Clear();
    AddToDsMap(map, "x", 12.0);
    ASSERT_TRUE(state.SetBoneState("lower", map));
    EXPECT_FLOAT_EQ(spSkeleton_findBone(state.Skeleton(), "lower")->x, 12);
    GetDsMap(map)->Clear();
    AddToDsMap(map, "length", 44.0);
    ASSERT_TRUE(state.SetBoneData("upper", map));
    ASSERT_TRUE(state.GetBoneData("upper", map));
    EXPECT_EQ(MapNumber(map, "length"), 44);
    // The map given to SetBoneData held no angle, so the bone kept its 90: keys left out change
    // nothing.
    EXPECT_EQ(MapNumber(map, "angle"), 90);
    EXPECT_FALSE(state.GetBoneData("none", map));
    // A handle that names no map is refused, even though the bone exists.
    EXPECT_FALSE(state.GetBoneData("upper", map + 100));

    const int32_t list = NewList();
    state.GetSlotData(list);
    ASSERT_EQ(thelists.items[list]->Size(), 4);
    // Both handles sit in global tables and outlive the test unless they are ended here.
    DestroyDsMap(map);
    DestroyDsList(list);
}

TEST_F(SkeletonInstanceTest, BoundsAndCollisionsOfThePosedBoxes)
{
    // The hit box is 20 × 20 about the root: at (100, 50) it covers [90, 110] × [40, 60].
    CSkeletonInstance state(m_sprite.get());
    tagQXRECT box;
    // The edges are rounded to the nearest whole number, not cut off: 90.4 gives 90 and 40.6 gives
    // 41, 110.4 gives 110 and 60.6 gives 61.
    ASSERT_TRUE(state.ComputeBoundingBox(box, 0, 100.4f, 50.6f, 1, 1, 0));
    EXPECT_EQ(box, (tagQXRECT{90, 41, 110, 61}));
    EXPECT_EQ(state.GetNumBoundingBoxAttachments(), 1);
    const char* name = nullptr;
    int32_t count = 0;
    // The box has 4 corners. The vertex pointer may be left null by a caller that wants just the
    // name and count, and the count pointer likewise.
    EXPECT_TRUE(state.GetBoundingBoxAttachment(0, &name, &count, nullptr));
    EXPECT_STREQ(name, "box");
    EXPECT_EQ(count, 4);
    EXPECT_FALSE(state.GetBoundingBoxAttachment(-1, &name, nullptr, nullptr));

    struct Case
    {
        const char* what;
        bool hit;
        // The lambdas capture nothing, which lets them convert to plain function pointers; the
        // instance comes in as the argument.
        bool (*test)(CSkeletonInstance&);
    };
    const Case cases[] = {
        {"point inside", true,
         [](CSkeletonInstance& s) { return s.PointCollision(0, 100, 50, 1, 1, 0, 95, 45); }},
        {"point outside", false,
         [](CSkeletonInstance& s) { return s.PointCollision(0, 100, 50, 1, 1, 0, 85, 45); }},
        {"line across", true,
         [](CSkeletonInstance& s) { return s.LineCollision(0, 100, 50, 1, 1, 0, 80, 50, 120, 50); }},
        {"rectangle over an edge", true,
         [](CSkeletonInstance& s) { return s.RectangleCollision(0, 100, 50, 1, 1, 0, 105, 45, 130, 55); }},
        // Wholly around the box, its diagonal passing beside it: only edges count.
        {"rectangle around, diagonal clear", false,
         [](CSkeletonInstance& s) { return s.RectangleCollision(0, 100, 50, 1, 1, 0, 0, 0, 300, 300); }},
        {"ellipse over", true,
         [](CSkeletonInstance& s) {
             // A circle of radius 10 about (90, 50), crossed by the box's left edge at x 90.
             return s.EllipseCollision(0, 100, 50, 1, 1, 0, tagQXRECT{80, 40, 100, 60});
         }},
        {"ellipse of radius 0", false,
         [](CSkeletonInstance& s) {
             // Left equals right, so the width is 0. The answer is false although x 95 lies within
             // the box.
             return s.EllipseCollision(0, 100, 50, 1, 1, 0, tagQXRECT{95, 40, 95, 60});
         }},
        {"zero scales", false,
         [](CSkeletonInstance& s) {
             // Scales of 0 shrink the box to the single point (100, 50). The ellipse covers that
             // point and still does not hit.
             return s.EllipseCollision(0, 100, 50, 0, 0, 30, tagQXRECT{80, 40, 120, 60});
         }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.test(state), c.hit) << c.what;

    // Two skeletons: overlapping edges hit; one wholly inside the other (a scaled copy) does not.
    CSkeletonInstance other(m_sprite.get());
    // At x 115 the other box covers [105, 125] and crosses the edge at 110. At half scale it
    // covers [95, 105] × [45, 55], inside without touching; at x 200 it starts at 190, well clear.
    EXPECT_TRUE(state.SkeletonCollision(0, 100, 50, 1, 1, 0, &other, 0, 115, 50, 1, 1, 0));
    EXPECT_FALSE(state.SkeletonCollision(0, 100, 50, 1, 1, 0, &other, 0, 100, 50, 0.5f, 0.5f, 0));
    EXPECT_FALSE(state.SkeletonCollision(0, 100, 50, 1, 1, 0, &other, 0, 200, 50, 1, 1, 0));

    // Without bounding boxes every test answers false.
    state.SetAttachment("hitbox", nullptr, false);
    // Moving to x 101 makes this a new pose, since one repeated unchanged is not posed again.
    EXPECT_FALSE(state.ComputeBoundingBox(box, 0, 101, 50, 1, 1, 0));
    EXPECT_FALSE(state.PointCollision(0, 101, 50, 1, 1, 0, 101, 50));
    float l, t, r, b;
    // The four floats start unset and are not read, as the answer is false.
    EXPECT_FALSE(state.GetBoundingBox(l, t, r, b));
}
