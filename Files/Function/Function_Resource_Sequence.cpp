// The sequence and animation-curve rows: making, finding and destroying sequences and curves,
// their speed, length, loop mode and name, their tracks, one keyframe as a ds_map, the channels
// of a curve, and the object a sequence instance makes. A sequence, track or curve argument is an
// object value of its kind or an id. Each row checks its own argument count and raises its own
// text for another.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Resource_Rows.h"
#include "Files/TimeLine/AnimCurve.h"
#include "Files/TimeLine/Sequence_Instance.h"
#include "Files/TimeLine/Sequence_Track.h"

namespace
{
// False, with `text` raised, when the call gave another count than `expected`.
bool Count(int argc, int expected, const char* text)
{
    // The text is passed through "%s", so a percent sign in it is printed and not taken as a
    // format. Callers must return on false, because the arguments they read next may not have been
    // given.
    if (argc == expected) return true;
    QXError("%s", text);
    return false;
}

// The object of an object value when it is of `kind`, else null; for any other value null too.
QXObjectBase* ObjectOfKind(const RValue& value, int32_t kind)
{
    // The kind is tested before pObj is read, since a value of another kind need not hold an
    // object pointer there. Callers rely on the match of m_objectType for the static_cast they
    // make on the answer.
    if (KIND_RValue(&value) != VALUE_OBJECT || !value.pObj) return nullptr;
    return value.pObj->m_objectType == kind ? value.pObj : nullptr;
}

// `result` becomes a new array of `values` as reals.
void RealArray(RValue& result, const std::vector<double>& values)
{
    // The array is made at its full size first, so the loop only fills entries that are already
    // there. Without an array there is nothing to fill and the row ends quietly.
    RefDynamicArrayOfRValue* array = SeqAccessor::MakeObjectArray(result, int32_t(values.size()));
    if (!array) return;
    for (size_t i = 0; i < values.size(); ++i)
        SetReal(Array_GetEntry(array, int32_t(i)), values[i]);
}

// The ids of a track list.
std::vector<double> TrackIds(const CSequenceBaseTrack* first)
{
    // Only m_next is followed, so the list holds the tracks of one level in their linked order.
    // Tracks nested below one of them are listed by F_SequenceTrackGetTracks, which starts from
    // m_firstSub. A null first track gives an empty list.
    std::vector<double> ids;
    for (const CSequenceBaseTrack* track = first; track; track = track->m_next)
        ids.push_back(track->m_trackId);
    return ids;
}

// A sequence row's shared start: the count, then the sequence of argument 0 (null when there
// is none: the result stays -1).
CSequence* SequenceArgument(RValue& result, int argc, const RValue* args, int expected,
                            const char* wrongCount)
{
    // The -1 goes in before any check, so each early return answers -1, and so does a setter that
    // writes no result of its own. Null can mean a wrong count, which has raised its text, or no
    // such sequence, which raises nothing here. A row with its own text for the second case has to
    // look at argc to tell them apart.
    ReplaceReal(&result, -1);
    if (!Count(argc, expected, wrongCount)) return nullptr;
    return GetSequenceFromRValue(&args[0]);
}

// The same for a track row; the result starts at `fallback`.
CSequenceBaseTrack* TrackArgument(RValue& result, int argc, const RValue* args, int expected,
                                  const char* wrongCount, double fallback = -1)
{
    // A track that is not found raises nothing here: the row simply ends with the fallback as its
    // answer.
    ReplaceReal(&result, fallback);
    if (!Count(argc, expected, wrongCount)) return nullptr;
    return GetSequenceTrackFromRValue(&args[0]);
}

// "sequence_exists" and "animcurve_exists": an object value is alive while its manager holds it;
// an id while it names one.
template <typename Live, typename Find>
void Exists(RValue& result, const RValue& value, int32_t kind, Live&& live, Find&& find)
{
    // A null object or one of another kind reaches `live` as null, so `live` has to cope with null
    // but may cast without a kind check of its own. Any value that is not an object is read as an
    // id.
    if (KIND_RValue(&value) == VALUE_OBJECT)
        ReplaceReal(&result, live(ObjectOfKind(value, kind)) ? 1 : 0);
    else
        ReplaceReal(&result, find(QXGetInt32(&value, 0)) ? 1 : 0);
}

// The curve id a real key shows: an embedded curve is the track's own curve at the key's index,
// a table curve its id while the table holds it; -1 for none.
double CurveIndexOf(const CSequenceBaseTrack* track, const CRealTrackKey* key)
{
    const SeqKeyCurve& curve = key->m_curve;
    // A key that refers to no curve ends here, before its index is given a meaning. The same
    // number means a slot of the track when embedded and a curve id otherwise.
    if (!curve.Refers()) return -1;
    if (curve.embedded)
    {
        // The index comes from the key, so it is held against this track's curve count before the
        // slot is read. With two curves, index 1 is looked up, while index 2 gives -1, as does an
        // empty slot.
        if (curve.index < 0 || curve.index >= track->m_numCurves || !track->m_curves[curve.index]) return -1;
        return track->m_curves[curve.index]->m_id;
    }
    // The id is looked up and not just returned, so a key whose table curve has been destroyed
    // shows -1 and not an id that names nothing.
    return g_AnimCurveManager.GetCurveFromID(curve.index) ? curve.index : -1;
}

// Whether a keyframe of a track of `type` can be read into a map: 1 to 7 and 14.
bool ListsKeys(int32_t type)
{
    // This is narrower than IsKeyframeType: keyframes of types 13, 15 and 16 can be made, but
    // F_SequenceTrackGetKeyframe makes no map for them. A type added here also needs a case in
    // FillKeyframeMap, or its map will hold only the shared entries.
    return (type >= kSeqTrackGraphic && type <= kSeqTrackSequence) || type == kSeqTrackInstance;
}

// The entries of one keyframe's map by its track's type (one that ListsKeys).
void FillKeyframeMap(int32_t map, const CSequenceBaseTrack* track, const CTrackKeyBase* key)
{
    // The casts below trust the track's type to tell the key's class. That holds because
    // F_SequenceTrackGetKeyframe has compared m_keyType with m_type first; a new caller must do
    // the same, or fields of another class would be read.
    switch (track->m_type)
    {
    case kSeqTrackGraphic:
        F_DsMapAdd_Internal(map, "sprite_index",
                            double(static_cast<const CGraphicTrackKey*>(key)->m_spriteIndex));
        return;
    case kSeqTrackAudio:
    {
        const auto* audio = static_cast<const CAudioTrackKey*>(key);
        F_DsMapAdd_Internal(map, "sound_index", double(audio->m_soundIndex));
        F_DsMapAdd_Internal(map, "emitter_index", double(audio->m_emitterIndex));
        F_DsMapAdd_Internal(map, "mode", double(audio->m_playbackMode));
        return;
    }
    case kSeqTrackReal:
    {
        const auto* real = static_cast<const CRealTrackKey*>(key);
        // The plain value is listed even when the key refers to a curve, so a script has to look
        // at curve_index to learn whether a curve is involved.
        F_DsMapAdd_Internal(map, "value", double(real->m_value));
        F_DsMapAdd_Internal(map, "curve_index", CurveIndexOf(track, real));
        return;
    }
    case kSeqTrackColour:
        F_DsMapAdd_Internal(map, "value", double(static_cast<const CColorTrackKey*>(key)->m_colour));
        return;
    case kSeqTrackBool:
        F_DsMapAdd_Internal(map, "value", static_cast<const CBoolTrackKey*>(key)->m_value ? 1.0 : 0.0);
        return;
    case kSeqTrackString:
    {
        // A key without text is shown as an empty string, so the "value" entry is there for each
        // string key.
        const char* text = static_cast<const CStringTrackKey*>(key)->m_value;
        F_DsMapAdd_Internal(map, "value", text ? text : "");
        return;
    }
    case kSeqTrackSequence:
        F_DsMapAdd_Internal(map, "sequence_index",
                            double(static_cast<const CSequenceTrackKey*>(key)->m_sequenceId));
        return;
    case kSeqTrackInstance:
        F_DsMapAdd_Internal(map, "object_index",
                            double(static_cast<const CInstanceTrackKey*>(key)->m_objectIndex));
        return;
    default:
        return;
    }
}

// Whether `type` is a key and keyframe class: 1 to 7 and 13 to 16.
bool IsKeyframeType(int32_t type)
{
    // Types 8 to 12 lie between the two ranges and are refused, as are 0 and anything above 16.
    return (type >= kSeqKeyGraphic && type <= kSeqKeySequence) ||
           (type >= kSeqKeySpriteFrames && type <= kSeqKeyMoment);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Sequences

BUILTIN_ROUTINE(F_SequenceCreate)
{
    ReplaceReal(&result, -1);
    // No argument is read, so argc is not checked. On failure the result stays at the -1 set
    // above.
    CSequence* sequence = g_SequenceManager.GetNewSequence();
    if (!sequence)
    {
        QXError("sequence_create() - could not create new sequence");
        return;
    }
    SeqAccessor::Object(result, sequence);
}

BUILTIN_ROUTINE(F_SequenceGet)
{
    CSequence* sequence = SequenceArgument(result, argc, args, 1, "sequence_get() - requires a sequence ID");
    if (!sequence)
    {
        // With another count SequenceArgument has already raised its text, so only a call with one
        // argument raises this one.
        if (argc == 1) QXError("sequence_get() - specified sequence not valid");
        return;
    }
    SeqAccessor::Object(result, sequence);
}

BUILTIN_ROUTINE(F_SequenceExists)
{
    ReplaceReal(&result, -1);
    if (!Count(argc, 1, "sequence_exists() - requires a sequence ID or struct")) return;
    // The cast to CSequence is sound because Exists passes on only objects of the kind given here,
    // or null. The answer is 1 or 0; -1 is left for a wrong count.
    Exists(
        result, args[0], OBJECT_KIND_SEQUENCE,
        [](QXObjectBase* object)
        { return g_SequenceManager.IsLiveSequence(static_cast<CSequence*>(object)); },
        [](int32_t id) { return g_SequenceManager.GetSequenceFromID(id) != nullptr; });
}

BUILTIN_ROUTINE(F_SequenceDestroy)
{
    CSequence* sequence =
        SequenceArgument(result, argc, args, 1, "sequence_destroy() - requires a sequence ID or object");
    // A wrong count also gives a null sequence, so the row leaves here before a second error is
    // raised for the same call.
    if (argc != 1) return;
    if (!sequence)
        QXError("sequence_destroy() - specified sequence not valid");
    else if (sequence->m_fromFile)
        QXError("sequence_destroy() - can't delete a sequence created in the IDE");
    else
        g_SequenceManager.FreeSequence(sequence);
}

// A negative length is stored as 0, so -5 becomes 0. The field is a float, which holds whole
// numbers exactly only up to 16777216; greater lengths may be rounded. The result is -1 even when
// the length was set.
BUILTIN_ROUTINE(F_SequenceLength)
{
    if (CSequence* sequence =
            SequenceArgument(result, argc, args, 2, "sequence_length() - wrong number of arguments"))
        sequence->m_length = float(std::max(0, QXGetInt32(args, 1)));
}

// Negative speeds become 0, and so does NaN: std::max keeps its first argument when the comparison
// is false. Only the number changes; m_playbackSpeedType stays as it was, unlike in
// F_SpriteSetSpeed, which sets both.
BUILTIN_ROUTINE(F_SequenceFps)
{
    if (CSequence* sequence =
            SequenceArgument(result, argc, args, 2, "sequence_fps() - wrong number of arguments"))
        sequence->m_playbackSpeed = std::max(0.0f, float(QXGetReal(args, 1)));
}

BUILTIN_ROUTINE(F_SequenceLoopmode)
{
    if (CSequence* sequence =
            SequenceArgument(result, argc, args, 2, "sequence_loopmode() - wrong number of arguments"))
        sequence->m_loopmode = QXGetInt32(args, 1);
}

BUILTIN_ROUTINE(F_SequenceName)
{
    if (CSequence* sequence =
            SequenceArgument(result, argc, args, 2, "sequence_name() - wrong number of arguments"))
        Seq_ReplaceText(sequence->m_name, QXGetString(args, 1));
}

BUILTIN_ROUTINE(F_SequenceGetLength)
{
    if (CSequence* sequence =
            SequenceArgument(result, argc, args, 1, "sequence_get_length() - wrong number of arguments"))
        ReplaceReal(&result, sequence->m_length);
}

BUILTIN_ROUTINE(F_SequenceGetFps)
{
    if (CSequence* sequence =
            SequenceArgument(result, argc, args, 1, "sequence_get_fps() - wrong number of arguments"))
        ReplaceReal(&result, sequence->m_playbackSpeed);
}

BUILTIN_ROUTINE(F_SequenceGetLoopmode)
{
    if (CSequence* sequence =
            SequenceArgument(result, argc, args, 1, "sequence_get_loopmode() - wrong number of arguments"))
        ReplaceReal(&result, sequence->m_loopmode);
}

// A sequence without a name answers an empty string, while one that is not found answers the real
// -1, so a script can tell the two apart by the kind of the result.
BUILTIN_ROUTINE(F_SequenceGetName)
{
    if (CSequence* sequence =
            SequenceArgument(result, argc, args, 1, "sequence_get_name() - wrong number of arguments"))
        Function_Resource::ReplaceText(result, sequence->m_name ? sequence->m_name : "");
}

BUILTIN_ROUTINE(F_SequenceGetTracks)
{
    if (CSequence* sequence =
            SequenceArgument(result, argc, args, 1, "sequence_get_tracks() - wrong number of arguments"))
        RealArray(result, TrackIds(sequence->m_firstTrack));
}

// GetObjectIDs fills a vector of integers, which is copied into one of doubles because RealArray
// takes only those. A missing sequence answers -1 and not an empty array.
BUILTIN_ROUTINE(F_SequenceGetObjects)
{
    CSequence* sequence =
        SequenceArgument(result, argc, args, 1, "sequence_get_objects() - wrong number of arguments");
    if (!sequence) return;
    std::vector<int32_t> objects;
    sequence->GetObjectIDs(objects);
    RealArray(result, std::vector<double>(objects.begin(), objects.end()));
}

// ---------------------------------------------------------------------------------------------
// Tracks, keyframes and keys

BUILTIN_ROUTINE(F_SequenceTrackGetName)
{
    if (CSequenceBaseTrack* track =
            TrackArgument(result, argc, args, 1, "sequence_track_get_name() - wrong number of arguments"))
        Function_Resource::ReplaceText(result, track->m_name ? track->m_name : "");
}

BUILTIN_ROUTINE(F_SequenceTrackGetType)
{
    if (CSequenceBaseTrack* track =
            TrackArgument(result, argc, args, 1, "sequence_track_get_type() - wrong number of arguments"))
        ReplaceReal(&result, track->m_type);
}

// Empty slots are listed as -1 and not skipped, so a position in the array equals the slot index
// that embedded keys use. Three slots with the middle one empty give id, -1, id.
BUILTIN_ROUTINE(F_SequenceTrackGetAnimCurves)
{
    CSequenceBaseTrack* track =
        TrackArgument(result, argc, args, 1, "sequence_track_get_animcurves() - wrong number of arguments");
    if (!track) return;
    std::vector<double> ids;
    for (int32_t i = 0; i < track->m_numCurves; ++i)
        ids.push_back(track->m_curves[i] ? track->m_curves[i]->m_id : -1);
    RealArray(result, ids);
}

// The fallback is 0, so a wrong count or a missing track reads as no keyframes and a loop over the
// answer does not run.
BUILTIN_ROUTINE(F_SequenceTrackGetNumKeyframes)
{
    if (CSequenceBaseTrack* track = TrackArgument(
            result, argc, args, 1, "sequence_track_get_numkeyframes() - wrong number of arguments", 0))
        ReplaceReal(&result, track->getKeyframeCount());
}

BUILTIN_ROUTINE(F_SequenceTrackGetKeyframe)
{
    CSequenceBaseTrack* track =
        TrackArgument(result, argc, args, 2, "sequence_track_get_keyframe() - wrong number of arguments");
    if (!track) return;
    const int32_t index = QXGetInt32(args, 1);
    IKeyframeStore* store = track->getKeyframes();
    // Valid indexes run from 0 to the count less one: with three keyframes, 2 is read and 3
    // answers -1. A track without a store is treated like one without keyframes, and none of these
    // cases raises an error.
    if (!store || index < 0 || index >= store->getKeyframeCount()) return;
    const CKeyframeBase* keyframe = store->At(index);
    if (!keyframe) return;
    // Only the first key of the keyframe goes into the map; keys it may hold for other channels
    // are not listed.
    const CTrackKeyBase* key = keyframe->FirstKey();
    // Only the types with keys listed make a map; the key must be of the track's own class.
    if (!ListsKeys(track->m_type) || !key || key->m_keyType != track->m_type) return;
    // The map is made only after the last check, so no early return leaves one behind. These four
    // entries are the same for each track type, and FillKeyframeMap adds the rest. The row keeps
    // no note of the map: its id goes to the script, which has to destroy it when done.
    const int32_t map =
        CreateDsMap(4, "key", double(keyframe->m_frame), nullptr, "length", double(keyframe->m_length),
                    nullptr, "stretch", keyframe->m_stretch ? 1.0 : 0.0, nullptr, "disabled",
                    keyframe->m_disabled ? 1.0 : 0.0, nullptr);
    FillKeyframeMap(map, track, key);
    ReplaceReal(&result, map);
}

// A wrong count or a missing track answers the number 0 and not an array, whereas
// F_SequenceGetTracks answers -1 for these. A track without nested tracks goes through RealArray
// with an empty list.
BUILTIN_ROUTINE(F_SequenceTrackGetTracks)
{
    if (CSequenceBaseTrack* track = TrackArgument(
            result, argc, args, 1, "sequence_track_get_tracks() - wrong number of arguments", 0))
        RealArray(result, TrackIds(track->m_firstSub));
}

BUILTIN_ROUTINE(F_SequenceTrackNew)
{
    ReplaceReal(&result, -1);
    if (!Count(argc, 1, "sequencetrack_new() - requires a type parameter")) return;
    // There is no range check as in the two rows below: Seq_NewTrack itself decides which types
    // exist, and its null answer is turned into the error.
    CSequenceBaseTrack* track = Seq_NewTrack(QXGetInt32(args, 0));
    if (!track)
    {
        QXError("Unsupported track type");
        return;
    }
    SeqAccessor::Object(result, track);
}

BUILTIN_ROUTINE(F_SequenceKeyframeNew)
{
    ReplaceReal(&result, -1);
    if (!Count(argc, 1, "sequencekeyframe_new() - requires a type parameter")) return;
    const int32_t type = QXGetInt32(args, 0);
    // The type has to be checked here because what Seq_NewKeyframe returns is handed on below
    // without a null test.
    if (!IsKeyframeType(type))
    {
        QXError("Unsupported keyframe type");
        return;
    }
    SeqAccessor::Object(result, Seq_NewKeyframe(type));
}

BUILTIN_ROUTINE(F_SequenceKeyframeDataNew)
{
    ReplaceReal(&result, -1);
    if (!Count(argc, 1, "sequencekeyframedata_new() - requires a type parameter")) return;
    const int32_t type = QXGetInt32(args, 0);
    if (!IsKeyframeType(type))
    {
        QXError("Unsupported keyframe type");
        return;
    }
    // This makes a single key, while F_SequenceKeyframeNew makes the keyframe that holds keys.
    // Both accept the same types.
    SeqAccessor::Object(result, Seq_NewKey(type));
}

// The instance tracks of the instance's sequence make `object` (an object index below 10000) or
// take the instance `id` (10000 and above) wherever they would make the given object.
BUILTIN_ROUTINE(F_SequenceInstanceOverrideObject)
{
    ReplaceReal(&result, -1);
    if (!Count(argc, 3, "sequence_instance_override_object() - wrong number of arguments")) return;
    // Only an object value is accepted here; a number gives null and raises the error below, even
    // though sequences themselves can be named by id.
    auto* instance = static_cast<CSequenceInstance*>(ObjectOfKind(args[0], OBJECT_KIND_SEQUENCE_INSTANCE));
    if (!instance)
    {
        QXError("sequence_instance_override_object() - specified sequence instance is not valid");
        return;
    }
    const int32_t object = QXGetInt32(args, 1);
    const int32_t id = QXGetInt32(args, 2);
    // The instance stores its sequence as an id, so the sequence may have been destroyed since. In
    // that case the row ends without an error.
    CSequence* sequence = g_SequenceManager.GetSequenceFromID(instance->m_sequence);
    if (!sequence) return;
    // The scope object has to stand before the SetupInstances call and lasts until the row
    // returns, so the sequence is on the stack for the whole walk over its tracks. The result
    // remains -1 after success too.
    SeqStackScope pushed(sequence);
    instance->SetupInstances(sequence->m_firstTrack, object, id, -1);
}

// ---------------------------------------------------------------------------------------------
// Animation curves

BUILTIN_ROUTINE(F_AnimCurveCreate)
{
    ReplaceReal(&result, -1);
    CAnimCurve* curve = g_AnimCurveManager.GetNewCurve();
    if (!curve)
    {
        QXError("animcurve_create() - could not create new curve");
        return;
    }
    SeqAccessor::Object(result, curve);
}

BUILTIN_ROUTINE(F_AnimCurveGet)
{
    ReplaceReal(&result, -1);
    if (!Count(argc, 1, "animcurve_get() - requires a curve ID")) return;
    // GetCurveFromRValue takes an id or an object. A null answer covers both an unknown id and an
    // unusable object, so one text serves for both.
    CAnimCurve* curve = GetCurveFromRValue(&args[0]);
    if (!curve)
    {
        QXError("animcurve_get() - specified curve not valid");
        return;
    }
    SeqAccessor::Object(result, curve);
}

BUILTIN_ROUTINE(F_AnimCurveExists)
{
    ReplaceReal(&result, -1);
    if (!Count(argc, 1, "animcurve_exists() - requires an animcurve ID or struct")) return;
    // This works as in F_SequenceExists: an object is checked against the manager's live curves,
    // and an id is looked up in its table.
    Exists(
        result, args[0], OBJECT_KIND_ANIMCURVE,
        [](QXObjectBase* object) { return g_AnimCurveManager.IsLiveCurve(static_cast<CAnimCurve*>(object)); },
        [](int32_t id) { return g_AnimCurveManager.GetCurveFromID(id) != nullptr; });
}

BUILTIN_ROUTINE(F_AnimCurveDestroy)
{
    // The count is checked and the curve found in separate steps here, so a null curve can only
    // mean that it was not found. Curves loaded from file are refused, and the result is -1 in
    // each case, even after a successful free.
    ReplaceReal(&result, -1);
    if (!Count(argc, 1, "animcurve_destroy() - requires a curve ID or object")) return;
    CAnimCurve* curve = GetCurveFromRValue(&args[0]);
    if (!curve)
        QXError("animcurve_destroy() - specified curve not valid");
    else if (curve->m_fromFile)
        QXError("animcurve_destroy() - can't delete a curve created in the IDE");
    else
        g_AnimCurveManager.FreeCurve(curve);
}

BUILTIN_ROUTINE(F_AnimCurveGetChannel)
{
    ReplaceReal(&result, -1);
    if (!Count(argc, 2, "animcurve_get_channel() - wrong number of arguments")) return;
    // Both kinds are checked before the curve is looked up, so a wrong kind of second argument is
    // reported even when the curve does not exist.
    const int32_t curveKind = KIND_RValue(&args[0]);
    if (curveKind != VALUE_REAL && curveKind != VALUE_OBJECT)
    {
        QXError("animcurve_get_channel() - first parameter must be either curve ID or curve object");
        return;
    }
    const int32_t channelKind = KIND_RValue(&args[1]);
    if (channelKind != VALUE_REAL && channelKind != VALUE_STRING)
    {
        QXError("animcurve_get_channel() - second parameter must be either channel index or channel name");
        return;
    }
    CAnimCurve* curve = GetCurveFromRValue(&args[0]);
    if (!curve)
    {
        // Only an unusable object raises an error. An id that names no curve ends quietly with -1,
        // so a script has to test the result.
        if (curveKind == VALUE_OBJECT)
            QXError("animcurve_get_channel() - invalid object specified as curve object (either null or "
                    "wrong type)");
        return;
    }
    if (channelKind == VALUE_STRING)
    {
        const char* name = QXGetString(args, 1);
        // Names are compared byte for byte, so upper and lower case differ. The first match wins;
        // a later channel of the same name can be reached only by its index. Empty slots and
        // channels without a name are passed over, and a name that is not found answers -1 without
        // an error.
        for (int32_t i = 0; i < curve->m_numChannels; ++i)
        {
            CAnimCurveChannel* channel = curve->m_channels[i];
            if (channel && channel->m_name && name && std::strcmp(channel->m_name, name) == 0)
            {
                SeqAccessor::Object(result, channel);
                return;
            }
        }
        return;
    }
    const int32_t index = QXGetInt32(args, 1);
    // Unlike an unknown name, a bad index raises an error. With four channels, 0 to 3 are valid,
    // and an empty slot within that range gets its own text below.
    if (index < 0 || index >= curve->m_numChannels)
    {
        QXError("animcurve_get_channel() - specified channel index out of range");
        return;
    }
    if (!curve->m_channels[index])
    {
        QXError("animcurve_get_channel() - specified channel is invalid");
        return;
    }
    SeqAccessor::Object(result, curve->m_channels[index]);
}

BUILTIN_ROUTINE(F_AnimCurveChannelEvaluate)
{
    ReplaceReal(&result, -1);
    if (!Count(argc, 2, "animcurvechannel_evaluate() - wrong number of arguments")) return;
    // Channels have no id lookup here, so the argument has to be the channel object itself, such
    // as one answered by F_AnimCurveGetChannel.
    auto* channel = static_cast<CAnimCurveChannel*>(ObjectOfKind(args[0], OBJECT_KIND_ANIMCURVE_CHANNEL));
    if (!channel)
    {
        QXError("animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
        return;
    }
    // The position is narrowed to float before the curve is evaluated, so positions that differ by
    // less than float precision give the same value.
    ReplaceReal(&result, channel->Evaluate(float(QXGetReal(args, 1))));
}

// No argument is read and argc is not looked at. The new channel belongs to no curve yet; the row
// keeps no pointer to it and hands it over through the result.
BUILTIN_ROUTINE(F_AnimCurveChannelNew)
{
    SeqAccessor::Object(result, new CAnimCurveChannel());
}

// As with a new channel, the point stands alone until a script puts it to use, and it is reached
// only through the result.
BUILTIN_ROUTINE(F_AnimCurvePointNew)
{
    SeqAccessor::Object(result, new CCurvePoint());
}
