#include "Files/Code/ScriptArguments.h"

RValue* Argument = nullptr;
int32_t g_ArgumentCount = 0;
