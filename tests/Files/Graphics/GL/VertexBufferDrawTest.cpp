// Script vertex buffers drawn on a real context: through the batch, frozen, and after the GPU
// buffers were lost.
#include <epoxy/gl.h>

#include "Files/Buffer/BufferTable.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Vertex/VertexCall.h"
#include "support/GLTest.h"

namespace
{
struct VertexBufferDrawTest : GLTest
{
    int32_t format = 0;
    int32_t buffer = 0;
    // A quad over (10, 10)-(30, 30) of position (float2) and colour: one vertex colour per quad.
    void SetUp() override
    {
        GLTest::SetUp();
        format = MakeFormat({"position", "colour"});
        buffer = int32_t(VertexCall("vertex_create_buffer").Number());
        VertexCall("vertex_begin", {Real(buffer), Real(format)});
        const float corners[6][2] = {{10, 10}, {30, 10}, {30, 30}, {30, 30}, {10, 30}, {10, 10}};
        for (const auto& corner : corners)
        {
            VertexCall("vertex_position", {Real(buffer), Real(corner[0]), Real(corner[1])});
            VertexCall("vertex_colour", {Real(buffer), Real(0x00FF00), Real(1)});
        }
        VertexCall("vertex_end", {Real(buffer)});
    }
    void TearDown() override
    {
        Graphics::ResetVBuffers();
        FreeAllBufferVertex();
        FINALIZE_VertexFormats();
    }
    // Draws the buffer on a cleared frame and answers the pixels of (0, 0)-(40, 40).
    std::vector<uint32_t> Drawn(double texture = -1, double type = ePrim_TriangleList)
    {
        Graphics::Clear(0, 1.0f, 0, 1);
        EXPECT_EQ(VertexCall("vertex_submit", {Real(buffer), Real(type), Real(texture)}).error, "");
        Graphics::Flush();
        return GLContext_Read(0, 0, 40, 40);
    }
};

TEST_F(VertexBufferDrawTest, AFrozenBufferDrawsTheSamePixelsAlsoAfterItsGPUBufferWentAway)
{
    const std::vector<uint32_t> batched = Drawn();
    EXPECT_EQ(batched[20 * 40 + 20], 0xFF00FF00u);
    EXPECT_EQ(batched[5 * 40 + 5], 0u);
    EXPECT_EQ(VertexCall("vertex_freeze", {Real(buffer)}).error, "");
    ASSERT_TRUE(GetBufferVertex(buffer)->frozen);
    EXPECT_EQ(Drawn(), batched);
    InvalidateFrozenVBs();
    EXPECT_EQ(GetBufferVertex(buffer)->gpuBuffer, nullptr);
    EXPECT_EQ(Drawn(), batched);
    EXPECT_NE(GetBufferVertex(buffer)->gpuBuffer, nullptr);
    // A frozen buffer is not drawn as a fan.
    EXPECT_EQ(VertexCall("vertex_submit", {Real(buffer), Real(6), Real(-1)}).error,
              "vertex_submit: Primitive type error.");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(VertexBufferDrawTest, ATextureArgumentNamingNothingDrawsUntextured)
{
    const std::vector<uint32_t> plain = Drawn();
    // Not a texture id, not -1 and no page entry the table knows: never read through.
    for (double texture : {12345.0, double(0x7FFF0000), 1e15})
        EXPECT_EQ(Drawn(texture), plain) << texture;
}
} // namespace
