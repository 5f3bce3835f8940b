#pragma once
// The JSON description of a data file (format in Tools/Packer/README.md).
#include <cstddef>
#include <string>

#include "Tools/Packer/Packer.h"

// Parses `length` bytes of JSON text and adds its chunks to `file`: the general header
// (version 17, newer runtime layout), the options (newer layout), scripts, global-initialisation
// and game-end rows, an empty function table and, when the description has sprites, their
// texture pages and records. PNG frame paths are relative to `folder`. False with `error` set
// to one line naming the JSON path of the fault ("$.scripts[2].code: unknown compiled function
// \"x\""); `file` is then left unchanged.
bool Pack_ReadDescription(const char* text, size_t length, PackFile& file, std::string& error,
                          const std::string& folder = ".");
