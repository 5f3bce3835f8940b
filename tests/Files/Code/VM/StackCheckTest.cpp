// The stack check itself: in the test builds it runs in the release loop too, over the handler
// forms only that loop uses, sees an entry a nested block holds as a bit copy of one in its
// caller's stack as one write in two records, and stops code whose argument globals name another
// frame's arguments. Faults come from a broken handler put in place of a block's converted form
// (the debug loop decodes every word, so it runs the real handler and gives the right result).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/ScriptArguments.h"
#include "Files/Code/VM/BytecodeWorld.h"
#include "Files/Code/VM_Internal.h"

namespace
{
// The handler the broken one stands in for.
VMHandler g_stoodIn = nullptr;

// The real handler, then a copy of the first live entry at or above the stack pointer pushed as
// a move that forgot to leave its source dead: one write lives in two places.
uint8_t* LeavesACopyLive(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* exec)
{
    sp = g_stoodIn(word, sp, operand, exec);
    const uint32_t top = uint32_t(sp - exec->stackBase) / 4;
    uint32_t from = top;
    while (exec->tags[from] == VMTag::Number)
        ++from;
    const uint32_t count = VM_TagSlots(exec->tags[from]);
    std::memcpy(sp - 4 * count, exec->stackBase + 4 * uint64_t(from), 4 * count);
    std::memcpy(exec->tags + top - count, exec->tags + from, count);
    VM_OracleMove(exec->oracle, top - count, from, count);
    return sp - 4 * count;
}

// The real handler, then the value it left on top replaced by a bit copy of the first argument of
// the frame the nested block was entered from, no reference taken, as a nested block's arguments
// were copied.
uint8_t* BorrowsTheCallersArgument(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* exec)
{
    sp = g_stoodIn(word, sp, operand, exec);
    const RValue* lent = exec->previous->arguments;
    std::memcpy(static_cast<void*>(sp), lent, VM_VALUE_ENTRY);
    VM_OracleLend(exec, sp, reinterpret_cast<const uint8_t*>(lent), 1);
    return sp;
}

// The real handler, then the argument globals pointed at the calling frame's, as a routine that
// puts back what it saved would leave them after an error returned from the frame.
uint8_t* PutsBackTheCallersArguments(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* exec)
{
    sp = g_stoodIn(word, sp, operand, exec);
    Argument = reinterpret_cast<RValue*>(VM_AtOffset(exec, exec->record->savedArguments));
    g_ArgumentCount = exec->record->savedArgumentCount;
    return sp;
}

class StackCheck : public BytecodeWorld
{
protected:
    void SetUp() override
    {
        if (!kVMStackCheckEverywhere) GTEST_SKIP() << "the release loop runs no stack check in this build";
    }

    // Puts `broken` in place of the converted form of instruction `index` of script `name`;
    // answers the instruction's byte position.
    static int32_t Break(const char* name, int32_t index, VMHandler broken)
    {
        VMBuffer* buffer = Script_Data(Script_Find(name))->m_pCode->m_pVM;
        buffer->convertBuffer();
        auto* forms = static_cast<VMHandler*>(buffer->extra1);
        g_stoodIn = forms[index];
        forms[index] = broken;
        const auto* positions = static_cast<const int32_t*>(buffer->extra2);
        int32_t at = 0;
        while (positions[at / 4] != index)
            at += 4;
        return at;
    }

    // The index of the first instruction of script `name` whose converted form is `form`, -1 when
    // none is.
    static int32_t IndexOf(const char* name, VMHandler form)
    {
        VMBuffer* buffer = Script_Data(Script_Find(name))->m_pCode->m_pVM;
        buffer->convertBuffer();
        const auto* forms = static_cast<const VMHandler*>(buffer->extra1);
        const int32_t count = static_cast<const int32_t*>(buffer->extra2)[buffer->size / 4];
        for (int32_t i = 0; i < count; ++i)
            if (forms[i] == form) return i;
        return -1;
    }

    static std::string Stopped(const std::string& fault, const char* handler, int32_t at, const char* block)
    {
        return "error: Stack check: " + fault + " after " + handler + " at " + std::to_string(at) + " in " +
               block;
    }
};
} // namespace

TEST_F(StackCheck, TheReleaseLoopsOwnFormsAreChecked)
{
    struct Case
    {
        const char* name;
        VMHandler form; // the release loop's own form the block runs
        const char* handler;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"storesALocal", DoPopLocalVariable, "DoPop", "real 3"},
        {"convertsAnInt", DoConvIntToVariable, "DoConv", "real 4"},
        {"callsABuiltin", DoCallLibrary, "DoCall", "real 3"},
        {"callsAScript", DoCallKSC, "DoCall", "real 12"},
    };
    ASSERT_TRUE(StartEntries({
        {"storesALocal", 0,
         "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\npop.v.v local.x\npush.v local.x\nadd.v.v\nret.v"},
        {"convertsAnInt", 0, "push.i 4\nconv.i.v\nret.v"},
        {"callsABuiltin", 0, "push.d -3\nconv.d.v\ncall abs 1\nret.v"},
        {"callsAScript", 0, "push.d 6\nconv.d.v\ncall twice 1\nret.v"},
        {"twice", 1, "push.v arg.#0\npush.i 2\nmul.i.v\nret.v"},
    }));
    // The forms themselves keep the discipline.
    for (const Case& c : cases)
        EXPECT_EQ(RunBoth(c.name), c.result);
    for (const Case& c : cases)
    {
        const int32_t index = IndexOf(c.name, c.form);
        ASSERT_GE(index, 0) << c.name << " runs no such form";
        const int32_t at = Break(c.name, index, LeavesACopyLive);
        EXPECT_EQ(Run(c.name, {}, false), Stopped("one write live in two places", c.handler, at, c.name));
        EXPECT_EQ(Run(c.name, {}, true), c.result) << c.name << " in the debug loop";
    }
}

TEST_F(StackCheck, ItSeesEntriesLentAcrossRecordsAndTheArgumentGlobals)
{
    struct Case
    {
        const char* name;
        const char* broken; // the block whose instruction 1 is broken
        VMHandler breaks;
        const char* fault;
        const char* handler; // of the instruction that stops, `after` bytes past the broken one
        int32_t after;
    };
    const std::vector<Case> cases = {
        // Dropped, the lent value would be freed while outer's entry still holds it.
        {"outer", "inner", BorrowsTheCallersArgument, "an entry taken while live in another place",
         "DoPopNull", 4},
        {"caller", "callee", PutsBackTheCallersArguments,
         "the argument globals name another frame's arguments", "DoConv", 0},
    };
    ASSERT_TRUE(StartEntries({
        // outer(a) runs inner as a block of its own and gives back a; inner pushes 7 and drops it.
        {"outer", 1, "push.i 100001\nconv.i.v\ncall script_execute 1\npopz.v\npush.v arg.#0\nret.v"},
        {"inner", 0, "push.d 7\nconv.d.v\npopz.v\nexit"},
        {"caller", 1, "push.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall callee 2\npopz.v\npush.v arg.#0\nret.v"},
        {"callee", 2, "push.d 3\nconv.d.v\npopz.v\npush.v arg.#1\nret.v"},
    }));
    for (const Case& c : cases)
    {
        EXPECT_EQ(RunBoth(c.name, {Real(5)}), "real 5");
        const int32_t at = Break(c.broken, 1, c.breaks);
        EXPECT_EQ(Run(c.name, {Real(5)}, false), Stopped(c.fault, c.handler, at + c.after, c.broken));
        EXPECT_EQ(Run(c.name, {Real(5)}, true), "real 5") << c.name << " in the debug loop";
    }
}
