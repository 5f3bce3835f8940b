#pragma once
// The crafting slot's recipes, one routine driven by a table per recipe. Every recipe body runs
// Craft inside its with block over the pressed slot instance; every recipe wrapper binds its
// global with DefineScript. Main thread, inside the slot's global left press.
//
// A press acts when the mouse lies in the slot's box (edges included), the slot shows the
// crafting column and the slot and the cursor hold the recipe's two inputs in the amounts of one
// of its steps, the largest step first and at each step the direct arrangement (A in the slot, B
// on the cursor) before the mirrored one. The step that fires gives the slot's surplus over what
// the step takes back whole (inventory, else worn backpack, else one world item per unit at the
// player, as the item's world object of Game/Support/Items.h), lowers the cursor by what the step
// takes, writes the product into the slot and sets the slot's craftingProcess to 1. Any press
// inside a slot writes its count into amountInt first.
#include <cstddef>
#include <cstdint>

#include "Game/Support/GameCode.h"
#include "Game/Support/Scripts.h"

// One yield step: how many of each input must be there (need) and how many it uses (take; 0 for a
// tool that is not consumed), and the product's row-1 value (a count, or a tool's uses).
struct RecipeStep
{
    int32_t needA, takeA;
    int32_t needB, takeB;
    double product;
};

// What a recipe does besides the steps.
enum class RecipeExtra
{
    None,
    HandleTutorial, // clears tutorialHandleCraft once a step fires
    ShardTutorial,  // clears tutorialShardCraft once a step fires
    BackpackGate,   // acts only while fewer than 12 backpack columns are usable
    Canoe,          // empties the slot and puts a canoe (durability 25) 3 below the player
};

struct Recipe
{
    int64_t a, b;    // the inputs (ItemId); the same item twice for a one-input recipe, tested one way only
    int64_t product; // ignored by the canoe
    const RecipeStep* steps;
    size_t stepCount;
    RecipeExtra extra;
};

template <size_t N>
constexpr Recipe MakeRecipe(int64_t a, int64_t b, int64_t product, const RecipeStep (&steps)[N],
                            RecipeExtra extra = RecipeExtra::None)
{
    return {a, b, product, steps, N, extra};
}

// One recipe on the slot instance `self` (the body of the recipe's with block).
void Craft(CInstance* self, CInstance* other, const Recipe& recipe);
