// Shape built-ins (points, lines, rectangles, rounded rectangles, triangles, circles, ellipses,
// arrows, buttons, health bars, paths), the circle precision, and user primitives built vertex
// by vertex. Positions and sizes are read as floats, colours as 32-bit integers.
#include "Files/Code/Error.h"
#include "Files/Function/Function_Graphics_Rows.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Support/Colour.h"

using namespace FGraphics;

namespace FGraphics
{
namespace
{
// Rounded rectangles without explicit radii.
constexpr float kCornerRadius = 10.0f;

// The reader returns a signed 32-bit value and the cast keeps its bits, so -1 becomes 0xFFFFFFFF.
// Nothing is masked off here; the top byte reaches the renderer as the script gave it.
uint32_t ColourAt(const ArgumentView& a, int index)
{
    return uint32_t(a.Int32(index));
}

// Arguments first .. first + 3 as a rectangle or a line's two ends.
struct Corners
{
    // Filled at construction by copying four floats, so a Corners stays valid after the
    // ArgumentView it was read from is gone. With first = 0 it uses arguments 0 to 3, which is why
    // a row's own extra arguments start at index 4.
    float x1, y1, x2, y2;
    Corners(const ArgumentView& a, int first)
        : x1(a.Float(first)), y1(a.Float(first + 1)), x2(a.Float(first + 2)), y2(a.Float(first + 3))
    {
    }
};

// The outline flag of draw_triangle and draw_roundrect_ext: a real, true above 0 (the other forms
// read it as a bool, true above 0.5).
bool OutlineAsReal(const ArgumentView& a, int index)
{
    // A flag of 0.3 is true here but false through Bool. Zero and negative values are false in
    // both readings.
    return a.Real(index) > 0.0;
}
} // namespace
} // namespace FGraphics

BUILTIN_ROUTINE(F_DrawPoint)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1);
    // Goes through the compiled-code entry, so a call by way of the row and a direct compiled call
    // end in the same drawing code.
    QXKSC_draw_point(x, y);
}

BUILTIN_ROUTINE(F_DrawPointExt)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1);
    QXKSC_draw_point_ext(x, y, ColourAt(a, 2));
}

BUILTIN_ROUTINE(F_DrawLine)
{
    // The temporary view lives to the end of this statement, long enough for Corners to copy the
    // values out.
    const Corners c(ArgumentView(argc, args), 0);
    GR_Draw_Line(c.x1, c.y1, c.x2, c.y2);
}

BUILTIN_ROUTINE(F_DrawLineWidth)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    GR_Draw_Line_Width(c.x1, c.y1, c.x2, c.y2, a.Float(4));
}

BUILTIN_ROUTINE(F_DrawLineExt)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    // Reading both colours into locals fixes their order, 4 then 5. C++ leaves the evaluation
    // order of function arguments open, so two reads inside the call could run either way round.
    const uint32_t colour1 = ColourAt(a, 4), colour2 = ColourAt(a, 5);
    GR_Draw_Line_Ext(c.x1, c.y1, c.x2, c.y2, colour1, colour2);
}

BUILTIN_ROUTINE(F_DrawLineWidthExt)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const float width = a.Float(4);
    // The width at index 4 moves the colours to 5 and 6, one place later than in F_DrawLineExt.
    const uint32_t colour1 = ColourAt(a, 5), colour2 = ColourAt(a, 6);
    GR_Draw_Line_Width_Ext(c.x1, c.y1, c.x2, c.y2, width, colour1, colour2);
}

BUILTIN_ROUTINE(F_DrawRectangle)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    QXKSC_draw_rectangle(c.x1, c.y1, c.x2, c.y2, a.Bool(4));
}

BUILTIN_ROUTINE(F_DrawRectangleExt)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    // Four corner colours take arguments 4 to 7, which leaves the outline flag at 8.
    const uint32_t c1 = ColourAt(a, 4), c2 = ColourAt(a, 5), c3 = ColourAt(a, 6), c4 = ColourAt(a, 7);
    GR_Draw_Rectangle_Ext(c.x1, c.y1, c.x2, c.y2, c1, c2, c3, c4, a.Bool(8));
}

BUILTIN_ROUTINE(F_DrawRoundRect)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    // Both radii are the fixed 10, so the outline flag follows the corners directly at index 4.
    GR_Draw_RoundRect(c.x1, c.y1, c.x2, c.y2, kCornerRadius, kCornerRadius, a.Bool(4));
}

BUILTIN_ROUTINE(F_DrawRoundRect_EXT)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const float xradius = a.Float(4), yradius = a.Float(5);
    // Reads the flag as a real, unlike F_DrawRoundRect: a script passing 0.3 sets it here and
    // clears it there.
    GR_Draw_RoundRect(c.x1, c.y1, c.x2, c.y2, xradius, yradius, OutlineAsReal(a, 6));
}

BUILTIN_ROUTINE(F_DrawRoundRectColour)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const uint32_t colour1 = ColourAt(a, 4), colour2 = ColourAt(a, 5);
    GR_Draw_RoundRect_Ext(c.x1, c.y1, c.x2, c.y2, kCornerRadius, kCornerRadius, colour1, colour2, a.Bool(6));
}

BUILTIN_ROUTINE(F_DrawRoundRectColour_EXT)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const float xradius = a.Float(4), yradius = a.Float(5);
    const uint32_t colour1 = ColourAt(a, 6), colour2 = ColourAt(a, 7);
    // This form reads its flag with Bool although F_DrawRoundRect_EXT does not. Making the two
    // alike would change what scripts get for values above 0 and up to 0.5.
    GR_Draw_RoundRect_Ext(c.x1, c.y1, c.x2, c.y2, xradius, yradius, colour1, colour2, a.Bool(8));
}

BUILTIN_ROUTINE(F_DrawTriangle)
{
    const ArgumentView a(argc, args);
    // Corners serves here as the first two vertices; the third is read separately from arguments 4
    // and 5.
    const Corners c(a, 0);
    const float x3 = a.Float(4), y3 = a.Float(5);
    GR_Draw_Triangle(c.x1, c.y1, c.x2, c.y2, x3, y3, OutlineAsReal(a, 6));
}

BUILTIN_ROUTINE(F_DrawTriangleExt)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const float x3 = a.Float(4), y3 = a.Float(5);
    const uint32_t c1 = ColourAt(a, 6), c2 = ColourAt(a, 7), c3 = ColourAt(a, 8);
    // Nine arguments come before the flag: six coordinates and three vertex colours. It is read
    // with Bool, so its threshold differs from that of F_DrawTriangle.
    GR_Draw_Triangle_Ext(c.x1, c.y1, c.x2, c.y2, x3, y3, c1, c2, c3, a.Bool(9));
}

BUILTIN_ROUTINE(F_DrawCircle)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1), radius = a.Float(2);
    GR_Draw_Circle(x, y, radius, a.Bool(3));
}

BUILTIN_ROUTINE(F_DrawCircleExt)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1), radius = a.Float(2);
    const uint32_t colour1 = ColourAt(a, 3), colour2 = ColourAt(a, 4);
    GR_Draw_Circle_Ext(x, y, radius, colour1, colour2, a.Bool(5));
}

BUILTIN_ROUTINE(F_DrawEllipse)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    GR_Draw_Ellipse(c.x1, c.y1, c.x2, c.y2, a.Bool(4));
}

BUILTIN_ROUTINE(F_DrawEllipseExt)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const uint32_t colour1 = ColourAt(a, 4), colour2 = ColourAt(a, 5);
    GR_Draw_Ellipse_Ext(c.x1, c.y1, c.x2, c.y2, colour1, colour2, a.Bool(6));
}

BUILTIN_ROUTINE(F_DrawArrow)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    GR_Draw_Arrow(c.x1, c.y1, c.x2, c.y2, a.Float(4));
}

BUILTIN_ROUTINE(F_DrawButton)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    GR_Draw_Button(c.x1, c.y1, c.x2, c.y2, a.Bool(4));
}

// The middle colour is halfway between the min and max colours.
BUILTIN_ROUTINE(F_DrawHealthbar)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const float amount = a.Float(4);
    const uint32_t back = ColourAt(a, 5), low = ColourAt(a, 6), high = ColourAt(a, 7);
    const int32_t direction = a.Int32(8);
    const bool showBack = a.Bool(9), showBorder = a.Bool(10);
    // Scripts give two bar colours but the renderer takes three, so the middle one is derived. A
    // weight of 0.5 counts both ends equally: a channel that is 0 in low and 200 in high comes out
    // at 100.
    GR_Draw_Healthbar(c.x1, c.y1, c.x2, c.y2, amount, back, low, Color_Merge(low, high, 0.5f), high,
                      direction, showBack, showBorder);
}

BUILTIN_ROUTINE(F_DrawPath)
{
    const ArgumentView a(argc, args);
    const CPath* path = Path_Data(a.Int32(0));
    if (!path)
    {
        // The return keeps a null path from reaching the Draw calls below, should the error call
        // come back.
        QXError("Trying to drawn non-existing path.");
        return;
    }
    const float x = a.Float(1), y = a.Float(2);
    // With the flag set the path is drawn with a zero position, and the x and y just read are not
    // used. Otherwise they are passed on as the place to draw at.
    if (a.Bool(3))
        path->Draw(0, 0, true);
    else
        path->Draw(x, y, false);
}

BUILTIN_ROUTINE(F_DrawSetCirclePrecision)
{
    // The integer is passed on unclamped. F_DrawGetCirclePrecision asks the renderer for the
    // value, so no second copy is kept here.
    GR_Draw_Circle_Precision(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_DrawGetCirclePrecision)
{
    ReplaceReal(result, double(GR_Draw_Get_Circle_Precision()));
}

BUILTIN_ROUTINE(F_DrawPrimitiveBegin)
{
    // -1 is the "no texture" value that F_DrawPrimitiveBeginTexture also accepts. Beginning
    // empties the vertex list, so vertices of a primitive that was never ended are dropped.
    GR_Draw_Primitive_Begin(ArgumentView(argc, args).Int32(0), -1);
}

// The texture is -1, a texture index or a texture page entry; anything else raises "Illegal
// texture supplied." after the kind is stored and the vertex list emptied.
BUILTIN_ROUTINE(F_DrawPrimitiveBeginTexture)
{
    const ArgumentView a(argc, args);
    const int32_t kind = a.Int32(0);
    // A texture page entry arrives as a pointer. Reading it with Int32 would cut it to 32 bits in
    // a 64-bit build, so the reader that keeps either form is used.
    GR_Draw_Primitive_Begin(kind, a.PtrOrInt(1));
}

BUILTIN_ROUTINE(F_DrawVertex)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1);
    GR_Draw_Vertex(x, y);
}

BUILTIN_ROUTINE(F_DrawVertexColor)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1);
    const uint32_t colour = ColourAt(a, 2);
    // Alpha is a float passed on as given; this row does not hold it to 0..1.
    GR_Draw_Vertex_Color(x, y, colour, a.Float(3));
}

BUILTIN_ROUTINE(F_DrawVertexTexture)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1), u = a.Float(2), v = a.Float(3);
    GR_Draw_Vertex_Texture(x, y, u, v);
}

BUILTIN_ROUTINE(F_DrawVertexTextureColor)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1), u = a.Float(2), v = a.Float(3);
    // The texture coordinates occupy 2 and 3, so colour and alpha sit at 4 and 5 instead of the 2
    // and 3 of F_DrawVertexColor.
    const uint32_t colour = ColourAt(a, 4);
    GR_Draw_Vertex_Texture_Color(x, y, u, v, colour, a.Float(5));
}

BUILTIN_ROUTINE(F_DrawPrimitiveEnd)
{
    // Closes a primitive opened by either begin row. It takes no arguments, because the kind,
    // texture and vertices are already held by the renderer.
    GR_Draw_Primitive_End();
}
