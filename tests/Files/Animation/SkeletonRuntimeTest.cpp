// The skeleton runtime on the two-bone arm of tests/fixtures/skeleton: world vertices worked out
// by hand, tracks, mixes, signed updates with their events, clipping, bounds, and the readers'
// refusals.
#include "Files/Animation/SkeletonRuntime.h"
#include "support/SkeletonFixtures.h"
#include "support/SkeletonFuzz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// `text` with the first `from` replaced by `to` (which must be there).
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    // A fixture that no longer holds the phrase is reported here; otherwise the unbroken text
    // would go on to a test that expects a refusal. EXPECT is used because ASSERT cannot return
    // from a function that gives a value.
    EXPECT_NE(at, std::string::npos) << from;
    // std::string::replace throws for a position past the end, so a phrase that was not found
    // leaves the text as it is.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One raised event, copied out of the runtime's structures, so that it can still be compared after
// the track has moved on or been cleared.
struct Recorded
{
    int track;
    std::string name;
    int intValue;
    float time;
};

// The listener is a plain function with no argument for the test's own data, so it reaches the
// running test's list through this pointer. It is null outside a test.
std::vector<Recorded>* g_recorded = nullptr;

void Record(spAnimationState*, spEventType type, spTrackEntry* entry, spEvent* event)
{
    // Other kinds of notice reach the listener too and are dropped, so the counts in the tests are
    // counts of event keys passed.
    if (type == SP_ANIMATION_EVENT && g_recorded)
        g_recorded->push_back({entry->trackIndex, event->data->name, event->intValue, event->time});
}

class SkeletonRuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order follows what needs what: the JSON reader looks up regions in the atlas, the
        // skeleton and the state data are made from the skeleton data, and the state from the
        // state data.
        const std::string atlasText = SkeletonFixture("arm.atlas");
        std::string error;
        atlas = spAtlas_create(atlasText.c_str(), int(atlasText.size()), "art/", &error);
        ASSERT_NE(atlas, nullptr) << error;
        json = spSkeletonJson_create(atlas);
        data = spSkeletonJson_readSkeletonData(json, SkeletonFixture("arm.json").c_str());
        ASSERT_NE(data, nullptr) << json->error;
        skeleton = spSkeleton_create(data);
        // The skeleton stands at (100, 50), so expected world coordinates are the bone's own plus
        // this offset.
        skeleton->x = 100;
        skeleton->y = 50;
        stateData = spAnimationStateData_create(data);
        state = spAnimationState_create(stateData);
        state->listener = Record;
        g_recorded = &events;
    }

    void TearDown() override
    {
        // Cleared first, so that anything the listener hears while the state is taken down is not
        // recorded.
        g_recorded = nullptr;
        // From here on the order is the reverse of SetUp: what uses another object goes before it.
        spAnimationState_dispose(state);
        spAnimationStateData_dispose(stateData);
        spSkeleton_dispose(skeleton);
        spSkeletonData_dispose(data);
        spSkeletonJson_dispose(json);
        spAtlas_dispose(atlas);
    }

    void Pose()
    {
        // The animations write just the values they have keys for, so the bones start again from
        // the setup pose; a bone moved by an earlier animation would otherwise stay moved. Slots
        // are not reset here. The world transforms come last because they are worked out from the
        // local values.
        spSkeleton_setBonesToSetupPose(skeleton);
        spAnimationState_apply(state, skeleton);
        spSkeleton_updateWorldTransform(skeleton);
    }

    spBone* Bone(const char* name) { return spSkeleton_findBone(skeleton, name); }
    spSlot* Slot(const char* name) { return spSkeleton_findSlot(skeleton, name); }

    // The slot must hold a region, since the cast is not checked, and the world transforms must be
    // up to date. The 8 floats are the x and y of four corners, written from offset 0 in steps of
    // 2.
    std::vector<float> RegionVertices(const char* slotName)
    {
        spSlot* slot = Slot(slotName);
        std::vector<float> out(8);
        spRegionAttachment_computeWorldVertices(static_cast<spRegionAttachment*>(slot->attachment),
                                                slot->bone, out.data(), 0, 2);
        return out;
    }

    // Works for any attachment built on spVertexAttachment, and is used for both the mesh and the
    // hit box. The length counts floats, not points, so a box of four corners gives 8.
    std::vector<float> MeshVertices(const char* slotName)
    {
        spSlot* slot = Slot(slotName);
        auto* mesh = static_cast<spVertexAttachment*>(slot->attachment);
        std::vector<float> out(size_t(mesh->worldVerticesLength));
        spVertexAttachment_computeWorldVertices(mesh, slot, 0, mesh->worldVerticesLength, out.data(), 0, 2);
        return out;
    }

    // These start as null because TearDown also runs after an ASSERT has ended SetUp early; what
    // was not made by then reaches the dispose calls as null.
    spAtlas* atlas = nullptr;
    spSkeletonJson* json = nullptr;
    spSkeletonData* data = nullptr;
    spSkeleton* skeleton = nullptr;
    spAnimationStateData* stateData = nullptr;
    spAnimationState* state = nullptr;
    std::vector<Recorded> events;
};

void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Ends this helper before the loop can read past the shorter list. The test that called it
    // goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-3) << "at " << i;
}

// The sine and cosine of 45 degrees, for the bone that "wave" has turned by 45 at 0.5 s.
const float kHalfRoot2 = float(std::sqrt(0.5));
} // namespace

TEST_F(SkeletonRuntimeTest, ReadsTheDataInItsOrder)
{
    // The sizes are asserted because the lines after index into the lists.
    ASSERT_EQ(atlas->pages.size(), 2u);
    // The page keeps the bare file name, without the "art/" given to spAtlas_create.
    EXPECT_EQ(atlas->pages[1]->name, "arm1.png");
    EXPECT_EQ(atlas->regions[2]->page, atlas->pages[1]);
    ASSERT_EQ(data->bones.size(), 3u);
    // Parents are pointers into the same data, and a parent stands before its children in the
    // list.
    EXPECT_EQ(data->bones[2]->parent, data->bones[1]);
    EXPECT_EQ(data->slots[2]->blendMode, 1);
    EXPECT_TRUE(data->slots[2]->hasDarkColor);
    EXPECT_EQ(data->defaultSkin->name, "default");
    EXPECT_FLOAT_EQ(spSkeletonData_findAnimation(data, "swing")->duration, 1.25f);
    const spAnimation* wave = spSkeletonData_findAnimation(data, "wave");
    ASSERT_EQ(wave->events.size(), 2u);
    // A key takes the event's defaults for what it does not give.
    EXPECT_EQ(wave->events[0].intValue, 7);
    // The first key gives no number and takes the event's 7; this one gives its own 9.
    EXPECT_EQ(wave->events[1].intValue, 9);
    EXPECT_EQ(wave->events[1].stringValue, "tap");
    // Region texture coordinates in the runtime's corner order.
    ExpectNear(
        std::vector<float>(std::begin(static_cast<spRegionAttachment*>(Slot("upper")->attachment)->uvs),
                           std::end(static_cast<spRegionAttachment*>(Slot("upper")->attachment)->uvs)),
        {0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f});
}

TEST_F(SkeletonRuntimeTest, WorldVerticesOfTheSetupPose)
{
    // No animation is applied: a new skeleton already stands in its setup pose, and just the world
    // transforms are missing.
    spSkeleton_updateWorldTransform(skeleton);
    // upper: turned 90 degrees (x along +y) at (110, 50); lower 40 along it at (110, 90).
    EXPECT_NEAR(Bone("lower")->worldX, 110, 1e-4);
    EXPECT_NEAR(Bone("lower")->worldY, 90, 1e-4);
    EXPECT_NEAR(spBone_getWorldRotationX(Bone("upper")), 90, 1e-4);
    // A turn of 90 degrees takes (x, y) to (-y, x). The corner (40, -5) becomes (5, 40), and with
    // the bone at (110, 50) that is (115, 90).
    ExpectNear(RegionVertices("upper"), {115, 50, 115, 90, 105, 90, 105, 50});
    // The mesh is 30 long and 10 wide from the bone's place (110, 90), so it runs from y 90 to
    // 120.
    ExpectNear(MeshVertices("lower"), {115, 90, 115, 120, 105, 120, 105, 90});
    ExpectNear(MeshVertices("hitbox"), {90, 40, 110, 40, 110, 60, 90, 60});

    // Mirrored: the root's x turns round the skeleton's place.
    skeleton->scaleX = -1;
    // The new scale reaches the bones through this call; without it the vertices would still be
    // the old ones.
    spSkeleton_updateWorldTransform(skeleton);
    // A point at 100 + d moves to 100 - d, so 115 becomes 85 and 105 becomes 95, while y stays.
    // The corners keep their order and therefore run the other way round.
    ExpectNear(RegionVertices("upper"), {85, 50, 85, 90, 95, 90, 95, 50});
}

TEST_F(SkeletonRuntimeTest, PosesAtSetTimes)
{
    spAnimationState_setAnimationByName(state, 0, "wave", true);
    // "wave" turns the bone by 90 degrees at 1 s and back to 0 at 2 s, so 0.5 s is halfway up, at
    // 45.
    spAnimationState_update(state, 0.5f);
    Pose();
    // Rotation 90 + 45 and lower's x 40 + 2.5 along it.
    EXPECT_NEAR(Bone("upper")->rotation, 135, 1e-4);
    // At 135 degrees the bone points along (-c, c) with c = 0.7071, so 42.5 along it is about
    // 30.05 to the left of 110 and 30.05 above 50.
    EXPECT_NEAR(Bone("lower")->worldX, 110 - 42.5f * kHalfRoot2, 1e-3);
    EXPECT_NEAR(Bone("lower")->worldY, 50 + 42.5f * kHalfRoot2, 1e-3);
    const float c = kHalfRoot2;
    // The region's corners (0, -5), (40, -5), (40, 5), (0, 5) through a = -c, b = -c, c = c, d = -c.
    ExpectNear(RegionVertices("upper"), {110 + 5 * c, 50 + 5 * c, 110 - 40 * c + 5 * c, 50 + 40 * c + 5 * c,
                                         110 - 40 * c - 5 * c, 50 + 40 * c - 5 * c, 110 - 5 * c, 50 - 5 * c});

    // Past the end a loop wraps (2.25 s is 0.25 s) and a once-through animation holds its end.
    spAnimationState_update(state, 1.75f);
    Pose();
    // 0.25 s is a quarter of the way to the key at 1 s, and a quarter of 90 is 22.5.
    EXPECT_NEAR(Bone("upper")->rotation, 90 + 22.5f, 1e-3);
    // No mix is set between the two, so "wave" has no part in the next pose.
    spAnimationState_setAnimationByName(state, 0, "swing", false);
    // 5 s is far past the 1.25 s of "swing". Its last values stay: the turn of -90 cancels the
    // setup 90, and green has gone down to 0.
    spAnimationState_update(state, 5);
    Pose();
    EXPECT_NEAR(Bone("upper")->rotation, 0, 1e-3);
    EXPECT_NEAR(Slot("upper")->color.g, 0, 1e-6);
}

TEST_F(SkeletonRuntimeTest, MixesHalfway)
{
    // The answer tells whether both names were found; an unknown one sets nothing.
    ASSERT_TRUE(spAnimationStateData_setMixByName(stateData, "wave", "swing", 0.5f));
    EXPECT_FALSE(spAnimationStateData_setMixByName(stateData, "wave", "nothing", 0.5f));
    spAnimationState_setAnimationByName(state, 0, "wave", true);
    spAnimationState_update(state, 1);
    // The old animation is not dropped at once. It hangs on the new entry as mixingFrom and plays
    // on until the mix is over.
    spTrackEntry* entry = spAnimationState_setAnimationByName(state, 0, "swing", true);
    ASSERT_NE(entry->mixingFrom, nullptr);
    EXPECT_FLOAT_EQ(entry->mixDuration, 0.5f);
    // 0.25 s of the 0.5 s mix gives both sides equal weight. Both also advance: "wave" from 1 s to
    // 1.25 s, "swing" from 0 to 0.25 s.
    spAnimationState_update(state, 0.25f);
    Pose();
    // wave at 1.25 s: 90 + 67.5; swing at 0.25 s: 90 - 18; halfway the short way round.
    EXPECT_NEAR(Bone("upper")->rotation, 157.5f + (72 - 157.5f) / 2, 1e-3);
    // Only wave moves lower (to 46.25); swing leaves it at the setup 40.
    EXPECT_NEAR(Bone("lower")->x, (46.25f + 40) / 2, 1e-3);
    // Only swing colours the slot (1, 0.8, 0.8); wave leaves the setup white.
    EXPECT_NEAR(Slot("upper")->color.g, 0.9f, 1e-4);

    // This brings the mix to its full 0.5 s, and the update lets go of "wave".
    spAnimationState_update(state, 0.25f);
    EXPECT_EQ(entry->mixingFrom, nullptr);
    Pose();
    // "swing" alone at 0.5 s: 72 degrees a second makes -36.
    EXPECT_NEAR(Bone("upper")->rotation, 90 - 36, 1e-3);
    // Without a mix the change is at once.
    EXPECT_EQ(spAnimationState_setAnimationByName(state, 0, "wave", true)->mixingFrom, nullptr);
}

TEST_F(SkeletonRuntimeTest, SignedUpdatesRaiseEventsBothWays)
{
    spAnimationState_setAnimationByName(state, 0, "wave", true);
    // The update itself raises events; no pose is needed. From 0 to 0.75 s it passes the key at
    // 0.5 s but not the one at 1.5 s.
    spAnimationState_update(state, 0.75f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "step");
    EXPECT_EQ(events[0].intValue, 7);
    EXPECT_EQ(events[0].track, 0);

    // Back from 0.75 s to -0.75 s: the key at 0.5 s, then, past the loop's start, the one at 1.5 s.
    events.clear();
    // The track time goes below 0 rather than stopping there, and the keys come in the order they
    // are passed, so the 7 stands before the 9.
    spAnimationState_update(state, -1.5f);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].intValue, 7);
    EXPECT_EQ(events[1].intValue, 9);
    Pose();
    // -0.75 s plays 1.25 s of the loop: 90 - 22.5 on the setup 90.
    EXPECT_NEAR(Bone("upper")->rotation, 157.5f, 1e-3);

    // Forward over the wrap: 1.25 s of the loop to 0.5 s of the next crosses 1.5 and 0.5 (twice
    // the loop over, each key once per loop).
    events.clear();
    // The track time goes from -0.75 s to exactly 0.5 s. The key at 0.5 is raised, so the end of a
    // forward step counts as passed.
    spAnimationState_update(state, 1.25f);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].intValue, 9);
    EXPECT_EQ(events[1].intValue, 7);
    events.clear();
    // From 0.5 s to 4.5 s the keys lie at 1.5, 2.5, 3.5 and 4.5. The one at 0.5, where the step
    // starts, was raised by the update before and is not raised again; counting both ends would
    // give five.
    spAnimationState_update(state, 4);
    EXPECT_EQ(events.size(), 4u);

    // A track of its own reports its number; an animation played once stops raising at its end.
    events.clear();
    // Track 0 would otherwise go on looping and add its own events to the counts below.
    spAnimationState_clearTrack(state, 0);
    spAnimationState_setAnimationByName(state, 3, "wave", false);
    // 10 s is five times the length of "wave", but without looping its two keys are raised once.
    spAnimationState_update(state, 10);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].track, 3);
    // The time is already past the end, so the count stays at 2.
    spAnimationState_update(state, 10);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(SkeletonRuntimeTest, SkinsAndAttachments)
{
    // An unknown skin answers 0 and leaves the skeleton with the skin it had, here none.
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, "none"), 0);
    EXPECT_EQ(skeleton->skin, nullptr);
    ASSERT_EQ(spSkeleton_setSkinByName(skeleton, "alt"), 1);
    // Looks the slots' setup attachments up again, now with "alt" tried before the default skin.
    spSkeleton_setSlotsToSetupPose(skeleton);
    auto* upper = static_cast<spRegionAttachment*>(Slot("upper")->attachment);
    // "alt" gives this slot the same attachment name but another region of the atlas, which shows
    // which skin it came from.
    EXPECT_EQ(upper->rendererObject->name, "hand");
    // Slots the skin leaves out fall back to the default skin.
    EXPECT_EQ(Slot("lower")->attachment->type, SP_ATTACHMENT_MESH);
    // A name that neither skin has gives null.
    EXPECT_EQ(spSkeleton_getAttachment(skeleton, spSkeleton_findSlotIndex(skeleton, "upper"), "missing"),
              nullptr);
}

TEST_F(SkeletonRuntimeTest, ClipsTrianglesAndTheirTextureCoordinates)
{
    spSkeleton_updateWorldTransform(skeleton);
    spSkeletonClipping* clipping = spSkeletonClipping_create();
    spSlot* clip = Slot("clip");
    // Clipping is a state that lasts over the slots drawn after this one, until clipEnd is called
    // with the slot that the clip names as its end.
    spSkeletonClipping_clipStart(clipping, clip, static_cast<spClippingAttachment*>(clip->attachment));
    ASSERT_TRUE(spSkeletonClipping_isClipping(clipping));
    // The clip keeps world x 100-120, y 50-100: of the lower mesh (y 90-120) a 10 by 10 square.
    auto* mesh = static_cast<spMeshAttachment*>(Slot("lower")->attachment);
    const std::vector<float> world = MeshVertices("lower");
    // Both lengths count list entries: 8 floats for the four points and 6 indices for the two
    // triangles. The 2 is the step from one point to the next.
    spSkeletonClipping_clipTriangles(clipping, world.data(), int(world.size()), mesh->triangles.data(),
                                     int(mesh->triangles.size()), mesh->uvs.data(), 2);
    const std::vector<float>& v = clipping->clippedVertices;
    const std::vector<unsigned short>& t = clipping->clippedTriangles;
    // How the clipped shape is cut into triangles is left open, so the test compares the total
    // area and checks each point by itself, not a fixed list of vertices.
    ASSERT_EQ(t.size() % 3, 0u);
    // Each triangle's area is half the cross product of two of its sides. Taking it without its
    // sign makes the winding irrelevant, while triangles laid over each other would still push the
    // sum up.
    double area = 0;
    for (size_t i = 0; i < t.size(); i += 3)
        area += std::fabs((v[2 * t[i + 1]] - v[2 * t[i]]) * (v[2 * t[i + 2] + 1] - v[2 * t[i] + 1]) -
                          (v[2 * t[i + 2]] - v[2 * t[i]]) * (v[2 * t[i + 1] + 1] - v[2 * t[i] + 1])) /
                2;
    // What is left runs over x 105-115 and y 90-100.
    EXPECT_NEAR(area, 100, 1e-3);
    for (size_t i = 0; i < v.size(); i += 2)
    {
        // No point may lie above the clip's upper edge; the mesh itself reaches 120.
        EXPECT_LE(v[i + 1], 100 + 1e-4);
        // The region spans u 0.5-1 along the bone (world y 90-120) and v 0-0.5 across it.
        EXPECT_NEAR(clipping->clippedUVs[i], 0.5f + (v[i + 1] - 90) / 30 * 0.5f, 1e-4);
        // Points made on the clip's edge need coordinates in proportion to their place. At (105,
        // 100), u is 0.5 + 10 / 30 * 0.5, about 0.667, and v is 0.5.
        EXPECT_NEAR(clipping->clippedUVs[i + 1], (115 - v[i]) / 10 * 0.5f, 1e-4);
    }
    // The clip names "lower" as its end, so "upper" does not end it and clipping goes on.
    spSkeletonClipping_clipEnd(clipping, Slot("upper"));
    EXPECT_TRUE(spSkeletonClipping_isClipping(clipping));
    spSkeletonClipping_clipEnd(clipping, Slot("lower"));
    EXPECT_FALSE(spSkeletonClipping_isClipping(clipping));
    spSkeletonClipping_dispose(clipping);
}

TEST_F(SkeletonRuntimeTest, BoundsOfThePose)
{
    spSkeleton_updateWorldTransform(skeleton);
    spSkeletonBounds* bounds = spSkeletonBounds_create();
    // The world transforms must be up to date before this, as the boxes are taken from the posed
    // bones.
    spSkeletonBounds_update(bounds, skeleton, true);
    ASSERT_EQ(bounds->count, 1);
    EXPECT_EQ(bounds->boundingBoxes[0]->name, "box");
    EXPECT_FLOAT_EQ(bounds->minX, 90);
    EXPECT_FLOAT_EQ(bounds->maxY, 60);
    // The answer is the box that was hit, or null.
    EXPECT_NE(spSkeletonBounds_containsPoint(bounds, 100, 50), nullptr);
    EXPECT_EQ(spSkeletonBounds_containsPoint(bounds, 111, 50), nullptr);
    // Comes in from the left and crosses the edge at x 90.
    EXPECT_NE(spSkeletonBounds_intersectsSegment(bounds, 80, 50, 95, 50), nullptr);
    // A segment wholly inside crosses no edge.
    EXPECT_EQ(spSkeletonBounds_intersectsSegment(bounds, 95, 50, 105, 50), nullptr);
    EXPECT_EQ(spSkeletonBounds_intersectsSegment(bounds, 0, 0, 10, 10), nullptr);

    spSlot_setAttachment(Slot("hitbox"), nullptr);
    // A changed attachment shows in the bounds after another update.
    spSkeletonBounds_update(bounds, skeleton, true);
    EXPECT_EQ(bounds->count, 0);
    // With no boxes left even a test at the origin finds nothing.
    EXPECT_EQ(spSkeletonBounds_containsPoint(bounds, 0, 0), nullptr);
    spSkeletonBounds_dispose(bounds);
}

// Each broken text is refused with the fault's place; nothing is made.
TEST(SkeletonReaderTest, RefusesBrokenReferences)
{
    const std::string skeletonText = SkeletonFixture("arm.json");
    const std::string atlasText = SkeletonFixture("arm.atlas");
    struct Case
    {
        const char* what;
        std::string text;
        // A part of the message is enough: the test searches for it inside the error, so some
        // entries give the whole path and others just its end or the reason.
        const char* fault;
    };
    // Most texts are the good fixture with one change, so the refusal must come from that change.
    // Some sit right at a limit: index 4 is one past the last of four vertices, four indices leave
    // a triangle unfinished, and 1e999 is too large for a double. The last few are whole texts
    // that fail before or at the first bone.
    const Case skeletons[] = {
        {"unknown parent", Replaced(skeletonText, "\"parent\": \"upper\"", "\"parent\": \"elbow\""),
         "$.bones[2].parent: must name an earlier bone"},
        {"second root", Replaced(skeletonText, "\"parent\": \"root\", ", ""), "$.bones[1].parent: missing"},
        {"slot on no bone",
         Replaced(skeletonText, "\"bone\": \"lower\", \"attachment\"", "\"bone\": \"x\", \"attachment\""),
         "$.slots[3].bone: unknown bone"},
        {"repeated bone", Replaced(skeletonText, "{\"name\": \"lower\",", "{\"name\": \"upper\","),
         "$.bones[2].name: repeats \"upper\""},
        {"triangle index", Replaced(skeletonText, "[0, 1, 2, 2, 3, 0]", "[0, 1, 2, 2, 4, 0]"),
         "lower.lower.triangles: index outside the vertices"},
        {"part triangle", Replaced(skeletonText, "[0, 1, 2, 2, 3, 0]", "[0, 1, 2, 2]"),
         "must hold whole triangles"},
        {"uvs short", Replaced(skeletonText, "[0, 0, 1, 0, 1, 1, 0, 1]", "[0, 0, 1, 0, 1, 1]"),
         "uvs: must match the vertices"},
        {"two-point polygon",
         Replaced(skeletonText, "[-10, -10, 10, -10, 10, 10, -10, 10]", "[-10, -10, 10, 10]"),
         "hitbox.box.vertices: needs 3 or more points"},
        {"concave clip", Replaced(skeletonText, "[0, 0, 20, 0, 20, 50, 0, 50]", "[0, 0, 20, 0, 5, 5, 0, 50]"),
         "clip.clipper.vertices: must be a convex polygon"},
        {"clip end", Replaced(skeletonText, "\"end\": \"lower\"", "\"end\": \"foot\""),
         "clip.clipper.end: unknown slot"},
        {"unknown region", Replaced(skeletonText, "\"region\": \"hand\"", "\"region\": \"foot\""),
         "no region \"foot\" in the atlas"},
        {"skin slot", Replaced(skeletonText, "\"hitbox\": {\"box\"", "\"hip\": {\"box\""),
         "attachments.hip: unknown slot"},
        {"setup attachment", Replaced(skeletonText, "\"attachment\": \"box\"", "\"attachment\": \"crate\""),
         "$.slots[0].attachment: no skin has \"crate\""},
        {"infinite number", Replaced(skeletonText, "\"length\": 40", "\"length\": 1e999"),
         "$.bones[1].length"},
        {"blend mode", Replaced(skeletonText, "\"blend\": 1", "\"blend\": 4"),
         "$.slots[2].blend: out of range"},
        {"colour", Replaced(skeletonText, "\"color\": [1, 1, 1, 1]", "\"color\": [1, 2, 1, 1]"),
         "color[1]: out of range"},
        {"unknown key", Replaced(skeletonText, "\"length\": 40", "\"lenght\": 40"),
         "$.bones[1].lenght: unknown key"},
        {"key order",
         Replaced(skeletonText, "{\"time\": 1, \"angle\": 90}",
                  "{\"time\": 0.5, \"angle\": 90}, {\"time\": 0.25, \"angle\": 0}"),
         "keys must be in time order"},
        {"key past the end",
         Replaced(skeletonText, "{\"time\": 2, \"angle\": 0}", "{\"time\": 3, \"angle\": 0}"),
         "$.animations[0].bones[0].rotate[2].time: out of range"},
        {"animation bone",
         Replaced(skeletonText, "{\"bone\": \"lower\", \"translate\"", "{\"bone\": \"knee\", \"translate\""),
         "$.animations[0].bones[1].bone: unknown bone"},
        {"event name",
         Replaced(skeletonText, "\"name\": \"step\", \"int\": 9", "\"name\": \"stop\", \"int\": 9"),
         "$.animations[0].events[1].name: unknown event"},
        {"keyed attachment", Replaced(skeletonText, "\"name\": \"upper\"}]", "\"name\": \"lower\"}]"),
         "no skin has this attachment for the slot"},
        {"no duration", Replaced(skeletonText, "\"duration\": 2,", ""), "$.animations[0].duration: missing"},
        {"not JSON", "{\"bones\": [", "$: not JSON"},
        {"trailing text", skeletonText + "}", "$: not JSON"},
        {"too deep", std::string(40, '[') + std::string(40, ']'), "$: not JSON"},
        {"no bones", "{\"bones\": []}", "$.bones: needs a root bone"},
    };
    const std::string atlasMade = SkeletonFixture("arm.atlas");
    // The unbroken atlas is used for the whole list, so that a refusal comes from the skeleton
    // text.
    spAtlas* atlas = spAtlas_create(atlasMade.c_str(), int(atlasMade.size()), "", nullptr);
    ASSERT_NE(atlas, nullptr);
    spSkeletonJson* json = spSkeletonJson_create(atlas);
    for (const Case& test : skeletons)
    {
        // One reader takes the texts in turn, so a refusal must leave it able to read the next and
        // must replace the error of the one before.
        spSkeletonData* data =
            spSkeletonJson_readSkeletonDataLength(json, test.text.data(), test.text.size());
        EXPECT_EQ(data, nullptr) << test.what;
        EXPECT_NE(json->error.find(test.fault), std::string::npos) << test.what << ": " << json->error;
        // Expected to be null; it matters when a broken text is taken after all, whose data would
        // otherwise leak.
        spSkeletonData_dispose(data);
    }
    // The reader was made on the atlas and goes before it.
    spSkeletonJson_dispose(json);
    spAtlas_dispose(atlas);

    // The first case moves a region 32 wide to x 40 of a page 64 wide, so it would end at 72. The
    // others break a name, a size, a type and a whole number.
    const Case atlases[] = {
        {"region outside its page",
         Replaced(atlasText, "\"x\": 32, \"y\": 0, \"width\": 32", "\"x\": 40, \"y\": 0, \"width\": 32"),
         "$.pages[0].regions[1].width: out of range"},
        {"repeated region", Replaced(atlasText, "\"name\": \"hand\"", "\"name\": \"upper\""),
         "repeats \"upper\""},
        {"page size", Replaced(atlasText, "\"width\": 64", "\"width\": 0"), "$.pages[0].width: out of range"},
        {"page file", Replaced(atlasText, "\"file\": \"arm1.png\"", "\"file\": 1"),
         "$.pages[1].file: must be a string"},
        {"fractional place", Replaced(atlasText, "\"x\": 32", "\"x\": 3.5"), "must be a whole number"},
    };
    for (const Case& test : atlases)
    {
        // A new string for each text, so a message left by an earlier case cannot satisfy the
        // check.
        std::string error;
        spAtlas* refused = spAtlas_create(test.text.c_str(), int(test.text.size()), "", &error);
        EXPECT_EQ(refused, nullptr) << test.what;
        EXPECT_NE(error.find(test.fault), std::string::npos) << test.what << ": " << error;
        spAtlas_dispose(refused);
    }
}

// The fuzz input over mutated fixtures: the sanitizers watch the readers and everything posed
// from what they accept.
TEST(SkeletonFuzz, SeededMutations)
{
    const std::vector<std::vector<uint8_t>> seeds = SkeletonFuzz_Seeds(QX_SOURCE_DIR);
    // A fixed start value gives the same edits on each run, so a failure can be repeated.
    std::mt19937 random(81);
    // Mostly marks of JSON and parts of numbers, so that an edit tends to change the structure or
    // a value and not just a letter in a name.
    const char kBytes[] = "{}[],:\"0-.e9 ";
    for (const std::vector<uint8_t>& seed : seeds)
    {
        // An empty seed would make the remainder by input.size() below a division by zero.
        ASSERT_FALSE(seed.empty());
        // The unchanged seed goes first, followed by 60 altered copies.
        SkeletonFuzz_One(seed.data(), seed.size());
        for (int round = 0; round < 60; ++round)
        {
            // Each round starts from the seed again, so edits do not pile up and an input stays
            // close to a text the readers accept.
            std::vector<uint8_t> input = seed;
            const int edits = 1 + int(random() % 3);
            for (int e = 0; e < edits; ++e)
            {
                // The size is read anew for each edit because an erase shortens the input.
                const size_t at = random() % input.size();
                // About one edit in four removes a byte and the rest overwrite one. The - 1 in the
                // overwrite leaves out the closing zero of kBytes.
                if (random() % 4 == 0)
                    input.erase(input.begin() + long(at));
                else
                    input[at] = uint8_t(kBytes[random() % (sizeof kBytes - 1)]);
            }
            // No result is compared: the round passes if the call comes back without a crash or a
            // sanitizer report.
            SkeletonFuzz_One(input.data(), input.size());
        }
    }
}
