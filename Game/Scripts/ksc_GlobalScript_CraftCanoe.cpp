// The canoe: 4 canoe parts and 10 planks empty the crafting slot and put a canoe with 25 uses into
// the world, 3 below the player.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kCanoeSteps[] = {{4, 4, 10, 10, 0}};
constexpr Recipe kCanoe = MakeRecipe(Item_CanoeParts, Item_Plank, Item_None, kCanoeSteps, RecipeExtra::Canoe);
} // namespace

QXRValue& ksc_Script_CraftCanoe(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftCanoe", self, result, g_Script_CraftCanoe.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kCanoe);
    return result;
}

QXRValue& ksc_GlobalScript_CraftCanoe(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftCanoe", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftCanoe, ksc_Script_CraftCanoe);
    return result;
}
