#pragma once
// Surfaces: off-screen drawing targets that scripts name by integer id. Each is a render-target
// texture in the texture table (with a framebuffer, and depth and stencil buffers while
// g_createsurfacedepthbuffers is set). Ids are handed out by a counter that never goes back.
//
//   int32_t id = GR_Surface_Create(256, 256, -1);   // a new surface
//   QXKSC_surface_set_target_ext(0, id);           // draw into it: viewport, view area,
//   ... draw ...                                    // camera matrices and targets saved
//   QXKSC_surface_reset_target();                  // and restored
//   GR_Surface_Draw(id, x, y, 1, 1, 0, 0xFFFFFF, 1); // draw it like an image
//
// A surface keeps its top row at GL row 0 (nothing is flipped while it is the target), so grabs
// come out top row first. When the context is lost its texture leaves the GPU; the record, id
// and size stay, and the next use makes a new, cleared framebuffer. Main thread only.
#include <cstdint>

#include "Files/Code/QXKSC_Entries.h"

class IBitmap;

struct RSurface
{
    int32_t id = 0;
    int32_t texture = -1; // texture-table index; -1 while the surface has none
    int32_t width = 0, height = 0;
};

// The next id to try.
extern int32_t g_currSurfID;
// The four colour targets' surface ids (-1 = none).
extern int32_t currenttargets[4];

// What a set of target 0 saves and its reset restores.
struct SurfaceStackEntry
{
    int32_t viewport[4] = {};
    float viewArea[5] = {}; // x, y, width, height, angle
    float viewMatrix[16] = {};
    float projMatrix[16] = {};
    uint8_t ignoreCull = 0;
    int32_t targets[4] = {-1, -1, -1, -1};
};
constexpr int32_t kSurfaceStackSize = 32;
// At most this many nested sets of target 0 are accepted past the first (the 18th raises).
constexpr int32_t kSurfaceStackLimit = 16;
extern SurfaceStackEntry SurfaceStack[kSurfaceStackSize];
extern int32_t StackSP;
// Saved and restored with each set of target 0 (sprite drawing's culling switch).
extern bool g_SurfaceIgnoreCull;

// id < 0: a new surface under the next free id; id >= 0: a new texture for that existing
// surface (-1 when there is none). Returns the id. A size the device refuses (past its largest
// render target or the image limit, or refused by the driver) makes a new surface without a
// texture (-1) and of size 0, with a line; an existing surface keeps its texture and size, and
// the answer is -1.
int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id);
// The same with the texture made of `kind` (1 and 2 record formats 12 and 13).
int32_t GR_Surface_Create_Special(int32_t width, int32_t height, int32_t id, int32_t kind);
bool GR_Surface_Exists(int32_t id);
RSurface* GR_Surface_Get(int32_t id);
// The surfaces that exist, the application surface among them.
int32_t GR_Surface_Count();
// The application surface answers g_ApplicationWidth/Height; -1 for an id without a surface.
int32_t GR_Surface_Get_Width(int32_t id);
int32_t GR_Surface_Get_Height(int32_t id);
// Texture-table index, -1 for an id without a surface.
int32_t GR_Surface_Get_Texture(int32_t id);
// Frees the surface (a current target is reset first); the application surface only with force.
void GR_Surface_Free(int32_t id, bool force);
// Frees every surface; g_ApplicationSurface becomes "none".
void GR_Surface_FreeAll();
// Drops every record without touching textures (the texture table is being emptied).
void GR_Surface_DropRecords();
// A new texture of the new size under the same id; false, raising, while the surface is a
// target or saved in the stack; false, with a line and the surface unchanged, for a size past
// the device's largest render target.
bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height);
// The id is a current target or one saved in the stack.
bool FindActiveSurface(int32_t id);

// Setting, restoring and reading the colour targets, and drawing part of a surface, are direct
// entries of compiled code: Files/Code/QXKSC_Entries.h.

// Drawing a surface like an image (angles in degrees); nothing for an id without a surface.
void GR_Surface_DrawSimple(int32_t id, float x, float y);
void GR_Surface_Draw(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha);
void GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour,
                              float alpha);
void GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t colourTL, uint32_t colourTR,
                            uint32_t colourBR, uint32_t colourBL, float alpha);
void GR_Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                          float regionLeft, float regionTop, float regionWidth, float regionHeight,
                          uint32_t colour, float alpha);

// A new width × height RGBA block (engine heap, the caller frees it with MemoryManager::Free) of
// the surface's rectangle at (x, y), top row first; the part outside the surface is transparent
// black. Null while graphics is not initialised, for an id without a surface or texture, a side
// below 1 or a size past the image limit.
uint8_t* GR_Surface_GrabPart(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
// A new 32-bit bitmap (the caller deletes it) of the surface's rectangle, top row first; the part
// outside the surface's texture is transparent black. Null while graphics is not initialised,
// for an id without a surface or texture, a side below 1 or a size past the image limit.
IBitmap* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
