// Skeleton sprites made from sprite records and from files: pages take their textures in order,
// pages of files read their PNGs through the file layer, and bad texts are refused with the
// reader's fault.
#include "Files/Animation/SkeletonSprite.h"

#include "Files/Animation/SkeletonRuntime.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "support/CaptureConsole.h"
#include "support/FileAreaTest.h"
#include "support/ImageFixtures.h"
#include "support/ScopedOverride.h"
#include "support/SkeletonFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The bytes go in with no length and no terminator, so whoever reads the record must be told where
// each text ends.
void Append(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// Writes the word in the byte order of the machine running the test; on a little-endian one 64
// becomes the bytes 40 00 00 00 in hex.
void AppendWord(std::vector<uint8_t>& out, uint32_t word)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&word);
    out.insert(out.end(), bytes, bytes + 4);
}

// One colour fills the whole picture, since the tests look at page sizes and texture numbers and
// not at pixels; 64 by 32 makes 2048 equal words.
std::vector<uint8_t> Png(int width, int height)
{
    return fixture::PngRGBA(width, height, std::vector<uint32_t>(size_t(width * height), 0xFF0000FF));
}

class SkeletonSpriteTest : public FileAreaTest
{
protected:
    void SetUp() override
    {
        FileAreaTest::SetUp();
        // The file area is ready before textures start, and TearDown undoes the two in the
        // opposite order.
        GR_Texture_Init();
    }
    void TearDown() override
    {
        GR_Texture_End();
        FileAreaTest::TearDown();
    }
};

// The sprite record's texts and `count` texture records of the given page sizes.
std::vector<uint8_t> Record(const std::string& skeleton, const std::string& atlas,
                            const std::vector<std::pair<int, int>>& textures,
                            std::vector<std::vector<uint8_t>>& keep)
{
    // Layout: skeleton text, atlas text, then for each texture its width, height, PNG length and
    // PNG bytes. Neither the text sizes nor the texture count are in the record, so the caller
    // passes them to the sprite.
    std::vector<uint8_t> out;
    Append(out, skeleton);
    Append(out, atlas);
    for (const auto& [width, height] : textures)
    {
        keep.push_back(Png(width, height));
        AppendWord(out, uint32_t(width));
        AppendWord(out, uint32_t(height));
        AppendWord(out, uint32_t(keep.back().size()));
        // The record holds its own copy of the PNG, so the caller may clear keep without touching
        // a record made earlier.
        out.insert(out.end(), keep.back().begin(), keep.back().end());
    }
    return out;
}
} // namespace

TEST_F(SkeletonSpriteTest, PagesTakeTheStoredTexturesInOrder)
{
    const std::string skeleton = SkeletonFixture("arm.json"), atlas = SkeletonFixture("arm.atlas");
    std::vector<std::vector<uint8_t>> keep;
    const std::vector<uint8_t> record = Record(skeleton, atlas, {{64, 32}, {32, 32}}, keep);
    // The two sizes show where the atlas text starts and where the textures start; the final 2 is
    // the number of texture records that follow.
    CSkeletonSprite sprite(record.data(), uint32_t(skeleton.size()), uint32_t(atlas.size()), 2);
    ASSERT_TRUE(sprite.HasData()) << g_pLastSpineError;
    ASSERT_EQ(sprite.GetNumAtlasTextures(), 2);
    const int32_t first = sprite.GetAtlasTextureID(0), second = sprite.GetAtlasTextureID(1);
    EXPECT_TRUE(GR_Texture_Exists(first));
    EXPECT_TRUE(GR_Texture_Exists(second));
    EXPECT_NE(first, second);
    // An index past the last page or below zero falls back to the first page's texture.
    EXPECT_EQ(sprite.GetAtlasTextureID(5), first);
    EXPECT_EQ(sprite.GetAtlasTextureID(-1), first);
    EXPECT_EQ(sprite.Atlas()->pages[1]->width, 32);

    // One stored texture for two pages: the second page repeats it.
    keep.clear();
    const std::vector<uint8_t> one = Record(skeleton, atlas, {{16, 8}}, keep);
    CSkeletonSprite shared(one.data(), uint32_t(skeleton.size()), uint32_t(atlas.size()), 1);
    ASSERT_TRUE(shared.HasData());
    EXPECT_EQ(shared.Atlas()->pages[1]->width, 16);
    EXPECT_EQ(shared.Atlas()->pages[1]->height, 8);
}

TEST_F(SkeletonSpriteTest, FilesLoadWithTheirPagesFromTheSameFolder)
{
    const std::string skeleton = SkeletonFixture("arm.json");
    std::string atlas = SkeletonFixture("arm.atlas");
    const std::vector<uint8_t> png = Png(64, 32);
    m_bundle.WriteFile("art/arm.json", skeleton);
    m_bundle.WriteFile("art/arm.atlas", atlas);
    // Just the first page gets its PNG, so one load shows both a page with a texture and one
    // without.
    m_bundle.WriteFile("art/arm0.png", std::string(png.begin(), png.end()));
    // The second page's name leaves the bundle for a PNG beside it: the name is refused and the
    // page has no texture.
    TempFolder outside;
    outside.WriteFile("x.png", std::string(png.begin(), png.end()));
    const std::filesystem::path there(outside.Path());
    // The relative name climbs from art to the bundle and from there to its parent, so it reaches
    // x.png just if both folders share that parent. Without this check, a page with no texture
    // could merely mean a wrong path.
    ASSERT_EQ(there.parent_path(), std::filesystem::path(m_bundle.Path()).parent_path());
    atlas.replace(atlas.find("arm1.png"), 8, "../../" + there.filename().string() + "/x.png");
    m_bundle.WriteFile("art/escape.atlas", atlas);
    m_bundle.WriteFile("art/escape.json", skeleton);

    CaptureConsole console;
    // The load reports through rel_csol, so the capture takes its place until the test ends and
    // the printed lines can be compared below.
    ScopedOverride quiet(rel_csol, static_cast<tagIConsole*>(&console));
    CSkeletonSprite sprite("art/arm.json");
    ASSERT_TRUE(sprite.HasData()) << g_pLastSpineError;
    EXPECT_TRUE(GR_Texture_Exists(sprite.GetAtlasTextureID(0)));
    EXPECT_EQ(sprite.Atlas()->pages[1]->rendererObject, -1); // arm1.png is not there
    EXPECT_NE(
        console.text.find("First region name: upper, x: 0, y: 0\nFirst page name: arm0.png, size: 64, 32\n"
                          "Default skin name: default\n"),
        std::string::npos)
        << console.text;

    CSkeletonSprite escape("art/escape.json");
    // A refused page name costs that page its texture but does not fail the sprite.
    ASSERT_TRUE(escape.HasData());
    EXPECT_EQ(escape.Atlas()->pages[1]->rendererObject, -1);

    CSkeletonSprite missing("art/none.json");
    EXPECT_FALSE(missing.HasData());
}

TEST_F(SkeletonSpriteTest, BadTextsAreRefusedWithTheReadersFault)
{
    const std::string atlas = SkeletonFixture("arm.atlas");
    // The first bone has no bone before it, so naming hip as its parent is a fault. The atlas is
    // the one the other tests load, which leaves the skeleton text as the cause.
    const std::string skeleton = "{\"bones\": [{\"name\": \"root\", \"parent\": \"hip\"}]}";
    std::vector<std::vector<uint8_t>> keep;
    const std::vector<uint8_t> record = Record(skeleton, atlas, {{4, 4}}, keep);
    CSkeletonSprite sprite(record.data(), uint32_t(skeleton.size()), uint32_t(atlas.size()), 1);
    EXPECT_FALSE(sprite.HasData());
    EXPECT_STREQ(g_pLastSpineError, "skeleton $.bones[0].parent: must name an earlier bone");
}
