#pragma once
// The buffer table: script code names buffers by index (slot number). Slots are reserved under
// the "Buffer_Alloc" mutex; lookups and buffer operations run on the main thread without it.
#include <cstdint>

#include "Files/Buffer/Buffer.h"

class Mutex;

// Slots (a null entry is free) and their number. The table grows by doubling (32 at first) and
// never shrinks; the lowest free slot is taken first.
extern IBuffer** g_Buffers;
extern int32_t g_BufferCount;
// "Buffer_Alloc": guards slot reservation and table growth. Null until made; lives for the
// process.
extern Mutex* pAllocMutex;
// Makes "Buffer_Alloc" on the first call (thread-safe) and returns it.
Mutex* BufferAllocMutex();

// Reserves the lowest free slot (growing the table when none is free) and returns its index, or
// -1 when the table cannot grow. The slot holds a marker, not a buffer, until it is filled.
int AllocBuffer();
// Stores `buffer` in a new slot, taking ownership; -1 (and the buffer deleted) on failure.
int AddBufferToTable(IBuffer* buffer);
// A new buffer of `size` zero bytes in a new slot: Buffer_Fast for kind 3, else Buffer_Standard.
// A kind outside 0-4 raises "Unknown buffer type, ..." before any slot is touched. Returns the
// index, or -1 (also when the heap refuses the storage).
int CreateBuffer(int size, eBuffer_Format kind, int alignment);
// A buffer over `length` bytes at `memory` in a new slot, with the used size set to `length`.
// Kind 3 copies the bytes into a new fast buffer (position at its end) and frees `memory` when
// `owns`; other kinds keep the memory, freeing it with the buffer when `owns`. Returns the index,
// or -1 (with `memory` freed when owned).
int AllocateIBuffer(void* memory, int length, bool owns, eBuffer_Format kind, int alignment);
// The buffer of a slot; null outside the table and for a free or reserved slot. The buffer stays
// owned by the table.
IBuffer* GetIBuffer(int index);
// Destroys the slot's buffer (if any) and frees the slot.
void FreeIBuffer(int index);
// Occupied slots.
int CountBuffers();
// At game end: destroys every buffer and frees every slot.
void FreeAllBuffers();
