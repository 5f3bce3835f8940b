#pragma once
// Gestures of the pointer devices 0-9 (a finger is down while its device's left button is held,
// at the device's raw position in device pixels), recognised at the start of every mouse phase
// when the data file is of the newer layout (g_isTarn) and raised as gesture events (type 13)
// with a map of details as the event data; each event also raises its global form (subtype + 64)
// on every instance that has it. Single-finger recognisers make taps, double taps, drags and
// flicks; touch actions keep each held device's recent positions, from which pinches and rotates
// start. Distances are in inches through the display's DPI (96 when it has none), times in
// microseconds of the engine clock. Main thread only.
#include <cstdint>
#include <vector>

// Settings (the gesture_* built-ins set them).
extern int64_t g_GestureDragTriggerTime;               // microseconds
extern float g_GestureDragTriggerDistance;             // inches
extern float g_GestureFlickTriggerSpeed;               // inches per second
extern int64_t g_GestureDoubleTapTriggerTime;          // microseconds
extern float g_GestureDoubleTapTriggerDistance;        // inches
extern float g_GesturePinchTriggerDistance;            // inches
extern float g_GesturePinchPointAngleTowardsThreshold; // degrees
extern float g_GesturePinchPointAngleAwayThreshold;    // degrees
extern float g_GesturePinchVelAngleAwayThreshold;      // degrees
extern int64_t g_GestureRotateTriggerTime;             // microseconds
extern float g_GestureRotateTriggerAngle;              // degrees
extern bool g_GestureUseTapCount;
// Ids of recognisers and touch actions, counting up from 0 per one made.
extern int32_t g_GestureID;
extern int32_t g_TouchUID;

// A recogniser: one gesture in progress.
class CGesture
{
public:
    virtual ~CGesture();
    virtual void Update(int64_t time) = 0;
    virtual bool IsUsingTouch(int32_t device) const = 0;
    virtual bool IsUsingTouchUID(int32_t uid) const;
    virtual int32_t NumUsedTouches() const = 0;

    int32_t m_id = 0;
    int32_t m_kind = 0;               // 0 undecided, 1 tap, 2 double tap, 3 drag, 4 pinch, 5 rotate
    std::vector<int32_t> m_instances; // ids its events go to
    int32_t m_state = 0;              // 0 new, -1 finished
    int64_t m_startTime = 0;
    int64_t m_lastUpdate = 0;

protected:
    CGesture(int32_t kind, int64_t time);
};

// One position of a touch action.
struct STouchRecord
{
    int64_t time;
    int32_t x, y;       // raw pixels
    float inchX, inchY; // pixels over the DPI
    float velX, velY;   // inches per second
};

// One held device's recent positions.
class CTouchAction
{
public:
    static constexpr int32_t kRecords = 64;
    CTouchAction(int32_t device);
    // Writes a record, dropping the oldest when the ring is full (it holds at most 63).
    void AddRecord(int64_t time, int32_t x, int32_t y);
    bool Empty() const { return m_write == m_oldest; }
    int32_t Count() const { return (m_write - m_oldest + kRecords) % kRecords; }
    // The record `back` places before the newest (0 the newest); Count() must exceed `back`.
    const STouchRecord& Back(int32_t back) const;

    int32_t m_device;
    int32_t m_uid;
    STouchRecord m_start{};
    STouchRecord m_records[kRecords]{};
    int32_t m_write = 0, m_oldest = 0;
    bool m_released = false;
    int64_t m_releaseTime = 0;
};

// One queued gesture event; its map is destroyed with it.
struct CGestureEvent
{
    int32_t m_subtype;
    int32_t m_map; // -1 none
    std::vector<int32_t> m_instances;
    ~CGestureEvent();
};

extern std::vector<CGesture*> g_Gestures;
extern std::vector<CGestureEvent*> g_Gesture_Events;
extern std::vector<CTouchAction*> g_TouchActions;

// One recognition pass (nothing without g_isTarn).
void HandleGestures();
// Frees every recogniser, touch action and queued event (quit).
void CleanGestures();
// Raises the queued events.
void ProcessGestureEvents();
// Fills `list` with the ids of the instances listed for (type, subtype) whose collision area holds
// the room position of raw (x, y); with `append` the list is extended without duplicates.
void GetInstanceListWithEventType(int32_t x, int32_t y, int32_t type, int32_t subtype,
                                  std::vector<int32_t>& list, bool append);
// The display's DPI as the gestures use it: 96 in place of none.
float Gesture_DpiX();
float Gesture_DpiY();
