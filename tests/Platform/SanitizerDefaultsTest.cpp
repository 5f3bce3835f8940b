// The address sanitizer's defaults (Platform/SanitizerDefaults.cpp) as the programs get them.
#include <gtest/gtest.h>

#if defined(QX_ASAN)
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// Blocks kept for the whole check, so they are no leak.
std::vector<void*> g_kept;

// In a child process: the main thread's block of a run-time library's thread-local storage placed
// 16 bytes past a page start (small blocks come in order, 48 bytes apart, so the next address is
// known), then the leak check. Exit status 0 when the check ran clean, 3 when the block could not
// be placed, 4 when it found leaks; the check's own fatal error exits with 1.
[[noreturn]] void PlaceTheBlockAndCheck()
{
    void* library = dlopen(QX_TLS_FIXTURE, RTLD_NOW);
    auto block = library ? reinterpret_cast<char* (*)()>(dlsym(library, "TlsFixture_Block")) : nullptr;
    if (!block) _exit(3);
    g_kept.reserve(100000);
    while (g_kept.size() < 100000)
    {
        g_kept.push_back(std::malloc(24));
        if ((reinterpret_cast<uintptr_t>(g_kept.back()) + 48) % 4096 == 16) break;
    }
    if (reinterpret_cast<uintptr_t>(block()) % 4096 != 16) _exit(3);
    _exit(__lsan_do_recoverable_leak_check() ? 4 : 0);
}
} // namespace

// The sanitizer's runtime (GCC 12's) guessed the extent of such a block from the 16 bytes before
// it, which are the allocator's chunk header: the check then scanned a wild range and its tracer
// died ("Tracer caught signal 11"), about one run in 256 wherever the block fell by chance.
TEST(SanitizerDefaultsProcess, TheLeakCheckSurvivesAThreadLocalBlockAtAPageStart)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) PlaceTheBlockAndCheck();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the leak check failed; 3: the block was not placed; 4: leaks";
}
#endif
