#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "Platform/Hash.h"

namespace
{
// Records the key of every destroyed object, in order.
struct Tracked
{
    explicit Tracked(int key, std::vector<int>* log) : key(key), log(log) {}
    ~Tracked() { log->push_back(key); }
    int key;
    std::vector<int>* log;
};
} // namespace

TEST(Hash, DuplicateKeyIsFoundOnlyAfterTheFirstIsDeleted)
{
    std::vector<int> destroyed;
    Tracked first(5, &destroyed), second(5, &destroyed);
    {
        Hash<Tracked> table(4);
        table.Insert(5, &first);
        table.Insert(5, &second);
        EXPECT_EQ(table.m_Count, 2);
        EXPECT_EQ(table.Find(5), &first);
        EXPECT_TRUE(table.Delete(5, eDelete_Keep));
        EXPECT_EQ(table.Find(5), &second);
        EXPECT_TRUE(table.Delete(5, eDelete_Keep));
        EXPECT_EQ(table.Find(5), nullptr);
        EXPECT_FALSE(table.Delete(5, eDelete_Keep));
        EXPECT_EQ(table.m_Count, 0);
    }
    EXPECT_TRUE(destroyed.empty());
}

TEST(Hash, DeleteOfAbsentKeyLeavesCount)
{
    std::vector<int> destroyed;
    Hash<Tracked> table(8);
    table.Insert(3, new Tracked(3, &destroyed));
    EXPECT_FALSE(table.Delete(11, eDelete_Delete)); // same bucket, other key
    EXPECT_FALSE(table.Delete(4, eDelete_Delete));
    EXPECT_EQ(table.m_Count, 1);
    EXPECT_TRUE(destroyed.empty());
}

// Each delete kind disposes of the value its own way; the address sanitizer checks that every
// block is released by the routine that matches its allocation.
TEST(Hash, DeleteKindsDisposeOfTheValue)
{
    std::vector<int> destroyed;
    Hash<Tracked> table(2);
    Tracked kept(0, &destroyed);
    table.Insert(0, &kept);
    table.Insert(1, new Tracked(1, &destroyed));
    void* raw = MemoryManager::Alloc(sizeof(Tracked), __FILE__, __LINE__, true);
    table.Insert(2, static_cast<Tracked*>(raw));
    void* storage = MemoryManager::Alloc(sizeof(Tracked), __FILE__, __LINE__);
    table.Insert(3, new (storage) Tracked(3, &destroyed));

    EXPECT_TRUE(table.Delete(0, eDelete_Keep));
    EXPECT_TRUE(table.Delete(1, eDelete_Delete));
    EXPECT_TRUE(table.Delete(2, eDelete_Free));
    EXPECT_TRUE(table.Delete(3, eDelete_DestructFree));
    EXPECT_EQ(destroyed, (std::vector<int>{1, 3}));
    EXPECT_EQ(table.m_Count, 0);
}

// Unlinking from the front, middle and end of a bucket's list keeps it walkable; destruction
// deletes the remaining values bucket by bucket from the last, each bucket in insertion order.
TEST(Hash, UnlinkAndDestructionOrder)
{
    std::vector<int> destroyed;
    {
        Hash<Tracked> table(4);
        for (int key : {1, 5, 9, 13, 2, 0, 4, 3})
            table.Insert(key, new Tracked(key, &destroyed));
        EXPECT_TRUE(table.Delete(5, eDelete_Delete));  // middle
        EXPECT_TRUE(table.Delete(13, eDelete_Delete)); // last
        EXPECT_TRUE(table.Delete(0, eDelete_Delete));  // first
        EXPECT_EQ(destroyed, (std::vector<int>{5, 13, 0}));
        destroyed.clear();
        table.Insert(17, new Tracked(17, &destroyed));
        EXPECT_EQ(table.Find(9)->key, 9);
        EXPECT_EQ(table.Find(4)->key, 4);
        EXPECT_EQ(table.m_Count, 6);
    }
    EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1, 9, 17, 4}));
}
