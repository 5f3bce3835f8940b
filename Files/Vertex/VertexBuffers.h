#pragma once
// Vertex buffers of scripts: filled vertex by vertex between vertex_begin and vertex_end with the
// elements of a vertex format, then drawn with vertex_submit through the dynamic batch or, once
// frozen, from a GPU vertex buffer. A frozen buffer keeps a private copy of its bytes, so a GPU
// buffer lost with the device is rebuilt from it. Main thread only.
#include <cstdint>

#include "Files/Code/Function.h"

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

// Compiled-code entry points: begin and end as the checking built-ins; the writers as the fast
// ones (an index naming no building record does nothing).
void QXKSC_vertex_begin(int32_t buffer, int32_t format);
void QXKSC_vertex_end(int32_t buffer);
void QXKSC_vertex_position(int32_t buffer, float x, float y);
void QXKSC_vertex_position_3d(int32_t buffer, float x, float y, float z);
void QXKSC_vertex_colour(int32_t buffer, int32_t colour, float alpha);
void QXKSC_vertex_argb(int32_t buffer, uint32_t argb);
void QXKSC_vertex_texcoord(int32_t buffer, float u, float v);
void QXKSC_vertex_normal(int32_t buffer, float x, float y, float z);
void QXKSC_vertex_float1(int32_t buffer, float f1);
void QXKSC_vertex_float2(int32_t buffer, float f1, float f2);
void QXKSC_vertex_float3(int32_t buffer, float f1, float f2, float f3);
void QXKSC_vertex_float4(int32_t buffer, float f1, float f2, float f3, float f4);
void QXKSC_vertex_ubyte4(int32_t buffer, int32_t a, int32_t b, int32_t c, int32_t d);

struct RValue;
class CInstance;
// The buffer built-ins that read vertex buffers (registered with the buffer family).
BUILTIN_ROUTINE(F_BUFFER_Create_From_Vertex_Buffer);
BUILTIN_ROUTINE(F_BUFFER_Create_From_Vertex_Buffer_Ext);
BUILTIN_ROUTINE(F_BUFFER_Copy_From_Vertex_Buffer);
