#pragma once
// The engine heap. Every runtime allocation goes through MemoryManager, tagged with the
// source file and line of the caller (diagnostics only; the tag is not stored).
//
// Blocks of up to 512 bytes and of exactly 16384 bytes come from eight size-class buckets;
// every other block is a tracked system allocation with a 32-byte header in front of it
// (size at byte 8, 0xDEADC0DE at byte 12, 0xBAADB00B at byte 16). The heap decides what it
// owns from its page list and its own record of live tracked and aligned blocks, never from
// the bytes in front of a pointer. In the sanitizer builds every block is tracked and is a
// system allocation of its own (see kHeapBlocksVisibleToSanitizer). One recursive lock
// serialises every heap operation: the thread that first calls Init takes it without an atomic
// instruction while no other thread uses the heap; other threads take the recursive mutex
// "MemoryManagerMutex", which then holds the first thread out too. Every lock is a scope guard,
// so a failure handler that throws leaves the heap unlocked.
#include <cstdint>
#include <cstdio>
#include <new>

#include "Platform/Bucket.h"

class Mutex;

// What the heap asks of the engine above it; g_MemoryHooks starts as Default().
struct MemoryHooks
{
    // Called when the heap refuses a block: the message text and a fatal flag. The engine's
    // start-up installs a handler that raises a script error (it throws). When the handler returns
    // (errors suppressed, an error already being raised) or there is none, the refusal ends the
    // game (outOfMemory). Never called on a thread marked with MarkThreadWithoutScripts.
    void (*allocFailed)(const char* text, bool fatal) = nullptr;
    // Prints one report line of the heap (the memory total, a block it does not own), line end
    // included. Start-up points it at the release console.
    void (*report)(const char* line) = nullptr;
    // Gives the system allocator's free pages back to the system; Memory_Tick calls it, outside
    // the heap mutex, after the heap's tracked bytes fell by kGiveBackBytes. Null: nothing.
    void (*giveBack)() = nullptr;
    // Ends the game when a refused block can be neither handed out nor raised as an error: the
    // message (one line, line end included). It must not return to the heap: it may throw (tests
    // watch the end so) or exit. Null, or a hook that returns: the message goes to standard error
    // and the process exits with kOutOfMemoryExitStatus, from whichever thread was refused.
    // `handled`: the failure handler ran and returned just before (errors suppressed, or one
    // already being raised), so the caller is at a point where an error may be raised; false where
    // none may (another thread, a RefusalsEndTheGame scope, no handler).
    void (*outOfMemory)(const char* text, bool handled) = nullptr;

    // No failure handler; report lines go to standard output; free pages go back through glibc's
    // malloc_trim (elsewhere nothing).
    static MemoryHooks Default();
};
extern MemoryHooks g_MemoryHooks;
// The process exit status of a game ended by refused memory.
constexpr int kOutOfMemoryExitStatus = 3;
// The heap mutex; made by the first heap operation and never destroyed.
extern Mutex* g_MemoryMutex;
// Frames counted by MemoryManager::Memory_Tick.
extern int64_t g_FrameCounter;

// True in the sanitizer builds (QX_ASAN): every block is its own system allocation starting at
// the address the caller receives (no size classes, no header, aligned blocks from the system's
// aligned allocator) and the heap's records hide the addresses from the leak scan, so a leak, a
// use after free or a double free of an engine block is reported as of any other heap block.
// The direct bucket level below keeps working in every build.
#if defined(QX_ASAN)
constexpr bool kHeapBlocksVisibleToSanitizer = true;
#else
constexpr bool kHeapBlocksVisibleToSanitizer = false;
#endif

class MemoryManager
{
public:
    // Bytes and number of live tracked system blocks (bucket blocks are not counted).
    static int64_t m_Total;
    static int64_t m_InUse;
    static int32_t m_StandardCount;
    static int32_t m_StandardSize;

    // Turns the size-class buckets on; blocks made before are tracked system blocks and stay
    // valid. Call once, early in start-up, on the thread that makes most heap calls. Also installs
    // the terminate handler that ends the game with the out-of-memory message and status when a
    // std::bad_alloc leaves a thread or a noexcept function uncaught.
    static void Init();
    static void Quit();

    // A block of `size` bytes, zeroed when `clear`; null for size 0, and never null otherwise:
    // a refused block goes to Refused (the failure handler raises, or the game ends). Free it
    // with Free.
    static void* Alloc(uint64_t size, const char* file, int line, bool clear = false);
    // As Alloc, but a refused block gives null with no report: the form for the few callers that
    // cope with refusal on their own (docs/DECISIONS.md names them).
    static void* _Alloc(uint64_t size, const char* file, int line, bool clear = false);
    // As Alloc, but a refused block is reported (the failure handler runs: it raises, or with
    // errors suppressed returns) and then gives null: for the few callers whose result for a
    // refusal is as safe as the error (docs/DECISIONS.md names them).
    static void* TryAlloc(uint64_t size, const char* file, int line, bool clear = false);
    // A block whose address is a multiple of `alignment` (a power of two; other values are
    // rounded up to one); null for size 0, never null otherwise (as Alloc). Free it with Free.
    static void* AllocAligned(uint64_t size, uint32_t alignment, const char* file, int line,
                              bool clear = false);
    // Grows a block (never shrinks: a size not above the block's capacity, 0 included, gives
    // the block back). A moved block keeps its contents and the rest is zeroed; the old block
    // is freed. A null block gives a new zeroed block (null for size 0). Never null otherwise: a
    // refused block goes to Refused with the old block still valid and owned by the caller. An
    // aligned block moves into an ordinary block. A pointer the heap never handed out is
    // reported and the program aborts.
    static void* ReAlloc(void* block, uint64_t size, const char* file, int line, bool clear = false);
    // As ReAlloc, but a refused block gives null with no report and the old block stays as it was.
    static void* TryReAlloc(void* block, uint64_t size, const char* file, int line);
    // A block of `size` bytes was refused and the caller cannot go on without it: on a thread
    // that may raise script errors the failure handler runs (the engine's throws); when it
    // returns, or on a thread marked with MarkThreadWithoutScripts, the game ends
    // (MemoryHooks::outOfMemory). Never returns.
    [[noreturn]] static void Refused(uint64_t size);
    // Marks the calling thread as one that runs no script code (every CThread is marked as it
    // starts): a refusal there ends the game at once, since a script error raised on it would
    // leave the thread.
    static void MarkThreadWithoutScripts();
    // For its scope, a block refused on the calling thread ends the game at once, without the
    // failure handler: for work that an error raised part way would leave half done (a
    // collection, the collector's record of a new link from an old object to a young one).
    struct RefusalsEndTheGame
    {
        RefusalsEndTheGame();
        ~RefusalsEndTheGame();
        RefusalsEndTheGame(const RefusalsEndTheGame&) = delete;
        RefusalsEndTheGame& operator=(const RefusalsEndTheGame&) = delete;
    };
    // The C++ library was refused a block (a std::bad_alloc was caught): the same path as Refused,
    // with texts that name the library for the size it does not say. Call it from the handler
    // that caught the std::bad_alloc, where the code it left may raise a script error (the
    // built-in gate, the interpreter's loop, an entry into script code) or on a thread that runs
    // no script code (the game ends). Never returns.
    [[noreturn]] static void RefusedByLibrary();
    // A block of `size` bytes was refused where no error may be raised: the game ends at once
    // (MemoryHooks::outOfMemory). Never returns.
    [[noreturn]] static void RefusedWithoutError(uint64_t size);
    template <typename T> static T* SetLength(T*& var, uint64_t size, const char* file, int line)
    {
        var = static_cast<T*>(ReAlloc(var, size, file, line, true));
        return var;
    }
    // Returns a heap block; null is ignored, and a pointer the heap does not own goes to the
    // system free untouched.
    static void Free(void* block);
    // True for live tracked system blocks and marked aligned blocks; false for bucket blocks,
    // null and anything else.
    static bool IsAllocated(void* block);
    // Requested size in bytes of a live tracked system block (at most 0x7FFFFFFF); 0 otherwise.
    static uint32_t GetSize(void* block);
    // Reports a failed allocation of `size` bytes: the failure handler runs (it may throw) and,
    // when it returns, so does this. For callers that refuse a request themselves before asking
    // the heap and have a result for the refusal.
    static void ReportFailure(uint64_t size);
    // Prints the tracked total on the release console; the file is ignored.
    static void DumpMemory(FILE* file = nullptr);
    // Once per frame from the main loop: advances g_FrameCounter, and when the tracked bytes in
    // use fell by at least kGiveBackBytes below their highest level since the last give-back,
    // gives the free pages back (g_MemoryHooks.giveBack). So a transient peak (a save's or a
    // load's containers) does not stay resident, and a frame that frees little costs a compare.
    static void Memory_Tick();
    static constexpr int64_t kGiveBackBytes = int64_t(16) << 20;

    // Diagnostics hooks of the heap interface; they do nothing.
    static void CheckMemory() {}
    static void printPageInfo() {}
    static const char* GetStackTrace() { return nullptr; }
};

// Runs `run`; a std::bad_alloc leaving it becomes the heap's refusal (MemoryManager::
// RefusedByLibrary): the script error where the caller may raise one, else the game's end.
template <typename Run> void Memory_RaiseLibraryRefusals(Run&& run)
{
    try
    {
        run();
    }
    catch (const std::bad_alloc&)
    {
        MemoryManager::RefusedByLibrary();
    }
}

// Reports a pending heap error; there never is one.
inline void DisplayMemoryError(uint64_t /*size*/ = 0, const char* /*text*/ = nullptr) {}

// The eight size classes: block size, pool bytes per page, registered in the page list.
using CBucket8 = CBucket<8, 131072, true>;
using CBucket16 = CBucket<16, 262144, true>;
using CBucket32 = CBucket<32, 262144, true>;
using CBucket64 = CBucket<64, 524288, true>;
using CBucket128 = CBucket<128, 524288, true>;
using CBucket256 = CBucket<256, 1048576, true>;
using CBucket512 = CBucket<512, 2097152, true>;
using CBucket16K = CBucket<16384, 262144, true>;
extern CBucket8 _8byte;
extern CBucket16 _16byte;
extern CBucket32 _32byte;
extern CBucket64 _64byte;
extern CBucket128 _128byte;
extern CBucket256 _256byte;
extern CBucket512 _512byte;
extern CBucket16K _16Kbyte;

// One page of a size-class bucket in the global page list, sorted by start address.
struct PageListEntry
{
    uint8_t* start;    // first byte of the page
    uint8_t* lastByte; // last byte of the page
};
extern PageListEntry* g_pages;
extern int g_bucketNumPages; // entries in use
extern int pagedata_size;    // entries allocated

// Bucket level, all under the heap mutex. bucketAlloc gives a size-class block for sizes up to
// 512 and exactly 16384 once Init has run, else null. bucketFree and bucketSize find the owning
// page: false / 0 when none holds the address. bucketCheck checks every free list (aborting on
// corruption) and gives the number of free blocks. globalPageListFindAddr gives the bucket
// whose page holds the address, or null.
void* bucketAlloc(uint64_t size, bool clear);
bool bucketFree(void* block);
uint32_t bucketSize(void* block);
int bucketCheck(const char* failText);
CBucketBase* globalPageListFindAddr(const void* address);
