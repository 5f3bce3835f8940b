// Sequence instances playing on a room layer: heads advancing and wrapping, nested sequences,
// driven instances (made, overridden, mirrored, tinted, released), pause and play, the element
// rows on a playing instance, and the message, moment and "event_*" calls.
#include <cmath>

#include "Files/Event/Event_Data.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Handles.h"
#include "SequencePlayWorld.h"
#include "support/AudioWorld.h"
#include "support/PostedEvents.h"
#include "support/RowCall.h"

namespace
{
using Args = std::vector<TestValue>;

// The listener object: its broadcast-message event runs trace row 0, its Animation End row 1.
constexpr int32_t kListener = 3;

class SequencePlay : public SequencePlayWorld
{
protected:
    void SetUp() override
    {
        SequencePlayWorld::SetUp();
        // Every family's rows of the newer layout: the sequence rows besides the layer rows.
        RowId("sequence_instance_override_object");
    }

    ObjectSlots Objects() const override
    {
        return {Obj("Thing"), Obj("Child", kThing), Obj("Other"),
                Obj("Listener", -1, {Ev(EVENT_OTHER, 76, 0), Ev(EVENT_OTHER, EVENT_OTHER_ANIMATION_END, 1)})};
    }

    // Binds a method running `routine` to `member` of `object`.
    static void Bind(QXObjectBase* object, const char* member, BuiltinRoutine routine)
    {
        object->Add(member, ObjectValueOf(NewMethod(routine)), 0);
    }

    // The value of a sequence instance as a script sees it.
    static TestValue ObjectArg(QXObjectBase* object)
    {
        TestValue value;
        value.v = ObjectValueOf(object);
        return value;
    }
};

// The method calls a test's methods saw: which method (its tag) and with which self.
struct MethodCall
{
    const char* tag;
    const void* self;
};
std::vector<MethodCall> g_methodCalls;

template <const char* Tag> BUILTIN_ROUTINE(RecordCall)
{
    g_methodCalls.push_back({Tag, self});
}

constexpr char kStep[] = "step", kBegin[] = "step_begin", kMoment[] = "moment", kBroadcast[] = "broadcast",
               kCreate[] = "create", kCleanUp[] = "clean_up", kDestroy[] = "destroy";

std::vector<std::string> Tags()
{
    std::vector<std::string> out;
    for (const MethodCall& call : g_methodCalls)
        out.emplace_back(call.tag);
    return out;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Heads

TEST_F(SequencePlay, WrappingFollowsTheLoopMode)
{
    struct Case
    {
        int32_t mode;
        float length, head, direction;
        float head2, direction2;
        bool finished, wrapped;
    } cases[] = {
        {1, 10, 10.5f, 1, 0.5f, 1, false, true}, {1, 10, -0.5f, -1, 9.5f, -1, false, true},
        {1, 10, 5, 1, 5, 1, false, false},       {2, 10, 12, 1, 8, -1, false, true},
        {2, 10, -3, -1, 3, 1, false, true},      {2, 10, 25, 1, 5, 1, false, true},
        {2, 0, 3, 1, 3, 1, false, false},        {2, -4, -2, 1, 2, 1, false, false},
        {0, 10, 10.5f, 1, 10, 1, true, true},    {0, 10, -0.2f, 1, 0, 1, false, false},
        {0, 10, -0.2f, -1, 0, -1, true, true},   {0, 10, 10.5f, -1, 10, -1, false, false},
        {1, 0, 7, 1, 7, 1, false, true},         {5, 10, 12, 1, 12, 1, false, false},
    };
    for (const Case& c : cases)
    {
        CSequence* sequence = NewSequence(c.length, c.mode);
        float head = c.head, direction = c.direction;
        bool finished = true, wrapped = false;
        HandleSequenceWrapping(sequence, head, direction, finished, wrapped);
        EXPECT_EQ(head, c.head2) << c.mode << " " << c.length << " " << c.head;
        EXPECT_EQ(direction, c.direction2) << c.mode << " " << c.head;
        EXPECT_EQ(finished, c.finished) << c.mode << " " << c.head;
        EXPECT_EQ(wrapped, c.wrapped) << c.mode << " " << c.head;
        g_SequenceManager.FreeSequence(sequence);
    }
}

TEST_F(SequencePlay, HeadsAdvanceBySpeedAndAPlayOnceSequenceFinishesOnce)
{
    // 30 frames a second at 60 steps a second: half a frame a step; 2 frames a step; a speed
    // scale of 3.
    CSequence* perSecond = NewSequence(100, 0, 30);
    CSequence* perStep = NewSequence(100, 0, 2, true);
    CSequence* once = NewSequence(10, 0, 60);
    const int32_t a = Place(perSecond), b = Place(perStep), c = Place(once), d = Place(perSecond);
    Playing(d)->m_speedScale = 3;
    Playing(c)->m_headPosition = 9.5f;
    Steps();
    EXPECT_FLOAT_EQ(Playing(a)->m_headPosition, 0.5f);
    EXPECT_FLOAT_EQ(Playing(b)->m_headPosition, 2);
    EXPECT_FLOAT_EQ(Playing(d)->m_headPosition, 1.5f);
    EXPECT_FLOAT_EQ(Playing(c)->m_headPosition, 10);
    EXPECT_TRUE(Playing(c)->m_finished);
    EXPECT_EQ(Quiet("layer_sequence_is_finished", {Real(c)}), "1");

    // A finished instance is skipped: a head moved by hand stays put.
    Playing(c)->m_headPosition = 4;
    Steps();
    EXPECT_EQ(Playing(c)->m_headPosition, 4);
    EXPECT_FLOAT_EQ(Playing(a)->m_headPosition, 1);

    // Play once from -0.2 forwards: clamped to 0, not finished.
    CSequence* back = NewSequence(10, 0, 0);
    const int32_t e = Place(back);
    Playing(e)->m_headPosition = -0.2f;
    Steps();
    EXPECT_EQ(Playing(e)->m_headPosition, 0);
    EXPECT_FALSE(Playing(e)->m_finished);
}

TEST_F(SequencePlay, ANestedSequenceFollowsItsKeyframeAndHoldsAtItsEnd)
{
    // The outer sequence moves a frame a step; its keyframe from 10 (20 long) plays a 5-frame
    // play-once sequence at the same speed, whose group track shows the nested head.
    CSequence* nested = NewSequence(5, 0, 60);
    Track(kSeqTrackGroup, nested);
    CSequence* outer = NewSequence(40, 0, 60);
    CSequenceBaseTrack* track = Track(kSeqTrackSequence, outer);
    Keyframe<CSequenceTrackKey>(track, 10, 20)[0]->m_sequenceId = nested->m_id;
    const int32_t id = Place(outer);
    CSequenceInstance* instance = Playing(id);
    const auto nestedHead = [instance]() -> float
    {
        TrackEvalNode* node = instance->m_activeTracks;
        if (!node || !node->m_firstChild) return -1;
        return node->m_firstChild->m_eval.lastHead;
    };
    struct
    {
        float outer, nested;
    } cases[] = {{13, 3}, {15, 5}, {17, 5}, {29, 5}};
    for (const auto& c : cases)
    {
        instance->m_headPosition = c.outer - 1;
        Steps();
        EXPECT_EQ(instance->m_headPosition, c.outer);
        EXPECT_EQ(nestedHead(), c.nested) << "outer head " << c.outer;
        EXPECT_EQ(instance->m_activeTracks->m_eval.sequenceId, nested->m_id);
    }
    // Outside the keyframe no nested sequence is in force.
    instance->m_headPosition = 34;
    Steps();
    EXPECT_EQ(instance->m_activeTracks->m_eval.sequenceId, -1);
}

// ---------------------------------------------------------------------------------------------
// Driven instances

TEST_F(SequencePlay, AnInstanceTrackMakesMovesHidesAndReleasesItsInstances)
{
    // Keys for Other and Listener from frame 0 to 10, moved from (0, 0) to (100, 50); the
    // sequence is 20 frames long and plays a frame a step from (10, 20).
    CSequence* sequence = NewSequence(20, 0, 60);
    CSequenceBaseTrack* track = Track(kSeqTrackInstance, sequence);
    std::vector<CInstanceTrackKey*> keys = Keyframe<CInstanceTrackKey>(track, 0, 10, 2);
    keys[0]->m_objectIndex = kOther;
    keys[1]->m_objectIndex = kListener;
    Parameter(track, "position", {0, 0}, 10, {100, 50});
    const int32_t id = Place(sequence, 10, 20);
    CSequenceInstance* playing = Playing(id);
    const size_t others = InstancesOf(kOther).size();
    ASSERT_TRUE(InstancesOf(kListener).empty());

    Steps(5);
    ASSERT_EQ(InstancesOf(kOther).size(), others + 1);
    ASSERT_EQ(InstancesOf(kListener).size(), 1u);
    CInstance* driven = InstancesOf(kListener)[0];
    EXPECT_EQ(driven->m_LayerID, kAssetsLayer) << "made on the element's layer";
    EXPECT_TRUE(driven->m_InstFlags & INSTANCE_IN_SEQUENCE);
    EXPECT_EQ(driven->m_pOwningSequence, playing);
    EXPECT_FLOAT_EQ(driven->m_x, 10 + 50);
    EXPECT_FLOAT_EQ(driven->m_y, 20 + 25);
    EXPECT_TRUE(driven->m_InstFlags & INSTANCE_VISIBLE);

    // Past its keyframe the instance is hidden; at the end it is released.
    Steps(7);
    EXPECT_FALSE(driven->m_InstFlags & INSTANCE_VISIBLE);
    EXPECT_TRUE(driven->m_InstFlags & INSTANCE_IN_SEQUENCE);
    Steps(8);
    EXPECT_TRUE(playing->m_finished);
    EXPECT_FALSE(driven->m_InstFlags & INSTANCE_IN_SEQUENCE) << "released in the finishing step";
    EXPECT_EQ(driven->m_pOwningSequence, nullptr);

    // Set-up ran once: restarting makes no more; removing the element destroys what it made.
    EXPECT_EQ(Quiet("layer_sequence_play", {Real(id)}), "-1");
    Steps();
    EXPECT_EQ(InstancesOf(kListener).size(), 1u);
    EXPECT_TRUE(driven->m_InstFlags & INSTANCE_IN_SEQUENCE) << "taken under control again";
    Quiet("layer_sequence_destroy", {Real(id)});
    EXPECT_TRUE(InstancesOf(kListener).empty());
    EXPECT_EQ(InstancesOf(kOther).size(), others);
}

TEST_F(SequencePlay, AnOverrideDrivesAnInstanceItDoesNotOwn)
{
    CSequence* sequence = NewSequence(20, 0, 60);
    CSequenceBaseTrack* track = Track(kSeqTrackInstance, sequence);
    Keyframe<CInstanceTrackKey>(track, 0, 20)[0]->m_objectIndex = kOther;
    Parameter(track, "position", {0, 0}, 20);
    const int32_t id = Place(sequence, 7, 8);
    CSequenceInstance* playing = Playing(id);
    const size_t others = InstancesOf(kOther).size();
    CInstance* thing = CInstance::Find(kThingId);
    ASSERT_NE(thing, nullptr);

    EXPECT_EQ(Call("sequence_instance_override_object", {ObjectArg(playing), Real(kOther), Real(kThingId)}),
              Gives("-1"));
    Steps();
    EXPECT_EQ(InstancesOf(kOther).size(), others) << "the override makes nothing";
    EXPECT_TRUE(thing->m_InstFlags & INSTANCE_IN_SEQUENCE);
    EXPECT_EQ(thing->m_pOwningSequence, playing);
    EXPECT_FLOAT_EQ(thing->m_x, 7);

    // Pause releases it; play takes it again at the next step; removal releases it unharmed.
    Quiet("layer_sequence_pause", {Real(id)});
    EXPECT_FALSE(thing->m_InstFlags & INSTANCE_IN_SEQUENCE);
    const float head = playing->m_headPosition;
    Steps(3);
    EXPECT_EQ(playing->m_headPosition, head) << "a paused instance keeps its head";
    Quiet("layer_sequence_play", {Real(id)});
    Steps();
    EXPECT_TRUE(thing->m_InstFlags & INSTANCE_IN_SEQUENCE);
    Quiet("layer_sequence_destroy", {Real(id)});
    EXPECT_EQ(CInstance::Find(kThingId), thing);
    EXPECT_FALSE(thing->Marked());
    EXPECT_FALSE(thing->m_InstFlags & INSTANCE_IN_SEQUENCE);
    EXPECT_EQ(thing->m_pOwningSequence, nullptr);
}

TEST_F(SequencePlay, AnOverrideAfterSetUpReplacesTheOwnedInstanceAndMakesNoOther)
{
    CSequence* sequence = NewSequence(20, 0, 60);
    CSequenceBaseTrack* track = Track(kSeqTrackInstance, sequence);
    Keyframe<CInstanceTrackKey>(track, 0, 20)[0]->m_objectIndex = kListener;
    const int32_t id = Place(sequence);
    Steps();
    ASSERT_EQ(InstancesOf(kListener).size(), 1u);
    // -3 overrides every key: the owned instance goes, the new object is never made.
    Call("sequence_instance_override_object", {ObjectArg(Playing(id)), Real(-3), Real(kOther)});
    const size_t others = InstancesOf(kOther).size();
    Steps(2);
    EXPECT_TRUE(InstancesOf(kListener).empty());
    EXPECT_EQ(InstancesOf(kOther).size(), others);
    EXPECT_EQ(Call("sequence_instance_override_object", {Real(3), Real(1), Real(2)}).error,
              "sequence_instance_override_object() - specified sequence instance is not valid");
}

TEST_F(SequencePlay, AMirroredTrackFlipsAndTheElementTintsTheDrivenInstance)
{
    struct Case
    {
        std::vector<float> scale;
        float rotation;
        float xscale, yscale, angle;
    } cases[] = {
        // x scale -1: the angle (half a turn) differs, so it turns back and x scale is negated.
        {{-1, 1}, 0, -1, 1, 0},
        // y scale -1 with no rotation: the angle (0) matches, so y scale is negated.
        {{1, -1}, 0, 1, -1, 0},
        {{2, 3}, 0, 2, 3, 0},
    };
    for (const Case& c : cases)
    {
        CSequence* sequence = NewSequence(20, 1, 60);
        CSequenceBaseTrack* track = Track(kSeqTrackInstance, sequence);
        Keyframe<CInstanceTrackKey>(track, 0, 20)[0]->m_objectIndex = kListener;
        Parameter(track, "scale", {c.scale[0], c.scale[1]}, 20);
        Parameter(track, "rotation", {c.rotation}, 20);
        const int32_t id = Place(sequence);
        CLayerSequenceElement* element = Element(id);
        element->m_imageBlend = 0x0000FF;
        element->m_imageAlpha = 0.5f;
        Steps();
        ASSERT_EQ(InstancesOf(kListener).size(), 1u);
        CInstance* driven = InstancesOf(kListener)[0];
        EXPECT_FLOAT_EQ(driven->m_ImageScaleX, c.xscale) << c.scale[0] << " " << c.scale[1];
        EXPECT_FLOAT_EQ(driven->m_ImageScaleY, c.yscale) << c.scale[0] << " " << c.scale[1];
        EXPECT_NEAR(std::fmod(driven->m_ImageAngle + 360, 360.0f), c.angle, 1e-3) << c.scale[0];
        EXPECT_EQ(driven->m_ImageBlend, 0x0000FFu);
        EXPECT_FLOAT_EQ(driven->m_ImageAlpha, 0.5f);
        Quiet("layer_sequence_destroy", {Real(id)});
    }
}

// ---------------------------------------------------------------------------------------------
// The element rows on a playing instance

TEST_F(SequencePlay, ElementRowsActOnThePlayingInstance)
{
    CSequence* sequence = NewSequence(30, 0, 60);
    const int32_t id = Place(sequence);
    Expect({
        {"layer_sequence_headpos", {Real(id), Real(-5)}, Gives("-1")},
        {"layer_sequence_get_headpos", {Real(id)}, Gives("0")},
        {"layer_sequence_headpos", {Real(id), Real(99)}, Gives("-1")},
        {"layer_sequence_get_headpos", {Real(id)}, Gives("30")},
        {"layer_sequence_headdir", {Real(id), Real(-0.1)}, Gives("-1")},
        {"layer_sequence_get_headdir", {Real(id)}, Gives("-1")},
        {"layer_sequence_headdir", {Real(id), Real(0)}, Gives("-1")},
        {"layer_sequence_get_headdir", {Real(id)}, Gives("-1")},
        {"layer_sequence_headdir", {Real(id), Real(0.1)}, Gives("-1")},
        {"layer_sequence_get_headdir", {Real(id)}, Gives("1")},
        {"layer_sequence_get_headdir", {Real(99999)}, Gives("1")},
        {"layer_sequence_is_paused", {Real(id)}, Gives("0")},
        {"layer_sequence_is_paused", {Real(99999)}, Gives("-1")},
        {"layer_sequence_speedscale", {Real(id), Real(2)}, Gives("-1")},
        {"layer_sequence_get_speedscale", {Real(id)}, Gives("2")},
        {"layer_sequence_get_length", {Real(id)}, Gives("30")},
        {"sequence_instance_exists", {Real(sequence->m_id)}, Gives("true")},
    });
    EXPECT_EQ(Quiet("layer_sequence_get_sequence", {Real(id)}).substr(0, 6), "<kind ");

    // Play on a finished instance: from 0 forwards, from length - 1 backwards.
    Steps();
    ASSERT_TRUE(Playing(id)->m_finished);
    Quiet("layer_sequence_play", {Real(id)});
    EXPECT_EQ(Quiet("layer_sequence_get_headpos", {Real(id)}), "0");
    EXPECT_EQ(Quiet("layer_sequence_is_finished", {Real(id)}), "0");
    Quiet("layer_sequence_headdir", {Real(id), Real(-1)});
    Steps();
    ASSERT_TRUE(Playing(id)->m_finished);
    Quiet("layer_sequence_play", {Real(id)});
    EXPECT_EQ(Quiet("layer_sequence_get_headpos", {Real(id)}), "29");

    // Pause on a playing instance, twice; play resumes.
    Quiet("layer_sequence_pause", {Real(id)});
    Quiet("layer_sequence_pause", {Real(id)});
    EXPECT_EQ(Quiet("layer_sequence_is_paused", {Real(id)}), "1");
    Quiet("layer_sequence_play", {Real(id)});
    EXPECT_EQ(Quiet("layer_sequence_is_paused", {Real(id)}), "0");
    EXPECT_EQ(Quiet("layer_sequence_get_headpos", {Real(id)}), "29") << "not finished: only resumed";
}

// ---------------------------------------------------------------------------------------------
// Events

TEST_F(SequencePlay, MessagesBroadcastInOrderWithTheirElementAndAMapThatGoes)
{
    // Message keyframes at 5 ("c") and 10 ("a", "b"); a listener records each broadcast's map.
    CSequence* sequence = NewSequence(30, 0, 60);
    Keyframe<CMessageEventKey>(sequence->m_messageEvents, 10, 1)[0]->SetEvents(
        std::vector<const char*>{"a", "b"}.data(), 2);
    Keyframe<CMessageEventKey>(sequence->m_messageEvents, 5, 1)[0]->SetEvents(
        std::vector<const char*>{"c"}.data(), 1);
    Bind(sequence, "event_broadcast_message", RecordCall<kBroadcast>);
    const int32_t id = Place(sequence);
    Command_Create_Depth(kListener, 0, 0, 0, nullptr);
    std::vector<std::map<std::string, std::string>> seen;
    std::vector<int32_t> maps;
    int made = 0;
    g_traceBodies[0] = [&](CInstance*, CInstance*)
    {
        seen.push_back(MapEntries(g_Generic_EventData));
        maps.push_back(g_Generic_EventData);
        // An instance made by a handler does not hear this broadcast.
        if (made++ == 0) Command_Create_Depth(kListener, 0, 0, 0, nullptr);
    };
    Playing(id)->m_headPosition = 9.5f;
    Steps();
    ASSERT_EQ(seen.size(), 3u) << "a, then b for both listeners (the new one hears only b)";
    EXPECT_EQ(seen[0]["message"], "a");
    EXPECT_EQ(seen[0]["event_type"], "sequence event");
    EXPECT_EQ(seen[0]["element_id"], std::to_string(id));
    EXPECT_EQ(seen[1]["message"], "b");
    EXPECT_EQ(seen[2]["message"], "b");
    EXPECT_EQ(Tags(), (std::vector<std::string>{"broadcast", "broadcast"}));
    EXPECT_EQ(g_Generic_EventData, -1);
    for (int32_t map : maps)
        EXPECT_EQ(GetDsMap(map), nullptr) << "each map destroyed after its broadcast";

    // Backwards across both: 10 before 5.
    seen.clear();
    Playing(id)->m_headPosition = 11;
    Playing(id)->m_headDirection = -1;
    Playing(id)->m_speedScale = 7;
    Steps();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0]["message"], "a");
    EXPECT_EQ(seen[4]["message"], "c");

    // A paused instance collects nothing.
    seen.clear();
    Quiet("layer_sequence_pause", {Real(id)});
    Playing(id)->m_headPosition = 11;
    Steps();
    EXPECT_TRUE(seen.empty());
    g_methodCalls.clear();
}

TEST_F(SequencePlay, AMomentRunsWithTheSequenceInstanceAsSelf)
{
    CSequence* sequence = NewSequence(30, 1, 60);
    CMomentEventKey* moment = Keyframe<CMomentEventKey>(sequence->m_momentEvents, 12, 1)[0];
    Bind(moment, "event", RecordCall<kMoment>);
    // A moment whose "event" is no method fires nothing.
    Keyframe<CMomentEventKey>(sequence->m_momentEvents, 3, 1);
    const int32_t id = Place(sequence);
    g_methodCalls.clear();
    Playing(id)->m_headPosition = 11.5f;
    Steps();
    ASSERT_EQ(Tags(), (std::vector<std::string>{"moment"}));
    EXPECT_EQ(g_methodCalls[0].self, Playing(id));

    // Looping from 29.5 to 0.5 and on to 3.5 passes frame 3 only.
    g_methodCalls.clear();
    Playing(id)->m_headPosition = 29.5f;
    Playing(id)->m_speedScale = 4;
    Steps();
    EXPECT_TRUE(g_methodCalls.empty());
}

TEST_F(SequencePlay, ABroadcastHandlerMayDestroyTheElementWhoseMomentIsPending)
{
    CSequence* sequence = NewSequence(30, 0, 60);
    Keyframe<CMessageEventKey>(sequence->m_messageEvents, 10, 1)[0]->SetEvents(
        std::vector<const char*>{"go"}.data(), 1);
    Bind(Keyframe<CMomentEventKey>(sequence->m_momentEvents, 10, 1)[0], "event", RecordCall<kMoment>);
    const int32_t id = Place(sequence);
    Command_Create_Depth(kListener, 0, 0, 0, nullptr);
    int heard = 0;
    g_traceBodies[0] = [&](CInstance*, CInstance*)
    {
        ++heard;
        Call("layer_sequence_destroy", {Real(id)});
    };
    g_methodCalls.clear();
    Playing(id)->m_headPosition = 9.5f;
    Steps();
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(g_methodCalls.empty()) << "the moment's instance is gone";
    EXPECT_EQ(Element(id), nullptr);
}

TEST_F(SequencePlay, SequenceMethodsRunForTheirInstances)
{
    CSequence* sequence = NewSequence(30, 0, 60);
    Bind(sequence, "event_create", RecordCall<kCreate>);
    Bind(sequence, "event_step", RecordCall<kStep>);
    Bind(sequence, "event_step_begin", RecordCall<kBegin>);
    Bind(sequence, "event_destroy", RecordCall<kDestroy>);
    Bind(sequence, "event_clean_up", RecordCall<kCleanUp>);
    // A value that is no method is passed over.
    sequence->Add("event_step_end", Real(3).v, 0);
    g_methodCalls.clear();
    const int32_t id = Place(sequence);
    g_SequenceManager.PerformInstanceEvents(Run_Room, EVENT_STEP, 1);
    g_SequenceManager.PerformInstanceEvents(Run_Room, EVENT_STEP, 0);
    g_SequenceManager.PerformInstanceEvents(Run_Room, EVENT_STEP, 2);
    g_SequenceManager.PerformInstanceEvents(Run_Room, EVENT_OTHER, 10);
    // A paused instance gets no step methods.
    Quiet("layer_sequence_pause", {Real(id)});
    g_SequenceManager.PerformInstanceEvents(Run_Room, EVENT_STEP, 0);
    Quiet("layer_sequence_destroy", {Real(id)});
    EXPECT_EQ(Tags(), (std::vector<std::string>{"create", "step_begin", "step", "destroy", "clean_up"}));
    for (const MethodCall& call : g_methodCalls)
        EXPECT_NE(call.self, nullptr);
    g_methodCalls.clear();
}

// ---------------------------------------------------------------------------------------------
// Sprites made from sequences

TEST_F(SequencePlay, SpritesMadeFromSequencesStepThroughTheirFrames)
{
    // A sprite whose sequence shows image 0 over frames 0-1 and image 3 over 2-4 (a gap at 1-2),
    // 4 frames long, played once at a frame a step.
    const int32_t sprite = Sprite_AddEmpty();
    auto* sequence = new CSequence();
    if (g_fGarbageCollection) AddGlobalObject(sequence);
    Sprite_Data(sprite)->m_sequence = sequence;
    sequence->m_length = 4;
    CSequenceBaseTrack* frames = Seq_NewTrack(kSeqTrackSpriteFrames);
    sequence->AddTrack(frames);
    Keyframe<CSpriteFramesTrackKey>(frames, 0, 1)[0]->m_imageIndex = 0;
    Keyframe<CSpriteFramesTrackKey>(frames, 2, 2)[0]->m_imageIndex = 3;

    // The speed rows read and write the sequence's speed.
    Call("sprite_set_speed", {Real(sprite), Real(1), Real(1)});
    EXPECT_EQ(sequence->m_playbackSpeed, 1);
    EXPECT_EQ(sequence->m_playbackSpeedType, 1);
    sequence->m_playbackSpeed = 2;
    EXPECT_EQ(Quiet("sprite_get_speed", {Real(sprite)}), "2");
    EXPECT_EQ(Quiet("sprite_get_speed_type", {Real(sprite)}), "1");
    sequence->m_playbackSpeed = 1;

    // An instance steps through the frames and gets Animation End when the play ends.
    CInstance* listener = Command_Create_Depth(kListener, 0, 0, 0, nullptr);
    listener->SetSpriteIndex(sprite);
    g_trace.clear();
    std::vector<float> images;
    for (int step = 0; step < 4; ++step)
    {
        Instance_Animate(listener);
        images.push_back(listener->m_ImageIndex);
    }
    EXPECT_EQ(images[1], 3) << "the frames track's value at head 2";
    EXPECT_EQ(listener->m_SequencePosition, 4);
    ASSERT_EQ(g_trace.size(), 1u) << "Animation End in the step that reached the end";
    EXPECT_EQ(g_trace[0].type, EVENT_OTHER);
    EXPECT_EQ(g_trace[0].number, EVENT_OTHER_ANIMATION_END);

    // A sprite element takes the image of the key in force, -1 in the gap.
    const int32_t element = Make("layer_sprite_create", {Str("Assets"), Real(0), Real(0), Real(sprite)});
    auto* placed = static_cast<CLayerSpriteElement*>(CLayerManager::GetElementFromID(Run_Room, element));
    ASSERT_NE(placed, nullptr);
    placed->m_sequencePos = 0.5f;
    sequence->m_playbackSpeed = 0.75f;
    Call("sprite_set_speed", {Real(sprite), Real(0.75), Real(1)});
    std::vector<float> shown;
    for (int step = 0; step < 3; ++step)
    {
        Run_Room->UpdateLayers();
        shown.push_back(placed->m_imageIndex);
    }
    EXPECT_EQ(shown, (std::vector<float>{-1, 3, 3})) << "heads 1.25, 2, 2.75";
    Quiet("layer_sprite_destroy", {Real(element)});
    Sprite_Init(); // the sprites and their names: Sprite_Free keeps the names for the next game
}

// ---------------------------------------------------------------------------------------------
// Audio tracks, heard on the test device

TEST_F(SequencePlay, AnAudioKeyStartsRestartsMirrorsPausesAndStopsItsSound)
{
    AudioWorld audio;
    const std::vector<uint8_t> tone = WaveImage(1, 44100, std::vector<int16_t>(44100, 16384));
    ASSERT_TRUE(audio.Load({std::nullopt, {Sound("tone", kPackSoundWave, 0)}, {tone}}));
    Audio_Tick();
    // Sound 0 from frame 0 to 20 of a 40-frame sequence playing a frame a step (60 a second).
    CSequence* sequence = NewSequence(40, 0, 60);
    Keyframe<CAudioTrackKey>(Track(kSeqTrackAudio, sequence), 0, 20)[0]->m_soundIndex = 0;
    const int32_t id = Place(sequence);
    CSequenceInstance* playing = Playing(id);
    const auto record = [playing]
    {
        CSeqTrackAudioInfo out;
        playing->m_audio.ForEach([&out](CSeqTrackAudioInfo& found) { out = found; });
        return out;
    };

    Steps();
    const CSeqTrackAudioInfo first = record();
    ASSERT_GE(first.emitter, 0);
    ASSERT_GE(first.sound, 0);
    EXPECT_TRUE(Audio_SoundIsPlaying(first.sound));
    EXPECT_NEAR(Audio_GetTrackPos(first.sound), 1.0 / 60, 1e-3) << "head 1: a frame into the clip";
    EXPECT_NEAR(audio.Render(2048)[2 * 2047], 0.5f * 0.70710678f, 1e-3f) << "heard";
    Steps();
    EXPECT_EQ(record().sound, first.sound) << "the key stays active: one sound";

    // Backwards the sound restarts at the mirrored place: 20 - 1 - 1 frames into the clip.
    playing->m_headDirection = -1;
    Steps();
    const CSeqTrackAudioInfo back = record();
    EXPECT_NE(back.sound, first.sound);
    EXPECT_EQ(back.direction, -1);
    EXPECT_FALSE(Audio_SoundIsPlaying(first.sound));
    EXPECT_NEAR(Audio_GetTrackPos(back.sound), 18.0 / 60, 1e-3);

    // Pause pauses it and keeps it; play resumes it.
    Quiet("layer_sequence_pause", {Real(id)});
    EXPECT_TRUE(Audio_SoundIsPaused(back.sound));
    Quiet("layer_sequence_play", {Real(id)});
    EXPECT_FALSE(Audio_SoundIsPaused(back.sound));

    // A head that does not move restarts it every step.
    playing->m_speedScale = 0;
    Steps();
    const int32_t still = record().sound;
    Steps();
    EXPECT_NE(record().sound, still);

    // Past the key the sound stops; removing the element releases the emitter.
    playing->m_speedScale = 1;
    playing->m_headDirection = 1;
    playing->m_headPosition = 25;
    Steps();
    EXPECT_EQ(record().sound, -1);
    Quiet("layer_sequence_destroy", {Real(id)});
    EXPECT_FALSE(Audio_EmitterExists(first.emitter));
}

TEST_F(SequencePlay, ASequenceNestedInItselfIsWalkedOnce)
{
    // The sequence's own track plays it again, and an instance track drives one Listener: set-up,
    // update, the object list and drawing each meet the sequence once.
    CSequence* sequence = NewSequence(20, 1, 60);
    Keyframe<CSequenceTrackKey>(Track(kSeqTrackSequence, sequence), 0, 20)[0]->m_sequenceId = sequence->m_id;
    Keyframe<CInstanceTrackKey>(Track(kSeqTrackInstance, sequence), 0, 20)[0]->m_objectIndex = kListener;
    const int32_t id = Place(sequence);
    Steps(3);
    EXPECT_EQ(InstancesOf(kListener).size(), 1u);
    std::vector<int32_t> objects;
    sequence->GetObjectIDs(objects);
    EXPECT_EQ(objects, std::vector<int32_t>{kListener});
    EXPECT_EQ(g_SeqStack.m_count, 0) << "the stack is balanced";
    Quiet("layer_sequence_destroy", {Real(id)});
    EXPECT_TRUE(InstancesOf(kListener).empty());
}
