#include "Files/Room/RoomNames.h"

int32_t Current_Room = 0;

const char* Room_Name(int32_t)
{
    // STUB(rooms): the name of a room of the room table.
    return "<undefined>";
}

int32_t Room_Number()
{
    // STUB(rooms): the length of the room table.
    return 0;
}

bool Room_Exists(int32_t)
{
    // STUB(rooms): whether the slot of the room table holds a room.
    return false;
}
