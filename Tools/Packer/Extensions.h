#pragma once
// Extensions: the "EXTN" chunk.
//
// The package count and the package record offsets (0: an empty slot). A package record: the
// folder, name and class name text offsets, the file count and the file record offsets (0: a file
// left at its defaults). A file record: the file name, finalisation and initialisation function
// text offsets, the kind, the function count and the function record offsets. A function record:
// the name text offset, id, kind, return type, the external name's text offset, the argument count
// and the argument types. Absent texts are offset 0. Records follow in writing order: each package
// with its files, each file with its functions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"

// Argument and return types as the runner reads them.
constexpr int32_t kPackExtensionText = 1;
constexpr int32_t kPackExtensionReal = 2;

struct PackExtensionFunction
{
    std::optional<std::string> name;
    std::optional<std::string> external; // the exported symbol
    int32_t id = 0;
    int32_t kind = 12; // 12 the plain calling convention
    int32_t returnType = kPackExtensionReal;
    std::vector<int32_t> args; // one type per argument, all written (the runner keeps 16)
    bool operator==(const PackExtensionFunction&) const = default;
};

struct PackExtensionFile
{
    std::optional<std::string> name; // the library
    int32_t kind = 1;
    std::optional<std::string> init, final; // function names run at game start and end
    std::vector<PackExtensionFunction> functions;
    bool operator==(const PackExtensionFile&) const = default;
};

struct PackExtensionPackage
{
    std::optional<std::string> name, folder, className;
    std::vector<std::optional<PackExtensionFile>> files; // nullopt: offset 0
    bool operator==(const PackExtensionPackage&) const = default;
};

// Adds "EXTN" (nullopt packages: offset 0).
void Pack_Extensions(PackFile& file, const std::vector<std::optional<PackExtensionPackage>>& packages);
