// The refined paddle: a paddle and 5 planks make a refined paddle.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kPaddleRefinedSteps[] = {{1, 1, 5, 5, 1}};
constexpr Recipe kPaddleRefined =
    MakeRecipe(Item_Paddle, Item_Plank, Item_PaddleRefined, kPaddleRefinedSteps);
} // namespace

QXRValue& ksc_Script_CraftPaddleRefined(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftPaddleRefined", self, result, g_Script_CraftPaddleRefined.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kPaddleRefined);
    return result;
}

QXRValue& ksc_GlobalScript_CraftPaddleRefined(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftPaddleRefined", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftPaddleRefined, ksc_Script_CraftPaddleRefined);
    return result;
}
