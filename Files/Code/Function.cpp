#include "Files/Code/Function.h"

BuiltinFunctionEntry* g_pFunction = nullptr;
