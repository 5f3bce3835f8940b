// The campfire: 3 logs and 7 small rocks make a campfire item.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kCampfireSteps[] = {{3, 3, 7, 7, 1}};
constexpr Recipe kCampfire = MakeRecipe(Item_Log, Item_SmallRock, Item_CampfireItem, kCampfireSteps);
} // namespace

QXRValue& ksc_Script_CraftCampfire(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftCampfire", self, result, g_Script_CraftCampfire.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kCampfire);
    return result;
}

QXRValue& ksc_GlobalScript_CraftCampfire(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftCampfire", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftCampfire, ksc_Script_CraftCampfire);
    return result;
}
