#pragma once
// A zip archive made in a test: (name, bytes) entries, deflated, returned as the archive's bytes.
#include <string>
#include <utility>
#include <vector>

std::string ZipBytes(const std::vector<std::pair<std::string, std::string>>& entries);
