/*
 * Exercises how bytes move into and out of buffers: region copies, fills, digests, base64, files
 * in the save area and the bundle, and zlib packing. Many checks walk a table of cases: a buffer
 * is put into a known state, one operation runs, and the contents, the used size or the return
 * value is compared with figures worked out by hand. Full size and used size are kept apart
 * throughout, since Copy works on the full size while Save, Compress and Decompress stop at the
 * used part. Blocks returned by Compress and Decompress have to be freed through MemoryManager or
 * handed to a buffer. Decompression also depends on the global g_MaxDecompressedSize, which
 * LimitGuard puts back.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"
#include "support/FileAreaTest.h"
#include "support/TempFolder.h"

namespace
{
// Copies the full size, not just the used part, so comparisons also cover bytes that an operation
// should have left alone.
std::vector<uint8_t> Bytes(const IBuffer& b)
{
    return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetSize());
}

std::vector<uint8_t> Counting(int n)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        bytes[size_t(i)] = uint8_t(i);
    return bytes;
}

// A buffer holding `bytes` (all used), position 0.
void Load(IBuffer& b, const std::vector<uint8_t>& bytes)
{
    // Writing moves the position and raises the used size to the number of bytes; the Seek then
    // takes back the position only.
    b.Write(bytes.data(), 1, bytes.size());
    b.Seek(eBuffer_Start, 0);
}

std::string Text(const RValue& v)
{
    // A string value may carry no text, and building a std::string from a null pointer is
    // undefined, so both that case and a wrong kind end up as the marker below.
    const char* text = KIND_RValue(&v) == VALUE_STRING ? RValue_Text(&v) : nullptr;
    return text ? text : "<not a text>";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened reads as "", just like an empty one, so callers check separately
    // that the save succeeded.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Uses a fresh temporary save area and bundle for the test.
class BufferFiles : public FileAreaTest
{
};

// Restores the decompression limit when a test ends.
struct LimitGuard
{
    // Read when the guard is constructed, so a guard has to be declared before the test first
    // changes the limit. The destructor also runs when an ASSERT leaves the test early.
    int64_t kept = g_MaxDecompressedSize.load();
    ~LimitGuard() { g_MaxDecompressedSize = kept; }
};
} // namespace

TEST(BufferTransfer, RegionCopies)
{
    struct Case
    {
        const char* name;
        int sourceLength;
        bool sourceWraps;
        int sourceOffset, size;
        int destSize;
        eBuffer_Format destKind;
        int destOffset;
        bool mayGrow;
        // The destination position just after the last byte copied, or -1 when source or
        // destination has nothing to offer. A wrapping destination reduces it by its size: 4 bytes
        // from offset 4 in a block of 6 end at 8 - 6 = 2. Copying size 0 simply gives the offset
        // back.
        int result;
        std::vector<uint8_t> dest; // 0xEE marks bytes left alone
        // Load marks the whole destination as used, so this equals destSize unless the copy makes
        // the buffer grow, as in the case that goes from 4 to 15.
        int used;
    };
    // Source bytes count up from 0 and stay below 12, so this mark can't be confused with a copied
    // byte. Space gained by growing reads as 0 instead, which tells old bytes from new ones.
    const uint8_t E = 0xEE;
    // The clamped case shows the order of the limits: source offset 9 of 4 bytes becomes 3, which
    // leaves 1 byte of the 3 asked for, and destination offset -3 becomes 0, so a single 3 lands
    // at the front and the result is 1.
    const Case cases[] = {
        {"wrapping source runs on from its start",
         12,
         true,
         8,
         10,
         10,
         eBuffer_Format_Fixed,
         0,
         false,
         10,
         {8, 9, 10, 11, 0, 1, 2, 3, 4, 5},
         10},
        {"cut to the room left",
         10,
         false,
         0,
         10,
         6,
         eBuffer_Format_Fixed,
         2,
         false,
         6,
         {E, E, 0, 1, 2, 3},
         6},
        {"nothing at the end",
         10,
         false,
         0,
         10,
         6,
         eBuffer_Format_Fixed,
         6,
         false,
         -1,
         {E, E, E, E, E, E},
         6},
        {"grows to exactly offset + size",
         5,
         false,
         0,
         5,
         4,
         eBuffer_Format_Grow,
         10,
         true,
         15,
         {E, E, E, E, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4},
         15},
        {"a grow buffer without growth is cut",
         5,
         false,
         0,
         5,
         4,
         eBuffer_Format_Grow,
         2,
         false,
         4,
         {E, E, 0, 1},
         4},
        {"wrapping destination", 4, false, 0, -1, 6, eBuffer_Format_Wrap, 4, false, 2, {2, 3, E, E, 0, 1}, 6},
        {"source offset clamped, size cut",
         4,
         false,
         9,
         3,
         4,
         eBuffer_Format_Fixed,
         -3,
         false,
         1,
         {3, E, E, E},
         4},
        {"size 0 copies nothing", 4, false, 0, 0, 4, eBuffer_Format_Fixed, 3, false, 3, {E, E, E, E}, 4},
        {"empty source", 0, false, 0, 4, 4, eBuffer_Format_Fixed, 0, false, -1, {E, E, E, E}, 4},
        {"empty destination", 4, false, 0, 4, 0, eBuffer_Format_Fixed, 0, true, -1, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> source = Counting(c.sourceLength);
        Buffer_Standard dest(c.destSize, c.destKind, 1);
        Load(dest, std::vector<uint8_t>(size_t(c.destSize), E));
        // data() of an empty vector may be null. A valid pointer is passed instead, so that the
        // empty source case is decided by the length of 0 alone.
        const uint8_t* bytes = c.sourceLength ? source.data() : reinterpret_cast<const uint8_t*>("");
        EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&dest, bytes, c.sourceLength, c.sourceOffset, c.size,
                                              c.destOffset, c.mayGrow, c.destKind == eBuffer_Format_Wrap,
                                              c.sourceWraps),
                  c.result);
        EXPECT_EQ(Bytes(dest), c.dest);
        EXPECT_EQ(dest.GetUsedSize(), c.used);
    }

    // Between plain blocks: both ends wrap, without growth.
    const std::vector<uint8_t> source = Counting(5);
    std::vector<uint8_t> dest(4, E);
    // Bytes 3, 4 land at 2, 3; then 0-3 run on over the whole block, ending back at 0.
    EXPECT_EQ(IBuffer::CopyMemoryToMemory(dest.data(), 4, source.data(), 5, 3, 6, 2, true, true), 0);
    // The 3 and 4 written first are overwritten by the 2 and 3 that end the run, which is why
    // neither end of the first stretch survives.
    EXPECT_EQ(dest, (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(IBuffer::CopyMemoryToMemory(dest.data(), 0, source.data(), 5, 0, 1, 0, false, false), -1);

    // Copy takes the source's full size, not its used part.
    Buffer_Standard wrap(12, eBuffer_Format_Wrap, 1);
    TestValue seven = Real(7);
    // Marks the last byte, so the copies below show whether a region starting at 10 really runs
    // over the end.
    wrap.Poke(11, eBuffer_U8, &seven.v);
    Buffer_Standard target(0, eBuffer_Format_Fixed, 1);
    wrap.Copy(10, 3, &target, 0); // a destination of size 0 grows only when it is a grow buffer
    EXPECT_EQ(target.GetSize(), 0);
    Buffer_Standard grow(0, eBuffer_Format_Grow, 1);
    wrap.Copy(10, 3, &grow, 0);
    // Three bytes from offset 10 of 12 are bytes 10 and 11 and then byte 0, giving 0, 7, 0.
    EXPECT_EQ(Bytes(grow), (std::vector<uint8_t>{0, 7, 0}));
}

TEST(BufferTransfer, Fills)
{
    struct Case
    {
        const char* name;
        eBuffer_Format kind;
        int alignment;
        int offset, size;
        eBuffer_Type type;
        // -1 leaves the spacing to the element size and the alignment. A given stride sets the
        // distance between elements itself: a shorter one cuts the element, a longer one pads it
        // with zeros.
        int stride;
        std::vector<uint8_t> bytes; // of a 12-byte buffer of 0xAA bytes, value bytes 1, 2, 3, 4
        int used;
    };
    const uint8_t A = 0xAA;
    // With alignment 4, a fill of 9 from offset 1 ends at 10: zeros pad 1 to 3, the first u16 sits
    // at 4 and 5, zeros pad 6 and 7, and the second sits at 8 and 9. With size 8 the end is 9, so
    // the second element no longer fits, yet the padding before it is still written and the used
    // size becomes 8.
    const Case cases[] = {
        {"u16 over 9 from 1, alignment 4",
         eBuffer_Format_Fixed,
         4,
         1,
         9,
         eBuffer_U16,
         -1,
         {A, 0, 0, 0, 1, 2, 0, 0, 1, 2, A, A},
         10},
        {"u16 over 8 from 1 ends before the last element",
         eBuffer_Format_Fixed,
         4,
         1,
         8,
         eBuffer_U16,
         -1,
         {A, 0, 0, 0, 1, 2, 0, 0, A, A, A, A},
         8},
        {"u32 over 10 from 0, alignment 4",
         eBuffer_Format_Fixed,
         4,
         0,
         10,
         eBuffer_U32,
         -1,
         {1, 2, 3, 4, 1, 2, 3, 4, A, A, A, A},
         8},
        {"stride 3 cuts the element to 3 bytes",
         eBuffer_Format_Fixed,
         1,
         0,
         7,
         eBuffer_U32,
         3,
         {1, 2, 3, 1, 2, 3, A, A, A, A, A, A},
         6},
        {"stride 5 leaves gaps of 1",
         eBuffer_Format_Fixed,
         1,
         1,
         -1,
         eBuffer_U32,
         5,
         {A, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, A},
         11},
        {"negative size: to the end",
         eBuffer_Format_Fixed,
         1,
         8,
         -1,
         eBuffer_U16,
         -1,
         {A, A, A, A, A, A, A, A, 1, 2, 1, 2},
         12},
        {"outside a fixed buffer",
         eBuffer_Format_Fixed,
         1,
         12,
         4,
         eBuffer_U8,
         -1,
         {A, A, A, A, A, A, A, A, A, A, A, A},
         0},
        {"wrap runs around the end",
         eBuffer_Format_Wrap,
         1,
         -1,
         4,
         eBuffer_U16,
         -1,
         {2, 1, 2, A, A, A, A, A, A, A, A, 1},
         12},
        {"the empty text writes nothing",
         eBuffer_Format_Fixed,
         1,
         0,
         4,
         eBuffer_Text,
         -1,
         {A, A, A, A, A, A, A, A, A, A, A, A},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The used size starts at 0: the bytes are poked without touching it.
        const std::vector<uint8_t> marks(12, 0xAA);
        // Nothing in the test frees this block: it is handed to the buffer with the final true, so
        // it has to come from MemoryManager rather than from the stack or a vector.
        auto* memory = static_cast<uint8_t*>(MemoryManager::Alloc(12, __FILE__, __LINE__));
        std::memcpy(memory, marks.data(), 12);
        Buffer_Standard b(memory, 12, c.kind, c.alignment, true);
        // Stored low byte first, 0x0201 gives the bytes 1, 2 and 0x04030201 gives 1, 2, 3, 4, so
        // the expected bytes show which part of an element was written.
        TestValue value =
            c.type == eBuffer_Text ? Str("") : Real(c.type == eBuffer_U16 ? 0x0201 : 0x04030201);
        b.Fill(c.offset, c.size, c.type, &value.v, c.stride, true);
        EXPECT_EQ(Bytes(b), c.bytes);
        // Starting from 0, the used size tells how far the fill reached, including padding, and
        // stays 0 when nothing was written.
        EXPECT_EQ(b.GetUsedSize(), c.used);
    }
}

TEST(BufferTransfer, DigestsAndBase64MatchThePublishedAlgorithms)
{
    Buffer_Standard fixed(3, eBuffer_Format_Fixed, 1);
    Load(fixed, {'a', 'b', 'c'});
    Buffer_Standard wrapped(3, eBuffer_Format_Wrap, 1);
    Load(wrapped, {'c', 'a', 'b'});
    const uint32_t published = uint32_t(crc32(0, reinterpret_cast<const Bytef*>("abc"), 3));

    struct Source
    {
        IBuffer* buffer;
        // Offset 1 in the wrapped bytes c, a, b reads a, b, c. Offset -2 counts back from the end,
        // 3 - 2 = 1, and has to give the same digests.
        int offset;
    } sources[] = {{&fixed, 0}, {&wrapped, 1}, {&wrapped, -2}};
    for (const Source& s : sources)
    {
        TestValue md5, sha1, crc;
        s.buffer->MD5(&md5.v, s.offset, 3);
        s.buffer->SHA1(&sha1.v, s.offset, 3);
        s.buffer->CRC32(&crc.v, s.offset, 3);
        EXPECT_EQ(Text(md5.v), "900150983cd24fb0d6963f7d28e17f72");
        EXPECT_EQ(Text(sha1.v), "a9993e364706816aba3e25717850c26c9cd0d89d");
        EXPECT_EQ(crc.v.val, double(~published)); // the register without its final inversion
    }

    // A wrap region longer than the buffer repeats its bytes.
    Buffer_Standard repeated(9, eBuffer_Format_Fixed, 1);
    Load(repeated, {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'});
    TestValue once, thrice;
    repeated.MD5(&once.v, 0, -1);
    wrapped.MD5(&thrice.v, 1, 9);
    EXPECT_EQ(Text(once.v), Text(thrice.v));

    TestValue empty;
    fixed.CRC32(&empty.v, 0, 0);
    // With no bytes to process the register keeps its starting value, 0xFFFFFFFF, again without a
    // final inversion.
    EXPECT_EQ(empty.v.val, 4294967295.0);

    TestValue encoded;
    fixed.Base64encode(&encoded.v, 0, -1);
    EXPECT_EQ(Text(encoded.v), "YWJj");
    fixed.Base64encode(&encoded.v, 1, 1);
    // The single byte 'b' fills two characters and needs two '=' to complete the group of four;
    // the three bytes above needed none.
    EXPECT_EQ(Text(encoded.v), "Yg==");

    Buffer_Standard decoded;
    EXPECT_EQ(decoded.Base64decode("YWJjZA==", 0, -1), 1);
    // Comparing the full size shows that the buffer is sized to the decoded bytes: eight
    // characters with two '=' give 4.
    EXPECT_EQ(Bytes(decoded), (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(decoded.Base64decode("", 0, -1), 0);
    EXPECT_EQ(decoded.Base64decode(nullptr, 0, -1), 0);
}

TEST_F(BufferFiles, SaveTakesTheUsedRegion)
{
    Buffer_Standard b(16, eBuffer_Format_Fixed, 1);
    // Nothing has been written yet, so the used size is 0 although the buffer has 16 bytes. Saving
    // still succeeds and leaves an empty file.
    EXPECT_TRUE(b.Save("empty.bin", 0, -1));
    EXPECT_EQ(ReadFile(m_save / "empty.bin"), "");

    Load(b, Counting(10));
    struct Case
    {
        int offset, size;
        std::vector<uint8_t> file;
    } cases[] = {
        {0, -1, Counting(10)},
        {100, 5, {9}}, // past the used size: the last used byte
        {-4, 2, {0, 1}},
        {8, 50, {8, 9}},
    };
    for (const Case& c : cases)
    {
        // The same file is written again for each case, so a shorter save must also drop the
        // longer contents before it. ASSERT stops here because a failed save would leave the
        // previous case's file to be compared.
        ASSERT_TRUE(b.Save("sub/part.bin", c.offset, c.size));
        const std::string file = ReadFile(m_save / "sub/part.bin");
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.end()), c.file) << c.offset;
    }
}

TEST_F(BufferFiles, LoadReadsTheSaveAreaThenTheBundle)
{
    // The two copies differ in length, 4 against 6 bytes, so the size checked below also tells
    // which one was read.
    m_save.WriteFile("both.bin", "save");
    m_bundle.WriteFile("both.bin", "bundle");
    m_bundle.WriteFile("folder/only_bundle.bin", "from the bundle");

    Buffer_Standard empty;
    EXPECT_EQ(empty.Load("both.bin", 0, -1, 0), 1);
    EXPECT_EQ(empty.GetSize(), 4); // exactly the file
    EXPECT_EQ(empty.GetUsedSize(), 4);

    Buffer_Standard bundled;
    EXPECT_EQ(bundled.Load("Folder/Only Bundle.bin", 0, -1, 0), 1); // bundle names: lower case, '_'
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bundled.GetData()), 15), "from the bundle");

    Buffer_Standard partial(5, eBuffer_Format_Fixed, 1);
    EXPECT_EQ(partial.Load("both.bin", 1, 2, 3), 1);
    // Two bytes from file offset 1, "av", land at buffer offset 3. The bytes before them keep
    // their initial 0 and the buffer stays at 5.
    EXPECT_EQ(Bytes(partial), (std::vector<uint8_t>{0, 0, 0, 'a', 'v'}));

    // "both.bin" exists in both places, so the last three names fail because of their form and not
    // because the file is absent: web addresses are not fetched here, and ".." may not climb out
    // of the area.
    for (const char* name : {"missing.bin", "http://host/both.bin", "https://host/both.bin", "../both.bin"})
        EXPECT_EQ(empty.Load(name, 0, -1, 0), 0) << name;
    m_save.WriteFile("nothing.bin", "");
    Buffer_Standard none;
    EXPECT_EQ(none.Load("nothing.bin", 0, -1, 0), 1); // an empty file still counts as read
    EXPECT_EQ(none.GetSize(), 0);
}

TEST(BufferTransfer, CompressThenDecompressGivesTheUsedPart)
{
    Buffer_Standard b(64, eBuffer_Format_Fixed, 1);
    const std::string text = "compressible compressible compressible";
    // Uses 38 of the 64 bytes. If the unused tail were packed too, the inflated text would be
    // longer than the original and the comparison would fail.
    b.Write(text.data(), 1, text.size());
    unsigned length = 0;
    uint8_t* packed = b.Compress(0, -1, length);
    ASSERT_NE(packed, nullptr);
    // The buffer takes over the packed block through the final true, so packed is not freed here,
    // unlike inflated and tiny.
    Buffer_Standard stream(packed, int(length), eBuffer_Format_Fixed, 1, true);
    // A buffer built around existing memory starts with a used size of 0, and Decompress gives
    // null when nothing is used, as the last check of this test shows.
    stream.SetUsedSize(int(length));
    unsigned inflatedLength = 0;
    uint8_t* inflated = stream.Decompress(inflatedLength);
    ASSERT_NE(inflated, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(inflated), inflatedLength), text);
    MemoryManager::Free(inflated);

    // A single byte needs more room than length + 1% + 12.
    Buffer_Standard one(1, eBuffer_Format_Fixed, 1);
    one.Write("x", 1, 1);
    uint8_t* tiny = one.Compress(0, -1, length);
    EXPECT_NE(tiny, nullptr);
    MemoryManager::Free(tiny);

    Buffer_Standard unused(8, eBuffer_Format_Fixed, 1);
    // The buffer has 8 bytes but none of them used, so there is nothing to pack or unpack and both
    // calls give null.
    EXPECT_EQ(unused.Compress(0, -1, length), nullptr);
    EXPECT_EQ(unused.Decompress(length), nullptr);
}

TEST(BufferTransfer, BadStreamsGiveNull)
{
    LimitGuard guard;
    // Zeros inflate a thousandfold: 8 MiB from about 8 KiB.
    std::vector<uint8_t> zeros(8 << 20, 0);
    // compressBound gives the worst case. compress takes that room as input and overwrites
    // packedLength with the real length, to which the vector is then cut.
    uLongf packedLength = compressBound(uLong(zeros.size()));
    std::vector<uint8_t> packed(packedLength);
    ASSERT_EQ(compress(packed.data(), &packedLength, zeros.data(), uLong(zeros.size())), Z_OK);
    packed.resize(packedLength);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int64_t limit;
        // Only the start of the printed text. In zlib's codes -3 is Z_DATA_ERROR and -5 is
        // Z_BUF_ERROR; running past the limit and running out of input are both reported as -5.
        const char* printed;
    } cases[] = {
        {"not zlib",
         {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'},
         int64_t(256) << 20,
         "inflate failed with error:-3 "},
        {"past the limit", packed, int64_t(1) << 20, "inflate failed with error:-5 "},
        {"truncated",
         std::vector<uint8_t>(packed.begin(), packed.begin() + std::ptrdiff_t(packed.size() / 2)),
         int64_t(256) << 20, "inflate failed with error:-5 "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_MaxDecompressedSize = c.limit;
        Buffer_Standard b(int(c.bytes.size()), eBuffer_Format_Fixed, 1);
        Load(b, c.bytes);
        // Taken after the buffer has its bytes, so the difference measures what Decompress alone
        // takes and gives back.
        const int64_t before = MemoryManager::m_Total;
        unsigned length = 0;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(b.Decompress(length), nullptr);
        // rfind with position 0 can match only at the very start, so this checks the prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind(c.printed, 0), 0u);
        EXPECT_EQ(MemoryManager::m_Total, before); // everything taken was given back
    }

    // Exactly at the limit is still allowed.
    g_MaxDecompressedSize = int64_t(zeros.size());
    Buffer_Standard b(int(packed.size()), eBuffer_Format_Fixed, 1);
    Load(b, packed);
    unsigned length = 0;
    uint8_t* inflated = b.Decompress(length);
    ASSERT_NE(inflated, nullptr);
    EXPECT_EQ(length, zeros.size());
    MemoryManager::Free(inflated);
}
