// The device's GL side: base state, capabilities, the viewport.
#include <cstdint>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/Saturate.h"
#include "Files/Code/RefString.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderTarget.h"
#include "Files/Graphics_API/GL_Layer.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

namespace
{
// Casts GL's unsigned text to plain characters. GL returns null for a name it does not accept, so
// callers have to check before using the result.
const char* GLText(GLenum name)
{
    return reinterpret_cast<const char*>(glGetString(name));
}
} // namespace

// Opens the device with or without a context and returns true either way. A device size that is
// already set is kept; `width` and `height` only fill in for a missing one.
bool Graphics::OpenWindow(void*, int32_t width, int32_t height, int32_t flags)
{
    g_GraphicsInitialised = true;
    // The context is made by the platform layer, which has told the GL layer whether one is
    // current; without one the device opens with no GL state to set up.
    if (g_DeviceWidth <= 0 || g_DeviceHeight <= 0) Graphics_SetDeviceSize(width, height);
    if (GL_HasContext())
    {
        GL::Note("glDepthRange");
        glDepthRange(0.0, 1.0);
        // The scissor test stays on as the base state, so SetViewPort has to set a scissor box
        // along with each viewport.
        GL::Enable(GL_SCISSOR_TEST, true);
        GL::Enable(GL_BLEND, false);
        GL::Enable(GL_CULL_FACE, false);
        GL::Enable(GL_STENCIL_TEST, false);
        GL::Enable(GL_DITHER, false);
        GL::DepthFunc(GL_LEQUAL);
        // Sets the support flags that later steps depend on: VertexBuffer::Init, for one, refuses
        // to create a buffer until g_SupportVBOs is set.
        GetOpenGLInfo();
    }
    g_InterpolatePixels = (flags & 0x8) != 0;
    g_KeepAspectRatio = (flags & 0x10) != 0;
    InitOGLResources();
    return true;
}

const char* GL_InfoString(GLInfoString which)
{
    if (!GL_HasContext()) return "";
    // Indexed by the enum's value, so the order must match GLInfoString: Vendor, Renderer,
    // Version.
    const GLenum names[] = {GL_VENDOR, GL_RENDERER, GL_VERSION};
    const char* text = GLText(names[int(which)]);
    return text ? text : "";
}

// Reads the context's strings and limits into the global capability settings and logs them.
// Support flags are only raised here, so a second call can add a capability but does not withdraw
// one.
void GetOpenGLInfo()
{
    if (!GL_HasContext()) return;
    const char* version = GLText(GL_VERSION);
    dbg_csol->Output("OpenGL: version string %s\n", version ? version : "");
    // Releases the copy from an earlier call before a new one is made; the string is owned here
    // because GL's own text is not ours to keep or free.
    QXStrFree(g_GLSLVersionString);
    g_GLSLVersionString = nullptr;
    const char* vendor = GLText(GL_VENDOR);
    dbg_csol->Output("OpenGL: vendor string %s\n", vendor ? vendor : "");

    Graphics_ReadDeviceLimits();

    const char* glsl = GLText(GL_SHADING_LANGUAGE_VERSION);
    if (glsl)
    {
        g_GLSLVersionString = QXStrDup(glsl);
        dbg_csol->Output("OpenGL GLSL: version string %s\n", glsl);
    }
    else
    {
        dbg_csol->Output("Error finding GLSL version, using 0\n");
        g_GLSLVersionString = QXStrDup("0");
    }

    // Only the embedded profiles change the runner's version: desktop GL stays 1.0.
    if (HasExtension(version, "OpenGL ES-CM 1.1"))
    {
        g_GLVersionMajor = 1;
        g_GLVersionMinor = 1;
    }
    else if (HasExtension(version, "OpenGL ES 2.0"))
    {
        g_GLVersionMajor = 2;
        g_GLVersionMinor = 0;
    }
    // The version numbers set just above feed these checks, so the embedded-profile test has to
    // come first.
    if (CheckGLVersion(2, 0) || CheckGLVersion(1, 1))
    {
        g_SupportVBOs = true;
        dbg_csol->Output("OpenGL: VBOs supported\n");
        if (CheckGLVersion(2, 0))
        {
            g_SupportNPOT = true;
            dbg_csol->Output("OpenGL: Non-power-of-two textures supported\n");
        }
    }

    // A core profile returns null for this query, in which case every extension check below is
    // passed over.
    const char* extensions = GLText(GL_EXTENSIONS);
    dbg_csol->Output("Extensions:\n%s\n", extensions ? extensions : "");
    if (extensions)
    {
        if (HasExtension(extensions, "GL_OES_depth24"))
        {
            g_Support24bitDepth = true;
            dbg_csol->Output("OpenGL: 24bit depth supported\n");
        }
        if (HasExtension(extensions, "GL_OES_packed_depth_stencil"))
        {
            g_SupportPackedDepthStencil = true;
            dbg_csol->Output("OpenGL: packed 24bit depth/8bit stencil supported\n");
        }
        if (HasExtension(extensions, "GL_OES_stencil8"))
        {
            g_SupportSeparate8bitStencil = true;
            dbg_csol->Output("OpenGL: seperate 8bit stencil supported\n");
        }
    }
    if (CheckGLVersion(1, 4)) g_MaxLODBias = 16.0f;
    if (extensions)
    {
        if (HasExtension(extensions, "GL_EXT_texture_filter_anisotropic"))
        {
            // Empties GL's error queue first, so that the check after the probe reports the
            // probe's own result and not an older error.
            while (glGetError() != GL_NO_ERROR)
            {
            }
            // The value 1.0 is GL's default and means no anisotropy, so the probe tests whether
            // the parameter is accepted without asking for extra filtering.
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
            if (glGetError() == GL_NO_ERROR)
            {
                g_SupportAniso = true;
                GLfloat largest = 1.0f;
                glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
                // GL reports the limit as a float; the fraction is cut off, so 16.0 becomes 16.
                g_MaxAniso = int32_t(largest);
                dbg_csol->Output("Anisotropic filtering supported, max aniso %d\n", g_MaxAniso);
            }
        }
        if (HasExtension(extensions, "GL_OES_texture_npot"))
        {
            g_SupportNPOT = true;
            dbg_csol->Output("OpenGL: Non-power-of-two textures supported (through extension)\n");
        }
    }
    GL_ProbeFramebufferEntryPoints();
}

// Each local starts with the current limit and is stored back only when positive, so a failed
// query changes nothing. Without a context all limits stay as they are.
void Graphics_ReadDeviceLimits()
{
    if (!GL_HasContext()) return;
    // A value GL leaves untouched, or gives as 0 or less, keeps the last one.
    GLint texture = MAX_TEXTURE_SIZE, viewport[2] = {g_MaxViewportWidth, g_MaxViewportHeight},
          renderbuffer = g_MaxRenderbufferSize;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // Asked only where render buffers exist, so the query leaves no error for a later check.
    if (epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object") ||
        epoxy_has_gl_extension("GL_EXT_framebuffer_object"))
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    if (texture > 0) MAX_TEXTURE_SIZE = texture;
    if (viewport[0] > 0) g_MaxViewportWidth = viewport[0];
    if (viewport[1] > 0) g_MaxViewportHeight = viewport[1];
    if (renderbuffer > 0) g_MaxRenderbufferSize = renderbuffer;
}

// Adds five GL strings and one number to the caller's map. Without a map or a context nothing is
// added, so a reader of the map must allow for missing keys.
void AddGraphicsInfo(CDS_Map* map)
{
    if (!map || !GL_HasContext()) return;
    const struct
    {
        const char* key;
        GLenum name;
    } texts[] = {
        {"GL_VERSION", GL_VERSION},
        {"GL_VENDOR", GL_VENDOR},
        {"GL_RENDERER", GL_RENDERER},
        {"GL_EXTENSIONS", GL_EXTENSIONS},
        {"GL_SHADING_LANGUAGE_VERSION", GL_SHADING_LANGUAGE_VERSION},
    };
    for (const auto& text : texts)
    {
        const char* value = GLText(text.name);
        // A string GL does not give is still entered, as empty text, so the key is present
        // whenever a context is.
        map->Add(text.key, 0, value ? value : "");
    }
    GLint maxTexture = 1024; // stays when GL leaves it untouched
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    map->Add("GL_MAX_TEXTURE_SIZE", double(maxTexture), nullptr);
}

// Takes one error from GL and prints it, for example 0x0502 for an invalid operation. Reading an
// error also clears it, and it may come from any GL call since the last check, so `where` only
// names the place of the check.
void GLError(const char* where)
{
    if (!GL_HasContext()) return;
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        dbg_csol->Output("OpenGL Error: %s  -  0x%04X\n", where ? where : "", unsigned(error));
}

// Sets the viewport and a scissor box of the same size. Both are needed because a viewport alone
// does not limit clears, which would otherwise reach outside the rectangle.
void Graphics::SetViewPort(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // The rectangle is remembered as given, before the flip, so these values stay in runner
    // coordinates.
    old_view_port_x = x;
    old_view_port_y = y;
    old_view_port_w = w;
    old_view_port_h = h;
    // GL's origin is the bottom left while drawing to the window; a render target is drawn
    // upside down and keeps runner coordinates. Whole numbers: any rectangle a port or a script
    // gives flips without overflow; the layer fits it to the device.
    const int64_t flipped = g_RenderTargetActive == 1 ? int64_t(GR_Window_Get_Height()) - y - h : y;
    const GLint glY = SaturatingNarrow<int32_t>(flipped);
    GL::Enable(GL_SCISSOR_TEST, true);
    GL::Viewport(x, glY, w, h);
    GL::Scissor(x, glY, w, h);
}
