/*
 * Defines the running event's shared record, with object index -1 initially.
 */
#include "Files/Code/CurrentEvent.h"

int32_t Current_Object = -1;
int32_t Current_Event_Type = 0;
int32_t Current_Event_Number = 0;
int32_t Current_Action_Index = 0;
