// Parameter tracks and track evaluation: the cached polylines of real and colour tracks, the
// reading of a track's parameter sub-tracks into its evaluation record, the track matrix and the
// image index of sprite-frames tracks.
#include <algorithm>
#include <cstring>
#include <new>

#include "Files/Base/Console.h"
#include "Files/Base/Saturate.h"
#include "Files/TimeLine/Sequence_EvalNode.h"
#include "Files/TimeLine/Sequence_Properties.h"
#include "Files/TimeLine/Sequence_Track.h"
#include "Platform/MemoryManager.h"

namespace
{
// Held colour values use this factor; BuildRow hands curve evaluation the same ratio as a literal,
// so the two must stay in step or held and curved keys would differ in brightness.
constexpr float kByteScale = 1.0f / 255.0f;

// The colour byte a colour row reads: row 0 alpha, 1 red, 2 green, 3 blue.
uint32_t ColourByte(uint32_t colour, int32_t row)
{
    // The colour is packed with alpha in the top byte and red in the lowest. For 0x80FF4020, row 0
    // gives 0x80, row 1 gives 0x20, row 2 gives 0x40 and row 3 gives 0xFF. Rows outside 0 to 3
    // read as 0.
    switch (row)
    {
    case 0:
        return colour >> 24;
    case 1:
        return colour & 0xFF;
    case 2:
        return (colour >> 8) & 0xFF;
    case 3:
        return (colour >> 16) & 0xFF;
    default:
        return 0;
    }
}

// The row is ignored because BuildRow has already picked the key for the row's channel; the
// overload exists so the template can treat both key kinds alike.
float KeyValue(const CRealTrackKey* key, int32_t)
{
    return key->m_value;
}

float KeyValue(const CColorTrackKey* key, int32_t row)
{
    return float(ColourByte(key->m_colour, row)) * kByteScale;
}

// One row of a real or colour track from the keyframes of `store`: per keyframe the key of the
// row's channel (else its first key) adds either its curve, scaled over the keyframe's span, or its
// value held over the keyframe. Colour tracks end a held value one frame earlier and scale bytes
// to [0, 1].
template <typename Key> void BuildRow(IKeyframeStore* store, SeqPointCache& points, int32_t row, float length)
{
    constexpr bool kColour = Key::kType == kSeqKeyColour;
    // A stretched last keyframe runs to one frame past the sequence length, so its points still
    // cover a head standing exactly at the end.
    const float l1 = length + 1.0f;
    const int32_t n = store ? store->getKeyframeCount() : 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const CKeyframeBase* keyframe = store->At(i);
        const CKeyframeBase* next = i + 1 < n ? store->At(i + 1) : nullptr;
        CTrackKeyBase* base = keyframe->KeyOnChannel(row);
        if (!base) base = keyframe->FirstKey();
        if (!base) continue;
        // The cast is unchecked: the store must belong to a track whose keys are of the template's
        // kind, as the two UpdateCachedPoints methods arrange.
        const Key* key = static_cast<const Key*>(base);
        const float start = keyframe->m_frame;

        if (key->m_curve.Refers())
        {
            int32_t span = SaturatingTrunc<int32_t>(keyframe->m_length);
            // A stretched keyframe ignores its own length and runs to the next one's start, or to
            // l1 if it is the last. With a length of 60 and a start of 45 the span is 61 - 45 =
            // 16. When the next keyframe does not start later, the stored length is used instead.
            if (keyframe->m_stretch)
            {
                if (next)
                    span = next->m_frame > start ? SaturatingTrunc<int32_t>(next->m_frame - start) : span;
                else if (l1 <= 0)
                    continue;
                else
                    span = SaturatingTrunc<int32_t>(l1 - start);
            }
            CAnimCurve* curve = key->m_curve.InUse();
            // A key that refers to a curve which cannot be found adds no points; the keyframe is
            // skipped and the neighbouring points bridge the gap.
            if (!curve)
            {
                dbg_csol->Output("Could not find anim curve.\n");
                continue;
            }
            // A row beyond the curve's channels uses the last channel, so a one-channel curve
            // drives both x and y. A curve with no channels gives -1 here and adds nothing.
            const int32_t channel = std::min(row, curve->m_numChannels - 1);
            if (channel >= 0)
                curve->Evaluate(points, channel, start, float(span), kColour ? 0.003921569f : 1.0f);
            continue;
        }

        const float value = KeyValue(key, row);
        points.Append(start, value);
        if (!keyframe->m_stretch)
        {
            // A held value needs a second point only if it lasts longer than one frame. Start 10
            // and length 5 give points at 10 and 15 for a real track, and at 10 and 14 for a
            // colour track.
            if (keyframe->m_length > 1) points.Append(start + keyframe->m_length - (kColour ? 1 : 0), value);
        }
        else if (!next)
        {
            if (l1 - start > 1) points.Append(l1, value);
        }
        else if (next->m_frame > start + 1)
        {
            // On real tracks this end point has the same x as the next keyframe's first point. The
            // lookup picks the later of two equal points, so the value steps cleanly at that frame
            // instead of sliding towards it.
            points.Append(next->m_frame - (kColour ? 1 : 0), value);
        }
    }
}

// The value a parameter sub-track gives at `head`, as the four bytes its track kind writes (a
// float for real tracks, a packed colour for colour tracks); false without one.
bool ReadParameter(CSequenceBaseTrack* track, int32_t row, float head, float length, uint32_t& bits)
{
    // The type test has to come before the cast, since sub-tracks of other kinds may reach this
    // point from EvaluateTrack.
    if (track->m_type != kSeqTrackReal && track->m_type != kSeqTrackColour) return false;
    return static_cast<CSequenceParameterTrack*>(track)->evaluate(row, head, length, &bits);
}

void ReadNumber(CSequenceBaseTrack* track, int32_t row, float head, float length, float& field)
{
    // The four bytes are copied as they are, without conversion. If the track gives no value the
    // field is left alone, so the record keeps what the caller put there.
    uint32_t bits = 0;
    if (ReadParameter(track, row, head, length, bits)) std::memcpy(&field, &bits, sizeof field);
}

void ReadColour(CSequenceBaseTrack* track, float head, float length, float (&field)[4], uint32_t fallback)
{
    // Unlike ReadNumber, this writes the field even when there is no value: the fallback is
    // unpacked instead, which EvaluateTrack sets to all zeros for adding and all ones for
    // multiplying, the neutral colours.
    uint32_t colour = fallback;
    if (!ReadParameter(track, 0, head, length, colour)) colour = fallback;
    // The lowest byte goes first, so the field holds red, green, blue, alpha in that order, each
    // scaled to [0, 1].
    for (int32_t c = 0; c < 4; ++c)
        field[c] = float((colour >> (8 * c)) & 0xFF) / 255.0f;
}

// The changed bits of each builtin parameter number.
uint32_t ChangedBits(int32_t builtin)
{
    // Names that write the same record field share one mask, so rotation and image angle count as
    // the same change, as do blend multiply and image blend. EvaluateTrack uses the mask both to
    // report a change and to see whether an earlier sub-track has already made it. 0 means the
    // number has no field here.
    switch (builtin)
    {
    case eBuiltinTrack_Gain:
        return 0x20;
    case eBuiltinTrack_Pitch:
        return 0x40;
    case eBuiltinTrack_Falloff:
        return 0x80;
    case eBuiltinTrack_Rotation:
    case eBuiltinTrack_ImageAngle:
        return 0x80100;
    case eBuiltinTrack_BlendAdd:
        return 0x200;
    case eBuiltinTrack_BlendMultiply:
    case eBuiltinTrack_ImageBlend:
        return 0x100400;
    case eBuiltinTrack_Position:
        return 0x4000;
    case eBuiltinTrack_Scale:
        return 0x8000;
    case eBuiltinTrack_Origin:
        return 0x10000;
    case eBuiltinTrack_ImageSpeed:
        return 0x20000;
    case eBuiltinTrack_ImageIndex:
        return 0x40000;
    case eBuiltinTrack_Width:
        return 0x400000;
    case eBuiltinTrack_Height:
        return 0x800000;
    default:
        return 0;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Parameter tracks

CSequenceParameterTrack::~CSequenceParameterTrack()
{
    // Real and colour tracks have already called this in their own destructors, so for them it
    // runs a second time here.
    ReleaseSlot();
    // The rows were constructed by hand in raw memory, so each must release its points before the
    // array holding them is freed.
    for (int32_t row = 0; row < m_rowCount; ++row)
        m_rows[row].Release();
    MemoryManager::Free(m_rows);
    MemoryManager::Free(m_rowBuilt);
    m_rows = nullptr;
    m_rowBuilt = nullptr;
    m_rowCount = 0;
}

// Empties one row for rebuilding and grows the arrays if the row is new. The reference it returns
// lasts only until the next growth, because reallocating may move all rows.
SeqPointCache& CSequenceParameterTrack::ResetRow(int32_t row)
{
    if (row >= m_rowCount)
    {
        const int32_t count = row + 1;
        m_rows = static_cast<SeqPointCache*>(MemoryManager::ReAlloc(
            m_rows, uint64_t(count) * sizeof(SeqPointCache), __FILE__, __LINE__, false));
        m_rowBuilt = static_cast<int32_t*>(
            MemoryManager::ReAlloc(m_rowBuilt, uint64_t(count) * sizeof(int32_t), __FILE__, __LINE__, false));
        // New rows start at -1, meaning never built. Growing straight to row 2 would leave rows 0
        // and 1 in that state, while the requested row is set to 0 just below.
        for (int32_t r = m_rowCount; r < count; ++r)
        {
            new (&m_rows[r]) SeqPointCache();
            m_rowBuilt[r] = -1;
        }
        m_rowCount = count;
    }
    m_rowBuilt[row] = 0;
    m_rows[row].count = 0;
    return m_rows[row];
}

bool CSequenceParameterTrack::AreKeyframesDirty(int64_t since)
{
    IKeyframeStore* store = getKeyframeStore();
    return store && store->IsDirty(since);
}

// Without a store the answer is -1, which loses against the stored index in getCachedChannelVal
// and so never moves it back.
int64_t CSequenceParameterTrack::GetKeyframeChangeIndex()
{
    IKeyframeStore* store = getKeyframeStore();
    return store ? store->m_changeIndex : -1;
}

// Brings the cached polylines up to date if needed, then finds the value at `head` by binary
// search. False means the row has no points, and `out` is then untouched.
bool CSequenceParameterTrack::getCachedChannelVal(int32_t row, float head, float length, float* out)
{
    if (!out || row < 0) return false;
    bool current = false;
    // A row that was built but came out empty does not count as current, so it is built again on
    // each request until it gets points.
    if (row < m_rowCount && (m_rowBuilt[row] < 0 || m_rows[row].count != 0))
    {
        // The keyframes are asked for changes at most once per value of the global change index;
        // until that index moves on, the earlier answer stands.
        if (m_dirtyCheckIndex >= g_CurrSeqObjChangeIndex)
        {
            current = true;
        }
        else
        {
            current = !AreKeyframesDirty(m_changeIndex);
            m_dirtyCheckIndex = g_CurrSeqObjChangeIndex;
        }
    }
    if (!current)
    {
        // All built rows are refreshed together. Refreshing just the requested one would leave the
        // others stale, because the next call would see the dirty check as already done and trust
        // their old points.
        const int32_t rows = std::max(m_rowCount, row + 1);
        for (int32_t c = 0; c < rows; ++c)
        {
            // Rows are visited in ascending order, so a missing row extends the arrays by exactly
            // one and leaves no unbuilt gap. An existing row marked -1 is passed over and makes
            // the lookup below fail.
            if (c < m_rowCount && m_rowBuilt[c] < 0) continue;
            UpdateCachedPoints(c, length);
        }
        m_changeIndex = std::max(m_changeIndex, GetKeyframeChangeIndex());
    }

    if (m_rowBuilt[row] < 0) return false;
    const SeqCachedPoint* points = m_rows[row].points;
    const int32_t n = m_rows[row].count;
    if (n == 0) return false;
    const float x = head;
    // Outside the polyline the nearest end value is held; nothing is extrapolated.
    if (x < points[0].x)
    {
        *out = points[0].value;
        return true;
    }
    if (x > points[n - 1].x)
    {
        *out = points[n - 1].value;
        return true;
    }
    // The last point at or before x.
    int32_t lo = 0, hi = n, m = n / 2, p = 0;
    // `lo` is at or before x and `hi` is beyond it or past the end; the loop stops when halving no
    // longer moves. With points at 0, 10, 20, 30 and x = 12, m starts at 2, falls to 1, and (1 +
    // 2) / 2 is 1 again, so p is 1.
    for (;;)
    {
        if (points[m].x <= x)
        {
            const int32_t half = (m + hi) / 2;
            if (half == m)
            {
                p = m;
                break;
            }
            lo = m;
            m = half;
        }
        else
        {
            const int32_t half = (lo + m) / 2;
            if (half == lo)
            {
                p = lo;
                break;
            }
            hi = m;
            m = half;
        }
    }
    // With interpolation 0 the value steps from point to point. The last point has no successor to
    // blend with, so it is returned as it is.
    if (p == n - 1 || m_interpolation == 0)
    {
        *out = points[p].value;
        return true;
    }
    const SeqCachedPoint& a = points[p];
    const SeqCachedPoint& b = points[p + 1];
    // Linear blend between neighbours: from value 2 at x = 10 to value 4 at x = 20, a head of 15
    // gives t = 0.5 and the result 3.
    const float t = b.x - a.x > 0 ? (x - a.x) / (b.x - a.x) : 0.0f;
    *out = (1.0f - t) * a.value + t * b.value;
    return true;
}

bool CSequenceParameterTrack::evaluate(int32_t row, float head, float length, void* out)
{
    // The value comes from the source track, which may be another track, so its type is tested
    // again. The cache used is the source's own, shared by the tracks that read through it.
    CSequenceBaseTrack* source = getSourceTrack();
    if (source->m_type != kSeqTrackReal && source->m_type != kSeqTrackColour) return false;
    return static_cast<CSequenceParameterTrack*>(source)->getValue(row, head, length, out);
}

CSequenceRealTrack::CSequenceRealTrack() : m_store(new CKeyFrameStore<CRealTrackKey>())
{
    CSequenceParameterTrack_AddProperties(this);
    m_type = kSeqTrackReal;
    DeterminePotentialRoot(this, m_store);
}

CSequenceRealTrack::~CSequenceRealTrack()
{
    ReleaseSlot();
    // With the collector on, the store is not deleted here, since it may be reclaimed separately;
    // the pointer is just dropped.
    if (!g_fGarbageCollection) delete m_store;
    m_store = nullptr;
}

bool CSequenceRealTrack::getValue(int32_t row, float head, float length, void* out)
{
    if (HasTag(TrackTag::kDisabled) || !m_store || m_store->getKeyframeCount() == 0) return false;
    return getCachedChannelVal(row, head, length, static_cast<float*>(out));
}

void CSequenceRealTrack::UpdateCachedPoints(int32_t row, float length)
{
    // ResetRow empties the row before BuildRow appends to it; without that, old points would stay
    // in front of the new ones.
    BuildRow<CRealTrackKey>(getKeyframes(), ResetRow(row), row, length);
}

CSequenceColorTrack::CSequenceColorTrack() : m_store(new CKeyFrameStore<CColorTrackKey>())
{
    CSequenceParameterTrack_AddProperties(this);
    m_type = kSeqTrackColour;
    DeterminePotentialRoot(this, m_store);
}

CSequenceColorTrack::~CSequenceColorTrack()
{
    ReleaseSlot();
    if (!g_fGarbageCollection) delete m_store;
    m_store = nullptr;
}

// The row is ignored: all four channels are read and packed into one colour. If one of them has no
// value the whole read fails and `out` is not written.
bool CSequenceColorTrack::getValue(int32_t, float head, float length, void* out)
{
    if (HasTag(TrackTag::kDisabled) || !m_store || m_store->getKeyframeCount() == 0) return false;
    uint32_t bytes[4];
    for (int32_t row = 0; row < 4; ++row)
    {
        float value = 0;
        if (!getCachedChannelVal(row, head, length, &value)) return false;
        // Truncated toward zero; anything outside 0-254 as an unsigned number (negatives too)
        // becomes 255.
        const uint32_t n = uint32_t(SaturatingTrunc<int32_t>(double(value) * 255.0));
        bytes[row] = n > 254 ? 255 : n;
    }
    // Rows come as alpha, red, green, blue and are packed the way ColourByte reads them. Bytes
    // 255, 16, 32, 48 become 0xFF302010.
    const uint32_t colour = bytes[1] | bytes[2] << 8 | bytes[3] << 16 | bytes[0] << 24;
    std::memcpy(out, &colour, sizeof colour);
    return true;
}

void CSequenceColorTrack::UpdateCachedPoints(int32_t row, float length)
{
    BuildRow<CColorTrackKey>(getKeyframes(), ResetRow(row), row, length);
}

// ---------------------------------------------------------------------------------------------
// Evaluation

void CSequenceBaseTrack::EvaluateTrack(float head, float length, TrackEval& record, uint32_t allowed)
{
    // Only the origin, the changed bits and the flags start afresh. The other fields keep the
    // caller's values, which therefore stand wherever no sub-track writes them.
    record.xorigin = record.yorigin = 0;
    record.changed = 0;
    record.flags = 0;
    const uint32_t a = allowed & ~0x10000u;
    // Marks of apply-once sub-tracks carried over from earlier evaluations. Bit 16 is taken out
    // here and again on storing, so a mark on that bit never lasts beyond one call.
    uint32_t m = record.applyOnceMask & a;
    for (CSequenceBaseTrack* sub = m_firstSub; sub; sub = sub->m_next)
    {
        if (sub->m_type < kSeqTrackReal || sub->m_type > kSeqTrackString || sub->HasTag(TrackTag::kDisabled))
            continue;
        const int32_t builtin = sub->m_builtinName;
        const uint32_t b = 1u << (uint32_t(builtin) & 31);
        const uint32_t bits = ChangedBits(builtin);
        if (!sub->m_applyOnce)
        {
            // A sub-track that applies every time clears the mark, so an apply-once sub-track with
            // the same number can take effect again later.
            m &= ~b;
        }
        else
        {
            // The mark says the value was already applied, so the sub-track is skipped and the
            // record field keeps what it holds.
            if (m & b) continue;
            if (!(record.changed & b)) m |= b;
            // An apply-once sub-track does not overwrite a value that an earlier sub-track has
            // marked as changed in this pass.
            if (record.changed & bits) continue;
        }
        const bool real = sub->m_type == kSeqTrackReal;
        switch (builtin)
        {
        case eBuiltinTrack_Gain:
            if (real) ReadNumber(sub, 0, head, length, record.gain);
            break;
        case eBuiltinTrack_Pitch:
            if (real) ReadNumber(sub, 0, head, length, record.pitch);
            break;
        case eBuiltinTrack_Falloff:
            if (real) ReadNumber(sub, 0, head, length, record.falloff);
            break;
        case eBuiltinTrack_Rotation:
        case eBuiltinTrack_ImageAngle:
            ReadNumber(sub, 0, head, length, record.rotation);
            break;
        case eBuiltinTrack_BlendAdd:
            ReadColour(sub, head, length, record.colorAdd, 0);
            break;
        case eBuiltinTrack_BlendMultiply:
        case eBuiltinTrack_ImageBlend:
            ReadColour(sub, head, length, record.colorMultiply, 0xFFFFFFFFu);
            break;
        case eBuiltinTrack_Position:
            ReadNumber(sub, 0, head, length, record.posx);
            ReadNumber(sub, 1, head, length, record.posy);
            break;
        case eBuiltinTrack_Scale:
            ReadNumber(sub, 0, head, length, record.scalex);
            ReadNumber(sub, 1, head, length, record.scaley);
            break;
        case eBuiltinTrack_Origin:
            ReadNumber(sub, 0, head, length, record.xorigin);
            ReadNumber(sub, 1, head, length, record.yorigin);
            break;
        case eBuiltinTrack_ImageSpeed:
            // Leaving by `continue` also skips the changed bits below, so a sub-track of another
            // kind has no effect on the record at all.
            if (!real) continue;
            ReadNumber(sub, 0, head, length, record.imageSpeed);
            record.flags |= kEvalImageSpeedSet;
            break;
        case eBuiltinTrack_ImageIndex:
            if (!real) continue;
            ReadNumber(sub, 0, head, length, record.imageIndex);
            record.flags |= kEvalImageIndexSet;
            break;
        case eBuiltinTrack_Width:
            ReadNumber(sub, 0, head, length, record.width);
            record.flags |= kEvalWidthSet;
            break;
        case eBuiltinTrack_Height:
            ReadNumber(sub, 0, head, length, record.height);
            record.flags |= kEvalHeightSet;
            break;
        default:
            continue;
        }
        // The audio numbers take only real tracks; other kinds leave no mark either.
        if (!real && (builtin == eBuiltinTrack_Gain || builtin == eBuiltinTrack_Pitch ||
                      builtin == eBuiltinTrack_Falloff))
            continue;
        // The bits are set whether or not the sub-track had a value at this head; they say that it
        // was handled, not that the number differs.
        record.changed |= bits;
    }
    record.applyOnceMask = m & a;
}

void MultiplyTrackMatrix(qxMatrix& m, float x, float y, float sx, float sy, float degrees, float ox, float oy)
{
    qxMatrix local;
    qxMatrix::SetZRotation(local, degrees);
    // S × Rz: the rotation's first two rows scaled.
    for (int c = 0; c < 2; ++c)
    {
        // Scaling the rows before the translation is filled in keeps the position itself unscaled.
        local.m[c] *= sx;
        local.m[4 + c] *= sy;
    }
    if (ox != 0 || oy != 0)
    {
        // T(-o) × (S × Rz): the translation row becomes -o times the first two rows.
        local.m[12] = -ox * local.m[0] - oy * local.m[4];
        local.m[13] = -ox * local.m[1] - oy * local.m[5];
    }
    local.m[12] += x;
    local.m[13] += y;
    qxMatrix::Multiply(m, m, local);
}

// ---------------------------------------------------------------------------------------------
// Sprite frames

float CSequenceSpriteFramesTrack::getValue(float head)
{
    IKeyframeStore* store = getKeyframes();
    // -1 stands for no image: there is no store, or neither neighbouring keyframe has a key.
    if (!store) return -1;
    int32_t current = -1, next = -1;
    store->GetKeyFramesAround(head, current, next);
    const auto keyOf = [store](int32_t i) -> CSpriteFramesTrackKey*
    { return i >= 0 ? static_cast<CSpriteFramesTrackKey*>(store->At(i)->FirstKey()) : nullptr; };
    const CSpriteFramesTrackKey* a = keyOf(current);
    const CSpriteFramesTrackKey* b = keyOf(next);
    if (!a && !b) return -1;
    // Before the first key the image of the coming one is already shown.
    if (!a) return float(b->m_imageIndex);
    const float start = store->At(current)->m_frame;
    if (!b)
    {
        const float length = store->At(current)->m_length;
        // After the last key the index climbs by one over the keyframe's length: image 3 at frame
        // 10 with length 4 gives 3.5 at head 12. A length of 0 counts as one frame so that the
        // division holds.
        const float end = start + (length == 0 ? 1.0f : length);
        return float(a->m_imageIndex) + (head - start) / (end - start);
    }
    const float nextStart = store->At(next)->m_frame;
    // Between two keys the index runs linearly: image 2 at frame 0 and image 6 at frame 8 give 4
    // at head 4.
    const float t = (head - start) / (nextStart - start);
    return float(a->m_imageIndex) + (float(b->m_imageIndex) - float(a->m_imageIndex)) * t;
}
