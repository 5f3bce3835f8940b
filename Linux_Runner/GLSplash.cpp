// The splash texture and its proportional drawing.
#include "Linux_Runner/GLSplash.h"

#include <sys/stat.h>

#include <memory>

#include "Files/Base/Console.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/Shader.h"
#include "Files/Graphics_API/GL_Layer.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace
{
// Positions arrive in clip space already; renderFullScreenProportional does the scaling on the
// CPU, so no view size uniform is needed.
const char* const kVertexShader = "#version 120\n"
                                  "attribute vec2 i_vPosition;\n"
                                  "attribute vec2 i_vTexcoord;\n"
                                  "varying vec2 v_vTexcoord;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    v_vTexcoord = i_vTexcoord;\n"
                                  "    gl_Position = vec4(i_vPosition, 0.0, 1.0);\n"
                                  "}\n";
const char* const kFragmentShader = "#version 120\n"
                                    "uniform sampler2D s_TexSampler;\n"
                                    "varying vec2 v_vTexcoord;\n"
                                    "void main()\n"
                                    "{\n"
                                    "    gl_FragColor = texture2D(s_TexSampler, v_vTexcoord);\n"
                                    "}\n";

// `tried` tells "not built yet" from "failed to build"; both have a null shader.
struct SplashProgram
{
    std::unique_ptr<GLSLShader> shader;
    GLint position = -1, texcoord = -1, sampler = -1;
    bool tried = false;
};
SplashProgram s_program;

// Built on first use and kept; null when it did not build.
const SplashProgram* Program()
{
    // One attempt per process: after a failure each later call returns null without compiling
    // again.
    if (s_program.tried) return s_program.shader ? &s_program : nullptr;
    s_program.tried = true;
    s_program.shader = Shader_Setup(kVertexShader, kFragmentShader, nullptr, nullptr, 0, nullptr);
    if (!s_program.shader) return nullptr;
    const GLuint program = GLuint(s_program.shader->program);
    s_program.position = glGetAttribLocation(program, "i_vPosition");
    s_program.texcoord = glGetAttribLocation(program, "i_vTexcoord");
    s_program.sampler = glGetUniformLocation(program, "s_TexSampler");
    // Attribute locations are not checked here, so a caller must test them before casting to
    // GLuint.
    return &s_program;
}
} // namespace

// `bpp` counts bytes per pixel. `pixels` must hold width * height * bpp bytes with no padding
// between rows, and a context must be current, which the PNG overload checks before calling.
bool loadTextureData(const uint8_t* pixels, int32_t width, int32_t height, int32_t bpp, _tTexture* into)
{
    into->width = width;
    into->height = height;
    // Stands for 3 bytes a pixel and for any `bpp` the switch doesn't list.
    GLenum format = GL_RGB;
    switch (bpp)
    {
    case 1:
        format = GL_LUMINANCE;
        break;
    case 2:
        format = GL_LUMINANCE_ALPHA;
        break;
    case 4:
        format = GL_RGBA;
        break;
    default:
        break;
    }
    GLuint texture = 0;
    GL::Note("glGenTextures");
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows of 1 or 3 bytes a pixel need not fill whole words; the alignment is put back after.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // A row 5 pixels wide at 3 bytes is 15 bytes; with an alignment of 4, GL would step 16 and
    // each row would start one byte further off.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GL::Note("glTexImage2D");
    // The internal format 4 is the legacy component count and means RGBA, whatever format the
    // source has.
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // No mipmaps are made, so the minifying filter must not ask for them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    into->textureId = texture;
    SetLastTextureDirty();
    return true;
}

bool loadTextureData(const void* data, size_t length, _tTexture* into)
{
    *into = _tTexture{};
    // The decoder takes a 32-bit length; a larger one would be cut by the cast below.
    if (!GL_HasContext() || length > size_t(INT32_MAX)) return false;
    int32_t width = 0, height = 0;
    const uint8_t* pixels = ReadPNGFile(data, int32_t(length), &width, &height, false);
    // The pixels are handed on as 4 bytes each. `&&` skips the upload when decoding gave nothing,
    // leaving the texture empty.
    const bool loaded = pixels && loadTextureData(pixels, width, height, 4, into);
    // Runs after the upload, because glTexImage2D has copied the pixels by then, and also when
    // decoding failed.
    FreePNGFile();
    return loaded;
}

bool loadTextureFile(const char* path, _tTexture* into)
{
    *into = _tTexture{};
    struct stat info;
    // stat follows links, so a link to a regular file passes while a directory or a pipe is
    // refused before any reading.
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    int length = 0;
    char* bytes = LoadSave::_ReadFile(path, &length);
    if (!bytes) return false;
    const bool loaded = loadTextureData(bytes, size_t(length), into);
    // The file's bytes are needed only while decoding, so they are released whether or not that
    // worked.
    MemoryManager::Free(bytes);
    return loaded;
}

void freeTexture(_tTexture* texture)
{
    // Without a context only the structure is cleared. Clearing it also makes a second call
    // harmless, since the id is then 0.
    if (texture->textureId != 0 && GL_HasContext())
    {
        GL::Note("glBindTexture");
        glBindTexture(GL_TEXTURE_2D, 0);
        GL::Note("glDeleteTextures");
        glDeleteTextures(1, &texture->textureId);
        SetLastTextureDirty();
    }
    *texture = _tTexture{};
}

void renderFullScreenProportional(const _tTexture& texture, int32_t viewWidth, int32_t viewHeight)
{
    // Empty textures draw nothing, and the height tests keep both divisions below from dividing by
    // zero.
    if (texture.textureId == 0 || texture.height <= 0 || viewHeight <= 0) return;
    const SplashProgram* program = Program();
    if (!program || program->position < 0 || program->texcoord < 0) return;
    const float view = float(viewWidth) / float(viewHeight);
    const float image = float(texture.width) / float(texture.height);
    // Half extents in clip space; the axis that would overflow shrinks. A 1600x900 image (1.78) in
    // an 800x600 view (1.33) keeps x = 1 and gets y = 0.75, so it is 450 pixels high with 75 left
    // over above and below. Nothing is drawn in those bars, which keep what the view held.
    float x = 1, y = 1;
    if (image > view)
        y = view / image;
    else if (view > image)
        x = image / view;
    // The top corners come first and take v = 0, because the uploaded pixels start with the
    // image's top row.
    const float positions[] = {-x, y, x, y, -x, -y, x, -y};
    const float texcoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    BindShader(program->shader->program);
    GL::BindArrayBuffer(0);
    GL::ActiveTexture(GL_TEXTURE0);
    GL::Note("glBindTexture");
    glBindTexture(GL_TEXTURE_2D, texture.textureId);
    SetLastTextureDirty();
    glUniform1i(program->sampler, 0);
    GL::Enable(GL_DEPTH_TEST, false);
    // With blending off, the image's transparent pixels overwrite the view instead of mixing with
    // it.
    GL::Enable(GL_BLEND, false);
    GL::VertexAttribArray(GLuint(program->position), true);
    GL::VertexAttribArray(GLuint(program->texcoord), true);
    glVertexAttribPointer(GLuint(program->position), 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GLuint(program->texcoord), 2, GL_FLOAT, GL_FALSE, 0, texcoords);
    GL::Note("glDrawArrays");
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The attribute pointers refer to local arrays that end with this function, so later draws
    // must not find them enabled.
    GL::VertexAttribArray(GLuint(program->position), false);
    GL::VertexAttribArray(GLuint(program->texcoord), false);
}
