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

uint32_t ColourAt(const ArgumentView& a, int index)
{
    return uint32_t(a.Int32(index));
}

// Arguments first .. first + 3 as a rectangle or a line's two ends.
struct Corners
{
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
    return a.Real(index) > 0.0;
}
} // namespace
} // namespace FGraphics

void F_DrawPoint(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1);
    QXKSC_draw_point(x, y);
}

void F_DrawPointExt(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1);
    QXKSC_draw_point_ext(x, y, ColourAt(a, 2));
}

void F_DrawLine(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const Corners c(ArgumentView(argc, args), 0);
    GR_Draw_Line(c.x1, c.y1, c.x2, c.y2);
}

void F_DrawLineWidth(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    GR_Draw_Line_Width(c.x1, c.y1, c.x2, c.y2, a.Float(4));
}

void F_DrawLineExt(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const uint32_t colour1 = ColourAt(a, 4), colour2 = ColourAt(a, 5);
    GR_Draw_Line_Ext(c.x1, c.y1, c.x2, c.y2, colour1, colour2);
}

void F_DrawLineWidthExt(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const float width = a.Float(4);
    const uint32_t colour1 = ColourAt(a, 5), colour2 = ColourAt(a, 6);
    GR_Draw_Line_Width_Ext(c.x1, c.y1, c.x2, c.y2, width, colour1, colour2);
}

void F_DrawRectangle(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    QXKSC_draw_rectangle(c.x1, c.y1, c.x2, c.y2, a.Bool(4));
}

void F_DrawRectangleExt(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const uint32_t c1 = ColourAt(a, 4), c2 = ColourAt(a, 5), c3 = ColourAt(a, 6), c4 = ColourAt(a, 7);
    GR_Draw_Rectangle_Ext(c.x1, c.y1, c.x2, c.y2, c1, c2, c3, c4, a.Bool(8));
}

void F_DrawRoundRect(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    GR_Draw_RoundRect(c.x1, c.y1, c.x2, c.y2, kCornerRadius, kCornerRadius, a.Bool(4));
}

void F_DrawRoundRect_EXT(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const float xradius = a.Float(4), yradius = a.Float(5);
    GR_Draw_RoundRect(c.x1, c.y1, c.x2, c.y2, xradius, yradius, OutlineAsReal(a, 6));
}

void F_DrawRoundRectColour(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const uint32_t colour1 = ColourAt(a, 4), colour2 = ColourAt(a, 5);
    GR_Draw_RoundRect_Ext(c.x1, c.y1, c.x2, c.y2, kCornerRadius, kCornerRadius, colour1, colour2, a.Bool(6));
}

void F_DrawRoundRectColour_EXT(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const float xradius = a.Float(4), yradius = a.Float(5);
    const uint32_t colour1 = ColourAt(a, 6), colour2 = ColourAt(a, 7);
    GR_Draw_RoundRect_Ext(c.x1, c.y1, c.x2, c.y2, xradius, yradius, colour1, colour2, a.Bool(8));
}

void F_DrawTriangle(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const float x3 = a.Float(4), y3 = a.Float(5);
    GR_Draw_Triangle(c.x1, c.y1, c.x2, c.y2, x3, y3, OutlineAsReal(a, 6));
}

void F_DrawTriangleExt(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const float x3 = a.Float(4), y3 = a.Float(5);
    const uint32_t c1 = ColourAt(a, 6), c2 = ColourAt(a, 7), c3 = ColourAt(a, 8);
    GR_Draw_Triangle_Ext(c.x1, c.y1, c.x2, c.y2, x3, y3, c1, c2, c3, a.Bool(9));
}

void F_DrawCircle(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1), radius = a.Float(2);
    GR_Draw_Circle(x, y, radius, a.Bool(3));
}

void F_DrawCircleExt(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1), radius = a.Float(2);
    const uint32_t colour1 = ColourAt(a, 3), colour2 = ColourAt(a, 4);
    GR_Draw_Circle_Ext(x, y, radius, colour1, colour2, a.Bool(5));
}

void F_DrawEllipse(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    GR_Draw_Ellipse(c.x1, c.y1, c.x2, c.y2, a.Bool(4));
}

void F_DrawEllipseExt(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const uint32_t colour1 = ColourAt(a, 4), colour2 = ColourAt(a, 5);
    GR_Draw_Ellipse_Ext(c.x1, c.y1, c.x2, c.y2, colour1, colour2, a.Bool(6));
}

void F_DrawArrow(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    GR_Draw_Arrow(c.x1, c.y1, c.x2, c.y2, a.Float(4));
}

void F_DrawButton(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    GR_Draw_Button(c.x1, c.y1, c.x2, c.y2, a.Bool(4));
}

// The middle colour is halfway between the min and max colours.
void F_DrawHealthbar(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const Corners c(a, 0);
    const float amount = a.Float(4);
    const uint32_t back = ColourAt(a, 5), low = ColourAt(a, 6), high = ColourAt(a, 7);
    const int32_t direction = a.Int32(8);
    const bool showBack = a.Bool(9), showBorder = a.Bool(10);
    GR_Draw_Healthbar(c.x1, c.y1, c.x2, c.y2, amount, back, low, Color_Merge(low, high, 0.5f), high,
                      direction, showBack, showBorder);
}

void F_DrawPath(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const CPath* path = Path_Data(a.Int32(0));
    if (!path)
    {
        QXError("Trying to drawn non-existing path.");
        return;
    }
    const float x = a.Float(1), y = a.Float(2);
    if (a.Bool(3))
        path->Draw(0, 0, true);
    else
        path->Draw(x, y, false);
}

void F_DrawSetCirclePrecision(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    GR_Draw_Circle_Precision(ArgumentView(argc, args).Int32(0));
}

void F_DrawGetCirclePrecision(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    GraphicResult(result, double(GR_Draw_Get_Circle_Precision()));
}

void F_DrawPrimitiveBegin(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    GR_Draw_Primitive_Begin(ArgumentView(argc, args).Int32(0), -1);
}

// The texture is -1, a texture index or a texture page entry; anything else raises "Illegal
// texture supplied." after the kind is stored and the vertex list emptied.
void F_DrawPrimitiveBeginTexture(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const int32_t kind = a.Int32(0);
    GR_Draw_Primitive_Begin(kind, a.PtrOrInt(1));
}

void F_DrawVertex(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1);
    GR_Draw_Vertex(x, y);
}

void F_DrawVertexColor(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1);
    const uint32_t colour = ColourAt(a, 2);
    GR_Draw_Vertex_Color(x, y, colour, a.Float(3));
}

void F_DrawVertexTexture(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1), u = a.Float(2), v = a.Float(3);
    GR_Draw_Vertex_Texture(x, y, u, v);
}

void F_DrawVertexTextureColor(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1), u = a.Float(2), v = a.Float(3);
    const uint32_t colour = ColourAt(a, 4);
    GR_Draw_Vertex_Texture_Color(x, y, u, v, colour, a.Float(5));
}

void F_DrawPrimitiveEnd(RValue&, CInstance*, CInstance*, int, RValue*)
{
    GR_Draw_Primitive_End();
}
