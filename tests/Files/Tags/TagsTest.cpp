// Asset tags: adding, removing, testing and finding through the tag manager, and TAGS chunks
// written by the packer (other versions, skipped null offsets, damage) read through the loader.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Tags/TagManager.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MemoryManager.h"
#include "Tools/Packer/Backgrounds.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Tags.h"
#include "Tools/Packer/Timelines.h"
#include "support/GameDataWalk.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"

namespace
{
// Texts as the built-ins hand them over: a fresh array the manager may rewrite.
struct Texts
{
    std::vector<std::string> held;
    std::vector<const char*> pointers;
    Texts(std::initializer_list<const char*> texts) : held(texts.begin(), texts.end()) { Point(); }
    Texts(const Texts& other) : held(other.held) { Point(); }
    Texts& operator=(const Texts&) = delete;
    void Point()
    {
        for (const std::string& text : held)
            pointers.push_back(text.c_str());
    }
    const char** data() { return pointers.data(); }
    int32_t size() const { return int32_t(pointers.size()); }
};

bool Add(int32_t index, int32_t type, Texts texts)
{
    return CTagManager::AddTags(index, type, texts.data(), texts.size());
}
bool Remove(int32_t index, int32_t type, Texts texts)
{
    return CTagManager::RemoveTags(index, type, texts.data(), texts.size());
}
bool Has(int32_t index, int32_t type, Texts texts, bool all)
{
    return CTagManager::AssetHasTags(index, type, texts.data(), texts.size(), all);
}

// The asset's tags in list order, "<none>" without a list.
std::string TagsOf(int32_t index, int32_t type)
{
    const STagList* list = CTagManager::GetTags(index, type);
    if (!list) return "<none>";
    std::string out;
    for (int32_t i = 0; i < list->count; ++i)
        out += (i ? "," : "") + std::string(list->tags[i]);
    return out;
}

std::set<int32_t> Ids(Texts texts, int32_t type)
{
    int32_t count = -1;
    int32_t* ids = CTagManager::FindAssetsIds(texts.data(), type, texts.size(), count);
    std::set<int32_t> out(ids, ids + count);
    EXPECT_EQ(out.size(), size_t(count));
    if (!ids)
    {
        EXPECT_EQ(count, 0);
    }
    MemoryManager::Free(ids);
    return out;
}

class Tags : public ::testing::Test
{
protected:
    void SetUp() override { CTagManager::Clean(); }
    void TearDown() override { CTagManager::Clean(); }
};
} // namespace

TEST_F(Tags, WithoutAChunkEveryOperationSeesEmptyMaps)
{
    EXPECT_EQ(CTagManager::GetTags(0, eAssetType_Sprite), nullptr);
    EXPECT_FALSE(Has(0, eAssetType_Sprite, {"a"}, true));
    EXPECT_FALSE(Remove(0, eAssetType_Sprite, {"a"}));
    EXPECT_FALSE(CTagManager::RemoveAllTags(0, eAssetType_Sprite));
    EXPECT_TRUE(Ids({"a"}, -1).empty());
    Texts texts{"a", "b"};
    EXPECT_EQ(CTagManager::GetTagPtrs2(texts.data(), texts.size(), false), 0);
}

TEST_F(Tags, AddingRemovingAndTesting)
{
    // The same new tag twice in one call is added once; empty and null texts never are.
    EXPECT_TRUE(Add(4, eAssetType_Sprite, {"enemy", "enemy", "", "flying"}));
    EXPECT_EQ(TagsOf(4, eAssetType_Sprite), "enemy,flying");
    EXPECT_FALSE(Add(4, eAssetType_Sprite, {"flying"}));
    EXPECT_FALSE(Add(-1, eAssetType_Sprite, {"x"}));
    EXPECT_EQ(TagsOf(-1, eAssetType_Sprite), "<none>");
    // A tag added to one asset is found by a search; the same index of another type is another
    // asset, and indices are masked to 24 bits.
    EXPECT_TRUE(Add(9, eAssetType_Object, {"enemy"}));
    EXPECT_EQ(Ids({"enemy"}, eAssetType_Sprite), (std::set<int32_t>{4}));
    EXPECT_EQ(Ids({"enemy"}, -1), (std::set<int32_t>{4, 9}));
    EXPECT_EQ(Ids({"nothing"}, -1), (std::set<int32_t>{}));
    EXPECT_EQ(TagsOf(4 + 0x1000000, eAssetType_Sprite), "enemy,flying");

    // Removing from the middle moves the last tag into the gap.
    EXPECT_TRUE(Add(4, eAssetType_Sprite, {"boss", "red"}));
    EXPECT_TRUE(Remove(4, eAssetType_Sprite, {"flying", "unknown"}));
    EXPECT_EQ(TagsOf(4, eAssetType_Sprite), "enemy,red,boss");
    EXPECT_FALSE(Remove(4, eAssetType_Sprite, {"flying"}));
    EXPECT_FALSE(Remove(5, eAssetType_Sprite, {"enemy"}));

    const struct
    {
        Texts texts;
        bool all, any;
    } cases[] = {
        {{"enemy", "red"}, true, true},
        {{"enemy", "flying"}, false, true}, // flying is a tag no longer held
        {{"flying"}, false, false},
        {{"nothing", "unknown-tag"}, true, false}, // no text is a tag: the all flag
        {{"enemy", "nothing"}, true, true},        // texts that are not tags are ignored
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Has(4, eAssetType_Sprite, c.texts, true), c.all) << c.texts.held[0];
        EXPECT_EQ(Has(4, eAssetType_Sprite, c.texts, false), c.any) << c.texts.held[0];
    }
    EXPECT_FALSE(Has(5, eAssetType_Sprite, {"enemy"}, true)); // no list

    // Clearing keeps an empty list: asking anything of it answers false.
    EXPECT_TRUE(CTagManager::RemoveAllTags(4, eAssetType_Sprite));
    EXPECT_EQ(TagsOf(4, eAssetType_Sprite), "");
    EXPECT_FALSE(Has(4, eAssetType_Sprite, {"enemy"}, true));
    EXPECT_FALSE(Has(4, eAssetType_Sprite, {"enemy"}, false));
}

TEST_F(Tags, ResolvedTagsAreTheStoredCopies)
{
    Add(1, eAssetType_Room, {"night"});
    Texts texts{"", "day", "night", "night"};
    const char* stored = CTagManager::GetTags(1, eAssetType_Room)->tags[0];
    EXPECT_NE(stored, texts.pointers[2]);
    EXPECT_EQ(CTagManager::GetTagPtrs2(texts.data(), texts.size(), false), 2);
    EXPECT_EQ(texts.pointers[0], stored);
    EXPECT_EQ(texts.pointers[1], stored);
    Texts adding{"day"};
    EXPECT_EQ(CTagManager::GetTagPtrs2(adding.data(), 1, true), 1);
    EXPECT_STREQ(adding.pointers[0], "day");
    EXPECT_NE(adding.pointers[0], adding.held[0].c_str());
}

TEST_F(Tags, JoinedTextIsCutAt2047Bytes)
{
    const std::string long1(1500, 'a'), long2(1500, 'b');
    Add(0, eAssetType_Script, {"x", "y"});
    char buffer[2048];
    std::memset(buffer, '#', sizeof buffer);
    CTagManager::ConcatStrings(CTagManager::GetTags(0, eAssetType_Script), buffer);
    EXPECT_STREQ(buffer, "x,y");
    Texts longTexts{long1.c_str(), long2.c_str()};
    Add(1, eAssetType_Script, longTexts);
    CTagManager::ConcatStrings(CTagManager::GetTags(1, eAssetType_Script), buffer);
    EXPECT_EQ(std::string(buffer), (long1 + "," + long2).substr(0, 2047));
}

namespace
{
class TagsLoad : public GameDataWalk
{
protected:
    void SetUp() override
    {
        GameDataWalk::SetUp();
        CTagManager::Clean();
    }
    void TearDown() override
    {
        CTagManager::Clean();
        FINALIZE_Background();
        GameDataWalk::TearDown();
    }

    static std::vector<uint8_t> File(const PackTags& tags)
    {
        PackFile file;
        Pack_Header(file, PackHeader{});
        PackObject a, b, c;
        a.name = "obj_a";
        b.name = "obj_b";
        c.name = "obj_c";
        Pack_Objects(file, {a, b, c});
        PackBackground tiles;
        tiles.name = "bg_tiles";
        Pack_Backgrounds(file, {std::nullopt, tiles});
        Pack_Tags(file, tags);
        return file.Build();
    }
};

const PackTags kTags = {1,
                        {"hero", "unused"},
                        {{eAssetType_Sprite, 3, {"hero", "fast"}},
                         {eAssetType_Object, 0x1000002, {"fast"}},
                         {eAssetType_Background, 1, {"fast"}}}};
} // namespace

TEST_F(TagsLoad, PackerWrittenTagsLoadWithOneCopyOfEachText)
{
    std::vector<uint8_t> bytes = File(kTags);
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_EQ(TagsOf(3, eAssetType_Sprite), "hero,fast");
    EXPECT_EQ(TagsOf(2, eAssetType_Object), "fast");
    // Both assets hold the one stored "fast": a removal by text finds it in each.
    EXPECT_EQ(CTagManager::GetTags(3, eAssetType_Sprite)->tags[1],
              CTagManager::GetTags(2, eAssetType_Object)->tags[0]);
    EXPECT_TRUE(Has(3, eAssetType_Sprite, {"hero", "fast"}, true));
    EXPECT_FALSE(Has(3, eAssetType_Sprite, {"unused"}, false));
    EXPECT_EQ(Ids({"fast"}, -1), (std::set<int32_t>{1, 2, 3}));
    // Names of the assets holding a tag, in the map's order: object 2 and background 1 are named;
    // sprite 3 names no sprite and is left out.
    Texts fast{"fast"};
    int32_t count = -1;
    const char** names = CTagManager::FindAssetNames(fast.data(), fast.size(), count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ((std::set<std::string>{names[0], names[1]}), (std::set<std::string>{"obj_c", "bg_tiles"}));
    MemoryManager::Free(names);
    Texts none{"nothing"};
    EXPECT_EQ(CTagManager::FindAssetNames(none.data(), none.size(), count), nullptr);
    EXPECT_EQ(count, 0);
    // A tag only run-time code adds joins the same stored set.
    EXPECT_TRUE(Add(7, eAssetType_Timeline, {"unused", "brand-new"}));
    EXPECT_EQ(Ids({"brand-new"}, eAssetType_Timeline), (std::set<int32_t>{7}));
}

TEST_F(TagsLoad, NullOffsetsAreSkippedAndOtherVersionsLoadNoTags)
{
    // A raw chunk: tags "a", 0, "b"; one asset record of sprite 1 naming 0 and "b".
    PackFile file;
    Pack_Header(file, PackHeader{});
    PackChunk& chunk = file.Add("TAGS");
    chunk.U32(1);
    chunk.U32(3);
    chunk.Text("a");
    chunk.U32(0);
    chunk.Text("b");
    chunk.U32(1);
    chunk.Local(chunk.Size() + 4);
    chunk.I32(Tags_AssetKey(1, eAssetType_Sprite));
    chunk.U32(2);
    chunk.U32(0);
    chunk.Text("b");
    std::vector<uint8_t> bytes = file.Build();
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_EQ(TagsOf(1, eAssetType_Sprite), "b");
    Texts texts{"a", "b"};
    EXPECT_EQ(CTagManager::GetTagPtrs2(texts.data(), texts.size(), false), 2);

    PackTags other = kTags;
    other.version = 2;
    bytes = File(other);
    EXPECT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_NE(release.text.find("unknown TAGS_VERSION:2 expected:1\n"), std::string::npos) << release.text;
    EXPECT_EQ(TagsOf(3, eAssetType_Sprite), "<none>");
    Texts again{"a", "b"}; // the first texts were resolved into the freed file
    EXPECT_EQ(CTagManager::GetTagPtrs2(again.data(), again.size(), false), 0);
}

TEST_F(TagsLoad, DamagedChunksFailTheLoadAndLeaveNoTags)
{
    const std::vector<uint8_t> built = File(kTags);
    const uint64_t payload = uint64_t(Pack_FindChunk(built, "TAGS"));
    uint32_t record = 0;
    std::memcpy(&record, built.data() + payload + 8 + 4 * 3 + 4, 4); // the first asset record
    const struct
    {
        const char* what;
        uint64_t at;
        uint32_t value;
    } cases[] = {
        {"tag count beyond the bytes", payload + 4, 0x20000000},
        {"asset count beyond the bytes", payload + 8 + 4 * 3, 0x7FFFFFFF},
        {"tag text outside the file", payload + 8, 0xFFFFFFF0},
        {"asset record outside the file", payload + 8 + 4 * 3 + 4, 0xFFFFFFF0},
        {"asset tag count beyond the file", record + 4, 0x40000000},
        {"asset tag text outside the file", record + 8, uint32_t(built.size())},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = built;
        Pack_PokeU32(bytes, c.at, c.value);
        EXPECT_FALSE(Walk(bytes)) << c.what;
        EXPECT_NE(std::string(LoadGameData_Error()).find("chunk TAGS"), std::string::npos)
            << c.what << ": " << LoadGameData_Error();
        EXPECT_EQ(TagsOf(3, eAssetType_Sprite), "<none>") << c.what;
    }
}

// A game whose TAGS chunk has a version this runner does not know still starts.
TEST(TagsGame, AnUnknownVersionPrintsItsLineAndTheGameStarts)
{
    TraceCodeTable code;
    PackFile file;
    PackHeader header;
    header.roomOrder = {0};
    Pack_Header(file, header);
    PackRoom room;
    room.name = "rm_start";
    Pack_Rooms(file, {room});
    PackTags tags = kTags;
    tags.version = 2;
    Pack_Tags(file, tags);
    RunnerHarness runner(code.Record());
    EXPECT_TRUE(runner.Start(file.Build())) << runner.debug.text;
    EXPECT_NE(runner.debug.text.find("unknown TAGS_VERSION:2 expected:1\n"), std::string::npos);
    EXPECT_EQ(runner.Frames(2), 2);
}
