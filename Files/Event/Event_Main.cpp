/*
 * Dispatches events: it filters them by the room state, finds the body for an object type and runs
 * it with the current-event records set. Perform_Event and Perform_Event_Object apply the filter
 * and then join Perform_Event_Object_ASync, which looks the event up and ends in
 * Perform_Found_Event. Time-line moments take their own path and are not counted in
 * g_EventNesting. The records and the nesting count are restored by scope objects, so nested
 * events leave their caller's values intact.
 */
#include "Files/Event/Event_Main.h"

#include "Files/Base/RunFlags.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/CurrentEvent.h"
#include "Files/Code/Error.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/TimeLine/TimeLine_Class.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MemoryManager.h"

int32_t g_EventNesting = 0;
CCode** libcode = nullptr;
int32_t libnumb = 0;

namespace
{
// Counts one nesting level for its lifetime.
class NestingScope
{
public:
    // Keeps the count from before the increment, so the outermost event has depth 0.
    NestingScope() : m_depth(g_EventNesting++) {}
    ~NestingScope() { --g_EventNesting; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

    int32_t Depth() const { return m_depth; }

private:
    int32_t m_depth;
};

// These types can still run while a room change is pending, but only if Persistent also agrees.
bool RunsWhileRoomChanges(int32_t type)
{
    return type == EVENT_CREATE || type == EVENT_DESTROY || type == EVENT_ALARM || type == EVENT_OTHER ||
           type == EVENT_PRE_CREATE;
}

// Either a persistent instance or a persistent current room is enough.
bool Persistent(CInstance* self)
{
    const CInstance* instance = InstanceOrNull(self);
    return (instance && (instance->m_InstFlags & INSTANCE_PERSISTENT)) ||
           (Run_Room && Run_Room->m_persistent);
}

// Steps 3 and 4 of the filter: the room-change rule for events other than clean-up.
bool PendingRoomAllows(CInstance* self, int32_t type)
{
    // With New_Room at -1 no change is pending and every type passes. Otherwise a step event is
    // refused even for a persistent instance, while its alarm event is allowed.
    return New_Room == -1 || (RunsWhileRoomChanges(type) && Persistent(self));
}
} // namespace

CurrentEventScope::CurrentEventScope()
    : m_object(Current_Object), m_type(Current_Event_Type), m_number(Current_Event_Number)
{
}

CurrentEventScope::~CurrentEventScope()
{
    Current_Object = m_object;
    Current_Event_Type = m_type;
    Current_Event_Number = m_number;
}

bool Event_RoomChangeAllows(CInstance* self, int32_t type)
{
    if (!Run_Room) return false;
    // Clean-up ignores a pending room change and is stopped only by a code error.
    if (type == EVENT_CLEAN_UP) return !Code_Error_Occured;
    return PendingRoomAllows(self, type);
}

void Perform_Event(CInstance* self, CInstance* other, int32_t type, int32_t subtype)
{
    CInstance* instance = InstanceOrNull(self);
    if (!instance || !Event_RoomChangeAllows(instance, type)) return;
    Perform_Event_Object_ASync(instance, other, instance->m_ObjectIndex, type, subtype);
}

// The object index is separate from self, so an instance can run the event of a type other than
// its own.
void Perform_Event_Object(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                          int32_t subtype)
{
    if (!Event_RoomChangeAllows(self, type)) return;
    Perform_Event_Object_ASync(self, other, objectIndex, type, subtype);
}

void Perform_Event_Object_ASync(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                                int32_t subtype)
{
    CObjectVT* object = Object_GetType(objectIndex);
    if (!object) return;
    Perform_Found_Event(self, other, object->GetEventRecursive(type, subtype), type, subtype);
}

void Perform_Found_Event(CInstance* self, CInstance* other, CEvent* event, int32_t type, int32_t subtype)
{
    // Tested before the nesting level is taken, so an event without code neither counts nor
    // touches the records.
    if (!event || !event->m_code) return;

    NestingScope nesting;
    // Depths 0 to EVENT_NESTING_LIMIT - 1 run; the next level reports the error and returns, and
    // the scope's destructor still takes its level back.
    if (nesting.Depth() >= EVENT_NESTING_LIMIT)
    {
        QXError(
            "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
        return;
    }
    CurrentEventScope records;
    // The defining type is recorded, not the instance's own: for an inherited event this is the
    // ancestor.
    Current_Object = event->m_OwnerObjectID;
    Current_Event_Type = type;
    Current_Event_Number = subtype;
    event->Execute(self, other);
}

void Perform_Event_All(int32_t type, int32_t subtype)
{
    if (New_Room != -1 || !Run_Room) return;
    CInstance* next = nullptr;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = next)
    {
        // Read before the event runs, because the event may change this instance's place in the
        // list.
        next = instance->m_pNext;
        if (instance->m_InstFlags & (INSTANCE_MARKED | INSTANCE_DEACTIVATED)) continue;
        // The filter is repeated for each instance because an earlier event in this same pass may
        // have asked for another room or raised an error.
        if (type == EVENT_CLEAN_UP)
        {
            if (!Run_Room || Code_Error_Occured) continue;
        }
        else if (!PendingRoomAllows(instance, type))
        {
            continue;
        }
        // The unfiltered entry is enough here, as the checks above have just been made.
        Perform_Event_Object_ASync(instance, instance, instance->m_ObjectIndex, type, subtype);
    }
}

void Perform_Event_TimeLine(CInstance* self, CInstance* other, int32_t timeline, int32_t moment)
{
    // A pending room change stops every moment, with no exception for persistent instances.
    if (New_Room != -1) return;
    const CTimeLine* data = TimeLine_Data(timeline);
    CEvent* entry = data ? data->GetEvent(moment) : nullptr;
    if (!entry) return;
    CurrentEventScope records;
    Current_Object = timeline;
    Current_Event_Type = EVENT_TIMELINE_MOMENT;
    // Records the step that belongs to the moment, not the moment's index in the time line.
    Current_Event_Number = data->GetStep(moment);
    // An entry can stand for a script instead of an event body, so its kind must be settled before
    // Execute is called on it.
    if (CTimeLine::IsScriptEntry(entry))
        Script_Perform(CTimeLine::ScriptOfEntry(entry), self, other, 0, nullptr, nullptr);
    else
        entry->Execute(self, other);
}

CEvent* Find_Event(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* owner)
{
    // Set first so that a failed lookup still reports the type asked about; an inherited event
    // then replaces it with its definer.
    if (owner) *owner = objectIndex;
    CObjectVT* object = Object_GetType(objectIndex);
    CEvent* event = object ? object->GetEventRecursive(type, subtype) : nullptr;
    if (event && owner) *owner = event->m_OwnerObjectID;
    return event;
}

void FINALIZE_Event_Action()
{
    for (int32_t i = 0; i < libnumb; ++i)
    {
        // The blocks go before the array that holds their pointers.
        delete libcode[i];
        libcode[i] = nullptr;
    }
    MemoryManager::Free(libcode);
    libcode = nullptr;
    libnumb = 0;
}
