// Text built-ins: the font and alignment, measuring and drawing. Drawing rows convert their text
// argument of any kind into a private heap copy (the text is read before the positions), the
// measuring rows read it as a string; the copy goes to the text layout and is freed after.
#include "Files/Code/QXAlloc.h"
#include "Files/Code/RefString.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Graphics_Rows.h"
#include "Files/Graphics/Graphics_Text.h"

using namespace FGraphics;

namespace FGraphics
{
namespace
{
// Each text takes the same path: it is turned into a heap string, held by an OwnedText for the
// length of the call, and passed to a GR_Text function that measures or draws it. The script rows
// unpack their arguments by position, while the QXKSC functions at the end take typed values and
// do the same work for C++ callers. Font and alignment are not passed along with a text; they are
// set beforehand through the GR_Text setters. Forms without a separation and width pass -1 for
// both, in measuring and drawing alike.
constexpr int kTextCapacity = 1024;

// A heap text freed when it goes out of scope, raised errors included.
class OwnedText
{
public:
    // Takes over the pointer, which must come from an allocation that QXFree can release. The
    // caller must not free it as well.
    explicit OwnedText(char* text) : m_text(text) {}
    ~OwnedText() { QXFree(m_text); }
    // Copying is ruled out because two owners of one pointer would free it twice.
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;
    // The pointer is good only while this object lives, so it must not be kept past the call it is
    // passed to.
    const char* Get() const { return m_text; }

private:
    char* m_text;
};

// Argument 2 of a drawing row in its text form.
char* DrawnText(const ArgumentView& a)
{
    // GetTextFromArg delivers the string through this pointer, and the caller then owns it. The
    // index is fixed at 2 because the drawing rows all take x, y and then the text.
    char* text = nullptr;
    GetTextFromArg(&a[2], kTextCapacity, &text);
    return text;
}

// Argument `index` of a measuring row read as a string, copied.
char* MeasuredText(const ArgumentView& a, int index)
{
    // The duplicate gives OwnedText something of its own to free; the string behind the argument
    // is not this code's to release.
    return QXStrDup(a.String(index));
}

// The corner colours and alpha at `first` .. `first + 4`.
struct CornerColours
{
    // Kept in argument order and passed on in that order as the four colour parameters.
    uint32_t c[4];
    float alpha;
    // Reads five arguments in a row. With first = 3 the colours are arguments 3 to 6 and alpha is
    // argument 7.
    CornerColours(const ArgumentView& a, int first)
    {
        for (int i = 0; i < 4; ++i)
            c[i] = uint32_t(a.Int32(first + i));
        alpha = a.Float(first + 4);
    }
};
} // namespace
} // namespace FGraphics

BUILTIN_ROUTINE(F_DrawSetFont)
{
    GR_Text_Set_Font(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_DrawGetFont)
{
    ReplaceReal(result, double(GR_Text_Get_Font()));
}

BUILTIN_ROUTINE(F_DrawSetHAlign)
{
    GR_Text_Set_HAlign(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_DrawGetHAlign)
{
    ReplaceReal(result, double(GR_Text_Get_HAlign()));
}

BUILTIN_ROUTINE(F_DrawSetVAlign)
{
    GR_Text_Set_VAlign(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_DrawGetVAlign)
{
    ReplaceReal(result, double(GR_Text_Get_VAlign()));
}

BUILTIN_ROUTINE(F_StringWidth)
{
    // The ArgumentView is a temporary that ends with this statement; the text is a copy and
    // outlives it.
    const OwnedText text(MeasuredText(ArgumentView(argc, args), 0));
    ReplaceReal(result, double(GR_Text_Width(text.Get(), -1, -1)));
}

BUILTIN_ROUTINE(F_StringHeight)
{
    const OwnedText text(MeasuredText(ArgumentView(argc, args), 0));
    ReplaceReal(result, double(GR_Text_Height(text.Get(), -1, -1)));
}

BUILTIN_ROUTINE(F_StringWidthExt)
{
    const ArgumentView a(argc, args);
    const OwnedText text(MeasuredText(a, 0));
    // With no position in front, separation and width are arguments 1 and 2 here, but 3 and 4 in
    // the drawing rows.
    const int32_t sep = a.Int32(1), w = a.Int32(2);
    ReplaceReal(result, double(GR_Text_Width(text.Get(), sep, w)));
}

BUILTIN_ROUTINE(F_StringHeightExt)
{
    const ArgumentView a(argc, args);
    const OwnedText text(MeasuredText(a, 0));
    const int32_t sep = a.Int32(1), w = a.Int32(2);
    ReplaceReal(result, double(GR_Text_Height(text.Get(), sep, w)));
}

BUILTIN_ROUTINE(F_DrawText)
{
    const ArgumentView a(argc, args);
    // Declared before the positions are read, so the text is already owned, and will be freed, if
    // reading a later argument raises.
    const OwnedText text(DrawnText(a));
    const float x = a.Float(0), y = a.Float(1);
    GR_Text_Draw(x, y, text.Get(), -1, -1);
}

BUILTIN_ROUTINE(F_DrawTextExt)
{
    const ArgumentView a(argc, args);
    const OwnedText text(DrawnText(a));
    const float x = a.Float(0), y = a.Float(1);
    const int32_t sep = a.Int32(3), w = a.Int32(4);
    GR_Text_Draw(x, y, text.Get(), sep, w);
}

BUILTIN_ROUTINE(F_DrawTextTransformed)
{
    const ArgumentView a(argc, args);
    const OwnedText text(DrawnText(a));
    // There is no separation or width in this form, so the scales follow the text directly at 3
    // and 4, with the angle at 5.
    const float x = a.Float(0), y = a.Float(1), xscale = a.Float(3), yscale = a.Float(4), angle = a.Float(5);
    GR_Text_Draw_Transformed(x, y, text.Get(), -1, -1, xscale, yscale, angle);
}

BUILTIN_ROUTINE(F_DrawTextExtTransformed)
{
    const ArgumentView a(argc, args);
    const OwnedText text(DrawnText(a));
    const float x = a.Float(0), y = a.Float(1);
    const int32_t sep = a.Int32(3), w = a.Int32(4);
    // Separation and width take 3 and 4, which moves the scales to 5 and 6 and the angle to 7.
    const float xscale = a.Float(5), yscale = a.Float(6), angle = a.Float(7);
    GR_Text_Draw_Transformed(x, y, text.Get(), sep, w, xscale, yscale, angle);
}

BUILTIN_ROUTINE(F_DrawTextColor)
{
    const ArgumentView a(argc, args);
    const OwnedText text(DrawnText(a));
    const float x = a.Float(0), y = a.Float(1);
    // The colours follow the text directly, so they start at 3.
    const CornerColours k(a, 3);
    GR_Text_Draw_Color(x, y, text.Get(), -1, -1, k.c[0], k.c[1], k.c[2], k.c[3], k.alpha);
}

BUILTIN_ROUTINE(F_DrawTextTransformedColor)
{
    const ArgumentView a(argc, args);
    const OwnedText text(DrawnText(a));
    const float x = a.Float(0), y = a.Float(1), xscale = a.Float(3), yscale = a.Float(4), angle = a.Float(5);
    // Two scales and an angle come first, so the colours start at 3 + 3 = 6 and alpha is argument
    // 10.
    const CornerColours k(a, 6);
    GR_Text_Draw_Transformed_Color(x, y, text.Get(), -1, -1, xscale, yscale, angle, k.c[0], k.c[1], k.c[2],
                                   k.c[3], k.alpha);
}

BUILTIN_ROUTINE(F_DrawTextExtColor)
{
    const ArgumentView a(argc, args);
    const OwnedText text(DrawnText(a));
    const float x = a.Float(0), y = a.Float(1);
    const int32_t sep = a.Int32(3), w = a.Int32(4);
    // Separation and width come first, so the colours start at 3 + 2 = 5 and alpha is argument 9.
    const CornerColours k(a, 5);
    GR_Text_Draw_Color(x, y, text.Get(), sep, w, k.c[0], k.c[1], k.c[2], k.c[3], k.alpha);
}

BUILTIN_ROUTINE(F_DrawTextExtTransformedColor)
{
    const ArgumentView a(argc, args);
    const OwnedText text(DrawnText(a));
    const float x = a.Float(0), y = a.Float(1);
    const int32_t sep = a.Int32(3), w = a.Int32(4);
    const float xscale = a.Float(5), yscale = a.Float(6), angle = a.Float(7);
    // All five optional values come first, so the colours start at 3 + 5 = 8 and alpha is argument
    // 12, the last one read.
    const CornerColours k(a, 8);
    GR_Text_Draw_Transformed_Color(x, y, text.Get(), sep, w, xscale, yscale, angle, k.c[0], k.c[1], k.c[2],
                                   k.c[3], k.alpha);
}

void QXKSC_draw_set_font(int font)
{
    GR_Text_Set_Font(font);
}

void QXKSC_draw_set_halign(int halign)
{
    GR_Text_Set_HAlign(halign);
}

void QXKSC_draw_set_valign(int valign)
{
    GR_Text_Set_VAlign(valign);
}

void QXKSC_draw_text(float x, float y, const char* text)
{
    // A null text draws nothing, and it is tested before the copy is made.
    if (!text) return;
    const OwnedText copy(QXStrDup(text));
    GR_Text_Draw(x, y, copy.Get(), -1, -1);
}

void QXKSC_draw_text_transformed(float x, float y, const char* text, float xscale, float yscale, float angle)
{
    if (!text) return;
    const OwnedText copy(QXStrDup(text));
    GR_Text_Draw_Transformed(x, y, copy.Get(), -1, -1, xscale, yscale, angle);
}

void QXKSC_draw_text_color(float x, float y, const char* text, int colour1, int colour2, int colour3,
                           int colour4, float alpha)
{
    // The null test and the copy are left to the extended form, so the text is duplicated once
    // only.
    QXKSC_draw_text_ext_color(x, y, text, -1, -1, colour1, colour2, colour3, colour4, alpha);
}

void QXKSC_draw_text_transformed_color(float x, float y, const char* text, float xscale, float yscale,
                                       float angle, int colour1, int colour2, int colour3, int colour4,
                                       float alpha)
{
    QXKSC_draw_text_ext_transformed_color(x, y, text, -1, -1, xscale, yscale, angle, colour1, colour2,
                                          colour3, colour4, alpha);
}

void QXKSC_draw_text_ext_color(float x, float y, const char* text, int sep, int w, int colour1, int colour2,
                               int colour3, int colour4, float alpha)
{
    if (!text) return;
    const OwnedText copy(QXStrDup(text));
    // The signed colours keep their bit patterns in the conversion, just as the script rows
    // convert theirs.
    GR_Text_Draw_Color(x, y, copy.Get(), sep, w, uint32_t(colour1), uint32_t(colour2), uint32_t(colour3),
                       uint32_t(colour4), alpha);
}

void QXKSC_draw_text_ext_transformed_color(float x, float y, const char* text, int sep, int w, float xscale,
                                           float yscale, float angle, int colour1, int colour2, int colour3,
                                           int colour4, float alpha)
{
    if (!text) return;
    const OwnedText copy(QXStrDup(text));
    GR_Text_Draw_Transformed_Color(x, y, copy.Get(), sep, w, xscale, yscale, angle, uint32_t(colour1),
                                   uint32_t(colour2), uint32_t(colour3), uint32_t(colour4), alpha);
}
