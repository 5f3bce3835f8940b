#pragma once
// Animation curves: a named set of channels, each a list of control points (x, value) with x
// meant to lie in [0, 1], joined linearly (type 0) or by centripetal Catmull-Rom pieces (any other
// type). A channel is never evaluated from its control points: it keeps a polyline of cached
// points, rebuilt when a point reports a change, and every evaluation is a lookup on it. Curves
// come from the data file (then they live in the curve manager under their id), are embedded in
// track keys, or are made by scripts. Main thread only.
#include <cstdint>

#include "Files/TimeLine/Sequence_Base.h"

// One point of a cached polyline. Cached points are the runtime's own working data, never seen
// by scripts, so they are plain pairs rather than script objects: a rebuild reuses the storage.
struct SeqCachedPoint
{
    float x;
    float value;
};

// A growable polyline on the engine heap; capacity doubles from 1.
struct SeqPointCache
{
    SeqCachedPoint* points = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    void Append(float x, float value);
    void Release();
};

// A control point (kind 12, class "CurvePoint": "posx", "value").
class CCurvePoint : public CSequenceBaseClass
{
public:
    float m_x = 0;
    float m_value = 0;
    uint32_t m_extra = 0; // the data file's third word, kept unread

    CCurvePoint();
    ~CCurvePoint() override;
};

// A channel (kind 11, class "AnimationCurveChannel": "name", "type", "iterations", "points").
class CAnimCurveChannel : public CSequenceBaseClass
{
public:
    // Samples per smooth segment are clamped to this when the cache is built; the property keeps
    // what it was given.
    static constexpr int32_t kMaxIterations = 1024;

    char* m_name = nullptr;           // engine heap, owned, or null
    int32_t m_type = 0;               // 0 linear, any other value smooth
    int32_t m_iterations = 16;        // samples per smooth segment
    CCurvePoint** m_points = nullptr; // owned array; the points are collected objects
    int32_t m_numPoints = 0;
    SeqPointCache m_cache; // count 0: not built

    CAnimCurveChannel();
    // Without the collector the points go too.
    ~CAnimCurveChannel() override;

    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
    // Rebuilds the cache when a point changed since the channel's change index.
    void UpdateDirtiness() override;

    // The value at x (clamped to [0, 1]) on the refreshed polyline. An empty polyline gives 0,
    // one point its value.
    float Evaluate(float x);
    // The refreshed polyline.
    const SeqCachedPoint* GetCachedPoints(int32_t& count);
    // True when the polyline is missing, or (checked once per counter value) a point changed.
    bool NeedsRegen();
    // Drops the polyline; the next use rebuilds it.
    void ScrubCachedPoints() { m_cache.count = 0; }
    // Rebuilds the polyline from the control points now.
    void UpdateCachedPoints();
    // Rebuilds the polyline when it is missing or stale.
    void RefreshCache();
    // Replaces the control points with `count` of `points` (copied), write barrier applied.
    void SetPoints(CCurvePoint* const* points, int32_t count);
};

// A curve (kind 10, class "AnimationCurve": "name", "channels").
class CAnimCurve : public CSequenceBaseClass
{
public:
    int32_t m_id = -1;                        // the slot in the curve manager, -1 when not there
    char* m_name = nullptr;                   // engine heap, owned, or null
    CAnimCurveChannel** m_channels = nullptr; // owned array; the channels are collected objects
    int32_t m_numChannels = 0;
    bool m_fromFile = false; // made by the data file: scripts may not destroy it

    CAnimCurve();
    // Leaves the manager's slot empty when it still holds the curve; without the collector the
    // channels go too.
    ~CAnimCurve() override;

    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
    // The collector's release: out of the manager and its roots, then as the base does.
    void Free(bool keepSmallHash) override;
    void PreFree() override;
    // Adopts the newest change of its channels.
    void UpdateDirtiness() override;

    // Appends channel `channel`'s refreshed polyline to `row`, each point's x scaled by `xScale`
    // and shifted by `xOffset`, its value scaled by `valueScale`. Nothing for a missing channel.
    void Evaluate(SeqPointCache& row, int32_t channel, float xOffset, float xScale, float valueScale);
    // Replaces the channels with `count` of `channels` (copied), write barrier applied.
    void SetChannels(CAnimCurveChannel* const* channels, int32_t count);
};

// The curve table: slots indexed by curve id, null when empty; the capacity doubles from 1.
// With the collector the table's curves are its global roots.
class CAnimCurveManager
{
public:
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    CAnimCurve** m_curves = nullptr;

    ~CAnimCurveManager() { Clean(); }

    // A new curve in the first empty slot (its id), rooted with the collector; null when no
    // slot could be found.
    CAnimCurve* GetNewCurve();
    // Takes the curve out of its slot; with the collector it leaves the roots (the collector frees
    // it later), otherwise it is deleted. Null is ignored.
    void FreeCurve(CAnimCurve* curve);
    CAnimCurve* GetCurveFromID(int32_t id) const;
    // The first curve in slot order whose name is exactly `name`; unnamed curves never match.
    CAnimCurve* GetCurveFromName(const char* name) const;
    bool IsLiveCurve(const CAnimCurve* curve) const;
    // Empties the table: with the collector its curves leave the roots, otherwise they are deleted.
    void Clean();
    // Clears slots 0 to n - 1 for the data file's curves, which are named by those ids: curves
    // made earlier in the load move to the first empty slots from n on, taking those ids.
    void ClearFileSlots(int32_t n);
    // Empties the slot that holds `curve` (its id's, else the first holding it).
    void Forget(const CAnimCurve* curve);
};

extern CAnimCurveManager g_AnimCurveManager;
// The number of curves the data file's curve chunk made.
extern int32_t g_CurrAnimCurveID;

// The scratch pairs of the smooth builder: one buffer for all channels; it only grows.
extern SeqCachedPoint* g_ScratchPoints;
extern int32_t g_MaxScratchPoints;
extern int32_t g_NumScratchPoints;
void _AllocScratchPoints(int32_t n);
// t + (√d)^alpha, d the squared distance from a to b, 0.0001 when it is exactly 0.
double CatmullRomTime(double t, float ax, float ay, float bx, float by, double alpha);

// The curve a script value names: an object value must be a curve object (else null); any other
// value is read as a curve id.
CAnimCurve* GetCurveFromRValue(const RValue* value);

// The class set-up of a curve or a channel on an existing object value (its class name and
// properties).
BUILTIN_ROUTINE(JS_AnimCurveObjectConstructor);
BUILTIN_ROUTINE(JS_AnimCurveChannelObjectConstructor);
BUILTIN_ROUTINE(JS_CurvePointObjectConstructor);
