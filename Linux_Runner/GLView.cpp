// The game view's GL side: the context, the frame bracket around the engine's drawing, and the
// present paced by the vertical-blank count.
#include "Linux_Runner/GLView.h"

#include <sys/stat.h>

#include <epoxy/gl.h>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/RenderTarget.h"
#include "Files/Graphics_API/GL_Layer.h"
#include "Files/Run/Run_Main.h"
#include "Files/Steam/Steam.h"
#include "Files/Support/Timing.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/GLRenderTarget.h"
#include "Linux_Runner/GLSplash.h"
#include "Linux_Runner/MainWindow.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Linux_Runner/VBlank.h"

namespace
{
// All the view's state in one object, so GLView_Forget can return to the starting state by
// assigning a fresh value. Whatever owns GL objects must be released before that assignment, or
// their ids are lost.
struct QXGLView
{
    bool bRequiresClear = false;
    bool bSupportRetina = false;
    bool bContextCreated = false;
    bool withGL = false; // a GL context is current (not so on the null host)
    // True only when waiting was asked for and the driver accepted it; endRender then reports its
    // swap times.
    bool swapInterval1 = false;
    // In points, before any high DPI scaling; 0 by 0 until the first effective setRenderSize.
    double renderWidth = 0, renderHeight = 0;
    int64_t presents = 0;
    GLRenderTarget primaryRenderTarget;
    _tTexture splash;
};
QXGLView s_view;

bool HasGL()
{
    // All three must hold: withGL keeps the view from drawing into a context that the GL layer
    // knows but this view did not open.
    return s_view.bContextCreated && s_view.withGL && GL_HasContext();
}

// The drawable's size (pixels) with high DPI, else the content size (points).
void DeviceSize(int32_t* width, int32_t* height)
{
    if (s_view.bSupportRetina)
        Host_GetDrawableSize(width, height);
    else
        Host_GetWindowContentSize(width, height);
}

void ReadDeviceSize()
{
    int32_t width = 0, height = 0;
    DeviceSize(&width, &height);
    g_ClientWidth = width;
    g_ClientHeight = height;
    Graphics_SetDeviceSize(width, height);
}

// Every channel written for the clears; the caller's mask back afterwards.
struct AllChannels
{
    // glClear obeys the colour mask, so a channel the game has masked off would otherwise keep its
    // old contents. The mask is read from GL itself and put back when the scope ends.
    GLboolean saved[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    AllChannels()
    {
        GL::Note("glGetBooleanv");
        glGetBooleanv(GL_COLOR_WRITEMASK, saved);
        GL::ColorMask(true, true, true, true);
    }
    ~AllChannels() { GL::ColorMask(saved[0], saved[1], saved[2], saved[3]); }
};

void ClearColourAndDepth()
{
    GL::Note("glClear");
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The drawable whole: viewport and scissor over it, no scissor test, black and far as the clear
// values.
void ResetToDrawable()
{
    int32_t width = 0, height = 0;
    DeviceSize(&width, &height);
    GL::Viewport(0, 0, width, height);
    GL::Scissor(0, 0, width, height);
    GL::Enable(GL_SCISSOR_TEST, false);
    GL::ClearColor(0, 0, 0, 1);
    GL::Note("glClearDepth");
    glClearDepth(1.0);
}
// "splash.png" as given (the working folder), else the bundle's.
void LoadSplash()
{
    struct stat info;
    // A directory of that name does not count, so the bundle's image is used then.
    const bool here = stat("splash.png", &info) == 0 && S_ISREG(info.st_mode);
    loadTextureFile(here ? "splash.png" : Host_ResourcePath("splash.png").c_str(), &s_view.splash);
}
} // namespace

const char* prepareGL(int32_t width, int32_t height)
{
    // A second call reports success without opening anything, and its size is ignored.
    if (s_view.bContextCreated) return nullptr;
    s_view.bSupportRetina = Host_BundleValue("QXMacUseRetina") != nullptr;
    if (const char* steamId = Host_BundleValue("QXMacSteamId")) MacAppSteamInit(steamId);
    bool withGL = false;
    // On failure bContextCreated is still false, so frames stay refused and a later call tries
    // again.
    if (const char* reason = Host_OpenMainWindow(width, height, s_view.bSupportRetina, &withGL))
        return reason;
    s_view.withGL = withGL;
    // Only a real context is announced: a test's own context stays the GL layer's otherwise.
    if (withGL)
    {
        GL_SetContextCurrent(true);
        GL_ProbeFramebufferEntryPoints();
        LoadSplash();
    }
    int32_t points = 0, unused = 0, pixels = 0;
    Host_GetWindowContentSize(&points, &unused);
    Host_GetDrawableSize(&pixels, &unused);
    // Pixels per point, taken from the widths alone: 800 points over 1600 pixels gives 2.0. If
    // either width is 0 the factor is 1.0, which also avoids dividing by zero.
    g_backingScaleFactor = points > 0 && pixels > 0 ? double(pixels) / double(points) : 1.0;
    // Must be set before setRenderSize, which refuses to work without it; the scale factor above
    // must be ready too, as the target's size uses it.
    s_view.bContextCreated = true;
    s_view.bRequiresClear = true;
    setRenderSize(width, height);
    return nullptr;
}

bool GLView_ContextCreated()
{
    return s_view.bContextCreated;
}

void GLView_Forget()
{
    // The GL objects go first, while their context still exists; closing the window comes after.
    if (HasGL())
    {
        Host_GLMakeCurrent();
        GLRenderTarget_Release(&s_view.primaryRenderTarget);
        freeTexture(&s_view.splash);
    }
    // Tests the view and not HasGL, so a window opened without GL is closed as well.
    if (s_view.bContextCreated) Host_CloseMainWindow();
    const int64_t presents = s_view.presents;
    s_view = QXGLView{};
    s_view.presents = presents;
}

bool GLView_SupportsRetina()
{
    return s_view.bSupportRetina;
}

void setRenderSize(double width, double height)
{
    if (!s_view.bContextCreated)
    {
        dbg_csol->Output("Nil context detected \n");
        return;
    }
    // Skips remaking the target, which would lose its contents for nothing.
    if (width == s_view.renderWidth && height == s_view.renderHeight) return;
    s_view.bRequiresClear = true;
    if (s_view.withGL) Host_GLMakeCurrent();
    GLRenderTarget_Release(&s_view.primaryRenderTarget);
    s_view.renderWidth = width;
    s_view.renderHeight = height;
    double scaledWidth = width, scaledHeight = height;
    // The target is sized in pixels while the stored render size stays in points: 800 x 600 at a
    // factor of 2.0 makes a 1600 x 1200 target.
    if (s_view.bSupportRetina)
    {
        scaledWidth *= g_backingScaleFactor;
        scaledHeight *= g_backingScaleFactor;
    }
    ReadDeviceSize();
    const std::vector<HostScreen> screens = Host_Screens();
    const int32_t display = Host_WindowDisplay();
    if (display < int32_t(screens.size()))
        Graphics_SetDisplaySize(screens[size_t(display)].width, screens[size_t(display)].height);
    dbg_csol->Output("!!!!########  rendersize=(%f,%f) - displayWidthHeight(%d,%d)\n", scaledWidth,
                     scaledHeight, g_DisplayWidth, g_DisplayHeight);
    if (HasGL()) GLRenderTarget_Create(&s_view.primaryRenderTarget, scaledWidth, scaledHeight);
}

const GLRenderTarget& GLView_RenderTarget()
{
    return s_view.primaryRenderTarget;
}

void setSplashFile(const char* path)
{
    if (!HasGL()) return;
    Host_GLMakeCurrent();
    // Freed before loading, because the new texture is recorded in the same place and the old id
    // would be lost.
    freeTexture(&s_view.splash);
    loadTextureFile(path, &s_view.splash);
}

void setSplashData(const void* data, size_t length)
{
    if (!HasGL()) return;
    Host_GLMakeCurrent();
    freeTexture(&s_view.splash);
    loadTextureData(data, length, &s_view.splash);
}

void GLView_RenderSize(double* width, double* height)
{
    *width = s_view.renderWidth;
    *height = s_view.renderHeight;
}

void reshape()
{
    // Only marks the clear; the new size itself is read by the next beginRender.
    s_view.bRequiresClear = true;
}

bool GLView_RequiresClear()
{
    return s_view.bRequiresClear;
}

void beginRender(bool splash)
{
    if (!s_view.bContextCreated) return;
    // Read every frame, so a resized window is picked up here, before the splash is fitted to
    // g_ClientWidth and g_ClientHeight.
    ReadDeviceSize();
    if (!HasGL())
    {
        // With nothing to clear, the request still counts as served, so the flag behaves the same
        // without GL.
        s_view.bRequiresClear = false;
        return;
    }
    Host_GLMakeCurrent();
    // The live render-buffer entry is the window's; binding the primary target would do nothing.
    pushRenderBufferStack();
    ResetToDrawable();
    // glClear leaves the depth buffer alone while depth writes are off, so they are turned on
    // before the clears.
    GL::DepthMask(true);
    {
        AllChannels channels;
        if (s_view.bRequiresClear)
        {
            s_view.bRequiresClear = false;
            ClearColourAndDepth();
        }
        if (splash)
        {
            ClearColourAndDepth();
            renderFullScreenProportional(s_view.splash, g_ClientWidth, g_ClientHeight);
        }
    }
    // The scissor test was off so that the clears reached the whole drawable; the engine's drawing
    // starts with it on.
    GL::Enable(GL_SCISSOR_TEST, true);
    GL::Enable(GL_BLEND, true);
    GL::Enable(GL_DEPTH_TEST, true);
}

void endRender(bool flip)
{
    if (!s_view.bContextCreated) return;
    if (HasGL())
    {
        // Undoes the push in beginRender, so the two calls must come in pairs.
        popRenderBufferStack();
        // The window's own framebuffer has to be bound first: GL_BACK is not a valid draw buffer
        // for a framebuffer object.
        bindFBO(0, -1, -1);
        GL::Note("glDrawBuffer");
        glDrawBuffer(GL_BACK);
        if (flip)
        {
            AllChannels channels;
            ResetToDrawable();
        }
        GL::Note("glFinish");
        glFinish();
    }
    // Outside the GL branch, so frames are paced and counted without a context too. With one,
    // glFinish has already returned, so the wait starts after the GPU's work is done.
    if (!g_UseSleepTiming) WaitForVBlank(g_SyncInterval);
    // Taken just before the swap, so VBlank_Presented gets the times on both sides of it.
    const int64_t start = Timing_Time();
    Host_GLSwap();
    if (s_view.swapInterval1) VBlank_Presented(start, Timing_Time());
    ++s_view.presents;
}

void GLView_Clear()
{
    // The pending-clear flag is not touched, so the next beginRender still does its own clear.
    if (!HasGL()) return;
    GL::ClearColor(0, 0, 0, 1);
    GL::Note("glClearDepth");
    glClearDepth(1.0);
    AllChannels channels;
    ClearColourAndDepth();
}

int64_t GLView_Presents()
{
    return s_view.presents;
}

void setWaitForVBlank(bool wait)
{
    // The host call stands first so that it also runs when `wait` is false; the other way round,
    // interval 0 would never be set.
    s_view.swapInterval1 = Host_GLSetSwapInterval(wait ? 1 : 0) && wait;
}
