// The background rows on a packed game: backgrounds made from a colour, a gradient, the screen
// and a surface; the size limit that leaves a huge background empty; add, replace, duplicate,
// assign, delete and save with their errors; missing indices at the table's edges.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/RenderTarget.h"
#include "TextureWorld.h"

namespace
{
// Drives the background rows by name and checks the results through the getter rows, the
// background table, pixels drawn on the screen and PNG files read back from the save area. The
// table is shared by the steps of a test: new backgrounds go at its end, so tests take the count
// first and expect it as the next index. Console text is shared too, and TakeConsole empties it,
// so each check covers only what was printed since the last one. Script colours keep red in the
// low byte and blue in the third.
constexpr double kScriptRed = 0x0000FF, kScriptBlue = 0xFF0000;

class BackgroundRows : public TextureWorld
{
protected:
    static double Query(const char* row, int32_t background) { return Num(row, {Real(background)}); }

    // The save area's file decoded: its size and pixels (rows top first), or empty.
    std::vector<uint32_t> SavedPng(const std::string& name, int32_t* width, int32_t* height)
    {
        std::ifstream file(m_runner->save.Path() + "/" + name, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::vector<uint32_t> pixels;
        // The decoder fills in the size and returns the pixels, or null when it cannot decode, in
        // which case the vector stays empty.
        const uint8_t* decoded = ReadPNGFile(bytes.data(), int32_t(bytes.size()), width, height, false);
        if (decoded)
            pixels.assign(reinterpret_cast<const uint32_t*>(decoded),
                          reinterpret_cast<const uint32_t*>(decoded) + size_t(*width) * size_t(*height));
        // The pixels are copied out above before this call gives up the decoder's buffer; it runs
        // after a failed decode as well.
        FreePNGFile();
        return pixels;
    }
};
} // namespace

TEST_F(BackgroundRows, ColourAndGradientBackgrounds)
{
    const int32_t count = Background_Number();
    const int32_t red = int32_t(Num("background_create_color", Reals({64, 32, kScriptRed})));
    EXPECT_EQ(red, count);
    EXPECT_EQ(Background_Number(), count + 1);
    EXPECT_EQ(Query("background_exists", red), 1);
    EXPECT_EQ(RowText("background_get_name", {Real(red)}), "__newbackground" + std::to_string(red));
    EXPECT_EQ(Query("background_get_width", red), 64);
    EXPECT_EQ(Query("background_get_height", red), 32);
    // Preload defaults to 1 when the argument is left out; the call further down passes 0 to turn
    // it off.
    EXPECT_EQ(Query("background_get_preload", red), 1);
    EXPECT_EQ(Query("background_get_transparent", red), 0);
    EXPECT_EQ(Query("background_get_smooth", red), 0);
    // Drawn at 100,100 with a size of 64 x 32, the background covers the sampled point 110,110.
    Background_Data(red)->DrawSimple(100, 100);
    EXPECT_EQ(Pixel(110, 110), kRed);

    // The older form's preload argument; sides below 1 count as 1.
    const int32_t unloaded = int32_t(Num("background_create_colour", Reals({0, -5, kScriptRed, 0})));
    EXPECT_EQ(Query("background_get_preload", unloaded), 0);
    EXPECT_EQ(Query("background_get_width", unloaded), 1);
    EXPECT_EQ(Query("background_get_height", unloaded), 1);

    const int32_t before = Background_Number();
    const int32_t gradient = int32_t(Num(
        "background_create_gradient", Reals({8, 16, kScriptRed, kScriptBlue, CBitmap32::kGradientVertical})));
    EXPECT_EQ(gradient, before);
    EXPECT_EQ(Background_Number(), before + 1);
    // The 8 x 16 image covers rows 100 to 115, so the two samples are its first and last rows. The
    // first is exactly red; the last only comes close to blue, hence the bounds instead of an
    // exact colour.
    Background_Data(gradient)->DrawSimple(200, 100);
    EXPECT_EQ(Pixel(203, 100), kRed);
    const uint32_t bottom = Pixel(203, 115); // most of the way to blue
    EXPECT_GT(bottom >> 16 & 0xFF, 0xE0u);
    EXPECT_LT(bottom & 0xFF, 0x20u);
    EXPECT_EQ(TakeConsole(), "");
}

TEST_F(BackgroundRows, AHugeBackgroundStaysEmpty)
{
    for (const char* row : {"background_create_color", "background_create_gradient"})
    {
        const int32_t count = Background_Number();
        // One argument list serves both rows. The gradient reads the fourth value as its second
        // colour, where the plain colour row has its preload argument. The size asks for
        // 10,000,000,000 pixels, more than a 32-bit count can hold.
        const int32_t index = int32_t(Num(row, Reals({100000, 100000, kScriptRed, kScriptBlue, 1})));
        EXPECT_EQ(index, count) << row;
        // The refused size still uses up an index: the background exists, but with no bitmap and a
        // size of 0.
        EXPECT_EQ(Query("background_exists", index), 1);
        EXPECT_EQ(Query("background_get_width", index), 0);
        EXPECT_EQ(Query("background_get_height", index), 0);
        EXPECT_EQ(Background_Data(index)->m_bitmap, nullptr);
        const std::string line = TakeConsole();
        EXPECT_NE(line.find("100000 x 100000"), std::string::npos) << line;
        // One newline means one message per attempt, which also relies on TakeConsole having
        // emptied the text of the previous pass.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    }
}

TEST_F(BackgroundRows, FromTheScreenAndFromASurface)
{
    Graphics::Clear(0xFF00FF00u, 1, 0, 3); // green
    const int32_t grabbed =
        int32_t(Num("background_create_from_screen", {Real(0), Real(0), Real(8), Real(4), Bool(0), Bool(0)}));
    ASSERT_TRUE(Background_Exists(grabbed));
    // The background goes on owning the bitmap; this pointer only borrows it for the checks below.
    const CBitmap32* bitmap = Background_Data(grabbed)->m_bitmap.get();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 8);
    EXPECT_EQ(bitmap->GetHeight(), 4);
    // The far corner of the 8 x 4 grab, so the whole rectangle must have been copied.
    EXPECT_EQ(bitmap->Pixel(7, 3), kGreen);
    // With the six arguments given here preload is 0, whereas the surface row below leaves it at
    // 1.
    EXPECT_EQ(Query("background_get_preload", grabbed), 0);

    // A rectangle off the screen still gives a new, empty background.
    const int32_t count = Background_Number();
    const int32_t off = int32_t(Num("background_create_from_screen",
                                    {Real(5000), Real(5000), Real(8), Real(8), Bool(0), Bool(0), Bool(1)}));
    EXPECT_EQ(off, count);
    EXPECT_EQ(Query("background_get_width", off), 0);

    const int32_t surface = GR_Surface_Create(16, 16, -1);
    ASSERT_GE(surface, 0);
    const int32_t fromSurface =
        int32_t(Num("background_create_from_surface",
                    {Real(surface), Real(0), Real(0), Real(16), Real(16), Bool(0), Bool(0)}));
    EXPECT_EQ(Query("background_get_width", fromSurface), 16);
    EXPECT_EQ(Query("background_get_preload", fromSurface), 1);
    // A surface that does not exist is handled like a rectangle off the screen: the next index is
    // used and the background is empty.
    const int32_t missing =
        int32_t(Num("background_create_from_surface",
                    {Real(surface + 1), Real(0), Real(0), Real(16), Real(16), Bool(0), Bool(0)}));
    EXPECT_EQ(missing, fromSurface + 1);
    EXPECT_EQ(Query("background_get_width", missing), 0);
    GR_Surface_Free(surface, true);
}

TEST_F(BackgroundRows, AddReplaceDuplicateAssignDelete)
{
    const int32_t count = Background_Number();
    // A failed load returns -1 and adds nothing, unlike the create rows, which leave an empty
    // background behind.
    EXPECT_EQ(Num("background_add", {Str("nothing.png"), Bool(0), Bool(0)}), -1);
    EXPECT_EQ(Background_Number(), count);
    const std::vector<uint8_t> png = Pack_EncodePng(Picture(6, 3, [](uint32_t, uint32_t) { return kBlue; }));
    // The row looks the file up by name, so it has to be in the bundle before the add below.
    m_runner->bundle.WriteFile("blue.png", std::string(png.begin(), png.end()));
    const int32_t added = int32_t(Num("background_add", {Str("blue.png"), Bool(1), Bool(1)}));
    EXPECT_EQ(added, count);
    EXPECT_EQ(Query("background_get_width", added), 6);
    EXPECT_EQ(Query("background_get_transparent", added), 1);
    EXPECT_EQ(Query("background_get_smooth", added), 1);

    // Replacing keeps the index and changes what is behind it: kLeaf takes the picture's height of
    // 3, and the last argument turns its preload off.
    EXPECT_EQ(Num("background_replace", {Real(kLeaf), Str("blue.png"), Bool(0), Bool(0), Bool(0)}), 1);
    EXPECT_EQ(Query("background_get_height", kLeaf), 3);
    EXPECT_EQ(Query("background_get_preload", kLeaf), 0);
    // An unreadable file gives 0 here without an error; a missing background index is what raises
    // one.
    EXPECT_EQ(Num("background_replace", {Real(kLeaf), Str("nothing.png"), Bool(0), Bool(0)}), 0);

    // The older generation's rows: the image's own alpha.
    const int32_t alpha =
        int32_t(NumberOf(CallFamilyRow("background_add_alpha", {Str("blue.png"), Bool(0)})));
    EXPECT_EQ(Query("background_get_width", alpha), 6);
    EXPECT_EQ(Query("background_get_preload", alpha), 0);
    // The failed replacement comes first, and the later one with a good file still works on the
    // same index.
    EXPECT_EQ(NumberOf(CallFamilyRow("background_replace_alpha", {Real(alpha), Str("nothing.png"), Bool(1)})),
              0);
    EXPECT_EQ(NumberOf(CallFamilyRow("background_replace_alpha", {Real(alpha), Str("blue.png"), Bool(1)})),
              1);
    EXPECT_EQ(Query("background_get_preload", alpha), 1);
    EXPECT_EQ(NumberOf(CallFamilyRow("background_add_alpha", {Str("nothing.png"), Bool(0)})), -1);

    const int32_t copy = int32_t(Query("background_duplicate", kSky));
    EXPECT_EQ(Query("background_get_width", copy), 16);
    // The duplicate has a CPU-side bitmap, although backgrounds from the data file keep none.
    ASSERT_NE(Background_Data(copy)->m_bitmap, nullptr);

    Do("background_assign", {Real(kSky), Real(added)});
    EXPECT_EQ(Query("background_get_width", kSky), 6);
    // Assigning over kSky must not reach the copy made from it earlier: kSky becomes 6 wide while
    // the copy stays 16.
    EXPECT_EQ(Query("background_get_width", copy), 16);

    EXPECT_EQ(Query("background_delete", copy), 1);
    EXPECT_EQ(Query("background_exists", copy), 0);
    // The first delete empties the slot, so a second one on the same index is an error.
    EXPECT_EQ(ErrorOfRow("background_delete", {Real(copy)}), "Trying to delete non-existing background.");
    // The slot stays empty: the next background takes a new index.
    EXPECT_EQ(Num("background_create_color", Reals({2, 2, 0})), copy + 1);
    // An empty slot inside the table may be assigned into, never from.
    Do("background_assign", {Real(copy), Real(added)});
    EXPECT_EQ(Query("background_get_width", copy), 6);
    // Both backgrounds were loaded from blue.png during this test, so both have CPU-side images
    // and nothing is printed.
    Do("background_set_alpha_from_background", {Real(added), Real(kLeaf)});
    EXPECT_EQ(TakeConsole(), "");
}

TEST_F(BackgroundRows, ErrorsAndMissingIndices)
{
    // Covers one below the table, one past its end and the largest index. The size is read once
    // for the list, and the comparison further down relies on the table not growing inside the
    // loop.
    for (const int32_t missing : {-1, Background_Number(), INT_MAX})
    {
        EXPECT_EQ(Query("background_exists", missing), 0);
        EXPECT_EQ(RowText("background_name", {Real(missing)}), "<undefined>");
        EXPECT_EQ(RowText("background_get_name", {Real(missing)}), "<undefined>");
        // The getters answer -1, which cannot be mistaken for a size or for a flag of 0 or 1.
        for (const char* getter :
             {"background_get_width", "background_get_height", "background_get_transparent",
              "background_get_smooth", "background_get_preload"})
            EXPECT_EQ(Query(getter, missing), -1) << getter << missing;
        EXPECT_EQ(ErrorOfRow("background_replace", {Real(missing), Str("x.png"), Bool(0), Bool(0)}),
                  "Trying to replace non-existing background.");
        EXPECT_EQ(CallFamilyRow("background_replace_alpha", {Real(missing), Str("x.png"), Bool(0)}).error,
                  "Trying to replace non-existing background.");
        EXPECT_EQ(ErrorOfRow("background_delete", {Real(missing)}),
                  "Trying to delete non-existing background.");
        EXPECT_EQ(ErrorOfRow("background_duplicate", {Real(missing)}),
                  "Trying to duplicate non-existing background.");
        EXPECT_EQ(ErrorOfRow("background_save", {Real(missing), Str("x.png")}),
                  "Trying to save non-existing background bitmap.");
        EXPECT_EQ(ErrorOfRow("background_assign", Reals({kSky, double(missing)})),
                  "Error assigning a background.");
        // As a destination only -1 and INT_MAX are tried; the index equal to the table's size is
        // left out.
        if (missing != Background_Number())
        {
            EXPECT_EQ(ErrorOfRow("background_assign", Reals({double(missing), kSky})),
                      "Error assigning a background.");
        }
        // No message is expected for a missing destination; the console check after the loop
        // covers all three passes.
        Do("background_set_alpha_from_background", Reals({double(missing), kSky}));
    }
    EXPECT_EQ(ErrorOfRow("background_save", {Real(kSky), Str("")}),
              "Trying to save non-existing background bitmap.");
    EXPECT_EQ(TakeConsole(), "");
    // Data-file backgrounds keep no CPU-side images to take the alpha from.
    Do("background_set_alpha_from_background", Reals({kSky, kLeaf}));
    EXPECT_EQ(TakeConsole(), "Both bitmaps need to be duplicated first\n");
    EXPECT_EQ(Num("background_add_background", {Real(kSky)}), -1);
    EXPECT_EQ(Num("background_replace_background", Reals({kSky, kLeaf})), -1);
    // Each of the two rows prints its own line, so the console is taken once, after both.
    EXPECT_EQ(TakeConsole(), "unsupported function\nunsupported function\n");
}

TEST_F(BackgroundRows, SaveWritesTheBitmapAsPng)
{
    const int32_t red = int32_t(Num("background_create_color", Reals({5, 3, kScriptRed})));
    Do("background_save", {Real(red), Str("red.png")});
    int32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = SavedPng("red.png", &width, &height);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    // All 5 x 3 = 15 pixels must match in full, alpha included.
    EXPECT_EQ(pixels, std::vector<uint32_t>(15, kRed));

    // A data-file background keeps no CPU-side bitmap; names outside the save area are refused.
    Do("background_save", {Real(kSky), Str("sky.png")});
    // A background that exists but has no bitmap gets a console line, while a missing index raises
    // an error.
    EXPECT_EQ(TakeConsole(), "background_save() failed - no bitmap data available\n");
    EXPECT_FALSE(std::filesystem::exists(m_runner->save.Path() + "/sky.png"));
    // One name climbs out of the save area and the other is an absolute path into another folder.
    // The background does have a bitmap, so the name is the only reason to refuse.
    for (const std::string& name : {std::string("../x.png"), m_art.Path() + "/x.png"})
    {
        Do("background_save", {Real(red), Str(name.c_str())});
        const std::string line = TakeConsole();
        EXPECT_NE(line.find(name), std::string::npos) << line;
    }
    // The message alone would not prove that nothing was written, so the disk is checked as well.
    EXPECT_FALSE(std::filesystem::exists(m_runner->save.Path() + "/../x.png"));
    EXPECT_FALSE(std::filesystem::exists(m_art.Path() + "/x.png"));
}
