// The run-time sprite rows on a packed game: sprites from files in both argument generations,
// replacement, grabs of the screen and of surfaces (each form's settings), appended frames, the
// kind checks of duplicate, assign and merge in their order, deletion, and PNG saving of frames
// and strips, with refused names and a strip past the image limit writing nothing.
#include <filesystem>
#include <utility>

#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Support/Stream.h"
#include "SpriteWorld.h"
#include "support/SpritePictures.h"

namespace
{
// Sprites are made from files, URLs, the screen and surfaces, then changed, combined, deleted and
// saved, with the outcome read back through query rows, drawn pixels or decoded PNG files. The
// fixture puts a four-colour strip in the save area, and most of the file-based tests load it. A
// recurring rule is that merging, appending and saving need CPU-side frames, which run-time
// sprites and duplicates have and data-file sprites lack. Failures are checked for what they leave
// behind as well as for their answer: the sprite count, the frame count, the surface or the save
// folder must be as before. The single-colour patterns here serve as frames that are easy to tell
// apart.
const std::vector<std::string> kSolid(16, std::string(16, '#')), kHalf(16, std::string(16, 'h')),
    kEmpty(16, std::string(16, '.'));

// Gives the pixel words of a pattern, so a saved image can be compared with the rows its frame was
// built from.
std::vector<uint32_t> Words(const std::vector<std::string>& rows)
{
    return ::Picture(rows).pixels;
}

// The image limit set for a scope (an atomic, so not a ScopedOverride).
struct ImageLimit
{
    // exchange stores the new limit and returns the old one in a single step, so the value kept
    // for the destructor is exactly the one that was replaced.
    explicit ImageLimit(int64_t bytes) : saved(g_MaxDecompressedSize.exchange(bytes)) {}
    ~ImageLimit() { g_MaxDecompressedSize = saved; }
    // A copy would restore the limit a second time when it is destroyed, possibly after another
    // scope had set its own, so copying is ruled out.
    ImageLimit(const ImageLimit&) = delete;
    ImageLimit& operator=(const ImageLimit&) = delete;
    int64_t saved;
};
} // namespace

// Adds the strip file to the sprite world; the tests below refer to it by its bare name.
class SpriteRunTime : public SpriteWorld
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the strip is written through m_runner at the
        // end of this method.
        SpriteWorld::SetUp();
        // A 64 × 16 strip: four 16 × 16 blocks red, green, blue, white.
        const uint32_t blocks[4] = {kRed, kGreen, kBlue, kWhite};
        // x / 16 turns the columns 0 to 63 into block numbers 0 to 3, so cutting the strip into
        // four frames gives one colour per frame.
        const std::vector<uint8_t> png =
            Pack_EncodePng(::Picture(64, 16, [&](uint32_t x, uint32_t) { return blocks[x / 16]; }));
        // The string is built from a pair of iterators because PNG data contains zero bytes, at
        // which a string made from a plain char pointer would stop.
        m_runner->save.WriteFile("strip.png", std::string(png.begin(), png.end()));
    }
};

TEST_F(SpriteRunTime, AddsFromFilesInBothGenerations)
{
    const int32_t before = Sprite_Number();
    EXPECT_EQ(Num("sprite_add", {Str("absent.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}), -1);
    EXPECT_EQ(Sprite_Number(), before);

    // Newer: remove background in the transparent place, precise and preload off.
    const int32_t strip =
        int32_t(Num("sprite_add", {Str("strip.png"), Real(4), Real(0), Real(1), Real(5), Real(6)}));
    // A new sprite takes the slot at the end of the table, so its index equals the old count. The
    // failed add above therefore used up no slot.
    EXPECT_EQ(strip, before);
    EXPECT_EQ(RowText("sprite_get_name", {Real(strip)}), "__newsprite" + std::to_string(strip));
    // The 64 pixel strip cut into four gives frames 16 wide. The arguments after the frame count
    // are remove background 0, smooth 1 and origin (5, 6), and each is read back.
    const Query newer[] = {{"sprite_get_number", 4},      {"sprite_get_width", 16},
                           {"sprite_get_height", 16},     {"sprite_get_xoffset", 5},
                           {"sprite_get_yoffset", 6},     {"sprite_get_precise", 0},
                           {"sprite_get_transparent", 0}, {"sprite_get_smooth", 1}};
    for (const Query& q : newer)
        EXPECT_EQ(Num(q.row, {Real(strip)}), q.expected) << q.row;
    // With the origin at (5, 6), drawing at (105, 106) puts the corner at (100, 100). Pixel (108,
    // 108) is then well inside frame 2, the blue block.
    Do("draw_sprite", {Real(strip), Real(2), Real(105), Real(106)});
    EXPECT_EQ(Pixel(108, 108), kBlue);

    // Older: file, frames, precise, transparent, smooth, preload, x, y.
    const RowCalled older = CallCounted(
        "sprite_add", {Str("strip.png"), Real(2), Real(1), Real(1), Real(0), Real(1), Real(1), Real(2)});
    const int32_t two = int32_t(NumberOf(older));
    // The same strip cut in two gives frames 32 wide. Here transparent is a direct setting and
    // precise has its own argument, so both read back as 1, unlike in the newer form above.
    const Query olderQueries[] = {{"sprite_get_number", 2},      {"sprite_get_width", 32},
                                  {"sprite_get_xoffset", 1},     {"sprite_get_precise", 1},
                                  {"sprite_get_transparent", 1}, {"sprite_get_smooth", 0}};
    for (const Query& q : olderQueries)
        EXPECT_EQ(Num(q.row, {Real(two)}), q.expected) << q.row;

    // The older alpha forms: the replacement always answers -1.
    const int32_t alpha = int32_t(NumberOf(
        CallCounted("sprite_add_alpha", {Str("strip.png"), Real(4), Real(1), Bool(true), Real(0), Real(0)})));
    EXPECT_EQ(Num("sprite_get_number", {Real(alpha)}), 4);
    EXPECT_EQ(NumberOf(CallCounted("sprite_replace_alpha", {Real(alpha), Str("strip.png"), Real(2), Real(1),
                                                            Real(1), Real(0), Real(0)})),
              -1);
    // The replacement answers -1 even when it works, so the frame count going from 4 to 2 is the
    // evidence that it took effect.
    EXPECT_EQ(Num("sprite_get_number", {Real(alpha)}), 2);

    m_runner->debug.text.clear();
    // These two rows exist but do nothing beyond printing a line and answering -1; the whole text
    // is compared, so each may print only once.
    EXPECT_EQ(Num("sprite_add_sprite", {Str("x")}), -1);
    EXPECT_EQ(Num("sprite_replace_sprite", {Real(0), Str("x")}), -1);
    EXPECT_EQ(m_runner->debug.text, "unsupported function\nunsupported function\n");
}

TEST_F(SpriteRunTime, ReplacesInBothGenerations)
{
    // Newer: precise and preload on.
    const int32_t sprite = AddRunTimeSprite({kSolid});
    // Set to false first so that the 1 read below can only come from the replacement.
    Sprite_Data(sprite)->m_precise = false;
    EXPECT_EQ(
        Num("sprite_replace", {Real(sprite), Str("strip.png"), Real(4), Real(1), Real(0), Real(3), Real(4)}),
        1);
    EXPECT_EQ(Num("sprite_get_number", {Real(sprite)}), 4);
    EXPECT_EQ(Num("sprite_get_precise", {Real(sprite)}), 1);
    EXPECT_EQ(Num("sprite_get_transparent", {Real(sprite)}), 1);
    EXPECT_EQ(Num("sprite_get_xoffset", {Real(sprite)}), 3);
    EXPECT_EQ(
        Num("sprite_replace", {Real(sprite), Str("absent.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}),
        0);
    // The failed replacement answered 0 and kept the old frames: the file is loaded before the
    // sprite's content is given up.
    EXPECT_EQ(Num("sprite_get_number", {Real(sprite)}), 4);

    // Older: sprite, file, frames, precise, transparent, smooth, preload, x, y.
    EXPECT_EQ(NumberOf(CallCounted("sprite_replace", {Real(sprite), Str("strip.png"), Real(1), Real(0),
                                                      Real(0), Real(1), Real(1), Real(0), Real(0)})),
              1);
    // One frame means the strip is not cut, so the sprite becomes 64 wide.
    EXPECT_EQ(Num("sprite_get_width", {Real(sprite)}), 64);
    EXPECT_EQ(Num("sprite_get_precise", {Real(sprite)}), 0);
    EXPECT_EQ(Num("sprite_get_smooth", {Real(sprite)}), 1);

    // A file replace marks the instances showing the sprite.
    const int32_t shown = sprA;
    // Cleared after the earlier replacements so that the flags below belong to this one. The
    // expected set again includes the deactivated instance.
    ClearMarks();
    Do("sprite_replace", {Real(shown), Str("strip.png"), Real(4), Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(Flagged(), (std::set<int32_t>{kFirstA, kSecondA}));
}

// A URL gives its index (or 0 for a replacement) at once; the replacement's data, when it comes,
// is decoded into the sprite and the instances showing it are marked.
TEST_F(SpriteRunTime, UrlsLoadWhenTheirDataArrives)
{
    // Static, so the hook below can use it without a capture. It also outlives a single run of the
    // test, which is why it is cleared at once.
    static std::vector<int32_t> started;
    started.clear();
    // Stands in for the network client: starting a request only records its id and the second hook
    // does nothing, so no connection is made and the test decides when data arrives.
    ScopedOverride client(g_HttpClientHooks, HttpClientHooks{[](const HttpClientRequest& request)
                                                             { started.push_back(request.id); },
                                                             [](int32_t) {}});
    const int32_t before = Sprite_Number();
    EXPECT_EQ(Num("sprite_add", {Str("http://127.0.0.1/a.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}),
              before);
    // The slot is taken as soon as the request is made, but it holds no frames until the data is
    // decoded.
    EXPECT_EQ(Num("sprite_get_number", {Real(before)}), 0);
    EXPECT_EQ(Num("sprite_replace",
                  {Real(sprA), Str("https://127.0.0.1/b.png"), Real(4), Real(0), Real(0), Real(0), Real(0)}),
              0);
    // started[1], the replacement's request, is used below, so the test has to stop here if it was
    // never started.
    ASSERT_EQ(started.size(), 2u);

    // Cleared after the request was made, so the marks checked later come from the arrival of the
    // data and not from the call.
    ClearMarks();
    const std::vector<uint8_t> png =
        Pack_EncodePng(::Picture(64, 16, [](uint32_t x, uint32_t) { return x < 32 ? kRed : kGreen; }));
    // Delivers the body for the replacement only; the sprite_add request stays unanswered.
    httpResult(png.data(), 200, "", started[1], int32_t(png.size()), nullptr);
    int32_t map = -1, completed = 0;
    // Finds the request by its id and runs its completion by hand, in place of the frame loop. The
    // counter makes the test fail if the request is not on the list, where the loop alone would
    // pass without checking anything.
    for (HTTP_REQ_CONTEXT* request = g_pHttpHead; request; request = request->m_pNext)
        if (request->m_id == started[1])
        {
            EXPECT_EQ(request->m_pCompletion(request, request->m_pUserData, &map), 60);
            ++completed;
        }
    EXPECT_EQ(completed, 1);
    // The sprite had two frames; the arrived 64 pixel strip was cut into the four asked for when
    // the request was made.
    EXPECT_EQ(Num("sprite_get_number", {Real(sprA)}), 4);
    EXPECT_EQ(Flagged(), (std::set<int32_t>{kFirstA, kSecondA}));
    HttpRequests_FreeAll();
}

// A pattern drawn on the screen, grabbed and drawn elsewhere, reads back; a rectangle off the
// screen still gives a new (empty) sprite. The grab reads frame-buffer pixels: the room's 16 × 16
// pattern at (40, 40) is the window's 32 × 32 block at (80, 80).
TEST_F(SpriteRunTime, CreatesFromTheScreen)
{
    // sprA has its origin at (2, 3), so drawing it at (42, 43) puts its corner at (40, 40), the
    // same corner as sprB's 8 × 8 block drawn over it.
    Do("draw_sprite", {Real(sprA), Real(0), Real(42), Real(43)}); // red over 40..55
    Do("draw_sprite", {Real(sprB), Real(0), Real(40), Real(40)}); // white over 40..47
    // Drawing may still be queued at this point, and the grab reads the frame buffer, so the queue
    // has to be flushed first.
    Graphics::Flush();
    const int32_t grabbed = int32_t(Num("sprite_create_from_screen", {Real(80), Real(80), Real(32), Real(32),
                                                                      Real(0), Real(0), Real(0), Real(0)}));
    EXPECT_EQ(Num("sprite_get_width", {Real(grabbed)}), 32);
    EXPECT_EQ(Num("sprite_get_precise", {Real(grabbed)}), 1);
    EXPECT_EQ(Num("sprite_get_preload", {Real(grabbed)}), 1);
    ShowRoom();
    Do("draw_sprite", {Real(grabbed), Real(0), Real(200), Real(100)});
    // The grab holds window pixels, two for each room pixel, and is drawn at one sprite pixel to
    // one room pixel, so the pattern comes out doubled. White covers 200 to 215 where it covered 8
    // pixels before, and red runs on to 231.
    EXPECT_EQ(Pixel(200, 100), kWhite);
    EXPECT_EQ(Pixel(215, 115), kWhite);
    EXPECT_EQ(Pixel(216, 100), kRed);
    EXPECT_EQ(Pixel(231, 131), kRed);
    EXPECT_EQ(Pixel(232, 132), kBlack);

    const int32_t before = Sprite_Number();
    const int32_t offScreen =
        int32_t(Num("sprite_create_from_screen",
                    {Real(5000), Real(5000), Real(8), Real(8), Real(0), Real(0), Real(0), Real(0)}));
    // The answer is the new index and not -1, so a grab that read nothing still uses up a slot and
    // gets the usual name.
    EXPECT_EQ(offScreen, before);
    EXPECT_EQ(Num("sprite_exists", {Real(offScreen)}), 1);
    EXPECT_EQ(Num("sprite_get_number", {Real(offScreen)}), 0);
    EXPECT_EQ(RowText("sprite_get_name", {Real(offScreen)}), "__newsprite" + std::to_string(offScreen));
}

// Each form's settings: precise, transparent, smooth and preload as read back.
TEST_F(SpriteRunTime, CreateFromFormsTakeTheirSettings)
{
    const int32_t surface = GR_Surface_Create(32, 32, -1);
    struct Case
    {
        const char* row;
        Args args;
        std::vector<double> expected; // precise, transparent, smooth, preload, x origin
    };
    // The short forms have no precise or preload argument and fill them in: precise is 1 for both,
    // but preload is 1 for the screen and 0 for a surface. The long forms take all four settings
    // from the caller, and the values differ enough to expose swapped arguments.
    const Case cases[] = {
        {"sprite_create_from_screen",
         {Real(0), Real(0), Real(8), Real(8), Real(1), Real(1), Real(3), Real(4)},
         {1, 1, 1, 1, 3}},
        {"sprite_create_from_screen",
         {Real(0), Real(0), Real(8), Real(8), Real(0), Real(1), Real(0), Real(0), Real(5), Real(4)},
         {0, 1, 0, 0, 5}},
        {"sprite_create_from_surface",
         {Real(surface), Real(0), Real(0), Real(8), Real(8), Real(1), Real(0), Real(2), Real(2)},
         {1, 1, 0, 0, 2}},
        {"sprite_create_from_surface",
         {Real(surface), Real(0), Real(0), Real(8), Real(8), Real(0), Real(0), Real(1), Real(1), Real(6),
          Real(0)},
         {0, 0, 1, 1, 6}},
    };
    for (const Case& c : cases)
    {
        // Both forms of a row share one name and go through this same call, so the number of
        // arguments is what tells them apart.
        const RowCalled called = CallCounted(c.row, c.args);
        const int32_t sprite = int32_t(NumberOf(called));
        std::vector<double> got;
        for (const char* query : {"sprite_get_precise", "sprite_get_transparent", "sprite_get_smooth",
                                  "sprite_get_preload", "sprite_get_xoffset"})
            got.push_back(Num(query, {Real(sprite)}));
        // The message adds the argument count because the row name alone would not say which form
        // failed.
        EXPECT_EQ(got, c.expected) << c.row << " " << c.args.size();
        EXPECT_EQ(Num("sprite_get_width", {Real(sprite)}), 8);
    }
    GR_Surface_Free(surface, true);
}

TEST_F(SpriteRunTime, AppendsGrabbedFrames)
{
    const int32_t surface = GR_Surface_Create(32, 32, -1);
    const int32_t sprite = AddRunTimeSprite({kSolid});
    // The four calls are the long and short forms of each row, and each appends one frame: 1 + 4
    // gives the 5 checked below.
    Do("sprite_add_from_screen", {Real(sprite), Real(0), Real(0), Real(8), Real(8), Real(0), Real(0)});
    CallCounted("sprite_add_from_screen", {Real(sprite), Real(0), Real(0), Real(8), Real(8)});
    Do("sprite_add_from_surface",
       {Real(sprite), Real(surface), Real(0), Real(0), Real(8), Real(8), Real(0), Real(0)});
    CallCounted("sprite_add_from_surface", {Real(sprite), Real(surface), Real(0), Real(0), Real(8), Real(8)});
    EXPECT_EQ(Num("sprite_get_number", {Real(sprite)}), 5);
    EXPECT_EQ(Num("sprite_get_width", {Real(sprite)}), 16); // grabbed frames are stretched to the sprite

    // A data-file destination has no CPU-side frames to append to, so the row raises an error.
    EXPECT_EQ(ErrorOfRow("sprite_add_from_surface",
                         {Real(sprA), Real(surface), Real(0), Real(0), Real(8), Real(8), Real(0), Real(0)}),
              "sprite_add_from_surface() requires the destination sprite to have been duplicated");
    {
        KindOverride vector(sprite, 1);
        EXPECT_EQ(ErrorOfRow("sprite_add_from_screen",
                             {Real(sprite), Real(0), Real(0), Real(8), Real(8), Real(0), Real(0)}),
                  "sprite_add_from_screen: not supported with vector sprites");
        EXPECT_EQ(ErrorOfRow("sprite_add_from_surface", {Real(sprite), Real(surface), Real(0), Real(0),
                                                         Real(8), Real(8), Real(0), Real(0)}),
                  "sprite_add_from_surface: not supported with vector sprites");
    }
    // The two refused calls for the vector kind added no frame.
    EXPECT_EQ(Num("sprite_get_number", {Real(sprite)}), 5);
    GR_Surface_Free(surface, true);
}

TEST_F(SpriteRunTime, AssignAndMergeCheckInOrder)
{
    const int32_t vector = AddRunTimeSprite({kSolid}), skeleton = AddRunTimeSprite({kSolid});
    // Two ordinary sprites take the kinds 1, vector, and 2, skeleton, until the test ends, so
    // neither may be used below as a plain sprite.
    KindOverride vectorKind(vector, 1), skeletonKind(skeleton, 2);
    const int32_t missing = Sprite_Number() + 5;
    struct Case
    {
        int32_t destination, source;
        const char* text; // after "<row>: " unless it names no row
    };
    // The mixed pairs fix the order of the checks. A vector destination with a skeleton source
    // reports the vector, and so does a skeleton destination with a vector source, so both vector
    // checks come before either skeleton check. In each kind the destination is looked at before
    // the source.
    const Case cases[] = {
        {missing, sprA, nullptr},
        {sprA, -1, nullptr},
        {vector, skeleton, "not supported for vector sprites - destination sprite is a vector sprite"},
        {skeleton, vector, "not supported for vector sprites - source sprite is a vector sprite"},
        {skeleton, skeleton,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {sprA, skeleton, "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    // Assign and merge share the same checks and differ only in the names put into the text, so
    // one table serves both.
    for (const auto& [row, verb] : {std::pair{"sprite_assign", "assign"}, std::pair{"sprite_merge", "merge"}})
        for (const Case& c : cases)
        {
            // For sprite_merge this gives "sprite_merge: not supported ..." for a kind error and
            // "Cannot merge to or from non-existing sprite" when the case has no text.
            const std::string expected =
                c.text ? std::string(row) + ": " + c.text
                       : std::string("Cannot ") + verb + " to or from non-existing sprite";
            EXPECT_EQ(ErrorOfRow(row, {Real(c.destination), Real(c.source)}), expected)
                << row << " " << c.destination << " " << c.source;
        }

    EXPECT_EQ(ErrorOfRow("sprite_duplicate", {Real(skeleton)}),
              "sprite_duplicate: not supported for skeleton based sprites");
    EXPECT_EQ(ErrorOfRow("sprite_duplicate", {Real(vector)}),
              "sprite_duplicate: not supported for vector sprites");

    // A data-file sprite has no CPU-side frames to merge into; its duplicate has.
    const int32_t frames = AddRunTimeSprite({kSolid, kHalf});
    EXPECT_EQ(ErrorOfRow("sprite_merge", {Real(sprA), Real(frames)}),
              "sprite_merge() requires the destination sprite to have been duplicated");
    const int32_t copy = int32_t(Num("sprite_duplicate", {Real(sprA)}));
    Do("sprite_merge", {Real(copy), Real(frames)});
    // Merge appends the source's two frames to the copy's two. The original still has two, so the
    // duplicate shares no frame list with it.
    EXPECT_EQ(Num("sprite_get_number", {Real(copy)}), 4);
    EXPECT_EQ(Num("sprite_get_number", {Real(sprA)}), 2);

    // Assign keeps the destination's index and name.
    Do("sprite_assign", {Real(copy), Real(sprB)});
    // The copy was 16 wide and sprB is 8, so the content was replaced, while the name below still
    // follows the copy's own index.
    EXPECT_EQ(Num("sprite_get_width", {Real(copy)}), 8);
    EXPECT_EQ(RowText("sprite_get_name", {Real(copy)}), "__newsprite" + std::to_string(copy));
}

// A game may keep the index of a deleted sprite, so the index has to stay missing and must not
// start to mean another sprite.
TEST_F(SpriteRunTime, DeletedIndicesNeverComeBack)
{
    const int32_t sprite = AddRunTimeSprite({kSolid});
    EXPECT_EQ(Num("sprite_delete", {Real(sprite)}), 1);
    EXPECT_EQ(Num("sprite_delete", {Real(sprite)}), -1);
    EXPECT_EQ(Num("sprite_get_number", {Real(sprite)}), -1);
    EXPECT_EQ(RowText("sprite_get_name", {Real(sprite)}), "<undefined>");
    // The freed slot was the last one in the table and is still skipped: the duplicate takes the
    // index after it.
    EXPECT_EQ(Num("sprite_duplicate", {Real(sprB)}), sprite + 1);
}

TEST_F(SpriteRunTime, SavesFramesAsPng)
{
    // Two frames that differ in alpha, so saving frame 0 by mistake, or losing half alpha on the
    // way to the file, would show in the comparison.
    const int32_t sprite = AddRunTimeSprite({kSolid, kHalf});
    Do("sprite_save", {Real(sprite), Real(1), Str("one.png")});
    const PackImage one = SavedPng("one.png");
    EXPECT_EQ(one.width, 16u);
    EXPECT_EQ(one.height, 16u);
    EXPECT_EQ(one.pixels, Words(kHalf));

    m_runner->debug.text.clear();
    // Frame 0 exists in this sprite, but a data-file sprite has no CPU-side bitmap to write.
    Do("sprite_save", {Real(sprA), Real(0), Str("file.png")});
    EXPECT_EQ(m_runner->debug.text, "sprite_save() failed - no bitmap data available\n");

    // Names outside the save area write nothing and say so.
    TempFolder outside;
    // One name climbs out of the save folder and the other is absolute. The second points into a
    // folder that exists, so only the refusal of the name can keep the file from appearing.
    for (const std::string& name : {std::string("../escaped.png"), outside / "absolute.png"})
    {
        m_runner->debug.text.clear();
        Do("sprite_save", {Real(sprite), Real(0), Str(name.c_str())});
        Do("sprite_save_strip", {Real(sprite), Str(name.c_str())});
        EXPECT_NE(m_runner->debug.text.find(name), std::string::npos) << name;
    }
    // This is where ../escaped.png would land if it were resolved against the save folder.
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(m_runner->save.Path()).parent_path() / "escaped.png"));
    EXPECT_FALSE(std::filesystem::exists(outside / "absolute.png"));

    {
        KindOverride vector(sprite, 1);
        EXPECT_EQ(ErrorOfRow("sprite_save", {Real(sprite), Real(0), Str("v.png")}),
                  "sprite_save: not supported for vector sprites");
        EXPECT_EQ(ErrorOfRow("sprite_save_strip", {Real(sprite), Str("v.png")}),
                  "sprite_save_strip: not supported for vector sprites");
    }
}

TEST_F(SpriteRunTime, SavesStripsOfCpuSideFrames)
{
    // Opaque, half-alpha and fully transparent frames, so a frame in the wrong place or blended
    // with its neighbour differs from what is expected.
    const int32_t sprite = AddRunTimeSprite({kSolid, kHalf, kEmpty});
    Do("sprite_save_strip", {Real(sprite), Str("strip3.png")});
    const PackImage strip = SavedPng("strip3.png");
    // Three frames of 16 side by side. The size is asserted because the loop below indexes the
    // pixels on the assumption of 48 per row.
    ASSERT_EQ(strip.width, 48u);
    ASSERT_EQ(strip.height, 16u);
    const std::vector<std::vector<std::string>> frames = {kSolid, kHalf, kEmpty};
    // Frame f starts f × 16 columns in. For f = 2, x = 3, y = 1 the strip index is 48 + 32 + 3 =
    // 83, compared with index 19 of that frame.
    for (uint32_t f = 0; f < 3; ++f)
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                ASSERT_EQ(strip.pixels[y * 48 + f * 16 + x], Words(frames[f])[y * 16 + x])
                    << f << " " << x << " " << y;

    m_runner->debug.text.clear();
    Do("sprite_save_strip", {Real(sprA), Str("file.png")});
    EXPECT_EQ(m_runner->debug.text, "sprite_save_strip() failed - Missing bitmap data\n");
    // An empty name and a sprite without frames are both accepted without an error, and the checks
    // below show that no file comes of the frameless one.
    Do("sprite_save_strip", {Real(sprite), Str("")});
    const int32_t empty = Sprite_AddEmpty();
    Do("sprite_save_strip", {Real(empty), Str("empty.png")});
    EXPECT_FALSE(std::filesystem::exists(m_runner->save / "file.png"));
    EXPECT_FALSE(std::filesystem::exists(m_runner->save / "empty.png"));

    // Three frames of a sprite 2^30 pixels wide: the strip's size passes 32 bits and the image
    // limit; one line, nothing allocated or written.
    Sprite_Data(sprite)->m_width = 1 << 30;
    // Only the width field was changed and the frames still hold 16 pixels per row, so the row has
    // to refuse from the computed size before it reads any pixels.
    m_runner->debug.text.clear();
    Do("sprite_save_strip", {Real(sprite), Str("huge.png")});
    // 3 × 1073741824 is 3221225472, more than a signed 32-bit width can hold; the printed number
    // shows that the product was taken in a wider type.
    EXPECT_NE(m_runner->debug.text.find("sprite_save_strip: image of 3221225472 x 16 refused"),
              std::string::npos)
        << m_runner->debug.text;
    EXPECT_FALSE(std::filesystem::exists(m_runner->save / "huge.png"));
    // Puts the width back in step with the frames before the fixture takes the sprite down.
    Sprite_Data(sprite)->m_width = 16;
}

// Every built-in that makes a texture answers its failure value when the texture would pass one
// of the device's limits (a side past its largest texture, or width × height × 4 bytes past the
// image limit) and leaves nothing behind: no surface, no sprite slot, a resized surface as it was.
TEST_F(SpriteRunTime, TextureMakersPastTheDevicesLimitsMakeNothing)
{
    const int32_t surface = GR_Surface_Create(64, 16, -1);
    // The cases and the resize checks below need a real surface, so the test stops here if it was
    // not made.
    ASSERT_GE(surface, 0);
    struct Case
    {
        const char* row;
        Args args;
        int32_t largestSide;
        int64_t imageLimit;
    };
    // 256 MiB, far above what these textures need, so in the cases that use it only the side limit
    // can refuse.
    constexpr int64_t kWhole = int64_t(256) << 20;
    // Each case breaks one limit only. In the last two the sides fit easily within 2048, but 64 ×
    // 65 × 4 is 16640 bytes against a limit of 16384, one row or column too many.
    const Case cases[] = {
        // Sides past the largest texture (the strip and the surface are 64 wide, spr_a 16).
        {"surface_create", {Real(64), Real(8)}, 32, kWhole},
        {"surface_create_special", {Real(8), Real(64), Real(0)}, 32, kWhole},
        {"sprite_add", {Str("strip.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}, 32, kWhole},
        {"sprite_duplicate", {Real(sprA)}, 8, kWhole},
        {"sprite_create_from_surface",
         {Real(surface), Real(0), Real(0), Real(64), Real(16), Real(0), Real(0), Real(0), Real(0)},
         32,
         kWhole},
        {"sprite_create_from_screen",
         {Real(0), Real(0), Real(64), Real(8), Real(0), Real(0), Real(0), Real(0)},
         32,
         kWhole},
        // Sides the device takes, bytes past the image limit.
        {"surface_create", {Real(64), Real(65)}, 2048, 64 * 64 * 4},
        {"surface_create_special", {Real(65), Real(64), Real(1)}, 2048, 64 * 64 * 4},
    };
    for (const Case& c : cases)
    {
        // Both limits are set for one pass and restored at its end, so the cases do not affect
        // each other and the surface made above was not subject to them.
        const ScopedOverride<int32_t> side{MAX_TEXTURE_SIZE, c.largestSide};
        const ImageLimit bytes{c.imageLimit};
        // Counted afresh in each pass. An unchanged count shows that a slot taken before the
        // texture failed would be noticed, not just a wrong answer.
        const int32_t sprites = Sprite_Number(), surfaces = GR_Surface_Count();
        EXPECT_EQ(NumberOf(CallRow(c.row, c.args)), -1) << c.row;
        EXPECT_EQ(Sprite_Number(), sprites) << c.row;
        EXPECT_EQ(GR_Surface_Count(), surfaces) << c.row;
    }
    // A resize past either limit leaves the surface, its texture and its size.
    const int32_t texture = GR_Surface_Get_Texture(surface);
    // The target of 64 × 64 fails the first pair because 64 is past 32, and the second because its
    // 16384 bytes are past 4096. The surface's present 64 × 16 takes exactly 4096.
    for (const auto& [side, limit] :
         {std::pair{int32_t(32), kWhole}, std::pair{int32_t(2048), int64_t(4096)}})
    {
        const ScopedOverride<int32_t> largest{MAX_TEXTURE_SIZE, side};
        const ImageLimit bytes{limit};
        Do("surface_resize", {Real(surface), Real(64), Real(64)});
        EXPECT_EQ(GR_Surface_Get_Texture(surface), texture);
        EXPECT_EQ(Num("surface_get_height", {Real(surface)}), 16);
    }
    // Within the limits each is made.
    EXPECT_GE(Num("surface_create", {Real(64), Real(65)}), 0);
    EXPECT_GE(Num("sprite_add", {Str("strip.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}), 0);
    GR_Surface_Free(surface, true);
}
