// The shovel: 5 small rocks and a handle make a shovel with 25 uses.
#include "Game/Support/Crafting.h"
#include "Game/Support/Items.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kShovelSteps[] = {{5, 5, 1, 1, kShovelUses}};
constexpr Recipe kShovel = MakeRecipe(Item_SmallRock, Item_Handle, Item_Shovel, kShovelSteps);
} // namespace

QXRValue& ksc_Script_CraftShovel(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftShovel", self, result, g_Script_CraftShovel.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kShovel);
    return result;
}

QXRValue& ksc_GlobalScript_CraftShovel(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftShovel", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftShovel, ksc_Script_CraftShovel);
    return result;
}
