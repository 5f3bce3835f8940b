// The event and alarm built-ins in a traced object world: inherited events climbing a three-level
// hierarchy from compiled Create events, user events by number, events of other objects run on
// the calling instance, the nesting limit, and alarms in and out of range.
#include <gtest/gtest.h>

#include "Files/Code/QXKSC.h"
#include "Files/Event/Event_Main.h"
#include "support/ObjectFile.h"
#include "Files/Function/MiscArgs.h"
#include "support/RowCall.h"

namespace
{
constexpr int32_t P = 0, Q = 1, R = 2, S = 3;
constexpr int32_t kCreate = 0, kOther = 7;

class MiscEvents : public ObjectFileWorld
{
protected:
    // P <- Q <- R, S alone. Create: P row 0, Q row 1, R row 2, each calling the inherited event.
    // P's user events 0 and 15 are rows 3 and 4; S's step is row 5.
    void SetUp() override
    {
        ObjectFileWorld::SetUp();
        ASSERT_TRUE(LoadObjects({Obj("P", -1, {Ev(kCreate, 0, 0), Ev(kOther, 10, 3), Ev(kOther, 25, 4)}),
                                 Obj("Q", P, {Ev(kCreate, 0, 1)}), Obj("R", Q, {Ev(kCreate, 0, 2)}),
                                 Obj("S", -1, {Ev(3, 0, 5)})}));
        for (int row : {0, 1, 2})
            g_traceBodies[row] = [](CInstance* self, CInstance* other)
            { QXKSC_event_inherited(self, other); };
    }
    void TearDown() override
    {
        g_EventNesting = 0;
        Current_Object = -1;
        Current_Event_Type = Current_Event_Number = 0;
        ObjectFileWorld::TearDown();
    }
};
} // namespace

// Each inherited call runs while the dispatch state names the body's owner, so R's Create
// reaches Q's and then P's; P has no parent, so its own call runs nothing.
TEST_F(MiscEvents, InheritedCreateEventsClimbTheHierarchy)
{
    CInstance* r = Spawn(R, 100001);
    Perform_Event(r, r, kCreate, 0);
    EXPECT_EQ(g_trace,
              (std::vector<TraceEntry>{
                  {100001, R, kCreate, 0, 2}, {100001, Q, kCreate, 0, 1}, {100001, P, kCreate, 0, 0}}));

    // The row outside any event (no current object) and in a parentless object's event do nothing.
    g_trace.clear();
    Current_Object = -1;
    EXPECT_TRUE(IsUndefined(CallRow("event_inherited", A({}), r, r)));
    Current_Object = S;
    Current_Event_Type = 3;
    EXPECT_TRUE(IsUndefined(CallRow("event_inherited", A({}), r, r)));
    EXPECT_TRUE(g_trace.empty());
}

TEST_F(MiscEvents, UserPerformAndObjectEventsRunOnTheCaller)
{
    CInstance* q = Spawn(Q, 100002);
    CInstance* other = Spawn(S, 100003);
    Do("event_user", A({0.0}));
    CallRow("event_user", A({0.0}), q, other);
    CallRow("event_user", A({15.0}), q, other);
    CallRow("event_user", A({1.0}), q, other); // no such event: nothing
    EXPECT_EQ(g_trace, (std::vector<TraceEntry>{{100002, P, kOther, 10, 3}, {100002, P, kOther, 25, 4}}));

    g_trace.clear();
    CallRow("event_perform", A({double(kOther), 25.0}), q, other);
    CallRow("event_perform_object", A({double(S), 3.0, 0.0}), q, other); // S's step on q
    CallRow("event_perform", A({3.0, 0.0}), q, other);                   // q's own object has no step
    EXPECT_EQ(g_trace, (std::vector<TraceEntry>{{100002, P, kOther, 25, 4}, {100002, S, 3, 0, 5}}));

    // The direct entries behave the same.
    g_trace.clear();
    QXKSC_event_user(q, other, 15);
    QXKSC_event_perform(q, other, kOther, 10);
    QXKSC_event_object(q, other, S, 3, 0);
    EXPECT_EQ(g_trace, (std::vector<TraceEntry>{
                           {100002, P, kOther, 25, 4}, {100002, P, kOther, 10, 3}, {100002, S, 3, 0, 5}}));
}

TEST_F(MiscEvents, AnEventPerformingItselfStopsAtTheNestingLimit)
{
    CInstance* s = Spawn(S, 100004);
    g_traceBodies[5] = [](CInstance* self, CInstance* other) { QXKSC_event_perform(self, other, 3, 0); };
    const RowCalled call = CallRow("event_perform", A({3.0, 0.0}), s, s);
    EXPECT_EQ(call.error,
              "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    EXPECT_EQ(g_trace.size(), 32u);
    EXPECT_EQ(g_EventNesting, 0);
}

TEST_F(MiscEvents, AlarmsZeroToElevenOnly)
{
    CInstance* p = Spawn(P, 100005);
    CallRow("alarm_set", A({3.0, 40.0}), p);
    CallRow("alarm_set", A({12.0, 7.0}), p);
    CallRow("alarm_set", A({-1.0, 7.0}), p);
    EXPECT_EQ(NumberOf(CallRow("alarm_get", A({3.0}), p)), 40);
    EXPECT_EQ(NumberOf(CallRow("alarm_get", A({11.0}), p)), -1); // never set
    EXPECT_EQ(NumberOf(CallRow("alarm_get", A({12.0}), p)), -1);
    for (int32_t i = 0; i < 12; ++i)
    {
        if (i == 3) continue;
        EXPECT_EQ(p->GetTimer(i), -1) << i;
    }
    EXPECT_EQ(ErrorOfRow("alarm_set", A({3.0})).empty(), false); // the steps argument is missing
}
