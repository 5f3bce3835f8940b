// The hatchet: 5 rock shards and a handle make a hatchet with 10 uses.
#include "Game/Support/Crafting.h"
#include "Game/Support/Items.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kHatchetSteps[] = {{5, 5, 1, 1, kHatchetUses}};
constexpr Recipe kHatchet = MakeRecipe(Item_RockShard, Item_Handle, Item_Hatchet, kHatchetSteps);
} // namespace

QXRValue& ksc_Script_CraftHatchet(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftHatchet", self, result, g_Script_CraftHatchet.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kHatchet);
    return result;
}

QXRValue& ksc_GlobalScript_CraftHatchet(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftHatchet", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftHatchet, ksc_Script_CraftHatchet);
    return result;
}
