// Vertex buffers without a GL context: building, the writers' checks, submitting through the
// batch, and copies to and from binary buffers.
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Vertex/VertexCall.h"
#include "Files/Run/Runner.h"
#include "Platform/MemoryLimit.h"
#include "Platform/MemoryManager.h"
#include "support/ScopedOverride.h"
#include "support/CaptureConsole.h"

namespace
{
// Drives the vertex functions by name through VertexCall, which hands back a result or an error
// text, and checks the bytes, counters and messages they leave. A buffer is made, opened with
// vertex_begin and a format, filled element by element and closed with vertex_end; submitting it
// before that is refused. Each test starts with a two-element format of 12 bytes a vertex.
// Buffers, formats and the choice of writers are process-wide, so TearDown resets them for the
// next test.
struct VertexBufferTest : ::testing::Test
{
    int32_t format = 0; // position (float2) and colour: stride 12
    void SetUp() override { format = MakeFormat({"position", "colour"}); }
    void TearDown() override
    {
        Graphics::ResetVBuffers();
        // One test switches to the fast writers with false; this brings back the checking ones,
        // which the others expect.
        Setup_VertexBufferFunctions(true);
        FreeAllBufferVertex();
        FINALIZE_VertexFormats();
        FreeAllBuffers();
    }
    int32_t NewBuffer() { return int32_t(VertexCall("vertex_create_buffer").Number()); }
    // A buffer of `n` finished vertices of `format`.
    int32_t Filled(int n)
    {
        const int32_t buffer = NewBuffer();
        VertexCall("vertex_begin", {Real(buffer), Real(format)});
        for (int i = 0; i < n; ++i)
        {
            // Vertex i lies at (i, -i), so each vertex has its own bytes and a copy from the wrong
            // start fails a comparison.
            VertexCall("vertex_position", {Real(buffer), Real(i), Real(-i)});
            VertexCall("vertex_colour", {Real(buffer), Real(0x0000FF), Real(1)});
        }
        VertexCall("vertex_end", {Real(buffer)});
        return buffer;
    }
};

TEST_F(VertexBufferTest, NewBuffersAreEmptyWithTheirCapacity)
{
    const int32_t a = NewBuffer();
    EXPECT_EQ(VertexCall("vertex_get_number", {Real(a)}).Number(), 0);
    // 32768 bytes when no size is given; below, a request for 10 bytes is raised to 256.
    EXPECT_EQ(VertexCall("vertex_get_buffer_size", {Real(a)}).Number(), 32768);
    const int32_t b = int32_t(VertexCall("vertex_create_buffer_ext", {Real(10)}).Number());
    EXPECT_EQ(VertexCall("vertex_get_buffer_size", {Real(b)}).Number(), 256);
    EXPECT_EQ(VertexCall("vertex_delete_buffer", {Real(b)}).Number(), -1);
    EXPECT_EQ(VertexCall("vertex_get_buffer_size", {Real(b)}).error, "Vertex Buffer index is out of range");
}

// The game's end frees its vertex buffers with the formats they name: before, they outlived the
// game (a leak at every end) and a next game in the process found them naming freed formats.
TEST_F(VertexBufferTest, TheGamesEndTakesItsBuffersWithTheFormats)
{
    const int32_t buffer = Filled(3);
    // The buffer is not deleted first: ending the formats has to free it. TearDown then calls this
    // a second time, with nothing left, so it must bear being repeated.
    FINALIZE_VertexFormats();
    EXPECT_EQ(GetBufferVertex(buffer), nullptr);
    EXPECT_EQ(VertexCall("vertex_get_number", {Real(buffer)}).error,
              "vertex_get_number: specified vertex buffer doesn't exists");
}

// A size the heap refuses is the heap's error, and leaves nothing made behind it (the record was
// made first and lost, which the leak check at exit reports).
TEST_F(VertexBufferTest, ASizeTheHeapRefusesMakesNothing)
{
    // Blocks above 1048576 bytes are refused while this is in scope, so the 1e9 bytes below fail,
    // while the 32768 of NewBuffer still fit.
    ScopedOverride<uint64_t> limit(g_MemoryBlockLimit, uint64_t(1) << 20);
    ScopedOverride handler(g_MemoryHooks.allocFailed, &MMErrorHandler); // as the runner's start sets it
    EXPECT_NE(VertexCall("vertex_create_buffer_ext", {Real(1e9)}).error, "");
    // Slots are handed out from 0, so a failed call that had kept one would make this 1.
    EXPECT_EQ(NewBuffer(), 0) << "the first slot is still free";
}

TEST_F(VertexBufferTest, WritersFindTheirElementAndCompleteTheVertex)
{
    CaptureConsole console;
    tagIConsole* saved = rel_csol;
    // console is a local, so rel_csol is set back right after the two writes that may warn.
    rel_csol = &console;
    const int32_t buffer = NewBuffer();
    VertexCall("vertex_begin", {Real(buffer), Real(format)});
    // Colour first: out of order, one warning, and the vertex completes with the position.
    EXPECT_EQ(VertexCall("vertex_colour", {Real(buffer), Real(255), Real(0.5)}).error, "");
    EXPECT_EQ(VertexCall("vertex_position", {Real(buffer), Real(1), Real(2)}).error, "");
    rel_csol = saved;
    EXPECT_EQ(console.text, "warning - vertex_colour - vertex buffer is being filled out of order, should be "
                            "filled in same order as format declaration\n");
    EXPECT_EQ(VertexCall("vertex_get_number", {Real(buffer)}).Number(), 1);
    const Buffer_Vertex* record = GetBufferVertex(buffer);
    float position[2];
    std::memcpy(position, record->data, 8);
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[1], 2.0f);
    // The colour lies at offset 8, behind the two floats, although it was written first. Alpha 0.5
    // gives 0.5 * 255 = 127.5, cut to 127.
    EXPECT_EQ(std::vector<uint8_t>(record->data + 8, record->data + 12),
              (std::vector<uint8_t>{255, 0, 0, 127}));

    // Opens a second vertex with its position only. Writing the position again is refused until
    // the colour is there, and vertex_end fails for the same reason.
    EXPECT_EQ(VertexCall("vertex_position", {Real(buffer), Real(1), Real(2)}).error, "");
    EXPECT_EQ(VertexCall("vertex_position", {Real(buffer), Real(1), Real(2)}).error,
              "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    EXPECT_EQ(VertexCall("vertex_normal", {Real(buffer), Real(0), Real(0), Real(1)}).error,
              "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    EXPECT_EQ(VertexCall("vertex_end", {Real(buffer)}).error, "Must finish writing vertex before end.");
}

TEST_F(VertexBufferTest, ColourWordsAsStored)
{
    // The four bytes are stored as red, green, blue, alpha. vertex_colour takes red from the
    // lowest byte, so 0x123456 gives 0x56, 0x34, 0x12, and its alpha is held to 0..1: 1.5 becomes
    // 255, -1 becomes 0. vertex_argb takes alpha from the top byte and red from the next, so
    // 0x11223344 gives 0x22, 0x33, 0x44, 0x11.
    const struct
    {
        const char* row;
        std::vector<double> args;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"vertex_colour", {255, 0.5}, {255, 0, 0, 127}},
        {"vertex_colour", {0x123456, 1.5}, {0x56, 0x34, 0x12, 255}},
        {"vertex_colour", {255, -1}, {255, 0, 0, 0}},
        {"vertex_argb", {0x80FF0000}, {255, 0, 0, 128}},
        {"vertex_argb", {0x11223344}, {0x22, 0x33, 0x44, 0x11}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row);
        const int32_t buffer = NewBuffer();
        VertexCall("vertex_begin", {Real(buffer), Real(format)});
        VertexCall("vertex_position", {Real(buffer), Real(0), Real(0)});
        std::vector<TestValue> args = {Real(buffer)};
        for (double a : c.args)
            args.push_back(Real(a));
        EXPECT_EQ(VertexCall(c.row, args).error, "");
        const uint8_t* data = GetBufferVertex(buffer)->data;
        EXPECT_EQ(std::vector<uint8_t>(data + 8, data + 12), c.bytes);
    }
}

TEST_F(VertexBufferTest, RefusalsNameTheirRow)
{
    const int32_t buffer = NewBuffer();
    // Never opened with vertex_begin, so writing to it and submitting it are refused.
    const int32_t idle = NewBuffer();
    const struct
    {
        const char* row;
        std::vector<TestValue> args;
        const char* error;
    } cases[] = {
        {"vertex_begin", {Real(99), Real(format)}, "Illegal vertex buffer specified"},
        {"vertex_begin", {Real(buffer), Real(3)}, "Illegal vertex format specified"},
        {"vertex_end", {Real(99)}, "Illegal vertex buffer specified."},
        {"vertex_position",
         {Real(idle), Real(0), Real(0)},
         "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {"vertex_position", {Real(99), Real(0), Real(0)}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_position", {Real(buffer), Real(0)}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_submit", {Real(99), Real(4), Real(-1)}, "vertex_submit: Illegal vertex buffer specified."},
        {"vertex_submit",
         {Real(idle), Real(4), Real(-1)},
         "vertex_submit: Must finish with vertex_end() before submitting."},
        {"vertex_submit", {Real(buffer)}, "vertex_submit: Illegal argument count"},
        {"vertex_freeze", {Real(99)}, "vertex_freeze: Illegal vertex buffer specified."},
        {"vertex_delete_buffer", {Real(99)}, "vertex_delete_buffer: Invalid vertex buffer specified"},
        {"vertex_get_number", {Real(99)}, "vertex_get_number: specified vertex buffer doesn't exists"},
        {"vertex_create_buffer", {Real(1)}, "vertex_create_buffer: Illegal argument count"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VertexCall(c.row, c.args).error, c.error) << c.row;
    // No row above opened this buffer, since its vertex_begin named an unknown format. Opened now,
    // it cannot be frozen until vertex_end.
    VertexCall("vertex_begin", {Real(buffer), Real(format)});
    EXPECT_EQ(VertexCall("vertex_freeze", {Real(buffer)}).error,
              "vertex_freeze: must end the vertex builder first");
    VertexCall("vertex_end", {Real(buffer)});
    // The buffer is closed but has no vertices, and the primitive type is still checked.
    EXPECT_EQ(VertexCall("vertex_submit", {Real(buffer), Real(7), Real(-1)}).error,
              "vertex_submit: Primitive type error.");
}

TEST_F(VertexBufferTest, LargeSubmitsAreCutIntoWholePrimitives)
{
    // 20000 vertices of stride 20 (position, colour, texture coordinate).
    format = MakeFormat({"position", "colour", "texcoord"});
    const int32_t buffer = NewBuffer();
    VertexCall("vertex_begin", {Real(buffer), Real(format)});
    // Direct calls, without the lookup by name. 20000 * 20 = 400000 bytes go far past the 32768 a
    // new buffer has, so it must grow while it is filled.
    for (int i = 0; i < 20000; ++i)
    {
        QXKSC_vertex_position(buffer, 0, 0);
        QXKSC_vertex_colour(buffer, 0, 1);
        QXKSC_vertex_texcoord(buffer, 0, 0);
    }
    VertexCall("vertex_end", {Real(buffer)});
    // Sends off what is pending, so the count below is this submit's alone.
    Graphics::Flush();
    // Two requests of the batch (16383 and 3617 vertices), which may share one draw.
    EXPECT_EQ(VertexCall("vertex_submit", {Real(buffer), Real(ePrim_TriangleList), Real(-1)}).error, "");
    // 16383 is 3 * 5461, so the first request ends on a whole triangle. 3617 is 3 * 1205 + 2: the
    // two spare vertices are sent as well, since the count is the full 20000.
    EXPECT_EQ(Graphics::CurrentVertexCount(), 20000);
    Graphics::Flush();
    // A strip this large draws nothing.
    EXPECT_EQ(VertexCall("vertex_submit", {Real(buffer), Real(ePrim_TriangleStrip), Real(-1)}).error, "");
    // No error, but nothing has reached the batch either: it was flushed just before.
    EXPECT_EQ(Graphics::CurrentVertexCount(), 0);
}

TEST_F(VertexBufferTest, FastWritersStoreInOrderAndIgnoreWhatTheyCannotWrite)
{
    Setup_VertexBufferFunctions(false);
    const int32_t buffer = NewBuffer();
    const int32_t idle = NewBuffer();
    VertexCall("vertex_begin", {Real(buffer), Real(format)});
    VertexCall("vertex_position", {Real(buffer), Real(3), Real(4)});
    VertexCall("vertex_colour", {Real(buffer), Real(255), Real(1)});
    VertexCall("vertex_position", {Real(idle), Real(3), Real(4)}); // not building
    VertexCall("vertex_position", {Real(9999), Real(3), Real(4)}); // no record
    QXKSC_vertex_float4(-5, 1, 2, 3, 4);
    // Only the two writes to the opened buffer count: 8 + 4 = 12 bytes, one vertex. The write to
    // idle leaves its offset at 0.
    EXPECT_EQ(GetBufferVertex(buffer)->vertexCount, 1);
    EXPECT_EQ(GetBufferVertex(buffer)->writeOffset, 12u);
    EXPECT_EQ(GetBufferVertex(idle)->writeOffset, 0u);
    // Mismatched writers never pass the data block.
    for (int i = 0; i < 5000; ++i)
        QXKSC_vertex_float4(buffer, 1, 2, 3, 4);
    // 5000 writes of 16 bytes make 80000, more than the 32768 at the start. Whether the block
    // grows or writes are dropped, the offset stays within the current capacity.
    EXPECT_LE(GetBufferVertex(buffer)->writeOffset, GetBufferVertex(buffer)->capacity);
}

TEST_F(VertexBufferTest, CopiesWithBinaryBuffers)
{
    // From a binary buffer: used size 100 with stride 24 gives 4 vertices.
    const int32_t wide = MakeFormat({"position_3d", "colour", "custom:2:4"});
    const int32_t bytes = CreateBuffer(100, eBuffer_Format_Fixed, 1);
    GetIBuffer(bytes)->SetUsedSize(100);
    const int32_t made =
        int32_t(VertexCall("vertex_create_buffer_from_buffer", {Real(bytes), Real(wide)}).Number());
    // 100 / 24 = 4, and the 4 bytes left over are dropped.
    EXPECT_EQ(GetBufferVertex(made)->vertexCount, 4);
    // 96 bytes are needed, but the size is raised to 256, as with vertex_create_buffer_ext.
    EXPECT_EQ(GetBufferVertex(made)->capacity, 256u);
    // A format without elements holds no vertices (it would divide by 0).
    const int32_t empty = MakeFormat({});
    const int32_t none =
        int32_t(VertexCall("vertex_create_buffer_from_buffer", {Real(bytes), Real(empty)}).Number());
    EXPECT_EQ(GetBufferVertex(none)->vertexCount, 0);
    EXPECT_EQ(VertexCall("vertex_create_buffer_from_buffer", {Real(999), Real(wide)}).error,
              "vertex_create_buffer_from_buffer: specified buffer doesn't exists");
    const int32_t ext = int32_t(
        VertexCall("vertex_create_buffer_from_buffer_ext", {Real(bytes), Real(wide), Real(10), Real(2)})
            .Number());
    EXPECT_EQ(GetBufferVertex(ext)->vertexCount, 2);
    // 2 * 24 = 48: the start offset of 10 counts in the source only, where bytes 10 to 57 are
    // taken.
    EXPECT_EQ(GetBufferVertex(ext)->writeOffset, 48u);

    // To binary buffers.
    const int32_t source = Filled(5);
    const int32_t copy =
        int32_t(VertexCall("buffer_create_from_vertex_buffer", {Real(source), Real(0), Real(4)}).Number());
    ASSERT_NE(GetIBuffer(copy), nullptr);
    EXPECT_EQ(GetIBuffer(copy)->GetSize(), 60);
    EXPECT_EQ(std::memcmp(GetIBuffer(copy)->GetData(), GetBufferVertex(source)->data, 60), 0);
    // 10 vertices are asked for from vertex 3 on, but only 5 - 3 = 2 exist, so the count is cut
    // instead of refused.
    const int32_t part = int32_t(VertexCall("buffer_create_from_vertex_buffer_ext",
                                            {Real(source), Real(0), Real(1), Real(3), Real(10)})
                                     .Number());
    EXPECT_EQ(GetIBuffer(part)->GetSize(), 24); // vertices 3 and 4
    EXPECT_EQ(std::memcmp(GetIBuffer(part)->GetData(), GetBufferVertex(source)->data + 36, 24), 0);
    const int32_t grow = CreateBuffer(0, eBuffer_Format_Grow, 1);
    // Vertices 1 and 2 go to offset 4 of an empty buffer, which has to grow to at least 4 + 24 =
    // 28 bytes.
    VertexCall("buffer_copy_from_vertex_buffer", {Real(source), Real(1), Real(2), Real(grow), Real(4)});
    ASSERT_GE(GetIBuffer(grow)->GetSize(), 28);
    EXPECT_EQ(std::memcmp(GetIBuffer(grow)->GetData() + 4, GetBufferVertex(source)->data + 12, 24), 0);

    const int32_t idle = NewBuffer();
    // A count of 0 is refused, although one too large is cut. Start 5 is just past the last of the
    // vertices 0 to 4. The copies out of idle fail because it has none.
    const struct
    {
        const char* row;
        std::vector<TestValue> args;
        const char* error;
    } refusals[] = {
        {"buffer_create_from_vertex_buffer",
         {Real(idle), Real(0), Real(1)},
         "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
        {"buffer_create_from_vertex_buffer",
         {Real(source), Real(0), Real(2000)},
         "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext",
         {Real(source), Real(0), Real(1), Real(0), Real(0)},
         "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
        {"buffer_create_from_vertex_buffer_ext",
         {Real(source), Real(0), Real(1), Real(5), Real(1)},
         "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer",
         {Real(source), Real(0), Real(1), Real(999), Real(0)},
         "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
        {"buffer_copy_from_vertex_buffer",
         {Real(idle), Real(0), Real(1), Real(grow), Real(0)},
         "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer."},
    };
    for (const auto& c : refusals)
        EXPECT_EQ(VertexCall(c.row, c.args).error, c.error) << c.row;
    // Comes last because the rows above need source with a valid format. The buffer still names
    // the deleted format, so copying and submitting have to notice that and refuse.
    VertexCall("vertex_format_delete", {Real(format)});
    EXPECT_EQ(VertexCall("buffer_create_from_vertex_buffer", {Real(source), Real(0), Real(1)}).error,
              "buffer_create_from_vertex_buffer: vertex format is invalid.");
    EXPECT_EQ(VertexCall("vertex_submit", {Real(source), Real(4), Real(-1)}).error,
              "vertex_submit: vertex format invalid");
}
} // namespace
