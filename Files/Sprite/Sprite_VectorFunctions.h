#pragma once
// The vector-shape built-ins. Their rows ("draw_shape" 12 arguments, "draw_shape_string" 0,
// "draw_enable_swf_aa" 1, "draw_set_swf_aa_level" 1, "draw_get_swf_aa_level" 0) belong to the
// drawing family's table; these are the bodies.
#include "Files/Code/RValue.h"

class CInstance;

// (sprite, shape id, depth, clip depth, x, y, x scale, y scale, angle, colour, add colour, alpha):
// CSprite::DrawShape of the sprite; a missing sprite raises "Trying to draw non-existing sprite.".
void F_DrawShape(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Draws nothing; a missing sprite (argument 0) raises as for draw_shape.
void F_DrawShapeString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// (on): the anti-aliasing fringe of vector drawing on or off.
void F_DrawEnableSwfAA(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// (level): the fringe width factor, clamped to 0..1.
void F_DrawSetSwfAALevel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The fringe width factor.
void F_DrawGetSwfAALevel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
