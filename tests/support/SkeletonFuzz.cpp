// The skeleton fuzz input: both readers, then everything the sprite and instance code does with
// what they read.
#include "support/SkeletonFuzz.h"

#include "Files/Animation/SkeletonRuntime.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// The fixture's atlas, for skeletons given alone.
constexpr char kAtlas[] = R"({"pages": [
  {"file": "a.png", "width": 64, "height": 32, "regions": [
    {"name": "upper", "x": 0, "y": 0, "width": 32, "height": 16},
    {"name": "lower", "x": 32, "y": 0, "width": 32, "height": 16}]},
  {"file": "b.png", "width": 32, "height": 32, "regions": [{"name": "hand"}]}]})";

// Animations and skins tried per input: enough to reach every kind of key.
constexpr size_t kMaxTried = 8;

int g_events = 0;

void CountEvent(spAnimationState*, spEventType, spTrackEntry* entry, spEvent* event)
{
    g_events += entry->trackIndex + int(event->data->name.size());
}

// Every slot as the drawing code goes through it: world vertices, clipped when a clip is on.
void DrawSlots(spSkeleton* skeleton, spSkeletonClipping* clipping)
{
    std::vector<float> world;
    // Two triangles over the corners of a region's quad: 0-1-2 and 2-3-0.
    static const unsigned short kQuad[6] = {0, 1, 2, 2, 3, 0};
    for (spSlot* slot : skeleton->drawOrder)
    {
        spAttachment* attachment = slot->attachment;
        if (!attachment) continue;
        // A clipping attachment draws nothing itself; it starts a clip that applies to the slots
        // after it in the draw order.
        if (attachment->type == SP_ATTACHMENT_CLIPPING)
            spSkeletonClipping_clipStart(clipping, slot, static_cast<spClippingAttachment*>(attachment));
        else if (attachment->type == SP_ATTACHMENT_REGION)
        {
            auto* region = static_cast<spRegionAttachment*>(attachment);
            // Four corners of two floats each, written with a stride of 2.
            world.resize(8);
            spRegionAttachment_computeWorldVertices(region, slot->bone, world.data(), 0, 2);
            if (spSkeletonClipping_isClipping(clipping))
                spSkeletonClipping_clipTriangles(clipping, world.data(), 8, kQuad, 6, region->uvs, 2);
        }
        else if (attachment->type == SP_ATTACHMENT_MESH)
        {
            auto* mesh = static_cast<spMeshAttachment*>(attachment);
            // The length already counts floats, not vertices, and the buffer must have that size
            // before the vertices are written into it.
            world.resize(size_t(mesh->worldVerticesLength));
            spVertexAttachment_computeWorldVertices(mesh, slot, 0, mesh->worldVerticesLength, world.data(), 0,
                                                    2);
            if (spSkeletonClipping_isClipping(clipping))
                spSkeletonClipping_clipTriangles(clipping, world.data(), mesh->worldVerticesLength,
                                                 mesh->triangles.data(), int(mesh->triangles.size()),
                                                 mesh->uvs.data(), 2);
        }
        spSkeletonClipping_clipEnd(clipping, slot);
    }
    // Ends a clip whose end slot did not come up in the draw order, so it cannot carry over into
    // the next pose.
    spSkeletonClipping_clipEnd2(clipping);
}

// Builds the mixes on the data and the state on the mixes, and disposes of them in the reverse
// order; the data stays the caller's.
void Exercise(spSkeletonData* data)
{
    spSkeleton* skeleton = spSkeleton_create(data);
    spAnimationStateData* mixes = spAnimationStateData_create(data);
    spAnimationState* state = spAnimationState_create(mixes);
    state->listener = CountEvent;
    spSkeletonClipping* clipping = spSkeletonClipping_create();
    spSkeletonBounds* bounds = spSkeletonBounds_create();
    // A mix time above zero makes an animation that replaces another on its track blend with it
    // instead of cutting over.
    mixes->defaultMix = 0.2f;
    skeleton->x = 100;
    skeleton->scaleY = -1;
    const size_t skins = std::min(data->skins.size(), kMaxTried);
    const size_t animations = std::min(data->animations.size(), kMaxTried);
    // Runs one round more than there are skins: with two skins, `s` is 0, 1 and 2, and the last
    // round sets no skin.
    for (size_t s = 0; s <= skins; ++s)
    {
        spSkeleton_setSkin(skeleton, s < skins ? data->skins[s] : nullptr);
        // Follows the skin change because the setup pose looks its attachments up in the current
        // skin.
        spSkeleton_setToSetupPose(skeleton);
        // Without animations the body still runs once, so the setup pose is drawn and bounded too.
        for (size_t a = 0; a < std::max<size_t>(animations, 1); ++a)
        {
            if (a < animations)
                spAnimationState_setAnimation(state, int(a % 3), data->animations[a], a % 2 == 0);
            // Added up, the steps reach 0.3, -0.4 and 1.5, so time also runs backwards and below
            // zero.
            for (float delta : {0.3f, -0.7f, 1.9f})
            {
                spAnimationState_update(state, delta);
                spAnimationState_apply(state, skeleton);
                // World transforms come from the pose just applied, and both the drawing and the
                // bounds below read them, so this order matters.
                spSkeleton_updateWorldTransform(skeleton);
                DrawSlots(skeleton, clipping);
                spSkeletonBounds_update(bounds, skeleton, true);
                spSkeletonBounds_containsPoint(bounds, 100, 0);
                spSkeletonBounds_intersectsSegment(bounds, 0, -50, 200, 50);
            }
        }
        // Empties the tracks so that the next skin's round does not start with this round's
        // animations.
        spAnimationState_clearTracks(state);
    }
    spSkeletonBounds_dispose(bounds);
    spSkeletonClipping_dispose(clipping);
    spAnimationState_dispose(state);
    spAnimationStateData_dispose(mixes);
    spSkeleton_dispose(skeleton);
}

// The skeleton data may refer to the atlas's regions, so the caller disposes of `atlas` only after
// this returns. A refused text gives null and is not exercised; the reader is released either way.
void ReadSkeleton(spAtlas* atlas, const char* text, size_t length)
{
    spSkeletonJson* json = spSkeletonJson_create(atlas);
    if (spSkeletonData* data = spSkeletonJson_readSkeletonDataLength(json, text, length))
    {
        Exercise(data);
        spSkeletonData_dispose(data);
    }
    spSkeletonJson_dispose(json);
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
} // namespace

void SkeletonFuzz_One(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const auto* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    spAtlas* own = spAtlas_create(kAtlas, int(sizeof kAtlas - 1), "", nullptr);
    if (!split)
    {
        // The length parameter is an int, hence the cap. This atlas is only parsed and released;
        // the skeleton below uses the built-in one.
        spAtlas_dispose(spAtlas_create(text, int(std::min<size_t>(size, INT32_MAX)), "", nullptr));
        ReadSkeleton(own, text, size);
        spAtlas_dispose(own);
        return;
    }
    // Only the first 0 byte splits. With 12 bytes and the 0 at index 5, the atlas gets 5 bytes and
    // the skeleton the 6 from index 6.
    const size_t atlasLength = size_t(split - data);
    spAtlas* atlas = spAtlas_create(text, int(atlasLength), "", nullptr);
    // A refused atlas is replaced by the built-in one, so the skeleton half is still read.
    ReadSkeleton(atlas ? atlas : own, text + atlasLength + 1, size - atlasLength - 1);
    spAtlas_dispose(atlas);
    spAtlas_dispose(own);
}

std::vector<std::vector<uint8_t>> SkeletonFuzz_Seeds(const std::string& sourceDir)
{
    const std::string folder = sourceDir + "/tests/fixtures/skeleton/";
    const std::vector<uint8_t> atlas = ReadFile(folder + "arm.atlas");
    const std::vector<uint8_t> skeleton = ReadFile(folder + "arm.json");
    std::vector<uint8_t> joined = atlas;
    joined.push_back(0);
    joined.insert(joined.end(), skeleton.begin(), skeleton.end());
    // The joined seed takes the splitting path of SkeletonFuzz_One, while the single texts are
    // meant for the path without a 0 byte.
    return {joined, skeleton, atlas};
}
