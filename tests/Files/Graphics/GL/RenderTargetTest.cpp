// Render targets and the render-buffer stack on a real context: the stack's limits, colour
// attachments and draw buffers, drawing into a target, flushes that spare or clear it, both
// framebuffer entry points, and a target that may not be sampled while it is drawn into.
#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderTarget.h"
#include "Files/Graphics/Texture.h"
#include "Platform/MemoryManager.h"
#include "support/CaptureConsole.h"
#include "support/GLTest.h"

namespace
{
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00;

class RenderTargetTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        m_saved = dbg_csol;
        dbg_csol = &debug;
    }
    void TearDown() override
    {
        while (Graphics::RestoreRenderTarget())
        {
        }
        GL_UseFramebufferEntryPoints(eFramebuffer_Core);
        for (Texture* texture : m_textures)
            Graphics::FreeTexture(texture);
        g_bForceSurfaceFlush = false;
        dbg_csol = m_saved;
    }

    Texture* Target(int32_t size = 32, bool depth = false)
    {
        Texture* texture = Graphics::CreateTexture(
            size, size, 1, eTextureFlags_RenderTarget | (depth ? eTextureFlags_DepthBuffer : 0), 6);
        m_textures.push_back(texture);
        return texture;
    }

    // Fills the target with `colour` through the batch, then returns to the window.
    static void Paint(Texture* target, uint32_t colour)
    {
        ASSERT_TRUE(Graphics::SaveRenderTarget());
        ASSERT_TRUE(Graphics::SetRenderTarget(0, target));
        GR_D3D_Set_View_Port(0, 0, target->width, target->height);
        GR_D3D_Set_View_Area(0, 0, float(target->width), float(target->height), 0);
        auto* v = static_cast<SVertexColour*>(
            Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatColour, 6));
        const float s = float(target->width);
        const float corners[6][2] = {{0, 0}, {s, 0}, {s, s}, {s, s}, {0, s}, {0, 0}};
        for (int i = 0; i < 6; ++i)
            v[i] = {corners[i][0], corners[i][1], 0, colour};
        ASSERT_TRUE(Graphics::RestoreRenderTarget());
        GR_D3D_Set_View_Port(0, 0, kGLContextWidth, kGLContextHeight);
        GR_D3D_Set_View_Area(0, 0, float(kGLContextWidth), float(kGLContextHeight), 0);
    }

    static uint32_t Centre(Texture* texture)
    {
        uint8_t* block = Graphics::Texture_GrabRect(texture, texture->width / 2, texture->height / 2, 1, 1);
        uint32_t value = 0xDEADBEEF;
        if (block) std::memcpy(&value, block, 4);
        MemoryManager::Free(block);
        return value;
    }

    CaptureConsole debug;
    tagIConsole* m_saved = nullptr;
    std::vector<Texture*> m_textures;
};
} // namespace

TEST_F(RenderTargetTest, TheStackHoldsOneHundredEntries)
{
    initRenderBufferStack();
    EXPECT_EQ(countRenderBufferStack(), 0);
    EXPECT_EQ(topRenderBufferStack().width, -1);
    EXPECT_FALSE(Graphics::RestoreRenderTarget()); // nothing saved
    for (int i = 0; i < 99; ++i)
        ASSERT_TRUE(pushRenderBufferStack());
    EXPECT_EQ(countRenderBufferStack(), 99);
    EXPECT_FALSE(pushRenderBufferStack());
    EXPECT_EQ(countRenderBufferStack(), 99);
    EXPECT_EQ(topRenderBufferStack().width, kGLContextWidth);
    for (int i = 0; i < 120; ++i)
        popRenderBufferStack();
    EXPECT_EQ(countRenderBufferStack(), 0);
}

// Colour targets: at most 4 (GL offers more here), index 1..3 only onto a framebuffer object, and
// binding a new target at 0 detaches the attachments first, so only attachment 0 is drawn.
TEST_F(RenderTargetTest, ColourAttachmentsAndDrawBuffers)
{
    initRenderBufferStack();
    GLint offered = 0;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &offered);
    EXPECT_EQ(g_maxColAttachments, std::min(offered, 4));
    Texture *a = Target(), *b = Target(), *c = Target();
    EXPECT_TRUE(Graphics::SetRenderTarget(1, a)); // the window is live: nothing attached
    EXPECT_EQ(renderBufferStack[0].colour[1], 0);
    EXPECT_FALSE(Graphics::SetRenderTarget(4, a));
    EXPECT_FALSE(Graphics::SetRenderTarget(-1, a));

    ASSERT_TRUE(Graphics::SaveRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, a));
    EXPECT_EQ(g_RenderTargetActive, -1);
    EXPECT_EQ(g_CurrentFrameBuffer, a->glFramebuffer);
    ASSERT_TRUE(Graphics::SetRenderTarget(2, b));
    GLint buffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER1, &buffer);
    EXPECT_EQ(buffer, GL_COLOR_ATTACHMENT2);
    ASSERT_TRUE(Graphics::SetRenderTarget(0, c));
    EXPECT_EQ(renderBufferStack[renderBufferStackTop].colour[2], 0);
    glGetIntegerv(GL_DRAW_BUFFER0, &buffer);
    EXPECT_EQ(buffer, GL_COLOR_ATTACHMENT0);
    glGetIntegerv(GL_DRAW_BUFFER1, &buffer);
    EXPECT_EQ(buffer, GL_NONE);

    // The target being drawn into may not be sampled.
    Graphics::SetTexture(0, c);
    EXPECT_NE(debug.text.find("Trying to set texture that is also bound as surface - bailing...\n"),
              std::string::npos);

    ASSERT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_EQ(g_RenderTargetActive, 1);
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A target keeps what was drawn into it through a flush unless the flush is forced; then it comes
// back as a new, cleared target at its next use.
TEST_F(RenderTargetTest, DrawnTargetsSurviveUnforcedFlushes)
{
    Texture* target = Target(32, true);
    EXPECT_NE(target->glDepthBuffer, kNoGLName);
    Paint(target, kRed);
    EXPECT_EQ(Centre(target), kRed);
    Graphics::FlushTexture(target);
    EXPECT_TRUE(target->OnGPU());
    EXPECT_EQ(Centre(target), kRed);

    g_bForceSurfaceFlush = true;
    Graphics::FlushTexture(target);
    g_bForceSurfaceFlush = false;
    EXPECT_FALSE(target->OnGPU());
    EXPECT_EQ(target->glFramebuffer, -1);
    ASSERT_TRUE(Graphics::SaveRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, target)); // made again at its use
    ASSERT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_TRUE(target->OnGPU());
    EXPECT_NE(target->glFramebuffer, -1);
    EXPECT_EQ(Centre(target), 0u);
    Paint(target, kGreen);
    EXPECT_EQ(Centre(target), kGreen);
}

// The EXT entry points make working targets too; without framebuffer objects a target has none
// and says so once.
TEST_F(RenderTargetTest, EntryPointsAndTheirAbsence)
{
    GL_UseFramebufferEntryPoints(eFramebuffer_EXT);
    Texture* ext = Target(16, true);
    ASSERT_GT(ext->glFramebuffer, 0);
    Paint(ext, kGreen);
    EXPECT_EQ(Centre(ext), kGreen);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    GL_UseFramebufferEntryPoints(eFramebuffer_None);
    debug.text.clear();
    Texture* none = Target(16);
    EXPECT_EQ(none->glFramebuffer, -1);
    EXPECT_NE(debug.text.find("no framebuffer objects"), std::string::npos);
    ASSERT_TRUE(Graphics::SaveRenderTarget());
    EXPECT_TRUE(Graphics::SetRenderTarget(0, none));
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    EXPECT_EQ(g_RenderTargetActive, 1);
}
