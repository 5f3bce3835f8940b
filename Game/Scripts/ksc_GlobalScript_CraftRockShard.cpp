// The rock shards: k small rocks in the slot and k on the cursor make 2k shards, k from 8 down; a
// craft clears the shard hint.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kRockShardSteps[] = {{8, 8, 8, 8, 16}, {7, 7, 7, 7, 14}, {6, 6, 6, 6, 12},
                                          {5, 5, 5, 5, 10}, {4, 4, 4, 4, 8},  {3, 3, 3, 3, 6},
                                          {2, 2, 2, 2, 4},  {1, 1, 1, 1, 2}};
constexpr Recipe kRockShard =
    MakeRecipe(Item_SmallRock, Item_SmallRock, Item_RockShard, kRockShardSteps, RecipeExtra::ShardTutorial);
} // namespace

QXRValue& ksc_Script_CraftRockShard(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftRockShard", self, result, g_Script_CraftRockShard.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kRockShard);
    return result;
}

QXRValue& ksc_GlobalScript_CraftRockShard(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftRockShard", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftRockShard, ksc_Script_CraftRockShard);
    return result;
}
