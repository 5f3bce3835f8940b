#pragma once
// The background built-ins that the layer table also registers under tileset names
// ("tileset_get_texture", "tileset_get_uvs", "tileset_get_name"). The background family's own
// registration comes with the resource built-ins.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

// (background index): the background's texture value as a pointer value (its page entry, else
// its texture index). A missing background raises "Trying to get texture from non-existing
// background.".
BUILTIN_ROUTINE(F_BackgroundGetTexture);
// (background index): an array of eight reals: the page entry's left, top, right and bottom
// texture coordinates, the trim offsets in pixels and the page-to-untrimmed size ratios
// (0, 0, 1, 1, 0, 0, 1, 1 without a page entry). A missing background raises as above.
BUILTIN_ROUTINE(F_BackgroundGetBaseUV);
// (background index): the background's name as a string ("<undefined>" when it does not exist).
BUILTIN_ROUTINE(F_BackgroundGetName);
