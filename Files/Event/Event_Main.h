#pragma once
// Event dispatch: running the event (type, subtype) of an object type for an instance, with the
// room-change filter, the nesting limit and the current-event records. Every dispatch goes
// through Perform_Event_Object_ASync. Main thread only.
#include <cstdint>

class CCode;
class CEvent;
class CInstance;

// At most this many event bodies run inside each other through the dispatch.
constexpr int32_t EVENT_NESTING_LIMIT = 32;
// The event bodies running inside each other now.
extern int32_t g_EventNesting;

// Saves Current_Object, Current_Event_Type and Current_Event_Number and restores them when it
// goes out of scope, also when a script exception passes through.
class CurrentEventScope
{
public:
    CurrentEventScope();
    ~CurrentEventScope();
    CurrentEventScope(const CurrentEventScope&) = delete;
    CurrentEventScope& operator=(const CurrentEventScope&) = delete;

private:
    int32_t m_object, m_type, m_number;
};

// The room-change filter for `self` (null and any object that is no instance count as not
// persistent): nothing without a running room; a clean-up event unless the error flag is set; any
// event while no room change is pending; while one is, only create, destroy, alarm, other and
// pre-create events of a persistent instance or in a persistent room.
bool Event_RoomChangeAllows(CInstance* self, int32_t type);

// The event of self's object type, for self and other, through the room-change filter. Nothing
// for a self that is null or no instance (a struct, the global object).
void Perform_Event(CInstance* self, CInstance* other, int32_t type, int32_t subtype);
// The same with the event of the given object type.
void Perform_Event_Object(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                          int32_t subtype);
// The dispatch itself, without the room-change filter. Nothing at all (counter and records
// untouched) when the index names no type, the type has no such event (own or inherited) or the
// event has no code. Otherwise counts one nesting level: at the limit it raises "PerformEvent
// recursion depth failure - check for infinite loops, check objects for parenting" and runs
// nothing; below it the body runs with Current_Object naming the event's owner (an ancestor for
// an inherited event) and the type and subtype as records. The counter and the records come back
// on every exit, a script exception included.
void Perform_Event_Object_ASync(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                                int32_t subtype);
// The dispatch of an event already found (Find_Event) for (type, subtype), without the lookup and
// the room-change filter: nothing for a null event or one without code, else as above. Lets a walk
// over many instances of one object type look the event up once.
void Perform_Found_Event(CInstance* self, CInstance* other, CEvent* event, int32_t type, int32_t subtype);
// The event for every instance of the running room's active list, each as self and other,
// skipping instances marked for removal or deactivated, with the filter applied per instance.
// Nothing while a room change is pending on entry. The successor is read before each body runs.
void Perform_Event_All(int32_t type, int32_t subtype);
// Moment `moment` of timeline `timeline` for self and other: nothing while a room change is
// pending, for a timeline that does not exist or a moment with nothing to run. The records name
// the timeline (Current_Object), type 100000 and the moment's step while it runs, and come back
// afterwards; a script entry runs its script without arguments, an event entry its body. The
// nesting counter and the persistence filter do not apply.
void Perform_Event_TimeLine(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
// The event the object type would run for (type, subtype), or null; `owner` (may be null)
// receives its defining type's index, or `objectIndex` when there is none.
CEvent* Find_Event(int32_t objectIndex, int32_t type, int32_t subtype, int32_t* owner);

// The action-library code table: `libnumb` entries, none filled in this system.
extern CCode** libcode;
extern int32_t libnumb;
// Frees the action-library code table.
void FINALIZE_Event_Action();
