#pragma once
// The sprite table: sprite indices used by scripts, objects and rooms index one table of
// CSprite objects, with a parallel table of names and a name lookup. Filled from the data
// file's SPRT chunk and extended by run-time sprites, which always append (a deleted index is
// never reused). Main thread only.
#include <cstdint>
#include <vector>

#include "Files/Support/WadReader.h"
#include "Platform/HashMap.h"

class CSprite;

// The slots (null = empty) and their names (engine heap, null for an empty slot). Valid
// indices are 0..g_NumberOfSprites - 1.
extern std::vector<CSprite*> g_SpriteItems;
extern std::vector<char*> g_SpriteNames;
extern int32_t g_NumberOfSprites;
// Name text to index. Lookups compare the names, not only their hashes, so two names that
// share a hash are both found.
extern CHashMap<const char*, int, 7> g_spriteLookup;

// Deletes every sprite and name and empties the lookup; count 0.
void Sprite_Init();
// "SPRT": a count N and N absolute record offsets (0 = empty slot). Replaces the table with N
// slots; each record fills a sprite (CSprite::LoadFromChunk) whose name is copied onto the
// engine heap and entered in the lookup. A bad record fails the load naming it; the table is
// then left empty.
bool Sprite_Load(WadReader& wad, const WadChunk& chunk);
// Deletes every sprite; count 0. The names stay (and stay in the lookup).
void Sprite_Free();
// Frees the names, then the sprites' textures, then the sprites; count 0.
void FINALIZE_Sprite_Main();

// Every sprite makes its textures again (CSprite::InitTexture) and its local page entries
// (CSprite::InitLocalTPE); data-file frames draw from their pages and make none.
void Sprite_InitTextures();

// Table access; an index outside the table or an empty slot is never an error.
int32_t Sprite_Number();
bool Sprite_Exists(int32_t index);
// The sprite (owned by the table), or null.
CSprite* Sprite_Data(int32_t index);
// The name (owned by the table), or "<undefined>" when the sprite does not exist or has none
// (a sprite assigned into a deleted slot).
const char* Sprite_Name(int32_t index);
// The index of the sprite of that name, or -1.
int32_t Sprite_Find(const char* name);
// The number of slots holding a sprite.
int32_t CountSprites();

// Appends an empty sprite named "__newsprite<index>"; returns its index.
int32_t Sprite_AddEmpty();
// Deletes the sprite and its name; false for an index outside the table or an empty slot.
bool Sprite_Delete(int32_t index);
// Makes the destination a copy of the source (CSprite::Assign), giving an empty destination
// slot a new sprite; the destination keeps its index and name. False when the source does not
// exist or the destination lies outside the table.
bool Sprite_Assign(int32_t destination, int32_t source);
