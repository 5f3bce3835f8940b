// Texture built-ins: the texture value behind a sprite frame or a font, texture-page coordinates,
// texture sizes, the sampling state and the global texture scale. A texture value reaches scripts
// as a pointer value holding either a texture-table index (resources made at run time) or the
// address of a page entry (resources of the data file); values read back from scripts are only
// used as page entries once TPageEntry_IsValid knows them.
#include <cstdint>
#include <limits>

#include "Files/Code/Error.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Graphics_Rows.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

using namespace FGraphics;

namespace
{
constexpr int32_t kVectorSpriteKind = 1, kSkeletonSpriteKind = 2;
const char* const kNoTextureSprite = "Trying to get texture from non-existing sprite.";
const char* const kNoTextureFont = "trying to get texture from non-existing font";

void TextureValueResult(RValue& result, int64_t value)
{
    FREE_RValue(&result);
    result.v64 = value;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

void CoordinatesResult(RValue& result, int n, const double* values)
{
    FREE_RValue(&result);
    CreateArray(result, n, values);
}

// The sprite of argument 0 with the frame of argument 1 (a negative frame takes the calling
// instance's image index), or null after the missing-sprite message.
CSprite* TextureSprite(CInstance* self, const ArgumentView& a, int32_t* frame)
{
    const int32_t index = a.Int32(0);
    *frame = RowFrame(self, a.Int32(1));
    if (Sprite_Exists(index)) return Sprite_Data(index);
    QXError("%s", kNoTextureSprite);
    return nullptr;
}

CFontVT* TextureFont(const ArgumentView& a)
{
    CFontVT* font = Font_Data(a.Int32(0));
    if (!font) QXError("%s", kNoTextureFont);
    return font;
}

// A texture value that is a live texture-table index (a page entry's address never is one).
bool IsLiveIndex(int64_t value)
{
    return value >= 0 && value <= std::numeric_limits<int32_t>::max() && GR_Texture_Exists(int32_t(value));
}

// The table index a texture value names, or -1 when it names none.
int32_t LiveIndex(int64_t value)
{
    return IsLiveIndex(value) ? int32_t(value) : -1;
}
} // namespace

BUILTIN_ROUTINE(F_SpriteGetTexture)
{
    const ArgumentView a(argc, args);
    int32_t frame = 0;
    const CSprite* sprite = TextureSprite(self, a, &frame);
    if (!sprite) return;
    if (sprite->m_kind == kVectorSpriteKind)
    {
        QXError("sprite_get_texture: not supported for vector sprites");
        return;
    }
    if (sprite->m_kind == kSkeletonSpriteKind)
    {
        QXError("sprite_get_texture: not supported for skeleton based sprites");
        return;
    }
    TextureValueResult(result, int64_t(sprite->GetTexture(frame)));
}

BUILTIN_ROUTINE(F_SpriteGetBaseUV)
{
    const ArgumentView a(argc, args);
    int32_t frame = 0;
    const CSprite* sprite = TextureSprite(self, a, &frame);
    if (!sprite) return;
    if (sprite->m_kind == kVectorSpriteKind || sprite->m_kind == kSkeletonSpriteKind)
    {
        QXError("sprite_get_uvs: not supported for vector sprites");
        return;
    }
    // Frames held as texture indices, and a sprite without frames, cover their textures whole.
    const QXTPageEntry* entry = nullptr;
    if (sprite->m_numFrames > 0)
    {
        const size_t wrapped = size_t(Sprite_WrapImage(frame, sprite->m_numFrames));
        if (wrapped < sprite->m_pageEntries.size()) entry = sprite->m_pageEntries[wrapped];
    }
    double uvs[8];
    TPageEntry_UVs(entry, uvs);
    CoordinatesResult(result, 8, uvs);
}

BUILTIN_ROUTINE(F_FontGetTexture)
{
    const CFontVT* font = TextureFont(ArgumentView(argc, args));
    if (font) TextureValueResult(result, int64_t(font->GetTexture()));
}

BUILTIN_ROUTINE(F_FontGetBaseUV)
{
    const CFontVT* font = TextureFont(ArgumentView(argc, args));
    if (!font) return;
    double uvs[8];
    TPageEntry_UVs(font->m_pTPE, uvs);
    CoordinatesResult(result, 4, uvs);
}

BUILTIN_ROUTINE(F_TextureGetUVs)
{
    const int64_t value = ArgumentView(argc, args).PtrOrInt(0);
    double uvs[8];
    if (value == -1 || IsLiveIndex(value))
        TPageEntry_UVs(nullptr, uvs);
    else if (const auto* entry = reinterpret_cast<const QXTPageEntry*>(value); TPageEntry_IsValid(entry))
        TPageEntry_UVs(entry, uvs);
    else
    {
        // Any other number would be read as an address.
        QXError("Illegal texture supplied.");
        return;
    }
    CoordinatesResult(result, 8, uvs);
}

BUILTIN_ROUTINE(F_TextureExists)
{
    ReplaceReal(result, IsLiveIndex(ArgumentView(argc, args).PtrOrInt(0)) ? 1 : 0);
}

BUILTIN_ROUTINE(F_TextureGetWidth)
{
    ReplaceReal(result, double(GR_Texture_Get_Width(LiveIndex(ArgumentView(argc, args).PtrOrInt(0)))));
}

BUILTIN_ROUTINE(F_TextureGetHeight)
{
    ReplaceReal(result, double(GR_Texture_Get_Height(LiveIndex(ArgumentView(argc, args).PtrOrInt(0)))));
}

BUILTIN_ROUTINE(F_TextureSetInterpolation)
{
    GR_D3D_Set_Texture_Interpolation(ArgumentView(argc, args).Bool(0));
}

BUILTIN_ROUTINE(F_TextureSetInterpolationExt)
{
    const ArgumentView a(argc, args);
    const int32_t stage = a.Int32(0);
    GR_D3D_Set_Texture_Interpolation_Ext(stage, a.Bool(1));
}

BUILTIN_ROUTINE(F_TextureSetRepeat)
{
    GR_D3D_Set_Texture_Repeat(ArgumentView(argc, args).Bool(0));
}

BUILTIN_ROUTINE(F_TextureSetRepeatExt)
{
    const ArgumentView a(argc, args);
    const int32_t stage = a.Int32(0);
    GR_D3D_Set_Texture_Repeat_Ext(stage, a.Bool(1));
}

BUILTIN_ROUTINE(F_TextureSetBlending)
{
    GR_D3D_Set_Texture_Blending(ArgumentView(argc, args).Bool(0));
}

BUILTIN_ROUTINE(F_TexturePreload)
{
    const int32_t index = LiveIndex(ArgumentView(argc, args).PtrOrInt(0));
    if (index >= 0) GR_Texture_Preload(index);
}

// The priority argument is not read: the renderer's priority hook does not use it.
BUILTIN_ROUTINE(F_TextureSetPriority)
{
    const int32_t index = LiveIndex(ArgumentView(argc, args).PtrOrInt(0));
    if (index >= 0) GR_Texture_Set_Priority(index, 0);
}

BUILTIN_ROUTINE(F_TextureGlobalScale)
{
    const int32_t scale = ArgumentView(argc, args).Int32(0);
    if (scale <= 0 || (scale & (scale - 1)) != 0)
    {
        QXError("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    g_TextureScale = scale;
}
