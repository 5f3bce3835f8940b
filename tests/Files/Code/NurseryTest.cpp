// The scratch text area: texts of one frame stay valid while it grows; a reset reuses it; a
// reset to a mark keeps what was reserved before the mark.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Code/Nursery.h"
#include "Files/Code/QXAlloc.h"

namespace
{
// Starts every test from an area that was never used.
class Nursery : public ::testing::Test
{
protected:
    void SetUp() override { Forget(); }
    void TearDown() override { Forget(); }
    static void Forget()
    {
        NurseryReset();
        QXFree(g_pStringNursery);
        g_pStringNursery = nullptr;
        g_pCurrStringNursery = nullptr;
        g_nStringNurserySize = 0;
    }
};

char* Put(const char* text)
{
    char* place = NurseryAlloc(static_cast<int32_t>(std::strlen(text) + 1));
    std::strcpy(place, text);
    return place;
}
} // namespace

TEST_F(Nursery, TextsOfOneFrameStayReadableWhileTheAreaGrows)
{
    char* first = Put("first...."); // 10 bytes: the first block is 3/2 of the request
    EXPECT_EQ(g_nStringNurserySize, 15);
    char* second = Put("second..."); // 10 + 10 > 15: grows to 3/2 of 15
    EXPECT_EQ(g_nStringNurserySize, 22);
    EXPECT_EQ(second, g_pStringNursery);
    char* third = Put("a text of thirty bytes ......"); // 10 + 30 > 22 and 33 < 40: 3/2 of 40
    EXPECT_EQ(g_nStringNurserySize, 60);

    EXPECT_STREQ(first, "first....");
    EXPECT_STREQ(second, "second...");
    EXPECT_STREQ(third, "a text of thirty bytes ......");
}

TEST_F(Nursery, ResetReusesTheArea)
{
    Put("0123456789");
    Put("0123456789");
    char* block = g_pStringNursery;
    int32_t size = g_nStringNurserySize;

    NurseryReset();
    EXPECT_EQ(g_pStringNursery, block);
    EXPECT_EQ(g_nStringNurserySize, size);
    char* again = Put("again");
    EXPECT_EQ(again, block);
    EXPECT_EQ(g_pCurrStringNursery, block + 6);
    NurseryCheck();
}

TEST_F(Nursery, ReservationsFollowEachOther)
{
    char* a = NurseryAlloc(4);
    char* b = NurseryAlloc(2);
    EXPECT_EQ(b, a + 4);
    EXPECT_EQ(g_pCurrStringNursery, b + 2);
}

TEST_F(Nursery, AResetToAMarkKeepsEveryTextReservedBeforeIt)
{
    char* outer = Put("outer...."); // the first block: 15 bytes
    const NurseryPoint call = NurseryMark();
    char* inner = Put("in");
    NurseryResetTo(call);
    EXPECT_EQ(g_pCurrStringNursery, inner) << "what the call reserved is free again";

    // Calls nested twice, each reserving past the block it began in.
    const NurseryPoint nested = NurseryMark();
    char* thirty = Put("a text of thirty bytes ......");
    char* grown = g_pStringNursery;
    const NurseryPoint deeper = NurseryMark();
    Put(std::string(100, 'x').c_str());
    NurseryResetTo(deeper);
    EXPECT_STREQ(thirty, "a text of thirty bytes ......") << "reserved before the deeper mark";
    EXPECT_NE(g_pStringNursery, grown) << "the larger block stays current";
    EXPECT_EQ(g_pCurrStringNursery, g_pStringNursery);
    NurseryResetTo(nested);
    EXPECT_STREQ(outer, "outer....") << "the superseded first block is kept for the outer text";
    EXPECT_EQ(Put("again"), g_pStringNursery);

    // A mark taken before the first use gives back everything.
    Forget();
    const NurseryPoint unused = NurseryMark();
    Put("0123456789");
    Put("0123456789");
    NurseryResetTo(unused);
    EXPECT_EQ(g_pCurrStringNursery, g_pStringNursery);
}
