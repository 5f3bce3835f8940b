#pragma once
// The argument vector of the script call in progress, read by the argument built-ins.
#include <cstdint>

struct RValue;

// The first of the running call's argument values (contiguous), and their count. While bytecode
// runs they are the running frame's (VM_UseFrame); native code that runs a compiled script sets
// them for the call through ArgumentScope.
extern RValue* Argument;
extern int32_t g_ArgumentCount;

// Sets the argument vector for a native call. On every exit, a script exception included, the
// vector is the running bytecode frame's again when bytecode runs (an error caught in it may have
// changed its frame meanwhile), else the native caller's pair. The values are borrowed for the
// scope's lifetime.
class ArgumentScope
{
public:
    ArgumentScope(RValue* arguments, int32_t count)
        : m_savedArguments(Argument), m_savedCount(g_ArgumentCount)
    {
        Argument = arguments;
        g_ArgumentCount = count;
    }
    ~ArgumentScope();
    ArgumentScope(const ArgumentScope&) = delete;
    ArgumentScope& operator=(const ArgumentScope&) = delete;

private:
    RValue* m_savedArguments;
    int32_t m_savedCount;
};
