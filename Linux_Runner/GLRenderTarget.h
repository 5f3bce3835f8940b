#pragma once
// The view's render target: a framebuffer object at the game's render size with an RGBA8 colour
// texture and a packed depth-stencil renderbuffer. The view makes one at every effective render
// size change and releases the one before; drawing stays on the window's framebuffer (binding
// the target does nothing), so the target only has to exist and be complete. Main thread, with
// the view's context current.
#include <cstdint>

struct GLRenderTarget
{
    double width = 0, height = 0;
    uint32_t textureName = 0;      // colour texture
    uint32_t depthTextureName = 0; // depth-stencil renderbuffer
    uint32_t renderBuffer = 0;     // framebuffer object
    bool bOk = false;              // the framebuffer is complete
};

// Makes the target at width × height (both truncated): the colour texture (clamped, linear), the
// depth-stencil renderbuffer and the framebuffer with both attached, checked for completeness
// before and after the depth attachment ("Frame buffer error prior to depth generation ..." and
// "Ooops frame buffer Kaput ..." on the debug console when not). Framebuffer 0 is bound after.
// Without framebuffer objects, or for a size past the device's largest render target (with its
// line), nothing is made. Returns bOk.
bool GLRenderTarget_Create(GLRenderTarget* target, double width, double height);
// Deletes what the target holds and clears bOk.
void GLRenderTarget_Release(GLRenderTarget* target);
