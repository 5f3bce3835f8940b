#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/HashMap.h"
#include "Platform/MemoryLimit.h"
#include "Platform/MemoryManager.h"
#include "Platform/MurmurHash.h"
#include "support/ScopedOverride.h"

namespace
{
using IntMap = CHashMap<int, int, 3>;
using TextMap = CHashMap<const char*, int, 3>;

// The int key whose stored hash is `home` modulo the bucket count, the `skip`-th one from 0 up.
int KeyWithHome(int32_t mask, int32_t home, int skip = 0)
{
    for (int key = 0;; ++key)
    {
        if ((IntMap::StoredHash(key) & mask) == home && skip-- == 0) return key;
    }
}

// Walking from each entry's home bucket to the entry crosses no empty bucket and no entry with
// a displacement below the walker's distance; the used count matches the live entries.
template <typename Map> void ExpectRobinHoodOrder(const Map& map)
{
    int32_t live = 0;
    for (int32_t i = 0; i < map.m_curSize; ++i)
    {
        int32_t hash = map.m_elements[i].hash;
        if (hash == 0) continue;
        ASSERT_GT(hash, 0);
        ++live;
        int32_t home = hash & map.m_curMask;
        for (int32_t d = 0, j = home; j != i; ++d, j = (j + 1) & map.m_curMask)
        {
            int32_t other = map.m_elements[j].hash;
            ASSERT_NE(other, 0) << "gap before entry at " << i;
            int32_t otherDisplacement = (j + map.m_curSize - (other & map.m_curMask)) & map.m_curMask;
            ASSERT_GE(otherDisplacement, d) << "richer entry at " << j << " before entry at " << i;
        }
    }
    EXPECT_EQ(live, map.m_numUsed);
}
} // namespace

TEST(MurmurHash, PublishedVectors)
{
    struct Case
    {
        const char* text;
        uint32_t length;
        uint32_t seed;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0, 0, 0},
        {"", 0, 1, 0x514E28B7},
        {"", 0, 0xFFFFFFFF, 0x81F16F39},
        {"\0\0\0\0", 4, 0, 0x2362F9DE},
        {"a", 1, 0x9747B28C, 0x7FA09EA6},
        {"ab", 2, 0x9747B28C, 0x74875592},
        {"abc", 3, 0x9747B28C, 0xC84A62DD},
        {"abcd", 4, 0x9747B28C, 0xF0478627},
        {"aaaa", 4, 0x9747B28C, 0x5A97808A},
        {"Hello, world!", 13, 0x9747B28C, 0x24884CBA},
        {"Hello, world!", 13, 1234, 0xFAF6CDB3},
        {"The quick brown fox jumps over the lazy dog", 43, 0x9747B28C, 0x2FA826CD},
        {"The quick brown fox jumps over the lazy dog", 43, 0, 0x2E4FF723},
    };
    for (const Case& c : cases)
        EXPECT_EQ(murmurhash(c.text, c.length, c.seed), c.hash) << '"' << c.text << "\" seed " << c.seed;
}

TEST(CHashMap, KeyHashesPerKeyType)
{
    EXPECT_EQ(CHashMapCalculateHash(0), 0x1u);
    EXPECT_EQ(CHashMapCalculateHash(1), 0x9E3779B2u);
    EXPECT_EQ(CHashMapCalculateHash(-1), 0x61C88650u);
    EXPECT_EQ(CHashMapCalculateHash(0ull), 0x1u);
    EXPECT_EQ(CHashMapCalculateHash(1ull), 0x9E3779BAu);
    EXPECT_EQ(CHashMapCalculateHash((7ull << 32) | 5), 0x921EC6F3u);
    EXPECT_EQ(CHashMapCalculateHash(~0ull), 0x61C88647u);
    EXPECT_EQ(CHashMapCalculateHash(uint64_t(1)), 0x9E3779BAu);
    EXPECT_EQ(CHashMapCalculateHash(reinterpret_cast<const QXObjectBase*>(0x7F12345678C0)), 0xFDB97536u);
    EXPECT_EQ(CHashMapCalculateHash(reinterpret_cast<void (*)(int)>(0x55AABBCCDD00)), 0xAABBCCDEu);
    EXPECT_EQ(CHashMapCalculateHash(reinterpret_cast<unsigned char*>(0x7F12345678C3)), 0x345678C4u);
    // Texts: MurmurHash3 with seed 0 and nothing added.
    EXPECT_EQ(CHashMapCalculateHash("The quick brown fox jumps over the lazy dog"), 0x2E4FF723u);
    EXPECT_EQ(CHashMapCalculateHash(""), 0u);
}

TEST(CHashMap, InitialSizeAndGrowLimit)
{
    CHashMap<int, int, 0> one;
    CHashMap<int, int, 2> four;
    CHashMap<int, int, 3> eight;
    CHashMap<int, int, 4> sixteen;
    CHashMap<int, int, 5> thirtyTwo;
    CHashMap<int, int, 6> sixtyFour;
    CHashMap<int, int, 7> oneTwentyEight;
    const int32_t sizes[][2] = {{one.m_curSize, one.m_growThreshold},
                                {four.m_curSize, four.m_growThreshold},
                                {eight.m_curSize, eight.m_growThreshold},
                                {sixteen.m_curSize, sixteen.m_growThreshold},
                                {thirtyTwo.m_curSize, thirtyTwo.m_growThreshold},
                                {sixtyFour.m_curSize, sixtyFour.m_growThreshold},
                                {oneTwentyEight.m_curSize, oneTwentyEight.m_growThreshold}};
    const int32_t expected[][2] = {{1, 0}, {4, 2}, {8, 4}, {16, 9}, {32, 19}, {64, 38}, {128, 76}};
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(sizes[i][0], expected[i][0]);
        EXPECT_EQ(sizes[i][1], expected[i][1]) << expected[i][0] << " buckets";
    }
    EXPECT_EQ(eight.m_curMask, 7);
    EXPECT_EQ(eight.m_numUsed, 0);
}

TEST(CHashMap, SixthInsertGrowsEightBuckets)
{
    IntMap map;
    for (int key = 0; key < 5; ++key)
    {
        map.Insert(key, key * 10);
        EXPECT_EQ(map.m_curSize, 8) << "after " << key + 1 << " inserts";
    }
    map.Insert(5, 50);
    EXPECT_EQ(map.m_curSize, 16);
    EXPECT_EQ(map.m_curMask, 15);
    EXPECT_EQ(map.m_growThreshold, 9);
    EXPECT_EQ(map.m_numUsed, 6);
    for (int key = 0; key < 6; ++key)
    {
        ASSERT_NE(map.Find(key), nullptr) << key;
        EXPECT_EQ(*map.Find(key), key * 10);
    }
    // 16 buckets hold 10 entries; the 11th insert grows again.
    for (int key = 6; key < 10; ++key)
        map.Insert(key, key);
    EXPECT_EQ(map.m_curSize, 16);
    map.Insert(10, 10);
    EXPECT_EQ(map.m_curSize, 32);
    ExpectRobinHoodOrder(map);
}

// A growth the heap refuses ends the game (here the hook throws) with the map as it was: every
// entry still found in its own buckets, and growth goes on once the heap gives the block. A map
// whose bucket count cannot double again ends the game before the count overflows.
TEST(CHashMap, ARefusedGrowthLeavesTheMapWhole)
{
    struct GameEnded
    {
    };
    ScopedOverride<MemoryHooks> hooks(g_MemoryHooks);
    g_MemoryHooks.allocFailed = nullptr;
    g_MemoryHooks.outOfMemory = [](const char*, bool) { throw GameEnded{}; };
    IntMap map;
    int key = 0;
    while (map.m_numUsed <= map.m_growThreshold || map.m_curSize < 512)
    {
        map.Insert(key, key * 3);
        ++key;
    }
    const int32_t size = map.m_curSize, mask = map.m_curMask, used = map.m_numUsed;
    IntMap::Element* const elements = map.m_elements;
    {
        ScopedOverride<uint64_t> limit(g_MemoryBlockLimit, uint64_t(size) * sizeof(IntMap::Element));
        EXPECT_THROW(map.Insert(key, key * 3), GameEnded);
    }
    EXPECT_EQ(map.m_curSize, size);
    EXPECT_EQ(map.m_curMask, mask);
    EXPECT_EQ(map.m_numUsed, used);
    EXPECT_EQ(map.m_elements, elements);
    for (int k = 0; k < key; ++k)
    {
        ASSERT_NE(map.Find(k), nullptr) << k;
        EXPECT_EQ(*map.Find(k), k * 3);
    }
    ExpectRobinHoodOrder(map);

    map.Insert(key, key * 3);
    EXPECT_EQ(map.m_curSize, size * 2);
    ASSERT_NE(map.Find(key), nullptr);
    ExpectRobinHoodOrder(map);

    // The count a doubling would overflow: refused before any block is asked for.
    const int32_t real = map.m_curSize;
    map.m_curSize = int32_t(1) << 30;
    EXPECT_THROW(map.Grow(), GameEnded);
    EXPECT_EQ(map.m_curSize, int32_t(1) << 30);
    map.m_curSize = real;
}

TEST(CHashMap, InsertOfPresentKeyReplacesValue)
{
    IntMap map;
    map.Insert(42, 1);
    map.Insert(7, 2);
    map.Insert(42, 3);
    EXPECT_EQ(map.m_numUsed, 2);
    EXPECT_EQ(*map.Find(42), 3);
    EXPECT_EQ(*map.Find(7), 2);
    EXPECT_EQ(map.Find(8), nullptr);
}

// Int key 1903481007 (and its bit-31 twin) has a masked hash of 0, which would read as an empty
// bucket: the entry would be invisible to lookups and iteration.
TEST(CHashMap, KeyWithMaskedHashZeroIsStoredBesideKeyZero)
{
    ASSERT_EQ(CHashMapCalculateHash(1903481007) & 0x7FFFFFFFu, 0u);
    ASSERT_EQ(CHashMapCalculateHash(-244002641) & 0x7FFFFFFFu, 0u);
    EXPECT_EQ(IntMap::StoredHash(1903481007), 0x7FFFFFFF);
    EXPECT_EQ(IntMap::StoredHash(0), 1);

    IntMap map;
    map.Insert(0, 100);
    map.Insert(1903481007, 200);
    EXPECT_EQ(map.m_numUsed, 2);
    ASSERT_NE(map.Find(0), nullptr);
    ASSERT_NE(map.Find(1903481007), nullptr);
    EXPECT_EQ(*map.Find(0), 100);
    EXPECT_EQ(*map.Find(1903481007), 200);

    int seen = 0;
    map.ForEach(
        [&](int key, int value)
        {
            EXPECT_EQ(value, key == 0 ? 100 : 200);
            ++seen;
        });
    EXPECT_EQ(seen, 2);

    // The twin shares the stored hash: Insert keeps it apart, FindCheckKey tells them apart.
    map.Insert(-244002641, 300);
    EXPECT_EQ(map.m_numUsed, 3);
    EXPECT_EQ(*map.FindCheckKey(-244002641), 300);
    EXPECT_EQ(*map.FindCheckKey(1903481007), 200);
    map.Delete(0);
    EXPECT_EQ(map.Find(0), nullptr);
    EXPECT_EQ(*map.FindCheckKey(1903481007), 200);
    map.DeleteCheckKey(1903481007);
    EXPECT_EQ(map.m_numUsed, 1);
    EXPECT_EQ(*map.Find(1903481007), 300); // hash-only: the twin answers
    ExpectRobinHoodOrder(map);
}

// Int and pointer lookups compare the stored hash only, so keys that differ only in bit 31 are
// one key to Find and Delete, while Insert compares keys and keeps both.
TEST(CHashMap, IntKeysDifferingInBit31)
{
    const int a = 12345;
    const int b = int(uint32_t(a) ^ 0x80000000u);
    ASSERT_EQ(IntMap::StoredHash(a), IntMap::StoredHash(b));

    IntMap map;
    map.Insert(a, 1);
    map.Insert(b, 2);
    EXPECT_EQ(map.m_numUsed, 2);
    EXPECT_EQ(*map.Find(b), 1);
    EXPECT_EQ(*map.FindCheckKey(b), 2);
    map.Delete(b); // removes the first entry of that hash: a's
    EXPECT_EQ(map.m_numUsed, 1);
    EXPECT_EQ(*map.Find(a), 2);
    map.DeleteCheckKey(a); // a is gone; b stays
    EXPECT_EQ(map.m_numUsed, 1);
    map.DeleteCheckKey(b);
    EXPECT_EQ(map.m_numUsed, 0);
}

// Entries X, Y (home 6), Z (home 7), W (home 0) form a cluster that wraps round the end of the
// array; V sits in its home bucket 2. Deleting X moves Y, Z and W back one bucket and stops at V.
TEST(CHashMap, DeleteShiftsClusterBackToFirstHomeEntry)
{
    const int x = KeyWithHome(7, 6, 0), y = KeyWithHome(7, 6, 1);
    const int z = KeyWithHome(7, 7), w = KeyWithHome(7, 0), v = KeyWithHome(7, 2);
    IntMap map;
    for (int key : {x, y, z, w, v})
        map.Insert(key, key);
    ASSERT_EQ(map.m_curSize, 8);
    const int before[8][2] = {{0, z}, {1, w}, {2, v}, {6, x}, {7, y}};
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(map.m_elements[before[i][0]].k, before[i][1]) << "bucket " << before[i][0];

    map.Delete(x);
    EXPECT_EQ(map.m_numUsed, 4);
    const int after[][2] = {{6, y}, {7, z}, {0, w}, {2, v}};
    for (const auto& row : after)
        EXPECT_EQ(map.m_elements[row[0]].k, row[1]) << "bucket " << row[0];
    EXPECT_EQ(map.m_elements[1].hash, 0);
    EXPECT_EQ(map.Find(x), nullptr);
    for (int key : {y, z, w, v})
        EXPECT_NE(map.Find(key), nullptr) << key;
    ExpectRobinHoodOrder(map);

    // Deleting an absent key changes nothing.
    map.Delete(x);
    EXPECT_EQ(map.m_numUsed, 4);
}

TEST(CHashMap, ShrinkPicksBucketCountFromUsedCount)
{
    struct Case
    {
        int entries;
        int32_t buckets;
    };
    const Case cases[] = {{0, 8}, {1, 8}, {4, 8}, {5, 8}, {10, 16}, {20, 64}, {100, 256}};
    for (const Case& c : cases)
    {
        CHashMap<int, int, 10> map;
        for (int key = 0; key < c.entries; ++key)
            map.Insert(key * 7, key);
        map.Shrink();
        EXPECT_EQ(map.m_curSize, c.buckets) << c.entries << " entries";
        EXPECT_EQ(map.m_curMask, c.buckets - 1);
        EXPECT_EQ(map.m_numUsed, c.entries);
        for (int key = 0; key < c.entries; ++key)
            ASSERT_NE(map.Find(key * 7), nullptr);
        ExpectRobinHoodOrder(map);
    }

    // 20 entries want 64 buckets: a map of 32 is left as it is.
    CHashMap<int, int, 5> small;
    for (int key = 0; key < 20; ++key)
        small.Insert(key, key);
    ASSERT_EQ(small.m_curSize, 32);
    CHashMap<int, int, 5>::Element* elements = small.m_elements;
    small.Shrink();
    EXPECT_EQ(small.m_curSize, 32);
    EXPECT_EQ(small.m_elements, elements);
}

// The two names below were found by a search over "name_<n>": their MurmurHash3 values agree in
// the low 31 bits (0x5A0FF211).
TEST(CHashMap, TextKeysWithEqualHashesStayApart)
{
    const char* first = "name_24149";
    const char* second = "name_60718";
    ASSERT_EQ(TextMap::StoredHash(first), TextMap::StoredHash(second));
    ASSERT_EQ(TextMap::StoredHash(first), 0x5A0FF211);

    TextMap map;
    map.Insert(first, 1);
    EXPECT_EQ(map.Find(second), nullptr);
    map.Insert(second, 2);
    EXPECT_EQ(map.m_numUsed, 2);
    EXPECT_EQ(*map.Find(first), 1);
    EXPECT_EQ(*map.Find(second), 2);

    map.Delete(second);
    EXPECT_EQ(map.m_numUsed, 1);
    EXPECT_EQ(map.Find(second), nullptr);
    EXPECT_EQ(*map.Find(first), 1);
    map.Delete(second); // absent: the entry of the same hash stays
    EXPECT_EQ(map.m_numUsed, 1);
    ExpectRobinHoodOrder(map);
}

TEST(CHashMap, TextKeysCompareByBytes)
{
    std::string copy = "player";
    TextMap map;
    map.Insert("player", 1);
    ASSERT_NE(map.Find(copy.c_str()), nullptr);
    EXPECT_EQ(*map.Find(copy.c_str()), 1);
    map.Insert(copy.c_str(), 2); // same text at another address: replaces
    EXPECT_EQ(map.m_numUsed, 1);
    EXPECT_EQ(*map.FindCheckKey("player"), 2);
    EXPECT_EQ(map.Find("Player"), nullptr);
    map.DeleteCheckKey("player");
    EXPECT_EQ(map.m_numUsed, 0);
}

// Random inserts and deletes against a reference map; every step keeps Robin Hood order.
TEST(CHashMap, MatchesReferenceMapUnderRandomUse)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> keys(-300, 300);
    CHashMap<int, int, 0> map;
    std::unordered_map<int, int> reference;
    for (int step = 0; step < 20000; ++step)
    {
        int key = keys(random);
        if (random() % 3 == 0)
        {
            map.Delete(key);
            reference.erase(key);
        }
        else
        {
            map.Insert(key, step);
            reference[key] = step;
        }
        ASSERT_EQ(map.m_numUsed, int32_t(reference.size())) << "step " << step;
        if (step % 500 == 0)
        {
            ExpectRobinHoodOrder(map);
            map.Shrink();
            ExpectRobinHoodOrder(map);
        }
    }
    for (int key = -300; key <= 300; ++key)
    {
        auto it = reference.find(key);
        int* value = map.Find(key);
        if (it == reference.end())
            EXPECT_EQ(value, nullptr) << key;
        else
        {
            ASSERT_NE(value, nullptr) << key;
            EXPECT_EQ(*value, it->second);
        }
    }
}
