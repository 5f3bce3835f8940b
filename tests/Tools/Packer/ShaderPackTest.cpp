// Shaders in the JSON description: texts read from files beside it, written as the builder call
// writes them, shader tags, and the faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/Packer/Description.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Shaders.h"
#include "Tools/Packer/Tags.h"
#include "Tools/Packer/PackerTesting.h"
#include "support/TempFolder.h"

namespace
{
// Reads the description into a fresh PackFile and returns the built bytes. A refused description
// gives an empty vector with the reason in error, so the fault cases can test for emptiness first.
// File names in the JSON are looked up under folder.
std::vector<uint8_t> Pack(const std::string& json, const std::string& folder, std::string& error)
{
    PackFile file;
    if (!Pack_ReadDescription(json.data(), json.size(), file, error, folder)) return {};
    return file.Build();
}
} // namespace

TEST(PackerShaders, DescriptionMatchesTheBuilderCalls)
{
    TempFolder folder;
    // These two texts must match the literals in the glow shader below byte for byte, line ends
    // included, because the files end up in the compared bytes.
    folder.WriteFile("sh/glow.vsh", "#version 120\nvoid main() {}\n");
    folder.WriteFile("sh/glow.fsh", "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    // The leading null keeps slot 0 empty, so "glow" is shader 1 and "plain" is shader 2.
    const std::string json = R"({
      "shaders": [null, {"name": "glow", "version": 2, "attributes": ["in_Position", "in_Colour"],
                         "vertex": "sh/glow.vsh", "fragment": "sh/glow.fsh"},
                  {"name": "plain", "type": 3, "vertex": "sh/glow.vsh", "fragment": "sh/glow.fsh"}],
      "tags": [{"type": "shader", "name": "plain", "tags": ["post"]}]
    })";
    std::string error;
    const std::vector<uint8_t> bytes = Pack(json, folder.Path(), error);
    ASSERT_EQ(error, "");

    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_NoCode(file);
    // The JSON gives glow no "type", so the 1 here pins the reader's default.
    PackShader glow{"glow",
                    1,
                    2u,
                    {"in_Position", "in_Colour"},
                    "#version 120\nvoid main() {}\n",
                    "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n"};
    // The copy keeps the two texts, which both JSON entries share. Version and attributes are then
    // cleared because the "plain" entry leaves those keys out.
    PackShader plain = glow;
    plain.name = "plain";
    plain.type = 3;
    plain.version.reset();
    plain.attributes.clear();
    Pack_Shaders(file, {std::nullopt, glow, plain});
    // 10 is the kind written for "shader", and 2 is the slot of "plain" with the null entry
    // counted.
    Pack_Tags(file, PackTags{1, {}, {{10, 2, {"post"}}}});
    EXPECT_EQ(bytes, file.Build());
}

TEST(PackerShaders, FaultsNameTheJsonPath)
{
    TempFolder folder;
    folder.WriteFile("a.vsh", "void main() {}\n");
    // The last case shows that the name is looked up even when the tag list is empty.
    const struct
    {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"shaders": [{"vertex": "a.vsh", "fragment": "a.vsh"}]})", "$.shaders[0].name: missing"},
        {R"({"shaders": [{"name": "s", "fragment": "a.vsh"}]})", "$.shaders[0].vertex: missing"},
        {R"({"shaders": [{"name": "s", "vertex": "a.vsh", "fragment": "none.fsh"}]})",
         "$.shaders[0].fragment: cannot read \"none.fsh\""},
        {R"({"shaders": [{"name": "s", "version": 3, "vertex": "a.vsh", "fragment": "a.vsh"}]})",
         "$.shaders[0].version"},
        {R"({"shaders": [{"name": "s", "vertex": "a.vsh", "fragment": "a.vsh"},
                         {"name": "s", "vertex": "a.vsh", "fragment": "a.vsh"}]})",
         "$.shaders[1].name: shader \"s\" listed twice"},
        {R"({"shaders": [{"name": "s", "hlsl": "x", "vertex": "a.vsh", "fragment": "a.vsh"}]})",
         "$.shaders[0].hlsl: unknown key"},
        {R"({"tags": [{"type": "shader", "name": "s", "tags": []}]})",
         "$.tags[0].name: unknown shader \"s\""},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_TRUE(Pack(c.json, folder.Path(), error).empty()) << c.json;
        // rfind with position 0 can only match at the start, so this is a prefix test. The
        // "version" case relies on it, as it gives the path without the message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}
