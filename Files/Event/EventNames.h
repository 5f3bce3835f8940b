#pragma once
// Readable event names. The event being run is recorded in Files/Code/CurrentEvent.h.
#include <cstdint>

// Readable names. Each result is a constant text or a static buffer the next call of the same
// family overwrites: Get_Event_Name and Get_Event_Name_Short share 512 bytes, KeyToStr has 64.
//
// The long name used in error reports: "Create Event", "Alarm Event for alarm 3", " Step Event1",
// "Collision Event with <object>", "Keyboard Event for A-key Key", "Other Event: Room Start",
// "Async Event: HTTP", "<Unknown Event>" for types 11, 12, 13 and any other number.
const char* Get_Event_Name(int32_t type, int32_t subtype);
// The short name: "Create", "Alarm 3", "BeginStep", the other object's name, "press A-key" ...
const char* Get_Event_Name_Short(int32_t type, int32_t subtype);
// A key code's name: "<Enter>", "A-key", "Keypad-1", "F1"; "<unknown>" for codes without one.
const char* KeyToStr(int32_t key);
// Mouse subtypes 0-61 ("Left Button", "Glob Left Pressed"); "<unknown>" for any other.
const char* MouseToStr(int32_t subtype);
// Other subtypes 0-58 ("Outside Room", "User Defined 3", "Outside View 2"); "<unknown>" for any
// other, 59 included.
const char* OtherToStr(int32_t subtype);
// Asynchronous subtypes 60-75 ("HTTP", "Dialog"); "<unknown>" for any other.
const char* WebToStr(int32_t subtype);
// Step subtypes: "Begin" for 1, "End" for 2, "" for any other.
const char* StepToStr(int32_t subtype);
