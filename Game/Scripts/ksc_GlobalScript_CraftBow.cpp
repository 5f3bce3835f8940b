// The bow: 13 shaved twigs and 6 twine make a bow with 15 uses.
#include "Game/Support/Crafting.h"
#include "Game/Support/Items.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kBowSteps[] = {{13, 13, 6, 6, kBowUses}};
constexpr Recipe kBow = MakeRecipe(Item_ShavedTwig, Item_Twine, Item_Bow, kBowSteps);
} // namespace

QXRValue& ksc_Script_CraftBow(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftBow", self, result, g_Script_CraftBow.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kBow);
    return result;
}

QXRValue& ksc_GlobalScript_CraftBow(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftBow", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftBow, ksc_Script_CraftBow);
    return result;
}
