#pragma once
// Helpers of the font tests: loading packer-built fonts through the chunk dispatch, TrueType
// faces copied into the test bundle, and the tables emptied afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Tools/Packer/Fonts.h"
#include "Tools/Packer/Packer.h"
#include "support/GameDataWalk.h"

// The DejaVu faces the tests read (fonts-dejavu-core).
inline const char* const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

// A glyph of `width` × `height` at (x, y) advancing by `shift`.
inline PackGlyph Glyph(uint16_t code, int16_t x, int16_t y, int16_t width, int16_t height, int16_t shift,
                       int16_t offset = 0)
{
    PackGlyph glyph;
    glyph.code = code;
    glyph.x = x;
    glyph.y = y;
    glyph.width = width;
    glyph.height = height;
    glyph.shift = shift;
    glyph.offset = offset;
    return glyph;
}

// An image of width × height, clear (white at alpha 0) except for the inked rectangles.
struct InkRect
{
    uint32_t x, y, w, h;
};
inline PackImage InkImage(uint32_t width, uint32_t height, const std::vector<InkRect>& ink = {})
{
    PackImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * height, 0x00FFFFFFu);
    for (const InkRect& r : ink)
        for (uint32_t y = r.y; y < r.y + r.h && y < height; ++y)
            for (uint32_t x = r.x; x < r.x + r.w && x < width; ++x)
                image.pixels[size_t(y) * width + x] = 0xFFFFFFFFu;
    return image;
}

// A font with glyphs for the letters 'A'..'z' only (no space), each 10 pixels wide advancing
// by 10, 12 high; its image is blank.
inline PackFont TenPixelFont(const std::string& name = "fnt_ten")
{
    PackFont font;
    font.name = name;
    font.displayName = "Ten";
    font.first = 'A';
    font.last = 'z';
    for (int code = 'A'; code <= 'z'; ++code)
        font.glyphs.push_back(Glyph(uint16_t(code), 0, 0, 10, 12, 10));
    font.image = InkImage(16, 16);
    return font;
}

class FontFileTest : public GameDataWalk
{
protected:
    void SetUp() override
    {
        GameDataWalk::SetUp();
        g_isTarn = true;
        Font_Init();
    }
    void TearDown() override
    {
        FINALIZE_Graphics_Text();
        Font_Init();
        Sprite_Init();
        Texture_FreePages();
        GR_Texture_Init();
        g_isTarn = false;
        GameDataWalk::TearDown();
    }

    // A file with the general header (`version`) and whatever `add` puts in.
    template <typename Add> std::vector<uint8_t> Build(Add&& add, int version = 17)
    {
        PackFile file;
        PackHeader header;
        header.version = version;
        header.runtimeMajor = g_isTarn ? 2 : 1;
        Pack_Header(file, header);
        add(file);
        return file.Build();
    }

    bool Load(std::vector<uint8_t>& bytes) { return LoadGameData(bytes.data(), bytes.size()); }

    // Loads the fonts (newer layout) into the table; the bytes stay with the test.
    void LoadFonts(const std::vector<std::optional<PackFont>>& fonts)
    {
        m_bytes = Build([&](PackFile& file) { Pack_Fonts(file, fonts); });
        ASSERT_TRUE(Load(m_bytes)) << LoadGameData_Error();
    }

    // Copies a DejaVu face into the bundle under its lower-case name, which it returns.
    std::string BundleFace(const char* face)
    {
        std::string name = face;
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        std::filesystem::copy_file(std::string(kDejaVuFolder) + face, bundle.Path() + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
        return name;
    }

    std::vector<uint8_t> m_bytes;
};

// The code points of an ASCII or UTF-8 text, 0-terminated.
inline std::vector<uint32_t> U32(const std::u32string& text)
{
    std::vector<uint32_t> codes(text.begin(), text.end());
    codes.push_back(0);
    return codes;
}
