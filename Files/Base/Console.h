#pragma once
// Console output: every line the runtime prints goes through one of the console handles.
#include <cstdarg>

struct tagIConsole
{
    virtual ~tagIConsole() = default;
    virtual bool Create(const wchar_t* title, bool flag) = 0;
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

extern tagIConsole* init_csol; // start-up console: discards everything
extern tagIConsole* dbg_csol;  // debug console
extern tagIConsole* rel_csol;  // release console (the same object as the debug console)
