#pragma once
// The event being run, as event dispatch records it and error reports, built-in variables, camera
// and layer scripts read it. Set by every event dispatch for the body it runs, and restored
// afterwards. Main thread only.
#include <cstdint>

extern int32_t Current_Object;       // the owner's object index (the timeline index during a moment)
extern int32_t Current_Event_Type;   // the event type; 100000 a timeline moment, -1 shader compilation,
                                     // -2 a room's creation code
extern int32_t Current_Event_Number; // the event subtype, or the time step of a moment
extern int32_t Current_Action_Index; // the running action, counted from 0
