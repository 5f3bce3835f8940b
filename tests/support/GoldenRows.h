#pragma once
// A family's golden table: "<row> <name> <argument count>" lines, '#' comments, checked against
// the rows of the built-in table (registered from row 0).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Code/Function.h"

// The lines of the golden file `path` (relative to the source root) without comments and blank
// lines; a file that cannot be read fails the test and gives none.
inline std::vector<std::string> GoldenLines(const char* path)
{
    std::ifstream golden(std::filesystem::path(QX_SOURCE_DIR) / path);
    EXPECT_TRUE(golden.is_open()) << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(golden, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

// The built-in table as golden lines.
inline std::vector<std::string> RegisteredRows()
{
    std::vector<std::string> rows;
    for (int i = 0; i < the_numb; ++i)
        rows.push_back(std::to_string(i) + " " + the_functions[i].name + " " +
                       std::to_string(the_functions[i].argc));
    return rows;
}
