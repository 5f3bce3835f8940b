#pragma once
// The draw colour and alpha, and the untextured 2-D primitives: points, lines, triangles,
// rectangles, circles and ellipses, rounded rectangles, arrows, buttons, health bars, and the
// user primitive that scripts build vertex by vertex (optionally textured).
//
//   QXKSC_draw_set_colour(0x0000FF);        // red (script colours are 0xBBGGRR)
//   QXKSC_draw_set_alpha(0.5f);
//   QXKSC_draw_rectangle(10, 10, 20, 20, false);
//   GR_Draw_Circle(50, 50, 8, true);
//
// Every shape is appended to the vertex batch (Graphics_Batch.h) with the solid white texture,
// so the vertex colour is the shape's colour; vertex colours are 0xAABBGGRR with the draw alpha
// on top unless a call takes its own. Line strips and triangle fans end the batch. z is
// GR_Depth. The draw alpha byte is Draw_Alpha (Graphics_Texture.h); the draw colour Draw_Color
// (Option_Main.h). Main thread only.
#include <cstdint>

#include "Files/Code/QXKSC_Entries.h"
#include "Files/Graphics/Graphics_Batch.h"

struct QXTPageEntry;

// Coordinates of thin shapes are shifted by 0.01 × these; filled rectangles widen by them.
extern float g_CoordFixScaleX, g_CoordFixScaleY;

// Circle precision: segments per full turn (4..64, a multiple of 4) and cos/sin of
// 2 pi i / steps for i = 0..steps (the last entry equal to the first).
constexpr int32_t kCircleTableSize = 68;
extern int32_t g_circle_steps;
extern float g_circle_cos[kCircleTableSize];
extern float g_circle_sin[kCircleTableSize];

// The user primitive being built: its vertices, count, kind and texture-table index (-1 none).
// The page entry it was begun with and the size of that page's GPU texture are g_pPrimTPE and
// g_PrimTexturewidth/height, shared with the 3-D primitive builder (Graphics_3D_Primitive.h).
constexpr int32_t kMaxPrimVertices = 1001;
extern SVertex prim_v[kMaxPrimVertices];
extern int32_t g_NumPrims;
extern int32_t g_PrimType;
extern int32_t g_PrimTexture;

// Precision 24 and its tables.
void INITIALIZE_Graphics_Draw();

// Colour words. A script colour is 0xBBGGRR; a vertex colour is alpha << 24 | colour.
uint32_t GR_Color_To_D3DColor(uint32_t colour, uint32_t alpha);
uint32_t GR_D3DColor_Change_Alpha(uint32_t colour, uint32_t alpha);
uint32_t GR_D3DColor_To_Color(uint32_t colour);
// blue << 16 | green << 8 | red, each masked to a byte.
uint32_t GR_Draw_Create_Color(int32_t red, int32_t green, int32_t blue);
// alpha << 24 | red << 16 | green << 8 | blue: red high, unlike script colours.
uint32_t GR_RGBA_To_D3DColor(int32_t red, int32_t green, int32_t blue, int32_t alpha);
// trunc(clamp(alpha, 0, 1) × 255); NaN gives 0.
uint8_t ConvertAlpha(float alpha);
// Each of the three low bytes to the nearest integer of b × t + a × (1 - t); top byte 0.
uint32_t GR_Color_Merge(uint32_t a, uint32_t b, float t);

// Colour state (QXKSC_draw_set_colour and QXKSC_draw_set_alpha: Files/Code/QXKSC_Entries.h).
void GR_Draw_Set_Color3(int32_t red, int32_t green, int32_t blue);
void GR_Draw_Set_Color4(int32_t red, int32_t green, int32_t blue, float alpha);
uint32_t GR_Draw_Get_Color();
uint32_t GR_Draw_Get_D3DColor();
// Bits 16-23, 8-15 and 0-7 of the draw colour (the packing of Color3/Color4).
int32_t GR_Draw_Get_Color_Red();
int32_t GR_Draw_Get_Color_Green();
int32_t GR_Draw_Get_Color_Blue();
// Draw_Alpha / 255.
float GR_Draw_Get_Alpha();

// Clears the target to `colour` (0xAABBGGRR), depth 1 and stencil 0, flushing the batch first.
// A surface target whose GPU texture is larger than the surface is cleared one pixel past its
// size (where the texture allows), so filtering at its edges reads the clear colour.
void GR_Draw_Clear(uint32_t colour);
void GR_Draw_Clear_Alpha(uint32_t colour, float alpha);

// Shapes. Colours are script colours drawn with the draw alpha; outline true draws the outline.
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_Line_Ext(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
// Nothing for a line of length 0.
void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width);
void GR_Draw_Line_Width_Ext(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                            uint32_t colour2);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_Triangle_Ext(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                          uint32_t colour2, uint32_t colour3, bool outline);
// Corner colours top-left, top-right, bottom-right, bottom-left.
void GR_Draw_Rectangle_Ext(float x1, float y1, float x2, float y2, uint32_t colourTL, uint32_t colourTR,
                           uint32_t colourBR, uint32_t colourBL, bool outline);
void GR_Draw_Circle(float x, float y, float radius, bool outline);
void GR_Draw_Circle_Ext(float x, float y, float radius, uint32_t centreColour, uint32_t edgeColour,
                        bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_Ellipse_Ext(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t edgeColour,
                         bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                       bool outline);
void GR_Draw_RoundRect_Ext(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                           uint32_t centreColour, uint32_t edgeColour, bool outline);
// Below 4 gives 4, above 64 gives 64, others are cut down to a multiple of 4.
void GR_Draw_Circle_Precision(int32_t steps);
int32_t GR_Draw_Get_Circle_Precision();
// A line with a filled head of `headSize` at (x2, y2); nothing for a length of 0.
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float headSize);
// Light and dark bevels with the draw colour's face 2 pixels inside.
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool raised);
// amount 0..100; direction 1 grows from the right, 2 downwards, 3 upwards, else from the left.
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
                       uint32_t lowColour, uint32_t middleColour, uint32_t highColour, int32_t direction,
                       bool showBack, bool showBorder);

// User primitives. `texture` is -1 (none), a live texture-table index or the address of a page
// entry the table knows (TPageEntry_IsValid); anything else raises "Illegal texture supplied.".
// Vertices past kMaxPrimVertices are dropped; the end draws the vertices held (kind 1-6).
void GR_Draw_Primitive_Begin(int32_t kind, int64_t texture);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_Vertex_Color(float x, float y, uint32_t colour, float alpha);
void GR_Draw_Vertex_Texture(float x, float y, float u, float v);
void GR_Draw_Vertex_Texture_Color(float x, float y, float u, float v, uint32_t colour, float alpha);
void GR_Draw_Primitive_End();
