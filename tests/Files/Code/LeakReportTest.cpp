// In the sanitizer build the leak check sees the interpreter's small engine blocks: a try-block
// record left on a call record and a with-block target list dropped are each reported, with the
// call that made it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(QX_ASAN)
#include "Files/Code/VMFrame.h"
#include "Platform/MemoryManager.h"
#include "support/LeakOnPurpose.h"

namespace
{
// A try block pushed and never popped; the call record goes with the thread's stack.
void LeaveATryBlock()
{
    VMCallRecord record{};
    VM_PushTryHandler(&record, 0, VM_NO_TARGET, VM_NO_TARGET, nullptr, nullptr);
}

// A with block's target list of three instances, never freed.
void DropATargetList()
{
    MemoryManager::Alloc(3 * sizeof(CInstance*), __FILE__, __LINE__);
}

// A leak's entry in the report: its size, then the allocation's stack down to the frame of `caller`.
testing::Matcher<const std::string&> LeakFrom(int bytes, const std::string& caller)
{
    return testing::ContainsRegex(
        "Direct leak of " + std::to_string(bytes) +
        " byte\\(s\\) in 1 object\\(s\\) allocated from:(\n +#[0-9]+ [^\n]*)*\n +#[0-9]+ "
        "[^\n]* in [^\n]*" +
        caller + "[ (]");
}

TEST(LeakReport, ALeftTryBlockAndADroppedTargetListAreReported)
{
    static_assert(sizeof(VMTryHandler) == 40 && 3 * sizeof(CInstance*) == 24);
    // The size classes on, as the engine's start-up turns them on; the address sanitizer's leak
    // check ends the process with the sanitizer's status, 1.
    EXPECT_EXIT(
        {
            MemoryManager::Init();
            LeakOnItsOwnThreadAndExit(
                []
                {
                    LeaveATryBlock();
                    DropATargetList();
                });
        },
        testing::ExitedWithCode(1),
        testing::AllOf(testing::HasSubstr("ERROR: LeakSanitizer: detected memory leaks"),
                       LeakFrom(40, "VM_PushTryHandler"), LeakFrom(24, "DropATargetList")));
}
} // namespace
#endif
