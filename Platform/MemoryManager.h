#pragma once
// The engine heap. Every runtime allocation goes through MemoryManager, tagged with the
// source file and line of the caller (diagnostics only; the tag is not stored).
#include <cstdint>
#include <cstdio>

class Mutex;

// Called when an allocation fails: the message text and a fatal flag.
using MMErrorHandlerFn = void (*)(const char* text, bool fatal);
extern MMErrorHandlerFn g_MMErrorHandler;
extern Mutex* g_MemoryMutex;
extern int64_t g_FrameCounter;

class MemoryManager
{
public:
    static int64_t m_Total;
    static int64_t m_InUse;
    static int32_t m_StandardCount;
    static int32_t m_StandardSize;

    static void Init();
    static void Quit();

    // A block of `size` bytes, zeroed when `clear`; null for size 0 or on failure.
    static void* Alloc(uint64_t size, const char* file, int line, bool clear = false);
    static void* _Alloc(uint64_t size, const char* file, int line, bool clear = false);
    // A block whose address is a multiple of `alignment` (a power of two).
    static void* AllocAligned(uint64_t size, uint32_t alignment, const char* file, int line,
                              bool clear = false);
    // Grows a block (never shrinks); new bytes are zeroed. Null block allocates.
    static void* ReAlloc(void* block, uint64_t size, const char* file, int line, bool clear = false);
    template <typename T> static T* SetLength(T*& var, uint64_t size, const char* file, int line)
    {
        var = static_cast<T*>(ReAlloc(var, size, file, line, true));
        return var;
    }
    static void Free(void* block);
    static bool IsAllocated(void* block);
    static uint32_t GetSize(void* block);
    static void DumpMemory(FILE* file = nullptr);
    static void Memory_Tick();
};
