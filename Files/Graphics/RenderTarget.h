#pragma once
// Render targets and the render-buffer stack: which framebuffer the renderer draws into.
//
// The stack has 100 entries; the live one (renderBufferStackTop) names the bound framebuffer
// (0 = the window's), the textures attached as colour targets 1..3 and the target's size; the
// entries below are the targets to return to. The shell pushes an entry before each frame and
// pops it after; the surface code saves an entry each time it makes a surface the target and
// restores it on reset:
//
//   Graphics::SaveRenderTarget();               // false when the stack is full
//   Graphics::SetRenderTarget(0, surfaceTexture); // draw into a render-target texture
//   ... draw ...
//   Graphics::RestoreRenderTarget();            // back to the target saved below
//
// Framebuffers use the core (or ARB) entry points with GL 3.0 or GL_ARB_framebuffer_object,
// else the EXT ones, chosen once when the device reads its capabilities; with neither, render
// targets get no framebuffer. Without a GL context the stack is kept and nothing is bound. Main
// thread only.
#include <cstdint>

struct Texture;

struct RenderTargetStackEntry
{
    int32_t framebuffer = 0; // 0: the window's default framebuffer
    int32_t colour[4] = {};  // GL names attached as colour attachments 1..3 (slot 0 stays 0)
    int32_t width = -1, height = -1;
};

constexpr int32_t kRenderBufferStackSize = 100;
extern RenderTargetStackEntry renderBufferStack[kRenderBufferStackSize];
extern int32_t renderBufferStackTop; // the live entry, 0..99
extern bool g_RenderBufferStackInitialised;
extern int32_t g_maxColAttachments;  // GL_MAX_COLOR_ATTACHMENTS clamped to 4 (1 before set-up)
extern uint32_t g_defaultDrawBuffer; // the window framebuffer's draw buffer (GL_BACK before set-up)
// The bound framebuffer (its size is g_CurrFBOWidth × g_CurrFBOHeight, Graphics_Device.h).
extern int32_t g_CurrentFrameBuffer;

// The framebuffer entry points in use.
enum eFramebufferEntryPoints : int32_t
{
    eFramebuffer_None = 0, // no framebuffer objects: render targets get none
    eFramebuffer_Core = 1, // GL 3.0 / GL_ARB_framebuffer_object
    eFramebuffer_EXT = 2,  // GL_EXT_framebuffer_object (+ GL_EXT_packed_depth_stencil)
};
extern int32_t g_FramebufferEntryPoints;
// Chooses the entry points from the context's version and extensions and sets the depth-stencil
// capabilities that go with them (the device's capability read calls it).
void GL_ProbeFramebufferEntryPoints();
// Uses the given entry points from now on, with their depth-stencil capabilities (tests).
void GL_UseFramebufferEntryPoints(eFramebufferEntryPoints entryPoints);

// Initialises the stack: entry 0 is the window at the device's size; reads the colour
// attachment count and the default draw buffer. Every stack operation does this on first use.
void initRenderBufferStack();
// Saves the live entry (the new live entry is a copy of it); false when all 100 are in use.
bool pushRenderBufferStack();
// Drops the live index by one, not below 0.
void popRenderBufferStack();
// A copy of the entry below the live one; (0, 0, 0, 0, 0, -1, -1) when the live index is 0.
RenderTargetStackEntry topRenderBufferStack();
// The live index.
int32_t countRenderBufferStack();
// Binds `framebuffer` (width × height) into the live entry: its colour attachments 1..3 are
// detached first, then the framebuffer is bound and the draw buffers set. A framebuffer of -1
// prints "File: %s\n, Line: %d\n\n" with its place in the source and binds nothing.
void bindFBO(int32_t framebuffer, int32_t width, int32_t height);
// Binds a framebuffer for reads and copies (the same line for -1).
void DBG_BIND_FRAMEBUFFER_At(int32_t framebuffer, const char* file, int line);
#define DBG_BIND_FRAMEBUFFER(framebuffer) DBG_BIND_FRAMEBUFFER_At((framebuffer), __FILE__, __LINE__)

namespace Graphics
{
// Pushes the stack; false when full.
bool SaveRenderTarget();
// Flushes the batch, then binds `texture` (not null; uploaded first when off the GPU) as colour
// target `index`: index 0 binds its framebuffer (g_RenderTargetActive becomes -1); 1..3 attach
// it to the live framebuffer object (nothing while the window's is live). False only for an index
// outside 0..g_maxColAttachments - 1.
bool SetRenderTarget(int32_t index, Texture* texture);
// Flushes the batch and binds the saved target below the live one (its draw buffers are its
// own); false, binding nothing, when nothing was saved.
bool RestoreRenderTarget();
} // namespace Graphics
