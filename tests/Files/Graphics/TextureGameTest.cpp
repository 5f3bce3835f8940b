// A packer-built game with two texture groups (PNG sprites, a tileset sheet, an embedded image)
// started headless: its pages are table entries off the GPU, page entries name them, and the group
// and embedded-image look-ups answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Tools/Packer/Description.h"
#include "Tools/Packer/Png.h"
#include "support/FakeCompiledCode.h"
#include "support/RunnerHarness.h"
#include "support/TempFolder.h"

namespace
{
// Packs a small game in memory from generated PNGs and a JSON description, runs it in a harness
// and checks the tables the load leaves behind. Each PNG is one flat colour, and its file name
// links it to the description, which is read with the folder's path. The packed bytes go to the
// runner, and the checks then follow g_QXTextures, which turns a page number into a texture table
// entry. They are made between Start and End, while the game is loaded.
void WritePng(const TempFolder& folder, const std::string& name, uint32_t width, uint32_t height,
              uint32_t colour)
{
    const std::vector<uint8_t> png =
        Pack_EncodePng(PackImage{width, height, std::vector<uint32_t>(size_t(width) * height, colour)});
    // The iterator range keeps the zero bytes a PNG contains; a plain C string would end at the
    // first.
    folder.WriteFile(name, std::string(png.begin(), png.end()));
}
} // namespace

TEST(TextureGame, GroupsPagesAndEmbeddedImagesOfAPackedGame)
{
    TempFolder art;
    WritePng(art, "hero.png", 4, 4, 0xFF0000FFu);
    WritePng(art, "tree.png", 6, 8, 0xFF00FF00u);
    WritePng(art, "sheet.png", 32, 16, 0xFFFF0000u);
    WritePng(art, "disk.png", 8, 8, 0xFFFFFFFFu);
    // The hero and the disk name no texture group and so fall into "Default"; the tree and the
    // tileset ask for "forest".
    const std::string json = R"({
      "header": {"roomOrder": ["rm"]},
      "textureGroups": [{"name": "forest", "scaled": true, "mipLevels": 2}],
      "sprites": [
        {"name": "spr_hero", "frames": ["hero.png", "hero.png"]},
        {"name": "spr_tree", "frames": ["tree.png"], "textureGroup": "forest"}
      ],
      "tilesets": [{"name": "ts_forest", "image": "sheet.png", "tileWidth": 16, "tileHeight": 16,
                    "columns": 2, "count": 2, "textureGroup": "forest"}],
      "embeddedImages": [{"name": "pt_shape_disk", "image": "disk.png"}],
      "rooms": [{"name": "rm"}]
    })";
    PackFile file;
    std::string error;
    ASSERT_TRUE(Pack_ReadDescription(json.data(), json.size(), file, error, art.Path())) << error;

    RunnerHarness runner(*FakeCompiledCode());
    ASSERT_TRUE(runner.Start(file.Build())) << runner.debug.text;
    ASSERT_EQ(runner.Frames(2), 2);

    // Two pages: "Default" (the hero's frames, the embedded image), then "forest".
    ASSERT_EQ(g_NumQXTextures, 2);
    const Texture* defaultPage = GR_Texture_Get_Surface(g_QXTextures[0]);
    const Texture* forestPage = GR_Texture_Get_Surface(g_QXTextures[1]);
    ASSERT_NE(defaultPage, nullptr);
    ASSERT_NE(forestPage, nullptr);
    EXPECT_FALSE(defaultPage->OnGPU());
    EXPECT_FALSE(forestPage->OnGPU());
    // One masked comparison checks both flags: a true "scaled" leaves NoScale clear, and a
    // mipLevels of 2 sets MipsAsked.
    EXPECT_EQ(forestPage->flags & (kTexFlag_NoScale | kTexFlag_MipsAsked), kTexFlag_MipsAsked);
    EXPECT_EQ(forestPage->levels, 2);

    const CSprite* hero = Sprite_Data(0);
    const CSprite* tree = Sprite_Data(1);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(tree, nullptr);
    // The same file listed twice still gets two places: the hero is 4 wide and the gap 2, so the
    // second starts at 4 + 2 = 6.
    EXPECT_EQ(hero->m_pageEntries[1]->texturePage, g_QXTextures[0]);
    EXPECT_EQ(hero->m_pageEntries[1]->x, 6); // the second frame, past the first and the gap
    EXPECT_EQ(tree->m_pageEntries[0]->texturePage, g_QXTextures[1]);
    const QXTPageEntry* sheet = Background_Data(0)->m_pageEntry;
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->texturePage, g_QXTextures[1]);
    EXPECT_EQ(sheet->width, 32);
    EXPECT_TRUE(TPageEntry_IsValid(sheet));

    const TextureGroupInfo* forest = TextureGroupInfo_Find("forest");
    const TextureGroupInfo* fallback = TextureGroupInfo_Find("Default");
    ASSERT_NE(forest, nullptr);
    ASSERT_NE(fallback, nullptr);
    // The group's list holds table entries, not page numbers, while sprites and tilesets are
    // listed by their index in the description: spr_tree is 1, ts_forest 0.
    EXPECT_EQ(forest->textures, std::vector<int32_t>{g_QXTextures[1]});
    EXPECT_EQ(forest->sprites, std::vector<int32_t>{1});
    EXPECT_EQ(forest->tilesets, std::vector<int32_t>{0});
    EXPECT_EQ(fallback->sprites, std::vector<int32_t>{0});
    EXPECT_EQ(TextureGroupInfo_FindTex(g_QXTextures[0]), fallback);

    // Passing true accepts a part of the name, so this finds pt_shape_disk.
    const EmbeddedImage* disk = EmbeddedImage_Find("shape_disk", true);
    ASSERT_NE(disk, nullptr);
    ASSERT_NE(disk->entry, nullptr);
    EXPECT_EQ(disk->entry->texturePage, g_QXTextures[0]);
    EXPECT_EQ(disk->entry->width, 8);
    EXPECT_TRUE(TPageEntry_IsValid(disk->entry));
    runner.End();
}
