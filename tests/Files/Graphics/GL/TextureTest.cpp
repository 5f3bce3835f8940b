// GPU textures on a real context: lazy uploads, binds and sampler parameters that are skipped when
// nothing changed, mip levels and the mip-enable switch, "RAW " and PVR blobs, reading textures
// back on both paths, region updates, the debug lines and screenshots.
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/Support/Bitmap.h"
#include "Platform/MemoryManager.h"
#include "support/CaptureConsole.h"
#include "support/GLTest.h"
#include "support/ImageFixtures.h"

namespace
{
std::vector<std::string> g_calls;

void Record(const char* name)
{
    g_calls.push_back(name);
}

int Count(const char* name)
{
    int n = 0;
    for (const std::string& call : g_calls)
        n += call == name;
    return n;
}

class TextureTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        m_saved[0] = dbg_csol;
        m_saved[1] = rel_csol;
        dbg_csol = &debug;
        rel_csol = &release;
    }
    void TearDown() override
    {
        g_GLTrace = GL_DefaultTraceHooks();
        g_ForceTextureSet = false;
        SetMipEnable(2);
        dbg_csol = m_saved[0];
        rel_csol = m_saved[1];
    }

    static void SetMipEnable(uint32_t value)
    {
        g_States.SetSamplerState(0, eSS_MipEnable, value);
        g_States.Flush();
    }

    // The RGBA bytes of `level` of a GL texture.
    static std::vector<uint32_t> Level(const Texture* texture, int level)
    {
        glBindTexture(GL_TEXTURE_2D, texture->glTexture);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        if (!pixels.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        SetLastTextureDirty(); // GL's binding moved behind the texture layer's back
        return pixels;
    }

    static std::vector<uint32_t> Grab(Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        uint8_t* block = Graphics::Texture_GrabRect(texture, x, y, w, h);
        std::vector<uint32_t> out;
        if (block) out.assign(reinterpret_cast<uint32_t*>(block), reinterpret_cast<uint32_t*>(block) + w * h);
        MemoryManager::Free(block);
        return out;
    }

    CaptureConsole debug, release;
    tagIConsole* m_saved[2] = {};
};

constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000, kWhite = 0xFFFFFFFF;
} // namespace

// A page reaches the GPU at its first bind; a second bind of the same texture is skipped, a forced
// one is not; sampler parameters are sent once and then only after a sampler change.
TEST_F(TextureTest, BindsUploadLazilyAndSkipWhatIsAlreadyThere)
{
    const std::vector<uint8_t> png = fixture::PngRGBA(2, 2, {kRed, kGreen, kBlue, kWhite});
    ImageInfo info;
    Texture* page = Graphics::CreateTextureFromFile(png.data(), uint32_t(png.size()), info, 6, true);
    EXPECT_EQ(info.width, 2);
    EXPECT_FALSE(page->OnGPU());

    g_calls.clear();
    g_GLTrace.call = Record;
    Graphics::SetTexture(0, page);
    EXPECT_TRUE(page->OnGPU());
    EXPECT_EQ(Count("glTexImage2D"), 1);
    EXPECT_GT(Count("glTexParameteri"), 0);
    EXPECT_NE(debug.text.find("Texture #3 2,2\n"), std::string::npos);
    EXPECT_EQ(Level(page, 0), (std::vector<uint32_t>{kRed, kGreen, kBlue, kWhite}));

    g_calls.clear();
    Graphics::SetTexture(0, page);
    EXPECT_EQ(Count("glBindTexture"), 0);
    g_ForceTextureSet = true;
    Graphics::SetTexture(0, page);
    g_ForceTextureSet = false;
    EXPECT_EQ(Count("glBindTexture"), 1);
    EXPECT_EQ(Count("glTexParameteri"), 0); // nothing changed since they were sent

    Graphics::SetTexture(0, nullptr); // the blank texture
    GR_D3D_Set_Texture_Repeat(true);
    g_States.Flush();
    g_calls.clear();
    Graphics::SetTexture(0, page);
    EXPECT_EQ(Count("glTexParameteri"), 2); // wrap S and T, nothing else
    Graphics::FreeTexture(page);
}

// Mip levels are halvings down to 1 × 1, each pixel the truncated average; mip-enable 0 makes the
// next bind upload the page again without them, mip-enable 2 only for pages that ask.
TEST_F(TextureTest, MipLevelsFollowTheMipEnableValue)
{
    const std::vector<uint32_t> pixels = {0x1E140A00u, 0x1F150B01u, 0x20160C04u, 0x21170D07u};
    ImageInfo info;
    Texture* texture = Graphics::CreateTextureFromData(pixels.data(), 4, 1, info, 6);
    ASSERT_TRUE(texture->OnGPU());
    EXPECT_EQ(texture->flags & (kTexFlag_MipsPresent | kTexFlag_Mippable), kTexFlag_Mippable);

    SetMipEnable(1);
    Graphics::SetTexture(0, texture);
    EXPECT_TRUE(texture->flags & kTexFlag_MipsPresent);
    EXPECT_EQ(Level(texture, 1), (std::vector<uint32_t>{0x1E140A00u, 0x20160C05u}));
    EXPECT_EQ(Level(texture, 2), (std::vector<uint32_t>{0x1F150B02u}));

    Graphics::SetTexture(0, nullptr);
    SetMipEnable(0);
    Graphics::SetTexture(0, texture);
    EXPECT_FALSE(texture->flags & kTexFlag_MipsPresent);
    EXPECT_TRUE(Level(texture, 1).empty());

    // 2: mip levels only for a page that asks (flag 0x10).
    Graphics::SetTexture(0, nullptr);
    SetMipEnable(2);
    Graphics::SetTexture(0, texture);
    EXPECT_FALSE(texture->flags & kTexFlag_MipsPresent);
    texture->flags |= kTexFlag_MipsAsked;
    Graphics::SetTexture(0, nullptr);
    Graphics::SetTexture(0, texture);
    EXPECT_TRUE(texture->flags & kTexFlag_MipsPresent);
    Graphics::FreeTexture(texture);
}

// "RAW " blobs upload as 8-bit or 4-4-4-4 (never with mip levels, no CPU pixels), PVR blobs
// through the PVRTC decoder; an unknown blob stays off the GPU with its line.
TEST_F(TextureTest, RawAndPvrBlobsUpload)
{
    SetMipEnable(1);
    std::vector<uint8_t> raw4(16 + 2 * 2 * 2, 0);
    const uint32_t header4[4] = {0x20574152u, 2, 2, 1};
    std::memcpy(raw4.data(), header4, 16);
    const uint16_t red4444 = 0xF00F; // R 15, G 0, B 0, A 15
    for (int i = 0; i < 4; ++i)
        std::memcpy(raw4.data() + 16 + 2 * i, &red4444, 2);
    ImageInfo info;
    Texture* four = Graphics::CreateTextureFromFile(raw4.data(), uint32_t(raw4.size()), info, 6, true);
    EXPECT_EQ(info.bpp, 16);
    Graphics::SetTexture(0, four);
    ASSERT_TRUE(four->OnGPU());
    EXPECT_EQ(four->format, eTextureFormat_A4R4G4B4);
    EXPECT_EQ(four->flags & (kTexFlag_MipsPresent | kTexFlag_Mippable), 0u);
    EXPECT_EQ(Level(four, 0), std::vector<uint32_t>(4, kRed));
    EXPECT_EQ(Grab(four, 0, 0, 1, 1), std::vector<uint32_t>{kRed}); // read from the GPU

    // A PVR blob of one opaque blue, 4 bits a pixel, 8 × 8.
    std::vector<uint8_t> pvr(52 + 32, 0);
    const uint32_t fields[3] = {52, 8, 8};
    std::memcpy(pvr.data(), fields, 12);
    pvr[24] = 4;
    std::memcpy(pvr.data() + 44, "PVR!", 4);
    for (int block = 0; block < 4; ++block)
    {
        const uint32_t words[2] = {0x1234u * uint32_t(block), 0x801F801Eu};
        std::memcpy(pvr.data() + 52 + 8 * block, words, 8);
    }
    Texture* compressed = Graphics::CreateTextureFromFile(pvr.data(), uint32_t(pvr.size()), info, 6, true);
    Graphics::SetTexture(0, compressed);
    ASSERT_TRUE(compressed->OnGPU());
    EXPECT_EQ(Level(compressed, 0), std::vector<uint32_t>(64, kBlue));

    const uint8_t junk[8] = {'J', 'U', 'N', 'K', 0, 0, 0, 0};
    Texture* unknown = Graphics::CreateTextureFromFile(junk, 8, info, 6, true);
    Graphics::SetTexture(0, unknown);
    EXPECT_FALSE(unknown->OnGPU());
    EXPECT_NE(debug.text.find("FAILED: Unknown texture format. 4b4e554a\n"), std::string::npos);
    for (Texture* t : {four, compressed, unknown})
        Graphics::FreeTexture(t);
}

// Texture_GrabRect reads CPU pixels while the texture is off the GPU (decoding a PNG page) and the
// GPU image once it is on, clipped to the texture either way.
TEST_F(TextureTest, GrabRectReadsBothPathsClipped)
{
    const std::vector<uint8_t> png = fixture::PngRGBA(2, 2, {kRed, kGreen, kBlue, kWhite});
    ImageInfo info;
    Texture* page = Graphics::CreateTextureFromFile(png.data(), uint32_t(png.size()), info, 6, true);
    const std::vector<uint32_t> expected = {0, 0, 0, 0, kRed, kGreen, 0, kBlue, kWhite};
    EXPECT_EQ(Grab(page, -1, -1, 3, 3), expected);
    EXPECT_FALSE(page->OnGPU());
    Graphics::SetTexture(0, page);
    ASSERT_TRUE(page->OnGPU());
    EXPECT_EQ(Grab(page, -1, -1, 3, 3), expected);
    EXPECT_EQ(Grab(page, 5, 5, 2, 2), std::vector<uint32_t>(4, 0));
    EXPECT_EQ(Grab(nullptr, 0, 0, 1, 1), std::vector<uint32_t>{});

    // A CPU-backed texture: its copy, and a region update reaches the GPU.
    const std::vector<uint32_t> pixels = {kRed, kRed, kRed, kRed};
    Texture* filled = Graphics::CreateTextureFromData(pixels.data(), 2, 2, info, 6);
    reinterpret_cast<uint32_t*>(filled->cpuPixels)[3] = kGreen;
    EXPECT_TRUE(Graphics::UpdateRegion(filled, 1, 1, 5, 5));
    EXPECT_EQ(Grab(filled, 0, 0, 2, 2), (std::vector<uint32_t>{kRed, kRed, kRed, kGreen}));
    EXPECT_FALSE(Graphics::UpdateRegion(page, 0, 0, 1, 1)); // no CPU copy
    Graphics::FreeTexture(page);
    Graphics::FreeTexture(filled);
}

// Uploads and releases print their debug lines: for textures of a group always, for the others
// only at level 2.
TEST_F(TextureTest, DebugLinesNameTheGroup)
{
    const std::vector<uint32_t> pixels(4, kRed);
    const int32_t grouped = GR_Texture_Create_Empty(2, 2, false, false, 0);
    const int32_t loose = GR_Texture_Create_Empty(4, 2, false, false, 0);
    TextureGroupInfo group;
    group.name = "world";
    group.textures = {grouped};
    g_TextureGroupInfo = {group};
    for (const int level : {1, 2})
    {
        SCOPED_TRACE(level);
        g_TextureDebugMessages = level;
        release.text.clear();
        for (int32_t index : {grouped, loose})
        {
            Graphics::SetTexture(0, GR_Texture_Get_Surface(index));
            Graphics::FlushTexture(GR_Texture_Get_Surface(index));
        }
        std::string expected = "Texture unpacked - Group: \"world\", Texture ID: " + std::to_string(grouped) +
                               ", Width: 2, Height 2\nTexture flushed - Group: \"world\", Texture ID: " +
                               std::to_string(grouped) + ", Width: 2, Height 2\n";
        if (level == 2)
            expected +=
                "Texture unpacked - Group: None, Texture ID: " + std::to_string(loose) +
                ", Width: 4, Height 2\nTexture flushed - Group: None, Texture ID: " + std::to_string(loose) +
                ", Width: 4, Height 2\n";
        EXPECT_EQ(release.text, expected);
    }
    g_TextureGroupInfo.clear();
}

// A screenshot is the grabbed rectangle in a 32-bit bitmap; negative corners become 0.
TEST_F(TextureTest, ScreenshotsClampTheirCorner)
{
    auto* v = static_cast<SVertexColour*>(
        Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatColour, 6));
    const float corners[6][2] = {{0, 0}, {4, 0}, {4, 3}, {4, 3}, {0, 3}, {0, 0}};
    for (int i = 0; i < 6; ++i)
        v[i] = {corners[i][0], corners[i][1], 0, kGreen};
    Graphics::Flush();
    std::unique_ptr<IBitmap> shot(GR_D3D_Screenshot_Part(-5, -5, 10, 10));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetWidth(), 10);
    EXPECT_EQ(shot->GetHeight(), 10);
    EXPECT_EQ(shot->GetPixelFormat(), ePF_32bit);
    int32_t stride = 0;
    const auto* rows = static_cast<const uint8_t*>(shot->LockBits(0, nullptr, &stride));
    auto pixel = [&](int x, int y)
    {
        uint32_t value;
        std::memcpy(&value, rows + y * stride + x * 4, 4);
        return value;
    };
    EXPECT_EQ(pixel(0, 0), kGreen);
    EXPECT_EQ(pixel(3, 2), kGreen);
    EXPECT_EQ(pixel(4, 2), 0u);
    EXPECT_EQ(pixel(3, 3), 0u);
    EXPECT_EQ(GR_D3D_Screenshot_Part(700, 0, 10, 10), nullptr);
    std::unique_ptr<IBitmap> full(GR_D3D_Screenshot_Full());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetWidth(), 640);
}
