#pragma once
// A console that collects what it prints, for tests that check console lines.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "Files/Base/Console.h"

struct CaptureConsole final : tagIConsole
{
    std::string text;
    bool Create(const wchar_t*, bool) override { return true; }
    __attribute__((format(printf, 2, 3))) void Output(const char* format, ...) override
    {
        char line[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
};
