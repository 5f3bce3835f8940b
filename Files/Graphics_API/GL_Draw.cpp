// The drawing routine, vertex buffer objects and the native description of user vertex formats.
#include "Files/Graphics_API/GL_Draw.h"

#include <algorithm>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/Shader.h"
#include "Files/Graphics_API/GL_Layer.h"
#include "Files/Vertex/VertexFormat.h"
#include "Platform/MemoryManager.h"

namespace
{
// Translates the runtime's primitive type; an unknown type is drawn as a triangle list.
GLenum PrimitiveMode(ePrimType type)
{
    switch (type)
    {
    case ePrim_PointList:
        return GL_POINTS;
    case ePrim_LineList:
        return GL_LINES;
    case ePrim_LineStrip:
        return GL_LINE_STRIP;
    case ePrim_TriangleList:
        return GL_TRIANGLES;
    case ePrim_TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case ePrim_TriangleFan:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}
} // namespace

// Draws one batch from client memory or from the bound buffer object. `vertices` is an address
// when no buffer is bound and a byte offset when one is, so the caller has to settle the binding
// first.
void _DrawArray(ePrimType type, int32_t count, const void* vertices, int32_t format)
{
    // The counter grows by vertices: a list of two triangles adds 6. Points count as well, lines
    // do not. It comes before the context check so that the null backend counts too.
    if (type == ePrim_PointList || type == ePrim_TriangleList || type == ePrim_TriangleStrip ||
        type == ePrim_TriangleFan)
        g_TrianglesDrawn += count;
    if (!GL_HasContext()) return;
    GLSLShader* shader = StartShaderBlock(format);
    if (!shader) return;
    // Client memory, or an offset into the bound buffer object (no pointer arithmetic on null).
    const uintptr_t base = reinterpret_cast<uintptr_t>(vertices);
    for (int32_t i = 0; i < g_numActiveAttribs; ++i)
    {
        const AttributeBinding& binding = g_activeAttribs[i];
        // GL ties each pointer to the buffer bound at this call, so the binding must not change
        // between here and the caller's bind.
        glVertexAttribPointer(GLuint(binding.location), binding.components, GLenum(binding.type),
                              binding.normalised ? GL_TRUE : GL_FALSE, g_activeStride,
                              reinterpret_cast<const void*>(base + uintptr_t(binding.offset)));
    }
    // Follows StartShaderBlock because the number of stages to refresh comes from the chosen
    // shader, and precedes the draw that samples them.
    _RebindDirtyTextureStages(int32_t(shader->samplers.size()));
    GL::Note("glDrawArrays");
    glDrawArrays(PrimitiveMode(type), 0, count);
    EndShaderBlock();
}

// Flush comes first so that batches already queued are drawn before this one and with their own
// texture. The unnamed parameter is ignored.
void Graphics::DrawArrayFromVB(ePrimType type, int32_t n, int32_t, int32_t format, Texture* texture,
                               VertexBuffer* vb)
{
    if (n <= 0 || !vb || vb->m_buffer == 0) return;
    Flush();
    SetTexture(g_DefaultTextureStage, texture);
    GL::BindArrayBuffer(vb->m_buffer);
    // Never past the vertices the buffer holds.
    const int32_t count = std::min(n, vb->m_uploaded);
    if (count > 0) _DrawArray(type, count, nullptr, format);
    // Unbinding is required: with a buffer still bound, the next draw from client memory would
    // have its address taken as an offset.
    GL::BindArrayBuffer(0);
}

VertexBuffer::~VertexBuffer()
{
    if (m_buffer != 0 && GL_HasContext())
    {
        // Unbinds through the layer so its record of the bound buffer is not left naming a deleted
        // one. GL may reuse the name, and binding the new buffer would then be skipped as already
        // done.
        GL::BindArrayBuffer(0);
        GL::Note("glDeleteBuffers");
        glDeleteBuffers(1, &m_buffer);
    }
}

// Records the layout and creates an empty buffer object; storage comes with UpdateFromBuffer.
// False means there is no buffer to draw from: a bad format, no buffer support, no context, or GL
// gave no name.
bool VertexBuffer::Init(int32_t format, int32_t count, int32_t flags)
{
    m_format = format;
    m_vertexSize = VertexFormatSize(format);
    m_count = count;
    m_flags = flags;
    m_uploaded = 0;
    if (m_vertexSize <= 0)
    {
        dbg_csol->Output("Invalid vertex format: 0x%x\n", unsigned(format));
        return false;
    }
    if (!g_SupportVBOs || !GL_HasContext()) return false;
    if (m_buffer != 0)
    {
        GL::BindArrayBuffer(0);
        GL::Note("glDeleteBuffers");
        glDeleteBuffers(1, &m_buffer);
        m_buffer = 0;
    }
    GL::Note("glGenBuffers");
    glGenBuffers(1, &m_buffer);
    return m_buffer != 0;
}

// Replaces the buffer's whole contents, not a part of them. Bit 1 of the flags tells GL to expect
// frequent changes.
void VertexBuffer::UpdateFromBuffer(const void* data, int32_t bytes)
{
    if (!g_SupportVBOs || m_buffer == 0 || !GL_HasContext() || bytes < 0) return;
    GL::BindArrayBuffer(m_buffer);
    GL::Note("glBufferData");
    glBufferData(GL_ARRAY_BUFFER, bytes, data, (m_flags & 2) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    GL::BindArrayBuffer(0);
    // Only whole vertices count: 100 bytes at 24 per vertex give 4, and the last 4 bytes are never
    // drawn.
    m_uploaded = m_vertexSize > 0 ? bytes / m_vertexSize : 0;
}

bool VertexBuffer::IsValid() const
{
    return g_SupportVBOs && m_buffer != 0;
}

// Works out once what BindUserLayout needs per batch: GL type, component count and usage index of
// each element. An earlier description is freed first, so a changed format can be passed again.
// The format owns the array until FreeVertexFormat.
void CreateNativeVertexFormat(VertexFormat* format)
{
    if (!format) return;
    FreeVertexFormat(format);
    if (format->count <= 0) return;
    auto* native = static_cast<NativeVertexElement*>(MemoryManager::Alloc(
        uint64_t(format->count) * sizeof(NativeVertexElement), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < format->count; ++i)
    {
        const int32_t type = format->elements[i].type;
        NativeVertexElement& element = native[i];
        const bool known = type >= eVT_Float1 && type <= eVT_UByte4;
        element.glType = known && type >= eVT_Colour ? GL_UNSIGNED_BYTE : GL_FLOAT;
        // The float types' values serve as their component counts, which relies on eVT_Float1 to
        // eVT_Float4 being 1 to 4. Every other type has four components.
        element.components = known && type <= eVT_Float4 ? type : 4;
        // Only colours are scaled from 0-255 to 0-1; other byte elements reach the shader as whole
        // values such as 200.0.
        element.normalised = type == eVT_Colour ? 1 : 0;
        element.usageIndex = 0;
        // Counts earlier elements of the same usage: position, texture, texture, colour get 0, 0,
        // 1, 0.
        for (int32_t j = 0; j < i; ++j)
            if (format->elements[j].usage == format->elements[i].usage) ++element.usageIndex;
    }
    format->rendererData = native;
}

// The pointer is cleared so a second call does nothing and BindUserLayout sees that no description
// exists.
void FreeVertexFormat(VertexFormat* format)
{
    if (!format || !format->rendererData) return;
    MemoryManager::Free(format->rendererData);
    format->rendererData = nullptr;
}
