/*
 * Keeps animation curves as script objects in three levels, curve, channel and control point, and
 * samples them. Script reads and writes arrive through the property tables, and a write signals a
 * change on the object it touches. A channel turns its points into a cached run of samples, which
 * the next query rebuilds when a point carries a newer change counter. Curves sit in a table whose
 * slot number is their id. With the garbage collector on, the table registers its curves as global
 * objects; without it, a curve deletes its channels and a channel its points.
 */
#include "Files/TimeLine/AnimCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Instance/ObjectContainer.h"
#include "Platform/MemoryManager.h"

CAnimCurveManager g_AnimCurveManager;
int32_t g_CurrAnimCurveID = 0;

// One work buffer shared by the smooth rebuilds of all channels. Its contents last only until the
// next _AllocScratchPoints call, so two rebuilds must not overlap.
SeqCachedPoint* g_ScratchPoints = nullptr;
int32_t g_MaxScratchPoints = 0;
int32_t g_NumScratchPoints = 0;

// Capacity doubles from 1, so five appends to an empty cache grow it through 1, 2, 4 and 8.
// Growing may move the array, and a pointer taken from `points` earlier is then stale.
void SeqPointCache::Append(float x, float value)
{
    if (count >= capacity)
    {
        const int32_t grown = capacity == 0 ? 1 : capacity * 2;
        points = static_cast<SeqCachedPoint*>(MemoryManager::ReAlloc(
            points, uint64_t(grown) * sizeof(SeqCachedPoint), __FILE__, __LINE__, false));
        capacity = grown;
    }
    points[count++] = {x, value};
}

void SeqPointCache::Release()
{
    MemoryManager::Free(points);
    points = nullptr;
    count = capacity = 0;
}

// Makes room for n points and marks the buffer as empty. It grows to exactly n and never shrinks,
// so a small channel after a large one costs no allocation.
void _AllocScratchPoints(int32_t n)
{
    g_NumScratchPoints = 0;
    if (g_MaxScratchPoints >= n) return;
    g_ScratchPoints = static_cast<SeqCachedPoint*>(MemoryManager::ReAlloc(
        g_ScratchPoints, uint64_t(n) * sizeof(SeqCachedPoint), __FILE__, __LINE__, false));
    g_MaxScratchPoints = n;
}

// Gives the next knot of the spline: t plus the distance between the two points raised to alpha.
// From (0, 0) to (0.3, 0.4) the distance is 0.5, and with alpha 0.5 the knot moves on by about
// 0.707.
double CatmullRomTime(double t, float ax, float ay, float bx, float by, double alpha)
{
    const float dx = bx - ax;
    const float dy = by - ay;
    double d = double(dx) * dx + double(dy) * dy;
    // Coincident points would give two equal knots and a division by zero in the sampler. The
    // substitute makes the distance 0.01, so with alpha 0.5 the knot still moves on by 0.1.
    if (d == 0.0) d = 0.0001;
    return t + std::pow(std::sqrt(d), alpha);
}

namespace
{
// Property routines that refuse an index on a scalar, and read a scalar.
template <typename T> T* Self(CInstance* self)
{
    return SeqAccessor::Owner<T>(self);
}

// The two list setters ("points", "channels") share their checks: the new entries, or false
// when the write is ignored (not an array) or refused (an error was raised).
template <typename Entry>
bool ReadEntries(const RValue* value, int32_t index, int32_t kind, const char* property,
                 const char* entryName, Entry**& entries, int32_t& count)
{
    // Only whole-list writes are taken. An indexed write raises an error before anything is read
    // or allocated.
    if (index != ARRAY_INDEX_NONE)
    {
        QXError("Can't currently set an individual element of the %s property", property);
        return false;
    }
    char invalid[64];
    std::snprintf(invalid, sizeof invalid, "Invalid array passed to %s property", property);
    RefDynamicArrayOfRValue* array = SeqAccessor::ArrayOf(value, invalid);
    if (!array) return false;
    count = array->length;
    // Every entry is checked before the temporary array is allocated, so a refused list leaks
    // nothing and the caller's old list stays as it was.
    for (int32_t i = 0; i < count; ++i)
    {
        if (!SeqAccessor::EntryOfKind(array, i, kind))
        {
            QXError("Entry %d in array passed to %s property is not %s", i, property, entryName);
            return false;
        }
    }
    // The caller frees this array. An empty script array gives null with count 0 and still
    // succeeds, which is how a script empties the list.
    entries = count > 0 ? static_cast<Entry**>(MemoryManager::Alloc(uint64_t(count) * sizeof(Entry*),
                                                                    __FILE__, __LINE__, false))
                        : nullptr;
    for (int32_t i = 0; i < count; ++i)
        entries[i] = static_cast<Entry*>(Array_GetEntry(array, i)->pObj);
    return true;
}

// Without the collector the old entries that the new list drops are deleted.
template <typename Entry>
void DeleteDropped(Entry** old, int32_t oldCount, Entry* const* kept, int32_t keptCount)
{
    // With the collector on, dropping an entry from the list is enough; a delete here would take
    // away an object the collector still manages.
    if (g_fGarbageCollection) return;
    for (int32_t i = 0; i < oldCount; ++i)
    {
        Entry* entry = old[i];
        // Entries are compared by address. With old list A, B, A and new list B, the first A is
        // deleted, B is kept, and the second A is skipped because it was met at index 0. The old
        // array then holds stale pointers, so the caller must drop it next.
        if (!entry || std::find(kept, kept + keptCount, entry) != kept + keptCount) continue;
        // An entry listed twice in the old list is deleted once.
        if (std::find(old, old + i, entry) != old + i) continue;
        delete entry;
    }
}

// ---------------------------------------------------------------------------------------------
// "CurvePoint"

SEQ_ACCESSOR(PointGetX)
{
    if (!SeqAccessor::RefuseIndex(SeqAccessor::Index(args, 0)))
        SeqAccessor::Real(result, Self<CCurvePoint>(self)->m_x);
    return result;
}

SEQ_ACCESSOR(PointSetX)
{
    // Setters get the value in args[0] and the index in args[1], while getters get the index in
    // args[0].
    if (SeqAccessor::RefuseIndex(SeqAccessor::Index(args, 1))) return result;
    CCurvePoint* point = Self<CCurvePoint>(self);
    point->m_x = SeqAccessor::Float(args[0]);
    // The point does not tell its channel directly. The channel finds the edit later by comparing
    // change counters in NeedsRegen.
    point->SignalChange();
    return result;
}

SEQ_ACCESSOR(PointGetValue)
{
    if (!SeqAccessor::RefuseIndex(SeqAccessor::Index(args, 0)))
        SeqAccessor::Real(result, Self<CCurvePoint>(self)->m_value);
    return result;
}

SEQ_ACCESSOR(PointSetValue)
{
    if (SeqAccessor::RefuseIndex(SeqAccessor::Index(args, 1))) return result;
    CCurvePoint* point = Self<CCurvePoint>(self);
    point->m_value = SeqAccessor::Float(args[0]);
    point->SignalChange();
    return result;
}

const SeqPropertyRow kPointProperties[] = {
    {"posx", PointGetX, PointSetX},
    {"value", PointGetValue, PointSetValue},
};

// ---------------------------------------------------------------------------------------------
// "AnimationCurveChannel"

SEQ_ACCESSOR(ChannelGetName)
{
    if (!SeqAccessor::RefuseIndex(SeqAccessor::Index(args, 0)))
        SeqAccessor::Text(result, Self<CAnimCurveChannel>(self)->m_name);
    return result;
}

SEQ_ACCESSOR(ChannelSetName)
{
    if (SeqAccessor::RefuseIndex(SeqAccessor::Index(args, 1))) return result;
    CAnimCurveChannel* channel = Self<CAnimCurveChannel>(self);
    Seq_ReplaceText(channel->m_name, SeqAccessor::TextOf(args[0]));
    channel->RefreshCache();
    channel->SignalChange();
    return result;
}

SEQ_ACCESSOR(ChannelGetType)
{
    if (!SeqAccessor::RefuseIndex(SeqAccessor::Index(args, 0)))
        SeqAccessor::Real(result, Self<CAnimCurveChannel>(self)->m_type);
    return result;
}

SEQ_ACCESSOR(ChannelSetType)
{
    if (SeqAccessor::RefuseIndex(SeqAccessor::Index(args, 1))) return result;
    CAnimCurveChannel* channel = Self<CAnimCurveChannel>(self);
    channel->m_type = SeqAccessor::Int(args[0]);
    // NeedsRegen looks at the points' counters, not at the type, so samples made under the old
    // type have to be dropped explicitly. The iterations setter does the same for the same reason.
    channel->ScrubCachedPoints();
    channel->SignalChange();
    return result;
}

SEQ_ACCESSOR(ChannelGetIterations)
{
    if (!SeqAccessor::RefuseIndex(SeqAccessor::Index(args, 0)))
        SeqAccessor::Real(result, Self<CAnimCurveChannel>(self)->m_iterations);
    return result;
}

SEQ_ACCESSOR(ChannelSetIterations)
{
    if (SeqAccessor::RefuseIndex(SeqAccessor::Index(args, 1))) return result;
    CAnimCurveChannel* channel = Self<CAnimCurveChannel>(self);
    channel->m_iterations = SeqAccessor::Int(args[0]);
    channel->ScrubCachedPoints();
    channel->SignalChange();
    return result;
}

SEQ_ACCESSOR(ChannelGetPoints)
{
    CAnimCurveChannel* channel = Self<CAnimCurveChannel>(self);
    SeqAccessor::ObjectList(result, SeqAccessor::Index(args, 0), channel->m_numPoints,
                            "Trying to access entry %d in an array with %d elements",
                            [channel](int32_t i) -> QXObjectBase* { return channel->m_points[i]; });
    return result;
}

SEQ_ACCESSOR(ChannelSetPoints)
{
    CAnimCurveChannel* channel = Self<CAnimCurveChannel>(self);
    CCurvePoint** points = nullptr;
    int32_t count = 0;
    // From here on the order matters: read the new list first, delete the dropped points while the
    // old array can still be walked, then free that array, because SetPoints overwrites m_points
    // without freeing it.
    if (!ReadEntries(args[0], SeqAccessor::Index(args, 1), OBJECT_KIND_ANIMCURVE_POINT, "points", "a point",
                     points, count))
        return result;
    DeleteDropped(channel->m_points, channel->m_numPoints, points, count);
    MemoryManager::Free(channel->m_points);
    channel->m_points = nullptr;
    channel->m_numPoints = 0;
    channel->SetPoints(points, count);
    // SetPoints made its own copy of the pointers, so the temporary array goes, but the points
    // themselves stay.
    MemoryManager::Free(points);
    channel->ScrubCachedPoints();
    channel->SignalChange();
    return result;
}

const SeqPropertyRow kChannelProperties[] = {
    {"name", ChannelGetName, ChannelSetName},
    {"type", ChannelGetType, ChannelSetType},
    {"iterations", ChannelGetIterations, ChannelSetIterations},
    {"points", ChannelGetPoints, ChannelSetPoints},
};

// ---------------------------------------------------------------------------------------------
// "AnimationCurve"

SEQ_ACCESSOR(CurveGetName)
{
    if (!SeqAccessor::RefuseIndex(SeqAccessor::Index(args, 0)))
        SeqAccessor::Text(result, Self<CAnimCurve>(self)->m_name);
    return result;
}

SEQ_ACCESSOR(CurveSetName)
{
    if (SeqAccessor::RefuseIndex(SeqAccessor::Index(args, 1))) return result;
    CAnimCurve* curve = Self<CAnimCurve>(self);
    Seq_ReplaceText(curve->m_name, SeqAccessor::TextOf(args[0]));
    curve->IsDirty(curve->m_changeIndex);
    curve->SignalChange();
    return result;
}

SEQ_ACCESSOR(CurveGetChannels)
{
    CAnimCurve* curve = Self<CAnimCurve>(self);
    SeqAccessor::ObjectList(result, SeqAccessor::Index(args, 0), curve->m_numChannels,
                            "Trying to access entry %d in an array with %d elements",
                            [curve](int32_t i) -> QXObjectBase* { return curve->m_channels[i]; });
    return result;
}

SEQ_ACCESSOR(CurveSetChannels)
{
    CAnimCurve* curve = Self<CAnimCurve>(self);
    CAnimCurveChannel** channels = nullptr;
    int32_t count = 0;
    if (!ReadEntries(args[0], SeqAccessor::Index(args, 1), OBJECT_KIND_ANIMCURVE_CHANNEL, "channels",
                     "an animation curve channel", channels, count))
        return result;
    // Same order as for a channel's points. Deleting a dropped channel also deletes its points,
    // through the channel's destructor.
    DeleteDropped(curve->m_channels, curve->m_numChannels, channels, count);
    MemoryManager::Free(curve->m_channels);
    curve->m_channels = nullptr;
    curve->m_numChannels = 0;
    curve->SetChannels(channels, count);
    MemoryManager::Free(channels);
    curve->IsDirty(curve->m_changeIndex);
    curve->SignalChange();
    return result;
}

const SeqPropertyRow kCurveProperties[] = {
    {"name", CurveGetName, CurveSetName},
    {"channels", CurveGetChannels, CurveSetChannels},
};

// One stage of the smooth sampler: (a × p + b × q) × reciprocal, each component rounded to
// single precision.
SeqCachedPoint Blend(double a, SeqCachedPoint p, double b, SeqCachedPoint q, double reciprocal)
{
    return {float((a * p.x + b * q.x) * reciprocal), float((a * p.value + b * q.value) * reciprocal)};
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Points

CCurvePoint::CCurvePoint()
{
    m_objectType = OBJECT_KIND_ANIMCURVE_POINT;
    // The object wraps itself in a temporary value so that it can run the same routine that sets
    // up script-made points. That routine uses only result.pObj, which is why the other arguments
    // can be null.
    RValue self;
    self.pObj = this;
    self.flags = 0;
    self.kind = VALUE_OBJECT;
    JS_CurvePointObjectConstructor(self, nullptr, nullptr, 0, nullptr);
}

CCurvePoint::~CCurvePoint()
{
    ReleaseSlot();
}

BUILTIN_ROUTINE(JS_CurvePointObjectConstructor)
{
    SeqObject_Setup(result.pObj, "CurvePoint");
    SeqObject_AddProperties(result.pObj, kPointProperties);
}

// ---------------------------------------------------------------------------------------------
// Channels

CAnimCurveChannel::CAnimCurveChannel()
{
    m_objectType = OBJECT_KIND_ANIMCURVE_CHANNEL;
    RValue self;
    self.pObj = this;
    self.flags = 0;
    self.kind = VALUE_OBJECT;
    JS_AnimCurveChannelObjectConstructor(self, nullptr, nullptr, 0, nullptr);
}

CAnimCurveChannel::~CAnimCurveChannel()
{
    ReleaseSlot();
    // Nothing is kept, so each distinct point is deleted once. This must come before the array is
    // freed, since the array is the list of what to delete.
    if (!g_fGarbageCollection) DeleteDropped(m_points, m_numPoints, static_cast<CCurvePoint**>(nullptr), 0);
    MemoryManager::Free(m_points);
    m_points = nullptr;
    m_numPoints = 0;
    m_cache.Release();
    QXFree(m_name);
    m_name = nullptr;
}

BUILTIN_ROUTINE(JS_AnimCurveChannelObjectConstructor)
{
    SeqObject_Setup(result.pObj, "AnimationCurveChannel");
    SeqObject_AddProperties(result.pObj, kChannelProperties);
}

bool CAnimCurveChannel::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (!QXObjectBase::Mark4GC(bitmap, bitCount)) return false;
    // The points are held in a plain C++ array, so the channel has to report them to the collector
    // itself. Holes in the array are skipped.
    for (int32_t i = 0; i < m_numPoints; ++i)
        if (m_points[i]) AddGCRefObj(m_points[i], false);
    return true;
}

// Copies the pointers into a new array and overwrites m_points without freeing it, so the caller
// must have released the old one. It neither drops the cache nor signals a change; the property
// setter does both.
void CAnimCurveChannel::SetPoints(CCurvePoint* const* points, int32_t count)
{
    m_points = count > 0 ? static_cast<CCurvePoint**>(MemoryManager::Alloc(
                               uint64_t(count) * sizeof(CCurvePoint*), __FILE__, __LINE__, false))
                         : nullptr;
    m_numPoints = count;
    for (int32_t i = 0; i < count; ++i)
    {
        m_points[i] = points[i];
        DeterminePotentialRoot(this, points[i]);
    }
}

// Tells whether the samples are out of date. The call has a side effect: it records the global
// counter, so after a true answer for a changed point a second call at the same counter can answer
// false. The caller must therefore rebuild at once, as RefreshCache does.
bool CAnimCurveChannel::NeedsRegen()
{
    if (m_cache.count == 0) return true;
    // Nothing has changed anywhere since the last scan, so the points need no look. After a scan
    // at counter 12, further queries return here until the counter reaches 13.
    if (m_dirtyCheckIndex >= g_CurrSeqObjChangeIndex) return false;
    m_dirtyCheckIndex = g_CurrSeqObjChangeIndex;
    for (int32_t i = 0; i < m_numPoints; ++i)
        if (m_points[i] && m_points[i]->IsDirty(m_changeIndex)) return true;
    return false;
}

void CAnimCurveChannel::RefreshCache()
{
    if (!NeedsRegen()) return;
    UpdateCachedPoints();
}

void CAnimCurveChannel::UpdateDirtiness()
{
    for (int32_t i = 0; i < m_numPoints; ++i)
    {
        // One rebuild takes in all points, so the first changed one ends the scan.
        if (m_points[i] && m_points[i]->IsDirty(m_changeIndex))
        {
            UpdateCachedPoints();
            return;
        }
    }
}

void CAnimCurveChannel::UpdateCachedPoints()
{
    // Only the count is reset; the storage is reused. If the rebuild stops early the cache stays
    // empty, and NeedsRegen then asks for another rebuild on the next query.
    m_cache.count = 0;
    // Type 0 caches the control points unchanged, and Evaluate draws straight lines between them.
    if (m_type == 0)
    {
        for (int32_t i = 0; i < m_numPoints; ++i)
            if (m_points[i]) m_cache.Append(m_points[i]->m_x, m_points[i]->m_value);
    }
    else
    {
        // The control points without holes, then their values normalised to [0, 1].
        int32_t n = 0;
        _AllocScratchPoints(m_numPoints);
        for (int32_t i = 0; i < m_numPoints; ++i)
            if (m_points[i]) g_ScratchPoints[n++] = {m_points[i]->m_x, m_points[i]->m_value};
        g_NumScratchPoints = n;
        // The cache is left empty here, so Evaluate gives 0 and the message is written again at
        // the next query.
        if (n < 2)
        {
            dbg_csol->Output(
                "Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required");
            return;
        }
        // Copied before the values are normalised, so it can be appended at the end without
        // scaling it back.
        const SeqCachedPoint last = g_ScratchPoints[n - 1];
        float lo = last.value, hi = last.value;
        for (int32_t k = 0; k < n; ++k)
        {
            lo = std::min(lo, g_ScratchPoints[k].value);
            hi = std::max(hi, g_ScratchPoints[k].value);
        }
        // The floor of 1 avoids a division by zero on a flat curve and means small ranges are only
        // shifted. Values from -10 to 30 give range 40, so 10 becomes 0.5; values from 0.2 to 0.7
        // keep range 1, so 0.7 becomes 0.5.
        const float range = std::max(hi - lo, 1.0f);
        const float r = 1.0f / range;
        for (int32_t k = 0; k < n; ++k)
            g_ScratchPoints[k].value = (g_ScratchPoints[k].value - lo) * r;
        const SeqCachedPoint* pairs = g_ScratchPoints;
        // A negative or huge count set by a script is brought into range here; the property itself
        // keeps the number that was written.
        const int32_t iterations = std::clamp(m_iterations, 0, kMaxIterations);
        for (int32_t s = 0; s <= std::max(n - 3, 0); ++s)
        {
            // The first span has no point before it, so its start is used twice. The zero distance
            // this gives is covered by CatmullRomTime, which puts t1 at 0.1.
            const SeqCachedPoint p0 = pairs[s == 0 ? 0 : s - 1];
            const SeqCachedPoint p1 = pairs[s];
            const SeqCachedPoint p2 = pairs[s + 1];
            const SeqCachedPoint p3 = pairs[s + 2 == n ? 0 : s + 2];
            const double t0 = 0.0;
            const double t1 = CatmullRomTime(t0, p0.x, p0.value, p1.x, p1.value, 0.5);
            const double t2 = CatmullRomTime(t1, p1.x, p1.value, p2.x, p2.value, 0.5);
            const double t3 = CatmullRomTime(t2, p2.x, p2.value, p3.x, p3.value, 0.5);
            // With t1 = 0.1, t2 = 0.9 and 4 iterations the step is 0.2, for samples near 0.1, 0.3,
            // 0.5, 0.7 and 0.9. With 0 iterations the step is infinite, so only the sample at t1
            // is taken.
            const double step = (t2 - t1) / iterations;
            const double r10 = 1.0 / (t1 - t0), r21 = 1.0 / (t2 - t1), r32 = 1.0 / (t3 - t2);
            const double r20 = 1.0 / (t2 - t0), r31 = 1.0 / (t3 - t1);
            float m = p1.x;
            double t = t1;
            // The sample count is bounded too: a step too small to move t would never end.
            for (int32_t k = 0; t <= t2 && k <= iterations + 1; ++k, t += step)
            {
                // Three rounds of blending reduce four points to one. At t = t1 the result is p1
                // and at t = t2 it is p2, so the curve passes through both ends of the span.
                const SeqCachedPoint a1 = Blend(t1 - t, p0, t - t0, p1, r10);
                const SeqCachedPoint a2 = Blend(t2 - t, p1, t - t1, p2, r21);
                const SeqCachedPoint a3 = Blend(t3 - t, p2, t - t2, p3, r32);
                const SeqCachedPoint b1 = Blend(t2 - t, a1, t - t0, a2, r20);
                const SeqCachedPoint b2 = Blend(t3 - t, a2, t - t1, a3, r31);
                const SeqCachedPoint c = Blend(t2 - t, b1, t - t1, b2, r21);
                // Evaluate searches by x, so x may not run backwards within a span. Between 0.2
                // and 0.4, a sample at 0.24 after one at 0.25 is moved to 0.25, and one at 0.41 is
                // cut to 0.4.
                float x = c.x < m ? m : c.x;
                if (x > p2.x) x = p2.x;
                m = x;
                // Undoes the normalisation: with lo = -10 and range 40, a blended 0.5 is stored as
                // 10.
                m_cache.Append(x, c.value * range + lo);
            }
        }
        m_cache.Append(last.x, last.value);
    }
    if (m_cache.count == 0) return;
    // The newest change among the points: a later edit of one takes a larger counter value.
    for (int32_t i = 0; i < m_numPoints; ++i)
        if (m_points[i]) m_changeIndex = std::max(m_changeIndex, m_points[i]->m_changeIndex);
}

// The array still belongs to the channel and may move or be rewritten at the next rebuild, so
// callers should use it at once. It can be null when the count is 0.
const SeqCachedPoint* CAnimCurveChannel::GetCachedPoints(int32_t& count)
{
    RefreshCache();
    count = m_cache.count;
    return m_cache.points;
}

// Finds the two samples around x by halving and interpolates between them. With samples (0, 2),
// (0.5, 4), (1, 8) and x = 0.75, lo becomes 1 and the result is 4 + 4 × 0.25 / 0.5 = 6.
float CAnimCurveChannel::Evaluate(float x)
{
    RefreshCache();
    const int32_t n = m_cache.count;
    if (n == 0) return 0.0f;
    const SeqCachedPoint* points = m_cache.points;
    if (n == 1) return points[0].value;
    if (x < 0.0f) x = 0.0f;
    if (x > 1.0f) x = 1.0f;
    int32_t lo = 0, hi = n - 1, mid = hi / 2;
    // hi stays above lo, and the loop ends when they are neighbours, so lo + 1 is a valid index.
    // That needs at least two samples, hence the earlier returns for none and one.
    while (mid != lo)
    {
        if (points[mid].x <= x)
            lo = mid;
        else
            hi = mid;
        mid = (lo + hi) / 2;
    }
    const SeqCachedPoint& a = points[lo];
    const SeqCachedPoint& b = points[lo + 1];
    // Neighbouring samples can share an x, for instance where two smooth spans meet, and the
    // division below would then be by zero.
    if (a.x == b.x) return a.value;
    return a.value + (b.value - a.value) * (x - a.x) / (b.x - a.x);
}

// ---------------------------------------------------------------------------------------------
// Curves

CAnimCurve::CAnimCurve()
{
    m_objectType = OBJECT_KIND_ANIMCURVE;
    RValue self;
    self.pObj = this;
    self.flags = 0;
    self.kind = VALUE_OBJECT;
    JS_AnimCurveObjectConstructor(self, nullptr, nullptr, 0, nullptr);
}

CAnimCurve::~CAnimCurve()
{
    ReleaseSlot();
    // With the collector, PreFree took the curve out of the table on the main thread; this may
    // run on the collector's thread.
    if (!g_fGarbageCollection) g_AnimCurveManager.Forget(this);
    if (!g_fGarbageCollection)
        DeleteDropped(m_channels, m_numChannels, static_cast<CAnimCurveChannel**>(nullptr), 0);
    MemoryManager::Free(m_channels);
    m_channels = nullptr;
    m_numChannels = 0;
    QXFree(m_name);
    m_name = nullptr;
}

BUILTIN_ROUTINE(JS_AnimCurveObjectConstructor)
{
    SeqObject_Setup(result.pObj, "AnimationCurve");
    SeqObject_AddProperties(result.pObj, kCurveProperties);
}

bool CAnimCurve::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (!QXObjectBase::Mark4GC(bitmap, bitCount)) return false;
    for (int32_t i = 0; i < m_numChannels; ++i)
        if (m_channels[i]) AddGCRefObj(m_channels[i], false);
    return true;
}

// Takes a curve out of the table and off the global objects. The table check makes a repeated call
// harmless: once forgotten, by this or by FreeCurve, the curve is not removed from the global
// objects twice.
void CAnimCurve::PreFree()
{
    if (g_AnimCurveManager.IsLiveCurve(this))
    {
        g_AnimCurveManager.Forget(this);
        RemoveGlobalObject(this);
    }
}

void CAnimCurve::Free(bool keepSmallHash)
{
    PreFree();
    CSequenceBaseClass::Free(keepSmallHash);
}

void CAnimCurve::UpdateDirtiness()
{
    // The old counter is fixed before the loop so that each channel is compared with the same
    // value. With 5 here and channels at 9 and 7, both are measured against 5 and the curve ends
    // at 9.
    const int64_t c = m_changeIndex;
    for (int32_t i = 0; i < m_numChannels; ++i)
    {
        CAnimCurveChannel* channel = m_channels[i];
        if (channel && channel->IsDirty(c)) m_changeIndex = std::max(m_changeIndex, channel->m_changeIndex);
    }
}

// Like SetPoints, this overwrites the old array without freeing it, and leaves signalling the
// change to the caller.
void CAnimCurve::SetChannels(CAnimCurveChannel* const* channels, int32_t count)
{
    m_channels = count > 0 ? static_cast<CAnimCurveChannel**>(MemoryManager::Alloc(
                                 uint64_t(count) * sizeof(CAnimCurveChannel*), __FILE__, __LINE__, false))
                           : nullptr;
    m_numChannels = count;
    for (int32_t i = 0; i < count; ++i)
    {
        m_channels[i] = channels[i];
        DeterminePotentialRoot(this, channels[i]);
    }
}

// Appends the channel's samples to `row`, scaled and shifted, without clearing it; a bad channel
// number or a hole adds nothing. With offset 10, scale 20 and value scale 2, the sample (0.5, 3)
// becomes (20, 6). `row` must not be the channel's own cache, since appending could move the
// samples being read.
void CAnimCurve::Evaluate(SeqPointCache& row, int32_t channel, float xOffset, float xScale, float valueScale)
{
    if (channel < 0 || channel >= m_numChannels || !m_channels[channel]) return;
    int32_t count = 0;
    const SeqCachedPoint* points = m_channels[channel]->GetCachedPoints(count);
    for (int32_t i = 0; i < count; ++i)
        row.Append(points[i].x * xScale + xOffset, points[i].value * valueScale);
}

// ---------------------------------------------------------------------------------------------
// The curve table

CAnimCurve* CAnimCurveManager::GetNewCurve()
{
    CAnimCurve* curve = new CAnimCurve();
    if (m_count == m_capacity)
    {
        const int32_t grown = m_capacity == 0 ? 1 : m_capacity * 2;
        m_curves = static_cast<CAnimCurve**>(MemoryManager::ReAlloc(
            m_curves, uint64_t(grown) * sizeof(CAnimCurve*), __FILE__, __LINE__, false));
        // Empty slots are recognised by null, so the new part of the array has to be cleared
        // before the search below.
        std::fill(m_curves + m_capacity, m_curves + grown, nullptr);
        m_capacity = grown;
    }
    // The lowest empty slot is taken, so the id of a freed curve is used again. In a table holding
    // A, null, B the new curve gets id 1.
    for (int32_t i = 0; i < m_capacity; ++i)
    {
        if (m_curves[i]) continue;
        m_curves[i] = curve;
        curve->m_id = i;
        ++m_count;
        // The table is a plain array, so the curve is registered as a global object for as long as
        // it has a slot.
        if (g_fGarbageCollection) AddGlobalObject(curve);
        return curve;
    }
    delete curve;
    return nullptr;
}

void CAnimCurveManager::Forget(const CAnimCurve* curve)
{
    if (!curve || !m_curves) return;
    int32_t slot = curve->m_id;
    // The stored id is only a hint. If that slot does not hold this curve the whole table is
    // searched, and a curve found nowhere changes nothing, so the count drops once per curve.
    if (slot < 0 || slot >= m_capacity || m_curves[slot] != curve)
    {
        slot = -1;
        for (int32_t i = 0; i < m_capacity && slot < 0; ++i)
            if (m_curves[i] == curve) slot = i;
        if (slot < 0) return;
    }
    m_curves[slot] = nullptr;
    --m_count;
}

void CAnimCurveManager::FreeCurve(CAnimCurve* curve)
{
    if (!curve) return;
    // Comes before the delete. The destructor calls Forget again, finds no slot and leaves the
    // count alone.
    Forget(curve);
    if (g_fGarbageCollection)
        RemoveGlobalObject(curve);
    else
        delete curve;
}

CAnimCurve* CAnimCurveManager::GetCurveFromID(int32_t id) const
{
    // An id outside the table and an empty slot both give null, so callers have one case to test.
    return id >= 0 && id < m_capacity ? m_curves[id] : nullptr;
}

// Compares names exactly, from slot 0 upwards, so of several curves with the same name the one
// with the lowest id is returned.
CAnimCurve* CAnimCurveManager::GetCurveFromName(const char* name) const
{
    if (!name) return nullptr;
    for (int32_t i = 0; i < m_capacity; ++i)
        if (m_curves[i] && m_curves[i]->m_name && std::strcmp(m_curves[i]->m_name, name) == 0)
            return m_curves[i];
    return nullptr;
}

bool CAnimCurveManager::IsLiveCurve(const CAnimCurve* curve) const
{
    // Only addresses are compared and the curve is never read, so the question can be asked about
    // a pointer whose curve may be gone.
    return curve && std::find(m_curves, m_curves + m_capacity, curve) != m_curves + m_capacity;
}

void CAnimCurveManager::Clean()
{
    for (int32_t i = 0; i < m_capacity; ++i)
    {
        CAnimCurve* curve = m_curves[i];
        if (!curve) continue;
        // The slot is emptied and counted down before the delete, so the destructor's own Forget
        // finds nothing and does not count the curve a second time.
        m_curves[i] = nullptr;
        --m_count;
        if (g_fGarbageCollection)
            RemoveGlobalObject(curve);
        else
            delete curve;
    }
    MemoryManager::Free(m_curves);
    m_curves = nullptr;
    m_count = m_capacity = 0;
}

// Empties slots 0 to n - 1 by moving their curves to free slots from n upwards. With n = 3 and
// curves in slots 0 and 1 of a table of 2, the table grows to 8 and the curves move to slots 3 and
// 4. Moved curves get new ids, so an id below n noted earlier no longer finds them.
void CAnimCurveManager::ClearFileSlots(int32_t n)
{
    // Room for n plus all live curves is enough even if every one has to move, which guarantees
    // that the search for a free slot ends inside the table.
    while (m_capacity < n + m_count)
    {
        const int32_t grown = m_capacity == 0 ? 1 : m_capacity * 2;
        m_curves = static_cast<CAnimCurve**>(MemoryManager::ReAlloc(
            m_curves, uint64_t(grown) * sizeof(CAnimCurve*), __FILE__, __LINE__, false));
        std::fill(m_curves + m_capacity, m_curves + grown, nullptr);
        m_capacity = grown;
    }
    int32_t free = n;
    for (int32_t i = 0; i < n; ++i)
    {
        CAnimCurve* curve = m_curves[i];
        if (!curve) continue;
        while (m_curves[free])
            ++free;
        m_curves[free] = curve;
        m_curves[i] = nullptr;
        curve->m_id = free;
    }
}

// Accepts a curve object or a numeric id. An object of another kind gives null and is not tried as
// a number.
CAnimCurve* GetCurveFromRValue(const RValue* value)
{
    if (KIND_RValue(value) == VALUE_OBJECT)
    {
        QXObjectBase* object = value->pObj;
        return object && object->m_objectType == OBJECT_KIND_ANIMCURVE ? static_cast<CAnimCurve*>(object)
                                                                       : nullptr;
    }
    return g_AnimCurveManager.GetCurveFromID(QXGetInt32(value, 0));
}
