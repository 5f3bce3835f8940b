// Device-bound map files and buffers: the stored form, the tag of one identifier, and what loads
// on which device.
#include "Files/Buffer/BufferTable.h"
#include "Files/Function/FileWorld.h"
#include "Files/Function/Function_Data_Structures_Secure.h"
#include "Files/IO/Device.h"
#include "Files/Support/Base64.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

namespace
{
std::string g_identifier;

class DsMapSecure : public FileWorld
{
protected:
    void SetUp() override
    {
        FileWorld::SetUp();
        g_identifier = "5d41402abc4b2a76b9719d911017c592e9d4a1b0";
        g_DeviceHooks.identifier = [] { return g_identifier; };
    }
    void TearDown() override
    {
        g_DeviceHooks = DeviceHooks::Default();
        FreeAllBuffers();
        FileWorld::TearDown();
    }
    std::string Tag() const
    {
        char* tag = EncryptUDID();
        const std::string text = tag;
        MemoryManager::Free(tag);
        return text;
    }
    // A map holding "a" -> 1 and "b" -> "x".
    static double SampleMap()
    {
        const double map = Num("ds_map_create");
        Do("ds_map_add", {Real(map), Str("a"), Real(1)});
        Do("ds_map_add", {Real(map), Str("b"), Str("x")});
        return map;
    }
    static std::string Encoded(double map) { return RowText("json_encode", {Real(map)}); }
    static std::string Base64Of(const std::string& text)
    {
        std::string out(4 * ((text.size() + 1 + 2) / 3) + 1, '\0');
        base64_encode(text.c_str(), uint32_t(text.size() + 1), out.data());
        out.resize(out.size() - 1);
        return out;
    }
};

// The tag of one identifier is fixed: changing how it is made orphans every stored file.
TEST_F(DsMapSecure, TheTagOfAnIdentifierIsFixed)
{
    EXPECT_EQ(Tag(), "d31dfde389662b56d0f0a7c380cecc11c5ea012a246d4473fe55c2e5992ae4c00eb69c1d493f847c");
    EXPECT_TRUE(CheckEncryptedUDID(Tag().c_str()));
    const std::string first = Tag();
    g_identifier = "5d41402abc4b2a76b9719d911017c592e9d4a1b1";
    EXPECT_NE(Tag(), first);
    EXPECT_FALSE(CheckEncryptedUDID(first.c_str()));
    EXPECT_FALSE(CheckEncryptedUDID(nullptr));
    g_identifier = "";
    EXPECT_EQ(Tag().size(), 80u);
}

TEST_F(DsMapSecure, FilesLoadOnTheDeviceThatWroteThem)
{
    const double map = SampleMap();
    EXPECT_EQ(Num("ds_map_secure_save", {Real(map), Str("dir/secure.dat")}), 0);
    const std::string stored = Saved("dir/secure.dat");
    EXPECT_EQ(stored, Tag() + Base64Of(Encoded(map)));

    const double loaded = Num("ds_map_secure_load", {Str("dir/secure.dat")});
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(Encoded(loaded), Encoded(map));

    // A destroyed map: an empty object, which loads as an empty map.
    Do("ds_map_destroy", {Real(map)});
    EXPECT_EQ(Num("ds_map_secure_save", {Real(map), Str("empty.dat")}), 0);
    EXPECT_EQ(Saved("empty.dat"), Tag() + Base64Of("{ }"));
    EXPECT_EQ(Encoded(Num("ds_map_secure_load", {Str("empty.dat")})), "{ }");

    // Another device, short, altered, damaged and missing files make nothing.
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"79 bytes of the tag", stored.substr(0, 79)},
        {"the tag alone", stored.substr(0, 80)},
        {"a changed tag", "0" + stored.substr(1)},
        {"damaged Base64", stored.substr(0, 90) + "*" + stored.substr(91)},
        {"Base64 cut short", stored.substr(0, stored.size() - 8)},
    };
    for (const Case& c : cases)
    {
        m_save.WriteFile("bad.dat", c.bytes);
        EXPECT_EQ(Num("ds_map_secure_load", {Str("bad.dat")}), -1) << c.what;
    }
    EXPECT_EQ(Num("ds_map_secure_load", {Str("missing.dat")}), -1);
    g_identifier = "another device";
    EXPECT_EQ(Num("ds_map_secure_load", {Str("dir/secure.dat")}), -1);
    EXPECT_EQ(CountDsMapEntries(), 2u) << "only the two good loads made maps";

    // A write that fails is reported.
    EXPECT_EQ(Num("ds_map_secure_save", {Real(SampleMap()), Str("../outside.dat")}), -1);
}

TEST_F(DsMapSecure, Buffers)
{
    const double map = SampleMap();
    const double grow = Num("buffer_create", {Real(0), Real(1), Real(1)});
    // At the start of a buffer.
    EXPECT_GT(Num("ds_map_secure_save_buffer", {Real(map), Real(grow)}), -999);
    Do("buffer_seek", {Real(grow), Real(0), Real(0)});
    EXPECT_EQ(Encoded(Num("ds_map_secure_load_buffer", {Real(grow)})), Encoded(map));

    // At a later position: the tag is read where the buffer stands.
    const double later = Num("buffer_create", {Real(0), Real(1), Real(1)});
    for (int i = 0; i < 5; ++i)
        Do("buffer_write", {Real(later), Real(1), Real(7)});
    Num("ds_map_secure_save_buffer", {Real(map), Real(later)});
    Do("buffer_seek", {Real(later), Real(0), Real(5)});
    EXPECT_EQ(Encoded(Num("ds_map_secure_load_buffer", {Real(later)})), Encoded(map));

    // 79 bytes left, another device, no buffer: nothing.
    const double small = Num("buffer_create", {Real(79), Real(0), Real(1)});
    EXPECT_EQ(Num("ds_map_secure_load_buffer", {Real(small)}), -1);
    Do("buffer_seek", {Real(grow), Real(0), Real(0)});
    g_identifier = "another device";
    EXPECT_EQ(Num("ds_map_secure_load_buffer", {Real(grow)}), -1);
    EXPECT_EQ(Num("ds_map_secure_load_buffer", {Real(99)}), -1);
    EXPECT_EQ(ErrorOfRow("ds_map_secure_save_buffer", {Real(map), Real(99)}), "Illegal Buffer Index 99");
}
} // namespace
