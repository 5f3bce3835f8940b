/*
 * Keeps one stored pointer per tag text and, for each tagged asset, a list of such pointers, so
 * that two tags are compared by address. Loading fills both maps from a data-file chunk and uses
 * its texts in place, while tags added at run time are copied and remembered for freeing.
 * Functions that take tags from a caller first pass them through GetTagPtrs2, which overwrites the
 * caller's array with the stored pointers. The maps are shared static state, created on first use;
 * Clean drops them together with the lists and copies, so list pointers from GetTags end there.
 */
#include "Files/Tags/TagManager.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/RefString.h"
#include "Files/Support/WadReader.h"
#include "Platform/MemoryManager.h"

CTagManager::TagMap* CTagManager::m_tagMap = nullptr;
CTagManager::IdMap* CTagManager::m_idMap = nullptr;

namespace
{
constexpr size_t kConcatBytes = 2048;
constexpr int32_t kFirstResultRoom = 256;

// Tag texts added at run time (heap copies); data-file texts are used in place.
std::vector<char*> g_ownedTags;

// Compares addresses, not letters, so `tag` has to be a pointer that came out of the tag map.
bool Holds(const STagList& list, const char* tag)
{
    for (int32_t i = 0; i < list.count; ++i)
        if (list.tags[i] == tag) return true;
    return false;
}

bool HoldsAny(const STagList& list, const char* const* tags, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        if (Holds(list, tags[i])) return true;
    return false;
}

// Appends to a growing engine-heap array that starts with room for 256 and doubles.
template <typename T> void Append(T*& items, int32_t& count, int32_t& room, T item)
{
    // The starting state is a null array with `count` and `room` 0; the room then goes 256, 512,
    // 1024.
    if (count == room)
    {
        room = room == 0 ? kFirstResultRoom : room * 2;
        items =
            static_cast<T*>(MemoryManager::ReAlloc(items, uint64_t(room) * sizeof(T), __FILE__, __LINE__));
    }
    items[count++] = item;
}

} // namespace

void STagList::AddTags(const char* const* added, int32_t n)
{
    if (n <= 0) return;
    // Makes room as if all `n` were new; the loop then skips nulls and tags already held, repeats
    // within `added` included. With 3 of 3 places used and 2 tags added, one of them held,
    // capacity becomes 5 and count 4.
    if (int64_t(count) + n > capacity)
    {
        capacity = count + n;
        tags = static_cast<const char**>(
            MemoryManager::ReAlloc(tags, uint64_t(capacity) * sizeof(const char*), __FILE__, __LINE__));
    }
    for (int32_t i = 0; i < n; ++i)
        if (added[i] && !Holds(*this, added[i])) tags[count++] = added[i];
}

CTagManager::TagMap& CTagManager::Tags()
{
    if (!m_tagMap) m_tagMap = new TagMap();
    return *m_tagMap;
}

CTagManager::IdMap& CTagManager::Ids()
{
    if (!m_idMap) m_idMap = new IdMap();
    return *m_idMap;
}

const char* CTagManager::Intern(const char* text)
{
    if (const char** stored = Tags().FindCheckKey(text)) return *stored;
    // The map keeps the pointer it is given and the caller's text may not last, so a new tag gets
    // its own copy, which g_ownedTags holds until Clean.
    char* copy = QXStrDup(text);
    g_ownedTags.push_back(copy);
    // The copy is key and value at once: a lookup goes by text and gives back the one pointer that
    // stands for it.
    Tags().Insert(copy, copy);
    return copy;
}

// The payload holds the version, a tag count, that many text offsets, an asset count and that many
// record offsets. A record holds the asset key, a tag count and text offsets. Earlier tags are
// dropped first, so a load replaces and does not add. An unknown version gives false without a
// fault in the reader.
bool CTagManager::LoadFromChunk(WadReader& wad, const WadChunk& chunk)
{
    Clean();
    uint32_t version = 0;
    if (!wad.U32(chunk, 0, version)) return false;
    if (version != TAGS_VERSION)
    {
        rel_csol->Output("unknown TAGS_VERSION:%d expected:%d\n", int32_t(version), int32_t(TAGS_VERSION));
        return false;
    }
    uint32_t tagCount = 0;
    // The count is checked against the payload before the loop, so a damaged count fails here at
    // once.
    if (!wad.U32(chunk, 4, tagCount) || !wad.CountFits(chunk, tagCount, 4, 8)) return false;
    for (uint32_t i = 0; i < tagCount; ++i)
    {
        uint32_t offset = 0;
        const char* text = nullptr;
        if (!wad.U32(chunk, 8 + 4ull * i, offset) || !wad.OptionalText(offset, text)) break;
        if (text && !Tags().FindCheckKey(text)) Tags().Insert(text, text);
    }
    // The asset part starts right behind the tag offsets: with 3 tags its count lies at 8 + 12 =
    // 20 and the record offsets start at 24.
    const uint64_t assets = 8 + 4ull * tagCount;
    uint32_t assetCount = 0;
    if (wad.failed || !wad.U32(chunk, assets, assetCount) || !wad.CountFits(chunk, assetCount, 4, assets + 4))
    {
        Clean();
        return false;
    }
    for (uint32_t i = 0; i < assetCount && !wad.failed; ++i)
    {
        // Makes later faults name this asset's position in the list.
        wad.record = int64_t(i);
        uint32_t record = 0, count = 0;
        int32_t key = 0;
        if (!wad.U32(chunk, assets + 4 + 4ull * i, record)) break;
        if (record == 0) continue;
        // Record offsets count from the start of the file, so the bound is the file's end and not
        // the chunk's.
        if (!wad.I32(record, key) || !wad.U32(uint64_t(record) + 4, count) ||
            !wad.CountFits(count, 4, uint64_t(record) + 8, wad.length))
            break;
        STagList list{0, 0, nullptr};
        if (count > 0)
            list.tags = static_cast<const char**>(
                MemoryManager::Alloc(uint64_t(count) * sizeof(const char*), __FILE__, __LINE__));
        list.capacity = int32_t(count);
        for (uint32_t k = 0; k < count; ++k)
        {
            uint32_t offset = 0;
            const char* text = nullptr;
            // After a fault the partly filled list still goes into the id map below, where the
            // closing Clean finds its array and frees it.
            if (!wad.U32(uint64_t(record) + 8 + 4ull * k, offset) || !wad.OptionalText(offset, text)) break;
            if (!text) continue;
            // Resolving through the tag map keeps identity comparison sound even for a text the
            // tag list does not name.
            const char** stored = Tags().FindCheckKey(text);
            if (!stored) Tags().Insert(text, text);
            list.tags[list.count++] = stored ? *stored : text;
        }
        // Clean frees the arrays the id map holds at that time, so the array of an earlier record
        // with the same key is freed before the new list goes in.
        if (STagList* earlier = Ids().FindCheckKey(key)) MemoryManager::Free(earlier->tags);
        Ids().Insert(key, list);
    }
    wad.record = -1;
    // A fault part way through leaves no tags at all, rather than some of them.
    if (wad.failed) Clean();
    return !wad.failed;
}

// Packs the resolved pointers at the front of `tags` and returns how many there are. The write
// place never passes the read place, so no unread entry is lost. With "x" unknown, {"a", "", "x",
// "b"} becomes "a", "b" and 2; with `add`, "x" is stored as well and the result is 3. Entries
// behind that number are leftovers.
int32_t CTagManager::GetTagPtrs2(const char** tags, int32_t n, bool add)
{
    int32_t resolved = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const char* text = tags[i];
        if (!text || !*text) continue;
        const char** stored = Tags().FindCheckKey(text);
        if (stored)
            tags[resolved++] = *stored;
        else if (add)
            tags[resolved++] = Intern(text);
    }
    return resolved;
}

bool CTagManager::AddTags(int32_t index, int32_t type, const char** tags, int32_t n)
{
    if (index < 0) return false;
    const int32_t key = Tags_AssetKey(index, type);
    // The asset gets an entry even when no tag resolves, so GetTags then finds an empty list.
    if (!Ids().FindCheckKey(key)) Ids().Insert(key, STagList{0, 0, nullptr});
    const int32_t resolved = GetTagPtrs2(tags, n, true);
    // Interning never touches the id map, but find the list again after any insert above.
    STagList* list = Ids().FindCheckKey(key);
    const int32_t before = list->count;
    list->AddTags(tags, resolved);
    // True when the list grew; tags the asset already had give false.
    return list->count > before;
}

bool CTagManager::RemoveTags(int32_t index, int32_t type, const char** tags, int32_t n)
{
    if (index < 0) return false;
    STagList* list = Ids().FindCheckKey(Tags_AssetKey(index, type));
    if (!list) return false;
    // Tags are looked up without adding, since a text missing from the tag map cannot be in a
    // list.
    const int32_t resolved = GetTagPtrs2(tags, n, false);
    bool removed = false;
    for (int32_t i = 0; i < resolved; ++i)
        for (int32_t k = 0; k < list->count; ++k)
        {
            if (list->tags[k] != tags[i]) continue;
            // The last tag fills the gap, which changes the order: removing a from a, b, c leaves
            // c, b. The entry stays in the map even when its list becomes empty.
            list->tags[k] = list->tags[--list->count];
            removed = true;
            break;
        }
    return removed;
}

bool CTagManager::RemoveAllTags(int32_t index, int32_t type)
{
    STagList* list = GetTags(index, type);
    if (!list) return false;
    // The array and its capacity stay for later additions.
    list->count = 0;
    return true;
}

STagList* CTagManager::GetTags(int32_t index, int32_t type)
{
    return Ids().FindCheckKey(Tags_AssetKey(index, type));
}

bool CTagManager::AssetHasTags(int32_t index, int32_t type, const char** tags, int32_t n, bool all)
{
    const STagList* list = GetTags(index, type);
    if (!list) return false;
    const int32_t resolved = GetTagPtrs2(tags, n, false);
    // With nothing left to look for, "all" holds and "any" does not. An asset without an entry has
    // already given false for both.
    if (resolved == 0) return all;
    if (list->count == 0) return false;
    for (int32_t i = 0; i < resolved; ++i)
    {
        const bool held = Holds(*list, tags[i]);
        if (all && !held) return false;
        if (!all && held) return true;
    }
    // Reaching the end means that no tag was missing for "all", or that none was held for "any".
    return all;
}

// Gives a new engine-heap array of asset indices in the map's order, or null with `count` 0 when
// nothing matches. Nothing here keeps or frees it.
int32_t* CTagManager::FindAssetsIds(const char** tags, int32_t type, int32_t n, int32_t& count)
{
    count = 0;
    const int32_t resolved = GetTagPtrs2(tags, n, false);
    if (resolved == 0) return nullptr;
    int32_t* ids = nullptr;
    int32_t room = 0;
    Ids().ForEach(
        [&](int key, STagList& list)
        {
            // The type sits in the top byte of the key and the index in the low 24 bits:
            // 0x02000005 is type 2, index 5. The unsigned cast keeps the shift from spreading a
            // sign bit. Type -1 accepts every type.
            if (type != -1 && (uint32_t(key) >> 24) != uint32_t(type)) return;
            if (HoldsAny(list, tags, resolved)) Append(ids, count, room, int32_t(key & 0xFFFFFF));
        });
    return ids;
}

const char** CTagManager::FindAssetNames(const char** tags, int32_t n, int32_t& count)
{
    count = 0;
    const int32_t resolved = GetTagPtrs2(tags, n, false);
    if (resolved == 0) return nullptr;
    const char** names = nullptr;
    int32_t room = 0;
    Ids().ForEach(
        [&](int key, STagList& list)
        {
            if (!HoldsAny(list, tags, resolved)) return;
            const char* name = Asset_Name(key & 0xFFFFFF, int32_t(uint32_t(key) >> 24));
            // The array holds the pointers Asset_Name returned, not copies, and assets without a
            // name are left out.
            if (name) Append(names, count, room, name);
        });
    return names;
}

// `buffer` must hold kConcatBytes bytes. A null list gives an empty text; the tags "a" and "bc"
// give "a,bc".
void CTagManager::ConcatStrings(const STagList* list, char* buffer)
{
    size_t used = 0;
    buffer[0] = '\0';
    for (int32_t i = 0; list && i < list->count; ++i)
    {
        const int written =
            std::snprintf(buffer + used, kConcatBytes - used, "%s%s", i ? "," : "", list->tags[i]);
        // snprintf returns the length it wanted to write, so a sum that reaches the limit shows
        // that the buffer is full; the text is terminated even then.
        if (written < 0 || used + size_t(written) >= kConcatBytes - 1) return; // cut at 2047 bytes
        used += size_t(written);
    }
}

void CTagManager::Debug_ShowAllTags()
{
    dbg_csol->Output("--- all tag names ----\n");
    Tags().ForEach([](const char* const&, const char*& tag)
                   { dbg_csol->Output("%x: %s\n", unsigned(reinterpret_cast<uintptr_t>(tag)), tag); });
    dbg_csol->Output("--- all asset tags ----\n");
    Ids().ForEach(
        [](int key, STagList& list)
        {
            char joined[kConcatBytes];
            ConcatStrings(&list, joined);
            dbg_csol->Output("%x:%s\n", unsigned(key), joined);
        });
}

void CTagManager::Clean()
{
    // The arrays go first, while the id map can still list them. The copied texts go last because
    // they are keys of the tag map. Texts from the data file are not freed, as they belong to the
    // file buffer.
    if (m_idMap) m_idMap->ForEach([](int, STagList& list) { MemoryManager::Free(list.tags); });
    delete m_idMap;
    delete m_tagMap;
    m_idMap = nullptr;
    m_tagMap = nullptr;
    for (char* copy : g_ownedTags)
        QXFree(copy);
    g_ownedTags.clear();
}

bool Tags_Load(WadReader& wad, const WadChunk& chunk)
{
    // Fails on a reader fault alone: an unknown version counts as loaded and leaves the asset tags
    // empty.
    return CTagManager::LoadFromChunk(wad, chunk) || !wad.failed;
}

void FINALIZE_TagManager()
{
    CTagManager::Clean();
}
