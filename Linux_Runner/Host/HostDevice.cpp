// Device identifier, reachability and the screens text, shared by every window backend.
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "Files/IO/LoadSave.h"
#include "Files/Support/SHA1.h"
#include "Linux_Runner/Host/Host.h"
#include "Platform/MemoryManager.h"

namespace
{
// The save-area file that keeps a random identifier made when the machine offers nothing stable.
constexpr const char* kStoredIdentifier = ".device_identifier";

std::string Hex(const uint8_t* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string Sha1Hex(const std::string& text)
{
    SHA1Context context;
    SHA1Reset(&context);
    SHA1Input(&context, text.data(), uint32_t(text.size()));
    SHA1Result(&context);
    uint8_t digest[20];
    // The digest arrives as five 32-bit words; shifts of 24, 16, 8 and 0 take the highest byte
    // first on any machine, so 0x01020304 yields 01 02 03 04.
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            digest[i * 4 + b] = uint8_t(context.Message_Digest[i] >> (24 - 8 * b));
    return Hex(digest, sizeof digest);
}

// Blank-only text comes out empty: the first erase removes everything, then npos + 1 wraps to 0
// and the second has nothing left to erase.
std::string Trimmed(std::string text)
{
    const char* blanks = " \t\r\n";
    text.erase(0, text.find_first_not_of(blanks));
    text.erase(text.find_last_not_of(blanks) + 1);
    return text;
}

// Accepts just the shape that Hex gives 20 bytes, so a stored file that was cut short is replaced
// rather than used.
bool IsIdentifier(const std::string& text)
{
    return text.size() == 40 &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// 40 random digits kept in the save area, made on first use.
std::string StoredIdentifier()
{
    int length = 0;
    if (LoadSave::SaveFileExists(kStoredIdentifier))
    {
        if (char* block = LoadSave::ReadSaveFile(kStoredIdentifier, &length))
        {
            const std::string kept = Trimmed(std::string(block, size_t(length)));
            MemoryManager::Free(block);
            if (IsIdentifier(kept)) return kept;
        }
    }
    uint8_t bytes[20] = {};
    size_t got = 0;
    while (got < sizeof bytes)
    {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) break;
        got += size_t(n);
    }
    const std::string made = Hex(bytes, sizeof bytes);
    LoadSave::WriteFile(kStoredIdentifier, made.data(), int(made.size()));
    return made;
}
} // namespace

// Writes the number of entries, then a group for each real screen: two entries, one of them a 1920
// by 1080 screen, give 2,(8, 96, 96, 1920, 1080). The leading number takes in the skipped entries
// too.
std::string Host_ScreenDescription(const std::vector<HostScreen>& screens)
{
    std::string text = std::to_string(static_cast<unsigned long>(screens.size()));
    for (const HostScreen& screen : screens)
    {
        if (!screen.isScreen) continue;
        char tuple[96];
        std::snprintf(tuple, sizeof tuple, ",(%d, %d, %d, %d, %d)", screen.bitsPerSample, screen.dpiX,
                      screen.dpiY, screen.width, screen.height);
        text += tuple;
    }
    return text;
}

std::vector<HostInterface> Host_Interfaces()
{
    // getifaddrs lists an interface once per address, so entries of one name are merged: eth0 with
    // a link, an IPv4 and an IPv6 entry becomes one record. The map also puts the result in name
    // order.
    std::map<std::string, HostInterface> byName;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        if (!entry->ifa_name) continue;
        HostInterface& record = byName[entry->ifa_name];
        record.name = entry->ifa_name;
        record.flags = entry->ifa_flags;
        const sockaddr* address = entry->ifa_addr;
        if (!address) continue;
        if (address->sa_family == AF_INET || address->sa_family == AF_INET6) record.hasIpAddress = true;
        if (address->sa_family == AF_PACKET)
        {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(address);
            if (link->sll_halen == 6)
            {
                std::memcpy(record.linkAddress, link->sll_addr, 6);
                record.hasLinkAddress = true;
            }
        }
    }
    freeifaddrs(list);
    std::vector<HostInterface> interfaces;
    for (auto& [name, record] : byName)
    {
        struct stat info;
        // sysfs has a device link for interfaces backed by hardware; bridges and tunnels have
        // none, and Host_HardwareAddress passes over them.
        record.hasDevice = stat(("/sys/class/net/" + name + "/device").c_str(), &info) == 0;
        interfaces.push_back(record);
    }
    return interfaces;
}

std::string Host_HardwareAddress(const std::vector<HostInterface>& interfaces)
{
    std::vector<const HostInterface*> ordered;
    for (const HostInterface& record : interfaces)
        ordered.push_back(&record);
    // Sorted here as well, so that the pick, and with it the device identifier, does not depend on
    // the order the caller delivers.
    std::sort(ordered.begin(), ordered.end(),
              [](const HostInterface* a, const HostInterface* b) { return a->name < b->name; });
    for (const HostInterface* record : ordered)
    {
        if ((record->flags & IFF_LOOPBACK) || !record->hasDevice || !record->hasLinkAddress) continue;
        const uint8_t* a = record->linkAddress;
        if (std::all_of(a, a + 6, [](uint8_t b) { return b == 0; })) continue;
        // Six pairs, five colons and the terminator make 18. Host_DeviceIdentifierFrom hashes this
        // very text, so another case or separator would change the identifier.
        char text[18];
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
        return text;
    }
    return "";
}

// Takes the first source that yields something: the hardware address, the machine id file, then
// the stored random identifier. All give 40 lower-case hex digits but different values, so
// reordering them changes the identifier of existing devices.
std::string Host_DeviceIdentifierFrom(const std::vector<HostInterface>& interfaces, const char* machineIdPath)
{
    const std::string address = Host_HardwareAddress(interfaces);
    if (!address.empty()) return Sha1Hex(address);
    // Keyed by the bundle, so the machine's own identifier never leaves it as it stands.
    std::ifstream file(machineIdPath ? machineIdPath : "");
    std::stringstream text;
    text << file.rdbuf();
    const std::string machine = Trimmed(text.str());
    // A file that could not be opened, as with a null path, leaves the stream failed and leads to
    // the stored identifier.
    if (file && !machine.empty()) return Sha1Hex(LoadSave::BundleIdentifier() + ":" + machine);
    return StoredIdentifier();
}

std::string Host_DeviceIdentifier()
{
    // Worked out once per process, so a network card unplugged later does not alter it.
    static const std::string identifier = Host_DeviceIdentifierFrom(Host_Interfaces(), "/etc/machine-id");
    return identifier;
}

// One non-loopback interface that is up, running and has an IPv4 or IPv6 address is enough.
// Nothing is sent, so true does not mean that a server answers.
bool Host_ReachableFrom(const std::vector<HostInterface>& interfaces)
{
    return std::any_of(interfaces.begin(), interfaces.end(),
                       [](const HostInterface& record)
                       {
                           return !(record.flags & IFF_LOOPBACK) && (record.flags & IFF_UP) &&
                                  (record.flags & IFF_RUNNING) && record.hasIpAddress;
                       });
}

bool Host_Reachable()
{
    return Host_ReachableFrom(Host_Interfaces());
}
