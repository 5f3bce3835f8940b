#pragma once
// The network built-ins (network_*): sockets and servers in the socket pool's slots.
#include "Files/Code/Function.h"

// Empties the socket pool and registers the seventeen network built-ins in their fixed order.
// Called once during start-up, after the buffer families.
void InitNetworkingFunctions();

// The rows in registration order, ended by a null name.
extern const BuiltinFunctionRow g_NetworkingFunctionRows[];
