// The snares: 12 twigs and 16 twine make 3, 8 and 12 make 2, 4 and 6 make 1.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kSnareSteps[] = {{12, 12, 16, 16, 3}, {8, 8, 12, 12, 2}, {4, 4, 6, 6, 1}};
constexpr Recipe kSnare = MakeRecipe(Item_Twig, Item_Twine, Item_SnareItem, kSnareSteps);
} // namespace

QXRValue& ksc_Script_CraftSnare(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftSnare", self, result, g_Script_CraftSnare.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kSnare);
    return result;
}

QXRValue& ksc_GlobalScript_CraftSnare(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftSnare", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftSnare, ksc_Script_CraftSnare);
    return result;
}
