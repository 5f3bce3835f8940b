#pragma once
// The argument vector of the script call in progress, read by the argument built-ins.
#include <cstdint>

struct RValue;

// The first of the running call's argument values (contiguous), and their count. Whoever starts
// a code block or a script sets both for the call, through ArgumentScope.
extern RValue* Argument;
extern int32_t g_ArgumentCount;

// Sets the argument vector for a call and puts the caller's pair back on every exit, a script
// exception included. The values are borrowed for the scope's lifetime.
class ArgumentScope
{
public:
    ArgumentScope(RValue* arguments, int32_t count)
        : m_savedArguments(Argument), m_savedCount(g_ArgumentCount)
    {
        Argument = arguments;
        g_ArgumentCount = count;
    }
    ~ArgumentScope()
    {
        Argument = m_savedArguments;
        g_ArgumentCount = m_savedCount;
    }
    ArgumentScope(const ArgumentScope&) = delete;
    ArgumentScope& operator=(const ArgumentScope&) = delete;

private:
    RValue* m_savedArguments;
    int32_t m_savedCount;
};
