// Break operations (array index checks, element reads, the array owner, the statics marks) and
// the breakpoint table: a planted breakpoint stops in the debugger's loop, then the instruction
// it covers runs.
#include <gtest/gtest.h>

#include "Files/Code/VM/BytecodeWorld.h"

namespace
{
using Breaks = BytecodeWorld;

int g_stops = 0;
void CountStop()
{
    ++g_stops;
}
} // namespace

TEST_F(Breaks, BreakOperations)
{
    ASSERT_TRUE(StartEntries({
        {"negativeIndex", 0, "push.i -1\nbreak -1\nret"},
        {"bigIndex", 0, "push.i 32000\nbreak -1\nret"},
        {"goodIndex", 0, "push.i 31999\nbreak -1\nret.i"},
        {"readElement", 0,
         "push.d 5\npush.i 1\npop.v.d self.arr[i]\npush.v self.arr\npush.i 1\nbreak -2\nret.v"},
        {"readOutside", 0,
         "push.d 5\npush.i 1\npop.v.d self.arr[i]\npush.v self.arr\npush.i 9\nbreak -2\nret.v"},
        {"setOwner", 0, "push.i 5\nbreak -5\npush.i 1\nret.i"},
        {"statics", 0, "break -6\nbreak -7\nbreak -6\nadd.i.i\nret.i"},
        {"unknown", 0, "break -9\nret"},
    }));
    const struct
    {
        const char* script;
        const char* result;
    } cases[] = {
        {"negativeIndex", "error: Array index must be positive"},
        {"bigIndex", "error: Array index must be < 32000"},
        {"goodIndex", "real 31999"},
        {"readElement", "real 5"},
        {"readOutside", "error: Variable Index [9] out of range [2]"},
        {"setOwner", "real 1"},
        {"statics", "real 1"}, // not done (0), marked, done (1)
        {"unknown", "error: Unhandled break instruction 0000fff7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.script), c.result) << c.script;
    // The statics stay marked: a second run sees them done twice.
    EXPECT_EQ(Run("statics"), "real 2");
}

TEST_F(Breaks, APlantedBreakpointStopsThenRunsItsInstruction)
{
    ASSERT_TRUE(StartEntries({{"sum", 0, "push.i 1\npush.i 2\nadd.i.i\nret.i"}}));
    CCode* code = Script_Data(Script_Find("sum"))->m_pCode;
    auto* add = reinterpret_cast<uint32_t*>(code->m_pVM->start + 16);
    const uint32_t addWord = *add;
    VM::Init();
    g_stops = 0;
    g_VMDebugHooks.messageLoop = CountStop;
    VM::SetBreakpoint(add, 0, nullptr);
    VM::SetBreakpoint(add, 0, nullptr); // once per address
    ASSERT_NE(VM::GetBreakpoint(add), nullptr);
    EXPECT_EQ(VM::GetBreakpoint(add)->savedWord, addWord);
    VM::WriteBreakpointsToMemory();
    EXPECT_EQ(*add, VM_BREAKPOINT_WORD);
    for (bool debugLoop : {false, true})
    {
        EXPECT_EQ(Run("sum", {}, debugLoop), "real 3");
        EXPECT_EQ(*add, VM_BREAKPOINT_WORD); // planted again after the stop
    }
    EXPECT_EQ(g_stops, 2);
    VM::ClearBreakpointsFromMemory();
    EXPECT_EQ(*add, addWord);
    VM::ClearBreakpoint(add);
    EXPECT_EQ(VM::GetBreakpoint(add), nullptr);
    g_VMDebugHooks = VMDebugHooks{};
    VM::Init();
}
