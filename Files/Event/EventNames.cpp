#include "Files/Event/EventNames.h"

int32_t Current_Object = -1;
int32_t Current_Event_Type = 0;
int32_t Current_Event_Number = 0;
int32_t Current_Action_Index = 0;

const char* Get_Event_Name(int32_t, int32_t)
{
    // STUB(events): the names of the event table.
    return "<Unknown Event>";
}
