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
struct HTTP_REQ_CONTEXT;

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
// The texture groups' hook (TexturePages.h): appends the atlas textures of sprite `index` when it
// is a skeleton sprite loaded with skeleton data.
void Sprite_AddSkeletonAtlasPages(int32_t index, std::vector<int32_t>& textures);
// The name (owned by the table), or "<undefined>" when the sprite does not exist or has none
// (a sprite assigned into a deleted slot).
const char* Sprite_Name(int32_t index);
// The index of the sprite of that name, or -1.
int32_t Sprite_Find(const char* name);
// The number of slots holding a sprite.
int32_t CountSprites();

// Appends an empty sprite named "__newsprite<index>"; returns its index.
int32_t Sprite_AddEmpty();
// The sprite just appended at `index` (the last slot) stays when its textures were made whole
// (CSprite::TexturesMade); otherwise its slot is taken back. The index, or -1.
int32_t Sprite_KeepIfWhole(int32_t index);
// Deletes the sprite and its name; false for an index outside the table or an empty slot.
bool Sprite_Delete(int32_t index);
// Makes the destination a copy of the source (CSprite::Assign), giving an empty destination
// slot a new sprite; the destination keeps its index and name. False when the source does not
// exist or the destination lies outside the table.
bool Sprite_Assign(int32_t destination, int32_t source);

// Run-time sprites. Each appends a slot named "__newsprite<index>" (deleted indices are never
// reused) and answers its index, or -1; a failed add takes the slot back, so the next add gets
// the same index. Files are looked for in the save area, then the bundle.
//
// A file (".qxs", any case: a vector sprite file; anything else an image, keep-alpha = not
// transparent), or an "http://" / "https://" URL: the index at once with an empty sprite,
// filled when the download completes (ASYNCFunc_SpriteAdd). -1 for null, a missing file, one
// that does not load or a frame whose texture the device refuses. `preload` has no effect.
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                   bool preload, int32_t xOrigin, int32_t yOrigin);
// width × height 32-bit pixels (the image's own alpha), cut into `frames` frames.
int32_t Sprite_Add_BIN(const void* pixels, int32_t width, int32_t height, int32_t frames, bool precise,
                       bool smooth, int32_t xOrigin, int32_t yOrigin);
// Loads into an existing slot (an empty slot gets a sprite); instances showing it recompute
// their boxes. A URL starts the download and answers false. False for an index outside the
// table or a missing file; otherwise the load's result.
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool transparent,
                    bool smooth, bool preload, int32_t xOrigin, int32_t yOrigin);
// The image's own alpha (transparent, not smooth). A missing file changes nothing; a file that
// does not load takes the slot back but leaves its name in the lookup until the next append.
int32_t Sprite_Add_Alpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xOrigin,
                         int32_t yOrigin);
bool Sprite_Replace_Alpha(int32_t index, const char* name, int32_t frames, bool precise, bool preload,
                          int32_t xOrigin, int32_t yOrigin);
// A copy with CPU-side frames of its own (a data-file sprite's pages are read back; frames
// stored at a reduced size draw at the source's size). A vector or skeleton source gives an
// empty sprite. -1 when the source does not exist or the device refuses a frame's texture.
int32_t Sprite_Duplicate(int32_t index);
// Every instance of the current room (active, then deactivated) showing the sprite recomputes its
// box and is seen again by the collision tree; an instance only masked by it is left alone.
void MarkInstancesAsDirty(int32_t sprite);
// The request callbacks of URL adds: the image-loaded event map ("filename", "id",
// "http_status", "status" 0 when data arrived, else -1), the data decoded into the slot's sprite
// on status 200 ("Failed to decode data in Sprite_Add <url>" on the debug console otherwise);
// always subtype 60. The clean-up frees the add record.
int32_t ASYNCFunc_SpriteAdd(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapOut);
void ASYNCFunc_SpriteCleanup(HTTP_REQ_CONTEXT* request);

// Whether the name starts with "http://" or "https://".
bool IsHttpURL(const char* name);
// The image-loaded event map of a finished image download (sprites and backgrounds): "filename"
// the URL, "id" the index, "http_status", "status" 0 when data arrived, else -1. Its id, or -1
// when no map can be made.
int32_t ImageLoadedMap(const HTTP_REQ_CONTEXT* request, int32_t index);
