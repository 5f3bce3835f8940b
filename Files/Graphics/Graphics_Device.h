#pragma once
// The GL device as the runner sees it: the base state when the window opens, the capabilities
// read from GL, the default drawing state, device reset and end, and the display answers that are
// fixed on this platform. The context itself is made by the platform layer, which tells the GL
// layer when it is current (GL_SetContextCurrent); without one the device opens all the same and
// the renderer runs as its null backend (no GL call, nothing printed). Main thread only.
#include <cstdint>

class CDS_Map;

// The window's GL state has been set up; matrix, clear, viewport, alpha-test and frame
// operations do nothing while it is false.
extern bool g_GraphicsInitialised;
extern int32_t g_UsingGL2;                         // always 1: the GLSL path
extern int32_t g_GLVersionMajor, g_GLVersionMinor; // as the runner understands it: 1.0 on desktop GL
extern char* g_GLSLVersionString;                  // engine-heap copy of GL_SHADING_LANGUAGE_VERSION, or "0"
extern int32_t MAX_TEXTURE_SIZE;                   // 2048 until read from GL
// The other sides the device takes, in pixels: a viewport's width and height
// (GL_MAX_VIEWPORT_DIMS) and a render buffer's side (GL_MAX_RENDERBUFFER_SIZE). They and
// MAX_TEXTURE_SIZE are read from GL whenever a context is announced; without one (the null
// renderer) they are what a small GL 2 device reports: 2048 each.
extern int32_t g_MaxViewportWidth, g_MaxViewportHeight, g_MaxRenderbufferSize;
extern bool g_SupportVBOs, g_SupportNPOT, g_Support24bitDepth, g_SupportPackedDepthStencil,
    g_SupportDepthStencilAttachment, g_SupportSeparate8bitStencil, g_SupportMinMaxLOD, g_SupportLODBias;
extern float g_MaxLODBias;
extern bool g_SupportAniso;
extern int32_t g_MaxAniso;
// Display size (1024 × 768 until the shell reports one) and the drawable's size (pixels).
extern int32_t g_DisplayWidth, g_DisplayHeight;
extern int32_t g_DeviceWidth, g_DeviceHeight;
// The window region the runner draws into (640 × 480 until the device opens).
extern int32_t region_width, region_height;
extern bool g_InterpolatePixels, g_KeepAspectRatio; // start-up flags 0x8 and 0x10
// The 1×1 opaque white texture for untextured drawing through textured paths (a texture-table
// entry made when the device opens): -1 and null while absent.
extern int32_t g_SolidWhiteTexture;
struct Texture;
extern Texture* g_SolidWhiteTexturePtr;
extern bool begin_end; // a scene is open
extern bool g_fFlip;   // present requested for this frame
// Size of the frame buffer being drawn into (the device's, or a render target's).
extern int32_t g_CurrFBOWidth, g_CurrFBOHeight;
// 1 while drawing to the window, -1 while a render target is bound (kept by the render-target
// stack).
extern int32_t g_RenderTargetActive;

// Whether a width × height texture, or render target (a texture with a depth and stencil render
// buffer, drawn into through a viewport of its size), fits the device: each side 1 to the
// device's largest, and width × height × 4 bytes within the image limit (g_MaxDecompressedSize).
// This is the one answer every texture maker asks before anything is made (the driver's own
// refusal is the only later one). When not, one debug-console line "<who>: <texture|render
// target> of <w> x <h> refused (...)" naming the limit, and false. Sizes are taken whole
// (64-bit), so no caller's product or sum overflows before it is checked.
bool Graphics_TextureFits(const char* who, int64_t width, int64_t height);
bool Graphics_RenderTargetFits(const char* who, int64_t width, int64_t height);
// The largest width and height of a render target on the device (the window and the application
// surface, which starts at the window's size, are held to them).
int32_t Graphics_LargestTargetWidth();
int32_t Graphics_LargestTargetHeight();

// A viewport or scissor rectangle (pixels) as the device may be given it: width and height
// clamped to 0..the largest viewport, x and y to -2 to 2 times that less 1 (the least range of
// viewport bounds GL gives). Whole numbers in, so callers compute corners without overflow; what a
// device can show is unchanged.
struct FittedRect
{
    int32_t x, y, w, h;
};
FittedRect Graphics_FitRect(int64_t x, int64_t y, int64_t w, int64_t h);

// The platform layer reports the display and the drawable's sizes (pixels).
void Graphics_SetDisplaySize(int32_t width, int32_t height);
void Graphics_SetDeviceSize(int32_t width, int32_t height);

// Opens the device on the window with the region (width, height) clamped to the display and the
// start-up flags; true when the window opened.
bool GR_D3D_Init(void* window, int32_t width, int32_t height, int32_t flags);
// Reads and prints the GL capabilities (nothing without a context).
void GetOpenGLInfo();
// Reads MAX_TEXTURE_SIZE and the viewport and render-buffer limits from GL; a value GL does not
// give keeps what it was. Nothing without a context. The GL layer calls it when a context is
// announced, so the limits hold before any size reaches the device.
void Graphics_ReadDeviceLimits();
// Adds "GL_VERSION", "GL_VENDOR", "GL_RENDERER", "GL_EXTENSIONS",
// "GL_SHADING_LANGUAGE_VERSION" (texts) and "GL_MAX_TEXTURE_SIZE" (number) to `map`; nothing for
// a null map or without a context.
void AddGraphicsInfo(CDS_Map* map);
// The runner's GL version is above major, or equal with a minor of at least minor.
bool CheckGLVersion(int32_t major, int32_t minor);
// `name` occurs in `extensions`; false when either is null.
bool HasExtension(const char* extensions, const char* name);
// Prints "OpenGL Error: %s  -  0x%04X\n" when GL reports an error.
void GLError(const char* where);
// Texture resources, then the shader table's programs, then the default shaders.
void InitOGLResources();
// Frees the default-shader, shader-table and texture resources, then flushes every texture.
void InvalidateOGLResources();
void DeleteOGLResources();
void FINALIZE_Graphics_Display();
// Makes the 1×1 white texture (a texture-table entry) when absent; frees it when present.
void _CreateBlankTexture();
void _DestroyBlankTexture();

namespace Graphics
{
// Sets up the GL base state and resources; true.
bool OpenWindow(void* window, int32_t width, int32_t height, int32_t flags);
// The overlay's start and the current frame-buffer size (the device's).
void Init();
bool GraphicsReset();
void UpdateWindowSize();
void EndInit();
void Quit();
int32_t FogType();
bool ShadersSupported();
} // namespace Graphics

// Device reset (free surfaces, clear, re-apply every state), partial reset and end.
bool GR_D3D_Reset();
void GR_D3D_PartialReset();
void GR_D3D_End();

// The window's size as built-ins see it: the device's, in pixels.
int32_t GR_Window_Get_Width();
int32_t GR_Window_Get_Height();

// Fixed display answers of this platform: the display mode cannot be changed, so the setters
// answer true and change nothing, and the display has no pointer of its own.
int32_t Graphics_DisplayWidth();
int32_t Graphics_DisplayHeight();
int32_t DisplayFrequency();  // 60
int32_t DisplayColorDepth(); // 32
bool DisplayTest(int32_t width, int32_t height, int32_t frequency, int32_t depth);
bool DisplaySet(int32_t width, int32_t height, int32_t frequency, int32_t depth);
bool DisplaySetSize(int32_t width, int32_t height);
bool DisplaySetFrequency(int32_t frequency);
bool DisplaySetColorDepth(int32_t depth);
int32_t DisplayGetMouseX();
int32_t DisplayGetMouseY();
void DisplaySetMouse(int32_t x, int32_t y);
void DisplayReset();
void ExitFullScreen();

namespace Graphics
{
void SetMultiSample(int32_t samples);
int32_t PickResolution();
int64_t GetTimerFreq();
int64_t GetTimer();
void GetTiming();
void DrawNumber(int32_t x, int32_t y, int32_t number);
void DrawChar(int32_t x, int32_t y, int32_t character);
} // namespace Graphics
