// Gesture recognition on the engine input state with a fixed clock and the default 96 DPI: taps
// counted and not, double taps, drags and flicks with their maps; touch actions, pinches and a
// rotation across the angle's wrap; and the settings' built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Function.h"
#include "Files/Event/Event_Types.h"
#include "Files/Function/Function_Gesture.h"
#include "Files/IO/Device.h"
#include "Files/IO/IO_State.h"
#include "Files/Run/Run_Gestures.h"
#include "Files/Support/Timing.h"
#include "support/GoldenRows.h"
#include "support/PostedEvents.h"
#include "support/ScopedOverride.h"

namespace
{
// Each gesture case sets the engine's input arrays with Hold and Lift, then calls Step, which
// moves the test clock on by one 16667-microsecond frame, runs HandleGestures once and returns
// what that pass queued. Recognisers in g_Gestures and touch actions in g_TouchActions live on
// between passes, so the number of steps decides what is recognised, and a Hold or Lift counts
// only from the next Step. The fixture clears this shared state before and after every case. The
// last two tests need no fixture: they call the settings' built-ins through the function table and
// read the DPI.
constexpr int64_t kFrame = 16667; // microseconds

struct Queued
{
    int32_t subtype;
    std::map<std::string, std::string> values;
};

class Gestures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is installed and set before anything is cleaned, so no case depends on real
        // time; the first pass runs at 1016667 microseconds.
        Timing_SetTestClock(&m_clock);
        m_clock.now = 1000000;
        ClearInput();
        CleanGestures();
    }
    void TearDown() override
    {
        // Gestures are dropped while the test clock is still installed. The clock is a member of
        // the fixture, so the global pointer to it must be reset before the fixture is destroyed.
        CleanGestures();
        ClearInput();
        Timing_SetTestClock(nullptr);
    }
    static void ClearInput()
    {
        std::memset(IO_ButtonDown, 0, sizeof IO_ButtonDown);
        std::memset(g_MousePosX, 0, sizeof g_MousePosX);
        std::memset(g_MousePosY, 0, sizeof g_MousePosY);
    }
    static void Hold(int32_t device, int32_t x, int32_t y)
    {
        // Buttons are stored kMouseButtons to a device, positions one to a device, so device 1's
        // first button is at index kMouseButtons while its position is at index 1.
        IO_ButtonDown[device * kMouseButtons] = 1;
        g_MousePosX[device] = x;
        g_MousePosY[device] = y;
    }
    // The position stays where Hold left it, so a release happens at the last held point.
    static void Lift(int32_t device) { IO_ButtonDown[device * kMouseButtons] = 0; }
    // One pass a frame later; the events it queued.
    std::vector<Queued> Step()
    {
        // Time moves before the pass, so a press and its release in consecutive steps are exactly
        // one frame apart. Subtype and map entries are copied out of the queued events, which lets
        // a case compare them after later passes.
        m_clock.now += kFrame;
        HandleGestures();
        std::vector<Queued> events;
        for (const CGestureEvent* event : g_Gesture_Events)
            events.push_back({event->m_subtype, MapEntries(event->m_map)});
        return events;
    }
    // The subtypes of one pass's events, those from `first` to `last` only.
    static std::vector<int32_t> Subtypes(const std::vector<Queued>& events, int32_t first = 0,
                                         int32_t last = 12)
    {
        // The queue's order is kept, as some cases check which of two events comes first. The
        // pinch cases pass 6 to 9 to leave out the other gestures that the same held fingers may
        // produce.
        std::vector<int32_t> subtypes;
        for (const Queued& event : events)
            if (event.subtype >= first && event.subtype <= last) subtypes.push_back(event.subtype);
        return subtypes;
    }

    TimingTestClock m_clock;
    // As members, both settings are in force before SetUp runs and stay so until after TearDown; a
    // case may still assign the globals itself.
    ScopedOverride<bool> m_tarn{g_isTarn, true};
    ScopedOverride<bool> m_tapCount{g_GestureUseTapCount, true};
};

using Kinds = std::vector<int32_t>;

TEST_F(Gestures, AClickTapsOnceInTheStepOfItsRelease)
{
    Hold(0, 100, 100);
    EXPECT_TRUE(Step().empty()) << "a new recogniser first updates next step";
    Lift(0);
    const std::vector<Queued> events = Step();
    ASSERT_EQ(Subtypes(events), Kinds{EVENT_GESTURE_TAP});
    EXPECT_EQ(events[0].values.at("tapcount"), "1");
    EXPECT_EQ(events[0].values.at("touch"), "0");
    EXPECT_EQ(events[0].values.at("rawposX"), "100");
    std::set<std::string> keys;
    for (const auto& [key, value] : events[0].values)
        keys.insert(key);
    // Comparing whole sets of the 21 keys fails on an extra key as well as on a missing one.
    const std::set<std::string> expected = {
        "gesture",       "touch",         "posX",         "posY",         "rawposX",      "rawposY",
        "guiposX",       "guiposY",       "diffX",        "diffY",        "rawdiffX",     "rawdiffY",
        "guidiffX",      "guidiffY",      "rawstartposX", "rawstartposY", "guistartposX", "guistartposY",
        "viewstartposX", "viewstartposY", "tapcount"};
    EXPECT_EQ(keys, expected);
    // Ten frames are 166670 microseconds, past the 0.1 s double tap time: the tap must not be
    // repeated, and its recogniser must be gone by the end.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(Step().empty());
    EXPECT_TRUE(g_Gestures.empty());
}

TEST_F(Gestures, TwoQuickClicksCountTwoAndDoubleTap)
{
    Hold(0, 100, 100);
    Step();
    Lift(0);
    EXPECT_EQ(Subtypes(Step()), Kinds{EVENT_GESTURE_TAP});
    // The second press is 3 pixels from the first and its release comes two frames (33334
    // microseconds) after the first one, near enough in place and time to count as a pair.
    Hold(0, 103, 100);
    EXPECT_TRUE(Step().empty());
    Lift(0);
    const std::vector<Queued> events = Step();
    ASSERT_EQ(Subtypes(events), (Kinds{EVENT_GESTURE_TAP, EVENT_GESTURE_DOUBLE_TAP}));
    EXPECT_EQ(events[0].values.at("tapcount"), "2");
}

TEST_F(Gestures, WithoutTapCountsAClickTapsOnlyOnceTheDoubleTapTimeHasPassed)
{
    g_GestureUseTapCount = false;
    Hold(0, 100, 100);
    Step();
    Lift(0);
    int32_t steps = 0;
    std::vector<Queued> events;
    // The limit of 20 turns an event that never comes into a failed check instead of an endless
    // loop. The release pass counts as step 1, so step 7 is six frames, or 100002 microseconds,
    // after it.
    while (events.empty() && steps < 20)
    {
        events = Step();
        ++steps;
    }
    // Made at the release, it waits until more than 0.1 s (six frames) has passed.
    EXPECT_EQ(steps, 7);
    ASSERT_EQ(Subtypes(events), Kinds{EVENT_GESTURE_TAP});
    EXPECT_EQ(events[0].values.at("tapcount"), "1");
}

TEST_F(Gestures, AHeldButtonDragsAndAFastReleaseFlicks)
{
    Hold(0, 100, 100);
    Step();
    int32_t steps = 0;
    std::vector<Queued> events;
    while (events.empty() && steps < 20)
    {
        events = Step();
        ++steps;
    }
    // Ten frames after the first pass make 166670 microseconds; nine would make 150003, still
    // short of 0.16 s.
    EXPECT_EQ(steps, 10) << "more than 0.16 s held";
    ASSERT_EQ(Subtypes(events), Kinds{EVENT_GESTURE_DRAG_START});
    EXPECT_EQ(events[0].values.at("rawposX"), "100");
    EXPECT_TRUE(Step().empty()) << "no movement, no dragging";
    Hold(0, 120, 100);
    events = Step();
    ASSERT_EQ(Subtypes(events), Kinds{EVENT_GESTURE_DRAGGING});
    EXPECT_EQ(events[0].values.at("rawdiffX"), "20");
    Hold(0, 160, 100);
    Step();
    // Lift leaves the pointer at 160, so the speed that makes this a flick can only come from the
    // move from 120 to 160 in the step before.
    Lift(0);
    events = Step();
    // 40 pixels in a frame: 2399 pixels per second, about 25 inches per second.
    ASSERT_EQ(Subtypes(events), (Kinds{EVENT_GESTURE_DRAG_END, EVENT_GESTURE_FLICK}));
    EXPECT_EQ(events[0].values.at("isflick"), "1");
    EXPECT_EQ(events[0].values.at("rawstartposX"), "100");

    // A release after a still frame is no flick.
    Hold(0, 100, 100);
    // Twelve frames are enough for the drag to start, and its events are ignored here. The pointer
    // never moves, so there is no speed at the release.
    for (int i = 0; i < 12; ++i)
        Step();
    Lift(0);
    events = Step();
    ASSERT_EQ(Subtypes(events), Kinds{EVENT_GESTURE_DRAG_END});
    EXPECT_EQ(events[0].values.at("isflick"), "0");
}

TEST_F(Gestures, AReleasedTouchActionStaysOneStepAndTheRingKeepsSixtyThree)
{
    Hold(0, 10, 10);
    Hold(1, 50, 10);
    Step();
    ASSERT_EQ(g_TouchActions.size(), 2u);
    // The pass that sees the release marks the action and stamps it with that pass's time but
    // keeps it in the list; the next pass removes it, leaving device 0 alone.
    Lift(1);
    Step();
    ASSERT_EQ(g_TouchActions.size(), 2u);
    EXPECT_TRUE(g_TouchActions[1]->m_released);
    EXPECT_EQ(g_TouchActions[1]->m_releaseTime, m_clock.now.load());
    Step();
    ASSERT_EQ(g_TouchActions.size(), 1u);
    EXPECT_EQ(g_TouchActions[0]->m_device, 0);

    // Records run from x 0 to x 63, one pixel and 1000 microseconds apart. Back counts from the
    // newest, so Back(62) is the oldest of the 63 kept. Velocity is in inches per second: 1/96
    // inch in 0.001 s is about 10.417.
    CTouchAction action(3);
    for (int32_t i = 0; i < 64; ++i)
        action.AddRecord(i * 1000, i, 0);
    EXPECT_EQ(action.Count(), 63);
    EXPECT_EQ(action.Back(0).x, 63);
    EXPECT_EQ(action.Back(62).x, 1) << "the first record was dropped";
    EXPECT_NEAR(action.Back(0).velX, (1.0 / 96.0) / 0.001, 1e-3);
}

TEST_F(Gestures, FingersMovingApartPinchOutThenIn)
{
    Hold(0, 200, 240);
    Hold(1, 300, 240);
    Step();
    // The distance grows from 100 to 140 pixels. That pass queues no pinch event, and the start
    // arrives one step later although the fingers have not moved again.
    Hold(0, 180, 240);
    Hold(1, 320, 240);
    EXPECT_TRUE(Subtypes(Step(), 6, 9).empty()) << "the pinch starts after the pass";
    std::vector<Queued> events = Step();
    ASSERT_EQ(Subtypes(events, 6, 9), Kinds{EVENT_GESTURE_PINCH_START});
    Hold(0, 160, 240);
    Hold(1, 340, 240);
    events = Step();
    ASSERT_EQ(Subtypes(events, 6, 9), Kinds{EVENT_GESTURE_PINCH_OUT});
    // Other events may share the pass, so the pinch is looked up by subtype. The distance went
    // from 140 to 180, a relative scale of 1.285714, which is cut to "1.28571" to match the six
    // digits in the map; the midpoint is (160 + 340) / 2 = 250.
    for (const Queued& event : events)
        if (event.subtype == EVENT_GESTURE_PINCH_OUT)
        {
            EXPECT_EQ(event.values.at("relativescale"), std::to_string(180.0 / 140.0).substr(0, 7));
            EXPECT_EQ(event.values.at("rawmidpointX"), "250");
            EXPECT_EQ(event.values.size(), 23u);
        }
    // Now 160 pixels apart, less than the 180 of the last step, so the same pinch turns inward
    // without a new start.
    Hold(0, 170, 240);
    Hold(1, 330, 240);
    EXPECT_EQ(Subtypes(Step(), 6, 9), Kinds{EVENT_GESTURE_PINCH_IN});
    Lift(1);
    EXPECT_EQ(Subtypes(Step(), 6, 9), Kinds{EVENT_GESTURE_PINCH_END});
}

TEST_F(Gestures, FingersMovingTogetherDoNotPinch)
{
    Hold(0, 200, 240);
    Hold(1, 300, 240);
    Step();
    // Both fingers move 20 pixels a frame in the same direction and stay 100 apart, so movement
    // alone must not count as a pinch.
    for (int32_t x = 20; x <= 100; x += 20)
    {
        Hold(0, 200 + x, 240);
        Hold(1, 300 + x, 240);
        EXPECT_TRUE(Subtypes(Step(), 6, 9).empty());
    }
}

// B circles A at 100 pixels; the angle, measured from straight down, passes from 350 to 0
// degrees on the way, which must read as 10 more degrees, not 350 fewer.
TEST_F(Gestures, ARotationAcrossTheWrapStaysContinuous)
{
    auto place = [](double degrees)
    {
        // Sine gives x and cosine gives y because 0 degrees points down the screen: 0 is (200,
        // 300) and 90 is (300, 200). Rounding to whole pixels moves the angle by up to about 0.4
        // degrees, which the tolerance of 1.5 below allows for.
        const double radians = degrees / 57.29577951308232;
        Hold(1, 200 + int32_t(std::lround(100 * std::sin(radians))),
             200 + int32_t(std::lround(100 * std::cos(radians))));
    };
    Hold(0, 200, 200);
    place(300);
    for (int i = 0; i < 12; ++i)
        Step();
    std::vector<double> absolute;
    std::vector<int32_t> subtypes;
    // Nine placements; 370 to 390 land on the same points as 10 to 30, so the fingers themselves
    // give no hint of the full turn.
    for (int32_t degrees = 310; degrees <= 390; degrees += 10)
    {
        place(degrees);
        for (const Queued& event : Step())
        {
            if (event.subtype < EVENT_GESTURE_ROTATE_START || event.subtype > EVENT_GESTURE_ROTATE_END)
                continue;
            subtypes.push_back(event.subtype);
            if (event.subtype == EVENT_GESTURE_ROTATING)
                absolute.push_back(std::stod(event.values.at("absoluteangle")));
        }
    }
    ASSERT_FALSE(subtypes.empty());
    EXPECT_EQ(subtypes[0], EVENT_GESTURE_ROTATE_START);
    // Some placements may pass before rotating begins. Any six in a row out of the nine include
    // both 350 and 360, so the wrap is still among the differences checked.
    ASSERT_GE(absolute.size(), 6u);
    for (size_t i = 1; i < absolute.size(); ++i)
        EXPECT_NEAR(absolute[i] - absolute[i - 1], 10.0, 1.5) << i;
}

// Positions at the ends of the 32-bit range (where a playback file could once put the pointer):
// taps, a drag across the whole range, a flick and a pinch of two such fingers, without overflow.
TEST_F(Gestures, PositionsAtTheEndsOfTheRangeNeverOverflow)
{
    // The two clicks differ by 4294967295 on both axes, more than int32_t can hold. Their events
    // are not checked; the passes only have to cope with the numbers.
    Hold(0, INT32_MIN, INT32_MIN);
    Step();
    Lift(0);
    Step();
    Hold(0, INT32_MAX, INT32_MAX); // a second tap, far from the first
    Step();
    Lift(0);
    Step();
    for (int i = 0; i < 12; ++i)
        Step();

    Hold(0, INT32_MIN, 0);
    std::vector<Queued> events;
    // Stops at the pass whose only event is the drag start, so the next move is the first one to
    // be reported as dragging.
    for (int i = 0; i < 12 && Subtypes(events) != Kinds{EVENT_GESTURE_DRAG_START}; ++i)
        events = Step();
    ASSERT_EQ(Subtypes(events), Kinds{EVENT_GESTURE_DRAG_START});
    Hold(0, INT32_MAX, 0);
    events = Step();
    ASSERT_EQ(Subtypes(events), Kinds{EVENT_GESTURE_DRAGGING});
    EXPECT_EQ(events[0].values.at("rawdiffX"), "4.29497e+09"); // 2^32 - 1, not wrapped to -1
    Lift(0);
    EXPECT_EQ(Subtypes(Step()), (Kinds{EVENT_GESTURE_DRAG_END, EVENT_GESTURE_FLICK}));

    Hold(0, INT32_MAX, INT32_MAX);
    // The fingers are a full range apart vertically, then horizontally after the second one moves,
    // which takes the pinch arithmetic through both axes.
    Hold(1, INT32_MAX, INT32_MIN);
    for (int i = 0; i < 3; ++i)
        Step();
    Hold(1, INT32_MIN, INT32_MAX);
    Step();
}

TEST_F(Gestures, NothingIsRecognisedForTheOlderLayoutOrAClickBetweenSteps)
{
    g_isTarn = false;
    Hold(0, 100, 100);
    Step();
    EXPECT_TRUE(g_Gestures.empty());
    g_isTarn = true;
    // The button goes up before the next pass, so that pass finds neither a held button nor an
    // earlier press to finish.
    Lift(0);
    Step();
    EXPECT_TRUE(g_Gestures.empty()) << "the press was never seen";
}

TEST(GestureSettings, RowsMatchTheGoldenTableAndTimesKeepWholeMicroseconds)
{
    // The table is emptied first because the comparison covers every registered row, not only
    // those of the gestures.
    FINALIZE_Code_Function();
    AddGestureFunctions();
    EXPECT_EQ(RegisteredRows(), GoldenLines("tests/Files/Function/GestureRows.golden"));

    // The setters called below write these two globals directly.
    ScopedOverride<int64_t> time(g_GestureDoubleTapTriggerTime);
    ScopedOverride<bool> count(g_GestureUseTapCount);
    auto call = [](const char* name, double argument)
    {
        // Every routine gets one argument, which the getters are simply handed as 0. An unknown
        // name fails the check but does not stop the test: routine stays null and the result stays
        // undefined.
        RValue result, argumentValue;
        SetUndefined(&result);
        SetReal(&argumentValue, argument);
        const int32_t index = Function_Find(name);
        EXPECT_GE(index, 0) << name;
        const char* found = nullptr;
        BuiltinRoutine routine = nullptr;
        int argc = 0;
        if (index >= 0) Code_Function_GET_the_function(index, &found, &routine, &argc);
        if (routine) routine(result, nullptr, nullptr, 1, &argumentValue);
        return result;
    };
    // 0.2500004 s is 250000.4 microseconds; the fraction is dropped, so the getter returns exactly
    // 0.25.
    call("gesture_double_tap_time", 0.2500004);
    EXPECT_EQ(g_GestureDoubleTapTriggerTime, 250000);
    EXPECT_DOUBLE_EQ(call("gesture_get_double_tap_time", 0).val, 0.25);
    call("gesture_tap_count", 0);
    EXPECT_EQ(call("gesture_get_tap_count", 0).val, 0);
    FINALIZE_Code_Function();
}

TEST(GestureDpi, NoWindowMeasuresAt96)
{
    // With no window the reported DPI is 0, and the gesture code must use 96 instead, since a
    // speed in inches is divided by it.
    EXPECT_EQ(GetDPIX(), 0);
    EXPECT_EQ(Gesture_DpiX(), 96.0f);
    EXPECT_EQ(Gesture_DpiY(), 96.0f);
}
} // namespace
