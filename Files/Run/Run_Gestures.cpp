/*
 * Turns the held state and position of each input device into tap, double-tap, drag, flick, pinch
 * and rotate events. One call of HandleGestures records the touches, updates the live recognisers,
 * runs the events they queued and then starts new recognisers, whose first update comes with the
 * next call. A recogniser is a small state machine: state 0 is its first update, -1 means
 * finished, and it may hand its device to a successor by adding one to g_Gestures. Queued events
 * hold a map id and instance ids rather than pointers, so a map can be completed after queueing
 * and an instance can vanish before dispatch.
 */
#include "Files/Run/Run_Gestures.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Files/Base/RunFlags.h"
#include "Files/Code/RValue.h"
#include "Files/Event/Event_Data.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Graphics_ViewSetup.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Device.h"
#include "Files/IO/IO_State.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Run/Run_Walk.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/Timing.h"

// Times are in microseconds, distances in inches, speeds in inches per second and angles in
// degrees. So 160000 is 0.16 s, and 0.1 inch is 9.6 pixels at 96 dpi.
int64_t g_GestureDragTriggerTime = 160000;
float g_GestureDragTriggerDistance = 0.1f;
float g_GestureFlickTriggerSpeed = 2.0f;
// How long after a release the next press may come and still belong to the same series of taps.
int64_t g_GestureDoubleTapTriggerTime = 100000;
float g_GestureDoubleTapTriggerDistance = 0.1f;
float g_GesturePinchTriggerDistance = 0.1f;
float g_GesturePinchPointAngleTowardsThreshold = 45;
float g_GesturePinchPointAngleAwayThreshold = 45;
float g_GesturePinchVelAngleAwayThreshold = 45;
int64_t g_GestureRotateTriggerTime = 160000;
float g_GestureRotateTriggerAngle = 5;
// When true, each release reports a tap at once with a running count. When false, a tap is held
// back until it is known not to be half of a double tap.
bool g_GestureUseTapCount = true;
// CleanGestures empties the lists but leaves both counters running, so recognisers and touches
// made after it still get new numbers.
int32_t g_GestureID = 0;
int32_t g_TouchUID = 0;

// These three lists own their objects: whoever takes a pointer out must delete it too.
std::vector<CGesture*> g_Gestures;
std::vector<CGestureEvent*> g_Gesture_Events;
std::vector<CTouchAction*> g_TouchActions;

namespace
{
constexpr int32_t kDevices = kInputDevices;
constexpr float kPi = 3.14159265358979f;
constexpr float kDegreesPerRadian = 57.295776f;

// PairFree compares these values to keep a second recogniser of the same kind off a pair of
// touches.
enum GestureKind
{
    kUndecided,
    kTap,
    kDoubleTap,
    kDrag,
    kPinch,
    kRotate,
};

bool Held(int32_t device)
{
    return IO_Button_Down(1, device);
}

// The axes are scaled separately before the length is taken, as their dpi may differ. At 96 dpi on
// both, a move of (3, 4) pixels is 5 / 96, about 0.05 inch.
float Inches(float dx, float dy)
{
    if (dx == 0 && dy == 0) return 0;
    const float x = dx / Gesture_DpiX(), y = dy / Gesture_DpiY();
    return std::sqrt(x * x + y * y);
}

// Keeps an angle difference within -pi to pi.
float Wrapped(float delta)
{
    // One correction is enough, as AngleOf gives 0 to 2 pi and two such angles differ by at most 2
    // pi. A turn from 350 to 10 degrees gives -340 here and leaves as +20.
    if (delta > kPi) return delta - 2 * kPi;
    if (delta < -kPi) return delta + 2 * kPi;
    return delta;
}

// The angle of the vector (dx, dy), 0 to 2 pi, measured from the y axis.
float AngleOf(float dx, float dy)
{
    // Callers must rule out the zero vector, which would divide by zero. The clamp keeps rounding
    // from pushing the quotient past 1, where acos gives NaN. As examples, (0, 1) gives 0, (1, 0)
    // gives pi / 2 and (-1, 0) gives 3 pi / 2.
    const float length = std::sqrt(dx * dx + dy * dy);
    const float angle = std::acos(std::clamp(dy / length, -1.0f, 1.0f));
    return dx < 0 ? 2 * kPi - angle : angle;
}

struct RoomPoint
{
    int32_t x = 0, y = 0;
};

// A raw position in the room: through `view` when it is known (and converts), else the views.
RoomPoint InRoom(int32_t view, int32_t x, int32_t y)
{
    RoomPoint point;
    if (view >= 0 && GR_Window_View_Convert(view, x, y, point.x, point.y)) return point;
    GR_Window_Views_Convert(x, y, point.x, point.y);
    return point;
}

// Uses only the x and y columns of the matrix and its translation (elements 12 and 13); z and w
// take no part, so there is no perspective divide.
void ConvertRawToGUI(float x, float y, float& guiX, float& guiY)
{
    const float* m = g_ScreenToGUITransform.m;
    guiX = m[0] * x + m[4] * y + m[12];
    guiY = m[1] * x + m[5] * y + m[13];
}

struct MapValue
{
    const char* key;
    double value;
};

// The caller takes over the new map; here that means passing its id to Queue, whose event destroys
// it.
int32_t MakeMap(const std::vector<MapValue>& values)
{
    const int32_t map = CreateDsMap(0);
    for (const MapValue& entry : values)
        AddToDsMap(map, entry.key, entry.value);
    return map;
}

// The event takes over `map` and its destructor destroys it. Handlers run only later, in
// ProcessGestureEvents, so callers may still add keys to the map after this call.
void Queue(int32_t subtype, int32_t map, const std::vector<int32_t>& instances)
{
    g_Gesture_Events.push_back(new CGestureEvent{subtype, map, instances});
}

// Adds the instances at a raw position that are listed for one or more of `subtypes`; an instance
// listed for several of them enters once.
void AppendListed(std::vector<int32_t>& list, int32_t x, int32_t y, std::initializer_list<int32_t> subtypes)
{
    for (int32_t subtype : subtypes)
        GetInstanceListWithEventType(x, y, EVENT_GESTURE, subtype, list, true);
}

// ---- Single-finger recognisers ------------------------------------------------------------------

class CSingleFingerGesture : public CGesture
{
public:
    CSingleFingerGesture(int32_t kind, int32_t device, int64_t time, int32_t x, int32_t y, int32_t startX,
                         int32_t startY)
        : CGesture(kind, time), m_device(device), m_x(x), m_y(y), m_px(x), m_py(y), m_sx(startX), m_sy(startY)
    {
    }
    bool IsUsingTouch(int32_t device) const override { return device == m_device; }
    int32_t NumUsedTouches() const override { return 1; }

protected:
    // The device's position while it is held: the step's movement and speed, the view under it.
    void CommonUpdate(int64_t time)
    {
        // After a release the position and the last held movement stay as they were. The
        // recognisers rely on this: a tap is reported where the finger was last seen, and a drag's
        // end still knows its final movement.
        if (!Held(m_device)) return;
        m_px = m_x;
        m_py = m_y;
        m_x = g_MousePosX[m_device];
        m_y = g_MousePosY[m_device];
        m_dx = int64_t(m_x) - m_px;
        m_dy = int64_t(m_y) - m_py;
        // A recogniser made during the walk is updated in the same step with equal times; the test
        // avoids dividing by zero then.
        if (time > m_lastUpdate)
            m_speed = Inches(float(m_dx), float(m_dy)) / (float(time - m_lastUpdate) / 1e6f);
        // The first view found is kept for the rest of the gesture, so its room positions go on
        // being converted through one view even when the finger leaves it.
        if (m_view < 0) m_view = GR_Window_Views_Get_ID(m_x, m_y);
    }

    // Too long since the start, or too far in the step, to be a tap.
    bool MovedTooFar(int64_t time) const
    {
        // The distance is that of one step, not the whole path. A slow or motionless finger
        // therefore passes the distance test and counts as a drag only once it has been down for
        // more than 0.16 s (by default).
        return time - m_startTime > g_GestureDragTriggerTime ||
               Inches(float(m_dx), float(m_dy)) > g_GestureDragTriggerDistance;
    }

    int32_t GenerateMap(int32_t x, int32_t y, int32_t px, int32_t py) const
    {
        const RoomPoint room = InRoom(m_view, x, y), previous = InRoom(m_view, px, py),
                        start = InRoom(m_view, m_sx, m_sy);
        float guiX, guiY, guiPX, guiPY, guiSX, guiSY;
        ConvertRawToGUI(float(x), float(y), guiX, guiY);
        ConvertRawToGUI(float(px), float(py), guiPX, guiPY);
        ConvertRawToGUI(float(m_sx), float(m_sy), guiSX, guiSY);
        return MakeMap({
            {"gesture", double(m_id)},
            {"touch", double(m_device)},
            {"posX", double(room.x)},
            {"posY", double(room.y)},
            {"rawposX", double(x)},
            {"rawposY", double(y)},
            {"guiposX", double(guiX)},
            {"guiposY", double(guiY)},
            {"diffX", double(room.x) - previous.x},
            {"diffY", double(room.y) - previous.y},
            {"rawdiffX", double(x) - px},
            {"rawdiffY", double(y) - py},
            {"guidiffX", double(guiX - guiPX)},
            {"guidiffY", double(guiY - guiPY)},
            {"rawstartposX", double(m_sx)},
            {"rawstartposY", double(m_sy)},
            {"guistartposX", double(guiSX)},
            {"guistartposY", double(guiSY)},
            {"viewstartposX", double(start.x)},
            {"viewstartposY", double(start.y)},
        });
    }

    // An event at (x, y) with the instances there listed for its own subtype.
    int32_t QueueAt(int32_t subtype, int32_t x, int32_t y, int32_t px, int32_t py)
    {
        // Replaces m_instances, so the event goes to whatever lies under (x, y) now and not to
        // instances gathered earlier.
        GetInstanceListWithEventType(x, y, EVENT_GESTURE, subtype, m_instances, false);
        const int32_t map = GenerateMap(x, y, px, py);
        Queue(subtype, map, m_instances);
        return map;
    }

    void QueueTap(int32_t x, int32_t y, int32_t count)
    {
        // Passing the position as its own predecessor makes the difference values 0. The count is
        // added after queueing, which works because the event refers to the map by id.
        AddToDsMap(QueueAt(EVENT_GESTURE_TAP, x, y, x, y), "tapcount", double(count));
    }

    int32_t m_device;
    int32_t m_view = -1;
    int32_t m_x, m_y, m_px, m_py, m_sx, m_sy;
    int64_t m_dx = 0, m_dy = 0; // positions may lie anywhere in 32 bits: differences take 64
    float m_speed = 0;
};

class CGestureDrag : public CSingleFingerGesture
{
public:
    CGestureDrag(int32_t device, int64_t time, int32_t x, int32_t y)
        : CSingleFingerGesture(kDrag, device, time, x, y, x, y)
    {
    }

    void Update(int64_t time) override
    {
        CommonUpdate(time);
        if (m_state == 0)
        {
            // The instances are picked once, at the position where the touch began, and keep
            // receiving the drag's events even when the finger moves off them.
            GetInstanceListWithEventType(m_sx, m_sy, EVENT_GESTURE, EVENT_GESTURE_DRAG_START, m_instances,
                                         false);
            // Instances that lack a start event but have one of the later ones must be on the list
            // too. ProcessGestureEvents leaves out those without the event being run.
            AppendListed(m_instances, m_sx, m_sy,
                         {EVENT_GESTURE_DRAGGING, EVENT_GESTURE_DRAG_END, EVENT_GESTURE_FLICK});
            Queue(EVENT_GESTURE_DRAG_START, GenerateMap(m_sx, m_sy, m_sx, m_sy), m_instances);
            // Start has an update of its own: dragging or end events come from the next step on,
            // even if the finger is already up.
            m_state = 1;
            return;
        }
        if (Held(m_device))
        {
            // A finger held still raises no dragging events.
            if (m_x != m_px || m_y != m_py)
                Queue(EVENT_GESTURE_DRAGGING, GenerateMap(m_x, m_y, m_px, m_py), m_instances);
            return;
        }
        // Here m_x and m_px still hold the last two positions seen while held, so the difference
        // values describe the final movement.
        const int32_t map = GenerateMap(m_x, m_y, m_px, m_py);
        Queue(EVENT_GESTURE_DRAG_END, map, m_instances);
        // Whole pixels per second on each axis, then inches per second.
        const float seconds = float(time - m_lastUpdate) / 1e6f;
        float speed = 0;
        // With 16000 microseconds since the last update at 96 dpi, a last movement of 4 pixels is
        // about 250 pixels or 2.6 inches per second, a flick by default; 3 pixels give 187 pixels
        // or 1.95 inches per second, which is not.
        if (seconds > 0) speed = Inches(std::trunc(float(m_dx) / seconds), std::trunc(float(m_dy) / seconds));
        const bool flick = speed > g_GestureFlickTriggerSpeed;
        AddToDsMap(map, "isflick", flick ? 1.0 : 0.0);
        if (flick)
        {
            // A flick reaches the instances of the drag and also those under the release point
            // that are listed for it, each once.
            std::vector<int32_t> list = m_instances;
            GetInstanceListWithEventType(m_x, m_y, EVENT_GESTURE, EVENT_GESTURE_FLICK, list, true);
            Queue(EVENT_GESTURE_FLICK, GenerateMap(m_x, m_y, m_px, m_py), list);
        }
        m_state = -1;
    }
};

// Watches the second press of a double tap: its release completes the double tap, while holding or
// moving it too far cancels that.
class CGestureDoubleTap : public CSingleFingerGesture
{
public:
    CGestureDoubleTap(int32_t device, int64_t time, int32_t x, int32_t y)
        : CSingleFingerGesture(kDoubleTap, device, time, x, y, x, y)
    {
    }

    void Update(int64_t time) override
    {
        CommonUpdate(time);
        if (!Held(m_device))
        {
            QueueAt(EVENT_GESTURE_DOUBLE_TAP, m_x, m_y, m_px, m_py);
            m_state = -1;
            return;
        }
        if (!MovedTooFar(time)) return;
        // With tap counting on, the CGestureTap that made this recogniser watches the same press
        // and starts the drag itself; a second drag from here would double its events.
        if (!g_GestureUseTapCount)
        {
            g_Gestures.push_back(new CGestureDrag(m_device, time, m_sx, m_sy));
            // Reports the first tap, held back until now. It is queued ahead of the drag's start,
            // since the new recogniser gets its first update later in the same walk.
            QueueTap(m_sx, m_sy, 1);
        }
        m_state = -1;
    }
};

// Begins at the release of a short touch and stays alive while the device is up. As it still
// claims the device, the next press comes to this recogniser instead of starting a
// CGestureUnknown.
class CGestureTap : public CSingleFingerGesture
{
public:
    CGestureTap(int32_t device, int64_t time, int32_t x, int32_t y, int32_t startX, int32_t startY)
        : CSingleFingerGesture(kTap, device, time, x, y, startX, startY)
    {
    }

    void Update(int64_t time) override
    {
        CommonUpdate(time);
        if (g_GestureUseTapCount)
            CountingUpdate(time);
        else
            SingleUpdate(time);
    }

private:
    bool NearStart() const
    {
        // Compares with the start of the first touch, so the presses of a long series may not
        // creep away from it. The subtraction is done in 64 bits because two 32-bit positions can
        // differ by more than 32 bits hold.
        return Inches(float(int64_t(m_x) - m_sx), float(int64_t(m_y) - m_sy)) <
               g_GestureDoubleTapTriggerDistance;
    }

    void SingleUpdate(int64_t time)
    {
        // No second press came in time, so the touch was a single tap after all. The time counts
        // from the release that made this recogniser.
        if (time - m_startTime > g_GestureDoubleTapTriggerTime)
        {
            QueueTap(m_x, m_y, 1);
            m_state = -1;
            return;
        }
        if (!Held(m_device)) return;
        // A press far from the first is no double tap: the first is reported alone. This
        // recogniser then ends, which frees the device for a new CGestureUnknown in the same step.
        if (NearStart())
            g_Gestures.push_back(new CGestureDoubleTap(m_device, time, m_x, m_y));
        else
            QueueTap(m_x, m_y, 1);
        m_state = -1;
    }

    void CountingUpdate(int64_t time)
    {
        switch (m_state)
        {
        // Reached in the step of the release itself, so the first tap is reported without waiting
        // for a possible second one.
        case 0:
            m_tapCount = 1;
            QueueTap(m_x, m_y, 1);
            m_startTime = time;
            m_state = 1;
            return;
        // Between taps: waits for the next press. One that comes too late or too far away ends the
        // series, and StartSingleFingerGestures then treats it as a new touch.
        case 1:
        {
            const bool within = time - m_startTime <= g_GestureDoubleTapTriggerTime;
            if (within && !Held(m_device)) return;
            if (within && NearStart())
            {
                // Restarts the clock at the press, as MovedTooFar measures how long this press has
                // been held.
                m_startTime = time;
                m_state = 2;
                // Only the second press gets a double-tap recogniser. On a third, m_tapCount is
                // already 2, so a triple tap gives taps counted 1, 2 and 3 but one double tap.
                if (m_tapCount == 1) g_Gestures.push_back(new CGestureDoubleTap(m_device, time, m_x, m_y));
                return;
            }
            m_state = -1;
            return;
        }
        // State 2, a later press being held: its release counts as one more tap and goes back to
        // waiting, while holding or moving it too long makes it a drag.
        default:
            if (Held(m_device))
            {
                if (!MovedTooFar(time)) return;
                g_Gestures.push_back(new CGestureDrag(m_device, time, m_sx, m_sy));
                m_state = -1;
                return;
            }
            ++m_tapCount;
            QueueTap(m_x, m_y, m_tapCount);
            m_startTime = time;
            m_state = 1;
            return;
        }
    }

    int32_t m_tapCount = 0;
};

// The first recogniser of a new touch. A release turns it into a tap and too much time or movement
// into a drag; until then it reports nothing.
class CGestureUnknown : public CSingleFingerGesture
{
public:
    CGestureUnknown(int32_t device, int64_t time, int32_t x, int32_t y)
        : CSingleFingerGesture(kUndecided, device, time, x, y, x, y)
    {
    }

    void Update(int64_t time) override
    {
        CommonUpdate(time);
        // The release is tested first, so a finger that lifts in the very step the time limit
        // passes still gives a tap.
        if (!Held(m_device))
            g_Gestures.push_back(new CGestureTap(m_device, time, m_x, m_y, m_sx, m_sy));
        else if (MovedTooFar(time))
            g_Gestures.push_back(new CGestureDrag(m_device, time, m_sx, m_sy));
        else
            return;
        m_state = -1;
    }
};

// ---- Touch actions and two-finger recognisers ---------------------------------------------------

CTouchAction* TouchOf(int32_t uid)
{
    // Null once the touch has been removed, which happens in the step after its release.
    for (CTouchAction* action : g_TouchActions)
        if (action->m_uid == uid) return action;
    return nullptr;
}

// A recogniser of two touch actions, known by their uids.
class CTwoFingerGesture : public CGesture
{
public:
    CTwoFingerGesture(int32_t kind, int64_t time, int32_t uid1, int32_t uid2)
        : CGesture(kind, time), m_uid1(uid1), m_uid2(uid2)
    {
    }
    bool IsUsingTouchUID(int32_t uid) const override { return uid == m_uid1 || uid == m_uid2; }
    // Keeps StartSingleFingerGestures from starting a recogniser for a finger already in a pinch
    // or rotation. Single-finger recognisers that began earlier carry on beside it.
    bool IsUsingTouch(int32_t device) const override
    {
        const CTouchAction* a = TouchOf(m_uid1);
        const CTouchAction* b = TouchOf(m_uid2);
        return (a && a->m_device == device) || (b && b->m_device == device);
    }
    int32_t NumUsedTouches() const override { return 2; }

protected:
    // Both touches present and held, with at least one record each.
    bool Live(CTouchAction*& a, CTouchAction*& b) const
    {
        a = TouchOf(m_uid1);
        b = TouchOf(m_uid2);
        return a && b && !a->m_released && !b->m_released && !a->Empty() && !b->Empty();
    }

    // The map's 21 leading values: the recogniser, both touches' devices and positions, and the
    // centre (midpoint or pivot) under the names given.
    std::vector<MapValue> Positions(const CTouchAction* a, const CTouchAction* b,
                                    const char* const centre[6]) const
    {
        std::vector<MapValue> values;
        values.push_back({"gesture", double(m_id)});
        // An end event can come after a touch is gone; its device is then -1 and its raw position
        // 0. A touch released in this step is still present and gives its last position.
        values.push_back({"touch1", double(a ? a->m_device : -1)});
        values.push_back({"touch2", double(b ? b->m_device : -1)});
        static const char* const kNames[2][6] = {
            {"posX1", "posY1", "rawposX1", "rawposY1", "guiposX1", "guiposY1"},
            {"posX2", "posY2", "rawposX2", "rawposY2", "guiposX2", "guiposY2"},
        };
        const CTouchAction* touches[2] = {a, b};
        for (int i = 0; i < 2; ++i)
        {
            const CTouchAction* touch = touches[i];
            const int32_t x = touch && !touch->Empty() ? touch->Back(0).x : 0;
            const int32_t y = touch && !touch->Empty() ? touch->Back(0).y : 0;
            AddPoint(values, kNames[i], float(x), float(y));
        }
        AddPoint(values, centre, m_centreX, m_centreY);
        return values;
    }

    void AddPoint(std::vector<MapValue>& values, const char* const names[6], float x, float y) const
    {
        // The float of a position at the top of the 32-bit range lies past it: converted as the
        // conversion instruction does, never undefined.
        const RoomPoint room = InRoom(m_view, TruncToInt32(x), TruncToInt32(y));
        float guiX, guiY;
        ConvertRawToGUI(x, y, guiX, guiY);
        values.push_back({names[0], double(room.x)});
        values.push_back({names[1], double(room.y)});
        values.push_back({names[2], double(x)});
        values.push_back({names[3], double(y)});
        values.push_back({names[4], double(guiX)});
        values.push_back({names[5], double(guiY)});
    }

    void QueueWith(int32_t subtype, std::vector<MapValue> values, const char* key1, double value1,
                   const char* key2, double value2)
    {
        values.push_back({key1, value1});
        values.push_back({key2, value2});
        Queue(subtype, MakeMap(values), m_instances);
    }

    // Fixes the centre between the newest positions of both, its instances and its view.
    void Begin(const CTouchAction* a, const CTouchAction* b, std::initializer_list<int32_t> subtypes)
    {
        // Each term is made a float before adding, as the sum of two large integers could
        // overflow. The centre is not updated later, so each event of the gesture reports the one
        // it began with.
        m_centreX = (float(a->Back(0).x) + float(b->Back(0).x)) / 2;
        m_centreY = (float(a->Back(0).y) + float(b->Back(0).y)) / 2;
        // AppendListed only adds, so the list must start empty.
        m_instances.clear();
        AppendListed(m_instances, TruncToInt32(m_centreX), TruncToInt32(m_centreY), subtypes);
        m_view = GR_Window_Views_Get_ID(TruncToInt32(m_centreX), TruncToInt32(m_centreY));
    }

    int32_t m_uid1, m_uid2;
    float m_centreX = 0, m_centreY = 0;
    int32_t m_view = -1;
};

float InchDistance(const CTouchAction* a, const CTouchAction* b)
{
    const float dx = b->Back(0).inchX - a->Back(0).inchX, dy = b->Back(0).inchY - a->Back(0).inchY;
    return std::sqrt(dx * dx + dy * dy);
}

bool ChangedLastStep(const CTouchAction* touch)
{
    return touch->Count() >= 2 &&
           (touch->Back(0).x != touch->Back(1).x || touch->Back(0).y != touch->Back(1).y);
}

class CGesturePinch : public CTwoFingerGesture
{
public:
    using CTwoFingerGesture::CTwoFingerGesture;

    void Update(int64_t) override
    {
        static const char* const kMidpoint[6] = {"midpointX",    "midpointY",    "rawmidpointX",
                                                 "rawmidpointY", "guimidpointX", "guimidpointY"};
        CTouchAction *a = nullptr, *b = nullptr;
        const bool live = Live(a, b);
        if (m_state == 0)
        {
            // A finger that lifted before the first update ends the recogniser without any event,
            // so no end comes without a start.
            if (!live)
            {
                m_state = -1;
                return;
            }
            Begin(a, b,
                  {EVENT_GESTURE_PINCH_IN, EVENT_GESTURE_PINCH_OUT, EVENT_GESTURE_PINCH_START,
                   EVENT_GESTURE_PINCH_END});
            // Both scales start from this distance: the relative one follows the last event, the
            // absolute one keeps the start.
            m_startDistance = m_lastDistance = InchDistance(a, b);
            QueueWith(EVENT_GESTURE_PINCH_START, Positions(a, b, kMidpoint), "relativescale", 1,
                      "absolutescale", 1);
            m_state = 1;
            return;
        }
        if (!live)
        {
            QueueWith(EVENT_GESTURE_PINCH_END, Positions(a, b, kMidpoint), "relativescale", 1,
                      "absolutescale", 1);
            m_state = -1;
            return;
        }
        if (!ChangedLastStep(a) && !ChangedLastStep(b)) return;
        const float distance = InchDistance(a, b);
        const float absolute = m_startDistance == 0 ? 1 : distance / m_startDistance;
        if (m_lastDistance == 0) return;
        // With a start of 2 inches, 2.5 at the last event and 3 now, relative is 3 / 2.5 = 1.2 and
        // absolute 3 / 2 = 1.5, which is a pinch out.
        const float relative = distance / m_lastDistance;
        m_lastDistance = distance;
        // Two fingers moving in parallel keep their distance, so they raise no pinch event.
        if (relative == 1) return;
        QueueWith(relative > 1 ? EVENT_GESTURE_PINCH_OUT : EVENT_GESTURE_PINCH_IN, Positions(a, b, kMidpoint),
                  "relativescale", relative, "absolutescale", absolute);
    }

private:
    float m_startDistance = 0, m_lastDistance = 0;
};

class CGestureRotate : public CTwoFingerGesture
{
public:
    using CTwoFingerGesture::CTwoFingerGesture;

    void Update(int64_t) override
    {
        static const char* const kPivot[6] = {"pivotX",    "pivotY",    "rawpivotX",
                                              "rawpivotY", "guipivotX", "guipivotY"};
        CTouchAction *a = nullptr, *b = nullptr;
        const bool live = Live(a, b);
        if (m_state == 0)
        {
            if (!live)
            {
                m_state = -1;
                return;
            }
            Begin(a, b, {EVENT_GESTURE_ROTATING, EVENT_GESTURE_ROTATE_START, EVENT_GESTURE_ROTATE_END});
            if (InchDistance(a, b) > 0) m_startAngle = m_lastAngle = AngleBetween(a, b);
            QueueWith(EVENT_GESTURE_ROTATE_START, Positions(a, b, kPivot), "relativeangle", 0,
                      "absoluteangle", 0);
            m_state = 1;
            return;
        }
        if (!live)
        {
            QueueWith(EVENT_GESTURE_ROTATE_END, Positions(a, b, kPivot), "relativeangle", 0, "absoluteangle",
                      m_total * kDegreesPerRadian);
            m_state = -1;
            return;
        }
        // Touches at one point have no direction; the angle is left as it was until they part.
        if (InchDistance(a, b) <= 0) return;
        const float angle = AngleBetween(a, b);
        if (angle == m_lastAngle) return;
        // The total adds up wrapped steps, so it may go beyond 360 degrees. From 350 to 10 degrees
        // adds 20, not -340.
        const float delta = Wrapped(angle - m_lastAngle);
        m_total += delta;
        m_lastAngle = angle;
        QueueWith(EVENT_GESTURE_ROTATING, Positions(a, b, kPivot), "relativeangle", delta * kDegreesPerRadian,
                  "absoluteangle", m_total * kDegreesPerRadian);
    }

    static float AngleBetween(const CTouchAction* a, const CTouchAction* b)
    {
        return AngleOf(b->Back(0).inchX - a->Back(0).inchX, b->Back(0).inchY - a->Back(0).inchY);
    }

private:
    float m_startAngle = 0, m_lastAngle = 0, m_total = 0;
};

void UpdateTouchActions(int64_t time)
{
    // Touches released in the last step are dropped first. They were kept for that step so that
    // recognisers could report their final position, and they must go before the loop below or a
    // finger put down again would get no new touch.
    std::erase_if(g_TouchActions,
                  [](CTouchAction* action)
                  {
                      if (!action->m_released) return false;
                      delete action;
                      return true;
                  });
    for (CTouchAction* action : g_TouchActions)
    {
        if (Held(action->m_device))
            action->AddRecord(time, g_MousePosX[action->m_device], g_MousePosY[action->m_device]);
        else
        {
            action->m_released = true;
            action->m_releaseTime = time;
        }
    }
    for (int32_t device = 0; device < kDevices; ++device)
    {
        if (!Held(device)) continue;
        if (std::any_of(g_TouchActions.begin(), g_TouchActions.end(),
                        [device](const CTouchAction* action) { return action->m_device == device; }))
            continue;
        auto* action = new CTouchAction(device);
        action->AddRecord(time, g_MousePosX[device], g_MousePosY[device]);
        // The first record is kept apart, since the ring of records overwrites its oldest; Moved
        // measures from it.
        action->m_start = action->Back(0);
        g_TouchActions.push_back(action);
    }
}

// Whether a new recogniser of `kind` may start on the pair: none of that kind uses both, and no
// two-touch recogniser uses exactly one of them.
bool PairFree(const CTouchAction* a, const CTouchAction* b, int32_t kind)
{
    // Single-finger recognisers never refuse a pair, as they answer false for any uid. A pinch and
    // a rotation may share the same pair, but with a pinch on A and B neither kind may start on A
    // and C.
    for (const CGesture* gesture : g_Gestures)
    {
        const bool usesA = gesture->IsUsingTouchUID(a->m_uid), usesB = gesture->IsUsingTouchUID(b->m_uid);
        if (gesture->m_kind == kind && usesA && usesB) return false;
        if (gesture->NumUsedTouches() >= 2 && usesA != usesB) return false;
    }
    return true;
}

// Visits each unordered pair once. PairFree is asked again for each pair, so a recogniser that
// `test` has just started already blocks later pairs sharing one of its touches.
template <typename Test> void ForEachLivePair(int32_t kind, Test&& test)
{
    for (size_t i = 0; i < g_TouchActions.size(); ++i)
        for (size_t j = i + 1; j < g_TouchActions.size(); ++j)
        {
            CTouchAction* a = g_TouchActions[i];
            CTouchAction* b = g_TouchActions[j];
            if (a->m_released || b->m_released || !PairFree(a, b, kind)) continue;
            test(a, b);
        }
}

struct Vec
{
    float x = 0, y = 0;
    float Length() const { return std::sqrt(x * x + y * y); }
    Vec Unit() const
    {
        const float length = Length();
        // The zero vector stays zero, so its dot products are 0 instead of NaN.
        return length > 0 ? Vec{x / length, y / length} : Vec{};
    }
    float Dot(const Vec& other) const { return x * other.x + y * other.y; }
};

Vec Moved(const CTouchAction* touch)
{
    if (touch->Empty()) return {};
    return {touch->Back(0).inchX - touch->m_start.inchX, touch->Back(0).inchY - touch->m_start.inchY};
}

void TestForNewPinches(int64_t time)
{
    ForEachLivePair(
        kPinch,
        [time](CTouchAction* a, CTouchAction* b)
        {
            const Vec dA = Moved(a), dB = Moved(b);
            const float lengthA = dA.Length(), lengthB = dB.Length();
            // At least one finger must have travelled more than the trigger distance since it went
            // down.
            if (lengthA <= g_GesturePinchTriggerDistance && lengthB <= g_GesturePinchTriggerDistance) return;
            if (a->Empty() || b->Empty()) return;
            // The direction from A to B. cA near +1 means A moves towards B and near -1 away from
            // it; B is measured against the opposite direction, so cB reads the same way.
            const Vec u =
                Vec{b->Back(0).inchX - a->Back(0).inchX, b->Back(0).inchY - a->Back(0).inchY}.Unit();
            const Vec nA = dA.Unit(), nB = dB.Unit();
            const float cA = nA.Dot(u), cB = nB.Dot(Vec{-u.x, -u.y});
            const float towards = std::cos(g_GesturePinchPointAngleTowardsThreshold / kDegreesPerRadian);
            const float away = std::cos(g_GesturePinchPointAngleAwayThreshold / kDegreesPerRadian);
            const float opposing = std::cos(g_GesturePinchVelAngleAwayThreshold / kDegreesPerRadian);
            // At the default 45 degrees the limits are cos 45 = 0.707: the finger must move within
            // 45 degrees of the line joining the two, in either direction. Sideways movement, near
            // 0, does not count.
            auto decisive = [=](float c) { return c > towards || c < -away; };
            bool start = false;
            // When both moved, they must also go in roughly opposite directions, so two fingers
            // swiping together start no pinch. When one is still, the other alone decides. With A
            // still at (0, 0) and B moved from (2, 0) to (3, 0), cB is -1 and a pinch starts.
            if (lengthA >= 0.001f && lengthB >= 0.001f)
                start = nA.Dot(nB) < -opposing && (decisive(cB) || decisive(cA));
            else if (lengthB < 0.001f)
                start = decisive(cA);
            else
                start = decisive(cB);
            if (start) g_Gestures.push_back(new CGesturePinch(kPinch, time, a->m_uid, b->m_uid));
        });
}

void TestForNewRotates(int64_t time)
{
    ForEachLivePair(kRotate,
                    [time](CTouchAction* a, CTouchAction* b)
                    {
                        if (a->Empty() || b->Empty()) return;
                        const int64_t since = time - g_GestureRotateTriggerTime;
                        int32_t backA = 0, backB = 0;
                        float total = 0, previous = 0;
                        bool havePrevious = false;
                        int64_t olderTime = 0;
                        // Walks from the newest records back in time, adding up the turn of the
                        // line between the touches. The sign is that of the reversed motion, which
                        // does not matter as only the size of the total is used.
                        while (backA < a->Count() && backB < b->Count())
                        {
                            const STouchRecord& ra = a->Back(backA);
                            const STouchRecord& rb = b->Back(backB);
                            olderTime = std::min(ra.time, rb.time);
                            const float dx = rb.inchX - ra.inchX, dy = rb.inchY - ra.inchY;
                            if (dx != 0 || dy != 0)
                            {
                                const float angle = AngleOf(dx, dy);
                                if (havePrevious)
                                {
                                    const float next = total + Wrapped(angle - previous);
                                    // The turn changed direction here. The walk stops, and unless
                                    // it already reaches back past the trigger time no rotation
                                    // starts.
                                    if ((total > 0 && next < 0) || (total < 0 && next > 0)) break;
                                    total = next;
                                }
                                previous = angle;
                                havePrevious = true;
                            }
                            if (ra.time < since && rb.time < since) break;
                            // The touch with the newer record steps back, both when the times are
                            // equal, so the two histories stay matched in time.
                            if (ra.time >= rb.time) ++backA;
                            if (rb.time >= ra.time) ++backB;
                        }
                        // The records must reach back the whole trigger time, so touches down for
                        // less than 0.16 s (by default) cannot rotate. The turn must also exceed 5
                        // degrees, about 0.087 radians.
                        if (olderTime <= since &&
                            std::fabs(total) > g_GestureRotateTriggerAngle / kDegreesPerRadian)
                            g_Gestures.push_back(new CGestureRotate(kRotate, time, a->m_uid, b->m_uid));
                    });
}

void StartSingleFingerGestures(int64_t time)
{
    for (int32_t device = 0; device < kDevices; ++device)
    {
        if (!Held(device)) continue;
        // Recognisers that have ended must be off the list by now, as they would still claim their
        // device.
        if (std::any_of(g_Gestures.begin(), g_Gestures.end(),
                        [device](const CGesture* gesture) { return gesture->IsUsingTouch(device); }))
            continue;
        g_Gestures.push_back(new CGestureUnknown(device, time, g_MousePosX[device], g_MousePosY[device]));
    }
}

void ClearEvents()
{
    for (CGestureEvent* event : g_Gesture_Events)
        delete event;
    g_Gesture_Events.clear();
}
} // namespace

// m_lastUpdate starts at the creation time, so an update in the same step sees no time pass.
CGesture::CGesture(int32_t kind, int64_t time)
    : m_id(g_GestureID++), m_kind(kind), m_startTime(time), m_lastUpdate(time)
{
}

CGesture::~CGesture() = default;

// The answer for recognisers that know only their device; the two-finger ones override it.
bool CGesture::IsUsingTouchUID(int32_t) const
{
    return false;
}

CTouchAction::CTouchAction(int32_t device) : m_device(device), m_uid(g_TouchUID++) {}

void CTouchAction::AddRecord(int64_t time, int32_t x, int32_t y)
{
    STouchRecord& record = m_records[m_write];
    record.time = time;
    record.x = x;
    record.y = y;
    record.inchX = float(x) / Gesture_DpiX();
    record.inchY = float(y) / Gesture_DpiY();
    record.velX = record.velY = 0;
    // Read before the indices move, because afterwards the new record itself would count.
    const bool hadPrevious = !Empty();
    const int32_t previousSlot = (m_write + kRecords - 1) % kRecords;
    m_write = (m_write + 1) % kRecords;
    // The ring gives up its oldest record when the write index catches up with it, so one slot
    // stays spare and a full ring holds kRecords - 1.
    if (m_write == m_oldest) m_oldest = (m_oldest + 1) % kRecords;
    if (!hadPrevious) return;
    const STouchRecord& previous = m_records[previousSlot];
    // Two records of the same time would divide by zero; the velocity stays 0.
    if (previous.time == time) return;
    const float seconds = float(time - previous.time) * 1e-6f;
    record.velX = (record.inchX - previous.inchX) / seconds;
    record.velY = (record.inchY - previous.inchY) / seconds;
}

// Back(0) is the newest record and higher values are older. Adding 2 * kRecords keeps the index
// from going negative: with m_write at 0, Back(0) is slot kRecords - 1. The range is not checked,
// so callers ask Empty or Count first.
const STouchRecord& CTouchAction::Back(int32_t back) const
{
    return m_records[(m_write - 1 - back + 2 * kRecords) % kRecords];
}

CGestureEvent::~CGestureEvent()
{
    if (m_map >= 0) DestroyDsMap(m_map);
}

float Gesture_DpiX()
{
    const float dpi = GetDPIX();
    // Callers divide by the result, so a dpi of zero or less is replaced by 96.
    return dpi > 0 ? dpi : 96.0f;
}

float Gesture_DpiY()
{
    const float dpi = GetDPIY();
    return dpi > 0 ? dpi : 96.0f;
}

void GetInstanceListWithEventType(int32_t x, int32_t y, int32_t type, int32_t subtype,
                                  std::vector<int32_t>& list, bool append)
{
    if (!append) list.clear();
    // The position is converted through the views in general (-1), not through the view a gesture
    // has kept.
    const RoomPoint room = InRoom(-1, x, y);
    RunWalk::ForEachListed(type, subtype, RunWalk::NextCreateCounter(),
                           [&](CInstance* instance)
                           {
                               if (!instance->Collision_Point(float(room.x), float(room.y), true)) return;
                               if (append &&
                                   std::find(list.begin(), list.end(), instance->m_ID) != list.end())
                                   return;
                               list.push_back(instance->m_ID);
                           });
}

void ProcessGestureEvents()
{
    for (const CGestureEvent* event : g_Gesture_Events)
    {
        const int64_t created = RunWalk::NextCreateCounter();
        // Handlers find the map through this variable, which is reset to -1 after the event's last
        // handler.
        g_Generic_EventData = event->m_map;
        for (int32_t id : event->m_instances)
        {
            if (id < 0) continue;
            // An earlier handler may have destroyed or deactivated the instance, so it is looked
            // up by id just before its event.
            CInstance* instance = CInstance::Find(id);
            if (!instance || RunWalk::SkippedByWalk(instance, created)) continue;
            CObjectVT* object = instance->m_pObject;
            // A drag's list mixes instances listed for different subtypes, so each is asked for
            // this one.
            if (object && object->HasEventRecursive(EVENT_GESTURE, event->m_subtype))
                Perform_Event(instance, instance, EVENT_GESTURE, event->m_subtype);
        }
        // The global form of an event lies 64 above its subtype and runs after the local one for
        // its listed instances, wherever they are.
        const int32_t global = event->m_subtype + 64;
        RunWalk::ForEachListed(EVENT_GESTURE, global, RunWalk::NextCreateCounter(),
                               [global](CInstance* instance)
                               { Perform_Event(instance, instance, EVENT_GESTURE, global); });
        g_Generic_EventData = -1;
    }
}

void HandleGestures()
{
    if (!g_isTarn) return;
    // The last call's events, and with them their maps, live until here.
    ClearEvents();
    const int64_t time = Timing_Time();
    // Must come before the walk: the two-finger recognisers read the touch records made here.
    UpdateTouchActions(time);
    std::vector<CGesture*> finished;
    // Recognisers made during the walk are visited in it.
    for (size_t i = 0; i < g_Gestures.size(); ++i)
    {
        // Indexed because Update may add to g_Gestures, which can move its storage and would
        // invalidate an iterator.
        CGesture* gesture = g_Gestures[i];
        gesture->Update(time);
        gesture->m_lastUpdate = time;
        // Only noted here, since erasing during the walk would shift the recognisers still to be
        // visited.
        if (gesture->m_state == -1) finished.push_back(gesture);
    }
    // Runs after the walk, when the keys added late, such as "isflick" and "tapcount", are in
    // their maps.
    ProcessGestureEvents();
    for (CGesture* gesture : finished)
    {
        std::erase(g_Gestures, gesture);
        delete gesture;
    }
    // Follows the removal of finished recognisers, so a device freed in this step and still held
    // gets a new one at once.
    StartSingleFingerGestures(time);
    TestForNewPinches(time);
    TestForNewRotates(time);
}

void CleanGestures()
{
    // Deleting the events also destroys their maps.
    ClearEvents();
    for (CGesture* gesture : g_Gestures)
        delete gesture;
    g_Gestures.clear();
    for (CTouchAction* action : g_TouchActions)
        delete action;
    g_TouchActions.clear();
}
