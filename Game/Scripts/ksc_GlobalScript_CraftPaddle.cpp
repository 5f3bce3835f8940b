// The paddle: 2 logs and a handle make a paddle.
#include "Game/Support/Crafting.h"

namespace
{
// needA, takeA, needB, takeB, product: the largest step first.
constexpr RecipeStep kPaddleSteps[] = {{2, 2, 1, 1, 1}};
constexpr Recipe kPaddle = MakeRecipe(Item_Log, Item_Handle, Item_Paddle, kPaddleSteps);
} // namespace

QXRValue& ksc_Script_CraftPaddle(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_CraftPaddle", self, result, g_Script_CraftPaddle.id);
    frame.line(2);
    QXRValue target;
    Builtin(self, other, target, g_FUNC_This);
    for (WithBlock with(self, other, target); with.Next();)
        Craft(self, other, kPaddle);
    return result;
}

QXRValue& ksc_GlobalScript_CraftPaddle(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_CraftPaddle", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_CraftPaddle, ksc_Script_CraftPaddle);
    return result;
}
