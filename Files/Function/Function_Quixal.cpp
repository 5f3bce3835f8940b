#include "Files/Function/Function_Quixal.h"

void UpdateQuixalFunctions() {}

void Push_DispatchEvents() {}

void ProcessKSCCallbacks() {}
