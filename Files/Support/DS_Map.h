#pragma once
// ds_map: an unordered dictionary from script values to script values, hashed into a fixed
// number of buckets of chained entries. Values may carry the container marks (a map or list
// handle the map owns); clearing the map destroys what they name.
//
// Keys: a string by the CRC-32 of its text; a real by the CRC-32 of its 8 bytes, and an int32,
// int64 or bool by that of the same number as a double, so they are one key with that real;
// pointer kinds by the pointer; undefined as 0. Two keys are the same key when their hashes are
// equal and they compare equal (container epsilon). Iteration runs through the buckets in order
// and, within a bucket, in the order the entries were added.
//
// The entries are kept in one chain in that order, so walks and clears visit only entries. A map
// of up to kListedEntries entries has nothing else: finds walk the chain. A larger one adds an
// index (MapIndex): the last entry of each bucket, a bit per non-empty bucket, and an open
// addressing table from hashes to entries; a clear drops it.
#include <cstdint>

#include "Files/Code/RValue.h"

class DS_GCProxy;

// While a built-in that runs script code holds a map (Hold_Refuses), every change that frees a
// node (Delete, Clear, Assign, ReadFromString) raises "... the map is in use by <row>" and
// changes nothing. Adds and value writes stay allowed: they never free or move a node, so a walk
// along the chain stays on live nodes.

// One entry: the key, then the value, both held by the value copy rule.
struct MapStore
{
    RValue m_key;
    RValue m_value;
};

// One entry's node. Every node of a map is in one chain in iteration order, so a bucket's
// entries are a run of that chain.
struct MapNode
{
    MapNode* m_pPrev;
    MapNode* m_pNext;
    uint32_t m_hash;
    MapStore m_store;
};

struct MapIndex;

// The hash of a key (CRC-32 from 0xFFFFFFFF, not inverted). A key of a kind without a number
// (null, iterator) raises the value-to-real conversion's error.
uint32_t DS_MapKeyHash(const RValue* key);

class CDS_Map
{
public:
    MapNode* m_pFirst = nullptr; // the chain of every entry in iteration order
    MapNode* m_pLast = nullptr;
    int32_t m_bucketCount = 0;
    uint32_t m_mask = 0; // bucket = hash AND mask, mask = bucket count - 1
    int32_t m_count = 0;
    DS_GCProxy* m_pProxy = nullptr;
    // A number no other map of the run had: tells a map from a later one that took its handle
    // (and possibly its address).
    const uint64_t m_serial = NextSerial();

    // An empty map of 256 buckets.
    CDS_Map();
    // An empty map of `buckets` buckets (256 for a count below 1). A count that is not a power
    // of two uses only the buckets its mask reaches.
    explicit CDS_Map(int32_t buckets);
    // Clears (destroying marked containers), frees the index, detaches the proxy.
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    static uint64_t NextSerial();
    CDS_Map& operator=(const CDS_Map&) = delete;

    // The entry whose key is `key`, or null. Valid until the entry is removed.
    MapStore* Find(const RValue* key) const;
    bool Exists(const RValue* key) const { return Find(key) != nullptr; }
    // Adds copies of key and value and returns true; false, with nothing changed, when the key
    // is present.
    bool Add(const RValue* key, const RValue* value);
    // For native code: the key a new string of `name`, the value a new string of `text` when it
    // is not null, else the real. As Add.
    bool Add(const char* name, double real, const char* text);
    // Stores `value` under `key`, adding the key when absent; when present the entry's key is
    // replaced by a copy of `key` too. `previous` (may be null) is released and receives a copy
    // of the old value, or of `value` when the key was absent.
    void Set(const RValue* key, const RValue* value, RValue* previous);
    // Present: replaces the value and returns true. Absent: adds the pair and returns false.
    bool Replace(const RValue* key, const RValue* value);
    // Removes the entry of `key` (nested containers of a marked value are not destroyed).
    void Delete(const RValue* key);
    // Under the container lock: destroys the containers marked values name (skipping those a
    // walk is inside), removes every entry, detaches the proxy; the bucket count stays.
    void Clear();
    bool Empty() const { return m_count == 0; }
    int32_t Size() const { return m_count; }

    // The first and last entry in iteration order, null when empty.
    MapStore* FindFirst() const;
    MapStore* FindLast() const;
    // The entry after (before) the first entry whose key compares equal to `key`, by
    // comparison alone (no hash); null when there is none or `key` is not found.
    MapStore* FindNext(const RValue* key) const;
    MapStore* FindPrevious(const RValue* key) const;

    // Releases every own entry (marked values destroy nothing) and copies `source`'s entries,
    // marks included, hashed into this map's buckets. Itself: nothing.
    void Assign(const CDS_Map* source);

    // The text form (version 402: count, then key and value records in iteration order) as a
    // new engine-heap text the caller frees with MemoryManager::Free. Marks are not written.
    char* WriteToString() const;
    // Replaces the entries from a hexadecimal text of version 401 or 402 (current records; the
    // legacy flag is not used) or from the older colon form (second character ':'); the old
    // entries are cleared as by Clear only once the text has been read. False, with the map
    // unchanged, for a null or too short text, another version or counts that cannot be.
    bool ReadFromString(const char* text, bool legacy);

    // Calls fn(MapStore&) for every entry in iteration order. The entries must not be added or
    // removed meanwhile.
    template <typename Fn> void ForEach(Fn&& fn) const
    {
        for (MapNode* node = m_pFirst; node; node = node->m_pNext)
            fn(node->m_store);
    }

    // Entries a map holds before it builds its index.
    static constexpr int32_t kListedEntries = 8;

private:
    MapIndex* m_pIndex = nullptr; // null up to kListedEntries entries, or when refused

    // Clear without the hold check: destruction, and a read that has passed it.
    void ReleaseEntries();

    MapNode* FindNode(const RValue* key, uint32_t hash) const;
    // Appends a node holding copies of key and value to the tail of its bucket.
    void AppendEntry(uint32_t hash, const RValue* key, const RValue* value);
    // The node a new entry of `bucket` follows: the last of that bucket or of the nearest lower
    // non-empty one; null when it goes first.
    MapNode* InsertionPoint(uint32_t bucket) const;
    // Builds the index over the present entries (left null when the heap refuses it).
    void BuildIndex();
    void FreeEntries();
};
