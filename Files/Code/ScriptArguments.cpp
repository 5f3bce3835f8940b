/*
 * Defines the shared argument vector and, as a native call's scope ends, restores it.
 */
#include "Files/Code/ScriptArguments.h"

#include "Files/Code/VMFrame.h"

RValue* Argument = nullptr;
int32_t g_ArgumentCount = 0;

ArgumentScope::~ArgumentScope()
{
    if (g_pCurrentExec)
    {
        VM_UseFrame(g_pCurrentExec);
        return;
    }
    Argument = m_savedArguments;
    g_ArgumentCount = m_savedCount;
}
