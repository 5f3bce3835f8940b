// Skeleton sprites: name lists, drawing a posed skeleton through the vertex batch (blend modes,
// colours, tint, clipping), the bounding-box outlines, and the slots at a point.
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonRuntime.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Shader.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Option/Option_Main.h"
#include "Files/Shader/Shader.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

// Draws a skeleton sprite by posing a skeleton state and turning its slots into triangle lists for
// the vertex batch. The drawing methods borrow the instance's state, make a temporary one or copy
// one, then pick animation and skin, pose it, and pass the skeleton to DrawSkeleton, or its bounds
// to DrawCollisionBounds. DrawSkeleton walks the slots in draw order and takes each one's geometry
// from a scratch array shared by all skeleton sprites, so a slot must be submitted before the next
// one's vertices are computed. The tint globals outlast a draw, so an unchanged shader and tint
// are not sent again. The point tests compute world vertices into buffers of their own and leave
// the scratch array alone.
bool g_SpinePerSlotBlendmodes = false;
float* g_spineTransVerts = nullptr;
int32_t g_numSpineTransVerts = 0;
// The user shader the drawing last saw, its tint uniform's handle and the tint last sent to it.
Shader* g_SpineCurrUserShader = nullptr;
// Below zero means there is no tint uniform to set, and DrawSkeleton then skips the tint step.
int32_t g_SpineTintBlackUniform = -1;
float g_SpineTintBlackCol[4] = {};

namespace
{
// The renderer's blend constants the table uses.
constexpr int32_t kBlendOne = 2, kBlendInvSrcColour = 4, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6,
                  kBlendDestColour = 9;

// Source and destination factors of a slot's blend mode for a premultiplied or straight-alpha
// sprite.
void ConvertSpineBlend(int32_t mode, bool premultiplied, int32_t& source, int32_t& destination)
{
    // Modes 0 and 1 depend on the alpha kind: mode 0 gives factors 2 and 6 for a premultiplied
    // sprite, 5 and 6 for a straight one. Modes 2 and 3 use the same pair for both, and an
    // unlisted mode gets the straight-alpha pair of mode 0.
    switch (mode)
    {
    case 0:
        source = premultiplied ? kBlendOne : kBlendSrcAlpha;
        destination = kBlendInvSrcAlpha;
        return;
    case 1:
        source = premultiplied ? kBlendOne : kBlendSrcAlpha;
        destination = kBlendOne;
        return;
    case 2:
        source = kBlendDestColour;
        destination = kBlendInvSrcAlpha;
        return;
    case 3:
        source = kBlendOne;
        destination = kBlendInvSrcColour;
        return;
    default:
        source = kBlendSrcAlpha;
        destination = kBlendInvSrcAlpha;
    }
}

// The scratch array with room for at least `count` vertices.
float* GetSpineTransVerts(int32_t count)
{
    // The array still holds the last caller's vertices; each caller overwrites it from the start.
    if (count <= g_numSpineTransVerts) return g_spineTransVerts;
    // At least 16 vertices: the block is whole 128-byte lines.
    int32_t room = 16;
    // For 40 vertices the room goes 16, 32, 64, which makes 64 * 2 * 4 = 512 bytes. Doubling from
    // 16 keeps the size a multiple of 128, which aligned_alloc needs for this alignment.
    while (room < count)
        room *= 2;
    // The old contents are not carried over, so a pointer from an earlier call must not be used
    // after a call that may grow the array.
    std::free(g_spineTransVerts);
    g_spineTransVerts = static_cast<float*>(std::aligned_alloc(128, size_t(room) * 2 * sizeof(float)));
    g_numSpineTransVerts = room;
    return g_spineTransVerts;
}

// Cuts off the fraction and keeps the low eight bits, so 127.5 becomes 127. Values are wrapped,
// not clamped: 256 becomes 0. Going through int64_t keeps the conversion defined for values a
// uint8_t can't hold.
uint8_t Channel(float value)
{
    return uint8_t(int64_t(value) & 0xFF);
}

// One request of a triangle list: a vertex per index.
void Submit(Texture* texture, const float* vertices, const float* uvs, const unsigned short* indices,
            int32_t count, uint32_t colour)
{
    // Clipping can leave no triangles at all, so a count of zero is a normal case here.
    if (count <= 0) return;
    auto* out = static_cast<SVertex*>(
        Graphics::AllocVerts(ePrim_TriangleList, texture, kVertexFormatTextured, count));
    if (!out) return;
    for (int32_t i = 0; i < count; ++i)
    {
        // Positions and texture coordinates are parallel arrays of pairs, so one offset serves
        // both: index 3 reads floats 6 and 7 of each.
        const size_t at = size_t(indices[i]) * 2;
        out[i] = SVertex{vertices[at], vertices[at + 1], GR_Depth, colour, uvs[at], uvs[at + 1]};
    }
}

// The world vertices of the region or mesh on the slot into the scratch array; its texture
// coordinates, triangle list and texture. False for other kinds.
struct Geometry
{
    // Points into the shared scratch array, so it holds good only until the next GeometryOf call.
    const float* vertices = nullptr;
    // Counts floats, not vertices: a region's four corners give 8.
    int32_t floats = 0;
    const float* uvs = nullptr;
    const unsigned short* indices = nullptr;
    // The number of indices, three per triangle.
    int32_t count = 0;
    const spAtlasRegion* region = nullptr;
    // The attachment's own colour, pointed to and not copied; DrawSkeleton multiplies it with the
    // skeleton's and the slot's colours.
    const spColor* colour = nullptr;
};

// The slot must have an attachment, as its type is read without a null check; DrawSkeleton skips
// empty slots first. When the result is false, `out` is left as it was.
bool GeometryOf(const spSlot* slot, Geometry& out)
{
    // Two triangles that share the diagonal from corner 0 to corner 2, for corners listed in order
    // around the quad.
    static const unsigned short kQuad[6] = {0, 1, 2, 2, 3, 0};
    const spAttachment* attachment = slot->attachment;
    if (attachment->type == SP_ATTACHMENT_REGION)
    {
        const auto* region = static_cast<const spRegionAttachment*>(attachment);
        float* world = GetSpineTransVerts(4);
        spRegionAttachment_computeWorldVertices(region, slot->bone, world, 0, 2);
        out = {world, 8, region->uvs, kQuad, 6, region->rendererObject, &region->color};
        return true;
    }
    if (attachment->type == SP_ATTACHMENT_MESH)
    {
        const auto* mesh = static_cast<const spMeshAttachment*>(attachment);
        // worldVerticesLength counts floats, so it is halved for a room given in vertices: 24
        // floats need room for 12.
        float* world = GetSpineTransVerts(mesh->worldVerticesLength / 2);
        spVertexAttachment_computeWorldVertices(mesh, slot, 0, mesh->worldVerticesLength, world, 0, 2);
        out = {world,
               mesh->worldVerticesLength,
               mesh->uvs.data(),
               mesh->triangles.data(),
               int32_t(mesh->triangles.size()),
               mesh->rendererObject,
               &mesh->color};
        return true;
    }
    return false;
}

// Whether the point lies strictly on one side of every edge of the closed outline through the
// `count` vertices `corners`: the polygon holds it whichever way it winds (a mirrored pose flips it).
bool InsideEdges(const float* vertices, const int* corners, int count, float px, float py)
{
    // The sign of each edge's cross product tells the point's side. For the square (0,0), (10,0),
    // (10,10), (0,10) and the point (5,5), all four come to -50, so `below` is 4 and the point is
    // inside. For (5,0) the first edge gives 0, which counts for neither side, so a point on an
    // edge is outside.
    int below = 0, above = 0;
    for (int i = 0; i < count; ++i)
    {
        const float* start = vertices + 2 * corners[i];
        // The modulo closes the outline by joining the last corner to the first.
        const float* end = vertices + 2 * corners[(i + 1) % count];
        const float side = (end[1] - start[1]) * (px - start[0]) - (end[0] - start[0]) * (py - start[1]);
        below += side < 0;
        above += side > 0;
    }
    return below == count || above == count;
}

void AppendText(CDS_List* list, const std::string& text)
{
    OwnedValue value(text.c_str());
    list->Add(&value.v);
}

// The list handle is looked up once, and `name` picks the text out of each item. Names go after
// whatever the list already holds.
template <typename Items, typename Name> void AppendNames(int32_t handle, const Items& items, Name name)
{
    CDS_List* list = DS_Handles::Lookup(thelists, listnumb, handle);
    if (!list) return;
    for (const auto* item : items)
        AppendText(list, name(item));
}

// A line of the bounds outline: the renderer's line, or with a user shader a line list on the
// solid white texture in the draw colour.
void DrawCollisionLine(float x1, float y1, float x2, float y2)
{
    if (!g_ActiveUserShader)
    {
        GR_Draw_Line(x1, y1, x2, y2);
        return;
    }
    // With a user shader active, no line is drawn until the white texture exists.
    if (!g_SolidWhiteTexturePtr) return;
    auto* v = static_cast<SVertex*>(
        Graphics::AllocVerts(ePrim_LineList, g_SolidWhiteTexturePtr, kVertexFormatTextured, 2));
    if (!v) return;
    // Both ends can use texture coordinate 0,0 because the texture is one solid colour; the vertex
    // colour alone decides the line's.
    v[0] = SVertex{x1, y1, GR_Depth, uint32_t(Draw_Color), 0, 0};
    v[1] = SVertex{x2, y2, GR_Depth, uint32_t(Draw_Color), 0, 0};
}

// A state of its own for a draw: the instance's, or a temporary one made from the data.
struct StateFor
{
    // Owns the state only when it was made here. A borrowed state stays with its instance, while a
    // temporary one is freed when the StateFor leaves the caller's scope, so it lasts through the
    // drawing.
    std::unique_ptr<CSkeletonInstance> temporary;
    CSkeletonInstance* state = nullptr;
    StateFor(const CSkeletonSprite* sprite, CSkeletonInstance* own)
    {
        state = own;
        if (state) return;
        temporary = std::make_unique<CSkeletonInstance>(sprite);
        state = temporary.get();
    }
};
} // namespace

// ---- Lists ----------------------------------------------------------------------------------

void CSkeletonSprite::GetAnimationList(int32_t list) const
{
    // These lists come from the sprite's shared data, so an instance's current animation, skin or
    // attachments don't affect them.
    if (m_data) AppendNames(list, m_data->animations, [](const spAnimation* a) { return a->name; });
}

void CSkeletonSprite::GetSkinList(int32_t list) const
{
    if (m_data) AppendNames(list, m_data->skins, [](const spSkin* s) { return s->name; });
}

void CSkeletonSprite::GetBoneList(int32_t list) const
{
    if (m_data) AppendNames(list, m_data->bones, [](const spBoneData* b) { return b->name; });
}

void CSkeletonSprite::GetSlotList(int32_t list) const
{
    if (m_data) AppendNames(list, m_data->slots, [](const spSlotData* s) { return s->name; });
}

void CSkeletonSprite::GetSlotData(int32_t handle) const
{
    CDS_List* list = DS_Handles::Lookup(thelists, listnumb, handle);
    if (!list || !m_data) return;
    for (const spSlotData* slot : m_data->slots)
    {
        const char* attachment = slot->attachmentName.empty() ? "(none)" : slot->attachmentName.c_str();
        // Each of the three entries is a key followed by a number and a text; the texts carry the
        // values here.
        const int32_t map = CreateDsMap(3, "name", 0.0, slot->name.c_str(), "bone", 0.0,
                                        slot->boneData->name.c_str(), "attachment", 0.0, attachment);
        // The list receives the map's handle as a number. Nothing else here keeps that handle, so
        // the list is the caller's way to reach the map.
        OwnedValue value{double(map)};
        list->Add(&value.v);
    }
}

// ---- Drawing --------------------------------------------------------------------------------

void CSkeletonSprite::Draw(float frame, float x, float y, float xscale, float yscale, float angle,
                           uint32_t colour, float alpha)
{
    // The drawing instance's state, when it is a state of this sprite (a Draw event may draw other
    // skeleton sprites too).
    CInstance* instance = ms_drawInstance;
    // The sprite the instance currently shows, or null without a drawing instance, without data or
    // without such a sprite.
    const CSprite* own = instance && HasData() ? Sprite_Data(instance->m_SpriteIndex) : nullptr;
    CSkeletonInstance* state = own && own->m_skeleton.get() == this ? instance->SkeletonAnimation() : nullptr;
    if (!state)
    {
        // If an instance showing sprite A draws skeleton sprite B in its Draw event, B comes here.
        // Passing no instance makes the named form use a temporary state, so A's state is not
        // disturbed.
        Draw(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
        return;
    }
    state->SetAnimationTransform(frame, x, y, xscale, yscale, angle, instance, nullptr);
    DrawSkeleton(state->Skeleton(), colour, alpha);
    if (state->m_drawCollision) DrawCollisionBounds(state->Bounds());
}

void CSkeletonSprite::Draw(const char* animation, const char* skin, float frame, float x, float y,
                           float xscale, float yscale, float angle, uint32_t colour, float alpha,
                           CInstance* instance)
{
    if (!HasData()) return;
    // When the instance has a state, the switch of animation or skin and the new pose stay on it
    // after the draw.
    StateFor use(this, instance ? instance->SkeletonAnimation() : nullptr);
    // A name that is already current is not selected again. The null test comes first because
    // strcmp can't take null, and a null name goes to the select call each time.
    if (!animation || std::strcmp(animation, use.state->GetAnimation(0)) != 0)
        use.state->SelectAnimation(animation);
    if (!skin || std::strcmp(skin, use.state->GetSkin()) != 0) use.state->SelectSkin(skin);
    use.state->SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    DrawSkeleton(use.state->Skeleton(), colour, alpha);
}

void CSkeletonSprite::DrawTime(const char* animation, const char* skin, float time, float x, float y,
                               float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    if (!HasData()) return;
    // A local state, so a draw at a given time leaves every instance's pose alone.
    CSkeletonInstance state(this);
    state.SelectAnimation(animation);
    state.SelectSkin(skin);
    state.SetAnimationTransformTime(time, x, y, xscale, yscale, angle);
    DrawSkeleton(state.Skeleton(), colour, alpha);
}

void CSkeletonSprite::DrawFrame(const CSkeletonInstance* original, const char* animation, const char* skin,
                                float frame, float x, float y, float xscale, float yscale, float angle,
                                uint32_t colour, float alpha)
{
    if (!HasData() || !original || !original->Skeleton()) return;
    // Works on a copy because the animation, skin and pose set below must not show up in the
    // caller's state.
    CSkeletonInstance copy(original);
    copy.SelectAnimation(animation);
    copy.SelectSkin(skin);
    copy.SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    // Has to come after the skin and the pose, which can change attachments themselves; this way
    // the original's attachments win. A slot that is empty in the original is emptied in the copy
    // by passing null.
    for (const spSlot* slot : original->Skeleton()->slots)
        copy.SetAttachment(slot->data->name.c_str(),
                           slot->attachment ? slot->attachment->name.c_str() : nullptr, true);
    DrawSkeleton(copy.Skeleton(), colour, alpha);
}

void CSkeletonSprite::DrawCollision(const char* animation, float frame, float x, float y, float xscale,
                                    float yscale, float angle, uint32_t, const CSprite* sprite)
{
    if (!HasData()) return;
    CSkeletonInstance state(this);
    state.SelectAnimation(animation);
    state.SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr, sprite);
    // Just the bounds are drawn; the skeleton's own images are not.
    DrawCollisionBounds(state.Bounds());
}

void CSkeletonSprite::DrawSkeleton(spSkeleton* skeleton, uint32_t colour, float alpha)
{
    if (!skeleton) return;
    spBone_setYDown(true);
    uint32_t savedBlend[4] = {};
    constexpr eRenderState kBlendStates[4] = {eRS_SrcBlend, eRS_DestBlend, eRS_SrcBlendAlpha,
                                              eRS_DestBlendAlpha};
    // Blending is device state that outlives this call, so the colour and alpha factors are read
    // before the loop changes them and put back at the end. With the flag off, neither step runs
    // and the caller's blending applies to each slot.
    if (g_SpinePerSlotBlendmodes)
        for (int i = 0; i < 4; ++i)
            savedBlend[i] = g_States.GetRenderState(kBlendStates[i]);
    // Forces a send after a shader change. The remembered tint went to the previous shader, so
    // finding it equal says nothing about what the new one holds.
    bool sendTint = false;
    if (g_ActiveUserShader != g_SpineCurrUserShader)
    {
        g_SpineCurrUserShader = g_ActiveUserShader;
        g_SpineTintBlackUniform = g_SpineCurrUserShader ? Shader_Get_Uniform_Handle(g_SpineCurrUserShader,
                                                                                    "vt_SpineTintBlackColour")
                                                        : -1;
        sendTint = true;
    }
    // Red is the low byte: 0x0080FF gives r 255, g 128, b 0. These stay on a 0-255 scale because
    // the attachment, skeleton and slot colours multiplied in later are factors.
    const float r = float(colour & 0xFF), g = float((colour >> 8) & 0xFF), b = float((colour >> 16) & 0xFF);
    const float a = alpha * 255.0f;
    for (spSlot* slot : skeleton->drawOrder)
    {
        const spAttachment* attachment = slot->attachment;
        if (!attachment) continue;
        if (g_SpinePerSlotBlendmodes)
        {
            int32_t source = 0, destination = 0;
            ConvertSpineBlend(slot->data->blendMode, m_premultiplied, source, destination);
            GR_D3D_Set_Blend_Ext(source, destination);
        }
        if (g_ActiveUserShader && g_SpineTintBlackUniform >= 0)
        {
            // A slot without a dark colour sends black, so it doesn't inherit the tint of the slot
            // before it.
            const spColor dark = slot->data->hasDarkColor ? slot->darkColor : spColor{0, 0, 0, 1};
            // The draw colour is brought back to 0-1 here: a dark red of 0.5 with r at 128 gives
            // about 0.25. The fourth value is the draw's alpha, not the dark colour's.
            const float tint[4] = {dark.r * r / 255.0f, dark.g * g / 255.0f, dark.b * b / 255.0f, alpha};
            if (sendTint || std::memcmp(tint, g_SpineTintBlackCol, sizeof tint) != 0)
            {
                // Vertices already in the batch belong to slots with the old tint, so they must be
                // drawn before the uniform changes. Slots that share a tint skip this and can stay
                // in one batch.
                Graphics::Flush();
                std::memcpy(g_SpineTintBlackCol, tint, sizeof tint);
                Shader_Set_Uniform_F(g_SpineTintBlackUniform, 4, tint[0], tint[1], tint[2], tint[3]);
                sendTint = false;
            }
        }
        if (attachment->type == SP_ATTACHMENT_CLIPPING)
        {
            // Made at the first clipping attachment and kept for later draws until the sprite's
            // destructor disposes it. For a sprite that never clips it stays null, hence the null
            // tests below.
            if (!m_clipper) m_clipper = spSkeletonClipping_create();
            spSkeletonClipping_clipStart(m_clipper, slot,
                                         static_cast<spClippingAttachment*>(slot->attachment));
            // A clipping attachment has nothing to draw itself; it takes effect on the slots after
            // it.
            continue;
        }
        Geometry geometry;
        if (GeometryOf(slot, geometry))
        {
            const spColor& own = *geometry.colour;
            // Packs alpha, blue, green, red from the top byte down. With r at 255, a slot red of
            // 0.5 and the other factors 1, red is 127.5 and is stored as 127. The casts come
            // before the shifts because a uint8_t would widen to a signed int, which alpha shifted
            // by 24 could overflow.
            const uint32_t packed = Channel(own.r * r * skeleton->color.r * slot->color.r) |
                                    uint32_t(Channel(own.g * g * skeleton->color.g * slot->color.g)) << 8 |
                                    uint32_t(Channel(own.b * b * skeleton->color.b * slot->color.b)) << 16 |
                                    uint32_t(Channel(own.a * a * skeleton->color.a * slot->color.a)) << 24;
            Texture* texture = geometry.region && geometry.region->page
                                   ? GR_Texture_Get_Surface(geometry.region->page->rendererObject)
                                   : nullptr;
            if (texture)
            {
                if (m_clipper && spSkeletonClipping_isClipping(m_clipper))
                {
                    // The result goes into the clipper's own arrays, with new vertices, texture
                    // coordinates and indices. All three must be taken from there, since the
                    // clipped indices don't fit the original vertices.
                    spSkeletonClipping_clipTriangles(m_clipper, geometry.vertices, geometry.floats,
                                                     geometry.indices, geometry.count, geometry.uvs, 2);
                    Submit(texture, m_clipper->clippedVertices.data(), m_clipper->clippedUVs.data(),
                           m_clipper->clippedTriangles.data(), int32_t(m_clipper->clippedTriangles.size()),
                           packed);
                }
                else
                    Submit(texture, geometry.vertices, geometry.uvs, geometry.indices, geometry.count,
                           packed);
            }
        }
        // Ends the clipping if this slot is the one named as its last. Doing so after the submit
        // means the last slot is still clipped.
        if (m_clipper) spSkeletonClipping_clipEnd(m_clipper, slot);
    }
    // Ends any clipping whose last slot was not reached. The clipper belongs to the sprite, so it
    // would otherwise carry over into the next skeleton drawn with it.
    if (m_clipper) spSkeletonClipping_clipEnd2(m_clipper);
    if (g_SpinePerSlotBlendmodes)
        for (int i = 0; i < 4; ++i)
            g_States.SetRenderState(kBlendStates[i], savedBlend[i]);
}

void CSkeletonSprite::DrawCollisionBounds(const spSkeletonBounds* bounds)
{
    if (!bounds) return;
    const float left = bounds->minX, top = bounds->minY, right = bounds->maxX, bottom = bounds->maxY;
    DrawCollisionLine(left, top, left, bottom);
    DrawCollisionLine(left, bottom, right, bottom);
    DrawCollisionLine(right, bottom, right, top);
    DrawCollisionLine(right, top, left, top);
    // Goes by the bounds' own count, not the vector's size, so entries past that count are not
    // drawn.
    for (int32_t p = 0; p < bounds->count; ++p)
    {
        const std::vector<float>& polygon = bounds->polygons[size_t(p)];
        const size_t n = polygon.size() / 2;
        for (size_t i = 0; i < n; ++i)
        {
            const size_t next = (i + 1) % n;
            DrawCollisionLine(polygon[2 * i], polygon[2 * i + 1], polygon[2 * next], polygon[2 * next + 1]);
        }
    }
}

// ---- Slots at a point -----------------------------------------------------------------------

void CSkeletonSprite::GetSlotsAtWorldPos(CInstance* instance, const char* animation, const char* skin,
                                         float frame, float x, float y, float xscale, float yscale,
                                         float angle, float px, float py, int32_t handle)
{
    CDS_List* list = DS_Handles::Lookup(thelists, listnumb, handle);
    if (!list) return;
    // Cleared before the data check, so a sprite without data gives an empty list instead of
    // leaving earlier names in it.
    list->Clear();
    if (!HasData()) return;
    CSkeletonInstance* own = instance ? instance->SkeletonAnimation() : nullptr;
    StateFor use(this, own);
    // On the instance's own state a null name keeps the current animation or skin, while a
    // temporary state has none to keep and is given the null. Selections and the pose stay on the
    // instance afterwards.
    if (own)
    {
        if (animation) own->SelectAnimation(animation);
        if (skin) own->SelectSkin(skin);
    }
    else
    {
        use.state->SelectAnimation(animation);
        use.state->SelectSkin(skin);
    }
    use.state->SetAnimationTransform(frame, x, y, xscale, yscale, angle, instance, nullptr);
    std::vector<const spSlot*> hits;
    for (const spSlot* slot : use.state->Skeleton()->drawOrder)
    {
        if (!slot->attachment) continue;
        // Each test first checks the attachment's type, so at most one of the three can hold for a
        // slot.
        if (PointInRegion(slot, px, py) || PointInMesh(slot, px, py) || PointInBoundingBox(slot, px, py))
            hits.push_back(slot);
    }
    // Draw order runs from back to front, so the hits are read backwards: body, arm, hat drawn in
    // that order are listed as hat, arm, body.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        AppendText(list, (*it)->data->name);
}

bool CSkeletonSprite::PointInRegion(const spSlot* slot, float x, float y)
{
    if (!slot->attachment || slot->attachment->type != SP_ATTACHMENT_REGION) return false;
    // Four corners of two floats each, in a local buffer, so a point test never disturbs vertices
    // held in the scratch array.
    float world[8];
    spRegionAttachment_computeWorldVertices(static_cast<const spRegionAttachment*>(slot->attachment),
                                            slot->bone, world, 0, 2);
    static const int kCorners[4] = {0, 1, 2, 3};
    return InsideEdges(world, kCorners, 4, x, y);
}

bool CSkeletonSprite::PointInMesh(const spSlot* slot, float x, float y)
{
    if (!slot->attachment || slot->attachment->type != SP_ATTACHMENT_MESH) return false;
    const auto* mesh = static_cast<const spMeshAttachment*>(slot->attachment);
    std::vector<float> world(size_t(mesh->worldVerticesLength));
    spVertexAttachment_computeWorldVertices(mesh, slot, 0, mesh->worldVerticesLength, world.data(), 0, 2);
    // Testing t + 2 ignores an incomplete last triangle: 7 indices give triangles at 0 and 3 only.
    // It also avoids subtracting from an unsigned size, which would wrap for an empty list.
    for (size_t t = 0; t + 2 < mesh->triangles.size(); t += 3)
    {
        const int corners[3] = {mesh->triangles[t], mesh->triangles[t + 1], mesh->triangles[t + 2]};
        if (InsideEdges(world.data(), corners, 3, x, y)) return true;
    }
    return false;
}

bool CSkeletonSprite::PointInBoundingBox(const spSlot* slot, float x, float y)
{
    if (!slot->attachment || slot->attachment->type != SP_ATTACHMENT_BOUNDING_BOX) return false;
    const auto* box = static_cast<const spBoundingBoxAttachment*>(slot->attachment);
    std::vector<float> world(size_t(box->worldVerticesLength));
    spVertexAttachment_computeWorldVertices(box, slot, 0, box->worldVerticesLength, world.data(), 0, 2);
    const int n = box->worldVerticesLength / 2;
    // InsideEdges compares its tallies with the count, so an outline without corners would pass as
    // 0 == 0. One or two corners enclose no area either.
    if (n < 3) return false;
    std::vector<int> corners;
    // The box's vertices already run around its outline, so the corner list is simply 0 to n - 1.
    for (int i = 0; i < n; ++i)
        corners.push_back(i);
    return InsideEdges(world.data(), corners.data(), n, x, y);
}
