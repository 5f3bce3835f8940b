// The device identifier over given interface lists, the screens text, reachability, and the
// runtime's view of them.
#include <gtest/gtest.h>

#include <net/if.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Files/IO/Device.h"
#include "Files/IO/LoadSave.h"
#include "Linux_Runner/Host/Host.h"
#include "support/TempFolder.h"

namespace
{
// The defaults describe a device-backed interface that is up, running and has an IP address, so
// each case spells out only what it varies.
HostInterface Interface(const char* name, std::vector<uint8_t> address, bool device = true,
                        unsigned flags = IFF_UP | IFF_RUNNING, bool ip = true)
{
    HostInterface record;
    record.name = name;
    record.flags = flags;
    record.hasDevice = device;
    // Only six bytes count as a link address. An empty list gives a record without one, while
    // kZero gives a record that has one made of zeros.
    record.hasLinkAddress = address.size() == 6;
    if (record.hasLinkAddress) std::copy(address.begin(), address.end(), record.linkAddress);
    record.hasIpAddress = ip;
    return record;
}

const std::vector<uint8_t> kA = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
// Letters and bytes below 0x10 show the format: 0x0C has to come out as "0C", in upper case and
// with its leading zero.
const std::vector<uint8_t> kB = {0xAA, 0xBB, 0x0C, 0x0d, 0xE0, 0x0F};
const std::vector<uint8_t> kZero = {0, 0, 0, 0, 0, 0};

TEST(DeviceIdentifier, TheFirstDeviceBackedInterfaceInNameOrder)
{
    const struct
    {
        const char* what;
        std::vector<HostInterface> interfaces;
        // Empty when no interface qualifies. An interface that is down and has no IP address still
        // supplies its address, so the result does not depend on being connected.
        std::string address;
    } cases[] = {
        {"one interface", {Interface("eth0", kA)}, "00:11:22:33:44:55"},
        {"name order", {Interface("wlan0", kB), Interface("eth0", kA)}, "00:11:22:33:44:55"},
        {"upper-case pairs", {Interface("enp3s0", kB)}, "AA:BB:0C:0D:E0:0F"},
        {"loopback skipped",
         {Interface("a", kB, true, IFF_LOOPBACK | IFF_UP), Interface("b", kA)},
         "00:11:22:33:44:55"},
        {"zero address skipped", {Interface("a", kZero), Interface("b", kA)}, "00:11:22:33:44:55"},
        {"bridges and tunnels skipped",
         {Interface("br0", kB, false), Interface("eth9", kA)},
         "00:11:22:33:44:55"},
        {"no link address", {Interface("a", {})}, ""},
        {"down counts too", {Interface("eth0", kA, true, 0, false)}, "00:11:22:33:44:55"},
        {"none", {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Host_HardwareAddress(c.interfaces), c.address) << c.what;
    // With a hardware address at hand no machine file is needed, so its path may be null.
    EXPECT_EQ(Host_DeviceIdentifierFrom({Interface("eth0", kA)}, nullptr),
              "dc65c1338865eb1dd851d97295d29de90cfd4756");
}

// Without a hardware address: the machine's identifier keyed by the bundle, else a random one
// kept in the save area.
TEST(DeviceIdentifier, FallsBackToTheMachineThenToAStoredIdentifier)
{
    // Two folders keep the sources apart: one stands for the system's files, the other receives
    // the stored identifier.
    TempFolder save, machine;
    LoadSave::SetSaveFolder(save.Path().c_str());
    machine.WriteFile("machine-id", "abc\n");
    machine.WriteFile("empty", "\n");
    // This interface does carry a link address, but it is a loopback without a device, so the
    // fallbacks must be used.
    const std::vector<HostInterface> none = {Interface("lo", kA, false, IFF_LOOPBACK)};
    EXPECT_EQ(Host_DeviceIdentifierFrom(none, (machine / "machine-id").c_str()),
              "8df5f79fb7f55467642d519df64ac05a616d0400");

    // The machine file is missing, so an identifier of 40 lower-case hex digits is made and stored
    // in the save area.
    const std::string made = Host_DeviceIdentifierFrom(none, (machine / "missing").c_str());
    EXPECT_EQ(made.size(), 40u);
    EXPECT_EQ(made.find_first_not_of("0123456789abcdef"), std::string::npos);
    // A machine file holding only a newline counts as having no identifier. The equal result shows
    // that the stored one was read back.
    EXPECT_EQ(Host_DeviceIdentifierFrom(none, (machine / "empty").c_str()), made)
        << "the same on the next start";
    EXPECT_NE(made, "8df5f79fb7f55467642d519df64ac05a616d0400");

    // A damaged stored identifier is made again.
    save.WriteFile(".device_identifier", "not an identifier");
    const std::string again = Host_DeviceIdentifierFrom(none, nullptr);
    EXPECT_EQ(again.size(), 40u);
    EXPECT_NE(again, made);
    // The second call returns the same value, so the replacement was written over the damaged
    // file.
    EXPECT_EQ(Host_DeviceIdentifierFrom(none, nullptr), again);
    // The save folder is a global, so it is reset before the temporary folder goes away.
    LoadSave::SetSaveFolder(nullptr);
}

TEST(Screens, DescriptionCountsEveryScreenAndDescribesTheRealOnes)
{
    HostScreen main;
    main.dpiX = main.dpiY = 72;
    main.width = 1440;
    main.height = 900;
    HostScreen other;
    // Such a record is counted but not described: three records give "3" followed by two groups.
    other.isScreen = false;
    HostScreen second;
    // The dpi is left at its default, which shows up as 96 in the description.
    second.width = 800;
    second.height = 600;
    EXPECT_EQ(Host_ScreenDescription({main}), "1,(8, 72, 72, 1440, 900)");
    EXPECT_EQ(Host_ScreenDescription({other, main, second}),
              "3,(8, 72, 72, 1440, 900),(8, 96, 96, 800, 600)");
    EXPECT_EQ(Host_ScreenDescription({}), "0");
    EXPECT_EQ(Host_ScreenDescription(Host_Screens()), "0") << "the null backend has none";
}

TEST(Reachability, AnInterfaceOtherThanLoopbackUpRunningWithAnAddress)
{
    // Both flags are required: the cases below with only one of them are unreachable. Unlike the
    // identifier, reachability needs neither a device nor a link address, as the wg0 case shows.
    const unsigned live = IFF_UP | IFF_RUNNING;
    const struct
    {
        const char* what;
        std::vector<HostInterface> interfaces;
        bool reachable;
    } cases[] = {
        {"a live interface", {Interface("eth0", kA, true, live, true)}, true},
        {"a virtual one counts", {Interface("wg0", {}, false, live, true)}, true},
        {"loopback only", {Interface("lo", {}, false, live | IFF_LOOPBACK, true)}, false},
        {"no address", {Interface("eth0", kA, true, live, false)}, false},
        {"down", {Interface("eth0", kA, true, IFF_RUNNING, true)}, false},
        {"not running", {Interface("eth0", kA, true, IFF_UP, true)}, false},
        {"one of several",
         {Interface("eth0", kA, true, IFF_UP, true), Interface("eth1", kB, true, live, true)},
         true},
        {"none", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Host_ReachableFrom(c.interfaces), c.reachable) << c.what;
}

TEST(DeviceFacts, TheRuntimeAsksTheInstalledHooks)
{
    // The runtime hands out a C string that the caller must free. This copies it, frees it, and
    // makes a null result distinguishable from an empty one.
    auto text = [](char* copy)
    {
        const std::string kept = copy ? copy : "<null>";
        std::free(copy);
        return kept;
    };
    // With the default hooks there is no identifier and there are no screens.
    EXPECT_EQ(text(GetUDID()), "");
    EXPECT_EQ(text(GetMonitorInfo()), "0");
    g_DeviceHooks.identifier = [] { return std::string(40, 'a'); };
    g_DeviceHooks.monitorInfo = [] { return std::string("1,(8, 96, 96, 10, 10)"); };
    EXPECT_EQ(text(GetUDID()), std::string(40, 'a'));
    EXPECT_EQ(text(GetMonitorInfo()), "1,(8, 96, 96, 10, 10)");
    // Put back before the second half, which asks the host directly.
    g_DeviceHooks = DeviceHooks::Default();

    // This machine: the same identifier each time it is asked (a stored one in a save area of the
    // test's own).
    TempFolder save;
    LoadSave::SetSaveFolder(save.Path().c_str());
    const std::string identifier = Host_DeviceIdentifier();
    EXPECT_EQ(identifier.size(), 40u);
    // The length is 40 whichever source this machine offers: a hardware address, its machine file
    // or a stored identifier.
    EXPECT_EQ(Host_DeviceIdentifierFrom(Host_Interfaces(), "/etc/machine-id").size(), 40u);
    EXPECT_EQ(Host_DeviceIdentifier(), identifier);
    LoadSave::SetSaveFolder(nullptr);
}
} // namespace
