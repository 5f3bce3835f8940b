#pragma once
// The README's recipe table, read from the game's own recipe tables: the recipe files in
// Game/Scripts (a RecipeStep array and a MakeRecipe each, as Game/Support/Crafting.h defines
// them), which items are tools (Game/Support/Items.h) and the numbers the crafting routine keeps
// (Game/Support/Crafting.cpp). The table sits in the README between two marker lines, so a test
// can tell when the two disagree.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// One yield step as a recipe file states it (needA, takeA, needB, takeB, product).
struct RecipeSourceStep
{
    int32_t needA = 0, takeA = 0, needB = 0, takeB = 0;
    double product = 0;
};

// One recipe: its items by their names without "Item_", its extra without "RecipeExtra::"
// ("None" when it has none), its steps largest first.
struct RecipeSource
{
    std::string a, b, product, extra = "None";
    std::vector<RecipeSourceStep> steps;
};

struct RecipeBook
{
    std::vector<RecipeSource> recipes; // by file name
    std::set<std::string> tools;       // items counted in uses
    int32_t canoeUses = 0;             // the canoe's durability
    int32_t backpackColumns = 0;       // the backpack recipe acts only below this
};

// Reads the recipe file text of one recipe. False with `error` set when it holds no recipe the
// reader understands (no MakeRecipe, or its steps not found).
// A step's product may name a whole-number constant of `constants` (a tool's uses in Items.h).
bool Recipes_Parse(const std::string& text, RecipeSource& recipe, std::string& error,
                   const std::map<std::string, double>& constants = {});
// Reads every recipe of the game folder `game` (Game/). False with `error` naming the file at
// the first fault.
bool Recipes_Read(const std::string& game, RecipeBook& book, std::string& error);
// The table (Markdown, ending in a line feed): one row per recipe, by product, then the
// campfire's cooking.
std::string Recipes_Table(const RecipeBook& book);
// Replaces what stands between the marker lines of `readme` with `table`. False when the
// markers are missing.
bool Recipes_ReplaceBlock(std::string& readme, const std::string& table);
// What stands between the marker lines ("" without them).
std::string Recipes_Block(const std::string& readme);
