// The backpack: 16 hides and 6 twine make a backpack, while fewer than 12 backpack columns are
// usable.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kBackpackSteps[] = {{16, 16, 6, 6, 1}};
constexpr Recipe kBackpack =
    MakeRecipe(Item_Hide, Item_Twine, Item_Backpack, kBackpackSteps, RecipeExtra::BackpackGate);
} // namespace

QXRValue& ksc_Script_CraftBackpack(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftBackpack", self, result, g_Script_CraftBackpack.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kBackpack);
    return result;
}

QXRValue& ksc_GlobalScript_CraftBackpack(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftBackpack", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftBackpack, ksc_Script_CraftBackpack);
    return result;
}
