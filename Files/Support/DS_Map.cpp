#include "Files/Support/DS_Map.h"

#include <atomic>
#include <cstring>

#include "Files/Support/CompareVal.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/Stream.h"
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

CDS_Map::CDS_Map()
{
    MakeBuckets(kDefaultBuckets);
}

CDS_Map::CDS_Map(int32_t buckets)
{
    MakeBuckets(buckets < 1 ? kDefaultBuckets : buckets);
}

CDS_Map::~CDS_Map()
{
    Clear();
    MemoryManager::Free(m_pBuckets);
    m_pBuckets = nullptr;
    DS_DetachProxy(m_pProxy);
}

void CDS_Map::MakeBuckets(int32_t buckets)
{
    m_pBuckets = static_cast<MapBucket*>(
        MemoryManager::Alloc(uint64_t(buckets) * sizeof(MapBucket), __FILE__, __LINE__, true));
    // A count the heap refuses (its handler did not raise) still leaves a working map.
    if (!m_pBuckets)
    {
        buckets = 1;
        m_pBuckets =
            static_cast<MapBucket*>(MemoryManager::Alloc(sizeof(MapBucket), __FILE__, __LINE__, true));
    }
    m_bucketCount = buckets;
    m_mask = uint32_t(buckets) - 1;
}

MapNode* CDS_Map::FindNode(const RValue* key, uint32_t hash) const
{
    for (MapNode* node = m_pBuckets[hash & m_mask].m_pFirst; node; node = node->m_pNext)
        if (node->m_hash == hash && QXCompareVal(&node->m_store.m_key, key, theprec, false) == 0) return node;
    return nullptr;
}

void CDS_Map::AppendEntry(uint32_t hash, const RValue* key, const RValue* value)
{
    auto* node = static_cast<MapNode*>(MemoryManager::Alloc(sizeof(MapNode), __FILE__, __LINE__, true));
    if (!node) return;
    node->m_hash = hash;
    DS_StoreValue(&node->m_store.m_key, key, m_pProxy);
    DS_StoreValue(&node->m_store.m_value, value, m_pProxy);
    MapBucket& bucket = m_pBuckets[hash & m_mask];
    node->m_pPrev = bucket.m_pLast;
    if (bucket.m_pLast)
        bucket.m_pLast->m_pNext = node;
    else
        bucket.m_pFirst = node;
    bucket.m_pLast = node;
    ++m_count;
}

// Unlinks and frees every node; the entries must already be released.
void CDS_Map::FreeEntries()
{
    for (int32_t b = 0; b < m_bucketCount; ++b)
    {
        MapNode* node = m_pBuckets[b].m_pFirst;
        m_pBuckets[b] = MapBucket{nullptr, nullptr};
        while (node)
        {
            MapNode* next = node->m_pNext;
            MemoryManager::Free(node);
            node = next;
        }
    }
    m_count = 0;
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
    const uint32_t hash = DS_MapKeyHash(key);
    MapNode* node = FindNode(key, hash);
    if (!node) return;
    MapBucket& bucket = m_pBuckets[hash & m_mask];
    if (node->m_pPrev)
        node->m_pPrev->m_pNext = node->m_pNext;
    else
        bucket.m_pFirst = node->m_pNext;
    if (node->m_pNext)
        node->m_pNext->m_pPrev = node->m_pPrev;
    else
        bucket.m_pLast = node->m_pPrev;
    FREE_RValue(&node->m_store.m_key);
    FREE_RValue(&node->m_store.m_value);
    MemoryManager::Free(node);
    --m_count;
}

void CDS_Map::Clear()
{
    DS_HookLock lock;
    DS_MarkWalk walk(this);
    ForEach(
        [](MapStore& entry)
        {
            DS_DestroyMarked(&entry.m_value);
            FREE_RValue(&entry.m_key);
            FREE_RValue(&entry.m_value);
        });
    FreeEntries();
    DS_DetachProxy(m_pProxy);
}

// ---------------------------------------------------------------------------------------------
// Iteration

MapStore* CDS_Map::FindFirst() const
{
    for (int32_t b = 0; b < m_bucketCount; ++b)
        if (m_pBuckets[b].m_pFirst) return &m_pBuckets[b].m_pFirst->m_store;
    return nullptr;
}

MapStore* CDS_Map::FindLast() const
{
    for (int32_t b = m_bucketCount - 1; b >= 0; --b)
        if (m_pBuckets[b].m_pLast) return &m_pBuckets[b].m_pLast->m_store;
    return nullptr;
}

MapStore* CDS_Map::FindNext(const RValue* key) const
{
    bool found = false;
    for (int32_t b = 0; b < m_bucketCount; ++b)
        for (MapNode* node = m_pBuckets[b].m_pFirst; node; node = node->m_pNext)
        {
            if (found) return &node->m_store;
            found = QXCompareVal(key, &node->m_store.m_key, theprec, false) == 0;
        }
    return nullptr;
}

MapStore* CDS_Map::FindPrevious(const RValue* key) const
{
    MapStore* previous = nullptr;
    for (int32_t b = 0; b < m_bucketCount; ++b)
        for (MapNode* node = m_pBuckets[b].m_pFirst; node; node = node->m_pNext)
        {
            if (QXCompareVal(key, &node->m_store.m_key, theprec, false) == 0) return previous;
            previous = &node->m_store;
        }
    return nullptr;
}

void CDS_Map::Assign(const CDS_Map* source)
{
    if (source == this) return;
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
    if (!text || !text[0] || !text[1]) return false;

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

    Clear();
    DS_ShareProxy(m_pProxy, decoded.m_pProxy, DS_KIND_MAP, this);
    decoded.ForEach([this](MapStore& entry)
                    { AppendEntry(DS_MapKeyHash(&entry.m_key), &entry.m_key, &entry.m_value); });
    return true;
}
