// Timelines and asset tags in the JSON description: moments naming their code, assets named by
// kind and name, tags an asset names added to the tag list once, and the faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/Packer/Backgrounds.h"
#include "Tools/Packer/Description.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Tags.h"
#include "Tools/Packer/Timelines.h"

namespace
{
// Gives the built file, or an empty vector with the reason in error when the description is
// refused.
std::vector<uint8_t> Pack(const std::string& json, std::string& error)
{
    PackFile file;
    if (!Pack_ReadDescription(json.data(), json.size(), file, error)) return {};
    return file.Build();
}

// Puts the word together from single bytes, lowest first, so the result is the same on any
// machine. The caller must make sure that four bytes are left at this offset.
uint32_t WordAt(const std::vector<uint8_t>& bytes, uint64_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}
} // namespace

TEST(PackerTimelinesAndTags, DescriptionMatchesTheBuilderCalls)
{
    // Both tags are used by more than one asset, and the script has an empty tag list, so the file
    // must share the texts and still keep a record for an asset without tags.
    const std::string json = R"({
      "code": ["ksc_a", "ksc_b"],
      "scripts": [{"name": "scr_a", "code": "ksc_a"}],
      "objects": [{"name": "obj_wolf"}],
      "tilesets": [{"name": "ts_ground"}],
      "timelines": [null, {"name": "tl_walk", "moments": [{"step": -2, "code": "ksc_b"}, {"step": 5, "code": "ksc_a"}]}],
      "tags": [{"type": "object", "name": "obj_wolf", "tags": ["enemy", "fast"]},
               {"type": "timeline", "name": "tl_walk", "tags": ["fast"]},
               {"type": "script", "name": "scr_a", "tags": []},
               {"type": "background", "name": "ts_ground", "tags": ["enemy"]}]
    })";
    std::string error;
    const std::vector<uint8_t> bytes = Pack(json, error);
    ASSERT_EQ(error, "");

    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_Options(file, PackOptions{});
    // Code is stored as its index in the "code" list: ksc_a is 0 and ksc_b is 1.
    Pack_Scripts(file, {PackScript{"scr_a", 0}});
    Pack_GlobalScripts(file, {});
    Pack_GameEndScripts(file, {});
    Pack_EmptyFunctions(file);
    PackBackground ground;
    ground.name = "ts_ground";
    // The JSON entry has only a name, yet it is still a tileset with default values, so the
    // optional must be filled.
    ground.tileset = PackTileset{};
    Pack_Backgrounds(file, {ground}, true);
    PackObject wolf;
    wolf.name = "obj_wolf";
    Pack_Objects(file, {wolf});
    // The first value is the step, which may be negative, and the last is the code index. The
    // timeline sits in slot 1 after the null.
    Pack_Timelines(file, {std::nullopt, PackTimeline{"tl_walk", {{-2, true, 1}, {5, true, 0}}}});
    // Each record holds kind, slot and tags. The kinds are 0 for object, 8 for timeline, 6 for
    // script and 4 for background. The records stay in the order of the JSON and are not sorted by
    // kind.
    Pack_Tags(file,
              PackTags{1, {}, {{0, 0, {"enemy", "fast"}}, {8, 1, {"fast"}}, {6, 0, {}}, {4, 0, {"enemy"}}}});
    EXPECT_EQ(bytes, file.Build());

    // The tag list holds each text once, and the asset records use the same offsets.
    const uint64_t tags = uint64_t(Pack_FindChunk(bytes, "TAGS"));
    EXPECT_EQ(WordAt(bytes, tags), 1u);
    ASSERT_EQ(WordAt(bytes, tags + 4), 2u);
    // The chunk starts with a version and the tag count, followed by one text offset per tag at 8
    // and 12. "fast" is the second tag, as "enemy" was met first.
    const uint32_t fast = WordAt(bytes, tags + 12);
    // After the two tag offsets comes the asset count at 16, then the record offsets from 20 on.
    // The timeline is the second record, so its offset is at 24.
    const uint32_t timelineRecord = WordAt(bytes, tags + 16 + 4 + 4);
    // The kind is in the top byte and the slot in the bits below: kind 8, slot 1 gives 0x08000001.
    EXPECT_EQ(WordAt(bytes, timelineRecord), (8u << 24) | 1u);
    EXPECT_EQ(WordAt(bytes, timelineRecord + 4), 1u);
    EXPECT_EQ(WordAt(bytes, timelineRecord + 8), fast);
    EXPECT_NE(fast, 0u);
}

TEST(PackerTimelinesAndTags, FaultsNameTheJsonPath)
{
    // Two moments at step 2 are refused, so steps must rise strictly and not merely avoid going
    // down. Where a case needs valid code or a known object to reach its fault, the JSON declares
    // it first.
    const struct
    {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"timelines": [{"moments": []}]})", "$.timelines[0].name: missing"},
        {R"({"timelines": [{"name": "t"}, {"name": "t"}]})",
         "$.timelines[1].name: timeline \"t\" listed twice"},
        {R"({"code": ["f"], "timelines": [{"name": "t", "moments": [{"step": 1}]}]})",
         "$.timelines[0].moments[0].code: missing"},
        {R"({"code": ["f"], "timelines": [{"name": "t", "moments": [{"code": "f"}]}]})",
         "$.timelines[0].moments[0].step: missing"},
        {R"({"code": ["f"], "timelines": [{"name": "t", "moments": [{"step": 2, "code": "f"}, {"step": 2, "code": "f"}]}]})",
         "$.timelines[0].moments[1].step: steps must be in ascending order"},
        {R"({"timelines": [{"name": "t", "moments": [{"step": 1, "code": "g"}]}]})",
         "$.timelines[0].moments[0].code: unknown compiled function \"g\""},
        {R"({"tags": [{"type": "sound", "name": "s", "tags": []}]})",
         "$.tags[0].type: expected one of \"object\", \"sprite\", \"room\", \"background\", \"script\", "
         "\"timeline\", \"shader\""},
        {R"({"tags": [{"type": "object", "name": "o", "tags": []}]})",
         "$.tags[0].name: unknown object \"o\""},
        {R"({"objects": [{"name": "o"}], "tags": [{"type": "object", "name": "o", "tags": [""]}]})",
         "$.tags[0].tags[0]: empty tag"},
        {R"({"tags": [{"name": "o"}]})", "$.tags[0].type: missing"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_TRUE(Pack(c.json, error).empty());
        // An exact comparison: the list of kinds in the type message must be extended here when a
        // new kind can be tagged.
        EXPECT_EQ(error, c.error);
    }
}
