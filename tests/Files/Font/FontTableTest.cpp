// The font table: FONT records of both layouts loaded through the chunk dispatch, damaged records
// refused, and the run-time operations (add, replace, delete, find).
#include <cmath>

#include "Files/Font/TFont.h"
#include "Files/Function/Function_Resource.h"
#include "FontTestSupport.h"
#include "Tools/Packer/PackerTesting.h"

namespace
{
uint32_t Word(const std::vector<uint8_t>& file, uint64_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, file.data() + offset, 4);
    return value;
}

// Two fonts around an empty slot: every field of the record set to something other than its
// default, kerning pairs on one glyph.
std::vector<std::optional<PackFont>> TwoFonts()
{
    PackFont big;
    big.name = "fnt_big";
    big.displayName = "Big Face";
    big.size = 12.5f; // written as the bits of -12.5
    big.bold = true;
    big.first = 65;
    big.charset = 1;
    big.antialias = 2;
    big.last = 90;
    big.xScale = 1.5f;
    big.yScale = 2.0f;
    big.verticalOffset = 3;
    big.glyphs = {Glyph('B', 8, 0, 7, 9, 8), Glyph('A', 0, 0, 6, 11, 7, 1)};
    big.glyphs[1].kerning = {{'B', -1}, {'V', -2}};
    big.image = InkImage(20, 12);

    PackFont small;
    small.name = "fnt_small";
    small.displayName = "Small";
    small.size = 12.0f;
    small.italic = true;
    small.glyphs = {Glyph('x', 0, 0, 4, 5, 5)};
    small.image = InkImage(4, 5);
    return {big, std::nullopt, small};
}
} // namespace

// Every field of the newer layout, the float size form, the packed first-character word, and
// the table's names against the fonts' display names.
TEST_F(FontFileTest, RecordsOfTheNewerLayoutLoadWithEveryField)
{
    LoadFonts(TwoFonts());
    ASSERT_EQ(Font_Number(), 3);
    EXPECT_EQ(CountFonts(), 2);
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_STREQ(Font_Name(1), "<undefined>");
    EXPECT_STREQ(Font_Name(0), "fnt_big");
    EXPECT_EQ(Font_Find("fnt_small"), 2);
    eAssetType type = eAssetType_Unknown;
    EXPECT_EQ(ResourceGetTypeIndex("fnt_small", &type), 2);
    EXPECT_EQ(type, eAssetType_Font);
    EXPECT_STREQ(ResourceGetName(0, eAssetType_Font), "fnt_big");
    EXPECT_EQ(ResourceGetName(1, eAssetType_Font), nullptr);

    CFontVT* big = Font_Data(0);
    ASSERT_NE(big, nullptr);
    EXPECT_STREQ(big->GetName(), "Big Face");
    EXPECT_FLOAT_EQ(big->GetSize(), 12.5f);
    EXPECT_TRUE(big->GetBold());
    EXPECT_FALSE(big->GetItalic());
    EXPECT_EQ(big->GetFirst(), 65);
    EXPECT_EQ(big->m_charset, 1);
    EXPECT_EQ(big->m_antialias, 2);
    EXPECT_EQ(big->GetLast(), 90);
    EXPECT_FLOAT_EQ(big->m_xScale, 1.5f);
    EXPECT_FLOAT_EQ(big->m_yScale, 2.0f);
    EXPECT_EQ(big->m_yOffset, 3);
    EXPECT_EQ(big->m_lineHeight, 11);
    EXPECT_EQ(big->m_imageWidth, 20);
    EXPECT_EQ(big->m_imageHeight, 12);
    ASSERT_EQ(big->m_glyphs.size(), 2u);
    const QXGlyph2* a = big->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->offset, 1);
    ASSERT_EQ(a->kerningCount, 2);
    EXPECT_EQ(a->Pairs()[1].other, 'V');
    EXPECT_EQ(a->Pairs()[1].amount, -2);
    EXPECT_EQ(big->GetGlyph('Q'), nullptr);
    EXPECT_TRUE(TPageEntry_IsValid(big->m_pTPE));

    CFontVT* small = Font_Data(2);
    ASSERT_NE(small, nullptr);
    EXPECT_FLOAT_EQ(small->GetSize(), 12.0f);
    EXPECT_TRUE(small->GetItalic());
    // Bits 16-31 of the first word are 0: charset and antialias stay 0.
    EXPECT_EQ(small->m_charset, 0);
    EXPECT_EQ(small->m_antialias, 0);
}

// Version 16 and below has no vertical offset: the glyph count and offsets sit one word earlier.
TEST_F(FontFileTest, RecordsOfTheOlderLayoutLoad)
{
    g_isTarn = false;
    m_bytes = Build([&](PackFile& file) { Pack_Fonts(file, TwoFonts(), false); }, 16);
    ASSERT_TRUE(Load(m_bytes)) << LoadGameData_Error();
    CFontVT* big = Font_Data(0);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->m_yOffset, 0);
    EXPECT_EQ(big->m_glyphs.size(), 2u);
    EXPECT_EQ(big->GetShift('B'), 8);
    EXPECT_STREQ(Font_Name(2), "fnt_small");
}

// Damage anywhere in a record fails the load naming FONT and the record; nothing is read past
// the file (asan).
TEST_F(FontFileTest, DamagedRecordsAreRefusedNamingTheChunkAndRecord)
{
    struct Case
    {
        const char* what;
        void (*damage)(std::vector<uint8_t>& file, uint64_t record);
        const char* fault;
    };
    const Case cases[] = {
        {"record past the end",
         [](std::vector<uint8_t>& f, uint64_t)
         { Pack_PokeU32(f, Pack_FindChunk(f, "FONT") + 4, 0x7FFFFFF0); },
         "offset past the end"},
        {"glyph count beyond the bytes",
         [](std::vector<uint8_t>& f, uint64_t r) { Pack_PokeU32(f, r + 44, 0x40000000); },
         "count beyond the bytes"},
        {"glyph record past the end",
         [](std::vector<uint8_t>& f, uint64_t r) { Pack_PokeU32(f, r + 48, 0x7FFFFFF0); },
         "offset past the end"},
        {"odd glyph offset",
         [](std::vector<uint8_t>& f, uint64_t r) { Pack_PokeU32(f, r + 48, Word(f, r + 48) + 1); },
         "2-byte boundary"},
        {"codes out of order",
         [](std::vector<uint8_t>& f, uint64_t r) { Pack_PokeU32(f, r + 52, Word(f, r + 48)); }, "ascending"},
        {"kerning pairs past the end",
         [](std::vector<uint8_t>& f, uint64_t r)
         {
             const uint64_t glyph = Word(f, r + 48);
             const uint32_t word = Word(f, glyph + 12); // offset (low) and pair count (high)
             Pack_PokeU32(f, glyph + 12, (word & 0xFFFF) | 0x7FFF0000u);
         },
         "offset past the end"},
        {"name text outside the file",
         [](std::vector<uint8_t>& f, uint64_t r) { Pack_PokeU32(f, r, 0xFFFFFF00u); }, "record 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = Build([&](PackFile& file) { Pack_Fonts(file, TwoFonts()); });
        const uint64_t record = Word(bytes, Pack_FindChunk(bytes, "FONT") + 4);
        c.damage(bytes, record);
        EXPECT_FALSE(Load(bytes));
        const std::string error = LoadGameData_Error();
        EXPECT_NE(error.find("chunk FONT: record 0"), std::string::npos) << error;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
        EXPECT_EQ(Font_Number(), 0);
        GameData_FreeLoad();
    }
}

// Capacity grows to number + 5, deleted entries stay empty and indices are never given again,
// failed adds and replaces leave the table as it was.
TEST_F(FontFileTest, RunTimeFontsAppendReplaceAndDelete)
{
    LoadFonts({TenPixelFont("a"), TenPixelFont("b"), TenPixelFont("c")});
    const std::string face = BundleFace("DejaVuSansMono.ttf");
    ASSERT_EQ(Font_Capacity(), 3);

    EXPECT_EQ(Font_Add(face.c_str(), 12, false, false, 32, 127), 3);
    EXPECT_EQ(Font_Capacity(), 8);
    EXPECT_STREQ(Font_Name(3), "__newfont3");
    EXPECT_TRUE(Font_Data(3)->IsTrueType());

    EXPECT_TRUE(Font_Delete(1));
    EXPECT_FALSE(Font_Delete(1));
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_STREQ(Font_Name(1), "<undefined>");
    EXPECT_EQ(Font_Find("b"), -1);
    EXPECT_EQ(Font_Add(face.c_str(), 10, true, false, 32, 127), 4);

    // A missing file: -1, its line, the count unchanged.
    debug.text.clear();
    EXPECT_EQ(Font_Add("missing.ttf", 12, false, false, 32, 127), -1);
    EXPECT_EQ(debug.text, "FreeType :: unable to find font file missing.ttf\n");
    EXPECT_EQ(Font_Number(), 5);

    // Replacing: past the table false; a failed build keeps the old font; a deleted entry fills.
    EXPECT_FALSE(Font_Replace(Font_Number(), face.c_str(), 12, false, false, 32, 127));
    CFontVT* kept = Font_Data(0);
    EXPECT_FALSE(Font_Replace(0, "missing.ttf", 12, false, false, 32, 127));
    EXPECT_EQ(Font_Data(0), kept);
    EXPECT_TRUE(Font_Replace(1, face.c_str(), 14, false, false, 32, 127));
    EXPECT_TRUE(Font_Exists(1));
    EXPECT_STREQ(Font_Name(1), "<undefined>"); // the name is the entry's, left as it was
    EXPECT_FLOAT_EQ(Font_Data(1)->GetSize(), 14.0f);

    // Find is exact and case-sensitive.
    EXPECT_EQ(Font_Find("A"), -1);
    EXPECT_EQ(Font_Find("c"), 2);
    EXPECT_EQ(Font_Find("__newfont4"), 4);
}

TEST(TFontTest, StyleReadsBackAsSet)
{
    TFont font;
    EXPECT_EQ(font.GetName(), nullptr);
    font.SetStyle(3);
    font.SetName("Face");
    font.SetSize(11.5f);
    EXPECT_EQ(font.GetStyle(), 3u);
    TFont copy;
    copy.Assign(&font);
    EXPECT_STREQ(copy.GetName(), "Face");
    EXPECT_FLOAT_EQ(copy.GetSize(), 11.5f);
    EXPECT_EQ(copy.GetStyle(), 3u);
}

TEST(GlyphCacheTest, SlotCountsFollowTheTextureAndSlotSizes)
{
    EXPECT_EQ(QXFTGlyphCache::SlotCountFor(1024, 1024, 12, 18, 100000), 72 * 51);
    EXPECT_EQ(QXFTGlyphCache::SlotCountFor(1024, 1024, 12, 18, 300), 300);
    EXPECT_EQ(QXFTGlyphCache::SlotCountFor(16, 16, 12, 18, 300), 1);
    EXPECT_EQ(QXFTGlyphCache::SlotCountFor(0, 0, 1, 1, 300), 1);
    EXPECT_EQ(QXFTGlyphCache::SlotCountFor(-8, -8, 0, 0, 300), 1);
}
