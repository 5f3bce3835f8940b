/*
 * Turns points, lines, rectangles, ellipses, bars and script-built primitives into vertices
 * written straight into the shared batch. Shape calls settle on colours whose top byte is alpha,
 * then ask Graphics::AllocVerts for room and fill it; when the room is null, that piece is left
 * out. Draw_Color and Draw_Alpha are shared by the calls and kept in step by the setters, and the
 * circle tables feed every curved shape. Script primitives are gathered in prim_v instead:
 * GR_Draw_Primitive_Begin must come first, then the vertices, then GR_Draw_Primitive_End, which
 * copies them to the batch in one piece.
 */
#include "Files/Graphics/Graphics_Draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Option/Option_Main.h"

// Draw alpha as a byte, 0 to 255. The top byte of Draw_Color repeats it, so a change to one must
// reach the other.
int32_t Draw_Alpha = 255;
// These scale the thin-shape shift, and are added whole to the second corner of filled rectangles.
float g_CoordFixScaleX = 1.0f, g_CoordFixScaleY = 1.0f;
// Kept a multiple of 4 from 4 to 64 by GR_Draw_Circle_Precision; rounded rectangles rely on it
// dividing into equal quarters.
int32_t g_circle_steps = 24;
// Entries 0 to g_circle_steps are in use, one more than the steps, so the tables need room for 65.
float g_circle_cos[kCircleTableSize];
float g_circle_sin[kCircleTableSize];

// Waiting room for script vertices; the first g_NumPrims entries belong to the primitive being
// built.
SVertex prim_v[kMaxPrimVertices];
int32_t g_NumPrims = 0;
int32_t g_PrimType = 0;
int32_t g_PrimTexture = -1;

namespace
{
// Each of these has three equal channel bytes, so they look the same whichever end holds red.
constexpr uint32_t kButtonLight = 0xFFFFFF, kButtonDark = 0x808080, kBorderBlack = 0;

struct ShapePoint
{
    float x, y;
};

// The 0.01 shift of thin shapes: points, lines and outlines land inside the pixels they name.
ShapePoint ShiftedPoint(float x, float y)
{
    // At scale 1, (10, 10) becomes (10.01, 10.01).
    return {x + 0.01f * g_CoordFixScaleX, y + 0.01f * g_CoordFixScaleY};
}

// A far edge on a whole number moves just past it, so the edge pixel is covered.
float PastWholeEdge(float edge)
{
    // So 20 becomes 20.01, while 20.5 already reaches into its pixel and stays.
    return std::floor(edge) == edge ? edge + 0.01f : edge;
}

// Whatever sits in the top byte of the colour is dropped in favour of the draw alpha.
uint32_t WithDrawAlpha(uint32_t colour)
{
    return GR_Color_To_D3DColor(colour, uint32_t(Draw_Alpha));
}

// The format constant and the struct in the cast describe the same memory, so they must change
// together. The same holds for AllocShapeVerts, whose vertices also carry texture coordinates.
SVertexColour* AllocColourVerts(ePrimType type, int32_t n)
{
    return static_cast<SVertexColour*>(
        Graphics::AllocVerts(type, g_SolidWhiteTexturePtr, kVertexFormatColour, n));
}

SVertex* AllocShapeVerts(ePrimType type, int32_t n)
{
    return static_cast<SVertex*>(
        Graphics::AllocVerts(type, g_SolidWhiteTexturePtr, kVertexFormatTextured, n));
}

void PutShapeVertex(SVertexColour& v, ShapePoint p, uint32_t colour)
{
    // The depth is read as each vertex is written, so a later change of GR_Depth leaves batched
    // shapes alone.
    v = SVertexColour{p.x, p.y, GR_Depth, colour};
}

void PutShapeVertex(SVertex& v, ShapePoint p, uint32_t colour)
{
    v = SVertex{p.x, p.y, GR_Depth, colour, 0.0f, 0.0f};
}

void ShapeLine(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2)
{
    SVertexColour* v = AllocColourVerts(ePrim_LineList, 2);
    if (!v) return;
    PutShapeVertex(v[0], ShiftedPoint(x1, y1), colour1);
    PutShapeVertex(v[1], ShiftedPoint(x2, y2), colour2);
}

// Builds a four-cornered fan by moving both ends half the width to either side, at right angles to
// the line. For (0, 0)-(10, 0) with width 4, nx is 0 and ny is 2, giving corners at y 2 and -2
// before the shift.
void ShapeWideLine(float x1, float y1, float x2, float y2, float width, uint32_t colour1, uint32_t colour2)
{
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line without length has no direction, and the divisions below would be by zero.
    if (length == 0.0f) return;
    const float nx = (width / 2) * dy / length, ny = (width / 2) * dx / length;
    SVertexColour* v = AllocColourVerts(ePrim_TriangleFan, 4);
    if (!v) return;
    PutShapeVertex(v[0], ShiftedPoint(x1 - nx, y1 + ny), colour1);
    PutShapeVertex(v[1], ShiftedPoint(x2 - nx, y2 + ny), colour2);
    PutShapeVertex(v[2], ShiftedPoint(x2 + nx, y2 - ny), colour2);
    PutShapeVertex(v[3], ShiftedPoint(x1 + nx, y1 - ny), colour1);
}

// Vertex colours, ready for the batch.
void ShapeTriangle(const ShapePoint (&p)[3], const uint32_t (&colours)[3], bool outline)
{
    // An outline takes a fourth vertex that repeats the first, which closes the strip.
    SVertex* v = AllocShapeVerts(outline ? ePrim_LineStrip : ePrim_TriangleList, outline ? 4 : 3);
    if (!v) return;
    for (int i = 0; i < 3; ++i)
        PutShapeVertex(v[i], ShiftedPoint(p[i].x, p[i].y), colours[i]);
    if (outline) v[3] = v[0];
}

// Corner colours TL, TR, BR, BL (their alpha is replaced by the draw alpha). The whole-number
// test is made on the unshifted edges, so an outline (10, 10)-(20, 20) spans 10.01 to 20.02.
void ShapeRectangle(float x1, float y1, float x2, float y2, const uint32_t (&colours)[4], bool outline)
{
    // A filled (10, 10)-(20, 20) at scale 1 first grows to 21 and then, being whole, to 21.01, so
    // the pixels at 20 are covered. Outlines keep their named edges.
    if (!outline)
    {
        x2 += g_CoordFixScaleX;
        y2 += g_CoordFixScaleY;
    }
    // Sorting the edges lets callers give opposite corners in either order.
    ShapePoint topLeft{std::min(x1, x2), std::min(y1, y2)};
    ShapePoint bottomRight{PastWholeEdge(std::max(x1, x2)), PastWholeEdge(std::max(y1, y2))};
    if (outline)
    {
        topLeft = ShiftedPoint(topLeft.x, topLeft.y);
        bottomRight = ShiftedPoint(bottomRight.x, bottomRight.y);
    }
    const ShapePoint corners[4] = {
        topLeft, {bottomRight.x, topLeft.y}, bottomRight, {topLeft.x, bottomRight.y}};
    uint32_t vertexColours[4];
    // Colours taken from Draw_Color pass through unchanged, since they already hold the draw
    // alpha.
    for (int i = 0; i < 4; ++i)
        vertexColours[i] = WithDrawAlpha(colours[i]);

    SVertex* v = AllocShapeVerts(outline ? ePrim_LineStrip : ePrim_TriangleFan, 5);
    if (!v) return;
    // The fifth vertex wraps round to corner 0, which closes the outline and ends the fan where it
    // began.
    for (int i = 0; i < 5; ++i)
        PutShapeVertex(v[i], corners[i % 4], vertexColours[i % 4]);
    if (!outline) return;
    // Line strips leave their end points' pixels to chance: the corners are drawn as points.
    SVertex* points = AllocShapeVerts(ePrim_PointList, 4);
    if (!points) return;
    for (int i = 0; i < 4; ++i)
        PutShapeVertex(points[i], corners[i], vertexColours[i]);
}

void FilledShapeRectangle(float x1, float y1, float x2, float y2, uint32_t colour)
{
    ShapeRectangle(x1, y1, x2, y2, {colour, colour, colour, colour}, false);
}

void OutlineShapeRectangle(float x1, float y1, float x2, float y2, uint32_t colour)
{
    ShapeRectangle(x1, y1, x2, y2, {colour, colour, colour, colour}, true);
}

// Vertex colours, ready for the batch.
void ShapeEllipse(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t edgeColour,
                  bool outline)
{
    // The centre is a mean and the radii are absolute values, so the bounding corners may come in
    // any order.
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const float rx = std::fabs(x1 - x2) / 2, ry = std::fabs(y1 - y2) / 2;
    const int32_t steps = g_circle_steps;
    // Scales a unit-circle table entry to the ellipse; i may go up to and including steps.
    auto edge = [&](int32_t i) { return ShapePoint{g_circle_cos[i] * rx + cx, g_circle_sin[i] * ry + cy}; };
    if (outline)
    {
        SVertexColour* v = AllocColourVerts(ePrim_LineStrip, steps + 1);
        if (!v) return;
        // The loop runs through entry steps, a copy of entry 0, so the strip ends exactly where it
        // started.
        for (int32_t i = 0; i <= steps; ++i)
            PutShapeVertex(v[i], edge(i), edgeColour);
        return;
    }
    // Each step is a separate triangle from the centre to two neighbouring edge points: 24 steps
    // take 72 vertices. The centre and edge colours blend across it.
    SVertexColour* v = AllocColourVerts(ePrim_TriangleList, steps * 3);
    if (!v) return;
    for (int32_t i = 0; i < steps; ++i)
    {
        PutShapeVertex(v[i * 3], {cx, cy}, centreColour);
        PutShapeVertex(v[i * 3 + 1], edge(i), edgeColour);
        PutShapeVertex(v[i * 3 + 2], edge(i + 1), edgeColour);
    }
}

// Vertex colours, ready for the batch.
void ShapeRoundRect(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                    uint32_t centreColour, uint32_t edgeColour, bool outline)
{
    const float left = std::min(x1, x2), top = std::min(y1, y2);
    const float right = PastWholeEdge(std::max(x1, x2)), bottom = PastWholeEdge(std::max(y1, y2));
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    const float w = std::fabs(right - left), h = std::fabs(bottom - top);
    // Corner sizes are full widths and heights of the corner ellipse, not radii. Held to the
    // rectangle's size, they can at most turn it into an ellipse.
    const float cw = std::min(cornerWidth, w), ch = std::min(cornerHeight, h);
    // Distance from the middle to the arc centres. For x 0 to 100.5 and a corner width of 20, ax
    // is 40.25, so the right arc centre is at 90.5 and its radius of 10 ends at 100.5.
    const float ax = (w - cw) / 2, ay = (h - ch) / 2;
    const int32_t steps = g_circle_steps, quarter = steps / 4;
    // Arc centres, y down: right-bottom, left-bottom, left-top, right-top.
    const ShapePoint arcCentres[4] = {
        {cx + ax, cy + ay}, {cx - ax, cy + ay}, {cx - ax, cy - ay}, {cx + ax, cy - ay}};

    // Four arcs of quarter + 1 points make steps + 4; one slot before and one after them make
    // steps + 6. With 24 steps that is 28 + 2 = 30.
    const int32_t n = steps + 6;
    SVertex* v = AllocShapeVerts(outline ? ePrim_LineStrip : ePrim_TriangleFan, n);
    if (!v) return;
    // Slot 0 is left for the end, as what goes there depends on the outline flag.
    int32_t at = 1;
    // Both ends of an arc are included, so an axis point such as the bottom one is used twice,
    // around different arc centres.
    for (int arc = 0; arc < 4; ++arc)
        for (int32_t i = arc * quarter; i <= (arc + 1) * quarter; ++i)
            PutShapeVertex(
                v[at++],
                {g_circle_cos[i] * cw / 2 + arcCentres[arc].x, g_circle_sin[i] * ch / 2 + arcCentres[arc].y},
                edgeColour);
    v[at] = v[1];
    // The outline has no centre, so slot 0 doubles the first point: a segment of no length that
    // keeps the vertex count the same for both forms.
    if (outline)
        v[0] = v[1];
    else
        PutShapeVertex(v[0], {cx, cy}, centreColour);
}
} // namespace

void INITIALIZE_Graphics_Draw()
{
    GR_Draw_Circle_Precision(24);
}

namespace
{
// The tables hold their start precision before the initialiser runs too.
const bool g_circleTablesMade = []
{
    INITIALIZE_Graphics_Draw();
    return true;
}();
} // namespace

// ---------------------------------------------------------------------------------------------
// Colour words.

uint32_t GR_Color_To_D3DColor(uint32_t colour, uint32_t alpha)
{
    return (alpha & 0xFF) << 24 | (colour & 0xFFFFFF);
}

uint32_t GR_D3DColor_Change_Alpha(uint32_t colour, uint32_t alpha)
{
    return GR_Color_To_D3DColor(colour, alpha);
}

// The alpha byte stays in the result.
uint32_t GR_D3DColor_To_Color(uint32_t colour)
{
    return colour;
}

// Red goes in the lowest byte and blue in the third, with no alpha: (255, 128, 0) gives 0x0080FF.
// Each value is cut to its low byte, so 256 becomes 0.
uint32_t GR_Draw_Create_Color(int32_t red, int32_t green, int32_t blue)
{
    return (uint32_t(blue) & 0xFF) << 16 | (uint32_t(green) & 0xFF) << 8 | (uint32_t(red) & 0xFF);
}

// Here red is the third byte and blue the lowest: (255, 128, 0, 255) gives 0xFFFF8000.
uint32_t GR_RGBA_To_D3DColor(int32_t red, int32_t green, int32_t blue, int32_t alpha)
{
    return (uint32_t(alpha) & 0xFF) << 24 | (uint32_t(red) & 0xFF) << 16 | (uint32_t(green) & 0xFF) << 8 |
           (uint32_t(blue) & 0xFF);
}

uint8_t ConvertAlpha(float alpha)
{
    // Written as a negated test so that NaN, like zero and negative values, gives 0.
    if (!(alpha > 0.0f)) return 0;
    return uint8_t(TruncToInt32(std::min(alpha, 1.0f) * 255.0f));
}

// Blends each channel by itself: t of 0 gives a, 1 gives b, and channels 0 and 200 at 0.25 give
// 50. The top byte of the result is 0, so callers add the alpha.
uint32_t GR_Color_Merge(uint32_t a, uint32_t b, float t)
{
    uint32_t merged = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const double channelA = double((a >> shift) & 0xFF), channelB = double((b >> shift) & 0xFF);
        const int32_t value = RoundToInt32(channelB * t + channelA * (1.0 - t));
        // A t outside 0 to 1 runs past the two colours; the clamp stops it spilling into the next
        // channel.
        merged |= uint32_t(std::clamp(value, 0, 255)) << shift;
    }
    return merged;
}

// ---------------------------------------------------------------------------------------------
// Colour state.

void QXKSC_draw_set_colour(uint32_t colour)
{
    // An alpha inside the given colour is ignored; the draw alpha stands.
    Draw_Color = int32_t(GR_Color_To_D3DColor(colour, uint32_t(Draw_Alpha)));
}

void QXKSC_draw_set_alpha(float alpha)
{
    Draw_Alpha = ConvertAlpha(alpha);
    Draw_Color = int32_t(GR_D3DColor_Change_Alpha(uint32_t(Draw_Color), uint32_t(Draw_Alpha)));
}

void GR_Draw_Set_Color3(int32_t red, int32_t green, int32_t blue)
{
    Draw_Color = int32_t(GR_RGBA_To_D3DColor(red, green, blue, Draw_Alpha));
}

void GR_Draw_Set_Color4(int32_t red, int32_t green, int32_t blue, float alpha)
{
    // The alpha must be stored first, because GR_Draw_Set_Color3 reads it back to build the colour
    // word.
    Draw_Alpha = ConvertAlpha(alpha);
    GR_Draw_Set_Color3(red, green, blue);
}

// The word includes the alpha byte, unlike the result of GR_Draw_Create_Color.
uint32_t GR_Draw_Get_Color()
{
    return uint32_t(Draw_Color);
}

uint32_t GR_Draw_Get_D3DColor()
{
    return uint32_t(Draw_Color);
}

int32_t GR_Draw_Get_Color_Red()
{
    return int32_t((uint32_t(Draw_Color) >> 16) & 0xFF);
}

int32_t GR_Draw_Get_Color_Green()
{
    return int32_t((uint32_t(Draw_Color) >> 8) & 0xFF);
}

int32_t GR_Draw_Get_Color_Blue()
{
    return int32_t(uint32_t(Draw_Color) & 0xFF);
}

// Comes from the stored byte, so it moves in steps of 1/255: a stored 127 reads as about 0.498.
float GR_Draw_Get_Alpha()
{
    return float(Draw_Alpha) / 255.0f;
}

void GR_Draw_Clear(uint32_t colour)
{
    // Shapes batched so far belong before the clear, and before the viewport changes below.
    Graphics::Flush();
    constexpr int32_t kClearAll = 7; // colour, depth and stencil
    // A negative first target means no surface is bound, which leads to the plain clear.
    const RSurface* surface = currenttargets[0] >= 0 ? GR_Surface_Get(currenttargets[0]) : nullptr;
    const Texture* texture = surface ? GR_Texture_Get_Surface(surface->texture) : nullptr;
    // True when the viewport covers exactly the bound surface but its texture is larger in at
    // least one direction.
    const bool narrow = texture && g_ViewPortX == 0 && g_ViewPortY == 0 && g_ViewPortW == surface->width &&
                        g_ViewPortH == surface->height &&
                        (texture->width > surface->width || texture->height > surface->height);
    if (!narrow)
    {
        Graphics::Clear(colour, 1.0f, 0, kClearAll);
        return;
    }
    const int32_t saved[4] = {g_ViewPortX, g_ViewPortY, g_ViewPortW, g_ViewPortH};
    // Takes in one extra column and row of the texture, never past its end: a 100 x 50 surface in
    // a 128 x 64 texture clears 101 x 51.
    GR_D3D_Set_View_Port(0, 0, std::min(texture->width, surface->width + 1),
                         std::min(texture->height, surface->height + 1));
    Graphics::Clear(colour, 1.0f, 0, kClearAll);
    // Later drawing expects the viewport it had before the clear.
    GR_D3D_Set_View_Port(saved[0], saved[1], saved[2], saved[3]);
}

// The alpha given here replaces both the colour's top byte and the draw alpha for this clear.
void GR_Draw_Clear_Alpha(uint32_t colour, float alpha)
{
    GR_Draw_Clear(GR_Color_To_D3DColor(colour, ConvertAlpha(alpha)));
}

// ---------------------------------------------------------------------------------------------
// Shapes.

void QXKSC_draw_point(float x, float y)
{
    SVertexColour* v = AllocColourVerts(ePrim_PointList, 1);
    if (v) PutShapeVertex(v[0], ShiftedPoint(x, y), uint32_t(Draw_Color));
}

void QXKSC_draw_point_ext(float x, float y, uint32_t colour)
{
    SVertexColour* v = AllocColourVerts(ePrim_PointList, 1);
    if (v) PutShapeVertex(v[0], ShiftedPoint(x, y), WithDrawAlpha(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2)
{
    ShapeLine(x1, y1, x2, y2, uint32_t(Draw_Color), uint32_t(Draw_Color));
}

void GR_Draw_Line_Ext(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2)
{
    ShapeLine(x1, y1, x2, y2, WithDrawAlpha(colour1), WithDrawAlpha(colour2));
}

void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width)
{
    ShapeWideLine(x1, y1, x2, y2, width, uint32_t(Draw_Color), uint32_t(Draw_Color));
}

void GR_Draw_Line_Width_Ext(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                            uint32_t colour2)
{
    ShapeWideLine(x1, y1, x2, y2, width, WithDrawAlpha(colour1), WithDrawAlpha(colour2));
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    const uint32_t colour = uint32_t(Draw_Color);
    ShapeTriangle({{x1, y1}, {x2, y2}, {x3, y3}}, {colour, colour, colour}, outline);
}

void GR_Draw_Triangle_Ext(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                          uint32_t colour2, uint32_t colour3, bool outline)
{
    ShapeTriangle({{x1, y1}, {x2, y2}, {x3, y3}},
                  {WithDrawAlpha(colour1), WithDrawAlpha(colour2), WithDrawAlpha(colour3)}, outline);
}

void QXKSC_draw_rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    const uint32_t colour = uint32_t(Draw_Color);
    ShapeRectangle(x1, y1, x2, y2, {colour, colour, colour, colour}, outline);
}

void GR_Draw_Rectangle_Ext(float x1, float y1, float x2, float y2, uint32_t colourTL, uint32_t colourTR,
                           uint32_t colourBR, uint32_t colourBL, bool outline)
{
    ShapeRectangle(x1, y1, x2, y2, {colourTL, colourTR, colourBR, colourBL}, outline);
}

// Passes the bounding square on: centre 50 and radius 10 give 40 to 60. A negative radius draws
// the same circle, as the ellipse takes absolute sizes.
void GR_Draw_Circle(float x, float y, float radius, bool outline)
{
    GR_Draw_Ellipse(x - radius, y - radius, x + radius, y + radius, outline);
}

void GR_Draw_Circle_Ext(float x, float y, float radius, uint32_t centreColour, uint32_t edgeColour,
                        bool outline)
{
    GR_Draw_Ellipse_Ext(x - radius, y - radius, x + radius, y + radius, centreColour, edgeColour, outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    ShapeEllipse(x1, y1, x2, y2, uint32_t(Draw_Color), uint32_t(Draw_Color), outline);
}

void GR_Draw_Ellipse_Ext(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t edgeColour,
                         bool outline)
{
    ShapeEllipse(x1, y1, x2, y2, WithDrawAlpha(centreColour), WithDrawAlpha(edgeColour), outline);
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                       bool outline)
{
    ShapeRoundRect(x1, y1, x2, y2, cornerWidth, cornerHeight, uint32_t(Draw_Color), uint32_t(Draw_Color),
                   outline);
}

void GR_Draw_RoundRect_Ext(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                           uint32_t centreColour, uint32_t edgeColour, bool outline)
{
    ShapeRoundRect(x1, y1, x2, y2, cornerWidth, cornerHeight, WithDrawAlpha(centreColour),
                   WithDrawAlpha(edgeColour), outline);
}

void GR_Draw_Circle_Precision(int32_t steps)
{
    // Limits first, then rounds down to a multiple of 4: 3 gives 4, 30 gives 28 and 100 gives 64.
    steps = steps < 4 ? 4 : steps > 64 ? 64 : steps & ~3;
    g_circle_steps = steps;
    constexpr double kTwoPi = 6.283185307179586;
    for (int32_t i = 0; i <= steps; ++i)
    {
        const double angle = kTwoPi * i / steps;
        g_circle_cos[i] = float(std::cos(angle));
        g_circle_sin[i] = float(std::sin(angle));
    }
    // The last entry equals the first exactly, so closed shapes close.
    g_circle_cos[steps] = g_circle_cos[0];
    g_circle_sin[steps] = g_circle_sin[0];
}

int32_t GR_Draw_Get_Circle_Precision()
{
    return g_circle_steps;
}

// Draws the shaft, then a filled head whose tip is the end point. For (0, 0)-(30, 0) with head
// size 9, the head's back corners are (21, 3) and (21, -3): as long as asked and two thirds as
// wide.
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float headSize)
{
    const float lx = x2 - x1, ly = y2 - y1;
    const float length = std::sqrt(lx * lx + ly * ly);
    // Without a direction there is no head to place, and the length is a divisor below.
    if (length == 0.0f) return;
    const uint32_t colour = uint32_t(Draw_Color);
    ShapeLine(x1, y1, x2, y2, colour, colour);
    // The head is never longer than the shaft.
    const float s = std::min(headSize, length);
    const float dx = lx * s / length, dy = ly * s / length;
    ShapeTriangle({{x2 - dx - dy / 3, y2 - dy + dx / 3}, {x2, y2}, {x2 - dx + dy / 3, y2 - dy - dx / 3}},
                  {colour, colour, colour}, false);
}

// The bevel is two triangles split along the diagonal, one colour for the top and left and the
// other for the bottom and right; lowering the button swaps them.
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool raised)
{
    const uint32_t light = WithDrawAlpha(raised ? kButtonLight : kButtonDark),
                   dark = WithDrawAlpha(raised ? kButtonDark : kButtonLight);
    SVertex* v = AllocShapeVerts(ePrim_TriangleList, 6);
    if (v)
    {
        const ShapePoint corners[6] = {{x1, y1}, {x2, y1}, {x1, y2}, {x1, y2}, {x2, y1}, {x2, y2}};
        for (int i = 0; i < 6; ++i)
            PutShapeVertex(v[i], ShiftedPoint(corners[i].x, corners[i].y), i < 3 ? light : dark);
    }
    // Must come after the bevel: the face covers its middle and leaves a rim showing.
    FilledShapeRectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, uint32_t(Draw_Color));
}

// Draws the optional back, then shortens the rectangle to the filled share and draws that over it.
// The back appears even when the amount is 0.
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
                       uint32_t lowColour, uint32_t middleColour, uint32_t highColour, int32_t direction,
                       bool showBack, bool showBorder)
{
    if (showBack)
    {
        FilledShapeRectangle(x1, y1, x2, y2, backColour);
        if (showBorder) OutlineShapeRectangle(x1, y1, x2, y2, kBorderBlack);
    }
    amount = std::clamp(amount, 0.0f, 100.0f);
    // NaN passes through the clamp and is stopped here.
    if (!(amount > 0.0f)) return;
    const float f = amount / 100.0f;
    // The direction picks the edge that stays put: 1 the x2 side, 2 the y1 side, 3 the y2 side,
    // anything else the x1 side. From x 0 to 200 at 25 percent, the default fills 0 to 50 and
    // direction 1 fills 150 to 200.
    switch (direction)
    {
    case 1:
        x1 = x2 + f * (x1 - x2);
        break;
    case 2:
        y2 = y1 + f * (y2 - y1);
        break;
    case 3:
        y1 = y2 + f * (y1 - y2);
        break;
    default:
        x2 = x1 + f * (x2 - x1);
        break;
    }
    // Two blends that meet at the middle colour at 50. An amount of 25 is halfway from low to
    // middle, and 75 gives 75 * 0.02 - 1 = 0.5, halfway from middle to high.
    const uint32_t colour = amount > 50.0f ? GR_Color_Merge(middleColour, highColour, amount * 0.02f - 1.0f)
                                           : GR_Color_Merge(lowColour, middleColour, amount * 0.02f);
    FilledShapeRectangle(x1, y1, x2, y2, colour);
    // This border follows the filled part, not the whole bar.
    if (showBorder) OutlineShapeRectangle(x1, y1, x2, y2, kBorderBlack);
}

// ---------------------------------------------------------------------------------------------
// User primitives.

void GR_Draw_Primitive_Begin(int32_t kind, int64_t texture)
{
    // Everything left by the previous primitive is cleared before the texture is looked at, so
    // each early return below leaves a consistent state.
    g_NumPrims = 0;
    g_PrimType = kind;
    g_pPrimTPE = nullptr;
    g_PrimTexture = -1;
    g_PrimTexturewidth = g_PrimTextureheight = 0.0f;
    if (texture == -1) return;
    // The range test comes before the narrowing cast, so a large number cannot wrap round to an
    // existing texture's index.
    if (texture >= 0 && texture <= INT32_MAX && GR_Texture_Exists(int32_t(texture)))
    {
        g_PrimTexture = int32_t(texture);
        return;
    }
    // A script number becomes a page entry only when the table knows that address.
    const auto* entry = reinterpret_cast<const QXTPageEntry*>(uintptr_t(texture));
    // The entry must not be read until this test has passed.
    if (texture < 0 || !TPageEntry_IsValid(entry))
    {
        QXError("Illegal texture supplied.");
        return;
    }
    g_pPrimTPE = entry;
    g_PrimTexture = entry->texturePage;
    const Texture* page = GR_Texture_Get_Surface(entry->texturePage);
    // When the page is missing its sizes stay 0, and AddPrimVertex then leaves the coordinates as
    // given.
    if (page)
    {
        g_PrimTexturewidth = float(page->width);
        g_PrimTextureheight = float(page->height);
    }
}

namespace
{
void AddPrimVertex(float x, float y, uint32_t colour, float u, float v)
{
    // Vertices past the limit are dropped without a message; those already stored are still drawn.
    if (g_NumPrims >= kMaxPrimVertices) return;
    const QXTPageEntry* entry = g_pPrimTPE;
    // With a page entry, (u, v) address the image: mapped onto its place on the page.
    if (entry && g_PrimTexturewidth > 0.0f && g_PrimTextureheight > 0.0f)
    {
        // For an image 32 wide at x 64 on a page 256 wide, u of 0.5 becomes (32 * 0.5 + 64) / 256
        // = 0.3125.
        u = (float(entry->targetWidth) * u + float(entry->x)) / g_PrimTexturewidth;
        v = (float(entry->targetHeight) * v + float(entry->y)) / g_PrimTextureheight;
    }
    prim_v[g_NumPrims++] = SVertex{x, y, GR_Depth, colour, u, v};
}

// Uses the vertex's own alpha; the draw alpha plays no part.
uint32_t PrimVertexColour(uint32_t colour, float alpha)
{
    return GR_Color_To_D3DColor(colour, ConvertAlpha(alpha));
}

// Counts whole primitives, so 7 vertices of a triangle list make 2. Strips and fans can give a
// negative count when too few vertices were added, and an unknown kind gives 0; the caller treats
// both as nothing to draw.
int32_t PrimitiveCountOf(int32_t kind, int32_t n)
{
    switch (kind)
    {
    case ePrim_PointList:
        return n;
    case ePrim_LineList:
        return n / 2;
    case ePrim_LineStrip:
        return n - 1;
    case ePrim_TriangleList:
        return n / 3;
    case ePrim_TriangleStrip:
    case ePrim_TriangleFan:
        return n - 2;
    default:
        return 0;
    }
}
} // namespace

void GR_Draw_Vertex(float x, float y)
{
    if (g_NumPrims >= kMaxPrimVertices) return;
    // The texture coordinates stay 0 even when a page entry is set; only the textured forms map
    // onto the page.
    prim_v[g_NumPrims++] = SVertex{x, y, GR_Depth, uint32_t(Draw_Color), 0.0f, 0.0f};
}

void GR_Draw_Vertex_Color(float x, float y, uint32_t colour, float alpha)
{
    if (g_NumPrims >= kMaxPrimVertices) return;
    prim_v[g_NumPrims++] = SVertex{x, y, GR_Depth, PrimVertexColour(colour, alpha), 0.0f, 0.0f};
}

void GR_Draw_Vertex_Texture(float x, float y, float u, float v)
{
    AddPrimVertex(x, y, uint32_t(Draw_Color), u, v);
}

void GR_Draw_Vertex_Texture_Color(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    AddPrimVertex(x, y, PrimVertexColour(colour, alpha), u, v);
}

void GR_Draw_Primitive_End()
{
    const int32_t n = g_NumPrims;
    if (PrimitiveCountOf(g_PrimType, n) <= 0) return;
    // With no texture the index is -1; a null slot leads to a batch with a null texture.
    const TextureSlot* slot = GR_Texture_Get(g_PrimTexture);
    void* room =
        Graphics::AllocVerts(ePrimType(g_PrimType), slot ? slot->texture : nullptr, kVertexFormatTextured, n);
    // A plain copy works because prim_v holds the same SVertex layout that the textured format
    // asks for. The count is left as it is; the next GR_Draw_Primitive_Begin resets it.
    if (room) std::memcpy(room, prim_v, sizeof(SVertex) * size_t(n));
}
