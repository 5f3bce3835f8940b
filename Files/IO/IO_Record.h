#pragma once
// Input recording and playback. "-record <file>" writes the engine input state of every step to
// a file, one 5,086-byte record per step with no header; "-playback <file>" replays such a file
// in place of the keyboard, mouse, gamepads and virtual keys. Both options share one file name
// (the later option wins) and playback switches recording off. Main thread only.
//
// A record, little-endian: last character (u32), the string (1025 u32 code points), last key and
// current key (s32), keys held / released / pressed (256 bytes each), last and current button
// (10 s32 each), buttons held / released / pressed (30 bytes each, device × 3 + button − 1),
// wheel up / down (10 bytes each), 8 zero bytes, pointer x and y in device pixels (s32).
#include <cstdint>

constexpr int32_t kInputRecordBytes = 5086;
// The largest magnitude of a recorded pointer position: far beyond any display, and within the
// range where single precision, the precision of room positions, holds every whole pixel.
constexpr int32_t kPointerLimit = 1 << 24;

// The command line's choice (reset on every run).
extern uint8_t g_IO_Record;
extern uint8_t g_IO_Playback;
extern char* g_pIO_RecordFileName;

// Opens the file asked for (closing one left open): for playback after checking every record (a
// whole number of records, each string ending within its 1025 entries, byte tables 0 or 1,
// buttons 0-3, pointer positions within kPointerLimit; a file that fails is refused with one
// release-console line naming the option, the file, the record and the fault, and playback goes
// on without a file); for recording, created or emptied. Only a regular file (or, for recording,
// a new one) is used: anything else (a FIFO, a device, a folder) is refused with one line
// "<option> <file> refused: not a regular file", and the game runs on without the file.
void IO_Record_Open();
void IO_Record_Close();
// Writes the step's state as one record and flushes it. A write that fails is reported once on
// the release console and recording stops.
void IO_Record();
// Reads the next record into the state (and the pointer into the window's and device 0's
// position). Without a file or at its end nothing changes: held keys and buttons stay held.
void IO_Playback_Update();

// The fault of one record (`bytes` holds kInputRecordBytes), or null when it is sound.
const char* IO_Record_Fault(const uint8_t* bytes);
