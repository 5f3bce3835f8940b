#pragma once
// The twin's scenarios (see RunnerTwin.cpp). Each prints lines "twin: ..." on standard output.
#include <cstdint>
#include <vector>

#include "Files/Code/QXKSC.h"
#include "Files/Run/Runner.h"
#include "Linux_Runner/Host/Host.h"

class CInstance;

// One step of the window scenario; ends the game after its last action.
void Twin_WindowStep();
// One step of the window built-ins scenario (self: the stepping instance); ends the game after
// its last action.
void Twin_WindowRowsStep(CInstance* self);
// The runner-player scenario's two games' step events.
void Twin_PlayerStepA();
void Twin_PlayerStepB();
// The room scenario's Draw GUI End event: reads the window's pixels on the third frame.
void Twin_RoomGuiEnd();
// One step of the input tables scenario (TwinInput.cpp).
void Twin_TablesStep();
// One step of the dialogs scenario; ends the game after its last action.
void Twin_DialogsStep();
// The file panels scenario's step (TwinFilePanels.cpp); ends the game.
void Twin_FilePanelsStep();
// The network scenario's step and networking events (TwinNetwork.cpp).
void Twin_NetworkStep(CInstance* self);
void Twin_NetworkEvent(CInstance* self);
// A built-in called as compiled code calls it: through the gate, by name.
QXRValue Twin_CallBuiltin(CInstance* self, const char* name, std::vector<QXRValue> args = {});
// Standalone scenarios; their exit status.
int Twin_Capture();
int Twin_Mixer();
int Twin_View();
int Twin_Pads();
int Twin_Download(int argc, char** argv);
// The game scenario with the game's code table `code` (TwinGame.cpp).
int Twin_Game(int argc, char** argv, InitLLVMRoutine code);
// Posts a key or text event (`key` a position code, -1 for text) to SDL's queue.
void Twin_PostKey(HostInputKind kind, int32_t key, const char* text = "");
// A line "twin: <text>" on standard output, flushed.
void Twin_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
