#pragma once
// The timeline table: timelines by asset index, with their names. The data file's timelines land
// with the timeline chunk; until then the table holds the timelines made at run time. Main
// thread only.
#include <cstdint>

class CTimeLine;

// The timeline of `index`, null for an index outside the table or an empty slot.
CTimeLine* TimeLine_Data(int32_t index);
// True when the index is in range and its slot holds a timeline.
bool TimeLine_Exists(int32_t index);
// Slots of the table, empty ones included.
int32_t TimeLine_Number();
// Appends a new empty timeline named "__newtimeline<index>"; returns its index.
int32_t TimeLine_Add();
// Destroys every timeline and the table.
void FINALIZE_Timeline_Main();
