#pragma once
// The instance commands behind the script built-ins: which instance is at a place (collision
// queries), simple movement against solid or any instances, creating, destroying and changing
// instances, room and game changes, the window snapshot and unzipping archives. The queries act
// on the running room (Run_Room): without one they answer null, 0, empty or free. Room and game
// commands only set the room-change request (New_Room), which the frame loop carries out after
// the step. Main thread only; the queries are not re-entrant (no query from inside a collision
// tree callback of another).
//
// Target selectors (`obj`): -3 every instance of the running room's active list; 100000 or more
// one instance id; any other value an object index, whose candidates are the instances of that
// type and of its descendants. Instances marked for removal or deactivated are never found.
// Coordinates are room pixels; angles are degrees, anticlockwise with y growing downwards.
//
// A `list` argument (may be null) receives every instance found, appended; the command then
// answers null. Without a list the first instance found is the answer. Returned instances belong
// to the room.
#include <cstdint>
#include <vector>

class CInstance;
class CObjectVT;
class QXObjectBase;

// The instances a query found, in the order found.
using InstanceList = std::vector<CInstance*>;

// ---------------------------------------------------------------------------------------------
// Collision queries and movement (Run_Command_Collision.cpp)

// How a query over `obj` runs: 2 test candidates one by one (an instance id, or a type with fewer
// instances than the collision tree's root level), 1 search the collision tree, -1 nothing can be
// found (a type that does not exist or has no instances). Asking for -3 starts tracking every
// collidable instance with a mask sprite (g_fast_collision_add_all_objects); asking for a type
// that is not tracked yet starts tracking it and its descendants (flag 0x20). `type` receives the
// object type of an object index (null when missing), and is left alone otherwise.
int32_t ShouldUseFastCollision(int32_t obj, CObjectVT** type);

// collision_point: an instance whose shape holds (x, y); `precise` tests mask pixels of precise
// sprites; `notme` skips `self` (may be null).
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t obj, bool precise, bool notme,
                                  InstanceList* list);
// collision_rectangle, collision_ellipse, collision_line: the rectangle, the ellipse inscribed in
// it, or the segment between (x1, y1) and (x2, y2) (any two opposite corners).
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t obj,
                                      bool precise, bool notme, InstanceList* list);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t obj,
                                    bool precise, bool notme, InstanceList* list);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t obj,
                                 bool precise, bool notme, InstanceList* list);
// instance_number: live, active instances of the selector; an object index also counts instances
// changed into exactly that type and instances of it whose activation is pending.
int32_t Command_InstanceNumber(int32_t obj);
// instance_position: an instance whose shape holds (x, y), mask pixels included.
CInstance* Command_InstancePosition(float x, float y, int32_t obj, InstanceList* list);
// instance_nearest, instance_furthest: by distance from (x, y) to the instance's position; on a
// tie the first in list order. An instance id (or a missing type) gives null.
CInstance* Command_InstanceNearest(float x, float y, int32_t obj);
CInstance* Command_InstanceFurthest(float x, float y, int32_t obj);
// instance_place: an instance that `self` would meet (precise) if it stood at (x, y). Self is
// moved there for the test and back before returning.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t obj, InstanceList* list);
// place_meeting: Command_InstancePlace finds an instance.
bool Command_IsMeeting(CInstance* self, int32_t obj, float x, float y);
// place_empty: self at (x, y) meets no instance of the selector.
bool Command_IsEmpty(CInstance* self, int32_t obj, float x, float y);
// place_free: self at (x, y) meets no solid instance.
bool Command_IsFree(CInstance* self, float x, float y);
// move_snap: the position to the nearest multiple (halves to even) of a grid size above 0.
void Command_Snap(CInstance* self, float hsnap, float vsnap);
// action_wrap: an instance that left the room moving outwards re-enters at the other side.
void Command_Wrap(CInstance* self, bool horizontal, bool vertical);
// move_towards_point: sets the motion towards (x, y) at `speed` pixels per step.
void Command_MoveTowards(CInstance* self, float x, float y, float speed);
// move_contact_*: steps of one pixel in `direction` while the next position is free, at most
// `maxDistance` (rounded; 0 or less: 1000) steps; nothing when the current position is not free.
// Free means meeting no instance (`all`) or no solid instance.
void Command_MoveContact(CInstance* self, bool all, float direction, float maxDistance);
// move_outside_*: steps of one pixel in `direction` while the position is not free, at most as
// many as above.
void Command_MoveOutside(CInstance* self, bool all, float direction, float maxDistance);
// move_bounce_*: reverses the motion against what is not free (solid instances, or every
// instance with `all`); `precise` reflects the direction by probing angles in steps of 10.
void Command_Bounce(CInstance* self, bool precise, bool all);

// ---------------------------------------------------------------------------------------------
// Creating, destroying and changing instances, rooms and the game (Run_Command.cpp)

// instance_create: a new instance of `object` at (x, y) in the running room, its Pre Create and
// Create events run; null without a running room, or (with a runtime error) for an object index
// that names no type.
CInstance* Command_Create(int32_t object, float x, float y);
// instance_create_depth: the same at `depth`. A non-null `sequence` (the sequence instance that
// owns the new instance) is recorded as its owner before the events run.
CInstance* Command_Create_Depth(int32_t object, float x, float y, int32_t depth, QXObjectBase* sequence);
// instance_create_layer: the same on the running room's layer of that id (a missing layer gives
// null with "Specified layer does not exist" on the debug console) or of that name, compared
// without regard to case (a missing layer raises a runtime error).
CInstance* Command_Create_Layer(int32_t object, float x, float y, int32_t layerId, QXObjectBase* sequence);
CInstance* Command_Create_Layer(int32_t object, float x, float y, const char* layerName,
                                QXObjectBase* sequence);
// instance_change: `instance` becomes an instance of `object`; with `runEvents` its Destroy and
// Clean Up run first (unless its destroy already ran) and its Pre Create and Create after. True
// when changed or already of that type; false after a runtime error (no such type, no instance).
bool Command_Change(CInstance* instance, int32_t object, bool runEvents);
// position_destroy, position_change: every active instance whose shape (mask pixels included)
// holds (x, y) is destroyed (Command_Destroy) or changed (Command_Change).
void Command_DestroyAt(float x, float y);
void Command_ChangeAt(float x, float y, int32_t object, bool runEvents);
// position_meeting: an instance of `object` holds (x, y).
bool Command_ObjectAt(float x, float y, int32_t object);
// action_sprite_set: the instance's sprite; a sprite that does not exist raises a runtime error.
void Command_SetSprite(CInstance* instance, int32_t sprite);
// room_goto: asks for room `room` after the step; a room that does not exist asks to stop (-400)
// and raises a runtime error (false when errors are suppressed). Every room command resets the
// room transition.
bool Command_GotoRoom(int32_t room);
// room_goto_previous, room_goto_next, room_restart: the room before, after, or the running room
// in the room order; past either end of the order the game is asked to stop with a runtime error.
void Command_PreviousRoom();
void Command_NextRoom();
void Command_CurrentRoom();
// game_end: runs the game-end scripts (once per run) and asks to end the game.
void Command_EndGame();
// game_restart: asks to restart the game.
void Command_RestartGame();
// action_snapshot: the window's pixels as a PNG file of that name in the save area. An empty
// name raises a runtime error; nothing is written while the renderer grabs no pixels.
void Command_ScreenShot(const char* name);

// Set while the game-end scripts run; set by a debugger that restarts the game (game_end then
// does nothing).
extern bool g_InEndGame;
extern bool g_DebuggerRestartingGame; // the debugger module's

// ---------------------------------------------------------------------------------------------
// Archives (Run_Command_Unzip.cpp)

// zip_unzip: expands the archive at `archive` (a path used as given) into the folder
// `destination` of the save area. Entry names use '/' ('\' is turned into '/'); an entry whose
// name is empty, absolute, holds a ".." segment or makes a path of 1024 characters or more is
// skipped, as is an entry that cannot be read whole. Files are written through the file layer
// (folders made, a temporary name renamed into place); permission bits are not applied. For
// entry i < `slots` the written path "<destination>/<name>" (cut to `slotSize` - 1 characters,
// the empty text for a skipped entry) goes to `names` + i × `slotSize` (may be null when `slots`
// is 0). Returns the number of entries in the archive, 0 when it cannot be opened.
int32_t Command_Unzip(const char* archive, const char* destination, int32_t slots, int32_t slotSize,
                      char* names);
