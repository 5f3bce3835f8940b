// Comparison and conversion instructions: the comparison codes with the tolerance, and the
// conversion table, each block run in both loops.
#include <gtest/gtest.h>

#include "Files/Code/VM/BytecodeWorld.h"

namespace
{
using CompareConv = BytecodeWorld;

// One row of the table: a block that leaves through a typed return, and the exact text its run
// must give.
struct ConvCase
{
    // Assembler source run as a whole entry. The first type suffix is the top operand's: "push.i
    // 3, push.l 2, cmp.l.i ge" has the int64 2 on top and asks 3 >= 2.
    const char* text;
    // Text in the form Run gives, so a raised error is an expected result too. The kind shows the
    // return used: ret.i gives a real, while an int64 stays one through conv.l.v and ret.v.
    const char* result;
};
} // namespace

TEST_F(CompareConv, ComparisonsAndConversions)
{
    // Values sit close to the edges: 0.1 + 0.2 equals 0.3 only by the tolerance, which 1.000011
    // against 1 exceeds; two infinities must be equal although their difference is NaN; 0.5 is
    // false but 0.51 true; 4294967297 is 2^32 + 1, so its low 32 bits give 1.
    const std::vector<ConvCase> cases = {
        // Comparisons: L below, R on top.
        {"push.d 0.1\npush.d 0.2\nadd.d.d\npush.d 0.3\ncmp.d.d eq\nret.b", "bool 1"},
        {"push.d 1\npush.d 1.000011\ncmp.d.d eq\nret.b", "bool 0"},
        {"push.d 1\npush.d 2\ncmp.d.d lt\nret.b", "bool 1"},
        {"push.d 2\npush.d 2\ncmp.d.d le\nret.b", "bool 1"},
        {"push.d 2\npush.d 2\ncmp.d.d ne\nret.b", "bool 0"},
        {"push.i 3\npush.l 2\ncmp.l.i ge\nret.b", "bool 1"},
        {"push.i 3\npush.i 2\ncmp.i.i gt\nret.b", "bool 1"},
        {"push.d 1\npush.d 0\ndiv.d.d\npush.d 1\npush.d 0\ndiv.d.d\ncmp.d.d eq\nret.b", "bool 1"},
        {"push.s \"abc\"\npush.s \"abd\"\ncmp.s.s lt\nret.b", "bool 1"},
        {"push.s \"b\"\npush.s \"b\"\ncmp.s.s eq\nret.b", "bool 1"},
        {"push.s \"x\"\npush.d 1\ncmp.d.s eq\nret.b", "bool 0"},
        {"push.s \"x\"\npush.d 1\ncmp.d.s ge\nret.b", "error: unable to convert string \"x\" to float"},
        {"push.d 1\npush.d 1\ncmp.d.d 0\nret.b", "bool 0"}, // code 0 gives false
        {"push.d 1\nconv.d.v\npush.d 1\nconv.d.v\ncmp.v.v seq\nret.b", "bool 1"},
        // Conversions.
        {"push.s \"TRUE\"\nconv.s.b\nret.b", "bool 1"},
        {"push.s \"False\"\nconv.s.b\nret.b", "bool 0"},
        {"push.s \"yes\"\nconv.s.b\nret.b", "error: unable to convert string \"yes\" to bool"},
        {"push.d 0.5\nconv.d.b\nret.b", "bool 0"},
        {"push.d 0.51\nconv.d.b\nret.b", "bool 1"},
        {"push.i -3\nconv.i.b\nret.b", "bool 0"},
        {"push.d -2.7\nconv.d.i\nret.i", "real -2"},
        {"push.l 4294967297\nconv.l.i\nret.i", "real 1"},
        {"push.s \"12\"\nconv.s.l\nconv.l.v\nret.v", "int64 12"},
        {"push.s \"1.5\"\nconv.s.d\nret.d", "real 1.5"},
        {"push.s \"z\"\nconv.s.i\nret.i", "error: unable to convert string \"z\" to int64"},
        {"push.d 0.25\nconv.d.s\nret.s", "string 0.25"},
        {"push.i -4\nconv.i.s\nret.s", "string -4"},
        {"push.l 123456789012\nconv.l.s\nret.s", "string 123456789012"},
        {"push.b 1\nconv.b.s\nret.s", "string true"},
        {"push.i 4\nconv.i.v\nret.v", "real 4"},
        {"push.l 4\nconv.l.v\nret.v", "int64 4"},
        {"push.b 1\nconv.b.v\nret.v", "bool 1"},
        {"push.s \"x\"\nconv.s.v\nconv.v.s\nret.s", "string x"},
        {"call undef 0\nconv.v.b\nret.b", "bool 0"},
        {"call undef 0\nconv.v.d\nret.d", "error: DoConv :1: illegal undefined/null use"},
        {"push.d 2\nconv.d.b mode 1\nret.b", "bool 1"},
    };
    BytecodeGameSpec spec;
    // A bare ret returns undefined, which the rows calling this entry then convert.
    spec.entries.push_back({"undef", 0, "ret"});
    // The row index makes each name unique, and an assembly failure reports that name.
    for (size_t i = 0; i < cases.size(); ++i)
        spec.entries.push_back({"case" + std::to_string(i), 0, cases[i].text});
    ASSERT_TRUE(Start(spec));
    // All rows share one started game; Run catches a row's error, so later rows still execute.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(RunBoth(("case" + std::to_string(i)).c_str()), cases[i].result) << cases[i].text;
}
