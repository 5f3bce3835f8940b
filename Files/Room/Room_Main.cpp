#include "Files/Room/Room_Main.h"

int32_t Current_Room = 0;

const char* Room_Name(int32_t)
{
    return "<undefined>";
}
