// Text layout: line splitting and wrapping, measuring, alignment and drawing through the font.
#include "Files/Graphics/Graphics_Text.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/Exception.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Option/Option_Main.h"
#include "Files/Platform/RomDisk.h"
#include "Files/Platform/RomDisk/DebugFontTable.h"
#include "Files/Support/UTF8.h"

namespace Graphics_Text
{
// The four drawing entries and the two measuring ones all call SetFont first, which turns this id
// into thefont; they then split the text into g_Lines and work line by line on that buffer. The id
// is looked up again on each such call, so a font that has gone since it was set falls back to the
// default one.
int32_t fontid = -1;
int32_t halign = 0;
int32_t valign = 0;
// Owned here: made on demand by MakeDefaultFont, deleted in FINALIZE_Graphics_Text.
CFontVT* deffont = nullptr;
// Borrowed, not owned: it points at the font table's object or at deffont, and is null until
// SetFont has run.
CFontVT* thefont = nullptr;
} // namespace Graphics_Text

using namespace Graphics_Text;

namespace
{
// Stands for "no wrapping" inside Split_TextBlock. A caller that passes exactly this width gets
// the unwrapped path too.
constexpr int32_t kNoWrap = 10000000;
constexpr uint32_t kLF = 10, kCR = 13;

// The one line buffer every split reuses (main thread).
TStringList g_Lines;

bool IsBreak(uint32_t code)
{
    return code == kLF || code == kCR;
}

// The running compiled functions, innermost first, one per line: the stack runtime errors cite.
std::string CallStackText()
{
    std::string text;
    // Follows the linked entries from s_pStart. A missing name leaves only the line part, and a
    // negative line number is left out.
    for (const SQXStackTrace* entry = SQXStackTrace::s_pStart; entry; entry = entry->next)
    {
        text += entry->name ? entry->name : "";
        if (entry->line >= 0) text += " (line " + std::to_string(entry->line) + ")";
        text += "\n";
    }
    return text;
}

// Decodes `text` into `codes` (no terminator). In the older data layout "#" is a line feed and
// "\#" a plain "#"; the caller's text is left as it is.
void DecodeText(const char* text, std::vector<uint32_t>& codes)
{
    const char* cursor = text;
    while (*cursor)
    {
        const uint32_t code = utf8_extract_char(&cursor);
        // A 0 must not get into the codes, because there it marks the end of a line.
        if (code == 0) break;
        if (!g_isTarn)
        {
            // Peeking at one byte is enough, as "#" is a single byte in UTF-8. A backslash before
            // anything else falls through and is kept. So the characters a\#b#c become a, #, b,
            // line feed, c.
            if (code == '\\' && *cursor == '#')
            {
                ++cursor;
                codes.push_back('#');
                continue;
            }
            if (code == '#')
            {
                codes.push_back(kLF);
                continue;
            }
        }
        codes.push_back(code);
    }
}

int32_t Separation(int32_t separation)
{
    // Reads thefont, so SetFont must have run before. A separation of 0 is kept and puts all lines
    // at the same height.
    return separation < 0 ? thefont->TextHeight(nullptr) : separation;
}
} // namespace

void GR_Text_Set_Font(int32_t font)
{
    if (!Font_Exists(font))
    {
        // Prepares the fallback at once; thefont itself changes only at the next SetFont.
        MakeDefaultFont();
        fontid = -1;
        return;
    }
    fontid = font;
}

int32_t GR_Text_Get_Font()
{
    return fontid;
}

int32_t GR_Text_Set_HAlign(int32_t value)
{
    halign = value >= 0 && value <= 2 ? value : 0;
    return halign;
}

int32_t GR_Text_Set_VAlign(int32_t value)
{
    valign = value >= 0 && value <= 2 ? value : 0;
    return valign;
}

int32_t GR_Text_Get_HAlign()
{
    return halign;
}

int32_t GR_Text_Get_VAlign()
{
    return valign;
}

void MakeDefaultFont()
{
    // The first call decides which of the two fonts is made; later calls keep it until
    // FINALIZE_Graphics_Text deletes it.
    if (deffont) return;
    if (g_isTarn)
    {
        deffont = new CFontVT(Font_builtin);
        return;
    }
    // A texture of the font's own over the debug font image, so the overlay's texture is never
    // freed through the font.
    const int32_t texture = GR_Texture_Add(RomDisk::LoadTexture(15), kDebugFontWidth, kDebugFontHeight);
    deffont = new CFontVT(reinterpret_cast<const uint8_t*>(GeneralFontTable), kDebugFontFirstChar,
                          kDebugFontLastChar, texture);
}

void SetFont()
{
    // Relies on Font_Data answering null for an id without a font, which is how -1 leads to the
    // default font.
    thefont = Font_Data(fontid);
    if (thefont) return;
    MakeDefaultFont();
    thefont = deffont;
}

void Split_TextBlock(const char* text, int32_t wrap, TStringList& lines)
{
    // Comes before Clear, so a null text keeps the previous lines while an empty text gives none.
    if (!text) return;
    lines.Clear();
    std::vector<uint32_t>& codes = lines.codes;
    DecodeText(text, codes);
    const size_t n = codes.size();
    if (n == 0) return;
    // Ends the last line. The codes do not grow after this, and n still counts only the text
    // itself.
    codes.push_back(0);

    const int64_t width = wrap < 0 ? kNoWrap : wrap;
    // Only wrapping needs glyph widths. This covers a caller that splits before any font was
    // resolved; a font already set is used as it is.
    if (width != kNoWrap && !thefont) SetFont();
    uint32_t lastBreak = 0; // the break that ended the previous line; 0 none
    size_t s = 0;
    while (s < n)
    {
        // CR LF and LF CR are one break: the other kind right after a break is passed over.
        if (lastBreak != 0)
        {
            // Two breaks of the same kind are not merged: "a", LF, LF, "b" gives three lines, the
            // middle one empty.
            const uint32_t other = lastBreak == kLF ? kCR : kLF;
            while (s < n && codes[s] == other)
                ++s;
            // A text that ends in CR LF stops here, so its closing break adds no empty line.
            if (s >= n) break;
        }

        size_t cut = s;
        bool byBreak = false;
        if (width == kNoWrap)
        {
            while (cut < n && !IsBreak(codes[cut]))
                ++cut;
            // False when the text ran out, in which case cut is n.
            byBreak = cut < n;
        }
        else
        {
            // Leading spaces are not counted against the width, yet the line still starts at s, so
            // they stay in its codes.
            size_t first = s;
            while (first < n && codes[first] == ' ')
                ++first;
            size_t e = first;
            int64_t sum = 0;
            if (width > 0)
                while (e < n && !IsBreak(codes[e]))
                {
                    // Stops once the width is reached, with e one past the last code added. With
                    // shifts of 10 and a width of 50, "hello" gives a sum of exactly 50 and e is
                    // 5.
                    sum += thefont->GetShift(codes[e]);
                    ++e;
                    if (sum >= width) break;
                }
            // The last code went over the width and is given back; a sum equal to the width still
            // fits.
            if (sum > width) --e;
            // Tested first, so a line that fits right up to its break ends there and is not cut at
            // an earlier space.
            if (e < n && IsBreak(codes[e]))
            {
                cut = e;
                byBreak = true;
            }
            else if (e == s)
            {
                // Not even the first code fits, and no leading space moved e on. Going on would
                // cut an empty line and lose a code, so the split ends with the lines already
                // stored.
                rel_csol->Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text,
                                 static_cast<int32_t>(width), CallStackText().c_str());
                return;
            }
            else if (e == n || codes[e] == ' ')
                cut = e;
            else
            {
                // The width ran out inside a word, so look back for the space before it. "hello
                // world" with shifts of 10 and a width of 80 stops at e = 8, the "r"; space goes
                // back to 6 and the cut falls on the space at 5.
                size_t space = e;
                while (space > first + 1 && codes[space - 1] != ' ')
                    --space;
                if (space > first + 1)
                    cut = space - 1;
                else
                {
                    // The word does not fit and is not broken: the line runs past the width.
                    cut = e;
                    while (cut < n && codes[cut] != ' ' && !IsBreak(codes[cut]))
                        ++cut;
                    byBreak = cut < n && IsBreak(codes[cut]);
                }
            }
            // Spaces before a cut at a space leave the line; the one after the run starts the next.
            if (!byBreak && cut < n)
                while (cut > first + 1 && codes[cut - 1] == ' ')
                    --cut;
        }

        // Lines are stored as start indices only, their codes staying in place. When a run of
        // spaces was cut, just its first one is replaced: "ab   cd" cut at width 40 with shifts of
        // 10 gives "ab", then "  cd" with two spaces in front.
        lines.starts.push_back(static_cast<uint32_t>(s));
        // The 0 pushed at index n already ends this line.
        if (cut >= n) break;
        // Must be read before the next statement overwrites the code. After a cut at a space it is
        // 0, so no following break is passed over.
        lastBreak = byBreak ? codes[cut] : 0;
        codes[cut] = 0;
        s = cut + 1;
    }
}

int32_t GR_Text_Width(const char* text, int32_t, int32_t wrap)
{
    SetFont();
    Split_TextBlock(text, wrap, g_Lines);
    // Stays 0 when the split gave no lines.
    int32_t widest = 0;
    for (int32_t i = 0; i < g_Lines.Count(); ++i)
        widest = std::max(widest, thefont->TextWidth(g_Lines.Line(i)));
    return widest;
}

int32_t GR_Text_Height(const char* text, int32_t separation, int32_t wrap)
{
    SetFont();
    Split_TextBlock(text, wrap, g_Lines);
    const int32_t n = g_Lines.Count();
    // Without this an empty text would measure the text height less one separation.
    if (n == 0) return 0;
    // The separation counts only between lines: a text height of 20, a separation of 30 and three
    // lines give 80.
    return thefont->TextHeight(nullptr) + Separation(separation) * (n - 1);
}

namespace
{
// The plain and coloured forms share their placement: lines at integer alignment offsets.
template <typename DrawLine>
void DrawLines(float x, float y, const char* text, int32_t separation, int32_t wrap, DrawLine&& draw)
{
    // Also sets the thefont that the callers' draw functions use, so it has to come before the
    // first draw.
    SetFont();
    Split_TextBlock(text, wrap, g_Lines);
    const int32_t sep = Separation(separation);
    const int32_t n = g_Lines.Count();
    // Counts a full separation for each line, unlike GR_Text_Height. The half is an integer
    // division: three lines at 15 move up by 45 / 2 = 22.
    if (valign == 1)
        y -= float((sep * n) / 2);
    else if (valign == 2)
        y -= float(sep * n);
    for (int32_t i = 0; i < n; ++i)
    {
        const uint32_t* line = g_Lines.Line(i);
        // An empty line draws nothing, but y still moves on below it.
        if (*line)
        {
            int32_t dx = 0;
            // Halved as an integer too, so a width of 45 shifts the line by -22.
            if (halign == 1)
                dx = -(thefont->TextWidth(line) / 2);
            else if (halign == 2)
                dx = -thefont->TextWidth(line);
            draw(x + float(dx), y, line);
        }
        y += float(sep);
    }
}

// The transformed forms: the pen moves along the rotated line step, offsets keep their fractions.
template <typename DrawLine>
void DrawLinesTransformed(float x, float y, const char* text, int32_t separation, int32_t wrap, float xscale,
                          float yscale, float angle, DrawLine&& draw)
{
    SetFont();
    Split_TextBlock(text, wrap, g_Lines);
    // Degrees to radians.
    const float a = angle * 0.017453294f, s = std::sin(a), c = std::cos(a);
    const int32_t sep = Separation(separation);
    const int32_t n = g_Lines.Count();
    // At angle 0 the step is (0, sep * yscale), straight down; at 90 it is (sep * yscale, 0), so
    // the lines follow each other to the right.
    const float stepX = s * float(sep) * yscale, stepY = c * float(sep) * yscale;
    // Moves back along the same rotated step, so the block turns about the caller's point whatever
    // the alignment.
    if (valign == 1)
    {
        x -= float(n) * 0.5f * stepX;
        y -= float(n) * 0.5f * stepY;
    }
    else if (valign == 2)
    {
        x -= float(n) * stepX;
        y -= float(n) * stepY;
    }
    // The font's own scale goes only into the drawing call; line steps and alignment offsets use
    // the caller's scales alone.
    const float sx = xscale * thefont->m_xScale, sy = yscale * thefont->m_yScale;
    for (int32_t i = 0; i < n; ++i)
    {
        const uint32_t* line = g_Lines.Line(i);
        if (*line)
        {
            float l = 0;
            if (halign == 1)
                l = float(thefont->TextWidth(line)) * (-0.5f * xscale);
            else if (halign == 2)
                l = -(float(thefont->TextWidth(line)) * xscale);
            // The offset runs along the rotated baseline (c, -s). The sine is subtracted because y
            // grows downwards.
            draw(x + l * c, y - l * s, line, sx, sy);
        }
        x += stepX;
        y += stepY;
    }
}

float DrawAlpha()
{
    // Maps the stored 0 to 255 onto 0 to 1.
    return float(Draw_Alpha) / 255.0f;
}
} // namespace

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t wrap)
{
    GraphicsPerf::Push(0xFFFF00, "Text");
    DrawLines(x, y, text, separation, wrap,
              [](float lx, float ly, const uint32_t* line)
              { thefont->Draw_String(lx, ly, line, uint32_t(Draw_Color), DrawAlpha()); });
    GraphicsPerf::Pop();
}

void GR_Text_Draw_Color(float x, float y, const char* text, int32_t separation, int32_t wrap, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    // Colours and alpha come from the caller; Draw_Color and Draw_Alpha are not read.
    DrawLines(x, y, text, separation, wrap,
              [&](float lx, float ly, const uint32_t* line)
              { thefont->Draw_String_Color(lx, ly, line, c1, c2, c3, c4, alpha); });
}

void GR_Text_Draw_Transformed(float x, float y, const char* text, int32_t separation, int32_t wrap,
                              float xscale, float yscale, float angle)
{
    GraphicsPerf::Push(0xFFFF00, "Text");
    DrawLinesTransformed(x, y, text, separation, wrap, xscale, yscale, angle,
                         [&](float lx, float ly, const uint32_t* line, float sx, float sy) {
                             thefont->Draw_String_Transformed(lx, ly, line, sx, sy, angle,
                                                              uint32_t(Draw_Color), DrawAlpha());
                         });
    GraphicsPerf::Pop();
}

void GR_Text_Draw_Transformed_Color(float x, float y, const char* text, int32_t separation, int32_t wrap,
                                    float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                                    uint32_t c3, uint32_t c4, float alpha)
{
    DrawLinesTransformed(
        x, y, text, separation, wrap, xscale, yscale, angle,
        [&](float lx, float ly, const uint32_t* line, float sx, float sy)
        { thefont->Draw_String_Transformed_Color(lx, ly, line, sx, sy, angle, c1, c2, c3, c4, alpha); });
}

void GR_Text_ResetToDefault()
{
    // thefont keeps its old value until the next SetFont.
    fontid = -1;
    halign = valign = 0;
    Draw_Color = g_InitialDrawColor;
    Draw_Alpha = 255;
}

void FINALIZE_Graphics_Text()
{
    delete deffont;
    deffont = nullptr;
    // It may have pointed at the font just deleted. With both pointers null, the next SetFont
    // looks the font up or makes a new default one.
    thefont = nullptr;
    GR_Text_ResetToDefault();
}
