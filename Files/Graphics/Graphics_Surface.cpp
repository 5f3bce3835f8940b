/*
 * Keeps the table of surfaces, redirects drawing into them and back, draws them and reads their
 * pixels. A surface is a record in a hashed table that names a render-target texture by index;
 * drawing and grabbing look up the record and pass its texture on. Setting target 0 pushes the
 * current viewport, view and all four targets on SurfaceStack, and a reset pops them, so sets and
 * resets must pair up. The batch is flushed before a target changes or a texture is freed, because
 * queued vertices belong to the old state.
 */
#include "Files/Graphics/Graphics_Surface.h"

#include <algorithm>
#include <cstring>
#include <list>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/Error.h"
#include "Files/Code/Hold.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_ViewSetup.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/RenderTarget.h"
#include "Files/Graphics/Texture.h"
#include "Files/Support/Bitmap.h"
#include "Files/Variable/Variable_GameState.h"
#include "Platform/MemoryManager.h"

// The next id to try; CreateSurface steps past ids still in use and leaves this one past the id it
// gave out.
int32_t g_currSurfID = 0;
// The surface id bound to each of the four target slots, -1 where no surface is set.
int32_t currenttargets[4] = {-1, -1, -1, -1};
// Entries 0 to StackSP - 1 are live, each holding the state from just before one set of target 0.
SurfaceStackEntry SurfaceStack[kSurfaceStackSize];
int32_t StackSP = 0;
bool g_SurfaceIgnoreCull = false;

namespace
{
constexpr int32_t kSurfaceBuckets = 128;
constexpr float kSurfaceDegreesToRadians = 0.017453292f;
// A surface a running built-in found (GR_Surface_Get holds it) is neither freed nor resized by
// script code that built-in runs.
constexpr const char* kSurfaceKind = "the surface";

// The surface table: 128 buckets by id & 127, each a list with new records at its tail (a list
// keeps record addresses stable while others come and go).
std::list<RSurface> g_surfaces[kSurfaceBuckets];

// The cast to unsigned keeps the index in range for negative ids too: 130 goes to bucket 2 and -1
// to bucket 127.
std::list<RSurface>& SurfaceBucket(int32_t id)
{
    return g_surfaces[uint32_t(id) & (kSurfaceBuckets - 1)];
}

// A missing surface and a surface without a texture both give -1, so the drawing calls need a
// single test.
int32_t SurfaceTextureOf(int32_t id)
{
    const RSurface* surface = GR_Surface_Get(id);
    return surface ? surface->texture : -1;
}

bool IsCurrentTarget(int32_t id)
{
    return std::find(std::begin(currenttargets), std::end(currenttargets), id) != std::end(currenttargets);
}

// Releases a surface's texture before it is freed: a current target is reset first while a set
// of target 0 is open (a target 1..3 set on the window has no set to undo).
void ReleaseSurfaceTexture(RSurface& surface)
{
    if (IsCurrentTarget(surface.id) && StackSP > 0) QXKSC_surface_reset_target();
    if (surface.texture >= 0) GR_Texture_Free(surface.texture);
    surface.texture = -1;
}

// A negative id makes a new record under a free id; any other id must exist already and gets a new
// texture and size in the same record, so pointers to it stay good. Answers the id, or -1 when the
// given id is unknown or its replacement texture could not be made.
int32_t CreateSurface(int32_t width, int32_t height, int32_t id, bool special, int32_t kind)
{
    RSurface* surface = id < 0 ? nullptr : GR_Surface_Get(id);
    if (id >= 0 && !surface) return -1;
    // The texture is made before an old one goes. Sides of 0 or less keep the empty texture they
    // make; a size the device refuses (its limits or the driver) gets none.
    const bool sized = width > 0 && height > 0;
    const int32_t texture = sized && !Graphics_RenderTargetFits("surface", width, height)
                                ? -1
                                : GR_Texture_Create_Empty(width, height, true, special, kind);
    if (texture < 0 && surface) return -1; // an existing surface keeps its texture and size
    if (!surface)
    {
        // With g_currSurfID at 5 and surfaces 5 and 6 alive, the new surface gets 7 and the next
        // search starts at 8.
        id = g_currSurfID;
        while (GR_Surface_Exists(id))
            ++id;
        g_currSurfID = id + 1;
        surface = &SurfaceBucket(id).emplace_back();
        surface->id = id;
    }
    else if (surface->texture >= 0)
    {
        // A live texture is replaced, not leaked.
        Graphics::Flush();
        GR_Texture_Free(surface->texture);
    }
    // A new surface the device refused is kept without a texture and of size 0 (the surface
    // built-in frees it and answers -1; the application surface draws as one whose texture is
    // gone).
    surface->texture = texture;
    if (texture < 0) width = height = 0;
    surface->width = width;
    surface->height = height;
    // The size getters answer from these globals for the application surface, so they have to
    // follow each change of its size.
    if (id == g_ApplicationSurface)
    {
        g_ApplicationWidth = width;
        g_ApplicationHeight = height;
    }
    return id;
}

// Fills an entry with what RestoreViewState and the reset need later. The view comes from the
// active camera if g_isTarn is set and there is one, matrices included; otherwise only the five
// view area values are taken from the globals and the matrix fields are left untouched.
void SaveTargetState(SurfaceStackEntry& entry)
{
    entry.viewport[0] = g_ViewPortX;
    entry.viewport[1] = g_ViewPortY;
    entry.viewport[2] = g_ViewPortW;
    entry.viewport[3] = g_ViewPortH;
    const CCamera* camera = g_isTarn ? g_CM.GetActiveCamera() : nullptr;
    if (camera)
    {
        const float area[5] = {camera->m_viewX, camera->m_viewY, camera->m_viewWidth, camera->m_viewHeight,
                               camera->m_viewAngle};
        std::copy(std::begin(area), std::end(area), entry.viewArea);
        std::memcpy(entry.viewMatrix, camera->m_viewMat.m, sizeof(entry.viewMatrix));
        std::memcpy(entry.projMatrix, camera->m_projMat.m, sizeof(entry.projMatrix));
    }
    else
    {
        const float area[5] = {g_ViewAreaX, g_ViewAreaY, g_ViewAreaW, g_ViewAreaH, g_ViewAreaA};
        std::copy(std::begin(area), std::end(area), entry.viewArea);
    }
    entry.ignoreCull = g_SurfaceIgnoreCull ? 1 : 0;
    std::copy(std::begin(currenttargets), std::end(currenttargets), entry.targets);
}

// Puts back the viewport first, then the view, through the camera or the plain view area depending
// on g_isTarn.
void RestoreViewState(const SurfaceStackEntry& entry)
{
    GR_D3D_Set_View_Port(entry.viewport[0], entry.viewport[1], entry.viewport[2], entry.viewport[3]);
    const float* area = entry.viewArea;
    if (!g_isTarn)
    {
        GR_D3D_Set_View_Area(area[0], area[1], area[2], area[3], area[4]);
        return;
    }
    CCamera* camera = g_CM.GetActiveCamera();
    // The area goes in before the saved matrices so that the matrices have the last word over
    // anything UpdateCamera sets. ApplyMatrices follows once both are in place.
    UpdateCamera(area[0], area[1], area[2], area[3], area[4], camera);
    if (!camera) return;
    qxMatrix view, projection;
    std::memcpy(view.m, entry.viewMatrix, sizeof(view.m));
    std::memcpy(projection.m, entry.projMatrix, sizeof(projection.m));
    camera->SetViewMat(view);
    camera->SetProjMat(projection);
    camera->ApplyMatrices();
}
} // namespace

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id)
{
    return CreateSurface(width, height, id, false, 4);
}

int32_t GR_Surface_Create_Special(int32_t width, int32_t height, int32_t id, int32_t kind)
{
    return CreateSurface(width, height, id, true, kind);
}

bool GR_Surface_Exists(int32_t id)
{
    return GR_Surface_Get(id) != nullptr;
}

int32_t GR_Surface_Count()
{
    size_t count = 0;
    for (const std::list<RSurface>& bucket : g_surfaces)
        count += bucket.size();
    return int32_t(count);
}

// Scans the one bucket the id can be in. A hit is also passed to Hold_Take, so even a caller that
// only asks whether the id exists or how wide it is takes a hold.
RSurface* GR_Surface_Get(int32_t id)
{
    for (RSurface& surface : SurfaceBucket(id))
        if (surface.id == id)
        {
            Hold_Take(&surface);
            return &surface;
        }
    return nullptr;
}

// The application surface answers from g_ApplicationWidth instead of its record; an unknown id
// gives -1.
int32_t GR_Surface_Get_Width(int32_t id)
{
    const RSurface* surface = GR_Surface_Get(id);
    if (!surface) return -1;
    return id == g_ApplicationSurface ? g_ApplicationWidth : surface->width;
}

int32_t GR_Surface_Get_Height(int32_t id)
{
    const RSurface* surface = GR_Surface_Get(id);
    if (!surface) return -1;
    return id == g_ApplicationSurface ? g_ApplicationHeight : surface->height;
}

int32_t GR_Surface_Get_Texture(int32_t id)
{
    return SurfaceTextureOf(id);
}

// The application surface goes only when force is set, and a surface that Hold_Refuses reports on
// stays. Unknown ids are ignored.
void GR_Surface_Free(int32_t id, bool force)
{
    if (id == g_ApplicationSurface && !force) return;
    RSurface* surface = GR_Surface_Get(id);
    if (!surface || Hold_Refuses(surface, kSurfaceKind)) return;
    // Queued vertices may still use this texture, so they are drawn before it is freed.
    Graphics::Flush();
    ReleaseSurfaceTexture(*surface);
    // The record is removed last because ReleaseSurfaceTexture still reads its id and texture.
    SurfaceBucket(id).remove_if([id](const RSurface& s) { return s.id == id; });
}

// Frees the textures while the records still name them, then empties the table. Unlike
// GR_Surface_Free it asks neither for force nor about holds.
void GR_Surface_FreeAll()
{
    for (auto& bucket : g_surfaces)
        for (RSurface& surface : bucket)
            ReleaseSurfaceTexture(surface);
    GR_Surface_DropRecords();
    g_ApplicationSurface = kNoApplicationSurface;
}

// Removes the records alone and frees no textures. g_currSurfID is not reset, so numbering goes on
// from where it was.
void GR_Surface_DropRecords()
{
    for (auto& bucket : g_surfaces)
        bucket.clear();
}

// Looks beyond the current targets into the saved entries, since a later reset would bind those
// surfaces again. With A set and then B set on top, A is found in the second entry although only B
// is current.
bool FindActiveSurface(int32_t id)
{
    if (IsCurrentTarget(id)) return true;
    for (int32_t i = 0; i < StackSP; ++i)
        if (std::find(std::begin(SurfaceStack[i].targets), std::end(SurfaceStack[i].targets), id) !=
            std::end(SurfaceStack[i].targets))
            return true;
    return false;
}

// Works by creating over the existing id: CreateSurface answers that id on success and -1 on
// refusal, which the final comparison turns into true or false. The surface keeps its id and
// record, but its texture is a new one.
bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height)
{
    if (FindActiveSurface(id))
    {
        QXError("Surface in use via surface_set_target(). It can not be resized until it has been removed "
                "from the surface stack.");
        return false;
    }
    RSurface* surface = GR_Surface_Get(id);
    if (!surface || Hold_Refuses(surface, kSurfaceKind)) return false;
    // Refused before the old texture goes: the surface stays as it was.
    if (!Graphics_RenderTargetFits("surface resize", width, height)) return false;
    // The new texture is made before the old one goes: a refusal leaves the surface as it was.
    return GR_Surface_Create(width, height, id) == id;
}

// Index 0 opens a nested set that QXKSC_surface_reset_target undoes; indexes 1 to 3 only attach
// further targets and push nothing. Setting A and then B from the window saves -1 and then A in
// slot 0 of two entries, so the first reset returns to A and the second to the window.
bool QXKSC_surface_set_target_ext(int32_t index, int32_t id)
{
    if (index < 0 || index > 3) return false;
    // Setting the surface that is already bound needs no flush and no new binding, but for target
    // 0 it still pushes an entry so that its reset has something to pop.
    const bool same = currenttargets[index] == id;
    if (!same)
    {
        if (!g_GraphicsInitialised) return false;
        // What was queued so far belongs to the old target and must be drawn there before the
        // binding changes.
        Graphics::Flush();
    }
    const RSurface* surface = GR_Surface_Get(id);
    if (!surface)
    {
        QXError("Trying to set a surface target that does not exist.");
        return false;
    }
    Texture* texture = GR_Texture_Get_Surface(surface->texture);
    if (!texture) return false;
    // This runs ahead of the write to SurfaceStack[StackSP] below. A count equal to the limit
    // still passes, so kSurfaceStackLimit is the highest slot written. The test covers indexes 1
    // to 3 as well, though they use no slot.
    if (StackSP > kSurfaceStackLimit)
    {
        QXError("Surface stack is full - ensure surface_reset_target() is called for each "
                "surface_set_target().");
        return false;
    }
    if (index >= 1)
    {
        // No entry is needed here: the enclosing set of target 0 saved all four ids, and its reset
        // copies them back.
        if (same) return true;
        currenttargets[index] = id;
        return Graphics::SetRenderTarget(index, texture);
    }
    // The state has to be saved before the target, viewport and view change below, or the reset
    // would bring back the new surface's own view.
    SaveTargetState(SurfaceStack[StackSP]);
    ++StackSP;
    if (same) return true;
    if (!Graphics::SaveRenderTarget())
    {
        QXError("surface stack is full - ensure surface_reset_target() is called for each "
                "surface_set_target().");
        return false;
    }
    if (!Graphics::SetRenderTarget(0, texture)) return false;
    // Viewport and view both cover the surface from (0, 0), so one drawing unit is one surface
    // pixel.
    GR_D3D_Set_View_Port(0, 0, surface->width, surface->height);
    if (g_isTarn)
        UpdateDefaultCamera(0, 0, float(surface->width), float(surface->height), 0);
    else
        GR_D3D_Set_View_Area(0, 0, float(surface->width), float(surface->height), 0);
    currenttargets[0] = id;
    DirtyRoomExtents();
    return true;
}

// Pops the newest entry and returns to the targets it holds. An empty stack raises an error and
// changes nothing.
bool QXKSC_surface_reset_target()
{
    if (StackSP == 0)
    {
        QXError("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    // The reference stays usable after StackSP is lowered, because popping only changes the count
    // and the slot is not overwritten until the next set.
    const SurfaceStackEntry& entry = SurfaceStack[StackSP - 1];
    bool restored = false;
    // Equal targets mean the matching set bound nothing new, so there is no saved render target to
    // restore and the view was left alone.
    if (!std::equal(std::begin(currenttargets), std::end(currenttargets), entry.targets))
    {
        if (!g_GraphicsInitialised) return false;
        Graphics::Flush();
        if (!Graphics::RestoreRenderTarget()) return false;
        restored = true;
    }
    --StackSP;
    std::copy(std::begin(entry.targets), std::end(entry.targets), currenttargets);
    g_SurfaceIgnoreCull = entry.ignoreCull != 0;
    // Once the last set is undone inside the GUI zone, the view is built afresh by SetGuiView
    // instead of being taken from the entry.
    if (StackSP == 0 && g_InGUI_Zone)
    {
        SetGuiView();
        if (restored) DirtyRoomExtents();
        return true;
    }
    if (restored)
    {
        RestoreViewState(entry);
        DirtyRoomExtents();
    }
    return true;
}

int32_t QXKSC_surface_get_target()
{
    return currenttargets[0];
}

int32_t QXKSC_surface_get_target_ext(int32_t index)
{
    return index >= 0 && index <= 3 ? currenttargets[index] : -1;
}

void GR_Surface_DrawSimple(int32_t id, float x, float y)
{
    const int32_t texture = SurfaceTextureOf(id);
    if (texture >= 0) GR_Texture_Draw_Simple(texture, x, y);
}

// The angle comes in degrees and the texture layer is given radians, so 90 becomes about 1.5708.
void GR_Surface_Draw(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                     float alpha)
{
    const int32_t texture = SurfaceTextureOf(id);
    if (texture >= 0)
        GR_Texture_Draw(texture, 0, 0, x, y, xscale, yscale, angle * kSurfaceDegreesToRadians, colour, alpha);
}

void GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour,
                              float alpha)
{
    const RSurface* surface = GR_Surface_Get(id);
    // Written as !(width > 0) so that NaN is turned away along with zero and negative sizes. The
    // test of the surface's own size keeps the divisions below from dividing by zero.
    if (!surface || !(width > 0) || !(height > 0) || surface->width <= 0 || surface->height <= 0) return;
    // Drawn one texel a pixel in white, unblended (the application surface's blit), the surface is
    // copied instead of shaded when that writes the same pixels.
    if (colour == 0xFFFFFF && alpha == 1.0f && width == float(surface->width) &&
        height == float(surface->height))
    {
        // The copy answers false with nothing drawn when it could not match the quad exactly, and
        // the ordinary draw below then takes over.
        const TextureSlot* slot = GR_Texture_Get(surface->texture);
        if (slot && slot->width == surface->width && slot->height == surface->height &&
            Graphics::CopyTexelsOneToOne(slot->texture, surface->width, surface->height, x, y))
            return;
    }
    // The scale is wanted size over own size: a surface 100 wide drawn 250 wide gets 2.5.
    GR_Texture_Draw(surface->texture, 0, 0, x, y, width / float(surface->width),
                    height / float(surface->height), 0, colour, alpha);
}

// An unknown id raises an error here, while the other surface drawing calls skip it silently.
void QXKSC_draw_surface_part_ext(int32_t id, float left, float top, float width, float height, float x,
                                 float y, float xscale, float yscale, uint32_t colour, float alpha)
{
    const RSurface* surface = GR_Surface_Get(id);
    if (!surface)
    {
        QXError("Trying to use non-existing surface.");
        return;
    }
    GR_Texture_Draw_Part(surface->texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

void GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t colourTL, uint32_t colourTR,
                            uint32_t colourBR, uint32_t colourBL, float alpha)
{
    const int32_t texture = SurfaceTextureOf(id);
    if (texture >= 0)
        GR_Texture_Draw_Part_Color(texture, left, top, width, height, x, y, xscale, yscale,
                                   angle * kSurfaceDegreesToRadians, colourTL, colourTR, colourBR, colourBL,
                                   alpha);
}

void GR_Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                          float regionLeft, float regionTop, float regionWidth, float regionHeight,
                          uint32_t colour, float alpha)
{
    const int32_t texture = SurfaceTextureOf(id);
    if (texture >= 0)
        GR_Texture_Draw_Tiled(texture, 0, 0, x, y, xscale, yscale, htiled, vtiled, regionLeft, regionTop,
                              regionWidth, regionHeight, colour, alpha);
}

// Gives a block of width × height RGBA pixels that the caller frees with MemoryManager::Free, or
// null when there is nothing to read from or the size is refused. A rectangle inside the surface
// is grabbed directly; one that sticks out is logged, and the part inside is copied to its place
// in a full-size block.
uint8_t* GR_Surface_GrabPart(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!g_GraphicsInitialised) return nullptr;
    const RSurface* surface = GR_Surface_Get(id);
    Texture* texture = surface ? GR_Texture_Get_Surface(surface->texture) : nullptr;
    if (!texture) return nullptr;
    if (width < 1 || height < 1 || !Image_SizeAllowed("GR_Surface_GrabPart", width, height)) return nullptr;
    // Drawing still queued for this surface has to reach its texture before the pixels are read.
    Graphics::Flush();
    // Only the surface's own pixels are read: a texture made larger than the surface holds
    // nothing of it past the surface's size.
    const int32_t surfaceWidth = std::min(surface->width, texture->width);
    const int32_t surfaceHeight = std::min(surface->height, texture->height);
    // The 64-bit sums keep a large x or y from wrapping round and passing as inside.
    if (x >= 0 && y >= 0 && int64_t(x) + width <= surfaceWidth && int64_t(y) + height <= surfaceHeight)
        return Graphics::Surface_GrabRect(texture, x, y, width, height);
    dbg_csol->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x,
                     y, width, height);
    const size_t rowBytes = size_t(width) * 4;
    auto* pixels =
        static_cast<uint8_t*>(MemoryManager::Alloc(rowBytes * size_t(height), __FILE__, __LINE__, true));
    // Cuts the rectangle to the surface. On a 100 × 100 surface, x -10, y 20, width 50 and height
    // 30 give left 0, right 40, top 20 and bottom 50. A rectangle wholly outside ends with right
    // <= left or bottom <= top and copies nothing.
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    const int32_t right = int32_t(std::min<int64_t>(int64_t(x) + width, surfaceWidth));
    const int32_t bottom = int32_t(std::min<int64_t>(int64_t(y) + height, surfaceHeight));
    if (pixels && right > left && bottom > top)
    {
        uint8_t* part = Graphics::Surface_GrabRect(texture, left, top, right - left, bottom - top);
        const size_t partRow = size_t(right - left) * 4;
        // In that example each part row is 160 bytes and lands 40 bytes into a 200-byte row,
        // leaving the ten columns left of the surface as they were allocated.
        for (int32_t row = 0; part && row < bottom - top; ++row)
            std::memcpy(pixels + size_t(top - y + row) * rowBytes + size_t(left - x) * 4,
                        part + size_t(row) * partRow, partRow);
        MemoryManager::Free(part);
    }
    return pixels;
}

IBitmap* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height)
{
    uint8_t* pixels = GR_Surface_GrabPart(id, x, y, width, height);
    // Not used unless pixels came back, which GR_Surface_GrabPart grants only for a width and
    // height of at least 1.
    const size_t rowBytes = size_t(width) * 4;
    if (!pixels) return nullptr;
    IBitmap* bitmap = IBitmap::Create();
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    bitmap->SetPixelFormat(ePF_32bit);
    int32_t stride = 0;
    auto* rows = static_cast<uint8_t*>(bitmap->LockBits(0, nullptr, &stride));
    // The grabbed rows are packed while the bitmap's are stride bytes apart, so they are copied
    // one at a time. If LockBits gives null, the bitmap is returned without the pixels.
    for (int32_t row = 0; rows && row < height; ++row)
        std::memcpy(rows + int64_t(stride) * row, pixels + size_t(row) * rowBytes, rowBytes);
    bitmap->UnlockBits(nullptr);
    // The grabbed block belongs to this call and is freed once its rows are in the bitmap.
    MemoryManager::Free(pixels);
    return bitmap;
}
