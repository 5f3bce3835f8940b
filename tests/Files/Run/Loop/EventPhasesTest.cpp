// The event phases: per-event lists walked type by type, the create-counter exclusion, alarms,
// the other phase's room and view tests (unrotated, rotated, camera quads), the asynchronous
// phase with its result maps, and timelines.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Event/Event_Class.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/DS_Map.h"
#include "Files/TimeLine/TimeLine_Class.h"
#include "LoopWorld.h"

namespace
{
class EventPhases : public LoopWorld
{
protected:
    void TearDown() override
    {
        FreeAllDataStructures();
        while (HTTP_REQ_CONTEXT* request = g_pHttpHead)
        {
            g_pHttpHead = request->m_pNext;
            delete request;
        }
        LoopWorld::TearDown();
    }

    // An instance whose box is `box` (an empty sprite gives it one; the box is current).
    CInstance* Boxed(int32_t objectIndex, int32_t id, tagQXRECT box)
    {
        CInstance* instance = Spawn(objectIndex, id);
        if (m_sprite < 0) m_sprite = Sprite_AddEmpty();
        instance->m_SpriteIndex = m_sprite;
        instance->m_bbox = box;
        instance->m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
        return instance;
    }
    static CInstance* At(int32_t objectIndex, int32_t id, float x, float y)
    {
        CInstance* instance = Spawn(objectIndex, id);
        instance->m_x = x;
        instance->m_y = y;
        instance->m_SpriteIndex = instance->m_MaskIndex = -1;
        return instance;
    }
    static CViewVT& View(int32_t i, float x, float y, float w, float h, float angle)
    {
        Run_Room->m_enableViews = true;
        CViewVT& view = *Run_Room->m_pViews[i];
        view.visible = true;
        view.xview = x;
        view.yview = y;
        view.wview = w;
        view.hview = h;
        view.angle = angle;
        return view;
    }
    static std::vector<int32_t> Selves(int32_t row)
    {
        std::vector<int32_t> selves;
        for (const TraceEntry& entry : g_trace)
            if (entry.row == row) selves.push_back(entry.self);
        return selves;
    }

    int32_t m_sprite = -1;
};

TEST_F(EventPhases, StepEventsGoTypeByTypeAndSkipInstancesMadeDuringThePhase)
{
    Objects({Obj("A", -1, {Ev(3, 0, 0)}), Obj("B", -1, {Ev(3, 0, 1)})});
    Spawn(1, 100001, -5);
    Spawn(0, 100002, 5);
    Spawn(1, 100003, 0);
    Spawn(0, 100004, 10);
    // The first A spawns another A during the phase.
    g_traceBodies[0] = [](CInstance* self, CInstance*)
    {
        if (self->m_ID == 100002) Spawn(0, 100010, 0);
    };
    HandleStep(EVENT_STEP_NORMAL);
    EXPECT_EQ(Readable(g_trace), (std::vector<std::string>{"0@100002", "0@100004", "1@100001", "1@100003"}));

    g_trace.clear();
    g_traceBodies[0] = nullptr;
    HandleStep(EVENT_STEP_NORMAL);
    EXPECT_EQ(Selves(0), (std::vector<int32_t>{100002, 100004, 100010}));

    // Marked and deactivated instances are passed over.
    g_trace.clear();
    CInstance::Find(100004)->m_InstFlags |= INSTANCE_MARKED;
    CInstance::Find(100003)->m_InstFlags |= INSTANCE_DEACTIVATED;
    HandleStep(EVENT_STEP_NORMAL);
    EXPECT_EQ(Readable(g_trace), (std::vector<std::string>{"0@100002", "0@100010", "1@100001"}));
}

TEST_F(EventPhases, EachStepEventFollowsItsInstancesTypeAndAPendingRoomChangeMidWalk)
{
    Objects({Obj("A", -1, {Ev(3, 0, 0)}), Obj("B", -1, {Ev(3, 0, 1)})});
    for (int32_t id = 100001; id <= 100004; ++id)
        Spawn(0, id);
    // The first A turns the second into a B (it stays on A's list until the update); the third
    // starts a room change, so the fourth gets no step event.
    g_traceBodies[0] = [](CInstance* self, CInstance*)
    {
        if (self->m_ID == 100001) CInstance::Find(100002)->ChangeObjectIndex(1);
        if (self->m_ID == 100003) New_Room = 0;
    };
    HandleStep(EVENT_STEP_NORMAL);
    New_Room = -1;
    EXPECT_EQ(Readable(g_trace), (std::vector<std::string>{"0@100001", "1@100002", "0@100003"}));
}

TEST_F(EventPhases, AlarmsFireGoingFromOneToZeroAndAlarmZeroRunsBeforeAlarmOne)
{
    Objects({Obj("A", -1, {Ev(2, 0, 0), Ev(2, 1, 1)}), Obj("B", -1, {Ev(2, 0, 2), Ev(2, 1, 3)})});
    CInstance* a = Spawn(0, 100001);
    CInstance* b = Spawn(1, 100002);
    a->m_Timer[0] = a->m_Timer[1] = b->m_Timer[0] = b->m_Timer[1] = 1;
    HandleAlarm();
    EXPECT_EQ(Readable(g_trace), (std::vector<std::string>{"0@100001", "2@100002", "1@100001", "3@100002"}));
    EXPECT_EQ(a->m_Timer[0], 0);

    const struct
    {
        int32_t start, after;
        bool fires;
    } cases[] = {{1, 0, true}, {0, -1, false}, {-1, -1, false}, {3, 2, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start);
        g_trace.clear();
        a->m_Timer[0] = c.start;
        a->m_Timer[1] = b->m_Timer[0] = b->m_Timer[1] = -1;
        HandleAlarm();
        EXPECT_EQ(a->m_Timer[0], c.after);
        EXPECT_EQ(g_trace.size(), c.fires ? 1u : 0u);
    }
}

TEST_F(EventPhases, OutsideRoomRunsOnceOnLeavingAndBoundaryEveryStep)
{
    Objects({Obj("A", -1, {Ev(7, 0, 0), Ev(7, 1, 1)})});
    Run_Room->m_width = 100;
    Run_Room->m_height = 80;
    CInstance* edge = At(0, 100001, 100, 80);
    CInstance* beyond = At(0, 100002, 100.5f, 40);
    for (int step = 0; step < 3; ++step)
        HandleOther();
    EXPECT_TRUE(Selves(0) == std::vector<int32_t>{100002});
    EXPECT_EQ(Selves(1), (std::vector<int32_t>{100002, 100002, 100002}));
    EXPECT_FALSE(edge->m_InstFlags & INSTANCE_OUTSIDE_ROOM);

    // Back inside, then out again: Outside Room runs again.
    g_trace.clear();
    beyond->m_x = 50;
    HandleOther();
    beyond->m_x = -1;
    HandleOther();
    EXPECT_EQ(Selves(0), (std::vector<int32_t>{100002}));

    // A box: inside while any part touches the room.
    g_trace.clear();
    beyond->m_x = 50;
    Boxed(0, 100003, {-10, 10, 0, 20});
    Boxed(0, 100004, {-10, 10, -1, 20});
    HandleOther();
    EXPECT_EQ(Selves(0), (std::vector<int32_t>{100004}));
}

TEST_F(EventPhases, OutsideViewTestsTheRotatedQuadAndTreatsSmallOrNegativeAnglesAsUnrotated)
{
    Objects({Obj("A", -1, {Ev(7, 40, 0), Ev(7, 51, 1)})});
    Run_Room->m_width = Run_Room->m_height = 1000;
    At(0, 100001, 50, 50);  // the centre
    At(0, 100002, 3, 3);    // a corner of the rectangle, outside the view turned by 30 degrees
    At(0, 100003, 50, -20); // above the view and its turned quad's rectangle
    const struct
    {
        float angle;
        std::vector<int32_t> outside;
    } cases[] = {{30, {100002, 100003}}, {-10, {100003}}, {0.0001f, {100003}}, {0, {100003}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.angle);
        g_trace.clear();
        View(0, 0, 0, 100, 100, c.angle);
        HandleOther();
        EXPECT_EQ(Selves(0), c.outside);
    }

    // A view that is not visible, or views not enabled: nothing.
    g_trace.clear();
    Run_Room->m_pViews[0]->visible = false;
    HandleOther();
    View(0, 0, 0, 100, 100, 0);
    Run_Room->m_enableViews = false;
    HandleOther();
    EXPECT_TRUE(g_trace.empty());
}

TEST_F(EventPhases, BoundaryViewNeedsABoxThatMeetsTheEdge)
{
    Objects({Obj("A", -1, {Ev(7, 51, 0)})});
    Run_Room->m_width = Run_Room->m_height = 1000;
    View(1, 0, 0, 100, 100, 0);
    Boxed(0, 100001, {10, 10, 20, 20});     // wholly inside
    Boxed(0, 100002, {0, 10, 20, 20});      // shares the left edge
    Boxed(0, 100003, {90, 90, 110, 110});   // crosses a corner
    Boxed(0, 100004, {200, 200, 210, 210}); // elsewhere
    At(0, 100005, 0, 50);                   // a point on the edge: no box, no event
    HandleOther();
    EXPECT_EQ(Selves(0), (std::vector<int32_t>{100002, 100003}));

    // Turned by 45 degrees the view is a diamond reaching from -20.7 to 120.7: boxes inside it
    // or wholly beyond one of its edges get nothing, boxes astride an edge get the event.
    g_trace.clear();
    Run_Room->m_pViews[1]->angle = 45;
    Boxed(0, 100006, {48, 48, 52, 52});   // at the centre
    Boxed(0, 100007, {0, 0, 4, 4});       // in the rectangle's corner, beyond the edge
    Boxed(0, 100008, {-30, 45, -10, 55}); // astride the left vertex
    HandleOther();
    // 100001 and 100002 now straddle the upper-left edge; 100003 lies beyond the lower-right one.
    EXPECT_EQ(Selves(0), (std::vector<int32_t>{100001, 100002, 100008}));
}

TEST_F(EventPhases, CameraQuadsComeFromTheInverseViewProjection)
{
    Objects({Obj("A", -1, {Ev(7, 40, 0), Ev(7, 41, 1)})});
    g_isTarn = true;
    Run_Room->m_width = Run_Room->m_height = 1000;
    CCamera* camera = g_CM.CreateCamera();
    camera->m_viewWidth = camera->m_viewHeight = 100;
    camera->m_viewAngle = 30;
    camera->BuildView();
    View(0, 0, 0, 0, 0, 0).cameraID = camera->GetID();
    View(1, 0, 0, 0, 0, 0).cameraID = 77; // no such camera: an empty rectangle, no quad test
    At(0, 100001, 50, 50);
    At(0, 100002, 3, 3);
    HandleOther();
    EXPECT_EQ(Selves(0), (std::vector<int32_t>{100002}));
    EXPECT_EQ(Selves(1), (std::vector<int32_t>{100001, 100002}));

    // A view matrix set by hand (looking 1000 pixels away) is used while the camera is up to
    // date; marked out of date, the camera is rebuilt from its area and angle first.
    g_trace.clear();
    qxMatrix shifted = camera->m_viewMat;
    shifted.m[12] -= 1000;
    camera->SetViewMat(shifted);
    HandleOther();
    EXPECT_EQ(Selves(0), (std::vector<int32_t>{100001, 100002}));
    g_trace.clear();
    camera->SetViewDirty();
    HandleOther();
    EXPECT_FALSE(camera->IsViewDirty());
    EXPECT_EQ(Selves(0), (std::vector<int32_t>{100002}));
}

// A request finished by a callback that makes its result map and asks for the HTTP event.
int32_t g_cleanups = 0;
int32_t MakeResultMap(HTTP_REQ_CONTEXT* request, void*, int32_t* mapOut)
{
    *mapOut = CreateDsMap(1, "id", double(request->m_id), nullptr);
    return EVENT_OTHER_ASYNC_HTTP;
}
void CountCleanup(HTTP_REQ_CONTEXT*)
{
    ++g_cleanups;
}

HTTP_REQ_CONTEXT* Request(int32_t id, int32_t state, HttpCompletionCallback completion)
{
    auto* request = new HTTP_REQ_CONTEXT();
    request->m_id = id;
    request->m_state = state;
    request->m_pCompletion = completion;
    request->m_pCleanup = CountCleanup;
    request->m_pNext = g_pHttpHead;
    g_pHttpHead = request;
    return request;
}

TEST_F(EventPhases, ACompletedRequestRunsItsEventWithItsMapAndLeavesNoMap)
{
    Objects({Obj("A", -1, {Ev(7, EVENT_OTHER_ASYNC_HTTP, 0)})});
    Spawn(0, 100001);
    std::vector<int32_t> seen;
    std::vector<double> ids;
    g_traceBodies[0] = [&](CInstance*, CInstance*)
    {
        seen.push_back(g_HTTP_AsyncLoad);
        CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad);
        ASSERT_NE(map, nullptr);
        RValue key{};
        QXCreateString(&key, "id");
        ids.push_back(map->Find(&key) ? map->Find(&key)->m_value.val : -1);
        FREE_RValue(&key);
    };
    g_cleanups = 0;
    Request(7, HTTP_STATE_COMPLETE, MakeResultMap);
    // A room change is pending: asynchronous events run all the same.
    New_Room = 3;
    HandleAsyncEvents();
    New_Room = -1;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(ids, (std::vector<double>{7}));
    EXPECT_EQ(GetDsMap(seen[0]), nullptr);
    EXPECT_EQ(g_pHttpHead, nullptr);
    EXPECT_EQ(g_cleanups, 1);
    EXPECT_EQ(g_HTTP_AsyncLoad, -1);

    // In progress with a completion callback: an HTTP event with a progress map each step.
    g_trace.clear();
    seen.clear();
    ids.clear();
    HTTP_REQ_CONTEXT* progressing = Request(9, HTTP_STATE_IN_PROGRESS, HttpCreateUpdateMap);
    HandleAsyncEvents();
    HandleAsyncEvents();
    EXPECT_EQ(ids, (std::vector<double>{9, 9}));
    EXPECT_EQ(GetDsMap(seen[0]), nullptr);
    EXPECT_EQ(g_pHttpHead, progressing);
    // Inactive records are passed over.
    progressing->m_active = false;
    HandleAsyncEvents();
    EXPECT_EQ(ids.size(), 2u);
}

TEST_F(EventPhases, AMapTheEventMadeInPlaceOfAsyncLoadSurvives)
{
    Objects({Obj("A", -1, {Ev(7, EVENT_OTHER_ASYNC_HTTP, 0)})});
    Spawn(0, 100001);
    int32_t made = -2;
    g_traceBodies[0] = [&](CInstance*, CInstance*)
    {
        const int32_t loaded = g_HTTP_AsyncLoad;
        DestroyDsMap(loaded);
        made = CreateDsMap(0);
        EXPECT_EQ(made, loaded) << "the new map takes the freed handle";
    };
    Request(7, HTTP_STATE_COMPLETE, MakeResultMap);
    HandleAsyncEvents();
    EXPECT_NE(GetDsMap(made), nullptr);
}

// Each record on the list when the phase starts is visited once: a handler that starts a new
// finished request does not keep the step going, and a record in progress reports once per step
// even when a completion restarts the walk.
TEST_F(EventPhases, RequestsMadeByAnEventWaitForTheNextStep)
{
    Objects({Obj("A", -1, {Ev(7, EVENT_OTHER_ASYNC_HTTP, 0)})});
    Spawn(0, 100001);
    std::vector<double> ids;
    int32_t nextId = 100;
    g_traceBodies[0] = [&](CInstance*, CInstance*)
    {
        CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad);
        ASSERT_NE(map, nullptr);
        RValue key{};
        QXCreateString(&key, "id");
        const double id = map->Find(&key) ? map->Find(&key)->m_value.val : -1;
        FREE_RValue(&key);
        ids.push_back(id);
        if (id >= 100) Request(nextId++, HTTP_STATE_COMPLETE, MakeResultMap);
    };
    Request(9, HTTP_STATE_IN_PROGRESS, HttpCreateUpdateMap); // behind the finished one
    Request(nextId++, HTTP_STATE_COMPLETE, MakeResultMap);
    HandleAsyncEvents();
    EXPECT_EQ(ids, (std::vector<double>{100, 9}));
    HandleAsyncEvents();
    EXPECT_EQ(ids, (std::vector<double>{100, 9, 101, 9}));
    g_traceBodies[0] = [](CInstance*, CInstance*) {};
    while (g_pHttpHead)
    {
        HTTP_REQ_CONTEXT* request = g_pHttpHead;
        g_pHttpHead = request->m_pNext;
        delete request;
    }
}

class Timelines : public EventPhases
{
protected:
    // An instance playing a new timeline with moments at `steps` (each running trace row 0).
    CInstance* Playing(const std::vector<int32_t>& steps, float position, float speed, bool loop = false)
    {
        m_index = TimeLine_Add();
        for (int32_t step : steps)
        {
            CEvent* event = CEvent::Make(-1);
            event->SetCodeRow(0);
            TimeLine_Data(m_index)->AddMomentEvent(step, event);
        }
        CInstance* instance = Spawn(0, 100001 + m_index);
        CInstancePathAndTimeline* record = instance->PathAndTimeline();
        record->m_timelineIndex = m_index;
        record->m_timelinePosition = record->m_timelinePositionPrevious = position;
        record->m_timelineSpeed = speed;
        instance->m_InstFlags |= INSTANCE_TIMELINE_RUNNING | (loop ? INSTANCE_TIMELINE_LOOP : 0);
        return instance;
    }
    // The steps of the moments run (Current_Event_Number of each) since the last call.
    std::vector<int32_t> Ran()
    {
        std::vector<int32_t> steps;
        for (const TraceEntry& entry : g_trace)
        {
            EXPECT_EQ(entry.type, EVENT_TIMELINE_MOMENT);
            EXPECT_EQ(entry.object, m_index);
            steps.push_back(entry.number);
        }
        g_trace.clear();
        return steps;
    }
    static float Position(CInstance* instance) { return instance->m_pPathAndTimeline->m_timelinePosition; }

    int32_t m_index = -1;
};

TEST_F(Timelines, MomentsBetweenThePositionAndTheNextRunInTheDirectionOfPlay)
{
    Objects({Obj("A")});
    const struct
    {
        std::vector<int32_t> moments;
        float position, speed;
        bool loop;
        std::vector<std::vector<int32_t>> ran; // per step
        std::vector<float> positions;          // after each step
    } cases[] = {
        {{3, 4}, 3, 1, false, {{3}}, {4}},
        {{3, 4}, 4, -1, false, {{4}}, {3}},
        {{1, 3}, 3, -1, false, {{3}, {}, {1}}, {2, 1, 0}},
        {{0, 2}, 2, 1, true, {{2}, {0}}, {0, 1}},
        {{0, 2}, 0, -1, true, {{0}, {2}}, {2, 1}},
        {{2, 5}, 6, 0, false, {{}}, {6}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.moments) + " from " + std::to_string(c.position));
        CInstance* instance = Playing(c.moments, c.position, c.speed, c.loop);
        for (size_t step = 0; step < c.ran.size(); ++step)
        {
            HandleTimeLine();
            EXPECT_EQ(Ran(), c.ran[step]) << "step " << step;
            EXPECT_EQ(Position(instance), c.positions[step]) << "step " << step;
        }
        instance->m_InstFlags &= ~INSTANCE_TIMELINE_RUNNING;
    }
}

TEST_F(Timelines, AMomentThatStopsTheTimelineRunsOnceMoreFromThePreviousPosition)
{
    Objects({Obj("A")});
    CInstance* instance = Playing({5}, 5, 1);
    g_traceBodies[0] = [](CInstance* self, CInstance*) { self->m_pPathAndTimeline->m_timelineSpeed = 0; };
    HandleTimeLine();
    EXPECT_EQ(Ran(), (std::vector<int32_t>{5}));
    EXPECT_EQ(Position(instance), 6);
    EXPECT_EQ(instance->m_pPathAndTimeline->m_timelinePositionPrevious, 5);
    HandleTimeLine();
    EXPECT_EQ(Ran(), (std::vector<int32_t>{5}));
    HandleTimeLine();
    EXPECT_TRUE(Ran().empty());

    // A moment that moves the position keeps it there.
    g_traceBodies[0] = [](CInstance* self, CInstance*) { self->m_pPathAndTimeline->m_timelinePosition = 40; };
    CInstance* jumping = Playing({1, 2}, 1, 1);
    instance->m_InstFlags &= ~INSTANCE_TIMELINE_RUNNING;
    HandleTimeLine();
    EXPECT_EQ(Ran(), (std::vector<int32_t>{1}));
    EXPECT_EQ(Position(jumping), 40);

    // While a room change is pending no moment runs.
    New_Room = 0;
    jumping->m_pPathAndTimeline->m_timelinePosition = 1;
    HandleTimeLine();
    New_Room = -1;
    EXPECT_TRUE(Ran().empty());
}
} // namespace
