// The global left press of oInventorySlots: on the slot under the mouse (while neither paused nor
// in the notebook) every recipe runs, in the game's fixed order; when none acted, the slot
// exchanges stacks with the cursor (the crafting slot only while the crafting panel is open) and,
// but on the crafting slot, returns to lift mode.
#include "Game/Support/SlotClicks.h"

namespace
{
constexpr const ScriptRef* kRecipes[] = {
    &g_Script_CraftHandle,        &g_Script_CraftHatchet,
    &g_Script_CraftTwine,         &g_Script_CraftBow,
    &g_Script_CraftShaft,         &g_Script_CraftArrow,
    &g_Script_CraftBackpack,      &g_Script_CraftCampfire,
    &g_Script_CraftLeafContainer, &g_Script_CraftBerryPitPurple,
    &g_Script_CraftBerryPitRd,    &g_Script_CraftBerryPitPnk,
    &g_Script_CraftBerryPitGrn,   &g_Script_CraftBerryPitBle,
    &g_Script_CraftFence,         &g_Script_CraftSnare,
    &g_Script_CraftRockShard,     &g_Script_CraftShavedTwig,
    &g_Script_CraftShovel,        &g_Script_CraftPlank,
    &g_Script_CraftCanoe,         &g_Script_CraftPaddle,
    &g_Script_CraftPaddleRefined,
};
} // namespace

void ksc_Object_oInventorySlots_Mouse_53(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_oInventorySlots_Mouse_53", self);
    frame.line(2);
    const SlotStart start = ReadSlotStart(self, other, g_VAR_inventory);
    SetVar(self, g_VAR_craftingProcess, QXRValue(0.0));
    if (!MouseOnSelf(self, other) || IsSet(Global(g_VAR_gamePaused)) || IsSet(Global(g_VAR_notesOpen)))
        return;
    // The recipes run on the press's first line: an error inside one reads "(line 2)" here.
    for (const ScriptRef* recipe : kRecipes)
    {
        QXRValue ignored;
        Script(self, other, ignored, *recipe);
    }
    frame.line(6);
    if (!(Var(self, g_VAR_var_slot) == CRAFTING_SLOT))
        SetVar(self, g_VAR_oneDown, QXRValue(0.0));
    else if (!(Global(g_VAR_craftingOpen) == 1))
        return;
    // A recipe that acted leaves its product in the slot and the cursor as it left it.
    if (!(Var(self, g_VAR_craftingProcess) == 0)) return;
    frame.line(9);
    ExchangeWithCursor(self, other, g_VAR_inventory, start);
}
