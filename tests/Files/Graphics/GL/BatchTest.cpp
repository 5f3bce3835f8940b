// The vertex batch on a real context: what reaches GL, strip joining, states between batches.
#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics_API/GL_Context.h"
#include "support/CaptureConsole.h"
#include "support/GLTest.h"

namespace
{
using BatchTest = GLTest;

std::vector<std::string> g_calls;

void Record(const char* name)
{
    g_calls.push_back(name);
}

int Count(const char* name)
{
    int n = 0;
    for (const std::string& call : g_calls)
        n += call == name;
    return n;
}

constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000;

// An untextured quad as two triangles (16-byte vertices).
void Quad(float x1, float y1, float x2, float y2, uint32_t colour)
{
    auto* v = static_cast<SVertexColour*>(
        Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatColour, 6));
    ASSERT_NE(v, nullptr);
    v[0] = {x1, y1, 0, colour};
    v[1] = {x2, y1, 0, colour};
    v[2] = {x2, y2, 0, colour};
    v[3] = {x2, y2, 0, colour};
    v[4] = {x1, y2, 0, colour};
    v[5] = {x1, y1, 0, colour};
}

// A strip of `n` vertices zig-zagging over the rectangle (x1, y1)-(x2, y2).
void Strip(int n, float x1, float y1, float x2, float y2, uint32_t colour)
{
    auto* v = static_cast<SVertexColour*>(
        Graphics::AllocVerts(ePrim_TriangleStrip, nullptr, kVertexFormatColour, n));
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < n; ++i)
    {
        const float x = x1 + (x2 - x1) * float(i / 2) / float((n - 1) / 2);
        v[i] = {x, (i & 1) ? y2 : y1, 0, colour};
    }
}

// The store grows on demand and never shrinks: once it has held a batch of 24 vertices, the
// small batches below need no flush for room.
void WarmStore()
{
    for (int i = 0; i < 4; ++i)
        Quad(0, 0, 1, 1, 0);
    Graphics::Flush();
}

TEST_F(BatchTest, TwoQuadsAreOneDrawOfTwelveVertices)
{
    WarmStore();
    g_calls.clear();
    g_GLTrace.call = Record;
    g_TrianglesDrawn = 0;
    Quad(0, 0, 10, 10, kRed);
    Quad(20, 0, 30, 10, kGreen);
    Graphics::Flush();
    g_GLTrace = GL_DefaultTraceHooks();
    EXPECT_EQ(Count("glDrawArrays"), 1);
    EXPECT_EQ(g_TrianglesDrawn, 12);
    EXPECT_EQ(GLContext_Pixel(5, 5), kRed);
    EXPECT_EQ(GLContext_Pixel(25, 5), kGreen);
    EXPECT_EQ(GLContext_Pixel(15, 5), 0u);
}

TEST_F(BatchTest, LineStripsAndFansAreNeverJoined)
{
    g_calls.clear();
    g_GLTrace.call = Record;
    for (ePrimType type : {ePrim_LineStrip, ePrim_LineStrip, ePrim_TriangleFan, ePrim_TriangleFan})
    {
        auto* v = static_cast<SVertexColour*>(Graphics::AllocVerts(type, nullptr, kVertexFormatColour, 3));
        for (int i = 0; i < 3; ++i)
            v[i] = {float(i), float(i & 1), 0, kRed};
    }
    Graphics::Flush();
    g_GLTrace = GL_DefaultTraceHooks();
    EXPECT_EQ(Count("glDrawArrays"), 4);
}

TEST_F(BatchTest, JoinedStripsDrawBothStripsAndNothingBetween)
{
    // A 4-vertex strip after a 4-vertex strip: 10 vertices; after a 5-vertex strip: 12.
    const struct
    {
        int first;
        int expected;
    } cases[] = {{4, 10}, {5, 12}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        std::string error;
        ASSERT_TRUE(GLContext_Open(&error)) << error;
        WarmStore();
        g_TrianglesDrawn = 0;
        Strip(c.first, 0, 0, 40, 20, kRed);
        Strip(4, 100, 0, 140, 20, kBlue);
        EXPECT_EQ(Graphics::CurrentVertexCount(), c.expected);
        Graphics::Flush();
        EXPECT_EQ(g_TrianglesDrawn, c.expected);
        EXPECT_EQ(GLContext_Pixel(20, 10), kRed);
        EXPECT_EQ(GLContext_Pixel(120, 10), kBlue);
        // The joining triangles are degenerate: nothing between the strips.
        EXPECT_EQ(GLContext_Pixel(70, 10), 0u);
        EXPECT_EQ(GLContext_Pixel(70, 2), 0u);
    }
}

TEST_F(BatchTest, AStateChangeBetweenQuadsDrawsEachWithItsOwnState)
{
    // Half-transparent quads over opaque grey: normal blending halves the grey, additive keeps it.
    Graphics::Clear(0xFF404040, 1.0f, 0, 1);
    GR_D3D_Set_Blend(0);
    Quad(0, 0, 20, 20, 0x800000FF); // red
    GR_D3D_Set_Blend(1);
    Quad(10, 0, 30, 20, 0x80FF0000); // blue, overlapping
    Graphics::Flush();
    const auto channel = [](uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); };
    const uint32_t first = GLContext_Pixel(5, 10);
    EXPECT_NEAR(channel(first, 0), 0x9F, 2);
    EXPECT_NEAR(channel(first, 8), 0x20, 2);
    const uint32_t second = GLContext_Pixel(25, 10);
    EXPECT_NEAR(channel(second, 8), 0x40, 2);
    EXPECT_NEAR(channel(second, 16), 0xC0, 2);
}

TEST_F(BatchTest, AnUnknownUserFormatIsRefusedAndTheBatchKept)
{
    Quad(0, 0, 10, 10, kRed);
    CaptureConsole console;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    void* refused = Graphics::AllocVerts(ePrim_TriangleList, nullptr, kUserVertexFormatBit | 0xABCDE, 6);
    Graphics::DrawArrayEx(ePrim_TriangleList, 6, &console, kUserVertexFormatBit | 0xABCDE);
    dbg_csol = saved;
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(console.text, "Invalid vertex format: 0x10abcde\n");
    EXPECT_EQ(Graphics::CurrentVertexCount(), 6);
    Graphics::Flush();
    EXPECT_EQ(GLContext_Pixel(5, 5), kRed);
}

TEST_F(BatchTest, DrawingNoVerticesFromABufferDoesNotFlush)
{
    Quad(0, 0, 10, 10, kRed);
    VertexBuffer buffer;
    ASSERT_TRUE(buffer.Init(kVertexFormatColour, 6, 0));
    Graphics::DrawArrayFromVB(ePrim_TriangleList, 0, 0, kVertexFormatColour, nullptr, &buffer);
    Graphics::DrawArrayFromVB(ePrim_TriangleList, 6, 0, kVertexFormatColour, nullptr, nullptr);
    EXPECT_EQ(Graphics::CurrentVertexCount(), 6);
}

TEST_F(BatchTest, ABufferDrawsNoMoreThanItHolds)
{
    const SVertexColour quad[6] = {{0, 0, 0, kGreen},   {10, 0, 0, kGreen}, {10, 10, 0, kGreen},
                                   {10, 10, 0, kGreen}, {0, 10, 0, kGreen}, {0, 0, 0, kGreen}};
    VertexBuffer buffer;
    ASSERT_TRUE(buffer.Init(kVertexFormatColour, 6, 0));
    buffer.UpdateFromBuffer(quad, sizeof quad);
    g_TrianglesDrawn = 0;
    Graphics::DrawArrayFromVB(ePrim_TriangleList, 600, 0, kVertexFormatColour, nullptr, &buffer);
    EXPECT_EQ(g_TrianglesDrawn, 6);
    EXPECT_EQ(GLContext_Pixel(5, 5), kGreen);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
} // namespace

// A flush for lack of room grows the store past the request that did not fit, the strip-join
// reserve included, so a frame of many small requests settles into one batch.
TEST_F(BatchTest, FlushesForRoomGrowTheStoreUntilAFrameIsOneBatch)
{
    for (int frame = 0; frame < 12; ++frame)
    {
        for (int quad = 0; quad < 1000; ++quad)
            ASSERT_NE(Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatTextured, 6), nullptr);
        Graphics::Flush();
    }
    const int32_t before = g_numVertexBatches;
    for (int quad = 0; quad < 1000; ++quad)
        Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatTextured, 6);
    Graphics::Flush();
    EXPECT_EQ(g_numVertexBatches - before, 1);
}
