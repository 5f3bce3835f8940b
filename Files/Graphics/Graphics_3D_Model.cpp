// Legacy 3-D models: the table, the entries, the text form and drawing through recordings.
#include "Files/Graphics/Graphics_3D_Model.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Texture.h"
#include "Files/Option/Option_Main.h"
#include "Files/Support/Stream.h"

// Keeps a table of 3-D models, each a list of entries made of a kind and ten raw 32-bit words, and
// loads, saves and draws them. The first draw with a texture replays the entries through the
// primitive builder into a recorder, which reduces them to triangle, line and point lists; later
// draws with that texture reuse the recording, recoloured when the draw colour has changed. Static
// vertex buffers hold copies of the recorded triangles and can be dropped at any time, since the
// next draw makes them again from the lists. The word layout of each kind is shared by the adding
// functions, the text form and the replay, so all three must change together.
std::vector<std::unique_ptr<C3D_Model>> g_TheModels;
// Slots handed out so far, not live models: a destroyed model leaves a null slot that is still
// counted. The vector itself may be longer.
int32_t g_ModelNumb = 0;

namespace
{
constexpr int32_t kModelFormatVersion = 100;
// Valid kinds are 0 to 15; the loader refuses the rest.
constexpr int32_t kModelKinds = 16;
constexpr int32_t kVerticesPerStaticBuffer = 999999; // a multiple of 3: no triangle is split

// How a word of an entry is held.
enum class WordKind
{
    Float,
    Colour,  // uint32
    Integer, // int32: closed flag, step count
};

// The positions mirror the order in which the GR_3DM_ functions below store their arguments. A
// wrong answer here would save and load a word's bits as the wrong type.
WordKind WordKindOf(int32_t kind, int32_t word)
{
    switch (kind)
    {
    case 3:
        return word == 3 ? WordKind::Colour : WordKind::Float;
    case 5:
        return word == 5 ? WordKind::Colour : WordKind::Float;
    case 7:
        return word == 6 ? WordKind::Colour : WordKind::Float;
    case 9:
        return word == 8 ? WordKind::Colour : WordKind::Float;
    case 11:
    case 12:
        return word >= 8 ? WordKind::Integer : WordKind::Float;
    case 13:
        return word == 8 ? WordKind::Integer : WordKind::Float;
    default:
        return WordKind::Float;
    }
}

// The numeric value a word is written as.
double WordValue(const C3D_ModelEntry& entry, int32_t word)
{
    // The same bits mean different numbers by kind: 0x3F800000 is 1.0 as a float but 1065353216 as
    // a colour. A double holds either exactly.
    const uint32_t bits = entry.words[word];
    switch (WordKindOf(entry.kind, word))
    {
    case WordKind::Colour:
        return double(bits);
    case WordKind::Integer:
        return double(int32_t(bits));
    default:
        return double(std::bit_cast<float>(bits));
    }
}

// Reinterprets the bits without converting, so it is meant for float words only; colours and
// integers are read from `words` directly.
float F(const C3D_ModelEntry& entry, int32_t word)
{
    return std::bit_cast<float>(entry.words[word]);
}

C3D_Model* ModelAt(int32_t index)
{
    // Null covers an index out of range as well as a destroyed model, so callers need one test for
    // both.
    if (index < 0 || index >= g_ModelNumb || size_t(index) >= g_TheModels.size()) return nullptr;
    return g_TheModels[size_t(index)].get();
}

// ---- text form ----------------------------------------------------------------------------

// Number text independent of the C locale: "%d", and "%.4f" right-aligned in `width`.
void AppendInt(std::string& out, int32_t value)
{
    // The longest int32, "-2147483648", takes 11 characters, so the conversion cannot run out of
    // room.
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void AppendFixed4(std::string& out, double value, size_t width)
{
    // Fixed notation writes out every digit; the largest double needs 309 of them before the
    // point, which still fits.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    const size_t length = size_t(result.ptr - text);
    // The width is a minimum. 1.5 in width 10 gets four spaces before "1.5000", while the colour
    // 16777215 becomes "16777215.0000", longer than the field and uncut.
    if (length < width) out.append(width - length, ' ');
    out.append(text, length);
}

// The lines of the text: "100", the count, then one per entry; `fieldWidth` 10 gives the file's
// " %10.4f" fields, 0 the buffer's " %.4f".
std::vector<std::string> ModelTextLines(const std::vector<C3D_ModelEntry>& entries, size_t fieldWidth)
{
    std::vector<std::string> lines;
    lines.reserve(entries.size() + 2);
    lines.emplace_back(std::to_string(kModelFormatVersion) + "\n");
    // The loader reads exactly this many entry lines, so the count has to match the lines that
    // follow.
    lines.emplace_back(std::to_string(entries.size()) + "\n");
    for (const C3D_ModelEntry& entry : entries)
    {
        std::string line;
        AppendInt(line, entry.kind);
        // All ten words are written whatever the kind uses, because ParseEntry refuses a line with
        // fewer than eleven numbers.
        for (int32_t word = 0; word < 10; ++word)
        {
            line += ' ';
            AppendFixed4(line, WordValue(entry, word), fieldWidth);
        }
        line += '\n';
        lines.push_back(std::move(line));
    }
    return lines;
}

// Lines of a byte range: zero, LF and CR bytes separate them and empty lines are skipped; a
// last line without an end is whole.
class ModelLineReader
{
public:
    // The bytes are borrowed and must outlive the reader.
    ModelLineReader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    // The next line, false at the end of the text.
    bool Next(std::string& line)
    {
        auto separator = [](uint8_t b) { return b == 0 || b == '\n' || b == '\r'; };
        // Skipping whole runs makes CR LF a single break: "100\r\n\r\n2" yields "100" and then
        // "2".
        while (m_at < m_size && separator(m_bytes[m_at]))
            ++m_at;
        if (m_at >= m_size) return false;
        const size_t start = m_at;
        while (m_at < m_size && !separator(m_bytes[m_at]))
            ++m_at;
        line.assign(reinterpret_cast<const char*>(m_bytes + start), m_at - start);
        // Counts the lines returned, not line ends, so with blank lines in the text a reported
        // number is lower than the one an editor shows.
        ++m_lineNumber;
        return true;
    }
    int32_t LineNumber() const { return m_lineNumber; }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
    // Stays 0 until a line is read, which is the line number an empty text is reported with.
    int32_t m_lineNumber = 0;
};

void SkipBlanks(const char*& p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\v' || *p == '\f'))
        ++p;
}

// As "%d" and "%f" read: blanks, an optional sign, the number.
bool ReadInt(const char*& p, const char* end, int32_t& out)
{
    // from_chars neither skips blanks nor takes a leading plus, so both are consumed by hand
    // first.
    SkipBlanks(p, end);
    if (p < end && *p == '+') ++p;
    const auto result = std::from_chars(p, end, out);
    // A number too large for int32 is refused here as well, and `p` is not moved past it.
    if (result.ec != std::errc()) return false;
    p = result.ptr;
    return true;
}

bool ReadNumber(const char*& p, const char* end, double& out)
{
    SkipBlanks(p, end);
    if (p < end && *p == '+') ++p;
    // The general format takes plain and exponent notation alike, so "1e3" reads the same as
    // "1000.0000".
    const auto result = std::from_chars(p, end, out, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Past the double range: an infinity, which a float word then holds.
        out = (p < end && *p == '-') ? -HUGE_VAL : HUGE_VAL;
    }
    else if (result.ec != std::errc())
        return false;
    p = result.ptr;
    return true;
}

// The count line as atoi reads it, saturating instead of overflowing.
int64_t CountOf(const std::string& line)
{
    const char* p = line.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Reading stops at the first character that is not a digit: "12abc" gives 12 and "abc" gives
    // 0. The cap of 2147483648 is applied after each digit, so the next multiplication by ten
    // stays well inside int64.
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t(INT32_MAX) + 1);
    return negative ? -value : value;
}

// One entry line, or the reason it is refused.
const char* ParseEntry(const std::string& line, C3D_ModelEntry& entry)
{
    // Returns null for a good line, otherwise a static text for the log. The entry may be partly
    // filled on refusal, so the caller must drop it.
    const char* p = line.data();
    const char* end = p + line.size();
    if (!ReadInt(p, end, entry.kind)) return "fewer than eleven numbers";
    // All ten numbers are read before any is judged, as their meaning depends on the kind.
    // Whatever follows the eleventh number on the line is ignored.
    double values[10];
    for (double& value : values)
        if (!ReadNumber(p, end, value)) return "fewer than eleven numbers";
    if (entry.kind < 0 || entry.kind >= kModelKinds) return "unknown entry kind";
    for (int32_t word = 0; word < 10; ++word)
    {
        const double value = values[word];
        switch (WordKindOf(entry.kind, word))
        {
        case WordKind::Colour:
            // The negated form also refuses NaN, which would pass a test written as two "out of
            // range" comparisons. Without the check the conversion to an integer would be
            // undefined.
            if (!(value >= 0.0 && value <= 4294967295.0)) return "colour out of range";
            // A fraction is cut off: 255.9 becomes 255.
            entry.words[word] = uint32_t(value);
            break;
        case WordKind::Integer:
            if (!(value >= -2147483648.0 && value <= 2147483647.0)) return "integer out of range";
            entry.words[word] = uint32_t(int32_t(value));
            break;
        // 2147483520 is the largest float below 2 to the power 31, so an accepted primitive type
        // still fits an int32 after rounding. NaN fails the comparison and is refused too.
        default:
            // The begin entry's primitive type is turned back into an integer when replayed.
            if (entry.kind == 0 && word == 0 && !(std::fabs(value) <= 2147483520.0))
                return "primitive type out of range";
            entry.words[word] = std::bit_cast<uint32_t>(float(value));
            break;
        }
    }
    return nullptr;
}

// Parses the whole text; the entries are handed over only when all of it is valid.
bool LoadModelText(C3D_Model& model, const uint8_t* bytes, size_t size, const char* source)
{
    // Cleared before parsing, so a failed load leaves an empty model and not the previous one.
    model.Clear();
    ModelLineReader reader(bytes, size);
    std::string line;
    // Reports the last line read; when lines run out, that is the final line of the text.
    auto fail = [&](const char* why)
    {
        dbg_csol->Output("3-D model %s: line %d: %s\n", source, reader.LineNumber(), why);
        return false;
    };
    if (!reader.Next(line)) return fail("empty");
    // The comparison is exact: even a trailing blank after 100 is refused.
    if (line != "100") return fail("not a model of version 100");
    if (!reader.Next(line)) return true; // no count line: an empty model
    const int64_t count = CountOf(line);
    std::vector<C3D_ModelEntry> entries;
    // The count decides how much is read, so further lines are ignored and a count of zero or
    // below gives an empty model. Nothing is reserved from it: an enormous count merely fails when
    // the lines run out.
    for (int64_t i = 0; i < count; ++i)
    {
        if (!reader.Next(line)) return fail("fewer entry lines than the count");
        C3D_ModelEntry entry{};
        if (const char* why = ParseEntry(line, entry)) return fail(why);
        entries.push_back(entry);
    }
    for (const C3D_ModelEntry& entry : entries)
        model.AddEntry(entry.kind, entry.words);
    return true;
}

// ---- replay -------------------------------------------------------------------------------

int32_t ReplayPrimType(float value)
{
    // The type was stored as a float, so it is rounded back to the nearest integer.
    return int32_t(std::lround(value));
}

// Replays one entry through the primitive builder; true when it used the draw colour.
bool ReplayEntry(const C3D_ModelEntry& e, int64_t texture)
{
    // The result tells Draw whether the recording depends on the draw colour. Vertex kinds that
    // carry their own colour return false; plain vertices and the ready-made shapes return true.
    const uint32_t* w = e.words;
    switch (e.kind)
    {
    // The texture comes from the draw call, not from the entry, so one model can be recorded once
    // for each texture.
    case 0:
        GR_3D_Primitive_Begin(ReplayPrimType(F(e, 0)), texture);
        return false;
    case 1:
        GR_3D_Primitive_End();
        return false;
    case 2:
        GR_3D_Vertex(F(e, 0), F(e, 1), F(e, 2));
        return true;
    case 3:
        GR_3D_Vertex_Color(F(e, 0), F(e, 1), F(e, 2), w[3], F(e, 4));
        return false;
    case 4:
        GR_3D_Vertex_Texture(F(e, 0), F(e, 1), F(e, 2), F(e, 3), F(e, 4));
        return true;
    case 5:
        GR_3D_Vertex_Texture_Color(F(e, 0), F(e, 1), F(e, 2), F(e, 3), F(e, 4), w[5], F(e, 6));
        return false;
    case 6:
        GR_3D_Vertex_N(F(e, 0), F(e, 1), F(e, 2), F(e, 3), F(e, 4), F(e, 5));
        return true;
    case 7:
        GR_3D_Vertex_N_Color(F(e, 0), F(e, 1), F(e, 2), F(e, 3), F(e, 4), F(e, 5), w[6], F(e, 7));
        return false;
    case 8:
        GR_3D_Vertex_N_Texture(F(e, 0), F(e, 1), F(e, 2), F(e, 3), F(e, 4), F(e, 5), F(e, 6), F(e, 7));
        return true;
    case 9:
        GR_3D_Vertex_N_Texture_Color(F(e, 0), F(e, 1), F(e, 2), F(e, 3), F(e, 4), F(e, 5), F(e, 6), F(e, 7),
                                     w[8], F(e, 9));
        return false;
    case 10:
        GR_3D_Draw_Block(F(e, 0), F(e, 1), F(e, 2), F(e, 3), F(e, 4), F(e, 5), texture, F(e, 6), F(e, 7));
        return true;
    // Any nonzero word 8 counts as closed; word 9 goes back to a signed step count.
    case 11:
        GR_3D_Draw_Cylinder(F(e, 0), F(e, 1), F(e, 2), F(e, 3), F(e, 4), F(e, 5), texture, F(e, 6), F(e, 7),
                            w[8] != 0, int32_t(w[9]));
        return true;
    case 12:
        GR_3D_Draw_Cone(F(e, 0), F(e, 1), F(e, 2), F(e, 3), F(e, 4), F(e, 5), texture, F(e, 6), F(e, 7),
                        w[8] != 0, int32_t(w[9]));
        return true;
    case 13:
        GR_3D_Draw_Ellipsoid(F(e, 0), F(e, 1), F(e, 2), F(e, 3), F(e, 4), F(e, 5), texture, F(e, 6), F(e, 7),
                             int32_t(w[8]));
        return true;
    case 14:
        GR_3D_Draw_Wall(F(e, 0), F(e, 1), F(e, 2), F(e, 3), F(e, 4), F(e, 5), texture, F(e, 6), F(e, 7));
        return true;
    case 15:
        GR_3D_Draw_Floor(F(e, 0), F(e, 1), F(e, 2), F(e, 3), F(e, 4), F(e, 5), texture, F(e, 6), F(e, 7));
        return true;
    // The loader never lets such a kind through, but AddEntry stores any kind it is given; it is
    // skipped here.
    default:
        return false;
    }
}

void AppendVertices(std::vector<SVertexNormal_Float>& list, const SVertexNormal_Float* vertices,
                    int32_t count)
{
    list.insert(list.end(), vertices, vertices + count);
}

// Lines and points go through the batch in pieces it can hold (lines in whole pairs).
void BatchRecorded(ePrimType type, const std::vector<SVertexNormal_Float>& list, Texture* texture)
{
    const int32_t total = int32_t(list.size());
    const int32_t most = Graphics::GetMaxDynamicVertexCount();
    for (int32_t at = 0; at < total;)
    {
        int32_t n = std::min(total - at, most);
        // An odd piece would split a line between two batches: with room for 7 vertices, 6 are
        // taken.
        if (type == ePrim_LineList) n &= ~1;
        // Ends the loop when a single line vertex is left over, since rounding down to 0 would
        // never advance.
        if (n <= 0) break;
        void* out = Graphics::AllocVerts(type, texture, kVertexFormatNormal, n);
        if (out) std::memcpy(out, list.data() + at, sizeof(SVertexNormal_Float) * size_t(n));
        // Advances even when no space was given, so a failed allocation loses that piece instead
        // of looping forever.
        at += n;
    }
}

// Makes the static vertex buffers of the triangle list; false when the GPU has none.
bool MakeStaticBuffers(GraphicsRecorder::VertexList& list)
{
    // Releases spare capacity only. The vertices stay in memory because recolouring edits them and
    // the buffers may have to be made again.
    list.vertices.shrink_to_fit();
    const int32_t total = int32_t(list.vertices.size());
    // For example, 2400000 vertices become buffers of 999999, 999999 and 400002.
    for (int32_t at = 0; at < total; at += kVerticesPerStaticBuffer)
    {
        const int32_t n = std::min(total - at, kVerticesPerStaticBuffer);
        auto buffer = std::make_unique<VertexBuffer>();
        if (!buffer->Init(kVertexFormatNormal, n, 0))
        {
            // All or nothing: Draw takes a non-empty buffer list as complete, so a partial set
            // would leave triangles undrawn.
            list.buffers.clear();
            return false;
        }
        buffer->UpdateFromBuffer(list.vertices.data() + at, n * int32_t(sizeof(SVertexNormal_Float)));
        list.buffers.push_back(std::move(buffer));
    }
    return true;
}
} // namespace

// ---- recorder -----------------------------------------------------------------------------

void GraphicsRecorder::AddPrims(int32_t type, int32_t n, const SVertexNormal_Float* v)
{
    // Strips and fans are unrolled into plain lists so that separate primitives can share one
    // list. The order between triangles, lines and points is not kept; Draw goes through them in
    // that order.
    switch (type)
    {
    case ePrim_PointList:
        AppendVertices(points.vertices, v, n);
        break;
    case ePrim_LineList:
        AppendVertices(lines.vertices, v, n);
        break;
    case ePrim_LineStrip:
        for (int32_t i = 0; i + 1 < n; ++i)
            AppendVertices(lines.vertices, v + i, 2);
        break;
    case ePrim_TriangleList:
        AppendVertices(triangles.vertices, v, n);
        break;
    case ePrim_TriangleStrip:
        // Vertices 0 to 3 give the triangles (0, 1, 2) and (3, 2, 1).
        for (int32_t i = 0; i + 2 < n; ++i)
        {
            // Every other triangle of a strip turns the other way: swap its ends to keep the winding.
            const SVertexNormal_Float tri[3] = {v[i % 2 ? i + 2 : i], v[i + 1], v[i % 2 ? i : i + 2]};
            AppendVertices(triangles.vertices, tri, 3);
        }
        break;
    case ePrim_TriangleFan:
        // Five vertices give (0, 1, 2), (0, 2, 3) and (0, 3, 4), each sharing the first vertex.
        for (int32_t i = 1; i + 1 < n; ++i)
        {
            const SVertexNormal_Float tri[3] = {v[0], v[i], v[i + 1]};
            AppendVertices(triangles.vertices, tri, 3);
        }
        break;
    default:
        break;
    }
    // New triangles are not in the static buffers yet.
    if (!triangles.buffers.empty()) DeleteHWBuffers();
}

void GraphicsRecorder::ChangeColour(uint32_t newColour)
{
    // The lowest bit is dropped, as Draw does before comparing, so 0xFF0000FF is held as
    // 0xFF0000FE. Vertices are matched by value: those not equal to the recorded colour keep their
    // own.
    const uint32_t to = newColour & ~1u;
    bool changed = false;
    for (VertexList* list : {&triangles, &lines, &points})
        for (SVertexNormal_Float& vertex : list->vertices)
            if (vertex.colour == colour)
            {
                vertex.colour = to;
                changed = true;
            }
    // Only a list that changed is uploaded again.
    if (changed) DeleteHWBuffers();
    // Updated even when no vertex matched, so the next draw in the same colour does not scan the
    // lists again.
    colour = to;
}

void GraphicsRecorder::DeleteHWBuffers()
{
    // The vertex list is untouched, and an empty buffer list is what makes the next Draw build new
    // ones.
    triangles.buffers.clear();
}

bool GraphicsRecorder::TextureStillValid() const
{
    const QXTPageEntry* page = nullptr;
    int32_t index = -1;
    // The id is resolved afresh because the texture behind it may have been replaced since
    // recording. The page and index results are not needed here.
    const Texture* now = Prim3D_ResolveTexture(texture, &page, &index);
    // The pointer alone is not enough, since a new texture can occupy the address of a freed one;
    // the serial tells them apart. A recording made without a texture stays valid while the id
    // still resolves to null.
    return now == pTexture && (!now || now->serial == textureSerial);
}

void GraphicsRecorder::Draw(float x, float y, float z)
{
    qxMatrix world, placed, offset{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
    Graphics::GetMatrix(eMatrixWorld, world.m);
    // The offset goes on the left, so it is applied before the world transform: with a world
    // scaling of 2 and x = 10, a vertex at 1 ends up at 22.
    qxMatrix::Multiply(placed, offset, world);
    Graphics::SetMatrix(eMatrixWorld, placed.m);
    DirtyRoomExtents();
    // Remembered so that the caller's setting can be put back after drawing.
    const bool repeat = GR_D3D_Get_Texture_Repeat();
    GR_D3D_Set_Texture_Repeat(true);
    // Sends out what was queued earlier, so that it comes before the triangles, which do not go
    // through the batch.
    Graphics::Flush();

    if (!triangles.vertices.empty())
    {
        // Runs on the first draw and after the buffers were dropped. If it fails the list stays
        // empty and the client array branch below draws instead.
        if (g_SupportVBOs && triangles.buffers.empty()) MakeStaticBuffers(triangles);
        if (g_SupportVBOs && !triangles.buffers.empty())
        {
            for (const auto& buffer : triangles.buffers)
                Graphics::DrawArrayFromVB(ePrim_TriangleList, buffer->m_count, 0, kVertexFormatNormal,
                                          pTexture, buffer.get());
        }
        else
        {
            // Client arrays: drawn straight from the list, whole triangles at a time.
            Graphics::SetTexture(g_DefaultTextureStage, pTexture);
            const int32_t total = int32_t(triangles.vertices.size());
            for (int32_t at = 0; at < total;)
            {
                // 1000000 / 3 * 3 is 999999, so no triangle is cut in two. A remainder of 1 or 2
                // vertices rounds to 0 and ends the loop.
                const int32_t n = std::min(total - at, 1000000) / 3 * 3;
                if (n <= 0) break;
                Graphics::DrawArrayEx(ePrim_TriangleList, n, triangles.vertices.data() + at,
                                      kVertexFormatNormal);
                at += n;
            }
        }
    }
    BatchRecorded(ePrim_LineList, lines.vertices, pTexture);
    BatchRecorded(ePrim_PointList, points.vertices, pTexture);

    // The batched lines and points must go out while the shifted world matrix and texture repeat
    // still apply, hence before both are restored.
    Graphics::Flush();
    GR_D3D_Set_Texture_Repeat(repeat);
    Graphics::SetMatrix(eMatrixWorld, world.m);
    DirtyRoomExtents();
}

// ---- model --------------------------------------------------------------------------------

void C3D_Model::Clear()
{
    entries.clear();
    entries.shrink_to_fit();
    // The recordings were made from the entries just removed, so they go too.
    recorders.clear();
}

void C3D_Model::AddEntry(int32_t kind, const uint32_t words[10])
{
    // Capacity grows 32, 64, 128 and so on. Because this may move the entries before the copy
    // below, `words` must not point into this model's own list.
    if (entries.size() == entries.capacity()) entries.reserve(entries.empty() ? 32 : entries.capacity() * 2);
    C3D_ModelEntry entry{kind, {}};
    // Always copies ten words, so the caller must supply ten even for a kind that uses fewer.
    std::memcpy(entry.words, words, sizeof entry.words);
    entries.push_back(entry);
}

bool C3D_Model::LoadFromFile(const char* path)
{
    // LoadModelText clears as well, but a file that cannot be read never gets that far.
    Clear();
    CStream stream;
    if (!path || !stream.LoadFromFile(path))
    {
        dbg_csol->Output("3-D model %s: line 0: cannot be read\n", path ? path : "(null)");
        return false;
    }
    // The size is passed along, so the text needs no terminating zero. The stream has to stay
    // alive during parsing, as the reader borrows its memory.
    return LoadModelText(*this, static_cast<const uint8_t*>(stream.GetMemory()), size_t(stream.GetSize()),
                         path);
}

bool C3D_Model::LoadFromBuffer(int32_t buffer)
{
    Clear();
    const std::string source = "buffer " + std::to_string(buffer);
    IBuffer* b = GetIBuffer(buffer);
    if (!b)
    {
        dbg_csol->Output("3-D model %s: line 0: no such buffer\n", source.c_str());
        return false;
    }
    // Takes the smaller of the two sizes so that reading stays within the buffer, and treats a
    // negative result as empty.
    const int used = std::min(b->GetUsedSize(), b->GetSize());
    return LoadModelText(*this, b->GetData(), size_t(std::max(used, 0)), source.c_str());
}

bool C3D_Model::SaveToFile(const char* path) const
{
    if (!path) return false;
    CStream stream;
    // The text is collected in the stream first, so a failed write returns before SaveToFile is
    // reached.
    for (const std::string& line : ModelTextLines(entries, 10))
        if (stream.Write(line.data(), int(line.size())) != int(line.size())) return false;
    return stream.SaveToFile(path);
}

bool C3D_Model::SaveToBuffer(int32_t buffer) const
{
    IBuffer* b = GetIBuffer(buffer);
    if (!b) return false;
    // A failed line does not stop the loop; the remaining lines are still tried and the result is
    // false.
    bool written = true;
    for (const std::string& line : ModelTextLines(entries, 0))
        if (b->Write(line.c_str()) != 0) written = false;
    // Done after a failure too, so the buffer's position is back at the start either way.
    b->Seek(eBuffer_Start, 0);
    return written;
}

void C3D_Model::Draw(float x, float y, float z, int64_t texture)
{
    // At most one recording exists for each texture id, because a new one is added only when none
    // was found or the stale one was just removed.
    for (auto it = recorders.begin(); it != recorders.end(); ++it)
    {
        GraphicsRecorder& found = **it;
        if (found.texture != texture) continue;
        if (found.TextureStillValid())
        {
            // Recolouring the stored vertices avoids replaying all the entries when only the draw
            // colour differs.
            if ((uint32_t(Draw_Color) & ~1u) != found.colour) found.ChangeColour(uint32_t(Draw_Color));
            found.Draw(x, y, z);
            return;
        }
        // Erasing invalidates both the iterator and `found`, so the loop must end right after it.
        recorders.erase(it);
        break;
    }

    auto recorder = std::make_unique<GraphicsRecorder>();
    // Set before the replay starts, with the lowest bit dropped to match the comparison above.
    recorder->colour = uint32_t(Draw_Color) & ~1u;
    recorder->texture = texture;
    const QXTPageEntry* page = nullptr;
    int32_t index = -1;
    recorder->pTexture = Prim3D_ResolveTexture(texture, &page, &index);
    recorder->textureSerial = recorder->pTexture ? recorder->pTexture->serial : 0;
    // Stays valid when the vector grows, since only the owning pointers move and not the recorder.
    GraphicsRecorder* recording = recorder.get();
    recorders.push_back(std::move(recorder));

    // Set only around the replay, through which the primitive builder reaches this recording; it
    // must be null again before the recording is drawn.
    g_pRecorder = recording;
    bool usedDrawColour = false;
    // The compound assignment does not short-circuit, so the remaining entries are still replayed
    // once one has used the draw colour.
    for (const C3D_ModelEntry& entry : entries)
        usedDrawColour |= ReplayEntry(entry, texture);
    g_pRecorder = nullptr;
    // Without any entry in the draw colour, 0 is stored instead, so the next colour change looks
    // for vertices of colour 0 and not of the colour current while recording.
    if (!usedDrawColour) recording->colour = 0;
    recording->Draw(x, y, z);
}

// ---- table --------------------------------------------------------------------------------

int32_t GR_3DM_Create()
{
    // The lowest freed slot is used first, so the index of a destroyed model can later name a new
    // one.
    for (int32_t i = 0; i < g_ModelNumb; ++i)
        if (!g_TheModels[size_t(i)])
        {
            g_TheModels[size_t(i)] = std::make_unique<C3D_Model>();
            return i;
        }
    // Room is added 16 slots at a time: the first model makes 16, the seventeenth makes 32.
    if (size_t(g_ModelNumb) >= g_TheModels.size()) g_TheModels.resize(size_t(g_ModelNumb) + 16);
    g_TheModels[size_t(g_ModelNumb)] = std::make_unique<C3D_Model>();
    return g_ModelNumb++;
}

void GR_3DM_DeleteAllHWBuffers()
{
    // Walks the whole table, spare slots included, hence the null test. Entries and recorded
    // vertices survive, so each model can rebuild its buffers on its next draw.
    for (const auto& model : g_TheModels)
        if (model)
            for (const auto& recorder : model->recorders)
                recorder->DeleteHWBuffers();
}

void GR_3DM_Destroy(int32_t index)
{
    // Frees the entries and recordings but keeps the slot, so the other models' indices do not
    // shift.
    if (ModelAt(index)) g_TheModels[size_t(index)].reset();
}

void GR_3DM_Clear(int32_t index)
{
    if (C3D_Model* model = ModelAt(index)) model->Clear();
}

bool GR_3DM_LoadFromFile(int32_t index, const char* path)
{
    // A bad index gives false without touching the file; the three functions below behave alike.
    C3D_Model* model = ModelAt(index);
    return model && model->LoadFromFile(path);
}

bool GR_3DM_LoadFromBuffer(int32_t index, int32_t buffer)
{
    C3D_Model* model = ModelAt(index);
    return model && model->LoadFromBuffer(buffer);
}

bool GR_3DM_SaveToFile(int32_t index, const char* path)
{
    const C3D_Model* model = ModelAt(index);
    return model && model->SaveToFile(path);
}

bool GR_3DM_SaveToBuffer(int32_t index, int32_t buffer)
{
    const C3D_Model* model = ModelAt(index);
    return model && model->SaveToBuffer(buffer);
}

void GR_3DM_Draw(int32_t index, float x, float y, float z, int64_t texture)
{
    if (C3D_Model* model = ModelAt(index)) model->Draw(x, y, z, texture);
}

namespace
{
// Adds an entry of `kind` from words given as floats, colours and integers in order.
struct EntryWords
{
    // Starts at zero, so words a kind does not use are saved as 0.0000 and not as leftover memory.
    uint32_t words[10] = {};
    // The next free word. Nothing checks it against ten; the longest chains, for kinds 9, 11 and
    // 12, fill the array exactly.
    int32_t n = 0;
    // Returns itself so that calls can be chained, and the order of the chain is the word layout.
    EntryWords& f(float value)
    {
        words[n++] = std::bit_cast<uint32_t>(value);
        return *this;
    }
    EntryWords& u(uint32_t value)
    {
        words[n++] = value;
        return *this;
    }
};

void AddModelEntry(int32_t index, int32_t kind, const EntryWords& words)
{
    // An index without a model is ignored silently.
    if (C3D_Model* model = ModelAt(index)) model->AddEntry(kind, words.words);
}

EntryWords Corners(float x1, float y1, float z1, float x2, float y2, float z2, float h, float v)
{
    // Fills words 0 to 7 in the order kinds 10 to 15 share; cylinder, cone and ellipsoid append
    // their own words after them.
    EntryWords w;
    w.f(x1).f(y1).f(z1).f(x2).f(y2).f(z2).f(h).f(v);
    return w;
}
} // namespace

void GR_3DM_Primitive_Begin(int32_t index, int32_t type)
{
    // Held as a float like any other word of this kind; ReplayPrimType turns it back into an
    // integer.
    AddModelEntry(index, 0, EntryWords().f(float(type)));
}
void GR_3DM_Primitive_End(int32_t index)
{
    AddModelEntry(index, 1, EntryWords());
}
void GR_3DM_Vertex(int32_t index, float x, float y, float z)
{
    AddModelEntry(index, 2, EntryWords().f(x).f(y).f(z));
}
void GR_3DM_Vertex_Color(int32_t index, float x, float y, float z, uint32_t colour, float alpha)
{
    // The colour keeps its exact bits in word 3; as a float value it would lose the low bits of
    // large colours.
    AddModelEntry(index, 3, EntryWords().f(x).f(y).f(z).u(colour).f(alpha));
}
void GR_3DM_Vertex_Texture(int32_t index, float x, float y, float z, float u, float v)
{
    AddModelEntry(index, 4, EntryWords().f(x).f(y).f(z).f(u).f(v));
}
void GR_3DM_Vertex_Texture_Color(int32_t index, float x, float y, float z, float u, float v, uint32_t colour,
                                 float alpha)
{
    // The two texture coordinates push the colour to word 5.
    AddModelEntry(index, 5, EntryWords().f(x).f(y).f(z).f(u).f(v).u(colour).f(alpha));
}
void GR_3DM_Vertex_N(int32_t index, float x, float y, float z, float nx, float ny, float nz)
{
    AddModelEntry(index, 6, EntryWords().f(x).f(y).f(z).f(nx).f(ny).f(nz));
}
void GR_3DM_Vertex_N_Color(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                           uint32_t colour, float alpha)
{
    // With a normal and no texture coordinates the colour lands in word 6.
    AddModelEntry(index, 7, EntryWords().f(x).f(y).f(z).f(nx).f(ny).f(nz).u(colour).f(alpha));
}
void GR_3DM_Vertex_N_Texture(int32_t index, float x, float y, float z, float nx, float ny, float nz, float u,
                             float v)
{
    AddModelEntry(index, 8, EntryWords().f(x).f(y).f(z).f(nx).f(ny).f(nz).f(u).f(v));
}
void GR_3DM_Vertex_N_Texture_Color(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                                   float u, float v, uint32_t colour, float alpha)
{
    AddModelEntry(index, 9, EntryWords().f(x).f(y).f(z).f(nx).f(ny).f(nz).f(u).f(v).u(colour).f(alpha));
}
void GR_3DM_Block(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float h, float v)
{
    AddModelEntry(index, 10, Corners(x1, y1, z1, x2, y2, z2, h, v));
}
void GR_3DM_Cylinder(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float h,
                     float v, bool closed, int32_t steps)
{
    // Closed goes to word 8 and the steps to word 9. A negative step count survives the unsigned
    // storage: -1 is kept as 0xFFFFFFFF and read back as -1.
    AddModelEntry(index, 11, Corners(x1, y1, z1, x2, y2, z2, h, v).u(closed ? 1 : 0).u(uint32_t(steps)));
}
void GR_3DM_Cone(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float h, float v,
                 bool closed, int32_t steps)
{
    AddModelEntry(index, 12, Corners(x1, y1, z1, x2, y2, z2, h, v).u(closed ? 1 : 0).u(uint32_t(steps)));
}
void GR_3DM_Ellipsoid(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float h,
                      float v, int32_t steps)
{
    // There is no closed flag here, so the steps take word 8, where kinds 11 and 12 keep that
    // flag.
    AddModelEntry(index, 13, Corners(x1, y1, z1, x2, y2, z2, h, v).u(uint32_t(steps)));
}
void GR_3DM_Wall(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float h, float v)
{
    AddModelEntry(index, 14, Corners(x1, y1, z1, x2, y2, z2, h, v));
}
void GR_3DM_Floor(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float h, float v)
{
    // Carries no colour of its own, like the other shapes, so it follows the draw colour when the
    // model is drawn.
    AddModelEntry(index, 15, Corners(x1, y1, z1, x2, y2, z2, h, v));
}
