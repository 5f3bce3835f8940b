#pragma once
// Networking as the step sees it. Main thread only.

// Serves every slot of the socket pool once per step: connects, handshakes, servers and reads,
// raising networking events (Files/Networking/Network_Pool.cpp).
void ProcessNetworking();
