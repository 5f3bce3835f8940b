// Placeholder consoles printing to standard output; replaced by the full console module.
#include "Files/Base/Console.h"

#include <cstdio>

namespace
{
struct PlainConsole final : tagIConsole
{
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char* format, ...) override
    {
        if (!format) return;
        va_list args;
        va_start(args, format);
        std::vprintf(format, args);
        va_end(args);
    }
};
struct SilentConsole final : tagIConsole
{
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char*, ...) override {}
};
PlainConsole g_plain;
SilentConsole g_silent;
} // namespace

tagIConsole* init_csol = &g_silent;
tagIConsole* dbg_csol = &g_plain;
tagIConsole* rel_csol = &g_plain;
