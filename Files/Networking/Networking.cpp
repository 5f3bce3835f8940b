#include "Files/Networking/Networking.h"

void ProcessNetworking() {}

void Steam_Process() {}
