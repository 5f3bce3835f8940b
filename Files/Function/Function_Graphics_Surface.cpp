// Surface built-ins: making, resizing and freeing surfaces, the target stack, drawing a surface
// like an image, reading its pixels back, saving it as a PNG file and copying one surface into
// another. Each row checks the id, reads its arguments and calls the renderer's surface
// operations. Rows that name an id without a surface raise "Trying to use non-existing surface."
// unless they have an answer of their own for it (exists, the sizes, the texture, free).
#include <cstring>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Error.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Graphics_Rows.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Texture.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Run/Header.h"
#include "Files/Variable/Variable_GameState.h"
#include "Platform/MemoryManager.h"

using namespace FGraphics;

namespace
{
// Script arguments are read through an ArgumentView into locals, and surfaces are then handled by
// integer id, so the code looks the surface up again on each call and keeps no pointer between
// calls. Results go back as reals through ReplaceReal, apart from the texture getter, which builds
// a pointer value. Creation, pixel reading, saving and copying share the helpers below, while most
// drawing rows go straight to the renderer once NamedSurface has found the id. State that outlives
// a call sits in the target stack, the depth-buffer flag and the pending application surface size.
// A target that is set has to be reset, and a surface still on the stack cannot be freed.
constexpr int32_t kSurfaceTagKind = 4;
// Limits resizing only: 8192 is accepted and 8193 raises. Creation asks Graphics_RenderTargetFits
// instead.
constexpr int32_t kLargestResize = 8192;
const char* const kNoSurface = "Trying to use non-existing surface.";

// Surface changes are tagged for the remote debugger in newer-layout release data files.
bool TagsSurfaces()
{
    return g_isTarn && !g_DebugBuild;
}

// The surface with `id`, or null after raising the unknown-surface message.
RSurface* NamedSurface(int32_t id)
{
    // Callers test the pointer before using it, so a null ends their work without a renderer call.
    RSurface* surface = GR_Surface_Get(id);
    if (!surface) QXError("%s", kNoSurface);
    return surface;
}

// The argument is read as a signed integer and converted modulo 2^32, which keeps its bit pattern:
// 255 stays 0x000000FF and -1 becomes 0xFFFFFFFF.
uint32_t SurfaceColour(const ArgumentView& a, int index)
{
    return uint32_t(a.Int32(index));
}

// Sides of 0 raise; a negative side or one past the device's largest render target makes
// nothing. The id, or -1 when nothing was made.
int32_t CreateSurfaceRow(int32_t width, int32_t height, bool special, int32_t format)
{
    // Zero is tested before the sign, so 0 by -5 raises while -5 by 10 quietly gives -1.
    if (width == 0 || height == 0)
    {
        QXError("Can't create a surface with either a width or height of 0");
        return -1;
    }
    // The sign tests come first in the condition, so the device check sees positive sides only.
    if (width < 0 || height < 0 || !Graphics_RenderTargetFits("surface_create", width, height)) return -1;
    // The format reaches the renderer only for a special surface; for a plain one it is ignored.
    const int32_t id =
        special ? GR_Surface_Create_Special(width, height, -1, format) : GR_Surface_Create(width, height, -1);
    // A surface entry can exist without a texture behind it. Such an entry is freed again here, so
    // a script gets either an id that has a texture or -1, and no half-made entry stays behind.
    if (GR_Surface_Get_Texture(id) < 0)
    {
        GR_Surface_Free(id, false);
        return -1;
    }
    // Tagged last, so failed attempts leave no tag.
    if (TagsSurfaces()) Debug_AddTag(kSurfaceTagKind, "Create %ix%i surface (id %i)", width, height, id);
    return id;
}

// The pixel at (x, y) as 0xAABBGGRR; 0 outside the surface, where nothing is read.
uint32_t SurfacePixel(const RSurface& surface, int32_t x, int32_t y)
{
    // Valid coordinates run from 0 to side - 1: in a surface 64 wide, x = 63 is read and x = 64
    // gives 0.
    if (x < 0 || y < 0 || x >= surface.width || y >= surface.height) return 0;
    Texture* texture = GR_Texture_Get_Surface(surface.texture);
    // The texture is checked by its own size as well as the surface's recorded one, so the grab
    // below asks only for a pixel that lies inside both.
    if (!texture || x >= texture->width || y >= texture->height) return 0;
    // The grab returns a buffer that this function has to free. A null buffer means there is
    // nothing to read or free, and the pixel counts as 0.
    uint8_t* pixel = Graphics::Surface_GrabRect(texture, x, y, 1, 1);
    if (!pixel) return 0;
    uint32_t value = 0;
    // Copying the bytes avoids reading the buffer through a uint32_t pointer. On a little-endian
    // machine the first byte ends up lowest: 10 20 30 FF in hex becomes 0xFF302010.
    std::memcpy(&value, pixel, sizeof(value));
    MemoryManager::Free(pixel);
    return value;
}

// Shared by both pixel getters, which differ only in whether they keep the top byte. A missing
// surface raises and then counts as pixel 0, the same value as a point outside the surface.
uint32_t PixelRow(const ArgumentView& a)
{
    const int32_t id = a.Int32(0), x = a.Int32(1), y = a.Int32(2);
    const RSurface* surface = NamedSurface(id);
    return surface ? SurfacePixel(*surface, x, y) : 0;
}

// Writes the rectangle of the surface as a PNG file in the save area; the part outside the
// surface is transparent black. Nothing for a side below 1 or a size past the image limit.
void SaveSurfacePart(int32_t id, const char* name, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The buffer holds width by height pixels of the requested rectangle, not of the part that
    // overlaps the surface, so the same two sizes go to the PNG writer. The buffer belongs to this
    // function and is freed after writing.
    uint8_t* pixels = GR_Surface_GrabPart(id, x, y, width, height);
    if (!pixels) return;
    WritePNG32(name, pixels, width, height);
    MemoryManager::Free(pixels);
}

// Draws the source rectangle into the destination at (x, y) at its own size. The source's pixels,
// alpha included, replace the destination's: blending is off for the copy whatever the ids, as is
// depth testing, and every render state is as before afterwards.
void CopySurfaceRow(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t sourceX,
                    int32_t sourceY, int32_t width, int32_t height, bool whole)
{
    // Both ids are resolved before the target or any render state changes, so these early returns
    // have nothing to undo. The destination is looked up first, so its absence is reported before
    // the source's.
    const RSurface* to = NamedSurface(destination);
    if (!to) return;
    const RSurface* from = NamedSurface(source);
    if (!from) return;
    // For a whole copy the caller's sizes are placeholders and the source's own size takes their
    // place.
    if (whole)
    {
        width = from->width;
        height = from->height;
    }
    // The destination becomes the render target in slot 0, because the copy is done by drawing. If
    // that fails, the function leaves before the states are saved, so save and restore stay
    // paired.
    if (!QXKSC_surface_set_target_ext(0, destination)) return;
    // Saved before the two changes below and restored before the target is reset, so the steps are
    // undone in the reverse of the order they were made. A return added between them would leave
    // the states or the target changed.
    g_States.SaveStates();
    g_States.SetRenderState(eRS_ZEnable, 0);
    g_States.SetRenderState(eRS_AlphaBlendEnable, 0);
    Graphics::SurfaceCopy(GR_Texture_Get_Surface(to->texture), x, y, GR_Texture_Get_Surface(from->texture),
                          sourceX, sourceY, width, height);
    g_States.RestoreStates();
    QXKSC_surface_reset_target();
}
} // namespace

// The form without a slot is slot 0 of the extended one, so both follow the same path.
bool QXKSC_surface_set_target(int32_t surface)
{
    return QXKSC_surface_set_target_ext(0, surface);
}

BUILTIN_ROUTINE(F_SurfaceCreate)
{
    const ArgumentView a(argc, args);
    const int32_t width = a.Int32(0), height = a.Int32(1);
    // The last argument only fills the format parameter, which is not used when special is false.
    ReplaceReal(result, CreateSurfaceRow(width, height, false, 0));
}

BUILTIN_ROUTINE(F_SurfaceCreateSpecial)
{
    const ArgumentView a(argc, args);
    const int32_t width = a.Int32(0), height = a.Int32(1), format = a.Int32(2);
    ReplaceReal(result, CreateSurfaceRow(width, height, true, format));
}

// Raises whatever the arguments are; it reads none of them and sets no result.
BUILTIN_ROUTINE(F_SurfaceCreateEmpty)
{
    QXError("surface_create_ext() not supported");
}

BUILTIN_ROUTINE(F_SurfaceResize)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0), width = a.Int32(1), height = a.Int32(2);
    // Both sides must be 1 to 8192. The size is checked before the id, so a bad size is reported
    // even when the id names no surface.
    if (width < 1 || width > kLargestResize || height < 1 || height > kLargestResize)
    {
        QXError("Invalid surface dimensions");
        return;
    }
    // The application surface is resized by the frame loop, before the next frame is drawn.
    if (id >= 0 && id == g_ApplicationSurface)
    {
        // Only the request is stored here, and the result 1 means it was accepted, not that the
        // size has changed. A second request before the frame loop acts replaces the first:
        // 640x480 followed by 800x600 leaves just 800x600 pending.
        g_NewApplicationWidth = width;
        g_NewApplicationHeight = height;
        g_NewApplicationSize = true;
        ReplaceReal(result, 1);
        return;
    }
    if (!GR_Surface_Exists(id))
    {
        QXError("Surface does not exist");
        return;
    }
    // When the renderer refuses, the result is left as it was and no tag is sent.
    if (!GR_Surface_Resize(id, width, height)) return;
    ReplaceReal(result, 1);
    if (TagsSurfaces()) Debug_AddTag(kSurfaceTagKind, "Resize surface to %ix%i (id %i)", width, height, id);
}

BUILTIN_ROUTINE(F_SurfaceFree)
{
    const int32_t id = ArgumentView(argc, args).Int32(0);
    if (id < 0) return;
    // Tested before anything is freed, since freeing a surface that is a current target would
    // leave the stack naming a surface that is gone.
    if (FindActiveSurface(id))
    {
        QXError(
            "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
            "surface stack.");
        return;
    }
    // An unknown id and the application surface are both passed over without a message, so freeing
    // the same id twice is harmless to the script.
    if (!GR_Surface_Exists(id) || id == g_ApplicationSurface) return;
    GR_Surface_Free(id, false);
    if (TagsSurfaces()) Debug_AddTag(kSurfaceTagKind, "Free surface (id %i)", id);
}

BUILTIN_ROUTINE(F_SurfaceExists)
{
    ReplaceReal(result, GR_Surface_Exists(ArgumentView(argc, args).Int32(0)) ? 1 : 0);
}

// The id is handed on unchecked, and whatever the renderer answers for an unknown one becomes the
// result.
BUILTIN_ROUTINE(F_SurfaceGetWidth)
{
    ReplaceReal(result, GR_Surface_Get_Width(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_SurfaceGetHeight)
{
    ReplaceReal(result, GR_Surface_Get_Height(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_SurfaceGetTexture)
{
    const int32_t id = ArgumentView(argc, args).Int32(0);
    if (!GR_Surface_Exists(id))
    {
        // The missing-surface answer is a real -1, not a pointer value.
        ReplaceReal(result, -1);
        return;
    }
    // The old value is released before its fields are overwritten, since anything it held could no
    // longer be reached afterwards. The new value carries the texture's table index in v64, marked
    // as a pointer.
    FREE_RValue(&result);
    result.v64 = GR_Surface_Get_Texture(id);
    result.flags = 0;
    result.kind = VALUE_PTR;
}

BUILTIN_ROUTINE(F_SurfaceSetTarget)
{
    const int32_t id = ArgumentView(argc, args).Int32(0);
    ReplaceReal(result, QXKSC_surface_set_target(id) ? 1 : 0);
}

BUILTIN_ROUTINE(F_SurfaceSetTargetExt)
{
    const ArgumentView a(argc, args);
    const int32_t slot = a.Int32(0), id = a.Int32(1);
    ReplaceReal(result, QXKSC_surface_set_target_ext(slot, id) ? 1 : 0);
}

BUILTIN_ROUTINE(F_SurfaceGetTarget)
{
    ReplaceReal(result, QXKSC_surface_get_target());
}

BUILTIN_ROUTINE(F_SurfaceGetTargetExt)
{
    ReplaceReal(result, QXKSC_surface_get_target_ext(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_SurfaceResetTarget)
{
    ReplaceReal(result, QXKSC_surface_reset_target() ? 1 : 0);
}

BUILTIN_ROUTINE(F_SurfaceDepthDisable)
{
    // The global has the opposite sense of the argument: true from the script stores false,
    // meaning no depth buffers. It stays in force until the next call.
    g_createsurfacedepthbuffers = !ArgumentView(argc, args).Bool(0);
}

BUILTIN_ROUTINE(F_SurfaceGetDepthDisable)
{
    // Inverted back, so a script reads the same sense it passed to the setter.
    ReplaceReal(result, g_createsurfacedepthbuffers ? 0 : 1);
}

BUILTIN_ROUTINE(F_DrawSurface)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    const float x = a.Float(1), y = a.Float(2);
    // The arguments are read before the lookup, and a null surface skips the draw.
    if (NamedSurface(id)) GR_Surface_DrawSimple(id, x, y);
}

BUILTIN_ROUTINE(F_DrawSurfaceExt)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    const float x = a.Float(1), y = a.Float(2), xscale = a.Float(3), yscale = a.Float(4), angle = a.Float(5);
    const uint32_t colour = SurfaceColour(a, 6);
    const float alpha = a.Float(7);
    if (NamedSurface(id)) GR_Surface_Draw(id, x, y, xscale, yscale, angle, colour, alpha);
}

BUILTIN_ROUTINE(F_DrawSurfaceStretched)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    const float x = a.Float(1), y = a.Float(2), width = a.Float(3), height = a.Float(4);
    // Width and height are the drawn size, not scale factors. This form takes the current drawing
    // alpha, whereas the extended one reads colour and alpha from its arguments.
    if (NamedSurface(id)) GR_Surface_DrawStretched(id, x, y, width, height, kWhite, GR_Draw_Get_Alpha());
}

BUILTIN_ROUTINE(F_DrawSurfaceStretchedExt)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    const float x = a.Float(1), y = a.Float(2), width = a.Float(3), height = a.Float(4);
    const uint32_t colour = SurfaceColour(a, 5);
    const float alpha = a.Float(6);
    if (NamedSurface(id)) GR_Surface_DrawStretched(id, x, y, width, height, colour, alpha);
}

BUILTIN_ROUTINE(F_DrawSurfacePart)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    const float left = a.Float(1), top = a.Float(2), width = a.Float(3), height = a.Float(4);
    const float x = a.Float(5), y = a.Float(6);
    // The id is not looked up here but handed on as it stands. The source rectangle comes before
    // the position in the arguments, and scale 1 draws the part at its own size.
    QXKSC_draw_surface_part_ext(id, left, top, width, height, x, y, 1, 1, kWhite, GR_Draw_Get_Alpha());
}

BUILTIN_ROUTINE(F_DrawSurfacePartExt)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    const float left = a.Float(1), top = a.Float(2), width = a.Float(3), height = a.Float(4);
    const float x = a.Float(5), y = a.Float(6), xscale = a.Float(7), yscale = a.Float(8);
    const uint32_t colour = SurfaceColour(a, 9);
    const float alpha = a.Float(10);
    QXKSC_draw_surface_part_ext(id, left, top, width, height, x, y, xscale, yscale, colour, alpha);
}

BUILTIN_ROUTINE(F_DrawSurfaceGeneral)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    const float left = a.Float(1), top = a.Float(2), width = a.Float(3), height = a.Float(4);
    const float x = a.Float(5), y = a.Float(6), xscale = a.Float(7), yscale = a.Float(8), angle = a.Float(9);
    const uint32_t c1 = SurfaceColour(a, 10), c2 = SurfaceColour(a, 11), c3 = SurfaceColour(a, 12),
                   c4 = SurfaceColour(a, 13);
    const float alpha = a.Float(14);
    // This row calls the renderer directly, so it does its own lookup, unlike the two part rows
    // above.
    if (NamedSurface(id))
        GR_Surface_DrawGeneral(id, left, top, width, height, x, y, xscale, yscale, angle, c1, c2, c3, c4,
                               alpha);
}

// Tiled forms cover the running room from (0, 0) to its size; without a room they draw nothing.
BUILTIN_ROUTINE(F_DrawSurfaceTiled)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    const float x = a.Float(1), y = a.Float(2);
    // The surface is tested first, so an unknown id raises even when no room is running.
    if (!NamedSurface(id) || !Run_Room) return;
    GR_Surface_DrawTiled(id, x, y, 1, 1, true, true, 0, 0, float(Run_Room->m_width),
                         float(Run_Room->m_height), kWhite, GR_Draw_Get_Alpha());
}

BUILTIN_ROUTINE(F_DrawSurfaceTiledExt)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    const float x = a.Float(1), y = a.Float(2), xscale = a.Float(3), yscale = a.Float(4);
    const uint32_t colour = SurfaceColour(a, 5);
    const float alpha = a.Float(6);
    if (!NamedSurface(id) || !Run_Room) return;
    GR_Surface_DrawTiled(id, x, y, xscale, yscale, true, true, 0, 0, float(Run_Room->m_width),
                         float(Run_Room->m_height), colour, alpha);
}

BUILTIN_ROUTINE(F_SurfaceGetPixel)
{
    // The mask drops alpha: 0x80FF0000 becomes 0xFF0000, which the script sees as 16711680.
    ReplaceReal(result, double(PixelRow(ArgumentView(argc, args)) & 0xFFFFFFu));
}

BUILTIN_ROUTINE(F_SurfaceGetPixelExt)
{
    // Converted from unsigned, so opaque white comes out as 4294967295 and not as a negative
    // number; a double holds every 32-bit value exactly.
    ReplaceReal(result, double(PixelRow(ArgumentView(argc, args))));
}

BUILTIN_ROUTINE(F_SurfaceSave)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    const char* name = a.String(1);
    const RSurface* surface = NamedSurface(id);
    // The size comes from the surface itself, so the saved rectangle is exactly the whole surface.
    if (surface) SaveSurfacePart(id, name, 0, 0, surface->width, surface->height);
}

BUILTIN_ROUTINE(F_SurfaceSavePart)
{
    const ArgumentView a(argc, args);
    const int32_t id = a.Int32(0);
    const char* name = a.String(1);
    const int32_t x = a.Int32(2), y = a.Int32(3), width = a.Int32(4), height = a.Int32(5);
    // The rectangle is passed on unclipped, so the file keeps the requested size even where it
    // reaches past the surface.
    if (NamedSurface(id)) SaveSurfacePart(id, name, x, y, width, height);
}

BUILTIN_ROUTINE(F_SurfaceCopy)
{
    const ArgumentView a(argc, args);
    const int32_t destination = a.Int32(0), x = a.Int32(1), y = a.Int32(2), source = a.Int32(3);
    // The source offset is 0, 0, and the two zero sizes are replaced by the source's size because
    // the last argument is true.
    CopySurfaceRow(destination, x, y, source, 0, 0, 0, 0, true);
}

BUILTIN_ROUTINE(F_SurfaceCopyPart)
{
    const ArgumentView a(argc, args);
    const int32_t destination = a.Int32(0), x = a.Int32(1), y = a.Int32(2), source = a.Int32(3);
    const int32_t sourceX = a.Int32(4), sourceY = a.Int32(5), width = a.Int32(6), height = a.Int32(7);
    CopySurfaceRow(destination, x, y, source, sourceX, sourceY, width, height, false);
}
