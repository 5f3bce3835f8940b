// Value records of the container text forms: current, old and oldest records, what is never
// restored from outside, and the bounds a hostile record meets. Also the container epsilon.
#include <gtest/gtest.h>

#include <string>

#include "Files/Instance/Array.h"
#include "Files/Support/CompareVal.h"
#include "Files/Support/DSTestSupport.h"
#include "Files/Support/Stream.h"
#include "support/ObjectWorld.h"

namespace
{
// The record of one value read back from hexadecimal bytes in `mode`.
struct ReadBack
{
    TestValue value;
    bool ok = false;
    // The constructor does the whole read, so a test that expects printed output starts its
    // capture before declaring a ReadBack. The stream ends with the constructor; what the tests
    // look at afterwards is the value and the result of ReadValue.
    ReadBack(const std::string& hex, int32_t mode)
    {
        CStream stream;
        stream.ConvertFromString(hex.c_str());
        ok = ReadValue(&value.v, &stream, mode);
    }
};

std::string Written(const RValue* value)
{
    CStream stream;
    WriteValue(&stream, value);
    const char* text = nullptr;
    stream.ConvertToString(text);
    return Taken(const_cast<char*>(text));
}

// `levels` arrays, each holding the next, the innermost holding the real 0.
std::string NestedArrays(int levels)
{
    // Each level adds eight bytes: the kind word 2 and the count 1, both little-endian. The
    // innermost real takes twelve, a kind word of 0 and an eight-byte double, so three levels make
    // 3 * 8 + 12 = 36 bytes.
    std::string hex;
    for (int i = 0; i < levels; ++i)
        hex += "0200000001000000";
    return hex + "000000000000000000000000";
}
} // namespace

TEST(ValueRecords, CurrentRecordsByKind)
{
    struct Row
    {
        const char* label;
        TestValue value;
        const char* hex;
    };
    // Words and payloads are little-endian. The real 5 is 0x4014000000000000, so its bytes end in
    // 1440. A bool carries its payload as a double, 1 ending in F03F. A string has a byte count
    // and no terminator, and undefined is the kind word alone.
    const Row rows[] = {
        {"real", Real(5), "000000000000000000001440"},
        {"bool", Bool(1), "0D000000000000000000F03F"},
        {"string", Str("ab"), "01000000020000006162"},
        {"string without text", NoRecordString(), "0100000000000000"},
        {"int32", Int32(-2), "07000000FEFFFFFF"},
        {"int64", Int64(0x0102030405060708), "0A0000000807060504030201"},
        {"undefined", Kind(VALUE_UNDEFINED), "05000000"},
        {"marks are not written", Marked(3, KIND_MARK_DS_MAP), "000000000000000000000840"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Written(&row.value.v), row.hex);
        ReadBack back(row.hex, RECORD_CURRENT);
        ASSERT_TRUE(back.ok);
        // The mask drops the container mark, so the marked row is expected back as a plain real.
        EXPECT_EQ(back.value.v.kind, row.value.v.kind & MASK_KIND_RVALUE);
        // Comparing the bytes written again checks the payload of every row without a branch for
        // each kind.
        EXPECT_EQ(Written(&back.value.v), row.hex) << "round trip";
    }
}

TEST(ValueRecords, PointersAreNeverRestoredAndUnknownKindsReadAsUndefined)
{
    // The payload is not zero, so a null pointer here shows that the reader dropped it while
    // keeping the kind.
    ReadBack pointer("03000000EFBEADDE00000000", RECORD_CURRENT);
    ASSERT_TRUE(pointer.ok);
    EXPECT_EQ(pointer.value.v.kind, uint32_t(VALUE_PTR));
    EXPECT_EQ(pointer.value.v.ptr, nullptr);

    ::testing::internal::CaptureStdout();
    ReadBack object("06000000", RECORD_CURRENT);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Attempting to ReadValue for unsupported type 6\n");
    EXPECT_EQ(object.value.v.kind, uint32_t(VALUE_UNDEFINED));

    // A kind word carrying a container mark is no record: it must not come back marked.
    ::testing::internal::CaptureStdout();
    // The kind word reads as 0x80000000. Its low bits are those of a real and eight payload bytes
    // follow, so a reader that masked the mark away would return the real 0 here.
    ReadBack marked("00000080"
                    "0000000000000000",
                    RECORD_OLD);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(marked.value.v.kind, uint32_t(VALUE_UNDEFINED));
}

TEST(ValueRecords, OldAndOldestRecords)
{
    struct Row
    {
        const char* label;
        const char* hex;
        int32_t mode;
        uint32_t kind;
        const char* text; // for strings
        double real;      // for reals
    };
    // An oldest record holds the kind, a double, a byte count and the text, whatever the kind. The
    // same 5 and "y" therefore appear in two rows, and the kind decides which one is taken. Fields
    // that do not apply to a row's kind are fillers and go unchecked.
    const Row rows[] = {
        {"old real", "000000000000000000001440", RECORD_OLD, VALUE_REAL, nullptr, 5},
        {"old string", "010000000100000078", RECORD_OLD, VALUE_STRING, "x", 0},
        {"old int32 has no payload", "07000000", RECORD_OLD, VALUE_INT32, nullptr, 0},
        {"old ptr is null", "03000000", RECORD_OLD, VALUE_PTR, nullptr, 0},
        {"old object is undefined", "06000000", RECORD_OLD, VALUE_UNDEFINED, nullptr, 0},
        {"old accessor is undefined", "0B000000", RECORD_OLD, VALUE_UNDEFINED, nullptr, 0},
        {"old vec3 is undefined", "04000000", RECORD_OLD, VALUE_UNDEFINED, nullptr, 0},
        {"old iterator is undefined", "0E000000", RECORD_OLD, VALUE_UNDEFINED, nullptr, 0},
        {"oldest kind 1 is the string",
         "01000000000000000000144001000000"
         "79",
         RECORD_OLDEST, VALUE_STRING, "y", 0},
        {"oldest kind 0 is the real",
         "00000000000000000000144001000000"
         "79",
         RECORD_OLDEST, VALUE_REAL, nullptr, 5},
        {"oldest object kind is a plain real", "06000000000000000000F03F00000000", RECORD_OLDEST, VALUE_REAL,
         nullptr, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        ReadBack back(row.hex, row.mode);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.value.v.kind, row.kind);
        if (row.text)
        {
            EXPECT_STREQ(RValue_Text(&back.value.v), row.text);
        }
        if (row.kind == VALUE_REAL)
        {
            EXPECT_EQ(back.value.v.val, row.real);
        }
        if (row.kind == VALUE_PTR)
        {
            EXPECT_EQ(back.value.v.ptr, nullptr);
        }
    }
}

TEST(ValueRecords, CutShortRecordsReadZeros)
{
    // Four bytes of kind and three of payload. The 0x14 that is present must not leak into the
    // double: a partly filled one would be tiny but not zero.
    ReadBack real("00000000000014", RECORD_CURRENT);
    ASSERT_TRUE(real.ok);
    EXPECT_EQ(real.value.v.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(real.value.v.val, 0);
    // The count is 0x7FFFFFFF with two bytes left, so the text is those two.
    ReadBack text("01000000FFFFFF7F6162", RECORD_CURRENT);
    ASSERT_TRUE(text.ok) << "a string count is cut to the bytes left";
    EXPECT_STREQ(RValue_Text(&text.value.v), "ab");
}

class ValueRecordArrays : public ObjectWorld
{
};

TEST_F(ValueRecordArrays, ArraysRoundTripAndHostileCountsAndNestingAreRefused)
{
    ReadBack nested(NestedArrays(3), RECORD_CURRENT);
    ASSERT_TRUE(nested.ok);
    EXPECT_EQ(Written(&nested.value.v), NestedArrays(3));

    struct Row
    {
        const char* label;
        std::string hex;
        bool ok;
    };
    // Unlike a string's, an array's count is not cut to fit: the read fails. A record takes at
    // least its four-byte kind word, so three need twelve bytes where eight remain, while two fit
    // exactly.
    const Row rows[] = {
        {"256 levels", NestedArrays(256), true},
        {"257 levels", NestedArrays(257), false},
        {"negative count", "02000000FFFFFFFF", false},
        {"count past the bytes left", "02000000FFFFFF7F00000000", false},
        {"count of records that cannot all be there",
         "020000000300000005000000"
         "05000000",
         false},
        {"count that just fits",
         "020000000200000005000000"
         "05000000",
         true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        ReadBack back(row.hex, RECORD_CURRENT);
        EXPECT_EQ(back.ok, row.ok);
        if (!row.ok)
        {
            // A refused record leaves no partly built array behind, even when the fault lies 257
            // levels down.
            EXPECT_EQ(back.value.v.kind, uint32_t(VALUE_UNDEFINED));
        }
    }
}

TEST_F(ValueRecordArrays, AnArrayHoldingItselfIsWrittenToTheNestingLimit)
{
    TestValue array;
    array.v.kind = VALUE_ARRAY;
    array.v.pArray = ARRAY_RefAlloc();
    Array_SetLength(array.v.pArray, 1);
    // The array becomes its own element, so without a nesting limit the write would never end.
    COPY_RValue(&array.v.pArray->m_Array[0], &array.v);

    ::testing::internal::CaptureStdout();
    const std::string hex = Written(&array.v);
    ::testing::internal::GetCapturedStdout();
    // The writer has to stop at a depth the reader still accepts, or its own output would be
    // refused.
    ReadBack back(hex, RECORD_CURRENT);
    EXPECT_TRUE(back.ok) << "what the writer makes the reader takes";
    FREE_RValue(&array.v.pArray->m_Array[0]); // break the cycle
}

TEST(ContainerEpsilon, SetPrecisionStoresTheMagnitude)
{
    // The epsilon is shared by the whole process, so it is saved here and put back at the end. The
    // checks between are EXPECTs, which carry on after a failure and so still reach the restore.
    const double saved = theprec.load();
    EXPECT_EQ(theprec.load(), 1e-08);
    EXPECT_EQ(DS_SetPrecision(-0.5), 0.5);
    EXPECT_EQ(theprec.load(), 0.5);
    DS_SetPrecision(saved);
}
