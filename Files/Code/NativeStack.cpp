#include "Files/Code/NativeStack.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

#include "Files/Code/Error.h"

namespace
{
// Kept free below the floor: raising and reporting the error (its message, the running event's
// report text, the script stack) and the deepest call chain of native code that does not nest.
// The sanitizer builds' frames are several times larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kReserve = size_t(2) << 20;
#else
constexpr size_t kReserve = size_t(1) << 20;
#endif

constexpr uintptr_t kUnread = ~uintptr_t(0);

// The main thread's stack as the size limit allows where the limit is unlimited or unread.
constexpr size_t kDefaultMainStack = size_t(8) << 20;

// The most stack any thread's nesting may use, whatever its bounds read: under an unlimited size
// limit the main stack reads as the whole gap below it, and nesting that deep takes gigabytes of
// the heap along with the stack before any check refuses it. The usual main stack: a game nests
// as deep under any limit at least as large.
constexpr size_t kLargestStack = kDefaultMainStack;

size_t MainStackLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kDefaultMainStack;
    return size_t(limit.rlim_cur);
}

// The running thread's floor; zero when the bounds cannot be read.
uintptr_t ReadFloor()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* low = nullptr;
    size_t size = 0;
    const bool read = pthread_attr_getstack(&attr, &low, &size) == 0 && low && size > 0;
    pthread_attr_destroy(&attr);
    if (!read) return 0;
    const bool mainThread = getpid() == gettid();
    return NativeStack_FloorOf(reinterpret_cast<uintptr_t>(low), size, mainThread,
                               mainThread ? MainStackLimit() : 0);
}

void ReadOnce()
{
    if (t_nativeStackFloor == kUnread) t_nativeStackFloor = ReadFloor();
}
} // namespace

constinit thread_local uintptr_t t_nativeStackFloor = kUnread;

uintptr_t NativeStack_FloorOf(uintptr_t low, size_t size, bool mainThread, size_t mainLimit)
{
    // The system keeps the space the size limit gives below the main stack free of mappings, so
    // a main stack read smaller than this was read where the stack's growth is emulated (a
    // program run under an instrumentation tool reads the few kilobytes in use so far, next to
    // the room reserved below them): the limit says how far it grows.
    constexpr size_t kSmallestMainStack = size_t(256) << 10;
    if (mainThread && size < kSmallestMainStack && mainLimit > size)
    {
        const uintptr_t top = low + size;
        size = std::min<size_t>(mainLimit, top);
        low = top - size;
    }
    if (size > kLargestStack)
    {
        low += size - kLargestStack;
        size = kLargestStack;
    }
    return low + std::min(kReserve, size / 2);
}

bool NativeStack_Refuse(const char* what, uintptr_t frame)
{
    ReadOnce();
    if (frame >= t_nativeStackFloor) return false;
    NativeStack_RaiseTooDeep(what);
    return true;
}

void NativeStack_RaiseTooDeep(const char* what)
{
    QXError("%s: nesting too deep", what ? what : "<unknown>");
}

uint64_t NativeStack_Headroom()
{
    ReadOnce();
    const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return frame > t_nativeStackFloor ? frame - t_nativeStackFloor : 0;
}
