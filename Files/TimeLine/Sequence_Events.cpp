#include "Files/TimeLine/Sequence_Events.h"

#include <cmath>
#include <string>
#include <vector>

#include "Files/Event/Event_Data.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/TimeLine/Sequence_Instance.h"

namespace
{
// A collected keyframe, named so that firing can tell whether a handler destroyed what it belongs
// to: the sequence (and for moments the instance) by id and serial, the keyframe by its place in
// the sequence's store.
struct Pending
{
    CKeyframeBase* keyframe;
    int32_t index;
    int32_t sequence;
    int64_t sequenceSerial;
    int32_t instance; // moments: the sequence instance; messages: -1
    int64_t instanceSerial;
    int32_t elementId; // messages
};

// The lists live for the run and only grow.
std::vector<Pending> g_messageEvents;
std::vector<Pending> g_momentEvents;

// The sequence member an event calls: the room-wide calls know the step events, the asynchronous
// system event and broadcasts; the calls for one instance the step events, create, destroy and
// clean up. Null for any other pair.
const char* EventMember(int32_t type, int32_t subtype, bool roomWide)
{
    switch (type)
    {
    case EVENT_STEP:
        if (subtype == 0) return "event_step";
        if (subtype == 1) return "event_step_begin";
        if (subtype == 2) return "event_step_end";
        return nullptr;
    case EVENT_OTHER:
        if (!roomWide) return nullptr;
        if (subtype == 75) return "event_async_system";
        if (subtype == 76) return "event_broadcast_message";
        return nullptr;
    case EVENT_CREATE:
        return roomWide ? nullptr : "event_create";
    case EVENT_DESTROY:
        return roomWide ? nullptr : "event_destroy";
    case EVENT_CLEAN_UP:
        return roomWide ? nullptr : "event_clean_up";
    default:
        return nullptr;
    }
}

// Calls a method value with `self`: only a script reference runs, its bound self set to 0 first.
void CallMethod(QXObjectBase* self, const RValue* value)
{
    if (!value || KIND_RValue(value) != VALUE_OBJECT || !value->pObj ||
        value->pObj->m_objectType != OBJECT_KIND_SCRIPTREF)
        return;
    auto* method = static_cast<CScriptRef*>(value->pObj);
    RValue zero;
    SetReal(&zero, 0);
    method->SetBoundSelf(zero);
    RValue call = *value;
    RValue result;
    SetUndefined(&result);
    Call_RValue(self, &result, &call, 0, nullptr);
    FREE_RValue(&result);
}

void CallSequenceMethod(CSequenceInstance* instance, CSequence* sequence, const char* member)
{
    // The member's cell may move while the method runs; the call holds its own copy.
    const RValue* value = sequence->FindValue(member);
    CallMethod(instance, value);
}

void Collect(std::vector<Pending>& list, CSequenceInstance* instance, CSequence* sequence,
             IKeyframeStore* store, int32_t elementId, float fps, bool moment)
{
    if (!instance || !sequence || !store || store->getKeyframeCount() == 0) return;
    float f =
        sequence->m_playbackSpeedType == 0 ? sequence->m_playbackSpeed / fps : sequence->m_playbackSpeed;
    if (instance->m_speedScale != 0) f *= instance->m_speedScale;
    const float d = f < 0 ? -instance->m_headDirection : instance->m_headDirection;
    int32_t firsts[2], lasts[2];
    if (!store->GetKeyframeIndexRanges(sequence->m_loopmode, 1.0f / std::fabs(f), sequence->m_length,
                                       instance->m_lastHeadPosition, instance->m_headPosition, d, firsts,
                                       lasts, true))
        return;
    for (int r = 0; r < 2; ++r)
    {
        if (firsts[r] == -1) continue;
        const int32_t step = lasts[r] >= firsts[r] ? 1 : -1;
        for (int32_t j = firsts[r];; j += step)
        {
            list.push_back(Pending{store->At(j), j, sequence->m_id, sequence->m_serial,
                                   moment ? instance->m_id : -1, moment ? instance->m_serial : 0, elementId});
            if (j == lasts[r]) break;
        }
    }
}

// The keyframe of an entry when its sequence (and instance) still exist and hold it.
CKeyframeBase* Resolve(const Pending& entry, IKeyframeStore* (*storeOf)(CSequence*))
{
    CSequence* sequence = g_SequenceManager.GetSequenceFromID(entry.sequence);
    if (!sequence || sequence->m_serial != entry.sequenceSerial) return nullptr;
    IKeyframeStore* store = storeOf(sequence);
    if (!store || entry.index >= store->getKeyframeCount() || store->At(entry.index) != entry.keyframe)
        return nullptr;
    return entry.keyframe;
}
} // namespace

void SeqEvents_Reset()
{
    g_messageEvents.clear();
    g_momentEvents.clear();
}

void HandleMessageEvents(CSequenceInstance* instance, CSequence* sequence, int32_t elementId, float fps)
{
    Collect(g_messageEvents, instance, sequence, sequence ? sequence->m_messageEvents : nullptr, elementId,
            fps, false);
}

void HandleMomentEvents(CSequenceInstance* instance, CSequence* sequence, float fps)
{
    Collect(g_momentEvents, instance, sequence, sequence ? sequence->m_momentEvents : nullptr, -1, fps, true);
}

void ProcessMessageEvents(CRoom* room)
{
    for (size_t e = 0; e < g_messageEvents.size(); ++e)
    {
        const Pending entry = g_messageEvents[e];
        CKeyframeBase* keyframe =
            Resolve(entry, [](CSequence* sequence) -> IKeyframeStore* { return sequence->m_messageEvents; });
        auto* key = keyframe ? static_cast<CMessageEventKey*>(keyframe->FirstKey()) : nullptr;
        if (!key) continue;
        // The texts are copied: a handler may replace the key's messages.
        std::vector<std::string> messages;
        for (int32_t m = 0; m < key->m_eventCount; ++m)
            messages.emplace_back(key->m_events[m] ? key->m_events[m] : "");
        for (const std::string& message : messages)
        {
            g_Generic_EventData = g_SequenceHooks.messageMap
                                      ? g_SequenceHooks.messageMap(entry.elementId, message.c_str())
                                      : -1;
            g_SequenceManager.PerformInstanceEvents(room, EVENT_OTHER, 76);
            const int64_t created = CInstance::ms_CurrentCreateCounter++;
            if (g_SequenceHooks.broadcastMessage) g_SequenceHooks.broadcastMessage(created);
            if (g_Generic_EventData >= 0 && g_SequenceHooks.destroyMap)
                g_SequenceHooks.destroyMap(g_Generic_EventData);
            g_Generic_EventData = -1;
        }
    }
}

void ProcessMomentEvents()
{
    for (size_t e = 0; e < g_momentEvents.size(); ++e)
    {
        const Pending entry = g_momentEvents[e];
        CSequenceInstance* instance = g_SequenceManager.GetInstanceFromID(entry.instance);
        if (!instance || instance->m_serial != entry.instanceSerial) continue;
        CKeyframeBase* keyframe =
            Resolve(entry, [](CSequence* sequence) -> IKeyframeStore* { return sequence->m_momentEvents; });
        CTrackKeyBase* key = keyframe ? keyframe->FirstKey() : nullptr;
        if (!key) continue;
        CallMethod(instance, key->FindValue("event"));
    }
}

void CSequenceManager::PerformInstanceEvents(CRoom* room, int32_t type, int32_t subtype)
{
    const char* member = EventMember(type, subtype, true);
    if (!room || !member) return;
    for (int32_t e = 0; e < room->m_SeqElements.m_Count; ++e)
    {
        CLayerElementBase* base = CLayerManager::GetElementFromID(room, room->m_SeqElements.m_pItems[e]);
        if (!base || base->m_type != LAYER_ELEMENT_SEQUENCE) continue;
        CSequenceInstance* instance =
            GetInstanceFromID(static_cast<CLayerSequenceElement*>(base)->m_instanceIndex);
        if (!instance || instance->m_paused || instance->m_finished) continue;
        CSequence* sequence = GetSequenceFromID(instance->m_sequence);
        if (sequence) CallSequenceMethod(instance, sequence, member);
    }
}

void CSequenceManager::HandleInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t subtype)
{
    const char* member = EventMember(type, subtype, false);
    if (!instance || !member) return;
    if (CSequence* sequence = GetSequenceFromID(instance->m_sequence))
        CallSequenceMethod(instance, sequence, member);
}
