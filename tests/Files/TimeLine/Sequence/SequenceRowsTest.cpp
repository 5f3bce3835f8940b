// The sequence and animation-curve built-ins through the row caller: making, finding and
// destroying, the speed, length, loop mode and name rows, track lists, a keyframe as a map, the
// type codes of the constructors and the channel lookup of a curve.
#include <gtest/gtest.h>

#include "Files/Base/RunFlags.h"
#include "Files/Support/DS_Handles.h"
#include "Files/TimeLine/AnimCurve.h"
#include "SequenceWorld.h"
#include "support/PostedEvents.h"
#include "support/RowCall.h"

namespace
{
// Runs each test twice, with and without the collector, against the built-ins as a script would
// reach them: CallRow takes a row by name with wrapped arguments and gives back a value and an
// error text. Number and Object also expect that error to be empty, so a call meant to fail has
// its error field read directly. Where a test destroys or deletes objects, the two modes differ,
// and the test branches on the mode.
class SequenceRows : public SequenceWorld
{
protected:
    void SetUp() override
    {
        SequenceWorld::SetUp();
        // The rows exist in the newer layout only.
        g_isTarn = true;
        RowId("sequence_create");
    }
    void TearDown() override
    {
        // The flag is a global, so it has to go back to false or later tests in the same program
        // would run in the newer layout.
        g_isTarn = false;
        SequenceWorld::TearDown();
    }

    // Row arguments (the fixture's Real makes a bare value).
    static TestValue Num(double value) { return ::Real(value); }

    static TestValue Of(QXObjectBase* object)
    {
        TestValue value;
        value.v = ObjectValueOf(object);
        return value;
    }
    static double Number(const RowCalled& called)
    {
        // A failed expectation does not stop the test, so a value is still returned. The fallback
        // -99999 differs from the -1 that many rows give for a miss, so a result of the wrong kind
        // cannot pass for one.
        EXPECT_EQ(called.error, "");
        return KIND_RValue(&called.value.v) == VALUE_REAL ? called.value.v.val : -99999;
    }
    static std::vector<double> Numbers(const RowCalled& called)
    {
        std::vector<double> out;
        // A result that is no array gives an empty list, and the error text is not checked here.
        // Entries are read as reals without looking at their kind.
        if (KIND_RValue(&called.value.v) != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < called.value.v.pArray->length; ++i)
            out.push_back(called.value.v.pArray->m_Array[i].val);
        return out;
    }
    static QXObjectBase* Object(const RowCalled& called)
    {
        EXPECT_EQ(called.error, "");
        // A non-object result becomes null, so callers test for null before they cast and use the
        // pointer.
        return KIND_RValue(&called.value.v) == VALUE_OBJECT ? called.value.v.pObj : nullptr;
    }
};

TEST_P(SequenceRows, SequencesAreMadeFoundSetAndDestroyed)
{
    auto* sequence = static_cast<CSequence*>(Object(CallRow("sequence_create")));
    ASSERT_NE(sequence, nullptr);
    const TestValue s = Of(sequence);
    // The lookup by id must give back the very same object, not an equal one.
    EXPECT_EQ(Object(CallRow("sequence_get", {Num(sequence->m_id)})), sequence);
    EXPECT_EQ(Number(CallRow("sequence_exists", {s})), 1);
    EXPECT_EQ(Number(CallRow("sequence_exists", {Num(sequence->m_id)})), 1);
    EXPECT_EQ(Number(CallRow("sequence_exists", {Num(55)})), 0);

    // A negative length is stored as 0, and 12.7 below loses its fraction and reads back as 12.
    CallRow("sequence_length", {s, Num(-5)});
    EXPECT_EQ(Number(CallRow("sequence_get_length", {s})), 0);
    CallRow("sequence_length", {s, Num(12.7)});
    EXPECT_EQ(Number(CallRow("sequence_get_length", {Num(sequence->m_id)})), 12);
    CallRow("sequence_fps", {s, Num(-3)});
    EXPECT_EQ(Number(CallRow("sequence_get_fps", {s})), 0);
    CallRow("sequence_loopmode", {s, Num(7)});
    EXPECT_EQ(Number(CallRow("sequence_get_loopmode", {s})), 7) << "not checked";
    CallRow("sequence_name", {s, Str("intro")});
    const RowCalled name = CallRow("sequence_get_name", {s});
    EXPECT_STREQ(RValue_Text(&name.value.v), "intro");
    // An unknown id reads as length -1 with no error, which keeps it apart from a real length of
    // 0.
    EXPECT_EQ(Number(CallRow("sequence_get_length", {Num(55)})), -1);

    // Tracks by id in list order, the objects of instance keys once each.
    CSequenceBaseTrack* first = Seq_NewTrack(kSeqTrackInstance);
    CSequenceBaseTrack* second = Seq_NewTrack(kSeqTrackInstance);
    // The track added last is listed first: second goes in before first, yet the rows below report
    // first and then second.
    sequence->AddTrack(second);
    sequence->AddTrack(first);
    // The first track gets two keys for object 3 and the second one key for object 4, so the raw
    // list 3, 3, 4 has to come back as 3, 4.
    for (auto [track, objects] :
         {std::pair{first, std::vector<int32_t>{3, 3}}, std::pair{second, std::vector{4}}})
        for (int32_t object : objects)
        {
            auto* channels = new SeqChannelMap();
            auto* key = new CInstanceTrackKey();
            key->m_objectIndex = object;
            channels->Insert(0, key);
            // The current key count serves as the position, so the keys of a track land at 0, 1
            // and so on, each of length 1, without overlapping.
            track->getKeyframeStore()->AddKeyframeCommon(float(track->getKeyframeCount()), 1, false, false,
                                                         channels);
        }
    EXPECT_EQ(Numbers(CallRow("sequence_get_tracks", {s})),
              (std::vector<double>{double(first->m_trackId), double(second->m_trackId)}));
    EXPECT_EQ(Numbers(CallRow("sequence_get_objects", {s})), (std::vector<double>{3, 4}));
    EXPECT_EQ(Number(CallRow("sequence_track_get_numkeyframes", {Num(first->m_trackId)})), 2);
    // An unknown track id counts as zero keyframes and is not an error.
    EXPECT_EQ(Number(CallRow("sequence_track_get_numkeyframes", {Num(-9)})), 0);
    EXPECT_EQ(Number(CallRow("sequence_track_get_type", {Of(second)})), kSeqTrackInstance);

    EXPECT_EQ(CallRow("sequence_get", {}).error, "sequence_get() - requires a sequence ID");
    EXPECT_EQ(CallRow("sequence_length", {s}).error, "sequence_length() - wrong number of arguments");
    sequence->m_fromFile = true;
    EXPECT_EQ(CallRow("sequence_destroy", {s}).error,
              "sequence_destroy() - can't delete a sequence created in the IDE");
    // The mark has to be cleared again, or the destroy below would be refused as well.
    sequence->m_fromFile = false;
    // The id is copied first because without the collector the destroy frees the object, and
    // reading it afterwards would touch freed memory. The wrapped value s holds the same pointer,
    // so it is used again only when collecting.
    const int32_t id = sequence->m_id;
    CallRow("sequence_destroy", {Num(id)});
    // Without the collector the object itself is gone.
    if (Collecting())
    {
        EXPECT_EQ(Number(CallRow("sequence_exists", {s})), 0) << "destroyed: no longer live";
    }
    // The id no longer resolves in either mode, so a second destroy and a lookup both report an
    // error.
    EXPECT_EQ(CallRow("sequence_destroy", {Num(id)}).error,
              "sequence_destroy() - specified sequence not valid");
    EXPECT_EQ(CallRow("sequence_get", {Num(id)}).error, "sequence_get() - specified sequence not valid");
}

TEST_P(SequenceRows, AKeyframeReadsIntoAMapByItsTracksType)
{
    auto* real =
        static_cast<CSequenceBaseTrack*>(Object(CallRow("sequence_track_new", {Num(kSeqTrackReal)})));
    ASSERT_NE(real, nullptr);
    auto* channels = new SeqChannelMap();
    auto* key = new CRealTrackKey();
    key->m_value = 2.5f;
    channels->Insert(0, key);
    // Position 4, length 3, stretched and not disabled: neighbouring arguments differ, so a mix-up
    // between them would show in the map.
    real->getKeyframeStore()->AddKeyframeCommon(4, 3, true, false, channels);
    const TestValue t = Of(real);
    // With a single key only index 0 is valid. Both -1 and 1 give -1 without an error.
    EXPECT_EQ(Number(CallRow("sequence_track_get_keyframe", {t, Num(-1)})), -1);
    EXPECT_EQ(Number(CallRow("sequence_track_get_keyframe", {t, Num(1)})), -1);
    // The row returns the number of a map, through which the entries are read.
    const int32_t map = int32_t(Number(CallRow("sequence_track_get_keyframe", {t, Num(0)})));
    EXPECT_EQ(MapEntries(map), (std::map<std::string, std::string>{{"key", "4"},
                                                                   {"length", "3"},
                                                                   {"stretch", "1"},
                                                                   {"disabled", "0"},
                                                                   {"value", "2.5"},
                                                                   {"curve_index", "-1"}}));
    // A group track lists no keys.
    auto* group =
        static_cast<CSequenceBaseTrack*>(Object(CallRow("sequence_track_new", {Num(kSeqTrackGroup)})));
    EXPECT_EQ(Number(CallRow("sequence_track_get_keyframe", {Of(group), Num(0)})), -1);
    // From here the group belongs to the real track, which is why the deletes at the end leave it
    // out.
    real->AddTrack(group);
    EXPECT_EQ(Numbers(CallRow("sequence_track_get_tracks", {t})),
              (std::vector<double>{double(group->m_trackId)}));
    // For an unknown track the result is the plain number 0, not an empty array.
    EXPECT_EQ(Number(CallRow("sequence_track_get_tracks", {Num(-9)})), 0);

    // Constructors by type code.
    auto* clip = Object(CallRow("sequence_track_new", {Num(8)}));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(static_cast<CSequenceBaseTrack*>(clip)->m_type, kSeqTrackClipMask);
    // Each constructor has its own set of codes, and one outside it raises an error instead of
    // returning null.
    EXPECT_EQ(CallRow("sequence_track_new", {Num(12)}).error, "Unsupported track type");
    EXPECT_EQ(CallRow("sequence_keyframe_new", {Num(12)}).error, "Unsupported keyframe type");
    EXPECT_EQ(CallRow("sequence_keyframedata_new", {Num(17)}).error, "Unsupported keyframe type");
    EXPECT_EQ(CallRow("sequence_track_new", {}).error, "sequencetrack_new() - requires a type parameter");
    auto* moment = Object(CallRow("sequence_keyframedata_new", {Num(16)}));
    ASSERT_NE(moment, nullptr);
    EXPECT_EQ(static_cast<CTrackKeyBase*>(moment)->m_keyType, kSeqKeyMoment);
    EXPECT_NE(Object(CallRow("sequence_keyframe_new", {Num(15)})), nullptr);
    // Without the collector nothing else owns these three, so the test deletes them. The keyframe
    // made just above was not kept and is left to the sweep in the fixture's teardown.
    if (!g_fGarbageCollection)
        for (QXObjectBase* made : {static_cast<QXObjectBase*>(real), clip, moment})
            delete made;
}

TEST_P(SequenceRows, CurveChannelsAreFoundByIndexOrName)
{
    auto* curve = static_cast<CAnimCurve*>(Object(CallRow("animcurve_create")));
    ASSERT_NE(curve, nullptr);
    CAnimCurveChannel* channels[2];
    for (int i = 0; i < 2; ++i)
    {
        channels[i] = static_cast<CAnimCurveChannel*>(Object(CallRow("animcurve_channel_new")));
        Seq_ReplaceText(channels[i]->m_name, i == 0 ? "x" : "y");
    }
    {
        // The block releases the test's own hold on the array before any lookup, so the lookups
        // depend on what the curve itself keeps.
        OwnedValue list;
        list.v = ObjectArray({channels[0], channels[1]});
        Set(curve, "channels", list.v);
    }
    const TestValue c = Of(curve);
    EXPECT_EQ(Object(CallRow("animcurve_get_channel", {c, Str("y")})), channels[1]);
    // The curve may be given by id as well as by object, and the channel by index as well as by
    // name.
    EXPECT_EQ(Object(CallRow("animcurve_get_channel", {Num(curve->m_id), Num(0)})), channels[0]);
    EXPECT_EQ(Number(CallRow("animcurve_get_channel", {c, Str("z")})), -1) << "no error";
    EXPECT_EQ(Number(CallRow("animcurve_get_channel", {Num(99), Num(0)})), -1) << "no error";
    // A missing name is a quiet -1, but an index past the two channels is an error. In the same
    // way an unknown curve id is quiet, while an object of another class is refused.
    EXPECT_EQ(CallRow("animcurve_get_channel", {c, Num(99)}).error,
              "animcurve_get_channel() - specified channel index out of range");
    EXPECT_EQ(
        CallRow("animcurve_get_channel", {Of(channels[0]), Num(0)}).error,
        "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
    EXPECT_EQ(CallRow("animcurve_channel_evaluate", {c, Num(0)}).error,
              "animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
    EXPECT_EQ(Number(CallRow("animcurve_exists", {c})), 1);
    curve->m_fromFile = true;
    EXPECT_EQ(CallRow("animcurve_destroy", {c}).error,
              "animcurve_destroy() - can't delete a curve created in the IDE");
    curve->m_fromFile = false;
    const int32_t id = curve->m_id;
    CallRow("animcurve_destroy", {c});
    // Without the collector c points at a freed object, so only the id may be asked about in that
    // mode.
    if (Collecting())
    {
        EXPECT_EQ(Number(CallRow("animcurve_exists", {c})), 0);
    }
    EXPECT_EQ(Number(CallRow("animcurve_exists", {Num(id)})), 0);
}

INSTANTIATE_TEST_SUITE_P(Collector, SequenceRows, ::testing::Bool(), CollectorName);
} // namespace
