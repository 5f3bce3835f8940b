#pragma once
// Vertex formats of script-built vertex buffers: an ordered list of elements, each a data type
// and a usage, packed without gaps. Scripts define them with the vertex_format_* built-ins and
// name them by id (0x1000000 + a running number, never reused); the renderer keeps its own
// attribute description of each. Main thread only.
#include <cstdint>

// Element types.
enum qxVertexType : int32_t
{
    eVT_Float1 = 1,
    eVT_Float2 = 2,
    eVT_Float3 = 3,
    eVT_Float4 = 4,
    eVT_Colour = 5, // four unsigned bytes, normalised
    eVT_UByte4 = 6, // four unsigned bytes
};

// Element usages (custom elements may use any code 1-14).
enum qxVertexUsage : int32_t
{
    eVU_Position = 1,
    eVU_Colour = 2,
    eVU_Normal = 3,
    eVU_TexCoord = 4,
};

struct VertexElement
{
    uint32_t offset; // bytes before it in the vertex
    qxVertexType type;
    qxVertexUsage usage;
    uint32_t bit; // 1 << its position in the list
};

// The renderer's description of one element (see CreateNativeVertexFormat).
struct NativeVertexElement
{
    uint32_t glType;    // GL_FLOAT or GL_UNSIGNED_BYTE
    int32_t components; // 1-4
    int32_t normalised; // colour only
    int32_t usageIndex; // index among the elements of the same usage
};

struct VertexFormat
{
    int32_t id = 0; // given when finished
    int32_t count = 0;
    VertexElement* elements = nullptr;           // engine heap
    NativeVertexElement* rendererData = nullptr; // engine heap, made by the renderer
    uint32_t fullMask = 0;
    int32_t stride = 0;
    uint32_t usageMask = 0; // OR of 1 << usage

    // Appends an element at the current stride.
    void Add(qxVertexType type, qxVertexUsage usage, uint32_t bit);

    // Bytes, 4-byte words and word size of a type; 0 for a code outside 1-6.
    static int32_t GetTypeSize(int32_t type);
    static int32_t GetNumElementsInType(int32_t type);
    static int32_t GetElementSizeInType(int32_t type);
    // Reverses the bytes of every 4-byte word of `vertices` vertices from `offset` (see the
    // source for the bounded and wrapping forms). Only needed on big-endian hosts.
    void EndianSwapBuffer(unsigned char* bytes, int32_t vertices, int32_t offset, int32_t size,
                          bool wrap) const;
};

// The next format id's running number.
extern int32_t g_currVertexFormatID;
// Gives `format` the next id and enters it in the table; null does nothing.
void AddVertexFormat(VertexFormat* format);
// The format of an id, or null.
VertexFormat* GetVertexFormat(int32_t id);
// Removes a format from the table and deletes it; null does nothing.
void DeleteVertexFormat(VertexFormat* format);
// Registers the vertex_format_* built-ins.
void InitVertexFormats();
// Flushes drawing, frees every format's renderer data and deletes every format.
void FINALIZE_VertexFormats();

// The renderer's side: builds and frees a format's native description.
void CreateNativeVertexFormat(VertexFormat* format);
void FreeVertexFormat(VertexFormat* format);
