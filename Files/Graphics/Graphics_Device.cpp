/*
 * Holds the device's shared state (GL limits, sizes, feature flags) and takes the device through
 * its life. GR_D3D_Init opens the window, loads the default states, sets the view and makes the
 * white texture; GR_D3D_Reset frees the surfaces and sets the states up again; GR_D3D_End frees
 * what the device gathered. GL resources have their own pair of calls, InitOGLResources and
 * FINALIZE_Graphics_Display. Texture and render target sizes are checked here against the current
 * limits. The display mode and mouse calls answer with fixed values and change nothing.
 */
#include "Files/Graphics/Graphics_Device.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Shader.h"
#include "Files/Base/RunFlags.h"
#include "Files/Support/Stream.h"
#include "Files/Vertex/VertexBuffers.h"

bool g_GraphicsInitialised = false;
int32_t g_UsingGL2 = 1;
int32_t g_GLVersionMajor = 1, g_GLVersionMinor = 0;
char* g_GLSLVersionString = nullptr;
// The size checks below read these limits at each call, so a new value counts from the next check
// on.
int32_t MAX_TEXTURE_SIZE = 2048;
int32_t g_MaxViewportWidth = 2048, g_MaxViewportHeight = 2048, g_MaxRenderbufferSize = 2048;
bool g_SupportVBOs = true, g_SupportNPOT = true, g_Support24bitDepth = true,
     g_SupportPackedDepthStencil = true, g_SupportDepthStencilAttachment = true,
     g_SupportSeparate8bitStencil = false, g_SupportMinMaxLOD = true, g_SupportLODBias = true;
float g_MaxLODBias = 4.0f;
bool g_SupportAniso = false;
int32_t g_MaxAniso = 1;
int32_t g_DisplayWidth = 1024, g_DisplayHeight = 768;
// Zero until Graphics_SetDeviceSize; GR_D3D_Init takes its viewport and view from these, not from
// the region.
int32_t g_DeviceWidth = 0, g_DeviceHeight = 0;
int32_t region_width = 640, region_height = 480;
bool g_InterpolatePixels = false, g_KeepAspectRatio = false;
// Texture-table index and texture of the white pixel, set and cleared together; -1 and null mean
// there is none.
int32_t g_SolidWhiteTexture = -1;
Texture* g_SolidWhiteTexturePtr = nullptr;
bool begin_end = false;
bool g_fFlip = false;
int32_t g_CurrFBOWidth = 0, g_CurrFBOHeight = 0;
int32_t g_RenderTargetActive = 1;

namespace
{
void Tell(const char* call)
{
    if (g_GraphicsObserver.call) g_GraphicsObserver.call(call, 0);
}

// Every limit a texture meets before the driver sees it: each side 1 to the device's largest, and
// its pixels (4 bytes each) within the image limit every decoder and bitmap is held to.
bool SizeFits(const char* who, const char* what, int64_t width, int64_t height, int32_t largestWidth,
              int32_t largestHeight)
{
    who = who ? who : "graphics";
    // The image limit on a side holds even where the device would take more.
    largestWidth = std::min(largestWidth, kImageMaxSide);
    largestHeight = std::min(largestHeight, kImageMaxSide);
    if (width < 1 || height < 1 || width > largestWidth || height > largestHeight)
    {
        dbg_csol->Output("%s: %s of %lld x %lld refused (the device takes 1 x 1 to %d x %d)\n", who, what,
                         static_cast<long long>(width), static_cast<long long>(height), largestWidth,
                         largestHeight);
        return false;
    }
    // Read once, so the test and the message use the same limit. The product is 64-bit: 2048 x
    // 2048 needs 16,777,216 bytes. A size exactly at the limit passes.
    const int64_t limit = g_MaxDecompressedSize.load();
    if (width * height * 4 <= limit) return true;
    dbg_csol->Output("%s: %s of %lld x %lld refused (its %lld bytes pass the image limit of %lld)\n", who,
                     what, static_cast<long long>(width), static_cast<long long>(height),
                     static_cast<long long>(width * height * 4), static_cast<long long>(limit));
    return false;
}
} // namespace

bool Graphics_TextureFits(const char* who, int64_t width, int64_t height)
{
    return SizeFits(who, "texture", width, height, MAX_TEXTURE_SIZE, MAX_TEXTURE_SIZE);
}

bool Graphics_RenderTargetFits(const char* who, int64_t width, int64_t height)
{
    return SizeFits(who, "render target", width, height, Graphics_LargestTargetWidth(),
                    Graphics_LargestTargetHeight());
}

// A target must fit as a texture, a renderbuffer and a viewport, so the smallest limit rules:
// 8192, 4096 and 16384 give 4096.
int32_t Graphics_LargestTargetWidth()
{
    return std::min({MAX_TEXTURE_SIZE, g_MaxRenderbufferSize, g_MaxViewportWidth});
}

int32_t Graphics_LargestTargetHeight()
{
    return std::min({MAX_TEXTURE_SIZE, g_MaxRenderbufferSize, g_MaxViewportHeight});
}

FittedRect Graphics_FitRect(int64_t x, int64_t y, int64_t w, int64_t h)
{
    // At least 1, because 0 would put the lower bound 0 above the upper bound -1, which std::clamp
    // does not allow. For a limit of 2048, x is held to -4096..4095 and w to 0..2048. Each value
    // is clamped alone: moving x does not shorten w.
    const int64_t width = std::max(g_MaxViewportWidth, 1), height = std::max(g_MaxViewportHeight, 1);
    // The corners' range every device with viewport bounds gives at least.
    return FittedRect{int32_t(std::clamp<int64_t>(x, -2 * width, 2 * width - 1)),
                      int32_t(std::clamp<int64_t>(y, -2 * height, 2 * height - 1)),
                      int32_t(std::clamp<int64_t>(w, 0, width)), int32_t(std::clamp<int64_t>(h, 0, height))};
}

void Graphics_SetDisplaySize(int32_t width, int32_t height)
{
    g_DisplayWidth = width;
    g_DisplayHeight = height;
}

void Graphics_SetDeviceSize(int32_t width, int32_t height)
{
    // The game view fills the drawable: its client size is the device's.
    g_DeviceWidth = g_ClientWidth = width;
    g_DeviceHeight = g_ClientHeight = height;
}

bool GR_D3D_Init(void* window, int32_t width, int32_t height, int32_t flags)
{
    region_width = std::min(width, g_DisplayWidth);
    region_height = std::min(height, g_DisplayHeight);
    if (DisplayColorDepth() != 16 && DisplayColorDepth() != 32) return false; // never on this platform
    // A window that fails to open does not stop the set-up: the result is kept and returned at the
    // end.
    const bool opened = Graphics::OpenWindow(window, region_width, region_height, flags);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Graphics::SetMatrix(eMatrixWorld, kIdentity);
    GR_Texture_Init();
    g_States.Reset();
    GR_D3D_Settings_Init();
    Graphics::Clear(0, 1.0f, 0, 7);
    if (g_GraphicsInitialised)
    {
        // Queued vertices are drawn before the viewport changes to the whole device.
        Graphics::Flush();
        g_ViewPortX = 0;
        g_ViewPortY = 0;
        g_ViewPortW = g_DeviceWidth;
        g_ViewPortH = g_DeviceHeight;
        Graphics::SetViewPort(0, 0, g_DeviceWidth, g_DeviceHeight);
    }
    GR_D3D_Set_View_Area(0, 0, float(g_DeviceWidth), float(g_DeviceHeight), 0);
    Graphics::Init();
    _CreateBlankTexture();
    return opened;
}

bool CheckGLVersion(int32_t major, int32_t minor)
{
    // The minor number counts only when the majors are equal: 3.0 satisfies 2.1, 2.0 does not.
    return g_GLVersionMajor > major || (g_GLVersionMajor == major && g_GLVersionMinor >= minor);
}

bool HasExtension(const char* extensions, const char* name)
{
    return extensions && name && std::strstr(extensions, name) != nullptr;
}

void InitOGLResources()
{
    // The shader table's own programs come with the game shaders.
    InitTextureResources();
    InitShaderManagerResources();
    InitVertexBuilderResources();
}

void InvalidateOGLResources()
{
    // Released in the reverse of InitOGLResources' order.
    DeleteVertexBuilderResources();
    FreeShaderManagerResources();
    FreeTextureResources();
    // Every texture leaves the GPU with the context, render targets included.
    g_bForceSurfaceFlush = true;
    Graphics::TextureFlush(true);
    // Lowered right after the one flush that needs it, so later flushes do not inherit it.
    g_bForceSurfaceFlush = false;
}

void _CreateBlankTexture()
{
    // The index alone is not enough, as its texture may have been freed meanwhile. Keeping a live
    // one lets GR_D3D_Init run again without making a second.
    if (g_SolidWhiteTexture >= 0 && GR_Texture_Exists(g_SolidWhiteTexture)) return;
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    g_SolidWhiteTexture = GR_Texture_Create_And_Fill(1, 1, kWhite, 4);
    g_SolidWhiteTexturePtr = GR_Texture_Get_Surface(g_SolidWhiteTexture);
}

void _DestroyBlankTexture()
{
    if (g_SolidWhiteTexture >= 0) GR_Texture_Free(g_SolidWhiteTexture);
    // Cleared so that a second call frees nothing and the next _CreateBlankTexture makes a new
    // texture.
    g_SolidWhiteTexture = -1;
    g_SolidWhiteTexturePtr = nullptr;
}

void DeleteOGLResources()
{
    // Under FINALIZE_Graphics_Display, InvalidateOGLResources has already called this, so it has
    // to bear a second call.
    DeleteVertexBuilderResources();
    DeleteShaderManagerResources();
}

void FINALIZE_Graphics_Display()
{
    InvalidateOGLResources();
    DeleteOGLResources();
}

namespace Graphics
{
void Init()
{
    GraphicsPerf::Init();
    // Copied once: a later Graphics_SetDeviceSize does not touch these.
    g_CurrFBOWidth = g_DeviceWidth;
    g_CurrFBOHeight = g_DeviceHeight;
}

// Returns true whatever the shell does, so GR_D3D_Reset does not take its failure exit.
bool GraphicsReset()
{
    g_WindowShell.graphicsReset();
    return true;
}

// Empty, so GR_D3D_PartialReset does no more than tell the observer.
void UpdateWindowSize() {}
void EndInit() {}
void Quit() {}

int32_t FogType()
{
    return 1;
}

bool ShadersSupported()
{
    return g_UsingGL2 != 0;
}
} // namespace Graphics

bool GR_D3D_Reset()
{
    Tell("GR_D3D_Reset");
    GR_Surface_FreeAll();
    if (!Graphics::GraphicsReset()) return false;
    Graphics::Clear(0, 1.0f, 0, 7);
    if (!g_isTarn)
        GR_D3D_Settings_Init();
    else
        g_States.Force();
    return true;
}

void GR_D3D_PartialReset()
{
    Tell("GR_D3D_PartialReset");
    Graphics::UpdateWindowSize();
}

void GR_D3D_End()
{
    GR_Surface_FreeAll();
    // Puts the index back to -1, so a later GR_D3D_Init makes a new white texture.
    _DestroyBlankTexture();
    InvalidateFrozenVBs();
    GR_3DM_DeleteAllHWBuffers();
    Graphics::Quit();
    g_CM.Clean();
    // The start-up's saved states (and any a game left pushed) end with the device.
    g_States.ClearStack();
}

int32_t GR_Window_Get_Width()
{
    return g_DeviceWidth;
}

int32_t GR_Window_Get_Height()
{
    return g_DeviceHeight;
}

int32_t Graphics_DisplayWidth()
{
    return g_DisplayWidth;
}

int32_t Graphics_DisplayHeight()
{
    return g_DisplayHeight;
}

int32_t DisplayFrequency()
{
    return 60;
}

int32_t DisplayColorDepth()
{
    return 32;
}

// This and the setters below accept whatever they are given, so their success does not mean that a
// mode was set.
bool DisplayTest(int32_t, int32_t, int32_t, int32_t)
{
    return true;
}

bool DisplaySet(int32_t, int32_t, int32_t, int32_t)
{
    return true;
}

bool DisplaySetSize(int32_t, int32_t)
{
    return true;
}

bool DisplaySetFrequency(int32_t)
{
    return true;
}

bool DisplaySetColorDepth(int32_t)
{
    return true;
}

int32_t DisplayGetMouseX()
{
    return 0;
}

int32_t DisplayGetMouseY()
{
    return 0;
}

void DisplaySetMouse(int32_t, int32_t) {}
void DisplayReset() {}
void ExitFullScreen() {}

namespace Graphics
{
void SetMultiSample(int32_t) {}

int32_t PickResolution()
{
    return 0;
}

// Zero, so a caller must not divide GetTimer's value by it.
int64_t GetTimerFreq()
{
    return 0;
}

int64_t GetTimer()
{
    return 0;
}

void GetTiming() {}
void DrawNumber(int32_t, int32_t, int32_t) {}
void DrawChar(int32_t, int32_t, int32_t) {}
} // namespace Graphics
