#pragma once
// The language table: the "LANG" chunk.
//
// A first word (written as 1; the runner does not read it), the language count, the string
// count, the offsets of the string ids, then per language the offsets of its name, its region and
// its text for each string id in order. Every text is stored once in STRG.
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"

struct PackLanguage
{
    std::optional<std::string> name;   // none: offset 0
    std::optional<std::string> region; // none: offset 0
    std::vector<std::string> texts;    // one per string id; missing ones are written as offset 0
    bool operator==(const PackLanguage&) const = default;
};

struct PackLanguages
{
    std::vector<std::string> ids;
    std::vector<PackLanguage> languages;
    bool operator==(const PackLanguages&) const = default;
};

// Adds "LANG".
void Pack_Language(PackFile& file, const PackLanguages& table);
