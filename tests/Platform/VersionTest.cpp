/*
 * Pins the exact version string, so changing a number fails here.
 */
#include <gtest/gtest.h>

#include "Platform/Version.h"

TEST(Version, HasFourNumbers)
{
    EXPECT_STREQ(Runner_VersionString(), "1.0.401.32908");
}
