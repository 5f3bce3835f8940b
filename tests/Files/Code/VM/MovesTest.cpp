// Instructions that move, copy, rotate or pad stack entries: each works on whole entries, a moved
// entry keeps the owners it had, and what an instruction cannot do on whole entries is the
// wrong-type error with nothing moved. Each block runs in both loops: the debug loop's stack check
// finds an entry made of two writes or a write live in two places, the reference counts find an
// owner too many or too few, and the sanitizers what is freed twice or lost.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Files/Code/VM/BytecodeWorld.h"

namespace
{
// "ab", made at run time: a string no table holds, which the sanitizer sees freed too early.
const std::string kFresh = "push.s \"a\"\npush.s \"b\"\nadd.s.s\n";

// A block runs with two arguments the test holds: a string and an array. Each run must give both
// back with the one reference the test keeps.
class Moves : public BytecodeWorld
{
protected:
    void SetUp() override
    {
        QXSetString(&m_text, "held");
        SetUndefined(&m_array);
    }
    void TearDown() override
    {
        FREE_RValue(&m_text);
        FREE_RValue(&m_array);
        BytecodeWorld::TearDown();
    }

    // The array argument, made once the game runs (the collector's world is up).
    void MakeArray()
    {
        m_array.pArray = ARRAY_RefAlloc();
        m_array.kind = VALUE_ARRAY;
        RValue element = Real(7);
        SET_RValue_Array(&m_array, &element, 0);
    }

    // `name` with (the string, the array) in one loop; the text of its result, with the
    // references the run left on either argument when they are not the test's one.
    std::string RunHeld(const char* name, bool debugLoop)
    {
        std::vector<RValue> args(2);
        COPY_RValue(&args[0], &m_text);
        COPY_RValue(&args[1], &m_array);
        std::string text = Run(name, args, debugLoop);
        if (const int32_t count = m_text.pRefString->m_refCount; count != 1)
            text += " (string held " + std::to_string(count) + " times)";
        if (m_array.pArray && m_array.pArray->m_refCount != 1)
            text += " (array held " + std::to_string(m_array.pArray->m_refCount) + " times)";
        return text;
    }

    // Each block in both loops: "=<result>", or the name of the handler whose wrong-type error
    // it must raise.
    void ExpectResults(const std::vector<std::pair<std::string, std::string>>& cases)
    {
        for (const auto& [name, outcome] : cases)
        {
            const std::string expected = outcome[0] == '='
                                             ? outcome.substr(1)
                                             : "error: " + outcome + " :: Execution Error in " + name;
            EXPECT_EQ(RunBoth(name.c_str()), expected) << name;
        }
    }

    std::string RunHeldBoth(const char* name)
    {
        const std::string debug = RunHeld(name, true);
        const std::string release = RunHeld(name, false);
        EXPECT_EQ(debug, release) << name << ": the debug loop differs";
        return release;
    }

    RValue m_text;
    RValue m_array;
};

// An entry of a test stack: its code, its bytes, and what it is ('n' number, 's' string,
// 'v' value, 'w' with record). "{w}" in the code stands for the with block's own label.
struct Entry
{
    const char* code;
    int32_t bytes;
    char kind;
};
const Entry kInt{"push.i 7\n", 4, 'n'};
const Entry kDouble{"push.d 2.5\n", 8, 'n'};
const Entry kString{"push.v arg.#0\nconv.v.s\n", 8, 's'};
const Entry kFreshString{"push.s \"a\"\npush.s \"b\"\nadd.s.s\n", 8, 's'};
const Entry kStringValue{"push.v arg.#0\n", 16, 'v'};
const Entry kArrayValue{"push.v arg.#1\n", 16, 'v'};
const Entry kRealValue{"push.d 1\nconv.d.v\n", 16, 'v'};
const Entry kWithOne{"push.i 100001\npushenv {w}\n", 24, 'w'}; // one instance
const Entry kWithTwo{"push.i 1\npushenv {w}\n", 32, 'w'};      // oPair: two instances
const Entry kWithList{"push.i 0\npushenv {w}\n", 40, 'w'};     // oThing: three instances

// Stacks, bottom first, whose tops mix every kind of entry within the sizes the operands reach.
const std::vector<std::vector<Entry>> kStacks = {
    {kStringValue, kArrayValue, kInt, kString, kDouble, kRealValue},
    {kWithOne, kFreshString, kStringValue, kInt, kInt},
    {kDouble, kWithTwo, kArrayValue, kString},
    {kWithList, kStringValue, kInt, kArrayValue},
    {kWithOne, kWithOne, kInt, kInt},
    {kStringValue, kArrayValue, kRealValue, kStringValue},
    {kInt, kInt, kInt, kInt, kInt, kInt},
    {kString, kFreshString, kInt, kString},
};

// The block that pushes `stack` and then runs `instruction`.
std::string StackCode(const std::vector<Entry>& stack, const std::string& instruction)
{
    std::string code, ends;
    for (size_t i = 0; i < stack.size(); ++i)
    {
        std::string push = stack[i].code;
        const std::string label = "w" + std::to_string(i);
        if (const size_t at = push.find("{w}"); at != std::string::npos)
        {
            push.replace(at, 3, label);
            ends += label + ": popenv exit\nexit\n";
        }
        code += push;
    }
    return code + instruction + "\npush.i 0\nret.i\n" + ends;
}

// What the stack looks like from the top: the byte offsets where entries begin (the bottom's
// end included) and the entry kind at each. Numbers hold nothing, so the stack's tags see each
// 4 bytes of one as an entry of its own.
struct Shape
{
    std::vector<int32_t> starts; // top first, then the total
    std::vector<char> kinds;
    int32_t total = 0;
    bool Boundary(int32_t offset) const
    {
        return std::find(starts.begin(), starts.end(), offset) != starts.end();
    }
    char KindAt(int32_t offset) const
    {
        for (size_t i = 0; i < kinds.size(); ++i)
            if (starts[i] == offset) return kinds[i];
        return 0;
    }
    // Whether `count` entries of `kind` of `size` bytes each begin at the top.
    bool All(char kind, int32_t size, int32_t count) const
    {
        for (int32_t i = 0; i < count; ++i)
            if (KindAt(i * size) != kind) return false;
        return true;
    }
    // Whether the top `bytes` hold numbers only.
    bool Numbers(int32_t bytes) const { return All('n', 4, bytes / 4); }
};

Shape ShapeOf(const std::vector<Entry>& stack)
{
    Shape shape;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    {
        for (int32_t at = 0; at < it->bytes; at += it->kind == 'n' ? 4 : it->bytes)
        {
            shape.starts.push_back(shape.total + at);
            shape.kinds.push_back(it->kind);
        }
        shape.total += it->bytes;
    }
    shape.starts.push_back(shape.total);
    return shape;
}

// A case of the table: the instruction and the error it must raise ("" when it must run).
struct MoveCase
{
    std::string instruction;
    std::string error; // "wrong" for the handler's wrong-type error, "underflow", or ""
};

// Every duplication, swap and rearrangement the operands allow up to a small size, with the
// outcome the stack's entries decide.
std::vector<MoveCase> MoveCases(const Shape& shape)
{
    std::vector<MoveCase> cases;
    const struct
    {
        const char* suffix;
        int32_t size;
        char kind; // what each copied entry must be, 0 for numbers
    } types[] = {{"i", 4, 0}, {"d", 8, 0}, {"s", 8, 's'}, {"v", 16, 'v'}};
    for (const auto& type : types)
        for (int32_t n = 0; n < 4; ++n)
        {
            const int32_t bytes = (n + 1) * type.size;
            std::string error;
            if (bytes > shape.total)
                error = "underflow";
            else if (type.kind ? !shape.All(type.kind, type.size, n + 1) || !shape.Boundary(bytes)
                               : !shape.Numbers(bytes))
                error = "wrong";
            cases.push_back({"dup." + std::string(type.suffix) + " " + std::to_string(n), error});
        }
    // The swap: the top a entries go below the next b.
    for (const auto& type : {types[0], types[3]})
        for (int32_t a = 1; a <= (type.size == 4 ? 6 : 3); ++a)
            for (int32_t b = 0; b <= (type.size == 4 ? 6 : 3); ++b)
            {
                const int32_t split = a * type.size, bytes = (a + b) * type.size;
                std::string error;
                if (bytes > shape.total)
                    error = "underflow";
                else if ((type.kind && !shape.All('v', 16, a + b)) ||
                         (b > 0 && (!shape.Boundary(split) || !shape.Boundary(bytes))))
                    error = "wrong";
                cases.push_back({"dup." + std::string(type.suffix) + " swap " + std::to_string(a) + " " +
                                     std::to_string(b),
                                 error});
            }
    // The rearrangement: the top entry of the type goes below the next 4k bytes, then the stack
    // pointer moves 4m bytes.
    for (const auto& type : types)
        for (int32_t k = 0; k <= 6; ++k)
            for (const int32_t m : {-2, 0, 2})
            {
                const int32_t bytes = type.size + 4 * k;
                std::string error;
                if (bytes > shape.total || 4 * m > shape.total)
                    error = "underflow";
                else if (k > 0 && (!shape.Boundary(type.size) || !shape.Boundary(bytes)))
                    error = "wrong";
                cases.push_back(
                    {"pop.e." + std::string(type.suffix) + " " + std::to_string(k) + " " + std::to_string(m),
                     error});
            }
    return cases;
}
} // namespace

TEST_F(Moves, EveryMoveOfEntriesIsWholeOrRefused)
{
    BytecodeGameSpec spec;
    spec.instances = 3;
    spec.pairs = 2;
    struct Expected
    {
        std::string name, instruction, stack, result;
    };
    std::vector<Expected> expected;
    for (size_t s = 0; s < kStacks.size(); ++s)
    {
        const Shape shape = ShapeOf(kStacks[s]);
        for (const MoveCase& c : MoveCases(shape))
        {
            const std::string name = "c" + std::to_string(expected.size());
            spec.entries.push_back({name, 2, StackCode(kStacks[s], c.instruction)});
            const char* handler = c.instruction.rfind("dup", 0) == 0 ? "DoDup" : "DoPop";
            std::string result = "real 0";
            if (c.error == "wrong")
                result = "error: " + std::string(handler) + " :: Execution Error in " + name;
            if (c.error == "underflow") result = "error: Stack underflow in " + name;
            expected.push_back({name, c.instruction, "stack " + std::to_string(s), result});
        }
    }
    ASSERT_TRUE(Start(spec));
    MakeArray();
    for (const Expected& e : expected)
        EXPECT_EQ(RunHeldBoth(e.name.c_str()), e.result) << e.instruction << " over " << e.stack;
}

TEST_F(Moves, APaddedCallKeepsItsArguments)
{
    const std::string fresh = kFresh + "conv.s.v\n";
    BytecodeGameSpec spec;
    spec.entries = {
        {"first2", 2, "push.v arg.#0\nret.v\n"},
        {"first3", 3, "push.v arg.#0\nret.v\n"},
        {"exits2", 2, "exit\n"},
        {"padded", 0, fresh + "call first2 1\nret.v\n"},
        {"paddedTwice", 0, fresh + "call first3 1\nret.v\n"},
        {"paddedExit", 0, fresh + "call exits2 1\npopz.v\npush.i 1\nret.i\n"},
        // method(undefined, first2) called through the value, self the instance 100001.
        {"paddedMethod", 0,
         fresh + "push.i 100001\nconv.i.v\npush.i 100000\nconv.i.v\ncall undef 0\ncall method 2\ncallv.v 1\n"
                 "ret.v\n"},
        {"undef", 0, "ret\n"},
        // The test's array (argument 1) passed on alone and with both arguments.
        {"arrayPadded", 2, "push.v arg.#1\ncall first2 1\npopz.v\nexit\n"},
        {"arrayWhole", 2, "push.v arg.#0\npush.v arg.#1\ncall first2 2\npopz.v\nexit\n"},
        // An argument written by the block goes back to the caller's array of arguments.
        {"writesBack", 2, "push.v arg.#1\npop.v.v arg.#0\nexit\n"},
    };
    ASSERT_TRUE(Start(spec));
    MakeArray();
    EXPECT_EQ(RunBoth("padded"), "string ab");
    EXPECT_EQ(RunBoth("paddedTwice"), "string ab");
    EXPECT_EQ(RunBoth("paddedExit"), "real 1");
    EXPECT_EQ(RunBoth("paddedMethod"), "string ab");
    EXPECT_EQ(RunHeldBoth("arrayPadded"), "undefined");
    EXPECT_EQ(RunHeldBoth("arrayWhole"), "undefined");
    EXPECT_EQ(RunHeldBoth("writesBack"), "undefined");
}

TEST_F(Moves, ARotationThatWouldCutAnEntryMovesNothing)
{
    BytecodeGameSpec spec;
    spec.instances = 3;
    const std::string stringAndReal = "push.s \"x\"\nconv.s.v\npush.d 1\nconv.d.v\n";
    // with (100002) { with (100001) { ... } }: two one-target records, the outer's self 100001.
    const std::string twoRecords = "push.i 100002\npushenv end1\npush.i 100001\npushenv end2\n";
    const std::string ends = "end2: popenv exit\nend1: popenv exit\npush.i 0\nret.i\n";
    spec.entries = {
        {"swapInValues", 0, stringAndReal + "dup.i swap 2 4\npopz.d\npopz.d\npopz.v\nexit\n"},
        {"rearrangeInValues", 0, stringAndReal + "pop.e.d 4 0\npopz.d\npopz.d\npopz.v\nexit\n"},
        {"swapInRecords", 0, twoRecords + "dup.i swap 4 6\npopenv exit\npush.v self.@id\nret.v\n" + ends},
        {"swapCutsAString", 0, kFresh + "push.i 3\ndup.i swap 1 1\nexit\n"},
        {"rearrangeCutsAString", 0, kFresh + "push.i 3\npop.e.i 1 0\nexit\n"},
        // Whole entries move: the string comes to the top, and the two values change places.
        {"swapsWhole", 0, kFresh + "push.i 3\ndup.i swap 1 2\npopz.s\nret.i\n"},
        {"rearrangesWhole", 0,
         "push.d 5\nconv.d.v\n" + kFresh + "conv.s.v\npop.e.v 4 0\npopz.d\npopz.d\nret.v\n"},
    };
    ASSERT_TRUE(Start(spec));
    ExpectResults({{"swapInValues", "DoDup"},
                   {"rearrangeInValues", "DoPop"},
                   {"swapInRecords", "DoDup"},
                   {"swapCutsAString", "DoDup"},
                   {"rearrangeCutsAString", "DoPop"},
                   {"swapsWhole", "=real 3"},
                   {"rearrangesWhole", "=string ab"}});
}

TEST_F(Moves, ADuplicationChecksItsSourceBeforeItCopies)
{
    ASSERT_TRUE(StartEntries({
        {"stringsUnderNumbers", 0, kFresh + "push.i 1\npush.i 2\ndup.s 1\nexit\n"},
        {"valuesUnderAString", 0, kFresh + "conv.s.v\n" + kFresh + "conv.s.v\n" + kFresh + "dup.v 1\nexit\n"},
        {"numbersIntoAValue", 0, kFresh + "conv.s.v\ndup.d 0\nexit\n"},
        {"copiesStrings", 0, kFresh + kFresh + "dup.s 1\nadd.s.s\nadd.s.s\nadd.s.s\nret.s\n"},
    }));
    ExpectResults({{"stringsUnderNumbers", "DoDup"},
                   {"valuesUnderAString", "DoDup"},
                   {"numbersIntoAValue", "DoDup"},
                   {"copiesStrings", "=string abababab"}});
}

TEST_F(Moves, NoAddressIsReadAsANumber)
{
    // The bytes of a string, a string value or a with record (its saved other and self) copied as
    // numbers are the wrong type; the bytes that a popped entry, a with record, a conversion or a
    // call left below the stack pointer read as 0 when pop.e moves back over them. Each gave a heap
    // address (or half of one) as the int64.
    const std::string readTop = "conv.l.v\nret.v\n";
    BytecodeGameSpec spec;
    spec.instances = 3;
    spec.entries = {
        {"dupString", 0, kFresh + "dup.i 1\n" + readTop},
        {"dupValue", 0, kFresh + "conv.s.v\ndup.i 3\n" + readTop},
        {"dupWith", 0,
         "push.i 100002\npushenv end\nbody: dup.i 5\npopz.d\npopz.d\n" + readTop +
             "end: popenv body\npush.i 1\nret.i\n"},
        {"overReleased", 0, "push.i 9\n" + kFresh + "conv.s.v\npopz.v\npop.e.i 0 -4\n" + readTop},
        {"overStored", 0, "push.i 9\n" + kFresh + "conv.s.v\npop.v.v global.kept\npop.e.i 0 -4\n" + readTop},
        {"overWith", 0, "push.i 9\npush.i 100002\npushenv end\nend: popenv end\npop.e.i 0 -4\n" + readTop},
        {"overConverted", 0,
         "push.i 9\npush.s \"1\"\npush.s \"2\"\nadd.s.s\nconv.s.b\npopz.b\npop.e.i 0 -2\n" + readTop},
        {"overCall", 0, "call one 0\npopz.v\npush.i 9\npop.e.i 0 -7\n" + readTop},
        {"one", 0, "push.i 1\nret.i\n"},
    };
    ASSERT_TRUE(Start(spec));
    ExpectResults({{"dupString", "DoDup"},
                   {"dupValue", "DoDup"},
                   {"dupWith", "DoDup"},
                   {"overReleased", "=int64 0"},
                   {"overStored", "=int64 0"},
                   {"overWith", "=int64 0"},
                   {"overConverted", "=int64 0"},
                   {"overCall", "=int64 0"}});
}
