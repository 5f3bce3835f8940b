#pragma once
// Flat drawing for the panels the shell shows before the engine's renderer exists (the asset
// download): filled rectangles, outlines and one line of text in the built-in debug font, in
// drawable pixels with the origin at the top left. A small GLSL 1.20 program and two textures (a
// white pixel, the font image) made once per process. Main thread, between the view's
// beginRender and endRender; nothing without a GL context.
#include <cstdint>
#include <string>

// Starts drawing over a drawable of `width` x `height` pixels: false (draw nothing) without a
// context or when the program does not build.
bool GLPanel_Begin(int32_t width, int32_t height);
void GLPanel_Fill(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b);
// A one-pixel frame just inside the rectangle.
void GLPanel_Outline(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b);
// One line of `text` from (x, y) (its top), cut before the first character that would pass
// `maxWidth`. Characters the font lacks show as '?', one per UTF-8 character.
void GLPanel_Text(int32_t x, int32_t y, const std::string& text, int32_t maxWidth, uint8_t r, uint8_t g,
                  uint8_t b);
// The width and height the text takes in pixels (uncut).
int32_t GLPanel_TextWidth(const std::string& text);
int32_t GLPanel_TextHeight();
