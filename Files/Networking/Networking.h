#pragma once
// Networking and the store interface as the step sees them. The store lands with its module;
// until then there is nothing to serve each step. Main thread only.

// Serves every slot of the socket pool once per step: connects, handshakes, servers and reads,
// raising networking events (Files/Networking/Network_Pool.cpp).
void ProcessNetworking();
// Serves the store interface once per step.
void Steam_Process();
