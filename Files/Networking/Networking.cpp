#include "Files/Networking/Networking.h"

void ProcessNetworking() {}
