#pragma once
// Tracks of a sequence: the base track with its identity, tags, sub-tracks and owned curves, the
// parameter tracks (real and colour) that animate numbers and colours, and the thirteen track
// classes by type. A track of a keyed class holds one keyframe store; a track linked to another
// (a link tag naming its id) uses the keys of the track at the end of its link chain. Evaluation
// reads a track's parameter sub-tracks into an evaluation record (Sequence_EvalNode.h). Main
// thread only.
#include <cstdint>

#include "Files/TimeLine/AnimCurve.h"
#include "Files/TimeLine/Sequence_Keyframe.h"
#include "Platform/HashMap.h"

struct TrackEval;
struct qxMatrix;

// Track types (no type 12).
enum SeqTrackType : int32_t
{
    kSeqTrackGraphic = 1,
    kSeqTrackAudio = 2,
    kSeqTrackReal = 3,
    kSeqTrackColour = 4,
    kSeqTrackBool = 5,
    kSeqTrackString = 6,
    kSeqTrackSequence = 7,
    kSeqTrackClipMask = 8,
    kSeqTrackClipMaskMask = 9,
    kSeqTrackClipMaskSubject = 10,
    kSeqTrackGroup = 11,
    kSeqTrackSpriteFrames = 13,
    kSeqTrackInstance = 14,
};

// The instance parameter a parameter sub-track drives (its builtin name).
enum eBuiltinTrack : int32_t
{
    eBuiltinTrack_None = 0,
    eBuiltinTrack_Gain = 5,
    eBuiltinTrack_Pitch = 6,
    eBuiltinTrack_Falloff = 7,
    eBuiltinTrack_Rotation = 8,
    eBuiltinTrack_BlendAdd = 9,
    eBuiltinTrack_BlendMultiply = 10,
    eBuiltinTrack_Mask = 12,
    eBuiltinTrack_Subject = 13,
    eBuiltinTrack_Position = 14,
    eBuiltinTrack_Scale = 15,
    eBuiltinTrack_Origin = 16,
    eBuiltinTrack_ImageSpeed = 17,
    eBuiltinTrack_ImageIndex = 18,
    eBuiltinTrack_ImageAngle = 19,
    eBuiltinTrack_ImageBlend = 20,
    eBuiltinTrack_Width = 22,
    eBuiltinTrack_Height = 23,
};
// The builtin number of a track name, compared without regard to case; 0 for null or a name
// outside the table.
int32_t Seq_BuiltinTrackFromName(const char* name);

// Tags of a track, one of each kind at most; plain heap objects owned by the track's tag map.
struct TrackTag
{
    enum Kind : int32_t
    {
        kLink = 0,
        kInvisible = 1,
        kDisabled = 2,
    };
    int32_t m_kind;
    explicit TrackTag(int32_t kind) : m_kind(kind) {}
    virtual ~TrackTag() = default;
};
class CSequenceBaseTrack;
struct TagLink : TrackTag
{
    int32_t m_targetId;
    // The target found in the registry, and the registry's removal count when it was found: a
    // track that left the registry since is looked up again, so a freed target is never used.
    CSequenceBaseTrack* m_resolved = nullptr;
    uint64_t m_resolvedAt = 0;
    explicit TagLink(int32_t targetId) : TrackTag(kLink), m_targetId(targetId) {}
    ~TagLink() override { m_resolved = nullptr; }
};
struct TagInvisible : TrackTag
{
    TagInvisible() : TrackTag(kInvisible) {}
};
struct TagDisable : TrackTag
{
    TagDisable() : TrackTag(kDisabled) {}
};
using SeqTagMap = CHashMap<int, TrackTag*, 3>;

// The base track (kind 9, class "SequenceTrack"). Made with the next track id, entered in the
// track registry; ids are never given out again.
class CSequenceBaseTrack : public CSequenceBaseClass
{
public:
    int32_t m_trackId;
    int32_t m_type = 0;
    char* m_name = nullptr; // engine heap, owned, or null
    int32_t m_builtinName = 0;
    int32_t m_traits = 0;
    bool m_applyOnce = false;
    CAnimCurve** m_curves = nullptr; // owned curves (registered in the curve table)
    int32_t m_numCurves = 0;
    int32_t m_maxCurves = 0;
    CSequenceBaseTrack* m_parent = nullptr;
    CSequenceBaseTrack* m_firstSub = nullptr;
    CSequenceBaseTrack* m_lastSub = nullptr;
    SeqTagMap* m_tags = nullptr; // made with the first tag
    CSequenceBaseTrack* m_next = nullptr;
    CSequenceBaseTrack* m_prev = nullptr;

    CSequenceBaseTrack();
    // Frees the name, the curve array and the tags; without the collector also the owned curves,
    // the sub-tracks and the registry entry.
    ~CSequenceBaseTrack() override;

    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
    // With the collector: the owned curves leave the curve table, the track the registry.
    void PreFree() override;
    void Free(bool keepSmallHash) override;

    // The track's own store; null for a class without one.
    virtual IKeyframeStore* getKeyframeStore() { return nullptr; }

    // The target of the link tag, or null (no tag, or its id not registered yet).
    CSequenceBaseTrack* getLinkedTrack();
    // The track whose keys this one uses: the end of the link chain. Following the chain stops
    // where it would come back to a track already passed, or reach a track of another type.
    CSequenceBaseTrack* getSourceTrack();
    // The source track's store, or null.
    IKeyframeStore* getKeyframes();
    int32_t getKeyframeCount();
    bool visible() const { return !HasTag(TrackTag::kInvisible); }
    bool enabled() const { return !HasTag(TrackTag::kDisabled); }
    void setVisible(bool visible) { SetFlagTag(TrackTag::kInvisible, visible); }
    void setEnabled(bool enabled) { SetFlagTag(TrackTag::kDisabled, enabled); }
    bool HasTag(int32_t kind) const;
    // Puts `tag` in the map under its kind (made with 8 buckets when missing); a tag of the same
    // kind is destroyed.
    void SetTag(TrackTag* tag);
    // Puts `track` at the front of the sub-track list as a child of this track.
    void AddTrack(CSequenceBaseTrack* track);
    // Appends an owned curve.
    void AddCurve(CAnimCurve* curve);
    // The builtin name from the track name.
    void AssignBuiltinTrackName() { m_builtinName = Seq_BuiltinTrackFromName(m_name); }
    // The first owned curve whose id is `id`, or null.
    CAnimCurve* GetCurve(int32_t id) const;
    // The first sub-track driving parameter `builtin`; for an older layout version, "image_angle"
    // falls back to "rotation" (version 0) and "image_blend" to "blend_multiply" (below 4).
    CSequenceBaseTrack* GetRemappedParameter(int32_t builtin, int32_t& version) const;

    // Reads the parameter sub-tracks (kinds 3-6, enabled) at `head` into `record`; `allowed` masks
    // the parameters an apply-once sub-track may set.
    void EvaluateTrack(float head, float length, TrackEval& record, uint32_t allowed);

    // The owned curves leave the curve table (and its roots, or are deleted).
    void ReleaseOwnedCurves();

private:
    void SetFlagTag(int32_t kind, bool on);
};

// A track holding a keyframe store of key class K, made with the track.
template <typename K, int32_t Type> class CSequenceKeyedTrack : public CSequenceBaseTrack
{
public:
    CKeyFrameStore<K>* m_store;

    CSequenceKeyedTrack() : m_store(new CKeyFrameStore<K>())
    {
        m_type = Type;
        DeterminePotentialRoot(this, m_store);
    }
    // Without the collector the store goes first.
    ~CSequenceKeyedTrack() override
    {
        ReleaseSlot();
        if (!g_fGarbageCollection) delete m_store;
        m_store = nullptr;
    }
    IKeyframeStore* getKeyframeStore() override { return m_store; }
    CKeyFrameStore<K>* Store() { return static_cast<CKeyFrameStore<K>*>(getKeyframes()); }
};

using CSequenceGraphicTrack = CSequenceKeyedTrack<CGraphicTrackKey, kSeqTrackGraphic>;
using CSequenceAudioTrack = CSequenceKeyedTrack<CAudioTrackKey, kSeqTrackAudio>;
using CSequenceBoolTrack = CSequenceKeyedTrack<CBoolTrackKey, kSeqTrackBool>;
using CSequenceStringTrack = CSequenceKeyedTrack<CStringTrackKey, kSeqTrackString>;
using CSequenceSequenceTrack = CSequenceKeyedTrack<CSequenceTrackKey, kSeqTrackSequence>;
using CSequenceInstanceTrack = CSequenceKeyedTrack<CInstanceTrackKey, kSeqTrackInstance>;

// Sprite frames: the image index a sprite made from a sequence shows.
class CSequenceSpriteFramesTrack : public CSequenceKeyedTrack<CSpriteFramesTrackKey, kSeqTrackSpriteFrames>
{
public:
    // The image index at `head`, advancing through a keyframe and blending into the next one; -1
    // when no keyframe with a key holds the head and none follows.
    float getValue(float head);
};

// Real and colour tracks: values per channel row from a polyline cached from the keyframes and
// the curves their keys follow, rebuilt when the store reports a change.
class CSequenceParameterTrack : public CSequenceBaseTrack
{
public:
    int32_t m_interpolation = 0; // 1 linear between cached points, 0 hold
    int32_t m_rowCount = 0;
    int32_t* m_rowBuilt = nullptr;   // per row: -1 allocated but never built, else built
    SeqPointCache* m_rows = nullptr; // per row

    ~CSequenceParameterTrack() override;

    // The value at `head` of a sequence `length` frames long into `out` (a float for real
    // tracks, a packed colour for colour tracks); false without a value.
    virtual bool getValue(int32_t row, float head, float length, void* out) = 0;
    // Rebuilds one row from the source store.
    virtual void UpdateCachedPoints(int32_t row, float length) = 0;
    // The store's IsDirty(since); false without a store.
    bool AreKeyframesDirty(int64_t since);
    // The store's change index, -1 without a store.
    int64_t GetKeyframeChangeIndex();
    // The row's value at `head` (rebuilding what is stale first); false without cached points.
    bool getCachedChannelVal(int32_t row, float head, float length, float* out);
    // The source track's getValue.
    bool evaluate(int32_t row, float head, float length, void* out);

protected:
    // The row's cache emptied, made when missing (new rows count as never built).
    SeqPointCache& ResetRow(int32_t row);
};

class CSequenceRealTrack : public CSequenceParameterTrack
{
public:
    CKeyFrameStore<CRealTrackKey>* m_store;

    CSequenceRealTrack();
    ~CSequenceRealTrack() override;
    IKeyframeStore* getKeyframeStore() override { return m_store; }
    bool getValue(int32_t row, float head, float length, void* out) override;
    void UpdateCachedPoints(int32_t row, float length) override;
};

class CSequenceColorTrack : public CSequenceParameterTrack
{
public:
    CKeyFrameStore<CColorTrackKey>* m_store;

    CSequenceColorTrack();
    ~CSequenceColorTrack() override;
    IKeyframeStore* getKeyframeStore() override { return m_store; }
    bool getValue(int32_t row, float head, float length, void* out) override;
    void UpdateCachedPoints(int32_t row, float length) override;
};

// A clip mask: the track that masks and the track it masks.
class CSequenceClipMaskTrack : public CSequenceBaseTrack
{
public:
    CSequenceBaseTrack* m_mask = nullptr;    // type 9
    CSequenceBaseTrack* m_subject = nullptr; // type 10

    CSequenceClipMaskTrack();
    // Also the mask and the subject, unless the track is linked.
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
};

// A new track of `type`, or null for a number without a class.
CSequenceBaseTrack* Seq_NewTrack(int32_t type);
// The track a script value names: an object value must be a track object (else null); any other
// value is read as a track id of the registry.
CSequenceBaseTrack* GetSequenceTrackFromRValue(const RValue* value);

// M = M × T(-ox, -oy) × S(sx, sy) × Rz(degrees) × T(x, y) on row vectors (the left factor applies
// first); T(-ox, -oy) is left out when both are 0.
void MultiplyTrackMatrix(qxMatrix& m, float x, float y, float sx, float sy, float degrees, float ox,
                         float oy);

// The track registry: track id -> track. Removals are counted, so links can tell a target that
// left it.
void TrackRegistry_Add(CSequenceBaseTrack* track);
void TrackRegistry_Remove(CSequenceBaseTrack* track);
CSequenceBaseTrack* TrackRegistry_Find(int32_t id);
// The next track id; ids count from 0 for the run.
extern int32_t g_CurrTrackID;
extern uint64_t g_TrackRegistryRemovals;
