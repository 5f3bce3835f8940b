/*
 * Defines Steam_Process as an empty function, so calling it has no effect.
 */
#include "Files/Networking/Networking.h"

void Steam_Process() {}
