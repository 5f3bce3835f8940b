// The bytecode assembler: every mnemonic and operand form against hand-encoded words, labels,
// references left for the loader, and faults with their line; the packed chains resolve to the
// ids the loader gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Tools/Packer/Assembler.h"

namespace
{
// Assembles text that must be accepted. The check is an EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value, so after a failure the caller still compares
// whatever words were produced.
std::vector<uint32_t> Words(const std::string& text)
{
    AsmCode code;
    std::string error;
    EXPECT_TRUE(Pack_Assemble(text, code, error)) << text << ": " << error;
    return code.words;
}

// The counterpart of Words: the text must be refused, and the message comes back for an exact
// comparison.
std::string Fault(const std::string& text)
{
    AsmCode code;
    std::string error;
    EXPECT_FALSE(Pack_Assemble(text, code, error)) << text;
    return error;
}
} // namespace

TEST(Assembler, EveryMnemonicGivesItsWords)
{
    // This bit is set in the first word when operand words follow it. The top byte otherwise holds
    // the instruction, the next byte the types, and the low half a small operand. In pop.i.d
    // arg.#1 the instruction is 05, i is 2 in the low type digit, d is 0 in the high one, and FFF3
    // is the scope, -13.
    const uint32_t follows = 0x40000000;
    const struct
    {
        const char* text;
        // Operands of 64 bits put the low word first: 4294967296 is 2 to the power 32, so push.l
        // gives 0 and then 1.
        std::vector<uint32_t> words;
    } cases[] = {
        {"push.d 1.5", {follows | 0x00000000, 0x00000000, 0x3FF80000}},
        {"push.f 2", {follows | 0x00010000, 0x40000000}},
        {"push.i -3", {follows | 0x00020000, 0xFFFFFFFD}},
        {"push.l 4294967296", {follows | 0x00030000, 0, 1}},
        {"push.b 1", {follows | 0x00040000, 1}},
        {"push.s \"a\"", {follows | 0x00060000, 0}}, // the index comes with the string table
        {"push.p 7", {follows | 0x00070000, 7}},
        {"push.e -2", {0x000FFFFE}},
        {"push.v self.#12", {follows | 0x0005FFFF, 0xA000000C}},
        {"push.v ?.#12[i]", {follows | 0x00050000, 0x0000000C}},
        {"push.v global.#3[e]", {follows | 0x0005FFFB, 0xB0000003}},
        {"push.v 5.#3[p]", {follows | 0x00050005, 0xE0000003}},
        {"pushloc.v local.#2", {follows | 0x0105FFF9, 0xA0000002}},
        {"pushglb.v global.#2", {follows | 0x0205FFFB, 0xA0000002}},
        {"pushbltn.v self.#2", {follows | 0x0305FFFF, 0xA0000002}},
        {"pushi 7", {0x040F0007}},
        {"pushi -1", {0x040FFFFF}},
        {"pop.v.v self.#4", {follows | 0x0555FFFF, 0xA0000004}},
        {"pop.i.d arg.#1", {follows | 0x0502FFF3, 0xA0000001}},
        {"pop.v.x chain.#100001", {follows | 0x0585FFF4, 0xA00186A1}},
        {"pop.e.v 4 0", {0x055F0004}},
        {"pop.e.v -1 2", {0x055F02FF}},
        {"popz.v", {0x1E050000}},
        {"dup.i 0", {0x06020000}},
        {"dup.v 1", {0x06050001}},
        {"dup.v swap 4 2", {0x06059004}},
        {"conv.v.d", {0x07050000}},
        {"conv.i.v mode 3", {0x07520300}},
        {"mul.d.d", {0x08000000}},
        {"div.i.i", {0x09220000}},
        {"rem.l.i", {0x0A230000}},
        {"mod.d.v", {0x0B500000}},
        {"add.s.s", {0x0C660000}},
        {"sub.v.v", {0x0D550000}},
        {"and.b.b", {0x0E440000}},
        {"or.i.l", {0x0F320000}},
        {"xor.l.l", {0x10330000}},
        {"neg.v", {0x11050000}},
        {"not.b", {0x12040000}},
        {"shl.i.i", {0x13220000}},
        {"shr.l.i clear", {0x14230000 | 0x8000}},
        {"cmp.i.v lt", {0x15520100}},
        {"cmp.d.d 12", {0x15000C00}},
        {"call.i abs 1", {follows | 0x19020001, 0}},
        {"call.i #100004 2", {follows | 0x19020002, 100004}},
        {"callv.v 3", {0x19050003}},
        {"ret.v", {0x1C050000}},
        {"ret", {0x1C0F0000}},
        {"exit", {0x1D0F0000}},
        {"break -2", {0xFF0FFFFE}},
        {"word 0x12345678 1", {0x12345678, 1}},
    };
    for (const auto& c : cases)
    {
        // Names the failing instruction, since a mismatch would otherwise show only two lists of
        // words.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Words(c.text), c.words);
    }
}

TEST(Assembler, LabelsGiveWordDisplacements)
{
    // Displacements count words from the branch itself. The branch at word 0 reaches end at word
    // 3, so it holds 3; bt at word 1 goes back to word 0, so it holds -1 in 23 bits, 7FFFFF; bf at
    // word 2 holds 1.
    EXPECT_EQ(Words("top: b end\nbt top\nbf end\nend: exit"),
              (std::vector<uint32_t>{0x16000003, 0x177FFFFF, 0x18000001, 0x1D0F0000}));
    // The first popenv is its own target, so its displacement is 0. With exit in place of a label,
    // popenv gives a fixed word instead of a displacement.
    EXPECT_EQ(Words("pushenv done\nloop: popenv loop\ndone: popenv exit"),
              (std::vector<uint32_t>{0x1A000002, 0x1B000000, 0x1BF00000}));
    // The struct form sets bit 23, just above the displacement, which is still 1.
    EXPECT_EQ(Words("pushenv.struct x\nx: exit"), (std::vector<uint32_t>{0x1A800001, 0x1D0F0000}));
}

TEST(Assembler, ReferencesAreLeftForTheLoader)
{
    AsmCode code;
    std::string error;
    ASSERT_TRUE(Pack_Assemble("push.v self.hp\npush.s \"hi\"\ncall.i show 1\npop.v.v local.t\n.debug 7\n"
                              "push.v global.score\npush.v self.@x\nexit",
                              code, error))
        << error;
    // Offsets are in bytes, and each entry gives the start of its instruction. The three before
    // local.t take two words each, so t stands at 24. The last entry is written with self, yet the
    // @ gives it scope -6 instead of -1.
    EXPECT_EQ(code.variables,
              (std::vector<AsmVariable>{{"hp", -1, 0}, {"t", -7, 24}, {"score", -5, 32}, {"x", -6, 40}}));
    // Strings and functions record the operand word, not the instruction: push.s starts at 8 and
    // its index is at 12, call.i starts at 16 and its function is at 20.
    EXPECT_EQ(code.strings, (std::vector<AsmString>{{"hi", 12}}));
    EXPECT_EQ(code.functions, (std::vector<AsmFunction>{{"show", 20}}));
    EXPECT_EQ(code.locals, (std::vector<std::string>{"t"}));
    // The .debug line takes no space itself; its number goes with the offset of the next
    // instruction, 32.
    EXPECT_EQ(code.debug, (std::vector<AsmDebugPair>{{32, 7}}));
}

TEST(Assembler, FaultsNameTheirLine)
{
    // A missing label is reported at the line that uses it, a duplicate at its second definition.
    // The range for pushi covers both the signed and the unsigned reading of 16 bits, which is why
    // it runs from -32768 to 65535.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"exit\nfrob", "line 2: unknown instruction \"frob\""},
        {"b nowhere", "line 1: unknown label \"nowhere\""},
        {"a: exit\na: exit", "line 2: label \"a\" defined twice"},
        {"push.q 1", "line 1: unknown type \"q\""},
        {"push.i 1 2", "line 1: expected one operand"},
        {"push.i x", "line 1: expected an integer, not \"x\""},
        {"pushi 70000", "line 1: integer 70000 outside -32768 to 65535"},
        {"push.s \"open", "line 1: string without its closing quote"},
        {"push.v self", "line 1: expected <scope>.<name>"},
        {"push.v self.x[z]", "line 1: unknown variable flag 'z'"},
        {"call.i f", "line 1: expected a function and an argument count"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fault(c.text), c.error);
}
