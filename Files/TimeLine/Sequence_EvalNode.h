#pragma once
// Evaluation nodes and sequence-stack snapshots.
//
// Playing a sequence instance evaluates its tracks each step into a tree of evaluation nodes,
// one per evaluated track: the track's transform, colours, audio parameters, image state and the
// ids of what it drives. A snapshot names one path from a sequence down through nested sequences
// to an instance or audio key (the objects on the player's sequence stack when the key is
// reached), and keys the records of what the key drives. Main thread only.
#include <cstdint>

#include "Files/TimeLine/Sequence_Base.h"
#include "Platform/HashMap.h"
#include "Platform/Matrix.h"

class CSequence;
class CSequenceBaseTrack;

// Evaluation flags.
constexpr uint8_t kEvalOriginXFixed = 1; // set by scripts: origins of sprites and nested sequences not added
constexpr uint8_t kEvalOriginYFixed = 2;
constexpr uint8_t kEvalImageSpeedSet = 4;
constexpr uint8_t kEvalImageIndexSet = 8;
constexpr uint8_t kEvalWidthSet = 0x10;
constexpr uint8_t kEvalHeightSet = 0x20;

// What evaluating one track gives. Bits of `changed` and `applyOnceMask` are indexed by builtin
// parameter number (eBuiltinTrack).
struct TrackEval
{
    qxMatrix matrix; // not set until the first evaluation
    float lastHead = -1;
    uint8_t flags = 0;
    uint32_t applyOnceMask = 0;
    uint32_t changed = 0;
    float posx = 0, posy = 0, rotation = 0;
    float scalex = 1, scaley = 1;
    float colorMultiply[4] = {1, 1, 1, 1}; // red, green, blue, alpha
    float colorAdd[4] = {0, 0, 0, 0};
    float xorigin = 0, yorigin = 0;
    float gain = 1, pitch = 1, falloff = 0;
    float width, height; // read only while their flags are set
    float imageIndex = 0, imageSpeed = 1;
    // What the player drove with the track: the sprite (graphic tracks), emitter (audio) or
    // instance id (instance tracks); the sound (audio); the nested sequence and its id (sequence
    // tracks).
    int32_t driven;
    int32_t soundIndex;
    CSequence* sequence;
    int32_t sequenceId;
};

// One node of a sequence instance's tree (kind 17, class "SequenceEvalNode"). The tree is linked
// through first-child, next-sibling and parent references; nodes are collected objects (without
// the collector, the sequence instance destroys its tree).
class TrackEvalNode : public CSequenceBaseClass
{
public:
    CSequenceBaseTrack* m_track = nullptr;
    TrackEval m_eval;
    TrackEvalNode* m_next = nullptr;
    TrackEvalNode* m_parent = nullptr;
    TrackEvalNode* m_firstChild = nullptr;

    TrackEvalNode();
    // Destroys neither children nor siblings.
    ~TrackEvalNode() override;

    // The track; the nested sequence of a sequence track; the next sibling, parent and first child.
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
};

// A path through nested sequences: the objects on the sequence stack when the path's key was
// reached. A snapshot of the live stack refers to the stack's own array; a map keyed by
// snapshots keeps copies.
struct CSeqStackSnapshot
{
    int32_t count = 0;
    QXObjectBase** entries = nullptr;
};

// Snapshots hash by their objects' addresses and positions; equal when they hold the same objects
// in the same order.
uint32_t CHashMapCalculateHash(const CSeqStackSnapshot& key);
bool CHashMapCompareKeys(const CSeqStackSnapshot& a, const CSeqStackSnapshot& b);

// The player's stack of the path it walks: sequence, track, sub-track ..., keyframe, key, nested
// sequence, track, and so on. It grows by doubling from 1 and never shrinks.
struct CSeqStack
{
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    QXObjectBase** m_entries = nullptr;

    ~CSeqStack();
    void Push(QXObjectBase* object);
    void Pop()
    {
        if (m_count > 0) --m_count;
    }
    // The live stack as a snapshot (valid until the next push).
    CSeqStackSnapshot Snapshot() const { return {m_count, m_entries}; }
};
extern CSeqStack g_SeqStack;

// Pushes on construction and pops on destruction, so every path (exceptions included) leaves the
// stack as it found it.
struct SeqStackScope
{
    explicit SeqStackScope(QXObjectBase* object) { g_SeqStack.Push(object); }
    ~SeqStackScope() { g_SeqStack.Pop(); }
    SeqStackScope(const SeqStackScope&) = delete;
    SeqStackScope& operator=(const SeqStackScope&) = delete;
};
