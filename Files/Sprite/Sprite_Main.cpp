// The sprite table.
#include "Files/Sprite/Sprite_Main.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Files/Base/Console.h"
#include "Files/Code/Hold.h"
#include "Files/Graphics/Image.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/LoadSave.h"
#include "Files/Instance/CollisionTracking.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/FilePath.h"
#include "Platform/MemoryManager.h"

// Maps sprite indices to sprites and names, and names back to indices. An add reserves a slot at
// the end with AppendSlot, loads into the new sprite, and then either enters the name again with
// RenameSlot or gives the slot up with TakeBackSlot. Deleting a sprite leaves a null slot, so the
// other indices keep their meaning. The item array, the name array, the count and the lookup have
// to change together. Adds from a URL return at once and are completed later by
// ASYNCFunc_SpriteAdd.
std::vector<CSprite*> g_SpriteItems;
// Owns the name texts; the lookup's keys and each named sprite's m_name merely point at them. It
// can be longer than g_SpriteItems, because DeleteSprites and TakeBackSlot do not shorten it.
std::vector<char*> g_SpriteNames;
// Equal to g_SpriteItems.size() whenever a function here returns, which is why range checks
// against it protect the array.
int32_t g_NumberOfSprites = 0;
CHashMap<const char*, int, 7> g_spriteLookup;

namespace
{
char* CopyName(const char* text)
{
    const size_t length = std::strlen(text);
    // The extra byte and the memcpy of length + 1 carry the terminating zero. The memory comes
    // from MemoryManager because DropName and FreeNames release it there.
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Removes the slot's name from the lookup (only when the lookup holds it for this slot: a later
// sprite of the same name keeps its entry) and frees it.
void DropName(int32_t index)
{
    char* name = g_SpriteNames[index];
    if (!name) return;
    const int* found = g_spriteLookup.Find(name);
    // If slots 3 and 7 share a name and the lookup answers 7, dropping slot 3 leaves the entry
    // alone. The text is freed only after the lookup has been dealt with, since the search needs
    // it.
    if (found && *found == index) g_spriteLookup.Delete(name);
    MemoryManager::Free(name);
    g_SpriteNames[index] = nullptr;
}

// Gives slot `index` the name and enters it in the lookup; the sprite points at it.
void NameSlot(int32_t index, const char* text)
{
    // The old name is freed before the new one is copied, so `text` must not be this slot's
    // current name.
    DropName(index);
    g_SpriteNames[index] = CopyName(text);
    // The stored copy serves as the key, not `text`, because the lookup keeps a pointer that has
    // to outlive this call.
    g_spriteLookup.Insert(g_SpriteNames[index], index);
    if (CSprite* sprite = g_SpriteItems[index])
    {
        sprite->m_index = index;
        sprite->m_name = g_SpriteNames[index];
    }
}

void DeleteSprites()
{
    for (CSprite*& sprite : g_SpriteItems)
    {
        CSprite::Free(sprite);
        sprite = nullptr;
    }
    g_SpriteItems.clear();
    g_NumberOfSprites = 0;
}

// Empties the lookup (its buckets reallocated at the current count), then frees the names it
// pointed at.
void FreeNames()
{
    MemoryManager::Free(g_spriteLookup.m_elements);
    g_spriteLookup.Init();
    for (char*& name : g_SpriteNames)
    {
        MemoryManager::Free(name);
        name = nullptr;
    }
    g_SpriteNames.clear();
}

// Appends a slot (growing the name array only when it is shorter; a name left by Sprite_Free
// in that slot is dropped first).
int32_t AppendSlot(CSprite* sprite)
{
    const int32_t index = g_NumberOfSprites++;
    g_SpriteItems.resize(static_cast<size_t>(g_NumberOfSprites), nullptr);
    if (g_SpriteNames.size() < g_SpriteItems.size()) g_SpriteNames.resize(g_SpriteItems.size(), nullptr);
    g_SpriteItems[index] = sprite;
    char name[256];
    // The number is the slot's index: a sprite appended to a table of 12 slots is named
    // __newsprite12.
    std::snprintf(name, sizeof name, "__newsprite%d", index);
    NameSlot(index, name);
    return index;
}

// Takes back the slot AppendSlot made last. With `keepName` its name stays in the name array and
// the lookup (the next append replaces it).
void TakeBackSlot(int32_t index, bool keepName)
{
    if (!keepName) DropName(index);
    CSprite::Free(g_SpriteItems[index]);
    g_SpriteItems[index] = nullptr;
    g_NumberOfSprites = index;
    // The array is cut back to `index`, so this may be used only on the last slot; a sprite above
    // it would be lost without being freed.
    g_SpriteItems.resize(static_cast<size_t>(index));
}

// The sprite of slot `index`, made when the slot is empty, knowing its index and name.
CSprite* SlotSprite(int32_t index)
{
    // This lets a replace bring a deleted index back to life. Sprite_Delete has dropped that
    // slot's name, so the new sprite's m_name is then null.
    if (!g_SpriteItems[index]) g_SpriteItems[index] = new CSprite();
    g_SpriteItems[index]->m_index = index;
    g_SpriteItems[index]->m_name = g_SpriteNames[index];
    return g_SpriteItems[index];
}

// Re-attaches the slot's name to its sprite (loads clear the sprite) and enters it in the lookup.
void RenameSlot(int32_t index)
{
    CSprite* sprite = g_SpriteItems[index];
    sprite->m_index = index;
    sprite->m_name = g_SpriteNames[index];
    // A slot whose sprite was deleted and then replaced has no name to enter.
    if (g_SpriteNames[index]) g_spriteLookup.Insert(g_SpriteNames[index], index);
}

bool IsVectorFile(const char* name)
{
    char* extension = ExtractFileExt(name);
    const bool vector = extension && strcasecmp(extension, ".qxs") == 0;
    // The extension is an allocation this function has to release, so the comparison is finished
    // first.
    MemoryManager::Free(extension);
    return vector;
}

// The flags of an asynchronous add: bit 0 precise, 1 transparent, 2 smooth, 3 preload.
struct SpriteAddRecord
{
    int32_t index, frames, xOrigin, yOrigin, flags;
};

void StartURLAdd(const char* url, int32_t index, int32_t frames, bool precise, bool transparent, bool smooth,
                 bool preload, int32_t xOrigin, int32_t yOrigin)
{
    // Precise and smooth without the other two pack to 1 | 4 = 5, which ASYNCFunc_SpriteAdd takes
    // apart again with the same bits.
    auto* record = new SpriteAddRecord{index, frames, xOrigin, yOrigin,
                                       int32_t(precise) | int32_t(transparent) << 1 | int32_t(smooth) << 2 |
                                           int32_t(preload) << 3};
    // From here the record belongs to the request: ASYNCFunc_SpriteAdd only reads it, and
    // ASYNCFunc_SpriteCleanup deletes it.
    LoadSave::HTTP_Get(url, 5, ASYNCFunc_SpriteAdd, ASYNCFunc_SpriteCleanup, record);
}
} // namespace

void Sprite_Init()
{
    FreeNames();
    DeleteSprites();
}

bool Sprite_Load(WadReader& wad, const WadChunk& chunk)
{
    Sprite_Init();
    uint32_t count = 0;
    // The count comes from the data, so it is checked before it sizes the arrays. The old table
    // has already been emptied when this returns false.
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    g_SpriteItems.assign(count, nullptr);
    g_SpriteNames.assign(count, nullptr);
    g_NumberOfSprites = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = i;
        uint32_t record = 0;
        // The record positions follow the count, 4 bytes each, so entry 3 is read at 4 + 12 = 16.
        // The 4ull makes the sum 64 bits wide, and it cannot wrap for a large i.
        if (!wad.U32(chunk, 4 + 4ull * i, record)) break;
        // A zero entry stays an empty slot, so the sprites after it keep their indices.
        if (record == 0) continue;
        CSprite* sprite = new CSprite();
        if (!sprite->LoadFromChunk(wad, record))
        {
            CSprite::Free(sprite);
            break;
        }
        g_SpriteItems[i] = sprite;
        // At this point m_name is the name the load gave; NameSlot copies it and points the sprite
        // at the table's own copy.
        NameSlot(static_cast<int32_t>(i), sprite->m_name);
    }
    // When the reader has failed, the whole table is emptied, including the sprites that did load.
    if (wad.failed)
    {
        Sprite_Init();
        return false;
    }
    wad.record = -1;
    return true;
}

void Sprite_Free()
{
    DeleteSprites();
}

void FINALIZE_Sprite_Main()
{
    FreeNames();
    // The textures are released sprite by sprite before the sprites go, a step Sprite_Free does
    // not take.
    for (CSprite* sprite : g_SpriteItems)
        if (sprite) sprite->FreeTexture();
    DeleteSprites();
}

void Sprite_InitTextures()
{
    for (CSprite* sprite : g_SpriteItems)
    {
        if (!sprite) continue;
        // InitLocalTPE follows InitTexture here as it does after each frame load.
        sprite->InitTexture();
        sprite->InitLocalTPE();
    }
}

int32_t Sprite_Number()
{
    return g_NumberOfSprites;
}

bool Sprite_Exists(int32_t index)
{
    // The range test comes first because it guards the subscript; callers here index g_SpriteItems
    // directly once this has returned true.
    return index >= 0 && index < g_NumberOfSprites && g_SpriteItems[index] != nullptr;
}

namespace
{
// True (after raising) when script code run by a built-in holding `sprite` would free or move its
// frames.
bool RefusesSpriteChange(const CSprite* sprite)
{
    // A null sprite is not refused, which allows Sprite_Replace and Sprite_Assign to fill an empty
    // slot.
    return sprite && Hold_Refuses(sprite, "the sprite");
}
} // namespace

// Held by the running built-in: script code it runs can neither delete the sprite nor replace,
// assign over or add to its frames.
CSprite* Sprite_Data(int32_t index)
{
    if (!Sprite_Exists(index)) return nullptr;
    Hold_Take(g_SpriteItems[index]);
    return g_SpriteItems[index];
}

void Sprite_AddSkeletonAtlasPages(int32_t index, std::vector<int32_t>& textures)
{
    const CSprite* sprite = Sprite_Data(index);
    if (!sprite || sprite->m_kind != 2 || !sprite->m_skeleton || !sprite->m_skeleton->HasData()) return;
    // Pages are appended and `textures` is not cleared, so one list can gather the pages of
    // several sprites.
    for (int32_t page = 0; page < sprite->m_skeleton->GetNumAtlasTextures(); ++page)
        textures.push_back(sprite->m_skeleton->GetAtlasTextureID(page));
}

const char* Sprite_Name(int32_t index)
{
    // The result is never null: a missing and an unnamed sprite both give the placeholder. A real
    // name is the table's own text and lasts only until the slot is renamed or dropped.
    const char* name = Sprite_Exists(index) ? g_SpriteItems[index]->m_name : nullptr;
    return name ? name : "<undefined>";
}

int32_t Sprite_Find(const char* name)
{
    if (!name) return -1;
    const int* found = g_spriteLookup.Find(name);
    return found ? *found : -1;
}

int32_t CountSprites()
{
    int32_t count = 0;
    // Counts only filled slots, while Sprite_Number also counts empty ones: 10 slots with 2
    // deleted sprites give 8 here and 10 there.
    for (int32_t i = 0; i < g_NumberOfSprites; ++i)
        count += g_SpriteItems[i] != nullptr;
    return count;
}

int32_t Sprite_AddEmpty()
{
    return AppendSlot(new CSprite());
}

int32_t Sprite_KeepIfWhole(int32_t index)
{
    // An index without a sprite is handed back as it is. Otherwise missing textures cost the
    // sprite its slot, so `index` must be the one appended last.
    if (!Sprite_Exists(index) || g_SpriteItems[index]->TexturesMade()) return index;
    TakeBackSlot(index, false);
    return -1;
}

bool Sprite_Delete(int32_t index)
{
    if (!Sprite_Exists(index) || RefusesSpriteChange(g_SpriteItems[index])) return false;
    CSprite::Free(g_SpriteItems[index]);
    // The slot is set to null and not erased, since erasing it would move the index of each later
    // sprite.
    g_SpriteItems[index] = nullptr;
    DropName(index);
    return true;
}

bool Sprite_Assign(int32_t destination, int32_t source)
{
    // The source has to exist, but the destination need only be within the table, as an empty slot
    // gets a new sprite below.
    if (!Sprite_Exists(source) || destination < 0 || destination >= g_NumberOfSprites) return false;
    if (RefusesSpriteChange(g_SpriteItems[destination])) return false;
    if (!g_SpriteItems[destination])
    {
        g_SpriteItems[destination] = new CSprite();
        g_SpriteItems[destination]->m_index = destination;
        g_SpriteItems[destination]->m_name = g_SpriteNames[destination];
    }
    g_SpriteItems[destination]->Assign(*g_SpriteItems[source]);
    return true;
}

int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                   bool preload, int32_t xOrigin, int32_t yOrigin)
{
    if (!name) return -1;
    // The slot is taken before it is known whether the source loads, so a failure further down has
    // to give it back.
    const int32_t index = AppendSlot(new CSprite());
    if (IsHttpURL(name))
    {
        // The sprite stays empty until the download completes.
        StartURLAdd(name, index, frames, precise, transparent, smooth, preload, xOrigin, yOrigin);
        return index;
    }
    CSprite* sprite = g_SpriteItems[index];
    bool loaded = false;
    // A missing file leaves `loaded` false and takes the same way out as a failed load. The last
    // argument, !transparent, keeps the file's own alpha exactly when no background removal was
    // asked for.
    if (FileExists(name))
        loaded = IsVectorFile(name) ? sprite->LoadFromQXSFile(name, xOrigin, yOrigin)
                                    : sprite->LoadFromFile(name, frames, precise, transparent, smooth,
                                                           preload, xOrigin, yOrigin, !transparent);
    // A true result from a load means that the bytes were decoded; LoadStrip may still have ended
    // without a bitmap, so the textures are asked about as well.
    if (!loaded || !sprite->TexturesMade())
    {
        TakeBackSlot(index, false);
        return -1;
    }
    RenameSlot(index);
    return index;
}

int32_t Sprite_Add_BIN(const void* pixels, int32_t width, int32_t height, int32_t frames, bool precise,
                       bool smooth, int32_t xOrigin, int32_t yOrigin)
{
    const int32_t index = AppendSlot(new CSprite());
    // The pixels arrive with their own alpha, so background removal is off and keepAlpha is on.
    // LoadFromData returns true whenever it returns, which leaves TexturesMade to detect a
    // failure.
    if (!g_SpriteItems[index]->LoadFromData(pixels, width, height, frames, precise, false, smooth, xOrigin,
                                            yOrigin, true) ||
        !g_SpriteItems[index]->TexturesMade())
    {
        TakeBackSlot(index, false);
        return -1;
    }
    RenameSlot(index);
    return index;
}

bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool transparent,
                    bool smooth, bool preload, int32_t xOrigin, int32_t yOrigin)
{
    if (index < 0 || index >= g_NumberOfSprites || !name || RefusesSpriteChange(g_SpriteItems[index]))
        return false;
    if (IsHttpURL(name))
    {
        SlotSprite(index);
        StartURLAdd(name, index, frames, precise, transparent, smooth, preload, xOrigin, yOrigin);
        // The download has only been started, so false here means that nothing has been replaced
        // yet.
        return false;
    }
    if (!FileExists(name)) return false;
    const bool loaded = SlotSprite(index)->LoadFromFile(name, frames, precise, transparent, smooth, preload,
                                                        xOrigin, yOrigin, !transparent);
    // This runs after a failed load too, because loading may have cleared the sprite's index and
    // name.
    RenameSlot(index);
    // Instances showing this sprite have bounding boxes based on the old frames, so they are
    // marked for an update.
    MarkInstancesAsDirty(index);
    return loaded;
}

int32_t Sprite_Add_Alpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xOrigin,
                         int32_t yOrigin)
{
    if (!name || !FileExists(name)) return -1;
    const int32_t index = AppendSlot(new CSprite());
    // Transparent and keepAlpha are both set; for a strip keepAlpha wins in LoadStrip, so the
    // file's alpha is used and no background colour is removed.
    if (!g_SpriteItems[index]->LoadFromFile(name, frames, precise, true, false, preload, xOrigin, yOrigin,
                                            true) ||
        !g_SpriteItems[index]->TexturesMade())
    {
        TakeBackSlot(index, true);
        return -1;
    }
    RenameSlot(index);
    return index;
}

bool Sprite_Replace_Alpha(int32_t index, const char* name, int32_t frames, bool precise, bool preload,
                          int32_t xOrigin, int32_t yOrigin)
{
    if (index < 0 || index >= g_NumberOfSprites || !name || !FileExists(name) ||
        RefusesSpriteChange(g_SpriteItems[index]))
        return false;
    const bool loaded =
        SlotSprite(index)->LoadFromFile(name, frames, precise, true, false, preload, xOrigin, yOrigin, true);
    RenameSlot(index);
    return loaded;
}

int32_t Sprite_Duplicate(int32_t index)
{
    if (!Sprite_Exists(index)) return -1;
    const int32_t copyIndex = AppendSlot(new CSprite());
    CSprite* copy = g_SpriteItems[copyIndex];
    // The source is looked up again by index after AppendSlot, whose resize may have moved the
    // array.
    copy->Assign(*g_SpriteItems[index]);
    // Frames that exist only on texture pages are read back into CPU-side bitmaps. This gives the
    // copy the m_bitmaps that AddFromSprite and SetAlphaFromSprite insist on.
    if (copy->m_bitmaps.empty() && copy->GenerateBitmapData())
    {
        std::vector<QXTPageEntry> saved;
        // The entries are saved by value because the steps below rebuild them, and a null entry
        // still takes a place so that i means the same frame in both lists.
        for (const QXTPageEntry* entry : copy->m_pageEntries)
            saved.push_back(entry ? *entry : QXTPageEntry{});
        if (copy->HasFileFrames()) copy->m_pageEntries.clear();
        copy->InitTexture();
        copy->InitLocalTPE();
        // A page entry stored at a reduced size drew s times larger: the copy's frames (read
        // back at the stored size) draw at the source's full size.
        for (size_t i = 0; i < saved.size() && i < copy->m_localEntries.size(); ++i)
        {
            QXTPageEntry& entry = copy->m_localEntries[i];
            // A frame 256 wide that was stored 128 wide gives s = 2, so the copy's target size of
            // 128 becomes 256 again. The factor found from the width is used for the height too,
            // and an entry without a width counts as 1.
            const int32_t s = saved[i].width > 0 ? saved[i].targetWidth / saved[i].width : 1;
            entry.targetWidth = int16_t(entry.targetWidth * s);
            entry.targetHeight = int16_t(entry.targetHeight * s);
            entry.untrimmedWidth = entry.targetWidth;
            entry.untrimmedHeight = entry.targetHeight;
        }
    }
    if (Sprite_KeepIfWhole(copyIndex) < 0) return -1;
    RenameSlot(copyIndex);
    return copyIndex;
}

void MarkInstancesAsDirty(int32_t sprite)
{
    if (!Run_Room) return;
    // Deactivated instances are marked too, as they could otherwise come back with a box from the
    // old frames.
    for (const RoomInstanceList* list : {&Run_Room->m_Active, &Run_Room->m_Deactive})
        for (CInstance* instance = list->m_pFirst; instance; instance = instance->m_pNext)
        {
            if (instance->m_SpriteIndex != sprite) continue;
            instance->m_InstFlags |= INSTANCE_BBOX_DIRTY;
            CollisionMarkDirty(instance);
        }
}

int32_t ASYNCFunc_SpriteAdd(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapOut)
{
    const auto* record = static_cast<const SpriteAddRecord*>(userData);
    const bool received = request->m_pBuffer && request->m_received > 0;
    *mapOut = ImageLoadedMap(request, record->index);

    const int32_t index = record->index;
    // The sprite may have been deleted while the download ran, so the index is checked again. The
    // result map has been made by now, so a failed request is still reported.
    if (request->m_httpStatus == 200 && received && Sprite_Exists(index))
    {
        CSprite* sprite = g_SpriteItems[index];
        const uint8_t* bytes = request->m_pBuffer;
        const int32_t length = request->m_received;
        const bool precise = record->flags & 1, transparent = record->flags & 2, smooth = record->flags & 4;
        bool loaded = false;
        // The signature alone decides here: data that matches none of the three formats is not
        // tried, whereas LoadFromFile falls back to PNG.
        if (LooksLikeJPEG(bytes, length))
            loaded = sprite->LoadFromJPEGData(bytes, length, record->frames, precise, transparent, smooth,
                                              record->xOrigin, record->yOrigin, !transparent);
        else if (LooksLikeGIF(bytes, length))
            loaded = sprite->LoadFromGIFData(bytes, length, record->frames, precise, transparent, smooth,
                                             record->xOrigin, record->yOrigin, !transparent);
        else if (LooksLikePNG(bytes, length))
            loaded = sprite->LoadFromPNGData(bytes, length, record->frames, precise, transparent, smooth,
                                             record->xOrigin, record->yOrigin, !transparent);
        if (!loaded)
            dbg_csol->Output("Failed to decode data in Sprite_Add %s\n",
                             request->m_pURL ? request->m_pURL : "");
        // Loading clears the sprite, so its index and name are put back. The lookup needs no new
        // entry, because the slot's name itself has not changed.
        sprite->m_index = index;
        sprite->m_name = g_SpriteNames[index];
        MarkInstancesAsDirty(index);
    }
    return 60;
}

void ASYNCFunc_SpriteCleanup(HTTP_REQ_CONTEXT* request)
{
    delete static_cast<SpriteAddRecord*>(request->m_pUserData);
    // Once the pointer is null, a repeated cleanup would delete a null pointer, which does
    // nothing.
    request->m_pUserData = nullptr;
}

bool IsHttpURL(const char* name)
{
    return name && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

int32_t ImageLoadedMap(const HTTP_REQ_CONTEXT* request, int32_t index)
{
    const AsyncContainerHooks& hooks = g_AsyncContainerHooks;
    const int32_t map = hooks.createMap ? hooks.createMap() : -1;
    // Without a createMap hook, or when it makes no map, the negative value is passed on and the
    // other hooks are not called.
    if (map < 0) return map;
    hooks.addToMap(map, "filename", request->m_pURL ? request->m_pURL : "");
    hooks.addRealToMap(map, "id", index);
    hooks.addRealToMap(map, "http_status", request->m_httpStatus);
    // Status tells whether bytes arrived, not whether the server was content: a 404 answer with a
    // body gives status 0 beside http_status 404.
    hooks.addRealToMap(map, "status", request->m_pBuffer && request->m_received > 0 ? 0 : -1);
    return map;
}
