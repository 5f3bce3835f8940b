#pragma once
// CHashMap: the engine's open-addressing hash map. Power-of-two bucket counts, entries stored
// inline in one engine-heap array, displacement-ordered (Robin Hood) probing, growth once the used
// count passes 0.6 of the bucket count, backward-shift deletion and an explicit Shrink.
// The map never locks; callers that share one between threads hold their own lock.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/MemoryManager.h"
#include "Platform/MurmurHash.h"

class QXObjectBase;

// Key hashes. The map keeps the low 31 bits of the result (see CHashMap::StoredHash).
inline uint32_t CHashMapCalculateHash(int key)
{
    return uint32_t(key) * 0x9E3779B1u + 1u;
}

inline uint32_t CHashMapCalculateHash(unsigned long long key)
{
    return uint32_t((uint64_t(key) * 0x9E3779B97F4A7C55ull) >> 32) + 1u;
}

static_assert(sizeof(unsigned long) == 8, "unsigned long is the 64-bit key type on this platform");
inline uint32_t CHashMapCalculateHash(unsigned long key)
{
    return CHashMapCalculateHash((unsigned long long)key);
}

// Object records are large heap blocks, so their low 6 address bits carry little.
inline uint32_t CHashMapCalculateHash(const QXObjectBase* key)
{
    return uint32_t((reinterpret_cast<uintptr_t>(key) >> 6) * 7u + 1u);
}

// Built-in routines and other code pointers.
template <typename R, typename... Args> inline uint32_t CHashMapCalculateHash(R (*routine)(Args...))
{
    return uint32_t((reinterpret_cast<uintptr_t>(routine) >> 8) + 1u);
}

// Any other data pointer (byte buffers and the like).
inline uint32_t CHashMapCalculateHash(const void* key)
{
    return uint32_t(reinterpret_cast<uintptr_t>(key)) + 1u;
}

// Text keys: MurmurHash3 of the bytes up to the terminating zero, seed 0. A null text hashes as
// the empty one.
inline uint32_t CHashMapCalculateHash(const char* key)
{
    if (!key) return murmurhash("", 0, 0);
    return murmurhash(key, uint32_t(std::strlen(key)), 0);
}

inline uint32_t CHashMapCalculateHash(char* key)
{
    return CHashMapCalculateHash(static_cast<const char*>(key));
}

// Key equality: value equality, except texts, which compare their bytes.
template <typename K> inline bool CHashMapCompareKeys(const K& a, const K& b)
{
    return a == b;
}

inline bool CHashMapCompareKeys(const char* a, const char* b)
{
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

inline bool CHashMapCompareKeys(char* a, char* b)
{
    return CHashMapCompareKeys(static_cast<const char*>(a), static_cast<const char*>(b));
}

// K: key type; V: value type; N: log2 of the initial bucket count (3 gives 8 buckets).
// Keys and values are stored by plain copy; the map never owns what they point to.
template <typename K, typename V, int N> class CHashMap
{
    // Entries live in zero-filled raw heap memory and move by plain copies.
    static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>,
                  "CHashMap keys and values must be trivially copyable");
    static_assert(N >= 0 && N < 31, "initial bucket count out of range");

public:
    // A stored hash of 0 marks an empty bucket; a live entry's stored hash is always > 0.
    struct Element
    {
        V v;
        K k;
        int32_t hash;
    };

    int32_t m_curSize;       // bucket count, a power of two
    int32_t m_numUsed;       // live entries
    int32_t m_curMask;       // m_curSize - 1
    int32_t m_growThreshold; // m_curSize * 0.6 in single precision, truncated
    Element* m_elements;     // m_curSize entries on the engine heap

    // Integer and object keys are looked up by their 31-bit hash alone (the fast path of the
    // property hashes and root sets); texts and other keys also compare the key, so two names
    // that share a hash never stand for each other.
    static constexpr bool kFindComparesKeys = !(std::is_integral_v<K> || std::is_pointer_v<K>) ||
                                              std::is_same_v<K, const char*> || std::is_same_v<K, char*>;

    CHashMap()
    {
        m_curSize = 1 << N;
        Init();
    }

    ~CHashMap()
    {
        if (m_elements)
        {
            MemoryManager::Free(m_elements);
            m_elements = nullptr;
        }
    }

    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    // Makes a fresh, empty element array for the current bucket count. Does not free an array the
    // map already has: it is meant for storage that holds none.
    void Init()
    {
        m_curMask = m_curSize - 1;
        m_elements = AllocElements(m_curSize);
        m_numUsed = 0;
        m_growThreshold = GrowThreshold(m_curSize);
    }

    // Adds the pair, or replaces the value (and key) of an entry whose key compares equal.
    void Insert(K key, V value)
    {
        if (m_numUsed > m_growThreshold) Grow();
        InsertHashed(key, value, StoredHash(key));
    }

    // The value stored for `key`, or null. Valid until the next Insert, Delete, Grow or Shrink.
    V* Find(K key)
    {
        int index = FindIndex(key, kFindComparesKeys);
        return index < 0 ? nullptr : &m_elements[index].v;
    }

    // As Find, but always compares keys: a hash match with another key keeps probing.
    V* FindCheckKey(K key)
    {
        int index = FindIndex(key, true);
        return index < 0 ? nullptr : &m_elements[index].v;
    }

    // Removes the entry Find would return; nothing when there is none. Never shrinks.
    void Delete(K key) { DeleteAt(FindIndex(key, kFindComparesKeys)); }

    // Removes the entry FindCheckKey would return; nothing when there is none.
    void DeleteCheckKey(K key) { DeleteAt(FindIndex(key, true)); }

    // Doubles the bucket count. A map already at the largest count its index holds ends the game
    // as a refused block does.
    void Grow()
    {
        if (m_curSize > INT32_MAX / 2) MemoryManager::Refused(uint64_t(m_curSize) * 2 * sizeof(Element));
        Rebuild(m_curSize * 2);
    }

    // Rebuilds with the smallest power-of-two bucket count (at least 8) above used × 5/3, when
    // that is smaller than the current count.
    void Shrink()
    {
        int32_t target = int32_t(float(m_numUsed) * 1.6666666f);
        int32_t mask = (target > 7 ? target : 8) - 1;
        mask |= mask >> 1;
        mask |= mask >> 2;
        mask |= mask >> 4;
        mask |= mask >> 8;
        mask |= mask >> 16;
        if (m_curSize > mask) Rebuild(mask + 1);
    }

    // Calls fn(key, value) for every live entry in bucket order. fn must not insert or delete.
    template <typename Fn> void ForEach(Fn&& fn)
    {
        int32_t seen = 0;
        for (int32_t i = 0; i < m_curSize && seen < m_numUsed; ++i)
        {
            if (m_elements[i].hash <= 0) continue;
            ++seen;
            fn(static_cast<const K&>(m_elements[i].k), m_elements[i].v);
        }
    }

    // The key's hash as the map stores it: 31 bits, never 0. A masked hash of 0 would read as an
    // empty bucket, so it becomes 0x7FFFFFFF (not 1, which is the hash of the common int key 0).
    static int32_t StoredHash(const K& key)
    {
        uint32_t hash = CHashMapCalculateHash(key) & 0x7FFFFFFFu;
        return hash ? int32_t(hash) : 0x7FFFFFFF;
    }

private:
    static int32_t GrowThreshold(int32_t size) { return int32_t(float(size) * 0.6f); }

    static Element* AllocElements(int32_t count)
    {
        return static_cast<Element*>(
            MemoryManager::Alloc(uint64_t(count) * sizeof(Element), __FILE__, __LINE__, true));
    }

    int32_t Displacement(int32_t hash, int32_t index) const
    {
        return (index + m_curSize - (hash & m_curMask)) & m_curMask;
    }

    void InsertHashed(K key, V value, int32_t hash)
    {
        ++m_numUsed;
        Element carried{value, key, hash};
        int32_t index = hash & m_curMask;
        int32_t distance = 0;
        for (;;)
        {
            Element& e = m_elements[index];
            if (e.hash == 0)
            {
                e = carried;
                return;
            }
            int32_t displacement = Displacement(e.hash, index);
            if (displacement < distance)
            {
                // Robin Hood: the poorer entry takes the bucket and the richer one moves on.
                Element richer = e;
                e = carried;
                carried = richer;
                distance = displacement;
            }
            else if (e.hash == carried.hash && displacement == distance &&
                     CHashMapCompareKeys(e.k, carried.k))
            {
                e.v = carried.v;
                e.k = carried.k;
                --m_numUsed;
                return;
            }
            index = (index + 1) & m_curMask;
            ++distance;
        }
    }

    int FindIndex(const K& key, bool compareKeys) const
    {
        int32_t hash = StoredHash(key);
        int32_t index = hash & m_curMask;
        int32_t distance = -1;
        for (;;)
        {
            const Element& e = m_elements[index];
            if (e.hash == 0) return -1;
            if (e.hash == hash && (!compareKeys || CHashMapCompareKeys(e.k, key))) return index;
            ++distance;
            // In Robin Hood order the key would have been placed before a richer entry.
            if (Displacement(e.hash, index) < distance) return -1;
            index = (index + 1) & m_curMask;
        }
    }

    void DeleteAt(int32_t index)
    {
        if (index < 0) return;
        int32_t next = (index + 1) & m_curMask;
        while (m_elements[next].hash != 0 && Displacement(m_elements[next].hash, next) != 0)
        {
            m_elements[index] = m_elements[next];
            index = next;
            next = (next + 1) & m_curMask;
        }
        m_elements[index].hash = 0;
        --m_numUsed;
    }

    // Moves every entry into a fresh array of `size` buckets, in old bucket order. The array is
    // asked for first: a refusal that raises leaves the map as it was.
    void Rebuild(int32_t size)
    {
        Element* fresh = AllocElements(size);
        Element* old = m_elements;
        int32_t oldSize = m_curSize;
        m_curSize = size;
        m_curMask = size - 1;
        m_elements = fresh;
        m_numUsed = 0;
        m_growThreshold = GrowThreshold(size);
        for (int32_t i = 0; i < oldSize; ++i)
        {
            if (old[i].hash > 0) InsertHashed(old[i].k, old[i].v, old[i].hash);
        }
        MemoryManager::Free(old);
    }
};
