// GPU textures on GL: creation, lazy upload with mip levels, binding to the eight stages with
// cached sampler parameters, render-target framebuffers, releasing and freeing, pixel fills,
// the blank texture and reading a texture back.
#include <algorithm>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/RenderTarget.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics_API/GL_Framebuffer.h"
#include "Files/Graphics_API/GL_Layer.h"
#include "Platform/MemoryManager.h"

// Keeps one record per texture in a linked list and moves its image between a CPU source (a blob
// or a pixel copy) and GL objects. An upload is put off until a bind or an explicit call finds
// graphics initialised and a context current; a flush drops the GL objects but keeps the record,
// so the next use can build them again. Each of the eight stages records the texture last set on
// it, with a dirty flag for when GL's binding may differ from that record. Code that binds
// directly must either update the record or set the flag, because the sampler settings go to the
// recorded texture. Freeing a texture clears it from the stages and the list before the record is
// deleted.
Texture* Texture::ms_pFirst = nullptr;
Texture* g_pBlankTexture = nullptr;
// A null entry means that what GL has bound on the stage is not known, so ApplySettings leaves
// that stage alone.
Texture* _pLastTexture[8] = {};
int32_t g_CurrActiveTexture = 0;
// Set when a bind on the stage bypassed its record; _RebindDirtyTextureStages later puts the
// recorded texture back.
uint8_t g_LastTextureDirty[8] = {};
// Makes SetTexture skip its early return, which compares only the record and so cannot see that GL
// holds something else.
bool g_ForceTextureSet = false;
// While false, FlushTexture leaves any texture with a framebuffer alone, since the pixels drawn
// into it have no CPU copy to come back from.
bool g_bForceSurfaceFlush = false;

// Uploads the PVRTC data of a validated PVR blob as level 0 of the bound texture (decoded to
// RGBA first: this platform has no compressed upload). Nothing without the "PVR!" tag.
void GLUploadPVRTTexture(int32_t, int32_t, const void* pvr, uint32_t size);

namespace
{
// Matches no case in WantMips or NeedsUpload, so an upload with it makes level 0 only and a check
// with it never rebuilds mip levels.
constexpr int32_t kMipEnableLeave = -1;

// GL work happens only with graphics initialised and a context current; otherwise textures
// keep their CPU copy or blob and upload at their first bind once both hold.
bool UseGL()
{
    return g_GraphicsInitialised && GL_HasContext();
}

bool IsPowerOfTwo(int32_t side)
{
    // Subtracting 1 flips the lowest set bit and those below it, so only a single-bit number gives
    // 0: 64 & 63 is 0, while 48 & 47 is 32. Zero and negative sides are ruled out first.
    return side > 0 && (side & (side - 1)) == 0;
}

int32_t RaiseToPowerOfTwo(int32_t side)
{
    // Doubles from 1 until the side fits: 100 gives 128, and 128 stays 128. A side above
    // MAX_TEXTURE_SIZE comes back as that limit, so the result can be smaller than the argument.
    int32_t size = 1;
    while (size < side && size < MAX_TEXTURE_SIZE)
        size <<= 1;
    return std::min(size, MAX_TEXTURE_SIZE);
}

void Link(Texture* texture)
{
    texture->next = Texture::ms_pFirst;
    Texture::ms_pFirst = texture;
}

void Unlink(Texture* texture)
{
    // Walks the addresses of the links rather than the records, so removing the head updates
    // ms_pFirst by the same assignment as any other. A texture that is not in the list changes
    // nothing.
    for (Texture** at = &Texture::ms_pFirst; *at; at = &(*at)->next)
    {
        if (*at != texture) continue;
        *at = texture->next;
        return;
    }
}

void ActivateStage(int32_t stage)
{
    // The index and GL's active unit must change together: BindName acts on GL's unit, while the
    // records and ApplySettings go by the index.
    g_CurrActiveTexture = stage;
    GL::ActiveTexture(GLenum(GL_TEXTURE0 + stage));
}

// Changes only GL's binding on the active unit. The caller has to record the texture for the stage
// or mark the stage dirty afterwards.
void BindName(uint32_t name)
{
    GL::Note("glBindTexture");
    glBindTexture(GL_TEXTURE_2D, name);
}

// A new GL texture bound on the active stage, whose recorded texture is then not what GL holds.
uint32_t GenerateAndBind()
{
    GLuint name = 0;
    GL::Note("glGenTextures");
    glGenTextures(1, &name);
    BindName(name);
    g_LastTextureDirty[g_CurrActiveTexture] = 1;
    return name;
}

// The pixel type also picks the internal format: bytes are stored as RGBA8, packed 16-bit pixels
// as RGBA4. Null pixels allocate the level with undefined contents, which is why a render target
// is cleared after this.
void UploadLevel(int32_t level, int32_t width, int32_t height, GLenum type, const void* pixels)
{
    GL::Note("glTexImage2D");
    // The source rows are tightly packed. With an alignment of 4, a row of three 16-bit pixels (6
    // bytes) would be read as 8 and the following rows would shift.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, level, type == GL_UNSIGNED_BYTE ? GL_RGBA8 : GL_RGBA4, width, height, 0,
                 GL_RGBA, type, pixels);
}

void ApplySettings();

// Binds the blank texture on the active stage with its sampler settings, so that a creation or
// upload never disturbs the parameters of a texture in use.
void BindBlankFirst()
{
    // While the blank texture itself is being created there is nothing to bind, and the stage
    // keeps its current binding.
    if (!g_pBlankTexture || !g_pBlankTexture->OnGPU()) return;
    if (_pLastTexture[g_CurrActiveTexture] != g_pBlankTexture) ++g_numTextureSwaps;
    BindName(g_pBlankTexture->glTexture);
    _pLastTexture[g_CurrActiveTexture] = g_pBlankTexture;
    g_LastTextureDirty[g_CurrActiveTexture] = 0;
    // ApplySettings reads the texture from the stage record, so the record has to be written
    // before this call.
    ApplySettings();
}

bool WantMips(const Texture* texture, int32_t mipEnable)
{
    // A value of 1 gives mips to every texture, 2 only to those flagged as asking for them, and
    // anything else to none.
    return mipEnable == 1 || (mipEnable == 2 && (texture->flags & kTexFlag_MipsAsked));
}

// Uploads the mip levels below level 0 of the bound texture, halving until 1 × 1.
void GenerateMips(Texture* texture, int32_t width, int32_t height, const uint8_t* pixels)
{
    // Room for two copies of level 1, the largest level made here. They take turns as destination,
    // so a level is never written over the one it is read from. An 8 × 4 image needs 4 × 2 × 4 =
    // 32 bytes per half and goes through 4 × 2, 2 × 1 and 1 × 1.
    const size_t scratch = size_t(std::max(1, width / 2)) * size_t(std::max(1, height / 2)) * 4;
    auto* buffers = static_cast<uint8_t*>(MemoryManager::_Alloc(scratch * 2, __FILE__, __LINE__));
    // Without scratch memory the texture keeps level 0 alone, and MipsPresent stays clear so that
    // ApplySettings picks a filter that needs no mip levels.
    if (!buffers) return;
    const uint8_t* source = pixels;
    int32_t level = 0;
    for (int32_t turn = 0; width > 1 || height > 1; turn ^= 1)
    {
        uint8_t* destination = buffers + scratch * size_t(turn);
        Texture_HalveLevel(source, width, height, destination);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        UploadLevel(++level, width, height, GL_UNSIGNED_BYTE, destination);
        source = destination;
    }
    texture->flags |= kTexFlag_MipsPresent;
    MemoryManager::Free(buffers);
}

// Level 0 from 8-bit RGBA pixels, and the mip levels when the mip-enable value asks.
void UploadRGBA(Texture* texture, int32_t width, int32_t height, const uint8_t* pixels, int32_t mipEnable)
{
    UploadLevel(0, width, height, GL_UNSIGNED_BYTE, pixels);
    // Only this path marks a texture as mippable. 4-bit, PVR and render-target uploads go around
    // it, which keeps NeedsUpload from asking for mips they would not get.
    texture->flags |= kTexFlag_Mippable;
    if (WantMips(texture, mipEnable)) GenerateMips(texture, width, height, pixels);
}

bool SetupRenderTargetFBO(Texture* texture, int32_t width, int32_t height);

void LoadTextureFromPNG(Texture* texture, int32_t mipEnable)
{
    int32_t width = 0, height = 0;
    // The decoder takes a signed length, so a larger blob size is capped instead of turning
    // negative.
    const int32_t length = texture->blobSize > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(texture->blobSize);
    const uint8_t* pixels =
        ReadPNGFile(texture->blob, length, &width, &height, (texture->flags & kTexFlag_NoScale) == 0);
    if (!pixels)
    {
        // No GL name has been made yet, so the texture is still off the GPU and CreateOnGPU stops
        // before it sets any flags.
        dbg_csol->Output("LoadTextureFromPNG :: a PNG error occured");
        return;
    }
    BindBlankFirst();
    // The size is taken from the decoder, not from the record, because decoding may scale the
    // image unless the NoScale flag is set.
    texture->width = width;
    texture->height = height;
    texture->glTexture = GenerateAndBind();
    UploadRGBA(texture, width, height, pixels, mipEnable);
    // The decoded pixels belong to the PNG reader and are the source for level 0 and the first mip
    // level, so they are released only after the whole upload.
    FreePNGFile();
    texture->format = eTextureFormat_A8R8G8B8;
}

// Uploads a texture that is off the GPU (see Texture.h): from its blob, its CPU copy, or, for a
// render target whose GPU objects went, as an empty texture with a new framebuffer.
void CreateOnGPU(Texture* texture, bool bindBlankFirst, int32_t mipEnable)
{
    // A texture that already has a GL name is left as it is. To replace its image the caller has
    // to flush it first, as Reupload does.
    if (!UseGL() || texture->OnGPU()) return;
    if (bindBlankFirst) BindBlankFirst();
    // A blob takes precedence over a CPU copy; a record with neither is brought up as a render
    // target.
    if (texture->blob)
    {
        const TextureBlobInfo blob = TextureBlob_Read(texture->blob, texture->blobSize);
        switch (blob.kind)
        {
        case eTextureBlob_PNG:
            dbg_csol->Output("Texture #3 %d,%d\n", texture->width, texture->height);
            LoadTextureFromPNG(texture, mipEnable);
            break;
        case eTextureBlob_RAW:
            texture->width = blob.width;
            texture->height = blob.height;
            texture->glTexture = GenerateAndBind();
            // 4-bit pixels go up as they are, without mip levels, since the halving works on 8-bit
            // RGBA.
            if (blob.fourBit)
            {
                texture->format = eTextureFormat_A4R4G4B4;
                UploadLevel(0, blob.width, blob.height, GL_UNSIGNED_SHORT_4_4_4_4,
                            texture->blob + blob.dataOffset);
            }
            else
            {
                texture->format = eTextureFormat_A8R8G8B8;
                UploadRGBA(texture, blob.width, blob.height, texture->blob + blob.dataOffset, mipEnable);
            }
            break;
        case eTextureBlob_PVR:
            texture->width = blob.width;
            texture->height = blob.height;
            texture->format = eTextureFormat_A8R8G8B8;
            texture->glTexture = GenerateAndBind();
            GLUploadPVRTTexture(0, 0, texture->blob, texture->blobSize);
            break;
        default:
            dbg_csol->Output("FAILED: Unknown texture format. %08x\n", blob.firstWord);
            return;
        }
        // A failed decode leaves no GL name, and such a texture must not be marked resident below.
        if (!texture->OnGPU()) return;
    }
    else
    {
        dbg_csol->Output("Texture #1 %d,%d\n", texture->width, texture->height);
        if (texture->width <= 0 || texture->height <= 0) return;
        if (texture->cpuPixels)
        {
            dbg_csol->Output("Texture #2 %d,%d\n", texture->width, texture->height);
            texture->glTexture = GenerateAndBind();
            UploadRGBA(texture, texture->width, texture->height, texture->cpuPixels, mipEnable);
        }
        else
        {
            texture->glTexture = GenerateAndBind();
            UploadLevel(0, texture->width, texture->height, GL_UNSIGNED_BYTE, nullptr);
            // Works on the texture bound by GenerateAndBind just above, because it sets sampler
            // parameters on the current binding.
            SetupRenderTargetFBO(texture, texture->width, texture->height);
        }
    }
    // The Resident flag pairs the debug messages: one ready message per stay on the GPU, matched
    // by one in IssueFlushedMessage.
    if (!(texture->flags & kTexFlag_Resident))
    {
        texture->flags |= kTexFlag_Resident;
        if (g_TextureDebugMessages) TextureDebugReady(texture);
    }
    // Worked out afresh on each upload, since reading the blob may have changed the recorded size.
    if (IsPowerOfTwo(texture->width) && IsPowerOfTwo(texture->height))
        texture->flags &= ~kTexFlag_NPOT;
    else
        texture->flags |= kTexFlag_NPOT;
    // A new GL texture starts with GL's default parameters, so the cached ones no longer describe
    // it. Forcing makes the next ApplySettings send them even where the cached value equals the
    // wanted one.
    texture->forceParams = 1;
    texture->paramsId = -1;
}

// Whether a bind must upload the texture (again): off the GPU, or its mip levels disagree with
// the mip-enable value. A texture whose level 0 cannot make mips is not re-uploaded for them.
bool NeedsUpload(const Texture* texture, int32_t mipEnable)
{
    if (!texture->OnGPU()) return true;
    const bool asked = texture->flags & kTexFlag_MipsAsked;
    const bool present = texture->flags & kTexFlag_MipsPresent;
    const bool mippable = texture->flags & kTexFlag_Mippable;
    switch (mipEnable)
    {
    // With mips disabled, a texture that has them is uploaded again with level 0 alone.
    case 0:
        return present;
    case 1:
        return mippable && !present;
    case 2:
        // With mips on request, both mismatches count: asked for but absent on a texture that can
        // have them, or present though no longer asked for.
        return (asked && !present && mippable) || (!asked && present);
    default:
        return false;
    }
}

void Reupload(Texture* texture, int32_t mipEnable)
{
    if (!NeedsUpload(texture, mipEnable)) return;
    // CreateOnGPU ignores a texture that still has a GL name, so the old objects go first.
    // FlushTexture spares a texture with a framebuffer unless forced, and in that case nothing is
    // uploaded here.
    Graphics::FlushTexture(texture);
    CreateOnGPU(texture, true, mipEnable);
}

template <typename T> bool Changed(const Texture* texture, T cached, T wanted)
{
    return texture->forceParams || cached != wanted;
}

// Sends the active stage's sampler settings to the texture recorded there, each parameter only
// when it differs from what the texture last had. A stage that records no texture gets nothing:
// whatever is bound there is not known, and a texture gets the settings when it is bound.
void ApplySettings()
{
    const int32_t stage = g_CurrActiveTexture;
    Texture* texture = _pLastTexture[stage];
    if (!texture || !texture->OnGPU() || !GL_HasContext()) return;
    // A texture synchronised at the current update id is skipped whole. A change to the per-stage
    // setting arrays therefore reaches it only once g_TexParamUpdateID has changed as well.
    if (texture->paramsId == int64_t(g_TexParamUpdateID)) return;
    auto parameter = [](GLenum name, GLint value)
    {
        GL::Note("glTexParameteri");
        glTexParameteri(GL_TEXTURE_2D, name, value);
    };
    auto parameterF = [](GLenum name, GLfloat value)
    {
        GL::Note("glTexParameterf");
        glTexParameterf(GL_TEXTURE_2D, name, value);
    };
    const int32_t mag = g_TextureFilterMag[stage] == 1 ? GL_LINEAR : GL_NEAREST;
    if (Changed(texture, texture->magFilter, mag)) parameter(GL_TEXTURE_MAG_FILTER, mag);
    texture->magFilter = mag;
    if (texture->flags & kTexFlag_MipsPresent)
    {
        // Rows are the mip filter, columns the min filter. Row 0 takes the nearest mip level, rows
        // 1 and 2 blend two levels; column 0 samples nearest within a level. Mip 1 with min 0
        // gives GL_NEAREST_MIPMAP_LINEAR.
        static const GLint kMipMin[3][3] = {
            {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST},
            {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
            {GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
        };
        // Clamped because both values index the 3 × 3 table.
        const int32_t mip = std::clamp(g_TextureFilterMip[stage], 0, 2);
        const int32_t minFilter = std::clamp(g_TextureFilterMin[stage], 0, 2);
        const int32_t min = kMipMin[mip][minFilter];
        if (Changed(texture, texture->minFilter, min)) parameter(GL_TEXTURE_MIN_FILTER, min);
        texture->minFilter = min;
        texture->mipFilter = mip;
        if (g_SupportLODBias)
        {
            if (Changed(texture, texture->lodBias, g_TextureMipBias[stage]))
                parameterF(GL_TEXTURE_LOD_BIAS, g_TextureMipBias[stage]);
            texture->lodBias = g_TextureMipBias[stage];
        }
        if (g_SupportAniso)
        {
            // Anisotropy applies only with mip filter 2, up to the device limit: a stage asking
            // for 16 with g_MaxAniso at 8 gets 8. Other mip filters send 1, which turns off a
            // higher value set earlier.
            const int32_t aniso = mip == 2 ? std::min(g_MaxAniso, g_TextureMaxAniso[stage]) : 1;
            if (Changed(texture, texture->aniso, aniso))
                parameterF(GL_TEXTURE_MAX_ANISOTROPY_EXT, float(aniso));
            texture->aniso = aniso;
        }
        if (g_SupportMinMaxLOD)
        {
            if (Changed(texture, texture->minLod, g_TextureMinMip[stage]))
                parameterF(GL_TEXTURE_MIN_LOD, g_TextureMinMip[stage]);
            if (Changed(texture, texture->maxLod, g_TextureMaxMip[stage]))
                parameterF(GL_TEXTURE_MAX_LOD, g_TextureMaxMip[stage]);
            texture->minLod = g_TextureMinMip[stage];
            texture->maxLod = g_TextureMaxMip[stage];
        }
    }
    else
    {
        // GL treats a texture without its mip levels as incomplete under a mipmapped min filter,
        // so only the two plain filters are used here.
        const int32_t min = g_TextureFilterMin[stage] == 1 ? GL_LINEAR : GL_NEAREST;
        if (Changed(texture, texture->minFilter, min)) parameter(GL_TEXTURE_MIN_FILTER, min);
        texture->minFilter = min;
    }
    const int32_t wrapU = g_TextureWrapModeU[stage] == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    const int32_t wrapV = g_TextureWrapModeV[stage] == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    if (Changed(texture, texture->wrapU, wrapU)) parameter(GL_TEXTURE_WRAP_S, wrapU);
    if (Changed(texture, texture->wrapV, wrapV)) parameter(GL_TEXTURE_WRAP_T, wrapV);
    texture->wrapU = wrapU;
    texture->wrapV = wrapV;
    // Cleared only after the last parameter, because Changed reads it for each of them.
    texture->forceParams = 0;
    texture->paramsId = int64_t(g_TexParamUpdateID);
}

// Every stage that records `texture` forgets it; its GL binding is then stale.
void ForgetOnStages(const Texture* texture)
{
    for (int32_t stage = 0; stage < 8; ++stage)
    {
        if (_pLastTexture[stage] != texture) continue;
        // FreeTexture deletes the record soon after this, and a pointer left here would dangle. A
        // later rebind of the dirty stage passes null to SetTexture and so gets the blank texture.
        _pLastTexture[stage] = nullptr;
        g_LastTextureDirty[stage] = 1;
    }
}

void DeleteGLObjects(Texture* texture)
{
    const bool gl = GL_HasContext();
    if (texture->OnGPU() && gl)
    {
        GL::Note("glDeleteTextures");
        GLuint name = texture->glTexture;
        glDeleteTextures(1, &name);
    }
    // The names are forgotten even when no context was there to delete them, so the texture counts
    // as off the GPU and its next use creates new objects.
    texture->glTexture = kNoGLName;
    if (gl && FBO::Available())
    {
        if (texture->glFramebuffer > 0) FBO::Delete(GLuint(texture->glFramebuffer));
        // A packed depth-stencil buffer is stored only as the depth buffer, so it is deleted once
        // even though it served both attachments.
        if (texture->glDepthBuffer != kNoGLName) FBO::DeleteRenderbuffer(texture->glDepthBuffer);
        if (texture->glStencilBuffer != kNoGLName) FBO::DeleteRenderbuffer(texture->glStencilBuffer);
    }
    // The value -1 means no framebuffer; FlushTexture, CopySurface and Texture_GrabRect test for
    // exactly that.
    texture->glFramebuffer = -1;
    texture->glDepthBuffer = texture->glStencilBuffer = kNoGLName;
}

void IssueFlushedMessage(Texture* texture)
{
    if (!(texture->flags & kTexFlag_Resident)) return;
    texture->flags &= ~kTexFlag_Resident;
    if (g_TextureDebugMessages) TextureDebugFlushed(texture);
}

// Empties GL's error queue; true when it held a refusal of memory. The driver reports a texture
// it could not allocate this way, not through the call that asked for it.
bool DriverRanOutOfMemory()
{
    bool outOfMemory = false;
    // The loop is bounded because a context in a bad state can keep returning errors without ever
    // reaching GL_NO_ERROR.
    for (int32_t i = 0; i < 32; ++i)
    {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        outOfMemory = outOfMemory || error == GL_OUT_OF_MEMORY;
    }
    return outOfMemory;
}

// The framebuffer of a render-target texture (bound on the active stage): colour attachment 0,
// depth and stencil when asked, cleared once; the framebuffer bound before is bound again. False
// when the driver refused it (incomplete, or out of memory for its buffers).
bool SetupRenderTargetFBO(Texture* texture, int32_t width, int32_t height)
{
    // Having nothing to set up counts as success; false is kept for a refusal by the driver, on
    // which NewTexture gives the texture up.
    if (!texture->OnGPU() || !GL_HasContext()) return true;
    GL::Note("glTexParameteri");
    // GL's default min filter expects mip levels, which a render target does not have, and would
    // make the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!FBO::Available())
    {
        dbg_csol->Output(
            "CreateTexture(): no framebuffer objects, render target %d x %d has no framebuffer\n", width,
            height);
        return true;
    }
    const GLuint framebuffer = FBO::Generate();
    FBO::Bind(framebuffer);
    // Stored before anything is attached, so that DeleteGLObjects can clean up if a later step
    // fails.
    texture->glFramebuffer = int32_t(framebuffer);
    FBO::AttachTexture(GL_COLOR_ATTACHMENT0, texture->glTexture);
    if (texture->flags & (kTexFlag_Depth | kTexFlag_Stencil))
    {
        // One packed buffer serves depth and stencil even if only one of the two flags is set.
        // Where the combined attachment point is not supported, the same buffer is attached to
        // each point separately.
        if (g_SupportPackedDepthStencil)
        {
            texture->glDepthBuffer = FBO::GenerateRenderbuffer(GL_DEPTH24_STENCIL8, width, height);
            if (g_SupportDepthStencilAttachment)
                FBO::AttachRenderbuffer(GL_DEPTH_STENCIL_ATTACHMENT, texture->glDepthBuffer);
            else
            {
                FBO::AttachRenderbuffer(GL_DEPTH_ATTACHMENT, texture->glDepthBuffer);
                FBO::AttachRenderbuffer(GL_STENCIL_ATTACHMENT, texture->glDepthBuffer);
            }
        }
        else
        {
            texture->glDepthBuffer = FBO::GenerateRenderbuffer(
                g_Support24bitDepth ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, width, height);
            FBO::AttachRenderbuffer(GL_DEPTH_ATTACHMENT, texture->glDepthBuffer);
            // The stencil buffer is added only where a separate 8-bit one is supported; otherwise
            // the target gets depth alone.
            if (g_SupportSeparate8bitStencil)
            {
                texture->glStencilBuffer = FBO::GenerateRenderbuffer(GL_STENCIL_INDEX8, width, height);
                dbg_csol->Output("StencilID: %d\n", int32_t(texture->glStencilBuffer));
                FBO::AttachRenderbuffer(GL_STENCIL_ATTACHMENT, texture->glStencilBuffer);
            }
        }
    }
    GL::Viewport(0, 0, width, height);
    GL::Scissor(0, 0, width, height);
    GL::ClearColor(0, 0, 0, 0);
    GL::Note("glClearDepth");
    glClearDepth(1.0);
    // glClear is limited by the scissor test but not by the viewport, so the test is off to make
    // the clear cover the whole target.
    GL::Enable(GL_SCISSOR_TEST, false);
    GL::Note("glClear");
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Back to the viewport and scissor last applied (flipped for the window as SetViewPort does).
    Graphics::SetViewPort(old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h);
    const GLenum status = FBO::Status();
    if (status != GL_FRAMEBUFFER_COMPLETE)
        dbg_csol->Output("CreateTexture(): Ooops frame buffer Kaput(1) 0x%04x (%d)\n", unsigned(status),
                         int(status));
    // A negative g_CurrentFrameBuffer stands for the window, which GL binds as framebuffer 0.
    FBO::Bind(GLuint(std::max(0, g_CurrentFrameBuffer)));
    // Complete status is not enough: storage refused for a renderbuffer shows up in the error
    // queue, so that is checked too.
    return status == GL_FRAMEBUFFER_COMPLETE && !DriverRanOutOfMemory();
}

Texture* NewRecord(int32_t format)
{
    auto* texture = new Texture;
    texture->format = format;
    // Linked at once, even before it has a size or an image, so TextureFlush reaches it and
    // FreeTexture can unlink it.
    Link(texture);
    return texture;
}

// Copies width × height source rows into the texture's CPU copy (zeroed first when the texture
// is larger), within the texture.
void FillCPUCopy(Texture* texture, const uint8_t* pixels, int32_t width, int32_t height)
{
    if (!texture->cpuPixels || !pixels) return;
    // Source and destination rows can have different lengths. A 100 × 50 source in a copy raised
    // to 128 × 64 moves 400 bytes per row while the destination advances by 512, and the remainder
    // stays zero.
    const int32_t w = std::min(width, texture->width), h = std::min(height, texture->height);
    if (w < texture->width || h < texture->height)
        std::memset(texture->cpuPixels, 0, size_t(texture->width) * size_t(texture->height) * 4);
    for (int32_t row = 0; row < h; ++row)
        std::memcpy(texture->cpuPixels + size_t(row) * size_t(texture->width) * 4,
                    pixels + size_t(row) * size_t(width) * 4, size_t(w) * 4);
}
// Graphics::CreateTexture; `clearPixels` false leaves the CPU copy for the caller to fill whole.
Texture* NewTexture(int32_t width, int32_t height, int32_t levels, int32_t flags, int32_t format,
                    bool clearPixels)
{
    Texture* texture = NewRecord(format);
    texture->levels = levels;
    // A record is returned on every path, so failure shows as a width and height of zero and not
    // as a null pointer.
    if (width <= 0 || height <= 0) return texture;
    if (!g_SupportNPOT)
    {
        width = RaiseToPowerOfTwo(width);
        height = RaiseToPowerOfTwo(height);
    }
    const bool target = (flags & eTextureFlags_RenderTarget) != 0;
    if (target ? !Graphics_RenderTargetFits("CreateTexture", width, height)
               : !Graphics_TextureFits("CreateTexture", width, height))
        return texture;
    texture->width = width;
    texture->height = height;
    if (UseGL()) BindBlankFirst();
    // An ordinary texture gets only its CPU memory here. The upload waits for CreateOnGPU, so the
    // caller can fill the pixels first.
    if (!(flags & eTextureFlags_RenderTarget))
    {
        texture->cpuPixels = static_cast<uint8_t*>(
            MemoryManager::Alloc(size_t(width) * size_t(height) * 4 + 16, __FILE__, __LINE__, clearPixels));
        return texture;
    }
    // Asking for a depth buffer sets both flags, so the framebuffer gets stencil as well where the
    // device supports it.
    if (flags & eTextureFlags_DepthBuffer) texture->flags |= kTexFlag_Depth | kTexFlag_Stencil;
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) texture->flags |= kTexFlag_NPOT;
    if (!UseGL()) return texture; // comes up at its first use, as a flushed render target does
    texture->glTexture = GenerateAndBind();
    DriverRanOutOfMemory(); // what was queued before is not this texture's
    UploadLevel(0, width, height, GL_UNSIGNED_BYTE, nullptr);
    const bool uploaded = !DriverRanOutOfMemory();
    if (uploaded && SetupRenderTargetFBO(texture, width, height)) return texture;
    // The driver's refusal: the record is left without a size, as one past the limits is.
    dbg_csol->Output("CreateTexture: render target of %d x %d refused by the driver\n", width, height);
    DeleteGLObjects(texture);
    // The zero size also keeps CreateOnGPU from trying the same allocation again at a later bind.
    texture->width = texture->height = 0;
    return texture;
}

} // namespace

void GLUploadPVRTTexture(int32_t, int32_t, const void* pvr, uint32_t size)
{
    const TextureBlobInfo blob = TextureBlob_Read(pvr, size);
    if (blob.kind != eTextureBlob_PVR || !GL_HasContext()) return;
    auto* pixels = static_cast<uint8_t*>(
        MemoryManager::_Alloc(size_t(blob.width) * size_t(blob.height) * 4, __FILE__, __LINE__));
    if (!pixels) return;
    // Decoded into a temporary RGBA buffer that is needed only until glTexImage2D has read it. The
    // level goes up through UploadLevel directly, so the texture is not marked mippable.
    PVRTDecompressPVRTC(static_cast<const uint8_t*>(pvr) + blob.dataOffset, blob.twoBitPVR, blob.width,
                        blob.height, pixels);
    UploadLevel(0, blob.width, blob.height, GL_UNSIGNED_BYTE, pixels);
    MemoryManager::Free(pixels);
}

void _UploadForRenderTarget(Texture* texture)
{
    // Serves any texture that is off the GPU, not just targets. Mip-enable 0 means level 0 alone
    // is uploaded.
    CreateOnGPU(texture, true, 0);
}

namespace Graphics
{
Texture* CreateTexture(int32_t width, int32_t height, int32_t levels, int32_t flags, int32_t format)
{
    return NewTexture(width, height, levels, flags, format, true);
}

Texture* CreateTextureFromFile(const void* blob, uint32_t size, ImageInfo& info, int32_t format, bool scaled)
{
    Texture* texture = NewRecord(format);
    // The record keeps the caller's pointer, not a copy, and FreeTexture does not free it. The
    // blob has to stay valid for as long as the texture may be uploaded again.
    texture->blob = static_cast<const uint8_t*>(blob);
    texture->blobSize = blob ? size : 0;
    if (!scaled) texture->flags |= kTexFlag_NoScale;
    const TextureBlobInfo read = TextureBlob_Read(blob, texture->blobSize);
    // A blob the device cannot take is never uploaded: the record stays without an image.
    if (read.kind != eTextureBlob_Unknown && !Graphics_TextureFits("CreateTexture", read.width, read.height))
    {
        texture->blob = nullptr;
        texture->blobSize = 0;
    }
    else if (read.kind != eTextureBlob_Unknown)
    {
        texture->width = read.width;
        texture->height = read.height;
        // For a recognised blob the format passed in is replaced by the one its upload will use.
        texture->format =
            read.kind == eTextureBlob_RAW && read.fourBit ? eTextureFormat_A4R4G4B4 : eTextureFormat_A8R8G8B8;
    }
    info.width = texture->width;
    info.height = texture->height;
    info.format = texture->format;
    info.bpp = texture->format == eTextureFormat_A8R8G8B8 ? 32 : 16;
    return texture;
}

Texture* CreateTextureFromData(const void* pixels, int32_t width, int32_t height, ImageInfo& info, int32_t)
{
    // The source fills the copy whole unless the size was raised to powers of two.
    Texture* texture = NewTexture(width, height, 0, 0, eTextureFormat_A8R8G8B8, !g_SupportNPOT || !pixels);
    info.width = texture->width;
    info.height = texture->height;
    info.bpp = 32;
    info.format = eTextureFormat_A8R8G8B8;
    FillCPUCopy(texture, static_cast<const uint8_t*>(pixels), width, height);
    // Uploads right away when GL is ready; otherwise the CPU copy waits for the first bind. No
    // mips are made here, but the texture is mippable, so a bind that wants them uploads it again.
    if (!texture->OnGPU()) CreateOnGPU(texture, true, kMipEnableLeave);
    if (texture->OnGPU()) dbg_csol->Output("finished(2)!!\n");
    return texture;
}

bool CopySurface(Texture* texture, int32_t, int32_t width, int32_t height, const void* pixels)
{
    if (!texture) return true;
    FillCPUCopy(texture, static_cast<const uint8_t*>(pixels), width, height);
    // A texture already on the GPU takes the new pixels too.
    if (texture->OnGPU() && texture->cpuPixels && texture->glFramebuffer == -1) FlushTexture(texture);
    // The flush above dropped the GL objects, so this uploads the changed CPU copy whole. A
    // texture with a framebuffer was not flushed and keeps what was drawn into it.
    if (!texture->OnGPU()) CreateOnGPU(texture, true, kMipEnableLeave);
    if (texture->OnGPU()) dbg_csol->Output("finished(2)!!\n");
    return true;
}

bool UpdateRegion(Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // The caller changes the CPU copy first, and this call passes the rectangle on to GL. False
    // means only that there is no CPU copy to read from.
    if (!texture || !texture->cpuPixels) return false;
    // Nothing to send yet: the next upload takes the whole CPU copy, including this change.
    if (!texture->OnGPU() || !UseGL()) return true;
    const int32_t left = std::max(0, x), top = std::max(0, y);
    // Added in 64 bits, as x + w could overflow an int32. With x = -4 and w = 10 the clipped
    // columns run from 0 to 6.
    const int32_t right = int32_t(std::min<int64_t>(int64_t(x) + w, texture->width));
    const int32_t bottom = int32_t(std::min<int64_t>(int64_t(y) + h, texture->height));
    if (right <= left || bottom <= top) return true;
    const int32_t cw = right - left, ch = bottom - top;
    auto* rows =
        static_cast<uint8_t*>(MemoryManager::_Alloc(size_t(cw) * size_t(ch) * 4, __FILE__, __LINE__));
    if (!rows) return true;
    // Gathers the clipped part of each texture row into a tightly packed block, the layout
    // glTexSubImage2D reads with an alignment of 1.
    for (int32_t row = 0; row < ch; ++row)
        std::memcpy(rows + size_t(row) * size_t(cw) * 4,
                    texture->cpuPixels + (size_t(top + row) * size_t(texture->width) + size_t(left)) * 4,
                    size_t(cw) * 4);
    BindBlankFirst();
    BindName(texture->glTexture);
    // BindBlankFirst recorded the blank texture for this stage, but GL now holds the one being
    // updated.
    g_LastTextureDirty[g_CurrActiveTexture] = 1;
    GL::Note("glTexSubImage2D");
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, left, top, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    MemoryManager::Free(rows);
    return true;
}

void FreeTexture(Texture* texture)
{
    if (!texture) return;
    // Vertices queued with this texture are drawn with it before it goes.
    ForgetBatchTexture(texture);
    // Has to come before the delete, since the stage records hold plain pointers.
    ForgetOnStages(texture);
    IssueFlushedMessage(texture);
    DeleteGLObjects(texture);
    // The CPU copy belongs to the record and goes with it; the blob belongs to the caller and is
    // left alone.
    MemoryManager::Free(texture->cpuPixels);
    if (g_pBlankTexture == texture) g_pBlankTexture = nullptr;
    Unlink(texture);
    delete texture;
}

void FlushTexture(Texture* texture)
{
    if (!texture) return;
    if (texture->glFramebuffer != -1 && !g_bForceSurfaceFlush) return;
    IssueFlushedMessage(texture);
    // The mip levels go with the GL texture, so the next upload decides afresh whether to make
    // them.
    texture->flags &= ~kTexFlag_MipsPresent;
    DeleteGLObjects(texture);
    ForgetOnStages(texture);
    texture->forceParams = 1;
    texture->paramsId = -1;
}

void PrefetchTexture(Texture* texture)
{
    if (!texture || !UseGL()) return;
    // The upload is prepared for stage 0's mip setting. If the stage it is later bound on wants
    // something else, SetTexture may upload it again.
    const int32_t mipEnable = int32_t(g_States.GetSamplerState(0, eSS_MipEnable));
    Reupload(texture, mipEnable);
}

void SetTexture(int32_t stage, Texture* texture)
{
    if (stage < 0 || stage > 7 || !g_UsingGL2) return;
    // Null stands for the blank texture, so a stage without a texture still samples defined
    // pixels.
    Texture* wanted = texture ? texture : g_pBlankTexture;
    // Compares only the record, not the dirty flag; a dirty stage gets past this check through
    // g_ForceTextureSet.
    if (!g_ForceTextureSet && wanted && _pLastTexture[stage] == wanted && wanted->OnGPU()) return;
    if (!UseGL()) return;
    ActivateStage(stage);
    if (texture)
    {
        if (texture->glFramebuffer > 0 && g_RenderBufferStackInitialised)
        {
            // Sampling the texture being drawn into is refused.
            const RenderTargetStackEntry& live = renderBufferStack[renderBufferStackTop];
            bool bound = live.framebuffer == texture->glFramebuffer;
            // The texture may also be one of several colour targets of another framebuffer, so the
            // four slots are compared by GL name, with 0 as an empty slot.
            for (int32_t slot = 0; slot < 4 && !bound; ++slot)
                bound = live.colour[slot] != 0 && uint32_t(live.colour[slot]) == texture->glTexture;
            if (bound)
            {
                dbg_csol->Output("Trying to set texture that is also bound as surface - bailing...\n");
                return;
            }
        }
        Reupload(texture, int32_t(g_States.GetCurrentSamplerState(stage, eSS_MipEnable)));
        if (!texture->OnGPU()) return; // draws with whatever the stage holds
        ActivateStage(stage);
        ++g_numTextureSwaps;
    }
    else
    {
        if (!g_pBlankTexture) return;
        // Passes false because the blank texture cannot be bound ahead of its own upload.
        if (!g_pBlankTexture->OnGPU()) CreateOnGPU(g_pBlankTexture, false, kMipEnableLeave);
        if (!g_pBlankTexture->OnGPU()) return;
    }
    BindName(wanted->glTexture);
    _pLastTexture[stage] = wanted;
    g_LastTextureDirty[stage] = 0;
    ApplySettings();
}

void TextureFlush(bool all)
{
    // FlushTexture leaves records in the list, so following next after it is sound.
    for (Texture* texture = Texture::ms_pFirst; texture; texture = texture->next)
        if (all || !(texture->flags & kTexFlag_KeepOnFlush)) FlushTexture(texture);
}

int32_t GetMaxTextureSize()
{
    return MAX_TEXTURE_SIZE;
}

void PreLoadTexture(Texture*) {}
void SetTexturePriority(Texture*, int32_t) {}
void SetTextureBlending(bool) {}

void UpdateTexture(Texture* texture)
{
    if (texture) texture->flags &= ~kTexFlag_Depth;
}

uint8_t* Texture_GrabRect(Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!texture || w <= 0 || h <= 0 || !Image_SizeAllowed("Texture_GrabRect", w, h)) return nullptr;
    // The CPU source is used for a texture without a framebuffer when it is off the GPU or when
    // g_TextureScale is not 1. If no CPU pixels can be had, the GPU path below is tried.
    if (texture->glFramebuffer == -1 && (g_TextureScale != 1 || !texture->OnGPU()))
    {
        bool decoded = false;
        int32_t width = 0, height = 0;
        const uint8_t* pixels = _GetCPUSideTextureData(texture, &decoded, &width, &height);
        if (pixels)
        {
            // Zeroed, so the parts of the rectangle outside the image read as transparent black.
            // The caller owns the returned block.
            auto* block = static_cast<uint8_t*>(
                MemoryManager::Alloc(size_t(w) * size_t(h) * 4, __FILE__, __LINE__, true));
            const int32_t left = std::max(0, x), top = std::max(0, y);
            const int64_t right = std::min<int64_t>(int64_t(x) + w, width);
            const int64_t bottom = std::min<int64_t>(int64_t(y) + h, height);
            // Positions in the block are relative to the requested corner: with x = -2 and w = 8,
            // image column 0 lands in block column 2.
            for (int64_t row = top; row < bottom && block; ++row)
                if (right > left)
                    std::memcpy(block + (size_t(row - y) * size_t(w) + size_t(left - x)) * 4,
                                pixels + (size_t(row) * size_t(width) + size_t(left)) * 4,
                                size_t(right - left) * 4);
            // Pixels decoded for this call belong to the PNG reader and can be released only after
            // the rows are copied.
            if (decoded) FreePNGFile();
            return block;
        }
    }
    if (!texture->OnGPU() || !UseGL() || !FBO::Available()) return nullptr;
    // Queued batches are drawn first, so that the pixels read include them.
    Flush();
    const int32_t left = std::max(0, x), top = std::max(0, y);
    const int32_t right = int32_t(std::min<int64_t>(int64_t(x) + w, texture->width));
    const int32_t bottom = int32_t(std::min<int64_t>(int64_t(y) + h, texture->height));
    auto* block =
        static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * size_t(h) * 4, __FILE__, __LINE__, true));
    // A rectangle wholly outside the texture gives a zeroed block, not null.
    if (!block || right <= left || bottom <= top) return block;
    GL::Note("glFlush");
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glFlush();
    // A temporary framebuffer is used because an ordinary texture has none of its own. Deleting it
    // later leaves the attached texture intact.
    const GLuint framebuffer = FBO::Generate();
    FBO::Bind(framebuffer);
    FBO::AttachTexture(GL_COLOR_ATTACHMENT0, texture->glTexture);
    // Read the clipped rectangle into its place in the block, row by row.
    glPixelStorei(GL_PACK_ROW_LENGTH, w);
    GL::Note("glReadPixels");
    glReadPixels(left, top, right - left, bottom - top, GL_RGBA, GL_UNSIGNED_BYTE,
                 block + (size_t(top - y) * size_t(w) + size_t(left - x)) * 4);
    // The pack row length is global GL state. Surface_GrabRect does not set it and expects rows as
    // wide as its own rectangle.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    FBO::Delete(framebuffer);
    DBG_BIND_FRAMEBUFFER(g_CurrentFrameBuffer);
    return block;
}
} // namespace Graphics

void InitTextureResources()
{
    // This also sets g_pBlankTexture to null, so that the creation below does not try to bind an
    // old blank texture first.
    FreeTextureResources();
    g_pBlankTexture = Graphics::CreateTexture(16, 16, 0, 0, eTextureFormat_A8R8G8B8);
    // Every byte 0xFF makes the texture opaque white, which leaves a colour multiplied by it
    // unchanged.
    if (g_pBlankTexture->cpuPixels) std::memset(g_pBlankTexture->cpuPixels, 0xFF, 16 * 16 * 4);
    CreateOnGPU(g_pBlankTexture, false, kMipEnableLeave);
    if (g_pBlankTexture->OnGPU()) dbg_csol->Output("finished(2)!!\n");
}

void FreeTextureResources()
{
    if (g_pBlankTexture) Graphics::FreeTexture(g_pBlankTexture);
    g_pBlankTexture = nullptr;
}

void _InvalidateTextureState()
{
    if (!UseGL() || !g_pBlankTexture) return;
    if (!g_pBlankTexture->OnGPU()) CreateOnGPU(g_pBlankTexture, false, kMipEnableLeave);
    if (!g_pBlankTexture->OnGPU()) return;
    // Sends the recorded unit to GL again, as GL may be on another one. Only the active stage gets
    // the blank texture; the records of the other seven stay as they are.
    ActivateStage(g_CurrActiveTexture);
    BindName(g_pBlankTexture->glTexture);
    _pLastTexture[g_CurrActiveTexture] = g_pBlankTexture;
    g_LastTextureDirty[g_CurrActiveTexture] = 0;
}

void UpdateCurrentTextureSettings(int32_t stage)
{
    if (stage < 0 || stage > 7 || !UseGL()) return;
    // The stage stays active after the call, so later direct binds go to it.
    ActivateStage(stage);
    // A stage whose GL binding is not its recorded texture gets its settings when it is re-bound.
    if (g_LastTextureDirty[stage]) return;
    ApplySettings();
}

void SetActiveTextureStage(int32_t stage)
{
    if (stage < 0 || stage > 7) return;
    // The index is recorded even without a context, in which case GL's own unit is not touched.
    g_CurrActiveTexture = stage;
    if (UseGL()) GL::ActiveTexture(GLenum(GL_TEXTURE0 + stage));
}

void SetLastTextureDirty()
{
    // To be called after binding a texture directly on the active stage, as Surface_SetRect does,
    // so that the recorded one is put back later.
    g_LastTextureDirty[g_CurrActiveTexture] = 1;
}

void _RebindDirtyTextureStages(int32_t count)
{
    // Capped at the eight stages the arrays hold; a count of zero or less does nothing.
    const int32_t stages = std::min(count, 8);
    for (int32_t stage = 0; stage < stages; ++stage)
    {
        if (!g_LastTextureDirty[stage]) continue;
        // The record usually still names the wanted texture, so without forcing, SetTexture would
        // return before binding it.
        g_ForceTextureSet = true;
        Graphics::SetTexture(stage, _pLastTexture[stage]);
        g_ForceTextureSet = false;
        g_LastTextureDirty[stage] = 0;
    }
}
