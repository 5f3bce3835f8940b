#pragma once
// The 3-D primitive builder and the six shapes. Vertices are built in a fixed buffer of 1001
// 36-byte vertices and each finished primitive goes to the vertex batch, or to the recorder of
// the model being recorded (g_pRecorder). A primitive longer than its type's limit is emitted in
// pieces that continue it exactly (strips keep their winding, fans their centre). Nothing here
// allocates. Main thread only.
//
//   GR_3D_Primitive_Begin(ePrim_TriangleStrip, -1);   // untextured
//   GR_3D_Vertex_N(x, y, z, nx, ny, nz);              // in the draw colour
//   GR_3D_Vertex_Color(x, y, z, 0x0000FF, 1.0f);      // explicit red
//   GR_3D_Primitive_End();
//
// A texture argument is -1 (none), a live texture-table index, or a page entry the texture table
// knows (TPageEntry_IsValid), whose u and v are mapped into its page; anything else draws
// untextured. Colours: a vertex in the draw colour stores Draw_Color with bit 0 cleared, one
// with an explicit script colour (0x00BBGGRR, alpha 0-1) stores it with bit 0 set, so the
// recorder can tell them apart.
#include <cstdint>

#include "Files/Graphics/Graphics_Batch.h"

class GraphicsRecorder;
struct QXTPageEntry;

constexpr int32_t kPrimBufferSize = 1001;
extern SVertexNormal_Float g_prim_v[kPrimBufferSize];
extern int32_t prim_numb;                             // vertices held
extern int32_t prim_kind;                             // ePrimType of the primitive being built
extern int32_t prim_tex;                              // texture-table index of its texture, -1 for none
extern const QXTPageEntry* g_pPrimTPE;                // its page entry, when given as one
extern float g_PrimTexturewidth, g_PrimTextureheight; // the page entry's texture size
extern int32_t g_CurrMaxPBVerts;                      // vertices the type may hold before they are emitted
// By type 0-6: 0, 1000, 1000, 1000, 999 (whole triangles), 1000, 1000.
extern const int32_t sg_nMaxVertsOfKind[7];
// The recorder finished primitives go to instead of the batch; null when drawing directly.
extern GraphicsRecorder* g_pRecorder;

// Where finished primitives go: the batch, or the recorder while one is set. Tests replace it
// to see every emitted piece.
struct Prim3DHooks
{
    void (*emit)(int32_t type, int32_t count, const SVertexNormal_Float* vertices);
    static Prim3DHooks Default();
};
extern Prim3DHooks g_Prim3DHooks;

// Starts a primitive of `type` (types outside 1-6 are accepted and never drawn), dropping any
// unfinished one.
void GR_3D_Primitive_Begin(int32_t type, int64_t texture);
void GR_3D_Vertex(float x, float y, float z);
void GR_3D_Vertex_Color(float x, float y, float z, uint32_t colour, float alpha);
void GR_3D_Vertex_Texture(float x, float y, float z, float u, float v);
void GR_3D_Vertex_Texture_Color(float x, float y, float z, float u, float v, uint32_t colour, float alpha);
void GR_3D_Vertex_N(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_Vertex_N_Color(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                          float alpha);
void GR_3D_Vertex_N_Texture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3D_Vertex_N_Texture_Color(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                  uint32_t colour, float alpha);
// Emits what the buffer holds as the primitive's type.
void GR_3D_Primitive_End();
// Emits a full buffer and keeps what continues the primitive (internal; exposed for tests).
void HandleOverflow();

// The shapes, between corners (x1, y1, z1) and (x2, y2, z2), in the draw colour, with texture
// repeat on while they are built; h and v repeat the texture across and up. Steps are clamped to
// 3..128. A wall or floor with no extent across draws nothing.
void GR_3D_Draw_Block(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h,
                      float v);
void GR_3D_Draw_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h,
                         float v, bool closed, int32_t steps);
void GR_3D_Draw_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h,
                     float v, bool closed, int32_t steps);
void GR_3D_Draw_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                          float h, float v, int32_t steps);
void GR_3D_Draw_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h,
                     float v);
void GR_3D_Draw_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h,
                      float v);

// The texture a script's texture argument names now: -1 and anything that is neither a live
// texture-table index nor a known page entry on a live page give null. `page` receives the page
// entry when the argument is one (else null), `index` the texture-table index (else -1).
Texture* Prim3D_ResolveTexture(int64_t texture, const QXTPageEntry** page, int32_t* index);
