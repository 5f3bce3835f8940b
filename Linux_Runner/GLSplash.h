#pragma once
// The splash texture: an image loaded into a GL texture and drawn over the view, proportionally
// (centred, filling the view in one direction: letterboxed when the image is wider than the
// view, pillarboxed when taller) by a small GLSL 1.20 program built once per process. Main
// thread, with the view's context current.
#include <cstddef>
#include <cstdint>

struct _tTexture
{
    int32_t width = 0, height = 0;
    uint32_t textureId = 0; // 0: no texture (nothing is drawn)
};

// Uploads width × height pixels of `bpp` bytes each (1 luminance, 2 luminance and alpha, 3 RGB,
// 4 RGBA, else RGB), rows first to last, into a new texture recorded in `into`.
bool loadTextureData(const uint8_t* pixels, int32_t width, int32_t height, int32_t bpp, _tTexture* into);
// A PNG image held in memory, decoded and uploaded; false (leaving `into` empty) when it is not
// one or does not decode.
bool loadTextureData(const void* data, size_t length, _tTexture* into);
// A PNG file; false when it is missing or does not decode.
bool loadTextureFile(const char* path, _tTexture* into);
// Deletes the texture and empties the record.
void freeTexture(_tTexture* texture);
// Draws the texture over a view of width × height pixels keeping its aspect. Nothing without a
// texture, or when the program does not build.
void renderFullScreenProportional(const _tTexture& texture, int32_t viewWidth, int32_t viewHeight);
