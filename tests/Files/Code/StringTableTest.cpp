// The code's string table read where the file holds each text whole: its offsets and texts were
// checked when the table was loaded, but the reference chains of later chunks write words
// anywhere in the file, over the table too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Code/CodeChunks.h"
#include "Files/Support/WadReader.h"
#include "support/ScopedOverride.h"

TEST(StringTable, ATextIsReadOnlyWhereTheFileHoldsItWhole)
{
    // Offsets 4-19: a text, an offset past the file, a text with no NUL before the file's end,
    // and none (0).
    std::vector<uint8_t> file(64, 'x');
    const uint32_t offsets[] = {32, 1000, 60, 0};
    std::memcpy(&file[4], offsets, sizeof offsets);
    std::memcpy(&file[32], "abc", 4);
    ScopedOverride<uint8_t*> base(g_pWADBaseAddress, file.data());
    ScopedOverride<uint8_t*> end(g_pWADEndAddress, file.data() + file.size());
    ScopedOverride<uint64_t> table(g_QXStringTable, 4);
    ScopedOverride<int32_t> count(g_QXStringCount, 4);
    EXPECT_STREQ(Code_StringTableText(0), "abc");
    for (const int32_t index : {1, 2, 3, 4, -1})
        EXPECT_EQ(Code_StringTableText(index), nullptr) << "index " << index;
}
