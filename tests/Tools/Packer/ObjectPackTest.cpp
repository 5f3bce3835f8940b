// Objects in the JSON description: names resolved to slots, event types by name, collision
// events by the other object, events without code, physics settings, and the faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/Packer/Description.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"

namespace
{
// Returns an empty vector when the description is refused, with the reason in error. The fault
// test relies on that empty result, and the other test checks error first.
std::vector<uint8_t> Pack(const std::string& json, std::string& error)
{
    PackFile file;
    if (!Pack_ReadDescription(json.data(), json.size(), file, error)) return {};
    return file.Build();
}
} // namespace

TEST(PackerObjects, DescriptionMatchesTheBuilderCalls)
{
    // The null holds slot 1, so wolf is 0, pup 2 and animal 3. Both wolf's parent and its
    // collision partner are listed after it, so names can't be resolved in a single pass from top
    // to bottom.
    const std::string json = R"({
      "code": ["ksc_Object_wolf_Step_0", "ksc_Object_wolf_Collision_1", "ksc_Object_pup_Create_0"],
      "objects": [
        {"name": "wolf", "depth": -5, "solid": true, "parent": "animal",
         "physics": {"shape": "circle", "density": 2, "awake": false, "points": [[0, 0], [4.5, -1]]},
         "events": [{"type": "step", "code": "ksc_Object_wolf_Step_0"},
                    {"type": "collision", "with": "pup", "code": "ksc_Object_wolf_Collision_1"},
                    {"type": "other", "subtype": 10},
                    {"type": "alarm", "subtype": 3, "code": null}]},
        null,
        {"name": "pup", "parent": "wolf", "visible": false, "persistent": true,
         "events": [{"type": "create", "code": "ksc_Object_pup_Create_0"}]},
        {"name": "animal"}
      ]
    })";
    std::string error;
    const std::vector<uint8_t> bytes = Pack(json, error);
    // Stops here with the message if the description was refused; otherwise the comparison would
    // only show an empty vector against a full file.
    ASSERT_EQ(error, "");

    PackFile file;
    Pack_Header(file, PackHeader{});
    // The names in "code" serve only to turn function names into indices, so the expected file is
    // built without code although the events refer to functions 0, 1 and 2.
    Pack_NoCode(file);
    PackObject wolf;
    wolf.name = "wolf";
    wolf.depth = -5;
    wolf.solid = true;
    // "animal" is the fourth entry, so its slot is 3 with the null counted.
    wolf.parent = 3;
    wolf.usesPhysics = true;
    wolf.shape = 0;
    wolf.density = 2;
    wolf.awake = false;
    wolf.points = {{0.0f, 0.0f}, {4.5f, -1.0f}};
    // Each event is type, subtype, code index. The step event becomes type 3, subtype 0, function
    // 0. The collision event becomes type 4 with pup's slot 2 as its subtype and function 1. The
    // last two have no function, and leaving "code" out gives the same result as setting it to
    // null.
    wolf.events = {{3, 0, 0}, {4, 2, 1}, {7, 10, std::nullopt}, {2, 3, std::nullopt}};
    PackObject pup;
    pup.name = "pup";
    pup.parent = 0;
    pup.visible = false;
    pup.persistent = true;
    // The create event is type 0 with subtype 0 by default, and its function is the third name in
    // "code", index 2.
    pup.events = {{0, 0, 2}};
    PackObject animal;
    animal.name = "animal";
    Pack_Objects(file, {wolf, std::nullopt, pup, animal});
    EXPECT_EQ(bytes, file.Build());
}

TEST(PackerObjects, FaultsNameTheJsonPath)
{
    // The unknown type must list the accepted names in order. Collision events are checked both
    // ways: they refuse "subtype" and need "with", while other types refuse "with". No row has a
    // "code" list, so even a plain function name like "f" is unknown.
    const struct
    {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"objects": [{"depth": 1}]})", "$.objects[0].name: missing"},
        {R"({"objects": [{"name": "a"}, {"name": "a"}]})", "$.objects[1].name: object \"a\" listed twice"},
        {R"({"objects": [{"name": "a", "parent": "b"}]})", "$.objects[0].parent: unknown object \"b\""},
        {R"({"objects": [{"name": "a", "sprite": "s"}]})", "$.objects[0].sprite: unknown sprite \"s\""},
        {R"({"objects": [{"name": "a", "events": [{"type": "jump"}]}]})",
         "$.objects[0].events[0].type: expected one of \"create\", \"destroy\", \"alarm\", \"step\", "
         "\"collision\", "
         "\"keyboard\", \"mouse\", \"other\", \"draw\", \"keypress\", \"keyrelease\", \"trigger\", "
         "\"cleanup\", "
         "\"gesture\", \"precreate\""},
        {R"({"objects": [{"name": "a", "events": [{"subtype": 1}]}]})",
         "$.objects[0].events[0].type: missing"},
        {R"({"objects": [{"name": "a", "events": [{"type": "collision", "subtype": 0}]}]})",
         "$.objects[0].events[0].subtype: a collision event names its object with \"with\""},
        {R"({"objects": [{"name": "a", "events": [{"type": "collision"}]}]})",
         "$.objects[0].events[0].with: missing (the other object)"},
        {R"({"objects": [{"name": "a", "events": [{"type": "step", "with": "a"}]}]})",
         "$.objects[0].events[0].with: only for collision events"},
        {R"({"objects": [{"name": "a", "events": [{"type": "step", "subtype": -1}]}]})",
         "$.objects[0].events[0].subtype: expected an integer from 0 to 2147483647"},
        {R"({"objects": [{"name": "a", "events": [{"type": "step", "code": "f"}]}]})",
         "$.objects[0].events[0].code: unknown compiled function \"f\""},
        {R"({"objects": [{"name": "a", "physics": {"points": [[1]]}}]})",
         "$.objects[0].physics.points[0]: expected [x, y]"},
        {R"({"objects": [{"name": "a", "physics": {"mass": 1}}]})", "$.objects[0].physics.mass: unknown key"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        std::string error;
        // The refusal shows as an empty result, and the next line compares the complete message,
        // path included.
        EXPECT_TRUE(Pack(c.json, error).empty());
        EXPECT_EQ(error, c.error);
    }
}
