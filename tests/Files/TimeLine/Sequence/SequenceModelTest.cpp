// The sequence model as objects: change tracking, tracks (ids, links, tags, sub-tracks), keys
// and keyframes, evaluation nodes and sequence-stack snapshots, under both collector settings.
#include <gtest/gtest.h>

#include "Files/TimeLine/Sequence_EvalNode.h"
#include "SequenceWorld.h"

namespace
{
// Builds sequence objects by hand and reads their fields straight after each step, so the object
// model is checked without the script layer. Tests start from the live value of the shared
// counters (change index, track id) and compare against that, because both keep counting across
// objects. What a test makes it frees through Drop, which acts only when the collector is off.
// SequenceMarking at the end takes the opposite view: it runs a collection and asks which objects
// are still registered.
class SequenceModel : public SequenceWorld
{
protected:
    // The newest counter value an object has taken: what a cache built now remembers.
    static int64_t Taken() { return GetCurrSeqObjChangeIndex() - 1; }

    // A store of real keyframes at the given frames, one key each on channel 0.
    static CKeyFrameStore<CRealTrackKey>* RealStore(std::initializer_list<float> frames)
    {
        auto* store = new CKeyFrameStore<CRealTrackKey>();
        for (float frame : frames)
        {
            auto* channels = new SeqChannelMap();
            channels->Insert(0, new CRealTrackKey());
            EXPECT_TRUE(store->AddKeyframeCommon(frame, 1, false, false, channels));
        }
        return store;
    }

    // A keyframe of class K with one key on channel 0, in its own store (which the caller frees).
    template <typename K> static IKeyframeStore* OneKey(K*& key)
    {
        // The key is handed out by reference so a test can signal it later, but it sits in the
        // channel map that goes into the store. Callers therefore drop the store alone and must
        // not delete the key as well.
        auto* store = new CKeyFrameStore<K>();
        auto* channels = new SeqChannelMap();
        key = new K();
        channels->Insert(0, key);
        EXPECT_TRUE(store->AddKeyframeCommon(0, 1, false, false, channels));
        return store;
    }

    // Frees a store made by the test: with the collector it is left to it.
    static void Drop(CSequenceBaseClass* object)
    {
        // The test on the flag lets each test end with the same calls under both settings.
        // Anything already reachable from a dropped owner must not be passed here too, or it would
        // be deleted twice when the collector is off.
        if (!g_fGarbageCollection) delete object;
    }
};

TEST_P(SequenceModel, ChangesReachAncestorsOnceTheyAreAsked)
{
    // Read before anything is built, so every object made below takes a newer index. If this is 9,
    // the key holds at least 10: dirty for 9, yet clean when asked with its own index, because
    // equal does not count as newer.
    const int64_t before = Taken();
    CGraphicTrackKey* key = nullptr;
    IKeyframeStore* store = OneKey(key);
    CKeyframeBase* keyframe = store->At(0);
    EXPECT_TRUE(key->IsDirty(before)) << "new objects are dirty for older indexes";
    EXPECT_FALSE(key->IsDirty(key->m_changeIndex));

    // A second baseline is needed because building the store, keyframe and key used up counter
    // values itself. Against the first one everything here would look dirty from the start.
    const int64_t asked = Taken();
    EXPECT_FALSE(store->IsDirty(asked)) << "nothing changed since";
    EXPECT_FALSE(keyframe->IsDirty(asked));
    // Only the key is signalled. The keyframe and the store learn of it through the IsDirty calls
    // that follow, which is why their indexes are compared after those calls and not before.
    key->SignalChange();
    EXPECT_TRUE(store->IsDirty(asked)) << "asked just before the change, still sees it";
    EXPECT_TRUE(keyframe->IsDirty(asked));
    EXPECT_EQ(keyframe->m_changeIndex, key->m_changeIndex);
    EXPECT_EQ(store->m_changeIndex, key->m_changeIndex);
    Drop(store);
}

TEST_P(SequenceModel, CounterRunsPastThirtyTwoBits)
{
    // The counter starts at 2147483646, so the objects made next and the signal after them carry
    // it over 2147483647. An index cut to 32 bits would turn negative there, and the store would
    // then look older than the moment it was asked.
    g_CurrSeqObjChangeIndex = INT32_MAX - 1;
    CGraphicTrackKey* key = nullptr;
    IKeyframeStore* store = OneKey(key);
    const int64_t asked = Taken();
    EXPECT_FALSE(store->IsDirty(asked));
    key->SignalChange();
    EXPECT_GT(key->m_changeIndex, int64_t(INT32_MAX));
    EXPECT_TRUE(store->IsDirty(asked));
    Drop(store);
}

TEST_P(SequenceModel, RealKeyframesFollowTheirCurvesNotTheirKeys)
{
    // The curve is made before the baseline is read, so its creation does not count as a change.
    // It comes from the manager, not from the key, which is why dropping the store is the only
    // cleanup at the end.
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    CRealTrackKey* key = nullptr;
    IKeyframeStore* store = OneKey(key);
    key->m_curve.index = curve->m_id;
    CKeyframeBase* keyframe = store->At(0);
    const int64_t asked = Taken();
    EXPECT_FALSE(keyframe->IsDirty(asked));
    // The key takes a new index here and the keyframe still answers clean. Only the signal on the
    // curve two lines down makes it dirty, and it then holds the curve's index, not the key's.
    key->SignalChange();
    EXPECT_FALSE(keyframe->IsDirty(asked)) << "a real keyframe does not ask its key";
    curve->SignalChange();
    EXPECT_TRUE(keyframe->IsDirty(asked));
    EXPECT_EQ(keyframe->m_changeIndex, curve->m_changeIndex);
    Drop(store);
}

TEST_P(SequenceModel, NewKeyframesAndKeysHoldTheirDefaults)
{
    CKeyframeBase* keyframe = Seq_NewKeyframe(kSeqKeyColour);
    EXPECT_EQ(keyframe->m_frame, 0.0f);
    EXPECT_EQ(keyframe->m_length, 0.0f);
    EXPECT_FALSE(keyframe->m_stretch);
    EXPECT_FALSE(keyframe->m_disabled);
    EXPECT_EQ(keyframe->m_channels->m_numUsed, 0);
    EXPECT_STREQ(keyframe->m_class, "SequenceKeyframe");
    EXPECT_EQ(keyframe->m_objectType, OBJECT_KIND_KEYFRAME);

    // The accepted numbers have a gap: 1 to 7 and 13 to 16. Each must give a key that belongs to
    // no channel yet, shown by -1.
    const struct
    {
        int32_t type;
        int32_t kind;
    } kinds[] = {{1, OBJECT_KIND_TRACK_KEY},  {2, OBJECT_KIND_TRACK_KEY},  {3, OBJECT_KIND_TRACK_KEY},
                 {4, OBJECT_KIND_TRACK_KEY},  {5, OBJECT_KIND_TRACK_KEY},  {6, OBJECT_KIND_TRACK_KEY},
                 {7, OBJECT_KIND_TRACK_KEY},  {13, OBJECT_KIND_TRACK_KEY}, {14, OBJECT_KIND_TRACK_KEY},
                 {15, OBJECT_KIND_TRACK_KEY}, {16, OBJECT_KIND_TRACK_KEY}};
    for (const auto& k : kinds)
    {
        CTrackKeyBase* key = Seq_NewKey(k.type);
        ASSERT_NE(key, nullptr) << k.type;
        EXPECT_EQ(key->m_objectType, k.kind);
        EXPECT_EQ(key->m_channel, -1);
        EXPECT_STREQ(key->m_class, "SequenceKeyframeData");
        Drop(key);
    }
    // These sit at the edges of the accepted ranges: 0 and 17 just outside, 8 and 12 at the ends
    // of the gap, and a negative. Both factories answer null, so callers have to test the result
    // before using it.
    for (int32_t type : {0, 8, 12, 17, -1})
    {
        EXPECT_EQ(Seq_NewKey(type), nullptr) << type;
        EXPECT_EQ(Seq_NewKeyframe(type), nullptr) << type;
    }
    // The downcasts are unchecked and hold only because each constant makes exactly the class
    // named beside it. Changing what a constant creates means changing the cast here as well.
    auto* colour = static_cast<CColorTrackKey*>(Seq_NewKey(kSeqKeyColour));
    EXPECT_EQ(colour->m_colour, 0xFFFFFFFFu);
    EXPECT_EQ(colour->m_curve.index, -1);
    auto* frames = static_cast<CSpriteFramesTrackKey*>(Seq_NewKey(kSeqKeySpriteFrames));
    EXPECT_EQ(frames->m_imageIndex, 0);
    auto* graphic = static_cast<CGraphicTrackKey*>(Seq_NewKey(kSeqKeyGraphic));
    EXPECT_EQ(graphic->m_spriteIndex, -1);
    auto* moment = static_cast<CMomentEventKey*>(Seq_NewKey(kSeqKeyMoment));
    // This has to be an assertion that stops the test, since the next line dereferences the same
    // lookup.
    ASSERT_NE(moment->FindValue("event"), nullptr);
    EXPECT_EQ(moment->FindValue("event")->val, -1.0);
    for (CSequenceBaseClass* object :
         std::initializer_list<CSequenceBaseClass*>{keyframe, colour, frames, graphic, moment})
        Drop(object);
}

TEST_P(SequenceModel, TracksTakeIdsInOrderAndNeverGiveThemBack)
{
    // Read from the global so the test holds whatever ran before it. If it is 40, a gets 40, b 41
    // and c 42, and the counter ends at 43 although two refused requests came in between.
    const int32_t first = g_CurrTrackID;
    CSequenceBaseTrack* a = Seq_NewTrack(kSeqTrackGroup);
    CSequenceBaseTrack* b = Seq_NewTrack(kSeqTrackReal);
    EXPECT_EQ(a->m_trackId, first);
    EXPECT_EQ(b->m_trackId, first + 1);
    EXPECT_EQ(TrackRegistry_Find(first + 1), b);
    if (Collecting()) b->PreFree(); // what the collector runs first
    delete b;
    // Leaving the registry is part of the track's teardown, so an id held elsewhere finds null and
    // not a dead pointer. Because ids are not reused, it cannot find some newer track either.
    EXPECT_EQ(TrackRegistry_Find(first + 1), nullptr);
    CSequenceBaseTrack* c = Seq_NewTrack(kSeqTrackGroup);
    EXPECT_EQ(c->m_trackId, first + 2) << "the destroyed track's id is not given again";
    EXPECT_EQ(Seq_NewTrack(12), nullptr);
    EXPECT_EQ(Seq_NewTrack(0), nullptr);
    EXPECT_EQ(g_CurrTrackID, first + 3) << "a type without a class takes no id";

    // Types 8 to 11 are real tracks without a keyframe store, so code that walks tracks must allow
    // for a null store. Type 12 is missing because it was refused above.
    const struct
    {
        int32_t type;
        bool store;
    } types[] = {{1, true},  {2, true},  {3, true},   {4, true},   {5, true},  {6, true}, {7, true},
                 {8, false}, {9, false}, {10, false}, {11, false}, {13, true}, {14, true}};
    for (const auto& t : types)
    {
        CSequenceBaseTrack* track = Seq_NewTrack(t.type);
        ASSERT_NE(track, nullptr) << t.type;
        EXPECT_EQ(track->m_type, t.type);
        EXPECT_EQ(track->getKeyframeStore() != nullptr, t.store) << t.type;
        EXPECT_STREQ(track->m_class, "SequenceTrack");
        Drop(track);
    }
    Drop(a);
    Drop(c);
}

TEST_P(SequenceModel, SubTracksListNewestFirst)
{
    CSequenceBaseTrack* parent = Seq_NewTrack(kSeqTrackGroup);
    CSequenceBaseTrack* subs[3];
    for (CSequenceBaseTrack*& sub : subs)
    {
        sub = Seq_NewTrack(kSeqTrackReal);
        // AddTrack puts the new track at the head of the list. Adding 0, 1, 2 gives 2, 1, 0, with
        // m_lastSub staying on the first one added and m_prev leading back toward the head.
        parent->AddTrack(sub);
    }
    EXPECT_EQ(parent->m_firstSub, subs[2]);
    EXPECT_EQ(parent->m_lastSub, subs[0]);
    EXPECT_EQ(subs[2]->m_next, subs[1]);
    EXPECT_EQ(subs[1]->m_next, subs[0]);
    EXPECT_EQ(subs[0]->m_next, nullptr);
    EXPECT_EQ(subs[0]->m_prev, subs[1]);
    for (CSequenceBaseTrack* sub : subs)
        EXPECT_EQ(sub->m_parent, parent);
    Drop(parent); // without the collector the sub-tracks go with it
}

TEST_P(SequenceModel, FlagTagsAreOneOfEachKind)
{
    CSequenceBaseTrack* track = Seq_NewTrack(kSeqTrackGroup);
    track->setVisible(true);
    EXPECT_EQ(track->m_tags, nullptr) << "a value that holds makes no map";
    // Visible is the state without a tag, so only hiding needs one. Hiding twice must leave a
    // single tag, or showing the track later would remove one and leave it hidden by the other.
    track->setVisible(false);
    track->setVisible(false);
    EXPECT_FALSE(track->visible());
    EXPECT_EQ(track->m_tags->m_numUsed, 1);
    track->setEnabled(false);
    EXPECT_FALSE(track->enabled());
    EXPECT_EQ(track->m_tags->m_numUsed, 2);
    // Going back to the default removes the tag rather than storing a second value: the count
    // falls from 2 to 1, and the one that disables the track stays untouched.
    track->setVisible(true);
    EXPECT_TRUE(track->visible());
    EXPECT_FALSE(track->enabled());
    EXPECT_EQ(track->m_tags->m_numUsed, 1);
    Drop(track);
}

TEST_P(SequenceModel, LinksResolveWhenTheirTargetExists)
{
    CSequenceBaseTrack* linked = Seq_NewTrack(kSeqTrackGraphic);
    // Reading the counter does not take the id, so this is the number the next track will get. No
    // other track may be made before source, and the assertion on its id guards that.
    const int32_t target = g_CurrTrackID; // not made yet
    linked->SetTag(new TagLink(target));
    // A failed lookup must not be remembered as final. The same call is made again once the target
    // exists and has to find it then.
    EXPECT_EQ(linked->getLinkedTrack(), nullptr);
    EXPECT_EQ(linked->getKeyframes(), linked->getKeyframeStore()) << "unresolved: its own store";

    CSequenceBaseTrack* source = Seq_NewTrack(kSeqTrackGraphic);
    ASSERT_EQ(source->m_trackId, target);
    EXPECT_EQ(linked->getLinkedTrack(), source) << "looked up again on the next call";
    EXPECT_EQ(linked->getKeyframes(), source->getKeyframeStore());

    // A second link tag replaces the first.
    linked->SetTag(new TagLink(-5));
    // The earlier target was already resolved, so this shows that replacing the tag also drops the
    // resolved track. Ids are handed out counting up, and none of the tracks here holds -5.
    EXPECT_EQ(linked->getLinkedTrack(), nullptr);
    EXPECT_EQ(linked->m_tags->m_numUsed, 1);
    Drop(linked);
    Drop(source);
}

TEST_P(SequenceModel, LinkChainsStopBeforeComingBack)
{
    // a -> b -> c -> b: a and b use c's keys and c uses b's; a track linked to itself uses its own.
    CSequenceBaseTrack* a = Seq_NewTrack(kSeqTrackReal);
    CSequenceBaseTrack* b = Seq_NewTrack(kSeqTrackReal);
    CSequenceBaseTrack* c = Seq_NewTrack(kSeqTrackReal);
    CSequenceBaseTrack* self = Seq_NewTrack(kSeqTrackReal);
    a->SetTag(new TagLink(b->m_trackId));
    b->SetTag(new TagLink(c->m_trackId));
    c->SetTag(new TagLink(b->m_trackId));
    self->SetTag(new TagLink(self->m_trackId));
    // From a the walk goes to b, then c; the next step would be b again, so it ends at c. From c
    // it reaches b and would return to c, so it ends at b. Without the stop these calls would not
    // return.
    EXPECT_EQ(a->getKeyframes(), c->getKeyframeStore());
    EXPECT_EQ(b->getKeyframes(), c->getKeyframeStore());
    EXPECT_EQ(c->getKeyframes(), b->getKeyframeStore());
    EXPECT_EQ(self->getKeyframes(), self->getKeyframeStore());

    // A link to a track of another kind is not followed: keys of one class never meet another's.
    CSequenceBaseTrack* graphic = Seq_NewTrack(kSeqTrackGraphic);
    CSequenceBaseTrack* other = Seq_NewTrack(kSeqTrackReal);
    other->SetTag(new TagLink(graphic->m_trackId));
    // The two calls differ on purpose: getLinkedTrack gives whatever track the id names, while
    // getKeyframes also compares the kinds and falls back to the track's own store.
    EXPECT_EQ(other->getLinkedTrack(), graphic);
    EXPECT_EQ(other->getKeyframes(), other->getKeyframeStore());
    for (CSequenceBaseTrack* track : {a, b, c, self, graphic, other})
        Drop(track);
}

TEST_P(SequenceModel, LinksForgetTargetsThatLeave)
{
    CSequenceBaseTrack* source = Seq_NewTrack(kSeqTrackReal);
    CSequenceBaseTrack* linked = Seq_NewTrack(kSeqTrackReal);
    linked->SetTag(new TagLink(source->m_trackId));
    // The link has to be resolved once before the target leaves. Otherwise the null result below
    // would only show a first lookup that failed, not that a remembered target was forgotten.
    ASSERT_EQ(linked->getLinkedTrack(), source);
    if (Collecting())
        source->PreFree(); // what the collector runs before it frees an unreachable track
    else
        delete source;
    // With the collector the source still occupies its memory here, since only PreFree ran. The
    // link must be empty all the same, so the answer depends on the registry and not on whether
    // the object still exists.
    EXPECT_EQ(linked->getLinkedTrack(), nullptr) << "a target that left the registry is never used";
    EXPECT_EQ(linked->getKeyframes(), linked->getKeyframeStore());
    Drop(linked);
}

TEST_P(SequenceModel, NewEvalNodesHoldTheirDefaults)
{
    auto* node = new TrackEvalNode();
    // A reference into the node, so the node has to be dropped after the last check. The values
    // are mostly neutral ones: position and added colour 0, scale, gain, pitch and multiplied
    // colour 1, which leave an input unchanged.
    const TrackEval& e = node->m_eval;
    EXPECT_EQ(e.posx, 0.0f);
    EXPECT_EQ(e.posy, 0.0f);
    EXPECT_EQ(e.rotation, 0.0f);
    EXPECT_EQ(e.scalex, 1.0f);
    EXPECT_EQ(e.scaley, 1.0f);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(e.colorMultiply[c], 1.0f);
        EXPECT_EQ(e.colorAdd[c], 0.0f);
    }
    EXPECT_EQ(e.gain, 1.0f);
    EXPECT_EQ(e.pitch, 1.0f);
    EXPECT_EQ(e.falloff, 0.0f);
    EXPECT_EQ(e.imageIndex, 0.0f);
    EXPECT_EQ(e.imageSpeed, 1.0f);
    EXPECT_EQ(e.lastHead, -1.0f);
    EXPECT_EQ(e.flags, 0);
    EXPECT_EQ(e.changed, 0u);
    EXPECT_EQ(node->m_track, nullptr);
    EXPECT_EQ(node->m_parent, nullptr);
    EXPECT_EQ(node->m_firstChild, nullptr);
    EXPECT_EQ(node->m_next, nullptr);
    EXPECT_STREQ(node->m_class, "SequenceEvalNode");
    EXPECT_EQ(node->m_objectType, OBJECT_KIND_TRACK_EVAL_NODE);
    Drop(node);
}

TEST_P(SequenceModel, SnapshotsAreEqualOnlyInTheSameOrder)
{
    QXObjectBase* objects[3] = {Seq_NewKey(kSeqKeyAudio), Seq_NewKey(kSeqKeyAudio), Seq_NewKey(kSeqKeyAudio)};
    QXObjectBase* copy[3] = {objects[0], objects[1], objects[2]};
    QXObjectBase* swapped[3] = {objects[1], objects[0], objects[2]};
    // A snapshot is a count and a pointer to entries. The second one uses a different array with
    // the same contents, so equality has to come from the entries and not from the array's
    // address.
    const CSeqStackSnapshot a{3, objects}, b{3, copy}, c{3, swapped}, shorter{2, objects}, none{0, nullptr};
    EXPECT_TRUE(CHashMapCompareKeys(a, b));
    EXPECT_EQ(CHashMapCalculateHash(a), CHashMapCalculateHash(b));
    EXPECT_FALSE(CHashMapCompareKeys(a, c));
    EXPECT_FALSE(CHashMapCompareKeys(a, shorter));
    // With a count of 0 the pointer does not matter: null and a real array compare equal, so no
    // entry may be read in that case.
    EXPECT_TRUE(CHashMapCompareKeys(none, CSeqStackSnapshot{0, copy}));
    EXPECT_EQ(CHashMapCalculateHash(none), 0u);

    // The hash: entry i's low address bits rotated by (i + 7) mod 32 as the runtime writes it.
    uint32_t expected = 0;
    // Entry 0 has k = 7 and combines v >> 7 with v << 24; entry 1 uses 8 and 23, entry 2 uses 9
    // and 22. XOR alone would ignore order, so the shift that depends on the position is what
    // separates swapped entries. The constant 31 is part of the value being matched.
    for (int i = 0; i < 3; ++i)
    {
        const uint32_t v = uint32_t(reinterpret_cast<uintptr_t>(objects[i]));
        const uint32_t k = uint32_t(i + 7);
        expected ^= (v >> k) | (v << (31 - k));
    }
    EXPECT_EQ(CHashMapCalculateHash(a), expected);

    // Looking up b must find what was stored under a, and c must keep its own value beside it: the
    // map works on contents and order. A shorter prefix of the same entries is a different key.
    CHashMap<CSeqStackSnapshot, int, 3> map;
    map.Insert(a, 1);
    map.Insert(c, 2);
    EXPECT_EQ(*map.Find(b), 1);
    EXPECT_EQ(*map.Find(c), 2);
    EXPECT_EQ(map.Find(shorter), nullptr);
    // The three arrays share the same three keys, so the cleanup walks one of them only.
    for (QXObjectBase* object : objects)
        Drop(static_cast<CSequenceBaseClass*>(object));
}

TEST_P(SequenceModel, StackScopesStayBalanced)
{
    const int32_t depth = g_SeqStack.m_count;
    auto* key = Seq_NewKey(kSeqKeyBool);
    // The exception leaves the block while both scopes are alive, so the stack can only come back
    // to its old depth if their destructors pop it. The same key pushed twice counts as two
    // entries.
    EXPECT_THROW(
        {
            SeqStackScope outer(key);
            SeqStackScope inner(key);
            EXPECT_EQ(g_SeqStack.m_count, depth + 2);
            RValue thrown;
            SetReal(&thrown, 1);
            throw QXKSCException(thrown);
        },
        QXKSCException);
    EXPECT_EQ(g_SeqStack.m_count, depth);
    Drop(key);
}

// What the collector keeps alive: the objects each class names.
class SequenceMarking : public SequenceWorld
{
};

TEST_P(SequenceMarking, ClassesKeepWhatTheyName)
{
    // Roots: one sequence holds a track with a store of real keys, one embedded curve, a key that
    // names a curve by id, a sequence key naming a live sequence, and an evaluation node.
    CSequence* holder = g_SequenceManager.GetNewSequence();
    // Nothing built below points to this sequence, as the sequence key is given an id outside the
    // table. Its survival rests on the manager that made it.
    CSequence* named = g_SequenceManager.GetNewSequence();
    CAnimCurve* tableCurve = g_AnimCurveManager.GetNewCurve();
    auto* track = static_cast<CSequenceRealTrack*>(Seq_NewTrack(kSeqTrackReal));
    holder->AddTrack(track);
    auto* channels = new SeqChannelMap();
    auto* embeddedKey = new CRealTrackKey();
    auto* embedded = new CAnimCurve();
    // This curve is made with new and not by the manager, so the key's pointer is the only way to
    // reach it.
    embeddedKey->m_curve = {1, -1, embedded};
    channels->Insert(0, embeddedKey);
    auto* byId = new CRealTrackKey();
    byId->m_channel = 1;
    byId->m_curve.index = tableCurve->m_id;
    channels->Insert(1, byId);
    ASSERT_TRUE(track->m_store->AddKeyframeCommon(0, 1, false, false, channels));

    auto* sequenceTrack = Seq_NewTrack(kSeqTrackSequence);
    holder->AddTrack(sequenceTrack);
    auto* sequenceKeys = new SeqChannelMap();
    auto* sequenceKey = new CSequenceTrackKey();
    sequenceKey->m_sequenceId = 9999; // outside the table: names nothing, no fault
    sequenceKeys->Insert(0, sequenceKey);
    ASSERT_TRUE(sequenceTrack->getKeyframeStore()->AddKeyframeCommon(0, 1, false, false, sequenceKeys));

    // Unrooted: a node of a sequence track holding a third sequence, a node of a graphic track
    // whose index words hold another (not a reference for that kind).
    auto* kept = new CSequence();
    auto* notKept = new CSequence();
    auto* node = new TrackEvalNode();
    // The track has to be set, because its kind decides whether the evaluation's sequence member
    // counts as a reference.
    node->m_track = sequenceTrack;
    node->m_eval.sequence = kept;
    auto* graphicNode = new TrackEvalNode();
    graphicNode->m_track = Seq_NewTrack(kSeqTrackGraphic);
    graphicNode->m_eval.sequence = notKept;
    // This call is what makes the node reachable, and through it the sequence in kept. The graphic
    // node is attached to nothing.
    holder->Add("node", node, 0);

    // Everything must be attached before this call. The local pointers do not count as references:
    // graphicNode is still in hand here and is collected all the same.
    Collect();
    for (QXObjectBase* object :
         std::initializer_list<QXObjectBase*>{holder, named, tableCurve, track, track->m_store, embeddedKey,
                                              embedded, byId, sequenceKey, node, kept})
        EXPECT_TRUE(Registered(object)) << object->m_class;
    // These two pointers are stale after the collection and must not be dereferenced, only looked
    // up.
    EXPECT_FALSE(Registered(graphicNode));
    EXPECT_FALSE(Registered(notKept));

    // The curve named by id is the table's; dropped from the table and unnamed, it goes.
    g_AnimCurveManager.FreeCurve(tableCurve);
    // The key's index is cleared as well, so neither the table nor the key names the curve when
    // the second collection runs. The embedded curve is checked next to it to show that its own
    // path still holds.
    byId->m_curve.index = -1;
    Collect();
    EXPECT_FALSE(Registered(tableCurve));
    EXPECT_TRUE(Registered(embedded));
}

TEST_P(SequenceMarking, LinkedTracksKeepTheirOwnStores)
{
    CSequence* holder = g_SequenceManager.GetNewSequence();
    CSequenceBaseTrack* source = Seq_NewTrack(kSeqTrackReal);
    CSequenceBaseTrack* linked = Seq_NewTrack(kSeqTrackReal);
    linked->SetTag(new TagLink(source->m_trackId));
    // Only the linked track is attached, so the source can be reached through nothing but the id
    // in the tag.
    holder->AddTrack(linked);
    // Taken with getKeyframeStore, because getKeyframes would follow the link and return the
    // source's store. While the link resolves, this one is not in use, yet it has to survive.
    IKeyframeStore* own = linked->getKeyframeStore();
    Collect();
    EXPECT_TRUE(Registered(source)) << "the link's target";
    EXPECT_TRUE(Registered(own)) << "kept for when the link no longer resolves";
}

INSTANTIATE_TEST_SUITE_P(Collector, SequenceModel, ::testing::Bool(), CollectorName);
// Only the collecting setting makes sense here, since these tests run a collection and check what
// is left.
INSTANTIATE_TEST_SUITE_P(Collector, SequenceMarking, ::testing::Values(true), CollectorName);
} // namespace
