// Texture pages, texture groups and embedded images loaded from packer-built files: page records
// become table entries, groups are remapped whether "TGIN" comes before or after "TXTR", the look-ups
// answer, refused versions leave nothing, and damage fails the load naming the chunk. Blobs of
// each kind are recognised from their headers, short ones not at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Platform/RomDisk.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/TextureGroups.h"
#include "support/GameDataWalk.h"
#include "support/ScopedOverride.h"

namespace
{
class TexturePagesTest : public GameDataWalk
{
protected:
    // Three images on the pages of two groups ("one": an unscaled page; "two": a scaled page
    // asking for 3 mip levels), the group chunk before or after the pages, two embedded images.
    std::vector<uint8_t> Build(bool groupsFirst, int32_t strayPage = 7)
    {
        PackFile file;
        Pack_Header(file, PackHeader{});
        Pack_NoCode(file);
        const std::vector<PackTextureGroup> groups = {{"one", false, 0}, {"two", true, 3}};
        const std::vector<PackGroupMembers> members = {{{0, strayPage, -1}, {0, 2}, {}, {}, {}},
                                                       {{1}, {1}, {}, {0}, {}}};
        if (groupsFirst) Pack_TextureGroupInfo(file, groups, members);
        const PackPages pages = Pack_GroupedTexturePages(file, {&m_a, &m_b, &m_c}, {0, 1, 1}, groups);
        if (!groupsFirst) Pack_TextureGroupInfo(file, groups, members);
        Pack_EmbeddedImages(file, {"pt_shape_disk", "pt_shape_ring"},
                            {pages.entryPositions[0], pages.entryPositions[2]});
        m_pages = pages;
        return file.Build();
    }

    // The page entry of image k, in the loaded file.
    const QXTPageEntry* EntryOf(const std::vector<uint8_t>& bytes, int k) const
    {
        const int64_t tpag = Pack_FindChunk(bytes, "TPAG");
        return reinterpret_cast<const QXTPageEntry*>(bytes.data() + tpag + m_pages.entryPositions[size_t(k)]);
    }

    PackImage m_a{2, 2, std::vector<uint32_t>(4, 0xFF0000FFu)},
        m_b{3, 1, std::vector<uint32_t>(3, 0xFF00FF00u)}, m_c{1, 1, {0xFFFF0000u}};
    PackPages m_pages;
};
} // namespace

TEST_F(TexturePagesTest, GroupsRemapWhicheverChunkComesLast)
{
    for (const bool groupsFirst : {true, false})
    {
        SCOPED_TRACE(groupsFirst ? "groups first" : "pages first");
        std::vector<uint8_t> bytes = Build(groupsFirst);
        ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
        ASSERT_EQ(g_NumQXTextures, 2);
        // Page entries name their page's table entry.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(EntryOf(bytes, k)->texturePage, int16_t(g_QXTextures[m_pages.page[size_t(k)]]));
        // Page records: group two's page may be scaled and asks for 3 levels.
        const Texture* first = GR_Texture_Get_Surface(g_QXTextures[0]);
        const Texture* second = GR_Texture_Get_Surface(g_QXTextures[1]);
        EXPECT_EQ(first->flags & (kTexFlag_NoScale | kTexFlag_MipsAsked), kTexFlag_NoScale);
        EXPECT_EQ(second->flags & (kTexFlag_NoScale | kTexFlag_MipsAsked), kTexFlag_MipsAsked);
        EXPECT_EQ(second->levels, 3);
        EXPECT_FALSE(first->OnGPU());

        const TextureGroupInfo* one = TextureGroupInfo_Find("one");
        const TextureGroupInfo* two = TextureGroupInfo_Find("two");
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        // Only page numbers 0..count-1 are remapped; 7 and -1 stay.
        EXPECT_EQ(one->textures, (std::vector<int32_t>{g_QXTextures[0], 7, -1}));
        EXPECT_EQ(two->textures, (std::vector<int32_t>{g_QXTextures[1]}));
        EXPECT_EQ(one->sprites, (std::vector<int32_t>{0, 2}));
        EXPECT_EQ(two->tilesets, (std::vector<int32_t>{0}));
        EXPECT_TRUE(one->skeletonSprites.empty());
        EXPECT_EQ(TextureGroupInfo_FindTex(g_QXTextures[1]), two);
        EXPECT_EQ(TextureGroupInfo_FindTex(12345), nullptr);
        EXPECT_EQ(TextureGroupInfo_Find("On"), nullptr);

        const EmbeddedImage* disk = EmbeddedImage_Find("disk", true);
        ASSERT_NE(disk, nullptr);
        EXPECT_STREQ(disk->name, "pt_shape_disk");
        EXPECT_EQ(disk->entry, EntryOf(bytes, 0));
        EXPECT_EQ(EmbeddedImage_Find("pt_shape", true), disk); // the first that contains it
        EXPECT_EQ(EmbeddedImage_Find("disk", false), nullptr);
        EXPECT_NE(EmbeddedImage_Find("pt_shape_ring", false), nullptr);
        EXPECT_EQ(EmbeddedImage_Find(nullptr, true), nullptr);
        EXPECT_TRUE(TPageEntry_IsValid(EntryOf(bytes, 1)));
        GameData_FreeLoad();
        EXPECT_FALSE(TPageEntry_IsValid(EntryOf(bytes, 1)));
        EXPECT_EQ(TextureGroupInfo_Find("one"), nullptr);
    }
}

TEST_F(TexturePagesTest, RefusedVersionsLoadNothingAndDamageNamesTheChunk)
{
    const auto words = [](std::initializer_list<uint32_t> values)
    {
        std::vector<uint8_t> bytes;
        for (uint32_t value : values)
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(value >> (8 * i)));
        return bytes;
    };
    const struct
    {
        const char* name;
        const char* tag;
        std::vector<uint8_t> payload;
        bool loads;
        const char* text; // a line on the debug console, or the load's fault
    } cases[] = {
        {"groups of version 2", "TGIN", words({2, 0}), true, "TGIN version 2 not supported"},
        {"images of version 3", "EMBI", words({3, 0}), true, "EMBI version 3 not supported"},
        {"groups beyond the chunk", "TGIN", words({1, 1000}), false, "chunk TGIN"},
        {"a group record outside the file", "TGIN", words({1, 1, 0x7FFFFFF0}), false, "chunk TGIN"},
        {"images beyond the chunk", "EMBI", words({1, 5}), false, "chunk EMBI"},
        {"an image entry at an odd offset", "EMBI", words({1, 1, 0, 13}), false, "chunk EMBI"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PackFile file;
        Pack_Header(file, PackHeader{});
        Pack_NoCode(file);
        Pack_RawChunk(file, c.tag, c.payload);
        std::vector<uint8_t> bytes = file.Build();
        debug.text.clear();
        EXPECT_EQ(Walk(bytes), c.loads);
        const std::string said = c.loads ? debug.text : std::string(LoadGameData_Error());
        EXPECT_NE(said.find(c.text), std::string::npos) << said;
        EXPECT_EQ(g_NumTextureGroupInfo, 0);
        EXPECT_EQ(g_NumEmbeddedImages, 0);
        GameData_FreeLoad();
    }
}

// A page the device cannot take as a texture fails the load naming the page; one at the device's
// largest side loads.
TEST_F(TexturePagesTest, PagesPastTheDevicesLargestTextureAreRefused)
{
    // The window of no size, which such a small device takes too.
    const auto build = [this]
    {
        std::vector<uint8_t> bytes = Build(false);
        const int64_t header = Pack_FindChunk(bytes, "GEN8");
        Pack_PokeU32(bytes, header + 60, 0);
        Pack_PokeU32(bytes, header + 64, 0);
        return bytes;
    };
    std::vector<uint8_t> bytes = build();
    // The second page (group two's) is 6 x 1.
    const ScopedOverride<int32_t> largest{MAX_TEXTURE_SIZE, 5};
    EXPECT_FALSE(Walk(bytes));
    EXPECT_EQ(std::string(LoadGameData_Error())
                  .rfind("chunk TXTR: record 1: page of 6 x 1 past the device's "
                         "largest texture (5) at offset ",
                         0),
              0u)
        << LoadGameData_Error();
    GameData_FreeLoad();
    MAX_TEXTURE_SIZE = 6;
    bytes = build();
    EXPECT_TRUE(Walk(bytes)) << LoadGameData_Error();
}

// Blobs are recognised from their headers and must hold what the header promises: "RAW " 8-bit
// and 4-4-4-4 pixels, PVR data by its bit count; anything shorter or past the image limit is
// unknown (size 0).
TEST(TextureBlobs, HeadersGiveTheSizeOnlyWhenTheDataIsThere)
{
    auto raw = [](uint32_t w, uint32_t h, uint32_t format, size_t pixelBytes)
    {
        std::vector<uint8_t> blob(16 + pixelBytes, 0x55);
        const uint32_t header[4] = {0x20574152u, w, h, format};
        std::memcpy(blob.data(), header, 16);
        return blob;
    };
    auto pvr = [](uint32_t w, uint32_t h, uint32_t bits, size_t dataBytes)
    {
        std::vector<uint8_t> blob(52 + dataBytes, 0);
        const uint32_t fields[] = {52, h, w};
        std::memcpy(blob.data(), fields, 12);
        std::memcpy(blob.data() + 24, &bits, 4);
        std::memcpy(blob.data() + 44, "PVR!", 4);
        return blob;
    };
    auto cut = [](std::vector<uint8_t> blob, size_t length)
    {
        blob.resize(length);
        return blob;
    };
    const struct
    {
        const char* name;
        std::vector<uint8_t> blob;
        eTextureBlobKind kind;
        int32_t width, height;
        int32_t format;
    } cases[] = {
        {"RAW 8-bit", raw(3, 2, 0, 24), eTextureBlob_RAW, 3, 2, eTextureFormat_A8R8G8B8},
        {"RAW 4-4-4-4", raw(3, 2, 1, 12), eTextureBlob_RAW, 3, 2, eTextureFormat_A4R4G4B4},
        {"RAW one byte short", raw(3, 2, 0, 23), eTextureBlob_Unknown, 0, 0, eTextureFormat_A8R8G8B8},
        {"RAW header only", raw(3, 2, 0, 0), eTextureBlob_Unknown, 0, 0, eTextureFormat_A8R8G8B8},
        {"RAW 60000 × 60000", raw(60000, 60000, 0, 16), eTextureBlob_Unknown, 0, 0, eTextureFormat_A8R8G8B8},
        {"PVR 4-bit 8 × 8", pvr(8, 8, 4, 32), eTextureBlob_PVR, 8, 8, eTextureFormat_A8R8G8B8},
        {"PVR 2-bit 16 × 8", pvr(16, 8, 2, 32), eTextureBlob_PVR, 16, 8, eTextureFormat_A8R8G8B8},
        {"PVR 2-bit short", pvr(16, 8, 2, 31), eTextureBlob_Unknown, 0, 0, eTextureFormat_A8R8G8B8},
        {"PVR header cut", cut(pvr(8, 8, 4, 32), 40), eTextureBlob_Unknown, 0, 0, eTextureFormat_A8R8G8B8},
        {"three bytes", {1, 2, 3}, eTextureBlob_Unknown, 0, 0, eTextureFormat_A8R8G8B8},
    };
    CaptureConsole console;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextureBlob_Read(c.blob.data(), uint32_t(c.blob.size())).kind, c.kind);
        ImageInfo info;
        Texture* texture = Graphics::CreateTextureFromFile(c.blob.data(), uint32_t(c.blob.size()), info,
                                                           eTextureFormat_A8R8G8B8, true);
        EXPECT_EQ(texture->width, c.width);
        EXPECT_EQ(texture->height, c.height);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.bpp, c.format == eTextureFormat_A8R8G8B8 ? 32 : 16);
        // CPU pixels: 8-bit "RAW " blobs give theirs, 4-4-4-4 and PVR none.
        bool decoded = true;
        const uint8_t* pixels = _GetCPUSideTextureData(texture, &decoded);
        EXPECT_EQ(pixels != nullptr, c.kind == eTextureBlob_RAW && c.format == eTextureFormat_A8R8G8B8);
        EXPECT_FALSE(decoded);
        Graphics::FreeTexture(texture);
    }
    dbg_csol = saved;
}

// A PVRTC image of one colour decodes to that colour in both modes, whatever the modulation.
TEST(TextureBlobs, OneColourPvrtcDecodesInBothModes)
{
    const struct
    {
        const char* name;
        bool twoBit;
        uint32_t colour;   // the block's colour word
        uint32_t expected; // 0xAABBGGRR
        int32_t width, height;
    } cases[] = {
        {"4-bit opaque red", false, 0xFC00FC00u, 0xFF0000FFu, 16, 8},
        {"4-bit punch-through blocks", false, 0xFC00FC01u, 0xFF0000FFu, 8, 8},
        {"2-bit opaque blue", true, 0x801F801Eu, 0xFFFF0000u, 16, 8},
        {"2-bit interpolated modulation", true, 0x83E083E1u, 0xFF00FF00u, 32, 16},
        {"a size that is not a power of two", false, 0xFFFFFFFEu, 0xFFFFFFFFu, 10, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint64_t bytes = PVRTC_DataSize(c.width, c.height, c.twoBit);
        std::vector<uint32_t> data;
        for (uint64_t block = 0; block < bytes / 8; ++block)
        {
            uint32_t modulation = uint32_t(block * 0x9E3779B9u);
            // Punch-through blocks: only the values 0 and 3, so no pixel is made transparent.
            if (!c.twoBit && (c.colour & 1)) modulation = (modulation & 0x55555555u) * 3;
            data.push_back(modulation);
            data.push_back(c.colour);
        }
        std::vector<uint32_t> out(size_t(c.width) * size_t(c.height), 0);
        PVRTDecompressPVRTC(data.data(), c.twoBit, c.width, c.height, reinterpret_cast<uint8_t*>(out.data()));
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], c.expected) << "pixel " << i;
    }
}

// The built-in image disk's textures: the debug font, the cursor, and nothing past the entries.
TEST(TextureBlobs, RomDiskTextures)
{
    RomDisk::Init(g_RomDisk);
    const struct
    {
        int entry;
        int32_t width, height;
    } cases[] = {{15, 256, 128}, {16, 32, 32}, {1, 64, 64}, {99, 0, 0}};
    for (const auto& c : cases)
    {
        Texture* texture = RomDisk::LoadTexture(c.entry);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width, c.width) << c.entry;
        EXPECT_EQ(texture->height, c.height) << c.entry;
        EXPECT_FALSE(texture->OnGPU());
        Graphics::FreeTexture(texture);
    }
}
