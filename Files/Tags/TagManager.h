#pragma once
// Asset tags: short texts carried by assets (objects, sprites, sounds, rooms, backgrounds, paths,
// scripts, fonts, timelines, shaders, sequences, animation curves), read from the "TAGS" chunk or
// added at run time. Every tag text is stored once, so tags compare by identity (pointer) after
// resolving. Run-time additions live in memory only. Main thread only.
//
// "TAGS" payload: u32 version (1), u32 tag count T, T file offsets of tag texts, u32 asset count
// A, A file offsets of asset records. Asset record: i32 asset key, u32 K, K file offsets of tag
// texts (the same texts as the tag list). Offsets of 0 are skipped.
#include <cstdint>

#include "Files/Base/Assets.h"
#include "Platform/HashMap.h"

struct WadChunk;
struct WadReader;

constexpr uint32_t TAGS_VERSION = 1;

// The key of an asset: (type << 24) | (index & 0xFFFFFF), so indices 0 and 0x1000000 share one.
constexpr int32_t Tags_AssetKey(int32_t index, int32_t type)
{
    return int32_t((uint32_t(type) << 24) | (uint32_t(index) & 0xFFFFFFu));
}

// The tags of one asset: stored tag pointers (owned by the tag map), in an engine-heap array
// owned by the list.
struct STagList
{
    int32_t count;
    int32_t capacity;
    const char** tags;

    // Appends the resolved tags of `tags` (n of them) that the list does not hold yet; nulls are
    // skipped. The array grows to exactly the room needed.
    void AddTags(const char* const* tags, int32_t n);
};

class CTagManager
{
public:
    // Reads the chunk over empty maps. A version other than 1 writes "unknown TAGS_VERSION:%d
    // expected:%d\n" to the release console and gives false with the maps empty (the reader has
    // no fault: the game goes on without tags). Damage (offsets or counts outside the file) gives
    // false with the fault in the reader.
    static bool LoadFromChunk(WadReader& wad, const WadChunk& chunk);

    // Resolves the n texts of `tags` in place to their stored copies and packs them at the front;
    // returns how many resolved. Texts that are not tags are dropped, or with `add` stored as
    // heap copies and used; null and empty texts are always dropped.
    static int32_t GetTagPtrs2(const char** tags, int32_t n, bool add);
    // Adds the texts (interning new ones) to the asset's tags; true when the asset gained one.
    static bool AddTags(int32_t index, int32_t type, const char** tags, int32_t n);
    // Removes the texts from the asset's tags, each by moving the last tag into its place; true
    // when one was removed.
    static bool RemoveTags(int32_t index, int32_t type, const char** tags, int32_t n);
    // Empties the asset's tag list; true when it has one.
    static bool RemoveAllTags(int32_t index, int32_t type);
    // The asset's tag list, or null. Valid until the next change of any asset's tags.
    static STagList* GetTags(int32_t index, int32_t type);
    // Whether the asset holds all (`all`) or any of the texts that are tags. No list: false; no
    // text is a tag: `all`; an empty list: false.
    static bool AssetHasTags(int32_t index, int32_t type, const char** tags, int32_t n, bool all);
    // Indices of the assets of `type` (-1: every type) holding any of the texts, in the map's slot
    // order. An engine-heap array the caller frees with MemoryManager::Free, or null (count 0)
    // when no text is a tag.
    static int32_t* FindAssetsIds(const char** tags, int32_t type, int32_t n, int32_t& count);
    // The names of the assets of every type holding any of the texts (assets without a name are
    // skipped). An engine-heap array of borrowed names the caller frees, or null (count 0).
    static const char** FindAssetNames(const char** tags, int32_t n, int32_t& count);

    // Writes every tag and every asset's tags to the debug console.
    static void Debug_ShowAllTags();
    // Joins the list's tags with "," into `buffer` (2048 bytes), cut at 2047 bytes.
    static void ConcatStrings(const STagList* list, char* buffer);
    // Frees both maps, the lists' arrays and the run-time tag copies; the maps read as empty.
    static void Clean();

private:
    using TagMap = CHashMap<const char*, const char*, 7>;
    using IdMap = CHashMap<int, STagList, 7>;
    // Made on first use, so every operation sees (empty) maps from start-up on.
    static TagMap& Tags();
    static IdMap& Ids();
    static const char* Intern(const char* text);

    static TagMap* m_tagMap;
    static IdMap* m_idMap;
};

// The "TAGS" chunk loader: CTagManager::LoadFromChunk, where a wrong version is not a load fault.
bool Tags_Load(WadReader& wad, const WadChunk& chunk);
void FINALIZE_TagManager();
