#pragma once
// The tables by which the conversion layer turns state values into GL values.
#include <cstdint>

#include <epoxy/gl.h>

// eBlend 2-11 to the GL factors; every other value (1 included) to GL_ZERO. Both store -1 in
// `out` when it is given.
GLenum ConvertBlend(uint32_t value, int32_t* out);
GLenum ConvertBlendAlpha(uint32_t value, int32_t* out);
// eCmpFunc 1-7; every other value (8 included) to GL_ALWAYS.
GLenum ConvertComparison(uint32_t value);
// eStencilOp 2-8 (7 and 8 saturate); every other value to GL_KEEP.
GLenum ConvertStencilOp(uint32_t value);
// The front face for cull value 1 or 2 (by whether a render target is bound); 0 for culling off.
GLenum ConvertCull(uint32_t value);
// GL_LINEAR for any non-zero value, else 0.
GLenum ConvertFogMode(uint32_t value);
