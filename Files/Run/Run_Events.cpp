// The event phases of the step.
#include "Files/Run/Run_Events.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Buffer/BufferTable.h"
#include "Files/Code/RValue.h"
#include "Files/Debug/Profiler.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Camera.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Header.h"
#include "Files/Run/Run_Families.h"
#include "Files/Run/Run_Walk.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "Files/TimeLine/Sequence_Manager.h"
#include "Files/TimeLine/TimeLine_Class.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/Mutex.h"

using RunWalk::ForEachListed;
using RunWalk::NextCreateCounter;
using RunWalk::SkippedByWalk;

namespace
{
// What the other phase tests: the instance's box, or the point (x, y) when it has neither sprite
// nor mask.
struct Extent
{
    bool isPoint;
    float x, y;
    tagQXRECT box;
};

Extent ExtentOf(CInstance* instance)
{
    Extent extent{};
    extent.isPoint = !Sprite_Exists(instance->m_SpriteIndex) && !Sprite_Exists(instance->m_MaskIndex);
    extent.x = instance->m_x;
    extent.y = instance->m_y;
    if (!extent.isPoint)
    {
        if (instance->m_InstFlags & INSTANCE_BBOX_DIRTY) instance->Compute_BoundingBox(true);
        extent.box = instance->m_bbox;
    }
    return extent;
}

// A view as the other phase sees it: its rectangle, and for a rotated view (angle not 0) the
// quadrilateral of its corners, edges c0-c1, c1-c2, c2-c3, c3-c0.
struct ViewQuad
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    float angle = 0;
    float cx[4] = {}, cy[4] = {};

    bool HasQuadTest() const { return angle != 0; }

    // A view far off the room, or one a script made huge, has corners past the integers: they
    // truncate as the conversion instruction does (the most negative integer) rather than leave
    // the result to the compiler.
    void BoundCorners()
    {
        left = TruncToInt32(*std::min_element(cx, cx + 4));
        right = TruncToInt32(*std::max_element(cx, cx + 4));
        top = TruncToInt32(*std::min_element(cy, cy + 4));
        bottom = TruncToInt32(*std::max_element(cy, cy + 4));
    }

    // Which side of edge e the point is on (> 0 left of c[e] -> c[e + 1]).
    float Side(int32_t e, float px, float py) const
    {
        const int32_t f = (e + 1) & 3;
        return (cx[f] - cx[e]) * (py - cy[e]) - (cy[f] - cy[e]) * (px - cx[e]);
    }
    // +1 when the inside lies left of every edge, -1 right, 0 for a quad without area.
    float Orientation() const
    {
        float area = 0;
        for (int32_t e = 0; e < 4; ++e)
            area += cx[e] * cy[(e + 1) & 3] - cx[(e + 1) & 3] * cy[e];
        return area > 0 ? 1.0f : area < 0 ? -1.0f : 0.0f;
    }
    // Inside the convex quad whatever the order of the corners; on an edge counts as inside.
    bool Inside(float px, float py) const
    {
        bool left = false, right = false;
        for (int32_t e = 0; e < 4; ++e)
        {
            const float side = Side(e, px, py);
            left = left || side > 0;
            right = right || side < 0;
        }
        return !(left && right);
    }
    // The four points all lie beyond the line of one and the same edge (on the line counts).
    bool AllBeyondOneEdge(const float (&px)[4], const float (&py)[4]) const
    {
        const float orientation = Orientation();
        for (int32_t e = 0; e < 4; ++e)
        {
            bool all = true;
            for (int32_t k = 0; k < 4 && all; ++k)
                all = Side(e, px[k], py[k]) * orientation <= 0;
            if (all) return true;
        }
        return false;
    }
    bool AllInside(const float (&px)[4], const float (&py)[4]) const
    {
        for (int32_t k = 0; k < 4; ++k)
            if (!Inside(px[k], py[k])) return false;
        return true;
    }
};

// The view's corners in clip space, in walking order; clip y grows where room y grows, so (-1, +1)
// is the bottom left of the area shown.
constexpr float kClipU[4] = {-1, +1, +1, -1};
constexpr float kClipV[4] = {+1, +1, -1, -1};

ViewQuad CameraQuad(const CViewVT& view)
{
    ViewQuad quad;
    CCamera* camera = g_CM.GetCamera(view.cameraID);
    if (!camera) return quad;
    // An out-of-date camera updates first, which may run its update script (and so destroy it).
    if (camera->IsViewDirty())
    {
        camera->CameraUpdate();
        camera = g_CM.GetCamera(view.cameraID);
        if (!camera) return quad;
    }
    const float* m = camera->GetInvViewProjMat().m;
    for (int32_t k = 0; k < 4; ++k)
    {
        quad.cx[k] = kClipU[k] * m[0] + kClipV[k] * m[4] + m[12];
        quad.cy[k] = kClipU[k] * m[1] + kClipV[k] * m[5] + m[13];
    }
    quad.BoundCorners();
    quad.angle = -1;
    return quad;
}

ViewQuad ViewAreaQuad(const CViewVT& view)
{
    ViewQuad quad;
    if (view.angle <= 0.0001f)
    {
        quad.left = int32_t(std::lround(view.xview));
        quad.top = int32_t(std::lround(view.yview));
        quad.right = int32_t(std::lround(view.xview + view.wview));
        quad.bottom = int32_t(std::lround(view.yview + view.hview));
        const float xs[4] = {float(quad.left), float(quad.right), float(quad.right), float(quad.left)};
        const float ys[4] = {float(quad.top), float(quad.top), float(quad.bottom), float(quad.bottom)};
        std::copy(xs, xs + 4, quad.cx);
        std::copy(ys, ys + 4, quad.cy);
        return quad;
    }
    const float theta = view.angle * kDegToRad;
    const float c = std::cos(theta), s = std::sin(theta);
    const float halfW = view.wview / 2, halfH = view.hview / 2;
    const float centreX = view.xview + halfW, centreY = view.yview + halfH;
    for (int32_t k = 0; k < 4; ++k)
    {
        const float dx = kClipU[k] * halfW, dy = kClipV[k] * halfH;
        quad.cx[k] = centreX + (dx * c - dy * s);
        quad.cy[k] = centreY + (dx * s + dy * c);
    }
    quad.BoundCorners();
    quad.angle = view.angle;
    return quad;
}

void BoxCorners(const tagQXRECT& box, float (&px)[4], float (&py)[4])
{
    px[0] = px[3] = float(box.left);
    px[1] = px[2] = float(box.right);
    py[0] = py[1] = float(box.top);
    py[2] = py[3] = float(box.bottom);
}

bool OutsideView(const Extent& extent, const ViewQuad& quad)
{
    if (extent.isPoint)
    {
        if (extent.x < quad.left || extent.x > quad.right || extent.y < quad.top || extent.y > quad.bottom)
            return true;
        return quad.HasQuadTest() && !quad.Inside(extent.x, extent.y);
    }
    const tagQXRECT& box = extent.box;
    if (box.right < quad.left || box.left > quad.right || box.bottom < quad.top || box.top > quad.bottom)
        return true;
    if (!quad.HasQuadTest()) return false;
    float px[4], py[4];
    BoxCorners(box, px, py);
    return quad.AllBeyondOneEdge(px, py);
}

bool OnViewBoundary(const Extent& extent, const ViewQuad& quad)
{
    if (extent.isPoint) return false;
    const tagQXRECT& box = extent.box;
    if (box.right < quad.left || box.left > quad.right || box.bottom < quad.top || box.top > quad.bottom)
        return false;
    if (!quad.HasQuadTest())
        return !(quad.left < box.left && box.right < quad.right && quad.top < box.top &&
                 box.bottom < quad.bottom);
    float px[4], py[4];
    BoxCorners(box, px, py);
    return !quad.AllBeyondOneEdge(px, py) && !quad.AllInside(px, py);
}

bool InsideRoom(const Extent& extent, float width, float height)
{
    if (extent.isPoint) return extent.x >= 0 && extent.x <= width && extent.y >= 0 && extent.y <= height;
    const tagQXRECT& box = extent.box;
    return box.right >= 0 && box.left <= width && box.bottom >= 0 && box.top <= height;
}

bool OnRoomBoundary(const Extent& extent, float width, float height)
{
    if (extent.isPoint) return extent.x < 0 || extent.x > width || extent.y < 0 || extent.y > height;
    const tagQXRECT& box = extent.box;
    return box.left < 0 || box.right > width || box.top < 0 || box.bottom > height;
}

// The map of a request's progress; its id.
int32_t MakeProgressMap(const HTTP_REQ_CONTEXT* request)
{
    return CreateDsMap(5, "id", double(request->m_id), nullptr, "status", 1.0, nullptr, "url", 0.0,
                       request->m_pURL ? request->m_pURL : "", "contentLength",
                       double(request->m_contentLength), nullptr, "sizeDownloaded",
                       double(request->m_received), nullptr);
}

// Destroys map `id` when it is still the map `serial` names: an event may have destroyed it and
// a new map of the script's may have taken its handle.
void DestroyMapIfSame(int32_t id, uint64_t serial)
{
    if (id < 0) return;
    const CDS_Map* map = GetDsMap(id);
    if (map && map->m_serial == serial) DestroyDsMap(id);
}

uint64_t SerialOfMap(int32_t id)
{
    const CDS_Map* map = id >= 0 ? GetDsMap(id) : nullptr;
    return map ? map->m_serial : 0;
}

// Holds "HttpMutex", then the container lock, until the end of the phase (also when a script
// exception leaves it).
struct AsyncLocks
{
    MutexLock http{HttpMutex_Get()};
    DS_AutoMutex containers;
};

// Completes one finished request, already unlinked: its event with async_load, its map
// destroyed, its clean-up, its deletion.
void CompleteRequest(HTTP_REQ_CONTEXT* request)
{
    g_HTTP_AsyncLoad = -1;
    if (request->m_pCompletion)
    {
        const int32_t subtype = request->m_pCompletion(request, request->m_pUserData, &g_HTTP_AsyncLoad);
        const int32_t made = g_HTTP_AsyncLoad;
        const uint64_t serial = SerialOfMap(made);
        if (subtype >= 60) HandleWebEvent(subtype);
        DestroyMapIfSame(made, serial);
    }
    g_HTTP_AsyncLoad = -1;
    if (request->m_pCleanup) request->m_pCleanup(request);
    delete request;
}

void ReportProgress(HTTP_REQ_CONTEXT* request)
{
    const int32_t made = MakeProgressMap(request);
    const uint64_t serial = SerialOfMap(made);
    g_HTTP_AsyncLoad = made;
    HandleWebEvent(EVENT_OTHER_ASYNC_HTTP);
    DestroyMapIfSame(made, serial);
    g_HTTP_AsyncLoad = -1;
}

// Runs the moments a timeline passes this step and advances it.
void PlayTimeline(CInstance* instance, CInstancePathAndTimeline* record, const CTimeLine* timeline)
{
    const float p = record->m_timelinePosition;
    const float v = record->m_timelineSpeed;
    const int32_t index = record->m_timelineIndex;
    if (v == 0)
    {
        const int32_t last = timeline->FindLarger(p);
        for (int32_t m = timeline->FindLarger(record->m_timelinePositionPrevious); m < last; ++m)
            Perform_Event_TimeLine(instance, instance, index, m);
    }
    else if (v > 0)
    {
        const int32_t last = timeline->FindLarger(p + v);
        for (int32_t m = timeline->FindLarger(p); m < last; ++m)
            Perform_Event_TimeLine(instance, instance, index, m);
    }
    else
    {
        const int32_t last = timeline->FindSmaller(p + v);
        for (int32_t m = timeline->FindSmaller(p); m > last; --m)
            Perform_Event_TimeLine(instance, instance, index, m);
    }
    // A moment may have ended the instance's record (its timeline changed): the record stays
    // owned by the instance, so it is read again.
    record = instance->m_pPathAndTimeline;
    if (!record) return;
    if (record->m_timelinePosition == p) record->m_timelinePosition = p + v;
    record->m_timelinePositionPrevious = p;
    if (!(instance->m_InstFlags & INSTANCE_TIMELINE_LOOP)) return;
    const CTimeLine* played = TimeLine_Data(record->m_timelineIndex);
    if (!played || played->GetCount() == 0) return;
    const float lastStep = float(played->GetStep(played->GetCount() - 1));
    if (v >= 0 && record->m_timelinePosition > lastStep) record->m_timelinePosition = 0;
    if (v < 0 && record->m_timelinePosition < 0) record->m_timelinePosition = lastStep;
}
} // namespace

void HandleAlarm()
{
    ProfileBlock profile(kProfileSection, kSectionHandleAlarm);
    const int64_t created = NextCreateCounter();
    for (int32_t alarm = 0; alarm < EVENT_ALARM_COUNT; ++alarm)
        ForEachListed(EVENT_ALARM, alarm, created,
                      [alarm](CInstance* instance)
                      {
                          int32_t& timer = instance->m_Timer[alarm];
                          if (timer < 0) return;
                          --timer;
                          if (timer == 0) Perform_Event(instance, instance, EVENT_ALARM, alarm);
                      });
}

void HandleStep(int32_t subtype)
{
    ProfileBlock profile(kProfileSection, kSectionHandleStep);
    const int64_t created = NextCreateCounter();
    // The instances of a type share its event: it is looked up again only when the object index
    // changes (an instance may have changed type). Event tables do not change while a game runs.
    int32_t lookedUp = -1;
    CEvent* event = nullptr;
    ForEachListed(EVENT_STEP, subtype, created,
                  [&](CInstance* instance)
                  {
                      if (!Event_RoomChangeAllows(instance, EVENT_STEP)) return;
                      if (instance->m_ObjectIndex != lookedUp)
                      {
                          lookedUp = instance->m_ObjectIndex;
                          event = Find_Event(lookedUp, EVENT_STEP, subtype, nullptr);
                      }
                      Perform_Found_Event(instance, instance, event, EVENT_STEP, subtype);
                  });
}

void HandleOther()
{
    ProfileBlock profile(kProfileSection, kSectionHandleOther);
    if (!Run_Room) return;
    const float width = float(Run_Room->m_width), height = float(Run_Room->m_height);

    ForEachListed(EVENT_OTHER, EVENT_OTHER_OUTSIDE, NextCreateCounter(),
                  [&](CInstance* instance)
                  {
                      if (InsideRoom(ExtentOf(instance), width, height))
                      {
                          instance->m_InstFlags &= ~INSTANCE_OUTSIDE_ROOM;
                          return;
                      }
                      const bool wasOutside = instance->m_InstFlags & INSTANCE_OUTSIDE_ROOM;
                      if (!wasOutside) Perform_Event(instance, instance, EVENT_OTHER, EVENT_OTHER_OUTSIDE);
                      instance->m_InstFlags |= INSTANCE_OUTSIDE_ROOM;
                  });
    ForEachListed(EVENT_OTHER, EVENT_OTHER_BOUNDARY, NextCreateCounter(),
                  [&](CInstance* instance)
                  {
                      if (OnRoomBoundary(ExtentOf(instance), width, height))
                          Perform_Event(instance, instance, EVENT_OTHER, EVENT_OTHER_BOUNDARY);
                  });

    ViewQuad quads[kRoomViewCount];
    bool shown[kRoomViewCount] = {};
    if (Run_Room->m_enableViews)
    {
        for (int32_t i = 0; i < kRoomViewCount; ++i)
        {
            const CViewVT* view = Run_Room->m_pViews[i];
            if (!view || !view->visible) continue;
            shown[i] = true;
            quads[i] = g_isTarn ? CameraQuad(*view) : ViewAreaQuad(*view);
        }
    }
    int64_t created = NextCreateCounter();
    for (int32_t i = 0; i < kRoomViewCount; ++i)
    {
        if (!shown[i]) continue;
        ForEachListed(EVENT_OTHER, EVENT_OTHER_OUTSIDE_VIEW0 + i, created,
                      [&](CInstance* instance)
                      {
                          if (OutsideView(ExtentOf(instance), quads[i]))
                              Perform_Event(instance, instance, EVENT_OTHER, EVENT_OTHER_OUTSIDE_VIEW0 + i);
                      });
    }
    created = NextCreateCounter();
    for (int32_t i = 0; i < kRoomViewCount; ++i)
    {
        if (!shown[i]) continue;
        ForEachListed(EVENT_OTHER, EVENT_OTHER_BOUNDARY_VIEW0 + i, created,
                      [&](CInstance* instance)
                      {
                          if (OnViewBoundary(ExtentOf(instance), quads[i]))
                              Perform_Event(instance, instance, EVENT_OTHER, EVENT_OTHER_BOUNDARY_VIEW0 + i);
                      });
    }
}

void HandleAsyncEvents()
{
    g_RunFamilyHooks.dispatchQueued();
    AsyncLocks locks;
    // Each record on the list when the pass starts is visited once. Events may change the list,
    // so the walk restarts from the head after each completion; records made by those events
    // wait for the next step (else a handler that starts a request would never let the step end).
    static uint32_t s_pass = 0;
    if (++s_pass == 0) s_pass = 1;
    for (HTTP_REQ_CONTEXT* request = g_pHttpHead; request; request = request->m_pNext)
        request->m_pass = s_pass;
    HTTP_REQ_CONTEXT* previous = nullptr;
    HTTP_REQ_CONTEXT* request = g_pHttpHead;
    while (request)
    {
        if (!request->m_active || request->m_pass != s_pass)
        {
            previous = request;
            request = request->m_pNext;
            continue;
        }
        request->m_pass = 0;
        if (request->m_pProcess) request->m_pProcess(request);
        if (request->m_state == HTTP_STATE_COMPLETE)
        {
            if (previous)
                previous->m_pNext = request->m_pNext;
            else
                g_pHttpHead = request->m_pNext;
            CompleteRequest(request);
            previous = nullptr;
            request = g_pHttpHead;
            continue;
        }
        if (request->m_state == HTTP_STATE_IN_PROGRESS && request->m_pCompletion) ReportProgress(request);
        previous = request;
        request = request->m_pNext;
    }
}

void HandleWebEvent(int32_t subtype)
{
    if (subtype < EVENT_OTHER_WEB_IMAGE_LOAD || subtype > 75 || subtype == 65) return;
    g_SequenceManager.PerformInstanceEvents(Run_Room, EVENT_OTHER, subtype);
    ForEachListed(
        EVENT_OTHER, subtype, NextCreateCounter(),
        [subtype](CInstance* instance)
        { Perform_Event_Object_ASync(instance, instance, instance->m_ObjectIndex, EVENT_OTHER, subtype); });
}

namespace
{
int32_t CreateEmptyMap()
{
    return CreateDsMap(0);
}

bool AddTextToMap(int32_t map, const char* key, const char* value)
{
    return AddToDsMap(map, key, value);
}

bool AddRealToMap(int32_t map, const char* key, double value)
{
    return AddToDsMap(map, key, value);
}

// An event's buffer goes after the event, unless the event made it a buffer sound's (or another
// user's): then the script owns it, as a buffer it made itself.
void FreeUnusedBuffer(int32_t index)
{
    const IBuffer* buffer = GetIBuffer(index);
    if (buffer && buffer->m_OtherUsers.load() > 0) return;
    FreeIBuffer(index);
}

// Records may outlive a script's map or the table itself (shut-down): a missing map is no error.
void DestroyMapWhenPresent(int32_t map)
{
    DS_AutoMutex lock;
    if (GetDsMap(map)) DestroyDsMap(map);
}
} // namespace

void Run_InstallAsyncHooks()
{
    g_AsyncContainerHooks = {CreateEmptyMap, AddTextToMap, DestroyMapWhenPresent, FreeUnusedBuffer,
                             AddRealToMap};
}

int32_t HttpCreateUpdateMap(HTTP_REQ_CONTEXT* request, void*, int32_t* mapOut)
{
    const int32_t map = MakeProgressMap(request);
    if (mapOut) *mapOut = map;
    return EVENT_OTHER_ASYNC_HTTP;
}

void HandleTimeLine()
{
    if (!Run_Room) return;
    const int64_t created = NextCreateCounter();
    CInstance* next = nullptr;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = next)
    {
        next = instance->m_pNext;
        if (SkippedByWalk(instance, created) || !(instance->m_InstFlags & INSTANCE_TIMELINE_RUNNING))
            continue;
        CInstancePathAndTimeline* record = instance->m_pPathAndTimeline;
        if (!record || record->m_timelineIndex < 0) continue;
        const CTimeLine* timeline = TimeLine_Data(record->m_timelineIndex);
        if (!timeline || timeline->GetCount() == 0) continue;
        PlayTimeline(instance, record, timeline);
    }
}
