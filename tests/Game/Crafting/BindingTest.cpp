// The recipes' start-up binding: each Craft* global holds a method that runs its recipe body bound
// to the global object, under the variable ids and code rows the game's tables pin; a wrapper
// leaves the stack trace and the array owner as it found them.
#include "Files/Code/Exception.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Instance/ScriptRef.h"
#include "Game/Generated/GameRows.h"
#include "tests/Game/Crafting/CraftingWorld.h"

namespace
{
// One recipe's row, shared by both tests: the first checks the global as start-up left it, the
// second runs the wrapper and checks the global again.
struct Binding
{
    const char* name;
    int32_t variableId;
    // The wrapper is called directly by the second test; the body is only compared with the
    // method's m_compiled and never run here.
    QXMethodRoutine wrapper, body;
    int32_t wrapperRow, bodyRow; // -1: not pinned
    int32_t scriptId;            // 0: not pinned
};

// clang-format off
const Binding kBindings[] = {
    {"CraftPlank", 100074, ksc_GlobalScript_CraftPlank, ksc_Script_CraftPlank, 0, 1, 0},
    {"CraftRockShard", 100075, ksc_GlobalScript_CraftRockShard, ksc_Script_CraftRockShard, 4, 5, 0},
    {"CraftSnare", 100079, ksc_GlobalScript_CraftSnare, ksc_Script_CraftSnare, 6, 7, 0},
    {"CraftLeafContainer", 100071, ksc_GlobalScript_CraftLeafContainer, ksc_Script_CraftLeafContainer, 52, 53, 0},
    {"CraftTwine", 100080, ksc_GlobalScript_CraftTwine, ksc_Script_CraftTwine, 56, 57, 0},
    {"CraftShaft", 100076, ksc_GlobalScript_CraftShaft, ksc_Script_CraftShaft, 58, 59, 0},
    {"CraftFence", 100066, ksc_GlobalScript_CraftFence, ksc_Script_CraftFence, 70, 71, 0},
    {"CraftBerryPitBle", 100058, ksc_GlobalScript_CraftBerryPitBle, ksc_Script_CraftBerryPitBle, -1, -1, 100003},
    {"CraftBerryPitPnk", 100060, ksc_GlobalScript_CraftBerryPitPnk, ksc_Script_CraftBerryPitPnk, -1, -1, 100015},
    {"CraftBerryPitPurple", 100061, ksc_GlobalScript_CraftBerryPitPurple, ksc_Script_CraftBerryPitPurple, -1, -1, 100067},
    {"CraftBerryPitGrn", 100059, ksc_GlobalScript_CraftBerryPitGrn, ksc_Script_CraftBerryPitGrn, -1, -1, 100069},
    {"CraftBerryPitRd", 100062, ksc_GlobalScript_CraftBerryPitRd, ksc_Script_CraftBerryPitRd, -1, -1, 100073},
    {"CraftArrow", 100056, ksc_GlobalScript_CraftArrow, ksc_Script_CraftArrow, -1, -1, 0},
    {"CraftBackpack", 100057, ksc_GlobalScript_CraftBackpack, ksc_Script_CraftBackpack, -1, -1, 0},
    {"CraftBow", 100063, ksc_GlobalScript_CraftBow, ksc_Script_CraftBow, -1, -1, 0},
    {"CraftCampfire", 100064, ksc_GlobalScript_CraftCampfire, ksc_Script_CraftCampfire, -1, -1, 0},
    {"CraftCanoe", 100065, ksc_GlobalScript_CraftCanoe, ksc_Script_CraftCanoe, -1, -1, 0},
    {"CraftHandle", 100067, ksc_GlobalScript_CraftHandle, ksc_Script_CraftHandle, -1, -1, 0},
    {"CraftHatchet", 100068, ksc_GlobalScript_CraftHatchet, ksc_Script_CraftHatchet, -1, -1, 0},
    {"CraftPaddle", 100072, ksc_GlobalScript_CraftPaddle, ksc_Script_CraftPaddle, -1, -1, 0},
    {"CraftPaddleRefined", 100073, ksc_GlobalScript_CraftPaddleRefined, ksc_Script_CraftPaddleRefined, -1, -1, 0},
    {"CraftShavedTwig", 100077, ksc_GlobalScript_CraftShavedTwig, ksc_Script_CraftShavedTwig, -1, -1, 0},
    {"CraftShovel", 100078, ksc_GlobalScript_CraftShovel, ksc_Script_CraftShovel, -1, -1, 0},
};
// clang-format on

const RValue& GlobalById(int32_t id)
{
    // Finds the global by its number alone, so a wrong id in the table shows up as another value
    // than the lookup by name gives.
    return *g_pGlobal->InternalGetQXVarRef(id);
}
} // namespace

TEST(RecipeBinding, EachGlobalHoldsAMethodRunningItsBodyOnTheGlobalObject)
{
    GameWorld world;
    ASSERT_TRUE(world.Started());
    // Ties the table to the press order by size only: both have 23 entries now, so a recipe added
    // to one list alone stops the test here.
    ASSERT_EQ(std::size(kBindings), PressOrder().size());
    for (const Binding& b : kBindings)
    {
        SCOPED_TRACE(b.name);
        const RValue& value = GlobalById(b.variableId);
        // The kind has to be settled before pObj is read below; a number or undefined value ends
        // the test here.
        ASSERT_EQ(KIND_RValue(&value), VALUE_OBJECT);
        // The id and the name must lead to the same object, which pins the number to this recipe's
        // global.
        EXPECT_EQ(value.pObj, world.Global(b.name).pObj);
        const auto* method = static_cast<const CScriptRef*>(value.pObj);
        EXPECT_EQ(method->m_compiled, b.body);
        // The bound self is checked for its kind first, then for being the global object itself.
        ASSERT_EQ(KIND_RValue(&method->m_boundSelf), VALUE_OBJECT);
        EXPECT_EQ(method->m_boundSelf.pObj, g_pGlobal);
        // Row 0 is a real row (CraftPlank has wrapper 0 and body 1), so -1 marks the unpinned
        // ones, as for CraftArrow.
        if (b.wrapperRow >= 0)
        {
            EXPECT_EQ(world.Row(std::string("ksc_GlobalScript_") + b.name), b.wrapperRow);
            EXPECT_EQ(world.Row(std::string("ksc_Script_") + b.name), b.bodyRow);
        }
        // Only the five berry pit recipes carry an id, such as 100003 for CraftBerryPitBle; the
        // others skip this check.
        if (b.scriptId)
        {
            EXPECT_EQ(TextOf(GameProbe::CallBuiltin("method_get_index", {QXRValue(value)})),
                      TextOf(Num(b.scriptId)));
        }
    }
}

TEST(RecipeBinding, AWrapperRestoresTheStackTraceAndTheArrayOwnerAndLeavesUndefined)
{
    GameWorld world;
    ASSERT_TRUE(world.Started());
    CInstance* global = AsInstance(g_pGlobal);
    for (const Binding& b : kBindings)
    {
        SCOPED_TRACE(b.name);
        // Overwrites the method from start-up with a number, so the object found after the call
        // must have been stored by the wrapper.
        world.SetGlobal(b.name, Num(0));
        SQXStackTrace* head = SQXStackTrace::s_pStart;
        // Sets a known owner before each call, so a wrapper that leaves its own value behind is
        // noticed below.
        const int64_t owner = g_CurrentArrayOwner = 12345;
        // Starts as a real number, so an undefined result can only come from the call.
        QXRValue result(7.0);
        b.wrapper(global, global, result, 0, nullptr);
        // The head must be the same pointer as before the call: an entry the wrapper adds has to
        // be gone when it returns.
        EXPECT_EQ(SQXStackTrace::s_pStart, head);
        EXPECT_EQ(g_CurrentArrayOwner, owner);
        EXPECT_EQ(KIND_RValue(&result), VALUE_UNDEFINED);
        // Read again after the call, since the 0 stored above must have been replaced by a method
        // with this recipe's body.
        const RValue& value = GlobalById(b.variableId);
        ASSERT_EQ(KIND_RValue(&value), VALUE_OBJECT);
        EXPECT_EQ(static_cast<const CScriptRef*>(value.pObj)->m_compiled, b.body);
    }
}
