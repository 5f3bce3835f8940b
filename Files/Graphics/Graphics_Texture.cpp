// The texture table: entries that own the runtime's textures, and the page-entry registry.
#include "Files/Graphics/Graphics_Texture.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Support/Bitmap.h"
#include "Platform/MemoryManager.h"

// Hands out integer indices for GPU textures and finds the textures again by index. The creating
// functions have Graphics make a Texture and put it into the first free slot, which then owns it.
// Freeing a texture empties its slot but leaves it in place, so other indices stay good and the
// freed one is given out again later. Lookups go through GR_Texture_Get, which answers null for a
// free or out-of-range index. Page entries name their texture by the same index, and their UVs are
// worked out from the slot's reciprocal sizes.
std::vector<std::unique_ptr<TextureSlot>> tex_textures;
// Equals tex_textures.size() and so counts free slots too; whatever changes the vector must keep
// the two in step.
int32_t tex_numb = 0;
// Read when a render target is made, so a change affects only those created afterwards.
bool g_createsurfacedepthbuffers = true;

namespace
{
// Local page entries their owners registered (counted: an owner may register one twice).
std::unordered_map<const QXTPageEntry*, int32_t> g_localEntries;

// The first free entry from the start, else a new entry at the end; reset and marked live.
int32_t NewEntry()
{
    // The lowest free index wins: with 0 to 4 in use and 2 freed, the next texture becomes 2
    // again. An index kept after its free can therefore come to name another texture.
    for (int32_t i = 0; i < tex_numb; ++i)
    {
        if (tex_textures[i]->inUse) continue;
        *tex_textures[i] = TextureSlot{};
        tex_textures[i]->inUse = 1;
        return i;
    }
    // Slots are held by pointer, so a TextureSlot* stays good when the vector grows.
    tex_textures.push_back(std::make_unique<TextureSlot>());
    tex_textures.back()->inUse = 1;
    tex_numb = static_cast<int32_t>(tex_textures.size());
    return tex_numb - 1;
}

float Reciprocal(int32_t side)
{
    // A texture without a size gets 0 here, not a division by zero.
    return side > 0 ? 1.0f / float(side) : 0.0f;
}

int16_t Side(int32_t side)
{
    // Clamps because a plain cast would wrap: 40000 becomes 32767, not -25536.
    return int16_t(side < INT16_MIN ? INT16_MIN : side > INT16_MAX ? INT16_MAX : side);
}

// Puts `texture` into a new entry: the image size given, the reciprocals of the GPU size.
int32_t AddEntry(Texture* texture, int32_t width, int32_t height)
{
    const int32_t index = NewEntry();
    TextureSlot* slot = tex_textures[index].get();
    slot->texture = texture;
    slot->width = Side(width);
    slot->height = Side(height);
    // The GPU texture can be larger than the image. An image 100 wide in a texture 128 wide stores
    // 100 and 1/128.
    slot->invTexWidth = Reciprocal(texture ? texture->width : 0);
    slot->invTexHeight = Reciprocal(texture ? texture->height : 0);
    // Link back from the texture to its slot.
    if (texture) texture->tableIndex = index;
    return index;
}

// Puts a texture asked for at width × height into a new entry when it was made whole; a
// texture that came back without a size was refused (past the device's limits, or by the
// driver) and is freed: no entry, -1. A request with a side below 1 keeps its empty entry.
int32_t AddMadeEntry(Texture* texture, int32_t width, int32_t height)
{
    if (width > 0 && height > 0 && texture->width <= 0)
    {
        // No slot owns the texture yet, so it has to be freed here.
        Graphics::FreeTexture(texture);
        return -1;
    }
    return AddEntry(texture, width, height);
}

void FreeAll()
{
    for (const std::unique_ptr<TextureSlot>& slot : tex_textures)
        if (slot->inUse && slot->texture) Graphics::FreeTexture(slot->texture);
    tex_textures.clear();
    tex_numb = 0;
    // The white texture lived in the table as well; its index and pointer must not outlive it.
    g_SolidWhiteTexture = -1;
    g_SolidWhiteTexturePtr = nullptr;
}
} // namespace

void GR_Texture_Init()
{
    FreeAll();
}

void GR_Texture_End()
{
    FreeAll();
    // The surfaces' textures went with the table.
    GR_Surface_DropRecords();
}

int32_t GR_Texture_Create(const void* blob, uint32_t size, bool, bool scaled)
{
    ImageInfo info;
    // The size comes from the image itself, so the caller does not need to know it.
    Texture* texture = Graphics::CreateTextureFromFile(blob, size, info, eTextureFormat_A8R8G8B8, scaled);
    return AddEntry(texture, texture->width, texture->height);
}

int32_t GR_Texture_Create_From_File(const void* bytes, uint32_t size)
{
    return GR_Texture_Create(bytes, size, false, false);
}

int32_t GR_Texture_Create_And_Fill(int32_t width, int32_t height, const void* data, uint32_t size)
{
    ImageInfo info;
    // The byte count tells raw pixels from an encoded image: for 64 × 64, exactly 16384 bytes are
    // taken as pixels and any other count goes to the image loader. The product is done in 64
    // bits, since 65536 × 65536 × 4 would wrap to 0 in 32.
    if (width > 0 && height > 0 && uint64_t(size) == uint64_t(width) * uint64_t(height) * 4)
        return AddMadeEntry(
            Graphics::CreateTextureFromData(data, width, height, info, eTextureFormat_A8R8G8B8), width,
            height);
    Texture* texture = Graphics::CreateTextureFromFile(data, size, info, eTextureFormat_A8R8G8B8, false);
    // The slot keeps the caller's size, while the reciprocals come from the texture that was
    // loaded.
    return AddEntry(texture, width, height);
}

int32_t GR_Texture_Create_Direct(const CBitmap32* bitmap)
{
    if (!bitmap || !bitmap->IsValid()) return -1;
    return GR_Texture_Create_And_Fill(bitmap->GetWidth(), bitmap->GetHeight(), bitmap->GetData(),
                                      uint32_t(bitmap->GetDataLength()));
}

int32_t GR_Texture_Create_Bitmap(IBitmap* bitmap, bool transparent, bool smooth)
{
    if (!bitmap) return -1;
    const CBitmap32 converted(bitmap, transparent, smooth);
    return GR_Texture_Create_Direct(&converted);
}

int32_t GR_Texture_Create_Bytes(int32_t width, int32_t height, const uint8_t* bytes)
{
    Texture* texture = Graphics::CreateTexture(width, height, 0, 0, eTextureFormat_A8R8G8B8);
    // Without bytes the texture still gets its entry, just with no pixels copied in.
    if (bytes && texture->cpuPixels && width > 0 && height > 0)
    {
        const size_t count = size_t(width) * size_t(height);
        // The input has one byte per pixel but the texture takes four, so it is widened in a
        // temporary block that is freed after the copy.
        auto* pixels = static_cast<uint8_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__));
        for (size_t i = 0; i < count; ++i)
        {
            // Colour is white throughout and the byte becomes the alpha: 128 gives FF FF FF 80.
            pixels[i * 4 + 0] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = 0xFF;
            pixels[i * 4 + 3] = bytes[i];
        }
        Graphics::CopySurface(texture, 0, width, height, pixels);
        MemoryManager::Free(pixels);
    }
    return AddMadeEntry(texture, width, height);
}

int32_t GR_Texture_Create_Empty(int32_t width, int32_t height, bool renderTarget, bool, int32_t kind)
{
    int32_t flags = 0;
    // A depth buffer is asked for only together with a render target.
    if (renderTarget)
        flags = eTextureFlags_RenderTarget | (g_createsurfacedepthbuffers ? eTextureFlags_DepthBuffer : 0);
    // Any kind other than 1 or 2 gives the ordinary 32-bit format.
    const int32_t format = kind == 1   ? eTextureFormat_Surface1
                           : kind == 2 ? eTextureFormat_Surface2
                                       : eTextureFormat_A8R8G8B8;
    Texture* texture = Graphics::CreateTexture(width, height, renderTarget ? 1 : 0, flags, format);
    return AddMadeEntry(texture, width, height);
}

int32_t GR_Texture_Add(Texture* texture, int32_t width, int32_t height)
{
    const int32_t index = AddEntry(texture, width, height);
    // Replaces the reciprocals AddEntry took from the GPU size with those of the given size, so
    // the whole texture spans 0 to 1 even if the two sizes differ.
    tex_textures[index]->invTexWidth = Reciprocal(width);
    tex_textures[index]->invTexHeight = Reciprocal(height);
    return index;
}

void GR_Texture_Fill(int32_t index, const void* pixels)
{
    TextureSlot* slot = GR_Texture_Get(index);
    if (!slot || !slot->texture) return;
    // Copies the slot's full size, so the pixels must cover slot width × slot height.
    Graphics::CopySurface(slot->texture, 0, slot->width, slot->height, pixels);
}

void GR_Texture_Free(int32_t index)
{
    TextureSlot* slot = GR_Texture_Get(index);
    // A second free of the same index ends here, as long as the slot has not been given out again.
    if (!slot) return;
    if (slot->texture) Graphics::FreeTexture(slot->texture);
    slot->texture = nullptr;
    slot->inUse = 0;
    // Whoever asks for the white texture next must see that it is gone.
    if (index == g_SolidWhiteTexture)
    {
        g_SolidWhiteTexture = -1;
        g_SolidWhiteTexturePtr = nullptr;
    }
}

bool GR_Texture_Exists(int32_t index)
{
    // The range is checked before the slot is touched, so any integer may be passed.
    return index >= 0 && index < tex_numb && tex_textures[index]->inUse;
}

TextureSlot* GR_Texture_Get(int32_t index)
{
    return GR_Texture_Exists(index) ? tex_textures[index].get() : nullptr;
}

Texture* GR_Texture_Get_Surface(int32_t index)
{
    const TextureSlot* slot = GR_Texture_Get(index);
    return slot ? slot->texture : nullptr;
}

float GR_Texture_Get_Width(int32_t index)
{
    const TextureSlot* slot = GR_Texture_Get(index);
    // The part of the GPU texture the image fills, not pixels: 100 in 128 gives 0.78125. A missing
    // texture answers 1.
    return slot ? float(slot->width) * slot->invTexWidth : 1.0f;
}

float GR_Texture_Get_Height(int32_t index)
{
    const TextureSlot* slot = GR_Texture_Get(index);
    return slot ? float(slot->height) * slot->invTexHeight : 1.0f;
}

void GR_Texture_Set(int32_t index)
{
    // An index without a texture passes null on to the stage.
    Graphics::SetTexture(g_DefaultTextureStage, GR_Texture_Get_Surface(index));
}

void GR_Texture_Preload(int32_t index)
{
    Graphics::PreLoadTexture(GR_Texture_Get_Surface(index));
}

void GR_Texture_Set_Priority(int32_t index, int32_t priority)
{
    Graphics::SetTexturePriority(GR_Texture_Get_Surface(index), priority);
}

bool TPageEntry_IsValid(const QXTPageEntry* entry)
{
    // Entries from the data file count without registering; others only while their owner has them
    // registered.
    return entry && (TPageEntry_IsFileEntry(entry) || g_localEntries.count(entry) != 0);
}

void TPageEntry_Register(const QXTPageEntry* entry)
{
    // operator[] starts a new entry at 0, so the first call makes it 1.
    if (entry) ++g_localEntries[entry];
}

void TPageEntry_Unregister(const QXTPageEntry* entry)
{
    auto found = g_localEntries.find(entry);
    if (found == g_localEntries.end()) return;
    // Erased at 0, because TPageEntry_IsValid looks only at whether the key is there. An entry
    // registered twice stays valid after one unregister.
    if (--found->second <= 0) g_localEntries.erase(found);
}

void TPageEntry_UVs(const QXTPageEntry* entry, double uvs[8])
{
    // The answer for a null entry or a missing page: the whole texture, no offset, ratios of 1.
    const double whole[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    std::copy(std::begin(whole), std::end(whole), uvs);
    const TextureSlot* page = entry ? GR_Texture_Get(entry->texturePage) : nullptr;
    if (!page) return;
    // Page coordinates in single precision (the reciprocal times the coordinate), the ratios in
    // double.
    const float tu = page->invTexWidth, tv = page->invTexHeight;
    // The first four are left, top, right and bottom on the page. With x 32 and target width 64 on
    // a page 256 wide, u runs from 0.125 to 0.375.
    uvs[0] = double(tu * float(entry->x));
    uvs[1] = double(tv * float(entry->y));
    uvs[2] = double(tu * float(entry->x + entry->targetWidth));
    uvs[3] = double(tv * float(entry->y + entry->targetHeight));
    uvs[4] = entry->xOffset;
    uvs[5] = entry->yOffset;
    // The trimmed share of the full size: 48 of 64 gives 0.75, and a full size of 0 gives 0
    // without dividing.
    uvs[6] = entry->untrimmedWidth ? double(entry->width) / double(entry->untrimmedWidth) : 0.0;
    uvs[7] = entry->untrimmedHeight ? double(entry->height) / double(entry->untrimmedHeight) : 0.0;
}
