// Legacy 3-D models: the table, recording, and the text form in files and buffers, on the
// renderer without a GL context.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics_API/GL_Context.h"
#include "Files/Option/Option_Main.h"
#include "support/CaptureConsole.h"
#include "support/FileAreaTest.h"

namespace
{
// Runs each test on the GL-free renderer with one fresh model and a console that captures what the
// loader prints. The globals the tests change are remembered here and put back in TearDown, so a
// test can set the draw colour freely.
struct Legacy3DModelTest : FileAreaTest
{
    CaptureConsole console;
    tagIConsole* savedConsole = nullptr;
    // Read when the fixture object is built, before SetUp runs, so it holds the value from before
    // the test.
    int32_t savedColour = Draw_Color;
    int32_t model = -1;
    void SetUp() override
    {
        FileAreaTest::SetUp();
        ASSERT_FALSE(GL_HasContext());
        Graphics_SetDeviceSize(0, 0);
        ASSERT_TRUE(GR_D3D_Init(nullptr, 640, 480, 0x8));
        // The old pointer has to be read before the next line replaces it.
        savedConsole = dbg_csol;
        dbg_csol = &console;
        model = GR_3DM_Create();
    }
    void TearDown() override
    {
        GR_3DM_Destroy(model);
        // The capturing console is a member of this fixture, so the global must stop pointing at
        // it before the fixture is destroyed.
        dbg_csol = savedConsole;
        Draw_Color = savedColour;
        FileAreaTest::TearDown();
    }
    // Looks the slot up again on each call and dereferences it, so it may be used only while the
    // fixture's model exists.
    C3D_Model& Model() { return *g_TheModels[size_t(model)]; }
    std::string SaveFile(const char* name)
    {
        // Binary mode keeps the bytes as written, which matters because the tests compare line
        // endings and offsets exactly. A file that can't be opened gives an empty string.
        std::ifstream in(m_save.Path() + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteSaveFile(const char* name, const std::string& text)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and a load may follow directly.
        std::ofstream(m_save.Path() + "/" + name, std::ios::binary) << text;
    }
};

// The closed 24-step cylinder of the examples.
void AddCylinder(int32_t model)
{
    // The arguments are two corners, two texture repeats, the closed flag and the step count. They
    // become a single entry of kind 11, not one entry for each vertex.
    GR_3DM_Cylinder(model, -1, -1, 0, 1, 1, 2, 1, 1, true, 24);
}

// Equal means bit for bit, so -0 and 0 would differ. The sizes are compared first, which keeps
// memcmp inside both arrays.
bool SameEntries(const std::vector<C3D_ModelEntry>& a, const std::vector<C3D_ModelEntry>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(C3D_ModelEntry)) == 0;
}

TEST_F(Legacy3DModelTest, TheTableReusesTheFirstFreeSlotAndIgnoresUnknownIds)
{
    // The fixture already holds one model, so the test compares these ids with each other and not
    // with fixed numbers.
    const int32_t a = GR_3DM_Create(), b = GR_3DM_Create();
    EXPECT_EQ(b, a + 1);
    // The slot of a is free while b is still in use, so getting a back shows that the table fills
    // the gap before it grows.
    GR_3DM_Destroy(a);
    EXPECT_EQ(GR_3DM_Create(), a);
    GR_3DM_Destroy(b);
    // The ids are one just freed, one below the table, g_ModelNumb itself and one far past it.
    for (int32_t id : {b, -1, g_ModelNumb, 1 << 30})
    {
        GR_3DM_Vertex(id, 1, 2, 3);
        GR_3DM_Draw(id, 0, 0, 0, -1);
        EXPECT_FALSE(GR_3DM_SaveToFile(id, "x.d3d")) << id;
        EXPECT_FALSE(GR_3DM_LoadFromFile(id, "x.d3d")) << id;
        EXPECT_FALSE(GR_3DM_SaveToBuffer(id, 0)) << id;
    }
    GR_3DM_Destroy(a);
    // An unknown id is refused silently, while a live model that can't load its file prints a
    // line, as the test of damaged texts expects.
    EXPECT_TRUE(console.text.empty()) << console.text;
}

TEST_F(Legacy3DModelTest, ACylinderSavesAsTextAndLoadsBackTheSameEntries)
{
    AddCylinder(model);
    GR_3DM_Vertex_Color(model, 0.5f, -2.25f, 3, 0xFFFFFFFFu, 0.5f);
    ASSERT_TRUE(GR_3DM_SaveToFile(model, "cyl.d3d"));
    const std::string text = SaveFile("cyl.d3d");
    // The search starts at index 5 to pass the line end after 100 and find the one after the
    // count. That gives the first six characters: the version and two entries, the cylinder and
    // the vertex.
    EXPECT_EQ(text.substr(0, text.find('\n', 5) + 1), "100\n2\n");
    // Ten numbers follow the kind, each with four decimals and padded to ten columns after a
    // blank. The closed flag is written as 1.0000.
    const std::string first =
        "11    -1.0000    -1.0000     0.0000     1.0000     1.0000     2.0000     1.0000     "
        "1.0000     1.0000    24.0000\n";
    // Offset 6 is just past the two header lines checked above.
    EXPECT_EQ(text.substr(6, first.size()), first);
    // A float can't hold 4294967295 and would print 4294967296, so this line shows that the colour
    // is kept as an integer. Words that the entry doesn't use are written as 0.0000.
    EXPECT_NE(text.find("\n3     0.5000    -2.2500     3.0000 4294967295.0000     0.5000     0.0000"),
              std::string::npos)
        << text;

    const std::vector<C3D_ModelEntry> saved = Model().entries;
    const int32_t other = GR_3DM_Create();
    ASSERT_TRUE(GR_3DM_LoadFromFile(other, "cyl.d3d"));
    // An exact comparison can succeed because the values, such as 0.5 and -2.25, need no more than
    // the four decimals that the text keeps.
    EXPECT_TRUE(SameEntries(g_TheModels[size_t(other)]->entries, saved));
    GR_3DM_Destroy(other);
}

TEST_F(Legacy3DModelTest, ABufferRoundTripWorksFromAnyPosition)
{
    AddCylinder(model);
    GR_3DM_Primitive_Begin(model, 5);
    GR_3DM_Vertex_N_Texture_Color(model, 1, 2, 3, 0, 0, 1, 0.25f, 0.75f, 0x00FF00, 1);
    GR_3DM_Primitive_End(model);
    const std::vector<C3D_ModelEntry> saved = Model().entries;
    // Starting at 13 as well as 0 shows that the save writes from the buffer's current position.
    for (int64_t start : {int64_t(0), int64_t(13)})
    {
        // The four entries need more than 64 bytes of text, so the buffer has to grow during the
        // save.
        const int32_t buffer = CreateBuffer(64, eBuffer_Format_Grow, 1);
        IBuffer* b = GetIBuffer(buffer);
        b->Seek(eBuffer_Start, start);
        ASSERT_TRUE(GR_3DM_SaveToBuffer(model, buffer));
        // The save leaves the position at the start of the buffer, not at the end of the text.
        EXPECT_EQ(b->GetPosition(), 0);
        const std::string head(reinterpret_cast<const char*>(b->GetData() + start), 13);
        // In a buffer each line also ends with a zero byte, and the numbers aren't padded. The
        // count is 4: cylinder, begin, vertex and end. The length 13 is given because a plain
        // literal would stop at the first zero.
        EXPECT_EQ(head, std::string("100\n\0"
                                    "4\n\0"
                                    "11 -1",
                                    13));
        // Position 40 lies inside the text, so the load can succeed only if it doesn't begin at
        // the current position.
        b->Seek(eBuffer_Start, 40);
        const int32_t other = GR_3DM_Create();
        ASSERT_TRUE(GR_3DM_LoadFromBuffer(other, buffer)) << console.text;
        EXPECT_TRUE(SameEntries(g_TheModels[size_t(other)]->entries, saved)) << start;
        GR_3DM_Destroy(other);
        FreeIBuffer(buffer);
    }
    // A fixed buffer that refuses a line makes the save false.
    const int32_t small = CreateBuffer(16, eBuffer_Format_Fixed, 1);
    // The two header lines take 5 + 3 = 8 of the 16 bytes, and the cylinder's line no longer fits.
    // The save therefore fails after it has already written something.
    EXPECT_FALSE(GR_3DM_SaveToBuffer(model, small));
    FreeIBuffer(small);
    EXPECT_FALSE(GR_3DM_SaveToBuffer(model, 1 << 20));
}

TEST_F(Legacy3DModelTest, DamagedTextsLoadNothingAndSayWhereOnce)
{
    // A complete line is a kind followed by ten numbers. The rows below each break one condition
    // of the text around such lines.
    const std::string good = "2 1.0 2.0 3.0 0 0 0 0 0 0 0\n";
    struct Row
    {
        const char* name;
        std::string text;
        bool write;
    } rows[] = {
        {"version 99", "99\n1\n" + good, true},
        {"short line", "100\n1\n2 1.0 2.0 3.0 0 0 0 0 0 0\n", true},
        {"words", "100\n1\n2 a b c d e f g h i j\n", true},
        {"fewer lines than the count", "100\n3\n" + good + good, true},
        {"huge count", "100\n2147483647\n" + good, true},
        {"NaN colour", "100\n1\n3 1 2 3 nan 1 0 0 0 0 0\n", true},
        {"negative colour", "100\n1\n3 1 2 3 -1 1 0 0 0 0 0\n", true},
        {"infinite steps", "100\n1\n13 0 0 0 1 1 1 1 1 inf 0\n", true},
        {"steps past int32", "100\n1\n11 0 0 0 1 1 1 1 1 1 3000000000\n", true},
        {"NaN type", "100\n1\n0 nan 0 0 0 0 0 0 0 0 0\n", true},
        {"kind 16", "100\n1\n16 0 0 0 0 0 0 0 0 0 0\n", true},
        {"kind -1", "100\n1\n-1 0 0 0 0 0 0 0 0 0 0\n", true},
        {"empty", "", true},
        {"only separators", "\r\n\n\r", true},
        {"missing file", "", false},
    };
    for (const Row& row : rows)
    {
        console.text.clear();
        // The vertex gives the model something to lose: the entries must be empty after a failed
        // load, so old content doesn't survive it.
        GR_3DM_Vertex(model, 1, 1, 1);
        // Each row has its own file name, so the row without a file can't pick up one written by
        // an earlier row. The index comes from the row's address, which works because the loop
        // takes the rows by reference.
        const std::string name = std::string("bad") + std::to_string(&row - rows) + ".d3d";
        if (row.write) WriteSaveFile(name.c_str(), row.text);
        EXPECT_FALSE(GR_3DM_LoadFromFile(model, name.c_str())) << row.name;
        EXPECT_TRUE(Model().entries.empty()) << row.name;
        // One line end means one message for each failed load, however many lines of the text are
        // bad.
        EXPECT_EQ(std::count(console.text.begin(), console.text.end(), '\n'), 1) << row.name << console.text;
        EXPECT_NE(console.text.find(name), std::string::npos) << row.name << console.text;
    }
}

TEST_F(Legacy3DModelTest, CountsAndSeparatorsThatStillLoad)
{
    // Made before the table: GCC 12 reports a false out-of-bounds copy at -O2 for a temporary's
    // concatenation.
    std::string crlf("100\r\n\0\0"
                     "2\r\n",
                     10);
    // The second entry uses other spellings of numbers: a plus sign, an exponent and a fraction
    // without a leading zero. It also ends without a line end. The literal above is split after
    // its zero bytes because \0 followed by 2 would be read as one octal escape.
    crlf += "2 1 2 3 0 0 0 0 0 0 0\r\n+6 1e1 -2 .5 0 0 1 0 0 0 0";
    struct Row
    {
        const char* name;
        std::string text;
        size_t entries;
    } rows[] = {
        {"no count line", "100\n", 0},
        {"count 0", "100\n0\n2 1 2 3 0 0 0 0 0 0 0\n", 0},
        {"negative count", "100\n-4\n", 0},
        {"later text ignored", "100\n1\n2 1 2 3 0 0 0 0 0 0 0 extra\ngarbage\n", 1},
        {"CR LF and zero bytes, last line unended", crlf, 2},
    };
    for (const Row& row : rows)
    {
        WriteSaveFile("ok.d3d", row.text);
        EXPECT_TRUE(GR_3DM_LoadFromFile(model, "ok.d3d")) << row.name << console.text;
        // The same model is loaded for all rows, so these sizes also show that a load replaces the
        // entries. If it appended, the last row would give 3 and not 2.
        EXPECT_EQ(Model().entries.size(), row.entries) << row.name;
    }
    // The checks below use what the last row left in the model, and index 1 must exist before it
    // is read.
    ASSERT_EQ(Model().entries.size(), 2u);
    EXPECT_EQ(Model().entries[1].kind, 6);
    // Words hold raw bits, so a float has to be cast back before it is compared: 1e1 was read as
    // 10.
    EXPECT_EQ(std::bit_cast<float>(Model().entries[1].words[0]), 10.0f);
    EXPECT_EQ(std::bit_cast<float>(Model().entries[1].words[2]), 0.5f);
    EXPECT_TRUE(console.text.empty()) << console.text;
}

TEST_F(Legacy3DModelTest, DrawingRecordsOncePerTextureAndColourMarksTheDrawColourVertices)
{
    AddCylinder(model);
    GR_3DM_Primitive_Begin(model, ePrim_TriangleList);
    GR_3DM_Vertex_Color(model, 0, 0, 0, 0x0000FF, 1);
    GR_3DM_Vertex_Color(model, 1, 0, 0, 0x0000FF, 1);
    GR_3DM_Vertex_Color(model, 1, 1, 0, 0x0000FF, 1);
    GR_3DM_Primitive_End(model);
    Draw_Color = int32_t(0xFF00FF00u);
    GR_3DM_Draw(model, 0, 0, 0, -1);
    ASSERT_EQ(Model().recorders.size(), 1u);
    // Later draws are checked through this reference, so they must keep using this same recorder.
    GraphicsRecorder& recorder = *Model().recorders[0];
    // Closed 24 steps: two fans of 24 triangles, a strip of 48, and the explicit triangle.
    const size_t triangles = recorder.triangles.vertices.size();
    // That makes 97 triangles of three separate vertices, 291 in all.
    EXPECT_EQ(triangles, size_t(3 * (24 + 24 + 48 + 1)));
    EXPECT_EQ(recorder.colour, 0xFF00FF00u);
    // Neither the texture nor the colour has changed, so moving the model reuses the recording and
    // adds no vertices.
    GR_3DM_Draw(model, 5, 5, 5, -1);
    EXPECT_EQ(Model().recorders.size(), 1u);
    EXPECT_EQ(recorder.triangles.vertices.size(), triangles);

    // Another colour rewrites only the draw-colour vertices.
    Draw_Color = int32_t(0xFFFF0001u);
    GR_3DM_Draw(model, 0, 0, 0, -1);
    // Bit 0 is cleared before the colour is kept, so 0xFFFF0001 becomes 0xFFFF0000.
    EXPECT_EQ(recorder.colour, 0xFFFF0000u);
    EXPECT_EQ(recorder.triangles.vertices.front().colour, 0xFFFF0000u);
    // The last vertex belongs to the explicit triangle. Its colour has bit 0 set, and that marks
    // it as one to leave alone.
    EXPECT_EQ(recorder.triangles.vertices.back().colour, 0xFF0000FFu);

    // A model whose entries never use the draw colour records colour 0.
    const int32_t coloured = GR_3DM_Create();
    GR_3DM_Primitive_Begin(coloured, ePrim_PointList);
    GR_3DM_Vertex_Color(coloured, 0, 0, 0, 0x0000FF, 1);
    GR_3DM_Primitive_End(coloured);
    GR_3DM_Draw(coloured, 0, 0, 0, 7);
    EXPECT_EQ(g_TheModels[size_t(coloured)]->recorders.at(0)->colour, 0u);
    GR_3DM_Destroy(coloured);
}
TEST_F(Legacy3DModelTest, RecordedPointsPastTheBatchLimitAllReachTheBatch)
{
    GraphicsRecorder recorder;
    // The sizes below are taken from the batch limit itself, so the test passes the limit whatever
    // its value is.
    const int32_t most = Graphics::GetMaxDynamicVertexCount();
    const std::vector<SVertexNormal_Float> vertices(size_t(most) * 2 + 2);
    // Twice the limit plus two is even, so no line is cut in half, and it takes more than two full
    // batches.
    recorder.AddPrims(ePrim_LineList, int32_t(vertices.size()), vertices.data());
    recorder.AddPrims(ePrim_PointList, most + 1, vertices.data());
    Graphics::ResetVBuffers();
    recorder.Draw(0, 0, 0);
    EXPECT_EQ(g_TrianglesDrawn, most + 1); // points count here, lines do not
    // Nothing may stay queued after the draw, including the single point that goes past the limit.
    EXPECT_EQ(Graphics::CurrentVertexCount(), 0);
}
} // namespace
