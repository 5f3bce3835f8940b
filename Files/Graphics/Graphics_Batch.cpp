#include "Files/Graphics/Graphics_Batch.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Shader.h"
#include "Files/Vertex/VertexFormat.h"
#include "Platform/MemoryManager.h"

int32_t g_DefaultTextureStage = 0;
int32_t g_MaxVertCount = 0;
int32_t g_numVertexBatches = 0;
int64_t g_TrianglesDrawn = 0;
BatchObserverHooks g_BatchObserver;

BatchObserverHooks Batch_DefaultObserverHooks()
{
    return BatchObserverHooks{};
}

namespace
{
constexpr int32_t kMaxDynamicVertexCount = 16384;
constexpr int32_t kMaxDynamicVertexSpace = 0x90000;
// Room always kept free at the end of the store for a strip's joining vertices.
constexpr int32_t kJoinReserve = 3;

uint8_t* SrcVerts = nullptr;
int64_t g_sizeSrcVerts = 0; // bytes
int32_t g_maxSrcVerts = 0;  // capacity in vertices of the current size
int32_t g_LastPrimType = -1;
Texture* g_pLastTexture = nullptr;
int32_t g_LastVertexFormat = 0;
int32_t g_LastVertexSize = 0;
int32_t g_CurrentVertexCount = 0;
int32_t g_LastBatchStart = 0; // start of the last joined strip, 0 when no join is pending

void CopyVertex(int32_t to, int32_t from)
{
    std::memcpy(SrcVerts + int64_t(to) * g_LastVertexSize, SrcVerts + int64_t(from) * g_LastVertexSize,
                size_t(g_LastVertexSize));
}

// Fills the gap left before the strip appended last, once its vertices are written: degenerate
// triangles from the previous strip's last vertex to the new strip's first, keeping its winding.
void JoinToPreviousStrip()
{
    const int32_t s = g_LastBatchStart;
    if (s <= 0) return;
    g_LastBatchStart = 0;
    CopyVertex(s, s - 1);
    if ((s & 1) == 0)
        CopyVertex(s + 1, s + 2);
    else
    {
        CopyVertex(s + 1, s + 3);
        CopyVertex(s + 2, s + 3);
    }
}

void CloseBatch()
{
    g_LastPrimType = -1;
    g_CurrentVertexCount = 0;
    g_LastBatchStart = 0;
}
} // namespace

int32_t VertexFormatSize(int32_t format)
{
    if (format & kUserVertexFormatBit)
    {
        const VertexFormat* user = GetVertexFormat(format);
        return user ? user->stride : 0;
    }
    if (format == kVertexFormatColour || format == kVertexFormatTextured) return format;
    return kVertexFormatNormal;
}

namespace Graphics
{
void* AllocVerts(ePrimType type, Texture* texture, int32_t format, int32_t n)
{
    const int32_t size = VertexFormatSize(format);
    if (size <= 0)
    {
        // Callers write n whole vertices: a size guessed for an unknown format would overrun.
        if ((format & kUserVertexFormatBit) && !GetVertexFormat(format))
            dbg_csol->Output("Invalid vertex format: 0x%x\n", unsigned(format));
        return nullptr;
    }
    if (n < 0) return nullptr;
    int64_t c = g_CurrentVertexCount;
    const bool noRoom = c + n > int64_t(g_maxSrcVerts) - kJoinReserve;
    if (type != g_LastPrimType || texture != g_pLastTexture || format != g_LastVertexFormat ||
        type == ePrim_LineStrip || type == ePrim_TriangleFan || noRoom || g_States.IsDirty() ||
        g_ShaderDirtyM)
    {
        Flush();
        g_LastPrimType = type;
        g_pLastTexture = texture;
        g_LastVertexFormat = format;
        g_LastVertexSize = size;
        g_maxSrcVerts = int32_t(g_sizeSrcVerts / size);
        // After a flush for lack of room the store grows to hold the previous batch as well, so
        // batches of that size need no such flush again.
        if (!(noRoom && c + n <= kMaxDynamicVertexCount)) c = 0;
    }
    if (type == ePrim_TriangleStrip)
    {
        JoinToPreviousStrip();
        const int32_t d = g_CurrentVertexCount;
        if (d > 0)
        {
            g_LastBatchStart = d;
            const int32_t gap = (d & 1) ? 3 : 2;
            g_CurrentVertexCount += gap;
            c += gap;
        }
    }
    // c is never below the count; the room a later strip join takes is kept too, so a flush
    // for lack of room always grows the store (the room test above keeps that reserve free).
    const int64_t needed = (c + n + kJoinReserve) * size;
    if (needed > g_sizeSrcVerts)
    {
        const int64_t bytes = int64_t(std::bit_ceil(uint64_t(needed)));
        SrcVerts =
            static_cast<uint8_t*>(MemoryManager::ReAlloc(SrcVerts, uint64_t(bytes), __FILE__, __LINE__));
        g_sizeSrcVerts = bytes;
        g_maxSrcVerts = int32_t(g_sizeSrcVerts / size);
    }
    uint8_t* vertices = SrcVerts + int64_t(g_CurrentVertexCount) * size;
    g_CurrentVertexCount += n;
    return vertices;
}

void FreeVerts(int32_t n)
{
    g_CurrentVertexCount = std::max(0, g_CurrentVertexCount - std::max(0, n));
}

void Flush()
{
    if (g_LastPrimType >= 0)
    {
        g_MaxVertCount = std::max(g_MaxVertCount, g_CurrentVertexCount);
        if (g_LastPrimType == ePrim_TriangleStrip) JoinToPreviousStrip();
        SetTexture(g_DefaultTextureStage, g_pLastTexture);
        if (g_CurrentVertexCount > 0 && g_BatchObserver.drawn)
            g_BatchObserver.drawn(ePrimType(g_LastPrimType), g_CurrentVertexCount, SrcVerts,
                                  g_LastVertexFormat);
        if (g_CurrentVertexCount > 0)
            _DrawArray(ePrimType(g_LastPrimType), g_CurrentVertexCount, SrcVerts, g_LastVertexFormat);
        CloseBatch();
        ++g_numVertexBatches;
    }
    // The vertices just drawn used the states applied before; changes apply to the next batch.
    g_States.Flush();
    Shader_Commit();
}

void ForgetBatchTexture(const Texture* texture)
{
    if (!texture || g_pLastTexture != texture) return;
    if (g_LastPrimType >= 0 && g_CurrentVertexCount > 0) Flush();
    CloseBatch();
    g_pLastTexture = nullptr;
}

void ResetVBuffers()
{
    CloseBatch();
    g_TrianglesDrawn = 0;
}

int32_t GetMaxDynamicVertexCount()
{
    return kMaxDynamicVertexCount;
}

int32_t GetMaxDynamicVertexSpace()
{
    return kMaxDynamicVertexSpace;
}

void DrawArrayEx(ePrimType type, int32_t n, const void* vertices, int32_t format)
{
    if (n <= 0 || !vertices || VertexFormatSize(format) <= 0) return;
    _DrawArray(type, n, vertices, format);
}

bool IsSupportedNativePrimtype(ePrimType)
{
    return true;
}

int32_t CurrentVertexCount()
{
    return g_CurrentVertexCount;
}

const void* CurrentVertices()
{
    return SrcVerts;
}
} // namespace Graphics
