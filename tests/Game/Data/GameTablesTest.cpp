// The committed tables (Game/Generated) are what the generator makes of the manifest and of the
// source files that exist now; and the layout rules that fix rows, slots and ids.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "GameData.h"
#include "Tools/GameTools/Recipes.h"
#include "Tools/GameTools/Sheet.h"
#include "Tools/GameTools/Tables.h"

// Holds generated output against the files on disk, then drives the layout, recipe and manifest
// code with small inputs. The first two tests remake text and pictures in memory from the shared
// manifest and layout of Game(), and the third reads the recipe sources; nothing is written, so a
// stale file stays stale until the script is run. The later tests build their own values and need
// no earlier test. Whole files are compared inside EXPECT_TRUE, so a failure prints the script to
// run instead of both contents.
TEST(GameTables, AreCurrent)
{
    const GameDescription& game = Game();
    const std::string source = std::string(QX_SOURCE_DIR) + "/Game";
    const GeneratedFiles files =
        Tables_Generate(game.manifest, game.layout, Tables_FindWritten(game.manifest, source));
    for (const auto& [name, text] : files)
    {
        // A file that cannot be opened fails inside ReadBytes and comes back empty, so the
        // comparison below then names it as well.
        const std::vector<uint8_t> committed = ReadBytes(source + "/Generated/" + name);
        EXPECT_TRUE(std::string(committed.begin(), committed.end()) == text)
            << "Game/Generated/" << name << " is not current: run scripts/game-tables.sh";
    }
    // Each directory entry adds one if the generator makes a file of exactly that name, so the sum
    // falls short when a generated name is absent from the folder.
    size_t present = 0;
    for (const auto& entry : std::filesystem::directory_iterator(source + "/Generated"))
        present += files.count(entry.path().filename().string());
    EXPECT_EQ(present, files.size());
}

// docs/game-art.png and docs/game-sprites.md show the pictures and sprites the manifest makes.
TEST(GameTables, DocsAreCurrent)
{
    const GameDescription& game = Game();
    const std::string docs = std::string(QX_SOURCE_DIR) + "/docs/";
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(Sheet_Picture(game.manifest, game.layout, png, error)) << error;
    EXPECT_TRUE(ReadBytes(docs + "game-art.png") == png)
        << "docs/game-art.png is not current: run scripts/game-tables.sh";
    const std::vector<uint8_t> table = ReadBytes(docs + "game-sprites.md");
    EXPECT_TRUE(std::string(table.begin(), table.end()) == Sheet_SpriteTable(game.manifest, game.layout))
        << "docs/game-sprites.md is not current: run scripts/game-tables.sh";
}

// The README's recipe table is what the game's recipe files say (scripts/game-tables.sh writes it).
TEST(GameTables, ReadmeRecipesAreCurrent)
{
    RecipeBook book;
    std::string error;
    ASSERT_TRUE(Recipes_Read(std::string(QX_SOURCE_DIR) + "/Game", book, error)) << error;
    // The count is pinned because the comparison below would still agree if a recipe were absent
    // from both the book and the README. Adding or removing a recipe means changing this number.
    EXPECT_EQ(book.recipes.size(), 23u);
    const std::vector<uint8_t> readme = ReadBytes(std::string(QX_SOURCE_DIR) + "/README.md");
    EXPECT_TRUE(Recipes_Block(std::string(readme.begin(), readme.end())) == Recipes_Table(book))
        << "README.md's recipe table is not current: run scripts/game-tables.sh";
}

// A recipe file is read as the crafting routine reads its table, or refused with a reason: a
// step the reader cannot take apart never leaves a row out of the table.
TEST(GameTables, RecipeFilesReadOrRefused)
{
    // The same recipe line ends every case, so only the steps vary. It must keep the name kXSteps,
    // which the array declared in front of it bears.
    const std::string make =
        "constexpr Recipe kX = MakeRecipe(Item_Twig, Item_Twine, Item_SnareItem, kXSteps);";
    const struct
    {
        // In the first case 8, 12 and 2 are twice 4, 6 and 1, so the steps fold into one row with
        // "up to 2 times". In the second, 12 is three times 4 but 16 is not three times 6, so both
        // steps are listed. In the third, the 0 after the twig's 1 marks it as kept, and it need
        // not double with the rest. In the fourth, kOne is not a written number, so the recipe is
        // refused.
        const char* steps;
        const char* row; // the table's row, or the reader's fault
    } cases[] = {
        {"{{8, 8, 12, 12, 2}, {4, 4, 6, 6, 1}}",
         "| snare | 4 twig + 6 twine | 1, up to 2 times that at once |"},
        {"{{12, 12, 16, 16, 3}, {4, 4, 6, 6, 1}}", "| snare | 4 twig + 6 twine; 12 twig + 16 twine | 1; 3 |"},
        {"{{1, 0, 2, 2, 2}, {1, 0, 1, 1, 1}}",
         "| snare | 1 twig (kept) + 1 twine | 1, up to 2 times that at once |"},
        {"{{1, 0, 2, 2, 2}, {kOne, 0, 1, 1, 1}}", "the steps of kXSteps are not five whole numbers each"},
    };
    for (const auto& c : cases)
    {
        RecipeBook book;
        RecipeSource recipe;
        std::string error;
        if (Recipes_Parse("constexpr RecipeStep kXSteps[] = " + std::string(c.steps) + ";\n" + make, recipe,
                          error))
            book.recipes.push_back(recipe);
        const std::string table = Recipes_Table(book);
        // An empty book means the parse was refused, so the fault text is compared. Otherwise the
        // table is cut from its snare row to the expected length, which leaves the heading out.
        EXPECT_EQ(book.recipes.empty() ? error : table.substr(table.find("| snare"), std::strlen(c.row)),
                  c.row)
            << c.steps;
    }
}

namespace
{
// Builds a manifest without reading JSON. Objects are named o0, o1 and so on by position, and
// events carry only their key, with type and subtype left at 0, so tests on it can rely on the key
// alone.
Manifest Small(std::vector<ManifestScript> scripts, std::vector<std::vector<std::string>> events)
{
    Manifest m;
    m.scripts = std::move(scripts);
    for (size_t o = 0; o < events.size(); ++o)
    {
        ManifestObject object;
        object.index = int32_t(o);
        object.name = "o" + std::to_string(o);
        for (const std::string& key : events[o])
            object.events.push_back({key, 0, 0, ""});
        m.objects.push_back(object);
    }
    return m;
}
} // namespace

// Fixed wrapper rows stay; the rest fill the free rows in manifest order, a script's pair kept
// together; a script's id is 100000 + its body's row.
TEST(GameTables, LayoutFillsFreeRowsInManifestOrder)
{
    // Fixed is listed first but holds rows 2 and 3, so Next takes 0 and 1 and Late goes on to 4
    // and 5. Object events follow all scripts, from row 6.
    const Manifest m = Small({{"Fixed", 2}, {"Next", std::nullopt}, {"Late", std::nullopt}},
                             {{"PreCreate_0", "Step_0"}, {"PreCreate_0"}});
    GameLayout layout;
    std::string error;
    ASSERT_TRUE(Layout_Make(m, layout, error)) << error;
    const std::vector<std::string> expected = {
        "ksc_GlobalScript_Next",     "ksc_Script_Next",       "ksc_GlobalScript_Fixed",
        "ksc_Script_Fixed",          "ksc_GlobalScript_Late", "ksc_Script_Late",
        "ksc_Object_o0_PreCreate_0", "ksc_Object_o0_Step_0",  "ksc_Object_o1_PreCreate_0"};
    ASSERT_EQ(layout.rows.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r)
        EXPECT_EQ(layout.rows[r].function, expected[r]) << r;
    // Body rows stand in manifest order (Fixed, Next, Late), while wrapper rows stand in ascending
    // row order.
    EXPECT_EQ(layout.scriptBodyRow, (std::vector<int32_t>{3, 1, 5}));
    EXPECT_EQ(layout.wrapperRows, (std::vector<int32_t>{0, 2, 4}));

    // Variables: every name once, sorted without regard to case, scripts included.
    Manifest v = m;
    v.variables = {"zeta", "Alpha", "beta"};
    ASSERT_TRUE(Layout_Make(v, layout, error));
    EXPECT_EQ(layout.variables, (std::vector<std::string>{"Alpha", "beta", "Fixed", "Late", "Next", "zeta"}));
    // The id is 100000 plus the place in the sorted list: Alpha 0, beta 1, Fixed 2. A new name
    // therefore shifts the id of every name sorting after it.
    EXPECT_EQ(layout.VariableId("Fixed"), 100002);
}

TEST(GameTables, LayoutRefusesCollidingFixedRowsAndSprites)
{
    GameLayout layout;
    std::string error;
    // A holds rows 4 and 5, so B's pair meets it at 5. Rows 0 to 3 are unfilled too, so the
    // expected text also fixes that the collision is reported before the gap.
    EXPECT_FALSE(Layout_Make(Small({{"A", 4}, {"B", 5}}, {}), layout, error));
    EXPECT_EQ(error, "$.scripts[1].row: rows 5 and 6 are not free");
    // A fixed row past a gap that nothing fills.
    EXPECT_FALSE(Layout_Make(Small({{"A", 3}}, {}), layout, error));
    EXPECT_EQ(error, "$.scripts: the fixed rows leave a row that nothing fills");

    // Sprites, unlike rows, may leave gaps. Once c moves to 3, b takes the lowest free index, 0;
    // index 2 stays empty, and the slot count is the highest index plus one.
    Manifest m;
    m.sprites.resize(3);
    m.sprites[0].name = "a", m.sprites[0].index = 1;
    m.sprites[1].name = "b";
    m.sprites[2].name = "c", m.sprites[2].index = 1;
    EXPECT_FALSE(Layout_Make(m, layout, error));
    EXPECT_EQ(error, "$.sprites[2].index: index 1 taken by a");
    m.sprites[2].index = 3;
    ASSERT_TRUE(Layout_Make(m, layout, error)) << error;
    EXPECT_EQ(layout.spriteIndex, (std::vector<int32_t>{1, 0, 3}));
    EXPECT_EQ(layout.spriteSlots, 4);
}

// The manifest reader reports each fault as one line naming its place.
TEST(GameTables, ManifestFaultsNameTheirPlace)
{
    // The text stops after a comma with the outer brace open; each case supplies the objects and
    // the closing brace. Its sprite list is empty, which is what makes "s" unknown below.
    const std::string head =
        R"({"game": {"name": "g", "displayName": "g", "width": 640, "height": 360, "speed": 60},
        "map": {"seed": 1, "cell": 16, "coast": [10, 20], "land": [30, 40], "islands": 0, "border": 2},
        "artFonts": {"regular": "r.ttf", "bold": "b.ttf"},
        "roomOrder": [], "items": [], "scripts": [], "variables": [], "functions": [], "sprites": [], "rooms": [],)";
    const struct
    {
        const char* objects;
        const char* error;
    } cases[] = {
        {R"("objects": [{"index": 1, "name": "a", "events": []}]})",
         "$.objects[0].index: expected 0 (objects stand at their index)"},
        {R"("objects": [{"index": 0, "name": "a", "events": ["Step_x"]}]})",
         "$.objects[0].events[0]: unknown event \"Step_x\""},
        {R"("objects": [{"index": 0, "name": "a", "events": ["Collision_b"]}]})",
         "$.objects[0].events[0]: unknown object \"b\""},
        {R"("objects": [{"index": 0, "name": "a", "sprite": "s", "events": []}]})",
         "$.objects[0].sprite: unknown sprite \"s\""},
        {R"("objects": [{"index": 0, "name": "a", "solid": true, "events": []}]})",
         "$.objects[0].solid: unknown key"},
        {R"("objects": [{"index": 0, "name": "a", "events": []}, {"index": 1, "name": "a", "events": []}]})",
         "$.objects[1]: name \"a\" listed twice"},
    };
    for (const auto& c : cases)
    {
        Manifest m;
        std::string error;
        EXPECT_FALSE(Manifest_Read(head + c.objects, m, error)) << c.objects;
        EXPECT_EQ(error, c.error);
    }
    Manifest m;
    std::string error;
    // A valid ending to the same head must be accepted, which shows that the refusals above came
    // from the objects. An object may name itself in a collision.
    EXPECT_TRUE(Manifest_Read(
        head + R"("objects": [{"index": 0, "name": "a", "events": ["Collision_a", "Draw_64"]}]})", m, error))
        << error;
    ASSERT_EQ(m.objects[0].events.size(), 2u);
    // The word before the underscore gives the type, 4 for Collision and 8 for Draw. What follows
    // is a number kept as the subtype, or for a collision an object's name kept in "with", to be
    // turned into an index later.
    EXPECT_EQ(m.objects[0].events[0].type, 4);
    EXPECT_EQ(m.objects[0].events[0].with, "a");
    EXPECT_EQ(m.objects[0].events[1].type, 8);
    EXPECT_EQ(m.objects[0].events[1].subtype, 64);
}
