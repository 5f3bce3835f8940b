// Event dispatch through the fake compiled-code table: inherited events and the climb of
// inherited calls, the nesting limit, exceptions leaving bodies, the no-op cases, the room-change
// filter and the walk over the running room.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/CodeBlock.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Types.h"
#include "Files/Code/ValueTestSupport.h"
#include "support/ObjectFile.h"

namespace
{
constexpr int32_t P = 0, Q = 1, R = 2, S = 3;
constexpr int32_t kUser0 = EVENT_OTHER_USER0;
constexpr const char* kDepthMessage =
    "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting";

// The runtime's event_inherited: the same event of the parent of the running body's owner.
void Inherited(CInstance* self, CInstance* other)
{
    const CObjectVT* owner = Object_GetType(Current_Object);
    if (owner && owner->m_ParentIndex >= 0)
        Perform_Event_Object(self, other, owner->m_ParentIndex, Current_Event_Type, Current_Event_Number);
}

class Dispatch : public ObjectFileWorld
{
protected:
    // P <- Q <- R, S alone. Steps: P row 0, Q row 1, R none (inherits Q's). Row 1 calls the
    // inherited event. User event 0: P row 2; begin step of P row 3 (a body without code on S);
    // the clean-up and the room-start events on S and P.
    void SetUp() override
    {
        ObjectFileWorld::SetUp();
        ASSERT_TRUE(
            LoadObjects({Obj("P", -1,
                             {Ev(3, 0, 0), Ev(7, kUser0, 2), Ev(3, 1, 3), Ev(1, 0, 4), Ev(12, 0, 4),
                              Ev(7, 4, 4), Ev(8, 0, 4)}),
                         Obj("Q", P, {Ev(3, 0, 1)}), Obj("R", Q), Obj("S", -1, {Ev(3, 1, std::nullopt)})}));
        g_traceBodies[1] = Inherited;
    }
    void TearDown() override
    {
        g_EventNesting = 0;
        g_fSuppressErrors = false;
        Current_Object = -1;
        Current_Event_Type = Current_Event_Number = 0;
        ObjectFileWorld::TearDown();
    }

    static void SetRecords(int32_t object, int32_t type, int32_t number)
    {
        Current_Object = object;
        Current_Event_Type = type;
        Current_Event_Number = number;
    }
    static void ExpectRecords(int32_t object, int32_t type, int32_t number)
    {
        EXPECT_EQ(Current_Object, object);
        EXPECT_EQ(Current_Event_Type, type);
        EXPECT_EQ(Current_Event_Number, number);
    }
};
} // namespace

// R inherits Q's step, which runs with Current_Object naming Q; its inherited call climbs to P.
// Dispatching on P directly runs P's body only.
TEST_F(Dispatch, InheritedEventsRunAsTheirOwnerAndClimbOneAncestorPerCall)
{
    CInstance* r = Spawn(R, 100007);
    SetRecords(-1, 0, 0);
    Perform_Event(r, r, 3, 0);
    EXPECT_EQ(g_trace, (std::vector<TraceEntry>{{100007, Q, 3, 0, 1}, {100007, P, 3, 0, 0}}));
    ExpectRecords(-1, 0, 0);
    EXPECT_EQ(g_EventNesting, 0);

    g_trace.clear();
    Perform_Event_Object(r, r, P, 3, 0);
    EXPECT_EQ(g_trace, (std::vector<TraceEntry>{{100007, P, 3, 0, 0}}));

    int32_t owner = 0;
    EXPECT_EQ(Find_Event(R, 3, 0, &owner), Object_GetType(Q)->GetEventDirect(3, 0));
    EXPECT_EQ(owner, Q);
    EXPECT_EQ(Find_Event(R, 9, 9, &owner), nullptr);
    EXPECT_EQ(owner, R);
}

// 32 bodies run inside each other; the 33rd dispatch is refused with the message, and the
// counter and the records are back afterwards, raised or suppressed.
TEST_F(Dispatch, NestingStopsAtThirtyTwoBodies)
{
    CInstance* p = Spawn(P, 100001);
    g_traceBodies[2] = [](CInstance* self, CInstance* other) { Perform_Event(self, other, 7, kUser0); };
    SetRecords(5, 6, 7);
    EXPECT_EQ(ErrorOf([&] { Perform_Event(p, p, 7, kUser0); }), kDepthMessage);
    EXPECT_EQ(g_trace.size(), 32u);
    EXPECT_EQ(g_EventNesting, 0);
    ExpectRecords(5, 6, 7);

    g_trace.clear();
    g_fSuppressErrors = true;
    Perform_Event(p, p, 7, kUser0);
    EXPECT_EQ(g_trace.size(), 32u);
    EXPECT_TRUE(Code_Error_Occured);
    EXPECT_EQ(g_EventNesting, 0);
    ExpectRecords(5, 6, 7);
}

// A body that throws three levels down leaves the counter, the records and Argument_Relative as
// they were; the dispatch keeps working.
TEST_F(Dispatch, ExceptionsLeavingBodiesRestoreTheState)
{
    CInstance* p = Spawn(P, 100001);
    int32_t relativeInBody = -1;
    g_traceBodies[2] = [&](CInstance* self, CInstance* other)
    {
        relativeInBody = Argument_Relative;
        if (g_EventNesting < 3)
            Perform_Event(self, other, 7, kUser0);
        else
            QXError("boom %d", g_EventNesting);
    };
    SetRecords(11, 12, 13);
    Argument_Relative = 1;
    EXPECT_EQ(ErrorOf([&] { Perform_Event(p, p, 7, kUser0); }), "boom 3");
    EXPECT_EQ(relativeInBody, 0);
    EXPECT_EQ(Argument_Relative, 1);
    EXPECT_EQ(g_EventNesting, 0);
    ExpectRecords(11, 12, 13);
    Argument_Relative = 0;

    g_traceBodies[2] = nullptr;
    g_trace.clear();
    for (int i = 0; i < 40; ++i)
        Perform_Event(p, p, 7, kUser0);
    EXPECT_EQ(g_trace.size(), 40u);
    EXPECT_EQ(g_EventNesting, 0);
}

// A missing type, a missing event and an event without code run nothing and touch nothing, not
// even at the nesting limit.
TEST_F(Dispatch, NothingToRunIsANoOp)
{
    CInstance* s = Spawn(S, 100004);
    for (int32_t nesting : {0, 40})
    {
        SCOPED_TRACE(nesting);
        g_EventNesting = nesting;
        SetRecords(21, 22, 23);
        EXPECT_EQ(ErrorOf(
                      [&]
                      {
                          Perform_Event_Object(s, s, 99, 3, 0); // no such type
                          Perform_Event_Object(s, s, -1, 3, 0); // no type either
                          Perform_Event(s, s, 3, 0);            // S has no step
                          Perform_Event(s, s, 3, 1);            // S's begin step has no code
                          Perform_Event_Object_ASync(s, s, S, 3, 1);
                          Perform_Event(nullptr, s, 3, 1);
                      }),
                  "");
        EXPECT_TRUE(g_trace.empty());
        EXPECT_EQ(g_EventNesting, nesting);
        ExpectRecords(21, 22, 23);
    }
}

// The room-change filter of single dispatches.
TEST_F(Dispatch, RoomChangeFilter)
{
    struct Case
    {
        const char* what;
        bool room, roomPersistent, instancePersistent, errorFlag;
        int32_t newRoom, type;
        bool runs;
    };
    const Case cases[] = {
        {"no running room", false, false, false, false, -1, 3, false},
        {"no running room, clean-up", false, false, false, false, -1, 12, false},
        {"nothing pending", true, false, false, false, -1, 3, true},
        {"clean-up, error flag set", true, false, false, true, -1, 12, false},
        {"pending, destroy", true, false, false, false, 2, 1, false},
        {"pending, destroy, persistent instance", true, false, true, false, 2, 1, true},
        {"pending, destroy, persistent room", true, true, false, false, -100, 1, true},
        {"pending, clean-up", true, false, false, false, 2, 12, true},
        {"pending, clean-up, persistent instance", true, false, true, false, 2, 12, true},
        {"pending, other, persistent instance", true, false, true, false, 2, 7, true},
        {"pending, step, persistent instance", true, false, true, false, 2, 3, false},
        {"pending, draw, persistent room", true, true, false, false, -400, 8, false},
    };
    CInstance* p = Spawn(P, 100001);
    const int32_t subtypeOf[15] = {0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_trace.clear();
        CRoom* room = Run_Room;
        if (!c.room) Run_Room = nullptr;
        room->m_persistent = c.roomPersistent;
        p->m_InstFlags = c.instancePersistent ? (p->m_InstFlags | INSTANCE_PERSISTENT)
                                              : (p->m_InstFlags & ~INSTANCE_PERSISTENT);
        Code_Error_Occured = c.errorFlag;
        New_Room = c.newRoom;
        Perform_Event(p, p, c.type, subtypeOf[c.type]);
        EXPECT_EQ(g_trace.size(), c.runs ? 1u : 0u);
        EXPECT_EQ(Event_RoomChangeAllows(p, c.type), c.runs);
        Run_Room = room;
        New_Room = -1;
        Code_Error_Occured = false;
    }
    Run_Room->m_persistent = false;
}

// The walk over the running room: depth order, marked and deactivated instances skipped, the
// filter applied afresh after a body asks for a room change, a body that unlinks its own
// instance does not break the walk, and nothing while a change is pending on entry.
TEST_F(Dispatch, AllInstancesOfTheRunningRoom)
{
    CInstance* first = Spawn(P, 100001, 1);
    CInstance* plain = Spawn(P, 100002, 2);
    CInstance* kept = Spawn(Q, 100003, 3);
    CInstance* marked = Spawn(P, 100004, 4);
    CInstance* last = Spawn(R, 100005, 5);
    kept->m_InstFlags |= INSTANCE_PERSISTENT;
    marked->m_InstFlags |= INSTANCE_MARKED;
    last->m_InstFlags |= INSTANCE_DEACTIVATED;
    (void)plain;

    // Room start (7, 4): the first body starts a room change.
    g_traceBodies[4] = [&](CInstance* self, CInstance*)
    {
        if (self == first) New_Room = 3;
    };
    Perform_Event_All(7, 4);
    EXPECT_EQ(g_trace, (std::vector<TraceEntry>{{100001, P, 7, 4, 4}, {100003, P, 7, 4, 4}}));

    g_trace.clear();
    Perform_Event_All(7, 4); // still pending on entry
    EXPECT_TRUE(g_trace.empty());
    New_Room = -1;

    // A step body that takes its own instance out of the room.
    g_traceBodies[1] = [&](CInstance* self, CInstance* other)
    {
        if (self == kept) Run_Room->RemoveDeadInstance(kept);
        Inherited(self, other);
    };
    Perform_Event_All(3, 0);
    EXPECT_EQ(g_trace,
              (std::vector<TraceEntry>{
                  {100001, P, 3, 0, 0}, {100002, P, 3, 0, 0}, {100003, Q, 3, 0, 1}, {100003, P, 3, 0, 0}}));
    EXPECT_EQ(Run_Room->m_Active.m_Count, 4);
    // Taken out of the room's list but still in the id map, where adding it puts it again.
    CInstance::ms_ID2Instance->Delete(uint32_t(kept->m_ID), eDelete_Keep);
    Run_Room->AddInstance(kept);
}
