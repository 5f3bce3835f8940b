#pragma once
// Fonts as built-ins configure them. The font table and text drawing land with the font module,
// which grows this one. Main thread only.
#include <cstdint>

// The texture page size of fonts made at run time, pixels (1024 at start).
extern int32_t g_nFontTextureSize;
