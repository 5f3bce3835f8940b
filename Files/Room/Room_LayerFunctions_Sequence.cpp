// The sequence element built-ins: creating, testing, destroying and moving sequence elements, and
// the playback of the sequence instance an element holds. The playback routines act on the
// instance whose id the element holds; without one they leave their default result.
#include <algorithm>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Event/Event_Types.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_LayerFunctions.h"
#include "Files/TimeLine/Sequence_Instance.h"
#include "Files/TimeLine/Sequence_Manager.h"

namespace
{
CLayerSequenceElement* SequenceElement(const RValue* args)
{
    return static_cast<CLayerSequenceElement*>(LayerFunc_ElementArgument(args, LAYER_ELEMENT_SEQUENCE));
}

// The instance playing the sequence element of argument 0, or null.
CSequenceInstance* PlayingInstance(const RValue* args)
{
    CLayerSequenceElement* element = SequenceElement(args);
    return element ? g_SequenceManager.GetInstanceFromID(element->m_instanceIndex) : nullptr;
}

// The playback routines: the result is -1, then `fallback` once the count is right; `act` runs
// on the element's playing instance when there is one.
template <typename Act>
void OnPlayingInstance(RValue& result, int argc, const RValue* args, const char* name, int expected,
                       double fallback, Act act)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, expected, name)) return;
    ReplaceReal(&result, fallback);
    if (CSequenceInstance* instance = PlayingInstance(args)) act(instance);
}

// layer_sequence_x / layer_sequence_y: anything but a sequence element prints a line.
void SetPosition(RValue& result, int argc, const RValue* args, const char* name,
                 float CLayerSequenceElement::*field)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 2, name)) return;
    CLayerSequenceElement* element = SequenceElement(args);
    if (!element)
    {
        dbg_csol->Output("%s() - invalid sequence element specified", name);
        return;
    }
    element->*field = QXGetFloat(args, 1);
}
} // namespace

// layer_sequence_create(layer, x, y, sequence): a new sequence element playing the sequence; its
// id. A missing layer or sequence raises.
BUILTIN_ROUTINE(F_LayerSequenceCreate)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 4, "layer_sequence_create")) return;
    CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (!layer)
    {
        QXError("layer_sequence_create() - could not find specified layer in current room");
        return;
    }
    CSequence* sequence = GetSequenceFromRValue(&args[3]);
    if (!sequence)
    {
        QXError("layer_sequence_create() - couldn't find specified sequence\n");
        return;
    }
    CLayerSequenceElement* element = CLayerManager::GetNewSequenceElement();
    element->m_x = float(QXGetReal(args, 1));
    element->m_y = float(QXGetReal(args, 2));
    element->m_sequenceIndex = sequence->m_id;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    ReplaceReal(&result, CLayerManager::AddNewElement(room, layer, element, room == Run_Room));
}

// layer_sequence_destroy(element): the playing instance's destroy event, then the element (of any
// kind) is removed, an emptied dynamic layer with it.
BUILTIN_ROUTINE(F_LayerSequenceDestroy)
{
    ReplaceReal(&result, -1);
    if (!LayerFunc_Count(argc, 1, "layer_sequence_destroy")) return;
    const int32_t id = QXGetInt32(args, 0);
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (auto* element =
            static_cast<CLayerSequenceElement*>(LayerFunc_ElementOfKind(room, id, LAYER_ELEMENT_SEQUENCE)))
        if (CSequenceInstance* instance = g_SequenceManager.GetInstanceFromID(element->m_instanceIndex))
            g_SequenceManager.HandleInstanceEvent(instance, EVENT_DESTROY, 0);
    CLayerManager::RemoveElement(room, id, true, false);
}

BUILTIN_ROUTINE(F_LayerSequenceExists)
{
    ReplaceReal(&result, 0);
    if (!LayerFunc_Count(argc, 2, "layer_sequence_exists")) return;
    CLayer* layer = LayerFunc_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (layer && LayerFunc_LayerHasElement(layer, QXGetInt32(args, 1), LAYER_ELEMENT_SEQUENCE))
        ReplaceReal(&result, 1);
}

BUILTIN_ROUTINE(F_LayerSequenceX)
{
    SetPosition(result, argc, args, "layer_sequence_x", &CLayerSequenceElement::m_x);
}

BUILTIN_ROUTINE(F_LayerSequenceY)
{
    SetPosition(result, argc, args, "layer_sequence_y", &CLayerSequenceElement::m_y);
}

// layer_sequence_headpos(element, position): the head, clamped into [0, length]; the previous
// head moves with it, so the jump is no playback.
BUILTIN_ROUTINE(F_LayerSequenceHeadpos)
{
    OnPlayingInstance(result, argc, args, "layer_sequence_headpos", 2, -1,
                      [args](CSequenceInstance* instance)
                      {
                          float head = std::max(0.0f, QXGetFloat(args, 1));
                          if (CSequence* sequence = g_SequenceManager.GetSequenceFromID(instance->m_sequence))
                              head = std::min(head, sequence->m_length);
                          instance->m_headPosition = instance->m_lastHeadPosition = head;
                      });
}

// layer_sequence_headdir(element, direction): 1 for a value above 0, -1 below 0 or not a number,
// unchanged for 0.
BUILTIN_ROUTINE(F_LayerSequenceHeaddir)
{
    OnPlayingInstance(result, argc, args, "layer_sequence_headdir", 2, -1,
                      [args](CSequenceInstance* instance)
                      {
                          const float direction = QXGetFloat(args, 1);
                          if (direction > 0)
                              instance->m_headDirection = 1;
                          else if (!(direction == 0))
                              instance->m_headDirection = -1;
                      });
}

BUILTIN_ROUTINE(F_LayerSequencePause)
{
    OnPlayingInstance(result, argc, args, "layer_sequence_pause", 1, -1,
                      [](CSequenceInstance* instance) { instance->Pause(); });
}

// layer_sequence_play(element): resumes; a finished instance rewinds to its start, or to
// length - 1 when playing backwards (only un-finished when its sequence is gone).
BUILTIN_ROUTINE(F_LayerSequencePlay)
{
    OnPlayingInstance(
        result, argc, args, "layer_sequence_play", 1, -1,
        [](CSequenceInstance* instance)
        {
            instance->Play();
            if (!instance->m_finished) return;
            if (instance->m_headDirection < 0)
            {
                if (CSequence* sequence = g_SequenceManager.GetSequenceFromID(instance->m_sequence))
                    instance->m_headPosition = instance->m_lastHeadPosition = sequence->m_length - 1;
            }
            else
            {
                instance->m_headPosition = instance->m_lastHeadPosition = 0;
            }
            instance->m_finished = false;
        });
}

BUILTIN_ROUTINE(F_LayerSequenceSpeedScale)
{
    OnPlayingInstance(result, argc, args, "layer_sequence_speedscale", 2, -1,
                      [args](CSequenceInstance* instance) { instance->m_speedScale = QXGetFloat(args, 1); });
}

BUILTIN_ROUTINE(F_LayerSequenceGetX)
{
    LayerFunc_GetField(result, argc, args, "layer_sequence_get_x", SequenceElement,
                       &CLayerSequenceElement::m_x, -1);
}

BUILTIN_ROUTINE(F_LayerSequenceGetY)
{
    LayerFunc_GetField(result, argc, args, "layer_sequence_get_y", SequenceElement,
                       &CLayerSequenceElement::m_y, -1);
}

BUILTIN_ROUTINE(F_LayerSequenceGetHeadpos)
{
    OnPlayingInstance(result, argc, args, "layer_sequence_get_headpos", 1, -1,
                      [&result](CSequenceInstance* instance)
                      { ReplaceReal(&result, instance->m_headPosition); });
}

// The direction of a missing element or instance is 1.
BUILTIN_ROUTINE(F_LayerSequenceGetHeaddir)
{
    OnPlayingInstance(result, argc, args, "layer_sequence_get_headdir", 1, 1,
                      [&result](CSequenceInstance* instance)
                      { ReplaceReal(&result, instance->m_headDirection); });
}

BUILTIN_ROUTINE(F_LayerSequenceGetSequence)
{
    OnPlayingInstance(
        result, argc, args, "layer_sequence_get_sequence", 1, -1,
        [&result](CSequenceInstance* instance)
        { SeqAccessor::Object(result, g_SequenceManager.GetSequenceFromID(instance->m_sequence)); });
}

BUILTIN_ROUTINE(F_LayerSequenceGetInstance)
{
    OnPlayingInstance(result, argc, args, "layer_sequence_get_instance", 1, -1,
                      [&result](CSequenceInstance* instance) { SeqAccessor::Object(result, instance); });
}

// Paused and finished read 1 or 0, and -1 without an instance.
BUILTIN_ROUTINE(F_LayerSequenceIsPaused)
{
    OnPlayingInstance(result, argc, args, "layer_sequence_is_paused", 1, -1,
                      [&result](CSequenceInstance* instance)
                      { ReplaceReal(&result, instance->m_paused ? 1 : 0); });
}

BUILTIN_ROUTINE(F_LayerSequenceIsFinished)
{
    OnPlayingInstance(result, argc, args, "layer_sequence_is_finished", 1, -1,
                      [&result](CSequenceInstance* instance)
                      { ReplaceReal(&result, instance->m_finished ? 1 : 0); });
}

BUILTIN_ROUTINE(F_LayerSequenceGetSpeedScale)
{
    OnPlayingInstance(result, argc, args, "layer_sequence_get_speedscale", 1, -1,
                      [&result](CSequenceInstance* instance)
                      { ReplaceReal(&result, instance->m_speedScale); });
}

BUILTIN_ROUTINE(F_LayerSequenceGetLength)
{
    OnPlayingInstance(result, argc, args, "layer_sequence_get_length", 1, -1,
                      [&result](CSequenceInstance* instance)
                      {
                          if (CSequence* sequence = g_SequenceManager.GetSequenceFromID(instance->m_sequence))
                              ReplaceReal(&result, sequence->m_length);
                      });
}

// sequence_instance_exists(sequence): true when a sequence element of the room's list plays that
// sequence.
BUILTIN_ROUTINE(F_SequenceInstanceExists)
{
    ReplaceBool(&result, false);
    if (!LayerFunc_Count(argc, 1, "sequence_instance_exists")) return;
    const int32_t sequence = QXGetInt32(args, 0);
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (!room) return;
    for (int32_t i = 0; i < room->m_SeqElements.m_Count; ++i)
    {
        auto* element = static_cast<CLayerSequenceElement*>(
            LayerFunc_ElementOfKind(room, room->m_SeqElements.m_pItems[i], LAYER_ELEMENT_SEQUENCE));
        if (element && element->m_sequenceIndex == sequence)
        {
            ReplaceBool(&result, true);
            return;
        }
    }
}
