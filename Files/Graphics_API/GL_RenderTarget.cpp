// The render-buffer stack, render-target binding and the framebuffer entry points.
#include <algorithm>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/RenderTarget.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics_API/GL_Framebuffer.h"
#include "Files/Graphics_API/GL_Layer.h"

// Redirects drawing into textures and back, using a stack whose top entry describes the current
// target: its framebuffer, size and extra colour attachments. The expected order is
// SaveRenderTarget, which copies the top entry, SetRenderTarget, which changes the copy and binds
// it, then RestoreRenderTarget, which binds the entry below and drops the copy. Entry 0 starts as
// the window, framebuffer 0. The stack is set up on first use, and the current framebuffer and
// size are mirrored in globals. The FBO functions pick core or EXT calls, which keeps that choice
// out of the stack code.
RenderTargetStackEntry renderBufferStack[kRenderBufferStackSize];
// Index of the live entry, which is also the number of saved ones: 0 means nothing is saved. It
// stays at or below kRenderBufferStackSize - 1.
int32_t renderBufferStackTop = 0;
bool g_RenderBufferStackInitialised = false;
int32_t g_maxColAttachments = 1;
uint32_t g_defaultDrawBuffer = GL_BACK;
int32_t g_CurrentFrameBuffer = 0;
int32_t g_FramebufferEntryPoints = eFramebuffer_Core;

// Defined with the texture layer: re-uploads a texture for use as a render target.
void _UploadForRenderTarget(Texture* texture);

namespace
{
bool Ext()
{
    return g_FramebufferEntryPoints == eFramebuffer_EXT;
}

// When this is false the stack bookkeeping still runs and only the GL calls are skipped.
bool CanBind()
{
    return GL_HasContext() && FBO::Available();
}

// The draw buffers of the live entry: the window's draw buffer, or attachment 0 and each colour
// slot in use.
void UpdateDrawBuffers()
{
    if (!GL_HasContext()) return;
    const RenderTargetStackEntry& live = renderBufferStack[renderBufferStackTop];
    if (live.framebuffer == 0)
    {
        GL::Note("glDrawBuffer");
        glDrawBuffer(GLenum(g_defaultDrawBuffer));
        return;
    }
    // Attachment 0 comes first and empty slots are left out, so with slots 1 and 2 in use the list
    // is attachments 0, 1 and 2 and count is 3.
    GLenum buffers[4] = {GL_COLOR_ATTACHMENT0};
    GLsizei count = 1;
    for (int32_t i = 1; i < g_maxColAttachments; ++i)
        if (live.colour[i] != 0) buffers[count++] = GLenum(GL_COLOR_ATTACHMENT0 + i);
    GL::Note("glDrawBuffers");
    glDrawBuffers(count, buffers);
}

// Detaches the colour attachments 1..3 the live entry records; `clear` empties the slots too.
void DetachColourTargets(bool clear)
{
    RenderTargetStackEntry& live = renderBufferStack[renderBufferStackTop];
    // Framebuffer 0 is the window, which has no texture attachments to take off.
    if (live.framebuffer == 0) return;
    for (int32_t i = 1; i < g_maxColAttachments; ++i)
    {
        if (live.colour[i] == 0) continue;
        // Attaching texture 0 detaches. It acts on the framebuffer bound at this moment, so this
        // must run before another one is bound.
        if (CanBind()) FBO::AttachTexture(GLenum(GL_COLOR_ATTACHMENT0 + i), 0);
        if (clear) live.colour[i] = 0;
    }
}

void EnsureInitialised()
{
    if (!g_RenderBufferStackInitialised) initRenderBufferStack();
}

void BindFramebuffer(int32_t framebuffer, const char* file, int line)
{
    // For -1 the call site is logged and the present binding stays.
    if (framebuffer == -1)
    {
        dbg_csol->Output("File: %s\n, Line: %d\n\n", file, line);
        return;
    }
    if (CanBind()) FBO::Bind(GLuint(framebuffer));
}
} // namespace

namespace FBO
{
// Tells only whether a set of entry points is chosen, not whether a context exists; CanBind checks
// both.
bool Available()
{
    return g_FramebufferEntryPoints != eFramebuffer_None;
}

GLuint Generate()
{
    GLuint name = 0;
    GL::Note("glGenFramebuffers");
    if (Ext())
        glGenFramebuffersEXT(1, &name);
    else
        glGenFramebuffers(1, &name);
    return name;
}

void Bind(GLuint framebuffer)
{
    GL::Note("glBindFramebuffer");
    if (Ext())
        glBindFramebufferEXT(GL_FRAMEBUFFER, framebuffer);
    else
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void AttachTexture(GLenum attachment, GLuint texture)
{
    GL::Note("glFramebufferTexture2D");
    if (Ext())
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0);
    else
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0);
}

// Storage can only be given to the bound renderbuffer, so the new one is bound first and stays
// bound on return. The caller owns the name and releases it with DeleteRenderbuffer.
GLuint GenerateRenderbuffer(GLenum format, GLsizei width, GLsizei height)
{
    GLuint name = 0;
    GL::Note("glGenRenderbuffers");
    GL::Note("glRenderbufferStorage");
    if (Ext())
    {
        glGenRenderbuffersEXT(1, &name);
        glBindRenderbufferEXT(GL_RENDERBUFFER, name);
        glRenderbufferStorageEXT(GL_RENDERBUFFER, format, width, height);
    }
    else
    {
        glGenRenderbuffers(1, &name);
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    }
    return name;
}

void AttachRenderbuffer(GLenum attachment, GLuint renderbuffer)
{
    GL::Note("glFramebufferRenderbuffer");
    if (Ext())
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
    else
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
}

GLenum Status()
{
    GL::Note("glCheckFramebufferStatus");
    return Ext() ? glCheckFramebufferStatusEXT(GL_FRAMEBUFFER) : glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

// If the framebuffer is the bound one, GL falls back to framebuffer 0, but the stack and
// g_CurrentFrameBuffer are not updated here. Restore the previous target before deleting.
void Delete(GLuint framebuffer)
{
    GL::Note("glDeleteFramebuffers");
    if (Ext())
        glDeleteFramebuffersEXT(1, &framebuffer);
    else
        glDeleteFramebuffers(1, &framebuffer);
}

void DeleteRenderbuffer(GLuint renderbuffer)
{
    GL::Note("glDeleteRenderbuffers");
    if (Ext())
        glDeleteRenderbuffersEXT(1, &renderbuffer);
    else
        glDeleteRenderbuffers(1, &renderbuffer);
}
} // namespace FBO

// Core framebuffer objects include the packed depth-stencil format and a joint attachment point,
// so both flags are set without asking. With the EXT calls the packed format is a separate
// extension that has to be queried, and the joint attachment point is not used. eFramebuffer_None
// leaves both flags as they were.
void GL_UseFramebufferEntryPoints(eFramebufferEntryPoints entryPoints)
{
    g_FramebufferEntryPoints = entryPoints;
    if (entryPoints == eFramebuffer_Core)
    {
        g_SupportPackedDepthStencil = true;
        g_SupportDepthStencilAttachment = true;
    }
    else if (entryPoints == eFramebuffer_EXT)
    {
        g_SupportPackedDepthStencil =
            GL_HasContext() && epoxy_has_gl_extension("GL_EXT_packed_depth_stencil");
        g_SupportDepthStencilAttachment = false;
    }
}

void GL_ProbeFramebufferEntryPoints()
{
    if (!GL_HasContext()) return;
    // Framebuffer objects became core in GL 3.0, and the ARB extension offers the same unsuffixed
    // functions on older contexts, so both take the core path. EXT is tried only when neither is
    // present.
    if (epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object"))
        GL_UseFramebufferEntryPoints(eFramebuffer_Core);
    else if (epoxy_has_gl_extension("GL_EXT_framebuffer_object"))
        GL_UseFramebufferEntryPoints(eFramebuffer_EXT);
    else
        GL_UseFramebufferEntryPoints(eFramebuffer_None);
}

void initRenderBufferStack()
{
    renderBufferStackTop = 0;
    // The window size is read at this moment. A later call picks up a new size but also drops all
    // saved entries.
    renderBufferStack[0] = RenderTargetStackEntry{0, {0, 0, 0, 0}, g_DeviceWidth, g_DeviceHeight};
    g_CurrFBOWidth = g_DeviceWidth;
    g_CurrFBOHeight = g_DeviceHeight;
    g_maxColAttachments = 1;
    if (GL_HasContext() && FBO::Available())
    {
        GLint attachments = 1;
        glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
        // At most 4, because the buffers array in UpdateDrawBuffers holds four entries. A driver
        // limit of 8 becomes 4, which leaves indices 1 to 3 for extra targets.
        g_maxColAttachments = std::clamp<GLint>(attachments, 1, 4);
        // GL keeps the draw buffer per framebuffer, so this gives the window's own setting only
        // while the window is bound.
        GLint drawBuffer = GL_BACK;
        glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
        g_defaultDrawBuffer = uint32_t(drawBuffer);
    }
    g_RenderBufferStackInitialised = true;
}

bool pushRenderBufferStack()
{
    EnsureInitialised();
    // The copy needs a free slot, so a stack of size N allows N - 1 saves. On false nothing was
    // saved, and the caller must not pair the call with a restore.
    if (renderBufferStackTop >= kRenderBufferStackSize - 1) return false;
    renderBufferStack[renderBufferStackTop + 1] = renderBufferStack[renderBufferStackTop];
    ++renderBufferStackTop;
    return true;
}

void popRenderBufferStack()
{
    EnsureInitialised();
    // Only the index moves: nothing is bound and the size globals stay, unlike in
    // RestoreRenderTarget.
    if (renderBufferStackTop > 0) --renderBufferStackTop;
}

// Gives the saved entry under the live one: with the index at 2 it returns entry 1. With nothing
// saved it returns a default entry.
RenderTargetStackEntry topRenderBufferStack()
{
    EnsureInitialised();
    if (renderBufferStackTop == 0) return RenderTargetStackEntry{};
    return renderBufferStack[renderBufferStackTop - 1];
}

int32_t countRenderBufferStack()
{
    EnsureInitialised();
    return renderBufferStackTop;
}

void bindFBO(int32_t framebuffer, int32_t width, int32_t height)
{
    EnsureInitialised();
    // Has to come first, while the old framebuffer is still bound and the live entry still names
    // it.
    DetachColourTargets(true);
    BindFramebuffer(framebuffer, __FILE__, __LINE__);
    RenderTargetStackEntry& live = renderBufferStack[renderBufferStackTop];
    live.framebuffer = framebuffer;
    live.width = width;
    live.height = height;
    g_CurrentFrameBuffer = framebuffer;
    g_CurrFBOWidth = width;
    g_CurrFBOHeight = height;
    // Draw buffers belong to the bound framebuffer and are chosen from the live entry, so both
    // must be up to date by now.
    UpdateDrawBuffers();
}

void DBG_BIND_FRAMEBUFFER_At(int32_t framebuffer, const char* file, int line)
{
    BindFramebuffer(framebuffer, file, line);
}

namespace Graphics
{
bool SaveRenderTarget()
{
    return pushRenderBufferStack();
}

bool SetRenderTarget(int32_t index, Texture* texture)
{
    EnsureInitialised();
    // Comes before the binding changes, so that batched drawing still lands in the old target.
    Flush();
    if (index < 0 || index >= g_maxColAttachments || !texture) return false;
    if (!texture->OnGPU()) _UploadForRenderTarget(texture);
    if (index == 0)
    {
        if (texture->glFramebuffer > 0)
        {
            bindFBO(texture->glFramebuffer, texture->width, texture->height);
            // Marks drawing as going to a texture; ConvertCull reads this to choose the winding.
            g_RenderTargetActive = -1;
        }
        return true;
    }
    RenderTargetStackEntry& live = renderBufferStack[renderBufferStackTop];
    // Extra targets need a framebuffer object, so index 0 must be set first. While the window is
    // live the call is accepted and changes nothing.
    if (live.framebuffer == 0 || !texture->OnGPU()) return true;
    if (CanBind()) FBO::AttachTexture(GLenum(GL_COLOR_ATTACHMENT0 + index), texture->glTexture);
    // Recorded so that UpdateDrawBuffers lists the attachment and DetachColourTargets can remove
    // it later.
    live.colour[index] = int32_t(texture->glTexture);
    UpdateDrawBuffers();
    return true;
}

bool RestoreRenderTarget()
{
    EnsureInitialised();
    Flush();
    if (renderBufferStackTop == 0) return false;
    // The live entry is discarded: its attachments come off its framebuffer, its slots stay.
    DetachColourTargets(false);
    // Refers to an array element that does not move, so it can still be read after the index goes
    // down.
    const RenderTargetStackEntry& below = renderBufferStack[renderBufferStackTop - 1];
    BindFramebuffer(below.framebuffer, __FILE__, __LINE__);
    g_CurrentFrameBuffer = below.framebuffer;
    g_CurrFBOWidth = below.width;
    g_CurrFBOHeight = below.height;
    --renderBufferStackTop;
    // Back on a framebuffer object (the application surface under a script's surface) drawing
    // stays unflipped, as SetRenderTarget left it; only the window is drawn flipped.
    g_RenderTargetActive = below.framebuffer != 0 ? -1 : 1;
    return true;
}
} // namespace Graphics
