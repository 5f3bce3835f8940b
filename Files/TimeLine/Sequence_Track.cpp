/*
 * Implements the tracks of a sequence: creation by type, tags, links, curves, subtracks and
 * teardown. Each track takes a running id and enters itself in the sequence manager's registry,
 * through which links and script values find it by number. A link is a tag holding a target id,
 * and keyframe reads follow the chain of links to the track that supplies the store. Under the
 * garbage collector, a track's table work must be done in PreFree, before the destructor;
 * otherwise the destructor does it and deletes the subtracks as well.
 */
#include "Files/TimeLine/Sequence_Track.h"

#include <strings.h>

#include "Files/Code/QXAlloc.h"
#include "Files/TimeLine/Sequence_Manager.h"
#include "Files/TimeLine/Sequence_Properties.h"
#include "Platform/MemoryManager.h"

int32_t g_CurrTrackID = 0;
// Goes up by one for each track taken out of the registry. Links compare it with the value saved
// at their last lookup, so a cached pointer is not used once a removal may have left it dangling.
uint64_t g_TrackRegistryRemovals = 0;

void TrackRegistry_Add(CSequenceBaseTrack* track)
{
    g_SequenceManager.m_trackRegistry.Insert(track->m_trackId, track);
}

void TrackRegistry_Remove(CSequenceBaseTrack* track)
{
    CSequenceBaseTrack** entry = g_SequenceManager.m_trackRegistry.FindCheckKey(track->m_trackId);
    // The id may be absent or may belong to another track by now. Only this track's own entry is
    // removed and counted, so calling this again from the destructor after PreFree does nothing.
    if (!entry || *entry != track) return;
    g_SequenceManager.m_trackRegistry.DeleteCheckKey(track->m_trackId);
    ++g_TrackRegistryRemovals;
}

CSequenceBaseTrack* TrackRegistry_Find(int32_t id)
{
    CSequenceBaseTrack** entry = g_SequenceManager.m_trackRegistry.FindCheckKey(id);
    return entry ? *entry : nullptr;
}

// Matches without regard to case, so "Image_Angle" finds image_angle. A null or unknown name gives
// eBuiltinTrack_None.
int32_t Seq_BuiltinTrackFromName(const char* name)
{
    static const struct
    {
        const char* name;
        int32_t number;
    } kNames[] = {
        {"gain", eBuiltinTrack_Gain},
        {"pitch", eBuiltinTrack_Pitch},
        {"falloff", eBuiltinTrack_Falloff},
        {"rotation", eBuiltinTrack_Rotation},
        {"blend_add", eBuiltinTrack_BlendAdd},
        {"blend_multiply", eBuiltinTrack_BlendMultiply},
        {"mask", eBuiltinTrack_Mask},
        {"subject", eBuiltinTrack_Subject},
        {"position", eBuiltinTrack_Position},
        {"scale", eBuiltinTrack_Scale},
        {"origin", eBuiltinTrack_Origin},
        {"image_speed", eBuiltinTrack_ImageSpeed},
        {"image_index", eBuiltinTrack_ImageIndex},
        {"image_angle", eBuiltinTrack_ImageAngle},
        {"image_blend", eBuiltinTrack_ImageBlend},
    };
    if (!name) return eBuiltinTrack_None;
    for (const auto& entry : kNames)
        if (strcasecmp(entry.name, name) == 0) return entry.number;
    return eBuiltinTrack_None;
}

// ---------------------------------------------------------------------------------------------
// The base track

CSequenceBaseTrack::CSequenceBaseTrack() : m_trackId(g_CurrTrackID++)
{
    m_objectType = OBJECT_KIND_SEQUENCE_TRACK;
    SeqObject_Setup(this, "SequenceTrack");
    JS_SequenceTrackObjectConstructor(this);
    // Registration needs m_trackId, which the initializer list has already set.
    TrackRegistry_Add(this);
}

CSequenceClipMaskTrack::CSequenceClipMaskTrack()
{
    m_type = kSeqTrackClipMask;
    CSequenceClipMaskTrack_AddProperties(this);
}

CSequenceBaseTrack::~CSequenceBaseTrack()
{
    ReleaseSlot();
    QXFree(m_name);
    m_name = nullptr;
    // With the collector this may run on its thread: PreFree did the table work already.
    if (!g_fGarbageCollection) ReleaseOwnedCurves();
    MemoryManager::Free(m_curves);
    m_curves = nullptr;
    m_numCurves = m_maxCurves = 0;
    if (m_tags)
    {
        m_tags->ForEach([](int, TrackTag* tag) { delete tag; });
        delete m_tags;
        m_tags = nullptr;
    }
    // Under the collector the subtracks are objects it frees itself, so deleting them here would
    // free them twice.
    if (g_fGarbageCollection) return;
    for (CSequenceBaseTrack* sub = m_firstSub; sub;)
    {
        // The next pointer is read first because the delete destroys the node that holds it.
        CSequenceBaseTrack* next = sub->m_next;
        delete sub;
        sub = next;
    }
    m_firstSub = m_lastSub = nullptr;
    TrackRegistry_Remove(this);
}

bool CSequenceBaseTrack::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (!QXObjectBase::Mark4GC(bitmap, bitCount)) return false;
    for (int32_t i = 0; i < m_numCurves; ++i)
        if (m_curves[i]) AddGCRefObj(m_curves[i], false);
    // Marking the parent as well as the subtracks means that one reachable track keeps its whole
    // tree alive.
    if (m_parent) AddGCRefObj(m_parent, false);
    for (CSequenceBaseTrack* sub = m_firstSub; sub; sub = sub->m_next)
        AddGCRefObj(sub, false);
    if (IKeyframeStore* store = getKeyframes()) AddGCRefObj(store, false);
    // The own store too: a linked track keeps it for when its link no longer resolves.
    if (IKeyframeStore* own = getKeyframeStore()) AddGCRefObj(own, false);
    if (CSequenceBaseTrack* linked = getLinkedTrack()) AddGCRefObj(linked, false);
    return true;
}

void CSequenceBaseTrack::ReleaseOwnedCurves()
{
    for (int32_t i = 0; i < m_numCurves; ++i)
    {
        // A curve the table no longer holds was released with the table already.
        if (m_curves[i] && g_AnimCurveManager.IsLiveCurve(m_curves[i]))
            g_AnimCurveManager.FreeCurve(m_curves[i]);
    }
}

// Does the work on shared tables while the track is still whole: it frees the curves, then leaves
// the registry, which also makes cached links look up their target again.
void CSequenceBaseTrack::PreFree()
{
    ReleaseOwnedCurves();
    TrackRegistry_Remove(this);
}

void CSequenceBaseTrack::Free(bool keepSmallHash)
{
    PreFree();
    CSequenceBaseClass::Free(keepSmallHash);
}

// Returns the link's target, or null without a link tag or a registered target. The cached pointer
// serves only while the removal count stands still: resolved at count 7, it is looked up again
// once the count is 8. A failed lookup is retried on each call, so a target registered later is
// still found.
CSequenceBaseTrack* CSequenceBaseTrack::getLinkedTrack()
{
    if (!m_tags) return nullptr;
    TrackTag** tag = m_tags->FindCheckKey(TrackTag::kLink);
    if (!tag) return nullptr;
    TagLink* link = static_cast<TagLink*>(*tag);
    if (!link->m_resolved || link->m_resolvedAt != g_TrackRegistryRemovals)
    {
        link->m_resolved = TrackRegistry_Find(link->m_targetId);
        link->m_resolvedAt = g_TrackRegistryRemovals;
    }
    return link->m_resolved;
}

// Walks the links to the last track of the same type and returns this track if it has no usable
// link. A cycle ends the walk: with A linked to B and B back to A, a call on A steps to B, sees
// that A was passed already and returns B.
CSequenceBaseTrack* CSequenceBaseTrack::getSourceTrack()
{
    CSequenceBaseTrack* current = this;
    int32_t passed = 0;
    while (CSequenceBaseTrack* next = current->getLinkedTrack())
    {
        // Keys of one class never serve a track of another kind.
        if (next->m_type != m_type) return current;
        // The tracks passed are this one and the next `passed` along the chain.
        CSequenceBaseTrack* seen = this;
        // Retraces the chain from the start instead of storing the tracks passed, so the check
        // needs no allocation but its cost grows with the square of the chain's length.
        for (int32_t i = 0; i <= passed; ++i, seen = seen->getLinkedTrack())
            if (seen == next) return current;
        current = next;
        ++passed;
    }
    return current;
}

IKeyframeStore* CSequenceBaseTrack::getKeyframes()
{
    return getSourceTrack()->getKeyframeStore();
}

int32_t CSequenceBaseTrack::getKeyframeCount()
{
    IKeyframeStore* store = getKeyframes();
    return store ? store->getKeyframeCount() : 0;
}

bool CSequenceBaseTrack::HasTag(int32_t kind) const
{
    return m_tags && m_tags->FindCheckKey(kind);
}

// Takes ownership of the tag, which must come from new: it is deleted when another of its kind
// replaces it or when the track is destroyed.
void CSequenceBaseTrack::SetTag(TrackTag* tag)
{
    if (!m_tags) m_tags = new SeqTagMap();
    if (TrackTag** old = m_tags->FindCheckKey(tag->m_kind)) delete *old;
    m_tags->Insert(tag->m_kind, tag);
}

// The sense is inverted: false adds the tag and true removes it. Any kind other than kInvisible
// adds a TagDisable, so callers should pass only those two kinds.
void CSequenceBaseTrack::SetFlagTag(int32_t kind, bool on)
{
    if (on != HasTag(kind)) return; // the value holds already: on means no tag
    if (!m_tags) m_tags = new SeqTagMap();
    if (on)
    {
        delete *m_tags->FindCheckKey(kind);
        m_tags->DeleteCheckKey(kind);
        return;
    }
    if (kind == TrackTag::kInvisible)
        SetTag(new TagInvisible());
    else
        SetTag(new TagDisable());
}

// Puts the track at the front of the list, so adding A, B and C leaves C, B, A, and searches from
// m_firstSub meet the latest one first.
void CSequenceBaseTrack::AddTrack(CSequenceBaseTrack* track)
{
    if (!track) return;
    track->m_parent = this;
    track->m_next = m_firstSub;
    if (m_firstSub)
        m_firstSub->m_prev = track;
    else
        m_lastSub = track;
    m_firstSub = track;
    track->m_prev = nullptr;
    DeterminePotentialRoot(this, track);
}

// The track takes over the curve and frees it on teardown. The array doubles when full, from 1 to
// 2, 4 and 8, so the fifth curve grows it from 4 to 8.
void CSequenceBaseTrack::AddCurve(CAnimCurve* curve)
{
    if (!curve) return;
    if (m_numCurves >= m_maxCurves)
    {
        const int32_t grown = m_maxCurves == 0 ? 1 : m_maxCurves * 2;
        m_curves = static_cast<CAnimCurve**>(MemoryManager::ReAlloc(
            m_curves, uint64_t(grown) * sizeof(CAnimCurve*), __FILE__, __LINE__, false));
        m_maxCurves = grown;
    }
    m_curves[m_numCurves++] = curve;
    DeterminePotentialRoot(this, curve);
}

CAnimCurve* CSequenceBaseTrack::GetCurve(int32_t id) const
{
    for (int32_t i = 0; i < m_numCurves; ++i)
        if (m_curves[i] && m_curves[i]->m_id == id) return m_curves[i];
    return nullptr;
}

// Looks for a direct subtrack with the builtin number, then falls back on the number older
// versions used. At version 0 image_angle may be served by a rotation track, and below version 4
// image_blend by a blend_multiply track; an exact match wins at any version.
CSequenceBaseTrack* CSequenceBaseTrack::GetRemappedParameter(int32_t builtin, int32_t& version) const
{
    const auto first = [this](int32_t number) -> CSequenceBaseTrack*
    {
        for (CSequenceBaseTrack* sub = m_firstSub; sub; sub = sub->m_next)
            if (sub->m_builtinName == number) return sub;
        return nullptr;
    };
    if (CSequenceBaseTrack* found = first(builtin)) return found;
    if (builtin == eBuiltinTrack_ImageAngle && version == 0) return first(eBuiltinTrack_Rotation);
    if (builtin == eBuiltinTrack_ImageBlend && version < 4) return first(eBuiltinTrack_BlendMultiply);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Other classes

bool CSequenceClipMaskTrack::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (!CSequenceBaseTrack::Mark4GC(bitmap, bitCount)) return false;
    if (getLinkedTrack()) return true;
    if (m_mask) AddGCRefObj(m_mask, false);
    if (m_subject) AddGCRefObj(m_subject, false);
    return true;
}

// The new track is already registered by its constructor and belongs to the caller. An unknown
// type gives null.
CSequenceBaseTrack* Seq_NewTrack(int32_t type)
{
    CSequenceBaseTrack* track = nullptr;
    switch (type)
    {
    case kSeqTrackGraphic:
        return new CSequenceGraphicTrack();
    case kSeqTrackAudio:
        return new CSequenceAudioTrack();
    case kSeqTrackReal:
        return new CSequenceRealTrack();
    case kSeqTrackColour:
        return new CSequenceColorTrack();
    case kSeqTrackBool:
        return new CSequenceBoolTrack();
    case kSeqTrackString:
        return new CSequenceStringTrack();
    case kSeqTrackSequence:
        return new CSequenceSequenceTrack();
    case kSeqTrackSpriteFrames:
        return new CSequenceSpriteFramesTrack();
    case kSeqTrackInstance:
        return new CSequenceInstanceTrack();
    case kSeqTrackClipMask:
        return new CSequenceClipMaskTrack();
    case kSeqTrackClipMaskMask:
    case kSeqTrackClipMaskSubject:
    case kSeqTrackGroup:
        // These classes add nothing to the base track but their type.
        track = new CSequenceBaseTrack();
        // The base constructor takes no type, so it is set here; getSourceTrack compares it when
        // following links.
        track->m_type = type;
        return track;
    default:
        return nullptr;
    }
}

// Accepts a track object or a numeric track id. An object of another kind gives null and is not
// tried as an id.
CSequenceBaseTrack* GetSequenceTrackFromRValue(const RValue* value)
{
    if (KIND_RValue(value) == VALUE_OBJECT)
    {
        QXObjectBase* object = value->pObj;
        return object && object->m_objectType == OBJECT_KIND_SEQUENCE_TRACK
                   ? static_cast<CSequenceBaseTrack*>(object)
                   : nullptr;
    }
    return TrackRegistry_Find(QXGetInt32(value, 0));
}
