// The packer's sprites: shelf packing, masks and boxes, and the "sprites" description entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Tools/Packer/Description.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Sprites.h"
#include "Tools/Packer/TextureGroups.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
// A picture from text rows: '#' opaque, 'h' half alpha, anything else transparent.
PackImage Picture(const std::vector<std::string>& rows)
{
    // The width comes from the first row, so rows must not be empty and all rows must be equally
    // long. Otherwise the pixel count would not match width times height.
    PackImage image{static_cast<uint32_t>(rows[0].size()), static_cast<uint32_t>(rows.size()), {}};
    // Pixels are stored row by row from the top. Alpha is the top byte: 0xFF for '#', 0x40 for 'h'
    // and 0 for the rest, so 'h' gives a pixel that is visible but not opaque.
    for (const std::string& row : rows)
        for (char c : row)
            image.pixels.push_back(c == '#' ? 0xFF00FF00u : c == 'h' ? 0x4000FF00u : 0u);
    return image;
}

PackImage Blank(uint32_t width, uint32_t height)
{
    // The cast comes before the multiplication so that the product is formed in size_t and not in
    // 32 bits.
    return PackImage{width, height, std::vector<uint32_t>(size_t(width) * height, 0)};
}

void WritePng(const TempFolder& folder, const std::string& name, const PackImage& image)
{
    const std::vector<uint8_t> png = Pack_EncodePng(image);
    // Building the string from iterators keeps zero bytes, which a PNG contains and which would
    // end a C string early.
    folder.WriteFile(name, std::string(png.begin(), png.end()));
}

// Returns all bytes unchanged, so it serves for the log and for the binary output of the tool. A
// file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

// Rows fill left to right up to 2048 pixels with 2 pixels between images, then continue 2 pixels
// below; a page that is full in height starts the next page. Each page is as large as what it
// holds.
TEST(PackerSprites, ShelfPacking)
{
    // The second wide image starts at 1000 + 2 = 1002 and ends at 2002. A third would end at 3004,
    // past 2048, so it opens a row at y = 10 + 2 = 12. The tall image follows at x = 1002 and the
    // small one at 1002 + 10 + 2 = 1014. The page is therefore 2002 wide and 12 + 2000 = 2012
    // high.
    const PackImage wide = Blank(1000, 10), tall = Blank(10, 2000), small = Blank(5, 5);
    PackFile file;
    const PackPages pages = Pack_TexturePages(file, {&wide, &wide, &wide, &tall, &small});
    EXPECT_EQ(pages.x, (std::vector<uint32_t>{0, 1002, 0, 1002, 1014}));
    EXPECT_EQ(pages.y, (std::vector<uint32_t>{0, 0, 12, 12, 12}));
    EXPECT_EQ(pages.page, (std::vector<uint32_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(pages.pages[0].width, 2002u);
    EXPECT_EQ(pages.pages[0].height, 2012u);

    // A block fills the full width, so the next one would go to y = 1102 and end at 2202, past
    // 2048. It moves to page 1, where the small image still fits below it at y = 1102.
    const PackImage block = Blank(2048, 1100);
    PackFile second;
    const PackPages split = Pack_TexturePages(second, {&block, &block, &small});
    EXPECT_EQ(split.page, (std::vector<uint32_t>{0, 1, 1}));
    EXPECT_EQ(split.y, (std::vector<uint32_t>{0, 0, 1102}));
    for (uint32_t position : split.entryPositions)
        EXPECT_EQ(position % 4, 0u);
}

// Boxes and packed masks come from alpha > 0; a shared mask is the union of the frames; bit 7
// of a row's first byte is column 0, and rows are ceil(width / 8) bytes.
TEST(PackerSprites, BoxesAndMasks)
{
    PackSprite sprite;
    // The frames are 10 wide, so a mask row takes 2 bytes. The first frame has its pixel at column
    // 0 of row 0, the second at column 8 of row 1. Column 8 is bit 7 of the row's second byte,
    // hence the 0x80 at the very end.
    sprite.frames = {Picture({"h.........", ".........."}), Picture({"..........", "........#."})};
    // The box spans both frames, and its right and bottom edges are inclusive: columns 0 to 8,
    // rows 0 to 1.
    EXPECT_EQ(Pack_SpriteBox(sprite), (PackRect{0, 0, 8, 1}));
    int32_t count = 0;
    EXPECT_EQ(Pack_SpriteMasks(sprite, count), (std::vector<uint8_t>{0x80, 0, 0, 0, 0, 0, 0, 0x80}));
    EXPECT_EQ(count, 2);
    sprite.sharedMask = true;
    EXPECT_EQ(Pack_SpriteMasks(sprite, count), (std::vector<uint8_t>{0x80, 0, 0, 0x80}));
    EXPECT_EQ(count, 1);
    // Collision kind 2 stores no masks at all. The count must be written as 0 too, and not keep
    // the 1 from the call before.
    sprite.collisionKind = 2;
    EXPECT_TRUE(Pack_SpriteMasks(sprite, count).empty());
    EXPECT_EQ(count, 0);

    // Mode 1 takes the full frame whatever the pixels are: 10 by 2 gives right 9 and bottom 1.
    sprite.bboxMode = 1;
    EXPECT_EQ(Pack_SpriteBox(sprite), (PackRect{0, 0, 9, 1}));
    sprite.bboxMode = 0;
    // With no visible pixel in automatic mode the box falls back to a default PackRect.
    sprite.frames = {Blank(3, 3)};
    EXPECT_EQ(Pack_SpriteBox(sprite), (PackRect{}));
}

// The "sprites" entries give exactly the builder calls they stand for, through the tool too,
// with frame files named relative to the description.
TEST(PackerSprites, DescriptionMatchesTheBuilderCalls)
{
    TempFolder folder;
    const PackImage a = Picture({"#.", ".#"}), b = Picture({"h#", ".."});
    WritePng(folder, "art/a.png", a);
    WritePng(folder, "art/b.png", b);
    const std::string json = R"({
      "sprites": [
        { "name": "spr_a", "frames": ["art/a.png", "art/b.png"], "origin": [1, 0], "mask": "shared",
          "speed": 8, "speedType": 1 },
        null,
        { "name": "spr_b", "frames": ["art/b.png"], "bbox": "manual", "box": [0, 0, 1, 0],
          "collision": "rotated", "smooth": true }
      ]
    })";
    // The tool reads this copy from disk, while the direct call below gets the same text from
    // memory.
    folder.WriteFile("game.json", json);

    PackFile expected;
    Pack_Header(expected, PackHeader{});
    Pack_NoCode(expected);
    PackSprite first;
    first.name = "spr_a";
    first.frames = {a, b};
    // Only x is set, as the JSON origin is [1, 0] and y stays at its default.
    first.xOrigin = 1;
    first.sharedMask = true;
    first.playbackSpeed = 8.0f;
    first.playbackSpeedType = 1;
    PackSprite second;
    second.name = "spr_b";
    second.frames = {b};
    // "manual" stands for box mode 2, and "rotated" below for collision kind 2.
    second.bboxMode = 2;
    second.manualBox = {0, 0, 1, 0};
    second.collisionKind = 2;
    second.smooth = true;
    PackArt art;
    // The empty middle entry mirrors the null in the JSON, so spr_b stays sprite 2 in both files.
    art.sprites = {first, std::nullopt, second};
    Pack_Art(expected, art);
    const std::vector<uint8_t> bytes = expected.Build();

    PackFile described;
    std::string error;
    ASSERT_TRUE(Pack_ReadDescription(json.data(), json.size(), described, error, folder.Path())) << error;
    EXPECT_EQ(described.Build(), bytes);

    // Finds the tool from the running test's own path: a test in build/tests looks for
    // build/bin/qxpack. This needs the /proc file system of Linux and that folder layout.
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "qxpack";
    const std::string out = folder / "game.ios", log = folder / "log.txt";
    // Changing to / first means that the frame names can only be found relative to game.json, not
    // to the current directory. The quotes allow spaces in the paths but not a single quote.
    const std::string run =
        "cd / && '" + tool.string() + "' '" + (folder / "game.json") + "' -o '" + out + "' 2>'" + log + "'";
    // A status other than 0 ends the test before the output is read, and the tool's error text is
    // shown from the log.
    ASSERT_EQ(std::system(run.c_str()), 0) << ReadText(log);
    const std::string written = ReadText(out);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), bytes);
}

TEST(PackerSprites, DescriptionFaultsNameTheJsonPath)
{
    TempFolder folder;
    WritePng(folder, "a.png", Picture({"#.", ".#"}));
    // This picture is 3 by 1 while a.png is 2 by 2, so using both in one sprite gives the frame
    // size fault.
    WritePng(folder, "wide.png", Picture({"#.#"}));
    // The file exists but does not decode. It is refused with the same message as a file that is
    // absent.
    folder.WriteFile("broken.png", "not a picture");
    const struct
    {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"sprites": [{"frames": ["a.png"]}]})", "$.sprites[0].name: missing"},
        {R"({"sprites": [{"name": "s", "frames": ["a.png", "wide.png"]}]})",
         "$.sprites[0].frames[1]: frame size differs from the first frame"},
        {R"({"sprites": [{"name": "s", "frames": ["nowhere.png"]}]})",
         "$.sprites[0].frames[0]: cannot read PNG \"nowhere.png\""},
        {R"({"sprites": [{"name": "s", "frames": ["broken.png"]}]})",
         "$.sprites[0].frames[0]: cannot read PNG \"broken.png\""},
        {R"({"sprites": [{"name": "s", "bbox": "manual"}]})", "$.sprites[0].box: missing (the manual box)"},
        {R"({"sprites": [{"name": "s", "box": [0, 0, 1, 1]}]})",
         "$.sprites[0].box: only with \"bbox\": \"manual\""},
        {R"({"sprites": [{"name": "s", "bbox": "manual", "box": [0, 0, 1]}]})",
         "$.sprites[0].box: expected 4 integers"},
        {R"({"sprites": [{"name": "s", "collision": "exact"}]})",
         "$.sprites[0].collision: expected one of \"rectangle\", \"precise\", \"rotated\""},
        {R"({"sprites": [{"name": "s", "speedType": 2}]})",
         "$.sprites[0].speedType: expected an integer from 0 to 1"},
        {R"({"sprites": [{"name": "s", "frame": []}]})", "$.sprites[0].frame: unknown key"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        PackFile file;
        std::string error;
        // Each case gets a new PackFile, so nothing a refused description left behind can reach
        // the next one.
        EXPECT_FALSE(Pack_ReadDescription(c.json, std::strlen(c.json), file, error, folder.Path()));
        // Compares only the start of the message, so an expected text may stop short of its end.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}
