// Page entries of two pages drawn on a real context and read back at probe pixels: scaled and
// rotated draws, a trimmed part, corner colours and tiling; draws from one page are one draw call.
#include <epoxy/gl.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Graphics_API/GL_Context.h"
#include "support/GLTest.h"

namespace
{
constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000;

std::vector<std::string> g_calls;

void Record(const char* name)
{
    g_calls.push_back(name);
}

class PageDrawTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // Page A: 16 × 16, the left half red, the right half green. Page B: 8 × 8 blue.
        std::vector<uint32_t> a(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                a[size_t(y * 16 + x)] = x < 8 ? kRed : kGreen;
        m_pageA = GR_Texture_Create_And_Fill(16, 16, a.data(), uint32_t(a.size() * 4));
        const std::vector<uint32_t> b(8 * 8, kBlue);
        m_pageB = GR_Texture_Create_And_Fill(8, 8, b.data(), uint32_t(b.size() * 4));
    }
    void TearDown() override { g_GLTrace = GL_DefaultTraceHooks(); }

    QXTPageEntry WholeA() const { return QXTPageEntry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(m_pageA)}; }
    QXTPageEntry WholeB() const { return QXTPageEntry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(m_pageB)}; }

    int32_t m_pageA = -1, m_pageB = -1;
};
} // namespace

TEST_F(PageDrawTest, EntriesOfTwoPagesReachTheirPixels)
{
    QXTPageEntry a = WholeA(), b = WholeB();
    // Scaled by 2 at (20, 20): red over x 20-36, green over 36-52.
    ASSERT_TRUE(GR_Texture_Draw(&a, 0, 0, 20, 20, 2, 2, 0, 0xFFFFFF, 1.0f));
    // Turned a quarter about (100, 40): x runs up the screen, y to the right.
    ASSERT_TRUE(GR_Texture_Draw(&a, 0, 0, 100, 40, 1, 1, float(std::numbers::pi / 2), 0xFFFFFF, 1.0f));
    // A trimmed entry (4 transparent columns cut away on the left) drawn in part from column 0:
    // the draw moves 4 pixels right and shows 8 pixels of the image, all red.
    QXTPageEntry trimmed{0, 0, 16, 16, 4, 0, 16, 16, 20, 16, int16_t(m_pageA)};
    ASSERT_TRUE(GR_Texture_Draw_Part(&trimmed, 0, 0, 12, 16, 200, 20, 1, 1, 0, 0xFFFFFF, 1.0f));
    // Corner colours over page B: blue × half grey.
    ASSERT_TRUE(GR_Texture_Draw_Part_Color(&b, 0, 0, 8, 8, 300, 20, 2, 2, 0, 0x808080, 0x808080, 0x808080,
                                           0x808080, 1.0f));
    // Page B tiled across the whole width at y 100.
    ASSERT_TRUE(GR_Texture_Draw_Tiled(&b, 0, 0, 3, 100, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1.0f));
    Graphics::Flush();

    EXPECT_EQ(GLContext_Pixel(25, 30), kRed);
    EXPECT_EQ(GLContext_Pixel(45, 30), kGreen);
    EXPECT_EQ(GLContext_Pixel(55, 30), 0u);
    EXPECT_EQ(GLContext_Pixel(104, 36), kRed);   // image column 4, row 4
    EXPECT_EQ(GLContext_Pixel(104, 28), kGreen); // image column 12
    EXPECT_EQ(GLContext_Pixel(96, 36), 0u);      // nothing left of the turned corner
    EXPECT_EQ(GLContext_Pixel(206, 30), kRed);
    EXPECT_EQ(GLContext_Pixel(211, 30), kRed);
    EXPECT_EQ(GLContext_Pixel(213, 30), 0u);
    EXPECT_EQ(GLContext_Pixel(202, 30), 0u);
    const uint32_t tinted = GLContext_Pixel(308, 28);
    EXPECT_NEAR(int((tinted >> 16) & 0xFF), 128, 1);
    EXPECT_EQ(tinted & 0xFFFF, 0u);
    for (int x : {0, 5, 320, 639})
        EXPECT_EQ(GLContext_Pixel(x, 104), kBlue) << x;
    EXPECT_EQ(GLContext_Pixel(320, 110), 0u);
}

TEST_F(PageDrawTest, DrawsFromOnePageAreOneDrawCall)
{
    QXTPageEntry a = WholeA(), b = WholeB();
    // Warm the batch store so no draw flushes for room.
    for (int i = 0; i < 8; ++i)
        GR_Texture_Draw_Simple(&a, 0, 0);
    Graphics::Flush();
    g_calls.clear();
    g_GLTrace.call = Record;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(GR_Texture_Draw(&a, 0, 0, float(20 * i), 0, 1, 1, 0, 0xFFFFFF, 1.0f));
    ASSERT_TRUE(GR_Texture_Draw(&b, 0, 0, 0, 50, 1, 1, 0, 0xFFFFFF, 1.0f));
    Graphics::Flush();
    int draws = 0;
    for (const std::string& call : g_calls)
        draws += call == "glDrawArrays";
    EXPECT_EQ(draws, 2); // page A's five quads, then page B's
    EXPECT_EQ(GLContext_Pixel(85, 3), kRed);
    EXPECT_EQ(GLContext_Pixel(4, 54), kBlue);
}
