// The texture prefetch and flush rows on a packed game with two texture groups: residency after
// prefetch, flush and drawing; the refused sprite kinds; the array forms walking every entry; the
// texture-group lists; the debug lines by level; missing indices at the table's edges.
#include <climits>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "TextureWorld.h"
#include "support/ScopedOverride.h"

namespace
{
// Finds the texture pages through the loaded sprites and background, so the tests do not depend on
// which page numbers the packer gave out.
class TextureRows : public TextureWorld
{
protected:
    // The first frame's entry stands for the whole sprite here.
    static int32_t TreePage() { return Sprite_Data(kTree)->m_pageEntries[0]->texturePage; }
    static int32_t HeroPage() { return Sprite_Data(kHero)->m_pageEntries[0]->texturePage; }
    static int32_t LeafPage() { return Background_Data(kLeaf)->m_pageEntry->texturePage; }

    // Every page off the GPU.
    static void FlushAll()
    {
        // Goes by group name, which releases the pages of both groups in one pass. Tests call this
        // first so that a later prefetch is a real upload and not a page that was already there.
        for (const char* group : {"Default", "forest"})
            Do("texture_flush", {Str(group)});
    }

    // Saves the debug level and puts it back after each test, since texture_debug_messages changes
    // a global that would carry over into the next one.
    ScopedOverride<int32_t> m_level{g_TextureDebugMessages};
};
} // namespace

TEST_F(TextureRows, PrefetchMakesResidentFlushReleasesAndDrawingUploadsAgain)
{
    // The rest of the test needs the tree and hero on different pages and the leaf on the tree's
    // page. If the packer placed them otherwise, the residency checks would prove nothing, so the
    // test stops here.
    ASSERT_NE(TreePage(), HeroPage());
    ASSERT_EQ(LeafPage(), TreePage());
    FlushAll();
    EXPECT_EQ(Num("texture_is_ready", {Str("forest")}), 0);
    EXPECT_EQ(Num("texture_is_ready", {Real(TreePage())}), 0);

    // The sprite and background rows answer 0 on success, while texture_prefetch and texture_flush
    // answer -1 even when they work. That is why residency is checked separately.
    EXPECT_EQ(Num("sprite_prefetch", {Real(kTree)}), 0);
    EXPECT_TRUE(Resident(TreePage()));
    EXPECT_FALSE(Resident(HeroPage()));
    EXPECT_EQ(Num("texture_is_ready", {Real(TreePage())}), 1);
    EXPECT_EQ(Num("texture_is_ready", {Str("forest")}), 1);
    // Prefetching the tree uploads its own page and leaves the other group alone.
    EXPECT_EQ(Num("texture_is_ready", {Str("Default")}), 0);

    EXPECT_EQ(Num("sprite_flush", {Real(kTree)}), 0);
    EXPECT_EQ(Num("texture_is_ready", {Real(TreePage())}), 0);
    Do("draw_sprite", Reals({kTree, 0, 20, 20}));
    // The pixel lies inside the sprite drawn at (20, 20). Its colour shows that the page came back
    // with its picture, not just with a resident mark.
    EXPECT_EQ(Pixel(24, 24), kBlue);
    EXPECT_EQ(Num("texture_is_ready", {Real(TreePage())}), 1);

    // Backgrounds, texture ids and groups, each way.
    EXPECT_EQ(Num("background_flush", {Real(kLeaf)}), 0);
    // The leaf shares the tree's page, so flushing the background also takes the tree sprite's
    // texture off the GPU.
    EXPECT_FALSE(Resident(LeafPage()));
    EXPECT_EQ(Num("background_prefetch", {Real(kLeaf)}), 0);
    EXPECT_TRUE(Resident(LeafPage()));
    EXPECT_EQ(Num("texture_flush", {Real(HeroPage())}), -1);
    EXPECT_FALSE(Resident(HeroPage()));
    EXPECT_EQ(Num("texture_prefetch", {Real(HeroPage())}), -1);
    EXPECT_TRUE(Resident(HeroPage()));
    EXPECT_EQ(Num("texture_flush", {Str("forest")}), -1);
    EXPECT_FALSE(Resident(TreePage()));
    EXPECT_EQ(Num("texture_prefetch", {Str("forest")}), -1);
    EXPECT_TRUE(Resident(TreePage()));
    // None of these uploads and releases may print at the debug level the test starts with.
    EXPECT_EQ(TakeConsole(), "");
}

TEST_F(TextureRows, UnknownGroupsAndEmptyGroups)
{
    // For prefetch and flush an unknown group gives the same -1 as a known one, so the console
    // line is what tells them apart.
    EXPECT_EQ(Num("texture_is_ready", {Str("desert")}), 0);
    EXPECT_EQ(Num("texture_prefetch", {Str("desert")}), -1);
    EXPECT_EQ(Num("texture_flush", {Str("desert")}), -1);
    EXPECT_EQ(TakeConsole(), "texture_is_ready(): Texture group desert not found\n"
                             "texture_prefetch(): Texture group desert not found\n"
                             "texture_flush(): Texture group desert not found\n");

    // A group without textures is ready.
    TextureGroupInfo empty;
    empty.name = "empty";
    // The list and its count are separate globals and must change together, here and when the
    // group is taken out again.
    g_TextureGroupInfo.push_back(empty);
    ++g_NumTextureGroupInfo;
    // An EXPECT and not an ASSERT: a failure must still reach the lines below that remove the
    // group from the global list.
    EXPECT_EQ(Num("texture_is_ready", {Str("empty")}), 1);
    g_TextureGroupInfo.pop_back();
    --g_NumTextureGroupInfo;
}

TEST_F(TextureRows, SpriteKindsAndMissingSprites)
{
    CSprite* hero = Sprite_Data(kHero);
    // Saves the hero's kind, so the sprite is put back even if the test leaves early.
    ScopedOverride<int32_t> kind{hero->m_kind};
    // Valid indices run from 0 to count - 1, so count is the first one past the end.
    const int32_t count = Sprite_Number();
    for (const char* row : {"sprite_prefetch", "sprite_flush"})
    {
        const std::string name = row;
        for (const int32_t missing : {-1, count, INT_MAX})
        {
            // A missing sprite answers 0, the same as success, and is known by its console line. A
            // refused kind answers -1.
            EXPECT_EQ(Num(row, {Real(missing)}), 0) << row << missing;
            EXPECT_EQ(TakeConsole(), name + ": Sprite id " + std::to_string(missing) + " not found\n");
        }
        hero->m_kind = 1;
        EXPECT_EQ(Num(row, {Real(kHero)}), -1);
        EXPECT_EQ(TakeConsole(), name + ": not supported for vector sprites (sprite id 0)\n");
        // A skeleton sprite without its skeleton (no skeleton runtime makes one).
        hero->m_kind = 2;
        EXPECT_EQ(Num(row, {Real(kHero)}), -1);
        EXPECT_EQ(TakeConsole(), name + ": spine sprite does not have skeleton (sprite id 0)\n");
        // Back to an ordinary sprite before the next row is tried.
        hero->m_kind = 0;
    }
}

TEST_F(TextureRows, ArrayFormsWalkEveryEntry)
{
    FlushAll();
    // The entries are a good sprite, a wrong type, a missing index, another good sprite and a
    // repeat. The tree at index 3 becomes resident only if the walk goes on past the two bad
    // entries, and the repeated hero must do no harm.
    const TestValue five = ArrayOf({Real(kHero), Str("x"), Real(99), Real(kTree), Real(kHero)});
    EXPECT_EQ(Num("sprite_prefetch_multi", {five}), 0);
    EXPECT_TRUE(Resident(HeroPage()));
    EXPECT_TRUE(Resident(TreePage()));
    // Entries are counted from 0, so the string is entry 1.
    EXPECT_EQ(TakeConsole(), "sprite_prefetch_multi: array entry 1 has wrong type\n"
                             "sprite_prefetch_multi: Sprite id 99 not found\n");
    EXPECT_EQ(Num("sprite_flush_multi", {five}), 0);
    EXPECT_FALSE(Resident(HeroPage()));
    EXPECT_FALSE(Resident(TreePage()));
    // The flush complains about the same two entries; its lines are dropped here so that the next
    // comparison starts from an empty console.
    TakeConsole();

    const TestValue backgrounds = ArrayOf({Real(kSky), Str("x"), Real(99), Real(kLeaf), Real(-1)});
    EXPECT_EQ(Num("background_prefetch_multi", {backgrounds}), 0);
    // The sky lies on the hero's page, which the flush above had released.
    EXPECT_TRUE(Resident(HeroPage()));
    EXPECT_TRUE(Resident(LeafPage()));
    EXPECT_EQ(TakeConsole(), "background_prefetch_multi: array entry 1 has wrong type\n"
                             "background_prefetch_multi: Background id 99 not found\n"
                             "background_prefetch_multi: Background id -1 not found\n");
    EXPECT_EQ(Num("background_flush_multi", {backgrounds}), 0);
    EXPECT_FALSE(Resident(LeafPage()));
    TakeConsole();

    // Not an array, an empty array; a vector sprite ends the walk before the next entry.
    for (const char* row : {"sprite_prefetch_multi", "sprite_flush_multi", "background_prefetch_multi",
                            "background_flush_multi"})
    {
        const std::string name = row;
        // A valid sprite index is still refused when it is not inside an array.
        EXPECT_EQ(Num(row, {Real(kHero)}), -1);
        EXPECT_EQ(Num(row, {ArrayOf({})}), -1);
        // The background rows print the same words, sprite indices included.
        EXPECT_EQ(TakeConsole(), name + ": parameter should be array of sprite indices\n" + name +
                                     ": array parameter invalid\n");
    }
    // The second argument sets the hero's kind to 1 at once, and the old kind returns at the end
    // of the test.
    ScopedOverride<int32_t> kind{Sprite_Data(kHero)->m_kind, 1};
    // Unlike a wrong type or a missing index, a vector sprite ends the call with -1. The tree's
    // page was released along with the leaf's, so finding it still off the GPU shows that the
    // second entry was not reached.
    EXPECT_EQ(Num("sprite_prefetch_multi", {ArrayOf({Real(kHero), Real(kTree)})}), -1);
    EXPECT_FALSE(Resident(TreePage()));
    EXPECT_EQ(TakeConsole(), "sprite_prefetch_multi: not supported for vector sprites (sprite id 0)\n");
}

TEST_F(TextureRows, GroupListsAndTheirErrors)
{
    const TextureGroupInfo& forest = Group("forest");
    // With exactly one texture in the group, the list below can be compared with the tree's page
    // alone.
    ASSERT_EQ(forest.textures.size(), 1u);
    EXPECT_EQ(Numbers(CallRow("texturegroup_get_textures", {Str("forest")})),
              std::vector<double>{double(TreePage())});
    EXPECT_EQ(Numbers(CallRow("texturegroup_get_sprites", {Str("forest")})), std::vector<double>{kTree});
    EXPECT_EQ(Numbers(CallRow("texturegroup_get_tilesets", {Str("forest")})), std::vector<double>{kLeaf});
    EXPECT_EQ(Numbers(CallRow("texturegroup_get_fonts", {Str("forest")})), std::vector<double>{kSans});
    EXPECT_EQ(Numbers(CallRow("texturegroup_get_sprites", {Str("Default")})), std::vector<double>{kHero});
    for (const char* list : {"textures", "sprites", "fonts", "tilesets"})
    {
        const std::string row = std::string("texturegroup_get_") + list;
        // An unknown group answers an empty list without an error. A wrong argument count is an
        // error, and one argument too many gives the same text as none.
        EXPECT_EQ(Numbers(CallRow(row.c_str(), {Str("desert")})), std::vector<double>{}) << row;
        const std::string error = row + "() - needs the name of the texture group";
        EXPECT_EQ(ErrorOfRow(row.c_str(), {Str("forest"), Str("forest")}), error);
        EXPECT_EQ(ErrorOfRow(row.c_str(), {}), error);
    }
}

TEST_F(TextureRows, DebugLinesByLevel)
{
    // With the pages released first, the prefetch below has something to upload and so a line to
    // print.
    FlushAll();
    const Texture* tree = GR_Texture_Get_Surface(TreePage());
    // The expected text is built from the loaded texture, so a change in the packer's page size
    // does not break the test.
    const std::string size =
        "Width: " + std::to_string(tree->width) + ", Height " + std::to_string(tree->height);
    const std::string id = ", Texture ID: " + std::to_string(TreePage()) + ", ";

    // The row answers -1 although it stores the level, so the global is checked as well.
    EXPECT_EQ(Num("texture_debug_messages", {Real(1)}), -1);
    EXPECT_EQ(g_TextureDebugMessages, 1);
    Do("sprite_prefetch", {Real(kTree)});
    Do("sprite_flush", {Real(kTree)});
    EXPECT_EQ(TakeConsole(), "Texture unpacked - Group: \"forest\"" + id + size + "\n" +
                                 "Texture flushed - Group: \"forest\"" + id + size + "\n");

    // A texture of no group (a new background's), released and uploaded again at each level.
    const int32_t texture =
        Background_Data(int32_t(Num("background_create_color", Reals({4, 2, 0xFF}))))->m_texture;
    // A negative id would mean the new background has no texture to look up on the next line.
    ASSERT_GE(texture, 0);
    const Texture* made = GR_Texture_Get_Surface(texture);
    const std::string none = "Group: None, Texture ID: " + std::to_string(texture) +
                             ", Width: " + std::to_string(made->width) + ", Height " +
                             std::to_string(made->height) + "\n";
    // Still at level 1, where a texture that belongs to no group is released and uploaded without
    // a line.
    Do("texture_flush", {Real(texture)});
    Do("texture_prefetch", {Real(texture)});
    EXPECT_EQ(TakeConsole(), "");
    Do("texture_debug_messages", {Real(2)});
    Do("texture_flush", {Real(texture)});
    Do("texture_prefetch", {Real(texture)});
    // The tree was flushed at level 1 above, so this is a real upload. It shows that level 2 adds
    // the textures without a group and keeps the lines for those with one.
    Do("sprite_prefetch", {Real(kTree)});
    EXPECT_EQ(TakeConsole(), "Texture flushed - " + none + "Texture unpacked - " + none +
                                 "Texture unpacked - Group: \"forest\"" + id + size + "\n");
    Do("texture_debug_messages", {Real(0)});
    Do("texture_flush", {Real(texture)});
    Do("sprite_flush", {Real(kTree)});
    // Level 0 silences the lines but not the work: the page is still released.
    EXPECT_FALSE(Resident(TreePage()));
    EXPECT_EQ(TakeConsole(), "");
}

TEST_F(TextureRows, MissingIndicesAtTheTablesEdges)
{
    // Just below the table, the first index past its end, and the largest int, which would
    // overflow if a bounds check added to it.
    for (const int32_t missing : {-1, Background_Number(), INT_MAX})
    {
        const std::string text = std::to_string(missing);
        EXPECT_EQ(Num("background_prefetch", {Real(missing)}), 0);
        EXPECT_EQ(Num("background_flush", {Real(missing)}), 0);
        // Both rows run before the console is read, so their lines arrive together in the order of
        // the calls.
        EXPECT_EQ(TakeConsole(), "background_prefetch: Background id " + text + " not found\n" +
                                     "background_flush: Background id " + text + " not found\n");
    }
    for (const int32_t missing : {-1, tex_numb, INT_MAX})
    {
        // Texture ids outside the table are passed over in silence, where a missing background
        // prints a line. The -1 of the two rows below is also their normal answer, so the empty
        // console at the end is part of what is checked.
        EXPECT_EQ(Num("texture_is_ready", {Real(missing)}), 0) << missing;
        EXPECT_EQ(Num("texture_prefetch", {Real(missing)}), -1);
        EXPECT_EQ(Num("texture_flush", {Real(missing)}), -1);
    }
    EXPECT_EQ(TakeConsole(), "");
}
