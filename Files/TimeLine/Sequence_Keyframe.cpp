/*
 * Creates, marks, frees and searches the keyframe data of sequence tracks. A store holds an array
 * of keyframes, a keyframe holds a map from channel to key, and a key holds the value, event or id
 * to apply. The searches halve the array by start frame, so they need it in ascending order, which
 * AddKeyframeCommon keeps when it inserts. Marking for the collector runs down this chain, while
 * change stamps are pulled up it by the UpdateDirtiness methods. With the collector off, stores
 * delete their keyframes and keys delete their embedded curves; with it on, destructors leave
 * those objects alone.
 */
#include "Files/TimeLine/Sequence_Keyframe.h"

#include <algorithm>

#include "Files/Code/QXAlloc.h"
#include "Files/TimeLine/AnimCurve.h"
#include "Files/TimeLine/Sequence_Manager.h"
#include "Files/TimeLine/Sequence_Properties.h"
#include "Platform/MemoryManager.h"

// Accepts two runs of consecutive type values. A new key type must fall inside one of them and
// also needs a case in Seq_NewKey, Seq_NewKeyframe and Seq_NewKeyframeStore, which answer null for
// a type they don't list.
bool Seq_IsKeyType(int32_t type)
{
    return (type >= kSeqKeyGraphic && type <= kSeqKeySequence) ||
           (type >= kSeqKeySpriteFrames && type <= kSeqKeyMoment);
}

// ---------------------------------------------------------------------------------------------
// Keys

CTrackKeyBase::CTrackKeyBase(int32_t keyType) : m_keyType(keyType)
{
    m_objectType = OBJECT_KIND_TRACK_KEY;
    SeqObject_Setup(this, "SequenceKeyframeData");
    JS_SequenceKeyframeDataConstructor(this, keyType);
}

CTrackKeyBase::~CTrackKeyBase()
{
    ReleaseSlot();
}

// The key holds its nested sequence by id, not by pointer, so marking has to look the sequence up
// to keep it alive. An id that finds no sequence adds nothing.
bool CSequenceTrackKey::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (!QXObjectBase::Mark4GC(bitmap, bitCount)) return false;
    if (CSequence* sequence = g_SequenceManager.GetSequenceFromID(m_sequenceId)) AddGCRefObj(sequence, false);
    return true;
}

CStringTrackKey::~CStringTrackKey()
{
    // The slot goes before the value is freed. The base destructor calls ReleaseSlot again, so
    // that call has to stand being repeated.
    ReleaseSlot();
    QXFree(m_value);
}

// The embedded flag alone decides: an embedded curve is returned even when it is null, without
// falling back to the managed one.
CAnimCurve* SeqKeyCurve::InUse() const
{
    return embedded ? curve : g_AnimCurveManager.GetCurveFromID(index);
}

// Marks both curves whatever the embedded flag says, so the one not in use stays alive too and the
// flag can be switched later.
void SeqKeyCurve::Mark() const
{
    if (CAnimCurve* managed = g_AnimCurveManager.GetCurveFromID(index)) AddGCRefObj(managed, false);
    if (curve) AddGCRefObj(curve, false);
}

namespace
{
// Without the collector a key owns its embedded curve.
void DeleteEmbedded(SeqKeyCurve& curve)
{
    if (g_fGarbageCollection || !curve.curve) return;
    delete curve.curve;
    curve.curve = nullptr;
}
} // namespace

CRealTrackKey::~CRealTrackKey()
{
    ReleaseSlot();
    DeleteEmbedded(m_curve);
}

bool CRealTrackKey::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (!QXObjectBase::Mark4GC(bitmap, bitCount)) return false;
    m_curve.Mark();
    return true;
}

CColorTrackKey::~CColorTrackKey()
{
    ReleaseSlot();
    DeleteEmbedded(m_curve);
}

bool CColorTrackKey::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (!QXObjectBase::Mark4GC(bitmap, bitCount)) return false;
    m_curve.Mark();
    return true;
}

CMessageEventKey::~CMessageEventKey()
{
    ReleaseSlot();
    SetEvents(nullptr, 0);
}

// Replaces the whole list with copies of `texts`. The old strings are freed first, so `texts` must
// not point into this key's own events. A count of zero or less just empties the list, which is
// how the destructor uses it.
void CMessageEventKey::SetEvents(const char* const* texts, int32_t count)
{
    for (int32_t i = 0; i < m_eventCount; ++i)
        QXFree(m_events[i]);
    MemoryManager::Free(m_events);
    m_events = nullptr;
    m_eventCount = 0;
    if (count <= 0) return;
    m_events =
        static_cast<char**>(MemoryManager::Alloc(uint64_t(count) * sizeof(char*), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < count; ++i)
        m_events[i] = QXStrDup(texts[i]);
    // Set only once every slot is filled, because the count is what the freeing loop above goes
    // by.
    m_eventCount = count;
}

CMomentEventKey::CMomentEventKey() : CTrackKeyBase(kType)
{
    SeqObject_AddReal(this, "event", -1.0);
}

CMomentEventKey::~CMomentEventKey()
{
    ReleaseSlot();
    QXFree(m_scriptName);
}

CTrackKeyBase* Seq_NewKey(int32_t type)
{
    switch (type)
    {
    case kSeqKeyGraphic:
        return new CGraphicTrackKey();
    case kSeqKeyAudio:
        return new CAudioTrackKey();
    case kSeqKeyReal:
        return new CRealTrackKey();
    case kSeqKeyColour:
        return new CColorTrackKey();
    case kSeqKeyBool:
        return new CBoolTrackKey();
    case kSeqKeyString:
        return new CStringTrackKey();
    case kSeqKeySequence:
        return new CSequenceTrackKey();
    case kSeqKeySpriteFrames:
        return new CSpriteFramesTrackKey();
    case kSeqKeyInstance:
        return new CInstanceTrackKey();
    case kSeqKeyMessage:
        return new CMessageEventKey();
    case kSeqKeyMoment:
        return new CMomentEventKey();
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Keyframes

CKeyframeBase::CKeyframeBase(int32_t keyType) : m_keyType(keyType), m_channels(new SeqChannelMap())
{
    m_objectType = OBJECT_KIND_KEYFRAME;
    SeqObject_Setup(this, "SequenceKeyframe");
    JS_SequenceKeyframeObjectConstructor(this);
}

CKeyframeBase::~CKeyframeBase()
{
    ReleaseSlot();
    delete m_channels;
    m_channels = nullptr;
}

// When the base call returns false the keys are not added; otherwise each key that isn't null is
// handed to the collector, which the key's own Mark4GC then continues from.
bool CKeyframeBase::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (!QXObjectBase::Mark4GC(bitmap, bitCount)) return false;
    m_channels->ForEach(
        [](int, CTrackKeyBase* key)
        {
            if (key) AddGCRefObj(key, false);
        });
    return true;
}

void CKeyframeBase::UpdateDirtiness()
{
    // The stamp is held fixed while the keys are compared, so the result is the newest stamp among
    // the changed keys and doesn't depend on the order of the map.
    const int64_t c = m_changeIndex;
    int64_t newest = m_changeIndex;
    m_channels->ForEach(
        [c, &newest](int, CTrackKeyBase* key)
        {
            if (key && key->IsDirty(c)) newest = std::max(newest, key->m_changeIndex);
        });
    m_changeIndex = newest;
}

// For real keys the stamp comes from the managed curves their indices name, so an edit to a shared
// curve reaches each keyframe that uses it. An index without a curve is passed over.
void Keyframe<CRealTrackKey>::UpdateDirtiness()
{
    const int64_t c = m_changeIndex;
    int64_t newest = m_changeIndex;
    m_channels->ForEach(
        [c, &newest](int, CTrackKeyBase* key)
        {
            if (!key) return;
            CAnimCurve* curve =
                g_AnimCurveManager.GetCurveFromID(static_cast<CRealTrackKey*>(key)->m_curve.index);
            if (curve && curve->IsDirty(c)) newest = std::max(newest, curve->m_changeIndex);
        });
    m_changeIndex = newest;
}

// First means first in the map's own walking order, not the lowest channel. ForEach runs to the
// end, so the flag makes later keys be ignored; a null entry met first also counts, and gives
// null.
CTrackKeyBase* CKeyframeBase::FirstKey() const
{
    CTrackKeyBase* first = nullptr;
    bool found = false;
    m_channels->ForEach(
        [&](int, CTrackKeyBase* key)
        {
            if (found) return;
            first = key;
            found = true;
        });
    return first;
}

// Null means either that the channel has no entry or that its entry is null.
CTrackKeyBase* CKeyframeBase::KeyOnChannel(int32_t channel) const
{
    CTrackKeyBase** key = m_channels->FindCheckKey(channel);
    return key ? *key : nullptr;
}

// The keyframe owns `channels` from here on. It must not be null, nor the map already held, since
// the old map is deleted before the new one is walked.
void CKeyframeBase::TakeChannels(SeqChannelMap* channels)
{
    delete m_channels;
    m_channels = channels;
    m_channels->ForEach([this](int, CTrackKeyBase* key) { DeterminePotentialRoot(this, key); });
}

CKeyframeBase* Seq_NewKeyframe(int32_t type)
{
    switch (type)
    {
    case kSeqKeyGraphic:
        return new Keyframe<CGraphicTrackKey>();
    case kSeqKeyAudio:
        return new Keyframe<CAudioTrackKey>();
    case kSeqKeyReal:
        return new Keyframe<CRealTrackKey>();
    case kSeqKeyColour:
        return new Keyframe<CColorTrackKey>();
    case kSeqKeyBool:
        return new Keyframe<CBoolTrackKey>();
    case kSeqKeyString:
        return new Keyframe<CStringTrackKey>();
    case kSeqKeySequence:
        return new Keyframe<CSequenceTrackKey>();
    case kSeqKeySpriteFrames:
        return new Keyframe<CSpriteFramesTrackKey>();
    case kSeqKeyInstance:
        return new Keyframe<CInstanceTrackKey>();
    case kSeqKeyMessage:
        return new Keyframe<CMessageEventKey>();
    case kSeqKeyMoment:
        return new Keyframe<CMomentEventKey>();
    default:
        return nullptr;
    }
}

// Null is accepted. With the collector on only the map is deleted and the keys are left to the
// collector.
void Seq_ReleaseChannels(SeqChannelMap* channels)
{
    if (!channels) return;
    if (!g_fGarbageCollection)
    {
        // A key is in the map once: the map holds one key per channel.
        channels->ForEach([](int, CTrackKeyBase* key) { delete key; });
    }
    delete channels;
}

// ---------------------------------------------------------------------------------------------
// Stores

IKeyframeStore::IKeyframeStore(int32_t keyType) : m_keyType(keyType)
{
    m_objectType = OBJECT_KIND_KEYFRAME_STORE;
    SeqObject_Setup(this, "SequenceKeyframeStore");
    JS_SequenceKeyframeStoreObjectConstructor(this);
}

IKeyframeStore::~IKeyframeStore()
{
    ReleaseSlot();
    if (!g_fGarbageCollection)
    {
        // The search covers only the entries before i, so finding nothing there means this is the
        // first listing. For A, B, A the third entry finds A at 0 and is skipped. Only pointer
        // values are compared, so objects already deleted are not read.
        for (int32_t i = 0; i < m_count; ++i)
        {
            CKeyframeBase* keyframe = m_keyframes[i];
            // A script may have listed one keyframe twice; it is deleted once.
            if (keyframe && std::find(m_keyframes, m_keyframes + i, keyframe) == m_keyframes + i)
                delete keyframe;
        }
    }
    MemoryManager::Free(m_keyframes);
    m_keyframes = nullptr;
    m_count = 0;
}

bool IKeyframeStore::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (!QXObjectBase::Mark4GC(bitmap, bitCount)) return false;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_keyframes[i]) AddGCRefObj(m_keyframes[i], false);
    return true;
}

void IKeyframeStore::UpdateDirtiness()
{
    // Compared against the stamp from before the loop, since m_changeIndex itself rises as newer
    // keyframes are found.
    const int64_t c = m_changeIndex;
    for (int32_t i = 0; i < m_count; ++i)
    {
        CKeyframeBase* keyframe = m_keyframes[i];
        if (keyframe && keyframe->IsDirty(c))
            m_changeIndex = std::max(m_changeIndex, keyframe->m_changeIndex);
    }
}

bool IKeyframeStore::AddKeyframeCommon(float frame, float length, bool stretch, bool disabled,
                                       SeqChannelMap* channels)
{
    // No two keyframes may be added at exactly the same frame. This is tested before anything is
    // changed, so on false the store is as it was and the caller still owns `channels`.
    for (int32_t i = 0; i < m_count; ++i)
        if (m_keyframes[i] && m_keyframes[i]->m_frame == frame) return false;
    if (m_count >= m_capacity)
    {
        // Capacity goes 1, 2, 4, 8, so adding keyframes one by one seldom reallocates.
        const int32_t grown = m_capacity == 0 ? 1 : m_capacity * 2;
        m_keyframes = static_cast<CKeyframeBase**>(MemoryManager::ReAlloc(
            m_keyframes, uint64_t(grown) * sizeof(CKeyframeBase*), __FILE__, __LINE__, false));
        m_capacity = grown;
    }
    // The place is before the first keyframe that starts later, or the end. Adding 20 to frames 0,
    // 10, 30 gives index 2.
    int32_t at = m_count;
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (m_keyframes[i] && m_keyframes[i]->m_frame > frame)
        {
            at = i;
            break;
        }
    }
    // Copies from the back because the two ranges overlap: a forward copy would overwrite entries
    // not yet moved.
    std::copy_backward(m_keyframes + at, m_keyframes + m_count, m_keyframes + m_count + 1);
    ++m_count;

    CKeyframeBase* keyframe = NewKeyframe();
    keyframe->m_frame = frame;
    keyframe->m_length = length;
    keyframe->m_stretch = stretch;
    keyframe->m_disabled = disabled;
    keyframe->TakeChannels(channels);
    m_keyframes[at] = keyframe;
    DeterminePotentialRoot(this, keyframe);
    keyframe->SignalChange();
    SignalChange();
    return true;
}

namespace
{
// The last index whose frame passes `test` (0 when none does): the lower index always passes (or
// is 0), the upper one fails (starting at n), halving from n / 2.
template <typename Test> int32_t LastPassing(CKeyframeBase* const* keyframes, int32_t n, Test test)
{
    int32_t lower = 0, upper = n, mid = n / 2;
    while (mid != lower)
    {
        if (test(keyframes[mid]->m_frame))
            lower = mid;
        else
            upper = mid;
        mid = (lower + upper) / 2;
    }
    return lower;
}
} // namespace

// Finds the keyframes touched by a move of the head and writes `first` and `last` only when it
// returns true. Entries must not be null here.
bool IKeyframeStore::GetKeyframeIndexRange(float from, float to, int32_t& first, int32_t& last,
                                           float direction, bool boundaryInclusive, float boundary) const
{
    const int32_t n = m_count;
    if (n == 0) return false;
    const float lo = std::min(from, to);
    const float hi = std::max(from, to);
    // Forward moves take in their low end and leave out their high end; backward moves do the
    // reverse. A zero-length keyframe at 15 is thus met by the step 15 to 20 and not by 10 to 15,
    // so adjoining steps don't report it twice. The boundary flag closes the open end at 0 or at
    // `boundary`, where no further step would pick it up.
    const bool startInclusive = direction > 0 || (lo == 0 && boundaryInclusive);
    const bool endInclusive = direction <= 0 || (hi == boundary && boundaryInclusive);
    CKeyframeBase* const* k = m_keyframes;

    if (endInclusive ? !(k[0]->m_frame <= hi) : !(k[0]->m_frame < hi)) return false;
    const auto endedBefore = [&](const CKeyframeBase* keyframe)
    {
        const float end = keyframe->m_frame + keyframe->m_length;
        return end < lo || (end == lo && !startInclusive);
    };
    if (!k[n - 1]->m_stretch && endedBefore(k[n - 1])) return false;

    // With frames 0, 10, 20, each 5 long and not stretched, a forward move from 12 to 21 gives a =
    // 1, as that span ends at 15, and b = 2. A move from 16 to 18 lies in a gap: a steps on to 2,
    // b is 1, and nothing is found.
    int32_t a = LastPassing(k, n, [lo](float frame) { return frame <= lo; });
    if (endedBefore(k[a])) ++a;
    // Index 0 needs no search: the first test above has already shown that it starts early enough.
    int32_t b = 0;
    if (n >= 2)
    {
        b = endInclusive ? LastPassing(k, n, [hi](float frame) { return frame <= hi; })
                         : LastPassing(k, n, [hi](float frame) { return frame < hi; });
    }
    if (b < a) return false;
    // A backward move gets its indices in playing order, so `first` may be greater than `last`.
    if (from > to)
    {
        first = b;
        last = a;
    }
    else
    {
        first = a;
        last = b;
    }
    return true;
}

// Splits a step into at most two straight moves, in the order they were played. `direction` is the
// one in force at the end of the step. A slot that finds nothing stays at -1, and the result is
// true if either slot found something.
bool IKeyframeStore::GetKeyframeIndexRanges(int32_t mode, float rate, float length, float from, float to,
                                            float direction, int32_t firsts[2], int32_t lasts[2],
                                            bool boundaryInclusive) const
{
    firsts[0] = firsts[1] = lasts[0] = lasts[1] = -1;
    const auto range = [&](int k, float x, float y, float d, bool inclusive, float bound)
    { return GetKeyframeIndexRange(x, y, firsts[k], lasts[k], d, inclusive, bound); };
    bool found = false;
    switch (mode)
    {
    case 0:
        return range(0, from, to, direction, boundaryInclusive, length);
    case 1:
        if (direction > 0)
        {
            // A forward step that ends lower than it began has wrapped. With length 60, going from
            // 55 to 3 becomes 55 to 60 and then 0 to 3. If the head already stood on the closed
            // end, the first part is dropped, as that point belonged to the step that reached it.
            if (to >= from) return range(0, from, to, direction, boundaryInclusive, length);
            if (!(from == length && boundaryInclusive))
                found = range(0, from, length, direction, boundaryInclusive, length);
            // The call comes before `|| found` so that the second slot is filled even when the
            // first one matched.
            return range(1, 0, to, direction, boundaryInclusive, length) || found;
        }
        if (to <= from) return range(0, from, to, direction, boundaryInclusive, length);
        if (!(from == 0 && boundaryInclusive))
            found = range(0, from, 0, direction, boundaryInclusive, length);
        return range(1, length, to, direction, boundaryInclusive, length) || found;
    case 2:
    {
        // A move of at least 0.99 of one step's advance in the direction of travel is straight;
        // anything else turned at an end during the step.
        const float m = rate > 0 ? 0.99f / rate : 0.0f;
        if (direction > 0)
        {
            if (to >= from && to - from >= m) return range(0, from, to, direction, false, -1);
            // Here the head turned at 0: from 2 to 1 with a forward direction becomes 2 to 0
            // backward, then 0 to 1 forward. The first part leaves 0 open, so a zero-length
            // keyframe there is reported by the second part alone.
            if (!(from == 0 && boundaryInclusive)) found = range(0, from, 0, -direction, false, -1);
            return range(1, 0, to, direction, boundaryInclusive, length) || found;
        }
        if (to <= from && from - to >= m) return range(0, from, to, direction, false, -1);
        // The mirror case, turning at the length: up to the end in the opposite direction, then
        // back down to `to`.
        if (!(from == length && boundaryInclusive)) found = range(0, from, length, -direction, false, -1);
        return range(1, length, to, direction, boundaryInclusive, length) || found;
    }
    default:
        return false;
    }
}

// Returns the index of a keyframe whose span holds x, or -1 when x is before the first, in a gap,
// or past the end.
int32_t IKeyframeStore::KeyframeContaining(float x) const
{
    const int32_t n = m_count;
    if (n == 0) return -1;
    // Spans include their start and not their end. A stretched keyframe ignores its own length and
    // lasts until the next one starts; the last one gets an end so far off that it is in effect
    // open.
    const auto holds = [this, n, x](int32_t i)
    {
        const float start = m_keyframes[i]->m_frame;
        float end;
        if (!m_keyframes[i]->m_stretch)
            end = start + m_keyframes[i]->m_length;
        else if (i + 1 < n)
            end = m_keyframes[i + 1]->m_frame;
        else
            end = start + 2147483648.0f;
        return x >= start && x < end;
    };
    // The search narrows to the last keyframe starting at or before x. With frames 0 and 10, each
    // 5 long, x = 7 ends at index 0, whose span stops at 5, so the result is -1; were keyframe 0
    // stretched, it would be 0.
    int32_t lo = 0, hi = n, mid = n / 2;
    while (mid != lo)
    {
        if (holds(mid)) return mid;
        if (x >= m_keyframes[mid]->m_frame)
            lo = mid;
        else
            hi = mid;
        mid = (lo + hi) / 2;
    }
    return holds(lo) ? lo : -1;
}

// Leaves both outputs untouched when no keyframe holds x, so callers must set them beforehand.
// `next` is -1 when the current keyframe is the last.
void IKeyframeStore::GetKeyFramesAround(float x, int32_t& current, int32_t& next) const
{
    const int32_t at = KeyframeContaining(x);
    if (at < 0) return;
    current = at;
    next = at + 1 < m_count ? at + 1 : -1;
}

// The store's type settles which keyframes NewKeyframe makes for it, so this list must stay in
// step with the ones for keys and keyframes. Any other type gives null, which callers must test
// for.
IKeyframeStore* Seq_NewKeyframeStore(int32_t type)
{
    switch (type)
    {
    case kSeqKeyGraphic:
        return new CKeyFrameStore<CGraphicTrackKey>();
    case kSeqKeyAudio:
        return new CKeyFrameStore<CAudioTrackKey>();
    case kSeqKeyReal:
        return new CKeyFrameStore<CRealTrackKey>();
    case kSeqKeyColour:
        return new CKeyFrameStore<CColorTrackKey>();
    case kSeqKeyBool:
        return new CKeyFrameStore<CBoolTrackKey>();
    case kSeqKeyString:
        return new CKeyFrameStore<CStringTrackKey>();
    case kSeqKeySequence:
        return new CKeyFrameStore<CSequenceTrackKey>();
    case kSeqKeySpriteFrames:
        return new CKeyFrameStore<CSpriteFramesTrackKey>();
    case kSeqKeyInstance:
        return new CKeyFrameStore<CInstanceTrackKey>();
    case kSeqKeyMessage:
        return new CKeyFrameStore<CMessageEventKey>();
    case kSeqKeyMoment:
        return new CKeyFrameStore<CMomentEventKey>();
    default:
        return nullptr;
    }
}
