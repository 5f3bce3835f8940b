// The fences: 4k logs and 4k twine make k, k from 4 down.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kFenceSteps[] = {
    {16, 16, 16, 16, 4}, {12, 12, 12, 12, 3}, {8, 8, 8, 8, 2}, {4, 4, 4, 4, 1}};
constexpr Recipe kFence = MakeRecipe(Item_Log, Item_Twine, Item_FenceItem, kFenceSteps);
} // namespace

QXRValue& ksc_Script_CraftFence(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftFence", self, result, g_Script_CraftFence.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kFence);
    return result;
}

QXRValue& ksc_GlobalScript_CraftFence(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftFence", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftFence, ksc_Script_CraftFence);
    return result;
}
