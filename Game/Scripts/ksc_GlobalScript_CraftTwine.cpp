// The twine: k sap and 4k fibres make k, k from 4 down.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kTwineSteps[] = {{4, 4, 16, 16, 4}, {3, 3, 12, 12, 3}, {2, 2, 8, 8, 2}, {1, 1, 4, 4, 1}};
constexpr Recipe kTwine = MakeRecipe(Item_Sap, Item_Fibre, Item_Twine, kTwineSteps);
} // namespace

QXRValue& ksc_Script_CraftTwine(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftTwine", self, result, g_Script_CraftTwine.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kTwine);
    return result;
}

QXRValue& ksc_GlobalScript_CraftTwine(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftTwine", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftTwine, ksc_Script_CraftTwine);
    return result;
}
