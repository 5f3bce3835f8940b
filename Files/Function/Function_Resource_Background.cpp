// Background built-ins: queries, and backgrounds made, replaced, copied, deleted and saved at run
// time. They always work on the background table. Rows registered with two argument counts (the
// data file's two generations) share one routine, which reads the optional last argument only
// when called with the larger count.
#include <cstdint>
#include <memory>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Resource_Rows.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Image.h"
#include "Files/Support/Bitmap.h"

using namespace Function_Resource;

namespace
{
// The flag at `index` when the call gave it, else the default.
bool OptionalFlag(const ArgumentView& a, int index, bool fallback)
{
    return a.Has(index) ? a.Bool(index) : fallback;
}

// One property of an existing background; -1 when it is missing.
template <typename Read> void BackgroundQuery(RValue& result, int argc, RValue* args, Read read)
{
    ArgumentView a(argc, args);
    const CBackground* background = Background_Data(a.Int32(0));
    ReplaceReal(&result, background ? double(read(*background)) : -1.0);
}

// Sides below 1 count as 1; a size past the image limit leaves the new background empty (0 × 0)
// with the limit's line, so nothing huge is allocated.
bool FillableSize(const char* name, int32_t width, int32_t height)
{
    return Image_SizeAllowed(name, width < 1 ? 1 : width, height < 1 ? 1 : height);
}

// A new background made from a grabbed bitmap (owned here); its index whatever the grab gave.
int32_t FromGrab(IBitmap* grabbed, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    const std::unique_ptr<IBitmap> bitmap(grabbed);
    const int32_t index = Background_AddEmpty();
    if (bitmap)
        Background_Data(index)->CreateFromBitmap(bitmap.get(), transparent, smooth, preload, keepAlpha);
    return index;
}
} // namespace

BUILTIN_ROUTINE(F_BackgroundExists)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, Background_Exists(a.Int32(0)));
}

BUILTIN_ROUTINE(F_BackgroundGetWidth)
{
    BackgroundQuery(result, argc, args, [](const CBackground& b) { return b.m_width; });
}

BUILTIN_ROUTINE(F_BackgroundGetHeight)
{
    BackgroundQuery(result, argc, args, [](const CBackground& b) { return b.m_height; });
}

BUILTIN_ROUTINE(F_BackgroundGetTransparent)
{
    BackgroundQuery(result, argc, args, [](const CBackground& b) { return b.m_transparent; });
}

BUILTIN_ROUTINE(F_BackgroundGetSmooth)
{
    BackgroundQuery(result, argc, args, [](const CBackground& b) { return b.m_smooth; });
}

BUILTIN_ROUTINE(F_BackgroundGetPreload)
{
    BackgroundQuery(result, argc, args, [](const CBackground& b) { return b.m_preload; });
}

BUILTIN_ROUTINE(F_BackgroundSetAlphaFromBackground)
{
    ArgumentView a(argc, args);
    CBackground* background = Background_Data(a.Int32(0));
    const CBackground* source = Background_Data(a.Int32(1));
    if (background && source) background->SetAlphaFromBackground(source);
}

BUILTIN_ROUTINE(F_BackgroundCreateColor)
{
    ArgumentView a(argc, args);
    const int32_t width = a.Int32(0), height = a.Int32(1);
    const uint32_t colour = uint32_t(a.Int32(2));
    const bool preload = OptionalFlag(a, 3, true);
    const int32_t index = Background_AddEmpty();
    if (FillableSize("background_create_color", width, height))
        Background_Data(index)->CreateColor(width, height, colour, preload);
    ReplaceReal(&result, index);
}

BUILTIN_ROUTINE(F_BackgroundCreateGradient)
{
    ArgumentView a(argc, args);
    const int32_t width = a.Int32(0), height = a.Int32(1);
    const uint32_t colour1 = uint32_t(a.Int32(2)), colour2 = uint32_t(a.Int32(3));
    const int32_t kind = a.Int32(4);
    const bool preload = OptionalFlag(a, 5, true);
    const int32_t index = Background_AddEmpty();
    if (FillableSize("background_create_gradient", width, height))
        Background_Data(index)->CreateGradient(width, height, colour1, colour2, kind, preload);
    ReplaceReal(&result, index);
}

BUILTIN_ROUTINE(F_BackgroundCreateFromScreen)
{
    ArgumentView a(argc, args);
    const int32_t x = a.Int32(0), y = a.Int32(1), width = a.Int32(2), height = a.Int32(3);
    const bool first = a.Bool(4), smooth = a.Bool(5);
    IBitmap* grabbed = GR_D3D_Screenshot_Part(x, y, width, height);
    // The older form names the background's removal and keeps the grab's alpha when it stays;
    // the newer names the transparent flag and always derives the alpha.
    const int32_t index = a.Has(6) ? FromGrab(grabbed, first, smooth, a.Bool(6), false)
                                   : FromGrab(grabbed, first, smooth, false, !first);
    ReplaceReal(&result, index);
}

BUILTIN_ROUTINE(F_BackgroundCreateFromSurface)
{
    ArgumentView a(argc, args);
    const int32_t surface = a.Int32(0), x = a.Int32(1), y = a.Int32(2), width = a.Int32(3),
                  height = a.Int32(4);
    const bool removeBackground = a.Bool(5), smooth = a.Bool(6);
    const bool preload = OptionalFlag(a, 7, true);
    IBitmap* grabbed = GR_Surface_Screenshot_Part(surface, x, y, width, height);
    ReplaceReal(&result, FromGrab(grabbed, removeBackground, smooth, preload, !removeBackground));
}

BUILTIN_ROUTINE(F_BackgroundAdd)
{
    ArgumentView a(argc, args);
    const char* file = a.String(0);
    const bool transparent = a.Bool(1), smooth = a.Bool(2);
    const bool preload = OptionalFlag(a, 3, true);
    ReplaceReal(&result, Background_Add(file, transparent, smooth, preload));
}

BUILTIN_ROUTINE(F_BackgroundAddAlpha)
{
    ArgumentView a(argc, args);
    const char* file = a.String(0);
    const bool preload = a.Bool(1);
    ReplaceReal(&result, Background_Add_Alpha(file, preload));
}

BUILTIN_ROUTINE(F_BackgroundReplace)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const char* file = a.String(1);
    const bool transparent = a.Bool(2), smooth = a.Bool(3);
    const bool preload = OptionalFlag(a, 4, true);
    if (!Background_Exists(index))
    {
        QXError("Trying to replace non-existing background.");
        return;
    }
    ReplaceReal(&result, Background_Replace(index, file, transparent, smooth, preload));
}

BUILTIN_ROUTINE(F_BackgroundReplaceAlpha)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    const char* file = a.String(1);
    const bool preload = a.Bool(2);
    if (!Background_Exists(index))
    {
        QXError("Trying to replace non-existing background.");
        return;
    }
    ReplaceReal(&result, Background_Replace_Alpha(index, file, preload));
}

BUILTIN_ROUTINE(F_BackgroundDelete)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    if (!Background_Exists(index))
    {
        QXError("Trying to delete non-existing background.");
        return;
    }
    ReplaceReal(&result, Background_Delete(index));
}

BUILTIN_ROUTINE(F_BackgroundDuplicate)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    if (!Background_Exists(index))
    {
        QXError("Trying to duplicate non-existing background.");
        return;
    }
    ReplaceReal(&result, Background_Duplicate(index));
}

BUILTIN_ROUTINE(F_BackgroundAssign)
{
    ArgumentView a(argc, args);
    const int32_t destination = a.Int32(0), source = a.Int32(1);
    if (!Background_Assign(destination, source)) QXError("Error assigning a background.");
}

BUILTIN_ROUTINE(F_BackgroundSave)
{
    ArgumentView a(argc, args);
    const CBackground* background = Background_Data(a.Int32(0));
    const char* file = a.String(1);
    if (!file || !*file || !background)
    {
        QXError("Trying to save non-existing background bitmap.");
        return;
    }
    const CBitmap32* bitmap = background->m_bitmap.get();
    if (!bitmap || !bitmap->IsValid())
    {
        dbg_csol->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    // The bitmap's words hold each pixel's bytes as R, G, B, A, as the encoder takes them.
    WritePNG32(file, reinterpret_cast<const uint8_t*>(bitmap->GetData()), bitmap->GetWidth(),
               bitmap->GetHeight());
}
