#pragma once
// Networking as the step sees it. Sockets land with their module; until then there is nothing
// to serve each step. Main thread only.

// Serves the network sockets once per step (raising Networking events).
void ProcessNetworking();