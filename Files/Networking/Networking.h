#pragma once
// Networking and the store interface as the step sees them. Sockets and the store land with
// their module; until then there is nothing to serve each step. Main thread only.

// Serves the network sockets once per step (raising Networking events).
void ProcessNetworking();
// Serves the store interface once per step.
void Steam_Process();
