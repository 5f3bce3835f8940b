#pragma once
// Game shaders: the "SHDR" chunk.
//
// A count, the record offsets (0 for an empty slot), then per shader its record: the name, the
// type (bit 31 set when a version word follows the attribute names), eight source-text offsets
// of which the third and fourth are the GLSL vertex and fragment texts (the others, of other back
// ends, are 0), the attribute count and the attribute-name offsets; with a version, the version
// word, and from version 1 four (offset, size) pairs, from version 2 two more, all 0 here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"

struct PackShader
{
    std::string name;
    int32_t type = 1;
    std::optional<uint32_t> version;     // none: bit 31 clear and no version word
    std::vector<std::string> attributes; // e.g. "in_Position", "in_Colour", "in_TextureCoord"
    std::optional<std::string> vertex;   // GLSL texts; none: offset 0
    std::optional<std::string> fragment;
    bool operator==(const PackShader&) const = default;
};

// Adds "SHDR" for the slots (nullopt = empty slot).
void Pack_Shaders(PackFile& file, const std::vector<std::optional<PackShader>>& shaders);
