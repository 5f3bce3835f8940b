// Script properties of sequences, sequence instances, tracks, stores, keyframes, keys and
// evaluation nodes: what each reads and stores, the index and array errors, the console lines of
// out-of-range numbers, and the refusal of elements of another class or key kind.
#include <gtest/gtest.h>

#include "Files/TimeLine/Sequence_EvalNode.h"
#include "Files/TimeLine/Sequence_Instance.h"
#include "SequenceWorld.h"

namespace
{
// Reads and writes sequence objects through their script properties by name, then checks the
// stored fields, the raised error texts and the console lines. The helpers turn a property into
// plain C++ values or catch the text of a raised error, so that a test can compare it in one line.
// After a refused write the tests generally read the state again, because a refusal has to leave
// the old value in place. Console text gathers in debug.text and must be cleared before a line is
// compared on its own.
class SequenceProperties : public SequenceWorld
{
protected:
    // A keyframe of key class K at `frame` with one key on channel 0.
    template <typename K>
    static CKeyframeBase* KeyframeOf(IKeyframeStore* store, float frame, K** key = nullptr)
    {
        auto* channels = new SeqChannelMap();
        K* made = new K();
        // The key's own channel number is set to match the slot it is inserted under, since a new
        // key starts at -1.
        made->m_channel = 0;
        channels->Insert(0, made);
        EXPECT_TRUE(store->AddKeyframeCommon(frame, 1, false, false, channels));
        if (key) *key = made;
        // Returns the last entry, which is the new one because the tests add to a store in rising
        // frame order, such as 1, 9 and 20.
        return store->At(store->getKeyframeCount() - 1);
    }

    static std::string Text(QXObjectBase* object, const char* name)
    {
        OwnedValue out;
        Get(object, name, out.v);
        // The result is copied into a std::string before the owned value goes out of scope, so no
        // pointer into the property's text escapes.
        return RValue_Text(&out.v) ? RValue_Text(&out.v) : "(none)";
    }

    // The reals of an array property read as a whole.
    static std::vector<double> Reals(QXObjectBase* object, const char* name)
    {
        OwnedValue out;
        Get(object, name, out.v);
        std::vector<double> reals;
        // Anything but an array gives an empty vector, so a wrong kind shows up as a failed
        // comparison and not as a bad read. The elements themselves are taken as reals without a
        // check.
        if (KIND_RValue(&out.v) != VALUE_ARRAY) return reals;
        for (int32_t i = 0; i < out.v.pArray->length; ++i)
            reals.push_back(out.v.pArray->m_Array[i].val);
        return reals;
    }

    // The objects of an array property read as a whole.
    static std::vector<QXObjectBase*> Objects(QXObjectBase* object, const char* name)
    {
        OwnedValue out;
        Get(object, name, out.v);
        std::vector<QXObjectBase*> objects;
        if (KIND_RValue(&out.v) != VALUE_ARRAY) return objects;
        for (int32_t i = 0; i < out.v.pArray->length; ++i)
            objects.push_back(out.v.pArray->m_Array[i].pObj);
        // The pointers outlive the array value they were read from, so the objects must be held by
        // something else while a test uses them.
        return objects;
    }

    static std::string SetRaises(QXObjectBase* object, const char* name, const RValue& value,
                                 int32_t index = ARRAY_INDEX_NONE)
    {
        // An error raised by the write is caught and its text returned. Leaving the index out
        // writes the property as a whole, which is a different path from writing one element.
        return Raised([&] { Set(object, name, value, index); });
    }
    static std::string GetRaises(QXObjectBase* object, const char* name, int32_t index)
    {
        OwnedValue out;
        return Raised([&] { Get(object, name, out.v, index); });
    }

    static void Drop(CSequenceBaseClass* object)
    {
        if (!g_fGarbageCollection) delete object;
    }
};

TEST_P(SequenceProperties, SequenceFieldsClampRefuseAndPrint)
{
    CSequence* sequence = g_SequenceManager.GetNewSequence();
    EXPECT_EQ(Text(sequence, "name"), "");
    EXPECT_STREQ(sequence->m_class, "Sequence");

    // A valid value that is also the highest accepted one is set first. The read after the loop
    // must still give 2, which shows that 3 and -1 were refused and not clamped.
    Set(sequence, "loopmode", Real(2));
    for (double bad : {3.0, -1.0})
    {
        // Cleared on each round, because the comparison is with the whole text gathered so far.
        debug.text.clear();
        Set(sequence, "loopmode", Real(bad));
        EXPECT_EQ(debug.text, "Trying to set loopmode property of sequence to out-of-bounds value " +
                                  std::string(bad > 0 ? "3.000000" : "-1.000000") + "\n");
    }
    EXPECT_EQ(GetReal(sequence, "loopmode"), 2);
    debug.text.clear();
    // The limits differ by property: loopmode took 2 above, while here 2 is already out of bounds.
    Set(sequence, "playbackSpeedType", Real(2));
    EXPECT_EQ(debug.text,
              "Trying to set playbackSpeedType property of sequence to out-of-bounds value 2.000000\n");
    // Length and volume behave differently from the modes above: a negative number is stored as 0
    // instead of being refused.
    Set(sequence, "length", Real(-5));
    Set(sequence, "volume", Real(-5));
    EXPECT_EQ(GetReal(sequence, "length"), 0);
    EXPECT_EQ(GetReal(sequence, "volume"), 0);
    EXPECT_EQ(GetReal(sequence, "event_step"), -1) << "event members start as -1";
    EXPECT_EQ(GetRaises(sequence, "length", 0), "trying to index a property which is not an array");
    EXPECT_EQ(SetRaises(sequence, "xorigin", Real(1), 2), "trying to index a property which is not an array");

    // Tracks written back come out reversed; the whole array is checked first.
    CSequenceBaseTrack* a = Seq_NewTrack(kSeqTrackGraphic);
    CSequenceBaseTrack* b = Seq_NewTrack(kSeqTrackAudio);
    // Each added track goes to the head of the list, so adding a and then b reads back as b, a.
    sequence->AddTrack(a);
    sequence->AddTrack(b);
    ASSERT_EQ(Objects(sequence, "tracks"), (std::vector<QXObjectBase*>{b, a}));
    {
        OwnedValue tracks;
        Get(sequence, "tracks", tracks.v);
        // Writing the array adds its entries one by one at the head: b goes in first, then a in
        // front of it. What was read as b, a therefore reads back as a, b, and a script that
        // copies the list onto itself reverses it.
        Set(sequence, "tracks", tracks.v);
    }
    EXPECT_EQ(Objects(sequence, "tracks"), (std::vector<QXObjectBase*>{a, b}));
    OwnedValue mixed;
    // The valid track comes first and the wrong object second. The error names entry 1, and the
    // list is unchanged afterwards, so no entry may be applied before all have been checked.
    mixed.v = ObjectArray({a, sequence});
    EXPECT_EQ(SetRaises(sequence, "tracks", mixed.v),
              "Entry 1 in array passed to tracks property is not a track");
    // The same bad array with an index gives the other message, so the index is refused before the
    // contents are looked at.
    EXPECT_EQ(SetRaises(sequence, "tracks", mixed.v, 0),
              "Can't currently set an individual element of the tracks property");
    EXPECT_EQ(Objects(sequence, "tracks"), (std::vector<QXObjectBase*>{a, b}));
    OwnedValue one;
    // Reading one element works although writing one does not. The message for a bad index quotes
    // both numbers, here 2 and 2, since valid indexes end at 1.
    Get(sequence, "tracks", one.v, 1);
    EXPECT_EQ(one.v.pObj, b);
    EXPECT_EQ(GetRaises(sequence, "tracks", 2), "trying to access index 2 from an array with 2 elements");
}

TEST_P(SequenceProperties, KeyframeArraysTakeOnlyKeyframesOfTheirStoresKind)
{
    CSequence* sequence = g_SequenceManager.GetNewSequence();
    CKeyframeBase* message = KeyframeOf<CMessageEventKey>(sequence->m_messageEvents, 4);
    // The moment keyframe lives in a second store of the same sequence, so it is a valid keyframe
    // offered to the wrong store below.
    CKeyframeBase* moment = KeyframeOf<CMomentEventKey>(sequence->m_momentEvents, 2);
    ASSERT_EQ(Objects(sequence, "messageEventKeyframes"), (std::vector<QXObjectBase*>{message}));
    // This property can be read only as a whole, unlike tracks: even index 0 is answered as if it
    // were no array.
    EXPECT_EQ(GetRaises(sequence, "momentKeyframes", 0), "trying to index a property which is not an array");

    // A number, and a keyframe of moments offered as a message keyframe: refused, nothing changes.
    {
        OwnedValue numbers;
        numbers.v = ObjectArray({});
        RValue three;
        SetReal(&three, 3);
        AddRValueToArray(numbers.v.pArray, &three);
        EXPECT_EQ(SetRaises(sequence, "messageEventKeyframes", numbers.v),
                  "Invalid value found in keyframe array passed to keyframes property");
    }
    OwnedValue foreign;
    foreign.v = ObjectArray({moment});
    EXPECT_EQ(SetRaises(sequence, "messageEventKeyframes", foreign.v),
              "Invalid value found in keyframe array passed to keyframes property");
    EXPECT_EQ(SetRaises(sequence, "messageEventKeyframes", foreign.v, 0),
              "Can't currently set an individual element of the keyframes property");
    // Count and identity are both checked after three refused writes, since a store that had been
    // emptied and refilled could still hold one entry.
    EXPECT_EQ(sequence->m_messageEvents->getKeyframeCount(), 1);
    EXPECT_EQ(sequence->m_messageEvents->At(0), message);

    // The same check on a track's store, then an accepted write in the given order.
    CSequenceBaseTrack* graphic = Seq_NewTrack(kSeqTrackGraphic);
    sequence->AddTrack(graphic);
    CKeyframeBase* early = KeyframeOf<CGraphicTrackKey>(graphic->getKeyframeStore(), 1);
    CKeyframeBase* late = KeyframeOf<CGraphicTrackKey>(graphic->getKeyframeStore(), 9);
    // The same foreign keyframe is offered twice, through the track and through its store
    // directly. Both routes must apply the check, because a script can reach either.
    EXPECT_EQ(SetRaises(graphic, "keyframes", foreign.v),
              "Invalid value found in keyframe array passed to keyframes property");
    EXPECT_EQ(SetRaises(graphic->getKeyframeStore(), "keyframes", foreign.v),
              "Invalid value found in keyframe array passed to keyframes property");
    OwnedValue swapped;
    swapped.v = ObjectArray({late, early});
    // The keyframe at frame 9 is placed before the one at frame 1 and stays there, so a write
    // keeps the given order and does not sort by frame.
    Set(graphic, "keyframes", swapped.v);
    EXPECT_EQ(Objects(graphic, "keyframes"), (std::vector<QXObjectBase*>{late, early}));

    // A keyframe's channels take only keys of its kind.
    CAudioTrackKey* audio = new CAudioTrackKey();
    CGraphicTrackKey* own = nullptr;
    CKeyframeBase* third = KeyframeOf<CGraphicTrackKey>(graphic->getKeyframeStore(), 20, &own);
    OwnedValue keys;
    // The first key is the one already present, the second has the wrong kind. The keyframe must
    // still hold only its own key after the refusal.
    keys.v = ObjectArray({own, audio});
    EXPECT_EQ(SetRaises(third, "channels", keys.v),
              "Entry 1 in array passed to channels property is not an keyframe channel");
    EXPECT_EQ(Objects(third, "channels"), (std::vector<QXObjectBase*>{own}));
    // Setting "channels" files keys by their channel numbers.
    CGraphicTrackKey* second = new CGraphicTrackKey();
    // The channel numbers have to be set before the write, as they decide where each key is filed.
    // The array gives 7 and then 5, and it reads back as 5 and then 7.
    second->m_channel = 5;
    own->m_channel = 7;
    keys.v = ObjectArray({own, second});
    Set(third, "channels", keys.v);
    EXPECT_EQ(Objects(third, "channels"), (std::vector<QXObjectBase*>{second, own}));
    // The audio key was refused and so belongs to nothing, which leaves it to the test. The
    // accepted keys must not be dropped here, as their keyframe holds them.
    Drop(audio);

    // An empty array empties the store.
    OwnedValue empty;
    empty.v = ObjectArray({});
    Set(sequence, "messageEventKeyframes", empty.v);
    EXPECT_EQ(sequence->m_messageEvents->getKeyframeCount(), 0);
}

TEST_P(SequenceProperties, InstanceFieldsFollowTheirSequence)
{
    CSequence* sequence = g_SequenceManager.GetNewSequence();
    sequence->m_length = 30;
    CSequenceInstance* instance = g_SequenceManager.GetNewInstance();
    EXPECT_STREQ(instance->m_class, "SequenceInstance");
    EXPECT_EQ(GetReal(instance, "sequence"), -1) << "no live sequence: the id";
    // The property takes a number as an id. Once that id names a live sequence, reading gives the
    // sequence object instead of the number.
    Set(instance, "sequence", Real(sequence->m_id));
    EXPECT_EQ(debug.text, "setting sequence ID " + std::to_string(sequence->m_id) + "!!!\n");
    debug.text.clear();
    Set(instance, "sequence", Real(77));
    EXPECT_EQ(debug.text, "sequence property - specified sequence does not exist\n");
    debug.text.clear();
    // The two refusals have their own lines: an id without a sequence, and an object of another
    // class. Neither may disturb the link, which is why the sequence is read back afterwards.
    Set(instance, "sequence", ObjectValueOf(instance));
    EXPECT_EQ(debug.text, "sequence property - specified object is not a sequence\n");
    OwnedValue read;
    Get(instance, "sequence", read.v);
    EXPECT_EQ(read.v.pObj, sequence);

    // The head is held within the sequence: 99 becomes its length, 30, and -4 becomes 0. The last
    // head position moves along with it, so the two agree after a jump.
    Set(instance, "headPosition", Real(99));
    EXPECT_EQ(instance->m_headPosition, 30);
    EXPECT_EQ(instance->m_lastHeadPosition, 30);
    Set(instance, "headPosition", Real(-4));
    EXPECT_EQ(instance->m_headPosition, 0);
    // Neither number is kept as given: after -0.5 and then 0 the direction reads -1.
    Set(instance, "headDirection", Real(-0.5));
    Set(instance, "headDirection", Real(0));
    EXPECT_EQ(GetReal(instance, "headDirection"), -1);
    Set(instance, "volume", Real(-2));
    EXPECT_EQ(GetReal(instance, "volume"), 0);
    EXPECT_EQ(GetReal(instance, "paused"), 0);
    // Paused and finished can be read but not written, and the attempt raises an error instead of
    // printing a console line.
    EXPECT_EQ(SetRaises(instance, "paused", Real(1)), "Unable to set property");
    EXPECT_EQ(SetRaises(instance, "finished", Real(1)), "Unable to set property");
    EXPECT_EQ(GetReal(instance, "elementID"), -1) << "no room runs";
    EXPECT_EQ(Objects(instance, "activeTracks"), std::vector<QXObjectBase*>{});

    // With its sequence gone the head is only held at 0 or more.
    g_SequenceManager.FreeSequence(sequence);
    // With no sequence left there is no length to hold the head to, so 45 is kept although the old
    // limit was 30.
    Set(instance, "headPosition", Real(45));
    EXPECT_EQ(instance->m_headPosition, 45);
    // The instance remembers the id, not a pointer, so freeing the sequence leaves the number
    // behind. It differs from the -1 of an instance that was given no sequence.
    EXPECT_EQ(GetReal(instance, "sequence"), 0) << "the id, now naming nothing";
    g_SequenceManager.FreeInstance(instance);
}

TEST_P(SequenceProperties, KeysReadAndWriteTheirValues)
{
    auto* colour = new CColorTrackKey();
    EXPECT_EQ(Reals(colour, "colour"), (std::vector<double>{1, 1, 1, 1}));
    {
        OwnedValue array;
        array.v = ObjectArray({});
        // The array starts with alpha: 0.5 times 255 is 127.5, cut to 127 or 0x7F in the top byte.
        // The next entry is red, 255 in the lowest byte, which together give 0x7F0000FF.
        for (double channel : {0.5, 1.0, 0.0, 0.0})
        {
            RValue value;
            SetReal(&value, channel);
            AddRValueToArray(array.v.pArray, &value);
        }
        Set(colour, "colour", array.v);
    }
    EXPECT_EQ(colour->m_colour, 0x7F0000FFu) << "alpha 127, pure red";
    EXPECT_FLOAT_EQ(float(GetReal(colour, "color", 0)), 127.0f / 255.0f);
    EXPECT_EQ(GetRaises(colour, "colour", 4), "trying to access index 4 from an array with 4 elements");
    // One channel can be read by index but not written, and the error is the one for a property
    // that is no array.
    EXPECT_EQ(SetRaises(colour, "colour", Real(1), 0), "trying to index a property which is not an array");
    // A single number is taken as the whole packed colour. A double holds any 32-bit value
    // exactly, so nothing is lost on the way.
    Set(colour, "colour", Real(double(0xFF0000FFu)));
    EXPECT_EQ(colour->m_colour, 0xFF0000FFu);
    EXPECT_EQ(GetReal(colour, "curve"), -1);

    auto* real = new CRealTrackKey();
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    // The curve is given by id and read back as an object, so a script that saves the property
    // gets something other than the number it wrote.
    Set(real, "curve", Real(curve->m_id));
    OwnedValue held;
    Get(real, "curve", held.v);
    EXPECT_EQ(held.v.pObj, curve);
    Set(real, "value", Real(3));
    EXPECT_EQ(GetReal(real, "curve"), -1) << "a value drops the curve";
    EXPECT_EQ(GetReal(real, "value"), 3);
    EXPECT_EQ(SetRaises(real, "curve", Real(999)),
              "Invalid curve passed to curve property of keyframe channel");

    auto* sequenceKey = new CSequenceTrackKey();
    // Here -1 is refused, so a script cannot use it to clear the sequence of a key.
    EXPECT_EQ(SetRaises(sequenceKey, "sequence", Real(-1)),
              "Invalid sequence passed to sequence property of keyframe channel");
    auto* flag = new CBoolTrackKey();
    auto* frames = new CSpriteFramesTrackKey();
    auto* graphic = new CGraphicTrackKey();
    EXPECT_EQ(GetReal(flag, "value"), 0);
    EXPECT_EQ(GetReal(frames, "imageIndex"), 0);
    EXPECT_EQ(GetReal(graphic, "spriteIndex"), -1);
    Set(graphic, "channel", Real(4));
    EXPECT_EQ(GetReal(graphic, "channel"), 4);

    auto* messages = new CMessageEventKey();
    const char* texts[] = {"a", "b"};
    messages->SetEvents(texts, 2);
    EXPECT_EQ(GetRaises(messages, "events", 2), "Trying to access entry 2 in an array with 2 elements");
    {
        OwnedValue mixed;
        mixed.v = ObjectArray({});
        RValue text;
        QXSetString(&text, "c");
        AddRValueToArray(mixed.v.pArray, &text);
        FREE_RValue(&text);
        RValue number;
        SetReal(&number, 1);
        AddRValueToArray(mixed.v.pArray, &number);
        // The string in front of the number is acceptable on its own, so this also checks that
        // nothing is stored before the whole array passes. The old count is 2 as well, hence the
        // look at the second text.
        EXPECT_EQ(SetRaises(messages, "events", mixed.v),
                  "Entry 1 in array passed to events property is not a string");
    }
    ASSERT_EQ(messages->m_eventCount, 2);
    EXPECT_STREQ(messages->m_events[1], "b");
    for (CSequenceBaseClass* key : std::initializer_list<CSequenceBaseClass*>{colour, real, sequenceKey, flag,
                                                                              frames, graphic, messages})
        Drop(key);
}

TEST_P(SequenceProperties, EvaluationNodesRebuildTheirMatrixAndMarkTheirWrites)
{
    auto* node = new TrackEvalNode();
    EXPECT_STREQ(node->m_class, "SequenceEvalNode");
    node->m_eval.colorMultiply[0] = 0.25f; // red
    node->m_eval.colorMultiply[3] = 0.75f; // alpha
    // Storage runs red, green, blue, alpha, but a whole read puts alpha first: 0.75 from slot 3,
    // then 0.25 from slot 0. An indexed read goes straight to storage, so index 0 means red there
    // and alpha in the whole array.
    EXPECT_EQ(Reals(node, "colourmultiply"), (std::vector<double>{0.75, 0.25, 1, 1})) << "alpha first";
    EXPECT_EQ(GetReal(node, "colormultiply", 0), 0.25) << "by index: red first";

    // Cleared first so that the bits found below come from this one write. A whole write of the
    // multiply marks bits 10 and 20.
    node->m_eval.changed = 0;
    Set(node, "colormultiply", Real(double(0xFFFFFFFFu)));
    EXPECT_EQ(Reals(node, "colormultiply"), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(node->m_eval.changed, (1u << 10) | (1u << 20));
    // The lowest byte of the packed number is red: 0x80 is 128, stored as 128/255, about 0.502, in
    // slot 0.
    Set(node, "coloradd", Real(double(0x00000080u)));
    EXPECT_FLOAT_EQ(node->m_eval.colorAdd[0], 128.0f / 255.0f);
    EXPECT_EQ(node->m_eval.colorMultiply[0], 1) << "the add leaves the multiply";
    node->m_eval.changed = 0;
    Set(node, "coloradd", Real(0.5), 2);
    EXPECT_EQ(node->m_eval.colorAdd[2], 0.5f);
    EXPECT_EQ(node->m_eval.changed, 0u) << "an indexed write marks nothing";
    EXPECT_EQ(SetRaises(node, "coloradd", Real(0.5), 4),
              "Trying to access index 4 from an array with 4 elements");

    // A matrix write sets bits 8, 14, 15 and 19; a component write rebuilds from the components.
    OwnedValue fifteen;
    fifteen.v = ObjectArray({});
    // One entry short of the sixteen a matrix needs, so the length check has to refuse it.
    for (int i = 0; i < 15; ++i)
    {
        RValue value;
        SetReal(&value, 2);
        AddRValueToArray(fifteen.v.pArray, &value);
    }
    EXPECT_EQ(SetRaises(node, "matrix", fifteen.v), "Invalid array passed to matrix property");
    EXPECT_EQ(GetRaises(node, "matrix", 16), "trying to access index 16 from an array with 16 elements");
    EXPECT_EQ(SetRaises(node, "matrix", Real(1), 16),
              "Trying to access index 16 from an array with 16 elements");
    node->m_eval.changed = 0;
    // Writing one matrix element marks the node, unlike writing one colour element. The four bits
    // come from this write alone, because the field was cleared just before.
    Set(node, "matrix", Real(7), 12);
    EXPECT_EQ(GetReal(node, "matrix", 12), 7);
    EXPECT_EQ(node->m_eval.changed, (1u << 8) | (1u << 14) | (1u << 15) | (1u << 19));
    // A direct matrix write lasts only until a component is set: the 7 in element 12 is replaced
    // by the new x position, 3.
    Set(node, "posx", Real(3));
    EXPECT_EQ(GetReal(node, "matrix", 12), 3) << "rebuilt from the components";
    Set(node, "xorigin", Real(1));
    EXPECT_EQ(node->m_eval.flags & 1, 1);

    EXPECT_EQ(GetReal(node, "instanceID"), -4) << "no instance track";
    EXPECT_EQ(GetReal(node, "spriteIndex"), -1);
    EXPECT_EQ(GetReal(node, "parent"), -1);
    // The -1 read above is a plain answer, but the property has no write side and raises an error
    // even for a valid-looking number.
    EXPECT_EQ(SetRaises(node, "spriteIndex", Real(1)), "Unable to set property");
    Drop(node);
}

// Runs each test with the collector off and on, which is why cleanup goes through Drop and the
// managers.
INSTANTIATE_TEST_SUITE_P(Collector, SequenceProperties, ::testing::Bool(), CollectorName);
} // namespace
