#pragma once
// Text layout and drawing: the current font and alignment, splitting a text into lines at line
// breaks and (with a wrap width) at spaces, measuring the block, and drawing each line through
// the font at its aligned position (plain, four-colour, scaled and rotated).
//
// Texts are UTF-8. A negative wrap width means no wrapping; a negative line separation means the
// font's text height. Splitting works on a private copy (the caller's text is never changed) in
// one line buffer reused by every call, so steady drawing allocates nothing. Main thread only.
#include <cstdint>
#include <vector>

class CFontVT;

// The lines of a split text: `codes` holds every line's code points, each line ended by a 0;
// `starts` the index of each line's first code.
struct TStringList
{
    std::vector<uint32_t> codes;
    std::vector<uint32_t> starts;

    int32_t Count() const { return static_cast<int32_t>(starts.size()); }
    const uint32_t* Line(int32_t i) const { return codes.data() + starts[i]; }
    void Clear()
    {
        codes.clear();
        starts.clear();
    }
};

namespace Graphics_Text
{
extern int32_t fontid; // -1: the default font
extern int32_t halign; // 0 left, 1 centre, 2 right
extern int32_t valign; // 0 top, 1 middle, 2 bottom
extern CFontVT* deffont;
extern CFontVT* thefont;
} // namespace Graphics_Text

// A missing font makes the default font (when missing) and stores -1.
void GR_Text_Set_Font(int32_t font);
int32_t GR_Text_Get_Font();
// A value outside 0..2 stores 0; the stored value is returned.
int32_t GR_Text_Set_HAlign(int32_t value);
int32_t GR_Text_Set_VAlign(int32_t value);
int32_t GR_Text_Get_HAlign();
int32_t GR_Text_Get_VAlign();
// thefont = the current font when it exists, else the default font.
void SetFont();
// Makes the default font once: the embedded font in the newer layout, else the data-table font
// over the debug font image.
void MakeDefaultFont();

// Fills `lines` from `text` with the current choice of font measuring (a null text leaves the
// list as it was). Lines that cannot fit print "string ... unable to fit" on the release console
// and stop the split, keeping the lines cut so far.
void Split_TextBlock(const char* text, int32_t wrap, TStringList& lines);

int32_t GR_Text_Width(const char* text, int32_t separation, int32_t wrap);
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t wrap);
void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t wrap);
void GR_Text_Draw_Transformed(float x, float y, const char* text, int32_t separation, int32_t wrap,
                              float xscale, float yscale, float angle);
void GR_Text_Draw_Color(float x, float y, const char* text, int32_t separation, int32_t wrap, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void GR_Text_Draw_Transformed_Color(float x, float y, const char* text, int32_t separation, int32_t wrap,
                                    float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                                    uint32_t c3, uint32_t c4, float alpha);

// Font -1, alignments 0, draw colour the initial one, draw alpha 255.
void GR_Text_ResetToDefault();
// Deletes the default font, then resets.
void FINALIZE_Graphics_Text();
