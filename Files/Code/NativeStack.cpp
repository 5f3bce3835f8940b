#include "Files/Code/NativeStack.h"

#include <pthread.h>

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

// The running thread's floor: its stack's low bound plus the reserve (at most half the stack);
// zero when the bounds cannot be read.
uintptr_t ReadFloor()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* low = nullptr;
    size_t size = 0;
    const bool read = pthread_attr_getstack(&attr, &low, &size) == 0 && low && size > 0;
    pthread_attr_destroy(&attr);
    if (!read) return 0;
    return reinterpret_cast<uintptr_t>(low) + std::min(kReserve, size / 2);
}

void ReadOnce()
{
    if (t_nativeStackFloor == kUnread) t_nativeStackFloor = ReadFloor();
}
} // namespace

constinit thread_local uintptr_t t_nativeStackFloor = kUnread;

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
