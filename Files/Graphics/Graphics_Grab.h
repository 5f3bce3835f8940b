#pragma once
// Reading the window back: its region size, a copy of its pixels and writing pixels as a PNG
// file. This is the null backend: no back buffer exists yet, so a grab gives no pixels and
// nothing is ever written. Main thread only.
#include <cstdint>

// The window region size in pixels (the application surface's size until the renderer sets a
// region).
int32_t GR_Window_Get_Region_Width();
int32_t GR_Window_Get_Region_Height();

namespace Graphics
{
// A new top-down RGBA copy (engine heap, freed by the caller with MemoryManager::Free) of the
// back buffer's rectangle of `width` x `height` pixels at (x, y); the size of the copy goes to
// *outWidth and *outHeight. Null when there is nothing to read.
uint8_t* GrabScreenRect(int32_t width, int32_t height, int32_t x, int32_t y, int32_t* outWidth,
                        int32_t* outHeight);
} // namespace Graphics

// Writes `width` x `height` RGBA pixels as a 32-bit PNG file named `name` in the save area.
// False when nothing was written.
bool WritePNG32(const char* name, const uint8_t* pixels, int32_t width, int32_t height);
