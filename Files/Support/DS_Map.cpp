#include "Files/Support/DS_Map.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "Files/Support/CompareVal.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/Stream.h"
#include "Platform/Chain.h"
#include "Platform/CRC.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr int32_t kMapVersion = 402;
constexpr int32_t kDefaultBuckets = 256;
// A real key of the colon form: at most 16 hexadecimal digits, the double's bytes from the
// most significant down.
constexpr size_t kColonRealDigits = 16;

uint32_t CRCOfDouble(double number)
{
    return CalcCRC(static_cast<const void*>(&number), int(sizeof(number)));
}

// A fresh value of `kind` with a zero payload.
RValue Fresh(uint32_t kind)
{
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = kind;
    return value;
}
} // namespace

uint32_t DS_MapKeyHash(const RValue* key)
{
    switch (KIND_RValue(key))
    {
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    {
        const int64_t reference = key->v64;
        return CalcCRC(static_cast<const void*>(&reference), int(sizeof(reference)));
    }
    case VALUE_STRING:
        return CalcCRC(RValue_Text(key) ? RValue_Text(key) : "");
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return 0;
    case VALUE_REAL:
        return CRCOfDouble(key->val);
    default:
        return CRCOfDouble(REAL_RValue_Ex(key));
    }
}

// ---------------------------------------------------------------------------------------------
// Buckets and entries

uint64_t CDS_Map::NextSerial()
{
    // Maps may be made on other threads (CreateDsMap holds the container lock, other makers
    // do not).
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

CDS_Map::CDS_Map() : m_bucketCount(kDefaultBuckets), m_mask(kDefaultBuckets - 1) {}

CDS_Map::CDS_Map(int32_t buckets)
    : m_bucketCount(buckets < 1 ? kDefaultBuckets : buckets), m_mask(uint32_t(m_bucketCount) - 1)
{
}

CDS_Map::~CDS_Map()
{
    ReleaseEntries();
    DS_DetachProxy(m_pProxy);
}

// The index of a map past kListedEntries entries. `capacity` slots (a power of two, at most half
// used) of a table from each entry's hash to its node, linear probing from the hash's home slot;
// entries of one hash lie along their probe run in the order they were added, so a find meets
// the first in iteration order first. Per bucket the last entry and a bit saying the bucket is
// not empty give a new entry its place in the chain.
struct MapSlot
{
    MapNode* node;
    uint32_t hash;
};

struct MapIndex
{
    MapNode** bucketLast; // one per bucket, in the same block
    uint64_t* occupied;   // one bit per bucket, in the same block
    MapSlot* slots;       // a block of its own
    uint32_t capacity;
    uint32_t shift; // 64 - log2(capacity)
    int32_t used;
};

namespace
{
constexpr uint32_t kFirstSlots = 32;

uint32_t Home(const MapIndex& index, uint32_t hash)
{
    return uint32_t((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> index.shift);
}

void SlotPlace(MapIndex& index, MapSlot slot)
{
    const uint32_t last = index.capacity - 1;
    uint32_t at = Home(index, slot.hash);
    while (index.slots[at].node)
        at = (at + 1) & last;
    index.slots[at] = slot;
    ++index.used;
}

void SlotInsert(MapIndex& index, MapNode* node)
{
    SlotPlace(index, MapSlot{node, node->m_hash});
}

// Empties the slot of `node` and moves later entries of its probe run back into the hole where
// their home allows, so every run stays unbroken and in order.
void SlotRemove(MapIndex& index, const MapNode* node)
{
    const uint32_t last = index.capacity - 1;
    uint32_t hole = Home(index, node->m_hash);
    while (index.slots[hole].node != node)
        hole = (hole + 1) & last;
    for (uint32_t at = (hole + 1) & last; index.slots[at].node; at = (at + 1) & last)
    {
        const uint32_t home = Home(index, index.slots[at].hash);
        if (((at - home) & last) < ((at - hole) & last)) continue; // its home lies past the hole
        index.slots[hole] = index.slots[at];
        hole = at;
    }
    index.slots[hole] = MapSlot{nullptr, 0};
    --index.used;
}

// Fresh slots for `entries` entries and more; false, with the old slots kept, when the heap
// refuses. The entries come from the old slots, read from an empty one on so that every probe
// run is read from its start and entries of one hash keep their order, or, when there are no
// slots yet, from the chain `first`.
bool FillSlots(MapIndex& index, int32_t entries, MapNode* first)
{
    uint32_t capacity = kFirstSlots;
    uint32_t bits = 5;
    while (capacity < 2 * uint64_t(entries) + 2)
    {
        capacity *= 2;
        ++bits;
    }
    auto* slots = static_cast<MapSlot*>(
        MemoryManager::_Alloc(uint64_t(capacity) * sizeof(MapSlot), __FILE__, __LINE__, true));
    if (!slots) return false;
    MapIndex grown = index;
    grown.slots = slots;
    grown.capacity = capacity;
    grown.shift = 64 - bits;
    grown.used = 0;
    if (index.slots)
    {
        const uint32_t last = index.capacity - 1;
        uint32_t empty = 0;
        while (index.slots[empty].node)
            ++empty;
        for (uint32_t i = 1; i <= index.capacity; ++i)
            if (const MapSlot& slot = index.slots[(empty + i) & last]; slot.node) SlotPlace(grown, slot);
    }
    else
    {
        for (MapNode* node = first; node; node = node->m_pNext)
            SlotInsert(grown, node);
    }
    MemoryManager::Free(index.slots);
    index = grown;
    return true;
}

void FreeIndex(MapIndex*& index)
{
    if (!index) return;
    MemoryManager::Free(index->slots);
    MemoryManager::Free(index);
    index = nullptr;
}
} // namespace

void CDS_Map::BuildIndex()
{
    const uint64_t words = (uint64_t(m_bucketCount) + 63) / 64;
    const uint64_t bytes = sizeof(MapIndex) + uint64_t(m_bucketCount) * sizeof(MapNode*) + words * 8;
    auto* index = static_cast<MapIndex*>(MemoryManager::_Alloc(bytes, __FILE__, __LINE__, true));
    if (!index) return;
    index->bucketLast = reinterpret_cast<MapNode**>(index + 1);
    index->occupied = reinterpret_cast<uint64_t*>(index->bucketLast + m_bucketCount);
    if (!FillSlots(*index, m_count, m_pFirst))
    {
        MemoryManager::Free(index);
        return;
    }
    for (MapNode* node = m_pFirst; node; node = node->m_pNext)
    {
        const uint32_t bucket = node->m_hash & m_mask;
        index->bucketLast[bucket] = node;
        index->occupied[bucket / 64] |= uint64_t(1) << (bucket % 64);
    }
    m_pIndex = index;
}

MapNode* CDS_Map::InsertionPoint(uint32_t bucket) const
{
    if (!m_pIndex)
    {
        MapNode* node = m_pLast;
        while (node && (node->m_hash & m_mask) > bucket)
            node = node->m_pPrev;
        return node;
    }
    uint32_t word = bucket / 64;
    uint64_t bits = m_pIndex->occupied[word] & (~uint64_t(0) >> (63 - bucket % 64));
    while (!bits)
    {
        if (word == 0) return nullptr;
        bits = m_pIndex->occupied[--word];
    }
    return m_pIndex->bucketLast[word * 64 + 63 - uint32_t(std::countl_zero(bits))];
}

namespace
{
// Whether a stored key equals `key` (their hashes being equal). A real of the same bits or a
// string of the same shared text is equal without the full comparison.
bool SameKey(const RValue& stored, const RValue* key)
{
    const uint32_t kind = KIND_RValue(key);
    if (KIND_RValue(&stored) == kind && stored.v64 == key->v64 &&
        (kind == VALUE_REAL || kind == VALUE_STRING))
        return true;
    return QXCompareVal(&stored, key, theprec, false) == 0;
}
} // namespace

MapNode* CDS_Map::FindNode(const RValue* key, uint32_t hash) const
{
    if (!m_pIndex)
    {
        for (MapNode* node = m_pFirst; node; node = node->m_pNext)
            if (node->m_hash == hash && SameKey(node->m_store.m_key, key)) return node;
        return nullptr;
    }
    const MapIndex& index = *m_pIndex;
    const uint32_t last = index.capacity - 1;
    for (uint32_t at = Home(index, hash); index.slots[at].node; at = (at + 1) & last)
        if (index.slots[at].hash == hash && SameKey(index.slots[at].node->m_store.m_key, key))
            return index.slots[at].node;
    return nullptr;
}

void CDS_Map::AppendEntry(uint32_t hash, const RValue* key, const RValue* value)
{
    auto* node = static_cast<MapNode*>(MemoryManager::Alloc(sizeof(MapNode), __FILE__, __LINE__, true));
    if (!node) return;
    node->m_hash = hash;
    DS_StoreValue(&node->m_store.m_key, key, m_pProxy);
    DS_StoreValue(&node->m_store.m_value, value, m_pProxy);
    const uint32_t bucket = hash & m_mask;
    MapNode* previous = InsertionPoint(bucket);
    node->m_pPrev = previous;
    node->m_pNext = previous ? previous->m_pNext : m_pFirst;
    if (node->m_pNext)
        node->m_pNext->m_pPrev = node;
    else
        m_pLast = node;
    if (previous)
        previous->m_pNext = node;
    else
        m_pFirst = node;
    ++m_count;

    if (!m_pIndex)
    {
        if (m_count > kListedEntries) BuildIndex();
        return;
    }
    m_pIndex->bucketLast[bucket] = node;
    m_pIndex->occupied[bucket / 64] |= uint64_t(1) << (bucket % 64);
    if (2 * uint64_t(m_pIndex->used) + 2 > m_pIndex->capacity && !FillSlots(*m_pIndex, m_count, m_pFirst))
    {
        FreeIndex(m_pIndex); // the heap refused: finds walk the chain
        return;
    }
    SlotInsert(*m_pIndex, node);
}

// Frees every node and the index; the entries must already be released.
void CDS_Map::FreeEntries()
{
    MapNode* node = m_pFirst;
    while (node)
    {
        MapNode* next = node->m_pNext;
        MemoryManager::Free(node);
        node = next;
    }
    m_pFirst = m_pLast = nullptr;
    m_count = 0;
    FreeIndex(m_pIndex);
}

// ---------------------------------------------------------------------------------------------
// Operations

MapStore* CDS_Map::Find(const RValue* key) const
{
    MapNode* node = FindNode(key, DS_MapKeyHash(key));
    return node ? &node->m_store : nullptr;
}

bool CDS_Map::Add(const RValue* key, const RValue* value)
{
    const uint32_t hash = DS_MapKeyHash(key);
    if (FindNode(key, hash)) return false;
    DS_EnsureProxy(m_pProxy, DS_KIND_MAP, this, key);
    DS_EnsureProxy(m_pProxy, DS_KIND_MAP, this, value);
    AppendEntry(hash, key, value);
    return true;
}

bool CDS_Map::Add(const char* name, double real, const char* text)
{
    if (!name) return false;
    RValue key = Fresh(VALUE_UNDEFINED);
    RValue value = Fresh(VALUE_REAL);
    QXCreateString(&key, name);
    if (text)
        QXCreateString(&value, text);
    else
        value.val = real;
    const bool added = Add(&key, &value);
    FREE_RValue(&key);
    FREE_RValue(&value);
    return added;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* previous)
{
    DS_EnsureProxy(m_pProxy, DS_KIND_MAP, this, key);
    DS_EnsureProxy(m_pProxy, DS_KIND_MAP, this, value);
    const uint32_t hash = DS_MapKeyHash(key);
    MapNode* node = FindNode(key, hash);
    if (!node)
    {
        if (previous) ASSIGN_RValue(previous, value);
        AppendEntry(hash, key, value);
        return;
    }
    if (previous) ASSIGN_RValue(previous, &node->m_store.m_value);
    DS_StoreValue(&node->m_store.m_key, key, m_pProxy);
    DS_StoreValue(&node->m_store.m_value, value, m_pProxy);
}

bool CDS_Map::Replace(const RValue* key, const RValue* value)
{
    MapNode* node = FindNode(key, DS_MapKeyHash(key));
    if (!node)
    {
        Add(key, value);
        return false;
    }
    DS_EnsureProxy(m_pProxy, DS_KIND_MAP, this, value);
    DS_StoreValue(&node->m_store.m_value, value, m_pProxy);
    return true;
}

void CDS_Map::Delete(const RValue* key)
{
    MapNode* node = FindNode(key, DS_MapKeyHash(key));
    if (!node || Hold_Refuses(this, DS_MAP_IN_USE)) return;
    if (m_pIndex)
    {
        const uint32_t bucket = node->m_hash & m_mask;
        if (m_pIndex->bucketLast[bucket] == node)
        {
            MapNode* previous = node->m_pPrev;
            const bool shared = previous && (previous->m_hash & m_mask) == bucket;
            m_pIndex->bucketLast[bucket] = shared ? previous : nullptr;
            if (!shared) m_pIndex->occupied[bucket / 64] &= ~(uint64_t(1) << (bucket % 64));
        }
        SlotRemove(*m_pIndex, node);
    }
    Chain_Unlink(node, m_pFirst, m_pLast);
    FREE_RValue(&node->m_store.m_key);
    FREE_RValue(&node->m_store.m_value);
    MemoryManager::Free(node);
    --m_count;
}

void CDS_Map::Clear()
{
    if (Hold_Refuses(this, DS_MAP_IN_USE)) return;
    ReleaseEntries();
}

void CDS_Map::ReleaseEntries()
{
    DS_HookLock lock;
    DS_ClearWalk walk(this);
    ForEach(
        [](MapStore& entry)
        {
            DS_DestroyMarked(&entry.m_value);
            FREE_RValue(&entry.m_key);
            FREE_RValue(&entry.m_value);
        });
    FreeEntries();
    DS_DetachProxy(m_pProxy);
    walk.DestroyTaken();
}

// ---------------------------------------------------------------------------------------------
// Iteration

MapStore* CDS_Map::FindFirst() const
{
    return m_pFirst ? &m_pFirst->m_store : nullptr;
}

MapStore* CDS_Map::FindLast() const
{
    return m_pLast ? &m_pLast->m_store : nullptr;
}

MapStore* CDS_Map::FindNext(const RValue* key) const
{
    for (MapNode* node = m_pFirst; node; node = node->m_pNext)
        if (QXCompareVal(key, &node->m_store.m_key, theprec, false) == 0)
            return node->m_pNext ? &node->m_pNext->m_store : nullptr;
    return nullptr;
}

MapStore* CDS_Map::FindPrevious(const RValue* key) const
{
    for (MapNode* node = m_pFirst; node; node = node->m_pNext)
        if (QXCompareVal(key, &node->m_store.m_key, theprec, false) == 0)
            return node->m_pPrev ? &node->m_pPrev->m_store : nullptr;
    return nullptr;
}

void CDS_Map::Assign(const CDS_Map* source)
{
    if (source == this || Hold_Refuses(this, DS_MAP_IN_USE)) return;
    ForEach(
        [](MapStore& entry)
        {
            FREE_RValue(&entry.m_key);
            FREE_RValue(&entry.m_value);
        });
    FreeEntries();
    if (!source) return;
    DS_ShareProxy(m_pProxy, source->m_pProxy, DS_KIND_MAP, this);
    source->ForEach([this](MapStore& entry)
                    { AppendEntry(DS_MapKeyHash(&entry.m_key), &entry.m_key, &entry.m_value); });
}

// ---------------------------------------------------------------------------------------------
// Text forms

char* CDS_Map::WriteToString() const
{
    CStream stream;
    stream.WriteInteger(kMapVersion);
    stream.WriteInteger(m_count);
    ForEach(
        [&stream](MapStore& entry)
        {
            WriteValue(&stream, &entry.m_key);
            WriteValue(&stream, &entry.m_value);
        });
    return DS_EncodeText(&stream);
}

namespace
{
bool IsColonTerminator(char c)
{
    return c == '\0' || c == ',' || c == ':';
}

// The digits from `start` to `end` as a string (pairs decoded as bytes; a lone last digit is
// ignored) or as a real (the first 16 digits filling the double from its top byte).
void DecodeColonPart(RValue* out, const char* start, const char* end, bool isString)
{
    const size_t digits = size_t(end - start);
    if (isString)
    {
        const size_t bytes = digits / 2;
        auto* text = static_cast<char*>(MemoryManager::Alloc(bytes + 1, __FILE__, __LINE__, true));
        if (!text) return;
        for (size_t i = 0; i < bytes; ++i)
            text[i] = char(16 * CStream::Hex2Int(start[2 * i]) + CStream::Hex2Int(start[2 * i + 1]));
        QXCreateString(out, text);
        MemoryManager::Free(text);
        return;
    }
    const size_t pairs = std::min(digits, kColonRealDigits) / 2;
    uint64_t bits = 0;
    for (size_t i = 0; i < pairs; ++i)
    {
        const uint64_t byte =
            uint8_t(16 * CStream::Hex2Int(start[2 * i]) + CStream::Hex2Int(start[2 * i + 1]));
        bits |= byte << (56 - 8 * i);
    }
    std::memcpy(&out->val, &bits, sizeof(bits));
}

// One decoded entry of the colon form.
struct ColonEntry
{
    RValue key = Fresh(VALUE_REAL);
    RValue value = Fresh(VALUE_REAL);
    ColonEntry() = default;
    ColonEntry(const ColonEntry&) = delete;
    ColonEntry& operator=(const ColonEntry&) = delete;
    ~ColonEntry()
    {
        FREE_RValue(&key);
        FREE_RValue(&value);
    }
};

// Walks the colon form: entries of a kind character (bit 0: the key is a string, bit 1: the
// value is), one separator, the key's digits, a terminator and the value's digits. An entry the
// text ends inside is dropped. Calls add(key, value) for each complete entry.
template <typename Add> void ReadColonForm(const char* text, Add add)
{
    const char* p = text;
    while (*p)
    {
        const char kind = *p++;
        if (!*p) return;
        ++p; // the separator, never read
        const char* keyStart = p;
        while (!IsColonTerminator(*p))
            ++p;
        const char* keyEnd = p;
        if (!*p) return;
        ++p;
        const char* valueStart = p;
        while (!IsColonTerminator(*p))
            ++p;
        ColonEntry entry;
        DecodeColonPart(&entry.key, keyStart, keyEnd, (kind & 1) != 0);
        DecodeColonPart(&entry.value, valueStart, p, (kind & 2) != 0);
        add(&entry.key, &entry.value);
        if (!*p || !p[1]) return;
        ++p;
    }
}
} // namespace

bool CDS_Map::ReadFromString(const char* text, bool /*legacy*/)
{
    if (!text || !text[0] || !text[1] || Hold_Refuses(this, DS_MAP_IN_USE)) return false;

    CDS_Map decoded(m_bucketCount);
    if (text[1] == ':')
    {
        // Repeated keys of the colon form give repeated entries.
        ReadColonForm(text, [&decoded](const RValue* key, const RValue* value)
                      { decoded.AppendEntry(DS_MapKeyHash(key), key, value); });
    }
    else
    {
        CStream stream;
        stream.ConvertFromString(text);
        const int32_t version = stream.ReadInteger();
        if (version != kMapVersion - 1 && version != kMapVersion) return false;
        const int64_t count = stream.ReadInteger();
        if (!DS_CountFits(&stream, count, 8)) return false;
        DS_RecordBatch batch;
        if (!batch.Read(&stream, 2 * count, RECORD_CURRENT)) return false;
        for (int64_t i = 0; i < count; ++i)
            decoded.Add(batch[2 * i], batch[2 * i + 1]);
    }

    ReleaseEntries();
    DS_ShareProxy(m_pProxy, decoded.m_pProxy, DS_KIND_MAP, this);
    decoded.ForEach([this](MapStore& entry)
                    { AppendEntry(DS_MapKeyHash(&entry.m_key), &entry.m_key, &entry.m_value); });
    return true;
}
