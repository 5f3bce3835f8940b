// The shafts: k feathers and 2k twigs make k, k from 8 down.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kShaftSteps[] = {{8, 8, 16, 16, 8}, {7, 7, 14, 14, 7}, {6, 6, 12, 12, 6},
                                      {5, 5, 10, 10, 5}, {4, 4, 8, 8, 4},   {3, 3, 6, 6, 3},
                                      {2, 2, 4, 4, 2},   {1, 1, 2, 2, 1}};
constexpr Recipe kShaft = MakeRecipe(Item_Feather, Item_Twig, Item_Shaft, kShaftSteps);
} // namespace

QXRValue& ksc_Script_CraftShaft(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftShaft", self, result, g_Script_CraftShaft.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kShaft);
    return result;
}

QXRValue& ksc_GlobalScript_CraftShaft(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftShaft", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftShaft, ksc_Script_CraftShaft);
    return result;
}
