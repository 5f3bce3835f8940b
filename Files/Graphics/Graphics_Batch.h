#pragma once
// The one dynamic vertex batch that all drawing goes through. A caller asks for room for n
// vertices of a primitive type, texture and vertex format, writes them into the memory it gets
// back, and moves on; consecutive requests that agree accumulate in one client-side array drawn
// by one call when something forces a flush. Triangle strips are joined by degenerate triangles.
// The flush is also when pending render states and a pending shader switch reach GL.
//
// Sprite, text and primitive code call these, never GL. Without a GL context batches are counted
// and dropped. Main thread only; a returned pointer is valid until the next call into the batch.
#include <cstdint>

struct Texture;
class VertexBuffer;

// Primitive types.
enum ePrimType : int32_t
{
    ePrim_PointList = 1,
    ePrim_LineList = 2,
    ePrim_LineStrip = 3,
    ePrim_TriangleList = 4,
    ePrim_TriangleStrip = 5,
    ePrim_TriangleFan = 6,
};

// Built-in vertex formats: the value is the vertex size in bytes. Layouts (byte offset: element):
// 16: 0 position (3 floats), 12 colour (4 bytes R, G, B, A); 24: as 16 plus 16 texture
// coordinate (2 floats); 36: 0 position, 12 normal (3 floats), 24 colour, 28 texture coordinate.
// A value with bit 0x1000000 is a user vertex format id.
constexpr int32_t kVertexFormatColour = 16;
constexpr int32_t kVertexFormatTextured = 24;
constexpr int32_t kVertexFormatNormal = 36;
constexpr int32_t kUserVertexFormatBit = 0x1000000;

// One vertex of each built-in format.
struct SVertexColour
{
    float x, y, z;
    uint32_t colour; // 0xAABBGGRR
};
struct SVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct SVertexNormal_Float
{
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};

// Told of every batch Flush draws, before it reaches GL (tests read what shapes queued).
struct BatchObserverHooks
{
    void (*drawn)(ePrimType type, int32_t count, const void* vertices, int32_t format) = nullptr;
};
extern BatchObserverHooks g_BatchObserver;
// Nobody is told.
BatchObserverHooks Batch_DefaultObserverHooks();

// Module state (see the Graphics functions below).
extern int32_t g_DefaultTextureStage; // the stage the batch binds its texture on
extern int32_t g_MaxVertCount;        // largest vertex count ever flushed
extern int32_t g_numVertexBatches;    // batches flushed (the overlay zeroes it each frame)
// Vertices of point, triangle, strip and fan draws this frame; 64-bit, so no frame's count can
// overflow it.
extern int64_t g_TrianglesDrawn;

namespace Graphics
{
// Room for n vertices of `format`'s size (flushing first when type, texture or format differ,
// for a line strip or fan, when room runs out, or when states or a shader are pending). A user
// format id naming no format prints "Invalid vertex format: 0x%x\n" and answers null with the
// batch untouched: callers skip the draw.
void* AllocVerts(ePrimType type, Texture* texture, int32_t format, int32_t n);
// Gives back the last n vertices (a caller that reserved a maximum and wrote fewer).
void FreeVerts(int32_t n);
// Draws the pending vertices, empties the batch, then applies pending states and commits a
// pending shader switch. Safe at any time.
void Flush();
// Forgets the batch without drawing and clears g_TrianglesDrawn (frame end).
void ResetVBuffers();
// A texture is about to go: vertices queued with it are drawn first, and the batch forgets it.
void ForgetBatchTexture(const Texture* texture);
// Limits by which large submissions are split: 16384 vertices, 589,824 bytes.
int32_t GetMaxDynamicVertexCount();
int32_t GetMaxDynamicVertexSpace();
// Draws n vertices from caller memory at once with the current states; nothing for n <= 0 or an
// unknown user format.
void DrawArrayEx(ePrimType type, int32_t n, const void* vertices, int32_t format);
// Draws n vertices of a vertex buffer object (at most the vertices it holds), after flushing the
// batch and binding `texture` on the default stage; nothing for n <= 0, a null buffer or one
// without a GL buffer.
void DrawArrayFromVB(ePrimType type, int32_t n, int32_t ignored, int32_t format, Texture* texture,
                     VertexBuffer* vb);
bool IsSupportedNativePrimtype(ePrimType type);
// The batch as tests and the overlay read it: the queued vertex count and the queued vertices
// (valid until the next call into the batch).
int32_t CurrentVertexCount();
const void* CurrentVertices();
} // namespace Graphics

// The drawing routine of the GL layer (one call per batch): draws `count` vertices of `format`
// from client memory, or from an offset into the bound buffer object, with the current states.
// Counts g_TrianglesDrawn; draws nothing without a context or without a program for the format.
void _DrawArray(ePrimType type, int32_t count, const void* vertices, int32_t format);

// The vertex size of a format: the built-in value itself (36 for an unknown built-in value), a
// user format's stride, or 0 for a user format id naming no format.
int32_t VertexFormatSize(int32_t format);

// A GPU vertex buffer object of a script vertex buffer.
class VertexBuffer
{
public:
    int32_t m_format = 0;
    int32_t m_vertexSize = 0;
    int32_t m_count = 0;    // vertices asked for by Init
    int32_t m_uploaded = 0; // vertices held after the last upload
    int32_t m_flags = 0;    // 2: updated often
    uint32_t m_buffer = 0;  // GL buffer name, 0 when none

    VertexBuffer() = default;
    virtual ~VertexBuffer();
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    // Records format, size, count and flags and makes a new GL buffer. False for a user format
    // naming no format ("Invalid vertex format: 0x%x\n"), without vertex buffer objects or
    // without a GL context.
    bool Init(int32_t format, int32_t count, int32_t flags);
    // Uploads `bytes` bytes (GL_STREAM_DRAW with flag 2, else GL_STATIC_DRAW).
    void UpdateFromBuffer(const void* data, int32_t bytes);
    bool IsValid() const;
    void Lock() {}
    void Unlock() {}
};
