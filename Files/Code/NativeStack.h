#pragma once
// The native stack's headroom. Native code that goes one level deeper for each level of what it
// walks (script code entered from native code, text conversion of nested arrays, nested
// containers) asks NativeStack_TooDeep before each level: past the running thread's headroom it
// raises the runtime error "<what>: nesting too deep" instead of running off the end of the
// stack. The headroom is measured against the running thread's own stack bounds (read once per
// thread), less a reserve that raising and reporting the error, and any native call chain that
// does not nest, may still use.
#include <cstddef>
#include <cstdint>

// The lowest frame address the running thread goes deeper from; all ones until the thread's first
// check reads its bounds, zero where the bounds cannot be read (no check).
extern constinit thread_local uintptr_t t_nativeStackFloor;

// The floor of a thread's stack read as [low, low + size): its low bound plus the reserve (at most
// half the stack). A main thread's stack read under 256 KiB is taken to grow to `mainLimit` bytes
// (the stack size limit) below its top. A stack is taken as at most its top 8 MiB, whatever its
// bounds and limit: nesting is bounded even where the size limit is unlimited.
uintptr_t NativeStack_FloorOf(uintptr_t low, size_t size, bool mainThread, size_t mainLimit);

// The check's slow path: reads the thread's bounds on its first call; raises the error when the
// frame at `frame` lies below the floor. The answer: the error was raised while errors are
// suppressed (it returned).
bool NativeStack_Refuse(const char* what, uintptr_t frame);

// Raises "<what>: nesting too deep" when the running thread's stack has no headroom left past the
// reserve. Answers true only when errors are suppressed and the error returned: the caller goes
// no deeper and gives its fallback.
[[gnu::always_inline]] inline bool NativeStack_TooDeep(const char* what)
{
    const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (frame >= t_nativeStackFloor) [[likely]]
        return false;
    return NativeStack_Refuse(what, frame);
}

// Raises "<what>: nesting too deep" (QXError: returns only while errors are suppressed). For a
// walk that meets a value nested in itself, which would nest without end.
void NativeStack_RaiseTooDeep(const char* what);

// The bytes between the running frame and the floor (0 at or past it); reads the bounds first.
uint64_t NativeStack_Headroom();
