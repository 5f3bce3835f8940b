// The purple berry pits: k purple berries in the slot and k on the cursor make k pits, k from 16 down.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kBerryPitPurpleSteps[] = {
    {16, 16, 16, 16, 16}, {15, 15, 15, 15, 15}, {14, 14, 14, 14, 14}, {13, 13, 13, 13, 13},
    {12, 12, 12, 12, 12}, {11, 11, 11, 11, 11}, {10, 10, 10, 10, 10}, {9, 9, 9, 9, 9},
    {8, 8, 8, 8, 8},      {7, 7, 7, 7, 7},      {6, 6, 6, 6, 6},      {5, 5, 5, 5, 5},
    {4, 4, 4, 4, 4},      {3, 3, 3, 3, 3},      {2, 2, 2, 2, 2},      {1, 1, 1, 1, 1}};
constexpr Recipe kBerryPitPurple =
    MakeRecipe(Item_BerryPurp, Item_BerryPurp, Item_BerryPitPurple, kBerryPitPurpleSteps);
} // namespace

QXRValue& ksc_Script_CraftBerryPitPurple(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftBerryPitPurple", self, result, g_Script_CraftBerryPitPurple.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kBerryPitPurple);
    return result;
}

QXRValue& ksc_GlobalScript_CraftBerryPitPurple(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftBerryPitPurple", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftBerryPitPurple, ksc_Script_CraftBerryPitPurple);
    return result;
}
