/*
 * Turns game-controller mapping text into SGamepadMapping records and keeps them in one singly
 * linked list that is searched by GUID. Text from the three sources is cut into lines, each line
 * into "control:value" fields, and each value into the entry at its control's id. Finished
 * mappings are pushed at the list head and lookups walk from there, so load order decides which
 * mapping wins. The list owns its mappings, so a pointer obtained from a lookup is valid only
 * until the next load or free.
 */
#include "Files/IO/GamepadMapping.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/FilePath.h"
#include "Platform/MemoryManager.h"

// Each row must sit at the position of its id: ToString indexes the table by id, while ControlId
// scans it until the null name.
const GPName2Id g_GPName2Id[eGP_Count + 1] = {
    {"a", eGP_a},
    {"b", eGP_b},
    {"x", eGP_x},
    {"y", eGP_y},
    {"leftshoulder", eGP_leftshoulder},
    {"rightshoulder", eGP_rightshoulder},
    {"lefttrigger", eGP_lefttrigger},
    {"righttrigger", eGP_righttrigger},
    {"guide", eGP_guide},
    {"start", eGP_start},
    {"leftstick", eGP_leftstick},
    {"rightstick", eGP_rightstick},
    {"dpup", eGP_dpup},
    {"dpdown", eGP_dpdown},
    {"dpleft", eGP_dpleft},
    {"dpright", eGP_dpright},
    {"leftx", eGP_leftx},
    {"lefty", eGP_lefty},
    {"rightx", eGP_rightx},
    {"righty", eGP_righty},
    {"back", eGP_back},
    {nullptr, eGP_Count},
};

SGamepadMapping* SGamepadMapping::s_pGPDatabaseEntries = nullptr;

namespace
{
// The length test comes first because a view has no terminating zero; it also stops "b" from
// matching "back".
bool EqualNoCase(std::string_view text, const char* word)
{
    const size_t length = std::strlen(word);
    return text.size() == length && strncasecmp(text.data(), word, length) == 0;
}

char* CopyText(std::string_view text)
{
    char* copy = static_cast<char*>(MemoryManager::Alloc(text.size() + 1, __FILE__, __LINE__));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// The decimal number at `at` in `text`: its leading digits, 0 when there are none or `at` is
// past the end; saturates at INT32_MAX.
int32_t Number(std::string_view text, size_t at)
{
    // Capping after every digit keeps the 64-bit product far from overflow, however many digits
    // follow.
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), INT32_MAX);
    return int32_t(value);
}

// An unrecognised name counts as Windows, so FindFromGUID, which accepts only kGPPlatformThis,
// passes such a mapping over.
int32_t PlatformCode(std::string_view value)
{
    if (EqualNoCase(value, "mac os x")) return kGPPlatformMac;
    if (EqualNoCase(value, "linux")) return kGPPlatformLinux;
    if (EqualNoCase(value, "android")) return kGPPlatformAndroid;
    return kGPPlatformWindows;
}

const char* PlatformName(int32_t code)
{
    switch (code)
    {
    case kGPPlatformMac:
        return "Mac OS X";
    case kGPPlatformAndroid:
        return "android";
    case kGPPlatformLinux:
        return "linux";
    default:
        return "Windows";
    }
}

int32_t ControlId(std::string_view key)
{
    for (const GPName2Id* row = g_GPName2Id; row->name; ++row)
        if (EqualNoCase(key, row->name)) return row->id;
    return -1;
}

void ParseValue(SGamepadEntry& entry, std::string_view value)
{
    size_t at = 0;
    // Cleared before the sign is read, so a control named twice in one line doesn't keep the
    // earlier value's modifier.
    entry.modifier = 0;
    if (!value.empty() && (value[0] == '+' || value[0] == '-'))
    {
        entry.modifier = value[0] == '+' ? kGPModPositive : kGPModNegative;
        at = 1;
    }
    const char letter = at < value.size() ? value[at] : '\0';
    switch (letter)
    {
    case 'h':
        entry.kind = kGPEntryHat;
        // For "h0.4" the index is read at position 1, giving 0, and the mask at position 3, giving
        // 4; a leading sign shifts both by one.
        entry.index = Number(value, at + 1);
        // The mask follows a one-digit index and its '.'.
        entry.hatMask = Number(value, at + 3);
        return;
    case 'b':
        entry.kind = kGPEntryButton;
        entry.index = Number(value, at + 1);
        return;
    case 'a':
        entry.kind = kGPEntryAxis;
        // The inversion bit is added to the sign's bit: "-a1~" gives index 1 and modifier 2 | 4 =
        // 6.
        entry.index = Number(value, at + 1);
        // Only seen right after a one-digit index.
        if (at + 2 < value.size() && value[at + 2] == '~') entry.modifier |= kGPModInverted;
        return;
    default:
        // The precision bounds the print, since the view may run on into the rest of the line. An
        // empty text or a lone sign also ends here.
        rel_csol->Output("Unable to parse gamepad mapping value - %.*s\n", int(value.size()), value.data());
        return;
    }
}
} // namespace

void SGamepadEntry::FromString(const char* value)
{
    ParseValue(*this, value ? std::string_view(value) : std::string_view());
}

SGamepadMapping::SGamepadMapping(const char* guid, const char* name)
    : m_pGUID(CopyText(guid ? guid : "")), m_pName(CopyText(name ? name : ""))
{
    // In field order: kind, index, hat mask, modifier. Kind 0 is what makes ToString leave a
    // control out.
    for (SGamepadEntry& entry : m_entries)
        entry = {kGPEntryNone, -1, -1, 0};
}

SGamepadMapping::~SGamepadMapping()
{
    // Nothing here unlinks the mapping, so one in the database must be taken off the list before
    // it is deleted.
    MemoryManager::Free(m_pGUID);
    MemoryManager::Free(m_pName);
}

SGamepadMapping* SGamepadMapping::CreateFromString(const char* line)
{
    return line ? CreateFromText(line, int64_t(std::strlen(line))) : nullptr;
}

SGamepadMapping* SGamepadMapping::CreateFromText(const char* line, int64_t length)
{
    if (!line || length <= 0) return nullptr;
    const std::string_view text(line, size_t(length));
    const size_t first = text.find(',');
    // Both commas are checked before anything is allocated, so a rejected line leaves nothing to
    // free.
    if (first == std::string_view::npos) return nullptr;
    const size_t second = text.find(',', first + 1);
    if (second == std::string_view::npos) return nullptr;

    // The temporary strings supply the terminating zeros the constructor needs; they last until it
    // has copied them.
    auto* mapping = new SGamepadMapping(std::string(text.substr(0, first)).c_str(),
                                        std::string(text.substr(first + 1, second - first - 1)).c_str());

    size_t at = second + 1;
    // `at` may equal the size when the line ends in a comma; the field is then empty, has no colon
    // and ends the loop.
    while (at <= text.size())
    {
        size_t end = text.find(',', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view field = text.substr(at, end - at);
        at = end + 1;
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos) break;
        const std::string_view key = field.substr(0, colon), value = field.substr(colon + 1);
        if (EqualNoCase(key, "platform"))
        {
            // Handled ahead of the empty-value test, so "platform:" with nothing after it becomes
            // Windows. A line with no platform field keeps kGPPlatformThis.
            mapping->m_platform = PlatformCode(value);
            continue;
        }
        if (value.empty()) continue;
        const int32_t id = ControlId(key);
        // A control given twice is parsed into the same entry again, so its later value replaces
        // the kind and index.
        if (id >= 0) ParseValue(mapping->m_entries[id], value);
    }
    return mapping;
}

char* SGamepadMapping::ToString() const
{
    std::string out;
    out.reserve(256);
    out += m_pGUID;
    out += ',';
    out += m_pName;
    out += ",platform:";
    out += PlatformName(m_platform);
    out += ',';
    for (int32_t id = 0; id < eGP_Count; ++id)
    {
        const SGamepadEntry& entry = m_entries[id];
        if (entry.kind == kGPEntryNone) continue;
        // The longest value, a hat with two full-width numbers, takes 25 bytes with its zero.
        char value[48];
        if (entry.kind == kGPEntryAxis)
            std::snprintf(value, sizeof value, "a%d", entry.index);
        else if (entry.kind == kGPEntryButton)
            std::snprintf(value, sizeof value, "b%d", entry.index);
        else
            std::snprintf(value, sizeof value, "h%d.%d", entry.index, entry.hatMask);
        out += g_GPName2Id[id].name;
        out += ':';
        out += value;
        out += ',';
    }
    return CopyText(out);
}

int32_t SGamepadMapping::CreateFromFileAsString(const char* data, int64_t length)
{
    if (!data || length <= 0) return 0;
    const std::string_view text(data, size_t(length));
    int32_t added = 0;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        // Skipping the whole run of breaks makes "\r\n" one line end and drops blank lines between
        // mappings.
        at = text.find_first_not_of("\r\n", end);
        if (at == std::string_view::npos) at = text.size();
        // Only a '#' in the first column counts; after a space the line is parsed as a mapping.
        if (!line.empty() && line[0] == '#') continue;
        SGamepadMapping* mapping = CreateFromText(line.data(), int64_t(line.size()));
        if (!mapping)
        {
            dbg_csol->Output("Unable to parse mapping string - %.*s\n", int(line.size()), line.data());
            continue;
        }
        AddToDatabase(mapping);
        ++added;
    }
    return added;
}

int32_t SGamepadMapping::CreateFromFile(const char* name)
{
    int length = 0;
    char* data = LoadSave::ReadSaveOrBundleFile(name, &length);
    if (!data) return 0;
    const int32_t added = CreateFromFileAsString(data, length);
    // The mappings hold their own copies of the GUID and name, so the file's buffer can go at
    // once.
    MemoryManager::Free(data);
    return added;
}

SGamepadMapping* SGamepadMapping::FindFromGUID(const uint8_t* guid)
{
    char digits[kGPGuidTextBytes];
    GamepadMapping_GuidText(guid, digits);
    // Letter case is ignored because the stored GUID is kept as the line wrote it, while `digits`
    // is lower case. The list keeps ownership of the result.
    for (SGamepadMapping* mapping = s_pGPDatabaseEntries; mapping; mapping = mapping->m_pNext)
        if (mapping->m_platform == kGPPlatformThis && strcasecmp(mapping->m_pGUID, digits) == 0)
            return mapping;
    return nullptr;
}

void SGamepadMapping::AddToDatabase(SGamepadMapping* mapping)
{
    // The flag tells pads not to free the mapping. An older one with the same GUID stays linked
    // but is found no more. Linking one mapping twice would close the list into a loop.
    mapping->m_databaseOwned = true;
    mapping->m_pNext = s_pGPDatabaseEntries;
    s_pGPDatabaseEntries = mapping;
}

void GamepadMapping_LoadDatabase()
{
    // Every game start registers the built-in families again, which loads the database: a load
    // replaces what an earlier one left instead of adding every mapping a second time.
    GamepadMapping_FreeDatabase();
    SGamepadMapping::CreateFromFileAsString(pGameControllDB, g_GameControllDBLength);
    SGamepadMapping::CreateFromFile("gamecontrollerdb.txt");
    if (char* line = EnvironmentGetVariable("SDL_GAMECONTROLLERCONFIG"))
    {
        // Parsed as a single mapping, without the line splitting and '#' handling that files get.
        if (SGamepadMapping* mapping = SGamepadMapping::CreateFromString(line))
            SGamepadMapping::AddToDatabase(mapping);
        MemoryManager::Free(line);
    }
}

void GamepadMapping_FreeDatabase()
{
    while (SGamepadMapping* mapping = SGamepadMapping::s_pGPDatabaseEntries)
    {
        // The head moves on before the delete, which destroys m_pNext. The list ends up null, so a
        // repeated call does nothing.
        SGamepadMapping::s_pGPDatabaseEntries = mapping->m_pNext;
        delete mapping;
    }
}

void GamepadMapping_GuidText(const uint8_t* guid, char* text)
{
    // Each write puts two digits and a zero that the next one overwrites; the last zero lands at
    // text[32], hence 33 bytes. A byte of 10 gives "0a".
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", guid[i]);
}
