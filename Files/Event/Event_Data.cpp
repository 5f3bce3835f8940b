/*
 * Defines both event-data handles, which start at -1, meaning none.
 */
#include "Files/Event/Event_Data.h"

int32_t g_Generic_EventData = -1;
int32_t g_IAP_EventData = -1;
