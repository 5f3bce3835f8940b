#pragma once
// The thin, stateful GL layer used by the rest of Files/Graphics_API. Setters of shadowed state
// skip the call when GL already holds the value; every call made is named to g_GLTrace. Callers
// check GL_HasContext() before any call (the setters also do nothing without a context).
#include <epoxy/gl.h>

#include "Files/Graphics_API/GL_Context.h"

namespace GL
{
// Names a GL call about to be made to the trace hook.
inline void Note(const char* name)
{
    if (g_GLTrace.call) g_GLTrace.call(name);
}

// Shadowed capabilities: GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_STENCIL_TEST,
// GL_SCISSOR_TEST, GL_DITHER (any other capability is passed through unshadowed).
void Enable(GLenum capability, bool on);
void BlendFuncSeparate(GLenum srcColour, GLenum dstColour, GLenum srcAlpha, GLenum dstAlpha);
void DepthFunc(GLenum function);
void DepthMask(bool on);
void ColorMask(bool r, bool g, bool b, bool a);
void StencilOp(GLenum fail, GLenum depthFail, GLenum pass);
void StencilFunc(GLenum function, GLint reference, GLuint mask);
void StencilMask(GLuint mask);
void FrontFace(GLenum face);
// The rectangle as the device may take it (Graphics_FitRect): a negative or oversized side
// never reaches GL.
void Viewport(GLint x, GLint y, GLsizei w, GLsizei h);
void Scissor(GLint x, GLint y, GLsizei w, GLsizei h);
void ClearColor(float r, float g, float b, float a);
void UseProgram(GLuint program);
// The program GL has in use as far as the layer knows (0 when none or unknown).
GLuint CurrentProgram();
void BindArrayBuffer(GLuint buffer);
void ActiveTexture(GLenum unit);
// Enables or disables the vertex attribute array at `location` (0-31).
void VertexAttribArray(GLuint location, bool on);
} // namespace GL
