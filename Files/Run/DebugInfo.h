#pragma once
// The debug side file: a container like the data file (without the "FORM" check) named like it
// with the extension ".qxdebug", carrying the debug names of a data file. Its chunks:
//   "DBGI": a lookup count, that many lookup entries (indices into the info table), an info
//           count, then that many offsets of debug-info records (from the start of the side
//           file; 0 = none);
//   "INST": a count, then that many offsets of instance-name texts;
//   "SCPT": a count, then the script debug entries.
// Other tags are passed over. Main thread, at start-up.
#include <cstdint>

// The side file in memory (engine heap, owned here) and its length; null and 0 without one.
extern uint8_t* g_pDEBUGBaseAddress;
extern uint64_t g_DEBUGLength;

// Takes `buffer` (an engine-heap block of `length` bytes, owned from now on) as the side file and
// reads its chunks, printing "Process Chunk: %s   %d\n" for each on the start-up console. A
// damaged file (its container, a chunk past the end, a count beyond the bytes, an offset or text
// outside the file) is dropped with one line on the debug console naming the fault: the buffer
// is freed and no table is kept. True when the file was kept.
bool LoadDebugInfo(uint8_t* buffer, uint64_t length);
// The debug-info record of code entry `index`, or null: an index outside the lookup table, a
// lookup value outside the info table and an info offset of 0 all give null. Points into the
// side file.
const uint8_t* GetDebugInfo(int32_t index);
// The instance-name table's count, and name `index` (null outside the table or for offset 0).
int32_t DebugInstanceName_Count();
const char* DebugInstanceName(int32_t index);
// The script debug entries: the address just after the "SCPT" count, null without one.
const uint8_t* DebugScript_Entries();
// Frees the side file and forgets its tables.
void FreeDebugInfo();
