#pragma once
// The drawing routine shared by the batch flush, DrawArrayEx and DrawArrayFromVB, and the
// attribute bindings the shader block sets up for it.
#include <cstdint>

#include <epoxy/gl.h>

#include "Files/Graphics/Graphics_Batch.h"

// One enabled attribute array: where the shader reads it and how it lies in the vertex.
struct AttributeBinding
{
    int32_t location;
    int32_t components;
    uint32_t type;
    bool normalised;
    int32_t offset;
};
constexpr int32_t kMaxActiveAttribs = 16;
// The arrays the current shader block enabled, and the vertex stride they assume.
extern AttributeBinding g_activeAttribs[kMaxActiveAttribs];
extern int32_t g_numActiveAttribs;
extern int32_t g_activeStride;

// Draws `count` vertices of `format` with the current states: `vertices` is client memory, or an
// offset into the bound buffer object. Nothing without a context or a program for the format.
void _DrawArray(ePrimType type, int32_t count, const void* vertices, int32_t format);
