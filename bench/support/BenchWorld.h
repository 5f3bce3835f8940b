#pragma once
// The object world a benchmark runs in: the collector off (no collector thread), the global
// objects made as a data-file load makes them, `code` (when given) as the compiled-code table,
// and the consoles quiet.
#include "Files/Base/Console.h"
#include "Files/Code/GC.h"
#include "Files/Code/GameDataObjects.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VariableNames.h"

struct QuietConsole final : tagIConsole
{
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char*, ...) override {}
};

inline void BenchWorld_Start(SLLVMVars* code = nullptr)
{
    static QuietConsole quiet;
    g_fGarbageCollection = false;
    g_slotObjects.Init(128);
    Code_Variable_Init(0, 0, 0);
    LoadGameData_SetupObjects();
    if (code) g_pLLVMVars = code;
    rel_csol = dbg_csol = &quiet;
}
