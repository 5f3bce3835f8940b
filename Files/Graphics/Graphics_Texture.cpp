// The texture table, null backend: entries record their source and nothing is uploaded.
#include "Files/Graphics/Graphics_Texture.h"

#include "Files/Graphics/Bitmap32.h"

std::vector<std::unique_ptr<TextureSlot>> tex_textures;
int32_t tex_numb = 0;

namespace
{
// The first free entry from the start, else a new entry at the end; reset to a fresh slot.
int32_t NewEntry()
{
    for (int32_t i = 0; i < tex_numb; ++i)
    {
        if (tex_textures[i]->inUse) continue;
        *tex_textures[i] = TextureSlot{};
        tex_textures[i]->inUse = 1;
        return i;
    }
    tex_textures.push_back(std::make_unique<TextureSlot>());
    tex_textures.back()->inUse = 1;
    tex_numb = static_cast<int32_t>(tex_textures.size());
    return tex_numb - 1;
}
} // namespace

void GR_Texture_Init()
{
    tex_textures.clear();
    tex_numb = 0;
}

void GR_Texture_End()
{
    GR_Texture_Init();
}

int32_t GR_Texture_Create(const uint8_t* blob, uint32_t size, bool, bool scaled)
{
    const int32_t index = NewEntry();
    TextureSlot* slot = tex_textures[index].get();
    slot->blob = blob;
    slot->blobLength = size;
    slot->scaled = scaled;
    return index;
}

int32_t GR_Texture_Create_Direct(const CBitmap32* bitmap)
{
    if (!bitmap || !bitmap->IsValid()) return -1;
    const int32_t index = NewEntry();
    tex_textures[index]->width = bitmap->GetWidth();
    tex_textures[index]->height = bitmap->GetHeight();
    return index;
}

void GR_Texture_Free(int32_t index)
{
    if (GR_Texture_Exists(index)) tex_textures[index]->inUse = 0;
}

bool GR_Texture_Exists(int32_t index)
{
    return index >= 0 && index < tex_numb && tex_textures[index]->inUse;
}

TextureSlot* GR_Texture_Get(int32_t index)
{
    return GR_Texture_Exists(index) ? tex_textures[index].get() : nullptr;
}

uint8_t* Graphics::Texture_GrabRect(Texture*, int32_t, int32_t, int32_t, int32_t)
{
    return nullptr;
}

void Graphics::SetTexture(int32_t, Texture*) {}
void Graphics::SetTextureBlending(bool) {}
void UpdateCurrentTextureSettings(int32_t) {}
void SetActiveTextureStage(int32_t) {}
void _InvalidateTextureState() {}
void SetLastTextureDirty() {}
void _RebindDirtyTextureStages(int32_t) {}

bool TPageEntry_IsValid(const QXTPageEntry*)
{
    return false;
}
