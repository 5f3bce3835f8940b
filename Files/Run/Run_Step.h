#pragma once
// One step of the game: its phases in their fixed order, the list update after almost every
// phase, the early end once a room change is pending, the animation of instances, the movement
// phase, and the appliers of the pending type, depth and particle-depth lists. Main thread only.
#include <cstdint>

#include "Files/Instance/Instance_Class.h"

class CInstance;
class CRoom;

// Layer scrolling, before the begin-step events, and legacy background scrolling, after drawing.
// g_RoomScrollHooks starts as Default(); tests that trace the step replace them.
struct RoomScrollHooks
{
    void (*updateLayers)(CRoom* room) = nullptr;
    void (*scrollBackground)(CRoom* room) = nullptr;

    // The room's own: CRoom::UpdateLayers and CRoom::ScrollBackground.
    static RoomScrollHooks Default();
};
extern RoomScrollHooks g_RoomScrollHooks;

// One step: delta time, a collection pass, input, the resize event, previous positions and
// animation, layer scrolling, begin step, networking, timelines, alarms, keyboard, joystick,
// mouse, sequences, step, movement, other, asynchronous, collisions, end step, particles, removal
// of marked instances, drawing, background scrolling and the cursor's frame. The step ends after
// any phase that leaves a room change pending.
void DoAStep();
// Advances one instance's image index by its image speed (scaled by the sprite's own speed in the
// newer layout); when it reaches the frame count it wraps back by the count and Animation End
// runs for the instance.
void Instance_Animate(CInstance* instance);
// The movement phase: a room with a physics world steps it (true); otherwise every active
// instance gets friction and gravity, follows its path (End of Path when it ends one, unless
// made during this phase) and moves by its speed (false).
bool HandleInstanceMovement(bool anyPath);
// Draws the collision tree's boxes for inspection, clipped to the application's size: each
// branch's children widened by the branch's level in the level's colour, the entries in white.
void DrawCollisionTree();
// Appliers of the pending lists: each applies its list in order and empties it.
void ChangeInstanceTypes();
void ChangeInstanceDepths();
void ChangeParticleDepths();
