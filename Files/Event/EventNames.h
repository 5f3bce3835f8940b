#pragma once
// The event being run, as error reports and built-in variables read it, and readable event names.
#include <cstdint>

// Set by every event dispatch for the body it runs, and restored afterwards.
extern int32_t Current_Object;       // the object index (the timeline index during a moment)
extern int32_t Current_Event_Type;   // the event type; 100000 a timeline moment, -1 shader compilation,
                                     // -2 a room's creation code
extern int32_t Current_Event_Number; // the event subtype, or the time step of a moment
extern int32_t Current_Action_Index; // the running action, counted from 0

// The readable name of an event (type, subtype) used in error reports. A static text, valid
// until the next call; "<Unknown Event>" for a pair that names no event (every pair until the
// event table exists).
const char* Get_Event_Name(int32_t type, int32_t subtype);
