#pragma once
// Vertex buffers of scripts: filled vertex by vertex between vertex_begin and vertex_end with the
// elements of a vertex format, then drawn with vertex_submit through the dynamic batch or, once
// frozen, from a GPU vertex buffer. A frozen buffer keeps a private copy of its bytes, so a GPU
// buffer lost with the device is rebuilt from it. Main thread only.
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/QXKSC_Entries.h"

class VertexBuffer;

struct Buffer_Vertex
{
    uint8_t* data = nullptr;   // engine heap: the vertices (private once frozen)
    uint32_t capacity = 0;     // bytes of data
    uint32_t writeOffset = 0;  // bytes filled
    uint32_t elementIndex = 0; // elements written of the current vertex (fast writers)
    uint32_t elementsPerVertex = 0;
    uint32_t writtenMask = 0; // element bits of the current vertex (checking writers)
    int32_t vertexCount = 0;  // complete vertices
    bool frozen = false;
    int32_t buildingFormat = -1; // the format given to vertex_begin; -1 when not building
    int32_t finishedFormat = -1; // the format of the contents; -1 when none
    VertexBuffer* gpuBuffer = nullptr;
};

// The record of an index, or null (outside the table or a free slot).
Buffer_Vertex* GetBufferVertex(int32_t index);
// A new empty record with `capacity` zero bytes in the first free slot; its index.
int32_t AllocBufferVertex(int32_t capacity);
// Frees a record; false when the index names none.
bool FreeBufferVertex(int32_t index);
// Frees every record (tests and shut-down).
void FreeAllBufferVertex();
// Destroys every GPU buffer; frozen records stay frozen and rebuild theirs when next drawn.
void InvalidateFrozenVBs();
// Moves a record's vertices into a new GPU buffer; without vertex buffer objects (or a GL
// context) the record stays unfrozen.
void _FreezeBuffer(Buffer_Vertex* record);
// true: the checking routines of the 15 writer, submit and freeze built-ins; false: the fast ones.
void Setup_VertexBufferFunctions(bool checking);
// Registers the 23 vertex_* built-ins with their checking routines.
void InitBufferVertexFunctions();

// Direct entries of compiled code: Files/Code/QXKSC_Entries.h.

struct RValue;
class CInstance;
// The buffer built-ins that read vertex buffers (registered with the buffer family).
BUILTIN_ROUTINE(F_BUFFER_Create_From_Vertex_Buffer);
BUILTIN_ROUTINE(F_BUFFER_Create_From_Vertex_Buffer_Ext);
BUILTIN_ROUTINE(F_BUFFER_Copy_From_Vertex_Buffer);
