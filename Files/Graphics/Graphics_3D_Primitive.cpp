// The 3-D primitive builder: one fixed buffer, continued across its limit, emitted to the batch
// or to the model recorder.
#include "Files/Graphics/Graphics_3D_Primitive.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Option/Option_Main.h"

// Turns a stream of single vertices into finished primitives. A begin call resolves the texture
// and sets the vertex limit, the vertex calls funnel through one append routine into a shared
// static buffer, and the end call passes what has gathered to the emit hook. When the buffer
// reaches its limit mid-primitive, the part so far is emitted and the vertices needed to continue
// the shape are put back at the front. The default hook sends vertices to the active recorder if
// there is one, otherwise to the batch. This state is global, so only one primitive can be under
// construction at a time.
SVertexNormal_Float g_prim_v[kPrimBufferSize];
int32_t prim_numb = 0;
int32_t prim_kind = 0;
int32_t prim_tex = -1;
// Borrowed from the begin call's texture argument and read again for textured vertices, so the
// entry must outlive the primitive. The two sizes below are refreshed only when it is non-null.
const QXTPageEntry* g_pPrimTPE = nullptr;
float g_PrimTexturewidth = 0.0f, g_PrimTextureheight = 0.0f;
int32_t g_CurrMaxPBVerts = 0;
// Indexed by primitive type. 999 is a multiple of three and 1000 of two, so a full buffer never
// cuts a triangle or line of a list in half.
const int32_t sg_nMaxVertsOfKind[7] = {0, 1000, 1000, 1000, 999, 1000, 1000};
GraphicsRecorder* g_pRecorder = nullptr;

namespace
{
void EmitPrimitive(int32_t type, int32_t count, const SVertexNormal_Float* vertices)
{
    if (count <= 0) return;
    if (g_pRecorder)
    {
        g_pRecorder->AddPrims(type, count, vertices);
        return;
    }
    void* out =
        Graphics::AllocVerts(ePrimType(type), GR_Texture_Get_Surface(prim_tex), kVertexFormatNormal, count);
    if (out) std::memcpy(out, vertices, sizeof(SVertexNormal_Float) * size_t(count));
}

bool IsDrawnPrimType(int32_t type)
{
    return type >= ePrim_PointList && type <= ePrim_TriangleFan;
}

// The draw colour marks its vertices with bit 0 clear; an explicit colour has it set.
uint32_t DrawColourVertex()
{
    return uint32_t(Draw_Color) & ~1u;
}

uint32_t ExplicitColourVertex(uint32_t colour, float alpha)
{
    const float a = std::fmin(std::fmax(alpha, 0.0f), 1.0f); // NaN gives 0
    // Alpha truncates rather than rounds: colour 0x0000FE with alpha 0.5 gives 0x7F0000FF. The
    // mask drops any high byte in the colour, which would otherwise mix with alpha.
    return (uint32_t(a * 255.0f) << 24) | ((colour | 1u) & 0xFFFFFFu);
}

void AddVertex(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v,
               bool textured)
{
    if (prim_numb >= g_CurrMaxPBVerts) HandleOverflow();
    if (textured && g_pPrimTPE)
    {
        // Maps 0..1 across the entry to its place on the whole page: x 64, width 32 and a page 256
        // wide turn u 0.5 into (64 + 16) / 256 = 0.3125. Without an entry, textured coordinates
        // pass through unchanged.
        u = (float(g_pPrimTPE->x) + u * float(g_pPrimTPE->targetWidth)) / g_PrimTexturewidth;
        v = (float(g_pPrimTPE->y) + v * float(g_pPrimTPE->targetHeight)) / g_PrimTextureheight;
    }
    else if (!textured)
        u = v = 0.0f;
    g_prim_v[prim_numb++] = SVertexNormal_Float{x, y, z, nx, ny, nz, colour, u, v};
}
} // namespace

Prim3DHooks Prim3DHooks::Default()
{
    return Prim3DHooks{EmitPrimitive};
}
Prim3DHooks g_Prim3DHooks = Prim3DHooks::Default();

Texture* Prim3D_ResolveTexture(int64_t texture, const QXTPageEntry** page, int32_t* index)
{
    *page = nullptr;
    *index = -1;
    if (texture == -1) return nullptr;
    // Texture ids are tried first; a value that is no existing id is then taken as a page entry's
    // address, and its fields are read only after the validity check.
    if (texture >= INT32_MIN && texture <= INT32_MAX && GR_Texture_Exists(int32_t(texture)))
    {
        *index = int32_t(texture);
        return GR_Texture_Get_Surface(*index);
    }
    const auto* entry = reinterpret_cast<const QXTPageEntry*>(uintptr_t(texture));
    if (!TPageEntry_IsValid(entry)) return nullptr;
    Texture* pageTexture = GR_Texture_Get_Surface(entry->texturePage);
    if (!pageTexture) return nullptr;
    *page = entry;
    *index = entry->texturePage;
    return pageTexture;
}

void GR_3D_Primitive_Begin(int32_t type, int64_t texture)
{
    prim_numb = 0;
    prim_kind = type;
    Texture* resolved = Prim3D_ResolveTexture(texture, &g_pPrimTPE, &prim_tex);
    // A non-null entry guarantees a non-null texture, because the resolver sets the entry only
    // after finding its page.
    if (g_pPrimTPE)
    {
        g_PrimTexturewidth = float(resolved->width);
        g_PrimTextureheight = float(resolved->height);
    }
    // Types outside the table take type 0's limit: their vertices are dropped as they come.
    g_CurrMaxPBVerts = (type >= 0 && type <= 6) ? sg_nMaxVertsOfKind[type] : 0;
}

void GR_3D_Vertex(float x, float y, float z)
{
    AddVertex(x, y, z, 0, 0, 0, DrawColourVertex(), 0, 0, false);
}
void GR_3D_Vertex_Color(float x, float y, float z, uint32_t colour, float alpha)
{
    AddVertex(x, y, z, 0, 0, 0, ExplicitColourVertex(colour, alpha), 0, 0, false);
}
void GR_3D_Vertex_Texture(float x, float y, float z, float u, float v)
{
    AddVertex(x, y, z, 0, 0, 0, DrawColourVertex(), u, v, true);
}
void GR_3D_Vertex_Texture_Color(float x, float y, float z, float u, float v, uint32_t colour, float alpha)
{
    AddVertex(x, y, z, 0, 0, 0, ExplicitColourVertex(colour, alpha), u, v, true);
}
void GR_3D_Vertex_N(float x, float y, float z, float nx, float ny, float nz)
{
    AddVertex(x, y, z, nx, ny, nz, DrawColourVertex(), 0, 0, false);
}
void GR_3D_Vertex_N_Color(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                          float alpha)
{
    AddVertex(x, y, z, nx, ny, nz, ExplicitColourVertex(colour, alpha), 0, 0, false);
}
void GR_3D_Vertex_N_Texture(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    AddVertex(x, y, z, nx, ny, nz, DrawColourVertex(), u, v, true);
}
void GR_3D_Vertex_N_Texture_Color(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                  uint32_t colour, float alpha)
{
    AddVertex(x, y, z, nx, ny, nz, ExplicitColourVertex(colour, alpha), u, v, true);
}

void GR_3D_Primitive_End()
{
    if (IsDrawnPrimType(prim_kind)) g_Prim3DHooks.emit(prim_kind, prim_numb, g_prim_v);
}

void HandleOverflow()
{
    // The carried vertices are copied out first, since reseeding overwrites the front slots, which
    // may be their source when few vertices are held.
    const int32_t emitted = prim_numb;
    SVertexNormal_Float first{}, secondLast{}, last{};
    if (emitted > 0)
    {
        first = g_prim_v[0];
        last = g_prim_v[emitted - 1];
        secondLast = g_prim_v[emitted > 1 ? emitted - 2 : 0];
    }
    if (IsDrawnPrimType(prim_kind)) g_Prim3DHooks.emit(prim_kind, emitted, g_prim_v);
    prim_numb = 0;
    if (emitted <= 0) return;
    switch (prim_kind)
    {
    case ePrim_LineStrip:
        g_prim_v[prim_numb++] = last;
        break;
    case ePrim_TriangleFan:
        g_prim_v[prim_numb++] = first;
        g_prim_v[prim_numb++] = last;
        break;
    case ePrim_TriangleStrip:
        // An odd count repeats A: the degenerate triangle keeps the strip's winding.
        g_prim_v[prim_numb++] = secondLast;
        // After 5 vertices the next triangle has odd parity; seeding A, A, B puts A, B, C at index
        // 1, also odd.
        if (emitted % 2 != 0) g_prim_v[prim_numb++] = secondLast;
        g_prim_v[prim_numb++] = last;
        break;
    default:
        break;
    }
}
