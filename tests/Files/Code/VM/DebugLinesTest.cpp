// The debug tables: the pair covering a code offset, the source line of a pair (cut at a
// character boundary) and its line number with "#line" markers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/QXAlloc.h"
#include "Files/Code/VM.h"

namespace
{
// A line table of `numbers` (offset, position, ...), borrowed.
struct Table
{
    std::vector<int32_t> numbers;
    VMBuffer buffer;
    explicit Table(std::vector<int32_t> n) : numbers(std::move(n))
    {
        buffer.start = reinterpret_cast<uint8_t*>(numbers.data());
        buffer.size = int32_t(numbers.size() * 4);
    }
    ~Table() { buffer.start = nullptr; }
};

VMDebugInfo At(int32_t position)
{
    return VMDebugInfo{0, position};
}
} // namespace

TEST(DebugLines, ThePairCoveringAnOffset)
{
    Table pairs({4, 0, 8, 5, 20, 12});
    const struct
    {
        int32_t offset;
        int32_t position; // -1: no pair
    } cases[] = {{0, -1}, {3, -1}, {4, 0}, {7, 0}, {8, 5}, {19, 5}, {20, 12}, {1000, 12}};
    for (const auto& c : cases)
    {
        const VMDebugInfo* found = VM::DebugInfo(&pairs.buffer, c.offset);
        EXPECT_EQ(found ? found->position : -1, c.position) << c.offset;
    }
    Table half({0});
    EXPECT_EQ(VM::DebugInfo(&half.buffer, 0), nullptr);
    EXPECT_EQ(VM::DebugInfo(nullptr, 0), nullptr);
}

TEST(DebugLines, TheSourceLineOfAPair)
{
    const char* text = "a = 1;\nb = 2;\nc";
    const struct
    {
        int32_t position;
        const char* line;
    } cases[] = {{0, "a = 1;"}, {6, "a = 1;"}, {7, "b = 2;"}, {13, "b = 2;"}, {14, "c"}, {500, "c"}};
    for (const auto& c : cases)
    {
        const VMDebugInfo info = At(c.position);
        EXPECT_EQ(std::string(VM::DebugLine(&info, text)), c.line) << c.position;
    }
    EXPECT_EQ(std::string(VM::DebugLine(nullptr, text)), "<unknown source line>");
    // A long line keeps at most 255 bytes, cut before a character that would not fit whole.
    const std::string wide(300, 'x');
    const VMDebugInfo start = At(0);
    EXPECT_EQ(std::string(VM::DebugLine(&start, wide.c_str())), wide.substr(0, 255));
    std::string accented;
    for (int i = 0; i < 200; ++i)
        accented += "\xC3\xA9";
    EXPECT_EQ(std::string(VM::DebugLine(&start, accented.c_str())), accented.substr(0, 254));
}

TEST(DebugLines, LineNumbersAndMarkers)
{
    const struct
    {
        const char* text;
        int32_t position;
        int32_t line;
        const char* name; // of the marker, or null
    } cases[] = {
        {"a\nb\nc", 0, 1, nullptr},
        {"abc", 2, 1, nullptr},
        {"a\nb\nc", 4, 3, nullptr},
        {"a\nb\nc", 99, 3, nullptr},                  // past the end: the last character
        {"x\n\t#line foo 10\ny", 16, 9, "foo"},       // "#line " two characters after the newline
        {"x\n#line foo 10\ny", 15, 3, nullptr},       // right after the newline: not a marker
        {"p\nq\n #line scr   7\nr\ns", 20, 7, "scr"}, // newlines before the marker count
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const VMDebugInfo info = At(c.position);
        char* name = nullptr;
        EXPECT_EQ(VM::DebugLineNumber(&info, c.text, &name), c.line);
        EXPECT_EQ(std::string(name ? name : "<none>"), std::string(c.name ? c.name : "<none>"));
        QXFree(name);
    }
    EXPECT_EQ(VM::DebugLineNumber(nullptr, "a", nullptr), -1);
    const VMDebugInfo first = At(0);
    EXPECT_EQ(VM::DebugLineNumber(&first, "", nullptr), -1); // an empty text has no character
}
