#pragma once
// The data file's animation curves ("ACRV") and sequences ("SEQN"), the sequence a sprite record
// carries, the binding of the scripts sequences name, and the lookups by id and name.
//
// Both chunks are 32-bit little-endian words read with one forward cursor per record; offsets are
// absolute from the start of the file. The file is outside input: every count, offset and text is
// checked against the bytes it has, and a fault fails the load with one line naming the chunk, the
// record and the offset; what the faulty record had built is released. Texts are copied: no
// loaded object points into the file.
//
// ACRV: word 1 the curve count N, then N record offsets; a curve record is its name, an unread
// word, a channel count and the channels; a channel is its name, type, iterations, a point count
// and per point x (f32), value (f32) and a third word. The curves take ids 0 to N - 1 whatever the
// chunk order: curves made before the chunk (a track's own curves) move to the ids after them.
//
// SEQN: word 1 the sequence count N, then N record offsets (0: the sequence stays as made). A
// sequence record: name, loop mode, playback speed (f32), speed type, length (f32), x and y origin
// (integers), volume (f32), then counted lists of message keyframes, tracks, event pairs
// (event number, script name) and moment keyframes. A track record: model name (its first two
// characters skipped), name, builtin name, traits, apply-once flag, and counts of tags, resources
// and sub-tracks, each list following; then, on a 4-byte boundary from the start of the file, its
// kind's data (real and colour tracks an interpolation word first) as a counted list of keyframes.
// A keyframe is its frame (f32), length (f32), stretch, disabled and a counted list of channel
// entries, one key each. Tracks take ids in record order, a track before its sub-tracks; a link
// tag names its source by the id counted from the first track of the data file's load.
//
// Main thread only, during start-up.
#include <cstdint>

#include "Files/Support/WadReader.h"

class CSequence;

// Chunk readers of the load's dispatch table.
bool AnimCurve_Load(WadReader& wad, const WadChunk& chunk);
bool Sequence_Load(WadReader& wad, const WadChunk& chunk);
// Fills a constructed sequence from the record at file offset `record` (a sprite's sequence, or a
// SEQN entry). False on a fault, recorded in `wad`; what it added to the sequence stays for the
// caller to release (Sequence_Discard).
bool LoadSequence(WadReader& wad, CSequence* sequence, uint64_t record);
// Releases a sequence a faulty record left half-built, out of every table it reached: its tracks
// leave the track registry, their curves the curve table, and the sequence its slot (if any).
void Sequence_Discard(CSequence* sequence);

// Before a data file loads: both tables emptied, link ids counted from the next track id.
void Sequence_Init();
// Binds the scripts the sequences name: each recorded event's method to its "event_*" member, each
// moment key's script to its "event" member; the moment keys' script names are then released.
// Always true.
bool Sequence_Prepare();

// Lookups by id and name; ids outside the tables and empty slots are absent, names compare
// exactly and unnamed entries never match.
bool Sequence_Exists(int32_t id);
const char* Sequence_Name(int32_t id);
int32_t Sequence_Find(const char* name);
bool AnimCurve_Exists(int32_t id);
const char* AnimCurve_Name(int32_t id);
int32_t AnimCurve_Find(const char* name);
