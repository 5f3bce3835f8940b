// The view's render target over the framebuffer entry points the device chose.
#include "Linux_Runner/GLRenderTarget.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/RenderTarget.h"
#include "Files/Graphics_API/GL_Framebuffer.h"
#include "Files/Graphics_API/GL_Layer.h"

namespace
{
// `format` must take two integers: the status is passed twice, once for the hexadecimal and once
// for the decimal form.
bool Complete(const char* format)
{
    const GLenum status = FBO::Status();
    if (status == GL_FRAMEBUFFER_COMPLETE) return true;
    dbg_csol->Output(format, status, status);
    return false;
}
} // namespace

bool GLRenderTarget_Create(GLRenderTarget* target, double width, double height)
{
    // Comes first, so a repeated call doesn't lose the old GL names and each early return leaves
    // an empty target.
    GLRenderTarget_Release(target);
    // The requested size is recorded even when nothing gets made.
    target->width = width;
    target->height = height;
    if (!GL_HasContext() || !FBO::Available()) return false;
    // Truncated as whole pixels only within the 32-bit range (a NaN is no size either); a size
    // the device cannot take makes nothing.
    const bool whole = width >= 0 && height >= 0 && width < 2147483648.0 && height < 2147483648.0;
    if (!whole || !Graphics_RenderTargetFits("view render target", int64_t(width), int64_t(height)))
        return false;
    const GLsizei pixelsWide = GLsizei(width), pixelsHigh = GLsizei(height);
    GLuint texture = 0;
    GL::Note("glGenTextures");
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GL::Note("glTexImage2D");
    // The null pointer reserves storage without filling it; the contents are undefined until
    // something is drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixelsWide, pixelsHigh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    SetLastTextureDirty();
    target->textureName = texture;
    target->depthTextureName = FBO::GenerateRenderbuffer(GL_DEPTH24_STENCIL8, pixelsWide, pixelsHigh);
    target->renderBuffer = FBO::Generate();
    FBO::Bind(target->renderBuffer);
    FBO::AttachTexture(GL_COLOR_ATTACHMENT0, texture);
    // Only the console line of this check lasts: `bOk` is overwritten by the check after the depth
    // attachment.
    target->bOk = Complete("Frame buffer error prior to depth generation 0x%04x (%d)\n");
    if (g_SupportDepthStencilAttachment)
        FBO::AttachRenderbuffer(GL_DEPTH_STENCIL_ATTACHMENT, target->depthTextureName);
    else
    {
        // Without the combined attachment point, the same packed renderbuffer is attached twice,
        // once for depth and once for stencil.
        FBO::AttachRenderbuffer(GL_DEPTH_ATTACHMENT, target->depthTextureName);
        FBO::AttachRenderbuffer(GL_STENCIL_ATTACHMENT, target->depthTextureName);
    }
    target->bOk = Complete("Ooops frame buffer Kaput 0x%04x (%d)\n");
    FBO::Bind(0);
    // On failure the objects stay in the target; GLRenderTarget_Release, or the next create,
    // deletes them.
    return target->bOk;
}

void GLRenderTarget_Release(GLRenderTarget* target)
{
    // Deleting needs a context. Without one the names are simply forgotten below, so a later call
    // cannot delete them in another context.
    if (GL_HasContext())
    {
        // The framebuffer goes before its attachments, so it no longer refers to them when they
        // are deleted.
        if (target->renderBuffer != 0) FBO::Delete(target->renderBuffer);
        if (target->depthTextureName != 0) FBO::DeleteRenderbuffer(target->depthTextureName);
        if (target->textureName != 0)
        {
            GL::Note("glDeleteTextures");
            glDeleteTextures(1, &target->textureName);
            SetLastTextureDirty();
        }
    }
    target->renderBuffer = target->depthTextureName = target->textureName = 0;
    target->bOk = false;
}
