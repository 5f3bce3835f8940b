#pragma once
// The binary form of script values, used by whole-game-state saves, variable lists and the
// global variables. One value is its whole kind word (s32, container marks included) followed
// by a payload chosen by that word:
//   real, bool     f64
//   string         the text and its NUL (a value without text as the one-character text "\x04")
//   array          s32 element count, then each element in this form
//   ptr, int64     u64
//   int32          s32
//   anything else  nothing (objects, methods and accessors do not survive; a marked number
//                  reads back as 0 with the same kind word)
// Every item goes through the buffer's typed Write and Read, so the buffer's alignment and
// growth rules apply item by item.
#include <cstdint>

#include "Files/Code/RValue.h"

class IBuffer;

// Arrays nested deeper than this are written, and read, as empty arrays.
constexpr int kMaxSerialisedArrayNesting = 256;

// Appends `value` at the buffer's position. An array met again inside itself, or nested deeper
// than kMaxSerialisedArrayNesting, is written as an empty array. Writing stops at the first
// item the buffer refuses (a full fixed buffer, a grow buffer at its limit), leaving a clean
// prefix; the result is false then.
bool RValue_Serialise(const RValue* value, IBuffer* buffer);

// Reads one value at the buffer's position into `value`, which is treated as empty: its old
// content is not released (the caller releases it first) and its flags are kept, except that a
// string value's flags become 0. Damaged input never allocates more than the buffer justifies:
// an array count below 0 or above (bytes left) / 4, or above what the enclosing arrays leave of
// that budget, reads as an empty array, as does an array nested deeper than
// kMaxSerialisedArrayNesting. A pointer reads as a null pointer. A read past the end gives the
// buffer's out-of-range value (-3), so a truncated buffer yields the kind word -3 (as unsigned).
void RValue_DeSerialise(RValue* value, IBuffer* buffer);

// The saved forms' integers: one s32 item through the buffer's typed Write and Read. The write
// is false when the buffer refused it; a read outside the buffer gives -3.
bool Serialise_Int32(IBuffer* buffer, int32_t number);
int32_t DeSerialise_Int32(IBuffer* buffer);
// Bytes a reader may still take from the buffer: to its end, or the whole of a wrap buffer,
// whose reads run around the end. Counts read from a saved form are checked against it.
int64_t DeSerialise_BytesLeft(const IBuffer* buffer);
