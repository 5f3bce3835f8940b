#pragma once
// Golden files: committed texts under the source tree that pin an order or an output, read the
// same way by every test that keeps one, and the built-in table in the form of a family's golden
// rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Function.h"

// The whole text of the golden file at `relative` (from the source root), byte for byte; a file
// that cannot be read fails the test and gives "".
inline std::string GoldenText(const std::string& relative)
{
    std::ifstream file(std::filesystem::path(QX_SOURCE_DIR) / relative, std::ios::binary);
    EXPECT_TRUE(file.is_open()) << relative;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Its lines, blank lines and '#' comments left out.
inline std::vector<std::string> GoldenLines(const std::string& relative)
{
    std::istringstream text(GoldenText(relative));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

// The section of golden lines headed "layout <name>": the lines after it up to the next "layout "
// line.
inline std::vector<std::string> GoldenSection(const std::vector<std::string>& lines, const std::string& name)
{
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : lines)
    {
        if (line.rfind("layout ", 0) == 0)
            inside = line == "layout " + name;
        else if (inside)
            section.push_back(line);
    }
    return section;
}

// The built-in function table's rows from `first` on, as the registration goldens list them:
// "<id> <name> <argument count>", or "<name> <argument count>" without ids.
inline std::vector<std::string> RegisteredRows(int first = 0, bool ids = true)
{
    std::vector<std::string> rows;
    for (int i = first; i < the_numb; ++i)
        rows.push_back((ids ? std::to_string(i) + " " : std::string()) + the_functions[i].name + " " +
                       std::to_string(the_functions[i].argc));
    return rows;
}
