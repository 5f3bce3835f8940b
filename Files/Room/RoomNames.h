#pragma once
// The running room's index and room names for error reports and built-ins.
#include <cstdint>

// The index of the running room; set when a room starts.
extern int32_t Current_Room;

// The room's name, "<undefined>" when the index names no room (every index until the room table
// exists). The text lives as long as the room table.
const char* Room_Name(int32_t index);
