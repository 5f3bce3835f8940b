#pragma once
// Track keys, keyframes and keyframe stores.
//
// A keyframe starts at a frame, lasts a number of frames and carries one key per channel, the
// value its track takes there. Keyframes of one key class live in a keyframe store, sorted by
// start frame, which answers the player's question each step: which keyframes did the play head
// pass or touch while it moved from its previous position to its new one, under the sequence's
// loop mode (0 once, 1 loop, 2 ping-pong). Every class here is a script object of the sequence
// model (Sequence_Base.h). Main thread only.
#include <cstdint>

#include "Files/TimeLine/Sequence_Base.h"
#include "Platform/HashMap.h"

class CAnimCurve;

// Key and keyframe classes by number: the track types of their tracks, and the two event kinds.
enum SeqKeyType : int32_t
{
    kSeqKeyGraphic = 1,
    kSeqKeyAudio = 2,
    kSeqKeyReal = 3,
    kSeqKeyColour = 4,
    kSeqKeyBool = 5,
    kSeqKeyString = 6,
    kSeqKeySequence = 7,
    kSeqKeySpriteFrames = 13,
    kSeqKeyInstance = 14,
    kSeqKeyMessage = 15,
    kSeqKeyMoment = 16,
};
// Whether `type` names a key class.
bool Seq_IsKeyType(int32_t type);

// ---------------------------------------------------------------------------------------------
// Keys (kind 15, class "SequenceKeyframeData")

class CTrackKeyBase : public CSequenceBaseClass
{
public:
    int32_t m_channel = -1; // the channel it sits under in its keyframe's map
    const int32_t m_keyType;

    explicit CTrackKeyBase(int32_t keyType);
    ~CTrackKeyBase() override;
};

class CGraphicTrackKey : public CTrackKeyBase
{
public:
    static constexpr int32_t kType = kSeqKeyGraphic;
    int32_t m_spriteIndex = -1;
    CGraphicTrackKey() : CTrackKeyBase(kType) {}
};

class CInstanceTrackKey : public CTrackKeyBase
{
public:
    static constexpr int32_t kType = kSeqKeyInstance;
    int32_t m_objectIndex = -1;
    CInstanceTrackKey() : CTrackKeyBase(kType) {}
};

class CSequenceTrackKey : public CTrackKeyBase
{
public:
    static constexpr int32_t kType = kSeqKeySequence;
    int32_t m_sequenceId = -1;
    CSequenceTrackKey() : CTrackKeyBase(kType) {}
    // Also the sequence its id names, while the table holds one there.
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
};

class CAudioTrackKey : public CTrackKeyBase
{
public:
    static constexpr int32_t kType = kSeqKeyAudio;
    int32_t m_soundIndex = -1;
    int32_t m_emitterIndex = -1;
    int32_t m_playbackMode = 0;
    CAudioTrackKey() : CTrackKeyBase(kType) {}
};

class CSpriteFramesTrackKey : public CTrackKeyBase
{
public:
    static constexpr int32_t kType = kSeqKeySpriteFrames;
    int32_t m_imageIndex = 0;
    CSpriteFramesTrackKey() : CTrackKeyBase(kType) {}
};

class CBoolTrackKey : public CTrackKeyBase
{
public:
    static constexpr int32_t kType = kSeqKeyBool;
    bool m_value = false;
    CBoolTrackKey() : CTrackKeyBase(kType) {}
};

class CStringTrackKey : public CTrackKeyBase
{
public:
    static constexpr int32_t kType = kSeqKeyString;
    char* m_value = nullptr; // engine heap, owned, or null
    CStringTrackKey() : CTrackKeyBase(kType) {}
    ~CStringTrackKey() override;
};

// The curve a real or colour key follows: with the embedded flag its own curve (not in the curve
// table, id -1), otherwise the table's curve at the index (-1 none).
struct SeqKeyCurve
{
    int32_t embedded = 0;
    int32_t index = -1;
    CAnimCurve* curve = nullptr;

    // The curve in use (the embedded one, or the table's entry), or null.
    CAnimCurve* InUse() const;
    // Whether the key refers to a curve at all.
    bool Refers() const { return index != -1 || curve; }
    // The table's curve at the index, then the embedded curve, for the collector.
    void Mark() const;
};

class CRealTrackKey : public CTrackKeyBase
{
public:
    static constexpr int32_t kType = kSeqKeyReal;
    float m_value = 0;
    SeqKeyCurve m_curve;
    CRealTrackKey() : CTrackKeyBase(kType) {}
    // Without the collector the embedded curve goes too.
    ~CRealTrackKey() override;
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
};

class CColorTrackKey : public CTrackKeyBase
{
public:
    static constexpr int32_t kType = kSeqKeyColour;
    uint32_t m_colour = 0xFFFFFFFFu; // red in the low byte, then green, blue, alpha
    SeqKeyCurve m_curve;
    CColorTrackKey() : CTrackKeyBase(kType) {}
    ~CColorTrackKey() override;
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
};

class CMessageEventKey : public CTrackKeyBase
{
public:
    static constexpr int32_t kType = kSeqKeyMessage;
    int32_t m_eventCount = 0;
    char** m_events = nullptr; // m_eventCount engine-heap texts (an entry may be null), owned
    CMessageEventKey() : CTrackKeyBase(kType) {}
    ~CMessageEventKey() override;
    // Replaces the messages with copies of `count` texts.
    void SetEvents(const char* const* texts, int32_t count);
};

// Its data member "event" holds the bound method, or the real -1.
class CMomentEventKey : public CTrackKeyBase
{
public:
    static constexpr int32_t kType = kSeqKeyMoment;
    char* m_scriptName = nullptr; // from loading until the sequences are prepared
    CMomentEventKey();
    ~CMomentEventKey() override;
};

// A new key of class `type` with its defaults, or null for a number without a class.
CTrackKeyBase* Seq_NewKey(int32_t type);

// ---------------------------------------------------------------------------------------------
// Keyframes (kind 14, class "SequenceKeyframe")

// Channel number -> key; one bucket at first. Keys are collected objects the map refers to.
using SeqChannelMap = CHashMap<int, CTrackKeyBase*, 0>;

class CKeyframeBase : public CSequenceBaseClass
{
public:
    float m_frame = 0;
    float m_length = 0;
    bool m_stretch = false;
    bool m_disabled = false;
    const int32_t m_keyType;
    SeqChannelMap* m_channels; // owned

    explicit CKeyframeBase(int32_t keyType);
    // Frees the map; the keys are not destroyed with it.
    ~CKeyframeBase() override;

    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
    // Adopts the newest change of its keys.
    void UpdateDirtiness() override;

    // The first key in the map's order, or null.
    CTrackKeyBase* FirstKey() const;
    // The key under `channel`, or null.
    CTrackKeyBase* KeyOnChannel(int32_t channel) const;
    // Takes `channels` as its map (its own is destroyed), write barrier to every key.
    void TakeChannels(SeqChannelMap* channels);
};

template <typename K> class Keyframe : public CKeyframeBase
{
public:
    Keyframe() : CKeyframeBase(K::kType) {}
    K* FirstKey() const { return static_cast<K*>(CKeyframeBase::FirstKey()); }
    K* KeyOnChannel(int32_t channel) const { return static_cast<K*>(CKeyframeBase::KeyOnChannel(channel)); }
};

// A real keyframe adopts the changes of the table curves its keys name, not of the keys.
template <> class Keyframe<CRealTrackKey> : public CKeyframeBase
{
public:
    Keyframe() : CKeyframeBase(CRealTrackKey::kType) {}
    void UpdateDirtiness() override;
    CRealTrackKey* FirstKey() const { return static_cast<CRealTrackKey*>(CKeyframeBase::FirstKey()); }
    CRealTrackKey* KeyOnChannel(int32_t channel) const
    {
        return static_cast<CRealTrackKey*>(CKeyframeBase::KeyOnChannel(channel));
    }
};

// A new keyframe of class `type`, or null for a number without a class.
CKeyframeBase* Seq_NewKeyframe(int32_t type);

// Releases a channel map nothing took: without the collector its keys (and their embedded
// curves) are deleted; with it they are left to the collector. The map itself is freed.
void Seq_ReleaseChannels(SeqChannelMap* channels);

// ---------------------------------------------------------------------------------------------
// Keyframe stores (kind 13, class "SequenceKeyframeStore")

class IKeyframeStore : public CSequenceBaseClass
{
public:
    CKeyframeBase** m_keyframes = nullptr; // sorted by frame when built by AddKeyframeCommon
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    const int32_t m_keyType;

    explicit IKeyframeStore(int32_t keyType);
    // Frees the array; without the collector the keyframes go first.
    ~IKeyframeStore() override;

    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
    // Adopts the newest change of its keyframes.
    void UpdateDirtiness() override;

    int32_t getKeyframeCount() const { return m_count; }
    CKeyframeBase* At(int32_t i) const { return m_keyframes[i]; }

    // Adds a keyframe built from the arguments in frame order, taking `channels`; false (nothing
    // changed, the caller keeps the map) when a keyframe already starts at `frame`.
    bool AddKeyframeCommon(float frame, float length, bool stretch, bool disabled, SeqChannelMap* channels);

    // The keyframes the play head met moving from `from` to `to` in `direction` (> 0 forward):
    // first and last index, first being the one met first. `boundaryInclusive` with `boundary`
    // also counts a keyframe starting exactly at the far end. False (outputs untouched) when none.
    bool GetKeyframeIndexRange(float from, float to, int32_t& first, int32_t& last, float direction,
                               bool boundaryInclusive, float boundary) const;
    // Up to two such ranges for one step under loop mode `mode` (0 once, 1 loop, 2 ping-pong) of a
    // sequence of `length` frames; `rate` is the reciprocal of the frames advanced per step.
    // Outputs start at -1; false when no range was found or the mode is unknown.
    bool GetKeyframeIndexRanges(int32_t mode, float rate, float length, float from, float to, float direction,
                                int32_t firsts[2], int32_t lasts[2], bool boundaryInclusive) const;

    // The keyframe whose span holds x: [frame, frame + length), or for a stretched keyframe
    // [frame, next frame) ([frame, frame + 2^31) for the last); -1 when none.
    int32_t KeyframeContaining(float x) const;
    // The keyframe holding x and the one after it (-1 when it is the last); both untouched when
    // none holds x.
    void GetKeyFramesAround(float x, int32_t& current, int32_t& next) const;

protected:
    virtual CKeyframeBase* NewKeyframe() const = 0;
};

template <typename K> class CKeyFrameStore : public IKeyframeStore
{
public:
    CKeyFrameStore() : IKeyframeStore(K::kType) {}
    Keyframe<K>* KeyframeAt(int32_t i) const { return static_cast<Keyframe<K>*>(m_keyframes[i]); }

protected:
    CKeyframeBase* NewKeyframe() const override { return new Keyframe<K>(); }
};

// A new empty store of class `type`, or null for a number without a class.
IKeyframeStore* Seq_NewKeyframeStore(int32_t type);
