// Vertex formats: layout, ids, the builder's refusals and deletion.
#include "Files/Vertex/VertexCall.h"

namespace
{
// Drives the vertex_format rows by name, then looks the finished format up by its id to check
// layout, masks and the renderer's description. Between begin and end one format is open in state
// that outlives the single call, and MakeFormat runs that whole sequence. The open format and the
// finished ones are shared by the tests, so the fixture finalizes them after each test. The size
// functions by type need no format and are checked outside the fixture.
struct VertexFormatTest : ::testing::Test
{
    void TearDown() override { FINALIZE_VertexFormats(); }
};

TEST_F(VertexFormatTest, ElementsArePackedInOrder)
{
    const int32_t id = MakeFormat({"position", "colour", "texcoord"});
    const VertexFormat* format = GetVertexFormat(id);
    ASSERT_NE(format, nullptr);
    // Position takes two floats, colour four bytes and texcoord two floats: 8 + 4 + 8 = 20, which
    // puts the offsets at 0, 8 and 12.
    EXPECT_EQ(format->stride, 20);
    EXPECT_EQ(format->count, 3);
    EXPECT_EQ(format->elements[0].offset, 0u);
    EXPECT_EQ(format->elements[1].offset, 8u);
    EXPECT_EQ(format->elements[2].offset, 12u);
    // fullMask has one bit per element, 1 + 2 + 4 = 7; 0x16 sets bits 1, 2 and 4, so it goes by
    // usage and not by place in the list.
    EXPECT_EQ(format->fullMask, 7u);
    EXPECT_EQ(format->usageMask, 0x16u);
    // The renderer's description: counts, types, normalised colour, usage indices.
    ASSERT_NE(format->rendererData, nullptr);
    EXPECT_EQ(format->rendererData[0].components, 2);
    EXPECT_EQ(format->rendererData[1].components, 4);
    EXPECT_EQ(format->rendererData[1].normalised, 1);
    EXPECT_EQ(format->rendererData[2].normalised, 0);
}

TEST_F(VertexFormatTest, IdsRunOnAndAreNeverReused)
{
    const int32_t first = MakeFormat({"position"});
    const int32_t second = MakeFormat({"position"});
    // Only the top byte is pinned, since the rest may depend on how many formats came before.
    EXPECT_EQ(first & 0xFF000000, 0x1000000);
    EXPECT_EQ(second, first + 1);
    VertexCall("vertex_format_delete", {Real(first)});
    EXPECT_EQ(GetVertexFormat(first), nullptr);
    EXPECT_NE(GetVertexFormat(second), nullptr);
    // The first id is free by now, yet the count goes on, so a stale id can't come to name a newer
    // format.
    EXPECT_EQ(MakeFormat({"colour"}), second + 1);
    EXPECT_EQ(VertexCall("vertex_format_delete", {Real(12345)}).error, ""); // names none: nothing
}

TEST_F(VertexFormatTest, CustomUsagesFiveAndSixAreTextureCoordinates)
{
    // Types 1, 4 and 6 take 4, 16 and 4 bytes, hence the stride of 24. Usages 5 and 6 share one
    // usage, so the second is told apart by usage index 1.
    const int32_t id = MakeFormat({"custom:1:5", "custom:4:6", "custom:6:7"});
    const VertexFormat* format = GetVertexFormat(id);
    EXPECT_EQ(format->elements[0].usage, eVU_TexCoord);
    EXPECT_EQ(format->elements[1].usage, eVU_TexCoord);
    EXPECT_EQ(format->elements[2].usage, 7);
    EXPECT_EQ(format->rendererData[1].usageIndex, 1);
    EXPECT_EQ(format->stride, 24);
}

TEST_F(VertexFormatTest, TheBuilderRefusesWhatItCannotDo)
{
    const struct
    {
        std::vector<const char*> before; // rows called first
        const char* row;
        std::vector<TestValue> args;
        const char* error;
    } cases[] = {
        {{}, "vertex_format_add_position", {}, "vertex_format_add_position(): haven't started a new format."},
        {{}, "vertex_format_end", {}, "vertex_format_end(): Can't end format, you haven't started one yet."},
        {{}, "vertex_format_begin", {Real(1)}, "vertex_format_begin(): Illegal argument count"},
        {{"vertex_format_begin"},
         "vertex_format_begin",
         {},
         "vertex_format_begin(): Can't start a new format, still creating another one."},
        {{"vertex_format_begin"},
         "vertex_format_add_custom",
         {Real(7), Real(1)},
         "vertex_format_add_custom(): illegal types"},
        {{"vertex_format_begin"},
         "vertex_format_add_custom",
         {Real(1), Real(15)},
         "vertex_format_add_custom(): illegal usage"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        // The last three cases leave a format begun and never ended; each case has to start with
        // none open.
        FINALIZE_VertexFormats();
        for (const char* row : c.before)
            VertexCall(row);
        EXPECT_EQ(VertexCall(c.row, c.args).error, c.error);
    }
}

TEST_F(VertexFormatTest, TheThirtyThirdElementIsTooMany)
{
    VertexCall("vertex_format_begin");
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(VertexCall("vertex_format_add_position").error, "");
    EXPECT_EQ(VertexCall("vertex_format_add_position").error,
              "vertex_format_add_position(): Too many elements");
    // The refused add leaves the format usable: it still ends, and element 31 holds the top bit of
    // the 32-bit mask, which is why there is no room for another.
    const VertexFormat* format = GetVertexFormat(int32_t(VertexCall("vertex_format_end").Number()));
    EXPECT_EQ(format->elements[31].bit, 0x80000000u);
}

TEST_F(VertexFormatTest, AnEmptyFormatHasStrideZero)
{
    const VertexFormat* format = GetVertexFormat(MakeFormat({}));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->stride, 0);
    EXPECT_EQ(format->fullMask, 0u);
    EXPECT_EQ(format->usageMask, 0u);
}

TEST(VertexFormatTypes, SizesByType)
{
    // Types 1 to 4 are one to four words of 4 bytes, 5 and 6 are a single word, and 0 and 7 lie
    // outside the range and give 0.
    const int32_t bytes[8] = {0, 4, 8, 12, 16, 4, 4, 0};
    const int32_t words[8] = {0, 1, 2, 3, 4, 1, 1, 0};
    for (int type = 0; type < 8; ++type)
    {
        EXPECT_EQ(VertexFormat::GetTypeSize(type), bytes[type]);
        EXPECT_EQ(VertexFormat::GetNumElementsInType(type), words[type]);
        EXPECT_EQ(VertexFormat::GetElementSizeInType(type), type >= 1 && type <= 6 ? 4 : 0);
    }
}
} // namespace
