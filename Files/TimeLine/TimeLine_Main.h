#pragma once
// The timeline table: timelines by asset index, with their names. Emptied before the data file
// is read, filled by the "TMLN" chunk, grown and emptied slot by slot by the built-ins, destroyed
// at shut-down. Main thread only.
//
// "TMLN" payload: u32 slot count N, N file offsets of timeline records (0: an empty slot). A
// record: u32 name offset, u32 moment count M, M x {i32 step, u32 event-body offset (0: nothing
// to run)}, steps ascending. An event body: u32 action count, u32 offset of the first action
// record, whose i32 at byte 32 is the compiled-code row.
#include <cstdint>

class CTimeLine;
struct WadChunk;
struct WadReader;

// Destroys every timeline and leaves an empty table.
void TimeLine_Init();
// Reads the "TMLN" chunk into the table. False on a fault (the reader names it).
bool TimeLine_Load(WadReader& wad, const WadChunk& chunk);
// Game preparation: the moments' bodies were bound to their code when read, so every timeline
// is ready; true.
bool TimeLine_Prepare();

// The timeline of `index`, null for an index outside the table or an empty slot. Owned by the
// table; valid until the slot is deleted or the table destroyed.
CTimeLine* TimeLine_Data(int32_t index);
// True when the index is in range and its slot holds a timeline.
bool TimeLine_Exists(int32_t index);
// Slots of the table, empty ones included.
int32_t TimeLine_Number();
// Slots that hold a timeline.
int32_t CountTimelines();
// The first index whose slot holds a timeline named `name` (case-sensitive), else -1.
int32_t TimeLine_Find(const char* name);
// Appends a new empty timeline named "__newtimeline<index>"; returns its index.
int32_t TimeLine_Add();
// Destroys the timeline of `index` and empties its slot and name; later timelines keep their
// indices (instances and compiled code hold them). False for an index outside the table or an
// empty slot.
bool TimeLine_Delete(int32_t index);
// Destroys every timeline and the table.
void TimeLine_Quit();
void FINALIZE_Timeline_Main();
