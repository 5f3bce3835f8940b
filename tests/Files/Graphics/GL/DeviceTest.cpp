// The device on a real context: what opening it prints and sets in GL, and the GL information map.
#include <epoxy/gl.h>

#include <algorithm>

#include "Files/Base/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RefString.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Support/DS_Map.h"
#include "support/CaptureConsole.h"
#include "support/GLTest.h"

namespace
{
using DeviceTest = GLTest;

// Fits names with a single value only: GL writes as many integers as the name has, so GL_VIEWPORT
// would run past the one variable. A name GL rejects leaves the 0 in place.
GLint Integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

TEST_F(DeviceTest, OpeningPrintsTheCapabilitiesAndKeepsDesktopGLAtVersionOne)
{
    // The console is swapped in for this one call and the saved one put back before any check
    // runs, since the capture lives on this test's stack and the global pointer must not outlast
    // it.
    CaptureConsole console;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    GR_D3D_Init(nullptr, 640, 480, 0);
    dbg_csol = saved;
    // The lines are searched for separately, so their order is not checked. The GLSL major version
    // 4 and the anisotropy limit of 16 tie the test to a context that reports them.
    for (const char* line :
         {"OpenGL: version string ", "OpenGL: vendor string ", "OpenGL GLSL: version string 4.",
          "Extensions:\n", "Anisotropic filtering supported, max aniso 16\n"})
        EXPECT_NE(console.text.find(line), std::string::npos) << line;
    // Desktop GL is not an embedded profile: the runner's version stays 1.0.
    EXPECT_EQ(console.text.find("VBOs supported"), std::string::npos);
    EXPECT_EQ(g_GLVersionMajor, 1);
    EXPECT_EQ(g_GLVersionMinor, 0);
    // Buffers and non-power-of-two textures are expected although the version stays 1.0, so the
    // version numbers can't be used to tell whether they are there.
    EXPECT_TRUE(g_SupportVBOs && g_SupportNPOT);
    EXPECT_FLOAT_EQ(g_MaxLODBias, 4.0f);
    EXPECT_TRUE(g_SupportAniso);
    EXPECT_EQ(g_MaxAniso, 16);
    EXPECT_GE(MAX_TEXTURE_SIZE, 2048);
}

// The limits every size is held to are the context's own, read when it was announced.
TEST_F(DeviceTest, TheLimitsAreTheContextsOwn)
{
    GLint viewport[2] = {};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    EXPECT_EQ(g_MaxViewportWidth, viewport[0]);
    EXPECT_EQ(g_MaxViewportHeight, viewport[1]);
    EXPECT_EQ(MAX_TEXTURE_SIZE, Integer(GL_MAX_TEXTURE_SIZE));
    EXPECT_EQ(g_MaxRenderbufferSize, Integer(GL_MAX_RENDERBUFFER_SIZE));
    // The tightest of the three limits wins: with a viewport of 16384, textures of 8192 and
    // renderbuffers of 16384, the largest width is 8192.
    EXPECT_EQ(Graphics_LargestTargetWidth(),
              std::min({viewport[0], Integer(GL_MAX_TEXTURE_SIZE), Integer(GL_MAX_RENDERBUFFER_SIZE)}));
    // GL keeps an error until it is read, so this also catches one raised by earlier calls.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DeviceTest, TheStartStateReachesGL)
{
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    EXPECT_EQ(Integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_DEPTH_WRITEMASK), GL_TRUE);
    // GL gives x, y, width and height in that order, so the size is in elements 2 and 3.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DeviceTest, GraphicsInformationHasSixKeys)
{
    CDS_Map map;
    AddGraphicsInfo(&map);
    AddGraphicsInfo(nullptr); // nothing, no crash
    EXPECT_EQ(map.Size(), 6);
    for (const char* key : {"GL_VERSION", "GL_VENDOR", "GL_RENDERER", "GL_EXTENSIONS",
                            "GL_SHADING_LANGUAGE_VERSION", "GL_MAX_TEXTURE_SIZE"})
    {
        RValue name{};
        QXCreateString(&name, key);
        const MapStore* entry = map.Find(&name);
        ASSERT_NE(entry, nullptr) << key;
        const bool number = std::string(key) == "GL_MAX_TEXTURE_SIZE";
        // Both arms are cast to uint32_t so that the conditional has one type to compare with the
        // stored kind. The texture size is held as a number, the other five entries as strings.
        EXPECT_EQ(entry->m_value.kind, number ? uint32_t(VALUE_REAL) : uint32_t(VALUE_STRING)) << key;
        FREE_RValue(&name);
    }
}
} // namespace
