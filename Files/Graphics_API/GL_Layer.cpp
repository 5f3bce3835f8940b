/*
 * Keeps a copy of the GL state it has set and skips a change that the copy already holds. A setter
 * returns if no context is current, compares, records the wanted value, names the call to the
 * trace hook and makes it. GL_SetContextCurrent opens and closes this path and drops the copy,
 * since another context's state is unknown. GL_SetPixelsOff holds GL to an empty, tested scissor
 * box while the copy goes on recording what the runtime asked for. Code that changes this state
 * directly in GL must call GL_ForgetState, or a later setter may skip a call that GL needs.
 */
#include "Files/Graphics_API/GL_Layer.h"

#include <cstdint>

#include "Files/Graphics/Graphics_Device.h"

GLTraceHooks g_GLTrace;

GLTraceHooks GL_DefaultTraceHooks()
{
    return GLTraceHooks{};
}

namespace
{
bool g_contextCurrent = false;
// Outlives a change of context; GL_SetContextCurrent applies it again to the new one.
bool g_pixelsOff = false;

// What GL holds as far as the layer knows; each part is known only after the layer set it.
struct Shadow
{
    // Capabilities by slot (see CapabilitySlot): -1 unknown, else 0 or 1.
    int8_t capability[6];
    // A separate flag is needed because GL_ZERO is 0, so a zero factor cannot stand for unknown.
    bool blendKnown;
    GLenum blend[4];
    bool depthFuncKnown;
    GLenum depthFunc;
    int8_t depthMask;
    int8_t colourMask; // bits 0-3, -1 unknown
    bool stencilOpKnown;
    GLenum stencilOp[3];
    bool stencilFuncKnown;
    GLenum stencilFunc;
    GLint stencilRef;
    GLuint stencilReadMask;
    bool stencilMaskKnown;
    GLuint stencilMask;
    // Zero can mark unknown because GL_CW and GL_CCW are both nonzero.
    GLenum frontFace; // 0 unknown
    bool viewportKnown;
    GLint viewport[4];
    bool scissorKnown;
    GLint scissor[4];
    bool clearColourKnown;
    float clearColour[4];
    bool programKnown;
    GLuint program;
    bool arrayBufferKnown;
    GLuint arrayBuffer;
    GLenum activeTexture; // 0 unknown
    // A bit in attribOn counts only when the same bit is set here.
    uint32_t attribKnown; // bit per location
    uint32_t attribOn;
};

// Zeroed at start, which would read as capabilities known to be off. That is never acted on: the
// setters need a current context, and GL_SetContextCurrent calls Forget first.
Shadow g_shadow;

// Zeroing marks most parts unknown, but for the capabilities and the two write masks 0 means off.
// Those are set to -1, which equals no wanted value, so the next setter call goes through.
void Forget()
{
    g_shadow = Shadow{};
    for (int8_t& c : g_shadow.capability)
        c = -1;
    g_shadow.depthMask = -1;
    g_shadow.colourMask = -1;
}

// The result indexes Shadow::capability, so a new case needs a larger array there. A capability
// that gives -1 is not shadowed.
int CapabilitySlot(GLenum capability)
{
    switch (capability)
    {
    case GL_BLEND:
        return 0;
    case GL_DEPTH_TEST:
        return 1;
    case GL_CULL_FACE:
        return 2;
    case GL_STENCIL_TEST:
        return 3;
    case GL_SCISSOR_TEST:
        return 4;
    case GL_DITHER:
        return 5;
    default:
        return -1;
    }
}

bool SameRect(const GLint* rect, GLint x, GLint y, GLsizei w, GLsizei h)
{
    return rect[0] == x && rect[1] == y && rect[2] == w && rect[3] == h;
}

// Must stay equal to what CapabilitySlot returns for GL_SCISSOR_TEST.
constexpr int kScissorSlot = 4;

// What GL gets for the scissor test and box: what the runtime set, or while pixels are off an
// empty box, tested.
void ScissorTestToGL(bool on)
{
    // GL ignores the box while the test is disabled, so the empty box stops pixels only with the
    // test on.
    if (g_pixelsOff) on = true;
    GL::Note(on ? "glEnable" : "glDisable");
    if (on)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}
void ScissorBoxToGL(GLint x, GLint y, GLsizei w, GLsizei h)
{
    // No pixel lies inside a box of zero size, and glClear obeys the scissor too.
    if (g_pixelsOff) x = y = w = h = 0;
    GL::Note("glScissor");
    glScissor(x, y, w, h);
}

// GL's scissor state made to match the switch and the shadow. What the shadow does not know is
// left to the runtime's next call, with the test off and a box that clips nothing until then.
void ScissorToGL()
{
    if (!g_contextCurrent) return;
    // Both 0 and the unknown -1 turn the test off here.
    ScissorTestToGL(g_shadow.capability[kScissorSlot] == 1);
    if (g_shadow.scissorKnown)
        ScissorBoxToGL(g_shadow.scissor[0], g_shadow.scissor[1], g_shadow.scissor[2], g_shadow.scissor[3]);
    else
        ScissorBoxToGL(0, 0, 1 << 15, 1 << 15);
}
} // namespace

// The switch is stored first because the scissor helpers read it. If the runtime sets the box 10,
// 20, 300, 200 while pixels are off, GL gets 0, 0, 0, 0 and the shadow keeps the real box, which
// is sent when pixels come back on. Without a context the switch is only remembered.
void GL_SetPixelsOff(bool off)
{
    if (g_pixelsOff == off) return;
    g_pixelsOff = off;
    ScissorToGL();
}

void GL_SetContextCurrent(bool current)
{
    // Set before the calls below: ScissorToGL returns early without it.
    g_contextCurrent = current;
    Forget();
    // Every size handed to the device from now on is held to this device's limits.
    if (current) Graphics_ReadDeviceLimits();
    // The new context has its own scissor state, so the empty box has to be sent again. When the
    // context is being dropped this does nothing.
    if (g_pixelsOff) ScissorToGL();
}

bool GL_HasContext()
{
    return g_contextCurrent;
}

// Leaves GL itself alone. The next call of each setter reaches GL even if the value is unchanged.
// The pixels-off switch is kept.
void GL_ForgetState()
{
    Forget();
}

namespace GL
{
void Enable(GLenum capability, bool on)
{
    if (!g_contextCurrent) return;
    const int slot = CapabilitySlot(capability);
    // Capabilities without a slot are sent to GL on every call.
    if (slot >= 0)
    {
        if (g_shadow.capability[slot] == (on ? 1 : 0)) return;
        g_shadow.capability[slot] = on ? 1 : 0;
    }
    // The shadow now holds the runtime's wish, but GL gets it through the helper: turning the test
    // off while pixels are off is recorded as 0 and still enables it in GL.
    if (slot == kScissorSlot)
    {
        ScissorTestToGL(on);
        return;
    }
    if (on)
    {
        Note("glEnable");
        glEnable(capability);
    }
    else
    {
        Note("glDisable");
        glDisable(capability);
    }
}

void BlendFuncSeparate(GLenum srcColour, GLenum dstColour, GLenum srcAlpha, GLenum dstAlpha)
{
    if (!g_contextCurrent) return;
    const GLenum wanted[4] = {srcColour, dstColour, srcAlpha, dstAlpha};
    // The four factors are one GL call, so a difference in any of them sends all four.
    if (g_shadow.blendKnown && g_shadow.blend[0] == wanted[0] && g_shadow.blend[1] == wanted[1] &&
        g_shadow.blend[2] == wanted[2] && g_shadow.blend[3] == wanted[3])
        return;
    g_shadow.blendKnown = true;
    for (int i = 0; i < 4; ++i)
        g_shadow.blend[i] = wanted[i];
    Note("glBlendFuncSeparate");
    glBlendFuncSeparate(srcColour, dstColour, srcAlpha, dstAlpha);
}

void DepthFunc(GLenum function)
{
    if (!g_contextCurrent) return;
    if (g_shadow.depthFuncKnown && g_shadow.depthFunc == function) return;
    g_shadow.depthFuncKnown = true;
    g_shadow.depthFunc = function;
    Note("glDepthFunc");
    glDepthFunc(function);
}

void DepthMask(bool on)
{
    if (!g_contextCurrent) return;
    // The unknown value -1 differs from both 0 and 1, so the first call always goes out.
    if (g_shadow.depthMask == (on ? 1 : 0)) return;
    g_shadow.depthMask = on ? 1 : 0;
    Note("glDepthMask");
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void ColorMask(bool r, bool g, bool b, bool a)
{
    if (!g_contextCurrent) return;
    // One bit per channel: red, green and blue without alpha give 1 + 2 + 4 = 7, and all four give
    // 15. No combination equals the unknown -1.
    const int8_t bits = int8_t((r ? 1 : 0) | (g ? 2 : 0) | (b ? 4 : 0) | (a ? 8 : 0));
    if (g_shadow.colourMask == bits) return;
    g_shadow.colourMask = bits;
    Note("glColorMask");
    glColorMask(r, g, b, a);
}

void StencilOp(GLenum fail, GLenum depthFail, GLenum pass)
{
    if (!g_contextCurrent) return;
    if (g_shadow.stencilOpKnown && g_shadow.stencilOp[0] == fail && g_shadow.stencilOp[1] == depthFail &&
        g_shadow.stencilOp[2] == pass)
        return;
    g_shadow.stencilOpKnown = true;
    g_shadow.stencilOp[0] = fail;
    g_shadow.stencilOp[1] = depthFail;
    g_shadow.stencilOp[2] = pass;
    Note("glStencilOp");
    glStencilOp(fail, depthFail, pass);
}

// The mask here is applied when the stencil is compared. It is shadowed apart from the write mask
// of StencilMask.
void StencilFunc(GLenum function, GLint reference, GLuint mask)
{
    if (!g_contextCurrent) return;
    if (g_shadow.stencilFuncKnown && g_shadow.stencilFunc == function && g_shadow.stencilRef == reference &&
        g_shadow.stencilReadMask == mask)
        return;
    g_shadow.stencilFuncKnown = true;
    g_shadow.stencilFunc = function;
    g_shadow.stencilRef = reference;
    g_shadow.stencilReadMask = mask;
    Note("glStencilFunc");
    glStencilFunc(function, reference, mask);
}

// Limits the stencil bits that can be written, including by glClear.
void StencilMask(GLuint mask)
{
    if (!g_contextCurrent) return;
    if (g_shadow.stencilMaskKnown && g_shadow.stencilMask == mask) return;
    g_shadow.stencilMaskKnown = true;
    g_shadow.stencilMask = mask;
    Note("glStencilMask");
    glStencilMask(mask);
}

void FrontFace(GLenum face)
{
    if (!g_contextCurrent) return;
    if (g_shadow.frontFace == face) return;
    g_shadow.frontFace = face;
    Note("glFrontFace");
    glFrontFace(face);
}

void Viewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    if (!g_contextCurrent) return;
    // Fitted before the comparison, so the shadow holds what GL was really given and two requests
    // that fit to the same rectangle cost one call.
    const FittedRect fitted = Graphics_FitRect(x, y, w, h);
    x = fitted.x;
    y = fitted.y;
    w = fitted.w;
    h = fitted.h;
    if (g_shadow.viewportKnown && SameRect(g_shadow.viewport, x, y, w, h)) return;
    g_shadow.viewportKnown = true;
    g_shadow.viewport[0] = x;
    g_shadow.viewport[1] = y;
    g_shadow.viewport[2] = w;
    g_shadow.viewport[3] = h;
    Note("glViewport");
    glViewport(x, y, w, h);
}

void Scissor(GLint x, GLint y, GLsizei w, GLsizei h)
{
    if (!g_contextCurrent) return;
    const FittedRect fitted = Graphics_FitRect(x, y, w, h);
    x = fitted.x;
    y = fitted.y;
    w = fitted.w;
    h = fitted.h;
    if (g_shadow.scissorKnown && SameRect(g_shadow.scissor, x, y, w, h)) return;
    g_shadow.scissorKnown = true;
    g_shadow.scissor[0] = x;
    g_shadow.scissor[1] = y;
    g_shadow.scissor[2] = w;
    g_shadow.scissor[3] = h;
    // The shadow keeps the runtime's box while the helper may send an empty one. Skipping a
    // repeated box is still right with pixels off, as GL_SetPixelsOff sends the shadow's box
    // later.
    ScissorBoxToGL(x, y, w, h);
}

void ClearColor(float r, float g, float b, float a)
{
    if (!g_contextCurrent) return;
    const float* c = g_shadow.clearColour;
    // A NaN component equals nothing, itself included, so such a colour is sent each time.
    if (g_shadow.clearColourKnown && c[0] == r && c[1] == g && c[2] == b && c[3] == a) return;
    g_shadow.clearColourKnown = true;
    g_shadow.clearColour[0] = r;
    g_shadow.clearColour[1] = g;
    g_shadow.clearColour[2] = b;
    g_shadow.clearColour[3] = a;
    Note("glClearColor");
    glClearColor(r, g, b, a);
}

void UseProgram(GLuint program)
{
    if (!g_contextCurrent) return;
    if (g_shadow.programKnown && g_shadow.program == program) return;
    g_shadow.programKnown = true;
    g_shadow.program = program;
    Note("glUseProgram");
    glUseProgram(program);
}

// Answers from the shadow without asking GL. After GL_ForgetState it gives 0 until the next
// UseProgram, even if GL still has a program in use.
GLuint CurrentProgram()
{
    return g_shadow.programKnown ? g_shadow.program : 0;
}

// The binding decides how GL reads a vertex pointer: as client memory with buffer 0, else as an
// offset into the buffer. It must therefore be set before the attribute pointers.
void BindArrayBuffer(GLuint buffer)
{
    if (!g_contextCurrent) return;
    if (g_shadow.arrayBufferKnown && g_shadow.arrayBuffer == buffer) return;
    g_shadow.arrayBufferKnown = true;
    g_shadow.arrayBuffer = buffer;
    Note("glBindBuffer");
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
}

// Takes the GL enum, GL_TEXTURE0 plus the unit number, which is never 0, the shadow's mark for
// unknown.
void ActiveTexture(GLenum unit)
{
    if (!g_contextCurrent) return;
    if (g_shadow.activeTexture == unit) return;
    g_shadow.activeTexture = unit;
    Note("glActiveTexture");
    glActiveTexture(unit);
}

void VertexAttribArray(GLuint location, bool on)
{
    // The masks have 32 bits, and shifting 1u by 32 or more is undefined.
    if (!g_contextCurrent || location >= 32) return;
    const uint32_t bit = 1u << location;
    // Location 5 uses bit 32. If its state is unknown, even a disable is sent, since GL may have
    // the array enabled.
    if ((g_shadow.attribKnown & bit) && ((g_shadow.attribOn & bit) != 0) == on) return;
    g_shadow.attribKnown |= bit;
    if (on)
    {
        g_shadow.attribOn |= bit;
        Note("glEnableVertexAttribArray");
        glEnableVertexAttribArray(location);
    }
    else
    {
        g_shadow.attribOn &= ~bit;
        Note("glDisableVertexAttribArray");
        glDisableVertexAttribArray(location);
    }
}
} // namespace GL
