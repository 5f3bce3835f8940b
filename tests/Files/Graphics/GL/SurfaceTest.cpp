// Surfaces on a real context: ids, the target stack and what it saves, drawing into a surface
// and reading it back, drawing a surface onto the window, losing the context, and moving pixels
// between surfaces and buffers.
#include <epoxy/gl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Buffer/Buffer.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Code/Exception.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Room/Room_Views.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/RenderTarget.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/Graphics/Texture.h"
#include "Files/Support/Bitmap.h"
#include "Files/Variable/Variable_GameState.h"
#include "Files/Vertex/VertexCall.h"
#include "Platform/MemoryManager.h"
#include "support/CaptureConsole.h"
#include "support/GLTest.h"

void InitOGLResources();
void InvalidateOGLResources();
bool GR_D3D_Reset();

namespace
{
class SurfaceTest : public GLTest
{
protected:
    static constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000, kClear = 0;

    template <typename Call> static std::string Raised(Call&& call)
    {
        try
        {
            call();
        }
        catch (const QXKSCException& e)
        {
            return e.Message() ? e.Message() : "(no text)";
        }
        return "";
    }

    // A filled rectangle through the batch, untextured.
    static void FillRect(float x1, float y1, float x2, float y2, uint32_t colour)
    {
        auto* v = static_cast<SVertexColour*>(
            Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatColour, 6));
        ASSERT_NE(v, nullptr);
        const float corners[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}};
        for (int i = 0; i < 6; ++i)
            v[i] = {corners[i][0], corners[i][1], 0, colour};
    }

    // The bitmap's pixels, top row first, as 0xAABBGGRR.
    static std::vector<uint32_t> Pixels(IBitmap* bitmap)
    {
        std::vector<uint32_t> pixels;
        if (!bitmap) return pixels;
        int32_t stride = 0;
        auto* rows = static_cast<uint8_t*>(bitmap->LockBits(0, nullptr, &stride));
        for (int32_t y = 0; rows && y < bitmap->GetHeight(); ++y)
            for (int32_t x = 0; x < bitmap->GetWidth(); ++x)
            {
                uint32_t value = 0;
                std::memcpy(&value, rows + int64_t(y) * stride + x * 4, 4);
                pixels.push_back(value);
            }
        bitmap->UnlockBits(nullptr);
        delete bitmap;
        return pixels;
    }

    void SetUp() override
    {
        GLTest::SetUp();
        g_GraphicsInitialised = true;
        m_saved = dbg_csol;
        dbg_csol = &debug;
        g_currSurfID = 0;
        g_isTarn = false;
        Window();
    }
    void TearDown() override
    {
        for (int i = 0; i < kSurfaceStackSize && StackSP > 0; ++i)
            QXKSC_surface_reset_target();
        StackSP = 0;
        GR_Surface_FreeAll();
        std::fill(std::begin(currenttargets), std::end(currenttargets), -1);
        g_ApplicationWidth = g_ApplicationHeight = -1;
        dbg_csol = m_saved;
    }

    static void Window()
    {
        GR_D3D_Set_View_Port(0, 0, kGLContextWidth, kGLContextHeight);
        GR_D3D_Set_View_Area(0, 0, float(kGLContextWidth), float(kGLContextHeight), 0);
    }

    // A surface of `size` filled with a red top-left quarter over green.
    static int32_t Painted(int32_t size)
    {
        const int32_t id = GR_Surface_Create(size, size, -1);
        EXPECT_TRUE(QXKSC_surface_set_target_ext(0, id));
        const float s = float(size);
        FillRect(0, 0, s, s, kGreen);
        FillRect(0, 0, s / 2, s / 2, kRed);
        EXPECT_TRUE(QXKSC_surface_reset_target());
        return id;
    }

    static uint32_t SurfacePixel(int32_t id, int32_t x, int32_t y)
    {
        const std::vector<uint32_t> pixels = Pixels(GR_Surface_Screenshot_Part(id, x, y, 1, 1));
        return pixels.empty() ? 0xDEADBEEF : pixels[0];
    }

    static uint32_t WindowPixel(int32_t x, int32_t y)
    {
        Graphics::Flush();
        return GLContext_Pixel(x, y);
    }

    CaptureConsole debug;
    tagIConsole* m_saved = nullptr;
};
} // namespace

TEST_F(SurfaceTest, IdsAreNeverReusedAndSizesAnswer)
{
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 0);
    EXPECT_EQ(GR_Surface_Create(16, 4, -1), 1);
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 2);
    GR_Surface_Free(1, false);
    EXPECT_FALSE(GR_Surface_Exists(1));
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 3);
    EXPECT_EQ(GR_Surface_Create(8, 8, 1), -1); // re-creating needs an existing record
    EXPECT_EQ(GR_Surface_Get_Width(1), -1);
    EXPECT_EQ(GR_Surface_Get_Texture(1), -1);

    // 128 apart: one bucket, both found.
    g_currSurfID = 128;
    EXPECT_EQ(GR_Surface_Create(4, 2, -1), 128);
    EXPECT_EQ(GR_Surface_Get_Width(128), 4);
    EXPECT_EQ(GR_Surface_Get_Height(0), 8);

    // An unused surface resizes under its id with a new texture.
    EXPECT_TRUE(GR_Surface_Resize(2, 32, 24));
    EXPECT_EQ(GR_Surface_Get_Width(2), 32);
    EXPECT_EQ(GR_Surface_Get_Height(2), 24);
    EXPECT_EQ(GR_Texture_Get(GR_Surface_Get_Texture(2))->width, 32);

    // The application surface answers the application size and is freed only by force.
    g_ApplicationSurface = 3;
    g_ApplicationWidth = 100;
    g_ApplicationHeight = 50;
    EXPECT_EQ(GR_Surface_Get_Width(3), 100);
    EXPECT_EQ(GR_Surface_Get_Height(3), 50);
    GR_Surface_Free(3, false);
    EXPECT_TRUE(GR_Surface_Exists(3));
    EXPECT_TRUE(GR_Surface_Resize(3, 20, 10));
    EXPECT_EQ(g_ApplicationWidth, 20);
    EXPECT_EQ(g_ApplicationHeight, 10);

    GR_Surface_FreeAll();
    for (int32_t id : {0, 2, 3, 128})
        EXPECT_FALSE(GR_Surface_Exists(id)) << id;
    EXPECT_EQ(g_ApplicationSurface, kNoApplicationSurface);
}

// Drawn between set and reset, a shape lands in the surface (top row first) and the window's
// viewport and view area come back.
TEST_F(SurfaceTest, DrawIntoASurfaceAndReadItBack)
{
    GR_D3D_Set_View_Port(10, 20, 300, 200);
    GR_D3D_Set_View_Area(5, 6, 300, 200, 0);
    float viewBefore[16], projBefore[16];
    Graphics::GetMatrix(eMatrixView, viewBefore);
    Graphics::GetMatrix(eMatrixProjection, projBefore);

    const int32_t id = Painted(32);
    EXPECT_EQ(StackSP, 0);
    EXPECT_EQ(QXKSC_surface_get_target(), -1);
    EXPECT_EQ(g_ViewPortX, 10);
    EXPECT_EQ(g_ViewPortY, 20);
    EXPECT_EQ(g_ViewPortW, 300);
    EXPECT_EQ(g_ViewPortH, 200);
    EXPECT_EQ(g_ViewAreaX, 5);
    EXPECT_EQ(g_ViewAreaY, 6);
    float viewAfter[16], projAfter[16];
    Graphics::GetMatrix(eMatrixView, viewAfter);
    Graphics::GetMatrix(eMatrixProjection, projAfter);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(viewAfter[i], viewBefore[i]) << i;
        EXPECT_FLOAT_EQ(projAfter[i], projBefore[i]) << i;
    }

    const std::vector<uint32_t> all = Pixels(GR_Surface_Screenshot_Part(id, 0, 0, 32, 32));
    ASSERT_EQ(all.size(), 32u * 32u);
    EXPECT_EQ(all[2 * 32 + 2], kRed);    // top left
    EXPECT_EQ(all[2 * 32 + 29], kGreen); // top right
    EXPECT_EQ(all[29 * 32 + 2], kGreen); // bottom left
    EXPECT_EQ(all[15 * 32 + 15], kRed);  // the quarter's last pixel
    EXPECT_EQ(all[16 * 32 + 16], kGreen);

    // Partly outside: the message, and the outside stays transparent black.
    const std::vector<uint32_t> part = Pixels(GR_Surface_Screenshot_Part(id, -5, 0, 10, 10));
    ASSERT_EQ(part.size(), 100u);
    EXPECT_NE(
        debug.text.find("Trying to grab data from outside surface bounds: x = -5, y = 0, w = 10, h = 10\n"),
        std::string::npos);
    for (int32_t y = 0; y < 10; ++y)
    {
        EXPECT_EQ(part[y * 10 + 4], kClear) << y;
        EXPECT_EQ(part[y * 10 + 5], kRed) << y;
    }
    EXPECT_EQ(GR_Surface_Screenshot_Part(id, 0, 0, 0, 4), nullptr);
    EXPECT_EQ(GR_Surface_Screenshot_Part(id, 0, 0, 1 << 20, 1 << 20), nullptr);
    EXPECT_EQ(GR_Surface_Screenshot_Part(99, 0, 0, 4, 4), nullptr);
}

// Newer layout: the set makes the default camera active at the surface's size; the reset gives
// the active camera the saved view and projection matrices and restores the viewport, whatever
// was done to the cameras while the surface was the target.
TEST_F(SurfaceTest, TheStackRestoresTheActiveCamera)
{
    g_isTarn = true;
    CreateDefaultCamera();
    CCamera* camera = g_CM.CreateCamera();
    qxMatrix view = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, -7, 0, 1}};
    qxMatrix projection = {{2.0f / 300, 0, 0, 0, 0, -2.0f / 200, 0, 0, 0, 0, 1.0f / 32000, 0, 0, 0, 0, 1}};
    camera->SetViewMat(view);
    camera->SetProjMat(projection);
    g_CM.SetActiveCamera(camera->GetID());
    GR_D3D_Set_View_Port(3, 4, 300, 200);

    const int32_t id = GR_Surface_Create(16, 16, -1);
    ASSERT_TRUE(QXKSC_surface_set_target_ext(0, id));
    EXPECT_EQ(g_ViewPortW, 16);
    CCamera* active = g_CM.GetActiveCamera();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetID(), g_DefaultCameraID);
    EXPECT_EQ(active->m_viewWidth, 16);
    qxMatrix other = {{3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 1, 1, 1, 1}};
    active->SetViewMat(other);
    active->SetProjMat(other);
    ASSERT_TRUE(QXKSC_surface_reset_target());

    ASSERT_EQ(g_CM.GetActiveCamera(), active);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(active->m_viewMat.m[i], view.m[i]) << i;
        EXPECT_FLOAT_EQ(active->m_projMat.m[i], projection.m[i]) << i;
    }
    EXPECT_EQ(g_ViewPortX, 3);
    EXPECT_EQ(g_ViewPortW, 300);
    g_CM.Clean();
    g_isTarn = false;
}

TEST_F(SurfaceTest, TheTargetStack)
{
    const int32_t a = GR_Surface_Create(16, 16, -1), b = GR_Surface_Create(16, 16, -1);
    initRenderBufferStack();
    const int32_t windowLevel = countRenderBufferStack();

    // Target 1 while the window is live: recorded, nothing attached, no stack entry.
    EXPECT_TRUE(QXKSC_surface_set_target_ext(1, b));
    EXPECT_EQ(QXKSC_surface_get_target_ext(1), b);
    EXPECT_EQ(StackSP, 0);
    currenttargets[1] = -1;

    // Target 1 on a surface target attaches colour attachment 1; the reset takes both off.
    ASSERT_TRUE(QXKSC_surface_set_target_ext(0, a));
    EXPECT_EQ(countRenderBufferStack(), windowLevel + 1);
    ASSERT_TRUE(QXKSC_surface_set_target_ext(1, b));
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    EXPECT_EQ(GLuint(name), GR_Texture_Get_Surface(GR_Surface_Get_Texture(b))->glTexture);
    EXPECT_TRUE(FindActiveSurface(b));
    EXPECT_EQ(QXKSC_surface_get_target_ext(4), -1);
    EXPECT_FALSE(QXKSC_surface_set_target_ext(4, b));
    ASSERT_TRUE(QXKSC_surface_reset_target());
    EXPECT_EQ(QXKSC_surface_get_target_ext(1), -1);
    EXPECT_EQ(countRenderBufferStack(), windowLevel);

    // Setting the surface already at target 0 pushes an entry but binds nothing; its reset
    // leaves the render-buffer stack alone.
    ASSERT_TRUE(QXKSC_surface_set_target_ext(0, a));
    ASSERT_TRUE(QXKSC_surface_set_target_ext(0, a));
    EXPECT_EQ(StackSP, 2);
    EXPECT_EQ(countRenderBufferStack(), windowLevel + 1);

    // In use (current or saved): it cannot be resized.
    EXPECT_NE(Raised([&] { GR_Surface_Resize(a, 8, 8); })
                  .find("Surface in use via surface_set_target(). It can not be resized until it has been "
                        "removed from the surface stack."),
              std::string::npos);
    EXPECT_EQ(GR_Surface_Get_Width(a), 16);

    ASSERT_TRUE(QXKSC_surface_reset_target());
    EXPECT_EQ(countRenderBufferStack(), windowLevel + 1);
    ASSERT_TRUE(QXKSC_surface_reset_target());
    EXPECT_EQ(countRenderBufferStack(), windowLevel);
    EXPECT_EQ(QXKSC_surface_get_target(), -1);

    EXPECT_NE(Raised([] { QXKSC_surface_reset_target(); })
                  .find("Unbalanced surface stack. you are trying to pop a surface that has not been set."),
              std::string::npos);
    EXPECT_NE(Raised([] { QXKSC_surface_set_target_ext(0, 77); })
                  .find("Trying to set a surface target that does not exist."),
              std::string::npos);

    // 17 nested sets are accepted, the 18th raises.
    for (int i = 0; i < 17; ++i)
        ASSERT_TRUE(QXKSC_surface_set_target_ext(0, i % 2 ? a : b)) << i;
    EXPECT_NE(Raised([&] { QXKSC_surface_set_target_ext(0, a); })
                  .find("Surface stack is full - ensure surface_reset_target() is called for each "
                        "surface_set_target()."),
              std::string::npos);
    EXPECT_EQ(StackSP, 17);
}

// A surface with a red top-left quarter over green, drawn onto the window every way.
TEST_F(SurfaceTest, DrawnOntoTheWindow)
{
    const int32_t id = Painted(32);
    struct Case
    {
        const char* name;
        std::function<void()> draw;
        int32_t x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {"simple", [&] { GR_Surface_DrawSimple(id, 100, 100); }, 102, 102, kRed},
        {"simple, lower right", [&] { GR_Surface_DrawSimple(id, 100, 100); }, 129, 129, kGreen},
        {"scaled", [&] { GR_Surface_Draw(id, 100, 100, 2, 2, 0, 0xFFFFFF, 1); }, 130, 130, kRed},
        {"scaled, beyond", [&] { GR_Surface_Draw(id, 100, 100, 2, 2, 0, 0xFFFFFF, 1); }, 140, 100 + 60,
         kGreen},
        // 90 degrees anticlockwise on screen: the surface stands above its origin, its top-left
        // quarter at the origin's upper right.
        {"rotated", [&] { GR_Surface_Draw(id, 100, 100, 1, 1, 90, 0xFFFFFF, 1); }, 104, 96, kRed},
        {"rotated, above", [&] { GR_Surface_Draw(id, 100, 100, 1, 1, 90, 0xFFFFFF, 1); }, 104, 80, kGreen},
        {"rotated, right", [&] { GR_Surface_Draw(id, 100, 100, 1, 1, 90, 0xFFFFFF, 1); }, 120, 96, kGreen},
        {"part", [&] { QXKSC_draw_surface_part_ext(id, 8, 8, 16, 16, 100, 100, 1, 1, 0xFFFFFF, 1); }, 102,
         102, kRed},
        {"part, green", [&] { QXKSC_draw_surface_part_ext(id, 8, 8, 16, 16, 100, 100, 1, 1, 0xFFFFFF, 1); },
         110, 110, kGreen},
        {"stretched", [&] { GR_Surface_DrawStretched(id, 100, 100, 64, 32, 0xFFFFFF, 1); }, 130, 10 + 100,
         kRed},
        {"stretched, right", [&] { GR_Surface_DrawStretched(id, 100, 100, 64, 32, 0xFFFFFF, 1); }, 140, 102,
         kGreen},
        {"stretched to width 0", [&] { GR_Surface_DrawStretched(id, 100, 100, 0, 32, 0xFFFFFF, 1); }, 102,
         102, kClear},
        {"tinted", [&] { GR_Surface_Draw(id, 100, 100, 1, 1, 0, 0x0000FF, 1); }, 120, 120,
         kClear | 0xFF000000},
        {"tiled", [&] { GR_Surface_DrawTiled(id, 0, 0, 1, 1, true, true, 0, 0, 640, 480, 0xFFFFFF, 1); },
         32 * 5 + 2, 32 * 3 + 2, kRed},
        {"tiled, green",
         [&] { GR_Surface_DrawTiled(id, 0, 0, 1, 1, true, true, 0, 0, 640, 480, 0xFFFFFF, 1); }, 32 * 5 + 20,
         32 * 3 + 2, kGreen},
        {"missing id", [&] { GR_Surface_Draw(id + 9, 100, 100, 1, 1, 0, 0xFFFFFF, 1); }, 102, 102, kClear},
    };
    for (const Case& c : cases)
    {
        Graphics::Clear(0, 1, 0, 1);
        c.draw();
        EXPECT_EQ(WindowPixel(c.x, c.y), c.expected) << c.name;
    }
    EXPECT_NE(Raised([&] { QXKSC_draw_surface_part_ext(id + 9, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFF, 1); })
                  .find("Trying to use non-existing surface."),
              std::string::npos);
}

// Context loss: the record, id and size stay and the next use finds it cleared; a device reset
// frees every surface.
TEST_F(SurfaceTest, LostSurfacesComeBackEmpty)
{
    const int32_t id = Painted(16);
    ASSERT_EQ(SurfacePixel(id, 2, 2), kRed);
    InvalidateOGLResources();
    InitOGLResources();
    EXPECT_TRUE(GR_Surface_Exists(id));
    EXPECT_EQ(GR_Surface_Get_Width(id), 16);
    EXPECT_EQ(SurfacePixel(id, 2, 2), kClear);
    EXPECT_EQ(SurfacePixel(id, 12, 12), kClear);

    // Drawable again.
    ASSERT_TRUE(QXKSC_surface_set_target_ext(0, id));
    FillRect(0, 0, 16, 16, kBlue);
    ASSERT_TRUE(QXKSC_surface_reset_target());
    EXPECT_EQ(SurfacePixel(id, 8, 8), kBlue);

    g_ApplicationSurface = id;
    GR_D3D_Reset();
    EXPECT_FALSE(GR_Surface_Exists(id));
    EXPECT_EQ(g_ApplicationSurface, kNoApplicationSurface);
}

TEST_F(SurfaceTest, BuffersRoundTripThePixels)
{
    const int32_t id = GR_Surface_Create(4, 3, -1);
    std::vector<uint8_t> bytes(4 * 3 * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    IBuffer source(int(bytes.size()), eBuffer_Format_Fixed, 1);
    std::memcpy(source.GetData(), bytes.data(), bytes.size());
    source.SetSurface(id, 0, 0);

    IBuffer grown(1, eBuffer_Format_Grow, 1);
    grown.GetSurface(id, 0, 0, 0);
    ASSERT_GE(grown.GetSize(), int(bytes.size()));
    EXPECT_EQ(std::memcmp(grown.GetData(), bytes.data(), bytes.size()), 0);

    // A fixed buffer keeps the rows that fit: two of three rows here.
    IBuffer fixed(40, eBuffer_Format_Fixed, 1);
    fixed.GetSurface(id, 0, 0, 0);
    EXPECT_EQ(std::memcmp(fixed.GetData(), bytes.data(), 32), 0);
    EXPECT_EQ(fixed.GetData()[32], 0);

    // A short buffer and a negative offset change nothing.
    IBuffer zeros(int(bytes.size()), eBuffer_Format_Fixed, 1);
    IBuffer shortOne(int(bytes.size()) - 1, eBuffer_Format_Fixed, 1);
    shortOne.SetSurface(id, 0, 0);
    zeros.SetSurface(id, -4, 0);
    IBuffer check(int(bytes.size()), eBuffer_Format_Fixed, 1);
    check.GetSurface(id, 0, 0, 0);
    EXPECT_EQ(std::memcmp(check.GetData(), bytes.data(), bytes.size()), 0);

    // Through the built-ins: a missing id raises, an existing one round-trips from an offset.
    const double buffer = VertexCall("buffer_create", {Real(64), Real(1), Real(1)}).Number();
    EXPECT_EQ(VertexCall("buffer_get_surface", {Real(buffer), Real(99), Real(0), Real(0), Real(0)}).error,
              "surface does not exist 99");
    EXPECT_EQ(VertexCall("buffer_set_surface", {Real(buffer), Real(99), Real(0), Real(0), Real(0)}).error,
              "surface does not exist 99");
    IBuffer* table = GetIBuffer(int(buffer));
    ASSERT_NE(table, nullptr);
    std::memcpy(table->GetData() + 8, bytes.data(), bytes.size());
    std::vector<uint8_t> reversed(bytes.rbegin(), bytes.rend());
    Graphics::Surface_SetRect(reversed.data(), GR_Texture_Get_Surface(GR_Surface_Get_Texture(id)), 0, 0, 4,
                              3);
    EXPECT_EQ(VertexCall("buffer_set_surface", {Real(buffer), Real(id), Real(0), Real(8), Real(0)}).error,
              "");
    EXPECT_EQ(VertexCall("buffer_get_surface", {Real(buffer), Real(id), Real(0), Real(0), Real(0)}).error,
              "");
    EXPECT_EQ(std::memcmp(table->GetData(), bytes.data(), bytes.size()), 0);
    VertexCall("buffer_delete", {Real(buffer)});
}

// A 4 x 4 block at (-2, 0) into an 8 x 8 texture: columns 0-1 take source columns 2-3.
TEST_F(SurfaceTest, SetRectClipsRowByRow)
{
    const int32_t id = GR_Surface_Create(8, 8, -1);
    Texture* texture = GR_Texture_Get_Surface(GR_Surface_Get_Texture(id));
    uint32_t block[16];
    for (uint32_t i = 0; i < 16; ++i)
        block[i] = 0xFF000000u | (i + 1);
    Graphics::Surface_SetRect(block, texture, -2, 0, 4, 4);
    const std::vector<uint32_t> pixels = Pixels(GR_Surface_Screenshot_Part(id, 0, 0, 8, 8));
    ASSERT_EQ(pixels.size(), 64u);
    for (uint32_t row = 0; row < 4; ++row)
    {
        EXPECT_EQ(pixels[row * 8 + 0], block[row * 4 + 2]) << row;
        EXPECT_EQ(pixels[row * 8 + 1], block[row * 4 + 3]) << row;
        EXPECT_EQ(pixels[row * 8 + 2], kClear) << row;
    }
    EXPECT_EQ(pixels[4 * 8 + 0], kClear);
}

// A copy puts the source rectangle in place, upright, and leaves matrices, viewport and the bound
// framebuffer as they were.
TEST_F(SurfaceTest, SurfaceCopyPutsARectangleInPlace)
{
    const int32_t source = Painted(32);
    const int32_t target = GR_Surface_Create(64, 64, -1);
    GR_D3D_Set_View_Port(10, 20, 300, 200);
    GR_D3D_Set_View_Area(5, 6, 300, 200, 0);
    float before[3][16];
    Graphics::GetMatrix(eMatrixView, before[0]);
    Graphics::GetMatrix(eMatrixProjection, before[1]);
    Graphics::GetMatrix(eMatrixWorld, before[2]);

    // Source (8, 8, 16, 16): its top-left 8 x 8 is red, the rest green.
    Graphics::SurfaceCopy(GR_Texture_Get_Surface(GR_Surface_Get_Texture(target)), 10, 20,
                          GR_Texture_Get_Surface(GR_Surface_Get_Texture(source)), 8, 8, 16, 16);

    float after[3][16];
    Graphics::GetMatrix(eMatrixView, after[0]);
    Graphics::GetMatrix(eMatrixProjection, after[1]);
    Graphics::GetMatrix(eMatrixWorld, after[2]);
    for (int m = 0; m < 3; ++m)
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(after[m][i], before[m][i]) << m << " " << i;
    EXPECT_EQ(old_view_port_x, 10);
    EXPECT_EQ(old_view_port_w, 300);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    const std::vector<uint32_t> pixels = Pixels(GR_Surface_Screenshot_Part(target, 0, 0, 64, 64));
    ASSERT_EQ(pixels.size(), 64u * 64u);
    EXPECT_EQ(pixels[21 * 64 + 11], kRed);   // near the copy's top left
    EXPECT_EQ(pixels[34 * 64 + 24], kGreen); // near its bottom right
    EXPECT_EQ(pixels[19 * 64 + 11], kClear); // above it
    EXPECT_EQ(pixels[21 * 64 + 9], kClear);  // left of it
    EXPECT_EQ(pixels[37 * 64 + 20], kClear); // below it
}

namespace
{
std::vector<std::string> g_calls;
int CallCount(const char* name)
{
    return int(std::count(g_calls.begin(), g_calls.end(), std::string(name)));
}
} // namespace

// A surface stretched to its own size in white with blending off (the application surface's blit)
// is copied between framebuffers instead of shaded, onto the window and into another surface
// alike, and the pixels are those of the shaded quad; blended, or off whole pixels, it is shaded.
TEST_F(SurfaceTest, AnUnblendedOneToOneStretchIsCopiedWithTheQuadsPixels)
{
    const int32_t id = Painted(32);
    const int32_t target = GR_Surface_Create(64, 64, -1);
    // The 48 x 48 region around the drawn square at (10, 20) of the window or of `target`.
    const auto drawn = [&](bool intoSurface, bool blend, float x)
    {
        if (intoSurface)
        {
            EXPECT_TRUE(QXKSC_surface_set_target_ext(0, target));
        }
        Graphics::Clear(kBlue, 1, 0, 1);
        g_States.SetRenderState(eRS_AlphaBlendEnable, blend ? 1 : 0);
        g_calls.clear();
        g_GLTrace.call = [](const char* name) { g_calls.push_back(name); };
        GR_Surface_DrawStretched(id, x, 20, 32, 32, 0xFFFFFF, 1);
        Graphics::Flush();
        g_GLTrace = GL_DefaultTraceHooks();
        g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
        if (!intoSurface) return GLContext_Read(2, 12, 48, 48);
        EXPECT_TRUE(QXKSC_surface_reset_target());
        return Pixels(GR_Surface_Screenshot_Part(target, 2, 12, 48, 48));
    };
    for (bool intoSurface : {false, true})
    {
        SCOPED_TRACE(intoSurface ? "into a surface" : "onto the window");
        const std::vector<uint32_t> shaded = drawn(intoSurface, true, 10);
        EXPECT_EQ(CallCount("glDrawArrays"), 1);
        EXPECT_EQ(CallCount("glBlitFramebuffer"), 0);
        const std::vector<uint32_t> copied = drawn(intoSurface, false, 10);
        EXPECT_EQ(CallCount("glDrawArrays"), 0);
        EXPECT_EQ(CallCount("glBlitFramebuffer"), 1);
        ASSERT_EQ(copied.size(), 48u * 48u);
        EXPECT_EQ(copied, shaded);
        EXPECT_EQ(copied[(22 - 12) * 48 + (12 - 2)], kRed);   // the square's top left
        EXPECT_EQ(copied[(50 - 12) * 48 + (40 - 2)], kGreen); // its bottom right
        EXPECT_EQ(copied[(19 - 12) * 48 + (12 - 2)], kBlue);  // above it
        drawn(intoSurface, false, 10.5f);
        EXPECT_EQ(CallCount("glDrawArrays"), 1);
        EXPECT_EQ(CallCount("glBlitFramebuffer"), 0);
    }
}
