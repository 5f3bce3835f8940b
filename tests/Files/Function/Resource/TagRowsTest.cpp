// The asset tag rows over the packer-built game's TAGS chunk: assets by name and by index and
// kind, tag arguments of one tag or an array, the tests, changes and listings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "ResourceWorld.h"
#include "support/CaptureConsole.h"

using namespace ResourceFixtures;

namespace
{
// Each test starts from the packed game of ResourceWorld with the debug console swapped for a
// capture, so the lines the rows print can be compared as text.
class TagRows : public ResourceWorld
{
protected:
    void SetUp() override
    {
        ResourceWorld::SetUp();
        // The swap comes after the base set-up, so debug.text holds what the test body prints and
        // nothing from loading the game.
        saved = dbg_csol;
        dbg_csol = &debug;
    }
    void TearDown() override
    {
        // The old console goes back before the base tears down, and before the debug member is
        // destroyed, so later output never goes through a dangling pointer.
        dbg_csol = saved;
        ResourceWorld::TearDown();
    }
    CaptureConsole debug;
    tagIConsole* saved = nullptr;
};

using Tags = std::vector<std::string>;

// Takes the list by value, so the sort works on a copy. For listings whose order is not part of
// what is tested.
Tags Sorted(Tags texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}
} // namespace

TEST_F(TagRows, AnAssetIsNamedByNameOrByIndexAndKind)
{
    // Compared unsorted, so the stored order, green before round, is part of the expectation.
    const Tags shared = {"green", "round"};
    EXPECT_EQ(Texts(CallRow("asset_get_tags", {Str("sShared")})), shared);
    EXPECT_EQ(Texts(CallRow("asset_get_tags", {Real(sShared), Real(eAssetType_Sprite)})), shared);
    // A name ignores a kind argument.
    EXPECT_EQ(Texts(CallRow("asset_get_tags", {Str("sShared"), Real(eAssetType_Room)})), shared);
    // Scripts by name, id and slot reach the tags stored by slot.
    for (const std::vector<TestValue>& script :
         std::vector<std::vector<TestValue>>{{Str("scrTwo")},
                                             {Real(100000 + kScriptTwo), Real(eAssetType_Script)},
                                             {Real(kScriptTwo), Real(eAssetType_Script)}})
        EXPECT_EQ(Texts(CallRow("asset_get_tags", script)), (Tags{"tool"}));
    // An asset without tags and a name that belongs to no asset both answer an empty array, not an
    // error.
    EXPECT_EQ(Texts(CallRow("asset_get_tags", {Str("oLoner")})), Tags{});
    EXPECT_EQ(Texts(CallRow("asset_get_tags", {Str("nothing")})), Tags{});

    // A number alone does not say which kind of asset it indexes, so it needs a kind argument; a
    // name does not. The argument count is checked first: asset_add_tags with just Real(0) reports
    // the count, while Real(0) with a tag reports the missing kind. The texts for asset_has_tags
    // carry the name asset_has_tag.
    struct Refusal
    {
        const char* row;
        std::vector<TestValue> args;
        const char* error;
    } const refusals[] = {
        {"asset_get_tags", {Real(0)}, "asset_get_tags() - asset type argument is required"},
        {"asset_get_tags", {}, "asset_get_tags() - wrong number of arguments"},
        {"asset_get_tags", {Real(0), Real(1), Real(2)}, "asset_get_tags() - wrong number of arguments"},
        {"asset_clear_tags", {Real(0)}, "asset_clear_tags() - asset type argument is required"},
        {"asset_add_tags", {Real(0), Str("x")}, "asset_add_tags() - asset type argument is required"},
        {"asset_add_tags", {Real(0)}, "asset_add_tags() - wrong number of arguments"},
        {"asset_remove_tags", {Real(0), Str("x")}, "asset_remove_tags() - asset type argument is required"},
        {"asset_has_tags", {Real(0), Str("x")}, "asset_has_tag() - asset type argument is required"},
        {"asset_has_tags", {Str("sShared")}, "asset_has_tag() - wrong number of arguments"},
        {"asset_has_any_tag", {Real(0), Str("x")}, "asset_has_any_tag() - asset type argument is required"},
        {"tag_get_asset_ids", {Str("green")}, "tag_get_asset_ids() - wrong number of arguments"},
        {"tag_get_assets", {}, "tag_get_assets() - wrong number of arguments"},
    };
    // The argument count in the failure text tells apart the cases that share a row name.
    for (const Refusal& c : refusals)
        EXPECT_EQ(ErrorOfRow(c.row, c.args), c.error) << c.row << " " << c.args.size();
}

TEST_F(TagRows, TestsDropUnknownTagsFirst)
{
    // No asset carries never-seen, so it drops out and green alone decides. The tag tool is
    // different: scrTwo has it, so it stays in the test and makes sShared fail the all-tags case.
    const TestValue knownAndUnknown = ArrayOf({Str("green"), Str("never-seen")});
    // The number 4 inside the array is dropped like an unknown tag. What remains is an empty list,
    // which gives 1 for all of them and 0 for any of them, provided the asset has tags at all.
    const TestValue unknownOnly = ArrayOf({Str("never-seen"), Real(4)});
    struct Case
    {
        const char* row;
        TestValue asset;
        TestValue tags;
        double answer;
    } const cases[] = {
        {"asset_has_tags", Str("sShared"), knownAndUnknown, 1},
        {"asset_has_tags", Str("sShared"), ArrayOf({Str("green"), Str("tool")}), 0},
        {"asset_has_any_tag", Str("sShared"), ArrayOf({Str("level"), Str("round")}), 1},
        {"asset_has_tags", Str("sShared"), unknownOnly, 1}, // only unknown: all of none
        {"asset_has_any_tag", Str("sShared"), unknownOnly, 0},
        {"asset_has_tags", Str("oLoner"), unknownOnly, 0}, // never had tags
        {"asset_has_tags", Str("nothing"), Str("green"), 0},
        {"asset_has_tags", Str("rmSecond"), Str("level"), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Num(c.row, {c.asset, c.tags}), c.answer) << c.row << " " << RValue_Text(&c.asset.v);
    // With a numeric asset the kind comes last, after the tags.
    EXPECT_EQ(Num("asset_has_tags", {Real(oP), Str("green"), Real(eAssetType_Object)}), 1);
}

TEST_F(TagRows, TagsAreAddedRemovedAndCleared)
{
    // The answer is 1 when at least one tag was stored, not the number of tags stored.
    EXPECT_EQ(Num("asset_add_tags", {Str("oLoner"), ArrayOf({Str("a"), Str("b"), Str("c")})}), 1);
    EXPECT_EQ(Num("asset_add_tags", {Str("oLoner"), Str("b")}), 0) << "already there";
    // Here b is already present and d is new, so the call still counts as a change.
    EXPECT_EQ(Num("asset_add_tags", {Str("oLoner"), ArrayOf({Str("b"), Str("d")})}), 1);
    EXPECT_EQ(Texts(CallRow("asset_get_tags", {Str("oLoner")})), (Tags{"a", "b", "c", "d"}));
    // The last tag moves into the hole.
    EXPECT_EQ(Num("asset_remove_tags", {Real(oLoner), Str("a"), Real(eAssetType_Object)}), 1);
    // Removing a from a, b, c, d puts d at index 0 while b and c stay where they were, so a
    // removal does not keep the order of adding.
    EXPECT_EQ(Texts(CallRow("asset_get_tags", {Str("oLoner")})), (Tags{"d", "b", "c"}));
    // Removing answers 0 when nothing was taken away, whether the tag or the asset is the unknown
    // part.
    EXPECT_EQ(Num("asset_remove_tags", {Str("oLoner"), Str("zzz")}), 0);
    EXPECT_EQ(Num("asset_remove_tags", {Str("nothing"), Str("b")}), 0);
    EXPECT_EQ(Num("asset_clear_tags", {Str("oLoner")}), 1);
    EXPECT_EQ(Texts(CallRow("asset_get_tags", {Str("oLoner")})), Tags{});
    EXPECT_EQ(Num("asset_clear_tags", {Real(oR), Real(eAssetType_Object)}), 0) << "never had an entry";
    EXPECT_EQ(Num("asset_add_tags", {Real(-1), Str("x"), Real(eAssetType_Object)}), 0);

    // Keys that would wrap onto another asset store nothing.
    for (const std::vector<TestValue>& asset :
         std::vector<std::vector<TestValue>>{{Real(0x1000003), Real(eAssetType_Sprite)},
                                             {Real(3), Real(300)},
                                             {Real(3), Real(9)},
                                             {Real(3), Real(-1)}})
    {
        // 0x1000003 is 3 with bit 24 set, so cut to its low 24 bits it would be index 3. Adding,
        // testing, clearing and listing must each refuse such a key, since a row that shortened it
        // would reach the tags of another asset.
        EXPECT_EQ(Num("asset_add_tags", {asset[0], Str("wrapped"), asset[1]}), 0);
        EXPECT_EQ(Num("asset_has_any_tag", {asset[0], Str("wrapped"), asset[1]}), 0);
        EXPECT_EQ(Num("asset_clear_tags", {asset[0], asset[1]}), 0);
        EXPECT_EQ(Texts(CallRow("asset_get_tags", {asset[0], asset[1]})), Tags{});
    }
    // Index 3 is where the oversized index would have landed; it must still be empty.
    EXPECT_EQ(Texts(CallRow("asset_get_tags", {Real(3), Real(eAssetType_Sprite)})), Tags{});
    // Looks from the tag's side, which would also show the tag stored under a key the loop did not
    // ask for.
    EXPECT_EQ(Texts(CallRow("tag_get_assets", {Str("wrapped")})), Tags{});
}

TEST_F(TagRows, BadTagArgumentsPrintALineAndChangeNothing)
{
    // Two kinds of bad argument are tried: a value that is neither string nor array, and an array
    // with no entries. They print different lines.
    EXPECT_EQ(Num("asset_add_tags", {Str("oLoner"), Real(5)}), 0);
    EXPECT_EQ(Num("asset_add_tags", {Str("oLoner"), ArrayOf({})}), 0);
    EXPECT_EQ(Num("asset_has_any_tag", {Str("sShared"), ArrayOf({})}), 0);
    EXPECT_EQ(Texts(CallRow("tag_get_assets", {Real(1)})), Tags{});
    // The four lines are compared as one text, so they must follow the order of the calls above.
    // The line for asset_has_any_tag carries the name asset_has_tag.
    EXPECT_EQ(debug.text, "asset_add_tags: parameter 2 should be string or array of strings\n"
                          "asset_add_tags: array parameter 2 invalid\n"
                          "asset_has_tag: array parameter 2 invalid\n"
                          "tag_get_assets: parameter 1 should be string or array of strings\n");
    // Neither refused add may leave a tag behind.
    EXPECT_EQ(Texts(CallRow("asset_get_tags", {Str("oLoner")})), Tags{});
}

TEST_F(TagRows, AssetsAreListedByTag)
{
    EXPECT_EQ(Sorted(Texts(CallRow("tag_get_assets", {Str("green")}))), (Tags{"oP", "sShared"}));
    // Several tags list the assets that have any of them: scrTwo has tool but not level, and is
    // still listed.
    EXPECT_EQ(Sorted(Texts(CallRow("tag_get_assets", {ArrayOf({Str("tool"), Str("level")})}))),
              (Tags{"rmSecond", "scrTwo"}));
    EXPECT_EQ(Texts(CallRow("tag_get_assets", {Str("nobody")})), Tags{});

    // Calls the id listing and returns the numbers sorted, so the expected lists do not depend on
    // the order the row finds them in. A kind of -1 asks for assets of every kind.
    auto ids = [](const TestValue& tags, double kind)
    {
        std::vector<double> out;
        const RowCalled called = CallRow("tag_get_asset_ids", {tags, Real(kind)});
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // lambda that returns one.
        EXPECT_EQ(KIND_RValue(&called.value.v), VALUE_ARRAY);
        for (int32_t i = 0; i < Array_GetLength(called.value.v.pArray); ++i)
            out.push_back(Array_GetEntry(called.value.v.pArray, i)->val);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(ids(Str("green"), -1), (std::vector<double>{sShared, oP}));
    EXPECT_EQ(ids(Str("green"), eAssetType_Sprite), (std::vector<double>{sShared}));
    // Scripts come back as their slot, not as the id counted from 100000 that asset_get_tags also
    // accepts.
    EXPECT_EQ(ids(Str("tool"), eAssetType_Script), (std::vector<double>{kScriptTwo}));
    EXPECT_EQ(ids(Str("nobody"), -1), (std::vector<double>{}));
}
