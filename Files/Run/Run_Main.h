#pragma once
// The room-change request of the frame loop.
#include <cstdint>

// -1 nothing pending; a room index to go to; -100 end the game; -200 restart it; -300 load the
// saved game; -400 stop. Read after every phase of the step; while it is not -1 the event
// dispatch lets only the events of persistent instances and rooms through.
extern int32_t New_Room;
