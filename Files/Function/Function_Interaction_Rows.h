#pragma once
// The interaction family's table and the routines its sources share. Only the family's own
// sources (Function_Interaction*.cpp) and its tests include this header;
// Function_Interaction.cpp registers the rows.
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

// Which data-file layouts register a row: every layout, only the newer one (g_isTarn set) or only
// the older one.
enum class InteractionLayout : uint8_t
{
    Any,
    Newer,
    Older,
};

struct InteractionRow
{
    const char* name; // null in the terminator row
    BuiltinRoutine routine;
    int argc;
    InteractionLayout layout;
};

// Every row of the family in registration order, ended by a row with a null name. The gesture rows
// (Function_Gesture.h) follow them with g_isTarn.
extern const InteractionRow g_InteractionFunctionRows[];
