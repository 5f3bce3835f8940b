// A shown virtual key drawn on a real context: a white rectangle exactly over its own rectangle
// when the GUI is the device's size and there is no letterbox; a key in use but not shown is not
// drawn.
#include <epoxy/gl.h>

#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "support/GLTest.h"
#include "support/ScopedOverride.h"

namespace
{
class VirtualKeyDraw : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        white.Bind();
        VirtualKeys_Make();
    }
    void TearDown() override { VirtualKeys_Free(); }

    WhiteTextureOnUnit0 white;
    ScopedOverride<int32_t> m_guiWidth{g_GUI_Width, -1};
    ScopedOverride<int32_t> m_guiHeight{g_GUI_Height, -1};
};

TEST_F(VirtualKeyDraw, AShownKeyCoversItsRectangle)
{
    g_pVirtualKeys[3] =
        SVirtualKeyDef{kVirtualKeyInUse | kVirtualKeyShown, 3, 100, 50, 140, 80, 40, 30, 0, 0, 32, 0};
    g_pVirtualKeys[4] = SVirtualKeyDef{kVirtualKeyInUse, 4, 300, 300, 340, 340, 40, 40, 0, 0, 33, 0};
    IO_Render();
    Graphics::Flush();
    for (auto [x, y] : {std::pair{100, 50}, {139, 50}, {100, 79}, {139, 79}, {120, 65}})
        EXPECT_EQ(GLContext_Pixel(x, y), 0xFFFFFFFFu) << x << ", " << y;
    for (auto [x, y] : {std::pair{99, 50}, {140, 50}, {100, 49}, {100, 80}, {320, 320}})
        EXPECT_EQ(GLContext_Pixel(x, y), 0u) << x << ", " << y;
}
} // namespace
