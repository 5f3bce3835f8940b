#pragma once
// The GL context of rendering tests and benchmarks: one surfaceless EGL context per process on
// Mesa's software rasteriser (LIBGL_ALWAYS_SOFTWARE=1), with a 640 × 480 pbuffer of RGBA 8,
// depth 24 and stencil 8, compatibility profile. Made on first use, kept current and never
// destroyed (tearing it down trips the leak checker on the driver's own blocks).
//
//   GLContext_Open();           // the renderer opened on the context, in its start-up state
//   ... draw through the batch ...
//   GLContext_Pixel(10, 20);    // 0xAABBGGRR at runner (x, y), origin top left
//
// Tests use the GLTest fixture (GLTest.h), which does the first line before every test.
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kGLContextWidth = 640;
constexpr int32_t kGLContextHeight = 480;

// Makes the context current (creating it once) and tells the GL layer. False, with the reason in
// *error, when EGL or the driver is missing.
bool GLContext_MakeCurrent(std::string* error);
// The renderer back in its start-up state on the context: the device opened as the engine's
// graphics start does (640 × 480 region and drawable, flags 0), defaults for every render state,
// no game shader, 2-D mode, window target, the batch empty, the last frame's rate 0 (as at
// start-up; the timing overlay prints it) and the frame buffer cleared to transparent black.
// False as GLContext_MakeCurrent.
bool GLContext_Open(std::string* error = nullptr);
// Pixels of the frame buffer in runner coordinates (origin top left), read straight from GL
// (the batch is not flushed): one 0xAABBGGRR value, or w × h of them with the top row first.
uint32_t GLContext_Pixel(int32_t x, int32_t y);
std::vector<uint32_t> GLContext_Read(int32_t x, int32_t y, int32_t w, int32_t h);
