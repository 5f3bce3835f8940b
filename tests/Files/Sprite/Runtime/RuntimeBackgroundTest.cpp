// Backgrounds made while the game runs: files, URLs, colours and gradients, copies, the maximum
// texture size, and the table's add, find, delete and assign rules.
#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "RuntimeWorld.h"
#include "support/GLTest.h"

namespace
{
using RuntimeBackground = RuntimeWorld;

// Opaque red for every pixel: alpha is the top byte and red the lowest.
uint32_t Red(int, int)
{
    return 0xFF0000FFu;
}

TEST_F(RuntimeBackground, FilesGiveAnIndexEvenWhenTheyDoNotDecode)
{
    WritePng("bg.png", 6, 4, Red);
    m_save.WriteFile("text.png", "no image here");
    const int32_t good = Background_Add("bg.png", false, false, true);
    // Fatal on failure, since the next lines dereference the slot.
    ASSERT_GE(good, 0);
    EXPECT_EQ(Background_Data(good)->GetWidth(), 6);
    EXPECT_TRUE(Background_Data(good)->m_ownsPageEntry);
    EXPECT_GE(Background_Data(good)->m_texture, 0);

    // A file that is there but holds no image still takes the next slot, with width 0 and a
    // console line. A missing file or a null name gives -1 and takes none, which the count below
    // confirms.
    const int32_t bad = Background_Add("text.png", false, false, true);
    EXPECT_EQ(bad, good + 1);
    EXPECT_EQ(Background_Data(bad)->GetWidth(), 0);
    EXPECT_NE(m_console.text.find("Failed to decode background data in text.png\n"), std::string::npos);

    EXPECT_EQ(Background_Add("missing.png", false, false, true), -1);
    EXPECT_EQ(Background_Add(nullptr, false, false, true), -1);
    EXPECT_EQ(Background_Number(), bad + 1);
    // A new background is named after its index.
    EXPECT_STREQ(Background_Name(bad), ("__newbackground" + std::to_string(bad)).c_str());

    // Alpha forms keep the image's alpha; a missing file changes nothing.
    WritePng("half.png", 2, 2, [](int x, int y) { return x == 0 && y == 1 ? 0xFF000000u : 0x80FFFFFFu; });
    const int32_t alpha = Background_Add_Alpha("half.png", false);
    // (0, 0) is one of the three half-transparent pixels; its alpha of 0x80 has to survive
    // loading.
    EXPECT_EQ(Background_Data(alpha)->m_bitmap->Pixel(0, 0) >> 24, 0x80u);
    EXPECT_EQ(Background_Add_Alpha("missing.png", false), -1);
    EXPECT_FALSE(Background_Replace_Alpha(alpha, "missing.png", false));
    // The index after the last one has no background, so there is nothing to replace, though the
    // file exists.
    EXPECT_FALSE(Background_Replace(alpha + 1, "bg.png", false, false, false));
    EXPECT_TRUE(Background_Replace(alpha, "bg.png", false, false, false));
    EXPECT_EQ(Background_Data(alpha)->GetWidth(), 6);
}

TEST_F(RuntimeBackground, ImagesPastTheMaximumTextureSizeAreReplacedByAClampedColour)
{
    // Lowers the global limit for this test only; the override ends with the scope.
    ScopedOverride<int32_t> largest(MAX_TEXTURE_SIZE, 2048);
    WritePng("wide.png", 4096, 100, [](int, int) { return 0xFF00FF00u; });
    const int32_t index = Background_Add("wide.png", false, false, false);
    const CBackground* background = Background_Data(index);
    ASSERT_NE(background, nullptr);
    // Only the side that is too long is cut: 4096 becomes 2048, while the height of 100 stays.
    EXPECT_EQ(background->GetWidth(), 2048);
    EXPECT_EQ(background->GetHeight(), 100);
    ASSERT_NE(background->m_bitmap, nullptr);
    EXPECT_EQ(background->m_bitmap->GetWidth(), 2048);
    // Red instead of the file's green shows that the image was replaced, not cropped.
    EXPECT_EQ(background->m_bitmap->Pixel(5, 5), 0xFF0000FFu); // opaque red, bytes R, G, B, A
    const std::string line =
        "Error creating background: image width or height exceeds maximum texture size of 2048\n";
    // First and last match at the same place means the line was printed no more than once. That
    // also holds when it is absent, as both searches then give npos, so the next check is needed
    // too.
    EXPECT_EQ(m_console.text.find(line), m_console.text.rfind(line));
    EXPECT_NE(m_console.text.find(line), std::string::npos);
}

TEST_F(RuntimeBackground, DuplicatesHoldTheirOwnImageAndNoTilesetFields)
{
    // A data-file tileset background whose 4 × 4 image is stored at 2 × 2 on its page.
    const std::vector<uint32_t> page(4 * 4, 0xFF00FF00u);
    const int32_t texture = GR_Texture_Create_And_Fill(4, 4, page.data(), uint32_t(page.size() * 4));
    // The 2 × 2 area at the page's corner stands for a 4 × 4 image, so source and target sizes
    // differ.
    QXTPageEntry entry{0, 0, 2, 2, 0, 0, 4, 4, 4, 4, int16_t(texture)};
    const int32_t source = Background_AddEmpty();
    CBackground* tileset = Background_Data(source);
    // The background only borrows this local entry, which is why the pointer is taken away again
    // before the slot is assigned to.
    tileset->m_pageEntry = &entry;
    tileset->m_width = tileset->m_height = 4;
    tileset->m_tileWidth = tileset->m_tileHeight = 2;
    tileset->m_tileColumns = 2;
    tileset->m_tileCount = 4;
    tileset->m_tileFrames = 1;

    // The copy gets a bitmap and a page entry of its own at the full 4 × 4 size, and its tile
    // fields stay 0 although the source has them set.
    const int32_t copy = Background_Duplicate(source);
    ASSERT_GE(copy, 0);
    const CBackground* duplicate = Background_Data(copy);
    ASSERT_NE(duplicate->m_bitmap, nullptr);
    EXPECT_TRUE(duplicate->m_ownsPageEntry);
    EXPECT_EQ(duplicate->m_pageEntry->targetWidth, 4);
    EXPECT_EQ(duplicate->m_pageEntry->untrimmedWidth, 4);
    EXPECT_EQ(duplicate->GetWidth(), 4);
    EXPECT_EQ(duplicate->m_tileWidth, 0);
    EXPECT_EQ(duplicate->m_tileCount, 0);
    EXPECT_EQ(duplicate->m_tileColumns, 0);
    tileset->m_pageEntry = nullptr; // the entry is this test's

    // Assign copies the image; an empty source slot changes nothing.
    EXPECT_TRUE(Background_Assign(source, copy));
    EXPECT_NE(Background_Data(source)->m_bitmap, nullptr);
    EXPECT_TRUE(Background_Delete(copy));
    // The same call as above, now refused because the copy's slot is empty; deleting or
    // duplicating that slot fails as well.
    EXPECT_FALSE(Background_Assign(source, copy));
    EXPECT_FALSE(Background_Delete(copy));
    EXPECT_EQ(Background_Duplicate(copy), -1);
}

TEST_F(RuntimeBackground, FindSkipsDeletedSlotsAndComparesCase)
{
    const int32_t a = Background_AddEmpty();
    const int32_t b = Background_AddEmpty();
    // Held as a string of its own, since the name is looked up again after its background is
    // deleted.
    const std::string nameB = Background_Name(b);
    EXPECT_EQ(Background_Find(nameB.c_str()), b);
    EXPECT_TRUE(Background_Delete(b));
    EXPECT_EQ(Background_Find(nameB.c_str()), -1);
    EXPECT_STREQ(Background_Name(b), "<undefined>");
    EXPECT_EQ(Background_Find("__NEWBACKGROUND0"), -1);
    EXPECT_EQ(Background_Find(Background_Name(a)), a);
    // A deleted slot is not filled again: the next background goes behind it.
    EXPECT_EQ(Background_AddEmpty(), b + 1);
}

TEST_F(RuntimeBackground, ColoursGradientsAndAlphaFromAnother)
{
    CBackground colour, gradient;
    colour.CreateColor(3, 2, 0x00FF00, false);
    EXPECT_EQ(colour.GetWidth(), 3);
    // The colour is given without alpha and stored as opaque; (2, 1) is the last pixel of the 3 ×
    // 2 image.
    EXPECT_EQ(colour.m_bitmap->Pixel(2, 1), 0xFF00FF00u);
    EXPECT_GE(colour.m_texture, 0);
    gradient.CreateGradient(4, 1, 0x000000, 0xFFFFFF, CBitmap32::kGradientHorizontal, false);
    EXPECT_EQ(gradient.m_bitmap->Pixel(0, 0), 0xFF000000u);
    // The right end only has to be brighter than half, as the exact steps of the gradient are not
    // fixed here.
    EXPECT_GT(gradient.m_bitmap->Pixel(3, 0) & 0xFF, 0x80u);
    // The other image's brightness becomes the alpha: black in column 0 gives 0, and column 2
    // takes the gradient's grey value there. The colour's own alpha of 0xFF is overwritten.
    colour.SetAlphaFromBackground(&gradient);
    EXPECT_EQ(colour.m_bitmap->Pixel(0, 0) >> 24, 0u);
    EXPECT_EQ(colour.m_bitmap->Pixel(2, 0) >> 24, gradient.m_bitmap->Pixel(2, 0) & 0xFF);

    CBackground empty;
    // Without a bitmap on both sides the call just logs a line, and a background with no image
    // refuses to draw.
    empty.SetAlphaFromBackground(&colour);
    EXPECT_NE(m_console.text.find("Both bitmaps need to be duplicated first\n"), std::string::npos);
    EXPECT_FALSE(empty.DrawStretched(0, 0, 10, 10, 0xFFFFFF, 1));
}

TEST_F(RuntimeBackground, UrlAddsFillTheSlotWhenTheDownloadCompletes)
{
    const std::string png = Text(fixture::PngRGBA(5, 2, Pixels(5, 2, Red)));
    // The index comes back at once with the slot still empty; the image arrives only when Complete
    // delivers the answer.
    const int32_t index = Background_Add("https://127.0.0.1/bg.png", false, false, false);
    ASSERT_TRUE(Background_Exists(index));
    EXPECT_EQ(Background_Data(index)->GetWidth(), 0);
    EXPECT_EQ(Complete(200, png), 60);
    EXPECT_EQ(Background_Data(index)->GetWidth(), 5);
    EXPECT_EQ(MapValue("status"), "0");
    EXPECT_EQ(MapValue("id"), std::to_string(index));

    const int32_t missing = Background_Add("https://127.0.0.1/none.png", false, false, false);
    EXPECT_EQ(Complete(404, "gone"), 60);
    EXPECT_EQ(MapValue("http_status"), "404");
    // A failed download keeps its slot, at width 0, so the index handed out earlier remains valid.
    EXPECT_EQ(Background_Data(missing)->GetWidth(), 0);

    // Returns false, yet the request goes out: the following Complete answers it, and text that is
    // no image leads to the decode message.
    EXPECT_FALSE(Background_Replace(missing, "http://127.0.0.1/x", false, false, false));
    EXPECT_EQ(Complete(200, "text"), 60);
    EXPECT_NE(m_console.text.find("Failed to decode data in Sprite_Add http://127.0.0.1/x\n"),
              std::string::npos);
}

// Colour and gradient backgrounds through their own textures and entries on the EGL context.
class BackgroundDraw : public GLTest
{
protected:
    void TearDown() override { GR_Texture_Init(); }
};

TEST_F(BackgroundDraw, ColourAndGradientBackgroundsDraw)
{
    CBackground colour, gradient;
    colour.CreateColor(10, 10, 0x0000FF, false);
    gradient.CreateGradient(64, 4, 0x000000, 0xFFFFFF, CBitmap32::kGradientHorizontal, false);
    ASSERT_TRUE(colour.DrawSimple(20, 20));
    // 64 × 4 at scale 2 covers x from 100 to 227 and y from 20 to 27.
    ASSERT_TRUE(gradient.Draw(100, 20, 2, 2, 0, 0xFFFFFF, 1));
    // Draws are batched, so they are flushed before any pixel is read back.
    Graphics::Flush();
    EXPECT_EQ(GLContext_Pixel(25, 25), 0xFF0000FFu);
    // The 10 × 10 square drawn at 20 ends at 29, so 31 is still background.
    EXPECT_EQ(GLContext_Pixel(31, 25), 0u);
    EXPECT_LT(GLContext_Pixel(101, 22) & 0xFF, 0x20u);
    // Pixel 226 falls in column (226 - 100) / 2 = 63, the last and brightest; 229 lies past the
    // edge.
    EXPECT_GT(GLContext_Pixel(226, 22) & 0xFF, 0xE0u);
    EXPECT_EQ(GLContext_Pixel(229, 22), 0u);
}
} // namespace
