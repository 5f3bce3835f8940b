// Reading the game's recipe tables from their source text and writing the README's table.
#include "Tools/GameTools/Recipes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>

#include "Tools/GameTools/TextFiles.h"

namespace
{
namespace fs = std::filesystem;

// The newline is part of the marker, so the block begins on the line after it. A marker line with
// anything behind the comment is not recognised.
const std::string kBegin =
    "<!-- recipes: written by scripts/game-tables.sh from the game's recipe files -->\n";
const std::string kEnd = "<!-- end of recipes -->\n";

// The first whole number the pattern's group 1 catches in `text`.
bool Number(const std::string& text, const std::string& pattern, int32_t& value)
{
    // The match refers to places inside `text`, which has to outlive it. When nothing matches,
    // `value` keeps what it had.
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) return false;
    value = std::stoi(m[1]);
    return true;
}

// An item as a player reads it: the names the game shortens, else its name's words in lower case.
std::string Words(const std::string& item)
{
    static const std::map<std::string, std::string> kShortened = {
        {"ArrowItem", "arrow"},
        {"CampfireItem", "campfire"},
        {"FenceItem", "fence"},
        {"SnareItem", "snare"},
        {"MeatCooked", "cooked meat"},
        {"PaddleRefined", "refined paddle"},
        {"BerryPurp", "purple berry"},
        {"BerryPnk", "pink berry"},
        {"BerryRd", "red berry"},
        {"BerryGrn", "green berry"},
        {"BerryBle", "blue berry"},
        {"BerryPitPurple", "purple berry pit"},
        {"BerryPitPnk", "pink berry pit"},
        {"BerryPitRd", "red berry pit"},
        {"BerryPitGrn", "green berry pit"},
        {"BerryPitBle", "blue berry pit"},
    };
    // The shortened names must be tried first: the general rule would turn "BerryPnk" into "berry
    // pnk".
    if (const auto it = kShortened.find(item); it != kShortened.end()) return it->second;
    std::string words;
    for (const char c : item)
    {
        // A capital starts a new word, except at the very beginning, where it would leave a
        // leading blank. "Twig" gives "twig" and "StoneAxe" gives "stone axe".
        if (std::isupper(static_cast<unsigned char>(c)) && !words.empty()) words += ' ';
        words += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return words;
}

// Products are held as doubles. The cast drops the fraction, so 3.0 reads "3" and not "3.000000".
std::string Amount(double value)
{
    return std::to_string(static_cast<int64_t>(value));
}

// One input of a step: a tool taken by none is kept.
std::string Input(int32_t need, int32_t take, const std::string& item)
{
    // Needing 2 twigs and taking 2 gives "2 twig", while needing 1 and taking 0 gives "1 twig
    // (kept)".
    return std::to_string(need) + " " + Words(item) + (take == 0 ? " (kept)" : "");
}

std::string Inputs(const RecipeSource& r, const RecipeSourceStep& s)
{
    return Input(s.needA, s.takeA, r.a) + " + " + Input(s.needB, s.takeB, r.b);
}

// The steps are k times the smallest, k from their count down; a kept input stays as it is.
bool Scaled(const RecipeSource& r)
{
    // The last step is the smallest and the measure for the others. The list must not be empty,
    // which Recipes_Parse sees to.
    const RecipeSourceStep& one = r.steps.back();
    // A kept input must equal the smallest step's value, and a consumed one must be k times it.
    const auto times = [](int32_t take, int32_t value, int32_t smallest, size_t k)
    { return value == (take == 0 ? smallest : smallest * static_cast<int32_t>(k)); };
    for (size_t i = 0; i < r.steps.size(); ++i)
    {
        const RecipeSourceStep& s = r.steps[i];
        // With steps {4, 4, 2, 2, 2} and {2, 2, 1, 1, 1}, the first has k = 2 and the second k =
        // 1. Each value of the first is twice that of the second, so the recipe is scaled.
        const size_t k = r.steps.size() - i;
        if (!times(s.takeA, s.needA, one.needA, k) || !times(s.takeA, s.takeA, one.takeA, k) ||
            !times(s.takeB, s.needB, one.needB, k) || !times(s.takeB, s.takeB, one.takeB, k) ||
            s.product != one.product * static_cast<double>(k))
            return false;
    }
    return true;
}

// One line of the README's table, with its cells already worded.
struct Row
{
    std::string product, inputs, gives, where;
};

// Words one recipe as a table row. The order of the cases matters: the canoe and the tools come
// first because their product number is not worded as a plain amount.
Row RowOf(const RecipeBook& book, const RecipeSource& r)
{
    Row row{Words(r.product), "", "", "crafting slot"};
    const RecipeSourceStep& one = r.steps.back();
    if (r.extra == "Canoe")
    {
        row.product = "canoe";
        row.inputs = Inputs(r, one);
        row.gives = "a canoe with " + std::to_string(book.canoeUses) +
                    " uses, set down below the player; the slot is emptied";
    }
    else if (book.tools.count(r.product) != 0 && r.steps.size() == 1)
    {
        // A tool's product number is its uses, so a step with product 50 reads "1 with 50 uses".
        row.inputs = Inputs(r, one);
        row.gives = "1 with " + Amount(one.product) + " uses";
    }
    else if (r.steps.size() == 1)
    {
        row.inputs = Inputs(r, one);
        row.gives = Amount(one.product);
    }
    else if (Scaled(r))
    {
        // Only the smallest step is shown. Three scaled steps giving 3, 2 and 1 read "1, up to 3
        // times that at once".
        row.inputs = Inputs(r, one);
        row.gives = Amount(one.product) + ", up to " + std::to_string(r.steps.size()) + " times that at once";
    }
    else
    {
        // Steps that are no clean multiples are all listed, smallest first. Inputs and amounts are
        // joined in the same order, so the parts between semicolons match up.
        for (auto s = r.steps.rbegin(); s != r.steps.rend(); ++s)
        {
            row.inputs += (row.inputs.empty() ? "" : "; ") + Inputs(r, *s);
            row.gives += (row.gives.empty() ? "" : "; ") + Amount(s->product);
        }
    }
    // This is added to whatever the cases above worded, so it has to come after them.
    if (r.extra == "BackpackGate")
        row.gives +=
            ", only while fewer than " + std::to_string(book.backpackColumns) + " backpack columns are open";
    return row;
}
} // namespace

bool Recipes_Parse(const std::string& text, RecipeSource& recipe, std::string& error,
                   const std::map<std::string, double>& constants)
{
    // Groups 1 to 3 are the two inputs and the product, 4 is the name of the steps array, and 5
    // the extra, which may be absent. Only the first call in the text is read.
    static const std::regex kMake(
        R"(MakeRecipe\(\s*Item_(\w+),\s*Item_(\w+),\s*Item_(\w+),\s*(\w+)\s*(?:,\s*RecipeExtra::(\w+)\s*)?\))");
    // The fifth value is a number or a constant's name starting with k; the first four must be
    // whole numbers.
    static const std::regex kStep(R"(\{\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+(?:\.\d+)?|k\w+)\s*\})");
    std::smatch make;
    if (!std::regex_search(text, make, kMake))
    {
        error = "no MakeRecipe(Item_a, Item_b, Item_product, steps[, RecipeExtra::extra])";
        return false;
    }
    // The whole recipe is replaced, so no steps from an earlier use remain. Without a fifth group
    // the extra is "None".
    recipe = RecipeSource{make[1], make[2], make[3], make[5].matched ? make[5].str() : "None", {}};
    const std::string steps = make[4];
    std::smatch array;
    // The array's name holds only word characters, so it can stand in the pattern unescaped. The
    // body runs to the closing brace and may hold no semicolon.
    if (!std::regex_search(text, array,
                           std::regex("constexpr RecipeStep " + steps + R"(\[\]\s*=\s*\{([^;]*)\};)")))
    {
        error = "no RecipeStep array " + steps;
        return false;
    }
    const std::string body = array[1];
    for (auto it = std::sregex_iterator(body.begin(), body.end(), kStep); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        const std::string product = m[5];
        const auto named = constants.find(product);
        // A name is looked up among the constants, and an unknown one ends the parse. For a plain
        // number `named` may be the end iterator, which is why it is used only for names.
        if (product[0] == 'k' && named == constants.end())
        {
            error = "the steps of " + steps + " name " + product + ", which is no constant of Items.h";
            return false;
        }
        recipe.steps.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]),
                                product[0] == 'k' ? named->second : std::stod(product)});
    }
    // Every brace of the array is one step read: nothing in it was skipped.
    if (recipe.steps.empty() || recipe.steps.size() != size_t(std::count(body.begin(), body.end(), '{')))
    {
        // A step the pattern does not fit is passed over by the search, but its brace still
        // counts. Two braces with one step read therefore end here, as does an empty array.
        error = "the steps of " + steps + " are not five whole numbers each";
        return false;
    }
    return true;
}

bool Recipes_Read(const std::string& game, RecipeBook& book, std::string& error)
{
    // Starts from an empty book. After a failure it may be partly filled, so it is to be used only
    // when true comes back.
    book = RecipeBook{};
    const fs::path items = fs::path(game) / "Support/Items.h";
    std::string text;
    if (!TextFiles_Read(items.string(), text, error)) return false;
    static const std::regex kTool(R"(\{Item_(\w+), o\w+, true\})");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kTool); it != std::sregex_iterator(); ++it)
        book.tools.insert((*it)[1]);
    // The tools' uses, which recipe steps name as their product.
    static const std::regex kUses(R"(\b(k\w+Uses) = (\d+)\b)");
    // Gathered before `text` is reused for the scripts, as Recipes_Parse needs these values to
    // resolve named products.
    std::map<std::string, double> uses;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kUses); it != std::sregex_iterator(); ++it)
        uses[(*it)[1]] = std::stod((*it)[2]);

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(game) / "Scripts"))
        files.push_back(entry.path());
    // A directory is listed in no set order. Sorting makes the recipes, and so the table, come out
    // the same on every machine.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
    {
        if (!TextFiles_Read(file.string(), text, error)) return false;
        // Most scripts need not be recipes: a file without the call is skipped, while one that has
        // it must parse or the whole read fails.
        if (text.find("MakeRecipe(") == std::string::npos) continue;
        RecipeSource recipe;
        if (!Recipes_Parse(text, recipe, error, uses))
        {
            error = file.string() + ": " + error;
            return false;
        }
        book.recipes.push_back(std::move(recipe));
    }

    const fs::path crafting = fs::path(game) / "Support/Crafting.cpp";
    if (!TextFiles_Read(crafting.string(), text, error)) return false;
    // Both numbers go into the table's wording, so a missing one is an error and not a silent
    // zero.
    if (!Number(text, R"(kCanoeUses = (\d+))", book.canoeUses) ||
        !Number(text, R"(kUsableBackpackColumns = (\d+))", book.backpackColumns))
    {
        error = crafting.string() + ": no kCanoeUses or kUsableBackpackColumns";
        return false;
    }
    return true;
}

std::string Recipes_Table(const RecipeBook& book)
{
    std::vector<Row> rows;
    for (const RecipeSource& recipe : book.recipes)
        rows.push_back(RowOf(book, recipe));
    // Two recipes for the same product keep their file order because the sort is stable. The
    // cooking row is added afterwards and so stays last.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& x, const Row& y) { return x.product < y.product; });
    // Cooking is the campfire's own use (its E press and its step), not a recipe table.
    rows.push_back({Words("MeatCooked"), "1 " + Words("Meat") + ", put on a burning campfire with E",
                    "1, taken off with E once cooked; left too long it burns", "campfire"});
    std::string table = "| Product | Inputs | Gives | Where |\n|---|---|---|---|\n";
    for (const Row& row : rows)
        table += "| " + row.product + " | " + row.inputs + " | " + row.gives + " | " + row.where + " |\n";
    return table;
}

// Returns the text between the markers, without them. An empty result can mean missing or swapped
// markers as well as an empty block.
std::string Recipes_Block(const std::string& readme)
{
    const size_t begin = readme.find(kBegin);
    const size_t end = readme.find(kEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin) return "";
    return readme.substr(begin + kBegin.size(), end - begin - kBegin.size());
}

bool Recipes_ReplaceBlock(std::string& readme, const std::string& table)
{
    const size_t begin = readme.find(kBegin);
    const size_t end = readme.find(kEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin) return false;
    // Both markers stay in place, so the block can be replaced again later. The table must end in
    // a newline, as the one from Recipes_Table does, or the end marker would no longer start its
    // own line.
    readme.replace(begin + kBegin.size(), end - begin - kBegin.size(), table);
    return true;
}
