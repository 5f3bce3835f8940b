#pragma once
// Potential-field stepping: a step towards the goal that turns aside from obstacles by trying
// directions ever further from the goal's, each within a largest turn per step and with a free
// look-ahead point. Main thread only.
#include <cstdint>

class CInstance;
class CPath;

// The settings (degrees, and a multiple of the step size); each at least 1.
extern float Pot_Maxrot; // largest turn per step (30)
extern float Pot_Step;   // angle between tried directions (10)
extern float Pot_Ahead;  // look-ahead, in steps (3)
extern bool Pot_OnSpot;  // turn on the spot when no direction works (true)

// Stores max(value, 1) for the three numbers, and the flag.
void Motion_Potential_Settings(float maxrot, float rotstep, float ahead, bool onspot);
// One step towards (x, y); true when the goal is reached (or was within the step, blocked or not).
bool Motion_Potential_Step(CInstance* instance, float x, float y, float stepsize, int32_t object,
                           bool checkall);
// Runs potential steps ahead and writes the positions into `path` (cleared, made straight and
// open, speed 100), ending on the goal. False for a null path, a step size not above 0, a factor
// below 1, a path longer than factor × the straight distance, or 101 steps without progress.
// The instance's position and direction are restored.
bool Motion_Potential_Path(CInstance* instance, CPath* path, float x, float y, float stepsize, float factor,
                           int32_t object, bool checkall);
