#pragma once
// The instance record of the whole-game-state save. Main thread only.
//
// Fields in order (s32 unless said): id; flags (u32); object index; sprite index; image index,
// image speed, x scale, y scale, image angle, image alpha (f32); image blend (u32); mask index;
// depth, x, y, x start, y start, x previous, y previous, direction, speed, friction, gravity
// direction, gravity, hspeed, vspeed (f32); bounding box left, right, top, bottom; persistent
// (1/0); alarms 0-11; path-and-timeline record present (1/0), and when present: path index,
// path position, previous path position, path speed, path scale, path orientation (f32), path
// end action, path x start, path y start (f32), timeline index, previous timeline position,
// timeline position, timeline speed (f32); layer id; when the game declares instance variables:
// their number n, then n values in the value binary form, slot 0 first.
#include <cstdint>

class CInstance;
class SaveReader;
class SaveWriter;

// The smallest instance record in bytes: no path-and-timeline record, no variables.
constexpr int64_t kInstanceRecordMinBytes = 45 * 4;

// Writes the instance's record (recomputing a stale bounding box first).
void Instance_Serialise(CInstance* instance, SaveWriter& out);

// Reads one instance record. Checking: the object index names an object type, the id is new
// to the save and not above its last instance id, every value is sound; `made` stays null. When
// applying: a new instance of the record, not yet in any room, the id map or on a layer, on its
// object type's lists only when `currentRoom` and not deactivated. Its flags are the record's
// but for solid and visible (from the object type) and the placement bits (on a layer, in the
// collision tree, type change pending, on the deactivated list), which its placement sets. A
// variable count other than the game's writes "WARNING! game_load variable mismatch -
// unpredictable results!"; records past the game's count are read and dropped.
bool Instance_DeSerialise(SaveReader& in, bool currentRoom, CInstance*& made);
