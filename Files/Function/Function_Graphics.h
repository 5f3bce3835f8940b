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

class CInstance;

// The rows in registration order; a null name ends them.
extern const BuiltinFunctionRow g_GraphicFunctionRows[];
void InitGraphicFunctions();

// Sprites. A missing sprite raises "Unable to render sprite <index>\n" (draw_self's text for
// QXKSC_draw_self). A negative frame takes self's image index, truncated, when self is an
// instance, else 0.
void QXKSC_draw_self(CInstance* self);
void QXKSC_draw_sprite(CInstance* self, int sprite, int frame, float x, float y);
void QXKSC_draw_sprite_ext(CInstance* self, int sprite, int frame, float x, float y, float xscale,
                           float yscale, float angle, int colour, float alpha);
// No sprite-kind messages: vector and skeleton sprites draw nothing here.
void QXKSC_draw_sprite_part(CInstance* self, int sprite, int frame, float left, float top, float width,
                            float height, float x, float y);

// Colours. red + green × 256 + blue × 65536 modulo 2^32, read as a signed 32-bit number.
int QXKSC_make_color_rgb(int red, int green, int blue);
int QXKSC_color_get_red(long long colour);
int QXKSC_color_get_green(long long colour);
int QXKSC_color_get_blue(long long colour);
void QXKSC_draw_set_blend_mode(int mode);

// Text. A null text draws nothing; the text is copied before the layout sees it.
void QXKSC_draw_set_font(int font);
void QXKSC_draw_set_halign(int halign);
void QXKSC_draw_set_valign(int valign);
void QXKSC_draw_text(float x, float y, const char* text);
void QXKSC_draw_text_transformed(float x, float y, const char* text, float xscale, float yscale, float angle);
void QXKSC_draw_text_color(float x, float y, const char* text, int colour1, int colour2, int colour3,
                           int colour4, float alpha);
void QXKSC_draw_text_transformed_color(float x, float y, const char* text, float xscale, float yscale,
                                       float angle, int colour1, int colour2, int colour3, int colour4,
                                       float alpha);
void QXKSC_draw_text_ext_color(float x, float y, const char* text, int sep, int w, int colour1, int colour2,
                               int colour3, int colour4, float alpha);
void QXKSC_draw_text_ext_transformed_color(float x, float y, const char* text, int sep, int w, float xscale,
                                           float yscale, float angle, int colour1, int colour2, int colour3,
                                           int colour4, float alpha);

// Surfaces. Makes `surface` colour target 0 (pushing the surface stack); true when set. An id
// without a surface raises "Trying to set a surface target that does not exist.".
bool QXKSC_surface_set_target(int32_t surface);
