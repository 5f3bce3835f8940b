// The runner's twin for end-to-end tests: the same shell (Shell_Run) on the same SDL backends as
// `runner`, with the compiled-code table of tests/support (TraceCodeTable) in place of the game's.
// The test names a scenario in the environment variable QX_TWIN; the twin reports what it saw as
// lines "twin: ..." on standard output.
//   window  - row 0 (the test game's step event) calls the shell's window entry points, one
//             action per step, and ends the game after the last;
//   windowrows - row 0 calls the window built-ins through the gate, one action per step, and
//             prints what the window reports;
//   capture - no game: captures through the host (SDL's disk driver in the tests) and prints
//             the first samples the mixer gives at 16000 Hz;
//   mixer   - no game: the mixer on the host's output device (SDL's audio thread) while three
//             threads play, queue and set gains;
//   view    - no game: the GL view alone (splash, clears, render target, presents) read back
//             with glReadPixels, then a message box;
//   room    - row 0 (the test game's Draw GUI End event) reads the window's pixels at the
//             points QX_TWIN_PROBES lists on the third frame, prints them and ends the game;
//   tables  - row 0 posts input to SDL's queue in the first step and prints the engine input
//             state in the second (TwinInput.cpp);
//   input   - the input game's rows (support/InputScenario.h): its input events and world hashes
//             as lines, for a game played back with "-playback";
//   filepanels - row 0 answers an open panel with a typed path and a save panel with Escape
//             (TwinFilePanels.cpp);
//   player  - game A (row 0) launches game B (row 1) with qxg_player_run, which comes back to A;
//   locale  - no game: the host's preferred locale ("locale <language> <country>");
//   download - no game in the bundle (QX_TWIN_BUNDLE): the download panels read back and
//             answered, the archive fetched from the test server at QX_TWIN_PORT (TwinDownload.cpp);
//   game    - the real game (its code table; not in the threads-only build) on a test clock, driven
//             and read by the control file QX_TWIN_CONTROL names (support/GameControl.h,
//             TwinGame.cpp);
//   network - two twins on loopback (QX_TWIN_ROLE server or client, QX_TWIN_PORT): row 0 (the
//             step event) serves or connects, row 1 (the networking event) prints and answers
//             what each event carried (TwinNetwork.cpp);
//   uncaught - row 0 (a step event) changes its instance's depth, so the instance waits on a
//             pending list, and raises a runtime error nothing catches: the run ends at once.
// Without a scenario it runs the game as the runner would.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Code/Error.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Run/Runner.h"
#ifndef QX_TWIN_WITHOUT_GAME
#include "Game/Generated/CodeTable.h"
#endif
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/Shell.h"
#include "support/InputScenario.h"
#include "support/TraceCodeTable.h"
#include "twin/TwinScenarios.h"

namespace
{
SLLVMVars s_record;

void FillRecord(SLLVMVars* record)
{
    *record = s_record;
}
} // namespace

int main(int argc, char** argv)
{
    const char* scenario = std::getenv("QX_TWIN");
    const std::string name = scenario ? scenario : "";
    if (name == "capture") return Twin_Capture();
    if (name == "mixer") return Twin_Mixer();
    if (name == "view") return Twin_View();
    if (name == "pads") return Twin_Pads();
    if (name == "download") return Twin_Download(argc, argv);
#ifndef QX_TWIN_WITHOUT_GAME
    if (name == "game") return Twin_Game(argc, argv, Game_InitLLVM);
#endif
    if (name == "locale")
    {
        const HostLocale locale = Host_PreferredLocale();
        Twin_Print("locale %s %s", locale.language.c_str(), locale.country.c_str());
        return 0;
    }
    TraceCodeTable table;
    s_record = table.Record();
    g_CompiledCodeHooks.initLLVM = FillRecord;
    if (name == "window") g_traceBodies[0] = [](CInstance*, CInstance*) { Twin_WindowStep(); };
    if (name == "windowrows")
        g_traceBodies[0] = [](CInstance* self, CInstance*) { Twin_WindowRowsStep(self); };
    if (name == "player")
    {
        g_traceBodies[0] = [](CInstance*, CInstance*) { Twin_PlayerStepA(); };
        g_traceBodies[1] = [](CInstance*, CInstance*) { Twin_PlayerStepB(); };
    }
    if (name == "room") g_traceBodies[0] = [](CInstance*, CInstance*) { Twin_RoomGuiEnd(); };
    if (name == "tables") g_traceBodies[0] = [](CInstance*, CInstance*) { Twin_TablesStep(); };
    if (name == "dialogs") g_traceBodies[0] = [](CInstance*, CInstance*) { Twin_DialogsStep(); };
    if (name == "filepanels") g_traceBodies[0] = [](CInstance*, CInstance*) { Twin_FilePanelsStep(); };
    if (name == "network")
    {
        g_traceBodies[0] = [](CInstance* self, CInstance*) { Twin_NetworkStep(self); };
        g_traceBodies[1] = [](CInstance* self, CInstance*) { Twin_NetworkEvent(self); };
    }
    if (name == "uncaught")
        g_traceBodies[0] = [](CInstance* self, CInstance*)
        {
            self->SetDepth(self->m_depth + 10);
            QXError("twin: uncaught");
        };
    if (name == "input")
        InputScenario::Install([](const std::string& line) { Twin_Print("%s", line.c_str()); });
    return Shell_Run(argc, argv);
}
