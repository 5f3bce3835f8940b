// The packed game and the game's compiled code agree: the lean data file, loaded by the runner
// with the game's table, binds every code entry to the row of the same name, every object event
// to its ksc_Object_ row, every script slot to its body's row, and runs every wrapper; the ids and
// indices the code names are the ones the file gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Code/CodeBlock.h"
#include "Files/Code/VariableNames.h"
#include "Files/Event/Event_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Game/Generated/CodeTable.h"
#include "Game/Generated/GameRows.h"
#include "Game/Generated/GameVariables.h"
#include "GameData.h"
#include "support/RunnerHarness.h"

namespace
{
class GameAgreement : public LeanGameTest
{
};

TEST_F(GameAgreement, ObjectEventsBindTheirRows)
{
    const GameDescription& game = Game();
    for (const ManifestObject& object : game.manifest.objects)
    {
        ASSERT_TRUE(Object_Exists(object.index)) << object.name;
        EXPECT_STREQ(Object_GetType(object.index)->m_pName, object.name.c_str());
        for (size_t e = 0; e < object.events.size(); ++e)
        {
            const ManifestEvent& event = object.events[e];
            const int32_t subtype = event.with.empty() ? event.subtype : Object_Find(event.with.c_str());
            const CEvent* bound = Object_GetType(object.index)->GetEventDirect(event.type, subtype);
            const std::string name = EventFunctionName(object, event);
            ASSERT_TRUE(bound && bound->m_code && bound->m_code->m_pFunc) << name;
            const int32_t row = game.layout.EventRowOf(game.manifest, object.index, int32_t(e));
            EXPECT_EQ(bound->m_code->m_pFunc, &g_KSCFuncs[row]) << name;
            EXPECT_STREQ(g_KSCFuncs[row].name, name.c_str());
        }
    }
}

TEST_F(GameAgreement, ScriptSlotsAreBodyRowsAndEveryWrapperRunsAtStart)
{
    const GameDescription& game = Game();
    ASSERT_EQ(Script_Number(), kCodeRows);
    int32_t bodies = 0;
    for (int32_t slot = 0; slot < kCodeRows; ++slot)
    {
        const CScript* script = Script_Data(slot);
        const std::string row = g_KSCFuncs[slot].name;
        if (row.rfind("ksc_Script_", 0) != 0)
        {
            EXPECT_EQ(script, nullptr) << "slot " << slot << " " << row;
            continue;
        }
        ++bodies;
        ASSERT_NE(script, nullptr) << row;
        EXPECT_EQ(row, std::string("ksc_Script_") + script->m_pName);
        EXPECT_EQ(script->m_pFunc, &g_KSCFuncs[slot]);
        ASSERT_NE(g_KSCFuncs[slot].script, nullptr) << row;
        EXPECT_EQ(g_KSCFuncs[slot].script->id, 100000 + slot) << row;
    }
    EXPECT_EQ(bodies, int32_t(game.manifest.scripts.size()));

    // The global-script list: every wrapper, in row order.
    std::vector<int32_t> wrappers;
    for (int32_t row = 0; row < kCodeRows; ++row)
        if (std::strncmp(g_KSCFuncs[row].name, "ksc_GlobalScript_", 17) == 0) wrappers.push_back(row);
    ASSERT_EQ(g_numGlobalScripts, int32_t(wrappers.size()));
    for (size_t i = 0; i < wrappers.size(); ++i)
        EXPECT_EQ(g_pGlobalScripts[i], wrappers[i]);
}

// The rows and ids the recipes' Parts fix, and the variable ids the compiled code carries.
TEST_F(GameAgreement, FixedRowsAndPinnedIdsHold)
{
    const struct
    {
        const char* script;
        int32_t wrapperRow;
    } rows[] = {{"CraftPlank", 0},        {"CraftBerryPitBle", 2},  {"CraftRockShard", 4},
                {"CraftSnare", 6},        {"CraftBerryPitPnk", 14}, {"CraftLeafContainer", 52},
                {"CraftTwine", 56},       {"CraftShaft", 58},       {"CraftBerryPitPurple", 66},
                {"CraftBerryPitGrn", 68}, {"CraftFence", 70},       {"CraftBerryPitRd", 72}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(std::string("ksc_GlobalScript_") + row.script, g_KSCFuncs[row.wrapperRow].name);
        EXPECT_EQ(std::string("ksc_Script_") + row.script, g_KSCFuncs[row.wrapperRow + 1].name);
    }
    EXPECT_EQ(g_Script_CraftBerryPitBle.id, 100003);
    EXPECT_EQ(g_Script_CraftBerryPitPnk.id, 100015);
    EXPECT_EQ(g_Script_CraftBerryPitPurple.id, 100067);
    EXPECT_EQ(g_Script_CraftBerryPitGrn.id, 100069);
    EXPECT_EQ(g_Script_CraftBerryPitRd.id, 100073);

    const struct
    {
        const VariableRef& ref;
        int32_t id;
    } variables[] = {{g_VAR_amountInt, 100002},
                     {g_VAR_CraftBerryPitBle, 100058},
                     {g_VAR_CraftBerryPitGrn, 100059},
                     {g_VAR_CraftBerryPitPnk, 100060},
                     {g_VAR_CraftBerryPitPurple, 100061},
                     {g_VAR_CraftBerryPitRd, 100062},
                     {g_VAR_CraftFence, 100066},
                     {g_VAR_craftingProcess, 100070},
                     {g_VAR_CraftLeafContainer, 100071},
                     {g_VAR_CraftPlank, 100074},
                     {g_VAR_CraftRockShard, 100075},
                     {g_VAR_CraftShaft, 100076},
                     {g_VAR_CraftSnare, 100079},
                     {g_VAR_CraftTwine, 100080},
                     {g_VAR_inventory, 100146},
                     {g_VAR_mouse_slot, 100184},
                     {g_VAR_var_slot, 100288}};
    for (const auto& v : variables)
    {
        EXPECT_EQ(v.ref.id, v.id) << v.ref.name;
        EXPECT_EQ(Code_Variable_Find(v.ref.name), v.id) << v.ref.name;
    }
    EXPECT_EQ(kScriptVariables, 307);
    // The rows the game names, with the two pickups decided here: 502 + 1, and the tutorial
    // ground's three events (docs/DECISIONS.md).
    EXPECT_EQ(kCodeRows, 506);
    // The built-in variables the code names are bound to their rows.
    EXPECT_GE(g_VAR_x.id, 0);
    EXPECT_GE(g_VAR_keyboard_string.id, 0);
}

// The generated enums name the indices the data file gives its assets.
TEST_F(GameAgreement, EnumsNameTheFilesIndices)
{
    const GameDescription& game = Game();
    for (size_t i = 0; i < game.manifest.sprites.size(); ++i)
        EXPECT_EQ(Sprite_Find(game.manifest.sprites[i].name.c_str()), game.layout.spriteIndex[i])
            << game.manifest.sprites[i].name;
    const struct
    {
        int32_t index;
        int32_t found;
    } spots[] = {{oPlayer, Object_Find("oPlayer")},
                 {oMouse, Object_Find("oMouse")},
                 {DayNightCycle, Object_Find("DayNightCycle")},
                 {sPlayerShoot, Sprite_Find("sPlayerShoot")},
                 {sCursor, Sprite_Find("sCursor")},
                 {sndTreeFall, Audio_Find("sndTreeFall")},
                 {fntMain, Font_Find("fntMain")},
                 {rmWorld, Room_Find("rmWorld")},
                 {rmTitle, Room_Find("rmTitle")}};
    for (const auto& spot : spots)
        EXPECT_EQ(spot.index, spot.found);
    EXPECT_EQ(oPlayer, 55);
    EXPECT_EQ(sPlayerShoot, 21);
    EXPECT_EQ(sCursor, 148);
    EXPECT_EQ(fntMain, 2);
}
} // namespace
