#pragma once
// Framebuffer and render-buffer calls through the entry points the device chose
// (g_FramebufferEntryPoints): the core/ARB names or the EXT ones, which take the same values.
// Every call is named to the GL trace. Callers check that a context is current and that the
// entry points are not eFramebuffer_None.
#include <epoxy/gl.h>

#include "Files/Graphics/RenderTarget.h"

namespace FBO
{
bool Available();
GLuint Generate();
void Bind(GLuint framebuffer);
// Attaches a 2-D texture (0 detaches) at `attachment` of the bound framebuffer.
void AttachTexture(GLenum attachment, GLuint texture);
GLuint GenerateRenderbuffer(GLenum format, GLsizei width, GLsizei height);
void AttachRenderbuffer(GLenum attachment, GLuint renderbuffer);
GLenum Status();
void Delete(GLuint framebuffer);
void DeleteRenderbuffer(GLuint renderbuffer);
} // namespace FBO
