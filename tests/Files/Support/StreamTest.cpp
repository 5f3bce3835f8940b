#include <gtest/gtest.h>

#include "Files/IO/LoadSave.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"
#include "support/TempFolder.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> Bytes(const CStream& s, int count)
{
    return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + count);
}

// A stream over a copy of `bytes`, position 0.
std::unique_ptr<CStream> StreamOf(const std::vector<uint8_t>& bytes)
{
    auto s = std::make_unique<CStream>(0);
    s->Write(bytes.data(), int(bytes.size()));
    s->SetPosition(0);
    return s;
}

std::string Hex(CStream& s)
{
    const char* text = nullptr;
    s.ConvertToString(text);
    std::string out = text ? text : "<null>";
    MemoryManager::Free(const_cast<char*>(text));
    return out;
}

// Restores the decompression limit when a test ends.
struct LimitGuard
{
    int64_t kept = g_MaxDecompressedSize.load();
    ~LimitGuard() { g_MaxDecompressedSize = kept; }
};
} // namespace

TEST(Stream, GrowthAndLittleEndianForm)
{
    CStream s(0);
    EXPECT_EQ(s.GetMemory(), nullptr);
    s.WriteInteger(258);
    EXPECT_EQ(Bytes(s, 4), (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x00}));
    EXPECT_EQ(s.GetSize(), 4);
    EXPECT_EQ(s.GetPosition(), 4);
    s.WriteInteger(-1);
    EXPECT_EQ(s.GetSize(), 8);
    s.WriteInteger(7);
    EXPECT_EQ(s.GetSize(), 16);

    CStream sized(10);
    EXPECT_EQ(sized.GetSize(), 10);
    EXPECT_EQ(Bytes(sized, 10), std::vector<uint8_t>(10, 0));
}

TEST(Stream, TypedItemsRoundTrip)
{
    CStream s(0);
    s.WriteInteger(-123456);
    s.WriteInteger64(-(1LL << 40) - 5);
    s.WriteReal(-2.5e300);
    s.WriteBoolean(true);
    s.WriteBoolean(false);
    s.WriteString("héllo");
    s.WriteString(nullptr);
    s.WriteString("");
    EXPECT_EQ(s.GetPosition(), 4 + 8 + 8 + 4 + 4 + (4 + 6) + 4 + 4);

    s.SetPosition(0);
    EXPECT_EQ(s.ReadInteger(), -123456);
    EXPECT_EQ(s.ReadInteger64(), -(1LL << 40) - 5);
    EXPECT_EQ(s.ReadReal(), -2.5e300);
    EXPECT_TRUE(s.ReadBoolean());
    EXPECT_FALSE(s.ReadBoolean());
    char* text = s.ReadString();
    EXPECT_STREQ(text, "héllo");
    MemoryManager::Free(text);
    EXPECT_EQ(s.ReadString(), nullptr); // null and empty both store a zero count
    const char* empty = "unchanged";
    s.ReadString(empty);
    EXPECT_EQ(empty, nullptr);

    // A boolean is written as the byte 1 and three zeros, and read as any non-zero word.
    auto b = StreamOf({0, 1, 0, 0});
    EXPECT_TRUE(b->ReadBoolean());
}

TEST(Stream, ReadsAtTheEndGiveTheEndValuesAndKeepThePosition)
{
    // Fewer bytes left than the value needs: the value does not fit and reads as at the end.
    struct Case
    {
        int bytesLeft;
        int position;
    };
    for (const Case& c : {Case{0, 6}, Case{3, 3}, Case{7, 0}})
    {
        auto s = StreamOf(std::vector<uint8_t>(size_t(c.position + c.bytesLeft), 0xAB));
        s->SetPosition(c.position);
        if (c.bytesLeft < 4)
        {
            EXPECT_EQ(s->ReadInteger(), 0);
            EXPECT_FALSE(s->ReadBoolean());
            EXPECT_EQ(s->ReadString(), nullptr);
        }
        EXPECT_EQ(s->ReadInteger64(), 0);
        EXPECT_EQ(s->ReadReal(), 0.0);
        EXPECT_EQ(s->GetPosition(), c.position) << c.bytesLeft;
    }

    // Positions outside the storage read nothing and refuse writes before the start.
    auto s = StreamOf({1, 2, 3, 4, 5, 6, 7, 8});
    for (int position : {-1, -100, 8, 9, 1000})
    {
        s->SetPosition(position);
        uint8_t out[8] = {};
        EXPECT_EQ(s->Read(out, 8), 0) << position;
        EXPECT_EQ(s->ReadInteger(), 0) << position;
        EXPECT_EQ(s->GetPosition(), position);
    }
    s->SetPosition(-4);
    EXPECT_EQ(s->Write("abcd", 4), 0);
    s->WriteInteger(5);
    EXPECT_EQ(s->GetSize(), 8);
    EXPECT_EQ(Bytes(*s, 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // Raw reads are cut to the bytes left.
    s->SetPosition(6);
    uint8_t out[8] = {};
    EXPECT_EQ(s->Read(out, 8), 2);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(s->Read(nullptr, 8), 0);
    EXPECT_EQ(s->Write(nullptr, 4), 0);
    EXPECT_EQ(s->Write("x", 0), 0);
}

TEST(Stream, HostileCountsAreCutToTheBytesLeft)
{
    // Each count is followed by the three bytes "abc".
    struct Case
    {
        int32_t count;
        const char* text; // what ReadString gives
        int position;     // where the stream stands after it
    };
    const Case cases[] = {
        {INT32_MAX, "abc", 7}, {1000000, "abc", 7}, {4, "abc", 7},           {2, "ab", 6},
        {0, nullptr, 4},       {-1, nullptr, 4},    {INT32_MIN, nullptr, 4},
    };
    for (const Case& c : cases)
    {
        CStream s(7); // exactly the count and "abc"
        s.WriteInteger(c.count);
        s.Write("abc", 3);
        ASSERT_EQ(s.GetSize(), 7);
        s.SetPosition(0);
        char* text = s.ReadString();
        if (c.text)
            EXPECT_STREQ(text, c.text) << c.count;
        else
            EXPECT_EQ(text, nullptr) << c.count;
        MemoryManager::Free(text);
        EXPECT_EQ(s.GetPosition(), c.position) << c.count;

        // A sub-stream holds at most what is left; the parent ends where the string read ended.
        s.SetPosition(0);
        std::unique_ptr<CStream> sub(s.ReadStream());
        EXPECT_EQ(sub->GetPosition(), 0);
        EXPECT_EQ(sub->GetSize(), c.position - 4) << c.count;
        EXPECT_EQ(s.GetPosition(), c.position) << c.count;

        s.SetPosition(0);
        EXPECT_EQ(s.SkipCompressedStream(), c.position) << c.count;
    }
}

TEST(Stream, HexTextForm)
{
    CStream s(0);
    s.WriteInteger(1);
    EXPECT_EQ(Hex(s), "01000000");
    CStream back(0);
    back.ConvertFromString("01000000");
    EXPECT_EQ(back.GetPosition(), 0);
    EXPECT_EQ(back.ReadInteger(), 1);

    const struct
    {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"0aFfzz11", {0x0A, 0xFF}}, // the scan stops at the first pair with a non-digit
        {"AB7", {0xAB}},            // a lone last digit pairs with the terminator
        {"zz", {}},
        {"00ff10", {0x00, 0xFF, 0x10}},
    };
    for (const auto& c : cases)
    {
        CStream t(0);
        t.WriteInteger(99);
        t.ConvertFromString(c.text);
        EXPECT_EQ(t.GetSize(), int(c.bytes.size())) << c.text;
        EXPECT_EQ(t.GetPosition(), 0);
        if (!c.bytes.empty())
        {
            EXPECT_EQ(Bytes(t, int(c.bytes.size())), c.bytes) << c.text;
        }
    }

    // An empty text changes nothing; a position of 0 gives null whatever the size.
    CStream u(0);
    u.WriteInteger(5);
    u.ConvertFromString("");
    u.ConvertFromString(nullptr);
    EXPECT_EQ(u.GetPosition(), 4);
    u.SetPosition(0);
    EXPECT_EQ(Hex(u), "<null>");
    // A position past the size converts only the storage.
    u.SetPosition(100);
    EXPECT_EQ(Hex(u), "05000000");

    EXPECT_EQ(CStream::Hex2Int('a'), 10);
    EXPECT_EQ(CStream::Hex2Int('F'), 15);
    EXPECT_EQ(CStream::IntToHex(0x1C), 'C');
}

TEST(Stream, SeekOrigins)
{
    CStream s(16);
    s.SetPosition(4);
    EXPECT_EQ(s.Seek(2, 0), 2);
    EXPECT_EQ(s.Seek(3, 1), 5);
    EXPECT_EQ(s.Seek(-1, 2), 15);
    EXPECT_EQ(s.Seek(9, 7), 15);
}

TEST(Stream, CompressedSubStreamsRoundTrip)
{
    // Several chunks of varied bytes.
    CStream source(0);
    for (int i = 0; i < 30000; ++i)
        source.WriteInteger(i * 2654435761u >> 7);
    source.SetPosition(123);

    CStream parent(0);
    parent.WriteInteger(77);
    parent.WriteCompressedStream(&source);
    parent.WriteInteger(88);
    EXPECT_EQ(source.GetPosition(), 123);

    parent.SetPosition(0);
    EXPECT_EQ(parent.ReadInteger(), 77);
    std::unique_ptr<CStream> back(parent.ReadCompressedStream());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPosition(), 0);
    ASSERT_EQ(back->GetSize(), source.GetSize());
    EXPECT_EQ(std::memcmp(back->GetMemory(), source.GetMemory(), size_t(source.GetSize())), 0);
    EXPECT_EQ(parent.ReadInteger(), 88);

    // Skipping lands on the same place.
    parent.SetPosition(4);
    parent.SkipCompressedStream();
    EXPECT_EQ(parent.ReadInteger(), 88);

    // An empty source gives a complete empty zlib stream, which reads back empty, not null.
    CStream empty(0);
    CStream holder(0);
    holder.WriteCompressedStream(&empty);
    holder.SetPosition(0);
    std::unique_ptr<CStream> none(holder.ReadCompressedStream());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetSize(), 0);
}

TEST(Stream, BadCompressedDataFailsFastWithBoundedMemory)
{
    LimitGuard guard;
    // 8 MiB of zeros deflate to a few kilobytes.
    CStream zeros(8 * 1024 * 1024);
    CStream packed(0);
    ASSERT_EQ(ZCompressStream(zeros, packed, 9), 0);
    const int packedSize = packed.GetPosition();
    ASSERT_LT(packedSize, 64 * 1024);

    struct Case
    {
        const char* what;
        int64_t limit;
        int bytes; // of the packed data given
        int result;
    };
    const Case cases[] = {
        {"within the limit", 8 * 1024 * 1024, packedSize, 0},
        {"past the limit", 1024 * 1024, packedSize, Z_BUF_ERROR},
        {"truncated", 64 * 1024 * 1024, packedSize / 2, Z_DATA_ERROR},
        {"header only", 64 * 1024 * 1024, 2, Z_DATA_ERROR},
        {"nothing", 64 * 1024 * 1024, 0, Z_DATA_ERROR},
    };
    for (const Case& c : cases)
    {
        g_MaxDecompressedSize = c.limit;
        CStream in(0);
        in.LoadFromMemory(packed.GetMemory(), c.bytes);
        in.SetBorrowed(true);
        CStream out(0);
        EXPECT_EQ(ZDecompressStream(in, out), c.result) << c.what;
        // The output never holds much more than the limit: one chunk and one doubling.
        EXPECT_LE(out.GetSize(), 2 * (c.limit + 16384)) << c.what;

        // Through a sub-stream: null, and the reader stands past the stored bytes.
        CStream parent(0);
        parent.WriteInteger(c.bytes);
        parent.Write(packed.GetMemory(), c.bytes);
        parent.WriteInteger(42);
        parent.SetPosition(0);
        std::unique_ptr<CStream> result(parent.ReadCompressedStream());
        EXPECT_EQ(result == nullptr, c.result != 0) << c.what;
        EXPECT_EQ(parent.ReadInteger(), 42) << c.what;
    }

    // Bytes that are not zlib data at all.
    CStream junk(0);
    junk.Write("not a zlib stream at all", 24);
    junk.SetPosition(0);
    CStream out(0);
    EXPECT_EQ(ZDecompressStream(junk, out), Z_DATA_ERROR);
}

TEST(Stream, ViewsNeverFreeOrGrowTheMemoryTheyView)
{
    CStream source(0);
    source.Write("0123456789", 10);
    source.SetPosition(2);

    CStream view(0);
    EXPECT_EQ(view.CopyFrom(&source, 4, true), 4);
    EXPECT_TRUE(view.IsBorrowed());
    EXPECT_EQ(view.GetMemory(), source.GetMemory() + 2);
    EXPECT_EQ(view.GetPosition(), 4);
    EXPECT_EQ(source.GetPosition(), 6);
    // A write that needs more room than the view holds is refused; one inside it is allowed.
    EXPECT_EQ(view.Write("xy", 2), 0);
    view.SetPosition(0);
    EXPECT_EQ(view.Write("AB", 2), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(source.GetMemory()), 10), "01AB456789");

    // A view asking for more than the source holds is cut.
    CStream tail(0);
    EXPECT_EQ(tail.CopyFrom(&source, 100, true), 4);

    // Copying (count 0) turns a view into an owned stream without touching the viewed bytes.
    CStream whole(0);
    EXPECT_EQ(whole.CopyFrom(&source, 0), 10);
    EXPECT_EQ(source.GetPosition(), 10);
    view.SetPosition(4);
    EXPECT_EQ(view.CopyFrom(&whole, 0), 10);
    EXPECT_FALSE(view.IsBorrowed());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(source.GetMemory()), 10), "01AB456789");
    EXPECT_EQ(view.GetPosition(), 14);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(view.GetMemory()), 14), "AB4501AB456789");

    // Copying a counted part appends only what the source has left.
    source.SetPosition(8);
    CStream part(0);
    EXPECT_EQ(part.CopyFrom(&source, 5), 2);
    EXPECT_EQ(part.GetPosition(), 2);
    EXPECT_EQ(part.CopyFrom(&part, 0), 0); // a stream never copies itself
}

TEST(Stream, FilesGoThroughTheSaveArea)
{
    TempFolder save, bundle;
    LoadSave::SetSaveFolder(save.Path().c_str());
    LoadSave::SetBundleFolder(bundle.Path().c_str());

    CStream s(64);
    s.Write("HEADpayload", 11);
    ASSERT_TRUE(s.SaveToFile("dir\\out.bin"));
    EXPECT_FALSE(s.SaveToFile("../escape.bin"));

    CStream in(0);
    in.SetPosition(3);
    ASSERT_TRUE(in.LoadFromFile("dir/out.bin", 4));
    EXPECT_EQ(in.GetSize(), 7); // the first 4 bytes skipped, the stream's spare room not written
    EXPECT_EQ(in.GetPosition(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(in.GetMemory()), 7), "payload");
    EXPECT_EQ(g_LastFileSize, 11);

    // The bundle is read when the save area does not have the file; a skip past the end is empty.
    bundle.WriteFile("data/in_bundle.bin", "bundle");
    ASSERT_TRUE(in.LoadFromFile("Data/In Bundle.bin", 0));
    EXPECT_EQ(in.GetSize(), 6);
    ASSERT_TRUE(in.LoadFromFile("Data/In Bundle.bin", 99));
    EXPECT_EQ(in.GetSize(), 0);
    EXPECT_FALSE(in.LoadFromFile("missing.bin", 0));
    EXPECT_EQ(in.GetMemory(), nullptr);

    LoadSave::SetSaveFolder(nullptr);
    LoadSave::SetBundleFolder(nullptr);
}
