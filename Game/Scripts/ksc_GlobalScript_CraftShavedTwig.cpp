// The shaved twigs: k twigs make k shaved twigs, k from 16 down, with a rock shard as a tool: at
// least one must take part and none is used up (a shard stack in the slot goes back whole).
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kShavedTwigSteps[] = {
    {1, 0, 16, 16, 16}, {1, 0, 15, 15, 15}, {1, 0, 14, 14, 14}, {1, 0, 13, 13, 13},
    {1, 0, 12, 12, 12}, {1, 0, 11, 11, 11}, {1, 0, 10, 10, 10}, {1, 0, 9, 9, 9},
    {1, 0, 8, 8, 8},    {1, 0, 7, 7, 7},    {1, 0, 6, 6, 6},    {1, 0, 5, 5, 5},
    {1, 0, 4, 4, 4},    {1, 0, 3, 3, 3},    {1, 0, 2, 2, 2},    {1, 0, 1, 1, 1}};
constexpr Recipe kShavedTwig = MakeRecipe(Item_RockShard, Item_Twig, Item_ShavedTwig, kShavedTwigSteps);
} // namespace

QXRValue& ksc_Script_CraftShavedTwig(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftShavedTwig", self, result, g_Script_CraftShavedTwig.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kShavedTwig);
    return result;
}

QXRValue& ksc_GlobalScript_CraftShavedTwig(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftShavedTwig", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftShavedTwig, ksc_Script_CraftShavedTwig);
    return result;
}
