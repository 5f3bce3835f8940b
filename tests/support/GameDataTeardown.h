#pragma once
// What a full load of the data file makes besides the chunk tables: the global object, its
// container and the collector thread. Tests and the fuzz entry free them after each load.

// Frees the global object and every object it kept alive, stops the collector thread and empties
// the collector's free lists. Nothing when no load made a global object.
void GameData_FreeObjects();
