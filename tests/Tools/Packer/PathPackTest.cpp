// Paths in the JSON description: the defaults (straight, closed, precision 4), empty slots, the
// precision written unchanged, the chunk after the art and its names in STRG, and the faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/Packer/Description.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Paths.h"

namespace
{
// An empty vector means the description was refused and error says why.
std::vector<uint8_t> PackPaths(const std::string& json, std::string& error)
{
    PackFile file;
    if (!Pack_ReadDescription(json.data(), json.size(), file, error)) return {};
    return file.Build();
}
} // namespace

TEST(PackerPaths, DescriptionMatchesTheBuilderCalls)
{
    // "pt_a" gives nothing but a name, so all its other values come from the defaults; "pt_b" sets
    // every key.
    const std::string json = R"({
      "paths": [{"name": "pt_a"}, null,
                {"name": "pt_b", "kind": "smooth", "closed": false, "precision": 99,
                 "points": [[1, 2, 100], [3.5, -4, 50]]}]
    })";
    std::string error;
    const std::vector<uint8_t> bytes = PackPaths(json, error);
    ASSERT_EQ(error, "");

    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_NoCode(file);
    // "straight" is kind 0 and "smooth" is kind 1. The 99 must arrive as it was given, not limited
    // to some range, and each point is x, y, speed. The empty slot keeps "pt_b" at index 2.
    Pack_Paths(file, {PackPath{"pt_a", 0, true, 4, {}}, std::nullopt,
                      PackPath{"pt_b", 1, false, 99, {{1, 2, 100}, {3.5f, -4, 50}}}});
    EXPECT_EQ(bytes, file.Build());
    // Both values are positions in the file, so the larger one is the later chunk: the strings
    // come after the paths that refer to them.
    EXPECT_GT(Pack_FindChunk(bytes, "STRG"), Pack_FindChunk(bytes, "PATH"));
}

TEST(PackerPaths, FaultsNameTheJsonPath)
{
    // In the third row the null still counts, so the repeated name is reported at index 2. Faults
    // inside a point differ by depth: a point with too few values is named as a whole, while a
    // wrong value is named by its position, as in [0][2].
    const struct
    {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"paths": [{"kind": "smooth"}]})", "$.paths[0].name: missing"},
        {R"({"paths": [{"name": ""}]})", "$.paths[0].name: empty path name"},
        {R"({"paths": [{"name": "p"}, null, {"name": "p"}]})", "$.paths[2].name: path \"p\" listed twice"},
        {R"({"paths": [{"name": "p", "kind": "curved"}]})",
         "$.paths[0].kind: expected one of \"straight\", \"smooth\""},
        {R"({"paths": [{"name": "p", "points": [[1, 2]]}]})", "$.paths[0].points[0]: expected [x, y, speed]"},
        {R"({"paths": [{"name": "p", "points": [[1, 2, "x"]]}]})",
         "$.paths[0].points[0][2]: expected a number"},
        {R"({"paths": [{"name": "p", "speed": 3}]})", "$.paths[0].speed: unknown key"},
        {R"({"paths": {"name": "p"}})", "$.paths: expected an array"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_TRUE(PackPaths(c.json, error).empty());
        EXPECT_EQ(error, c.error);
    }
}
