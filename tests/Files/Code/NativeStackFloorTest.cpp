// The nesting check's floor from a thread's stack bounds as the system reports them.
#include <gtest/gtest.h>

#include <cstdint>

#include "Files/Code/NativeStack.h"

namespace
{
constexpr size_t kKiB = 1024;
constexpr size_t kMiB = 1024 * kKiB;
constexpr uintptr_t kTop = uintptr_t(0x7ffd00000000);

TEST(NativeStackFloor, AMainStackReadAsAFewKilobytesGrowsToItsLimit)
{
    // Under an instrumentation tool the main thread's stack reads as the 12 KiB in use so far:
    // taken as read, every call a few kilobytes deep was refused as nesting too deep.
    const uintptr_t read = NativeStack_FloorOf(kTop - 12 * kKiB, 12 * kKiB, true, 8 * kMiB);
    EXPECT_EQ(read, NativeStack_FloorOf(kTop - 8 * kMiB, 8 * kMiB, false, 0));
    EXPECT_LT(read, kTop - 4 * kMiB);

    struct Case
    {
        const char* what;
        size_t size;
        bool mainThread;
        size_t mainLimit;
        size_t expectedSize; // the stack the floor is taken from
    };
    const Case cases[] = {
        {"a main stack read whole", 8 * kMiB, true, 8 * kMiB, 8 * kMiB},
        {"a main stack read at 256 KiB", 256 * kKiB, true, 8 * kMiB, 256 * kKiB},
        {"a small thread stack", 64 * kKiB, false, 0, 64 * kKiB},
        {"a main stack under a limit no larger", 12 * kKiB, true, 12 * kKiB, 12 * kKiB},
        {"a main stack under a 4 MiB limit", 12 * kKiB, true, 4 * kMiB, 4 * kMiB},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(NativeStack_FloorOf(kTop - c.size, c.size, c.mainThread, c.mainLimit),
                  NativeStack_FloorOf(kTop - c.expectedSize, c.expectedSize, false, 0))
            << c.what;
    }
    // The floor keeps at least half of any stack free of the reserve.
    EXPECT_EQ(NativeStack_FloorOf(kTop - 64 * kKiB, 64 * kKiB, false, 0), kTop - 32 * kKiB);
}

TEST(NativeStackFloor, AStackIsTakenAsAtMostItsTop8MiB)
{
    // Under an unlimited size limit the main stack reads as the whole gap below it: the nesting
    // it allowed took gigabytes of heap along with the stack before any check refused it.
    struct Case
    {
        const char* what;
        size_t size;
        bool mainThread;
        size_t mainLimit;
    };
    const Case cases[] = {
        {"a main stack read as the gap an unlimited limit leaves", size_t(100) << 30, true, 8 * kMiB},
        {"a main stack under a 64 MiB limit", 64 * kMiB, true, 64 * kMiB},
        {"a main stack read as a few kilobytes under a 1 GiB limit", 12 * kKiB, true, size_t(1) << 30},
        {"a thread stack of 1 GiB", size_t(1) << 30, false, 0},
    };
    const uintptr_t ceiling = NativeStack_FloorOf(kTop - 8 * kMiB, 8 * kMiB, false, 0);
    for (const Case& c : cases)
        EXPECT_EQ(NativeStack_FloorOf(kTop - c.size, c.size, c.mainThread, c.mainLimit), ceiling) << c.what;
}
} // namespace
