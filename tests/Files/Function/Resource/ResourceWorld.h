#pragma once
// A packer-built game for the resource built-ins, started in process: object types in a parent
// chain (oP -> oQ -> oR) with a controller, sprites, three scripts (two stored with the
// "ksc_Script_" prefix), a timeline with moments at 10 and 40, two paths, two rooms and asset tags. The
// script and event bodies are the trace table's rows, so a test sets what they do before the
// game starts. Rows are called through the row caller; rows the newer layout does not register
// through the family's own table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Event/Event_Types.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Null/NullRenderer.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Tools/Packer/Backgrounds.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Paths.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Sprites.h"
#include "Tools/Packer/Tags.h"
#include "Tools/Packer/Timelines.h"
#include "support/ObjectFile.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"
#include "support/ScopedOverride.h"
#include "support/SpritePictures.h"
#include "support/TraceCodeTable.h"

namespace ResourceFixtures
{
// Compiled-code rows.
constexpr int32_t kRowCreate = 0, kRowRoomStart = 1, kRowScriptFirst = 2, kRowScriptTwo = 3,
                  kRowScriptThree = 4, kRowStep = 5, kRowMoment = 6;
// Object types, sprites, scripts, rooms.
constexpr int32_t oR = 0, oQ = 1, oP = 2, oTwin = 3, oController = 4, oLoner = 5;
constexpr int32_t sShared = 0, sTwin = 1;
constexpr int32_t kScriptFirst = 0, kScriptTwo = 1, kScriptThree = 2;
constexpr int32_t rmFirst = 0, rmSecond = 1;
constexpr int32_t bgFloor = 0;
constexpr int32_t ptRoute = 0;
constexpr int32_t kController = 100001;

inline std::vector<uint8_t> Build()
{
    PackFile file;
    PackHeader header;
    header.projectName = "Assets";
    header.roomOrder = {rmFirst, rmSecond};
    header.lastInstanceId = kController;
    Pack_Header(file, header);
    Pack_Options(file, PackOptions{});
    Pack_Scripts(file, {PackScript{"ksc_Script_scrFirst", uint32_t(kRowScriptFirst)},
                        PackScript{"scrTwo", uint32_t(kRowScriptTwo)},
                        PackScript{"ksc_Script_scrThree", uint32_t(kRowScriptThree)}});
    Pack_GlobalScripts(file, {});
    Pack_GameEndScripts(file, {});
    Pack_EmptyFunctions(file);

    PackSprite shared, twin;
    shared.name = "sShared";
    shared.frames = {Picture(std::vector<std::string>(8, std::string(8, '#')))};
    twin.name = "twin";
    twin.frames = shared.frames;
    Pack_Sprites(file, {shared, twin});
    PackBackground floor;
    floor.name = "bgFloor";
    Pack_Backgrounds(file, {floor});

    // A path named like the background: the background wins the lookup.
    Pack_Paths(file, {PackPath{"ptRoute", 1, false, 3, {{0, 0, 100}, {30, 40, 50}}},
                      PackPath{"bgFloor", 0, true, 4, {}}});

    PackObject p = Obj("oP", oQ, {Ev(EVENT_STEP, EVENT_STEP_NORMAL, std::nullopt)});
    p.sprite = sShared;
    PackObject controller = Obj("oController", -1,
                                {Ev(EVENT_CREATE, 0, kRowCreate), Ev(EVENT_STEP, EVENT_STEP_NORMAL, kRowStep),
                                 Ev(EVENT_OTHER, EVENT_OTHER_ROOM_START, kRowRoomStart)});
    controller.persistent = true;
    PackObject r = Obj("oR", -1, {Ev(EVENT_DESTROY, 0, std::nullopt)});
    r.depth = 7;
    Pack_Objects(file, {r, Obj("oQ", oR), p, Obj("twin"), controller, Obj("oLoner")}, 17);

    PackTimeline timeline;
    timeline.name = "tlMain";
    timeline.moments = {PackMoment{10, true, kRowMoment}, PackMoment{40, true, kRowMoment}};
    Pack_Timelines(file, {timeline});

    PackRoom first, second;
    first.name = "rmFirst";
    PackPlacedInstance placed;
    placed.object = oController;
    placed.id = kController;
    first.instances = {placed};
    PackLayer layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.instances = {kController};
    first.layers = std::vector<PackLayer>{layer};
    second.name = "rmSecond";
    PackLayer empty;
    empty.name = "Instances";
    empty.id = 2;
    second.layers = std::vector<PackLayer>{empty};
    Pack_Rooms(file, {first, second}, 17);

    PackTags tags;
    tags.tags = {"green", "round", "tool", "level"};
    tags.assets = {{eAssetType_Sprite, sShared, {"green", "round"}},
                   {eAssetType_Object, oP, {"green"}},
                   {eAssetType_Script, kScriptTwo, {"tool"}},
                   {eAssetType_Room, rmSecond, {"level"}}};
    Pack_Tags(file, tags);
    return file.Build();
}
} // namespace ResourceFixtures

class ResourceWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_fSuppressErrors = false;
        Script();
        runner = std::make_unique<RunnerHarness>(table.Record());
        ASSERT_TRUE(runner->Start(ResourceFixtures::Build())) << runner->debug.text;
    }
    void TearDown() override { runner.reset(); }

    // What the trace table's rows do; called before the game starts.
    virtual void Script() {}

    // A row of the family's table, registered or not, called as the row caller calls one.
    static RowCalled CallFamilyRow(const char* name, const std::vector<TestValue>& args)
    {
        RowCalled out;
        for (const BuiltinFunctionRow* row = g_ResourceFunctionRows; row->name; ++row)
        {
            if (std::strcmp(row->name, name) != 0) continue;
            std::vector<RValue> raw;
            for (const TestValue& arg : args)
                raw.push_back(arg.v);
            try
            {
                row->routine(out.value.v, nullptr, nullptr, int(raw.size()), raw.data());
            }
            catch (const QXKSCException& e)
            {
                out.error = e.Message() ? e.Message() : "";
            }
            return out;
        }
        ADD_FAILURE() << "no row " << name;
        return out;
    }

    // The texts of an array result.
    static std::vector<std::string> Texts(const RowCalled& called)
    {
        std::vector<std::string> texts;
        EXPECT_EQ(called.error, "");
        const RValue& value = called.value.v;
        if (KIND_RValue(&value) != VALUE_ARRAY || !value.pArray) return {"<not an array>"};
        for (int32_t i = 0; i < Array_GetLength(value.pArray); ++i)
        {
            const RValue* entry = Array_GetEntry(value.pArray, i);
            const char* text = KIND_RValue(entry) == VALUE_STRING ? RValue_Text(entry) : nullptr;
            texts.push_back(text ? text : std::to_string(entry->val));
        }
        return texts;
    }

    ScopedOverride<CollisionHooks> m_collision{g_CollisionHooks, CollisionTree_Hooks()};
    ScopedOverride<NullRendererRecord> m_renderer{g_NullRenderer};
    TraceCodeTable table;
    std::unique_ptr<RunnerHarness> runner;
};
