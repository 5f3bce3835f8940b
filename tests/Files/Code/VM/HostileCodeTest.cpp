// Bytecode whose operand types lie about the stack: each instruction finds the entries it reads
// of the kind it reads them as, or raises its runtime error; and damaged copies of the bytecode
// sample are either refused at load with a message or run without a sanitizer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/VM/BytecodeWorld.h"
#include "Files/Run/GameData.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/CodeFuzz.h"
#include "support/WadFuzz.h"

#if QX_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
class HostileCode : public BytecodeWorld
{
};
} // namespace

TEST_F(HostileCode, AnEntryReadAsWhatItIsNotIsARuntimeError)
{
    const struct
    {
        const char* name;
        const char* code;
        const char* error;
    } cases[] = {
        // Two doubles added as two strings: the four-instruction chunk.
        {"addsAsStrings", "push.d 1\npush.d 2\nadd.s.s\nret.s", "DoAdd :: Execution Error"},
        {"dropsANumberAsAString", "push.l 7\npopz.s\nexit", "DoPopNull :: Execution Error"},
        {"storesANumberAsAValue", "push.d 1\npush.d 2\npop.v.v self.x\nexit", "DoPop :: Execution Error"},
        {"returnsNumbersAsAValue", "push.d 3\npush.d 4\nret.v", "DoRet :: Execution Error"},
        {"callsWithNumbers", "push.d 1\npush.d 2\ncall abs 1\nret.v", "DoCall :: Execution Error"},
        {"duplicatesNumbersAsValues", "push.d 1\npush.d 2\ndup.v 0\nexit", "DoDup :: Execution Error"},
        {"leavesAWithItNeverEntered", "push.d 1\npush.d 2\npush.d 3\npopenv done\ndone: exit",
         "DoPopEnv :: Execution Error"},
        // Half of a string and half of the number beside it.
        {"readsAcrossTwoEntries", "push.s \"ab\"\npush.i 1\npopz.i\npush.i 2\npopz.s\nexit",
         "DoPopNull :: Execution Error"},
    };
    std::vector<AsmEntry> entries;
    for (const auto& c : cases)
        entries.push_back({c.name, 0, c.code});
    ASSERT_TRUE(StartEntries(entries));
    for (const auto& c : cases)
        EXPECT_EQ(RunBoth(c.name), std::string("error: ") + c.error + " in " + c.name) << c.name;
}

TEST_F(HostileCode, WellTypedEntriesStillRun)
{
    ASSERT_TRUE(StartEntries({
        {"joins", 0, "push.s \"ab\"\npush.s \"cd\"\nadd.s.s\nret.s"},
        {"duplicates", 0, "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\ndup.v 0\npopz.v\nsub.v.v\nret.v"},
    }));
    EXPECT_EQ(RunBoth("joins"), "string abcd");
    EXPECT_EQ(RunBoth("duplicates"), "real -1");
}

// 150 mutants of the sample's code, one to three words each, from a fixed seed, each through both
// loops with the leak check on: what a stopped block left is released, never twice, and the two
// loops raise the same errors, run the same instructions and leave the same world.
// QX_CODE_MUTANTS=<first>-<last> runs other seeds.
TEST(CodeMutants, AreRefusedOrRunWithoutHarm)
{
    std::string error;
    const std::vector<uint8_t> sample = CodeFuzz_Sample(QX_SOURCE_DIR, error);
    ASSERT_FALSE(sample.empty()) << error;
    ASSERT_TRUE(WadFuzz_One(sample.data(), sample.size())) << LoadGameData_Error();
    CodeFuzzOutcome outcome;
    const std::string finding = CodeFuzz_CompareLoops(sample.data(), sample.size(), outcome);
    ASSERT_TRUE(finding.empty()) << finding;
    ASSERT_EQ(outcome, CodeFuzzOutcome::Ended);
    uint32_t first = 1, last = 150;
    if (const char* range = std::getenv("QX_CODE_MUTANTS"))
    {
        ASSERT_EQ(std::sscanf(range, "%u-%u", &first, &last), 2) << "QX_CODE_MUTANTS=<first>-<last>";
    }
    int refused = 0, ended = 0, stopped = 0;
    for (uint32_t seed = first; seed <= last; ++seed)
    {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> file = sample;
        ASSERT_TRUE(CodeFuzz_Mutate(file.data(), file.size(), seed, 1 + int(seed % 3)));
        if (!WadFuzz_One(file.data(), file.size()))
        {
            ++refused;
            EXPECT_STRNE(LoadGameData_Error(), "");
            continue;
        }
        CodeFuzzOutcome release;
        const std::string finding = CodeFuzz_CompareLoops(file.data(), file.size(), release);
        EXPECT_TRUE(finding.empty()) << finding;
        ended += release == CodeFuzzOutcome::Ended;
        stopped += release == CodeFuzzOutcome::Stopped;
    }
    const std::string counts = std::to_string(refused) + " refused, " + std::to_string(ended) +
                               " ran to an end, " + std::to_string(stopped) + " stopped by a runtime error";
    EXPECT_GT(refused, 0) << counts;
    EXPECT_GT(ended, 0) << counts;
    EXPECT_GT(stopped, 0) << counts;
#if QX_ASAN
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the mutants leaked (" << counts << ")";
#endif
}

namespace
{
uint32_t WordAt(const std::vector<uint8_t>& file, uint64_t at)
{
    uint32_t word = 0;
    if (at + 4 <= file.size()) std::memcpy(&word, file.data() + at, 4);
    return word;
}

// The call operands that the reference chains of the function table (FUNC: a count, then entries
// {name, reference count, first reference}) reach, all chains together, in order.
std::vector<uint64_t> ChainedCalls(const std::vector<uint8_t>& file)
{
    const int64_t table = Pack_FindChunk(file, "FUNC");
    std::vector<uint64_t> calls;
    for (uint32_t i = 0; table > 0 && i < WordAt(file, uint64_t(table)); ++i)
    {
        const uint64_t entry = uint64_t(table) + 4 + 12 * i;
        uint64_t at = WordAt(file, entry + 8);
        for (uint32_t k = 0; k < WordAt(file, entry + 4) && at < file.size(); ++k)
        {
            calls.push_back(at);
            at += uint64_t(int64_t(int32_t(WordAt(file, at))));
        }
    }
    std::sort(calls.begin(), calls.end());
    return calls;
}
} // namespace

// A call moved to another function of the file's table leaves every reference chain whole: the
// chains reach every call once, as before, and the file still loads.
TEST(CodeMutants, AMovedCallKeepsEveryChainWhole)
{
    std::string error;
    const std::vector<uint8_t> sample = CodeFuzz_Sample(QX_SOURCE_DIR, error);
    ASSERT_FALSE(sample.empty()) << error;
    const std::vector<uint64_t> calls = ChainedCalls(sample);
    ASSERT_GT(calls.size(), 4u);
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> file = sample;
        ASSERT_TRUE(CodeFuzz_MoveCall(file.data(), file.size(), seed));
        EXPECT_NE(file, sample);
        EXPECT_EQ(ChainedCalls(file), calls);
        EXPECT_TRUE(WadFuzz_One(file.data(), file.size())) << LoadGameData_Error();
    }
}

// Half the moved calls go to a function the dictionary names (a nested entry point, a for-in hook,
// a built-in that makes or takes a value carrying an address) when the file's table has one: with
// one such function among five, 28 of these 40 moves go to it, and 17 when the choice is uniform.
TEST(CodeMutants, AMovedCallFavoursTheDictionarysFunctions)
{
    BytecodeGameSpec spec;
    spec.entries = {{"create", 0,
                     "push.d 1\nconv.d.v\ncall string 1\ncall real 1\ncall typeof 1\ncall is_undefined 1\n"
                     "call event_user 1\npopz.v\nexit"}};
    spec.events = {PackEvent{0, 0, 0}};
    const std::vector<uint8_t> file = BytecodeGame(spec);
    const int64_t table = Pack_FindChunk(file, "FUNC");
    ASSERT_GT(table, 0);
    uint64_t user = 0;
    for (uint32_t i = 0; i < WordAt(file, uint64_t(table)); ++i)
    {
        const uint64_t entry = uint64_t(table) + 4 + 12 * i;
        if (std::strcmp(reinterpret_cast<const char*>(file.data()) + WordAt(file, entry), "event_user") == 0)
            user = entry;
    }
    ASSERT_NE(user, 0u);
    int toUser = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        std::vector<uint8_t> moved = file;
        ASSERT_TRUE(CodeFuzz_MoveCall(moved.data(), moved.size(), seed));
        toUser += WordAt(moved, user + 4) > WordAt(file, user + 4);
    }
    EXPECT_GE(toUser, 24) << "of 40 moved calls";
}

// The two loops make their objects at different addresses, so a number or text converted from an
// object's or a pointer's address differs between them, as the runtime's rules allow: the
// comparison masks such values where they show (a variable, a string, the console).
TEST(CodeMutants, AddressesReadAsNumbersDoNotSetTheLoopsApart)
{
    const std::string pointer = "call @@NewObject@@ 0\ncall ptr 1\n";
    BytecodeGameSpec spec;
    spec.entries = {{"create", 0,
                     pointer + "call int64 1\npop.v.v self.whole\n" + pointer +
                         "call string 1\npop.v.v self.text\n" + pointer +
                         "call real 1\npop.v.v self.number\n" +
                         "call @@NewObject@@ 0\nconv.v.l\nconv.l.v\npop.v.v self.converted\n" + pointer +
                         "call int64 1\ncall string 1\ncall show_debug_message 1\npopz.v\nexit"}};
    spec.events = {PackEvent{0, 0, 0}};
    const std::vector<uint8_t> file = BytecodeGame(spec);
    ASSERT_TRUE(WadFuzz_One(file.data(), file.size())) << LoadGameData_Error();
    CodeFuzzOutcome outcome;
    EXPECT_EQ(CodeFuzz_CompareLoops(file.data(), file.size(), outcome), "");
    EXPECT_EQ(outcome, CodeFuzzOutcome::Ended);
}

// What a number is decides the mask, not its size: a ptr made of 1e8 (where valgrind's heap lies)
// read back as a number is masked in a variable and in a text, while plain numbers of the sizes
// heaps take, near 1e8 and above 2^44, stay visible.
TEST(CodeMutants, TheComparisonMasksNumbersMadeFromAnAddressWhateverTheirSize)
{
    const std::string pointer = "push.d 100000000\nconv.d.v\ncall ptr 1\n";
    BytecodeGameSpec spec;
    spec.entries = {{"create", 0,
                     pointer + "call int64 1\npop.v.v self.whole\n" + pointer +
                         "call real 1\npop.v.v self.number\n" + pointer +
                         "call int64 1\ncall string 1\npop.v.v self.text\n" +
                         "push.d 115386720\nconv.d.v\npop.v.v self.plain\n" +
                         "push.l 35184372088832\nconv.l.v\npop.v.v self.large\nexit"}};
    spec.events = {PackEvent{0, 0, 0}};
    const std::vector<uint8_t> file = BytecodeGame(spec);
    const CodeFuzzRun run = CodeFuzz_Run(file.data(), file.size(), false);
    ASSERT_EQ(run.outcome, CodeFuzzOutcome::Ended) << run.transcript;
    for (const char* shown :
         {"=i64 <address>", "=<address>", "=\"<address>\"", "=115386720", "=i64 35184372088832"})
        EXPECT_NE(run.transcript.find(shown), std::string::npos) << shown << "\n" << run.transcript;
    for (const char* hidden : {"100000000", "1e+08"})
        EXPECT_EQ(run.transcript.find(hidden), std::string::npos) << hidden << "\n" << run.transcript;
}

// Every world writes into folders of its own, so a path the runner prints (a text file whose name
// is too long for the system, written at its close) names another folder in each loop's run: the
// comparison reads the run's folders as "<folder>".
TEST(CodeMutants, TheRunsOwnFoldersDoNotSetTheLoopsApart)
{
    const std::string name = "push.i 300\nconv.i.v\npush.s \"x\"\nconv.s.v\ncall string_repeat 2\n";
    BytecodeGameSpec spec;
    spec.entries = {{"create", 0,
                     name + "call file_text_open_write 1\npop.v.v self.file\npush.s \"a\"\nconv.s.v\n"
                            "push.v self.file\ncall file_text_write_string 2\npopz.v\npush.v self.file\n"
                            "call file_text_close 1\npopz.v\nexit"}};
    spec.events = {PackEvent{0, 0, 0}};
    const std::vector<uint8_t> file = BytecodeGame(spec);
    const CodeFuzzRun run = CodeFuzz_Run(file.data(), file.size(), false);
    EXPECT_NE(run.transcript.find("_WriteFile : <folder>/xxx"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("qx-test-"), std::string::npos) << run.transcript;
    CodeFuzzOutcome outcome;
    EXPECT_EQ(CodeFuzz_CompareLoops(file.data(), file.size(), outcome), "");
}
