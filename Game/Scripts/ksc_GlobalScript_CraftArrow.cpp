// The arrows: k rock shards and k shafts make k arrows, k from 16 down.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kArrowSteps[] = {
    {16, 16, 16, 16, 16}, {15, 15, 15, 15, 15}, {14, 14, 14, 14, 14}, {13, 13, 13, 13, 13},
    {12, 12, 12, 12, 12}, {11, 11, 11, 11, 11}, {10, 10, 10, 10, 10}, {9, 9, 9, 9, 9},
    {8, 8, 8, 8, 8},      {7, 7, 7, 7, 7},      {6, 6, 6, 6, 6},      {5, 5, 5, 5, 5},
    {4, 4, 4, 4, 4},      {3, 3, 3, 3, 3},      {2, 2, 2, 2, 2},      {1, 1, 1, 1, 1}};
constexpr Recipe kArrow = MakeRecipe(Item_RockShard, Item_Shaft, Item_ArrowItem, kArrowSteps);
} // namespace

QXRValue& ksc_Script_CraftArrow(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftArrow", self, result, g_Script_CraftArrow.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kArrow);
    return result;
}

QXRValue& ksc_GlobalScript_CraftArrow(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftArrow", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftArrow, ksc_Script_CraftArrow);
    return result;
}
