// The skeleton runtime's data, skeletons and world transforms; the readers are in
// SkeletonRuntime_Read.cpp, tracks in SkeletonRuntime_State.cpp, clipping and bounds in
// SkeletonRuntime_Clip.cpp.
#include "Files/Animation/SkeletonRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
constexpr float kDegrees = float(180.0 / std::numbers::pi);
constexpr float kRadians = float(std::numbers::pi / 180.0);
// One setting shared by every skeleton. It is read inside spSkeleton_updateWorldTransform, so a
// change shows only once a skeleton's transforms are computed again.
bool g_yDown = true;

// For lists that own their items. A list that merely refers to them, such as a skeleton's
// drawOrder, must not be passed, or the items would be deleted twice.
template <class T> void DisposeAll(std::vector<T*>& items)
{
    for (T* item : items)
        delete item;
    items.clear();
}
} // namespace

void spColor_setFromFloats(spColor* color, float r, float g, float b, float a)
{
    *color = {r, g, b, a};
}

void spColor_setFromColor(spColor* color, const spColor* other)
{
    *color = *other;
}

void spColor_clamp(spColor* color)
{
    color->r = std::clamp(color->r, 0.0f, 1.0f);
    color->g = std::clamp(color->g, 0.0f, 1.0f);
    color->b = std::clamp(color->b, 0.0f, 1.0f);
    color->a = std::clamp(color->a, 0.0f, 1.0f);
}

// ---- Atlas ----------------------------------------------------------------------------------

spAtlas* spAtlas_createEmpty()
{
    return new spAtlas;
}

void spAtlas_dispose(spAtlas* atlas)
{
    if (!atlas) return;
    // Textures are released while their pages still exist. A page whose rendererObject is still -1
    // never received a texture and is passed over.
    for (spAtlasPage* page : atlas->pages)
        if (page->rendererObject >= 0) _spAtlasPage_disposeTexture(page);
    DisposeAll(atlas->regions);
    DisposeAll(atlas->pages);
    delete atlas;
}

// Exact, case-sensitive search in list order, so the first of several regions with one name wins.
spAtlasRegion* spAtlas_findRegion(const spAtlas* atlas, const char* name)
{
    if (!atlas || !name) return nullptr;
    for (spAtlasRegion* region : atlas->regions)
        if (region->name == name) return region;
    return nullptr;
}

// The atlas owns the page from here on. No texture is made, and rendererObject stays at -1 until
// someone sets it.
spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name)
{
    auto* page = new spAtlasPage;
    page->name = name ? name : "";
    atlas->pages.push_back(page);
    return page;
}

// `page` is only referred to, not added to the atlas. The new region has zero size and texture
// coordinates covering the whole page until the caller fills them in.
spAtlasRegion* spAtlasRegion_create(spAtlas* atlas, spAtlasPage* page, const char* name)
{
    auto* region = new spAtlasRegion;
    region->name = name ? name : "";
    region->page = page;
    atlas->regions.push_back(region);
    return region;
}

// ---- Attachments ----------------------------------------------------------------------------

void spAttachment_dispose(spAttachment* attachment)
{
    // The virtual destructor of spAttachment lets this free any derived kind through the base
    // pointer.
    delete attachment;
}

// Must run again after a change to the position, rotation, scale, size or region, because
// spRegionAttachment_computeWorldVertices reads only the stored corners.
void spRegionAttachment_updateOffset(spRegionAttachment* region)
{
    // The rectangle is centred on the attachment's own position: a width of 40 with scaleX 2 runs
    // from -40 to 40.
    const float left = -region->width / 2 * region->scaleX, right = region->width / 2 * region->scaleX;
    const float top = -region->height / 2 * region->scaleY, bottom = region->height / 2 * region->scaleY;
    const float cosine = std::cos(region->rotation * kRadians), sine = std::sin(region->rotation * kRadians);
    const float corners[8] = {left, top, right, top, right, bottom, left, bottom};
    for (int i = 0; i < 8; i += 2)
    {
        // Rotation comes before the shift, so the region turns about its centre and not about the
        // bone. At 90 degrees the corner (-40, 10) becomes (-10, -40), and then x and y are added.
        region->offset[i] = corners[i] * cosine - corners[i + 1] * sine + region->x;
        region->offset[i + 1] = corners[i] * sine + corners[i + 1] * cosine + region->y;
    }
    if (const spAtlasRegion* place = region->rendererObject)
    {
        // Same corner order as `corners`, so each vertex keeps its matching texture coordinate.
        // Without a region the earlier coordinates stay.
        const float uvs[8] = {place->u,  place->v,  place->u2, place->v,
                              place->u2, place->v2, place->u,  place->v2};
        std::memcpy(region->uvs, uvs, sizeof uvs);
    }
}

spAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas)
{
    auto* loader = new spAttachmentLoader;
    loader->atlas = atlas;
    return loader;
}

void spAttachmentLoader_dispose(spAttachmentLoader* loader)
{
    delete loader;
}

// Returns a bare attachment owned by the caller: name, kind and region are set, but vertices, size
// and corners are not. `path` picks the atlas region, while `name` is what skins are searched by.
spAttachment* spAttachmentLoader_createAttachment(spAttachmentLoader* loader, spAttachmentType type,
                                                  const char* name, const char* path)
{
    loader->error.clear();
    spAttachment* made = nullptr;
    spAtlasRegion* region = nullptr;
    if (type == SP_ATTACHMENT_REGION || type == SP_ATTACHMENT_MESH)
    {
        // Looked up before anything is allocated, so a missing region returns without leaving a
        // half-made attachment behind.
        region = spAtlas_findRegion(loader->atlas, path);
        if (!region)
        {
            loader->error = std::string("no region \"") + (path ? path : "") + "\" in the atlas";
            return nullptr;
        }
    }
    switch (type)
    {
    case SP_ATTACHMENT_REGION:
    {
        auto* attachment = new spRegionAttachment;
        attachment->rendererObject = region;
        made = attachment;
        break;
    }
    case SP_ATTACHMENT_MESH:
    {
        auto* attachment = new spMeshAttachment;
        attachment->rendererObject = region;
        made = attachment;
        break;
    }
    case SP_ATTACHMENT_BOUNDING_BOX:
        made = new spBoundingBoxAttachment;
        break;
    case SP_ATTACHMENT_CLIPPING:
        made = new spClippingAttachment;
        break;
    default:
        loader->error = "unknown attachment kind";
        return nullptr;
    }
    made->name = name ? name : "";
    made->type = type;
    return made;
}

// ---- Skeleton data --------------------------------------------------------------------------

spAttachment* spSkin_getAttachment(const spSkin* skin, int slotIndex, const char* name)
{
    // Accepting a null skin lets spSkeleton_getAttachment pass a skeleton's skin without checking
    // whether one was set.
    if (!skin || !name) return nullptr;
    // Slot and name must both match, so different slots may use the same attachment name. Every
    // entry needs an attachment, since its name is read unchecked.
    for (const spSkinEntry& entry : skin->entries)
        if (entry.slotIndex == slotIndex && entry.attachment->name == name) return entry.attachment;
    return nullptr;
}

spAnimation* spSkeletonData_findAnimation(const spSkeletonData* data, const char* name)
{
    if (!data || !name) return nullptr;
    for (spAnimation* animation : data->animations)
        if (animation->name == name) return animation;
    return nullptr;
}

spSkin* spSkeletonData_findSkin(const spSkeletonData* data, const char* name)
{
    if (!data || !name) return nullptr;
    for (spSkin* skin : data->skins)
        if (skin->name == name) return skin;
    return nullptr;
}

void spSkeletonData_dispose(spSkeletonData* data)
{
    if (!data) return;
    // Attachments are reachable only through the skin entries, so they go before the skins. An
    // attachment must sit in just one entry, or it would be freed twice. defaultSkin is not
    // deleted separately because it is one of `skins`.
    for (spSkin* skin : data->skins)
        for (spSkinEntry& entry : skin->entries)
            spAttachment_dispose(entry.attachment);
    DisposeAll(data->skins);
    DisposeAll(data->bones);
    DisposeAll(data->slots);
    DisposeAll(data->events);
    DisposeAll(data->animations);
    delete data;
}

spSkeletonJson* spSkeletonJson_create(spAtlas* atlas)
{
    auto* json = new spSkeletonJson;
    json->loader = spAtlasAttachmentLoader_create(atlas);
    return json;
}

// Frees the reader and its loader but not the atlas, which the loader merely refers to.
void spSkeletonJson_dispose(spSkeletonJson* json)
{
    if (!json) return;
    spAttachmentLoader_dispose(json->loader);
    delete json;
}

// ---- Skeleton -------------------------------------------------------------------------------

void spBone_setYDown(bool yDown)
{
    g_yDown = yDown;
}

bool spBone_isYDown()
{
    return g_yDown;
}

float spBone_getWorldRotationX(const spBone* bone)
{
    // (a, c) is the direction the bone's x axis takes in the world: a = 0 and c = 1 give 90
    // degrees. The result lies between -180 and 180.
    return std::atan2(bone->c, bone->a) * kDegrees;
}

float spBone_getWorldRotationY(const spBone* bone)
{
    return std::atan2(bone->d, bone->b) * kDegrees;
}

float spBone_getWorldScaleX(const spBone* bone)
{
    // The length of the transformed x axis, so it is never negative: a = -2 and c = 0 give 2, and
    // mirroring does not show.
    return std::sqrt(bone->a * bone->a + bone->c * bone->c);
}

float spBone_getWorldScaleY(const spBone* bone)
{
    return std::sqrt(bone->b * bone->b + bone->d * bone->d);
}

// Builds one bone and one slot per data entry, in the same order, so an index in the data also
// works in the skeleton. `data` is kept by pointer and must outlive the result.
spSkeleton* spSkeleton_create(spSkeletonData* data)
{
    auto* skeleton = new spSkeleton;
    skeleton->data = data;
    for (spBoneData* boneData : data->bones)
    {
        auto* bone = new spBone;
        bone->data = boneData;
        bone->skeleton = skeleton;
        // Relies on parents coming before children and on each index matching its place in the
        // list; otherwise this would read a bone that has not been added yet.
        bone->parent = boneData->parent ? skeleton->bones[size_t(boneData->parent->index)] : nullptr;
        skeleton->bones.push_back(bone);
    }
    for (spSlotData* slotData : data->slots)
    {
        auto* slot = new spSlot;
        slot->data = slotData;
        slot->bone = skeleton->bones[size_t(slotData->boneData->index)];
        skeleton->slots.push_back(slot);
    }
    skeleton->drawOrder = skeleton->slots;
    // No skin is set yet, so setup attachments come from the default skin. World transforms are
    // not computed here; spSkeleton_updateWorldTransform has to run before they are used.
    spSkeleton_setToSetupPose(skeleton);
    return skeleton;
}

void spSkeleton_dispose(spSkeleton* skeleton)
{
    if (!skeleton) return;
    // drawOrder holds the same slot pointers as `slots`, so it is left to vanish with the
    // skeleton.
    DisposeAll(skeleton->bones);
    DisposeAll(skeleton->slots);
    delete skeleton;
}

void spSkeleton_setToSetupPose(spSkeleton* skeleton)
{
    spSkeleton_setBonesToSetupPose(skeleton);
    spSkeleton_setSlotsToSetupPose(skeleton);
}

// Resets the local pose only; world positions keep their old values until the next
// spSkeleton_updateWorldTransform.
void spSkeleton_setBonesToSetupPose(spSkeleton* skeleton)
{
    for (spBone* bone : skeleton->bones)
    {
        const spBoneData* data = bone->data;
        bone->x = data->x;
        bone->y = data->y;
        bone->rotation = data->rotation;
        bone->scaleX = data->scaleX;
        bone->scaleY = data->scaleY;
    }
}

// Also restores the draw order. Attachments are looked up through the skin in force at the time,
// so a new skin has to be set before this call to take effect here.
void spSkeleton_setSlotsToSetupPose(spSkeleton* skeleton)
{
    skeleton->drawOrder = skeleton->slots;
    for (spSlot* slot : skeleton->slots)
    {
        slot->color = slot->data->color;
        slot->darkColor = slot->data->darkColor;
        slot->attachment =
            spSkeleton_getAttachment(skeleton, slot->data->index, slot->data->attachmentName.c_str());
    }
}

void spSkeleton_setSkin(spSkeleton* skeleton, spSkin* skin)
{
    // Slots keep the attachments they already show. Calling spSkeleton_setSlotsToSetupPose
    // afterwards picks up those of the new skin.
    skeleton->skin = skin;
}

int spSkeleton_setSkinByName(spSkeleton* skeleton, const char* name)
{
    spSkin* skin = spSkeletonData_findSkin(skeleton->data, name);
    if (!skin) return 0;
    spSkeleton_setSkin(skeleton, skin);
    return 1;
}

spBone* spSkeleton_findBone(const spSkeleton* skeleton, const char* name)
{
    if (!name) return nullptr;
    for (spBone* bone : skeleton->bones)
        if (bone->data->name == name) return bone;
    return nullptr;
}

spSlot* spSkeleton_findSlot(const spSkeleton* skeleton, const char* name)
{
    const int index = spSkeleton_findSlotIndex(skeleton, name);
    return index < 0 ? nullptr : skeleton->slots[size_t(index)];
}

int spSkeleton_findSlotIndex(const spSkeleton* skeleton, const char* name)
{
    if (!name) return -1;
    for (size_t i = 0; i < skeleton->slots.size(); ++i)
        if (skeleton->slots[i]->data->name == name) return int(i);
    return -1;
}

spAttachment* spSkeleton_getAttachment(const spSkeleton* skeleton, int slotIndex, const char* name)
{
    // An empty name means a slot with no attachment, as in a slot's setup data, and ends the
    // search before either skin is tried.
    if (!name || !*name) return nullptr;
    if (spAttachment* found = spSkin_getAttachment(skeleton->skin, slotIndex, name)) return found;
    return spSkin_getAttachment(skeleton->data->defaultSkin, slotIndex, name);
}

// Turns each bone's local pose into a world matrix and position in a single pass. That works only
// because parents stand before children, so a parent is already up to date when its child reads
// it. Run it after any change to the local pose or to the skeleton's place or scale.
void spSkeleton_updateWorldTransform(spSkeleton* skeleton)
{
    for (spBone* bone : skeleton->bones)
    {
        const float radians = bone->rotation * kRadians;
        const float cosine = std::cos(radians), sine = std::sin(radians);
        // Rotation combined with scale: la and lc are the x axis, lb and ld the y axis. At 90
        // degrees with scaleX 2, la is about 0 and lc is 2.
        const float la = cosine * bone->scaleX, lb = -sine * bone->scaleY;
        const float lc = sine * bone->scaleX, ld = cosine * bone->scaleY;
        bone->appliedRotation = bone->rotation;
        if (const spBone* parent = bone->parent)
        {
            // Parent matrix times local matrix. The bone's x and y are measured along the parent's
            // axes, so under a parent turned by 90 degrees an offset of x = 10 moves the child 10
            // along world y.
            bone->a = parent->a * la + parent->b * lc;
            bone->b = parent->a * lb + parent->b * ld;
            bone->c = parent->c * la + parent->d * lc;
            bone->d = parent->c * lb + parent->d * ld;
            bone->worldX = parent->a * bone->x + parent->b * bone->y + parent->worldX;
            bone->worldY = parent->c * bone->x + parent->d * bone->y + parent->worldY;
            // Children skip the step below, since the skeleton's place and mirroring already reach
            // them through the parent; applying it again would count it twice.
            continue;
        }
        // The root carries the skeleton's place and mirroring; a y-up pose mirrors vertically.
        const float sx = skeleton->scaleX, sy = skeleton->scaleY * (g_yDown ? 1.0f : -1.0f);
        // sx scales the world x row and sy the world y row. In a y-up pose with scaleY 1, sy is
        // -1, so a root at y = 10 in a skeleton at 100 ends up at 90.
        bone->a = sx * la;
        bone->b = sx * lb;
        bone->c = sy * lc;
        bone->d = sy * ld;
        bone->worldX = skeleton->x + sx * bone->x;
        bone->worldY = skeleton->y + sy * bone->y;
    }
}

void spSlot_setAttachment(spSlot* slot, spAttachment* attachment)
{
    slot->attachment = attachment;
}

// Writes two floats per corner and leaves the rest of each stride alone, so other vertex data can
// sit between them. `out` needs room for offset + 3 * stride + 2 floats.
void spRegionAttachment_computeWorldVertices(const spRegionAttachment* region, const spBone* bone, float* out,
                                             int offset, int stride)
{
    for (int i = 0; i < 4; ++i)
    {
        const float x = region->offset[2 * i], y = region->offset[2 * i + 1];
        float* vertex = out + offset + i * stride;
        vertex[0] = x * bone->a + y * bone->b + bone->worldX;
        vertex[1] = x * bone->c + y * bone->d + bone->worldY;
    }
}

void spVertexAttachment_computeWorldVertices(const spVertexAttachment* attachment, const spSlot* slot,
                                             int start, int count, float* out, int offset, int stride)
{
    const spBone* bone = slot->bone;
    // Cuts the range to the stored vertices, so fewer may be written than asked for, and the
    // caller is not told.
    const int end = std::min(start + count, int(attachment->vertices.size()));
    // Needs a full x, y pair each time: start 2 and count 5 over 8 floats give end 7, so the pairs
    // at 2 and 4 are written and the odd float is dropped. `n` counts from zero, so output begins
    // at `offset` whatever `start` is.
    for (int i = std::max(start, 0), n = 0; i + 1 < end; i += 2, ++n)
    {
        const float x = attachment->vertices[size_t(i)], y = attachment->vertices[size_t(i) + 1];
        float* vertex = out + offset + n * stride;
        vertex[0] = x * bone->a + y * bone->b + bone->worldX;
        vertex[1] = x * bone->c + y * bone->d + bone->worldY;
    }
}
