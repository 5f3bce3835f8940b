// The "ACRV" and "SEQN" chunks and a sprite's sequence: packer round trips through the data-file
// walks, the binding of event and moment scripts, lookups by name, damaged files, link cycles,
// chunk order and loading one file twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Function/Function_Resource.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "SequenceWorld.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Sequences.h"
#include "Tools/Packer/Sprites.h"
#include "support/ChunkOf.h"
#include "support/GameDataWalk.h"
#include "support/RowCall.h"

namespace
{
// Builds a curve with a single channel called "x". A null name leaves the packer's default in
// place, which is how the embedded curves and track resources below are made; the chunk's own
// curves pass a name.
PackCurve Curve(const char* name, std::vector<PackCurvePoint> points, int32_t type = 0)
{
    PackCurve curve;
    if (name) curve.name = name;
    PackCurveChannel channel;
    channel.name = "x";
    channel.type = type;
    channel.points = std::move(points);
    curve.channels.push_back(channel);
    return curve;
}

// Sets only the channel; the other fields keep their defaults, and the caller then fills the field
// that belongs to the model of its track.
PackKey Key(int32_t channel)
{
    PackKey key;
    key.channel = channel;
    return key;
}

// The length defaults to 1. Message and moment frames below pass 5 and 4, so that the 0 they come
// back with can be told from the value in the record.
PackKeyframe Frame(float frame, std::vector<PackKey> keys, float length = 1)
{
    PackKeyframe keyframe;
    keyframe.frame = frame;
    keyframe.length = length;
    keyframe.keys = std::move(keys);
    return keyframe;
}

// The model is the text written to the record, so an unknown one such as "ParticleTrack" can be
// packed as easily as a real one.
PackTrack Track(const char* model, const char* name, std::vector<PackKeyframe> keyframes = {})
{
    PackTrack track;
    track.model = model;
    if (name) track.name = name;
    track.keyframes = std::move(keyframes);
    return track;
}

// One sequence with a track of every model and every other record kind; its tracks get the load's
// ids 0 to 14 in this order: graphic (0) with its position (1) and blend (2) sub-tracks, instance
// (3), sequence (4), sprite frames (5), audio (6), bool (7), string (8), group (9), clip mask (10)
// with mask (11) and subject (12), a real track linked to the position track (13), and an
// unknown model (no id) whose sub-track is walked without being made.
PackSequence Everything()
{
    PackSequence s;
    s.name = "everything";
    s.loopmode = 1;
    s.playbackSpeed = 15;
    s.playbackSpeedType = 1;
    s.length = 60;
    s.xorigin = 3;
    s.yorigin = -4;
    s.volume = 0.5f;

    // The middle message is absent rather than empty; it must keep its slot, so the key loads with
    // three entries of which the second is null.
    PackKey messages = Key(0);
    messages.messages = {std::string("a"), std::nullopt, std::string("b")};
    // This key and the next share channel 1 in one keyframe. Their order in the list below
    // matters, because the later one, "second", is expected to win.
    PackKey replaced = Key(1);
    replaced.messages = {std::string("first")};
    PackKey replacing = Key(1);
    replacing.messages = {std::string("second")};
    s.messages = {Frame(5, {messages, replaced, replacing}, 5)};

    PackTrack graphic = Track("GraphicTrack", "sprite");
    PackKey sprite = Key(0);
    sprite.index = 2;
    graphic.keyframes = {Frame(0, {sprite}, 10)};
    // Tag kind 1 is what makes visible() false after the load; kind 2 on the group track does the
    // same for enabled(), and kind 0 is a link to another track.
    graphic.tags = {{1, 0}};
    PackTrack position = Track("RealTrack", "position");
    position.builtin = 14;
    position.interpolation = 1;
    PackKey byId = Key(0);
    byId.value = 1.5f;
    // An index into the curve table: 0 is "ease" and 1 is "wave". It refers to the chunk's curves
    // in the order they are packed, whichever chunk comes first in the file.
    byId.curve = 1;
    PackKey embedded = Key(1);
    embedded.value = 2;
    // The second point has the value 3, which the round trip test reads back to show that this key
    // got its own curve and not one from the table.
    embedded.embedded = Curve(nullptr, {{0, 0}, {1, 3}});
    position.keyframes = {Frame(0, {byId, embedded}, 10), Frame(0, {Key(0)})}; // the second refused
    PackTrack blend = Track("ColourTrack", "image_blend");
    blend.builtin = 20;
    PackKey colour = Key(0);
    colour.colour = 0x80FF0010u;
    blend.keyframes = {Frame(2, {colour})};
    // Sub-tracks come back reversed like the top-level ones: position, packed first, ends up as
    // m_lastSub, and blend as m_firstSub.
    graphic.tracks = {position, blend};

    PackTrack instance = Track("InstanceTrack", "driven");
    PackKey object = Key(0);
    object.index = 3;
    instance.keyframes = {Frame(0, {object})};
    PackTrack nested = Track("SequenceTrack", "nest");
    PackKey sequence = Key(0);
    // Kept as a bare number by the load. Several tests pack this sequence alone, so id 1 does not
    // exist there and the file must still load.
    sequence.index = 1;
    nested.keyframes = {Frame(0, {sequence})};
    PackTrack frames = Track("SpriteFramesTrack", "frames");
    PackKey image = Key(0);
    image.imageIndex = 4;
    frames.keyframes = {Frame(0, {image})};
    PackTrack audio = Track("AudioTrack", "sound");
    PackKey sound = Key(0);
    sound.sound = 1;
    sound.emitter = 2;
    sound.playbackMode = 1;
    audio.keyframes = {Frame(0, {sound})};
    PackTrack flag = Track("BoolTrack", "flag");
    PackKey off = Key(0), on = Key(1);
    off.flagWord = 0x100; // only the low byte counts
    on.flagWord = 0x101;
    flag.keyframes = {Frame(0, {off, on})};
    PackTrack text = Track("StringTrack", "text");
    PackKey hello = Key(0), none = Key(1);
    hello.text = "hello";
    text.keyframes = {Frame(0, {hello, none})};
    PackTrack group = Track("GroupTrack", "group");
    group.traits = 7;
    group.applyOnce = true;
    group.tags = {{2, 0}, {9, 0}, {0, 1}, {0, 5}}; // disabled, an unknown kind, two links: the second wins
    // Of these three resources only the first becomes a curve; one of a foreign type and one with
    // no type at all are passed over without failing the load.
    PackTrackResource owned;
    owned.curve = Curve(nullptr, {{0, 1}});
    PackTrackResource other;
    other.type = "Elsewhere";
    PackTrackResource unnamed;
    unnamed.type = std::nullopt;
    group.resources = {owned, other, unnamed};
    PackTrack clip = Track("ClipMaskTrack", "clip");
    clip.tracks = {Track("ClipMask_Mask", "mask"), Track("ClipMask_Subject", "subject")};
    PackTrack linked = Track("RealTrack", "linked");
    // Link targets count from the first track id of the load, not from zero of the running game: 1
    // here becomes base + 1.
    linked.tags = {{0, 1}}; // the position track, read earlier
    PackKey shared = Key(0);
    shared.value = 9;
    // Frame 30 is free in the position track's store, where this keyframe ends up. At frame 0 it
    // would collide with the one already there and be refused.
    linked.keyframes = {Frame(30, {shared})};
    PackTrack unknown = Track("ParticleTrack", "unknown");
    unknown.resources = {owned};
    unknown.tracks = {Track("RealTrack", "inside unknown", {Frame(0, {Key(0)})})};

    // The order is relied on elsewhere: link targets count tracks in this order, the tests pick
    // tracks by position in the reversed list, and one test edits tracks[9], the linked track. Add
    // new tracks with those numbers in mind.
    s.tracks = {graphic, instance, nested, frames, audio, flag, text, group, clip, linked, unknown};
    s.events = {{0, std::string("scr_create")},     {3, std::string("")},
                {5, std::string("no_such_script")}, {9, std::string("scr_create")},
                {-1, std::string("scr_create")},    {4, std::nullopt}};
    // Both keys use channel 0 but sit in different keyframes, 10 and 20, so neither replaces the
    // other.
    PackKey moment = Key(0), unbound = Key(0);
    moment.text = "scr_moment";
    unbound.text = "no_such_script";
    s.moments = {Frame(10, {moment}, 4), Frame(20, {unbound})};
    return s;
}

// The data file: two scripts, two curves, the sequences `sequences` and, when given, a sprite.
std::vector<uint8_t> File(const std::vector<std::optional<PackSequence>>& sequences,
                          std::optional<PackSequence> spriteSequence = std::nullopt,
                          bool sequencesFirst = false)
{
    // The curves are written in every file, even when no sequences are given, so the tests that
    // damage ACRV can pass an empty list. The optional sprite goes ahead of the sequences, which
    // gives its tracks the first ids.
    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_Scripts(file, {PackScript{"scr_create", 1}, PackScript{"scr_moment", 2}});
    Pack_EmptyFunctions(file);
    if (spriteSequence)
    {
        PackSprite sprite;
        sprite.name = "spr_seq";
        sprite.frames = {PackImage{1, 1, {0xFF000000u}}};
        // Differs on purpose from the origin of the sequence the sprite gets, so a test can see
        // which of the two the loaded sprite uses.
        sprite.xOrigin = 100;
        sprite.sequence = spriteSequence;
        Pack_Sprites(file, {sprite});
    }
    const std::vector<PackCurve> curves = {Curve("ease", {{0, 0}, {1, 1}}),
                                           Curve("wave", {{0, 1}, {1, 0}}, 1)};
    if (!sequencesFirst) Pack_AnimCurves(file, curves);
    Pack_Sequences(file, sequences);
    if (sequencesFirst) Pack_AnimCurves(file, curves);
    return file.Build();
}

// Walks n steps along m_next and gives null when the list is shorter: with ten tracks, 9 is the
// last and 10 yields null, which the tests use to prove where the list ends.
CSequenceBaseTrack* Nth(CSequenceBaseTrack* first, int n)
{
    while (first && n-- > 0)
        first = first->m_next;
    return first;
}

class SequenceChunks : public GameDataWalk
{
protected:
    static RValue* Member(QXObjectBase* object, const char* name) { return object->FindValue(name); }
    // The kind is tested before pObj is read, since the pointer only means something for an object
    // value. Null is accepted, and an unbound member, which holds the real -1, fails the kind
    // test.
    static bool IsMethod(const RValue* value)
    {
        return value && KIND_RValue(value) == VALUE_OBJECT && value->pObj &&
               value->pObj->m_objectType == OBJECT_KIND_SCRIPTREF;
    }
};

TEST_F(SequenceChunks, EveryRecordKindRoundTrips)
{
    // Three forms of record: a full one, one with default fields, and one absent, which is written
    // as offset 0. Each takes an id, so the counter must read 3.
    std::vector<uint8_t> bytes = File({Everything(), PackSequence{}, std::nullopt});
    // Taken before the walk, because the ids of loaded tracks go on from this counter; the checks
    // below are all relative to it.
    const int32_t base = g_CurrTrackID;
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    ASSERT_EQ(g_CurrSequenceID, 3);
    // Counts just the chunk's two curves. The group's resource also enters the table, with id 2,
    // yet this counter stays at 2 while m_count reads 3.
    ASSERT_EQ(g_CurrAnimCurveID, 2);
    CSequence* s = g_SequenceManager.GetSequenceFromID(0);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->m_name, "everything");
    EXPECT_TRUE(s->m_fromFile);
    EXPECT_EQ(s->m_id, 0);
    EXPECT_EQ(s->m_loopmode, 1);
    EXPECT_EQ(s->m_playbackSpeed, 15.0f);
    EXPECT_EQ(s->m_playbackSpeedType, 1);
    EXPECT_EQ(s->m_length, 60.0f);
    EXPECT_EQ(s->m_xorigin, 3.0f);
    EXPECT_EQ(s->m_yorigin, -4.0f);
    EXPECT_EQ(s->m_volume, 0.5f);
    EXPECT_NE(g_SequenceManager.GetSequenceFromID(1), nullptr) << "an empty record";
    EXPECT_NE(g_SequenceManager.GetSequenceFromID(2), nullptr) << "offset 0: as made";
    EXPECT_EQ(g_SequenceManager.GetSequenceFromID(2)->m_name, nullptr);

    // Messages: length 0 whatever the record said; a repeated channel keeps the later key.
    ASSERT_EQ(s->m_messageEvents->getKeyframeCount(), 1);
    CKeyframeBase* messages = s->m_messageEvents->At(0);
    EXPECT_EQ(messages->m_frame, 5.0f);
    EXPECT_EQ(messages->m_length, 0.0f);
    // The cast is unchecked here and in the key checks below; it is right only because the list or
    // track the key is read from holds that kind of key.
    auto* abc = static_cast<CMessageEventKey*>(messages->KeyOnChannel(0));
    ASSERT_EQ(abc->m_eventCount, 3);
    EXPECT_STREQ(abc->m_events[0], "a");
    EXPECT_EQ(abc->m_events[1], nullptr);
    EXPECT_STREQ(abc->m_events[2], "b");
    EXPECT_STREQ(static_cast<CMessageEventKey*>(messages->KeyOnChannel(1))->m_events[0], "second");
    // Three keys were packed, but two of them shared channel 1, so two channels are in use.
    EXPECT_EQ(messages->m_channels->m_numUsed, 2);

    // Tracks read back in reverse record order; ids in record order, a track before its subs.
    const char* order[] = {"linked", "clip",   "group", "text",   "flag",
                           "sound",  "frames", "nest",  "driven", "sprite"};
    // With ten tracks in reverse, the one packed at position r is found at 9 - r: the graphic
    // track (0) at 9, the group (7) at 2, the linked track (9) at 0.
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(Nth(s->m_firstTrack, i)->m_name, order[i]) << i;
    EXPECT_EQ(Nth(s->m_firstTrack, 10), nullptr) << "the unknown model yields no track";
    CSequenceBaseTrack* graphic = Nth(s->m_firstTrack, 9);
    EXPECT_EQ(graphic->m_trackId, base);
    EXPECT_EQ(graphic->m_type, kSeqTrackGraphic);
    EXPECT_FALSE(graphic->visible());
    EXPECT_EQ(static_cast<CGraphicTrackKey*>(graphic->getKeyframes()->At(0)->FirstKey())->m_spriteIndex, 2);
    auto* position = static_cast<CSequenceRealTrack*>(graphic->m_lastSub);
    auto* blend = static_cast<CSequenceColorTrack*>(graphic->m_firstSub);
    EXPECT_STREQ(position->m_name, "position");
    EXPECT_EQ(position->m_trackId, base + 1);
    EXPECT_EQ(position->m_parent, graphic);
    EXPECT_EQ(position->m_builtinName, 14);
    EXPECT_EQ(position->m_interpolation, 1);
    EXPECT_EQ(blend->m_trackId, base + 2);
    EXPECT_EQ(static_cast<CColorTrackKey*>(blend->m_store->At(0)->FirstKey())->m_colour, 0x80FF0010u);

    // Real keys: by curve id, or with a curve of their own (outside the curve table). The repeated
    // frame was refused; the linked track's keyframe went into the position track's store.
    ASSERT_EQ(position->m_store->getKeyframeCount(), 2);
    auto* first = static_cast<CRealTrackKey*>(position->m_store->At(0)->KeyOnChannel(0));
    EXPECT_EQ(first->m_value, 1.5f);
    // The embedded flag tells which half of m_curve to read: 0 means index into the curve table, 1
    // means the pointer to the key's own curve.
    EXPECT_EQ(first->m_curve.embedded, 0);
    EXPECT_EQ(first->m_curve.index, 1);
    auto* own = static_cast<CRealTrackKey*>(position->m_store->At(0)->KeyOnChannel(1));
    ASSERT_NE(own->m_curve.curve, nullptr);
    EXPECT_EQ(own->m_curve.embedded, 1);
    EXPECT_FALSE(g_AnimCurveManager.IsLiveCurve(own->m_curve.curve));
    EXPECT_EQ(own->m_curve.curve->m_channels[0]->m_points[1]->m_value, 3.0f);
    CSequenceBaseTrack* linked = Nth(s->m_firstTrack, 0);
    EXPECT_EQ(linked->m_trackId, base + 13);
    EXPECT_EQ(linked->getLinkedTrack(), position);
    // getKeyframeStore() gives the track's own store, while getKeyframes() follows the link, so
    // only the first of them is empty here.
    EXPECT_EQ(linked->getKeyframeStore()->getKeyframeCount(), 0) << "its own store stays empty";
    EXPECT_EQ(position->m_store->At(1)->m_frame, 30.0f);

    // Reads a key of the first keyframe through getKeyframes(). Nothing is checked for null, so it
    // suits only tracks known to have a keyframe with that channel.
    const auto keyOf = [](CSequenceBaseTrack* track, int32_t channel)
    { return track->getKeyframes()->At(0)->KeyOnChannel(channel); };
    EXPECT_EQ(static_cast<CInstanceTrackKey*>(keyOf(Nth(s->m_firstTrack, 8), 0))->m_objectIndex, 3);
    EXPECT_EQ(static_cast<CSequenceTrackKey*>(keyOf(Nth(s->m_firstTrack, 7), 0))->m_sequenceId, 1);
    EXPECT_EQ(static_cast<CSpriteFramesTrackKey*>(keyOf(Nth(s->m_firstTrack, 6), 0))->m_imageIndex, 4);
    auto* audio = static_cast<CAudioTrackKey*>(keyOf(Nth(s->m_firstTrack, 5), 0));
    EXPECT_EQ(audio->m_soundIndex, 1);
    EXPECT_EQ(audio->m_emitterIndex, 2);
    EXPECT_EQ(audio->m_playbackMode, 1);
    // 0x100 has the low byte 0 and reads as false, 0x101 has the low byte 1 and reads as true.
    // Testing the whole word would make both true.
    EXPECT_FALSE(static_cast<CBoolTrackKey*>(keyOf(Nth(s->m_firstTrack, 4), 0))->m_value);
    EXPECT_TRUE(static_cast<CBoolTrackKey*>(keyOf(Nth(s->m_firstTrack, 4), 1))->m_value);
    EXPECT_STREQ(static_cast<CStringTrackKey*>(keyOf(Nth(s->m_firstTrack, 3), 0))->m_value, "hello");
    EXPECT_EQ(static_cast<CStringTrackKey*>(keyOf(Nth(s->m_firstTrack, 3), 1))->m_value, nullptr);

    // The group: traits, apply-once, tags (the later link kept), its one curve resource entered
    // in the curve table after the chunk's curves, unnamed.
    CSequenceBaseTrack* group = Nth(s->m_firstTrack, 2);
    EXPECT_EQ(group->m_traits, 7);
    EXPECT_TRUE(group->m_applyOnce);
    EXPECT_FALSE(group->enabled());
    // Four tags were packed: the unknown kind 9 is dropped and the two links share one entry,
    // which leaves the disabled tag and the link.
    EXPECT_EQ(group->m_tags->m_numUsed, 2);
    EXPECT_EQ(static_cast<TagLink*>(*group->m_tags->FindCheckKey(0))->m_targetId, base + 5);
    ASSERT_EQ(group->m_numCurves, 1);
    CAnimCurve* resource = group->m_curves[0];
    EXPECT_EQ(resource->m_id, 2);
    EXPECT_EQ(resource->m_name, nullptr);
    EXPECT_TRUE(AnimCurve_Exists(2));
    EXPECT_EQ(AnimCurve_Find(""), -1);
    EXPECT_EQ(g_AnimCurveManager.m_count, 3) << "the unknown model's resource made nothing";

    CSequenceBaseTrack* clip = Nth(s->m_firstTrack, 1);
    EXPECT_EQ(clip->m_type, kSeqTrackClipMask);
    // The load leaves this pointer null even though the mask sub-track is present in the list, as
    // the checks after it show.
    EXPECT_EQ(static_cast<CSequenceClipMaskTrack*>(clip)->m_mask, nullptr);
    EXPECT_EQ(clip->m_firstSub->m_type, kSeqTrackClipMaskSubject);
    EXPECT_EQ(clip->m_lastSub->m_type, kSeqTrackClipMaskMask);
    // The known tracks and sub-tracks number fourteen and hold base to base + 13, so the next free
    // id is base + 14.
    EXPECT_EQ(g_CurrTrackID, base + 14) << "the unknown model and its sub-track took no ids";

    // Curves of the chunk: ids 0 and 1, named, from the file.
    CAnimCurve* wave = g_AnimCurveManager.GetCurveFromID(1);
    ASSERT_NE(wave, nullptr);
    EXPECT_STREQ(wave->m_name, "wave");
    EXPECT_TRUE(wave->m_fromFile);
    EXPECT_EQ(wave->m_channels[0]->m_type, 1);
    EXPECT_STREQ(wave->m_channels[0]->m_name, "x");

    // Event pairs: empty names are not counted; names that are no function are counted, not kept;
    // numbers without an event member are not kept.
    EXPECT_EQ(s->m_eventScriptCount, 4);
    EXPECT_EQ(s->m_eventFunctions->m_numUsed, 1);
    ASSERT_NE(s->m_eventFunctions->Find(0), nullptr);
    // Event names are already turned into a function number by the load, unlike moments, which
    // still hold their script name at this point.
    EXPECT_EQ(*s->m_eventFunctions->Find(0), 100000);

    // Moments: length 0, the script name kept until preparation.
    ASSERT_EQ(s->m_momentEvents->getKeyframeCount(), 2);
    EXPECT_EQ(s->m_momentEvents->At(0)->m_length, 0.0f);
    EXPECT_STREQ(s->m_momentEvents->KeyframeAt(0)->FirstKey()->m_scriptName, "scr_moment");
}

TEST_F(SequenceChunks, PreparationBindsEventAndMomentMethods)
{
    std::vector<uint8_t> bytes = File({Everything()});
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    CSequence* s = g_SequenceManager.GetSequenceFromID(0);
    // Before preparation the event members hold -1, including event_create, whose function number
    // the load has already recorded.
    for (const char* member : {"event_create", "event_step", "event_broadcast_message"})
        EXPECT_EQ(Member(s, member)->val, -1.0) << member;
    ASSERT_TRUE(Script_Prepare()); // as the game's preparation runs it first
    ASSERT_TRUE(Sequence_Prepare());
    EXPECT_TRUE(IsMethod(Member(s, "event_create")));
    // The pairs for other events have no usable function, so this member must still be the real -1
    // and not an empty method.
    EXPECT_EQ(KIND_RValue(Member(s, "event_step")), VALUE_REAL) << "no function recorded for step";
    CMomentEventKey* bound = s->m_momentEvents->KeyframeAt(0)->FirstKey();
    CMomentEventKey* unbound = s->m_momentEvents->KeyframeAt(1)->FirstKey();
    EXPECT_TRUE(IsMethod(Member(bound, "event")));
    EXPECT_EQ(Member(unbound, "event")->val, -1.0);
    // The name is dropped whether or not it led to a script, so nothing after Sequence_Prepare may
    // rely on m_scriptName.
    EXPECT_EQ(bound->m_scriptName, nullptr) << "released after preparation";
    EXPECT_EQ(unbound->m_scriptName, nullptr);
}

TEST_F(SequenceChunks, LookupsByIdAndName)
{
    // Same name as the full sequence but a higher id: the file holds an unnamed sequence at 0 and
    // "everything" at both 1 and 2.
    PackSequence twin;
    twin.name = "everything";
    std::vector<uint8_t> bytes = File({PackSequence{}, Everything(), twin});
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_EQ(Sequence_Find("everything"), 1) << "the lower of two ids";
    EXPECT_EQ(Sequence_Find("Everything"), -1);
    EXPECT_STREQ(Sequence_Name(1), "everything");
    EXPECT_EQ(Sequence_Name(0), nullptr);
    // The capacity is the first index outside the table, so this checks the upper bound exactly at
    // its edge.
    EXPECT_EQ(Sequence_Name(g_SequenceManager.m_sequenceCapacity), nullptr);
    EXPECT_FALSE(Sequence_Exists(-1));
    EXPECT_TRUE(Sequence_Exists(2));
    EXPECT_EQ(AnimCurve_Find("wave"), 1);
    EXPECT_STREQ(AnimCurve_Name(0), "ease");
    EXPECT_EQ(AnimCurve_Name(99), nullptr);

    // Starts as unknown so that the check after the first lookup proves the call wrote it.
    // "everything" and "wave" both have id 1, so only the type tells the sequence from the curve.
    eAssetType type = eAssetType_Unknown;
    EXPECT_EQ(ResourceGetTypeIndex("everything", &type), 1);
    EXPECT_EQ(type, eAssetType_Sequence);
    EXPECT_EQ(ResourceGetTypeIndex("wave", &type), 1);
    EXPECT_EQ(type, eAssetType_AnimCurve);
    EXPECT_STREQ(ResourceGetName(0, eAssetType_AnimCurve), "ease");
    EXPECT_STREQ(ResourceGetName(1, eAssetType_Sequence), "everything");
    EXPECT_EQ(CallRow("asset_get_index", {Str("wave")}).value.v.val, 1.0);
    EXPECT_EQ(CallRow("asset_get_type", {Str("everything")}).value.v.val, double(eAssetType_Sequence));
}

TEST_F(SequenceChunks, CurvesOfTheChunkKeepTheirIdsWhateverTheOrder)
{
    // The sequences come first: the track's curve resource is made before the chunk's curves.
    std::vector<uint8_t> bytes = File({Everything()}, std::nullopt, true);
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_STREQ(AnimCurve_Name(0), "ease");
    EXPECT_STREQ(AnimCurve_Name(1), "wave");
    CSequenceBaseTrack* group = Nth(g_SequenceManager.GetSequenceFromID(0)->m_firstTrack, 2);
    EXPECT_EQ(group->m_curves[0]->m_id, 2) << "moved to the first id after the chunk's";
    // The lookup must give the very object the track holds; changing m_id alone, without moving
    // the table entry, would fail here.
    EXPECT_EQ(g_AnimCurveManager.GetCurveFromID(2), group->m_curves[0]);
}

TEST_F(SequenceChunks, OneFileLoadedTwiceLinksAlike)
{
    // Built once, outside the loop, so the second walk reads the buffer as the first one left it.
    // A link target rewritten in place would show up on the second pass.
    std::vector<uint8_t> bytes = File({Everything()});
    for (int load = 0; load < 2; ++load)
    {
        ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
        CSequence* s = g_SequenceManager.GetSequenceFromID(0);
        CSequenceBaseTrack* linked = s->m_firstTrack;
        ASSERT_NE(linked->getLinkedTrack(), nullptr) << "load " << load;
        EXPECT_STREQ(linked->getLinkedTrack()->m_name, "position") << "load " << load;
        // One frame kept of the two at frame 0, plus the linked frame 30. The second load must
        // reach the same count, with nothing carried over from the first.
        EXPECT_EQ(linked->getKeyframes()->getKeyframeCount(), 2) << "load " << load;
    }
}

TEST_F(SequenceChunks, ASpriteTakesItsSequencesOrigin)
{
    PackSequence own;
    own.name = "sprite sequence";
    own.xorigin = 5;
    own.yorigin = -3;
    own.tracks = {Track("SpriteFramesTrack", "frames", {Frame(0, {Key(0)})})};
    PackSequence other = Everything();
    // The sprite's track takes id 0, the graphic track 1 and position 2. Left at 1, the link would
    // lead to the graphic track instead.
    other.tracks[9].tags = {{0, 1 + 1}}; // ids count the sprite's track first: position is now 2
    const int32_t base = g_CurrTrackID;
    std::vector<uint8_t> bytes = File({other}, own);
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->m_sequence, nullptr);
    EXPECT_STREQ(sprite->m_sequence->m_name, "sprite sequence");
    // 5 comes from the sequence; the sprite's own record says 100.
    EXPECT_EQ(sprite->m_xOrigin, 5);
    EXPECT_EQ(sprite->m_yOrigin, -3);
    EXPECT_EQ(sprite->m_sequence->m_firstTrack->m_trackId, base);
    EXPECT_EQ(Sequence_Find("sprite sequence"), -1) << "not in the sequence table";
    EXPECT_STREQ(g_SequenceManager.GetSequenceFromID(0)->m_firstTrack->getLinkedTrack()->m_name, "position");
}

TEST_F(SequenceChunks, LinkCyclesEndWhereTheyWouldComeBack)
{
    // Written raw: track 0 links to 1 (later) and 1 to 0; neither walk nor marking loops.
    PackSequence s;
    // The frames 0 and 5 differ because both keyframes end up in one store, which would refuse a
    // repeated frame.
    PackTrack a = Track("RealTrack", "a", {Frame(0, {Key(0)})});
    PackTrack b = Track("RealTrack", "b", {Frame(5, {Key(0)})});
    a.tags = {{0, 1}};
    b.tags = {{0, 0}};
    s.tracks = {a, b};
    std::vector<uint8_t> bytes = File({s});
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    CSequence* loaded = g_SequenceManager.GetSequenceFromID(0);
    // The list is reversed, so its head is b, the track packed second, and the next one is a.
    CSequenceBaseTrack* second = loaded->m_firstTrack;
    CSequenceBaseTrack* first = second->m_next;
    // When a is read its target does not exist yet, so frame 0 goes into its own store. When b is
    // read, a is there, so frame 5 joins it: a holds two keyframes and b none.
    EXPECT_EQ(first->getKeyframeStore()->getKeyframeCount(), 2) << "b's keyframe went to a (read earlier)";
    EXPECT_EQ(first->getKeyframes(), second->getKeyframeStore()) << "a -> b, then b would lead back";
    EXPECT_EQ(second->getKeyframes(), first->getKeyframeStore());
    // Marking has to follow the same links, so a full collection must both come to an end and keep
    // the sequence alive.
    DoFullGC();
    EXPECT_TRUE(g_SequenceManager.IsLiveSequence(loaded));
}

TEST_F(SequenceChunks, DamagedRecordsFailNamingTheChunk)
{
    PackSequence deep;
    PackTrack inner = Track("GroupTrack", "deep");
    // Each round wraps the track built so far in a new parent. 70 wraps around the innermost track
    // make 71 levels, past the limit of 64.
    for (int i = 0; i < 70; ++i)
    {
        PackTrack outer = Track("GroupTrack", "deep");
        outer.tracks = {inner};
        inner = outer;
    }
    deep.tracks = {inner};

    // One row per kind of damage. The lambdas capture nothing, which is what lets them be stored
    // as plain function pointers.
    struct Damage
    {
        const char* what;
        std::vector<std::optional<PackSequence>> sequences;
        // Pokes into the built file given the SEQN and ACRV payload offsets.
        void (*poke)(std::vector<uint8_t>& bytes, uint32_t seqn, uint32_t acrv);
        // Compared only as the beginning of the reported error, so the loader may add detail after
        // it.
        const char* error;
    };
    // The pokes rely on the layout of both chunks: the count is at payload + 4 and the offset of
    // the first record at payload + 8. An offset of 0 is refused for a curve, whereas a sequence
    // with offset 0 is accepted and left as made.
    const Damage rows[] = {
        {"sequence count past the chunk",
         {PackSequence{}},
         [](std::vector<uint8_t>& b, uint32_t seqn, uint32_t) { Pack_PokeU32(b, seqn + 4, 0x10000); },
         "chunk SEQN: count beyond the bytes"},
        {"record offset past the file",
         {PackSequence{}},
         [](std::vector<uint8_t>& b, uint32_t seqn, uint32_t)
         { Pack_PokeU32(b, seqn + 8, uint32_t(b.size()) + 64); },
         "chunk SEQN: record 0: offset past the end"},
        {"track count past the file",
         {PackSequence{}},
         [](std::vector<uint8_t>& b, uint32_t seqn, uint32_t)
         {
             // Record offsets count from the start of the file, not of the chunk, so the value can
             // index the buffer directly.
             uint32_t record = 0;
             std::memcpy(&record, b.data() + seqn + 8, 4);
             // 0x7FFFFFFF is 2147483647, the largest count that passes the limit, so this row
             // reaches the check against the remaining bytes.
             Pack_PokeU32(b, record + 4 * 9, 0x7FFFFFFF); // after name ... volume and 0 messages
         },
         "chunk SEQN: record 0: count beyond the bytes"},
        {"count above 2^31",
         {PackSequence{}},
         [](std::vector<uint8_t>& b, uint32_t seqn, uint32_t)
         {
             uint32_t record = 0;
             std::memcpy(&record, b.data() + seqn + 8, 4);
             // Word 8 is the message count, after the name and seven more one-word fields.
             // 0x80000000 is 2147483648, one above the limit, so it fails before any bytes are
             // compared.
             Pack_PokeU32(b, record + 4 * 8, 0x80000000u);
         },
         "chunk SEQN: record 0: count above 2147483647"},
        {"name past the file",
         {PackSequence{}},
         [](std::vector<uint8_t>& b, uint32_t seqn, uint32_t)
         {
             uint32_t record = 0;
             std::memcpy(&record, b.data() + seqn + 8, 4);
             Pack_PokeU32(b, record, uint32_t(b.size()) + 8);
         },
         "chunk SEQN: record 0: offset past the end"},
        {"name without its NUL",
         {PackSequence{}},
         [](std::vector<uint8_t>& b, uint32_t seqn, uint32_t)
         {
             uint32_t record = 0;
             std::memcpy(&record, b.data() + seqn + 8, 4);
             // The name is made to start at the file's last byte, which is no longer a NUL, so the
             // text runs into the end of the file without being closed.
             b.back() = 'x';
             Pack_PokeU32(b, record, uint32_t(b.size()) - 1);
         },
         "chunk SEQN: record 0: text without NUL"},
        {"point count past the file",
         {},
         [](std::vector<uint8_t>& b, uint32_t, uint32_t acrv)
         {
             uint32_t record = 0;
             std::memcpy(&record, b.data() + acrv + 8, 4);
             // The value is below the limit of 2147483647, so the failure comes from the bytes
             // available and not from the size of the count.
             Pack_PokeU32(b, record + 4 * 6,
                          0x20000000u); // name, unread, count, channel name, type, iterations
         },
         "chunk ACRV: record 0: count beyond the bytes"},
        {"curve record offset 0",
         {},
         [](std::vector<uint8_t>& b, uint32_t, uint32_t acrv) { Pack_PokeU32(b, acrv + 8, 0); },
         "chunk ACRV: record 0: curve record offset 0"},
        {"tracks nested too deep",
         {deep},
         [](std::vector<uint8_t>&, uint32_t, uint32_t) {},
         "chunk SEQN: record 0: tracks nested more than 64 deep"},
    };
    for (const Damage& row : rows)
    {
        // Built anew for each row, so one row's damage cannot reach the next.
        std::vector<uint8_t> bytes = File(row.sequences);
        row.poke(bytes, uint32_t(Pack_FindChunk(bytes, "SEQN")), uint32_t(Pack_FindChunk(bytes, "ACRV")));
        EXPECT_FALSE(Walk(bytes)) << row.what;
        // rfind with start position 0 can match only at the beginning, which makes this a prefix
        // test.
        EXPECT_EQ(std::string(LoadGameData_Error()).rfind(row.error, 0), 0u)
            << row.what << ": " << LoadGameData_Error();
    }
}

// Loading the chunks directly under both collector settings: files cut at every word, and what a
// refused keyframe leaves.
class SequenceChunkLoads : public SequenceWorld
{
};

TEST_P(SequenceChunkLoads, CutsAtEveryWordFailNamingTheChunk)
{
    std::vector<uint8_t> bytes = File({Everything()});
    for (const char* tag : {"ACRV", "SEQN"})
    {
        const WadChunk chunk = ChunkOf(bytes, tag);
        // Cuts run from the start of the payload to its last word in steps of 4. The chunk still
        // states its full length, while the reader is told that the file ends at the cut.
        for (uint64_t cut = chunk.payload; cut < chunk.payload + chunk.length; cut += 4)
        {
            // Called before every attempt, so each cut is tried from a fresh start and not on top
            // of what the previous partial load made.
            Sequence_Init();
            WadReader wad(bytes.data(), cut);
            wad.Enter(chunk);
            const bool loaded =
                std::strcmp(tag, "ACRV") == 0 ? AnimCurve_Load(wad, chunk) : Sequence_Load(wad, chunk);
            ASSERT_FALSE(loaded) << tag << " cut at " << cut;
            ASSERT_EQ(std::string(wad.error).rfind(std::string("chunk ") + tag + ":", 0), 0u) << wad.error;
        }
    }
    // The uncut file must load through the same direct calls; otherwise the failures above could
    // come from the way the loaders are called and not from the cut.
    Sequence_Init();
    WadReader whole(bytes.data(), bytes.size());
    const WadChunk curves = ChunkOf(bytes, "ACRV"), sequences = ChunkOf(bytes, "SEQN");
    whole.Enter(curves);
    ASSERT_TRUE(AnimCurve_Load(whole, curves)) << whole.error;
    whole.Enter(sequences);
    ASSERT_TRUE(Sequence_Load(whole, sequences)) << whole.error;
}

TEST_P(SequenceChunkLoads, RefusedKeyframesLeaveNothingBehind)
{
    // Two keyframes at frame 0 of a real track, the second with a key holding its own curve.
    PackSequence s;
    PackKey plain = Key(0);
    PackKey curved = Key(0);
    curved.embedded = Curve(nullptr, {{0, 0}, {1, 1}});
    s.tracks = {Track("RealTrack", "r", {Frame(0, {plain}), Frame(0, {curved})})};
    std::vector<uint8_t> bytes = File({s});
    const WadChunk chunk = ChunkOf(bytes, "SEQN");
    WadReader wad(bytes.data(), bytes.size());
    wad.Enter(chunk);
    // A refused keyframe is not an error: the load goes on and succeeds with the first one kept.
    ASSERT_TRUE(Sequence_Load(wad, chunk)) << wad.error;
    CSequenceBaseTrack* track = g_SequenceManager.GetSequenceFromID(0)->m_firstTrack;
    EXPECT_EQ(track->getKeyframes()->getKeyframeCount(), 1);
    // The leftovers are counted only with the collector off.
    if (!Collecting())
    {
        // Of the refused keyframe nothing is left: neither its key nor the key's curve. The kept
        // objects go with the sequence (keys stay for the collector by design).
        int32_t keys = 0, curves = 0;
        for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
        {
            QXObjectBase* object = g_slotObjects.m_objects[i];
            if (!object) continue;
            // The comparison adds 1 or 0, so each slot is counted without a branch.
            keys += object->m_objectType == OBJECT_KIND_TRACK_KEY;
            curves += object->m_objectType == OBJECT_KIND_ANIMCURVE;
        }
        EXPECT_EQ(keys, 1);
        // File also packs two curves, but this test loads the SEQN chunk alone, so any curve found
        // here could only be the refused key's.
        EXPECT_EQ(curves, 0);
        // After this the scan looks for what the sequence owned: tracks, stores and keyframes as
        // well as the sequence itself. Key objects are left out of the checks because they may
        // remain.
        FINALIZE_Sequence_Main();
        for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
        {
            const QXObjectBase* object = g_slotObjects.m_objects[i];
            if (!object) continue;
            EXPECT_NE(object->m_objectType, OBJECT_KIND_SEQUENCE);
            EXPECT_NE(object->m_objectType, OBJECT_KIND_SEQUENCE_TRACK);
            EXPECT_NE(object->m_objectType, OBJECT_KIND_KEYFRAME_STORE);
            EXPECT_NE(object->m_objectType, OBJECT_KIND_KEYFRAME);
        }
    }
}

// Runs each test of the suite twice, once for each value of the flag.
INSTANTIATE_TEST_SUITE_P(Collector, SequenceChunkLoads, ::testing::Bool(), CollectorName);
} // namespace
