// The rows, slots, ids and indices that the game's code and data share.
#include "Tools/GameTools/Layout.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace
{
// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Places `count` consecutive rows at the first free place from the start; returns the first.
int32_t Place(std::vector<bool>& used, int32_t count)
{
    // Ends without a limit because the table grows whenever the tried place runs past it. With
    // rows 0 and 2 used, a pair goes to 3 and 4, and row 1 stays free for a later single row.
    for (int32_t at = 0;; ++at)
    {
        if (static_cast<size_t>(at + count) > used.size()) used.resize(at + count, false);
        bool free = true;
        for (int32_t i = 0; i < count && free; ++i)
            free = !used[at + i];
        if (!free) continue;
        for (int32_t i = 0; i < count; ++i)
            used[at + i] = true;
        return at;
    }
}
} // namespace

std::string EventFunctionName(const ManifestObject& object, const ManifestEvent& event)
{
    return "ksc_Object_" + object.name + "_" + event.key;
}

// Events are numbered through all objects in manifest order, as Layout_Make stored them. If object
// 0 has two events, event 1 of object 1 is entry 3. It needs the manifest the layout was made from
// and valid indices.
int32_t GameLayout::EventRowOf(const Manifest& manifest, int32_t object, int32_t event) const
{
    size_t flat = 0;
    for (int32_t o = 0; o < object; ++o)
        flat += manifest.objects[o].events.size();
    return eventRow[flat + event];
}

// The id follows from the position in the sorted list, so adding or renaming a variable or script
// can shift other ids. The match is case-sensitive although the sorting is not.
int32_t GameLayout::VariableId(const std::string& name) const
{
    const auto found = std::find(variables.begin(), variables.end(), name);
    return found == variables.end()
               ? -1
               : kFirstScriptVariableId + static_cast<int32_t>(found - variables.begin());
}

int32_t GameLayout::SpriteIndexOf(const Manifest& manifest, const std::string& name) const
{
    for (size_t i = 0; i < manifest.sprites.size(); ++i)
        if (manifest.sprites[i].name == name) return spriteIndex[i];
    return -1;
}

// Builds into a local layout and moves it to `out` only at the end, so a failure sets `error` and
// leaves `out` as it was.
bool Layout_Make(const Manifest& manifest, GameLayout& out, std::string& error)
{
    GameLayout layout;
    const int32_t scriptCount = static_cast<int32_t>(manifest.scripts.size());
    layout.scriptBodyRow.assign(scriptCount, -1);
    std::vector<int32_t> wrapperRow(scriptCount, -1);

    // Fixed rows first, then the rest in manifest order.
    std::vector<bool> used;
    for (int32_t s = 0; s < scriptCount; ++s)
    {
        const std::optional<int32_t> row = manifest.scripts[s].row;
        if (!row) continue;
        if (used.size() < static_cast<size_t>(*row + 2)) used.resize(*row + 2, false);
        // A script takes two rows, wrapper then body, so scripts fixed at rows 4 and 5 clash over
        // row 5.
        if (used[*row] || used[*row + 1])
        {
            error = "$.scripts[" + std::to_string(s) + "].row: rows " + std::to_string(*row) + " and " +
                    std::to_string(*row + 1) + " are not free";
            return false;
        }
        used[*row] = used[*row + 1] = true;
        wrapperRow[s] = *row;
    }
    // Pairs go before single events, so events can fill gaps too small for a pair. With one script
    // fixed at row 1, a free script gets 3 and 4 and the first event gets row 0.
    for (int32_t s = 0; s < scriptCount; ++s)
        if (wrapperRow[s] < 0) wrapperRow[s] = Place(used, 2);
    for (const ManifestObject& object : manifest.objects)
        for (size_t e = 0; e < object.events.size(); ++e)
            layout.eventRow.push_back(Place(used, 1));
    // Each row must have a function. A lone script fixed at row 5 leaves rows 0 to 4 empty if
    // there are no events, and is refused.
    if (std::find(used.begin(), used.end(), false) != used.end())
    {
        error = "$.scripts: the fixed rows leave a row that nothing fills";
        return false;
    }

    layout.rows.resize(used.size());
    for (int32_t s = 0; s < scriptCount; ++s)
    {
        const std::string& name = manifest.scripts[s].name;
        // The -1 values mark the object and event as not applying; event rows have -1 for the
        // script instead.
        layout.rows[wrapperRow[s]] = {CodeRow::Kind::Wrapper, "ksc_GlobalScript_" + name, s, -1, -1};
        layout.rows[wrapperRow[s] + 1] = {CodeRow::Kind::Body, "ksc_Script_" + name, s, -1, -1};
        layout.scriptBodyRow[s] = wrapperRow[s] + 1;
    }
    size_t flat = 0;
    for (size_t o = 0; o < manifest.objects.size(); ++o)
        for (size_t e = 0; e < manifest.objects[o].events.size(); ++e)
            layout.rows[layout.eventRow[flat++]] = {
                CodeRow::Kind::Event, EventFunctionName(manifest.objects[o], manifest.objects[o].events[e]),
                -1, static_cast<int32_t>(o), static_cast<int32_t>(e)};
    // Going through the rows lists the wrappers by ascending row, which can differ from script
    // order when some rows are fixed.
    for (size_t r = 0; r < layout.rows.size(); ++r)
        if (layout.rows[r].kind == CodeRow::Kind::Wrapper)
            layout.wrapperRows.push_back(static_cast<int32_t>(r));

    layout.variables = manifest.variables;
    layout.variables.insert(layout.variables.end(), manifest.reservedVariables.begin(),
                            manifest.reservedVariables.end());
    // Script names join the variables and so take ids from the same range.
    for (const ManifestScript& script : manifest.scripts)
        layout.variables.push_back(script.name);
    // Sorts without regard to case. Names that differ only in case keep the order in which they
    // were added: variables, reserved ones, then scripts.
    std::stable_sort(layout.variables.begin(), layout.variables.end(),
                     [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });

    // Sprites: fixed indices, then the free ones in order.
    std::map<int32_t, size_t> taken;
    layout.spriteIndex.assign(manifest.sprites.size(), -1);
    for (size_t i = 0; i < manifest.sprites.size(); ++i)
    {
        if (!manifest.sprites[i].index) continue;
        const int32_t index = *manifest.sprites[i].index;
        // A failed emplace keeps the earlier entry, so the message can name the sprite that holds
        // the index.
        if (!taken.emplace(index, i).second)
        {
            error = "$.sprites[" + std::to_string(i) + "].index: index " + std::to_string(index) +
                    " taken by " + manifest.sprites[taken[index]].name;
            return false;
        }
        layout.spriteIndex[i] = index;
    }
    int32_t next = 0;
    for (size_t i = 0; i < manifest.sprites.size(); ++i)
    {
        if (layout.spriteIndex[i] >= 0) continue;
        // `next` only moves up, past fixed and newly given indices alike: with 0 and 2 fixed, the
        // free sprites get 1, 3, 4 and so on.
        while (taken.count(next))
            ++next;
        layout.spriteIndex[i] = next;
        taken.emplace(next, i);
    }
    // The map is ordered, so its last key is the highest index. Slots count the gaps too: indices
    // 0 and 7 alone need 8.
    layout.spriteSlots = taken.empty() ? 0 : taken.rbegin()->first + 1;
    out = std::move(layout);
    return true;
}
