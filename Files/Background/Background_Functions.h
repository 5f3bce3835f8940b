#pragma once
// The background built-ins that the layer table also registers under tileset names
// ("tileset_get_texture", "tileset_get_uvs", "tileset_get_name"). The background family's own
// registration comes with the resource built-ins.
#include "Files/Code/RValue.h"

class CInstance;

// (background index): the background's texture as a pointer value. A missing background raises
// "Trying to get texture from non-existing background."; until backgrounds get textures (with
// sprite drawing) an existing one gives -1.
void F_BackgroundGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// (background index): the eight texture coordinates of its page entry. A missing background
// raises as above; until the texture pages are bound to backgrounds an existing one gives -1.
void F_BackgroundGetBaseUV(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// (background index): the background's name as a string ("<undefined>" when it does not exist).
void F_BackgroundGetName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
