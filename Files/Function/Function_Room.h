#pragma once
// Room and game control as the built-ins ask for it. Main thread only.
#include <cstdint>

// Asks for a change to room `room` at the end of the step (the room-change request New_Room);
// `transitionKind` becomes the transition kind. A room that does not exist is reported, and ends
// the run, when the request is carried out.
void Command_GotoRoom(int32_t room, int32_t transitionKind);
