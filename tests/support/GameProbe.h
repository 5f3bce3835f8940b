#pragma once
// Reads and changes a running game from outside its code, the way its compiled code would: built-in
// rows through the call gate, variables by name as "variable_global_get" and its kin find them.
// Shared by the in-process world (support/GameWorld.h) and the runner's twin in game mode
// (tests/twin/TwinGame.cpp). Between steps, on the main thread; every call may raise the runtime's
// error (QXKSCException), which the caller catches.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/QXKSC.h"

class CInstance;

namespace GameProbe
{
// Built-in row `name` called through the gate, with `self` as self and other (null: none). A name
// the table lacks raises "no built-in <name>".
QXRValue CallBuiltin(const char* name, std::vector<QXRValue> args = {}, CInstance* self = nullptr);

// The index of the object named `name`, -1 for none.
int32_t ObjectIndex(const std::string& name);
// The instances of the object, active and deactivated (not those destroyed and waiting to be
// removed), by id.
std::vector<CInstance*> Instances(int32_t object);
// All instances of the running room, active and deactivated, by id.
std::vector<CInstance*> AllInstances();

// A global variable by name (a built-in global such as `current_time` too); undefined when unset.
QXRValue Global(const std::string& name);
void SetGlobal(const std::string& name, const RValue& value);
// An instance variable by name (built-ins such as `x` too).
QXRValue Var(CInstance* instance, const std::string& name);
void SetVar(CInstance* instance, const std::string& name, const RValue& value);

// instance_create_layer: a new instance of the object at (x, y) on the named layer, its
// pre-create and create events run; its id (also when its create event destroyed it).
int32_t Create(double x, double y, const std::string& layer, int32_t object);
// Goes to the room now, as the frame loop carries out a room change (persistent instances come
// along); false when the change stopped the game (no such room).
bool GotoRoom(int32_t room);

// A CRC-32 over every instance's object index, x and y (as stored, single precision), by id.
uint32_t WorldHash();
// A value as probes print it: reals and integers as the shortest text that reads back the same
// ("40", "0.5", "-1e+30"), booleans "true"/"false", strings in double quotes with '"' and '\'
// escaped, undefined "undefined", any other kind "<kind n>".
std::string Text(const RValue& value);
} // namespace GameProbe
