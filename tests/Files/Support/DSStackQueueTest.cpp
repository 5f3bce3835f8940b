// Stacks and queues: order, popped and dequeued slots, queue compaction and growth, text forms
// and hostile texts.
#include <gtest/gtest.h>

#include <string>

#include "Files/Support/DSTestSupport.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "support/ObjectWorld.h"

namespace
{
// A real in text form is a four-byte kind, 0, followed by the eight bytes of the double, lowest
// byte first.
constexpr const char* kReal0 = "00000000"
                               "0000000000000000";
// 1.0 is 0x3FF0000000000000, so its last two bytes in the text are F0 and 3F.
constexpr const char* kReal1 = "00000000"
                               "000000000000F03F";

std::string Repeat(const std::string& part, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}
} // namespace

TEST(DSStack, PopKeepsTheSlotUntilTheNextPushAndTheTextKeepsTheOrder)
{
    CDS_Stack stack;
    TestValue one = Real(1), b = Str("b"), three = Real(3);
    stack.Push(&one.v);
    stack.Push(&b.v);
    stack.Push(&three.v);
    // The pointer leads into the stack's own storage, not to a copy, so it is only good until the
    // next push.
    RValue* popped = stack.Pop();
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(popped->val, 3);
    EXPECT_EQ(stack.Size(), 2);
    EXPECT_EQ(Shown(stack.Top()), "b");
    EXPECT_EQ(popped->val, 3) << "the popped slot still reads the value";
    TestValue four = Real(4);
    // After the pop the stack has two entries, so this push writes slot 2 again, the one that
    // popped points at.
    stack.Push(&four.v);
    EXPECT_EQ(popped->val, 4) << "until a push overwrites it";

    stack.Pop(); // leaves a string in a popped slot: the clear must release it too
    // Two entries are left, the real 1 and "b". The text has version 0x66 (102), the count and the
    // entries from the bottom up; popped slots are not written.
    const std::string text = Taken(stack.WriteToString());
    EXPECT_EQ(text, std::string("66000000") + "02000000" + kReal1 +
                        "01000000"
                        "01000000"
                        "62");
    CDS_Stack copy;
    ASSERT_TRUE(copy.ReadFromString(text.c_str(), false));
    // The last entry of the text ends on top again, so the copy pops in the same order as the
    // original would.
    EXPECT_EQ(Shown(copy.Pop()), "b");
    EXPECT_EQ(copy.Pop()->val, 1);
    EXPECT_EQ(copy.Pop(), nullptr);
    EXPECT_EQ(copy.Top(), nullptr);
}

TEST(DSQueue, CompactsOnlyOnceHalfIsUsedUpPastSixteenSlots)
{
    CDS_Queue queue;
    for (int i = 0; i < 40; ++i)
    {
        TestValue value = Real(i);
        queue.Enqueue(&value.v);
    }
    // 48 is the first multiple of 16 that holds 40 entries.
    EXPECT_EQ(queue.m_capacity, 48);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(queue.Dequeue()->val, i);
    EXPECT_EQ(queue.m_head, 20) << "slot 19 < end / 2: no compaction";
    // This takes slot 20, which is no longer below 40 / 2, so the 19 remaining entries move to the
    // front: head becomes 0 and end becomes 19.
    RValue* twentieth = queue.Dequeue();
    // The entries move into slots 0 to 18, so slot 20, which the pointer refers to, is not
    // overwritten.
    EXPECT_EQ(twentieth->val, 20) << "the handed-back slot keeps its value";
    EXPECT_EQ(queue.m_head, 0);
    EXPECT_EQ(queue.m_end, 19);
    EXPECT_EQ(Shown(queue.Head()), RealText(21));
    EXPECT_EQ(Shown(queue.Tail()), RealText(39));

    CDS_Queue small;
    for (int i = 0; i < 10; ++i)
    {
        TestValue value = Str("x");
        small.Enqueue(&value.v);
    }
    // Dequeue gives null on an empty queue, which ends the loop.
    while (small.Dequeue())
        ;
    // Head and end both stand at 10 now. Being empty means that they meet, not that they are 0.
    EXPECT_EQ(small.m_head, 10) << "a queue that never passes 16 never compacts";
    EXPECT_TRUE(small.Empty());
}

TEST(DSQueue, TextHoldsEverySlotAndClearKeepsTheBlockAtCapacityZero)
{
    CDS_Queue queue;
    TestValue one = Real(1);
    queue.Enqueue(&one.v);
    const std::string text = Taken(queue.WriteToString());
    // After version 0xCA (202) come the end (1), the head (0) and the capacity (0x10, so 16). All
    // 16 slots follow, the unused ones as real 0.
    EXPECT_EQ(text, std::string("CA000000") +
                        "01000000"
                        "00000000"
                        "10000000" +
                        kReal1 + Repeat(kReal0, 15));

    CDS_Queue copy;
    ASSERT_TRUE(copy.ReadFromString(text.c_str(), false));
    EXPECT_EQ(copy.m_capacity, 16);
    EXPECT_EQ(copy.Dequeue()->val, 1);

    // Remembered to show that neither the clear nor the next growth moves the storage.
    RValue* block = queue.m_pValues;
    queue.Clear();
    EXPECT_EQ(queue.m_capacity, 0);
    EXPECT_EQ(queue.m_pValues, block);
    // With the capacity at 0 this enqueue has to grow the queue again, which brings back 16 slots
    // at the same address.
    queue.Enqueue(&one.v);
    EXPECT_EQ(queue.m_capacity, 16);
    EXPECT_EQ(queue.m_pValues, block) << "the block never shrinks, so it is reused";
}

TEST(DSStackQueue, CopiesAreIndependentAndACopyOfItselfChangesNothing)
{
    CDS_Queue queue, other;
    TestValue a = Str("a"), b = Str("b");
    queue.Enqueue(&a.v);
    queue.Enqueue(&b.v);
    // Moves the head to slot 1, so the copy is right only if it takes the head over too; otherwise
    // its first value would be "a".
    queue.Dequeue();
    other.Assign(&queue);
    EXPECT_EQ(Shown(other.Head()), "b");
    queue.Assign(&queue);
    EXPECT_EQ(Shown(queue.Head()), "b");

    CDS_Stack stack, copy;
    stack.Push(&a.v);
    copy.Push(&b.v);
    copy.Push(&b.v);
    // The target held more entries than the source, so its size must drop from 2 to 1 rather than
    // keep an old entry on top.
    copy.Assign(&stack);
    EXPECT_EQ(copy.Size(), 1);
    EXPECT_EQ(Shown(copy.Top()), "a");
    stack.Assign(nullptr);
    EXPECT_TRUE(stack.Empty());
}

// Arrays of hostile texts are collected objects: they need a collector to go.
class DSStackQueueTexts : public ObjectWorld
{
};

TEST_F(DSStackQueueTexts, HostileTextsAreRefusedWithTheContainerUnchanged)
{
    CDS_Stack stack;
    CDS_Queue queue;
    TestValue kept = Str("kept");
    stack.Push(&kept.v);
    queue.Enqueue(&kept.v);
    // Both texts are taken before the first refused read and serve as the reference for every row.
    const std::string stackBefore = Taken(stack.WriteToString());
    const std::string queueBefore = Taken(queue.WriteToString());

    struct Row
    {
        const char* label;
        std::string text;
        // Chooses the container that reads the text: true for the queue, false for the stack.
        bool queue;
    };
    // The huge counts claim 2147483647 entries with little or no data behind them. The queue
    // headers run end, head, capacity, so "head past end" is end 1 with head 2. In the deep
    // nesting rows each repeated piece is an array of one element, giving 300 levels around a
    // single real.
    const Row rows[] = {
        {"stack: other version",
         "67000000"
         "00000000",
         false},
        {"stack: queue text", queueBefore, false},
        {"stack: huge count",
         "66000000"
         "FFFFFF7F" +
             Repeat(kReal0, 2),
         false},
        {"stack: negative count",
         "66000000"
         "FEFFFFFF",
         false},
        {"stack: deep nesting",
         "66000000"
         "01000000" +
             Repeat("0200000001000000", 300) + kReal0,
         false},
        {"stack: not hexadecimal", "hello", false},
        {"stack: empty", "", false},
        {"queue: other version",
         "CB000000"
         "00000000"
         "00000000"
         "00000000",
         true},
        {"queue: head past end",
         "CA000000"
         "01000000"
         "02000000"
         "02000000" +
             Repeat(kReal0, 2),
         true},
        {"queue: end past capacity",
         "CA000000"
         "03000000"
         "00000000"
         "02000000" +
             Repeat(kReal0, 2),
         true},
        {"queue: negative head",
         "CA000000"
         "01000000"
         "FFFFFFFF"
         "02000000" +
             Repeat(kReal0, 2),
         true},
        {"queue: huge capacity",
         "CA000000"
         "00000000"
         "00000000"
         "FFFFFF7F",
         true},
        {"queue: deep nesting",
         "CA000000"
         "01000000"
         "00000000"
         "01000000" +
             Repeat("0200000001000000", 300) + kReal0,
         true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        if (row.queue)
        {
            EXPECT_FALSE(queue.ReadFromString(row.text.c_str(), false));
            // Comparing the whole text covers the head, the end, the capacity and the slots, and
            // since nothing changes, no row depends on the one before.
            EXPECT_EQ(Taken(queue.WriteToString()), queueBefore);
        }
        else
        {
            EXPECT_FALSE(stack.ReadFromString(row.text.c_str(), false));
            EXPECT_EQ(Taken(stack.WriteToString()), stackBefore);
        }
    }
}

TEST(DSStackQueue, OlderVersionsAndTheLegacyFlagReadOlderRecords)
{
    CDS_Stack stack;
    // Version 101: old records, where an int32 has no payload.
    ASSERT_TRUE(stack.ReadFromString("65000000"
                                     "02000000"
                                     "07000000"
                                     "010000000100000061",
                                     false));
    // The int32 record is just its kind, 7, with nothing after it. Reading a payload there would
    // swallow the start of the string record and "a" would not come out.
    EXPECT_EQ(Shown(stack.Pop()), "a");
    EXPECT_EQ(stack.Top()->kind, uint32_t(VALUE_INT32));
    // The legacy flag: oldest records (kind, real, string) for any version.
    CDS_Queue queue;
    // The header has end 1, head 0 and capacity 1. The single record is kind 1, an unused real 0,
    // then length 1 and the byte 61.
    ASSERT_TRUE(queue.ReadFromString("CA000000"
                                     "01000000"
                                     "00000000"
                                     "01000000"
                                     "01000000"
                                     "0000000000000000"
                                     "0100000061",
                                     true));
    EXPECT_EQ(Shown(queue.Dequeue()), "a");
}
