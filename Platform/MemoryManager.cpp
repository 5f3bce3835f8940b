// The engine heap: size-class buckets, tracked system blocks and aligned blocks.
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "Platform/MemoryLimit.h"
#include "Platform/Mutex.h"

#if defined(QX_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace
{
void StandardOutputLine(const char* line)
{
    std::fputs(line, stdout);
}

// glibc keeps freed pages below its heap top resident until trimmed; other allocators give back
// on their own terms.
void TrimSystemAllocator()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Constant, so the heap has its hooks before any static constructor allocates.
constexpr MemoryHooks kDefaultHooks{nullptr, StandardOutputLine, TrimSystemAllocator, nullptr};
} // namespace

MemoryHooks g_MemoryHooks = kDefaultHooks;

MemoryHooks MemoryHooks::Default()
{
    return kDefaultHooks;
}
Mutex* g_MemoryMutex = nullptr;
int64_t g_FrameCounter = 0;
int64_t MemoryManager::m_Total = 0;
int64_t MemoryManager::m_InUse = 0;
int32_t MemoryManager::m_StandardCount = 0;
int32_t MemoryManager::m_StandardSize = 0;

// Constant-initialised, so static constructors elsewhere may use the heap before main.
constinit CBucket8 _8byte;
constinit CBucket16 _16byte;
constinit CBucket32 _32byte;
constinit CBucket64 _64byte;
constinit CBucket128 _128byte;
constinit CBucket256 _256byte;
constinit CBucket512 _512byte;
constinit CBucket16K _16Kbyte;

PageListEntry* g_pages = nullptr;
int g_bucketNumPages = 0;
int pagedata_size = 0;

int checkCounter = 0;
bool printCheckFail = false;
uint32_t checkSize = 0;

uint64_t g_MemoryBlockLimit = UINT64_MAX;

namespace
{
void Report(const char* line)
{
    if (g_MemoryHooks.report) g_MemoryHooks.report(line);
}

constexpr uint32_t kTrackedHeader = 32;
// Bytes in front of a tracked block within its system allocation: none where the sanitizer must
// see the block's own address as the allocation's start.
constexpr size_t kHeaderBytes = kHeapBlocksVisibleToSanitizer ? 0 : kTrackedHeader;
constexpr uint32_t kTrackedMarker = 0xDEADC0DE;
constexpr uint32_t kTrackedMarker2 = 0xBAADB00B;
constexpr uint32_t kAlignedMarker = 0x1234ABCD;
constexpr uint32_t kAlignedOffsetFlag = 0x80000000;
// The system allocator cannot serve more than PTRDIFF_MAX bytes; this also keeps size + 32
// from overflowing.
constexpr uint64_t kMaxTrackedSize = uint64_t(PTRDIFF_MAX) - kTrackedHeader;

bool bucketsShouldInit = false; // set by Init: size classes may be used
bool s_bucketsReady = false;    // page list and buckets set up

// In size order.
constexpr CBucketBase* kAllBuckets[] = {&_8byte,   &_16byte,  &_32byte,  &_64byte,
                                        &_128byte, &_256byte, &_512byte, &_16Kbyte};

// The mutex is made by the first heap operation from any thread; a function-local static makes
// that creation itself safe. Its storage comes from the system and is never released, so the
// heap stays usable during static destruction.
Mutex* CreateHeapMutex()
{
    void* storage = std::malloc(sizeof(Mutex));
    if (!storage) std::abort();
    Mutex* mutex = new (storage) Mutex("MemoryManagerMutex");
    g_MemoryMutex = mutex;
    return mutex;
}

Mutex* HeapMutex()
{
    static Mutex* const mutex = CreateHeapMutex();
    return mutex;
}

// The heap lock. Nearly every heap call comes from one thread, the one that turned the buckets
// on (the engine's main thread), so that thread, the home thread, takes the heap without an
// atomic read-modify-write or a fence: it raises its flag and checks that no other thread has
// marked the heap shared. Any other thread takes "MemoryManagerMutex"; when the heap is not
// marked shared yet it marks it, has every running thread of the process pass a full memory
// barrier (membarrier), and waits for the home thread's flag to drop. After the barrier the home
// thread either was seen inside or sees the mark. While the mark stays, the home thread takes the
// mutex as well; it clears the mark, under the mutex, after kQuietEntries entries of its own
// with no other thread's in between. Where the barrier call is missing there is no home thread
// and every thread takes the mutex.
constexpr int kQuietEntries = 4096;
thread_local bool t_homeThread = false;
std::atomic<bool> s_homeInside{false}; // written by the home thread only
std::atomic<bool> s_shared{true};      // changed under the mutex only
int s_homeDepth = 0;                   // home thread only: nested holds
bool s_homeHoldsMutex = false;         // home thread only: this hold took the mutex
int s_quietEntries = 0;                // under the mutex

bool FullBarrierOnAllThreads(int command)
{
#if defined(__linux__)
    return syscall(__NR_membarrier, command, 0, 0) == 0;
#else
    (void)command;
    return false;
#endif
}

// Once, on the thread of the first Init.
bool BecomeHomeThread()
{
#if defined(__linux__)
    if (!FullBarrierOnAllThreads(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED)) return false;
    t_homeThread = true;
    return true;
#else
    return false;
#endif
}

void WaitForHomeThreadToLeave()
{
    for (int spins = 0; s_homeInside.load(std::memory_order_acquire); ++spins)
    {
#if defined(__x86_64__) || defined(__i386__)
        if (spins < 64)
        {
            __builtin_ia32_pause();
            continue;
        }
#endif
        std::this_thread::yield();
    }
}

// Nested holds, changes of the mark and every thread but the home thread.
[[gnu::noinline]] void EnterHeapSlowly()
{
    if (t_homeThread)
    {
        if (s_homeDepth++ > 0) return;
        HeapMutex()->Lock();
        s_homeHoldsMutex = true;
        if (++s_quietEntries >= kQuietEntries) s_shared.store(false, std::memory_order_relaxed);
        return;
    }
    HeapMutex()->Lock();
    s_quietEntries = 0;
    if (s_shared.load(std::memory_order_relaxed)) return;
    s_shared.store(true, std::memory_order_relaxed);
#if defined(__linux__)
    if (!FullBarrierOnAllThreads(MEMBARRIER_CMD_PRIVATE_EXPEDITED)) std::abort();
#endif
    WaitForHomeThreadToLeave();
}

[[gnu::noinline]] void LeaveHeapSlowly()
{
    if (t_homeThread)
    {
        if (--s_homeDepth > 0) return;
        s_homeHoldsMutex = false;
    }
    HeapMutex()->Unlock();
}

inline void EnterHeap()
{
    if (t_homeThread && s_homeDepth == 0)
    {
        s_homeInside.store(true, std::memory_order_relaxed);
        // Another thread's membarrier orders this store before the load below; the compiler
        // must not swap them.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (!s_shared.load(std::memory_order_relaxed))
        {
            s_homeDepth = 1;
            return;
        }
        s_homeInside.store(false, std::memory_order_release);
    }
    EnterHeapSlowly();
}

inline void LeaveHeap()
{
    if (t_homeThread && s_homeDepth == 1 && !s_homeHoldsMutex)
    {
        s_homeDepth = 0;
        s_homeInside.store(false, std::memory_order_release);
        return;
    }
    LeaveHeapSlowly();
}

// Holds the heap for the lifetime of the scope, so an exception always releases it.
class HeapLock
{
public:
    HeapLock() { EnterHeap(); }
    HeapLock(const HeapLock&) = delete;
    HeapLock& operator=(const HeapLock&) = delete;
    ~HeapLock() { LeaveHeap(); }
};

// Open-addressing table from a block address to a 64-bit value (the requested size of a tracked
// block, or the raw address behind an aligned block). Storage comes from the system allocator.
struct BlockRecord
{
    uintptr_t key; // 0 marks an empty slot
    uint64_t value;
};

struct BlockTable
{
    BlockRecord* slots;
    size_t mask; // capacity - 1
    size_t count;
};

// Addresses in the tables are stored inverted in the sanitizer builds: the leak check scans the
// tables as memory that may hold pointers, and an address kept as it is would make every block
// reachable. An inverted user-space address points nowhere. Elsewhere the mask is 0 and costs
// nothing.
constexpr uintptr_t kHiddenBits = kHeapBlocksVisibleToSanitizer ? ~uintptr_t(0) : 0;

uintptr_t Hide(const void* address)
{
    return reinterpret_cast<uintptr_t>(address) ^ kHiddenBits;
}

void* Unhide(uint64_t bits)
{
    return reinterpret_cast<void*>(uintptr_t(bits) ^ kHiddenBits);
}

BlockTable g_trackedBlocks; // hidden user address -> requested size
BlockTable g_alignedBlocks; // hidden aligned address -> hidden raw address, for marked aligned blocks

size_t HomeSlot(const BlockTable& table, uintptr_t key)
{
    uint64_t h = uint64_t(key) * 0x9E3779B97F4A7C15ull;
    return size_t(h ^ (h >> 32)) & table.mask;
}

BlockRecord* TableFind(BlockTable& table, const void* address)
{
    if (!table.slots) return nullptr;
    uintptr_t key = Hide(address);
    for (size_t i = HomeSlot(table, key);; i = (i + 1) & table.mask)
    {
        if (table.slots[i].key == key) return &table.slots[i];
        if (table.slots[i].key == 0) return nullptr;
    }
}

void TablePlace(BlockTable& table, uintptr_t key, uint64_t value)
{
    size_t i = HomeSlot(table, key);
    while (table.slots[i].key != 0)
        i = (i + 1) & table.mask;
    table.slots[i] = {key, value};
    ++table.count;
}

// Kept at most half full. False when the table cannot grow.
bool TableInsert(BlockTable& table, const void* address, uint64_t value)
{
    size_t capacity = table.slots ? table.mask + 1 : 0;
    if ((table.count + 1) * 2 > capacity)
    {
        size_t grown = capacity ? capacity * 2 : 256;
        BlockRecord* slots = static_cast<BlockRecord*>(std::calloc(grown, sizeof(BlockRecord)));
        if (!slots) return false;
        BlockTable bigger{slots, grown - 1, 0};
        for (size_t i = 0; i < capacity; ++i)
            if (table.slots[i].key) TablePlace(bigger, table.slots[i].key, table.slots[i].value);
        std::free(table.slots);
        table = bigger;
    }
    TablePlace(table, Hide(address), value);
    return true;
}

// Backward-shift deletion keeps every probe run unbroken without tombstones.
void TableErase(BlockTable& table, BlockRecord* record)
{
    size_t hole = size_t(record - table.slots);
    for (size_t i = (hole + 1) & table.mask; table.slots[i].key != 0; i = (i + 1) & table.mask)
    {
        size_t home = HomeSlot(table, table.slots[i].key);
        // The entry may move into the hole unless its home lies cyclically in (hole, i].
        bool homeAfterHole = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (homeAfterHole) continue;
        table.slots[hole] = table.slots[i];
        hole = i;
    }
    table.slots[hole].key = 0;
    --table.count;
}

// The highest m_InUse since the last give-back of free pages (Memory_Tick).
int64_t s_inUsePeak = 0;

// Statistics use wrapping 32-bit arithmetic for the 32-bit counters.
void CountTracked(uint64_t size, int direction)
{
    int64_t bytes = int64_t(size) * direction;
    MemoryManager::m_Total += bytes;
    MemoryManager::m_InUse += bytes;
    s_inUsePeak = std::max(s_inUsePeak, MemoryManager::m_InUse);
    MemoryManager::m_StandardCount += direction;
    MemoryManager::m_StandardSize = int32_t(uint32_t(MemoryManager::m_StandardSize) + uint32_t(bytes));
}

// Under the heap mutex: enters a new system block in the tracked table, or frees it when the
// table cannot grow.
void* Track(uint8_t* block, uint64_t size)
{
    if (!TableInsert(g_trackedBlocks, block, size))
    {
        std::free(block - kHeaderBytes);
        return nullptr;
    }
    CountTracked(size, +1);
    return block;
}

// Under the heap mutex.
void* TrackedAlloc(uint64_t size, bool clear)
{
    if (size > kMaxTrackedSize || size > g_MemoryBlockLimit) return nullptr;
    size_t total = size_t(size) + kHeaderBytes;
    uint8_t* raw = static_cast<uint8_t*>(clear ? std::calloc(1, total) : std::malloc(total));
    if (!raw) return nullptr;
    if constexpr (kHeaderBytes != 0)
    {
        // The header keeps its documented layout for whoever inspects memory; the heap itself
        // trusts only its table.
        uint32_t stored = uint32_t(std::min<uint64_t>(size, UINT32_MAX));
        std::memset(raw, 0, kHeaderBytes);
        std::memcpy(raw + 8, &stored, 4);
        std::memcpy(raw + 12, &kTrackedMarker, 4);
        std::memcpy(raw + 16, &kTrackedMarker2, 4);
    }
    return Track(raw + kHeaderBytes, size);
}

// Under the heap mutex, sanitizer builds only: an aligned block is a system allocation of its own
// at the alignment, tracked like any other, so its address is the one the sanitizer knows.
[[maybe_unused]] void* AlignedSystemAlloc(uint64_t size, uint32_t alignment, bool clear)
{
    if (size > kMaxTrackedSize || size > g_MemoryBlockLimit) return nullptr;
    void* block = nullptr;
    if (posix_memalign(&block, std::max<size_t>(alignment, sizeof(void*)), size_t(size)) != 0) return nullptr;
    if (clear) std::memset(block, 0, size_t(size));
    return Track(static_cast<uint8_t*>(block), size);
}

CBucketBase* FindPageOwner(const void* address)
{
    const uint8_t* at = static_cast<const uint8_t*>(address);
    // First page whose last byte is not below the address.
    PageListEntry* end = g_pages + g_bucketNumPages;
    PageListEntry* page = std::lower_bound(
        g_pages, end, at, [](const PageListEntry& e, const uint8_t* a) { return e.lastByte < a; });
    // A page's first byte is its header, never a block.
    if (page == end || at <= page->start) return nullptr;
    CBucketBase* owner;
    std::memcpy(&owner, page->start + 8, sizeof owner);
    return owner;
}

void* BucketAllocLocked(uint64_t size, bool clear)
{
    if (!bucketsShouldInit) return nullptr;
    if (!s_bucketsReady)
    {
        s_bucketsReady = true;
        g_pages = static_cast<PageListEntry*>(std::malloc(16 * sizeof(PageListEntry)));
        pagedata_size = g_pages ? 16 : 0;
        g_bucketNumPages = 0;
        for (CBucketBase* b : kAllBuckets)
            b->Init();
    }
    if (size <= 8) return _8byte.Alloc(clear);
    if (size <= 16) return _16byte.Alloc(clear);
    if (size <= 32) return _32byte.Alloc(clear);
    if (size <= 64) return _64byte.Alloc(clear);
    if (size <= 128) return _128byte.Alloc(clear);
    if (size <= 256) return _256byte.Alloc(clear);
    if (size <= 512) return _512byte.Alloc(clear);
    if (size == 16384) return _16Kbyte.Alloc(clear);
    return nullptr;
}

// Under the heap mutex.
void* AllocLocked(uint64_t size, bool clear)
{
    if constexpr (!kHeapBlocksVisibleToSanitizer)
    {
        if (void* block = BucketAllocLocked(size, clear)) return block;
    }
    return TrackedAlloc(size, clear);
}

void FreeLocked(void* block);

// Under the heap mutex: a block that no page holds.
[[gnu::noinline]] void FreeOutsidePagesLocked(void* block)
{
    if (BlockRecord* tracked = TableFind(g_trackedBlocks, block))
    {
        CountTracked(tracked->value, -1);
        TableErase(g_trackedBlocks, tracked);
        std::free(static_cast<uint8_t*>(block) - kHeaderBytes);
        return;
    }
    if (BlockRecord* aligned = TableFind(g_alignedBlocks, block))
    {
        void* raw = Unhide(aligned->value);
        TableErase(g_alignedBlocks, aligned);
        FreeLocked(raw);
        return;
    }
    std::free(block);
}

// Under the heap mutex.
inline void FreeLocked(void* block)
{
    if (CBucketBase* owner = FindPageOwner(block))
    {
        owner->Free(block);
        return;
    }
    FreeOutsidePagesLocked(block);
}

// Set on threads that run no script code: a refusal there skips the failure handler.
thread_local bool t_withoutScripts = false;
// Open RefusalsEndTheGame scopes on this thread: while above 0 a refusal skips the handler too.
thread_local int t_refusalsEndTheGame = 0;

// Runs the failure handler on `text`, when one is installed and the thread may raise script
// errors, outside the heap mutex: it may throw or allocate from another thread. False when it did
// not run.
bool ReportFailureText(const char* text)
{
    const auto handler = g_MemoryHooks.allocFailed;
    if (!handler || t_withoutScripts || t_refusalsEndTheGame > 0) return false;
    MemoryManager::DumpMemory();
    handler(text, true);
    return true;
}

bool ReportAllocFailure(uint64_t size)
{
    char text[1024];
    std::snprintf(text, sizeof text, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(size));
    return ReportFailureText(text);
}

// Ends the game on refused memory: the hook first, then, should it return, the message on standard
// error and the exit. No heap block is needed on the way, and _Exit runs no static destructor
// while other threads still run.
[[noreturn]] void EndWithText(const char* text, bool handled)
{
    if (g_MemoryHooks.outOfMemory) g_MemoryHooks.outOfMemory(text, handled);
    std::fflush(stdout);
    std::fputs(text, stderr);
    std::fflush(stderr);
    std::_Exit(kOutOfMemoryExitStatus);
}

[[noreturn]] void EndOutOfMemory(uint64_t size, bool handled)
{
    char text[160];
    std::snprintf(text, sizeof text, "Out of memory: a block of %llu bytes was refused; the game ends.\n",
                  static_cast<unsigned long long>(size));
    EndWithText(text, handled);
}

// The C++ library's refusal (a std::bad_alloc) says no size: the texts name the library instead.
constexpr const char* kLibraryRefusalError =
    "Memory allocation failed: Attempting to allocate a block for the C++ library\n";
constexpr const char* kLibraryRefusalEnd =
    "Out of memory: a block the C++ library asked for was refused; the game ends.\n";

std::terminate_handler g_formerTerminate = nullptr;

// A std::bad_alloc no code caught (a thread's or a noexcept function's) ends the game as a refusal
// of the heap would; anything else goes on to the former handler.
[[noreturn]] void EndUncaughtRefusal()
{
    if (std::exception_ptr current = std::current_exception())
    {
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::bad_alloc&)
        {
            EndWithText(kLibraryRefusalEnd, false);
        }
        catch (...)
        {
        }
    }
    if (g_formerTerminate) g_formerTerminate();
    std::abort();
}

// Under the heap mutex: the block grown to `size`, or the block itself when it holds that many
// bytes; null when refused, with `wanted` set to the size asked of the heap and the block intact.
void* ReAllocLocked(void* block, uint64_t size, uint64_t& wanted)
{
    // The block limit holds for a grown block too, also where the old block has room to spare.
    if (size > g_MemoryBlockLimit) return nullptr;
    uint64_t capacity = 0;
    bool aligned = false;
    if (CBucketBase* owner = FindPageOwner(block))
        capacity = owner->GetSize();
    else if (BlockRecord* tracked = TableFind(g_trackedBlocks, block))
        capacity = tracked->value;
    else if (BlockRecord* marked = TableFind(g_alignedBlocks, block))
    {
        // Usable bytes: from the aligned address to the end of the raw tracked block.
        void* raw = Unhide(marked->value);
        BlockRecord* rawRecord = TableFind(g_trackedBlocks, raw);
        if (!rawRecord) std::abort();
        capacity = rawRecord->value - uint64_t(static_cast<uint8_t*>(block) - static_cast<uint8_t*>(raw));
        aligned = true;
    }
    else
    {
        Report("Why are we reallocing a block that we didn't alloc?!\n");
#if defined(QX_ASAN)
        // Says where a freed block was allocated and freed.
        __asan_describe_address(block);
#endif
        std::abort();
    }
    // Full-width comparison: a request past 4 GiB never keeps a small block.
    if (!aligned && capacity >= size) return block;
    // An aligned block moves into an ordinary block that keeps all its usable bytes.
    wanted = std::max(size, capacity);
    void* moved = AllocLocked(wanted, true);
    if (!moved) return nullptr;
    std::memcpy(moved, block, size_t(capacity));
    FreeLocked(block);
    return moved;
}
} // namespace

bool addPageToGlobalPageList(void* pageStart, void* pageLastByte)
{
    if (g_bucketNumPages + 1 >= pagedata_size)
    {
        int grown = std::max(pagedata_size * 3 / 2, 16);
        void* entries = std::realloc(g_pages, size_t(grown) * sizeof(PageListEntry));
        if (!entries) return false;
        g_pages = static_cast<PageListEntry*>(entries);
        pagedata_size = grown;
    }
    uint8_t* start = static_cast<uint8_t*>(pageStart);
    int at = 0;
    while (at < g_bucketNumPages && g_pages[at].start < start)
        ++at;
    std::memmove(g_pages + at + 1, g_pages + at, size_t(g_bucketNumPages - at) * sizeof(PageListEntry));
    g_pages[at] = {start, static_cast<uint8_t*>(pageLastByte)};
    ++g_bucketNumPages;
    return true;
}

CBucketBase* globalPageListFindAddr(const void* address)
{
    HeapLock lock;
    return FindPageOwner(address);
}

void* bucketAlloc(uint64_t size, bool clear)
{
    HeapLock lock;
    return BucketAllocLocked(size, clear);
}

bool bucketFree(void* block)
{
    HeapLock lock;
    CBucketBase* owner = FindPageOwner(block);
    return owner && owner->Free(block);
}

uint32_t bucketSize(void* block)
{
    HeapLock lock;
    CBucketBase* owner = FindPageOwner(block);
    return owner ? owner->GetSize() : 0;
}

int bucketCheck(const char* /*failText: the abort itself reports*/)
{
    HeapLock lock;
    int total = 0;
    for (CBucketBase* b : kAllBuckets)
    {
        checkSize = b->GetSize();
        total += b->Check();
    }
    return total;
}

void MemoryManager::Init()
{
    {
        HeapLock lock;
        bucketsShouldInit = true;
    }
    static const bool home = BecomeHomeThread();
    (void)home;
    static const bool terminating = (g_formerTerminate = std::set_terminate(EndUncaughtRefusal), true);
    (void)terminating;
}

void MemoryManager::Quit() {}

void MemoryManager::ReportFailure(uint64_t size)
{
    ReportAllocFailure(size);
}

void* MemoryManager::_Alloc(uint64_t size, const char* /*file*/, int /*line*/, bool clear)
{
    HeapLock lock;
    return AllocLocked(size, clear);
}

void* MemoryManager::Alloc(uint64_t size, const char* file, int line, bool clear)
{
    if (size == 0) return nullptr;
    void* block = _Alloc(size, file, line, clear);
    if (!block) Refused(size);
    return block;
}

void* MemoryManager::TryAlloc(uint64_t size, const char* file, int line, bool clear)
{
    if (size == 0) return nullptr;
    void* block = _Alloc(size, file, line, clear);
    if (!block) ReportAllocFailure(size);
    return block;
}

void MemoryManager::Refused(uint64_t size)
{
    const bool handled = ReportAllocFailure(size);
    EndOutOfMemory(size, handled);
}

void MemoryManager::MarkThreadWithoutScripts()
{
    t_withoutScripts = true;
}

MemoryManager::RefusalsEndTheGame::RefusalsEndTheGame()
{
    ++t_refusalsEndTheGame;
}

MemoryManager::RefusalsEndTheGame::~RefusalsEndTheGame()
{
    --t_refusalsEndTheGame;
}

void MemoryManager::RefusedWithoutError(uint64_t size)
{
    EndOutOfMemory(size, false);
}

void MemoryManager::RefusedByLibrary()
{
    const bool handled = ReportFailureText(kLibraryRefusalError);
    EndWithText(kLibraryRefusalEnd, handled);
}

void* MemoryManager::AllocAligned(uint64_t size, uint32_t alignment, const char* /*file*/, int /*line*/,
                                  bool clear)
{
    if (size == 0) return nullptr;
    alignment = alignment <= 1 ? 1 : std::bit_ceil(std::min(alignment, kAlignedOffsetFlag));
    if constexpr (kHeapBlocksVisibleToSanitizer)
    {
        void* block;
        {
            HeapLock lock;
            block = AlignedSystemAlloc(size, alignment, clear);
        }
        if (!block) Refused(size);
        return block;
    }
    uint8_t* aligned = nullptr;
    if (size <= UINT64_MAX - (alignment - 1))
    {
        HeapLock lock;
        uint8_t* raw = static_cast<uint8_t*>(AllocLocked(size + alignment - 1, false));
        if (raw)
        {
            aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + alignment - 1) &
                                                 ~uintptr_t(alignment - 1));
            // A raw block that is already aligned stays an ordinary block. Otherwise the raw block
            // is a tracked system block (bucket blocks are aligned to their size), 16-aligned, so
            // the markers fit between it and the aligned address.
            if (aligned != raw)
            {
                uint32_t offset = uint32_t(aligned - raw) | kAlignedOffsetFlag;
                std::memcpy(aligned - 4, &offset, 4);
                std::memcpy(aligned - 8, &kAlignedMarker, 4);
                if (!TableInsert(g_alignedBlocks, aligned, Hide(raw)))
                {
                    FreeLocked(raw);
                    aligned = nullptr;
                }
            }
        }
    }
    if (!aligned) Refused(size);
    if (clear) std::memset(aligned, 0, size);
    return aligned;
}

void* MemoryManager::ReAlloc(void* block, uint64_t size, const char* file, int line, bool /*clear*/)
{
    if (!block) return Alloc(size, file, line, true);
    uint64_t wanted = size;
    void* grown;
    {
        HeapLock lock;
        grown = ReAllocLocked(block, size, wanted);
    }
    if (!grown) Refused(wanted);
    return grown;
}

void* MemoryManager::TryReAlloc(void* block, uint64_t size, const char* file, int line)
{
    if (!block) return size == 0 ? nullptr : _Alloc(size, file, line, true);
    uint64_t wanted = size;
    HeapLock lock;
    return ReAllocLocked(block, size, wanted);
}

void MemoryManager::Free(void* block)
{
    if (!block) return;
    HeapLock lock;
    FreeLocked(block);
}

bool MemoryManager::IsAllocated(void* block)
{
    if (!block) return false;
    HeapLock lock;
    return TableFind(g_trackedBlocks, block) || TableFind(g_alignedBlocks, block);
}

uint32_t MemoryManager::GetSize(void* block)
{
    if (!block) return 0;
    HeapLock lock;
    BlockRecord* tracked = TableFind(g_trackedBlocks, block);
    return tracked ? uint32_t(std::min<uint64_t>(tracked->value, 0x7FFFFFFF)) : 0;
}

void MemoryManager::DumpMemory(FILE* /*file*/)
{
    HeapLock lock;
    char line[96];
    std::snprintf(line, sizeof line, "Total memory used = %ld(0x%08lx) bytes\n", long(m_Total),
                  static_cast<unsigned long>(m_Total));
    Report(line);
}

void MemoryManager::Memory_Tick()
{
    bool giveBack = false;
    {
        HeapLock lock;
        ++g_FrameCounter;
        if (s_inUsePeak - m_InUse >= kGiveBackBytes)
        {
            giveBack = true;
            s_inUsePeak = m_InUse;
        }
    }
    // Outside the mutex: the trim walks the allocator's free lists, and other threads allocate.
    if (giveBack && g_MemoryHooks.giveBack) g_MemoryHooks.giveBack();
}
