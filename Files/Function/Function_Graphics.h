#pragma once
// The drawing built-ins: sprites and backgrounds, the drawing state and colour arithmetic, text
// drawing and measuring, and the untextured shapes and user primitives. Each row reads its
// arguments and calls the sprite, background, text or shape drawing of the renderer; the
// compiled-code entries below skip the argument readers. Main thread, inside draw events.
//
// Sprite rows take a negative frame to mean the calling instance's image index (floored; the
// compiled-code entries truncate); a missing sprite raises "Trying to draw non-existing
// sprite.", a missing background "Trying to draw non-existing background.".
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/QXKSC_Entries.h"

class CInstance;

// The rows in registration order; a null name ends them.
extern const BuiltinFunctionRow g_GraphicFunctionRows[];
void InitGraphicFunctions();

// Direct entries of compiled code: Files/Code/QXKSC_Entries.h.

// Pixel helpers of the capture rows, over width × height 4-byte pixels: every fourth byte set to
// 255 (opaque), and the first and third byte of each pixel swapped.
void SetImageALPHA(uint8_t* pixels, int32_t width, int32_t height);
void ImageBGRAtoRGBA(uint8_t* pixels, int32_t width, int32_t height);
