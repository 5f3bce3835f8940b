// Sequence-model objects freed by the collector's thread: whole sequences with every object class
// made and dropped while the thread releases the dead ones.
#include <gtest/gtest.h>

#include "Files/Support/Timing.h"
#include "Files/TimeLine/Sequence_EvalNode.h"
#include "Files/TimeLine/Sequence_Load.h"
#include "Files/TimeLine/Sequence_Manager.h"
#include "support/ObjectWorld.h"

namespace
{
class SequenceCollectorThread : public ObjectWorld
{
protected:
    void SetUp() override
    {
        ObjectWorld_Start(true);
        g_GameTimer.SetFrameRate(2000.0); // a short frame keeps the wait for each batch short
        Sequence_Init();
    }
    void TearDown() override
    {
        FINALIZE_Sequence_Main();
        ObjectWorld::TearDown();
        g_GameTimer.SetFrameRate(0.0);
    }
};

// A sequence with a track of each keyed kind (a key each, real and colour keys with curves of
// their own), a group with a clip mask under it, message and moment keys, and an evaluation node.
CSequence* Everything()
{
    CSequence* sequence = g_SequenceManager.GetNewSequence();
    Seq_ReplaceText(sequence->m_name, "churn");
    CSequenceBaseTrack* group = Seq_NewTrack(kSeqTrackGroup);
    sequence->AddTrack(group);
    group->AddTrack(Seq_NewTrack(kSeqTrackClipMask));
    group->setVisible(false);
    group->AddCurve(g_AnimCurveManager.GetNewCurve());
    for (int32_t type : {1, 2, 3, 4, 5, 6, 7, 13, 14})
    {
        CSequenceBaseTrack* track = Seq_NewTrack(type);
        auto* channels = new SeqChannelMap();
        CTrackKeyBase* key = Seq_NewKey(type);
        if (type == kSeqKeyReal) static_cast<CRealTrackKey*>(key)->m_curve = {1, -1, new CAnimCurve()};
        if (type == kSeqKeyString) Seq_ReplaceText(static_cast<CStringTrackKey*>(key)->m_value, "text");
        channels->Insert(0, key);
        track->getKeyframeStore()->AddKeyframeCommon(0, 1, false, false, channels);
        group->AddTrack(track);
    }
    auto* messages = new SeqChannelMap();
    auto* message = new CMessageEventKey();
    const char* texts[] = {"a", "b"};
    message->SetEvents(texts, 2);
    messages->Insert(0, message);
    sequence->m_messageEvents->AddKeyframeCommon(1, 0, false, false, messages);
    auto* moments = new SeqChannelMap();
    auto* moment = new CMomentEventKey();
    moment->m_scriptName = QXStrDup("scr");
    moments->Insert(0, moment);
    sequence->m_momentEvents->AddKeyframeCommon(2, 0, false, false, moments);
    auto* node = new TrackEvalNode();
    node->m_track = group;
    sequence->Add("node", node, 0);
    return sequence;
}
} // namespace

TEST_F(SequenceCollectorThread, DroppedSequencesAreFreedOffTheMainThread)
{
    ASSERT_TRUE(g_UseMultithreadedGC);
    for (int round = 0; round < 40; ++round)
    {
        CSequence* sequence = Everything();
        if (round % 2 == 0) g_SequenceManager.FreeSequence(sequence);
        DoGenerationalGC(round % 4 == 0 ? 3 : -1);
    }
    FINALIZE_Sequence_Main();
    DoFullGC();
    DoFullGC();
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
    {
        const QXObjectBase* object = g_slotObjects.m_objects[i];
        if (!object) continue;
        EXPECT_TRUE(object->m_objectType < OBJECT_KIND_SEQUENCE ||
                    object->m_objectType > OBJECT_KIND_TRACK_EVAL_NODE)
            << object->m_class;
    }
}
