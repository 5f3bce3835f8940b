// Arithmetic and logic instructions: operand pairs × operators × result kinds, with the error
// texts, each case an assembled block run in both loops.
#include <gtest/gtest.h>

#include "Files/Code/VM/BytecodeWorld.h"

namespace
{
// An operand: its type letter and value as the assembler reads them; 'v' after the letter makes
// it a variable entry (`conv.<t>.v`); "u" is an undefined variable (what a bare return gives).
struct Operand
{
    std::string type;
    std::string value;
};

std::string PushOf(const Operand& o)
{
    if (o.type == "u") return "call undef 0\n";
    const bool variable = o.type.size() == 2 && o.type[1] == 'v';
    const std::string t = o.type.substr(0, 1);
    return "push." + t + " " + o.value + "\n" + (variable ? "conv." + t + ".v\n" : "");
}

std::string TypeOf(const Operand& o)
{
    return (o.type.size() == 2 || o.type == "u") ? "v" : o.type;
}

struct OperatorCase
{
    const char* op; // mnemonic, with any modifiers after a space
    Operand left, right;
    const char* ret; // the return's type letter
    const char* expected;
};

const OperatorCase kCases[] = {
    // Typed results, returned as whole values.
    {"add", {"d", "1.5"}, {"d", "2"}, "d", "real 3.5"},
    {"add", {"i", "7"}, {"i", "5"}, "i", "real 12"},
    {"sub", {"l", "10"}, {"i", "3"}, "l", "real 7"},
    {"mul", {"i", "6"}, {"d", "0.5"}, "d", "real 3"},
    {"div", {"i", "7"}, {"i", "2"}, "i", "real 3"},
    {"div", {"d", "1"}, {"d", "0"}, "d", "real inf"},
    {"div", {"i", "1"}, {"i", "0"}, "i", "error: DoDiv :: Divide by zero"},
    {"div", {"l", "1"}, {"i", "0"}, "l", "error: DoDiv :: Divide by zero"},
    {"rem", {"i", "7"}, {"i", "2"}, "i", "real 3"},
    {"rem", {"i", "-7"}, {"i", "2"}, "i", "real -3"},
    {"rem", {"d", "7.9"}, {"d", "2"}, "d", "real 3"},
    {"rem", {"i", "7"}, {"d", "2.9"}, "d", "real 3"},
    {"rem", {"d", "5"}, {"d", "0.5"}, "d", "error: DoRem :: Divide by zero"},
    {"rem", {"i", "5"}, {"i", "0"}, "i", "error: DoRem :: Divide by zero"},
    {"mod", {"d", "7.5"}, {"d", "2"}, "d", "real 1.5"},
    {"mod", {"i", "-7"}, {"i", "3"}, "i", "real -1"},
    {"mod", {"d", "5"}, {"d", "0"}, "d", "error: DoMod :: Divide by zero"},
    {"mod", {"i", "5"}, {"d", "0"}, "d", "error: DoMod :: Divide by zero"},
    {"mod", {"i", "5"}, {"i", "0"}, "i", "error: DoMod :: Divide by zero"},
    {"add", {"s", "\"ab\""}, {"s", "\"cd\""}, "s", "string abcd"},
    {"mul", {"d", "3"}, {"s", "\"ab\""}, "s", "string ababab"},
    {"mul", {"d", "0"}, {"s", "\"ab\""}, "s", "string "},
    {"mul", {"i", "2"}, {"s", "\"xy\""}, "s", "string xyxy"},
    {"mul", {"s", "\"ab\""}, {"d", "3"}, "s", "error: DoMul :: Execution Error"},
    {"add", {"d", "1"}, {"s", "\"41abc\""}, "d", "real 42"},
    {"add", {"i", "1"}, {"s", "\"41\""}, "i", "real 42"},
    {"add", {"d", "1"}, {"s", "\"abc\""}, "d", "error: unable to convert string \"abc\" to float"},
    {"add", {"i", "1"}, {"s", "\"abc\""}, "i", "error: unable to convert string \"abc\" to int64"},
    {"sub",
     {"s", "\"3\""},
     {"s", "\"1\""},
     "s",
     "error: DoSub :: Execution Engine - Cannot operate on string type"},
    {"sub", {"d", "1"}, {"s", "\"x\""}, "d", "error: unable to convert string \"x\" to float"},
    {"and", {"d", "6"}, {"d", "3"}, "d", "real 2"},
    {"or", {"i", "6"}, {"i", "3"}, "i", "real 7"},
    {"xor", {"l", "6"}, {"l", "3"}, "l", "real 5"},
    {"and", {"b", "1"}, {"b", "0"}, "b", "bool 0"},
    {"or", {"b", "1"}, {"b", "0"}, "b", "bool 1"},
    {"xor", {"b", "1"}, {"b", "1"}, "b", "bool 0"},
    {"shl", {"i", "1"}, {"i", "33"}, "i", "real 2"},
    {"shl", {"l", "1"}, {"i", "33"}, "l", "real 8589934592"},
    {"shr", {"i", "-1"}, {"i", "4"}, "i", "real -1"},
    {"shr clear", {"i", "-1"}, {"i", "4"}, "i", "real 2147483647"},
    // Variable operands give variable results of the result's kind.
    {"add", {"iv", "7"}, {"i", "5"}, "v", "real 12"}, // an int32 becomes a real variable
    {"add", {"i", "2147483647"}, {"i", "1"}, "i", "real -2147483648"},
    {"add", {"lv", "7"}, {"i", "5"}, "v", "int64 12"},
    {"rem", {"dv", "7.9"}, {"l", "2"}, "v", "int64 3"},
    {"add", {"d", "1"}, {"sv", "\"12.7\""}, "v", "real 13"},
    {"add", {"sv", "\"a\""}, {"sv", "\"b\""}, "v", "string ab"},
    {"and", {"bv", "1"}, {"bv", "1"}, "v", "real 1"}, // a bool variable counts as a real
    {"sub", {"dv", "1"}, {"dv", "0.25"}, "v", "real 0.75"},
    // Undefined operands name their side.
    {"add", {"u", ""}, {"i", "1"}, "v", "error: DoAdd :2: undefined value"},
    {"add", {"i", "1"}, {"u", ""}, "v", "error: DoAdd :1: undefined value"},
    {"sub", {"u", ""}, {"i", "1"}, "v", "error: DoSub :2: undefined value"},
    {"mul", {"i", "1"}, {"u", ""}, "v", "error: undefined value"},
    {"shl", {"i", "1"}, {"u", ""}, "v", "error: DoShl :: undefined value"},
    {"shl", {"u", ""}, {"i", "1"}, "v", "error: DoShl :2: undefined value"},
};

std::string Text(const OperatorCase& c)
{
    std::string op = c.op, modifiers;
    if (const size_t space = op.find(' '); space != std::string::npos)
    {
        modifiers = op.substr(space);
        op = op.substr(0, space);
    }
    return PushOf(c.left) + PushOf(c.right) + op + "." + TypeOf(c.right) + "." + TypeOf(c.left) + modifiers +
           "\nret." + c.ret + "\n";
}

using Operators = BytecodeWorld;
} // namespace

TEST_F(Operators, PairsOperatorsAndResultKinds)
{
    BytecodeGameSpec spec;
    spec.entries.push_back({"undef", 0, "ret"});
    for (size_t i = 0; i < std::size(kCases); ++i)
        spec.entries.push_back({"case" + std::to_string(i), 0, Text(kCases[i])});
    ASSERT_TRUE(Start(spec));
    for (size_t i = 0; i < std::size(kCases); ++i)
        EXPECT_EQ(RunBoth(("case" + std::to_string(i)).c_str()), kCases[i].expected) << Text(kCases[i]);
}

TEST_F(Operators, UnaryOperators)
{
    ASSERT_TRUE(StartEntries({
        {"negInt", 0, "push.i 5\nneg.i\nret.i"},
        {"negVar", 0, "push.l 5\nconv.l.v\nneg.v\nret.v"},
        {"negString", 0, "push.s \"2.5\"\nneg.s\nret.v"},
        {"negBad", 0, "push.s \"x\"\nneg.s\nret.v"},
        {"notBool", 0, "push.b 1\nnot.b\nret.b"},
        {"notInt", 0, "push.i 0\nnot.i\nret.i"},
        {"notReal", 0, "push.d 2.7\nnot.d\nret.d"},
        {"notString", 0, "push.s \"5\"\nnot.s\nret.v"},
        // The script-object modes box the operand: 1 negates or takes the logical not, 2 gives the
        // number itself or its bitwise not.
        {"negMode1", 0, "push.i 5\nneg.i mode 1\nret.v"},
        {"negMode2", 0, "push.s \"2.5\"\nneg.s mode 2\nret.v"},
        {"notMode1", 0, "push.d 0\nnot.d mode 1\nret.b"},
        {"notMode2", 0, "push.i 5\nnot.i mode 2\nret.v"},
    }));
    EXPECT_EQ(RunBoth("negInt"), "real -5");
    EXPECT_EQ(RunBoth("negVar"), "int64 -5");
    EXPECT_EQ(RunBoth("negString"), "real -2.5");
    EXPECT_EQ(RunBoth("negBad"), "error: unable to convert string \"x\" to float");
    EXPECT_EQ(RunBoth("notBool"), "bool 0");
    EXPECT_EQ(RunBoth("notInt"), "real -1");
    EXPECT_EQ(RunBoth("notReal"), "real -3");
    EXPECT_EQ(RunBoth("notString"), "real -6");
    EXPECT_EQ(RunBoth("negMode1"), "real -5");
    EXPECT_EQ(RunBoth("negMode2"), "real 2.5");
    EXPECT_EQ(RunBoth("notMode1"), "bool 1");
    EXPECT_EQ(RunBoth("notMode2"), "real -6");
}

TEST_F(Operators, AScriptObjectOperatorThatCannotReadItsLowerOperandReleasesTheUpperOne)
{
    // The script-object forms take the operand on top before they read the one below; here the
    // lower operand is typed a real where a whole value lies, the wrong-type error. The string on
    // top (the argument's, one more reference) is released all the same, in each form that boxes
    // a pair: addition, arithmetic, logic and the script-object comparisons.
    struct Case
    {
        const char* name;
        const char* op;
        const char* handler;
    };
    const Case kPairs[] = {
        {"addMode2", "add.v.d mode 2", "DoAdd"},
        {"subMode1", "sub.v.d mode 1", "DoSub"},
        {"xorMode1", "xor.v.d mode 1", "DoXor"},
        {"jsLess", "cmp.v.d jslt", "DoSet"},
    };
    std::vector<AsmEntry> entries;
    for (const Case& c : kPairs)
        entries.push_back(
            {c.name, 1, std::string("push.d 1\nconv.d.v\npush.v arg.#0\n") + c.op + "\nret.v\n"});
    ASSERT_TRUE(StartEntries(entries));
    for (const Case& c : kPairs)
        for (const bool debugLoop : {true, false})
        {
            RValue text = Str("held");
            RValue lent;
            SetUndefined(&lent);
            COPY_RValue(&lent, &text);
            EXPECT_EQ(Run(c.name, {lent}, debugLoop),
                      std::string("error: ") + c.handler + " :: Execution Error in " + c.name);
            EXPECT_EQ(text.pRefString->m_refCount, 1) << c.name << (debugLoop ? " (debug loop)" : "");
            FREE_RValue(&text);
        }
}
