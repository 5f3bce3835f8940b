#pragma once
// The buffer built-ins (buffer_*), the compiled-code entry points into buffers and the pending
// state of asynchronous save and load groups.
#include <cstdint>

#include "Files/Code/RValue.h"

// Registers the buffer built-ins in their fixed order, then the three that copy from vertex
// buffers (40 rows), and makes "Buffer_Alloc". Called once during start-up.
void InitBufferFunctions();

// Compiled-code form of buffer_write: the Write result. An index naming no buffer raises
// "Illegal Buffer Index %d" (and gives -1 while errors are suppressed).
int QXKSC_BUFFER_Write(int buffer, int type, const RValue& value);
// Copies `count` bytes (borrowed) into a buffer by index with WriteArray; its result. An index
// naming no buffer raises "Illegal Buffer Index %d".
int Buffer_Write_Array(int buffer, unsigned char* bytes, int count);

// One pending file of an asynchronous group.
struct SAsyncBuffer
{
    SAsyncBuffer* next;
    int32_t bufferIndex; // destination buffer (loads)
    char* fileName;      // engine-heap copy of the name passed
    uint8_t* data;       // saves: engine-heap copy of the bytes taken at the call; loads: null
    int32_t size;        // saves: bytes in data; loads: bytes to read, negative for the whole file
    int32_t offset;      // saves: where the bytes came from; loads: destination offset
};

// Pending lists of the open group, newest first, and the group's name (engine heap; null when no
// group is open). Main thread only.
extern SAsyncBuffer* g_pAsyncSaveBuffers;
extern SAsyncBuffer* g_pAsyncLoadBuffers;
extern char* g_pAsyncGroup;
// Group options, only stored: engine-heap texts (null when unset) and integers (-1 when unset).
extern char* g_SaveSubTitle;
extern char* g_SaveSlotTitle;
extern bool g_ShowSaveDialogs;
extern int32_t g_PadSaveIndex;
extern int32_t g_SaveSlotSize;
extern int32_t g_AccountId;
extern int32_t g_PSNOutofspaceMessage;
