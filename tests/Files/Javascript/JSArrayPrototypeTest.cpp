// The Array prototype's methods, called as scripts call them: fetched from an Array object and
// called with it as this. Callbacks are native functions that record what they were given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Files/Code/NativeStack.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "JSObjectsWorld.h"

namespace
{
// Each callback appends to this text and nothing trims it, so a test that runs several sorts or
// folds clears it in between. DoubleAndGrow also depends on its length.
std::string g_calls;  // what the callbacks saw, one "(...)" per call
// At -1 no call fails. Set to n, it lets n calls through and the next one raises: with 4, four
// calls bring it to 0 and the fifth throws. That call also takes it back to -1, so one setting
// causes one failure.
int g_callsLeft = -1; // counts down; the call that reaches 0 raises a TypeError

// A value of another kind counts as 0, so a comparator given undefined still returns a number and
// not NaN.
double Number(const RValue& value)
{
    return KIND_RValue(&value) == VALUE_REAL ? value.val : 0;
}

// Objects are written as a fixed marker, which keeps the expected texts independent of their
// contents: a map callback on element 0 with value 1 gives "(1,0,<object>)".
void Record(int argc, RValue* args)
{
    std::string call = "(";
    for (int i = 0; i < argc; ++i)
        call += (i ? "," : "") +
                (KIND_RValue(&args[i]) == VALUE_OBJECT ? std::string("<object>") : JSShow(args[i]));
    g_calls += call + ")";
}

// (x, y): x - y, recorded; raises once g_callsLeft runs out.
void Subtract(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Recording comes before the failure check, so the call that raises is in g_calls too;
    // SortWithComparator counts on this when it expects failAt + 1 calls.
    Record(argc, args);
    // The first half of the test keeps the decrement from running while the counter is -1, so an
    // unarmed counter stays at -1 however many calls follow.
    if (g_callsLeft >= 0 && g_callsLeft-- == 0)
    {
        JSThrowTypeError("comparator failed");
        return;
    }
    // The kind and number are written straight into the result, so whatever it held is released
    // first.
    FREE_RValue(&result);
    result.kind = VALUE_REAL;
    result.val = Number(args[0]) - Number(args[1]);
}

// A comparator answering a constant: -0.5 (truncated: equal) or -1 (less).
void MinusHalf(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result.kind = VALUE_REAL;
    result.val = -0.5;
}
void MinusOne(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    result.kind = VALUE_REAL;
    result.val = -1;
}

// (value, index, array): value * 2, recorded; the first call appends an element to the array.
void DoubleAndGrow(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Record(argc, args);
    // Record has already run, so the length tells the calls apart: after the first call g_calls is
    // "(1,0,<object>)", 14 characters, and after a second it is 28. This holds only if g_calls was
    // empty when the iteration began and the first record is under 16 characters.
    if (g_calls.size() < 16 && argc >= 3 && KIND_RValue(&args[2]) == VALUE_OBJECT)
    {
        RValue extra{{0}, 0, VALUE_REAL};
        extra.val = 99;
        // The slot count is the index just past the last element, so this write makes the array
        // one longer while map is still walking it.
        SetArrayEntry(JS_ArrayElementStore(args[2].pObj),
                      int32_t(JS_ArrayElementStore(args[2].pObj)->m_slotCount), &extra);
    }
    FREE_RValue(&result);
    result.kind = VALUE_REAL;
    result.val = Number(args[0]) * 2;
}

// (value): value > 1.
void MoreThanOne(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    result.kind = VALUE_BOOL;
    result.val = Number(args[0]) > 1 ? 1 : 0;
}

// (accumulator, value, index, array): their texts joined, recorded.
void Concatenate(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Record(argc, args);
    QXCreateString(&result, (JSShow(args[0]) + JSShow(args[1])).c_str());
}

// SetUp does not reset this counter or the headroom below it; both serve a single test, and
// another test using CountedSubtract would have to set them back first.
int64_t g_compared = 0;
// Starting at the largest value lets the first comparison's headroom replace it through std::min.
uint64_t g_leastHeadroom = UINT64_MAX; // the least native stack headroom a comparison saw

// (x, y): x - y, counted, with the stack's headroom noted.
void CountedSubtract(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ++g_compared;
    // Headroom shrinks as the stack deepens, so the minimum over the comparisons marks the deepest
    // point at which the sort called its comparator.
    g_leastHeadroom = std::min(g_leastHeadroom, NativeStack_Headroom());
    FREE_RValue(&result);
    result.kind = VALUE_REAL;
    result.val = Number(args[0]) - Number(args[1]);
}

// The values 0 .. count - 1 placed so that each pivot the quicksort takes (the middle of its
// range) is the largest of the range: every partition splits off one element.
std::vector<int> LargestPivotOrder(int count)
{
    // The function replays the quicksort's moves on positions instead of values and hands out the
    // values as it learns which starting position supplies each pivot. For count 3 it returns 0,
    // 2, 1: the middle element is 2, and after it is split off the range is 1, 0, whose middle
    // element is again the largest.
    std::vector<int> slot(size_t(count), 0); // which starting position each slot holds
    std::iota(slot.begin(), slot.end(), 0);
    std::vector<int> value(size_t(count), 0);
    for (int last = count - 1; last >= 0; --last)
    {
        // This is the quicksort's first step, the middle element moving to the front. The range is
        // always 0 to last, because the part right of a largest pivot is empty.
        std::swap(slot[0], slot[size_t(last / 2)]);
        // The element now in front is the pivot, so the position it started from gets the largest
        // value not yet given out.
        value[size_t(slot[0])] = last;
        // All other elements are smaller, so partitioning swaps each with itself and then
        // exchanges the pivot with the last one. Repeating that here keeps slot in step for the
        // next, shorter range.
        std::swap(slot[0], slot[size_t(last)]);
    }
    return value;
}

// The quicksort as the array method describes it, over plain numbers: the comparisons it makes,
// "(x,y)" each, in order.
void ReferenceQuicksort(std::vector<double>& v, int64_t first, int64_t last, std::string& calls)
{
    // An empty range, such as first to first - 1 when the pivot was the smallest, ends here as
    // well as a range of one.
    if (first >= last) return;
    std::swap(v[size_t(first)], v[size_t((first + last) / 2)]);
    // From first + 1 up to position lie the elements found less than the pivot, which itself waits
    // at first until the scan ends.
    int64_t position = first;
    for (int64_t j = first + 1; j <= last; ++j)
    {
        // The element comes first and the pivot second, the argument order the comparator must
        // see; swapping them would change every entry of the transcript.
        calls +=
            "(" + JSShow(JS_RealValue(v[size_t(j)])) + "," + JSShow(JS_RealValue(v[size_t(first)])) + ")";
        // Only a strictly smaller element moves left. Ties stay on the right of the pivot, which
        // decides the order equal elements end in.
        if (v[size_t(j)] - v[size_t(first)] < 0) std::swap(v[size_t(++position)], v[size_t(j)]);
    }
    // The pivot trades places with the last smaller element and is then final, so neither
    // recursion includes it.
    std::swap(v[size_t(first)], v[size_t(position)]);
    // The left part is sorted completely before the right; the other order would give the same
    // numbers but another list of calls.
    ReferenceQuicksort(v, first, position - 1, calls);
    ReferenceQuicksort(v, position + 1, last, calls);
}

// Fixture for the tests below: it clears the callbacks' shared record before each test and builds
// arrays with chosen elements or holes.
class JSArrayMethods : public JSObjectsWorld
{
protected:
    void SetUp() override
    {
        JSObjectsWorld::SetUp();
        g_calls.clear();
        g_callsLeft = -1;
    }
    // Wraps a native routine in a method object, so that the prototype's methods can call it like
    // a script function.
    RValue Function(BuiltinRoutine routine) { return Object(NewMethod(routine)); }
    // A new Array of `count` elements, element i made by `element(i)`.
    template <typename Make> RValue ArrayOf(int count, Make element)
    {
        // Array called with one number makes that many holes, so the length is right from the
        // start and each write below fills an existing position.
        RValue array = Construct(Global("Array"), {Real(double(count))}).value;
        for (int i = 0; i < count; ++i)
        {
            RValue made = element(i);
            SetArrayEntry(JS_ArrayElementStore(array.pObj), i, &made);
        }
        return array;
    }
    // An array with holes where `present` is false: [1, <hole>, 3] is Sparse({1, 0, 3}, {1, 0, 1}).
    RValue Sparse(std::initializer_list<double> values, std::initializer_list<bool> present)
    {
        // The store begins as holes only, and skipping a write is what leaves one. Both lists need
        // the same length, since present is read once for each value.
        RValue array = Construct(Global("Array"), {Real(double(values.size()))}).value;
        auto p = present.begin();
        int i = 0;
        for (double value : values)
        {
            RValue element = Real(value);
            // The flag pointer advances for holes too, which keeps flags and values paired; the
            // value given for a hole is ignored.
            if (*p++) SetArrayEntry(JS_ArrayElementStore(array.pObj), i, &element);
            ++i;
        }
        return array;
    }
};

TEST_F(JSArrayMethods, JoinAndToString)
{
    RValue holes = Sparse({1, 0, 3}, {true, false, true});
    EXPECT_EQ(TextOf(Method(holes, "join").value), "1,3") << "a missing element drops the separator after it";
    RValue undefinedMiddle = NewArray({Real(1), Undefined(), Null(), Real(3)});
    // Undefined and null give empty text but, unlike a hole, keep their separators: "1", "", ""
    // and "3" joined by commas make "1,,,3".
    EXPECT_EQ(TextOf(Method(undefinedMiddle, "join").value), "1,,,3");
    RValue pair = NewArray({Real(1), Str("b")});
    // An undefined passed explicitly is turned into the text "undefined"; only a missing argument
    // selects the comma.
    EXPECT_EQ(TextOf(Method(pair, "join", {Undefined()}).value), "1undefinedb");
    EXPECT_EQ(TextOf(Method(pair, "join", {Str(" - ")}).value), "1 - b");
    EXPECT_EQ(TextOf(Method(pair, "toString").value), "1,b");
    EXPECT_EQ(TextOf(Method(NewArray({}), "join").value), "");

    EXPECT_EQ(TextOf(Method(NewArray({Real(1.5), Str("a"), Undefined(), Null()}), "toLocaleString").value),
              "1.5,a,,");
    RValue shadowed = NewArray({Real(1)});
    // The own property hides the prototype's join, and toString looks join up on the array, so it
    // finds a number and falls back to the class text.
    shadowed.pObj->Add("join", 5.0, 7);
    EXPECT_EQ(TextOf(Method(shadowed, "toString").value), "[object Array]") << "join is no function";

    QXObjectBase* bare = NewStruct(); // no toString, no valueOf: no text
    EXPECT_EQ(Method(pair, "join", {Object(bare)}).error,
              Thrown("TypeError", "Array.join : toString on seperator caused exception"));
    EXPECT_EQ(Method(NewArray({Object(bare)}), "join").error,
              Thrown("TypeError", "Array.join : toString on element caused exception"));
}

TEST_F(JSArrayMethods, GenericMethodsChangeTheArrayThroughProperties)
{
    // Each row runs on a fresh [1, 2, 3]. Negative starts count from the end and too large counts
    // are cut: splice(-2, 9, "z") starts at 3 - 2 = 1, removes the two elements left there and
    // puts "z" in their place, giving "1|z". slice(-2, 5) likewise covers indexes 1 and 2.
    struct Case
    {
        const char* method;
        std::vector<RValue> args;
        // What the method returns, as Show writes it, with brackets around an array.
        const char* result;
        // The elements of the array the method was called on, which shows whether it was changed
        // in place: slice and concat leave it as it was.
        const char* after;
    } cases[] = {
        {"push", {Str("x")}, "4", "1|2|3|x"},
        {"push", {Str("x"), Str("y")}, "5", "1|2|3|x|y"},
        {"push", {}, "3", "1|2|3"},
        {"pop", {}, "3", "1|2"},
        {"shift", {}, "1", "2|3"},
        {"reverse", {}, "[3|2|1]", "3|2|1"},
        {"slice", {Real(1)}, "[2|3]", "1|2|3"},
        {"slice", {Real(-2), Real(5)}, "[2|3]", "1|2|3"},
        {"slice", {Real(2), Real(1)}, "[]", "1|2|3"},
        {"splice", {Real(1), Real(1)}, "[2]", "1|3"},
        {"splice", {Real(1), Real(0), Str("a"), Str("b")}, "[]", "1|a|b|2|3"},
        {"splice", {Real(-2), Real(9), Str("z")}, "[2|3]", "1|z"},
        {"splice", {Real(0), Real(2), Str("z")}, "[1|2]", "z|3"},
        {"concat", {Real(4), NewArray({Real(5)})}, "[1|2|3|4|5]", "1|2|3"},
    };
    for (const Case& c : cases)
    {
        RValue array = NewArray({Real(1), Real(2), Real(3)});
        std::vector<RValue> args = c.args;
        JSOutcome outcome{Undefined(), ""};
        // The arguments are passed as a braced list, whose length is fixed in the source, so each
        // count has its own branch. The default reads exactly four; a longer row would lose its
        // tail.
        switch (args.size())
        {
        case 0:
            outcome = Method(array, c.method);
            break;
        case 1:
            outcome = Method(array, c.method, {args[0]});
            break;
        case 2:
            outcome = Method(array, c.method, {args[0], args[1]});
            break;
        case 3:
            outcome = Method(array, c.method, {args[0], args[1], args[2]});
            break;
        default:
            outcome = Method(array, c.method, {args[0], args[1], args[2], args[3]});
            break;
        }
        // A failed call has no result worth comparing, so the test stops here and names the
        // method.
        ASSERT_EQ(outcome.error, "") << c.method;
        EXPECT_EQ(Show(outcome.value), c.result) << c.method << " " << args.size();
        EXPECT_EQ(Elements(array), c.after) << c.method << " " << args.size();
    }

    // concat: holes close up, a value that is no Array contributes its text.
    JSOutcome joined = Method(Sparse({1, 0, 3}, {true, false, true}), "concat", {Real(2)});
    EXPECT_EQ(Elements(joined.value), "1|3|2");
    // The element list reads "2" for a number and a text alike, so the kind is checked in the slot
    // itself.
    EXPECT_EQ(KIND_RValue(&JS_ArrayElementStore(joined.value.pObj)->m_slots[2]), VALUE_STRING);

    // Removing through a delete leaves undefined in an Array's store.
    EXPECT_EQ(Elements(Method(Sparse({1, 0, 3, 0}, {true, false, true, false}), "reverse").value),
              "undefined|3|undefined|1");
    RValue empty = NewArray({});
    EXPECT_EQ(Show(Method(empty, "pop").value), "undefined");
    EXPECT_EQ(Show(Method(empty, "shift").value), "undefined");

    // The generic methods serve any object with "length" and index names.
    QXObjectBase* object = JS_NewPlainObject();
    object->Add("length", 2.0, 7);
    object->Add("0", "a", 7);
    object->Add("1", "b", 7);
    RValue generic = Object(object);
    EXPECT_EQ(TextOf(Call(Get(empty, "join"), generic, {Str("+")}).value), "a+b");
    EXPECT_EQ(TextOf(Call(Get(empty, "pop"), generic).value), "b");
    // pop has to write the shorter length back itself on a plain object. The push below then
    // starts at index 1, puts "c" there and "d" at 2, and returns 3.
    EXPECT_EQ(NumberOf(Get(generic, "length")), 1);
    EXPECT_EQ(NumberOf(Call(Get(empty, "push"), generic, {Str("c"), Str("d")}).value), 3);
    EXPECT_EQ(TextOf(Get(generic, "2")), "d");
    EXPECT_EQ(Call(Get(empty, "unshift"), generic, {Str("x")}).error, Thrown("TypeError", "NoMessage"))
        << "store methods need an element store";
}

TEST_F(JSArrayMethods, Unshift)
{
    RValue array = NewArray({Real(1)});
    // Without arguments nothing moves and the current length is returned.
    EXPECT_EQ(NumberOf(Method(array, "unshift").value), 1);
    EXPECT_EQ(NumberOf(Method(array, "unshift", {Str("a"), Str("b")}).value), 3);
    EXPECT_EQ(Elements(array), "a|b|1");
    EXPECT_EQ(JS_ArrayElementStore(array.pObj)->m_slots[0].flags,
              uint32_t(VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE));
}

TEST_F(JSArrayMethods, SortWithoutComparatorComparesTextsAndPutsUndefinedLast)
{
    // As texts "10" sorts before "9", and the number 1 and the text "b" are compared in the same
    // way. Both undefined elements go behind all texts.
    RValue array = NewArray({Real(10), Undefined(), Real(9), Str("b"), Real(1), Undefined()});
    JSOutcome sorted = Method(array, "sort");
    ASSERT_EQ(sorted.error, "");
    // The sort works in place and returns the same object, not a copy.
    EXPECT_EQ(sorted.value.pObj, array.pObj);
    EXPECT_EQ(Elements(array), "1|10|9|b|undefined|undefined");

    QXObjectBase* bare = NewStruct();
    EXPECT_EQ(
        Method(NewArray({Real(1), Object(bare)}), "sort").error,
        Thrown("TypeError", "Could not convert array entry to string in call to Array.prototype.sort."));
    // Leaving the comparator out selects the text order, but passing undefined is an error.
    EXPECT_EQ(Method(array, "sort", {Undefined()}).error,
              Thrown("TypeError", "Could not call comparison function from Array.prototype.sort"));
}

TEST_F(JSArrayMethods, SortWithComparator)
{
    RValue numbers = NewArray({Real(3), Real(1), Undefined(), Real(2)});
    EXPECT_EQ(Method(numbers, "sort", {Function(Subtract)}).error, "");
    EXPECT_NE(g_calls.find("undefined"), std::string::npos) << "undefined elements reach the comparator";

    // A result between -1 and 1 is "equal"; -1 is "less".
    RValue pair = NewArray({Real(2), Real(1)});
    // With two elements the pivot is the first, 2, and the comparator is asked about (1, 2). -0.5
    // truncates to 0, so 1 is not less and the pair stays as it is, ready for the next sort.
    Method(pair, "sort", {Function(MinusHalf)});
    EXPECT_EQ(Elements(pair), "2|1");
    Method(pair, "sort", {Function(MinusOne)});
    EXPECT_EQ(Elements(pair), "1|2");

    RValue sorted = NewArray({Real(5), Real(3), Real(8), Real(1), Real(9), Real(2), Real(7)});
    g_calls.clear();
    EXPECT_EQ(Method(sorted, "sort", {Function(Subtract)}).error, "");
    EXPECT_EQ(Elements(sorted), "1|2|3|5|7|8|9");

    // An exception stops the sort at once, also inside a nested partition.
    for (int failAt : {0, 4, 9})
    {
        g_calls.clear();
        g_callsLeft = failAt;
        // The sort changes its array in place, so each round needs a new unsorted one.
        RValue again = NewArray({Real(5), Real(3), Real(8), Real(1), Real(9), Real(2), Real(7)});
        EXPECT_EQ(Method(again, "sort", {Function(Subtract)}).error,
                  Thrown("TypeError", "comparator failed"));
        // Only numbers are recorded here, so each "(" stands for one call. The first partition of
        // seven elements makes six calls: 4 fails inside it, and 9 fails at the tenth call, in a
        // later partition.
        EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), '('), failAt + 1) << failAt;
    }
}

TEST_F(JSArrayMethods, SortComparesInTheQuicksortsOrder)
{
    // Values with many ties, in an order of no pattern: the comparisons the comparator sees, and
    // so the order ties end in, are the quicksort's own.
    std::mt19937 random(7);
    // With 300 elements and only 40 possible values, ties are certain. The generator's fixed seed
    // gives the same sequence on each run.
    std::vector<double> values(300);
    for (double& value : values)
        value = double(random() % 40);
    // The array must be filled before the reference sort runs, because that sorts values in place
    // and would leave the method an already sorted input.
    RValue array = ArrayOf(int(values.size()), [&](int i) { return Real(values[size_t(i)]); });
    std::string expected;
    ReferenceQuicksort(values, 0, int64_t(values.size()) - 1, expected);
    ASSERT_EQ(Method(array, "sort", {Function(Subtract)}).error, "");
    EXPECT_EQ(g_calls, expected);
}

TEST_F(JSArrayMethods, SortWhosePivotsAreEachTheLargestTakesNLogNComparisonsAndAFewFrames)
{
    // Each partition splitting off one element cost n squared comparisons and a stack frame per
    // element (a crash on a small stack); past a depth of partitions the range is heap sorted.
    constexpr int kCount = 4000;
    // A plain quicksort would make 4000 * 3999 / 2, about 8 million, comparisons on this order.
    const std::vector<int> order = LargestPivotOrder(kCount);
    std::string sortedNumbers;
    std::string sortedTexts;
    char text[16];
    for (int i = 0; i < kCount; ++i)
    {
        // Padding to five digits makes text order agree with number order: "00009" comes before
        // "00010", while "9" would come after "10".
        std::snprintf(text, sizeof text, "%05d", i);
        sortedTexts += (i ? "|" : "") + std::string(text);
        sortedNumbers += (i ? "|" : "") + std::to_string(i);
    }

    RValue numbers = ArrayOf(kCount, [&](int i) { return Real(order[size_t(i)]); });
    // Taken just before the sort, this is the level from which the stack used by the deepest
    // comparison is measured.
    const uint64_t headroom = NativeStack_Headroom();
    ASSERT_EQ(Method(numbers, "sort", {Function(CountedSubtract)}).error, "");
    EXPECT_EQ(Elements(numbers), sortedNumbers);
    // The limit is 400,000 comparisons, well above n log n (about 48,000) and far below the
    // quadratic 8 million.
    EXPECT_LT(g_compared, int64_t(kCount) * 100);
    // 128 << 10 is 131,072, or about 33 for each element, too little for a stack frame per
    // element.
    EXPECT_LT(headroom - g_leastHeadroom, uint64_t(128) << 10);

    // Without a comparator, over texts.
    RValue texts = ArrayOf(kCount,
                           [&](int i)
                           {
                               std::snprintf(text, sizeof text, "%05d", order[size_t(i)]);
                               return Str(text);
                           });
    ASSERT_EQ(Method(texts, "sort").error, "");
    EXPECT_EQ(Elements(texts), sortedTexts);
}

TEST_F(JSArrayMethods, IterationSkipsHolesAndReadsTheLengthOnce)
{
    RValue array = Sparse({1, 0, 3}, {true, false, true});
    JSOutcome mapped = Method(array, "map", {Function(DoubleAndGrow)});
    ASSERT_EQ(mapped.error, "");
    EXPECT_EQ(Elements(mapped.value), "2|<hole>|6") << "map keeps holes";
    EXPECT_EQ(g_calls, "(1,0,<object>)(3,2,<object>)") << "holes skipped, the added element not visited";
    EXPECT_EQ(Elements(array), "1|<hole>|3|99");

    RValue values = NewArray({Real(1), Real(2), Real(3)});
    EXPECT_EQ(Elements(Method(values, "filter", {Function(MoreThanOne)}).value), "2|3");
    // 1 is not greater than 1, so every fails on the first element, while some succeeds at 2.
    EXPECT_EQ(Show(Method(values, "every", {Function(MoreThanOne)}).value), "false");
    EXPECT_EQ(Show(Method(values, "some", {Function(MoreThanOne)}).value), "true");
    // With no elements the callback has nothing to refuse or accept, so every answers true and
    // some false.
    EXPECT_EQ(Show(Method(NewArray({}), "every", {Function(MoreThanOne)}).value), "true");
    EXPECT_EQ(Show(Method(NewArray({}), "some", {Function(MoreThanOne)}).value), "false");
    EXPECT_EQ(Show(Method(values, "forEach", {Function(MoreThanOne)}).value), "undefined");

    // Only the kind is set: the value serves as a callback argument that is neither an object nor
    // undefined.
    RValue engineArray = Undefined();
    engineArray.kind = VALUE_ARRAY;
    for (const char* method : {"every", "some", "forEach", "map", "filter", "reduce", "reduceRight"})
    {
        EXPECT_EQ(
            Method(values, method).error,
            Thrown(
                "TypeError",
                (std::string("Could not call comparison function from Array.prototype.") + method).c_str()))
            << method;
        EXPECT_EQ(Method(values, method, {engineArray}).error, "unhandled type for JS_IsCallable 2")
            << method;
    }
}

TEST_F(JSArrayMethods, Reduce)
{
    RValue letters = NewArray({Str("a"), Str("b"), Str("c")});
    EXPECT_EQ(TextOf(Method(letters, "reduce", {Function(Concatenate)}).value), "abc");
    // Without a start value the first element becomes the accumulator, so three elements take two
    // calls and the first reports index 1.
    EXPECT_EQ(g_calls, "(a,b,1,<object>)(ab,c,2,<object>)");
    // A start value means that each element gets a call, here from the end: ">c", ">cb", ">cba".
    EXPECT_EQ(TextOf(Method(letters, "reduceRight", {Function(Concatenate), Str(">")}).value), ">cba");

    g_calls.clear();
    EXPECT_EQ(NumberOf(Method(NewArray({Real(5)}), "reduce", {Function(Concatenate)}).value), 5);
    EXPECT_EQ(g_calls, "") << "a single element is the result without a call";
    EXPECT_EQ(NumberOf(Method(Sparse({0, 7}, {false, true}), "reduce", {Function(Concatenate)}).value), 7)
        << "the first present element starts";
    EXPECT_EQ(Method(NewArray({}), "reduce", {Function(Concatenate)}).error,
              Thrown("TypeError", "NoMessage"));
    // A hole does not count as an element, so an array of length 1 holding only a hole fails like
    // an empty one.
    EXPECT_EQ(Method(Sparse({0}, {false}), "reduceRight", {Function(Concatenate)}).error,
              Thrown("TypeError", "NoMessage"));
}

TEST_F(JSArrayMethods, IndexOfAndLastIndexOfCompareStrictly)
{
    // The text "1" between two equal numbers shows that kinds are compared: indexOf(1, 1) passes
    // over it and answers 2, and lastIndexOf(1, 1) starts on it and goes back to 0. A start of 99
    // is cut to the last index.
    RValue array = NewArray({Real(1), Str("1"), Real(1)});
    struct Case
    {
        const char* method;
        std::vector<RValue> args;
        double expected;
    } cases[] = {
        {"indexOf", {Real(1)}, 0},
        {"indexOf", {Str("1")}, 1},
        {"indexOf", {Real(1), Real(1)}, 2},
        {"indexOf", {Real(1), Real(-1)}, -1},
        {"indexOf", {Real(2)}, -1},
        {"lastIndexOf", {Real(1)}, 2},
        {"lastIndexOf", {Real(1), Real(99)}, 2},
        {"lastIndexOf", {Real(1), Real(1)}, 0},
        {"lastIndexOf", {Real(1), Real(-1)}, -1},
    };
    for (const Case& c : cases)
    {
        JSOutcome outcome = c.args.size() == 1 ? Method(array, c.method, {c.args[0]})
                                               : Method(array, c.method, {c.args[0], c.args[1]});
        EXPECT_EQ(NumberOf(outcome.value), c.expected) << c.method << " " << Show(c.args.back());
    }
    EXPECT_EQ(NumberOf(Method(NewArray({}), "indexOf", {Undefined()}).value), -1);
}
} // namespace
