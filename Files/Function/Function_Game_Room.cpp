// Room and game control: room changes, restart, end, whole-game save and load, the room order's
// neighbours, two transition stubs and sleep. None changes the room at once: each records a
// request the frame loop carries out after the step, or queues a load for the next step start.
#include <cstdint>

#include "Files/Code/Error.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Game_Rows.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_LoadSave.h"
#include "Files/Support/Timing.h"

using namespace Function_Game;

namespace
{
void EndGame(bool hasCode, int32_t code)
{
    if (hasCode) g_ReturnCode = code;
    // A game-end script asking to end the game only sets the return code.
    if (!g_InEndGame) Command_EndGame();
}
} // namespace

BUILTIN_ROUTINE(F_RoomGoto)
{
    ArgumentView a(argc, args);
    Command_GotoRoom(a.Int32(0));
}

BUILTIN_ROUTINE(F_RoomGotoPrevious)
{
    Command_PreviousRoom();
}

BUILTIN_ROUTINE(F_RoomGotoNext)
{
    Command_NextRoom();
}

BUILTIN_ROUTINE(F_RoomPrevious)
{
    ArgumentView a(argc, args);
    const int32_t room = a.Int32(0);
    ReplaceReal(&result, Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1);
}

BUILTIN_ROUTINE(F_RoomNext)
{
    ArgumentView a(argc, args);
    const int32_t room = a.Int32(0);
    ReplaceReal(&result, Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1);
}

BUILTIN_ROUTINE(F_RoomRestart)
{
    Command_CurrentRoom();
}

BUILTIN_ROUTINE(F_GameEnd)
{
    ArgumentView a(argc, args);
    EndGame(a.Count() > 0, a.Count() > 0 ? a.Int32(0) : 0);
}

BUILTIN_ROUTINE(F_GameRestart)
{
    Command_RestartGame();
}

BUILTIN_ROUTINE(F_GameSave)
{
    ArgumentView a(argc, args);
    Command_SaveGame(a.String(0));
}

BUILTIN_ROUTINE(F_GameLoad)
{
    ArgumentView a(argc, args);
    Command_LoadGame(a.String(0));
}

BUILTIN_ROUTINE(F_GameSaveBuffer)
{
    ArgumentView a(argc, args);
    Command_SaveGame(a.Int32(0));
}

BUILTIN_ROUTINE(F_GameLoadBuffer)
{
    ArgumentView a(argc, args);
    Command_LoadGame(a.Int32(0));
}

BUILTIN_ROUTINE(F_TransitionDefine)
{
    ReplaceReal(&result, -1);
}

BUILTIN_ROUTINE(F_TransitionExists)
{
    ReplaceReal(&result, -1);
}

BUILTIN_ROUTINE(F_Sleep)
{
    ArgumentView a(argc, args);
    // In 64 bits: milliseconds times 1000 leave 32 bits past 2,147,483 ms (the wait is capped).
    Timing_Sleep(int64_t(a.Int32(0)) * 1000);
}

void QXKSC_room_goto_previous()
{
    Command_PreviousRoom();
}

void QXKSC_room_goto_next()
{
    Command_NextRoom();
}

void QXKSC_room_restart()
{
    Command_CurrentRoom();
}

void QXKSC_game_restart()
{
    Command_RestartGame();
}

void QXKSC_game_end(int argc, QXRValue** args)
{
    const bool hasCode = argc > 0 && args;
    EndGame(hasCode, hasCode ? INT32_RValue(args[0]) : 0);
}
