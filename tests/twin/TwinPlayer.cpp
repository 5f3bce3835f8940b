// The runner-player scenario: game A (row 0 is its step event) copies the bundle's "b_source.ios"
// into the save area as the name QX_TWIN_LAUNCH gives (when the bundle has it) and launches that
// name with qxg_player_run; game B (row 1) reports and ends; A, started again, reports and ends.
// A launch that does not happen leaves A running: it reports so on its next step and ends.
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Base/RunFlags.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Run_Main.h"
#include "Platform/MemoryManager.h"
#include "twin/TwinScenarios.h"

namespace
{
// Calls the built-in row `name` as the call gate does; the result's real.
double Call(const char* name, const std::vector<const char*>& texts = {})
{
    const int id = Function_Find(name);
    if (id < 0) return -999;
    std::vector<OwnedValue> values(texts.size());
    std::vector<RValue> args;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        QXCreateString(&values[i].v, texts[i]);
        args.push_back(values[i].v);
    }
    OwnedValue result;
    the_functions[id].routine(result.v, nullptr, nullptr, int(args.size()), args.data());
    return KIND_RValue(&result.v) == VALUE_REAL ? result.v.val : -1;
}

int g_aSteps = 0;
} // namespace

void Twin_PlayerStepA()
{
    const int restarted = int(Call("qxg_player_restarted"));
    if (restarted)
    {
        Twin_Print("A restarted 1");
        New_Room = ROOM_END_GAME;
        return;
    }
    if (++g_aSteps > 1)
    {
        Twin_Print("A still running");
        New_Room = ROOM_END_GAME;
        return;
    }
    Twin_Print("A restarted 0");
    const char* launch = std::getenv("QX_TWIN_LAUNCH");
    int length = 0;
    if (char* source = LoadSave::ReadBundleFile("b_source.ios", &length))
    {
        LoadSave::WriteFile(launch, source, length);
        MemoryManager::Free(source);
    }
    Call("qxg_player_run", {launch, ""});
}

void Twin_PlayerStepB()
{
    Twin_Print("B restarted %d launched %d", int(Call("qxg_player_restarted")),
               g_bLaunchedFromPlayer ? 1 : 0);
    New_Room = ROOM_END_GAME;
}
