// Vector sprite drawing: frames of placed shapes transformed into the vertex batch, coloured by
// their colour transforms, masked through the stencil buffer and optionally given a one-pixel
// anti-aliasing fringe; "draw_shape" sequences and the point test against a shape.
#include <algorithm>
#include <cmath>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Texture.h"
#include "Files/Shader/Shader.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Files/Support/Geometry.h"

// Callers enter through DrawSWF, DrawSWFTiled or DrawShape, which build a matrix and integer
// colours and pass dictionary items to DrawDictionaryItem. That transforms each subshape's points
// into shared scratch arrays and has Emit copy them out as triangles before the next subshape
// overwrites them. Masks work by counting: pushing one raises the stencil where it covers, popping
// draws it again to lower it, and later shapes pass where the stencil equals the number of masks
// still active. DrawSWF keeps its masks for one call, while DrawShape keeps a global list between
// its begin (-1) and end (-2) calls. Collision reuses the same transform without drawing.
bool g_SWF_AA = false;
// Multiplies the width FringeScale works out, so 1 keeps the fringe near one pixel and 2 doubles
// it.
float g_AA_extrascale = 1.0f;

namespace
{
// Triangle and edge indices are uint16_t, so the highest possible index, 65535, is still the last
// element of a scratch array. A smaller value would need bounds checks when vertices are written.
constexpr size_t kScratchPoints = 65536;
// Stencil comparisons and operations as the render states number them.
constexpr uint32_t kCmpEqual = 3, kCmpAlways = 8;
constexpr uint32_t kOpKeep = 1, kOpIncrement = 7, kOpDecrement = 8;
constexpr uint32_t kAddressWrap = 0, kAddressClamp = 1;

// The scratch arrays every vector draw shares: transformed fill points and their fringe points,
// transformed line points and theirs.
SWF_Point g_SWFvertbuff[kScratchPoints];
SWF_Point g_SWFaavertbuff[kScratchPoints];
SWF_Point g_SWFlinevertbuff[kScratchPoints];
SWF_Point g_SWFlineaavertbuff[kScratchPoints];

// Matrices here act on row vectors: the translation sits in elements 12 and 13, and in a product A
// * B the left matrix is applied to the point first. Swapping factors changes the result.
qxMatrix Identity()
{
    qxMatrix m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

qxMatrix Scale(float x, float y)
{
    qxMatrix m = Identity();
    m.m[0] = x;
    m.m[5] = y;
    return m;
}

qxMatrix Translate(float x, float y)
{
    qxMatrix m = Identity();
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

qxMatrix Rotate(float degrees)
{
    qxMatrix m;
    qxMatrix::SetZRotation(m, degrees);
    return m;
}

qxMatrix operator*(const qxMatrix& a, const qxMatrix& b)
{
    qxMatrix out;
    qxMatrix::Multiply(out, a, b);
    return out;
}

SWF_Point Apply(const qxMatrix& m, float x, float y)
{
    return {m.m[0] * x + m.m[4] * y + m.m[12], m.m[1] * x + m.m[5] * y + m.m[13]};
}

// Maps gradient space (-16384..16384 twips) onto texture coordinates 0..1.
qxMatrix GradientBase()
{
    // Scaling must come before the shift: -16384 / 32768 + 0.5 gives 0, 0 gives 0.5 and 16384
    // gives 1.
    return Scale(1.0f / 32768.0f, 1.0f / 32768.0f) * Translate(0.5f, 0.5f);
}

// The draw colour (alpha from 0..1) and the fringe draw colour (alpha 0).
void DrawColours(uint32_t colour, float alpha, int32_t* draw, int32_t* fringe)
{
    draw[0] = int32_t(colour & 0xFF);
    draw[1] = int32_t((colour >> 8) & 0xFF);
    draw[2] = int32_t((colour >> 16) & 0xFF);
    const float a = alpha * 255.0f;
    // The range tests come before the conversion because casting a float that does not fit an int
    // is undefined. Alpha 0.5 gives 127.5 and is cut to 127; a negative or NaN alpha ends up as 0.
    draw[3] = a >= 255.0f ? 255 : a > 0.0f ? int32_t(a) : 0;
    fringe[0] = draw[0];
    fringe[1] = draw[1];
    fringe[2] = draw[2];
    fringe[3] = 0;
}

uint32_t Pack(const int32_t* c)
{
    // Clamping waits until here because adding a transform's offset can push a channel outside a
    // byte. Without it, 300 would spill into the next channel's bits instead of becoming 255.
    auto clamp = [](int32_t v) { return uint32_t(std::clamp(v, 0, 255)); };
    return clamp(c[0]) | clamp(c[1]) << 8 | clamp(c[2]) << 16 | clamp(c[3]) << 24;
}

// A solid colour word through the colour transform: ((c × draw >> 8) × mult >> 8) + add.
uint32_t SolidColour(uint32_t colour, const int32_t* draw, const int32_t* mult, const int32_t* add)
{
    int32_t out[4];
    for (int i = 0; i < 4; ++i)
    {
        const int32_t c = int32_t((colour >> (8 * i)) & 0xFF);
        // Each shift by 8 treats 256 as one, so a draw value of 255 darkens slightly: 255 * 255 >>
        // 8 is 254, and a multiplier of 256 then leaves 254. The result may leave 0..255 and
        // relies on Pack to clamp it.
        out[i] = ((((c * draw[i]) >> 8) * mult[i]) >> 8) + add[i];
    }
    return Pack(out);
}

// A textured fill's colour: (draw × mult >> 8) + add.
uint32_t TexturedColour(const int32_t* draw, const int32_t* mult, const int32_t* add)
{
    int32_t out[4];
    for (int i = 0; i < 4; ++i)
        out[i] = ((draw[i] * mult[i]) >> 8) + add[i];
    return Pack(out);
}

// How the vertices of one subshape's part are written: positions from the scratch arrays, a
// colour for interior and fringe points, and texture coordinates through G when textured.
struct VertexSource
{
    // These pointers are borrowed. The first two aim at scratch arrays that the next
    // TransformPoints call overwrites, so a source must be emitted before another subshape is
    // transformed.
    const SWF_Point* interior = nullptr; // transformed points
    const SWF_Point* fringe = nullptr;   // transformed fringe points
    const SWF_Point* points = nullptr;   // untransformed points (for texture coordinates)
    const SWF_Point* offsets = nullptr;  // fringe offsets
    float fringeScale = 1.0f;
    uint32_t interiorColour = 0, fringeColour = 0;
    Texture* texture = nullptr;
    bool textured = false; // vertices carry texture coordinates
    bool mapped = false;   // coordinates through G, else the constant (u, v)
    qxMatrix G{};
    float u = 0, v = 0;
    float z = 0;
};

template <typename Vertex> void Write(Vertex& out, const VertexSource& s, uint16_t index, bool fringe)
{
    const SWF_Point& p = fringe ? s.fringe[index] : s.interior[index];
    out.x = p.x;
    out.y = p.y;
    out.z = s.z;
    out.colour = fringe ? s.fringeColour : s.interiorColour;
    // Vertex types are told apart by size at compile time. The plain coloured vertex has no u and
    // v, so this block has to vanish for it rather than just be skipped at run time.
    if constexpr (sizeof(Vertex) == sizeof(SVertex))
    {
        if (!s.mapped)
        {
            out.u = s.u;
            out.v = s.v;
            return;
        }
        // Coordinates come from the untransformed point, which keeps the texture fixed to the
        // shape however it is moved, scaled or turned.
        float x = s.points[index].x, y = s.points[index].y;
        if (fringe)
        {
            // The offset is scaled exactly as TransformPoints scales it, so a fringe vertex
            // samples the texture at the place it really occupies and the image continues across
            // the edge.
            x += s.offsets[index].x * s.fringeScale;
            y += s.offsets[index].y * s.fringeScale;
        }
        const SWF_Point uv = Apply(s.G, x, y);
        out.u = uv.x;
        out.v = uv.y;
    }
}

// Streams `count` triangles, each three (index, fringe?) corners from `corner`, into the batch
// in chunks of at most `perChunk` triangles.
template <typename Vertex, typename Corner>
int32_t EmitTriangles(const VertexSource& s, size_t count, size_t perChunk, Corner&& corner)
{
    const int32_t format = sizeof(Vertex) == sizeof(SVertex) ? kVertexFormatTextured : kVertexFormatColour;
    // Splitting keeps one allocation within what the batch can hold: 1000 triangles at 400 per
    // chunk go out as 400, 400 and 200. The step must be at least 1 or the loop would not advance.
    for (size_t first = 0; first < count; first += perChunk)
    {
        const size_t n = std::min(perChunk, count - first);
        auto* out =
            static_cast<Vertex*>(Graphics::AllocVerts(ePrim_TriangleList, s.texture, format, int32_t(n * 3)));
        // A failed allocation ends the part and reports 0, even when earlier chunks have already
        // been written.
        if (!out) return 0;
        for (size_t t = 0; t < n; ++t)
            for (int k = 0; k < 3; ++k)
            {
                uint16_t index = 0;
                bool fringe = false;
                // The corner callback gets the triangle's number within the whole part, not within
                // the chunk, so it needs no knowledge of where the chunks are split.
                corner(first + t, k, index, fringe);
                Write(out[t * 3 + k], s, index, fringe);
            }
    }
    return int32_t(count);
}

// The fringe quads of `edges` (two triangles per edge), then the triangles of `triangles`.
template <typename Vertex>
int32_t EmitPart(const VertexSource& s, const std::vector<uint16_t>* edges,
                 const std::vector<uint16_t>& triangles)
{
    const size_t most = size_t(Graphics::GetMaxDynamicVertexCount());
    int32_t drawn = 0;
    if (edges && !edges->empty())
    {
        // Edge (a, b) gives (P[a], P[b], Q[a]) and (Q[a], P[b], Q[b]).
        static const bool kFringeCorner[6] = {false, false, true, true, false, true};
        static const int kEnd[6] = {0, 1, 0, 0, 1, 1};
        // An edge is stored as two indices and yields two triangles, so the length of the index
        // list is also the triangle count: 3 edges hold 6 indices and make 6 triangles.
        drawn += EmitTriangles<Vertex>(s, edges->size(), most / 3,
                                       [&](size_t t, int k, uint16_t& index, bool& fringe)
                                       {
                                           // Triangle t covers half of edge t / 2.
                                           const size_t edge = t / 2, corner = (t % 2) * 3 + size_t(k);
                                           // For t = 3 and k = 1 the edge is 1 and the corner is
                                           // 4, which reads edges[3], the second end of that edge,
                                           // as an interior point.
                                           index = (*edges)[edge * 2 + size_t(kEnd[corner])];
                                           fringe = kFringeCorner[corner];
                                       });
    }
    drawn += EmitTriangles<Vertex>(s, triangles.size() / 3, most / 3,
                                   [&](size_t t, int k, uint16_t& index, bool& fringe)
                                   {
                                       index = triangles[t * 3 + size_t(k)];
                                       fringe = false;
                                   });
    return drawn;
}

int32_t Emit(const VertexSource& s, const std::vector<uint16_t>* edges,
             const std::vector<uint16_t>& triangles)
{
    // The vertex layout is chosen once for the whole part, so fringe and interior share one format
    // and texture.
    return s.textured ? EmitPart<SVertex>(s, edges, triangles) : EmitPart<SVertexColour>(s, edges, triangles);
}

// Transforms `count` points by M into `out`; with offsets, their fringe points into `fringeOut`.
void TransformPoints(const qxMatrix& m, const SWF_Point* points, size_t count, SWF_Point* out,
                     const SWF_Point* offsets, SWF_Point* fringeOut, float fringeScale)
{
    // Both output arrays must have room for count points, and offsets, when given, must hold one
    // entry per point. The callers see to the limit on the scratch arrays.
    for (size_t i = 0; i < count; ++i)
        out[i] = Apply(m, points[i].x, points[i].y);
    if (!offsets) return;
    for (size_t i = 0; i < count; ++i)
    {
        const float ox = offsets[i].x, oy = offsets[i].y;
        // An offset is a direction, so only the matrix's linear part applies to it. Adding the
        // translation as well would throw the fringe far from its edge.
        fringeOut[i] = {out[i].x + (m.m[0] * ox + m.m[4] * oy) * fringeScale,
                        out[i].y + (m.m[1] * ox + m.m[5] * oy) * fringeScale};
    }
}

// The fringe scale that makes a fringe offset of one shape unit about one pixel wide on screen.
float FringeScale(const qxMatrix& m)
{
    // The result depends on the world-view-projection matrix in force at this moment, so that
    // matrix must already be the one the shape will be drawn with.
    const qxMatrix f = m * Graphics::m_CurrentMatrix[eMatrixWorldViewProjection];
    float screen[3][2];
    const float corners[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i)
    {
        const float x = corners[i][0], y = corners[i][1], z = GR_Depth;
        const float px = x * f.m[0] + y * f.m[4] + z * f.m[8] + f.m[12];
        const float py = x * f.m[1] + y * f.m[5] + z * f.m[9] + f.m[13];
        const float pw = x * f.m[3] + y * f.m[7] + z * f.m[11] + f.m[15];
        // A zero w is replaced by 1 to avoid dividing by zero.
        const float w = pw != 0.0f ? pw : 1.0f;
        screen[i][0] = px / w * float(g_ViewPortW);
        screen[i][1] = py / w * float(g_ViewPortH);
    }
    const float d1 = std::hypot(screen[1][0] - screen[0][0], screen[1][1] - screen[0][1]);
    const float d2 = std::hypot(screen[2][0] - screen[0][0], screen[2][1] - screen[0][1]);
    const float d = std::max(d1, d2);
    // Projected coordinates run from -1 to 1, so multiplying by the viewport size gives twice the
    // pixel distance, hence the 2. If a shape unit covers half a pixel, d is 1 and the scale is 2,
    // making the offset two units or one pixel. The longer axis decides, and a shape squashed to
    // nothing gets 1.
    const float scale = d * 0.5f > 0.0f ? 2.0f / d : 1.0f;
    return scale * g_AA_extrascale;
}

// The texture of the sprite's first page entry and its position as (u, v), when it has one.
struct PageTexture
{
    Texture* texture = nullptr;
    float u = 0, v = 0;
    bool userShader = false;
};

// Solid fills have no texture of their own, but a user shader may still expect one. The flag is
// therefore set only when a shader is active and a page texture was found; otherwise the defaults
// lead to plain coloured vertices.
PageTexture FirstPageTexture(const CSprite& sprite)
{
    PageTexture out;
    if (sprite.m_pageEntries.empty() || !sprite.m_pageEntries[0]) return out;
    const QXTPageEntry& entry = *sprite.m_pageEntries[0];
    const TextureSlot* slot = GR_Texture_Get(entry.texturePage);
    if (!slot || !slot->texture) return out;
    out.texture = slot->texture;
    // Pixel positions become texture coordinates by multiplying with the inverse size: x = 64 on a
    // page 256 wide gives 0.25.
    out.u = float(entry.x) * slot->invTexWidth;
    out.v = float(entry.y) * slot->invTexHeight;
    out.userShader = g_ActiveUserShader != nullptr;
    return out;
}

// The six states a masked draw changes, and the two sampler states of stage 0.
struct SavedStates
{
    uint32_t stencilRef, stencilEnable, stencilFunc, stencilPass, colourWrite, zWrite;
    uint32_t addressU, addressV;

    static SavedStates Take()
    {
        // The values fill the members in declaration order, so reordering either list alone would
        // restore states into the wrong slots.
        return {g_States.GetRenderState(eRS_StencilRef),       g_States.GetRenderState(eRS_StencilEnable),
                g_States.GetRenderState(eRS_StencilFunc),      g_States.GetRenderState(eRS_StencilPass),
                g_States.GetRenderState(eRS_ColorWriteEnable), g_States.GetRenderState(eRS_ZWriteEnable),
                g_States.GetSamplerState(0, eSS_AddressU),     g_States.GetSamplerState(0, eSS_AddressV)};
    }
    // Kept apart from Restore because DrawShape must put the samplers back after each shape while
    // leaving its stencil setup in force for the next one.
    void RestoreSamplers() const
    {
        g_States.SetSamplerState(0, eSS_AddressU, addressU);
        g_States.SetSamplerState(0, eSS_AddressV, addressV);
    }
    void Restore() const
    {
        g_States.SetRenderState(eRS_StencilRef, stencilRef);
        g_States.SetRenderState(eRS_StencilEnable, stencilEnable);
        g_States.SetRenderState(eRS_StencilFunc, stencilFunc);
        g_States.SetRenderState(eRS_StencilPass, stencilPass);
        g_States.SetRenderState(eRS_ColorWriteEnable, colourWrite);
        g_States.SetRenderState(eRS_ZWriteEnable, zWrite);
        RestoreSamplers();
    }
};

// Drawing into the stencil only: mask shapes increment (pushing) or decrement (popping) it.
void BeginMaskDraw(uint32_t operation)
{
    g_States.SetRenderState(eRS_StencilEnable, 1);
    // Masks ignore what the stencil already holds, so a pixel inside two overlapping masks reaches
    // 2. Popping must cover the same pixels as pushing did, which is why masks are drawn without a
    // fringe both times.
    g_States.SetRenderState(eRS_StencilFunc, kCmpAlways);
    g_States.SetRenderState(eRS_StencilPass, operation);
    g_States.SetRenderState(eRS_ColorWriteEnable, 0);
    g_States.SetRenderState(eRS_ZWriteEnable, 0);
}

// Later shapes draw where the stencil holds `masks`.
void DrawInsideMasks(uint32_t masks, const SavedStates& saved)
{
    // With two masks active, a pixel inside both holds 2 and passes, while one inside a single
    // mask holds 1 and is rejected. This relies on the stencil being 0 wherever no mask was drawn.
    g_States.SetRenderState(eRS_StencilRef, masks);
    g_States.SetRenderState(eRS_StencilFunc, kCmpEqual);
    g_States.SetRenderState(eRS_StencilPass, kOpKeep);
    g_States.SetRenderState(eRS_ColorWriteEnable, saved.colourWrite);
    g_States.SetRenderState(eRS_ZWriteEnable, saved.zWrite);
}

// One listed "draw_shape" mask: what drawing it again needs.
struct ActiveMask
{
    // The sprite is not owned. It has to stay alive until its mask is popped, because popping
    // means drawing the item again through this pointer.
    const CSprite* sprite;
    int32_t id, depth, clipDepth;
    qxMatrix matrix, gradientBase;
    int32_t drawColour[4], fringeColour[4], mult[4], add[4];
    float u, v;
    bool userShader;
    Texture* texture;
};

// The "draw_shape" mask list (the stencil holds 8 bits, so at most 255 masks are active) and
// the states saved by the sequence's begin call.
constexpr int32_t kMaxShapeMasks = 255;
ActiveMask gp_ActiveMaskObjects[256];
// Between calls this count is also the stencil reference, so the list and the stencil contents
// must change together.
int32_t g_numActiveMaskObjects = 0;
// Shapes clipped by masks take their colour and depth write states from here. The begin call must
// come first, since the initial zeros would leave colour writes switched off.
SavedStates g_shapeSaved{};

// Draws a listed mask again into the stencil (no fringe), as the state set up before says.
void RedrawMask(const ActiveMask& m)
{
    // The item is looked up by id again rather than kept as a pointer. If it is no longer found,
    // nothing is drawn and the stencil is not lowered.
    const int32_t index = m.sprite->m_swf ? m.sprite->m_swf->FindItem(m.id) : -1;
    if (index < 0) return;
    // Fringe colours are worked out even when no fringe is drawn, so a readable array has to be
    // passed; its values do not reach the screen here.
    const int32_t none[4] = {0, 0, 0, 0};
    const_cast<CSprite*>(m.sprite)->DrawDictionaryItem(
        &m.sprite->m_swf->items[size_t(index)], m.matrix, 1.0f, false, m.userShader, m.gradientBase,
        m.drawColour, m.fringeColour, m.mult, m.add, none, m.texture, m.u, m.v);
}
} // namespace

// Returns the number of triangles sent to the batch, fringe included, or 0 when the item is not a
// shape. Sampler states it changes for textured fills stay changed, and DrawSWF and DrawShape put
// them back afterwards.
int32_t CSprite::DrawDictionaryItem(const SWF_DictionaryItem* item, const qxMatrix& matrix, float fringeScale,
                                    bool antialias, bool userShader, const qxMatrix& gradientBase,
                                    const int32_t* drawColour, const int32_t* fringeColour,
                                    const int32_t* mult, const int32_t* add, const int32_t* fringeAdd,
                                    Texture* texture, float u, float v)
{
    if (!item || item->type != kSWFItemShape || !m_swf) return 0;
    int32_t drawn = 0;
    for (const SWF_StyleGroup& group : item->groups)
    {
        for (const SWF_SubShape& sub : group.subshapes)
        {
            if (sub.fill >= 0 && !sub.triangles.empty())
            {
                if (sub.points.size() > kScratchPoints)
                {
                    // The continue skips the whole subshape, so its outline is dropped along with
                    // the oversized fill.
                    dbg_csol->Output("SWF subshape has too many verts!!\n");
                    continue;
                }
                const bool fringe = antialias && !sub.fillFringeOffsets.empty();
                if (fringe && sub.fillFringeOffsets.size() > kScratchPoints)
                {
                    dbg_csol->Output("SWF subshape has too many aa verts!!\n");
                    continue;
                }
                TransformPoints(matrix, sub.points.data(), sub.points.size(), g_SWFvertbuff,
                                fringe ? sub.fillFringeOffsets.data() : nullptr, g_SWFaavertbuff,
                                fringeScale);
                VertexSource s;
                s.interior = g_SWFvertbuff;
                s.fringe = g_SWFaavertbuff;
                s.points = sub.points.data();
                s.offsets = sub.fillFringeOffsets.data();
                s.fringeScale = fringeScale;
                s.z = GR_Depth;
                const SWF_FillStyle& fill = group.fills[size_t(sub.fill)];
                bool draws = true;
                if (fill.type == 1)
                {
                    s.interiorColour = SolidColour(fill.colour, drawColour, mult, add);
                    s.fringeColour = SolidColour(fill.colour, fringeColour, mult, fringeAdd);
                    // With a user shader active, even a solid fill is sent as textured vertices,
                    // all carrying the same page position (u, v). Without one, the smaller
                    // coloured vertex is enough.
                    s.textured = userShader;
                    s.texture = userShader ? texture : nullptr;
                    s.u = u;
                    s.v = v;
                }
                else if (fill.type == 2 || fill.type == 3)
                {
                    const QXTPageEntry* entry = nullptr;
                    int32_t ownTexture = -1;
                    qxMatrix G = fill.matrix;
                    const SWF_DictionaryItem* bitmap = nullptr;
                    if (fill.type == 2)
                    {
                        if (fill.pageEntry >= 0) entry = m_pageEntries[size_t(fill.pageEntry)];
                        ownTexture = fill.texture;
                        // The fill's matrix takes shape points into gradient space, and
                        // gradientBase then takes that to 0..1, so the order matters.
                        G = G * gradientBase;
                    }
                    else if (fill.bitmapIndex >= 0)
                    {
                        // A bitmap fill refers to another dictionary item, and that item, not the
                        // fill, knows whether the image lies on a texture page or in a texture of
                        // its own.
                        bitmap = &m_swf->items[size_t(fill.bitmapIndex)];
                        if (bitmap->pageEntry >= 0) entry = m_pageEntries[size_t(bitmap->pageEntry)];
                        ownTexture = bitmap->texture;
                    }
                    else
                        draws = false;
                    const TextureSlot* slot = nullptr;
                    if (draws && entry)
                    {
                        slot = GR_Texture_Get(entry->texturePage);
                        if (!slot || !slot->texture)
                        {
                            break; // the page is gone: nothing more of this group
                        }
                        const float iw = slot->invTexWidth, ih = slot->invTexHeight;
                        // The 0..1 range is squeezed into the entry's rectangle. For x = 64 and
                        // width = 256 on a page 1024 wide, 0 maps to 64 / 1024 and 1 to 319 /
                        // 1024, so the last sample stays on the entry's own final column.
                        if (fill.type == 2)
                            G = G * Scale(float(entry->width - 1) * iw, float(entry->height - 1) * ih) *
                                Translate(float(entry->x) * iw, float(entry->y) * ih);
                        else
                        {
                            // Here coordinates are pixels of the untrimmed image and must be
                            // shrunk to the size stored on the page. With untrimmed width 128,
                            // width 64 and x = 32, pixel 128 becomes (128 + 64) * 0.5 = 96, the
                            // entry's right edge. A zero size would divide by zero, so such a fill
                            // is not drawn.
                            const float ow = float(entry->untrimmedWidth), oh = float(entry->untrimmedHeight);
                            const float w = float(entry->width), h = float(entry->height);
                            if (ow > 0 && oh > 0 && w > 0 && h > 0)
                                G = G * (Translate(float(entry->x) * ow / w, float(entry->y) * oh / h) *
                                         Scale(w / ow * iw, h / oh * ih));
                            else
                                draws = false;
                        }
                    }
                    else if (draws)
                    {
                        // With its own texture a gradient is already in 0..1 and needs no further
                        // step, while a bitmap's pixel coordinates still have to be divided by the
                        // texture size.
                        slot = ownTexture >= 0 ? GR_Texture_Get(ownTexture) : nullptr;
                        if (!slot || !slot->texture)
                            draws = false;
                        else if (fill.type == 3)
                            G = G * Scale(slot->invTexWidth, slot->invTexHeight);
                    }
                    if (draws)
                    {
                        // Bitmap kinds 0 and 2 repeat beyond the image's edge. Other kinds, and
                        // gradients, hold their border colour instead.
                        const bool repeat = fill.type == 3 && (fill.kind == 0 || fill.kind == 2);
                        g_States.SetSamplerState(0, eSS_AddressU, repeat ? kAddressWrap : kAddressClamp);
                        g_States.SetSamplerState(0, eSS_AddressV, repeat ? kAddressWrap : kAddressClamp);
                        s.texture = slot->texture;
                        s.textured = true;
                        s.mapped = true;
                        s.G = G;
                        // Only the draw colour and the transform go into the vertex; the fill's
                        // own colour comes from the texture.
                        s.interiorColour = TexturedColour(drawColour, mult, add);
                        s.fringeColour = TexturedColour(fringeColour, mult, fringeAdd);
                    }
                }
                else
                    draws = false;
                if (draws) drawn += Emit(s, fringe ? &sub.fillFringeEdges : nullptr, sub.triangles);
            }

            if (sub.line >= 0 && !sub.lineTriangles.empty())
            {
                // Cutting the list short loses nothing that can be drawn, because a 16-bit index
                // cannot reach beyond this many points.
                const size_t count = std::min(sub.linePoints.size(), kScratchPoints);
                const bool fringe = antialias && !sub.lineFringeOffsets.empty();
                TransformPoints(matrix, sub.linePoints.data(), count, g_SWFlinevertbuff,
                                fringe ? sub.lineFringeOffsets.data() : nullptr, g_SWFlineaavertbuff,
                                fringeScale);
                VertexSource s;
                s.interior = g_SWFlinevertbuff;
                s.fringe = g_SWFlineaavertbuff;
                s.points = sub.linePoints.data();
                s.offsets = sub.lineFringeOffsets.data();
                s.fringeScale = fringeScale;
                s.z = GR_Depth;
                const uint32_t colour = group.lines[size_t(sub.line)];
                // Outlines have a single solid colour per style, so they follow the same path as
                // solid fills, but with their own scratch arrays and fringe data.
                s.interiorColour = SolidColour(colour, drawColour, mult, add);
                s.fringeColour = SolidColour(colour, fringeColour, mult, fringeAdd);
                s.textured = userShader;
                s.texture = userShader ? texture : nullptr;
                s.u = u;
                s.v = v;
                drawn += Emit(s, fringe ? &sub.lineFringeEdges : nullptr, sub.lineTriangles);
            }
        }
    }
    return drawn;
}

void CSprite::DrawSWFObject(const SWF_TimelineObject& object, const qxMatrix& world,
                            const qxMatrix& gradientBase, const int32_t* drawColour,
                            const int32_t* fringeColour, bool antialias)
{
    if (!m_swf || object.draw == 0) return;
    // The object's placement within the frame applies first and the sprite's placement in the
    // world second.
    const qxMatrix m = object.matrix * world;
    // The scale is worked out per object because each has its own matrix; one shared value would
    // make fringes on enlarged parts too wide.
    const float fringeScale = antialias ? FringeScale(m) : 1.0f;
    const PageTexture page = FirstPageTexture(*this);
    DrawDictionaryItem(&m_swf->items[size_t(object.item)], m, fringeScale, antialias, page.userShader,
                       gradientBase, drawColour, fringeColour, object.mult, object.add, object.fringeAdd,
                       page.texture, page.u, page.v);
}

void CSprite::DrawSWF(int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale,
                      float yscale, float angle, uint32_t colour, float alpha)
{
    // Choosing a frame below indexes the list, so at least one frame must exist. Returning here,
    // before any state is saved or changed, leaves nothing to undo.
    if (!m_swf || m_swf->timeline.frames.empty()) return;
    const std::vector<SWF_Frame>& frames = m_swf->timeline.frames;
    const SWF_Frame& current = frames[size_t(Sprite_WrapImage(frame, int32_t(frames.size())))];
    const SavedStates saved = SavedStates::Take();
    // The origin is converted to shape units and moved to zero first, so scaling and rotation turn
    // about it and it lands exactly on (x, y).
    const qxMatrix world = Translate(-g_inv_SWF_twipscale * xOrigin, -g_inv_SWF_twipscale * yOrigin) *
                           Scale(xscale * g_SWF_twipscale, yscale * g_SWF_twipscale) * Rotate(angle) *
                           Translate(x, y);
    const qxMatrix base = GradientBase();
    int32_t drawColour[4], fringeColour[4];
    DrawColours(colour, alpha, drawColour, fringeColour);

    // The pointers refer to objects of the current frame, which is not modified while drawing. The
    // list's size is the stencil reference in use.
    std::vector<const SWF_TimelineObject*> masks;
    // The loop relies on objects being listed from the lowest depth upwards: a popped mask is not
    // pushed again, so a later object with a lower depth would be drawn unclipped by it.
    for (const SWF_TimelineObject& object : current.objects)
    {
        // Masks that end below this object are taken out of the stencil, oldest first.
        while (!masks.empty())
        {
            // A mask still covers an object at its own clip depth: with clipDepth 5, depth 5 is
            // clipped and depth 6 ends the mask. The search starts over after each removal because
            // erasing invalidates the iterator and several masks can end at once.
            auto ended =
                std::find_if(masks.begin(), masks.end(),
                             [&](const SWF_TimelineObject* m) { return m->clipDepth < object.depth; });
            if (ended == masks.end()) break;
            BeginMaskDraw(kOpDecrement);
            DrawSWFObject(**ended, world, base, drawColour, fringeColour, false);
            masks.erase(ended);
            // The mask is erased before this call so the reference matches the lowered stencil.
            // With the old size, nothing inside the remaining masks would pass.
            DrawInsideMasks(uint32_t(masks.size()), saved);
        }
        const bool mask = object.clipDepth > 0;
        if (mask)
        {
            // The mask is listed before it is drawn, so the check for an empty list below does not
            // switch the stencil off while the mask is being written.
            masks.push_back(&object);
            BeginMaskDraw(kOpIncrement);
        }
        // After the last mask ends, the test would otherwise remain on with reference 0. Turning
        // it off lets unmasked objects draw regardless of the stencil.
        if (masks.empty()) g_States.SetRenderState(eRS_StencilEnable, 0);
        // A mask gets no fringe because the stencil counts covered pixels whatever their alpha, so
        // a fringe would enlarge the clipped area.
        DrawSWFObject(object, world, base, drawColour, fringeColour, g_SWF_AA && !mask);
        if (mask) DrawInsideMasks(uint32_t(masks.size()), saved);
    }
    if (!masks.empty())
    {
        // Masks that reach past the last object are popped here, so their counts do not clip
        // whatever is drawn next.
        BeginMaskDraw(kOpDecrement);
        for (const SWF_TimelineObject* object : masks)
            DrawSWFObject(*object, world, base, drawColour, fringeColour, false);
    }
    saved.Restore();
}

void CSprite::DrawSWFTiled(int32_t frame, float x, float y, float xscale, float yscale, bool htiled,
                           bool vtiled, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                           uint32_t colour, float alpha)
{
    // A zero scale would give a tile of no size, with nothing to draw or step by.
    if (xscale == 0.0f || yscale == 0.0f) return;
    const float tw = std::fabs(xscale) * float(m_width), th = std::fabs(yscale) * float(m_height);
    float ox = float(m_xOrigin) * xscale, oy = float(m_yOrigin) * yscale;
    // A negative scale mirrors the frame to the other side of its origin. With width 32, origin 8
    // and scale -1, ox is -8 + 32 = 24, the distance from the drawn left edge to the position.
    if (xscale < 0) ox += tw;
    if (yscale < 0) oy += th;
    // Only a tiled axis is wrapped into the area; on the other the frame stays where it was asked.
    float dx = x - areaLeft - ox, dy = y - areaTop - oy;
    // This brings the left edge to between 0 and one tile from the area's edge; floor makes it
    // work for negative distances too. With a tile of 32, 40 becomes 8 and -5 becomes 27.
    if (tw > 0) dx -= std::floor(dx / tw) * tw;
    if (th > 0) dy -= std::floor(dy / th) * th;
    // The extra column makes up for starting up to one tile early. For an area 100 wide and tiles
    // of 32, ceil gives 4 and 5 are drawn; starting at -24 they reach 136.
    const int32_t columns = htiled && tw > 0 ? int32_t(std::ceil(areaWidth / tw)) + 1 : 1;
    const int32_t rows = vtiled && th > 0 ? int32_t(std::ceil(areaHeight / th)) + 1 : 1;
    // A positive remainder is moved back one tile so the first one covers the area's edge: 8
    // becomes -24. Adding ox turns the left edge back into the origin position DrawSWF expects.
    const float startX = htiled ? ox + areaLeft + (dx > 0 ? dx - tw : dx) : x;
    const float startY = vtiled ? oy + areaTop + (dy > 0 ? dy - th : dy) : y;
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column)
            DrawSWF(frame, float(m_xOrigin), float(m_yOrigin), startX + float(column) * tw,
                    startY + float(row) * th, xscale, yscale, 0.0f, colour, alpha);
}

// Works as a sequence: id -1 saves the states, ordinary ids draw shapes or add masks, and id -2
// removes what is left and restores the states. Masks and stencil settings carry over from one
// call to the next, so shapes should arrive in ascending depth order.
void CSprite::DrawShape(int32_t id, int32_t depth, int32_t clipDepth, float x, float y, float xscale,
                        float yscale, float angle, uint32_t colour, uint32_t addColour, float alpha)
{
    if (id == -1)
    {
        g_shapeSaved = SavedStates::Take();
        return;
    }
    if (id == -2)
    {
        // Remaining masks are drawn once more to lower the stencil while their list entries still
        // exist; only then is the count cleared.
        if (g_numActiveMaskObjects > 0)
        {
            BeginMaskDraw(kOpDecrement);
            for (int32_t i = 0; i < g_numActiveMaskObjects; ++i)
                RedrawMask(gp_ActiveMaskObjects[i]);
        }
        g_numActiveMaskObjects = 0;
        g_shapeSaved.Restore();
        return;
    }
    if (!m_swf) return;
    // All eight states are read, but only the samplers are put back at the end of this call.
    const SavedStates samplers = SavedStates::Take();
    ActiveMask shape{};
    shape.sprite = this;
    shape.id = id;
    shape.depth = depth;
    shape.clipDepth = clipDepth;
    // Unlike DrawSWF there is no origin to subtract, so the shape's own zero point lands on (x,
    // y).
    shape.matrix =
        Scale(xscale * g_SWF_twipscale, yscale * g_SWF_twipscale) * Rotate(angle) * Translate(x, y);
    shape.gradientBase = GradientBase();
    DrawColours(colour, alpha, shape.drawColour, shape.fringeColour);
    const int32_t alphaByte = shape.drawColour[3];
    std::fill(std::begin(shape.mult), std::end(shape.mult), 255);
    shape.add[0] = int32_t(addColour & 0xFF);
    shape.add[1] = int32_t((addColour >> 8) & 0xFF);
    shape.add[2] = int32_t((addColour >> 16) & 0xFF);
    shape.add[3] = alphaByte;
    // The fringe is tinted as the interior is and keeps fading out.
    const int32_t fringeAdd[4] = {shape.add[0], shape.add[1], shape.add[2], 0};
    const PageTexture page = FirstPageTexture(*this);
    shape.texture = page.texture;
    shape.u = page.u;
    shape.v = page.v;
    shape.userShader = page.userShader;

    // Listed masks that end below this shape are taken out of the stencil.
    for (int32_t i = 0; i < g_numActiveMaskObjects;)
    {
        // A copy is needed because closing the gap overwrites this slot before the mask is drawn
        // again.
        const ActiveMask m = gp_ActiveMaskObjects[i];
        if (m.clipDepth >= depth)
        {
            ++i;
            continue;
        }
        // Later masks slide down by one, so i is not advanced after a removal; advancing would
        // skip the entry that has just moved into its place.
        std::copy(gp_ActiveMaskObjects + i + 1, gp_ActiveMaskObjects + g_numActiveMaskObjects,
                  gp_ActiveMaskObjects + i);
        --g_numActiveMaskObjects;
        BeginMaskDraw(kOpDecrement);
        RedrawMask(m);
        DrawInsideMasks(uint32_t(g_numActiveMaskObjects), g_shapeSaved);
    }

    // The lookup comes after the masks are retired, so a call with an unknown id still ends masks
    // that lie below its depth.
    const int32_t index = m_swf->FindItem(id);
    if (index >= 0)
    {
        const SWF_DictionaryItem* item = &m_swf->items[size_t(index)];
        if (clipDepth >= 1)
        {
            // One mask more would overflow the 8-bit count, so the shape is reported and left out
            // of both the list and the stencil.
            if (g_numActiveMaskObjects >= kMaxShapeMasks)
                dbg_csol->Output("draw_shape: more than %d masks; shape %d not drawn\n", kMaxShapeMasks, id);
            else
            {
                gp_ActiveMaskObjects[g_numActiveMaskObjects++] = shape;
                BeginMaskDraw(kOpIncrement);
                DrawDictionaryItem(item, shape.matrix, 1.0f, false, shape.userShader, shape.gradientBase,
                                   shape.drawColour, shape.fringeColour, shape.mult, shape.add, fringeAdd,
                                   shape.texture, shape.u, shape.v);
                // The count already includes the new mask, so the shapes that follow must lie
                // inside it as well as inside the earlier ones.
                DrawInsideMasks(uint32_t(g_numActiveMaskObjects), g_shapeSaved);
            }
        }
        else
        {
            if (g_numActiveMaskObjects == 0) g_States.SetRenderState(eRS_StencilEnable, 0);
            const float fringeScale = g_SWF_AA ? FringeScale(shape.matrix) : 1.0f;
            DrawDictionaryItem(item, shape.matrix, fringeScale, g_SWF_AA, shape.userShader,
                               shape.gradientBase, shape.drawColour, shape.fringeColour, shape.mult,
                               shape.add, fringeAdd, shape.texture, shape.u, shape.v);
        }
    }
    samplers.RestoreSamplers();
}

// Tests filled areas only; a point that touches just an outline is not a hit. An unknown id or a
// sprite without vector data gives false.
bool CSprite::Collision(int32_t id, float x, float y, float angle, float xscale, float yscale, float px,
                        float py)
{
    const int32_t index = m_swf ? m_swf->FindItem(id) : -1;
    if (index < 0) return false;
    const SWF_DictionaryItem& item = m_swf->items[size_t(index)];
    // Built exactly as in DrawShape, so the same arguments test the shape where it is drawn. A
    // change to one must be made in the other.
    const qxMatrix m =
        Scale(xscale * g_SWF_twipscale, yscale * g_SWF_twipscale) * Rotate(angle) * Translate(x, y);
    for (const SWF_StyleGroup& group : item.groups)
        for (const SWF_SubShape& sub : group.subshapes)
        {
            if (sub.fill < 0 || sub.triangles.empty()) continue;
            const size_t count = std::min(sub.points.size(), kScratchPoints);
            // The fill scratch array is free to reuse, since drawing has already copied its
            // vertices into the batch. No offsets are passed, so the fringe plays no part in the
            // test.
            TransformPoints(m, sub.points.data(), count, g_SWFvertbuff, nullptr, nullptr, 1.0f);
            // Testing t + 2 keeps an incomplete triple at the end of the list from being read.
            for (size_t t = 0; t + 2 < sub.triangles.size(); t += 3)
            {
                const uint16_t a = sub.triangles[t], b = sub.triangles[t + 1], c = sub.triangles[t + 2];
                if (a >= count || b >= count || c >= count) continue;
                const SWF_Point &p = g_SWFvertbuff[a], &q = g_SWFvertbuff[b], &r = g_SWFvertbuff[c];
                if (Point_In_Triangle(px, py, p.x, p.y, q.x, q.y, r.x, r.y)) return true;
            }
        }
    return false;
}
