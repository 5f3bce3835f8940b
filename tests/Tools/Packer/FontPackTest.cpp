// Fonts in the packer: font images on their texture group's pages after the tileset sheets, the
// FONT records pointing at them, the fonts of each group in "TGIN", the description's "fonts"
// key giving the same bytes as the builder calls, and its faults by path.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Tools/Packer/Description.h"
#include "Tools/Packer/Fonts.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/TextureGroups.h"
#include "support/TempFolder.h"

namespace
{
// The DejaVu faces the tests read (fonts-dejavu-core).
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// The width is widened to size_t before the multiplication, so the pixel count isn't computed in
// 32 bits. The result holds exactly width * height copies of the one colour.
PackImage Solid(uint32_t width, uint32_t height, uint32_t colour)
{
    return PackImage{width, height, std::vector<uint32_t>(size_t(width) * height, colour)};
}

// Reads four bytes at a byte position, in the host's byte order. There is no bounds check, so at +
// 4 must not pass the end of bytes.
uint32_t Word(const std::vector<uint8_t>& bytes, uint64_t at)
{
    uint32_t value = 0;
    // memcpy works at any alignment, which a cast to a uint32_t pointer would not guarantee for a
    // position inside a byte vector.
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Payload position of the page entry of image `index` (the entries are in image order).
uint32_t EntryOf(const std::vector<uint8_t>& bytes, uint32_t index)
{
    // The first word of the payload is skipped, then one word per entry: image 2 is read at
    // payload + 4 + 8 = payload + 12. The index is not checked against the number of entries.
    return Word(bytes, uint64_t(Pack_FindChunk(bytes, "TPAG")) + 4 + 4 * uint64_t(index));
}

// List `which` (0 pages, 1 sprites, 2 skeletons, 3 fonts, 4 tilesets) of TGIN group `group`.
std::vector<uint32_t> GroupList(const std::vector<uint8_t>& bytes, uint32_t group, int which)
{
    // The table of group records starts two words into the payload, so group 1 is read at payload
    // + 12. The value found there is a position in the whole file, not one relative to the chunk.
    const uint32_t record = Word(bytes, uint64_t(Pack_FindChunk(bytes, "TGIN")) + 8 + 4 * uint64_t(group));
    // The record's list positions start at its second word, so the font list, number 3, is read at
    // record + 16. It is again a file position.
    const uint32_t at = Word(bytes, record + 4 + 4 * uint32_t(which));
    std::vector<uint32_t> values;
    // A list is its count followed by that many words, so an empty list gives an empty vector.
    for (uint32_t i = 0; i < Word(bytes, at); ++i)
        values.push_back(Word(bytes, at + 4 + 4 * i));
    return values;
}

// Binary mode keeps the bytes unchanged on platforms that translate line ends. A file that can't
// be opened gives an empty vector rather than an error.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// Images go frames, sheets, fonts, embedded; each FONT record points at its own image's entry,
// an empty slot stays 0, and each group lists its font slots.
TEST(PackerFonts, FontImagesFollowTheSheetsAndEachGroupListsItsFonts)
{
    PackSprite sprite;
    sprite.name = "s";
    sprite.frames = {Solid(4, 4, 0xFF0000FFu)};
    PackBackground tiles{"tiles", false, false, true, PackTileset{}};
    tiles.image = Solid(8, 4, 0xFFFF0000u);
    // The three images differ in size or count from the frame and the sheet, and only the page
    // entry's position tells them apart in the checks below.
    PackFont body, digits;
    body.name = "fnt_body";
    body.image = Solid(6, 5, 0xFFFFFFFFu);
    // One glyph per font is enough to recognise the glyph count word at the end of the test, where
    // it must read as 1.
    body.glyphs = {{65, 0, 0, 6, 5, 7, 0, {}}};
    // The copy comes after body's glyph list is set, so digits has a glyph too. Name, image and
    // group are then replaced.
    digits = body;
    digits.name = "fnt_digits";
    digits.image = Solid(3, 3, 0xFFFFFFFFu);
    // Only this font names a group. The sprite, the tileset and body name none and belong to
    // "Default".
    digits.textureGroup = "ui";
    PackArt art;
    art.groups = {{"ui", false, 0}};
    art.sprites = {sprite};
    art.tilesets = {tiles};
    // The gap in the middle keeps digits at slot 2 although it is only the second font. A writer
    // that numbered fonts without counting the gap would list 1 for it and fail the group check.
    art.fonts = {body, std::nullopt, digits};
    art.embedded = {{"pt_shape_disk", Solid(1, 1, 0xFFFFFFFFu)}};
    std::string unknown;
    // art.groups holds only "ui", yet "Default" comes first in the result. The later checks depend
    // on this order: group 0 is "Default" and group 1 is "ui", hence an assertion that stops the
    // test.
    ASSERT_EQ(Pack_ArtGroups(art, unknown), (std::vector<PackTextureGroup>{{"Default"}, {"ui", false, 0}}));

    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_Art(file, art);
    const std::vector<uint8_t> bytes = file.Build();
    const uint64_t font = uint64_t(Pack_FindChunk(bytes, "FONT"));
    // The payload starts with the slot count, gap included, then one word per slot: slot 0 at + 4,
    // slot 1 at + 8, slot 2 at + 12.
    ASSERT_EQ(Word(bytes, font), 3u);
    EXPECT_EQ(Word(bytes, font + 8), 0u);
    // The page entry is the record's eighth word: images 2 and 3 (after the frame and the sheet).
    EXPECT_EQ(Word(bytes, Word(bytes, font + 4) + 28), EntryOf(bytes, 2));
    // Slot 2's record position is at font + 12, and the eighth word is 7 * 4 = 28 bytes into the
    // record. The gap has no image, so digits has image 3, right after body's image 2.
    EXPECT_EQ(Word(bytes, Word(bytes, font + 12) + 28), EntryOf(bytes, 3));
    const uint64_t embi = uint64_t(Pack_FindChunk(bytes, "EMBI"));
    // The frame is image 0, the sheet 1 and the two fonts 2 and 3, which leaves 4 for the embedded
    // image.
    EXPECT_EQ(Word(bytes, embi + 12), EntryOf(bytes, 4));
    // The lists hold font slots, not image numbers: body is slot 0 here, and digits is slot 2 in
    // the next check. The empty slot 1 belongs to neither group.
    EXPECT_EQ(GroupList(bytes, 0, 3), std::vector<uint32_t>{0});
    EXPECT_EQ(GroupList(bytes, 1, 3), std::vector<uint32_t>{2});
    // The group's images are not mixed with those of "Default": its only page is page 1, after the
    // page 0 that "Default" uses.
    EXPECT_EQ(GroupList(bytes, 1, 0), std::vector<uint32_t>{1});
    EXPECT_TRUE(GroupList(bytes, 1, 1).empty());

    // The older record layout (no vertical offset word) on request.
    art.newerFontLayout = false;
    // A second PackFile takes the same art with only the layout flag changed, so the differing
    // position of the glyph count below comes from that flag.
    PackFile older;
    Pack_Header(older, PackHeader{});
    Pack_Art(older, art);
    const std::vector<uint8_t> olderBytes = older.Build();
    const uint64_t olderFont = uint64_t(Pack_FindChunk(olderBytes, "FONT"));
    // Without the extra word the glyph count sits one word earlier, at byte 40 of the record
    // instead of byte 44 as in the newer layout read on the next line.
    EXPECT_EQ(Word(olderBytes, Word(olderBytes, olderFont + 4) + 40), 1u); // the glyph count
    EXPECT_EQ(Word(bytes, Word(bytes, font + 4) + 44), 1u);
}

// The description's fonts give exactly the builder calls: each face's range rasterised at pack
// time with the described fields, in its texture group.
TEST(PackerFonts, DescriptionMatchesTheBuilderCalls)
{
    TempFolder folder;
    // One face goes in a subfolder and the other in the root, so the description has to resolve
    // both kinds of relative path against the folder passed to it.
    std::filesystem::create_directories(folder.Path() + "/fonts");
    std::filesystem::copy_file(kDejaVu + "DejaVuSans.ttf", folder.Path() + "/fonts/sans.ttf");
    std::filesystem::copy_file(kDejaVu + "DejaVuSansMono.ttf", folder.Path() + "/mono.ttf");
    // The first font gives only name and file, which exercises every default. The last one sets
    // each of the other keys, and the null between them must stay an empty slot.
    const std::string json = R"({
      "textureGroups": [{"name": "ui"}],
      "fonts": [
        {"name": "fnt_body", "file": "fonts/sans.ttf"},
        null,
        {"name": "fnt_digits", "displayName": "Mono Digits", "file": "mono.ttf", "size": 10.5,
         "bold": true, "italic": true, "first": 48, "last": 57, "antialias": 0, "textureGroup": "ui"}
      ]
    })";
    PackFile described;
    std::string error;
    // The last argument is the folder that the "file" values are relative to. The assertion prints
    // the reader's own message, as a byte mismatch further down would not tell the cause.
    ASSERT_TRUE(Pack_ReadDescription(json.data(), json.size(), described, error, folder.Path())) << error;

    PackFont body, digits;
    // A font without "displayName" shows its name instead, so both fields get the same text here.
    body.name = body.displayName = "fnt_body";
    // The numbers are the first character, the last character and the antialias level. The
    // description leaves all three out for this font, so 32, 127 and 3 are the defaults it must
    // apply.
    ASSERT_TRUE(Pack_RasteriseFont(FileBytes(folder.Path() + "/fonts/sans.ttf"), 32, 127, 3, body, error))
        << error;
    digits.name = "fnt_digits";
    digits.displayName = "Mono Digits";
    // Size, bold and italic are set before the rasterising call because the font itself is the
    // only argument that carries them.
    digits.size = 10.5f;
    digits.bold = digits.italic = true;
    digits.textureGroup = "ui";
    ASSERT_TRUE(Pack_RasteriseFont(FileBytes(folder.Path() + "/mono.ttf"), 48, 57, 0, digits, error))
        << error;
    // The range includes both ends, so 48 to 57 gives 10 glyphs, provided the face has all ten
    // characters.
    EXPECT_EQ(digits.glyphs.size(), 10u);
    PackFile expected;
    Pack_Header(expected, PackHeader{});
    // The description lists no code, and the builder side has to make this call explicitly to
    // reach the same bytes.
    Pack_NoCode(expected);
    PackArt art;
    art.groups = {{"ui", false, 0}};
    art.fonts = {body, std::nullopt, digits};
    Pack_Art(expected, art);
    // Comparing whole files also covers chunk order, string order and padding, not just the font
    // records.
    EXPECT_EQ(described.Build(), expected.Build());
}

TEST(PackerFonts, DescriptionFaultsNameTheirPath)
{
    TempFolder folder;
    std::filesystem::copy_file(kDejaVu + "DejaVuSansMono.ttf", folder.Path() + "/mono.ttf");
    // This file exists, so reading it succeeds and the fault arises only in the rasteriser.
    // "none.ttf" in the table is never created and fails one step earlier.
    folder.WriteFile("bad.ttf", "not a font at all");
    // Each row holds the complete message. The second row has an empty name and no file and
    // expects the missing file, so a missing key is reported before an empty name. The size rows
    // use 0 and 1000.5, just outside both ends. In the row that lists "f" twice, "last": 40 is
    // valid because "first" defaults to 32.
    const struct
    {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"fonts": [{"file": "mono.ttf"}]})", "$.fonts[0].name: missing"},
        {R"({"fonts": [{"name": ""}]})", "$.fonts[0].file: missing"},
        {R"({"fonts": [{"name": "", "file": "mono.ttf"}]})", "$.fonts[0].name: empty font name"},
        {R"({"fonts": [{"name": "f", "file": "mono.ttf", "colour": 1}]})", "$.fonts[0].colour: unknown key"},
        {R"({"fonts": [{"name": "f", "file": "none.ttf"}]})", "$.fonts[0].file: cannot read \"none.ttf\""},
        {R"({"fonts": [{"name": "f", "file": "bad.ttf"}]})",
         "$.fonts[0].file: cannot rasterise \"bad.ttf\": not a font FreeType reads"},
        {R"({"fonts": [{"name": "f", "file": "mono.ttf", "first": 1, "last": 8}]})",
         "$.fonts[0].file: cannot rasterise \"mono.ttf\": no character of the range in the face"},
        {R"({"fonts": [{"name": "f", "file": "mono.ttf", "first": 65, "last": 64}]})",
         "$.fonts[0].last: below first"},
        {R"({"fonts": [{"name": "f", "file": "mono.ttf", "first": 65536}]})",
         "$.fonts[0].first: expected an integer from 0 to 65535"},
        {R"({"fonts": [{"name": "f", "file": "mono.ttf", "antialias": 4}]})",
         "$.fonts[0].antialias: expected an integer from 0 to 3"},
        {R"({"fonts": [{"name": "f", "file": "mono.ttf", "size": 0}]})",
         "$.fonts[0].size: expected a size above 0 and at most 1000"},
        {R"({"fonts": [{"name": "f", "file": "mono.ttf", "size": 1000.5}]})",
         "$.fonts[0].size: expected a size above 0 and at most 1000"},
        {R"({"fonts": [{"name": "f", "file": "mono.ttf", "size": "12"}]})",
         "$.fonts[0].size: expected a number"},
        {R"({"fonts": [{"name": "f", "file": "mono.ttf", "bold": 1}]})",
         "$.fonts[0].bold: expected true or false"},
        {R"({"fonts": [null, {"name": "f", "file": "mono.ttf", "textureGroup": "nowhere"}]})",
         "$.fonts[1].textureGroup: unknown texture group \"nowhere\""},
        {R"({"fonts": [{"name": "f", "file": "mono.ttf", "last": 40}, {"name": "f", "file": "mono.ttf"}]})",
         "$.fonts[1].name: font \"f\" listed twice"},
        {R"({"fonts": {"name": "f"}})", "$.fonts: expected an array"},
    };
    for (const auto& c : cases)
    {
        // All rows share the same two checks, so the trace prints the JSON of the row that failed.
        SCOPED_TRACE(c.json);
        // A new PackFile for each row keeps anything a refused description may have written out of
        // the next one.
        PackFile file;
        std::string error;
        EXPECT_FALSE(Pack_ReadDescription(c.json, std::strlen(c.json), file, error, folder.Path()));
        EXPECT_EQ(error, c.error);
    }
}
