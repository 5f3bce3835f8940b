#pragma once
// The JSON description of a data file (format in Tools/Packer/README.md).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Tools/Packer/Packer.h"

// Parses `length` bytes of JSON text and adds its chunks to `file`: the general header
// (version 17, newer runtime layout), the options (newer layout), scripts, global-initialisation
// and game-end rows, an empty function table and, when the description has sprites, their
// texture pages and records. PNG frame paths are relative to `folder`. False with `error` set
// to one line naming the JSON path of the fault ("$.scripts[2].code: unknown compiled function
// \"x\""); `file` is then left unchanged.
// With `groupFiles`, the audio group files the bundle needs beside the data file (name, bytes),
// one for each group above 0 that holds a sound, are given there.
using PackGroupFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
bool Pack_ReadDescription(const char* text, size_t length, PackFile& file, std::string& error,
                          const std::string& folder = ".", PackGroupFiles* groupFiles = nullptr);
