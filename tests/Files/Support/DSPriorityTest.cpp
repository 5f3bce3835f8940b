// Priority queues: scans and their ties, deletions, text form and hostile texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Support/DSTestSupport.h"
#include "Files/Support/DS_Priority.h"

namespace
{
// Each text value goes out of scope at the end of its round, so later checks read what the queue
// holds itself, not this local.
void AddEntries(CDS_Priority& queue, const std::vector<std::pair<const char*, TestValue>>& entries)
{
    for (const auto& [value, priority] : entries)
    {
        TestValue text = Str(value);
        queue.Add(&text.v, &priority.v);
    }
}

// Reads the slots in storage order, not priority order, so a test can see which slot an entry
// moved to.
std::vector<std::string> Values(const CDS_Priority& queue)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < queue.Size(); ++i)
        out.push_back(Shown(&queue.m_pValues[i]));
    return out;
}
} // namespace

TEST(DSPriority, TheFirstOfEqualPrioritiesWinsAndTheLastEntryFillsTheHole)
{
    CDS_Priority queue;
    AddEntries(queue, {{"a", Real(5)}, {"b", Real(2)}, {"c", Real(2)}});
    EXPECT_EQ(Shown(queue.FindMin()), "b");
    EXPECT_EQ(Shown(queue.FindMax()), "a");
    TestValue a = Str("a");
    // Deleting "a" empties slot 0, and the last entry, "c", moves into it. The scan now meets "c"
    // before "b", so the tie at 2 that "b" won before goes to "c".
    queue.Delete(&a.v);
    EXPECT_EQ(Values(queue), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(Shown(queue.FindMin()), "c");

    TestValue result;
    queue.DeleteMin(&result.v);
    EXPECT_EQ(Shown(&result.v), "c");
    EXPECT_EQ(Values(queue), (std::vector<std::string>{"b"}));
    queue.DeleteMax(&result.v);
    // The call before this one removed "b", the last entry, so this one runs on an empty queue and
    // must still overwrite result.
    queue.DeleteMax(&result.v);
    EXPECT_EQ(result.v.kind, uint32_t(VALUE_REAL)) << "an empty queue gives the real 0";
    EXPECT_EQ(result.v.val, 0);
    EXPECT_EQ(queue.FindMin(), nullptr);
    EXPECT_EQ(queue.FindMax(), nullptr);
}

TEST(DSPriority, PrioritiesCompareByKindAndWithinTheEpsilon)
{
    CDS_Priority texts;
    // The text "10" sorts before "2" because its first character is lower; as reals, below, the
    // order is reversed.
    AddEntries(texts, {{"two", Str("2")}, {"ten", Str("10")}});
    EXPECT_EQ(Shown(texts.FindMin()), "ten") << "strings compare as text";
    CDS_Priority numbers;
    AddEntries(numbers, {{"two", Real(2)}, {"ten", Real(10)}});
    EXPECT_EQ(Shown(numbers.FindMin()), "two");
    CDS_Priority near;
    // The two priorities differ by 1e-9, which counts as equal, so the first entry is both the
    // minimum and the maximum.
    AddEntries(near, {{"first", Real(1)}, {"second", Real(1.000000001)}});
    EXPECT_EQ(Shown(near.FindMin()), "first");
    EXPECT_EQ(Shown(near.FindMax()), "first");

    TestValue second = Str("second"), missing = Str("none"), zero = Real(0);
    near.Change(&second.v, &zero.v);
    EXPECT_EQ(Shown(near.FindMin()), "second");
    // Changing a value that is not in the queue must not add it, so the size stays 2.
    near.Change(&missing.v, &zero.v);
    EXPECT_EQ(near.Size(), 2);
    // Find takes a value and gives its priority, here the 0 set by Change.
    EXPECT_EQ(Shown(near.Find(&second.v)), RealText(0));
    EXPECT_EQ(near.Find(&missing.v), nullptr);
}

TEST(DSPriority, TextListsPrioritiesBeforeValuesAndHostileTextsChangeNothing)
{
    CDS_Priority queue;
    AddEntries(queue, {{"a", Real(5)}, {"b", Real(1)}});
    const std::string text = Taken(queue.WriteToString());
    // Numbers are little-endian: version 0x1F6 (502), count 2, then both priorities as kind and
    // double (5 and 1), then both values as kind, length and bytes ("a" and "b").
    EXPECT_EQ(text, "F6010000"
                    "02000000"
                    "00000000"
                    "0000000000001440"
                    "00000000"
                    "000000000000F03F"
                    "01000000"
                    "01000000"
                    "61"
                    "01000000"
                    "01000000"
                    "62");
    CDS_Priority copy;
    ASSERT_TRUE(copy.ReadFromString(text.c_str(), false));
    EXPECT_EQ(Taken(copy.WriteToString()), text);
    EXPECT_EQ(Shown(copy.FindMin()), "b");

    const char* hostile[] = {
        "F7010000"
        "00000000", // another version
        "F6010000"
        "FFFFFF7F", // huge count
        "F6010000"
        "FFFFFFFF", // negative count
        "F6010000"
        "01000000"
        "05000000", // a priority without its value
        "F6010000"
        "01000000"
        "05000000"
        "0200000000000080", // an element count below 0
    };
    for (const char* bad : hostile)
    {
        SCOPED_TRACE(bad);
        // The same queue is used for each text, so a refused read must leave both entries as they
        // were; comparing the written text shows this.
        EXPECT_FALSE(queue.ReadFromString(bad, false));
        EXPECT_EQ(Taken(queue.WriteToString()), text);
    }
    // Version 501 with the legacy flag: oldest records.
    ASSERT_TRUE(queue.ReadFromString("F5010000"
                                     "01000000"
                                     "00000000"
                                     "0000000000000040"
                                     "00000000"
                                     "01000000"
                                     "0000000000000000"
                                     "0100000061",
                                     true));
    // The successful read replaces the two old entries with a single "a". Its priority record
    // holds kind 0, the real 2 and an empty string.
    EXPECT_EQ(Shown(queue.FindMin()), "a");
    EXPECT_EQ(Shown(queue.Find(queue.FindMin())), RealText(2));
}

TEST(DSPriority, CopyOfItselfAndOfNothing)
{
    CDS_Priority queue, copy;
    AddEntries(queue, {{"a", Str("p")}});
    AddEntries(copy, {{"x", Real(1)}, {"y", Real(2)}});
    copy.Assign(&queue);
    EXPECT_EQ(Values(copy), std::vector<std::string>{"a"});
    // Clearing the target before copying would lose the entries here, since source and target are
    // the same queue.
    queue.Assign(&queue);
    EXPECT_EQ(Values(queue), std::vector<std::string>{"a"});
    queue.Assign(nullptr);
    EXPECT_TRUE(queue.Empty());
}
