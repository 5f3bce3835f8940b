// The scratch text area: texts of one frame stay valid while it grows; a reset reuses it.
#include <gtest/gtest.h>

#include <cstring>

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
