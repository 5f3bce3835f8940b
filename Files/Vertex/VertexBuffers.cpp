// Vertex buffers: the record table, the vertex_* built-ins in their checking and fast forms,
// freezing and submitting, and copies between vertex buffers and binary buffers.
#include "Files/Vertex/VertexBuffers.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/Hold.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Vertex/VertexFormat.h"
#include "Platform/MemoryManager.h"

// The family's rows, at the end of this file.
extern const BuiltinFunctionRow g_VertexBufferRows[];

namespace
{
// Slot = index; null = free. Grows by doubling from 32.
std::vector<Buffer_Vertex*> g_VertexBuffers;

// A vertex buffer a running built-in found (GetBufferVertex holds it) is neither deleted nor its
// data block moved by script code that built-in runs.
constexpr const char* kVertexBufferKind = "the vertex buffer";

// Grows the data block to at least `needed` bytes: capacity + capacity / 2 + stride (more when
// that is still short). New bytes are zero.
bool Grow(Buffer_Vertex& record, uint64_t needed, uint32_t stride)
{
    // Enough room returns before the hold is asked, so a held buffer can still be written as long
    // as its block need not move.
    if (needed <= record.capacity) return true;
    if (Hold_Refuses(&record, kVertexBufferKind)) return false;
    // Computed in 64 bits, so the sum cannot wrap. With capacity 32768 and stride 24 the block
    // grows to 32768 + 16384 + 24 = 49176 bytes; with capacity 256 and 1000 bytes needed, the 408
    // computed here are too few and 1000 is taken.
    uint64_t capacity = uint64_t(record.capacity) + record.capacity / 2 + stride;
    capacity = std::max(capacity, needed);
    // Sizes are passed on as int32_t elsewhere, so a block past that range is refused and stays as
    // it was.
    if (capacity > uint64_t(INT32_MAX)) return false;
    record.data =
        static_cast<uint8_t*>(MemoryManager::ReAlloc(record.data, capacity, __FILE__, __LINE__, true));
    // Set only after the reallocation, so that data and capacity describe the same block. Pointers
    // into the old block are invalid from here on.
    record.capacity = uint32_t(capacity);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writers. A writer stores one element's bytes: the checking form finds its element in the
// format and completes the vertex when every element is written; the fast form stores in
// declaration order.

struct ElementValue
{
    const char* name; // the built-in, for messages
    qxVertexType type;
    qxVertexUsage usage; // 0: any usage (the float and ubyte4 writers)
    // Room for the largest element, four floats of 4 bytes; `size` tells how many of the bytes are
    // in use.
    uint8_t bytes[16];
    uint32_t size;
};

// `count` must be 1 to 4: the copy goes into the 16 bytes of the value, which 4 floats fill
// exactly.
ElementValue Floats(const char* name, qxVertexType type, qxVertexUsage usage, const float* values, int count)
{
    ElementValue value{name, type, usage, {}, uint32_t(count) * 4};
    std::memcpy(value.bytes, values, value.size);
    return value;
}

// For elements packed into one 32-bit word, stored in the machine's byte order.
ElementValue Word(const char* name, qxVertexType type, qxVertexUsage usage, uint32_t word)
{
    ElementValue value{name, type, usage, {}, 4};
    std::memcpy(value.bytes, &word, 4);
    return value;
}

uint32_t ColourWord(uint32_t colour, double alpha)
{
    double a = alpha * 255.0;
    // A NaN alpha is the one value unequal to itself; it becomes 0, because std::clamp would let
    // it through and converting it to an integer is undefined.
    a = a != a ? 0.0 : std::clamp(a, 0.0, 255.0);
    return (colour & 0xFFFFFFu) | (uint32_t(int32_t(a)) << 24);
}

// Swaps the lowest and the third byte and keeps the other two, which turns ARGB into the order
// ColourWord produces: 0xFF112233 becomes 0xFF332211.
uint32_t ArgbWord(uint32_t v)
{
    return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
}

// The first value goes into the lowest byte: 1, 2, 3, 4 give 0x04030201. Each keeps its low 8 bits
// only, so 256 becomes 0 and -1 becomes 255.
uint32_t UByte4Word(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return uint32_t(a & 0xFF) | (uint32_t(b & 0xFF) << 8) | (uint32_t(c & 0xFF) << 16) |
           (uint32_t(d & 0xFF) << 24);
}

// The record a writer works on after the common checks, or null after raising.
Buffer_Vertex* CheckedRecord(RValue& result, int argc, int registered, const RValue* args)
{
    // Set before the checks, so the built-in returns 0 whether it writes or raises.
    ReplaceReal(result, 0);
    if (argc != registered)
    {
        QXError("VERTEX BUILDER: Illegal argument count");
        return nullptr;
    }
    Buffer_Vertex* record = GetBufferVertex(QXGetInt32(args, 0));
    if (!record || record->frozen)
    {
        QXError("VERTEX BUILDER: Illegal vertex buffer specified.");
        return nullptr;
    }
    // buildingFormat is -1 except between vertex_begin and vertex_end, and without it there is no
    // layout to place an element in.
    if (record->buildingFormat == -1)
    {
        QXError("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return nullptr;
    }
    return record;
}

// Puts the element at its offset in the current vertex, whatever the order of the calls.
// writtenMask collects the bits of the elements done; once it equals the format's fullMask, the
// vertex is complete and the write position moves on by one stride.
void CheckedStore(Buffer_Vertex& record, const ElementValue& value)
{
    const VertexFormat* format = GetVertexFormat(record.buildingFormat);
    if (!format)
    {
        QXError("VERTEX BUILDER: vertex format invalid\n\n");
        return;
    }
    // Room for the whole vertex is made at its first element, so the later elements of the same
    // vertex fit without asking again.
    if (record.writtenMask == 0 &&
        !Grow(record, uint64_t(record.writeOffset) + uint32_t(format->stride), uint32_t(format->stride)))
        return;
    const VertexElement* found = nullptr;
    bool anyOfKind = false;
    for (int32_t i = 0; i < format->count; ++i)
    {
        const VertexElement& element = format->elements[i];
        // A usage of 0 matches by type alone, so vertex_float2 can fill a position or a texture
        // coordinate, whichever two-float element comes first.
        if (element.type != value.type || (value.usage != 0 && element.usage != value.usage)) continue;
        anyOfKind = true;
        // Skipping elements already written lets a format with two texture coordinates take two
        // vertex_texcoord calls per vertex: the first fills the first, the second the next.
        // anyOfKind, set before this, tells "all taken" from "no such element".
        if (record.writtenMask & element.bit) continue;
        found = &element;
        break;
    }
    if (!found)
    {
        QXError(anyOfKind ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                          : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
        return;
    }
    record.writtenMask |= found->bit;
    // Looks for elements with lower bits that the format has and the vertex still lacks. If
    // position has bit 1 and colour bit 2, writing the colour first gives one warning, and the
    // data is stored all the same. The writers with usage 0 never warn.
    if (value.usage != 0)
        for (uint32_t bit = 1; bit < found->bit; bit <<= 1)
            if ((format->fullMask & bit) && !(record.writtenMask & bit))
                rel_csol->Output(
                    "warning - %s - vertex buffer is being filled out of order, should be filled in "
                    "same order as format declaration\n",
                    value.name);
    std::memcpy(record.data + record.writeOffset + found->offset, value.bytes, value.size);
    if (record.writtenMask == format->fullMask)
    {
        // vertexCount grows only here, so it counts complete vertices, and an empty mask means
        // that the next element starts a new one.
        record.writtenMask = 0;
        record.writeOffset += uint32_t(format->stride);
        ++record.vertexCount;
    }
}

// The fast forms make no checks, but a missing, frozen or idle record, or one whose format has
// gone, is ignored rather than written.
void FastStore(int32_t index, const ElementValue& value)
{
    Buffer_Vertex* record = GetBufferVertex(index);
    if (!record || record->frozen || record->buildingFormat == -1) return;
    const VertexFormat* format = GetVertexFormat(record->buildingFormat);
    if (!format) return;
    const uint32_t stride = uint32_t(format->stride);
    // Asks for a whole stride, or for the value if that is larger, so the copy below fits even
    // when the format is smaller than the element written.
    if (!Grow(*record, uint64_t(record->writeOffset) + std::max(stride, value.size), stride)) return;
    // No offset is looked up: the bytes go directly behind the previous element, so calls in
    // another order than the format's declaration put them in the wrong places.
    std::memcpy(record->data + record->writeOffset, value.bytes, value.size);
    record->writeOffset += value.size;
    // Counts calls instead of checking elements: with 3 elements per vertex the third call sets
    // the index back to 0 and adds a vertex.
    if (++record->elementIndex >= record->elementsPerVertex)
    {
        record->elementIndex = 0;
        ++record->vertexCount;
    }
}

// Makes both forms of one writer from a single expression, so they cannot drift apart.
// `registered` counts the buffer argument as well and must equal the argument count in
// g_VertexBufferRows. The checking form evaluates the arguments only after the record has passed;
// the fast form evaluates them before it looks the record up.
#define QX_WRITER(Name, registered, MakeValue)                                                               \
    BUILTIN_ROUTINE(F_Vertex_##Name)                                                                         \
    {                                                                                                        \
        Buffer_Vertex* record = CheckedRecord(result, argc, registered, args);                               \
        if (record) CheckedStore(*record, MakeValue);                                                        \
    }                                                                                                        \
    void F_Vertex_##Name##_Fast(RValue&, CInstance*, CInstance*, int, RValue* args)                          \
    {                                                                                                        \
        FastStore(QXGetInt32(args, 0), MakeValue);                                                           \
    }

// Argument n as a float.
#define ARG(n) QXGetFloat(args, n)

// The outer parentheses are needed: the commas inside the braces of the lambda would otherwise
// split it into several macro arguments.
QX_WRITER(Position, 3,
          (
              [&]
              {
                  const float v[2] = {ARG(1), ARG(2)};
                  return Floats("vertex_position", eVT_Float2, eVU_Position, v, 2);
              }()))
QX_WRITER(Position_3D, 4,
          (
              [&]
              {
                  const float v[3] = {ARG(1), ARG(2), ARG(3)};
                  return Floats("vertex_position_3d", eVT_Float3, eVU_Position, v, 3);
              }()))
QX_WRITER(Colour, 3,
          Word("vertex_colour", eVT_Colour, eVU_Colour, ColourWord(QXGetUint32(args, 1), QXGetReal(args, 2))))
QX_WRITER(Argb, 2, Word("vertex_argb", eVT_Colour, eVU_Colour, ArgbWord(QXGetUint32(args, 1))))
QX_WRITER(TexCoord, 3,
          (
              [&]
              {
                  const float v[2] = {ARG(1), ARG(2)};
                  return Floats("vertex_texcoord", eVT_Float2, eVU_TexCoord, v, 2);
              }()))
QX_WRITER(Normal, 4,
          (
              [&]
              {
                  const float v[3] = {ARG(1), ARG(2), ARG(3)};
                  return Floats("vertex_normal", eVT_Float3, eVU_Normal, v, 3);
              }()))
QX_WRITER(Float1, 2,
          (
              [&]
              {
                  const float v[1] = {ARG(1)};
                  return Floats("vertex_float1", eVT_Float1, qxVertexUsage(0), v, 1);
              }()))
QX_WRITER(Float2, 3,
          (
              [&]
              {
                  const float v[2] = {ARG(1), ARG(2)};
                  return Floats("vertex_float2", eVT_Float2, qxVertexUsage(0), v, 2);
              }()))
QX_WRITER(Float3, 4,
          (
              [&]
              {
                  const float v[3] = {ARG(1), ARG(2), ARG(3)};
                  return Floats("vertex_float3", eVT_Float3, qxVertexUsage(0), v, 3);
              }()))
QX_WRITER(Float4, 5,
          (
              [&]
              {
                  const float v[4] = {ARG(1), ARG(2), ARG(3), ARG(4)};
                  return Floats("vertex_float4", eVT_Float4, qxVertexUsage(0), v, 4);
              }()))
QX_WRITER(UByte4, 5,
          Word("vertex_ubyte4", eVT_UByte4, qxVertexUsage(0),
               UByte4Word(int32_t(QXGetUint32(args, 1)), int32_t(QXGetUint32(args, 2)),
                          int32_t(QXGetUint32(args, 3)), int32_t(QXGetUint32(args, 4)))))

#undef ARG
#undef QX_WRITER

// ---------------------------------------------------------------------------------------------
// Submitting.

// The texture a submit names: a live texture-table index, -1 for none, a page entry the table
// knows; anything else draws untextured.
Texture* SubmitTexture(int64_t value)
{
    if (value == -1) return nullptr;
    // The table is asked before the value is tried as a pointer, so a small number that is a live
    // index is not mistaken for an address.
    if (value >= INT32_MIN && value <= INT32_MAX && GR_Texture_Exists(int32_t(value)))
        return GR_Texture_Get(int32_t(value))->texture;
    const auto* entry = reinterpret_cast<const QXTPageEntry*>(uintptr_t(value));
    // Must come before the first dereference: the value is whatever number the script passed, and
    // only an entry the table knows may be read.
    if (!TPageEntry_IsValid(entry)) return nullptr;
    const TextureSlot* slot = GR_Texture_Get(entry->texturePage);
    return slot ? slot->texture : nullptr;
}

// Copies `count` vertices from `bytes` into the batch.
void Batch(ePrimType type, Texture* texture, int32_t format, const uint8_t* bytes, int32_t count,
           int32_t stride)
{
    // The batch may give no room, in which case these vertices are dropped without an error.
    // `stride` must be that of `format`, since the copy relies on it for its size.
    void* room = Graphics::AllocVerts(type, texture, format, count);
    if (room) std::memcpy(room, bytes, size_t(count) * size_t(stride));
}

// Three ways to draw: a frozen record from its GPU buffer, a small one as a single batch, a large
// list in pieces. Both submit built-ins end here, and only the checking one has tested the
// primitive type and the finished format.
void SubmitFast(Buffer_Vertex& record, int32_t type, int64_t textureArgument)
{
    Texture* texture = SubmitTexture(textureArgument);
    const ePrimType primitive = ePrimType(type);
    if (record.frozen && Graphics::IsSupportedNativePrimtype(primitive))
    {
        // InvalidateFrozenVBs drops the GPU buffer but leaves the record frozen; the next submit
        // rebuilds it here from the data block.
        if (!record.gpuBuffer || !record.gpuBuffer->IsValid()) _FreezeBuffer(&record);
        if (record.gpuBuffer && record.gpuBuffer->IsValid())
        {
            // Vertices batched earlier have to be drawn before this direct draw, or the drawing
            // order would change.
            Graphics::Flush();
            Graphics::DrawArrayFromVB(primitive, record.vertexCount, 0, record.finishedFormat, texture,
                                      record.gpuBuffer);
            return;
        }
        // No GPU buffer to be had: the private copy goes through the batch.
    }
    const VertexFormat* format = GetVertexFormat(record.finishedFormat);
    if (!format)
    {
        QXError("vertex_submit: vertex format invalid");
        return;
    }
    const int32_t stride = format->stride;
    if (stride <= 0 || record.vertexCount <= 0) return;
    const int32_t m = Graphics::GetMaxDynamicVertexCount();
    const int32_t space = Graphics::GetMaxDynamicVertexSpace();
    const int32_t count = record.vertexCount;
    // Both limits are exclusive, and the byte size is computed in 64 bits because count times
    // stride can pass the 32-bit range.
    if (count < m && int64_t(count) * stride < space)
    {
        Batch(primitive, texture, record.finishedFormat, record.data, count, stride);
        return;
    }
    // Too large for one batch: lists are cut into whole primitives; strips and fans draw nothing.
    int32_t multiple = 0;
    if (type == ePrim_PointList) multiple = 1;
    if (type == ePrim_LineList) multiple = 2;
    if (type == ePrim_TriangleList) multiple = 3;
    if (multiple == 0) return;
    int32_t chunk = std::min(m, space / stride);
    // Cut down to whole primitives so that none is split between two batches. With a limit of 1000
    // vertices, a triangle list uses 1000 - 1000 % 3 = 999, and 2400 vertices go out as 999, 999
    // and 402.
    chunk -= chunk % multiple;
    // With no whole primitive per batch the loop below would not advance, so nothing is drawn.
    if (chunk <= 0) return;
    for (int32_t first = 0; first < count; first += chunk)
    {
        const int32_t n = std::min(chunk, count - first);
        // The byte offset is widened before the multiplication, as it may exceed what int32_t
        // holds.
        Batch(primitive, texture, record.finishedFormat, record.data + int64_t(first) * stride, n, stride);
    }
}

BUILTIN_ROUTINE(F_Vertex_Submit)
{
    // Stays -1 on success too: submitting has no value to return.
    ReplaceReal(result, -1);
    if (argc != 3)
    {
        QXError("vertex_submit: Illegal argument count");
        return;
    }
    Buffer_Vertex* record = GetBufferVertex(QXGetInt32(args, 0));
    if (!record)
    {
        QXError("vertex_submit: Illegal vertex buffer specified.");
        return;
    }
    // finishedFormat is what the drawing uses to read the data; vertex_end or a creation from a
    // binary buffer sets it.
    if (record->finishedFormat == -1)
    {
        QXError("vertex_submit: Must finish with vertex_end() before submitting.");
        return;
    }
    const int32_t type = QXGetInt32(args, 1);
    // Frozen buffers take the types 1 to 5, the others 1 to 6. The fast form makes no such test.
    if (type < 1 || type > (record->frozen ? 5 : 6))
    {
        QXError("vertex_submit: Primitive type error.");
        return;
    }
    SubmitFast(*record, type, QXGetPtrOrInt(args, 2));
}

BUILTIN_ROUTINE(F_Vertex_Submit_Fast)
{
    ReplaceReal(result, -1);
    Buffer_Vertex* record = GetBufferVertex(QXGetInt32(args, 0));
    if (record) SubmitFast(*record, QXGetInt32(args, 1), QXGetPtrOrInt(args, 2));
}

BUILTIN_ROUTINE(F_Vertex_Freeze)
{
    ReplaceReal(result, -1);
    if (argc != 1)
    {
        QXError("vertex_freeze: Illegal argument count");
        return;
    }
    Buffer_Vertex* record = GetBufferVertex(QXGetInt32(args, 0));
    if (!record || record->frozen)
    {
        QXError("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    // Freezing uploads with finishedFormat, which vertex_end sets, so an open build would go out
    // under the format of the one before.
    if (record->buildingFormat != -1)
    {
        QXError("vertex_freeze: must end the vertex builder first");
        return;
    }
    _FreezeBuffer(record);
}

BUILTIN_ROUTINE(F_Vertex_Freeze_Fast)
{
    ReplaceReal(result, -1);
    Buffer_Vertex* record = GetBufferVertex(QXGetInt32(args, 0));
    // A buffer already frozen is left alone and raises nothing, unlike in the checking form.
    if (record && !record->frozen) _FreezeBuffer(record);
}

// ---------------------------------------------------------------------------------------------
// Buffers, building and queries.

BUILTIN_ROUTINE(F_Vertex_Create_Buffer)
{
    ReplaceReal(result, -1);
    if (argc != 0)
    {
        QXError("vertex_create_buffer: Illegal argument count");
        return;
    }
    ReplaceReal(result, AllocBufferVertex(32768));
}

BUILTIN_ROUTINE(F_Vertex_Create_Buffer_Ext)
{
    const uint32_t size = QXGetUint32(args, 0);
    // Clamped while still unsigned: 0 becomes 256, and 0xFFFFFFFF becomes the largest int32_t
    // instead of turning negative in the cast.
    ReplaceReal(result, AllocBufferVertex(int32_t(std::clamp<uint32_t>(size, 256, uint32_t(INT32_MAX)))));
}

BUILTIN_ROUTINE(F_Vertex_Delete_Buffer)
{
    ReplaceReal(result, -1);
    if (argc != 1)
    {
        QXError("vertex_delete_buffer: Illegal argument count");
        return;
    }
    // False means that the index names no buffer. A refusal because of a hold returns true, since
    // it has raised its own error and a second one would be misleading.
    if (!FreeBufferVertex(int32_t(QXGetUint32(args, 0))))
        QXError("vertex_delete_buffer: Invalid vertex buffer specified");
}

void Begin(int32_t index, int32_t formatId)
{
    Buffer_Vertex* record = GetBufferVertex(index);
    if (!record || record->frozen)
    {
        QXError("Illegal vertex buffer specified");
        return;
    }
    const VertexFormat* format = GetVertexFormat(formatId);
    if (!format)
    {
        QXError("Illegal vertex format specified");
        return;
    }
    // Starts over at the front of the same data block, so building again reuses the capacity grown
    // before. Both progress counters are reset: the mask for the checking writers, the element
    // index for the fast ones.
    record->writtenMask = 0;
    record->writeOffset = 0;
    record->vertexCount = 0;
    record->elementIndex = 0;
    record->buildingFormat = formatId;
    // Kept in the record so that the fast writers can tell the end of a vertex without going
    // through the format's elements.
    record->elementsPerVertex = uint32_t(format->count);
}

void End(int32_t index)
{
    Buffer_Vertex* record = GetBufferVertex(index);
    if (!record || record->frozen)
    {
        QXError("Illegal vertex buffer specified.");
        return;
    }
    // The mask is non-zero exactly while the checking writers are partway through a vertex; its
    // missing elements would hold leftover bytes.
    if (record->writtenMask != 0)
    {
        QXError("Must finish writing vertex before end.");
        return;
    }
    // The format moves from building to finished, which makes the buffer ready for submitting and
    // freezing and closes it to the writers.
    record->finishedFormat = record->buildingFormat;
    record->buildingFormat = -1;
}

BUILTIN_ROUTINE(F_Vertex_Begin)
{
    Begin(QXGetInt32(args, 0), QXGetInt32(args, 1));
}

BUILTIN_ROUTINE(F_Vertex_End)
{
    End(QXGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_Vertex_Get_Number)
{
    ReplaceReal(result, -1);
    if (argc != 1)
    {
        QXError("vertex_get_number: Illegal argument count");
        return;
    }
    const Buffer_Vertex* record = GetBufferVertex(QXGetInt32(args, 0));
    if (!record)
    {
        QXError("vertex_get_number: specified vertex buffer doesn't exists");
        return;
    }
    ReplaceReal(result, record->vertexCount);
}

BUILTIN_ROUTINE(F_Vertex_Get_Buffer_Size)
{
    ReplaceReal(result, -1);
    const Buffer_Vertex* record = GetBufferVertex(QXGetInt32(args, 0));
    if (!record)
    {
        QXError("Vertex Buffer index is out of range");
        return;
    }
    // The size of the allocated block, not the bytes written: an empty buffer from
    // vertex_create_buffer gives 32768.
    ReplaceReal(result, record->capacity);
}

// The new record of the two creations from a binary buffer: `bytes` bytes copied by `copy`.
template <typename Copy>
int32_t FromBuffer(const VertexFormat& format, int64_t capacity, int64_t bytes, Copy copy)
{
    const int32_t index = AllocBufferVertex(int32_t(capacity));
    Buffer_Vertex* record = GetBufferVertex(index);
    copy(record->data, int32_t(capacity));
    record->finishedFormat = format.id;
    record->buildingFormat = -1;
    // The write position doubles as the number of bytes a freeze uploads. The count is rounded
    // down: 100 bytes at stride 24 make 4 vertices, and the last 4 bytes belong to none.
    record->writeOffset = uint32_t(bytes);
    // A format of stride 0 holds no vertices.
    record->vertexCount = format.stride > 0 ? int32_t(bytes / format.stride) : 0;
    record->elementsPerVertex = uint32_t(format.count);
    return index;
}

// Fills `buffer` and `format` by reference and raises under the caller's name. They may be used
// only when this returns true, since a failure can leave one of them null.
bool FromBufferArguments(const char* name, int argc, int registered, RValue* args, IBuffer*& buffer,
                         const VertexFormat*& format)
{
    if (argc != registered)
    {
        QXError("%s: Illegal argument count", name);
        return false;
    }
    buffer = GetIBuffer(QXGetInt32(args, 0));
    if (!buffer)
    {
        QXError("%s: specified buffer doesn't exists", name);
        return false;
    }
    format = GetVertexFormat(QXGetInt32(args, 1));
    if (!format)
    {
        QXError("%s: specified vertex format doesn't exist", name);
        return false;
    }
    return true;
}

BUILTIN_ROUTINE(F_Vertex_Create_Buffer_From_Buffer)
{
    ReplaceReal(result, -1);
    IBuffer* buffer = nullptr;
    const VertexFormat* format = nullptr;
    if (!FromBufferArguments("vertex_create_buffer_from_buffer", argc, 2, args, buffer, format)) return;
    const int32_t used = buffer->GetUsedSize();
    // The block gets at least 256 bytes, but only the used bytes are copied and counted: a source
    // with 48 used bytes and stride 24 gives 2 vertices.
    ReplaceReal(result, FromBuffer(*format, std::max(256, used), used,
                                   [&](uint8_t* data, int32_t)
                                   { std::memcpy(data, buffer->GetData(), size_t(used)); }));
}

BUILTIN_ROUTINE(F_Vertex_Create_Buffer_From_Buffer_Ext)
{
    ReplaceReal(result, -1);
    IBuffer* buffer = nullptr;
    const VertexFormat* format = nullptr;
    if (!FromBufferArguments("vertex_create_buffer_from_buffer_ext", argc, 4, args, buffer, format)) return;
    const int32_t offset = QXGetInt32(args, 2);
    // A negative count is taken as 0, which makes a finished buffer without vertices or data
    // block.
    const int32_t count = std::max(0, QXGetInt32(args, 3));
    // Multiplied in 64 bits, so a huge count is caught by the next test, which leaves the result
    // at -1 without an error.
    const int64_t bytes = int64_t(format->stride) * count;
    if (bytes > INT32_MAX) return;
    ReplaceReal(result, FromBuffer(*format, bytes, bytes,
                                   [&](uint8_t* data, int32_t capacity)
                                   {
                                       // Here the capacity is also the number of bytes wanted, so
                                       // it is passed both as room and as length. A wrap buffer is
                                       // flagged as such for its source range.
                                       IBuffer::CopyMemoryToMemory(
                                           data, capacity, buffer->GetData(), buffer->GetSize(), offset,
                                           capacity, 0, false, buffer->GetKind() == eBuffer_Format_Wrap);
                                   }));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Engine entry points.

Buffer_Vertex* GetBufferVertex(int32_t index)
{
    // A negative index, one past the table and a free slot all give null, so callers need a single
    // test.
    if (index < 0 || size_t(index) >= g_VertexBuffers.size()) return nullptr;
    Buffer_Vertex* record = g_VertexBuffers[size_t(index)];
    if (record) Hold_Take(record);
    return record;
}

int32_t AllocBufferVertex(int32_t capacity)
{
    // The first free slot is reused, so an index is not unique over time: after buffer 3 is
    // deleted, the next one created gets 3 if no lower slot is free.
    auto slot = std::find(g_VertexBuffers.begin(), g_VertexBuffers.end(), nullptr);
    if (slot == g_VertexBuffers.end())
    {
        const size_t used = g_VertexBuffers.size();
        g_VertexBuffers.resize(used == 0 ? 32 : used * 2, nullptr);
        // Resizing may move the table and invalidate the iterator, so it is taken anew, at the
        // first of the added slots: 32 when the table grew from 32 to 64.
        slot = g_VertexBuffers.begin() + ptrdiff_t(used);
    }
    // The storage first: a size the heap refuses raises its error before anything is made.
    const uint32_t bytes = uint32_t(std::max(0, capacity));
    // A capacity of 0 makes a record with no block; the first write then lets Grow provide one.
    uint8_t* data =
        bytes > 0 ? static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true)) : nullptr;
    auto* record = new Buffer_Vertex();
    record->capacity = data ? bytes : 0;
    record->data = data;
    *slot = record;
    return int32_t(slot - g_VertexBuffers.begin());
}

bool FreeBufferVertex(int32_t index)
{
    Buffer_Vertex* record = GetBufferVertex(index);
    if (!record) return false;
    if (Hold_Refuses(record, kVertexBufferKind)) return true; // raised its own error
    // The record owns both its data block and its GPU buffer, so they go before it does. The slot
    // is emptied last, which frees the index for AllocBufferVertex.
    MemoryManager::Free(record->data);
    delete record->gpuBuffer;
    delete record;
    g_VertexBuffers[size_t(index)] = nullptr;
    return true;
}

void FreeAllBufferVertex()
{
    // Goes through FreeBufferVertex, which skips free slots and respects holds. After the clear
    // the table starts again at 32 slots.
    for (size_t index = 0; index < g_VertexBuffers.size(); ++index)
        FreeBufferVertex(int32_t(index));
    g_VertexBuffers.clear();
}

void InvalidateFrozenVBs()
{
    // Drops only the GPU side. The records stay frozen and keep their data, from which SubmitFast
    // makes a new buffer at the next draw.
    for (Buffer_Vertex* record : g_VertexBuffers)
        if (record && record->gpuBuffer)
        {
            delete record->gpuBuffer;
            record->gpuBuffer = nullptr;
        }
}

void _FreezeBuffer(Buffer_Vertex* record)
{
    if (!record) return;
    auto* gpu = new VertexBuffer();
    // The new buffer is prepared before the old one is touched: if this fails, the record keeps
    // its state, and one that was not frozen stays writable.
    if (!gpu->Init(record->finishedFormat, record->vertexCount, 0))
    {
        delete gpu;
        return;
    }
    // writeOffset is the number of bytes written so far, so the unused rest of the block is not
    // uploaded.
    gpu->UpdateFromBuffer(record->data, int32_t(record->writeOffset));
    delete record->gpuBuffer;
    record->gpuBuffer = gpu;
    record->frozen = true; // the data block stays as a private copy for rebuilding
}

void QXKSC_vertex_begin(int32_t buffer, int32_t format)
{
    Begin(buffer, format);
}

void QXKSC_vertex_end(int32_t buffer)
{
    End(buffer);
}

// The forms compiled code calls directly, with plain numbers in place of script values. They share
// FastStore with the fast built-ins, so the elements must come in the order the format declares
// them.
void QXKSC_vertex_position(int32_t buffer, float x, float y)
{
    const float v[2] = {x, y};
    FastStore(buffer, Floats("vertex_position", eVT_Float2, eVU_Position, v, 2));
}

void QXKSC_vertex_position_3d(int32_t buffer, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    FastStore(buffer, Floats("vertex_position_3d", eVT_Float3, eVU_Position, v, 3));
}

void QXKSC_vertex_colour(int32_t buffer, int32_t colour, float alpha)
{
    FastStore(buffer, Word("vertex_colour", eVT_Colour, eVU_Colour, ColourWord(uint32_t(colour), alpha)));
}

void QXKSC_vertex_argb(int32_t buffer, uint32_t argb)
{
    FastStore(buffer, Word("vertex_argb", eVT_Colour, eVU_Colour, ArgbWord(argb)));
}

void QXKSC_vertex_texcoord(int32_t buffer, float u, float v)
{
    const float values[2] = {u, v};
    FastStore(buffer, Floats("vertex_texcoord", eVT_Float2, eVU_TexCoord, values, 2));
}

void QXKSC_vertex_normal(int32_t buffer, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    FastStore(buffer, Floats("vertex_normal", eVT_Float3, eVU_Normal, v, 3));
}

void QXKSC_vertex_float1(int32_t buffer, float f1)
{
    // The parameter itself serves as an array of one float, so no local copy is needed.
    FastStore(buffer, Floats("vertex_float1", eVT_Float1, qxVertexUsage(0), &f1, 1));
}

void QXKSC_vertex_float2(int32_t buffer, float f1, float f2)
{
    const float v[2] = {f1, f2};
    FastStore(buffer, Floats("vertex_float2", eVT_Float2, qxVertexUsage(0), v, 2));
}

void QXKSC_vertex_float3(int32_t buffer, float f1, float f2, float f3)
{
    const float v[3] = {f1, f2, f3};
    FastStore(buffer, Floats("vertex_float3", eVT_Float3, qxVertexUsage(0), v, 3));
}

void QXKSC_vertex_float4(int32_t buffer, float f1, float f2, float f3, float f4)
{
    const float v[4] = {f1, f2, f3, f4};
    FastStore(buffer, Floats("vertex_float4", eVT_Float4, qxVertexUsage(0), v, 4));
}

void QXKSC_vertex_ubyte4(int32_t buffer, int32_t a, int32_t b, int32_t c, int32_t d)
{
    // Each value is cut to its low 8 bits, so 300 is stored as 44.
    FastStore(buffer, Word("vertex_ubyte4", eVT_UByte4, qxVertexUsage(0), UByte4Word(a, b, c, d)));
}

// ---------------------------------------------------------------------------------------------
// Buffer built-ins reading vertex buffers.

namespace
{
// The vertex buffer argument after the checks every reader shares, or null after raising.
Buffer_Vertex* ReadableVertexBuffer(const char* prefix, const char* missing, RValue* args)
{
    // The vertex buffer is argument 0 in each of the three readers. They pass their own prefix,
    // which also selects between the "copy" and the "create" wording below.
    Buffer_Vertex* record = GetBufferVertex(QXGetInt32(args, 0));
    if (!record)
    {
        QXError("%s%s", prefix, missing);
        return nullptr;
    }
    if (record->frozen)
    {
        // "buffer_copy" has 11 characters, and the comparison stops there, so the rest of the
        // prefix does not matter.
        QXError("%s%s", prefix,
                std::strncmp(prefix, "buffer_copy", 11) == 0
                    ? "Can't copy from frozen vertex buffer."
                    : "Can't create buffer from frozen vertex buffer.");
        return nullptr;
    }
    // Without a finished format there is no stride, and so no way to turn vertex numbers into byte
    // offsets.
    if (record->vertexCount == 0 || record->finishedFormat == -1)
    {
        QXError("%s%s", prefix,
                std::strncmp(prefix, "buffer_copy", 11) == 0
                    ? "Can't copy from empty vertex buffer."
                    : "Can't create buffer from empty vertex buffer.");
        return nullptr;
    }
    return record;
}

bool AlignmentArgument(const char* prefix, RValue* args, int index, int32_t& alignment)
{
    alignment = QXGetInt32(args, index);
    // Both ends are allowed: 1 and 1024 pass, 0 and 1025 raise.
    if (alignment >= 1 && alignment <= 1024) return true;
    QXError("%sIllegal alignment size", prefix);
    return false;
}

// Checks the first vertex and count against the record; n = the vertices that exist from there.
bool RangeArguments(const char* prefix, const Buffer_Vertex& record, int32_t first, int32_t count, int32_t& n)
{
    if (count < 1)
    {
        QXError("%sSpecified number of verts invalid.", prefix);
        return false;
    }
    if (first < 0 || first >= record.vertexCount)
    {
        QXError("%sSpecified start vertex out of range.", prefix);
        return false;
    }
    // A count reaching past the end is cut, not refused: of 10 vertices, first 7 and count 5 give
    // n = 3. Since `first` was checked above, n is at least 1.
    n = std::min(count, record.vertexCount - first);
    return true;
}

const VertexFormat* RecordFormat(const char* prefix, const Buffer_Vertex& record)
{
    // The record keeps only the format's id, so the format is looked up again and may have gone
    // since vertex_end.
    const VertexFormat* format = GetVertexFormat(record.finishedFormat);
    if (!format) QXError("%svertex format is invalid.", prefix);
    return format;
}

// A new table buffer holding `n` vertices from `first`; its index, or -1.
int32_t NewBufferOfVertices(const Buffer_Vertex& record, const VertexFormat& format, int32_t first, int32_t n,
                            int32_t kind, int32_t alignment)
{
    // Computed in 64 bits and refused past the int32_t range, with -1 and no error. For 3 vertices
    // of stride 24 from vertex 7, the copy takes 72 bytes at offset 168.
    const int64_t bytes = int64_t(n) * format.stride;
    if (bytes > INT32_MAX) return -1;
    const int32_t index = CreateBuffer(int32_t(bytes), eBuffer_Format(kind), alignment);
    IBuffer* buffer = GetIBuffer(index);
    if (!buffer) return -1;
    IBuffer::CopyMemoryToBuffer(buffer, record.data, int32_t(record.capacity),
                                int32_t(int64_t(first) * format.stride), int32_t(bytes), 0, false, false,
                                false);
    return index;
}
} // namespace

BUILTIN_ROUTINE(F_BUFFER_Create_From_Vertex_Buffer)
{
    ReplaceReal(result, -1);
    const char* prefix = "buffer_create_from_vertex_buffer: ";
    const Buffer_Vertex* record =
        ReadableVertexBuffer(prefix, "Specified vertex buffer doesn't exist.", args);
    if (!record) return;
    const int32_t kind = QXGetInt32(args, 1);
    int32_t alignment = 0;
    if (!AlignmentArgument(prefix, args, 2, alignment)) return;
    const VertexFormat* format = RecordFormat(prefix, *record);
    if (!format) return;
    // The whole buffer as a range: from vertex 0, with the full count, so no range check is
    // needed.
    ReplaceReal(result, NewBufferOfVertices(*record, *format, 0, record->vertexCount, kind, alignment));
}

BUILTIN_ROUTINE(F_BUFFER_Create_From_Vertex_Buffer_Ext)
{
    ReplaceReal(result, -1);
    const char* prefix = "buffer_create_from_vertex_buffer_ext: ";
    const Buffer_Vertex* record =
        ReadableVertexBuffer(prefix, "Specified vertex buffer doesn't exist.", args);
    if (!record) return;
    const int32_t kind = QXGetInt32(args, 1);
    int32_t alignment = 0;
    if (!AlignmentArgument(prefix, args, 2, alignment)) return;
    int32_t n = 0;
    const int32_t first = QXGetInt32(args, 3);
    if (!RangeArguments(prefix, *record, first, QXGetInt32(args, 4), n)) return;
    const VertexFormat* format = RecordFormat(prefix, *record);
    if (!format) return;
    ReplaceReal(result, NewBufferOfVertices(*record, *format, first, n, kind, alignment));
}

BUILTIN_ROUTINE(F_BUFFER_Copy_From_Vertex_Buffer)
{
    const char* prefix = "buffer_copy_from_vertex_buffer: ";
    const Buffer_Vertex* record = ReadableVertexBuffer(prefix, "Illegal Vertex Buffer Index", args);
    if (!record) return;
    int32_t n = 0;
    const int32_t first = QXGetInt32(args, 1);
    if (!RangeArguments(prefix, *record, first, QXGetInt32(args, 2), n)) return;
    const VertexFormat* format = RecordFormat(prefix, *record);
    if (!format) return;
    IBuffer* dest = GetIBuffer(QXGetInt32(args, 3));
    if (!dest)
    {
        QXError("%sIllegal Destination Buffer Index", prefix);
        return;
    }
    const int32_t destOffset = QXGetInt32(args, 4);
    const int64_t bytes = int64_t(n) * format->stride;
    if (bytes > INT32_MAX) return;
    // An empty destination may grow whatever its kind, as nothing could be copied into it
    // otherwise; apart from that only the grow kind does.
    const bool mayGrow = dest->GetKind() == eBuffer_Format_Grow || dest->GetSize() == 0;
    IBuffer::CopyMemoryToBuffer(dest, record->data, int32_t(record->capacity),
                                int32_t(int64_t(first) * format->stride), int32_t(bytes), destOffset, mayGrow,
                                dest->GetKind() == eBuffer_Format_Wrap, false);
}

// Switches the built-ins that have two forms between them by name; the rest of the family has one
// form and is not listed. Both spellings of the colour writer need their own entry, because they
// are separate names.
void Setup_VertexBufferFunctions(bool checking)
{
    const struct
    {
        const char* name;
        BuiltinRoutine checked;
        BuiltinRoutine fast;
    } pairs[] = {
        {"vertex_position", F_Vertex_Position, F_Vertex_Position_Fast},
        {"vertex_position_3d", F_Vertex_Position_3D, F_Vertex_Position_3D_Fast},
        {"vertex_colour", F_Vertex_Colour, F_Vertex_Colour_Fast},
        {"vertex_color", F_Vertex_Colour, F_Vertex_Colour_Fast},
        {"vertex_argb", F_Vertex_Argb, F_Vertex_Argb_Fast},
        {"vertex_texcoord", F_Vertex_TexCoord, F_Vertex_TexCoord_Fast},
        {"vertex_normal", F_Vertex_Normal, F_Vertex_Normal_Fast},
        {"vertex_float1", F_Vertex_Float1, F_Vertex_Float1_Fast},
        {"vertex_float2", F_Vertex_Float2, F_Vertex_Float2_Fast},
        {"vertex_float3", F_Vertex_Float3, F_Vertex_Float3_Fast},
        {"vertex_float4", F_Vertex_Float4, F_Vertex_Float4_Fast},
        {"vertex_ubyte4", F_Vertex_UByte4, F_Vertex_UByte4_Fast},
        {"vertex_submit", F_Vertex_Submit, F_Vertex_Submit_Fast},
        {"vertex_freeze", F_Vertex_Freeze, F_Vertex_Freeze_Fast},
    };
    // Every entry is replaced in both directions, so the function can be called again to switch
    // back.
    for (const auto& pair : pairs)
        Function_Replace(pair.name, checking ? pair.checked : pair.fast);
}

void InitBufferVertexFunctions()
{
    // Registers the checking forms. The loop stops at the null name, so a new row has to go in
    // before that last one.
    for (const BuiltinFunctionRow* row = g_VertexBufferRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}

// The family's rows in registration order; a null name ends them.
extern const BuiltinFunctionRow g_VertexBufferRows[] = {
    {"vertex_create_buffer", F_Vertex_Create_Buffer, 0},
    {"vertex_create_buffer_ext", F_Vertex_Create_Buffer_Ext, 1},
    {"vertex_delete_buffer", F_Vertex_Delete_Buffer, 1},
    {"vertex_begin", F_Vertex_Begin, 2},
    {"vertex_end", F_Vertex_End, 1},
    {"vertex_position", F_Vertex_Position, 3},
    {"vertex_position_3d", F_Vertex_Position_3D, 4},
    {"vertex_colour", F_Vertex_Colour, 3},
    {"vertex_color", F_Vertex_Colour, 3},
    {"vertex_argb", F_Vertex_Argb, 2},
    {"vertex_texcoord", F_Vertex_TexCoord, 3},
    {"vertex_normal", F_Vertex_Normal, 4},
    {"vertex_float1", F_Vertex_Float1, 2},
    {"vertex_float2", F_Vertex_Float2, 3},
    {"vertex_float3", F_Vertex_Float3, 4},
    {"vertex_float4", F_Vertex_Float4, 5},
    {"vertex_ubyte4", F_Vertex_UByte4, 5},
    {"vertex_submit", F_Vertex_Submit, 3},
    {"vertex_freeze", F_Vertex_Freeze, 1},
    {"vertex_get_number", F_Vertex_Get_Number, 1},
    {"vertex_get_buffer_size", F_Vertex_Get_Buffer_Size, 1},
    {"vertex_create_buffer_from_buffer", F_Vertex_Create_Buffer_From_Buffer, 2},
    {"vertex_create_buffer_from_buffer_ext", F_Vertex_Create_Buffer_From_Buffer_Ext, 4},
    {nullptr, nullptr, 0},
};
