#include "Files/Function/Function_Room.h"

#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"

void Command_GotoRoom(int32_t room, int32_t transitionKind)
{
    New_Room = room;
    Transition_Kind = transitionKind;
}
