#pragma once
// The skeleton fixtures of tests/fixtures/skeleton (the two-bone arm) read whole.
#include <fstream>
#include <sstream>
#include <string>

inline std::string SkeletonFixture(const char* name)
{
    std::ifstream file(std::string(QX_SOURCE_DIR) + "/tests/fixtures/skeleton/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
