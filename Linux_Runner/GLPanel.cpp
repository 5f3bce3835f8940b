// Flat panel drawing over the view with its own program and the debug font image.
#include "Linux_Runner/GLPanel.h"

#include <epoxy/gl.h>

#include <memory>

#include "Files/Graphics/Shader.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/Graphics_API/GL_Layer.h"
#include "Files/Platform/RomDisk.h"
#include "Files/Platform/RomDisk/DebugFontTable.h"
#include "Linux_Runner/GLSplash.h"

namespace
{
// Turns top-left pixel coordinates into clip space. With a view 800 wide, x = 0, 400 and 800
// become -1, 0 and 1; y is flipped, so pixel row 0 lands at +1, the top.
const char* const kPanelVertexShader =
    "#version 120\n"
    "attribute vec2 i_vPosition;\n"
    "attribute vec2 i_vTexcoord;\n"
    "uniform vec2 u_vView;\n"
    "varying vec2 v_vTexcoord;\n"
    "void main()\n"
    "{\n"
    "    v_vTexcoord = i_vTexcoord;\n"
    "    gl_Position = vec4(i_vPosition.x * 2.0 / u_vView.x - 1.0,\n"
    "                       1.0 - i_vPosition.y * 2.0 / u_vView.y, 0.0, 1.0);\n"
    "}\n";
// The texel is multiplied by the colour, so one program serves both uses: the white texture gives
// a flat fill, the font image gives tinted glyphs.
const char* const kPanelFragmentShader =
    "#version 120\n"
    "uniform sampler2D s_TexSampler;\n"
    "uniform vec4 u_vColour;\n"
    "varying vec2 v_vTexcoord;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = texture2D(s_TexSampler, v_vTexcoord) * u_vColour;\n"
    "}\n";
// The debug font's image on the built-in disk: "RAW ", width, height, 0, then RGBA rows.
constexpr int kPanelFontImage = 15;
constexpr size_t kPanelRawHeader = 16;
// A fixed figure for layout; GLPanel_Text draws each glyph at the height in its own table entry.
constexpr int32_t kPanelLineHeight = 13;

// `tried` is kept apart from `shader` so that a failed build is remembered and not repeated on
// every frame.
struct PanelProgram
{
    std::unique_ptr<GLSLShader> shader;
    GLint position = -1, texcoord = -1, sampler = -1, view = -1, colour = -1;
    _tTexture white, font;
    bool tried = false;
};
PanelProgram s_panelProgram;

bool MakePanelFontTexture()
{
    // The panels can be the first user of the built-in disk, so it is opened here when nothing has
    // done so yet.
    if (!RomDisk::ms_pRomDiskBase) RomDisk::Init(g_RomDisk);
    const auto* bytes = static_cast<const uint8_t*>(RomDisk::Load(kPanelFontImage));
    // The dimensions come from the glyph table's constants, not the image's header. An image
    // shorter than header plus pixels is refused, since the upload would read past its end.
    const size_t pixels = size_t(kDebugFontWidth) * size_t(kDebugFontHeight) * 4;
    if (!bytes || size_t(RomDisk::Size(kPanelFontImage)) < kPanelRawHeader + pixels) return false;
    return loadTextureData(bytes + kPanelRawHeader, kDebugFontWidth, kDebugFontHeight, 4,
                           &s_panelProgram.font);
}

// Built on first use and kept; null when it did not build.
const PanelProgram* BuiltPanelProgram()
{
    if (s_panelProgram.tried) return s_panelProgram.shader ? &s_panelProgram : nullptr;
    s_panelProgram.tried = true;
    s_panelProgram.shader =
        Shader_Setup(kPanelVertexShader, kPanelFragmentShader, nullptr, nullptr, 0, nullptr);
    if (!s_panelProgram.shader) return nullptr;
    const GLuint program = GLuint(s_panelProgram.shader->program);
    s_panelProgram.position = glGetAttribLocation(program, "i_vPosition");
    s_panelProgram.texcoord = glGetAttribLocation(program, "i_vTexcoord");
    s_panelProgram.sampler = glGetUniformLocation(program, "s_TexSampler");
    s_panelProgram.view = glGetUniformLocation(program, "u_vView");
    s_panelProgram.colour = glGetUniformLocation(program, "u_vColour");
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    // Both attributes are required because their locations are later cast to GLuint, where -1
    // would become a huge index. A uniform at -1 is tolerated, as GL ignores writes to it.
    // Dropping the shader marks the whole set as unusable, which is what GLPanel_Fill and
    // GLPanel_Text test.
    if (s_panelProgram.position < 0 || s_panelProgram.texcoord < 0 ||
        !loadTextureData(kWhite, 1, 1, 4, &s_panelProgram.white) || !MakePanelFontTexture())
        s_panelProgram.shader.reset();
    return s_panelProgram.shader ? &s_panelProgram : nullptr;
}

void PanelQuad(const _tTexture& texture, float x, float y, float width, float height, float u0, float v0,
               float u1, float v1, uint8_t r, uint8_t g, uint8_t b)
{
    // Strip order: top left, top right, bottom left, bottom right. These are client-side arrays,
    // read during glDrawArrays, so they must live until then and no array buffer may be bound;
    // GLPanel_Begin sees to the latter.
    const float positions[] = {x, y, x + width, y, x, y + height, x + width, y + height};
    const float texcoords[] = {u0, v0, u1, v0, u0, v1, u1, v1};
    GL::Note("glBindTexture");
    glBindTexture(GL_TEXTURE_2D, texture.textureId);
    // The bind above goes straight to GL, so the remembered last texture no longer holds.
    SetLastTextureDirty();
    glUniform4f(s_panelProgram.colour, float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f);
    glVertexAttribPointer(GLuint(s_panelProgram.position), 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GLuint(s_panelProgram.texcoord), 2, GL_FLOAT, GL_FALSE, 0, texcoords);
    GL::Note("glDrawArrays");
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// The glyph of the character starting at `text[*at]`, moving `*at` past it.
const DebugFontGlyph& NextPanelGlyph(const std::string& text, size_t* at)
{
    // A lead byte takes its continuation bytes (10xxxxxx) with it: for C3 A9, C3 is read, A9 is
    // skipped, and a single '?' results. The size test stops a sequence cut off at the end of the
    // text. The caller must pass `*at` below the text's size.
    uint8_t c = uint8_t(text[(*at)++]);
    if (c >= 0x80)
        while (*at < text.size() && (uint8_t(text[*at]) & 0xC0) == 0x80)
            ++*at;
    // Keeps the table index in range; control characters, DEL and everything beyond ASCII become
    // '?'.
    if (c < 32 || c > 126) c = '?';
    return GeneralFontTable[c - kDebugFontFirstChar];
}
} // namespace

bool GLPanel_Begin(int32_t width, int32_t height)
{
    // A zero size would also divide by zero in the vertex shader.
    if (!GL_HasContext() || width <= 0 || height <= 0) return false;
    const PanelProgram* program = BuiltPanelProgram();
    if (!program) return false;
    BindShader(program->shader->program);
    // With a buffer bound, PanelQuad's array pointers would be taken as offsets into it.
    GL::BindArrayBuffer(0);
    GL::ActiveTexture(GL_TEXTURE0);
    glUniform1i(program->sampler, 0);
    glUniform2f(program->view, float(width), float(height));
    GL::Viewport(0, 0, width, height);
    // A scissor or depth test left on by earlier drawing could cut away parts of the panel.
    GL::Enable(GL_SCISSOR_TEST, false);
    GL::Enable(GL_DEPTH_TEST, false);
    GL::Enable(GL_BLEND, true);
    // Alpha has its own source factor, ONE, so an opaque drawable stays opaque: alpha 0.5 over 1
    // gives 0.5 + 0.5 = 1, where SRC_ALPHA would give 0.25 + 0.5 = 0.75.
    GL::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Both arrays stay enabled after this returns; the quads that follow depend on it.
    GL::VertexAttribArray(GLuint(program->position), true);
    GL::VertexAttribArray(GLuint(program->texcoord), true);
    return true;
}

void GLPanel_Fill(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    if (!s_panelProgram.shader || width <= 0 || height <= 0) return;
    // All four corners sample the centre of the single white texel, so the colour comes out
    // unchanged.
    PanelQuad(s_panelProgram.white, float(x), float(y), float(width), float(height), 0.5f, 0.5f, 0.5f, 0.5f,
              r, g, b);
}

void GLPanel_Outline(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    // The strips overlap at the corners, which doesn't show because fills are opaque. The far
    // edges are inclusive: x = 10 with width 5 puts the right strip at 14.
    GLPanel_Fill(x, y, width, 1, r, g, b);
    GLPanel_Fill(x, y + height - 1, width, 1, r, g, b);
    GLPanel_Fill(x, y, 1, height, r, g, b);
    GLPanel_Fill(x + width - 1, y, 1, height, r, g, b);
}

void GLPanel_Text(int32_t x, int32_t y, const std::string& text, int32_t maxWidth, uint8_t r, uint8_t g,
                  uint8_t b)
{
    if (!s_panelProgram.shader) return;
    int32_t pen = 0;
    for (size_t at = 0; at < text.size();)
    {
        const DebugFontGlyph& glyph = NextPanelGlyph(text, &at);
        // Ends the line rather than skipping the glyph, so no narrower character further on slips
        // in. With glyphs 7 wide and a limit of 20, two are drawn (14) and the third (21) stops
        // it.
        if (pen + glyph.width > maxWidth) return;
        // The space's rectangle runs past the image's edge and has no ink.
        if (&glyph != &GeneralFontTable[0])
            PanelQuad(s_panelProgram.font, float(x + pen), float(y), float(glyph.width), float(glyph.height),
                      float(glyph.x) / kDebugFontWidth, float(glyph.y) / kDebugFontHeight,
                      float(glyph.x + glyph.width) / kDebugFontWidth,
                      float(glyph.y + glyph.height) / kDebugFontHeight, r, g, b);
        // Advances for the space as well, though nothing was drawn for it.
        pen += glyph.width;
    }
}

int32_t GLPanel_TextWidth(const std::string& text)
{
    int32_t width = 0;
    // Uses the same walk as GLPanel_Text, so replaced characters measure as the '?' that is drawn.
    // It needs no GL context.
    for (size_t at = 0; at < text.size();)
        width += NextPanelGlyph(text, &at).width;
    return width;
}

int32_t GLPanel_TextHeight()
{
    return kPanelLineHeight;
}
