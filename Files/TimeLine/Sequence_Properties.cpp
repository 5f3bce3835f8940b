// The script properties of sequences, sequence instances, tracks, keyframe stores, keyframes, keys
// and evaluation nodes: one table per class, installed by the classes' constructors, every
// accessor following the model's rules (Sequence_Base.h). Replacing keyframes, channels or tracks
// checks the whole array before anything changes; keyframes and keys of another key class than
// the store's or keyframe's are refused with the property's own text.
#include "Files/TimeLine/Sequence_Properties.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Saturate.h"
#include "Files/Code/Error.h"
#include "Files/Event/Event_Data.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/TimeLine/Sequence_Instance.h"
#include "Platform/MemoryManager.h"

namespace
{
using namespace SeqAccessor;

// Both placeholders are integers: the index comes first and the element count second, the order in
// which RefuseRange is handed them further down. Index 5 against a list of 3 reads "trying to
// access index 5 from an array with 3 elements".
constexpr const char* kIndexRange = "trying to access index %d from an array with %d elements";

// Generic scalar accessors over a field reached through `Ref`.
template <typename T, typename F, F& (*Ref)(T*)>
QXRValue& GetNumber(CInstance* self, CInstance*, QXRValue& result, int, QXRValue** args)
{
    // A getter finds the index in args[0]. A setter has the value in args[0] and the index in
    // args[1], which is why the two kinds of accessor test different slots. Once RefuseIndex
    // returns true, the field is not read and the result stays as it came in.
    if (!RefuseIndex(Index(args, 0))) Real(result, double(Ref(Owner<T>(self))));
    return result;
}

// What a setter does after the field is set, when nothing more is needed.
template <typename T> void NothingAfter(T*) {}

// Ref hands back a reference because the setter assigns through it. After runs once the field
// already holds the new number, so a clamp or a matrix rebuild works on the fresh value; a refused
// index skips both steps. On the sequence's "length" row, writing -3 first stores -3 and After
// then turns it into 0.
template <typename T, float& (*Ref)(T*), void (*After)(T*) = NothingAfter<T>>
QXRValue& SetFloat(CInstance* self, CInstance*, QXRValue& result, int, QXRValue** args)
{
    if (RefuseIndex(Index(args, 1))) return result;
    T* owner = Owner<T>(self);
    Ref(owner) = Float(args[0]);
    After(owner);
    return result;
}

// No range test happens here: whatever Int makes of the value is stored. loopmode,
// playbackSpeedType and interpolation have a fixed range and go through SetEnumerated instead.
template <typename T, int32_t& (*Ref)(T*)>
QXRValue& SetInt(CInstance* self, CInstance*, QXRValue& result, int, QXRValue** args)
{
    if (!RefuseIndex(Index(args, 1))) Ref(Owner<T>(self)) = Int(args[0]);
    return result;
}

template <typename T, bool& (*Ref)(T*)>
QXRValue& GetFlagField(CInstance* self, CInstance*, QXRValue& result, int, QXRValue** args)
{
    if (!RefuseIndex(Index(args, 0))) Flag(result, Ref(Owner<T>(self)));
    return result;
}

template <typename T, bool& (*Ref)(T*)>
QXRValue& SetFlagField(CInstance* self, CInstance*, QXRValue& result, int, QXRValue** args)
{
    if (!RefuseIndex(Index(args, 1))) Ref(Owner<T>(self)) = Bool(args[0]);
    return result;
}

template <typename T, char*& (*Ref)(T*)>
QXRValue& GetTextField(CInstance* self, CInstance*, QXRValue& result, int, QXRValue** args)
{
    if (!RefuseIndex(Index(args, 0))) Text(result, Ref(Owner<T>(self)));
    return result;
}

// Ref yields a reference to the char pointer itself, so Seq_ReplaceText works on the owner's field
// and not on a copy of the pointer.
template <typename T, char*& (*Ref)(T*)>
QXRValue& SetTextField(CInstance* self, CInstance*, QXRValue& result, int, QXRValue** args)
{
    if (!RefuseIndex(Index(args, 1))) Seq_ReplaceText(Ref(Owner<T>(self)), TextOf(args[0]));
    return result;
}

// An enumerated integer: out of [low, high] prints `line` with the value and changes nothing.
void SetEnumerated(int32_t& field, const RValue* value, int32_t low, int32_t high, const char* line)
{
    // The range is tested on the converted integer, with both ends included. For a range of 0 to
    // 2, the value 3 prints the line and the old setting stays in force.
    const int32_t n = Int(value);
    if (n < low || n > high)
    {
        // The lines passed in use %f, so the integer is widened to double; handing over the
        // int32_t itself would not match the format.
        dbg_csol->Output(line, double(n));
        return;
    }
    field = n;
}

// ---------------------------------------------------------------------------------------------
// Replacing lists

// Every entry of `array` is an object of `kind` whose key class is `keyType` (0: any).
template <typename Entry> int32_t FirstForeign(RefDynamicArrayOfRValue* array, int32_t kind, int32_t keyType)
{
    // Returns the position of the first entry that fails, so a caller can name it in its error
    // text, or -1 when the array passes. An empty array also gives -1. A wrong entry in the middle
    // of three gives 1, and the entries after it are not looked at.
    for (int32_t i = 0; i < array->length; ++i)
    {
        QXObjectBase* entry = EntryOfKind(array, i, kind);
        if (!entry) return i;
        // The key class is compared just for entry types that have an m_keyType member. The test
        // is decided at compile time, so the template also compiles for a class without that
        // member.
        if constexpr (requires(Entry * e) { e->m_keyType; })
            if (keyType != 0 && static_cast<Entry*>(entry)->m_keyType != keyType) return i;
    }
    return -1;
}

// Keyframe replacement: the index, a missing store and foreign entries are refused before anything
// changes; a value that is no array is ignored. Without the collector the dropped keyframes go.
void ReplaceKeyframes(IKeyframeStore* store, const RValue* value, int32_t index, const char* missingStore)
{
    // The order of the refusals decides which error a script sees: an index is reported even when
    // the store is missing too, and a missing store is reported before the value is looked at.
    if (index != ARRAY_INDEX_NONE)
    {
        QXError("Can't currently set an individual element of the keyframes property");
        return;
    }
    if (!store)
    {
        QXError("%s", missingStore);
        return;
    }
    // This exit is silent, unlike the tracks and channels setters, which go through ArrayOf and
    // hand it an error text. Assigning a number to a keyframes property therefore changes nothing
    // and reports nothing.
    if (KIND_RValue(value) != VALUE_ARRAY || !value->pArray) return;
    RefDynamicArrayOfRValue* array = value->pArray;
    // The m_Array test has to come first, since FirstForeign would otherwise read entries through
    // a missing element block. An empty array passes both tests, and the store then ends up with
    // no keyframes.
    if ((array->length > 0 && !array->m_Array) ||
        FirstForeign<CKeyframeBase>(array, OBJECT_KIND_KEYFRAME, store->m_keyType) >= 0)
    {
        QXError("Invalid value found in keyframe array passed to keyframes property");
        return;
    }
    const int32_t n = array->length;
    // Compares by pointer: a keyframe found both in the old store and in the new array is the same
    // object and must survive the replacement. The scan is linear, so the deletion pass costs
    // about the old count times the new count.
    const auto kept = [array, n](CKeyframeBase* keyframe)
    {
        for (int32_t i = 0; i < n; ++i)
            if (Array_GetEntry(array, i)->pObj == keyframe) return true;
        return false;
    };
    // This pass reads the old list, so it has to run before m_keyframes is overwritten below. With
    // the collector on, dropped keyframes are left for it to reclaim.
    if (!g_fGarbageCollection)
    {
        for (int32_t i = 0; i < store->m_count; ++i)
        {
            CKeyframeBase* keyframe = store->m_keyframes[i];
            // The find asks whether the same pointer stood earlier in the old list, so a keyframe
            // listed twice is not deleted twice. With the old list [A, B, A] and an empty new
            // array, A goes at position 0 and B at 1; position 2 finds A at 0 and is passed over.
            // Just pointer values are compared here, so the freed object is not touched.
            if (keyframe && !kept(keyframe) &&
                std::find(store->m_keyframes, store->m_keyframes + i, keyframe) == store->m_keyframes + i)
                delete keyframe;
        }
    }
    if (store->m_capacity < n)
    {
        // Capacity is the smallest power of two that holds n: 5 keyframes step through 1, 2 and 4
        // to 8. The block does not shrink here, so a shorter list reuses the old one and m_count
        // alone tells how many slots are valid.
        int32_t capacity = 1;
        while (capacity < n)
            capacity *= 2;
        store->m_keyframes = static_cast<CKeyframeBase**>(MemoryManager::ReAlloc(
            store->m_keyframes, uint64_t(capacity) * sizeof(CKeyframeBase*), __FILE__, __LINE__, false));
        store->m_capacity = capacity;
    }
    store->m_count = n;
    for (int32_t i = 0; i < n; ++i)
    {
        auto* keyframe = static_cast<CKeyframeBase*>(Array_GetEntry(array, i)->pObj);
        store->m_keyframes[i] = keyframe;
        // Called once the slot holds the keyframe, with the store as the holder and the keyframe
        // as the held object. The same call is made when a clip mask, a keyframe or a key's curve
        // takes in an object; a new place that stores such a pointer needs it as well.
        DeterminePotentialRoot(store, keyframe);
    }
}

// Without a store the script gets the number -1 instead of a list, and no error. Otherwise the
// index goes on to ObjectList, which asks the callback for entries by position, so this one
// function serves whole reads and indexed reads.
void GetKeyframes(QXRValue& result, IKeyframeStore* store, int32_t index)
{
    if (!store)
    {
        Real(result, -1);
        return;
    }
    ObjectList(result, index, store->m_count, kIndexRange,
               [store](int32_t i) -> QXObjectBase* { return store->At(i); });
}

// The tracks of an array, checked whole: null (an error raised, or no array) when refused.
bool TracksOf(const RValue* value, int32_t index, std::vector<CSequenceBaseTrack*>& tracks)
{
    if (index != ARRAY_INDEX_NONE)
    {
        QXError("Can't currently set an individual element of the tracks property");
        return false;
    }
    // ArrayOf returns null when the value is no usable array, after raising the given text. A
    // wrong entry is reported separately below, with its position.
    RefDynamicArrayOfRValue* array = ArrayOf(value, "Invalid array passed to tracks property");
    if (!array) return false;
    const int32_t foreign = FirstForeign<CSequenceBaseTrack>(array, OBJECT_KIND_SEQUENCE_TRACK, 0);
    if (foreign >= 0)
    {
        QXError("Entry %d in array passed to tracks property is not a track", foreign);
        return false;
    }
    // The vector is filled after the whole array has passed, so a caller that gets false has an
    // empty vector and has not yet touched its own list.
    for (int32_t i = 0; i < array->length; ++i)
        tracks.push_back(static_cast<CSequenceBaseTrack*>(Array_GetEntry(array, i)->pObj));
    return true;
}

// Without the collector the tracks of a list that the new list drops are deleted.
void DeleteDroppedTracks(CSequenceBaseTrack* first, const std::vector<CSequenceBaseTrack*>& kept)
{
    if (g_fGarbageCollection) return;
    // The list is copied before the first delete because the links live inside the tracks: reading
    // m_next from a deleted track would read freed memory. With the old list A, B, C and B kept, A
    // and C are deleted.
    std::vector<CSequenceBaseTrack*> old;
    for (CSequenceBaseTrack* track = first; track; track = track->m_next)
        old.push_back(track);
    for (CSequenceBaseTrack* track : old)
        if (std::find(kept.begin(), kept.end(), track) == kept.end()) delete track;
}

// ---------------------------------------------------------------------------------------------
// "Sequence"

char*& SequenceName(CSequence* s)
{
    return s->m_name;
}
// Small functions of this kind give the accessor templates a compile-time handle on one field. As
// they return a reference, the same function can serve the getter and the setter of a row.
float& SequenceSpeed(CSequence* s)
{
    return s->m_playbackSpeed;
}
float& SequenceLength(CSequence* s)
{
    return s->m_length;
}
float& SequenceXOrigin(CSequence* s)
{
    return s->m_xorigin;
}
float& SequenceYOrigin(CSequence* s)
{
    return s->m_yorigin;
}
float& SequenceVolume(CSequence* s)
{
    return s->m_volume;
}
int32_t& SequenceLoopmode(CSequence* s)
{
    return s->m_loopmode;
}
int32_t& SequenceSpeedType(CSequence* s)
{
    return s->m_playbackSpeedType;
}
// Shared by the length row and the volume rows, always after the store: -2 becomes 0 and positive
// values stay as given. There is no upper limit.
void NotBelowZero(float& field)
{
    if (field < 0) field = 0;
}

// Accepts 0, 1 and 2. The field is passed by reference, so a refused value leaves the previous
// mode in place.
SEQ_ACCESSOR(SequenceSetLoopmode)
{
    if (!RefuseIndex(Index(args, 1)))
        SetEnumerated(Owner<CSequence>(self)->m_loopmode, args[0], 0, 2,
                      "Trying to set loopmode property of sequence to out-of-bounds value %f\n");
    return result;
}

SEQ_ACCESSOR(SequenceSetSpeedType)
{
    if (!RefuseIndex(Index(args, 1)))
        SetEnumerated(Owner<CSequence>(self)->m_playbackSpeedType, args[0], 0, 1,
                      "Trying to set playbackSpeedType property of sequence to out-of-bounds value %f\n");
    return result;
}

SEQ_ACCESSOR(SequenceGetMessages)
{
    // An index has already been refused by this point, so GetKeyframes is told to return the whole
    // list. The keyframes property of a track differs: it passes the index on and can return one
    // entry.
    if (!RefuseIndex(Index(args, 0)))
        GetKeyframes(result, Owner<CSequence>(self)->m_messageEvents, ARRAY_INDEX_NONE);
    return result;
}

SEQ_ACCESSOR(SequenceSetMessages)
{
    // There is no RefuseIndex here because ReplaceKeyframes tests the index itself and raises its
    // own text. The last argument is the error for a sequence without this store.
    ReplaceKeyframes(Owner<CSequence>(self)->m_messageEvents, args[0], Index(args, 1),
                     "Sequence data is corrupted");
    return result;
}

SEQ_ACCESSOR(SequenceGetMoments)
{
    if (!RefuseIndex(Index(args, 0)))
        GetKeyframes(result, Owner<CSequence>(self)->m_momentEvents, ARRAY_INDEX_NONE);
    return result;
}

SEQ_ACCESSOR(SequenceSetMoments)
{
    ReplaceKeyframes(Owner<CSequence>(self)->m_momentEvents, args[0], Index(args, 1),
                     "Sequence data is corrupted");
    return result;
}

SEQ_ACCESSOR(SequenceGetTracks)
{
    CSequence* sequence = Owner<CSequence>(self);
    std::vector<CSequenceBaseTrack*> tracks;
    // The tracks form a linked list, while ObjectList wants a count and access by position, so the
    // links are first flattened into a vector. The result follows the list from m_firstTrack
    // onwards.
    for (CSequenceBaseTrack* track = sequence->m_firstTrack; track; track = track->m_next)
        tracks.push_back(track);
    ObjectList(result, Index(args, 0), int32_t(tracks.size()), kIndexRange,
               [&tracks](int32_t i) -> QXObjectBase* { return tracks[size_t(i)]; });
    return result;
}

SEQ_ACCESSOR(SequenceSetTracks)
{
    CSequence* sequence = Owner<CSequence>(self);
    std::vector<CSequenceBaseTrack*> tracks;
    // A refused array returns here, before anything is deleted or unlinked, so the sequence keeps
    // its old tracks.
    if (!TracksOf(args[0], Index(args, 1), tracks)) return result;
    // Has to run while m_firstTrack still heads the old list, and before AddTrack relinks the
    // tracks that stay. Those are passed along so that they are not deleted just before being
    // added again.
    DeleteDroppedTracks(sequence->m_firstTrack, tracks);
    // Both ends are cleared so that AddTrack starts from an empty list; otherwise the tracks that
    // stay would be linked into the old chain a second time.
    sequence->m_firstTrack = sequence->m_lastTrack = nullptr;
    // For the array [A, B, C] the list ends up as C, B, A, and SequenceGetTracks returns it in
    // that order. TrackSetTracks walks its array backwards instead and so keeps the given order.
    for (CSequenceBaseTrack* track : tracks)
        sequence->AddTrack(track); // each at the front: the list reads reversed
    return result;
}

// A row holds the script name, the getter and the setter. The lambdas convert to the After
// function pointer of SetFloat because they capture nothing; they hold length and volume at 0 or
// more. playbackSpeed and the two origins have no such step, so negative numbers are stored as
// given.
const SeqPropertyRow kSequenceProperties[] = {
    {"name", GetTextField<CSequence, SequenceName>, SetTextField<CSequence, SequenceName>},
    {"loopmode", GetNumber<CSequence, int32_t, SequenceLoopmode>, SequenceSetLoopmode},
    {"playbackSpeed", GetNumber<CSequence, float, SequenceSpeed>, SetFloat<CSequence, SequenceSpeed>},
    {"playbackSpeedType", GetNumber<CSequence, int32_t, SequenceSpeedType>, SequenceSetSpeedType},
    {"length", GetNumber<CSequence, float, SequenceLength>,
     SetFloat<CSequence, SequenceLength, [](CSequence* s) { NotBelowZero(s->m_length); }>},
    {"xorigin", GetNumber<CSequence, float, SequenceXOrigin>, SetFloat<CSequence, SequenceXOrigin>},
    {"yorigin", GetNumber<CSequence, float, SequenceYOrigin>, SetFloat<CSequence, SequenceYOrigin>},
    {"volume", GetNumber<CSequence, float, SequenceVolume>,
     SetFloat<CSequence, SequenceVolume, [](CSequence* s) { NotBelowZero(s->m_volume); }>},
    {"messageEventKeyframes", SequenceGetMessages, SequenceSetMessages},
    {"momentKeyframes", SequenceGetMoments, SequenceSetMoments},
    {"tracks", SequenceGetTracks, SequenceSetTracks},
};

// ---------------------------------------------------------------------------------------------
// "SequenceInstance"

float& InstanceSpeedScale(CSequenceInstance* i)
{
    return i->m_speedScale;
}
float& InstanceVolume(CSequenceInstance* i)
{
    return i->m_volume;
}
float& InstanceHead(CSequenceInstance* i)
{
    return i->m_headPosition;
}
float& InstanceDirection(CSequenceInstance* i)
{
    return i->m_headDirection;
}
bool& InstancePaused(CSequenceInstance* i)
{
    return i->m_paused;
}
bool& InstanceFinished(CSequenceInstance* i)
{
    return i->m_finished;
}

// The instance stores an id, which is looked up again at each read. If the id names no sequence,
// the script gets the bare number, so callers can receive either an object or a number.
SEQ_ACCESSOR(InstanceGetSequence)
{
    if (RefuseIndex(Index(args, 0))) return result;
    CSequenceInstance* instance = Owner<CSequenceInstance>(self);
    if (CSequence* sequence = g_SequenceManager.GetSequenceFromID(instance->m_sequence))
        Object(result, sequence);
    else
        Real(result, instance->m_sequence);
    return result;
}

SEQ_ACCESSOR(InstanceSetSequence)
{
    if (RefuseIndex(Index(args, 1))) return result;
    CSequenceInstance* instance = Owner<CSequenceInstance>(self);
    const RValue* value = args[0];
    // A sequence may be given as an object or as an id, and in both cases the instance stores the
    // id. Refusals here print to the console instead of raising an error, and m_sequence keeps its
    // old value.
    if (KIND_RValue(value) == VALUE_OBJECT)
    {
        if (!value->pObj)
        {
            dbg_csol->Output("sequence property - invalid sequence specified\n");
            return result;
        }
        // The kind is checked before the cast below, since reading m_id from an object of another
        // class would be invalid.
        if (value->pObj->m_objectType != OBJECT_KIND_SEQUENCE)
        {
            dbg_csol->Output("sequence property - specified object is not a sequence\n");
            return result;
        }
        instance->m_sequence = static_cast<CSequence*>(value->pObj)->m_id;
        DeterminePotentialRoot(instance, value->pObj);
    }
    else
    {
        // A value that is no object is taken as an id and has to name an existing sequence before
        // it is stored.
        const int32_t id = Int(value);
        if (!g_SequenceManager.GetSequenceFromID(id))
        {
            dbg_csol->Output("sequence property - specified sequence does not exist\n");
            return result;
        }
        instance->m_sequence = id;
    }
    dbg_csol->Output("setting sequence ID %d!!!\n", instance->m_sequence);
    return result;
}

SEQ_ACCESSOR(InstanceSetHead)
{
    if (RefuseIndex(Index(args, 1))) return result;
    CSequenceInstance* instance = Owner<CSequenceInstance>(self);
    // The head is held between 0 and the sequence's length: with a length of 60, writing -5 gives
    // 0 and writing 100 gives 60. If the instance's id names no sequence, just the lower limit
    // applies.
    float head = std::max(Float(args[0]), 0.0f);
    if (CSequence* sequence = g_SequenceManager.GetSequenceFromID(instance->m_sequence))
        head = std::min(head, sequence->m_length);
    // Both positions are set together, so after a jump by script there is no distance between the
    // previous head and the current one.
    instance->m_headPosition = instance->m_lastHeadPosition = head;
    return result;
}

SEQ_ACCESSOR(InstanceSetDirection)
{
    if (RefuseIndex(Index(args, 1))) return result;
    const float direction = Float(args[0]);
    float& field = Owner<CSequenceInstance>(self)->m_headDirection;
    // The direction is reduced to its sign: 0.25 becomes 1 and -7 becomes -1. Zero meets neither
    // condition and leaves the old direction. NaN is the one value that differs from itself, and
    // it ends up as -1.
    if (direction > 0)
        field = 1;
    else if (direction < 0 || direction != direction)
        field = -1;
    return result;
}

SEQ_ACCESSOR(InstanceGetActiveTracks)
{
    std::vector<TrackEvalNode*> nodes;
    // Walks the top level of evaluation nodes through m_next. Nested nodes are not included; they
    // are reached through the "activeTracks" property of a node.
    for (TrackEvalNode* node = Owner<CSequenceInstance>(self)->m_activeTracks; node; node = node->m_next)
        nodes.push_back(node);
    ObjectList(result, Index(args, 0), int32_t(nodes.size()), kIndexRange,
               [&nodes](int32_t i) -> QXObjectBase* { return nodes[size_t(i)]; });
    return result;
}

// The room's sequence element played by the instance: the remembered one when it still is, else
// found by a walk over the room's layers and remembered.
int32_t ElementOf(CSequenceInstance* instance)
{
    CRoom* room = Run_Room;
    // Without a current room the answer is -1, and the remembered id is left alone.
    if (!room) return -1;
    // The remembered id is checked before it is used: it must still resolve in this room, belong
    // to a sequence element and point back to this instance. The type test comes before the cast,
    // because m_instanceIndex is read through the sequence element class.
    if (instance->m_elementID != -1)
    {
        CLayerElementBase* element = CLayerManager::GetElementFromID(room, instance->m_elementID);
        if (element && element->m_type == LAYER_ELEMENT_SEQUENCE &&
            static_cast<CLayerSequenceElement*>(element)->m_instanceIndex == instance->m_id)
            return instance->m_elementID;
    }
    // Forgetting the old id first means that a failed search leaves -1 behind, so the next call
    // goes straight to the walk and does not retry a stale id.
    instance->m_elementID = -1;
    // The walk goes layer by layer and stops at the first match, whose id is stored and returned
    // in the same statement. Later calls take the short path above for as long as that id holds.
    for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
        for (CLayerElementBase* element = layer->m_elements.m_pFirst; element; element = element->m_pNext)
            if (element->m_type == LAYER_ELEMENT_SEQUENCE &&
                static_cast<CLayerSequenceElement*>(element)->m_instanceIndex == instance->m_id)
                return instance->m_elementID = element->m_id;
    return -1;
}

SEQ_ACCESSOR(InstanceGetElement)
{
    if (!RefuseIndex(Index(args, 0))) Real(result, ElementOf(Owner<CSequenceInstance>(self)));
    return result;
}

SEQ_ACCESSOR(InstanceGetAsyncLoad)
{
    // The value is a global, so it is the same for whichever instance is asked; the instance
    // itself is not read. The event data getter below works the same way.
    if (!RefuseIndex(Index(args, 0))) Real(result, g_HTTP_AsyncLoad);
    return result;
}

SEQ_ACCESSOR(InstanceGetEventData)
{
    if (!RefuseIndex(Index(args, 0))) Real(result, g_Generic_EventData);
    return result;
}

// A null setter leaves a row with a getter alone, as for paused, finished and activeTracks. Three
// more getters, among them elementID, are not in this table; the instance's constructor adds them
// directly.
const SeqPropertyRow kInstanceProperties[] = {
    {"sequence", InstanceGetSequence, InstanceSetSequence},
    {"headPosition", GetNumber<CSequenceInstance, float, InstanceHead>, InstanceSetHead},
    {"headDirection", GetNumber<CSequenceInstance, float, InstanceDirection>, InstanceSetDirection},
    {"speedScale", GetNumber<CSequenceInstance, float, InstanceSpeedScale>,
     SetFloat<CSequenceInstance, InstanceSpeedScale>},
    {"volume", GetNumber<CSequenceInstance, float, InstanceVolume>,
     SetFloat<CSequenceInstance, InstanceVolume, [](CSequenceInstance* i) { NotBelowZero(i->m_volume); }>},
    {"paused", GetFlagField<CSequenceInstance, InstancePaused>, nullptr},
    {"finished", GetFlagField<CSequenceInstance, InstanceFinished>, nullptr},
    {"activeTracks", InstanceGetActiveTracks, nullptr},
};

// ---------------------------------------------------------------------------------------------
// "SequenceTrack"

char*& TrackName(CSequenceBaseTrack* t)
{
    return t->m_name;
}
int32_t& TrackType(CSequenceBaseTrack* t)
{
    return t->m_type;
}
int32_t& TrackSubType(CSequenceBaseTrack* t)
{
    return t->m_builtinName;
}
int32_t& TrackTraits(CSequenceBaseTrack* t)
{
    return t->m_traits;
}

SEQ_ACCESSOR(TrackSetName)
{
    if (RefuseIndex(Index(args, 1))) return result;
    CSequenceBaseTrack* track = Owner<CSequenceBaseTrack>(self);
    Seq_ReplaceText(track->m_name, TextOf(args[0]));
    // Has to follow the text replacement so that it works from the new name. The name row
    // therefore uses this setter and not SetTextField, which would replace the text and stop
    // there.
    track->AssignBuiltinTrackName();
    return result;
}

SEQ_ACCESSOR(TrackGetTraits)
{
    if (RefuseIndex(Index(args, 0))) return result;
    // The previous content of the result is released before SetInt32 overwrites it. Traits are
    // returned as an integer value, where GetNumber would return a real.
    FREE_RValue(&result);
    SetInt32(&result, Owner<CSequenceBaseTrack>(self)->m_traits);
    return result;
}

SEQ_ACCESSOR(TrackGetTracks)
{
    std::vector<CSequenceBaseTrack*> tracks;
    // Lists the direct subtracks of this track, in list order; deeper levels are read from the
    // subtracks themselves.
    for (CSequenceBaseTrack* track = Owner<CSequenceBaseTrack>(self)->m_firstSub; track;
         track = track->m_next)
        tracks.push_back(track);
    ObjectList(result, Index(args, 0), int32_t(tracks.size()), kIndexRange,
               [&tracks](int32_t i) -> QXObjectBase* { return tracks[size_t(i)]; });
    return result;
}

SEQ_ACCESSOR(TrackSetTracks)
{
    CSequenceBaseTrack* track = Owner<CSequenceBaseTrack>(self);
    std::vector<CSequenceBaseTrack*> tracks;
    if (!TracksOf(args[0], Index(args, 1), tracks)) return result;
    // The same order of steps as for a sequence: delete what the new array drops while the old
    // links still stand, clear both ends, then add.
    DeleteDroppedTracks(track->m_firstSub, tracks);
    track->m_firstSub = track->m_lastSub = nullptr;
    // AddTrack puts a track at the front, so for [A, B, C] the calls go C, B, A and the list then
    // reads A, B, C.
    for (auto sub = tracks.rbegin(); sub != tracks.rend(); ++sub)
        track->AddTrack(*sub); // from the last: the list keeps the array's order
    return result;
}

SEQ_ACCESSOR(TrackGetVisible)
{
    if (!RefuseIndex(Index(args, 0))) Flag(result, Owner<CSequenceBaseTrack>(self)->visible());
    return result;
}

SEQ_ACCESSOR(TrackSetVisible)
{
    if (!RefuseIndex(Index(args, 1))) Owner<CSequenceBaseTrack>(self)->setVisible(Bool(args[0]));
    return result;
}

SEQ_ACCESSOR(TrackGetEnabled)
{
    if (!RefuseIndex(Index(args, 0))) Flag(result, Owner<CSequenceBaseTrack>(self)->enabled());
    return result;
}

SEQ_ACCESSOR(TrackSetEnabled)
{
    if (!RefuseIndex(Index(args, 1))) Owner<CSequenceBaseTrack>(self)->setEnabled(Bool(args[0]));
    return result;
}

SEQ_ACCESSOR(TrackGetLinked)
{
    // Derived from the same call as linkedTrack, so the flag is true exactly when that property
    // has a track to return.
    if (!RefuseIndex(Index(args, 0)))
        Flag(result, Owner<CSequenceBaseTrack>(self)->getLinkedTrack() != nullptr);
    return result;
}

SEQ_ACCESSOR(TrackGetLinkedTrack)
{
    if (!RefuseIndex(Index(args, 0))) Object(result, Owner<CSequenceBaseTrack>(self)->getLinkedTrack());
    return result;
}

SEQ_ACCESSOR(TrackGetKeyframes)
{
    // getKeyframes() may return no store. Reading then gives -1, while writing through the setter
    // below raises "Track data is corrupted".
    GetKeyframes(result, Owner<CSequenceBaseTrack>(self)->getKeyframes(), Index(args, 0));
    return result;
}

SEQ_ACCESSOR(TrackSetKeyframes)
{
    ReplaceKeyframes(Owner<CSequenceBaseTrack>(self)->getKeyframes(), args[0], Index(args, 1),
                     "Track data is corrupted");
    return result;
}

// type, subType, linked and linkedTrack have no setter. subType reads m_builtinName, a different
// field from the one behind type.
const SeqPropertyRow kTrackProperties[] = {
    {"type", GetNumber<CSequenceBaseTrack, int32_t, TrackType>, nullptr},
    {"name", GetTextField<CSequenceBaseTrack, TrackName>, TrackSetName},
    {"subType", GetNumber<CSequenceBaseTrack, int32_t, TrackSubType>, nullptr},
    {"traits", TrackGetTraits, SetInt<CSequenceBaseTrack, TrackTraits>},
    {"tracks", TrackGetTracks, TrackSetTracks},
    {"visible", TrackGetVisible, TrackSetVisible},
    {"enabled", TrackGetEnabled, TrackSetEnabled},
    {"linked", TrackGetLinked, nullptr},
    {"linkedTrack", TrackGetLinkedTrack, nullptr},
    {"keyframes", TrackGetKeyframes, TrackSetKeyframes},
};

// A clip mask's mask or subject: a track of `type`, else `error`.
template <CSequenceBaseTrack* CSequenceClipMaskTrack::*Slot, int32_t Type>
QXRValue& GetClipTrack(CInstance* self, CInstance*, QXRValue& result, int, QXRValue** args)
{
    if (!RefuseIndex(Index(args, 0))) Object(result, Owner<CSequenceClipMaskTrack>(self)->*Slot);
    return result;
}

// Slot names the member that is written, while Type decides which tracks are accepted and which
// error text is used. The tests run from value kind to null to object kind, and the cast that
// reads m_type comes after them. A null object is refused, so a slot cannot be emptied through
// this setter.
template <CSequenceBaseTrack* CSequenceClipMaskTrack::*Slot, int32_t Type>
QXRValue& SetClipTrack(CInstance* self, CInstance*, QXRValue& result, int, QXRValue** args)
{
    if (RefuseIndex(Index(args, 1))) return result;
    const RValue* value = args[0];
    QXObjectBase* object = KIND_RValue(value) == VALUE_OBJECT ? value->pObj : nullptr;
    if (!object || object->m_objectType != OBJECT_KIND_SEQUENCE_TRACK ||
        static_cast<CSequenceBaseTrack*>(object)->m_type != Type)
    {
        QXError(Type == kSeqTrackClipMaskMask ? "Attempting to set mask track to an invalid value"
                                              : "Attempting to set subject track to an invalid value");
        return result;
    }
    CSequenceClipMaskTrack* clip = Owner<CSequenceClipMaskTrack>(self);
    clip->*Slot = static_cast<CSequenceBaseTrack*>(object);
    DeterminePotentialRoot(clip, object);
    return result;
}

// Slot and Type have to be paired correctly in these rows: m_mask with the mask track type and
// m_subject with the subject track type. The compiler would accept a mixed-up pair, as both
// members have the same type.
const SeqPropertyRow kClipMaskProperties[] = {
    {"mask", GetClipTrack<&CSequenceClipMaskTrack::m_mask, kSeqTrackClipMaskMask>,
     SetClipTrack<&CSequenceClipMaskTrack::m_mask, kSeqTrackClipMaskMask>},
    {"subject", GetClipTrack<&CSequenceClipMaskTrack::m_subject, kSeqTrackClipMaskSubject>,
     SetClipTrack<&CSequenceClipMaskTrack::m_subject, kSeqTrackClipMaskSubject>},
};

int32_t& TrackInterpolation(CSequenceParameterTrack* t)
{
    return t->m_interpolation;
}

SEQ_ACCESSOR(TrackSetInterpolation)
{
    if (!RefuseIndex(Index(args, 1)))
        SetEnumerated(Owner<CSequenceParameterTrack>(self)->m_interpolation, args[0], 0, 1,
                      "Trying to set interpolation property of track to out-of-bounds value %f\n");
    return result;
}

const SeqPropertyRow kParameterProperties[] = {
    {"interpolation", GetNumber<CSequenceParameterTrack, int32_t, TrackInterpolation>, TrackSetInterpolation},
};

// ---------------------------------------------------------------------------------------------
// "SequenceKeyframeStore" and "SequenceKeyframe"

SEQ_ACCESSOR(StoreGetKeyframes)
{
    // The object here is the store itself, whereas a track first has to fetch its store through
    // getKeyframes(). After that both share the same helper functions.
    GetKeyframes(result, Owner<IKeyframeStore>(self), Index(args, 0));
    return result;
}

SEQ_ACCESSOR(StoreSetKeyframes)
{
    ReplaceKeyframes(Owner<IKeyframeStore>(self), args[0], Index(args, 1), "Track data is corrupted");
    return result;
}

const SeqPropertyRow kStoreProperties[] = {
    {"keyframes", StoreGetKeyframes, StoreSetKeyframes},
};

float& KeyframeFrame(CKeyframeBase* k)
{
    return k->m_frame;
}
float& KeyframeLength(CKeyframeBase* k)
{
    return k->m_length;
}
bool& KeyframeStretch(CKeyframeBase* k)
{
    return k->m_stretch;
}
bool& KeyframeDisabled(CKeyframeBase* k)
{
    return k->m_disabled;
}

SEQ_ACCESSOR(KeyframeGetChannels)
{
    CKeyframeBase* keyframe = Owner<CKeyframeBase>(self);
    std::vector<CTrackKeyBase*> keys;
    // The channel number that ForEach supplies is ignored because the key carries it in m_channel.
    // The keys are gathered first, since the map offers no access by position here.
    keyframe->m_channels->ForEach([&keys](int, CTrackKeyBase* key) { keys.push_back(key); });
    // The index is a position and not a channel number. If the map yields the channels 2, 0, 1, a
    // whole read returns 0, 1, 2, while index 0 returns the key of channel 2. Code that needs a
    // certain channel should read the whole list and look at each key's channel.
    const int32_t index = Index(args, 0);
    // As a whole by ascending channel; by index in the map's own order.
    if (index == ARRAY_INDEX_NONE)
        std::stable_sort(keys.begin(), keys.end(),
                         [](const CTrackKeyBase* a, const CTrackKeyBase* b)
                         { return a->m_channel < b->m_channel; });
    ObjectList(result, index, int32_t(keys.size()), kIndexRange,
               [&keys](int32_t i) -> QXObjectBase* { return keys[size_t(i)]; });
    return result;
}

SEQ_ACCESSOR(KeyframeSetChannels)
{
    CKeyframeBase* keyframe = Owner<CKeyframeBase>(self);
    if (Index(args, 1) != ARRAY_INDEX_NONE)
    {
        QXError("Can't currently set an individual element of the channels property");
        return result;
    }
    RefDynamicArrayOfRValue* array = ArrayOf(args[0], "Invalid array passed to channels property");
    if (!array) return result;
    // Keys must belong to the key class of this keyframe. A keyframe whose m_keyType is 0 takes
    // keys of any class, as FirstForeign then skips the comparison.
    const int32_t foreign = FirstForeign<CTrackKeyBase>(array, OBJECT_KIND_TRACK_KEY, keyframe->m_keyType);
    if (foreign >= 0)
    {
        QXError("Entry %d in array passed to channels property is not an keyframe channel", foreign);
        return result;
    }
    if (!g_fGarbageCollection)
    {
        // Keys missing from the new array are collected first and deleted after the walk, so that
        // none is freed while ForEach is still going through the map. Keys that appear in the new
        // array return early from the callback and survive.
        std::vector<CTrackKeyBase*> dropped;
        keyframe->m_channels->ForEach(
            [&](int, CTrackKeyBase* key)
            {
                for (int32_t i = 0; i < array->length; ++i)
                    if (Array_GetEntry(array, i)->pObj == key) return;
                dropped.push_back(key);
            });
        for (CTrackKeyBase* key : dropped)
            delete key;
    }
    // The bucket count is saved before the map is deleted and given to the new one, so the
    // replacement starts at the size the old map had reached.
    const int32_t buckets = keyframe->m_channels->m_curSize;
    delete keyframe->m_channels;
    keyframe->m_channels = new SeqChannelMap();
    // The new map already has an element block from its constructor. It is released here because
    // Init() sets the map up afresh, now with the size assigned in the next line.
    MemoryManager::Free(keyframe->m_channels->m_elements);
    keyframe->m_channels->m_curSize = buckets;
    keyframe->m_channels->Init();
    for (int32_t i = 0; i < array->length; ++i)
    {
        auto* key = static_cast<CTrackKeyBase*>(Array_GetEntry(array, i)->pObj);
        // A key is filed under its own m_channel, not under its place in the array: a key with
        // channel 3 that stands first in the array is stored under 3.
        keyframe->m_channels->Insert(key->m_channel, key);
        DeterminePotentialRoot(keyframe, key);
    }
    return result;
}

const SeqPropertyRow kKeyframeProperties[] = {
    {"frame", GetNumber<CKeyframeBase, float, KeyframeFrame>, SetFloat<CKeyframeBase, KeyframeFrame>},
    {"length", GetNumber<CKeyframeBase, float, KeyframeLength>, SetFloat<CKeyframeBase, KeyframeLength>},
    {"stretch", GetFlagField<CKeyframeBase, KeyframeStretch>, SetFlagField<CKeyframeBase, KeyframeStretch>},
    {"disabled", GetFlagField<CKeyframeBase, KeyframeDisabled>,
     SetFlagField<CKeyframeBase, KeyframeDisabled>},
    {"channels", KeyframeGetChannels, KeyframeSetChannels},
};

// ---------------------------------------------------------------------------------------------
// Keys ("SequenceKeyframeData")

template <typename K, int32_t K::*Field> int32_t& IntOf(K* key)
{
    return key->*Field;
}

// Builds a whole row from a pointer to member, so an integer field needs no accessor of its own.
// The field is a template argument, which gives each one its own getter and setter at compile
// time. Values are stored without a range test.
template <typename K, int32_t K::*Field> constexpr SeqPropertyRow IntRow(const char* name)
{
    return {name, GetNumber<K, int32_t, IntOf<K, Field>>, SetInt<K, IntOf<K, Field>>};
}

// Kept apart from the tables of the key classes because the key constructor installs this row for
// every key type.
const SeqPropertyRow kChannelProperty[] = {IntRow<CTrackKeyBase, &CTrackKeyBase::m_channel>("channel")};
const SeqPropertyRow kGraphicKeyProperties[] = {
    IntRow<CGraphicTrackKey, &CGraphicTrackKey::m_spriteIndex>("spriteIndex")};
const SeqPropertyRow kInstanceKeyProperties[] = {
    IntRow<CInstanceTrackKey, &CInstanceTrackKey::m_objectIndex>("objectIndex")};
const SeqPropertyRow kSpriteFramesKeyProperties[] = {
    IntRow<CSpriteFramesTrackKey, &CSpriteFramesTrackKey::m_imageIndex>("imageIndex")};
const SeqPropertyRow kAudioKeyProperties[] = {
    IntRow<CAudioTrackKey, &CAudioTrackKey::m_soundIndex>("soundIndex"),
    IntRow<CAudioTrackKey, &CAudioTrackKey::m_emitterIndex>("emitterIndex"),
    IntRow<CAudioTrackKey, &CAudioTrackKey::m_playbackMode>("playbackMode"),
};

SEQ_ACCESSOR(SequenceKeyGet)
{
    if (RefuseIndex(Index(args, 0))) return result;
    // The key stores an id, so the lookup happens at each read, and an id without a sequence hands
    // a null pointer to Object. There is no fallback to the bare number as in InstanceGetSequence.
    Object(result, g_SequenceManager.GetSequenceFromID(Owner<CSequenceTrackKey>(self)->m_sequenceId));
    return result;
}

SEQ_ACCESSOR(SequenceKeySet)
{
    if (RefuseIndex(Index(args, 1))) return result;
    CSequenceTrackKey* key = Owner<CSequenceTrackKey>(self);
    const RValue* value = args[0];
    // A sequence object gives its id directly, without a lookup. Anything else, including an
    // object of another kind, is converted to an integer, which must name an existing sequence or
    // the key stays as it was.
    if (KIND_RValue(value) == VALUE_OBJECT && value->pObj &&
        value->pObj->m_objectType == OBJECT_KIND_SEQUENCE)
    {
        key->m_sequenceId = static_cast<CSequence*>(value->pObj)->m_id;
        return result;
    }
    const int32_t id = Int(value);
    if (!g_SequenceManager.GetSequenceFromID(id))
    {
        QXError("Invalid sequence passed to sequence property of keyframe channel");
        return result;
    }
    key->m_sequenceId = id;
    return result;
}

const SeqPropertyRow kSequenceKeyProperties[] = {{"sequence", SequenceKeyGet, SequenceKeySet}};

bool& BoolKeyValue(CBoolTrackKey* key)
{
    return key->m_value;
}
char*& StringKeyValue(CStringTrackKey* key)
{
    return key->m_value;
}

const SeqPropertyRow kBoolKeyProperties[] = {
    {"value", GetFlagField<CBoolTrackKey, BoolKeyValue>, SetFlagField<CBoolTrackKey, BoolKeyValue>}};
const SeqPropertyRow kStringKeyProperties[] = {
    {"value", GetTextField<CStringTrackKey, StringKeyValue>, SetTextField<CStringTrackKey, StringKeyValue>}};

// The key's curve reference is cleared: no embedded curve (dropped, deleted without the
// collector), no curve id.
void ClearCurve(SeqKeyCurve& curve)
{
    // The delete has to come before the assignment, which would lose the pointer. A key without an
    // embedded curve holds null here, and deleting null does nothing.
    if (!g_fGarbageCollection) delete curve.curve;
    curve = SeqKeyCurve{};
}

template <typename K> QXRValue& CurveGet(CInstance* self, CInstance*, QXRValue& result, int, QXRValue** args)
{
    if (RefuseIndex(Index(args, 0))) return result;
    const SeqKeyCurve& curve = Owner<K>(self)->m_curve;
    // An embedded curve wins, but the flag and the pointer must both be set. In other cases the
    // stored id is looked up in the curve manager.
    if (curve.embedded && curve.curve)
        Object(result, curve.curve);
    else
        Object(result, g_AnimCurveManager.GetCurveFromID(curve.index));
    return result;
}

template <typename K> QXRValue& CurveSet(CInstance* self, CInstance*, QXRValue& result, int, QXRValue** args)
{
    if (RefuseIndex(Index(args, 1))) return result;
    K* key = Owner<K>(self);
    SeqKeyCurve& curve = key->m_curve;
    const RValue* value = args[0];
    if (KIND_RValue(value) == VALUE_OBJECT && value->pObj &&
        value->pObj->m_objectType == OBJECT_KIND_ANIMCURVE)
    {
        auto* given = static_cast<CAnimCurve*>(value->pObj);
        // A curve with id -1 cannot be found again by number, so the key holds the pointer itself,
        // with the embedded flag set to 1. A curve with a real id is stored as that id alone.
        if (given->m_id == -1)
        {
            // The comparison matters when a script assigns the curve the key already holds:
            // without it the curve would be deleted and then stored as a dangling pointer.
            if (curve.curve != given && !g_fGarbageCollection) delete curve.curve;
            curve = SeqKeyCurve{1, -1, given};
        }
        else
        {
            // ClearCurve resets the whole structure, the index included, so the id must be written
            // after it.
            ClearCurve(curve);
            curve.index = given->m_id;
        }
        DeterminePotentialRoot(key, given);
        return result;
    }
    const int32_t id = Int(value);
    CAnimCurve* named = g_AnimCurveManager.GetCurveFromID(id);
    // An unknown id is refused before the key's curve is touched.
    if (!named)
    {
        QXError("Invalid curve passed to curve property of keyframe channel");
        return result;
    }
    if (K::kType == kSeqKeyReal) ClearCurve(curve);
    curve.index = id;
    DeterminePotentialRoot(key, named);
    return result;
}

SEQ_ACCESSOR(RealValueGet)
{
    if (!RefuseIndex(Index(args, 0))) Real(result, Owner<CRealTrackKey>(self)->m_value);
    return result;
}

SEQ_ACCESSOR(RealValueSet)
{
    if (RefuseIndex(Index(args, 1))) return result;
    CRealTrackKey* key = Owner<CRealTrackKey>(self);
    key->m_value = Float(args[0]);
    // Writing a plain value also removes the key's curve, so the order of writes counts: a script
    // that wants both has to set the value first and the curve second.
    ClearCurve(key->m_curve);
    return result;
}

const SeqPropertyRow kRealKeyProperties[] = {
    {"value", RealValueGet, RealValueSet},
    {"curve", CurveGet<CRealTrackKey>, CurveSet<CRealTrackKey>},
};

SEQ_ACCESSOR(ColourGet)
{
    // The word holds red in its lowest byte, then green, blue and, at the top, alpha, while the
    // script list starts with alpha. For 0x80FF0000 alpha is 128 / 255, about 0.502, red and green
    // are 0 and blue is 1, so the list reads [0.502, 0, 0, 1].
    const uint32_t colour = Owner<CColorTrackKey>(self)->m_colour;
    // Alpha, red, green, blue: each byte / 255 in double precision, kept as a float.
    const double channels[4] = {double(float(double(colour >> 24) / 255.0)),
                                double(float(double(colour & 0xFF) / 255.0)),
                                double(float(double((colour >> 8) & 0xFF) / 255.0)),
                                double(float(double((colour >> 16) & 0xFF) / 255.0))};
    const int32_t index = Index(args, 0);
    if (index == ARRAY_INDEX_NONE)
    {
        FREE_RValue(&result);
        CreateArray(result, 4, channels);
        return result;
    }
    if (index < 0 || index > 3)
    {
        RefuseRange(kIndexRange, index, 4);
        return result;
    }
    // Indexed reads use the same alpha-first order as the whole list, so index 0 is alpha. The
    // colours of evaluation nodes differ: there index 0 is red.
    Real(result, channels[index]);
    return result;
}

SEQ_ACCESSOR(ColourSet)
{
    if (RefuseIndex(Index(args, 1))) return result;
    CColorTrackKey* key = Owner<CColorTrackKey>(self);
    const RValue* value = args[0];
    if (KIND_RValue(value) == VALUE_ARRAY)
    {
        RefDynamicArrayOfRValue* array = value->pArray;
        // Exactly four entries are required, in the order alpha, red, green, blue. Any other array
        // is refused before the colour or the curve changes.
        if (!array || array->length != 4 || !array->m_Array)
        {
            QXError("Invalid array passed to color property");
            return result;
        }
        uint32_t bytes[4];
        // Fractions are dropped, so 0.5 gives 127.5 and is stored as 127. The mask keeps the low
        // byte and does not clamp: 2.0 gives 510, which is stored as 254.
        for (int32_t i = 0; i < 4; ++i)
            bytes[i] =
                uint32_t(SaturatingTrunc<int32_t>(double(Float(Array_GetEntry(array, i))) * 255.0)) & 0xFF;
        // Moves the alpha-first list into the word's order with red lowest. [1, 1, 0.5, 0] gives
        // the bytes 255, 255, 127, 0 and the word 0xFF007FFF, the reverse of what ColourGet
        // unpacks.
        key->m_colour = bytes[1] | bytes[2] << 8 | bytes[3] << 16 | bytes[0] << 24;
    }
    else
    {
        key->m_colour = ColourWord(value);
    }
    // Reached by both forms of the value, so a colour given as an array or as a number replaces
    // the curve, just as a plain value does on a real key.
    ClearCurve(key->m_curve);
    return result;
}

const SeqPropertyRow kColourKeyProperties[] = {
    {"color", ColourGet, ColourSet},
    {"colour", ColourGet, ColourSet},
    {"curve", CurveGet<CColorTrackKey>, CurveSet<CColorTrackKey>},
};

SEQ_ACCESSOR(EventsGet)
{
    CMessageEventKey* key = Owner<CMessageEventKey>(self);
    const int32_t index = Index(args, 0);
    if (index == ARRAY_INDEX_NONE)
    {
        std::vector<ValOrString> items;
        // A missing text becomes an empty string in the list, so the positions still match those
        // of m_events.
        for (int32_t i = 0; i < key->m_eventCount; ++i)
            items.push_back({0, key->m_events[i] ? key->m_events[i] : ""});
        FREE_RValue(&result);
        CreateArrayValOrString(result, int32_t(items.size()), items.data());
        return result;
    }
    if (index < 0 || index >= key->m_eventCount)
    {
        RefuseRange("Trying to access entry %d in an array with %d elements", index, key->m_eventCount);
        return result;
    }
    Text(result, key->m_events[index]);
    return result;
}

SEQ_ACCESSOR(EventsSet)
{
    if (Index(args, 1) != ARRAY_INDEX_NONE)
    {
        QXError("Can't currently set an individual element of the events property");
        return result;
    }
    RefDynamicArrayOfRValue* array = ArrayOf(args[0], "Invalid array passed to events property");
    if (!array) return result;
    // Holds pointers to the texts of the array's entries, not copies, so it must not outlive the
    // array. SetEvents is called after the last entry has passed, which leaves the key's old
    // events in place when one entry is no string.
    std::vector<const char*> texts;
    for (int32_t i = 0; i < array->length; ++i)
    {
        const RValue* entry = Array_GetEntry(array, i);
        if (KIND_RValue(entry) != VALUE_STRING || !RValue_Text(entry))
        {
            QXError("Entry %d in array passed to events property is not a string", i);
            return result;
        }
        texts.push_back(RValue_Text(entry));
    }
    Owner<CMessageEventKey>(self)->SetEvents(texts.data(), int32_t(texts.size()));
    return result;
}

const SeqPropertyRow kMessageKeyProperties[] = {{"events", EventsGet, EventsSet}};

// ---------------------------------------------------------------------------------------------
// "SequenceEvalNode"

template <float TrackEval::*Field> float& NodeField(TrackEvalNode* node)
{
    return node->m_eval.*Field;
}

// The transform components rebuild the node's matrix from all of them.
void RebuildMatrix(TrackEvalNode* node)
{
    TrackEval& e = node->m_eval;
    // A rotation by 0 resets the matrix to identity before the components are applied; without it
    // each write would pile its transform onto the last one. It also means that a matrix assigned
    // through the "matrix" property is lost as soon as a component such as posx is written.
    qxMatrix::SetZRotation(e.matrix, 0);
    MultiplyTrackMatrix(e.matrix, e.posx, e.posy, e.scalex, e.scaley, e.rotation, e.xorigin, e.yorigin);
}

template <uint8_t Flag> void SetNodeFlag(TrackEvalNode* node)
{
    // The flag is added with OR, so flags set earlier by other properties stay. It is set after
    // the field itself, as part of SetFloat's After step.
    node->m_eval.flags |= Flag;
}

// Used for the two origins, which need both steps: the flag records that the origin was written,
// and the rebuild brings the matrix into line with it.
template <uint8_t Flag> void SetNodeFlagAndRebuild(TrackEvalNode* node)
{
    node->m_eval.flags |= Flag;
    RebuildMatrix(node);
}

// Makes the getter and setter for one float of the evaluation from a pointer to member. After
// defaults to doing nothing, which suits values such as gain and pitch that neither feed the
// matrix nor have a flag here.
template <float TrackEval::*Field, void (*After)(TrackEvalNode*) = NothingAfter<TrackEvalNode>>
constexpr SeqPropertyRow NodeRow(const char* name)
{
    return {name, GetNumber<TrackEvalNode, float, NodeField<Field>>,
            SetFloat<TrackEvalNode, NodeField<Field>, After>};
}

SEQ_ACCESSOR(MatrixGet)
{
    const TrackEval& e = Owner<TrackEvalNode>(self)->m_eval;
    const int32_t index = Index(args, 0);
    // A whole read returns the sixteen floats as doubles, in the order of m[0] to m[15]; an index
    // from 0 to 15 picks one element from that same order.
    if (index == ARRAY_INDEX_NONE)
    {
        double values[16];
        for (int i = 0; i < 16; ++i)
            values[i] = e.matrix.m[i];
        FREE_RValue(&result);
        CreateArray(result, 16, values);
        return result;
    }
    if (index < 0 || index > 15)
    {
        RefuseRange("trying to access index %d from an array with %d elements", index, 16);
        return result;
    }
    Real(result, e.matrix.m[index]);
    return result;
}

SEQ_ACCESSOR(MatrixSet)
{
    TrackEval& e = Owner<TrackEvalNode>(self)->m_eval;
    const RValue* value = args[0];
    const int32_t index = Index(args, 1);
    // Unlike most of the list properties here, the matrix can be written one element at a time. An
    // index outside 0 to 15 leaves before anything is written or marked.
    if (index != ARRAY_INDEX_NONE)
    {
        if (index < 0 || index > 15)
        {
            RefuseRange("Trying to access index %d from an array with %d elements", index, 16);
            return result;
        }
        e.matrix.m[index] = Float(value);
    }
    else
    {
        RefDynamicArrayOfRValue* array = KIND_RValue(value) == VALUE_ARRAY ? value->pArray : nullptr;
        if (!array || array->length != 16 || !array->m_Array)
        {
            QXError("Invalid array passed to matrix property");
            return result;
        }
        // The entries are converted into a local array first, so the matrix changes in one step
        // after the last conversion. The position, scale and rotation fields are not updated from
        // it.
        float values[16];
        for (int32_t i = 0; i < 16; ++i)
            values[i] = Float(Array_GetEntry(array, i));
        std::copy(values, values + 16, e.matrix.m);
    }
    // Both ways of writing the matrix reach this line and mark the same four bits, together
    // 0x8C100. They are added with OR, so marks from earlier writes remain.
    e.changed |= (1u << 8) | (1u << 14) | (1u << 15) | (1u << 19);
    return result;
}

// The colours: read whole as alpha, red, green, blue; by index in their stored order (red first).
template <float (TrackEval::*Colour)[4]>
QXRValue& ColourOfNodeGet(CInstance* self, CInstance*, QXRValue& result, int, QXRValue** args)
{
    const float* c = Owner<TrackEvalNode>(self)->m_eval.*Colour;
    const int32_t index = Index(args, 0);
    if (index == ARRAY_INDEX_NONE)
    {
        // The stored order is red, green, blue, alpha. For a stored {1, 0.5, 0, 0.25} the whole
        // read gives [0.25, 1, 0.5, 0], while index 0 gives 1, the red part, and index 3 gives the
        // alpha of 0.25.
        const double values[4] = {c[3], c[0], c[1], c[2]};
        FREE_RValue(&result);
        CreateArray(result, 4, values);
        return result;
    }
    if (index < 0 || index > 3)
    {
        RefuseRange(kIndexRange, index, 4);
        return result;
    }
    Real(result, c[index]);
    return result;
}

// The error text is passed as the address of a named pointer because a string literal cannot be a
// template argument. Bits is the mask added to the node's changed word, and it differs between the
// multiply and the add colour.
template <float (TrackEval::*Colour)[4], uint32_t Bits, const char* const* InvalidArray>
QXRValue& ColourOfNodeSet(CInstance* self, CInstance*, QXRValue& result, int, QXRValue** args)
{
    TrackEval& e = Owner<TrackEvalNode>(self)->m_eval;
    float* c = e.*Colour;
    const RValue* value = args[0];
    const int32_t index = Index(args, 1);
    if (index != ARRAY_INDEX_NONE)
    {
        if (index < 0 || index > 3)
        {
            RefuseRange("Trying to access index %d from an array with %d elements", index, 4);
            return result;
        }
        // An indexed write uses the stored order, as an indexed read does: index 0 sets red and
        // index 3 sets alpha.
        c[index] = Float(value);
        return result;
    }
    if (KIND_RValue(value) == VALUE_ARRAY)
    {
        RefDynamicArrayOfRValue* array = value->pArray;
        if (!array || array->length != 4 || !array->m_Array)
        {
            QXError("%s", *InvalidArray);
            return result;
        }
        float given[4];
        for (int32_t i = 0; i < 4; ++i)
            given[i] = Float(Array_GetEntry(array, i));
        // Moves the script's alpha-first list into the stored order: [0.25, 1, 0.5, 0] becomes {1,
        // 0.5, 0, 0.25}. No limit is applied, so parts above 1 are stored as given.
        c[0] = given[1];
        c[1] = given[2];
        c[2] = given[3];
        c[3] = given[0];
    }
    else
    {
        // A value that is no array is taken as a packed colour, lowest byte first, which already
        // matches the stored order. 0x80FF0000 gives red 0, green 0, blue 1 and alpha 128 / 255,
        // about 0.502.
        const uint32_t word = ColourWord(value);
        for (int32_t i = 0; i < 4; ++i)
            c[i] = float((word >> (8 * i)) & 0xFF) / 255.0f;
    }
    e.changed |= Bits;
    return result;
}

// These pointers need static storage, as the colour setters take their addresses as template
// arguments.
constexpr const char* kInvalidMultiply = "Invalid array passed to colorMultiply property";
constexpr const char* kInvalidAdd = "Invalid array passed to colorAdd property";

// The index words, by the kind of the node's track.
template <int32_t Type, int32_t Missing>
QXRValue& DrivenGet(CInstance* self, CInstance*, QXRValue& result, int, QXRValue** args)
{
    if (RefuseIndex(Index(args, 0))) return result;
    // One field, driven, serves several properties, and the type of the node's track tells which
    // of them it belongs to. On an audio track emitterIndex returns it, while spriteIndex and
    // instanceID return their Missing values of -1 and -4. A node without a track also gives
    // Missing.
    const TrackEvalNode* node = Owner<TrackEvalNode>(self);
    Real(result, node->m_track && node->m_track->m_type == Type ? node->m_eval.driven : Missing);
    return result;
}

SEQ_ACCESSOR(NodeSoundGet)
{
    if (RefuseIndex(Index(args, 0))) return result;
    const TrackEvalNode* node = Owner<TrackEvalNode>(self);
    // Audio nodes carry two numbers: the sound comes from its own field, while emitterIndex is
    // read from driven.
    Real(result, node->m_track && node->m_track->m_type == kSeqTrackAudio ? node->m_eval.soundIndex : -1);
    return result;
}

SEQ_ACCESSOR(NodeSequenceIdGet)
{
    if (RefuseIndex(Index(args, 0))) return result;
    const TrackEvalNode* node = Owner<TrackEvalNode>(self);
    Real(result, node->m_track && node->m_track->m_type == kSeqTrackSequence ? node->m_eval.sequenceId : -1);
    return result;
}

SEQ_ACCESSOR(NodeSequenceGet)
{
    if (RefuseIndex(Index(args, 0))) return result;
    const TrackEvalNode* node = Owner<TrackEvalNode>(self);
    // Nodes of other track types, and nodes without a track, give a null object here, while
    // sequenceID gives -1 for them.
    Object(result,
           node->m_track && node->m_track->m_type == kSeqTrackSequence ? node->m_eval.sequence : nullptr);
    return result;
}

SEQ_ACCESSOR(NodeTrackGet)
{
    if (!RefuseIndex(Index(args, 0))) Object(result, Owner<TrackEvalNode>(self)->m_track);
    return result;
}

SEQ_ACCESSOR(NodeParentGet)
{
    if (!RefuseIndex(Index(args, 0))) Object(result, Owner<TrackEvalNode>(self)->m_parent);
    return result;
}

SEQ_ACCESSOR(NodeChildrenGet)
{
    std::vector<TrackEvalNode*> nodes;
    // Children hang from m_firstChild and are chained through m_next, the same link the instance's
    // top-level list uses. One level is returned; a script goes deeper by asking a child in turn.
    for (TrackEvalNode* node = Owner<TrackEvalNode>(self)->m_firstChild; node; node = node->m_next)
        nodes.push_back(node);
    ObjectList(result, Index(args, 0), int32_t(nodes.size()), kIndexRange,
               [&nodes](int32_t i) -> QXObjectBase* { return nodes[size_t(i)]; });
    return result;
}

// Position, rotation and scale rebuild the matrix after a write, the origins also set a flag, and
// the size and image values set a flag alone. Both spellings of the colour names share the same
// accessors. The rows from spriteIndex down have no setter.
const SeqPropertyRow kNodeProperties[] = {
    NodeRow<&TrackEval::posx, RebuildMatrix>("posx"),
    NodeRow<&TrackEval::posy, RebuildMatrix>("posy"),
    NodeRow<&TrackEval::rotation, RebuildMatrix>("rotation"),
    NodeRow<&TrackEval::scalex, RebuildMatrix>("scalex"),
    NodeRow<&TrackEval::scaley, RebuildMatrix>("scaley"),
    NodeRow<&TrackEval::xorigin, SetNodeFlagAndRebuild<kEvalOriginXFixed>>("xorigin"),
    NodeRow<&TrackEval::yorigin, SetNodeFlagAndRebuild<kEvalOriginYFixed>>("yorigin"),
    NodeRow<&TrackEval::gain>("gain"),
    NodeRow<&TrackEval::pitch>("pitch"),
    NodeRow<&TrackEval::falloff>("falloff"),
    NodeRow<&TrackEval::width, SetNodeFlag<kEvalWidthSet>>("width"),
    NodeRow<&TrackEval::height, SetNodeFlag<kEvalHeightSet>>("height"),
    NodeRow<&TrackEval::imageIndex, SetNodeFlag<kEvalImageIndexSet>>("imageindex"),
    NodeRow<&TrackEval::imageSpeed, SetNodeFlag<kEvalImageSpeedSet>>("imagespeed"),
    {"matrix", MatrixGet, MatrixSet},
    {"colormultiply", ColourOfNodeGet<&TrackEval::colorMultiply>,
     ColourOfNodeSet<&TrackEval::colorMultiply, 0x100400, &kInvalidMultiply>},
    {"colourmultiply", ColourOfNodeGet<&TrackEval::colorMultiply>,
     ColourOfNodeSet<&TrackEval::colorMultiply, 0x100400, &kInvalidMultiply>},
    {"coloradd", ColourOfNodeGet<&TrackEval::colorAdd>,
     ColourOfNodeSet<&TrackEval::colorAdd, 0x200, &kInvalidAdd>},
    {"colouradd", ColourOfNodeGet<&TrackEval::colorAdd>,
     ColourOfNodeSet<&TrackEval::colorAdd, 0x200, &kInvalidAdd>},
    {"spriteIndex", DrivenGet<kSeqTrackGraphic, -1>, nullptr},
    {"emitterIndex", DrivenGet<kSeqTrackAudio, -1>, nullptr},
    {"soundIndex", NodeSoundGet, nullptr},
    {"instanceID", DrivenGet<kSeqTrackInstance, -4>, nullptr},
    {"sequenceID", NodeSequenceIdGet, nullptr},
    {"sequence", NodeSequenceGet, nullptr},
    {"track", NodeTrackGet, nullptr},
    {"parent", NodeParentGet, nullptr},
    {"activeTracks", NodeChildrenGet, nullptr},
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Installers

void JS_SequenceObjectConstructor(QXObjectBase* object)
{
    SeqObject_AddProperties(object, kSequenceProperties);
}

void JS_SequenceInstanceObjectConstructor(QXObjectBase* object)
{
    SeqObject_AddProperties(object, kInstanceProperties);
    // These getters are set one by one with a null setter, in addition to the rows of the table.
    object->SetProperty("elementID", InstanceGetElement, nullptr, 0);
    object->SetProperty("async_load", InstanceGetAsyncLoad, nullptr, 0);
    object->SetProperty("event_data", InstanceGetEventData, nullptr, 0);
}

void JS_SequenceTrackObjectConstructor(QXObjectBase* object)
{
    SeqObject_AddProperties(object, kTrackProperties);
}

void CSequenceClipMaskTrack_AddProperties(QXObjectBase* object)
{
    // Adds just the mask and subject rows; the general track rows are installed by
    // JS_SequenceTrackObjectConstructor.
    SeqObject_AddProperties(object, kClipMaskProperties);
}

void CSequenceParameterTrack_AddProperties(QXObjectBase* object)
{
    SeqObject_AddProperties(object, kParameterProperties);
}

void JS_SequenceKeyframeStoreObjectConstructor(QXObjectBase* object)
{
    SeqObject_AddProperties(object, kStoreProperties);
}

void JS_SequenceKeyframeObjectConstructor(QXObjectBase* object)
{
    SeqObject_AddProperties(object, kKeyframeProperties);
}

void JS_SequenceKeyframeDataConstructor(QXObjectBase* object, int32_t keyType)
{
    // The channel row comes first and applies to each key, whatever its type; the switch then adds
    // the rows of one key class. The accessors cast the object to that class without a check of
    // their own, so keyType has to match the object's real class. A type without a case gets the
    // channel row alone.
    SeqObject_AddProperties(object, kChannelProperty);
    switch (keyType)
    {
    case kSeqKeyGraphic:
        SeqObject_AddProperties(object, kGraphicKeyProperties);
        break;
    case kSeqKeyInstance:
        SeqObject_AddProperties(object, kInstanceKeyProperties);
        break;
    case kSeqKeySequence:
        SeqObject_AddProperties(object, kSequenceKeyProperties);
        break;
    case kSeqKeyAudio:
        SeqObject_AddProperties(object, kAudioKeyProperties);
        break;
    case kSeqKeySpriteFrames:
        SeqObject_AddProperties(object, kSpriteFramesKeyProperties);
        break;
    case kSeqKeyBool:
        SeqObject_AddProperties(object, kBoolKeyProperties);
        break;
    case kSeqKeyString:
        SeqObject_AddProperties(object, kStringKeyProperties);
        break;
    case kSeqKeyColour:
        SeqObject_AddProperties(object, kColourKeyProperties);
        break;
    case kSeqKeyReal:
        SeqObject_AddProperties(object, kRealKeyProperties);
        break;
    case kSeqKeyMessage:
        SeqObject_AddProperties(object, kMessageKeyProperties);
        break;
    default:
        break; // the moment key's "event" is a plain member
    }
}

void JS_SequenceEvalNodeObjectConstructor(QXObjectBase* object)
{
    SeqObject_AddProperties(object, kNodeProperties);
}
