#pragma once
// The vector-shape built-ins. Their rows ("draw_shape" 12 arguments, "draw_shape_string" 0,
// "draw_enable_swf_aa" 1, "draw_set_swf_aa_level" 1, "draw_get_swf_aa_level" 0) belong to the
// drawing family's table; these are the bodies.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;

// (sprite, shape id, depth, clip depth, x, y, x scale, y scale, angle, colour, add colour, alpha):
// CSprite::DrawShape of the sprite; a missing sprite raises "Trying to draw non-existing sprite.".
BUILTIN_ROUTINE(F_DrawShape);
// Draws nothing; a missing sprite (argument 0) raises as for draw_shape.
BUILTIN_ROUTINE(F_DrawShapeString);
// (on): the anti-aliasing fringe of vector drawing on or off.
BUILTIN_ROUTINE(F_DrawEnableSwfAA);
// (level): the fringe width factor, clamped to 0..1.
BUILTIN_ROUTINE(F_DrawSetSwfAALevel);
// The fringe width factor.
BUILTIN_ROUTINE(F_DrawGetSwfAALevel);
