#pragma once
// The room record of the whole-game-state save: a run-time room's settings, legacy backgrounds,
// views and tiles, its layers with their background, tile map, sprite and tile elements, and its
// two instance lists. Main thread only.
//
// Room record, in order (s32 unless said; a flag is s32 1/0; texts are strings, a null text
// written as "\x04"): caption; width; height; speed; persistent (flag); colour (u32); show
// colour (flag); code text; eight background slots {visible, foreground (flags), index, x, y
// (f32), tile horizontally, tile vertically (flags), hspeed, vspeed, x scale, y scale (f32),
// blend, alpha (f32)}; enable views (flag); eight view slots {visible (flag), view x, y, w, h
// (truncated toward zero), port x, y, w, h, angle (f32), hborder, vborder, hspeed, vspeed,
// followed object, surface, camera}; live tile count and tiles {x, y (f32), background, source
// left, top, width, height, depth (f32), id, x scale, y scale (f32), blend, alpha (f32), visible
// (flag)}; layer count and layers; active instance count and instances; deactivated instance
// count and instances (Instance_Serialise.h).
// Layer record: id; name; depth; x and y offset, hspeed, vspeed (f32); visible, dynamic (flags);
// begin and end script (index, -1 for none or a method); shader; then per kind the count and
// elements: background {visible, foreground, sprite, htiled, vtiled, x scale, y scale (f32),
// stretch, blend, alpha, image index, image speed (f32), speed type}; tile map {tile set, name, x,
// y (f32), width w, height h, frame (f32), w x h tile words (u32, row by row), mask (u32)};
// sprite {sprite, image speed (f32), speed type, x scale, y scale, angle (f32), blend (u32),
// alpha, x, y (f32)}; tile {visible, sprite, x, y (f32), width, height, x scale, y scale, saved
// float (f32), blend (u32), alpha (f32), source left, source top}.
class CRoom;
class SaveReader;
class SaveWriter;

// Writes the room's record. A room that uses physics first raises "ERROR: game_save unavailable
// for rooms using physics" (with errors suppressed the record is still written).
void Room_Serialise(CRoom* room, SaveWriter& out);

// Reads one room record. Checking (`room` null): counts fit the bytes left, tile maps have
// non-negative sizes whose words fit, layer ids are unique in the room, every instance record
// is sound. Applying: fills `room`, a room just constructed. Layers keep their saved ids, every
// element gets a new element id; with `currentRoom` element runtime data is built and the
// instances go into the id map and onto their layers.
bool Room_DeSerialise(SaveReader& in, CRoom* room, bool currentRoom);
