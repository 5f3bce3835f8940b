// Sprites made while the game runs: from files (save area before the bundle), encoded bytes,
// pixels, platform bitmaps, other sprites and URLs; the table's add, replace, duplicate rules.
#include <chrono>
#include <memory>
#include <thread>

#include "Files/Code/Error.h"
#include "Files/Graphics/Texture.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Support/Bitmap.h"
#include "Linux_Runner/Host/Host.h"
#include "RuntimeWorld.h"
#include "support/HttpTestServer.h"
#include "support/Raised.h"

namespace
{
// Ignores the position, so tests that use it can check sizes and frame counts only; in 0xAABBGGRR
// order the value is red at full alpha.
uint32_t Opaque(int, int)
{
    return 0xFF0000FFu;
}

// A 32-bit platform bitmap of one colour (0xAABBGGRR).
std::unique_ptr<IBitmap> PlatformBitmap(int width, int height, uint32_t colour)
{
    // Widening both factors first keeps the product out of int. The vector lives until the
    // function returns, so the loader can still read it when the bitmap is made below.
    const std::vector<uint32_t> pixels(size_t(width) * size_t(height), colour);
    std::unique_ptr<IBitmapLoader> loader(IBitmapLoader::Create(pixels.data(), width, height));
    // The loader is destroyed on return; ownership of the bitmap it made passes to the caller.
    return std::unique_ptr<IBitmap>(loader->Create(0));
}

using RuntimeSprite = RuntimeWorld;

TEST_F(RuntimeSprite, StripsAreCutIntoEqualFramesDroppingTheRemainder)
{
    // Column x of the strip has red x, so each frame's first column tells where it was cut.
    WritePng("strip.png", 200, 50, [](int x, int) { return 0xFF000000u | uint32_t(x); });
    struct Case
    {
        // Frames asked for, then the frame count and frame width this must give. 200 / 3 is 66, so
        // columns 198 and 199 fall in no frame; 0 and -2 give one frame of the full width.
        int32_t frames, count, width;
    } cases[] = {{4, 4, 50}, {3, 3, 66}, {1, 1, 200}, {0, 1, 200}, {-2, 1, 200}};
    for (const Case& c : cases)
    {
        const int32_t index = Sprite_Add("strip.png", c.frames, false, false, false, true, 3, 4);
        // Stops the test on a failed add, because the sprite is read through this index right
        // after.
        ASSERT_GE(index, 0) << c.frames;
        const CSprite* sprite = Sprite_Data(index);
        EXPECT_EQ(sprite->m_numFrames, c.count) << c.frames;
        EXPECT_EQ(sprite->m_width, c.width) << c.frames;
        EXPECT_EQ(sprite->m_height, 50);
        EXPECT_EQ(sprite->m_xOrigin, 3);
        // Asserted, not just expected: the loop below indexes m_bitmaps up to c.count.
        ASSERT_EQ(int32_t(sprite->m_bitmaps.size()), c.count);
        ASSERT_EQ(int32_t(sprite->m_pageEntries.size()), c.count);
        // Three frames of 66 must start with red 0, 66 and 132. Red is the low byte and the
        // largest column is 199, so the mask 0xFF cuts nothing off the column number.
        for (int32_t i = 0; i < c.count; ++i)
            EXPECT_EQ(sprite->m_bitmaps[i]->Pixel(0, 0) & 0xFF, uint32_t(i * c.width))
                << c.frames << " " << i;
        // The name made up for the new sprite leads back to the same index, so name and lookup
        // agree.
        EXPECT_EQ(Sprite_Find(Sprite_Name(index)), index);
    }
}

TEST_F(RuntimeSprite, FilesComeFromTheSaveAreaBeforeTheBundleAndAreDecodedByTheirBytes)
{
    // The same name at two sizes: a width of 8 can only come from the save area, a width of 4
    // would mean that the bundle was read.
    WritePng("pic.png", 8, 8, Opaque);
    WritePng("pic.png", 4, 4, Opaque, true);
    WritePng("only.png", 5, 5, Opaque, true);
    EXPECT_EQ(Sprite_Data(Sprite_Add("pic.png", 1, false, false, false, true, 0, 0))->m_width, 8);
    EXPECT_EQ(Sprite_Data(Sprite_Add("only.png", 1, false, false, false, true, 0, 0))->m_width, 5);

    // Each format by its first bytes, whatever the file's extension says.
    const std::vector<uint8_t> grey(6 * 3, 0x80);
    // The contents contradict the names, JPEG under .png and GIF under .jpg, and the two widths
    // differ, so a decoder chosen by extension would show up as a failed add.
    m_save.WriteFile("jpeg.png", Text(fixture::Jpeg(6, 3, 1, grey)));
    m_save.WriteFile("gif.jpg", Text(fixture::Gif(7, 2, std::vector<uint8_t>(14, 1), 2)));
    EXPECT_EQ(Sprite_Data(Sprite_Add("jpeg.png", 1, false, false, false, true, 0, 0))->m_width, 6);
    EXPECT_EQ(Sprite_Data(Sprite_Add("gif.jpg", 1, false, false, false, true, 0, 0))->m_width, 7);

    // A JPEG signature that the JPEG decoder refuses is tried as PNG (and fails as one).
    m_save.WriteFile("bad.jpg", std::string("\xFF\xD8\xFF\x00garbage", 11));
    // Emptied so that the search below sees nothing but the output of this add.
    m_console.text.clear();
    EXPECT_EQ(Sprite_Add("bad.jpg", 1, false, false, false, true, 0, 0), -1);
    EXPECT_NE(m_console.text.find("Not a PNG"), std::string::npos) << m_console.text;
}

TEST_F(RuntimeSprite, JsonNamesInAnyCaseTryTheSkeletonFirst)
{
    WritePng("hero.JSON", 4, 4, Opaque);
    WritePng("hero.png", 4, 4, Opaque);
    // g_pLastSpineError serves as the trace of a skeleton attempt: it is emptied here, must still
    // be empty after the .png name, and must hold text after the .JSON name.
    g_pLastSpineError[0] = '\0';
    const int32_t image = Sprite_Add("hero.png", 1, false, false, false, true, 0, 0);
    EXPECT_EQ(g_pLastSpineError[0], '\0');
    // Without its atlas the skeleton has no data, so the file goes on as an image.
    const int32_t json = Sprite_Add("hero.JSON", 1, false, false, false, true, 0, 0);
    EXPECT_NE(g_pLastSpineError[0], '\0');
    ASSERT_GE(image, 0);
    ASSERT_GE(json, 0);
    // The failed skeleton attempt leaves no mark on the sprite: it is kind 0 with one frame, where
    // a skeleton sprite has kind 2.
    EXPECT_EQ(Sprite_Data(json)->m_kind, 0);
    EXPECT_EQ(Sprite_Data(json)->m_numFrames, 1);
}

TEST_F(RuntimeSprite, FailedAddsTakeTheirIndexBack)
{
    WritePng("ok.png", 4, 4, Opaque);
    m_save.WriteFile("text.png", "not an image");
    // The one good sprite fixes the table length, so an index that a later failure did not give
    // back shows up in Sprite_Number.
    const int32_t first = Sprite_Add("ok.png", 1, false, false, false, true, 0, 0);
    EXPECT_EQ(Sprite_Add("missing.png", 1, false, false, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Add("text.png", 1, false, false, false, true, 0, 0), -1);
    // A null name is refused with -1, like a file that is missing or cannot be decoded.
    EXPECT_EQ(Sprite_Add(nullptr, 1, false, false, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Number(), first + 1);
    // After these failures the lookup has no entry for the next index either; the alpha form below
    // differs in exactly this.
    EXPECT_EQ(Sprite_Find(("__newsprite" + std::to_string(first + 1)).c_str()), -1);

    // A missing file changes nothing for the alpha form; one that does not load leaves its
    // name in the lookup until the next add takes the index.
    EXPECT_EQ(Sprite_Add_Alpha("missing.png", 1, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Add_Alpha("text.png", 1, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Number(), first + 1);
    // Names are \"__newsprite\" plus the index, so this is the name of the slot that the failed
    // add held for a moment.
    const std::string stale = "__newsprite" + std::to_string(first + 1);
    // Lookup and table disagree here: the name is found, yet no sprite exists at that index. Code
    // that uses a found index must therefore check Sprite_Exists too.
    EXPECT_EQ(Sprite_Find(stale.c_str()), first + 1);
    EXPECT_FALSE(Sprite_Exists(first + 1));

    // The next good add gets the index that was given back, which makes the leftover name right
    // again.
    const int32_t next = Sprite_Add("ok.png", 1, false, false, false, true, 0, 0);
    EXPECT_EQ(next, first + 1);
    EXPECT_EQ(Sprite_Find(stale.c_str()), next);
    EXPECT_STREQ(Sprite_Name(next), stale.c_str());
}

TEST_F(RuntimeSprite, AlphaFormsKeepTheImageAlphaAndTransparentFormsRemoveTheBackground)
{
    // Bottom-left pixel blue (the background colour), the rest green at alpha 0x40.
    WritePng("a.png", 2, 2, [](int x, int y) { return x == 0 && y == 1 ? 0xFFFF0000u : 0x4000FF00u; });
    // The alpha form takes the image's own alpha: 0x40 and 0xFF come through as stored, and the
    // background colour is not looked at.
    const CSprite* alpha = Sprite_Data(Sprite_Add_Alpha("a.png", 1, false, true, 0, 0));
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(alpha->m_transparent);
    EXPECT_EQ(alpha->m_bitmaps[0]->Pixel(1, 0) >> 24, 0x40u);
    EXPECT_EQ(alpha->m_bitmaps[0]->Pixel(0, 1) >> 24, 0xFFu);

    // Here the second flag is on, and the background goes by colour: the blue bottom-left pixel
    // gets alpha 0, while the green one becomes fully opaque and loses its stored 0x40.
    const CSprite* removed = Sprite_Data(Sprite_Add("a.png", 1, false, true, false, true, 0, 0));
    EXPECT_EQ(removed->m_bitmaps[0]->Pixel(0, 1) >> 24, 0u);
    EXPECT_EQ(removed->m_bitmaps[0]->Pixel(1, 0) >> 24, 0xFFu);

    // A 2 × 2 strip cut into two frames of 1 × 2: frame 0 gets the left column (0x10203040, 0),
    // frame 1 the right one (0x80FFFFFF, 0xFF000000).
    const std::vector<uint32_t> pixels = {0x10203040u, 0x80FFFFFFu, 0u, 0xFF000000u};
    const CSprite* bin = Sprite_Data(Sprite_Add_BIN(pixels.data(), 2, 2, 2, true, false, 0, 0));
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->m_numFrames, 2);
    // The transparent flag is off, yet the alphas 0x10 and 0x80 arrive unchanged: the flag does
    // not decide whether alpha is kept.
    EXPECT_FALSE(bin->m_transparent);
    EXPECT_EQ(bin->m_bitmaps[0]->Pixel(0, 0), 0x10203040u);
    EXPECT_EQ(bin->m_bitmaps[1]->Pixel(0, 0), 0x80FFFFFFu);
}

TEST_F(RuntimeSprite, ReplaceLoadsIntoTheSlotAndKeepsItsName)
{
    WritePng("b.png", 6, 3, Opaque);
    const int32_t index = Sprite_AddEmpty();
    // An index without a slot is refused before the good file can matter; a replace does not
    // extend the table.
    EXPECT_FALSE(Sprite_Replace(index + 1, "b.png", 1, false, false, false, true, 0, 0));
    // A file that is not found gives false but leaves the slot usable, as the next replace into it
    // shows.
    EXPECT_FALSE(Sprite_Replace(index, "missing.png", 1, false, false, false, true, 0, 0));
    ASSERT_TRUE(Sprite_Replace(index, "b.png", 3, false, false, false, true, 1, 1));
    EXPECT_EQ(Sprite_Data(index)->m_numFrames, 3);
    EXPECT_EQ(Sprite_Data(index)->m_index, index);
    // The slot keeps the name it got from Sprite_AddEmpty; the file name does not take its place.
    EXPECT_STREQ(Sprite_Name(index), ("__newsprite" + std::to_string(index)).c_str());
    EXPECT_TRUE(Sprite_Delete(index));
    // A deleted index can still be replaced, unlike index + 1 above, and the sprite exists again
    // afterwards.
    ASSERT_TRUE(Sprite_Replace_Alpha(index, "b.png", 1, false, true, 0, 0));
    EXPECT_TRUE(Sprite_Exists(index));
}

TEST_F(RuntimeSprite, BitmapsAndMergesStretchToTheSpriteSize)
{
    CSprite sprite;
    std::unique_ptr<IBitmap> small = PlatformBitmap(4, 2, 0xFF0000FFu);
    // The first bitmap sets the sprite's size, 4 × 2, and later frames have to follow it.
    sprite.CreateFromBitmap(small.get(), true, false, false, true, 1, 1, true);
    EXPECT_EQ(sprite.m_numFrames, 1);
    std::unique_ptr<IBitmap> large = PlatformBitmap(8, 8, 0xFF00FF00u);
    // The 8 × 8 bitmap becomes a second frame of 4 × 2. The sprite keeps its size, and the page
    // entries grow together with the bitmaps.
    sprite.AddFromBitmap(large.get(), false, false, true);
    ASSERT_EQ(sprite.m_numFrames, 2);
    EXPECT_EQ(sprite.m_bitmaps[1]->GetWidth(), 4);
    EXPECT_EQ(sprite.m_bitmaps[1]->GetHeight(), 2);
    EXPECT_EQ(sprite.m_pageEntries.size(), 2u);

    CSprite other;
    std::unique_ptr<IBitmap> big = PlatformBitmap(10, 10, 0xFFFF0000u);
    other.CreateFromBitmap(big.get(), true, false, false, true, 0, 0, true);
    sprite.AddFromSprite(&other);
    ASSERT_EQ(sprite.m_numFrames, 3);
    EXPECT_EQ(sprite.m_bitmaps[2]->GetWidth(), 4);
    // The source has a single colour, so the pixel is the same however the 10 × 10 frame is
    // filtered down to 4 × 2.
    EXPECT_EQ(sprite.m_bitmaps[2]->Pixel(0, 0), 0xFFFF0000u);

    // A sprite without frames takes the source's size.
    CSprite empty;
    empty.AddFromSprite(&other);
    EXPECT_EQ(empty.m_width, 10);
    EXPECT_EQ(empty.m_numFrames, 1);
}

TEST_F(RuntimeSprite, MergeAndAlphaRefuseFramesThatAreNotCpuSideBeforeChangingAnything)
{
    CSprite cpu;
    std::unique_ptr<IBitmap> bitmap = PlatformBitmap(2, 2, 0xFFFFFFFFu);
    cpu.CreateFromBitmap(bitmap.get(), true, false, false, true, 0, 0, true);
    // Declared before the sprite that points at it, so it is destroyed after that sprite.
    QXTPageEntry entry{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0};
    CSprite file; // data-file frames: a page entry, no CPU-side bitmap
    file.m_numFrames = 1;
    file.m_pageEntries = {&entry};

    struct Case
    {
        // The flag merge picks AddFromSprite or SetAlphaFromSprite. Both are tried with the
        // data-file sprite on either side, because the message has to name the side at fault.
        CSprite* destination;
        const CSprite* source;
        bool merge;
        const char* message;
    } cases[] = {
        {&file, &cpu, true, "sprite_merge() requires the destination sprite to have been duplicated"},
        {&cpu, &file, true, "sprite_merge() requires the source sprite to have been duplicated"},
        {&file, &cpu, false,
         "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated"},
        {&cpu, &file, false,
         "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated"},
    };
    for (const Case& c : cases)
    {
        // Taken before the call, to show that the refusal came before a frame was added.
        const int32_t frames = c.destination->m_numFrames;
        EXPECT_EQ(Raised(
                      [&] {
                          c.merge ? c.destination->AddFromSprite(c.source)
                                  : c.destination->SetAlphaFromSprite(c.source);
                      }),
                  c.message);
        EXPECT_EQ(c.destination->m_numFrames, frames);
    }
    // cpu was the destination in two of the cases; its pixel still has the first colour and alpha.
    EXPECT_EQ(cpu.m_bitmaps[0]->Pixel(0, 0), 0xFFFFFFFFu);
}

TEST_F(RuntimeSprite, AlphaFromASpriteWrapsTheSourceFrames)
{
    // Five white frames take alpha from a two-frame source of brightness 0x20 and 0x90.
    std::vector<uint32_t> white(5 * 2 * 2, 0xFFFFFFFFu);
    CSprite five;
    // A 10 × 2 strip in five frames of 2 × 2. The source below is 4 × 2 in two frames, so the
    // frame sizes match and just the counts differ.
    five.LoadFromData(white.data(), 10, 2, 5, false, false, false, 0, 0, true);
    const std::vector<uint32_t> source =
        Pixels(4, 2, [](int x, int) { return x < 2 ? 0xFF202020u : 0xFF909090u; });
    CSprite two;
    two.LoadFromData(source.data(), 4, 2, 2, false, false, false, 0, 0, true);
    // Kept for the comparison at the end: new alpha must not move the collision box.
    const tagQXRECT box = five.m_bbox;
    five.SetAlphaFromSprite(&two);
    ASSERT_EQ(five.m_numFrames, 5);
    // Frame i takes source frame i % 2, so frame 4 gets frame 0 again. The source alpha is 0xFF
    // throughout, so these values can only come from brightness.
    const uint32_t expected[] = {0x20, 0x90, 0x20, 0x90, 0x20};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(five.m_bitmaps[i]->Pixel(1, 1) >> 24, expected[i]) << i;
    EXPECT_EQ(five.m_bbox, box);
}

TEST_F(RuntimeSprite, ADuplicatedHalfSizePageDrawsAtTheSourceSize)
{
    // A 4 × 4 image stored on its page at 2 × 2 (drawn twice as large).
    const std::vector<uint32_t> page(4 * 4, 0xFF00FF00u);
    const int32_t texture = GR_Texture_Create_And_Fill(4, 4, page.data(), uint32_t(page.size() * 4));
    // Stored as 2 × 2 texels at (1, 1) of the page, with a target and an untrimmed size of 4 × 4;
    // the last field ties the entry to the texture made above.
    QXTPageEntry entry{1, 1, 2, 2, 0, 0, 4, 4, 4, 4, int16_t(texture)};
    const int32_t source = Sprite_AddEmpty();
    CSprite* sprite = Sprite_Data(source);
    sprite->m_width = sprite->m_height = 4;
    sprite->m_numFrames = 1;
    sprite->m_pageEntries = {&entry};

    const int32_t copy = Sprite_Duplicate(source);
    ASSERT_GE(copy, 0);
    const CSprite* duplicate = Sprite_Data(copy);
    ASSERT_EQ(duplicate->m_bitmaps.size(), 1u);
    // The copied bitmap has the stored size, not the drawn one; the scale to 4 × 4 stays in the
    // page entry.
    EXPECT_EQ(duplicate->m_bitmaps[0]->GetWidth(), 2);
    // The copy has page entries of its own, so it does not depend on the source's entry, which is
    // a local of this test.
    ASSERT_TRUE(duplicate->m_ownsPageEntries);
    const QXTPageEntry* own = duplicate->m_pageEntries[0];
    EXPECT_EQ(own->width, 2);
    EXPECT_EQ(own->targetWidth, 4);
    EXPECT_EQ(own->untrimmedWidth, 4);
    EXPECT_EQ(own->untrimmedHeight, 4);
    EXPECT_STREQ(Sprite_Name(copy), ("__newsprite" + std::to_string(copy)).c_str());
    // Duplicating an index without a sprite gives -1.
    EXPECT_EQ(Sprite_Duplicate(copy + 1), -1);
}

TEST_F(RuntimeSprite, UrlAddsAreEmptyUntilTheImageLoadedEvent)
{
    const std::string png = Text(fixture::PngRGBA(3, 2, Pixels(3, 2, Opaque)));
    struct Case
    {
        // Response status and body, then the frame count, the event's status text and whether a
        // decode message is printed. A 404 gives no frames even with a valid PNG as body, and an
        // empty body reports \"-1\" without a message.
        int32_t status;
        std::string body;
        int32_t frames;
        const char* statusText;
        bool message;
    } cases[] = {
        {200, png, 1, "0", false},
        {404, png, 0, "0", false},
        {200, "plain text", 0, "0", true},
        {200, "", 0, "-1", false},
    };
    for (const Case& c : cases)
    {
        m_console.text.clear();
        // The index is valid at once and the sprite exists with no frames, so a game can hold it
        // while the image loads.
        const int32_t index = Sprite_Add("http://127.0.0.1/pic.png", 1, false, false, false, true, 0, 0);
        ASSERT_TRUE(Sprite_Exists(index));
        EXPECT_EQ(Sprite_Data(index)->m_numFrames, 0);
        // Complete finishes the request started last, which is the add just above; 60 is the event
        // subtype it returns.
        EXPECT_EQ(Complete(c.status, c.body), 60);
        EXPECT_EQ(Sprite_Data(index)->m_numFrames, c.frames) << c.status << c.body;
        EXPECT_EQ(MapValue("id"), std::to_string(index));
        EXPECT_EQ(MapValue("http_status"), std::to_string(c.status));
        EXPECT_EQ(MapValue("status"), c.statusText);
        EXPECT_EQ(MapValue("filename"), "http://127.0.0.1/pic.png");
        // Compares found with expected, so a message printed in a case that should be silent fails
        // as well.
        EXPECT_EQ(m_console.text.find("Failed to decode data in Sprite_Add http://127.0.0.1/pic.png") !=
                      std::string::npos,
                  c.message)
            << m_console.text;
        EXPECT_STREQ(Sprite_Name(index), ("__newsprite" + std::to_string(index)).c_str());
    }
    // A replace from a URL answers false at once.
    const int32_t slot = Sprite_AddEmpty();
    EXPECT_FALSE(Sprite_Replace(slot, "https://127.0.0.1/pic.png", 1, false, false, false, true, 0, 0));
    // The false above does not mean that nothing happens: the request is under way, and its
    // completion puts the frame into the slot.
    EXPECT_EQ(Complete(200, png), 60);
    EXPECT_EQ(Sprite_Data(slot)->m_numFrames, 1);
}

// The same through the HTTP client and the local server, completed by the asynchronous phase.
TEST_F(RuntimeSprite, UrlAddsFromTheLocalServer)
{
    const std::string png = Text(fixture::PngRGBA(3, 2, Pixels(3, 2, Opaque)));
    // The handler refers to png, which is declared first and so outlives the server.
    HttpTestServer server(
        [&](const TestHttpRequest& request)
        {
            TestHttpReply reply;
            if (request.target == "/pic.png")
                reply.body = png;
            else if (request.target == "/text")
                reply.body = "not an image";
            else
                reply.status = 404;
            return reply;
        });
    // Puts the host's HTTP client in place of the fixture's hooks, which merely record ids.
    // Declared after the server, it is undone before the server goes away.
    ScopedOverride client(g_HttpClientHooks, HttpClientHooks{Host_HttpStart, Host_HttpCancel});
    const int32_t image = Sprite_Add(server.Url("/pic.png").c_str(), 1, false, false, false, true, 0, 0);
    const int32_t missing = Sprite_Add(server.Url("/none.png").c_str(), 1, false, false, false, true, 0, 0);
    const int32_t text = Sprite_Add(server.Url("/text").c_str(), 1, false, false, false, true, 0, 0);
    const int32_t background = Background_Add(server.Url("/pic.png").c_str(), false, false, false);
    // Nothing has been polled yet, so the frame cannot be there however fast the server answers.
    EXPECT_EQ(Sprite_Data(image)->m_numFrames, 0);
    // A limit on the steady clock: a request that is lost fails the assertion below and does not
    // hang the run.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_pHttpHead && std::chrono::steady_clock::now() < end)
    {
        // Each turn polls the client and then runs the asynchronous phase, where completions fill
        // the sprites; the short sleep keeps the loop from spinning.
        Host_HttpPoll();
        HandleAsyncEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A request still in the list means that the limit ran out, and the checks below would then be
    // about unfinished sprites.
    ASSERT_EQ(g_pHttpHead, nullptr);
    EXPECT_EQ(Sprite_Data(image)->m_numFrames, 1);
    EXPECT_EQ(Sprite_Data(image)->m_width, 3);
    EXPECT_EQ(Sprite_Data(missing)->m_numFrames, 0);
    EXPECT_EQ(Sprite_Data(text)->m_numFrames, 0);
    EXPECT_NE(m_console.text.find("Failed to decode data in Sprite_Add " + server.Url("/text")),
              std::string::npos)
        << m_console.text;
    // A background added from a URL goes through the same requests and the same loop.
    EXPECT_EQ(Background_Data(background)->GetWidth(), 3);
    EXPECT_EQ(Host_HttpActive(), 0);
}

TEST_F(RuntimeSprite, BitmapsOfFramesAreCopies)
{
    const std::vector<uint32_t> pixels = {0xFF112233u, 0xFF445566u};
    CSprite sprite;
    sprite.LoadFromData(pixels.data(), 2, 1, 2, false, false, false, 0, 0, true);
    // The caller owns the bitmap returned for a frame and has to free it, here through the
    // unique_ptr.
    std::unique_ptr<IBitmap> frame(sprite.GetBitmap32(1));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 1);
    // Indices do not wrap here: with two frames, 2 and -1 both give null.
    EXPECT_EQ(sprite.GetBitmap32(2), nullptr);
    EXPECT_EQ(sprite.GetBitmap32(-1), nullptr);
    CSprite empty;
    EXPECT_EQ(empty.GetBitmap32(0), nullptr);
}
} // namespace
