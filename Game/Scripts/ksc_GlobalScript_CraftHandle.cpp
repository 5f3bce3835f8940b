// The handle: 6 fibres and 5 twigs make one handle; the first one clears the handle hint.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kHandleSteps[] = {{6, 6, 5, 5, 1}};
constexpr Recipe kHandle =
    MakeRecipe(Item_Fibre, Item_Twig, Item_Handle, kHandleSteps, RecipeExtra::HandleTutorial);
} // namespace

QXRValue& ksc_Script_CraftHandle(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftHandle", self, result, g_Script_CraftHandle.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kHandle);
    return result;
}

QXRValue& ksc_GlobalScript_CraftHandle(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftHandle", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftHandle, ksc_Script_CraftHandle);
    return result;
}
