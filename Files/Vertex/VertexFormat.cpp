// Vertex formats: the table by id and the vertex_format_* built-ins.
#include "Files/Vertex/VertexFormat.h"

#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/Hold.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Vertex/VertexBuffers.h"
#include "Platform/MemoryManager.h"

// Scripts define a vertex format one element at a time, and the result is kept in a hash table by
// id. The begin routine opens a single pending format, the add routines pass through AddElement to
// VertexFormat::Add, and the end routine enters it in the table and has the renderer describe it.
// GetVertexFormat then finds it by id through a one-entry cache, which has to be cleared whenever
// a format is deleted. Renderer data is released separately from the format itself, and always
// before it.
int32_t g_currVertexFormatID = 0;

// The family's rows, at the end of this file.
extern const BuiltinFunctionRow g_VertexFormatRows[];

namespace
{
// Ids start at a multiple of 128, so the running number alone picks the bucket: number 130 gives
// bucket 2.
constexpr int32_t kFirstFormatId = 0x1000000;
constexpr int32_t kBuckets = 128;

// Chains by id & 127, new formats appended; the last lookup's answer is remembered.
std::vector<VertexFormat*> g_vertexformats[kBuckets];
// May point only to a format still in the table, because GetVertexFormat reads its id before
// anything else.
VertexFormat* g_lastVF = nullptr;
// The format being defined between vertex_format_begin and vertex_format_end, and the bit of
// its next element (0 once 32 elements are in).
VertexFormat* g_NewFormat = nullptr;
uint32_t g_FormatBit = 0;

std::vector<VertexFormat*>& BucketOf(int32_t id)
{
    // The mask works because kBuckets is a power of two; it also turns a negative id from a script
    // into an index of 0 to 127.
    return g_vertexformats[id & (kBuckets - 1)];
}

// Adds one element to the format being defined, or raises the row's error.
void AddElement(const char* name, qxVertexType type, qxVertexUsage usage)
{
    if (!g_NewFormat)
    {
        QXError("%s(): haven't started a new format.", name);
        return;
    }
    if (g_FormatBit == 0)
    {
        QXError("%s(): Too many elements", name);
        return;
    }
    g_NewFormat->Add(type, usage, g_FormatBit);
    // An unsigned shift of bit 31 leaves 0, which the check above reads as a full format at the
    // 33rd element.
    g_FormatBit <<= 1;
}

BUILTIN_ROUTINE(F_VertexFormat_Begin)
{
    // The result stays -1 on success too; the id is not known until vertex_format_end.
    ReplaceReal(result, -1);
    if (argc != 0)
    {
        QXError("vertex_format_begin(): Illegal argument count");
        return;
    }
    if (g_NewFormat)
    {
        QXError("vertex_format_begin(): Can't start a new format, still creating another one.");
        return;
    }
    // Stays pending across built-in calls until vertex_format_end takes it or
    // FINALIZE_VertexFormats discards it.
    g_NewFormat = new VertexFormat();
    g_FormatBit = 1;
}

BUILTIN_ROUTINE(F_VertexFormat_Add_Position)
{
    AddElement("vertex_format_add_position", eVT_Float2, eVU_Position);
}

BUILTIN_ROUTINE(F_VertexFormat_Add_Position_3D)
{
    AddElement("vertex_format_add_position_3d", eVT_Float3, eVU_Position);
}

BUILTIN_ROUTINE(F_VertexFormat_Add_Colour)
{
    AddElement("vertex_format_add_colour", eVT_Colour, eVU_Colour);
}

BUILTIN_ROUTINE(F_VertexFormat_Add_Normal)
{
    AddElement("vertex_format_add_normal", eVT_Float3, eVU_Normal);
}

BUILTIN_ROUTINE(F_VertexFormat_Add_TexCoord)
{
    AddElement("vertex_format_add_textcoord", eVT_Float2, eVU_TexCoord);
}

BUILTIN_ROUTINE(F_VertexFormat_Add_Custom)
{
    const int32_t type = QXGetInt32(args, 0);
    int32_t usage = QXGetInt32(args, 1);
    if (type < eVT_Float1 || type > eVT_UByte4)
    {
        QXError("vertex_format_add_custom(): illegal types");
        return;
    }
    if (usage < 1 || usage > 14)
    {
        QXError("vertex_format_add_custom(): illegal usage");
        return;
    }
    // Codes 5 and 6 are stored as texture coordinates, so they share the usage bit of code 4.
    if (usage == 5 || usage == 6) usage = eVU_TexCoord;
    AddElement("vertex_format_add_custom", qxVertexType(type), qxVertexUsage(usage));
}

BUILTIN_ROUTINE(F_VertexFormat_End)
{
    if (!g_NewFormat)
    {
        QXError("vertex_format_end(): Can't end format, you haven't started one yet.");
        return;
    }
    VertexFormat* format = g_NewFormat;
    // The pending state is cleared first, so a new format can be begun from here on.
    g_NewFormat = nullptr;
    g_FormatBit = 0;
    AddVertexFormat(format);
    CreateNativeVertexFormat(format);
    // Read only after AddVertexFormat, which assigns the id.
    ReplaceReal(result, format->id);
}

BUILTIN_ROUTINE(F_VertexFormat_Delete)
{
    // Drawing still queued is submitted before the format can go away.
    Graphics::Flush();
    VertexFormat* format = GetVertexFormat(int32_t(QXGetUint32(args, 0)));
    // A format a running built-in found (GetVertexFormat holds it) stays for that built-in.
    if (!format || Hold_Refuses(format, "the vertex format")) return;
    // Must come before DeleteVertexFormat, which frees the object this call needs.
    FreeVertexFormat(format);
    DeleteVertexFormat(format);
}
} // namespace

void VertexFormat::Add(qxVertexType type, qxVertexUsage usage, uint32_t bit)
{
    elements = static_cast<VertexElement*>(
        MemoryManager::ReAlloc(elements, uint64_t(count + 1) * sizeof(VertexElement), __FILE__, __LINE__));
    // The stride so far is the new element's offset, so it is raised only afterwards. A 3D
    // position, a colour and a texture coordinate get offsets 0, 12 and 16, and end with stride
    // 24, fullMask 7 and usageMask 22 (2 + 4 + 16).
    elements[count] = VertexElement{uint32_t(stride), type, usage, bit};
    ++count;
    fullMask |= bit;
    usageMask |= 1u << uint32_t(usage);
    stride += GetTypeSize(type);
}

int32_t VertexFormat::GetTypeSize(int32_t type)
{
    // Indexed by type code; entry 0 is a filler, as codes start at 1. The two byte types take 4
    // bytes, one word.
    static const int32_t kBytes[7] = {0, 4, 8, 12, 16, 4, 4};
    return type >= 1 && type <= 6 ? kBytes[type] : 0;
}

int32_t VertexFormat::GetNumElementsInType(int32_t type)
{
    static const int32_t kWords[7] = {0, 1, 2, 3, 4, 1, 1};
    return type >= 1 && type <= 6 ? kWords[type] : 0;
}

int32_t VertexFormat::GetElementSizeInType(int32_t type)
{
    return type >= 1 && type <= 6 ? 4 : 0;
}

void VertexFormat::EndianSwapBuffer(unsigned char* bytes, int32_t vertices, int32_t offset, int32_t size,
                                    bool wrap) const
{
    // A wrapping run needs a positive size, since positions are taken modulo it below.
    if (!bytes || stride <= 0 || vertices <= 0 || (wrap && size <= 0)) return;
    // A negative size without wrapping means no bound: the caller's vertex count is used as given.
    if (size >= 0)
    {
        // A run that does not wrap is cut to the whole vertices after the offset; a wrapping one
        // to the whole vertices in the buffer.
        const int64_t room = wrap ? size : int64_t(size) - offset;
        // With size 100, offset 20 and stride 24, a plain run is cut to 80 / 24 = 3 vertices, a
        // wrapping one to 100 / 24 = 4.
        vertices = int32_t(std::min<int64_t>(vertices, room > 0 ? room / stride : 0));
    }
    for (int32_t v = 0; v < vertices; ++v)
        for (int32_t e = 0; e < count; ++e)
        {
            const int32_t words = GetNumElementsInType(elements[e].type);
            for (int32_t w = 0; w < words; ++w)
            {
                // Computed in 64 bits so that a large vertex index times the stride cannot
                // overflow.
                const int64_t at = int64_t(offset) + int64_t(v) * stride + elements[e].offset + w * 4;
                unsigned char* p[4];
                for (int b = 0; b < 4; ++b)
                    p[b] = bytes + (wrap ? (at + b) % size : at + b);
                // Each byte has its own pointer, so a word may straddle the end of a wrapping
                // buffer: with size 10, the word at 8 uses bytes 8, 9, 0 and 1.
                std::swap(*p[0], *p[3]);
                std::swap(*p[1], *p[2]);
            }
        }
}

void AddVertexFormat(VertexFormat* format)
{
    if (!format) return;
    // The counter is never reset here, not even between games, so an old id does not come to name
    // a newer format.
    format->id = kFirstFormatId + g_currVertexFormatID++;
    BucketOf(format->id).push_back(format);
}

VertexFormat* GetVertexFormat(int32_t id)
{
    if (g_lastVF && g_lastVF->id == id)
    {
        Hold_Take(g_lastVF);
        return g_lastVF;
    }
    // Cleared before the search, so an unknown id returns null and leaves no stale answer behind.
    g_lastVF = nullptr;
    for (VertexFormat* format : BucketOf(id))
        if (format->id == id)
        {
            g_lastVF = format;
            break;
        }
    if (g_lastVF) Hold_Take(g_lastVF);
    return g_lastVF;
}

void DeleteVertexFormat(VertexFormat* format)
{
    if (!format) return;
    // Otherwise the next lookup would read the id of a deleted format.
    if (g_lastVF == format) g_lastVF = nullptr;
    std::vector<VertexFormat*>& bucket = BucketOf(format->id);
    std::erase(bucket, format);
    // The element array came from MemoryManager::ReAlloc, so it goes back there; delete releases
    // only the struct.
    MemoryManager::Free(format->elements);
    delete format;
}

void FINALIZE_VertexFormats()
{
    Graphics::Flush();
    // The game's vertex buffers go first: they name formats freed below, and nothing else ends
    // them, so each game's buffers were kept for good (a next game in the process found them).
    FreeAllBufferVertex();
    for (std::vector<VertexFormat*>& bucket : g_vertexformats)
    {
        for (VertexFormat* format : bucket)
        {
            FreeVertexFormat(format);
            MemoryManager::Free(format->elements);
            delete format;
        }
        bucket.clear();
    }
    g_lastVF = nullptr;
    if (g_NewFormat)
    {
        // An unfinished format is in no bucket and has no renderer description yet, so only its
        // elements and the struct are freed.
        MemoryManager::Free(g_NewFormat->elements);
        delete g_NewFormat;
        g_NewFormat = nullptr;
    }
    g_FormatBit = 0;
}

void InitVertexFormats()
{
    // The table is walked to its null name, so a new row must go before that one.
    for (const BuiltinFunctionRow* row = g_VertexFormatRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}

// The family's rows in registration order; a null name ends them.
extern const BuiltinFunctionRow g_VertexFormatRows[] = {
    {"vertex_format_begin", F_VertexFormat_Begin, 0},
    {"vertex_format_add_position", F_VertexFormat_Add_Position, 0},
    {"vertex_format_add_position_3d", F_VertexFormat_Add_Position_3D, 0},
    {"vertex_format_add_colour", F_VertexFormat_Add_Colour, 0},
    {"vertex_format_add_color", F_VertexFormat_Add_Colour, 0},
    {"vertex_format_add_normal", F_VertexFormat_Add_Normal, 0},
    {"vertex_format_add_textcoord", F_VertexFormat_Add_TexCoord, 0},
    {"vertex_format_add_texcoord", F_VertexFormat_Add_TexCoord, 0},
    {"vertex_format_add_custom", F_VertexFormat_Add_Custom, 2},
    {"vertex_format_end", F_VertexFormat_End, 0},
    {"vertex_format_delete", F_VertexFormat_Delete, 1},
    {nullptr, nullptr, 0},
};
