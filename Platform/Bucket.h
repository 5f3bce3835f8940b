#pragma once
// Fixed-size block allocator: carves large pages from the system allocator into blocks of one
// size and keeps freed blocks on a last-in first-out list. The engine heap's size classes are
// registered buckets (their pages are entered in the heap's global page list, which finds the
// owner of a freed block); other pools of the runtime use unregistered buckets that find their
// own pages. A bucket does not lock: its owner serialises every call.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(QX_ASAN)
#include <sanitizer/asan_interface.h>
#endif

// Enters a page {first byte, last byte} in the heap's sorted page list; false when the list
// cannot grow. Called by registered buckets under the heap mutex.
bool addPageToGlobalPageList(void* pageStart, void* pageLastByte);

// Free blocks counted by the last Check; set when a Check found a corrupt free list; the block
// size whose free list the heap's bucketCheck is walking.
extern int checkCounter;
extern bool printCheckFail;
extern uint32_t checkSize;

// Free and never-used blocks are poisoned under the address sanitizer, so a use after free
// inside a page is reported; a block is unpoisoned when it is handed out.
inline void Bucket_Poison(void* at, size_t bytes)
{
#if defined(QX_ASAN)
    ASAN_POISON_MEMORY_REGION(at, bytes);
#else
    (void)at;
    (void)bytes;
#endif
}

inline void Bucket_Unpoison(void* at, size_t bytes)
{
#if defined(QX_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#else
    (void)at;
    (void)bytes;
#endif
}

// The next-block link that a free block holds in its first 8 bytes.
inline uint8_t* Bucket_ReadLink(const uint8_t* freeBlock)
{
    uint8_t* next;
    Bucket_Unpoison(const_cast<uint8_t*>(freeBlock), sizeof next);
    std::memcpy(&next, freeBlock, sizeof next);
    Bucket_Poison(const_cast<uint8_t*>(freeBlock), sizeof next);
    return next;
}

// Page header: bytes 0-7 the page made before it, bytes 8-15 the owning bucket.
constexpr size_t kBucketPageHeader = 16;

class CBucketBase
{
public:
    uint8_t* m_pPages = nullptr;    // newest page; each page links to the one made before it
    uint8_t* m_pFreeList = nullptr; // first free block
    int32_t m_usedCount = 0;        // blocks handed out and not yet freed
    int32_t m_freeCount = 0;        // blocks on the free list

    constexpr CBucketBase() = default;
    // Forgets every page and block (pages are not returned to the system).
    virtual void Init() = 0;
    // Walks the free list; aborts when a free block lies outside the bucket's pages. Gives the
    // number of free blocks.
    virtual int Check() = 0;
    // The block size in bytes.
    virtual uint32_t GetSize() const = 0;
    // Puts a block back on the free list; false when the block is not the bucket's.
    virtual bool Free(void* block) = 0;
};

template <uint32_t BlockSize, uint32_t PoolBytes, bool Registered> class CBucket final : public CBucketBase
{
    static_assert(BlockSize >= 8 && (BlockSize & (BlockSize - 1)) == 0, "block size: power of two, >= 8");
    static_assert(PoolBytes % BlockSize == 0 && PoolBytes / BlockSize >= 2, "pool: at least two blocks");

public:
    // The last block-sized slot of the pool stays unused.
    static constexpr uint32_t kBlocksPerPage = PoolBytes / BlockSize - 1;
    static constexpr size_t kPageBytes = size_t(PoolBytes) + BlockSize + kBucketPageHeader;

    constexpr CBucket() = default;

    // The first multiple of the block size strictly after the page header.
    static uint8_t* FirstBlock(uint8_t* page)
    {
        uintptr_t at =
            (reinterpret_cast<uintptr_t>(page) + kBucketPageHeader + BlockSize) & ~uintptr_t(BlockSize - 1);
        return reinterpret_cast<uint8_t*>(at);
    }
    static uint8_t* NextPage(const uint8_t* page)
    {
        uint8_t* next;
        std::memcpy(&next, page, sizeof next);
        return next;
    }

    void Init() override
    {
        m_pPages = nullptr;
        m_pFreeList = nullptr;
        m_usedCount = 0;
        m_freeCount = 0;
    }

    uint32_t GetSize() const override { return BlockSize; }

    // Makes one page and puts its blocks on the free list so that they are handed out from the
    // highest address down. False when the system has no memory or the page list cannot grow.
    bool AddPage()
    {
        uint8_t* page = static_cast<uint8_t*>(std::malloc(kPageBytes));
        if (!page) return false;
        std::memset(page + kBucketPageHeader, 0x78, kPageBytes - kBucketPageHeader);
        if (Registered && !addPageToGlobalPageList(page, page + kPageBytes - 1))
        {
            std::free(page);
            return false;
        }
        CBucketBase* owner = this;
        std::memcpy(page, &m_pPages, sizeof m_pPages);
        std::memcpy(page + 8, &owner, sizeof owner);
        m_pPages = page;

        uint8_t* block = FirstBlock(page);
        uint8_t* below = m_pFreeList;
        for (uint32_t i = 0; i < kBlocksPerPage; ++i, block += BlockSize)
        {
            std::memcpy(block, &below, sizeof below);
            below = block;
        }
        m_pFreeList = below;
        m_freeCount += int32_t(kBlocksPerPage);
        Bucket_Poison(page + kBucketPageHeader, kPageBytes - kBucketPageHeader);
        return true;
    }

    // Takes the most recently freed block (making a page when none is free); the whole block is
    // zeroed when `clear`. Null when no page can be made.
    void* Alloc(bool clear)
    {
        if (!m_pFreeList && !AddPage()) return nullptr;
        uint8_t* block = m_pFreeList;
        Bucket_Unpoison(block, BlockSize);
        std::memcpy(&m_pFreeList, block, sizeof m_pFreeList);
        ++m_usedCount;
        --m_freeCount;
        if (clear) std::memset(block, 0, BlockSize);
        return block;
    }

    // True when the block lies in the block area of one of this bucket's pages.
    bool OwnsBlock(const void* block) const
    {
        const uint8_t* at = static_cast<const uint8_t*>(block);
        for (uint8_t* page = m_pPages; page; page = NextPage(page))
        {
            const uint8_t* first = FirstBlock(page);
            if (at >= first && at < first + size_t(kBlocksPerPage) * BlockSize) return true;
        }
        return false;
    }

    // A registered bucket trusts the heap to have found the owning page; an unregistered one
    // checks its own pages first.
    bool Free(void* block) override
    {
        if (!Registered && !OwnsBlock(block)) return false;
        std::memcpy(block, &m_pFreeList, sizeof m_pFreeList);
        m_pFreeList = static_cast<uint8_t*>(block);
        --m_usedCount;
        ++m_freeCount;
        Bucket_Poison(block, BlockSize);
        return true;
    }

    int Check() override
    {
        checkCounter = 0;
        for (const uint8_t* block = m_pFreeList; block; block = Bucket_ReadLink(block))
        {
            // More blocks than the free count means the list loops back on itself.
            if (!OwnsBlock(block) || checkCounter >= m_freeCount)
            {
                printCheckFail = true;
                std::abort();
            }
            ++checkCounter;
        }
        return checkCounter;
    }
};
