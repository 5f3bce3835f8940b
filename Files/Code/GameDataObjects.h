#pragma once
// What the game-data load does once every chunk is read: numbers the generations, makes the
// global object (generation 3, root of generation 3, head of the scope chain) and the
// global-object container (its property "ObjectContainer"), and starts the collector thread
// when collection is enabled. Uses the variable counts of the data file.
void LoadGameData_SetupObjects();
