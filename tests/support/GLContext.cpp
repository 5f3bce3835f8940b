/*
 * Makes one off-screen EGL context for the process and puts the renderer back to a known state on
 * it for each test. GLContext_Open first goes through GLContext_MakeCurrent, which creates the
 * context on first use, and then resets the engine's globals and opens the device. The read
 * functions need that context current and turn GL's bottom-up rows into the runner's top-down
 * ones. A failure is kept as text in g_failure and handed to the caller.
 */
#include "support/GLContext.h"

#include <cstdio>
#include <cstdlib>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/RenderTarget.h"
#include "Files/Graphics/Shader.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics_API/GL_Context.h"

namespace
{
// Create fills these in turn: display, surface, context. A failure part way leaves the later ones
// at their EGL_NO_ values.
EGLDisplay g_display = EGL_NO_DISPLAY;
EGLSurface g_surface = EGL_NO_SURFACE;
EGLContext g_context = EGL_NO_CONTEXT;
std::string g_failure; // set once when the context cannot be made

// Must follow the failed call directly, since eglGetError reports only the latest EGL call.
// Returns false so that Create can fail and report in one statement.
bool Fail(const std::string& why)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", unsigned(eglGetError()));
    g_failure = why + " (EGL error " + code + ")";
    return false;
}

// Each step needs the one before it: display, initialisation, config, surface, API, context.
bool Create()
{
    // Set before the first EGL call, as the driver reads it while loading; the last 1 replaces a
    // value already in the environment.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // The surfaceless platform needs no X or Wayland server, so the tests can run on a machine
    // without a screen.
    g_display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (g_display == EGL_NO_DISPLAY) return Fail("no surfaceless EGL display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(g_display, &major, &minor)) return Fail("eglInitialize failed");
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_STENCIL_SIZE,
                                       8,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // Finding no match is still a successful call, so the count has to be checked as well.
    if (!eglChooseConfig(g_display, configAttributes, &config, 1, &configs) || configs < 1)
        return Fail("no RGBA 8 / depth 24 / stencil 8 pbuffer config");
    const EGLint surfaceAttributes[] = {EGL_WIDTH, kGLContextWidth, EGL_HEIGHT, kGLContextHeight, EGL_NONE};
    g_surface = eglCreatePbufferSurface(g_display, config, surfaceAttributes);
    if (g_surface == EGL_NO_SURFACE) return Fail("eglCreatePbufferSurface failed");
    // EGL creates OpenGL ES contexts unless told otherwise, so this has to come before
    // eglCreateContext.
    if (!eglBindAPI(EGL_OPENGL_API)) return Fail("no desktop GL API");
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    g_context = eglCreateContext(g_display, config, EGL_NO_CONTEXT, contextAttributes);
    if (g_context == EGL_NO_CONTEXT) return Fail("eglCreateContext failed");
    return true;
}
} // namespace

bool GLContext_MakeCurrent(std::string* error)
{
    // A static local runs Create once per process: after a failure, later calls report the same
    // reason without trying again.
    static const bool created = Create();
    // Skipped when the context is already current on this thread. Unlike creation, this step is
    // tried again on the next call if it fails.
    if (created && eglGetCurrentContext() != g_context &&
        !eglMakeCurrent(g_display, g_surface, g_surface, g_context))
        g_failure = "eglMakeCurrent failed";
    const bool current = created && eglGetCurrentContext() == g_context;
    if (!current)
    {
        if (error) *error = g_failure;
        return false;
    }
    // Reached only with the context really current, so the GL layer is never told so after a
    // failure.
    GL_SetContextCurrent(true);
    return true;
}

bool GLContext_Open(std::string* error)
{
    if (!GLContext_MakeCurrent(error)) return false;
    // Whatever the last test left behind.
    Graphics::ResetVBuffers();
    g_ShaderDirtyM = false;
    // -1 stands for no user shader, both for the active one and for the one due next.
    g_ActiveUserShaderM = g_NextActiveUserShaderM = -1;
    g_bManualClear = false;
    GR_3DMode = false;
    GR_Depth = 0;
    g_LightFlags = 0;
    // The rate the timing overlay prints over its bar: the last frame's, which a frame ended on
    // the real clock leaves at whatever that frame took.
    g_curRoomFPS = 0;
    g_MaxUsedLights = 0;
    g_RenderTargetActive = 1;
    g_GraphicsInitialised = false;
    begin_end = false;
    g_fFlip = false;
    g_DefaultTextureStage = 0;
    // Textures: the window's framebuffer, a fresh render-buffer stack, default switches.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // With the flag down, the stack counts as not set up, so no render target of an earlier test
    // is carried over.
    g_RenderBufferStackInitialised = false;
    g_CurrentFrameBuffer = 0;
    g_TextureScale = 1;
    g_TextureDebugMessages = 0;
    g_MarkVerts = false;
    Draw_Alpha = 255;
    g_SupportNPOT = true;
    g_ForceTextureSet = false;
    // GL's own bindings outlive a test just as the globals do, so texture and program are unbound
    // too.
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    Graphics_SetDisplaySize(1024, 768);
    Graphics_SetDeviceSize(kGLContextWidth, kGLContextHeight);
    // Runs after the resets above, so the device opens on these values and not on the last test's.
    GR_D3D_Init(nullptr, kGLContextWidth, kGLContextHeight, 0);
    // Waits until GL has carried out the commands issued so far, so none of the set-up is still
    // pending when the test starts.
    glFinish();
    return true;
}

// The rectangle should lie inside the 640 × 480 buffer, with w and h not negative: GL leaves
// pixels outside it undefined.
std::vector<uint32_t> GLContext_Read(int32_t x, int32_t y, int32_t w, int32_t h)
{
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    // Four bytes a pixel keep every row a multiple of 4, so no padding is written; an alignment of
    // 8 left by other code would pad odd widths and run past the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL counts rows from the bottom, so the lowest row of the rectangle is its origin: y 20 with
    // h 1 reads GL row 459. The bytes come as R, G, B, A, which a little-endian host reads as
    // 0xAABBGGRR; opaque red is 0xFF0000FF.
    glReadPixels(x, kGLContextHeight - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL gives the bottom row first.
    std::vector<uint32_t> topFirst(pixels.size());
    // Row 0 of the result takes row h - 1 of what GL gave: with h = 3, rows 0, 1, 2 come from 2,
    // 1, 0.
    for (int32_t row = 0; row < h; ++row)
        for (int32_t column = 0; column < w; ++column)
            topFirst[size_t(row) * size_t(w) + size_t(column)] =
                pixels[size_t(h - 1 - row) * size_t(w) + size_t(column)];
    return topFirst;
}

// Each call is a GL read that waits for the drawing before it; for many pixels, one GLContext_Read
// of the area is cheaper.
uint32_t GLContext_Pixel(int32_t x, int32_t y)
{
    return GLContext_Read(x, y, 1, 1)[0];
}
