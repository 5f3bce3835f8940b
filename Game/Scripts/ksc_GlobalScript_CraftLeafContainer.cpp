// The leaf containers: 4k leaves and k fibres make k, k from 4 down.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kLeafContainerSteps[] = {
    {16, 16, 4, 4, 4}, {12, 12, 3, 3, 3}, {8, 8, 2, 2, 2}, {4, 4, 1, 1, 1}};
constexpr Recipe kLeafContainer = MakeRecipe(Item_Leaf, Item_Fibre, Item_LeafContainer, kLeafContainerSteps);
} // namespace

QXRValue& ksc_Script_CraftLeafContainer(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftLeafContainer", self, result, g_Script_CraftLeafContainer.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kLeafContainer);
    return result;
}

QXRValue& ksc_GlobalScript_CraftLeafContainer(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftLeafContainer", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftLeafContainer, ksc_Script_CraftLeafContainer);
    return result;
}
