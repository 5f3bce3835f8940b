// Parameter tracks and evaluation: values of real and colour tracks from their keyframes and
// curves, the evaluation record a track's parameter sub-tracks fill, apply-once parameters, the
// track matrix and the image index of sprite-frames tracks.
#include <gtest/gtest.h>

#include <vector>

#include "Files/TimeLine/Sequence_EvalNode.h"
#include "SequenceWorld.h"

namespace
{
// Describes keyframes as plain numbers, turns them into real or colour tracks and checks the
// values read back at chosen playhead positions. The first tests ask a track directly through
// getValue. The evaluation tests hang such tracks under a graphic track, give each a parameter
// number and let EvaluateTrack write the results into a TrackEval record, which also carries
// changed bits and the mask of parameters already applied once. The last tests check the matrix
// product and the image index of sprite frames on their own.
struct RealKey
{
    float frame, length;
    // A double holds a 32-bit colour word exactly; a float would lose its low bits.
    std::vector<double> values; // one key per channel, channel = position; colours as their words
    bool stretch = false;
};

class ParameterTracks : public SequenceWorld
{
protected:
    // A real track (or a colour track when `colour`, each value a packed colour) with keyframes.
    static CSequenceParameterTrack* Track(const std::vector<RealKey>& keys, int32_t interpolation = 1,
                                          bool colour = false)
    {
        // The track kind and the key kind must agree, since the casts below are unchecked and rely
        // on `colour` alone.
        CSequenceParameterTrack* track =
            static_cast<CSequenceParameterTrack*>(Seq_NewTrack(colour ? kSeqTrackColour : kSeqTrackReal));
        track->m_interpolation = interpolation;
        for (const RealKey& key : keys)
        {
            auto* channels = new SeqChannelMap();
            for (int32_t c = 0; c < int32_t(key.values.size()); ++c)
            {
                CTrackKeyBase* made = Seq_NewKey(colour ? kSeqKeyColour : kSeqKeyReal);
                // The channel number is stored in the key and is also its place in the map, so {3,
                // 4} gives value 3 to row 0 and 4 to row 1.
                made->m_channel = c;
                if (colour)
                    static_cast<CColorTrackKey*>(made)->m_colour = uint32_t(key.values[c]);
                else
                    static_cast<CRealTrackKey*>(made)->m_value = float(key.values[c]);
                channels->Insert(c, made);
            }
            // The keyframe takes the channel map when it is added. A second key at the same frame
            // would be refused and fail the test here.
            EXPECT_TRUE(track->getKeyframeStore()->AddKeyframeCommon(key.frame, key.length, key.stretch,
                                                                     false, channels));
        }
        return track;
    }

    static float Value(CSequenceParameterTrack* track, float head, int32_t row = 0, float length = 100)
    {
        // -999 is a value no test expects, so a call that writes nothing can't pass by accident.
        float out = -999;
        EXPECT_TRUE(track->getValue(row, head, length, &out));
        return out;
    }

    // A colour track writes a packed 32-bit word through the same output pointer, so the variable
    // must be a uint32_t and not a float. Asking for row 0 returns all four components together.
    static uint32_t Colour(CSequenceParameterTrack* track, float head, float length = 100)
    {
        uint32_t out = 0;
        EXPECT_TRUE(track->getValue(0, head, length, &out));
        return out;
    }

    static void Drop(CSequenceBaseClass* object)
    {
        if (!g_fGarbageCollection) delete object;
    }
};

TEST_P(ParameterTracks, RealTracksInterpolateOrHold)
{
    CSequenceParameterTrack* linear = Track({{0, 1, {0}}, {10, 1, {10}}});
    CSequenceParameterTrack* hold = Track({{0, 1, {0}}, {10, 1, {10}}}, 0);
    EXPECT_EQ(Value(linear, 5), 5.0f);
    EXPECT_EQ(Value(hold, 5), 0.0f);
    EXPECT_EQ(Value(linear, -3), 0.0f) << "before the first point: its value";
    EXPECT_EQ(Value(linear, 50), 10.0f) << "after the last: its value, no extrapolation";

    // A held keyframe of length 5 jumps at the next key; on a colour track it blends over its last
    // frame.
    CSequenceParameterTrack* real = Track({{0, 5, {2}}, {5, 1, {4}}});
    EXPECT_EQ(Value(real, 4.9f), 2.0f);
    EXPECT_EQ(Value(real, 5), 4.0f);
    CSequenceParameterTrack* colour = Track({{0, 5, {double(0xFF000000u)}}, {5, 1, {0.0f}}}, 1, true);
    EXPECT_EQ(Colour(colour, 4) >> 24, 255u) << "held up to frame 4";
    // Halfway through the blend alpha is 255 × 0.5 = 127.5, which is cut to 127, not rounded up.
    EXPECT_EQ(Colour(colour, 4.5f) >> 24, 127u) << "blending from 4 to 5";
    EXPECT_EQ(Colour(colour, 5) >> 24, 0u);

    float out = 0;
    CSequenceParameterTrack* empty = Track({});
    EXPECT_FALSE(empty->getValue(0, 1, 10, &out)) << "no keyframes: no value";
    linear->setEnabled(false);
    // Frame 5 gave a value earlier, so the refusal comes from the disabled state alone.
    EXPECT_FALSE(linear->getValue(0, 5, 100, &out)) << "disabled: no value";
    for (CSequenceBaseClass* track :
         std::initializer_list<CSequenceBaseClass*>{linear, hold, real, colour, empty})
        Drop(track);
}

TEST_P(ParameterTracks, StretchedKeysHoldToTheNextAndTheEnd)
{
    // Stretched: held to the next key, the last one to the length + 1.
    CSequenceParameterTrack* track = Track({{0, 1, {1}, true}, {10, 1, {3}, true}}, 0);
    // The sequence length passed is 20, so the last key reaches frame 21, which the third check
    // reads. Both keys have a length of 1, which stretching overrides.
    EXPECT_EQ(Value(track, 9, 0, 20), 1.0f);
    EXPECT_EQ(Value(track, 10, 0, 20), 3.0f);
    EXPECT_EQ(Value(track, 21, 0, 20), 3.0f);
    Drop(track);
}

TEST_P(ParameterTracks, ColourRowsReadTheBytesAndClampOutsideTheByteRange)
{
    // 0xAABBGGRR: rows alpha, red, green, blue come back in their places.
    CSequenceParameterTrack* colour = Track({{0, 10, {double(0x80402010u)}}}, 1, true);
    // Alpha is 0x80, blue 0x40, green 0x20 and red 0x10. All four differ, so two swapped rows
    // would show.
    EXPECT_EQ(Colour(colour, 3), 0x80402010u);
    Drop(colour);

    // A curve value of -0.1 in the alpha row: truncated to -25, which as unsigned is past 254.
    auto* track = static_cast<CSequenceColorTrack*>(Seq_NewTrack(kSeqTrackColour));
    auto* key = new CColorTrackKey();
    // This curve is created outside the curve table and reaches the key by pointer, so no table
    // lookup is involved.
    auto* curve = new CAnimCurve();
    auto* channel = new CAnimCurveChannel();
    auto* point = new CCurvePoint();
    point->m_value = -25.5f; // × 1/255 in a colour row
    channel->SetPoints(&point, 1);
    curve->SetChannels(&channel, 1);
    key->m_curve = {1, -1, curve};
    key->m_channel = 0;
    auto* channels = new SeqChannelMap();
    channels->Insert(0, key);
    ASSERT_TRUE(track->m_store->AddKeyframeCommon(0, 10, false, false, channels));
    EXPECT_EQ(Colour(track, 0) >> 24, 255u);
    // The keyframe has a key in channel 0 only and the curve has one channel, yet red, green and
    // blue come out as 255 too.
    EXPECT_EQ(Colour(track, 0) & 0xFFFFFF, 0xFFFFFFu) << "every row follows the one curve channel";
    Drop(track);
}

TEST_P(ParameterTracks, CurveKeysSpreadTheirCurveOverTheKeyframe)
{
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    auto* channel = new CAnimCurveChannel();
    CCurvePoint* points[2] = {new CCurvePoint(), new CCurvePoint()};
    points[1]->m_x = 1;
    points[1]->m_value = 8;
    channel->SetPoints(points, 2);
    curve->SetChannels(&channel, 1);
    CSequenceParameterTrack* track = Track({{4, 4, {0}}});
    // The key refers to the curve by its id in the table. Halfway through the keyframe, at frame
    // 6, x is (6 - 4) / 4 = 0.5 and the curve gives 8 × 0.5 = 4.
    static_cast<CRealTrackKey*>(track->getKeyframeStore()->At(0)->FirstKey())->m_curve.index = curve->m_id;
    EXPECT_EQ(Value(track, 6), 4.0f) << "x 0-1 over frames 4-8";

    // A change of the curve reaches the track through its keyframe.
    Set(points[1], "value", Real(16));
    EXPECT_EQ(Value(track, 6), 8.0f);

    // A key naming no curve: a console line, and no point from it.
    static_cast<CRealTrackKey*>(track->getKeyframeStore()->At(0)->FirstKey())->m_curve.index = 77;
    // Writing the index directly signals nothing, so the keyframe is signalled by hand for the
    // track to notice the new reference.
    track->getKeyframeStore()->At(0)->SignalChange();
    float out = 0;
    EXPECT_FALSE(track->getValue(0, 6, 100, &out));
    EXPECT_NE(debug.text.find("Could not find anim curve.\n"), std::string::npos);
    Drop(track);
}

TEST_P(ParameterTracks, EvaluationFillsTheRecordByParameter)
{
    // The changed bit is mostly 1 shifted by the parameter number: 5 gives 0x20 and 14 gives
    // 0x4000. Rotation (8) and image_angle (19) each set both bits, 0x100 + 0x80000, and
    // blend_multiply (10) and image_blend (20) likewise set 0x400 + 0x100000. Mask and subject set
    // none.
    const struct
    {
        const char* name;
        int32_t builtin;
        bool colour;
        uint32_t changed;
        uint8_t flags;
    } rows[] = {
        {"gain", 5, false, 0x20, 0},
        {"pitch", 6, false, 0x40, 0},
        {"falloff", 7, false, 0x80, 0},
        {"rotation", 8, false, 0x80100, 0},
        {"image_angle", 19, false, 0x80100, 0},
        {"blend_add", 9, true, 0x200, 0},
        {"blend_multiply", 10, true, 0x100400, 0},
        {"image_blend", 20, true, 0x100400, 0},
        {"position", 14, false, 0x4000, 0},
        {"scale", 15, false, 0x8000, 0},
        {"origin", 16, false, 0x10000, 0},
        {"image_speed", 17, false, 0x20000, kEvalImageSpeedSet},
        {"image_index", 18, false, 0x40000, kEvalImageIndexSet},
        {"width", 22, false, 0x400000, kEvalWidthSet},
        {"height", 23, false, 0x800000, kEvalHeightSet},
        {"mask", 12, false, 0, 0},
        {"subject", 13, false, 0, 0},
        {"gain as colour", 5, true, 0, 0}, // audio numbers take real tracks only
        {"image_index as colour", 18, true, 0, 0},
    };
    for (const auto& row : rows)
    {
        CSequenceBaseTrack* parent = Seq_NewTrack(kSeqTrackGraphic);
        // The colour word has alpha 0x40 = 64, blue 0xFF = 255, green 0 and red 0x80 = 128, which
        // the record holds as fractions of 255 in the order red, green, blue, alpha.
        CSequenceParameterTrack* sub =
            row.colour ? Track({{0, 10, {double(0x40FF0080u)}}}, 1, true) : Track({{0, 10, {3, 4}}});
        sub->m_builtinName = row.builtin;
        parent->AddTrack(sub);
        // A new record for each row keeps bits and flags of the previous parameter out of the
        // comparison.
        TrackEval record;
        // The last argument has every bit set, so it reopens no apply-once parameter.
        parent->EvaluateTrack(2, 10, record, ~0u);
        EXPECT_EQ(record.changed, row.changed) << row.name;
        EXPECT_EQ(record.flags, row.flags) << row.name;
        switch (row.builtin)
        {
        case 14:
            EXPECT_EQ(record.posx, 3.0f);
            EXPECT_EQ(record.posy, 4.0f);
            break;
        case 15:
            EXPECT_EQ(record.scalex, 3.0f);
            EXPECT_EQ(record.scaley, 4.0f);
            break;
        case 16:
            EXPECT_EQ(record.xorigin, 3.0f);
            EXPECT_EQ(record.yorigin, 4.0f);
            break;
        case 8:
        case 19:
            EXPECT_EQ(record.rotation, 3.0f);
            break;
        case 10:
        case 20:
            EXPECT_FLOAT_EQ(record.colorMultiply[0], 128 / 255.0f) << "red";
            EXPECT_EQ(record.colorMultiply[1], 0.0f) << "green";
            EXPECT_EQ(record.colorMultiply[2], 1.0f) << "blue";
            EXPECT_FLOAT_EQ(record.colorMultiply[3], 64 / 255.0f) << "alpha";
            break;
        case 9:
            EXPECT_FLOAT_EQ(record.colorAdd[3], 64 / 255.0f);
            break;
        case 5:
            // A colour track under an audio number is passed over, so gain keeps its initial 1.
            EXPECT_EQ(record.gain, row.colour ? 1.0f : 3.0f);
            break;
        case 22:
            EXPECT_EQ(record.width, 3.0f);
            break;
        default:
            break;
        }
        // The sub-track went to the parent with AddTrack, so it isn't dropped separately.
        Drop(parent);
    }
}

TEST_P(ParameterTracks, EvaluationSkipsDisabledAndLeavesMissingNumbers)
{
    CSequenceBaseTrack* parent = Seq_NewTrack(kSeqTrackGraphic);
    CSequenceParameterTrack* gain = Track({{0, 10, {3}}});
    gain->m_builtinName = eBuiltinTrack_Gain;
    gain->setEnabled(false);
    CSequenceParameterTrack* empty = Track({});
    empty->m_builtinName = eBuiltinTrack_Pitch;
    CSequenceParameterTrack* blend = Track({}, 1, true);
    blend->m_builtinName = eBuiltinTrack_BlendMultiply;
    for (CSequenceParameterTrack* sub : {gain, empty, blend})
        parent->AddTrack(sub);
    TrackEval record;
    // The starting values differ from the defaults, so a field left alone can be told from one
    // that was reset.
    record.gain = 0.5f;
    record.pitch = 0.25f;
    record.colorMultiply[0] = 0.5f;
    record.xorigin = 9;
    parent->EvaluateTrack(1, 10, record, ~0u);
    EXPECT_EQ(record.gain, 0.5f) << "disabled: contributes nothing";
    EXPECT_EQ(record.pitch, 0.25f) << "no value: the field keeps its content";
    EXPECT_EQ(record.colorMultiply[0], 1.0f) << "no colour: the default";
    // Pitch gives 0x40 and the multiply blend 0x100400. Gain's 0x20 is absent because a disabled
    // sub-track is skipped before its bit is set.
    EXPECT_EQ(record.changed, 0x40u | 0x100400u) << "bits set whether or not a value was found";
    EXPECT_EQ(record.xorigin, 0.0f) << "origins start from 0 each evaluation";
    Drop(parent);
}

TEST_P(ParameterTracks, ApplyOnceParametersApplyOnTheFirstEvaluation)
{
    CSequenceBaseTrack* parent = Seq_NewTrack(kSeqTrackGraphic);
    CSequenceParameterTrack* position = Track({{0, 1, {0, 0}}, {10, 1, {10, 20}}});
    position->m_builtinName = eBuiltinTrack_Position;
    position->m_applyOnce = true;
    parent->AddTrack(position);
    // The record must be the same one in all three evaluations, because it remembers which
    // parameters have been applied.
    TrackEval record;
    parent->EvaluateTrack(5, 10, record, ~0u);
    EXPECT_EQ(record.changed, 0x4000u);
    EXPECT_EQ(record.posx, 5.0f);
    EXPECT_EQ(record.applyOnceMask, 1u << eBuiltinTrack_Position);
    // Frame 8 would give posx 8; the 5 that remains shows that the write was skipped, not just its
    // changed bit.
    parent->EvaluateTrack(8, 10, record, ~0u);
    EXPECT_EQ(record.changed, 0u) << "applied once: the player no longer applies it";
    EXPECT_EQ(record.posx, 5.0f);

    // Below a parent that changed the parameter in this evaluation it opens again.
    const uint32_t parentChanged = 0x4000, parentMask = 0;
    // ~0x4000 | 0 clears only bit 14, the position's, which reopens it. Had the parent's own mask
    // held that bit, the OR would have set it again and the position would have stayed closed.
    parent->EvaluateTrack(8, 10, record, ~parentChanged | parentMask);
    EXPECT_EQ(record.changed, 0x4000u);
    EXPECT_EQ(record.posx, 8.0f);
    Drop(parent);
}

TEST_P(ParameterTracks, TrackMatrixAppliesOriginScaleRotationThenPosition)
{
    qxMatrix m;
    // A rotation by 0 makes an identity matrix, so the result is the local transform alone.
    qxMatrix::SetZRotation(m, 0);
    MultiplyTrackMatrix(m, 10, 20, 2, 3, 90, 1, 2);
    // The point (2, 3): minus the origin (1, 1), scaled (2, 3), turned a quarter (x, y) -> (y, -x),
    // then moved by (10, 20).
    const float px = 2, py = 3;
    // Points are row vectors, with the move in m[12] and m[13]. (2, 3) less the origin (1, 2) is
    // (1, 1), scaled (2, 3), turned (3, -2), and moved (13, 18).
    const float x = px * m.m[0] + py * m.m[4] + m.m[12];
    const float y = px * m.m[1] + py * m.m[5] + m.m[13];
    EXPECT_NEAR(x, 13, 1e-5);
    EXPECT_NEAR(y, 18, 1e-5);

    // M = M × L: the incoming matrix (a move by 100) applies first, then the local rotation.
    qxMatrix parent;
    qxMatrix::SetZRotation(parent, 0);
    parent.m[12] = 100;
    MultiplyTrackMatrix(parent, 0, 0, 1, 1, 90, 0, 0);
    // The move (100, 0) turns into (0, -100). Multiplied in the other order it would have stayed
    // (100, 0), so this check fixes the order.
    EXPECT_NEAR(parent.m[12], 0, 1e-4) << "the move turned by the rotation";
    EXPECT_NEAR(parent.m[13], -100, 1e-4);
}

TEST_P(ParameterTracks, SpriteFramesAdvanceThroughAKeyframe)
{
    auto* track = static_cast<CSequenceSpriteFramesTrack*>(Seq_NewTrack(kSeqTrackSpriteFrames));
    const auto add = [track](float frame, float length, int32_t image, bool stretch = false)
    {
        auto* channels = new SeqChannelMap();
        auto* key = new CSpriteFramesTrackKey();
        key->m_imageIndex = image;
        channels->Insert(0, key);
        EXPECT_TRUE(track->m_store->AddKeyframeCommon(frame, length, stretch, false, channels));
    };
    EXPECT_EQ(track->getValue(0), -1.0f) << "no keyframes";
    add(10, 4, 3);
    // Frame 12 is halfway through frames 10 to 14, and with no keyframe following, the index
    // advances by that fraction: 3 + 0.5.
    EXPECT_EQ(track->getValue(12), 3.5f);
    EXPECT_EQ(track->getValue(9), -1.0f);
    add(14, 0, 7, true);
    // With a keyframe at 14 the same position moves towards its image instead: 3 + (7 - 3) × 0.5 =
    // 5.
    EXPECT_EQ(track->getValue(12), 5.0f) << "blending into the next keyframe's image";
    // A length of 0 would leave nothing to divide by; over one frame, 14.5 gives 7 + 0.5.
    EXPECT_EQ(track->getValue(14.5f), 7.5f) << "a stretched last keyframe of length 0 advances over 1";
    Drop(track);
}

INSTANTIATE_TEST_SUITE_P(Collector, ParameterTracks, ::testing::Bool(), CollectorName);
} // namespace
