// The planks: k logs in the slot and k on the cursor make k planks, k from 16 down.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kPlankSteps[] = {
    {16, 16, 16, 16, 16}, {15, 15, 15, 15, 15}, {14, 14, 14, 14, 14}, {13, 13, 13, 13, 13},
    {12, 12, 12, 12, 12}, {11, 11, 11, 11, 11}, {10, 10, 10, 10, 10}, {9, 9, 9, 9, 9},
    {8, 8, 8, 8, 8},      {7, 7, 7, 7, 7},      {6, 6, 6, 6, 6},      {5, 5, 5, 5, 5},
    {4, 4, 4, 4, 4},      {3, 3, 3, 3, 3},      {2, 2, 2, 2, 2},      {1, 1, 1, 1, 1}};
constexpr Recipe kPlank = MakeRecipe(Item_Log, Item_Log, Item_Plank, kPlankSteps);
} // namespace

QXRValue& ksc_Script_CraftPlank(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftPlank", self, result, g_Script_CraftPlank.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kPlank);
    return result;
}

QXRValue& ksc_GlobalScript_CraftPlank(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftPlank", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftPlank, ksc_Script_CraftPlank);
    return result;
}
