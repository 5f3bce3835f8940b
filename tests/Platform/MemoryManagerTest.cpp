#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/QXAlloc.h"
#include "Platform/MemoryLimit.h"
#include "Platform/MemoryLog.h"
#include "Platform/MemoryManager.h"
#include "support/LeakOnPurpose.h"
#include "support/ScopedOverride.h"

#if defined(QX_ASAN)
#include <sanitizer/asan_interface.h>
// The sanitizer runtime's view of its allocations (GCC ships no header that declares them):
// whether p starts a live allocation, and that allocation's size.
extern "C" int __sanitizer_get_ownership(const volatile void* p);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace
{
struct RecordingConsole final : tagIConsole
{
    std::vector<std::string> lines;
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char* format, ...) override
    {
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        lines.emplace_back(text);
    }
};

struct StderrConsole final : tagIConsole
{
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
    }
};

struct HandlerCall
{
    std::string text;
    bool fatal;
};
std::vector<HandlerCall> g_handlerCalls;
void RecordingHandler(const char* text, bool fatal)
{
    g_handlerCalls.push_back({text, fatal});
}

// The end of the game a refusal brings, thrown by the fixture's hook so a case watches it.
struct GameEnded
{
    std::string text;
};
void ThrowGameEnded(const char* text, bool)
{
    throw GameEnded{text};
}

// The message of the end a call brought, or "" when it returned.
template <typename Call> std::string EndOf(Call call)
{
    try
    {
        call();
    }
    catch (const GameEnded& ended)
    {
        return ended.text;
    }
    return "";
}

uint32_t Word(const void* at)
{
    uint32_t w;
    std::memcpy(&w, at, 4);
    return w;
}

// Where every block is its own system allocation (the sanitizer builds), Alloc never reaches the
// size classes: the cases of the classes themselves take their blocks from the bucket level then.
// Free returns a bucket block in either build.
constexpr bool kVisible = kHeapBlocksVisibleToSanitizer;
void* ClassAlloc(uint64_t size, bool clear = false)
{
    if (kVisible) return bucketAlloc(size, clear);
    return MemoryManager::Alloc(size, __FILE__, __LINE__, clear);
}

template <typename Bucket> int CountPages(const Bucket& bucket)
{
    int pages = 0;
    for (uint8_t* page = bucket.m_pPages; page; page = Bucket::NextPage(page))
        ++pages;
    return pages;
}

// Takes every free block of a class, so that the next allocation opens a fresh page.
template <typename Bucket> std::vector<void*> Drain(Bucket& bucket, uint64_t size)
{
    std::vector<void*> taken;
    while (bucket.m_freeCount > 0)
        taken.push_back(ClassAlloc(size));
    return taken;
}

void FreeAll(std::vector<void*>& blocks)
{
    for (void* b : blocks)
        MemoryManager::Free(b);
    blocks.clear();
}

class Heap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MemoryManager::Init();
        g_handlerCalls.clear();
        g_MemoryHooks.outOfMemory = ThrowGameEnded;
    }

    RecordingConsole m_console;
    ScopedOverride<tagIConsole*> m_consoleOverride{rel_csol, &m_console};
    ScopedOverride<MemoryHooks> m_hooks{g_MemoryHooks};
};

TEST_F(Heap, SizeClasses)
{
    struct Case
    {
        uint64_t size;
        uint32_t blockSize; // 0: tracked system block
    };
    const Case cases[] = {{1, 8},     {8, 8},   {9, 16},    {16, 16},       {17, 32},
                          {33, 64},   {64, 64}, {65, 128},  {129, 256},     {257, 512},
                          {512, 512}, {513, 0}, {16383, 0}, {16384, 16384}, {16385, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        uint8_t* p = static_cast<uint8_t*>(MemoryManager::Alloc(c.size, __FILE__, __LINE__));
        ASSERT_NE(p, nullptr);
        if (kVisible)
        {
            // Every size is a tracked block that is exactly one system allocation, starting at p.
            EXPECT_EQ(bucketSize(p), 0u);
            EXPECT_TRUE(MemoryManager::IsAllocated(p));
            EXPECT_EQ(MemoryManager::GetSize(p), c.size);
#if defined(QX_ASAN)
            EXPECT_EQ(__sanitizer_get_allocated_size(p), c.size);
#endif
            MemoryManager::Free(p);
            continue;
        }
        EXPECT_EQ(bucketSize(p), c.blockSize);
        if (c.blockSize)
        {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.blockSize, 0u);
            EXPECT_FALSE(MemoryManager::IsAllocated(p));
            EXPECT_EQ(MemoryManager::GetSize(p), 0u);
        }
        else
        {
            EXPECT_TRUE(MemoryManager::IsAllocated(p));
            EXPECT_EQ(MemoryManager::GetSize(p), c.size);
            EXPECT_EQ(Word(p - 32 + 8), c.size);
            EXPECT_EQ(Word(p - 32 + 12), 0xDEADC0DEu);
            EXPECT_EQ(Word(p - 32 + 16), 0xBAADB00Bu);
        }
        MemoryManager::Free(p);
    }
    EXPECT_EQ(MemoryManager::Alloc(0, __FILE__, __LINE__), nullptr);
}

TEST_F(Heap, The16384thEightByteBlockOpensAPage)
{
    std::vector<void*> blocks = Drain(_8byte, 8);
    const int pages = CountPages(_8byte);

    uint8_t* top = static_cast<uint8_t*>(ClassAlloc(8));
    ASSERT_EQ(CountPages(_8byte), pages + 1);
    uint8_t* page = _8byte.m_pPages;
    EXPECT_EQ(top, CBucket8::FirstBlock(page) + 16382 * 8)
        << "a fresh page hands out its highest block first";
    CBucketBase* owner;
    std::memcpy(&owner, page + 8, sizeof owner);
    EXPECT_EQ(owner, &_8byte);
    blocks.push_back(top);

    for (int i = 2; i <= 16383; ++i)
        blocks.push_back(ClassAlloc(8));
    EXPECT_EQ(CountPages(_8byte), pages + 1) << "16383 blocks fit one page";
    EXPECT_EQ(blocks.back(), CBucket8::FirstBlock(page));
    EXPECT_EQ(_8byte.m_freeCount, 0);

    blocks.push_back(ClassAlloc(8));
    EXPECT_EQ(CountPages(_8byte), pages + 2) << "the 16384th block needs a second page";
    EXPECT_EQ(bucketCheck("test"), _8byte.m_freeCount + _16byte.m_freeCount + _32byte.m_freeCount +
                                       _64byte.m_freeCount + _128byte.m_freeCount + _256byte.m_freeCount +
                                       _512byte.m_freeCount + _16Kbyte.m_freeCount);
    FreeAll(blocks);
}

TEST_F(Heap, TopDownHandOutAndLastFreedFirstReused)
{
    std::vector<void*> drained = Drain(_64byte, 64);
    uint8_t* a = static_cast<uint8_t*>(ClassAlloc(64));
    uint8_t* b = static_cast<uint8_t*>(ClassAlloc(40));
    EXPECT_EQ(a, CBucket64::FirstBlock(_64byte.m_pPages) + 8190 * 64);
    EXPECT_EQ(b, a - 64);
    // A new page is filled with 0x78; the first 8 bytes of a block held its free-list link.
    for (int i = 8; i < 64; ++i)
        ASSERT_EQ(a[i], 0x78) << i;

    MemoryManager::Free(a);
    EXPECT_EQ(ClassAlloc(64), a);
    MemoryManager::Free(b);
    MemoryManager::Free(a);
    EXPECT_EQ(ClassAlloc(64), a);
    EXPECT_EQ(ClassAlloc(64), b);

    // Clearing zeroes the whole block, not just the requested bytes.
    MemoryManager::Free(a);
    std::memset(b, 0x55, 64);
    MemoryManager::Free(b);
    uint8_t* cleared = static_cast<uint8_t*>(ClassAlloc(33, true));
    ASSERT_EQ(cleared, b);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(cleared[i], 0) << i;
    MemoryManager::Free(cleared);
    FreeAll(drained);
}

TEST_F(Heap, PageListStaysSortedAsItGrows)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 15 * 24; ++i)
        blocks.push_back(ClassAlloc(16384));
    EXPECT_GE(CountPages(_16Kbyte), 24);
    EXPECT_GT(pagedata_size, g_bucketNumPages);
    for (int i = 1; i < g_bucketNumPages; ++i)
        ASSERT_LT(g_pages[i - 1].lastByte, g_pages[i].start);
    for (void* b : blocks)
        ASSERT_EQ(globalPageListFindAddr(b), &_16Kbyte);
    FreeAll(blocks);
    EXPECT_EQ(_16Kbyte.m_usedCount, 0);
}

TEST_F(Heap, ReAllocKeepsBlocksThatAreBigEnough)
{
    void* bucket = MemoryManager::Alloc(64, __FILE__, __LINE__);
    void* tracked = MemoryManager::Alloc(1000, __FILE__, __LINE__);
    struct Case
    {
        void* block;
        uint64_t size;
    };
    const Case cases[] = {{bucket, 40},   {bucket, 64},    {bucket, 0},
                          {tracked, 600}, {tracked, 1000}, {tracked, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MemoryManager::ReAlloc(c.block, c.size, __FILE__, __LINE__), c.block) << c.size;
    EXPECT_EQ(MemoryManager::GetSize(tracked), 1000u);
    MemoryManager::Free(bucket);
    MemoryManager::Free(tracked);

    EXPECT_EQ(MemoryManager::ReAlloc(nullptr, 0, __FILE__, __LINE__), nullptr);
    uint8_t* fresh = static_cast<uint8_t*>(MemoryManager::ReAlloc(nullptr, 24, __FILE__, __LINE__));
    // A size-class block is cleared whole; a tracked block has just the bytes asked for.
    const int cleared = kVisible ? 24 : 32;
    for (int i = 0; i < cleared; ++i)
        ASSERT_EQ(fresh[i], 0);
    MemoryManager::Free(fresh);
}

TEST_F(Heap, ReAllocGrowsIntoAZeroFilledBlock)
{
    uint8_t* small = static_cast<uint8_t*>(MemoryManager::Alloc(16, __FILE__, __LINE__));
    for (int i = 0; i < 16; ++i)
        small[i] = uint8_t(i + 1);
    uint8_t* grown = static_cast<uint8_t*>(MemoryManager::ReAlloc(small, 100, __FILE__, __LINE__));
    ASSERT_NE(grown, small);
    // A size-class block grows to its class; a tracked block to the size asked for.
    const uint32_t capacity = kVisible ? 100 : 128;
    EXPECT_EQ(kVisible ? MemoryManager::GetSize(grown) : bucketSize(grown), capacity);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(grown[i], i + 1);
    for (uint32_t i = 16; i < capacity; ++i)
        ASSERT_EQ(grown[i], 0) << i;
    if (kVisible)
        EXPECT_FALSE(MemoryManager::IsAllocated(small)) << "the old block was freed";
    else
    {
        EXPECT_EQ(MemoryManager::Alloc(16, __FILE__, __LINE__), small) << "the old block was freed";
        MemoryManager::Free(small);
    }

    // Tracked blocks besides `grown`, which is one of them where every block is tracked.
    const int32_t count = MemoryManager::m_StandardCount - (kVisible ? 1 : 0);
    uint8_t* big = static_cast<uint8_t*>(MemoryManager::ReAlloc(grown, 2000, __FILE__, __LINE__));
    EXPECT_TRUE(MemoryManager::IsAllocated(big));
    EXPECT_EQ(MemoryManager::GetSize(big), 2000u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(big[i], i + 1);
    for (int i = 16; i < 2000; ++i)
        ASSERT_EQ(big[i], 0) << i;
    EXPECT_EQ(MemoryManager::m_StandardCount, count + 1);
    char* text = reinterpret_cast<char*>(big);
    MemoryManager::SetLength(text, 3000, __FILE__, __LINE__);
    EXPECT_EQ(MemoryManager::GetSize(text), 3000u);
    EXPECT_EQ(text[0], 1);
    EXPECT_EQ(MemoryManager::m_StandardCount, count + 1);
    MemoryManager::Free(text);
    EXPECT_EQ(MemoryManager::m_StandardCount, count);
}

TEST_F(Heap, ReAllocComparesFullWidthSizes)
{
    // Requests whose low 32 bits fit the block: they are refused, never hand back the small block.
    g_MemoryHooks.allocFailed = RecordingHandler;
    uint8_t* small = static_cast<uint8_t*>(MemoryManager::Alloc(16, __FILE__, __LINE__));
    uint8_t* tracked = static_cast<uint8_t*>(MemoryManager::Alloc(1000, __FILE__, __LINE__));
    std::memset(small, 0xA5, 16);
    std::memset(tracked, 0x5A, 1000);

    EXPECT_NE(EndOf([&] { MemoryManager::ReAlloc(small, 0xFFFFFFFF00000008ull, __FILE__, __LINE__); }), "");
    EXPECT_NE(EndOf([&] { MemoryManager::ReAlloc(tracked, 0xFFFFFFFF000003E8ull, __FILE__, __LINE__); }), "");
    EXPECT_EQ(MemoryManager::TryReAlloc(small, 0xFFFFFFFF00000008ull, __FILE__, __LINE__), nullptr);
    ASSERT_EQ(g_handlerCalls.size(), 2u) << "the form that may give null reports nothing";
    EXPECT_EQ(g_handlerCalls[0].text,
              "Memory allocation failed: Attempting to allocate 18446744069414584328 bytes\n");
    EXPECT_TRUE(g_handlerCalls[0].fatal);
    EXPECT_EQ(g_handlerCalls[1].text,
              "Memory allocation failed: Attempting to allocate 18446744069414585320 bytes\n");

    // The old blocks stay valid and owned (the small one is tracked where every block is).
    EXPECT_EQ(kVisible ? MemoryManager::GetSize(small) : bucketSize(small), 16u);
    EXPECT_EQ(MemoryManager::GetSize(tracked), 1000u);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(small[i], 0xA5);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(tracked[i], 0x5A);
    MemoryManager::Free(small);
    MemoryManager::Free(tracked);
}

TEST_F(Heap, FailedAllocationsReportThroughTheHandler)
{
    const int64_t total = MemoryManager::m_Total;
    const int32_t count = MemoryManager::m_StandardCount;
    // Without a handler the refusal ends the game at once, with no report.
    EXPECT_EQ(EndOf([] { MemoryManager::Alloc(UINT64_MAX - 8, __FILE__, __LINE__); }),
              "Out of memory: a block of 18446744073709551607 bytes was refused; the game ends.\n");
    EXPECT_TRUE(m_console.lines.empty());

    // A handler that returns (errors suppressed) reports, then the game ends all the same.
    g_MemoryHooks.allocFailed = RecordingHandler;
    EXPECT_NE(EndOf([] { MemoryManager::Alloc(UINT64_MAX - 8, __FILE__, __LINE__); }), "")
        << "size + 32 overflows";
    EXPECT_NE(EndOf([] { MemoryManager::Alloc(uint64_t(PTRDIFF_MAX), __FILE__, __LINE__); }), "");
    EXPECT_NE(EndOf([] { MemoryManager::AllocAligned(UINT64_MAX - 2, 64, __FILE__, __LINE__); }), "");
    ASSERT_EQ(g_handlerCalls.size(), 3u);
    EXPECT_EQ(g_handlerCalls[0].text,
              "Memory allocation failed: Attempting to allocate 18446744073709551607 bytes\n");
    EXPECT_TRUE(g_handlerCalls[0].fatal);
    EXPECT_EQ(g_handlerCalls[2].text,
              "Memory allocation failed: Attempting to allocate 18446744073709551613 bytes\n");
    // Each failure first dumps the heap report.
    ASSERT_EQ(m_console.lines.size(), 3u);
    EXPECT_EQ(m_console.lines[0].rfind("Total memory used = ", 0), 0u);
    EXPECT_EQ(MemoryManager::m_Total, total);
    EXPECT_EQ(MemoryManager::m_StandardCount, count);

    // The forms that may give null do, and report nothing; a caller's own refusal reports and
    // returns.
    EXPECT_EQ(MemoryManager::_Alloc(UINT64_MAX - 8, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(MemoryManager::TryReAlloc(nullptr, UINT64_MAX - 8, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(g_handlerCalls.size(), 3u);
    MemoryManager::ReportFailure(77);
    ASSERT_EQ(g_handlerCalls.size(), 4u);
    EXPECT_EQ(g_handlerCalls[3].text, "Memory allocation failed: Attempting to allocate 77 bytes\n");
}

TEST_F(Heap, RefusalsUnderTheBlockLimitNeverGiveNull)
{
    // Each form that gives a block, refused by the limit the tests and fuzzing set: the caller
    // never sees null, and a block being grown stays as it was.
    ScopedOverride<uint64_t> limit(g_MemoryBlockLimit, 4096);
    uint8_t* held = static_cast<uint8_t*>(MemoryManager::Alloc(600, __FILE__, __LINE__));
    std::memset(held, 7, 600);
    const struct
    {
        const char* form;
        void (*call)(void* held);
    } forms[] = {
        {"Alloc", [](void*) { MemoryManager::Alloc(8192, __FILE__, __LINE__); }},
        {"Alloc cleared", [](void*) { MemoryManager::Alloc(8192, __FILE__, __LINE__, true); }},
        {"AllocAligned", [](void*) { MemoryManager::AllocAligned(8192, 64, __FILE__, __LINE__); }},
        {"ReAlloc", [](void* block) { MemoryManager::ReAlloc(block, 8192, __FILE__, __LINE__); }},
        {"ReAlloc of null", [](void*) { MemoryManager::ReAlloc(nullptr, 8192, __FILE__, __LINE__); }},
        {"SetLength",
         [](void* block)
         {
             uint8_t* grown = static_cast<uint8_t*>(block);
             MemoryManager::SetLength(grown, 8192, __FILE__, __LINE__);
         }},
        {"QXAlloc", [](void*) { QXAlloc(8192); }},
        {"QXRealloc", [](void* block) { QXRealloc(block, 8192); }},
    };
    for (const auto& form : forms)
    {
        SCOPED_TRACE(form.form);
        EXPECT_EQ(EndOf([&] { form.call(held); }),
                  "Out of memory: a block of 8192 bytes was refused; the game ends.\n");
    }
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(held[i], 7);
    MemoryManager::Free(held);
}

TEST_F(Heap, WithNoHookARefusalEndsTheProcessWithItsMessageAndStatus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    g_MemoryHooks = MemoryHooks::Default();
    EXPECT_EXIT(MemoryManager::Alloc(UINT64_MAX - 8, __FILE__, __LINE__),
                testing::ExitedWithCode(kOutOfMemoryExitStatus),
                "Out of memory: a block of 18446744073709551607 bytes was refused; the game ends.");
}

namespace
{
// The markers in front of a marked aligned block, and the tracked header of its system block.
void ExpectMarked(uint8_t* p)
{
    EXPECT_TRUE(MemoryManager::IsAllocated(p));
    EXPECT_EQ(MemoryManager::GetSize(p), 0u);
    const uint32_t offset = Word(p - 4);
    EXPECT_TRUE(offset & 0x80000000u);
    EXPECT_EQ(Word(p - 8), 0x1234ABCDu);
    uint8_t* header = p - (offset & 0x7FFFFFFFu) - 32;
    EXPECT_EQ(Word(header + 12), 0xDEADC0DEu);
    EXPECT_EQ(Word(header + 16), 0xBAADB00Bu);
}

// A marked aligned block of `size` bytes at `alignment` or, doubled, above it. Where the system
// allocator places a block depends on what was allocated before and on the sanitizer's layout,
// so its block may sit on the alignment already and come back as an ordinary tracked block: that
// one is kept in `held` (the next block lands elsewhere) and the alignment doubles.
uint8_t* MarkedAligned(uint64_t size, uint32_t& alignment, std::vector<void*>& held)
{
    for (int tries = 0; tries < 16; ++tries, alignment *= 2)
    {
        void* p = MemoryManager::AllocAligned(size, alignment, __FILE__, __LINE__);
        if (!p || MemoryManager::GetSize(p) == 0) return static_cast<uint8_t*>(p);
        held.push_back(p);
    }
    return nullptr;
}
} // namespace

TEST_F(Heap, AlignedBlocks)
{
    // A size-class block is aligned to its size: it comes back as it is, unmarked. A tracked
    // system block is marked, unless the system allocator placed it on the alignment already:
    // then it is the ordinary tracked block itself, of size + alignment - 1 bytes.
    struct Case
    {
        uint64_t size;
        uint32_t alignment;
        uint32_t expectedAlignment;
        bool bucket;
    };
    const Case cases[] = {{100, 64, 64, true},     {5, 16, 16, true},    {1000, 256, 256, false},
                          {10, 4096, 4096, false}, {700, 48, 64, false}, {24, 0, 1, true}};
    const int64_t total = MemoryManager::m_Total;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        uint8_t* p =
            static_cast<uint8_t*>(MemoryManager::AllocAligned(c.size, c.alignment, __FILE__, __LINE__, true));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.expectedAlignment, 0u);
        for (uint64_t i = 0; i < c.size; ++i)
            ASSERT_EQ(p[i], 0);
        if (kVisible)
        {
            // Every aligned block is a tracked system allocation of its own, starting at p.
            EXPECT_TRUE(MemoryManager::IsAllocated(p));
            EXPECT_EQ(MemoryManager::GetSize(p), c.size);
#if defined(QX_ASAN)
            EXPECT_EQ(__sanitizer_get_allocated_size(p), c.size);
#endif
        }
        else if (c.bucket)
        {
            EXPECT_FALSE(MemoryManager::IsAllocated(p));
            EXPECT_EQ(MemoryManager::GetSize(p), 0u);
        }
        else if (MemoryManager::GetSize(p) != 0)
        {
            EXPECT_TRUE(MemoryManager::IsAllocated(p));
            EXPECT_EQ(MemoryManager::GetSize(p), c.size + c.expectedAlignment - 1);
        }
        else
            ExpectMarked(p);
        MemoryManager::Free(p);
        EXPECT_EQ(MemoryManager::m_Total, total);
    }
    EXPECT_EQ(MemoryManager::AllocAligned(0, 64, __FILE__, __LINE__), nullptr);
    if (kVisible) return; // no block is marked there

    std::vector<void*> held;
    uint32_t alignment = 48;
    uint8_t* marked = MarkedAligned(700, alignment, held);
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(marked) % std::bit_ceil(alignment), 0u);
    ExpectMarked(marked);
    MemoryManager::Free(marked);
    FreeAll(held);
    EXPECT_EQ(MemoryManager::m_Total, total);
}

TEST_F(Heap, ReAllocOfAnAlignedBlockMovesIntoAnOrdinaryBlock)
{
    if (kVisible) GTEST_SKIP() << "every aligned block is an ordinary tracked block in this build";
    std::vector<void*> held;
    uint32_t alignment = 256;
    uint8_t* aligned = MarkedAligned(1000, alignment, held);
    ASSERT_NE(aligned, nullptr);
    const int32_t count = MemoryManager::m_StandardCount;
    for (int i = 0; i < 1000; ++i)
        aligned[i] = uint8_t(i);

    uint8_t* moved = static_cast<uint8_t*>(MemoryManager::ReAlloc(aligned, 10, __FILE__, __LINE__));
    ASSERT_NE(moved, aligned);
    EXPECT_GE(MemoryManager::GetSize(moved), 1000u) << "every usable byte moves along";
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(moved[i], uint8_t(i));
    EXPECT_FALSE(MemoryManager::IsAllocated(aligned));
    EXPECT_EQ(MemoryManager::m_StandardCount, count);
    MemoryManager::Free(moved);
    EXPECT_EQ(MemoryManager::m_StandardCount, count - 1);
    FreeAll(held);
}

TEST_F(Heap, OwnershipComesFromTheHeapsRecords)
{
    void* bucket = MemoryManager::Alloc(32, __FILE__, __LINE__);
    uint8_t* tracked = static_cast<uint8_t*>(MemoryManager::Alloc(1000, __FILE__, __LINE__));
    std::vector<void*> held;
    uint32_t alignment = 1024;
    // Where every block is tracked, the bucket block and the aligned block are tracked blocks.
    void* aligned = kVisible ? MemoryManager::AllocAligned(100, alignment, __FILE__, __LINE__)
                             : MarkedAligned(100, alignment, held);
    void* system = std::malloc(64);
    char onStack[64] = {};
    // A system block whose first 32 bytes look like a tracked header.
    uint8_t* forged = static_cast<uint8_t*>(std::calloc(1, 96));
    const uint32_t size = 64, marker = 0xDEADC0DE, marker2 = 0xBAADB00B;
    std::memcpy(forged + 8, &size, 4);
    std::memcpy(forged + 12, &marker, 4);
    std::memcpy(forged + 16, &marker2, 4);

    struct Case
    {
        const char* what;
        void* block;
        bool allocated;
        uint32_t size;
    };
    const Case cases[] = {{"null", nullptr, false, 0},
                          {"bucket block", bucket, kVisible, kVisible ? 32u : 0u},
                          {"tracked block", tracked, true, 1000},
                          {"marked aligned block", aligned, true, kVisible ? 100u : 0u},
                          {"system block", system, false, 0},
                          {"stack buffer", onStack + 32, false, 0},
                          {"inside a tracked block", tracked + 1, false, 0},
                          {"forged header", forged + 32, false, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(MemoryManager::IsAllocated(c.block), c.allocated) << c.what;
        EXPECT_EQ(MemoryManager::GetSize(c.block), c.size) << c.what;
    }
    MemoryManager::Free(bucket);
    MemoryManager::Free(tracked);
    MemoryManager::Free(aligned);
    FreeAll(held);
    std::free(forged);
    std::free(system);
}

TEST_F(Heap, FreeHandsForeignBlocksToTheSystemUntouched)
{
    // Under the address sanitizer any read in front of these blocks would be reported.
    const int64_t total = MemoryManager::m_Total;
    const int32_t count = MemoryManager::m_StandardCount;
    for (size_t size : {size_t(1), size_t(64), size_t(1000), size_t(20000)})
    {
        void* system = std::malloc(size);
        ASSERT_NE(system, nullptr);
        MemoryManager::Free(system);
    }
    MemoryManager::Free(nullptr);
    EXPECT_EQ(MemoryManager::m_Total, total);
    EXPECT_EQ(MemoryManager::m_StandardCount, count);
}

TEST_F(Heap, StatisticsAndReport)
{
    // Static constructors of other modules may already hold tracked blocks.
    const int64_t base = MemoryManager::m_Total;
    const int32_t count = MemoryManager::m_StandardCount;
    // The small block is counted only where it is tracked.
    const int64_t trackedBytes = kVisible ? 4100 : 4000;
    void* a = MemoryManager::Alloc(1000, __FILE__, __LINE__);
    void* b = MemoryManager::Alloc(3000, __FILE__, __LINE__);
    void* small = MemoryManager::Alloc(100, __FILE__, __LINE__);
    EXPECT_EQ(MemoryManager::m_Total, base + trackedBytes);
    EXPECT_EQ(MemoryManager::m_InUse, base + trackedBytes);
    EXPECT_EQ(MemoryManager::m_StandardCount, count + (kVisible ? 3 : 2));
    MemoryManager::DumpMemory();
    MemoryManager::Free(a);
    MemoryManager::Free(b);
    MemoryManager::Free(small);
    EXPECT_EQ(MemoryManager::m_Total, base);
    EXPECT_EQ(MemoryManager::m_StandardCount, count);
    MemoryManager::DumpMemory(stdout);

    auto report = [](int64_t total)
    {
        char text[128];
        std::snprintf(text, sizeof text, "Total memory used = %ld(0x%08lx) bytes\n", long(total),
                      static_cast<unsigned long>(total));
        return std::string(text);
    };
    ASSERT_EQ(m_console.lines.size(), 2u);
    EXPECT_EQ(m_console.lines[0], report(base + trackedBytes));
    EXPECT_EQ(m_console.lines[1], report(base));
    EXPECT_EQ(report(4000), "Total memory used = 4000(0x00000fa0) bytes\n");

    const int64_t frames = g_FrameCounter;
    MemoryManager::Memory_Tick();
    EXPECT_EQ(g_FrameCounter, frames + 1);
}

// The frame tick gives free pages back once the tracked bytes fell kGiveBackBytes below their peak
// since the last give-back, however the release is spread over frames, and only once for it;
// blocks made and freed within frames (churn) give nothing back.
TEST_F(Heap, FreePagesGoBackAfterALargeRelease)
{
    static int giveBacks;
    g_MemoryHooks.giveBack = [] { ++giveBacks; };
    MemoryManager::Memory_Tick(); // settles what earlier tests left
    giveBacks = 0;
    constexpr uint64_t kBlock = 4096; // a tracked system block
    const int threshold = int(MemoryManager::kGiveBackBytes / kBlock);
    std::vector<void*> held;
    auto make = [&](int count)
    {
        for (int i = 0; i < count; ++i)
            held.push_back(MemoryManager::Alloc(kBlock, __FILE__, __LINE__));
    };
    auto release = [&](int count)
    {
        for (int i = 0; i < count; ++i, held.pop_back())
            MemoryManager::Free(held.back());
    };

    for (int frame = 0; frame < 8; ++frame)
    {
        make(threshold / 4);
        release(threshold / 4);
        MemoryManager::Memory_Tick();
    }
    make(threshold - 1);
    release(threshold - 1);
    MemoryManager::Memory_Tick();
    EXPECT_EQ(giveBacks, 0);

    make(threshold);
    MemoryManager::Memory_Tick();
    release(threshold / 2);
    MemoryManager::Memory_Tick();
    EXPECT_EQ(giveBacks, 0);
    release(threshold - threshold / 2);
    MemoryManager::Memory_Tick();
    EXPECT_EQ(giveBacks, 1);
    MemoryManager::Memory_Tick();
    EXPECT_EQ(giveBacks, 1);
}

TEST_F(Heap, ReAllocOfAForeignBlockAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char onStack[32];
    EXPECT_DEATH(
        {
            static StderrConsole console;
            rel_csol = &console;
            MemoryManager::ReAlloc(onStack, 100, __FILE__, __LINE__);
        },
        "Why are we reallocing a block that we didn't alloc\\?!");
}

// Buckets outside the heap find their own pages.
CBucket<16, 1024, false> g_poolBucket;

TEST_F(Heap, UnregisteredBucketChecksItsOwnPages)
{
    g_poolBucket.Init();
    void* a = g_poolBucket.Alloc(false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(g_poolBucket.m_freeCount, 62) << "1024 / 16 - 1 blocks per page";
    EXPECT_EQ(globalPageListFindAddr(a), nullptr);

    void* foreign = std::malloc(16);
    EXPECT_FALSE(g_poolBucket.Free(foreign));
    std::free(foreign);
    EXPECT_TRUE(g_poolBucket.Free(a));
    EXPECT_EQ(g_poolBucket.m_usedCount, 0);
    EXPECT_EQ(g_poolBucket.Check(), 63);
    EXPECT_EQ(checkCounter, 63);
    EXPECT_FALSE(printCheckFail);
}

#if defined(QX_ASAN)
TEST_F(Heap, FreedBucketBlocksArePoisoned)
{
    uint8_t* p = static_cast<uint8_t*>(ClassAlloc(32));
    EXPECT_FALSE(__asan_address_is_poisoned(p));
    EXPECT_FALSE(__asan_address_is_poisoned(p + 31));
    MemoryManager::Free(p);
    EXPECT_TRUE(__asan_address_is_poisoned(p));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 31));
    EXPECT_DEATH(
        {
            // Read through the sanitizer's checked memchr: the test code itself is built without
            // the address checks.
            volatile size_t one = 1;
            const void* found = std::memchr(p + 4, 0xAB, one);
            (void)found;
        },
        "use-after-poison");

    EXPECT_EQ(ClassAlloc(32), p);
    EXPECT_FALSE(__asan_address_is_poisoned(p + 31));
    MemoryManager::Free(p);
}

// Every way of making an engine block, with a size of its own so that a leak report names it.
struct Making
{
    const char* how;
    void* (*make)();
    uint64_t size;
};
const Making kMakings[] = {
    {"Alloc, a size class elsewhere", [] { return MemoryManager::Alloc(23, __FILE__, __LINE__); }, 23},
    {"Alloc, tracked everywhere", [] { return MemoryManager::Alloc(1001, __FILE__, __LINE__); }, 1001},
    {"Alloc, the 16384 class elsewhere", [] { return MemoryManager::Alloc(16384, __FILE__, __LINE__); },
     16384},
    {"_Alloc", [] { return MemoryManager::_Alloc(41, __FILE__, __LINE__); }, 41},
    {"AllocAligned", [] { return MemoryManager::AllocAligned(105, 64, __FILE__, __LINE__); }, 105},
    {"ReAlloc of null", [] { return MemoryManager::ReAlloc(nullptr, 57, __FILE__, __LINE__); }, 57},
    {"ReAlloc, moved",
     []
     {
         void* small = MemoryManager::Alloc(16, __FILE__, __LINE__);
         return MemoryManager::ReAlloc(small, 3001, __FILE__, __LINE__);
     },
     3001},
    {"SetLength",
     []
     {
         char* text = nullptr;
         return static_cast<void*>(MemoryManager::SetLength(text, 73, __FILE__, __LINE__));
     },
     73},
};

// Each block is a system allocation of its own: while live, the sanitizer knows its start and
// size; once freed, its bytes are poisoned as freed heap memory.
TEST_F(Heap, EngineBlocksAreSystemAllocations)
{
    for (const Making& m : kMakings)
    {
        SCOPED_TRACE(m.how);
        uint8_t* block = static_cast<uint8_t*>(m.make());
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(__sanitizer_get_allocated_size(block), m.size);
        MemoryManager::Free(block);
        EXPECT_FALSE(__sanitizer_get_ownership(block));
        EXPECT_TRUE(__asan_address_is_poisoned(block + m.size - 1));
    }
}

// So a second free and a read after the free are reported as of any heap block. Each report takes
// about a second to symbolise: the cases are a block of a size class elsewhere and an aligned one.
TEST_F(Heap, FaultsOfEngineBlocksAreReported)
{
    uint8_t* small = static_cast<uint8_t*>(MemoryManager::Alloc(23, __FILE__, __LINE__));
    void* aligned = MemoryManager::AllocAligned(105, 64, __FILE__, __LINE__);
    MemoryManager::Free(small);
    MemoryManager::Free(aligned);
    EXPECT_DEATH(MemoryManager::Free(small), "attempting double-free");
    EXPECT_DEATH(MemoryManager::Free(aligned), "attempting double-free");
    EXPECT_DEATH(
        {
            // Through the sanitizer's checked memchr: the test code has no address checks.
            volatile size_t one = 1;
            const void* found = std::memchr(small + 4, 0xAB, one);
            (void)found;
        },
        "heap-use-after-free");
}

// Dropped engine blocks are leaks: the heap's own records keep none of them reachable.
TEST_F(Heap, LeakedEngineBlocksAreReported)
{
    auto namesEveryBlock = [](const std::string& report)
    {
        for (const Making& m : kMakings)
            if (report.find("Direct leak of " + std::to_string(m.size) + " byte(s) in 1 object(s)") ==
                std::string::npos)
                return false;
        return true;
    };
    // The address sanitizer's leak check ends the process with the sanitizer's status, 1.
    EXPECT_EXIT(LeakOnItsOwnThreadAndExit(
                    []
                    {
                        for (const Making& m : kMakings)
                            m.make();
                    }),
                testing::ExitedWithCode(1),
                testing::AllOf(testing::HasSubstr("ERROR: LeakSanitizer: detected memory leaks"),
                               testing::Truly(namesEveryBlock)));
}
#endif

class MemoryLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = ::testing::TempDir() + "memlog_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::remove(m_path.c_str());
    }
    void TearDown() override
    {
        g_memWriter = nullptr;
        std::remove(m_path.c_str());
    }
    std::string FileBytes() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string Record(const std::string& text)
    {
        uint32_t length = uint32_t(text.size());
        return "EVNT" + std::string(reinterpret_cast<const char*>(&length), 4) + text;
    }
    std::string m_path;
};

TEST_F(MemoryLog, EventsBecomeRecords)
{
    memLogEvent("ignored %d", 1); // no writer: nothing happens
    CLogWriter writer(m_path.c_str(), 0);
    g_memWriter = &writer;
    memLogEvent("SwitchRoom to %s", "rm_start");
    memLogEvent("%s", std::string(600, 'x').c_str());
    EXPECT_EQ(FileBytes(), Record("SwitchRoom to rm_start") + Record(std::string(511, 'x')));
}

TEST_F(MemoryLog, BufferedWriterFlushesBeforeItFills)
{
    {
        CLogWriter writer(m_path.c_str(), 16);
        writer.Write("0123456789", 10);
        EXPECT_EQ(FileBytes(), "");
        writer.Write("abcdef", 6); // would reach the capacity: the buffer goes out first
        EXPECT_EQ(FileBytes(), "0123456789");
        const std::string big(40, 'B'); // larger than the buffer: straight to the file after it
        writer.Write(big.data(), int32_t(big.size()));
        EXPECT_EQ(FileBytes(), "0123456789abcdef" + big);
        writer.Write("tail", 4);
    }
    EXPECT_EQ(FileBytes(), "0123456789abcdef" + std::string(40, 'B') + "tail") << "destruction flushes";
}
} // namespace
