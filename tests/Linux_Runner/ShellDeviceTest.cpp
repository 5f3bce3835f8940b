// The device facts the shell serves from the host: the null host's locale, read once.
#include <gtest/gtest.h>

#include "Files/Function/Function_Device.h"
#include "Files/IO/Device.h"
#include "Linux_Runner/Host/Null/HostNullWindow.h"
#include "ShellWorld.h"

TEST(ShellDevice, TheHostsLocaleIsReadOnce)
{
    ShellWorld world;
    world.bundle.WriteFile("game.ios", ShellWorld::SmallGame());
    NullHost_Window().locale = {"fr-CA", "CA"};
    ASSERT_TRUE(world.Launch());
    Device_ForgetLocale();
    EXPECT_STREQ(GetLanguageString(), "fr");
    EXPECT_STREQ(GetRegionString(), "CA");
    NullHost_Window().locale = {"de", "DE"};
    EXPECT_STREQ(GetLanguageString(), "fr");
    EXPECT_STREQ(GetRegionString(), "CA");
    // The null host has no window screens: no density.
    EXPECT_EQ(GetDPIX(), 0.0f);
    NullHost_Window().locale = {};
    Device_ForgetLocale();
    g_DeviceHooks = DeviceHooks::Default();
}
