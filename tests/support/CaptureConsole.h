#pragma once
// Consoles for tests: one that keeps what it is given, one that writes to standard error (where
// death tests look).
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>

#include "Files/Base/Console.h"

struct CaptureConsole final : tagIConsole
{
    // Lines may come from several threads at once, as the real console allows; a test reads
    // `text` once they are done.
    std::string text;
    std::mutex lock;
    bool Create(const wchar_t*, bool) override { return true; }
    __attribute__((format(printf, 2, 3))) void Output(const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        va_list measure;
        va_copy(measure, args);
        const int needed = std::vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        if (needed > 0)
        {
            std::string line(size_t(needed) + 1, '\0');
            std::vsnprintf(line.data(), line.size(), format, args);
            line.resize(size_t(needed));
            std::lock_guard<std::mutex> hold(lock);
            text += line;
        }
        va_end(args);
    }
};

struct StderrConsole final : tagIConsole
{
    bool Create(const wchar_t*, bool) override { return true; }
    __attribute__((format(printf, 2, 3))) void Output(const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
    }
};

// `text` without the lines the gamepad back end prints as it starts and stops, which come with
// every registration of the built-ins and every end of a game.
inline std::string WithoutGamepadLines(const std::string& text)
{
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("Unable to find libQuixalGamepad.so", 0) == 0 ||
            line.rfind("Attempting to set gamepadcount to ", 0) == 0 || line == "GamepadInitM" ||
            line == "GamepadQuitM")
            continue;
        kept += line + (lines.eof() ? "" : "\n");
    }
    return kept;
}
