// A process that never seeds the generator draws what InitRandom(0) gives, so an unseeded game
// repeats its random numbers run after run. Its own program: nothing else may draw first.
#include <gtest/gtest.h>

#include "support/RowCall.h"

TEST(UnseededRandom, FirstRandomIsTheFirstWordOfSeedZero)
{
    EXPECT_EQ(Num("random_get_seed"), 0);
    EXPECT_EQ(Num("random", {Real(1)}), 0.8087825728580356);
}
