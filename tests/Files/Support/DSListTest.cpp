// Lists: growth, positions, set past the end, sorting, marks and the clears that follow them,
// text forms and hostile texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Base/Random.h"
#include "Files/Support/CompareVal.h"
#include "Files/Support/DSTestSupport.h"

namespace
{
// Gives the values as text in list order, so a test can compare a whole list at once and a failure
// prints readable contents.
std::vector<std::string> Contents(CDS_List& list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Size(); ++i)
        out.push_back(Shown(list.GetValue(i)));
    return out;
}

// The TestValue lives for one turn of the loop, so the list must keep its own copy of the value.
void AddReals(CDS_List& list, std::initializer_list<double> reals)
{
    for (double real : reals)
    {
        TestValue value = Real(real);
        list.Add(&value.v);
    }
}

// Expected texts come from the same real-to-text helper everywhere, so tests don't spell out how a
// real is printed.
std::string R(double real)
{
    return RealText(real);
}
} // namespace

// A full list grows by an eighth of its capacity, but by no less than 16 slots. Up to 128 the
// eighth is at most 16, so the steps are 16; then 144 / 8 = 18 gives 162, and 162 / 8 = 20 in
// whole numbers gives 182. The 163rd add is the first that needs more than 162 slots.
TEST(DSList, GrowthIsSixteenSlotsThenAnEighth)
{
    CDS_List list;
    TestValue zero = Real(0);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 163; ++i)
    {
        list.Add(&zero.v);
        // Records a capacity only when it changes, which leaves one number for each growth step.
        if (capacities.empty() || capacities.back() != list.m_capacity) capacities.push_back(list.m_capacity);
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182}));
}

// Insert accepts positions from 0 up to and including the count, while Replace, Delete and
// GetValue stop one short of the count. After the first insert the count is 3, so 3 is already
// outside for those.
TEST(DSList, PositionsOutsideTheListDoNothing)
{
    CDS_List list;
    AddReals(list, {1, 2});
    TestValue nine = Real(9);
    list.Insert(2, &nine.v); // at the count: appends
    list.Insert(4, &nine.v);
    list.Insert(-1, &nine.v);
    list.Replace(3, &nine.v);
    list.Delete(-1);
    list.Delete(3);
    EXPECT_EQ(Contents(list), (std::vector<std::string>{R(1), R(2), R(9)}));
    EXPECT_EQ(list.GetValue(3), nullptr);
    EXPECT_EQ(list.GetValue(-1), nullptr);

    // Removes the 9 and brings the count to 2. Slot 2 is now outside the list, which is why the
    // storage is read directly instead of through GetValue.
    list.Delete(2);
    EXPECT_EQ(list.m_pValues[2].kind, uint32_t(VALUE_REAL)) << "the vacated slot is the real 0";
    EXPECT_EQ(list.m_pValues[2].val, 0);
    TestValue two = Int32(2);
    EXPECT_EQ(list.Find(&two.v), 1) << "the int32 2 finds the real 2";
    // In doubles 0.1 + 0.2 is 0.30000000000000004, not 0.3, so the search has to compare within a
    // tolerance. The value is found at 2, the slot that the delete freed and the add filled again.
    TestValue sum = Real(0.1 + 0.2), third = Real(0.3);
    list.Add(&third.v);
    EXPECT_EQ(list.Find(&sum.v), 2);
}

// Setting index 3 of an empty list makes the count 4 and leaves three slots in between that nobody
// wrote. What those read depends on the history of the storage: real 0 when fresh, undefined after
// a clear.
TEST(DSList, SetPastTheEndAndItsPreviousValue)
{
    CDS_List list;
    TestValue a = Str("a"), previous;
    list.Set(3, &a.v, &previous.v);
    EXPECT_EQ(list.Size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.GetValue(i)->kind, uint32_t(VALUE_REAL)) << "fresh storage reads the real 0";
    EXPECT_EQ(previous.v.kind, uint32_t(VALUE_REAL));

    TestValue b = Str("b");
    // The old value is handed over before it is overwritten, so the caller gets the string "a" and
    // not the new "b".
    list.Set(3, &b.v, &previous.v);
    EXPECT_EQ(Shown(&previous.v), "a");
    // The clear drops the count to 0, and the set at 2 brings it to 3 again, which exposes slots 0
    // and 1 without writing them.
    list.Clear();
    list.Set(2, &b.v, nullptr);
    EXPECT_EQ(list.GetValue(0)->kind, uint32_t(VALUE_UNDEFINED)) << "slots emptied by a clear";

    EXPECT_EQ(ErrorOf([&] { list.Set(-1, &b.v, nullptr); }), "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(list.Size(), 3);
    bool raised = false;
    // Storing at INT32_MAX would need a count one higher than an int32_t can hold, so the list
    // must stay at 3.
    Suppressed([&] { return list.Set(INT32_MAX, &b.v, nullptr); }, &raised);
    EXPECT_EQ(list.Size(), 3) << "an index past what a list can hold stores nothing";
}

// Numbers closer than the comparison's tolerance count as equal, and equal values must keep the
// order they had before the sort, in both directions.
TEST(DSList, SortIsStableKeepsEveryValueAndOrdersNumbersBothWays)
{
    CDS_List numbers;
    AddReals(numbers, {3, 1, 2, -5, 1e300, 2.000000001});
    // An exact comparison would put 2.000000001 ahead of 2 when descending. They count as equal
    // here, so 2 stays first as it was added. The ascending sort starts from this result and again
    // leaves 2 first.
    numbers.Sort(false);
    EXPECT_EQ(Contents(numbers),
              (std::vector<std::string>{R(1e300), R(3), R(2), R(2.000000001), R(1), R(-5)}));
    numbers.Sort(true);
    EXPECT_EQ(Contents(numbers),
              (std::vector<std::string>{R(-5), R(1), R(2), R(2.000000001), R(3), R(1e300)}))
        << "near-equal values keep their order";

    // Mixed kinds compare inconsistently; the sort must still keep every value.
    CDS_List mixed;
    std::vector<TestValue> values = {Real(2),  Str("b"),           Real(1),  Str("10"), Kind(VALUE_UNDEFINED),
                                     Str("a"), Real(2.0000000001), Int32(7), Str(""),   Real(-1)};
    for (TestValue& value : values)
        mixed.Add(&value.v);
    // The order of a mixed sort is not predicted. Both sides are sorted as text before they are
    // compared, so the check fails if a value is lost, doubled or altered, but not over where it
    // ended up.
    std::vector<std::string> before = Contents(mixed);
    for (bool ascending : {true, false})
    {
        mixed.Sort(ascending);
        std::vector<std::string> after = Contents(mixed);
        std::sort(after.begin(), after.end());
        std::vector<std::string> expected = before;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(after, expected);
    }
}

// The fixed seed makes a run repeatable. Only the set of values is checked, since the resulting
// order depends on the generator, and a list with one value is the smallest that can be shuffled.
TEST(DSList, ShuffleKeepsEveryValue)
{
    InitRandom(7);
    CDS_List list;
    AddReals(list, {1, 2, 3, 4, 5});
    list.Shuffle();
    std::vector<std::string> after = Contents(list);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, (std::vector<std::string>{R(1), R(2), R(3), R(4), R(5)}));
    CDS_List one;
    AddReals(one, {8});
    one.Shuffle();
    EXPECT_EQ(Contents(one), std::vector<std::string>{R(8)});
}

// Maps and lists are created in pairs so that handles 0 to 3 exist in both tables. A mark followed
// into the wrong table would then destroy something that the test can see.
TEST(DSList, ClearDestroysWhatMarksNameAndLeavesTheRest)
{
    FakeTables tables;
    for (int i = 0; i < 4; ++i)
    {
        tables.NewMap();
        tables.NewList();
    }
    const int32_t list = tables.NewList(); // handle 4
    // Covers a mark for each table, an unmarked number that equals a live handle, handles outside
    // the table on both sides (99 and -1), a string, and a value that carries both marks.
    std::vector<TestValue> values = {Marked(3, KIND_MARK_DS_MAP),
                                     Real(1),
                                     Marked(2, KIND_MARK_DS_LIST),
                                     Marked(99, KIND_MARK_DS_MAP),
                                     Marked(-1, KIND_MARK_DS_LIST),
                                     Str("x"),
                                     Marked(1, KIND_MARK_DS_MAP | KIND_MARK_DS_LIST)};
    for (TestValue& value : values)
        tables.lists[list]->Add(&value.v);
    tables.lists[list]->Clear();

    EXPECT_EQ(tables.maps[3], nullptr);
    EXPECT_EQ(tables.lists[2], nullptr);
    // Handle 1 carries both marks, and exactly one container may go: the map. The list with the
    // same handle survives.
    EXPECT_EQ(tables.maps[1], nullptr) << "the map mark is tested first";
    EXPECT_NE(tables.lists[1], nullptr);
    EXPECT_NE(tables.maps[0], nullptr);
    EXPECT_NE(tables.maps[2], nullptr);
    // The cleared list itself stays in its slot, only empty. The lock must have been taken during
    // the clear and be back at depth 0 after it.
    EXPECT_EQ(tables.lists[list]->Size(), 0);
    EXPECT_EQ(tables.lockDepth, 0);
    EXPECT_GE(tables.deepestLock, 1);
}

// The list names the map and the map names the list. Clearing or destroying one reaches the other,
// which leads back to the start, so the walk has to recognise a container that it is already
// inside.
TEST(DSList, MarksNamingACycleAreWalkedOnce)
{
    FakeTables tables;
    const int32_t list = tables.NewList();
    const int32_t map = tables.NewMap();
    TestValue toMap = Marked(map, KIND_MARK_DS_MAP), toList = Marked(list, KIND_MARK_DS_LIST), key = Str("l");
    tables.lists[list]->Add(&toMap.v);
    tables.maps[map]->Add(&key.v, &toList.v);

    // A clear keeps the list in its slot: its own mark is met while the walk is inside it.
    tables.lists[list]->Clear();
    EXPECT_EQ(tables.maps[map], nullptr);
    ASSERT_NE(tables.lists[list], nullptr);

    // Destroy: each container is destroyed once (a second delete would be reported by asan).
    const int32_t other = tables.NewMap();
    // The assignment gives back toMap itself, so the reused value now names the new map and its
    // address can be passed on. toList is still right because the list survived the clear.
    tables.lists[list]->Add(&(toMap = Marked(other, KIND_MARK_DS_MAP)).v);
    tables.maps[other]->Add(&key.v, &toList.v);
    tables.DestroyList(list);
    EXPECT_EQ(tables.maps[other], nullptr);
    EXPECT_EQ(tables.lockDepth, 0);
}

// The text is hex with the low byte first: a version, a count, then one record for each value,
// made of its kind and its data. Here 05000000 is the count of 5, and the real 5 ends in 1440
// because its top bytes are 40 14. The undefined value has a kind and no data.
TEST(DSList, TextFormRoundTripsAndHostileTextsChangeNothing)
{
    FakeTables tables;
    const int32_t nested = tables.NewMap();
    CDS_List list;
    std::vector<TestValue> values = {Real(5), Str("a"), Int32(7), Kind(VALUE_UNDEFINED),
                                     Marked(nested, KIND_MARK_DS_MAP)};
    for (TestValue& value : values)
        list.Add(&value.v);
    const std::string text = Taken(list.WriteToString());
    EXPECT_EQ(text, "2E010000"
                    "05000000"
                    "00000000"
                    "0000000000001440"
                    "01000000"
                    "01000000"
                    "61"
                    "07000000"
                    "07000000"
                    "05000000"
                    "00000000"
                    "0000000000000000");

    // Counts are read as signed numbers: FFFFFF7F is 2147483647 and FEFFFFFF is -2. A count must
    // be checked against the text that is left before storage is sized or values are read from it.
    const char* hostile[] = {
        "2F010000"
        "00000000", // another version
        "2E010000"
        "FFFFFF7F", // huge count
        "2E010000"
        "FEFFFFFF", // negative count
        "2E010000"
        "02000000"
        "05000000", // more records than bytes
        "2E010000"
        "01000000"
        "02000000"
        "FFFFFFFF", // an element count below 0
        nullptr,    // no text
    };
    for (const char* bad : hostile)
    {
        // A null pointer can't be streamed as text, so the row without a text is traced under a
        // word of its own.
        SCOPED_TRACE(bad ? bad : "null");
        EXPECT_FALSE(list.ReadFromString(bad, false));
        // A text must be rejected before the old values are cleared. Clearing first would lose the
        // contents and destroy the nested map, which both checks would show.
        EXPECT_EQ(Taken(list.WriteToString()), text);
        EXPECT_NE(tables.maps[nested], nullptr) << "what the marks name is left as it was";
    }

    CDS_List copy;
    // The first read goes into another list, whose values carry no marks, so the nested map is
    // still alive for the last step of the test.
    ASSERT_TRUE(copy.ReadFromString(text.c_str(), false));
    EXPECT_EQ(Taken(copy.WriteToString()), text);
    EXPECT_EQ(copy.GetValue(2)->kind, uint32_t(VALUE_INT32));
    EXPECT_EQ(copy.GetValue(4)->kind, uint32_t(VALUE_REAL)) << "a marked value comes back plain";

    // A good read clears the old values first, destroying what their marks name.
    ASSERT_TRUE(list.ReadFromString(text.c_str(), false));
    EXPECT_EQ(tables.maps[nested], nullptr);
}

// The target starts with three values and the source has two, so the copy must also shrink the
// target. The mark is part of the kind and travels with it, unlike in the text form.
TEST(DSList, CopyKeepsMarksAndACopyOfItselfChangesNothing)
{
    CDS_List list, copy;
    TestValue marked = Marked(4, KIND_MARK_DS_LIST), text = Str("t");
    list.Add(&marked.v);
    list.Add(&text.v);
    copy.Add(&text.v);
    copy.Add(&text.v);
    copy.Add(&text.v);
    copy.Assign(&list);
    EXPECT_EQ(copy.Size(), 2);
    EXPECT_EQ(copy.GetValue(0)->kind, VALUE_REAL | KIND_MARK_DS_LIST);
    // A copy that released its own values before reading them would lose the string here.
    list.Assign(&list);
    EXPECT_EQ(Shown(list.GetValue(1)), "t");
}
