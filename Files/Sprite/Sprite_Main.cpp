// The sprite table.
#include "Files/Sprite/Sprite_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

std::vector<CSprite*> g_SpriteItems;
std::vector<char*> g_SpriteNames;
int32_t g_NumberOfSprites = 0;
CHashMap<const char*, int, 7> g_spriteLookup;

namespace
{
char* CopyName(const char* text)
{
    const size_t length = std::strlen(text);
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
    if (found && *found == index) g_spriteLookup.Delete(name);
    MemoryManager::Free(name);
    g_SpriteNames[index] = nullptr;
}

// Gives slot `index` the name and enters it in the lookup; the sprite points at it.
void NameSlot(int32_t index, const char* text)
{
    DropName(index);
    g_SpriteNames[index] = CopyName(text);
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
    std::snprintf(name, sizeof name, "__newsprite%d", index);
    NameSlot(index, name);
    return index;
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
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    g_SpriteItems.assign(count, nullptr);
    g_SpriteNames.assign(count, nullptr);
    g_NumberOfSprites = static_cast<int32_t>(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = i;
        uint32_t record = 0;
        if (!wad.U32(chunk, 4 + 4ull * i, record)) break;
        if (record == 0) continue;
        CSprite* sprite = new CSprite();
        if (!sprite->LoadFromChunk(wad, record))
        {
            CSprite::Free(sprite);
            break;
        }
        g_SpriteItems[i] = sprite;
        NameSlot(static_cast<int32_t>(i), sprite->m_name);
    }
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
    for (CSprite* sprite : g_SpriteItems)
        if (sprite) sprite->FreeTexture();
    DeleteSprites();
}

void Sprite_InitTextures()
{
    for (CSprite* sprite : g_SpriteItems)
    {
        if (!sprite) continue;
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
    return index >= 0 && index < g_NumberOfSprites && g_SpriteItems[index] != nullptr;
}

CSprite* Sprite_Data(int32_t index)
{
    return Sprite_Exists(index) ? g_SpriteItems[index] : nullptr;
}

const char* Sprite_Name(int32_t index)
{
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
    for (int32_t i = 0; i < g_NumberOfSprites; ++i)
        count += g_SpriteItems[i] != nullptr;
    return count;
}

int32_t Sprite_AddEmpty()
{
    return AppendSlot(new CSprite());
}

bool Sprite_Delete(int32_t index)
{
    if (!Sprite_Exists(index)) return false;
    CSprite::Free(g_SpriteItems[index]);
    g_SpriteItems[index] = nullptr;
    DropName(index);
    return true;
}

bool Sprite_Assign(int32_t destination, int32_t source)
{
    if (!Sprite_Exists(source) || destination < 0 || destination >= g_NumberOfSprites) return false;
    if (!g_SpriteItems[destination])
    {
        g_SpriteItems[destination] = new CSprite();
        g_SpriteItems[destination]->m_index = destination;
        g_SpriteItems[destination]->m_name = g_SpriteNames[destination];
    }
    g_SpriteItems[destination]->Assign(*g_SpriteItems[source]);
    return true;
}
