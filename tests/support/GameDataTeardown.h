#pragma once
// What a full load of the data file makes besides the chunk tables: the global object, its
// container and the collector thread. Tests and the fuzz entry free them after each load.

// The engine's shutdown of the object world: the global object dropped, two full collections (a
// struct whose dispose ran in the first is freed by the second), the collector reset and its
// thread stopped, the free lists emptied.
void GameData_StopObjects();
// GameData_StopObjects when a load made a global object; nothing otherwise.
void GameData_FreeObjects();
// Everything a pre-scan and a full load made, freed as a second game in the runner frees it:
// the resource tables (rooms, objects with their events, timelines, sprites, backgrounds,
// scripts with the global and game-end lists, options, tags), the texture pages, the cameras made for room
// views, the compiled code's binding, the header's copies, the object world and the variable names.
// Afterwards nothing points into the data file's bytes, so the caller may free them.
void GameData_FreeLoad();
