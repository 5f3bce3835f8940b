#include "Files/Room/RoomNames.h"

int32_t Current_Room = 0;

const char* Room_Name(int32_t)
{
    // STUB(rooms): the name of a room of the room table.
    return "<undefined>";
}
