#include "Game/Support/SaveCheck.h"

#include <cfloat>
#include <cmath>
#include <string_view>

#include "Game/Support/Inventory.h"
#include "Game/Support/SaveKinds.h"

namespace
{
QXRValue Text(const char* text)
{
    QXRValue value;
    value = text;
    return value;
}

bool IsNumber(const QXRValue& value)
{
    switch (KIND_RValue(&value))
    {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return true;
    default:
        return false;
    }
}

// A number that a single-precision position or frame holds as a finite value.
bool IsFiniteInSingle(const QXRValue& value)
{
    if (!IsNumber(value)) return false;
    const double number = Real(value);
    return std::isfinite(number) && std::fabs(number) <= FLT_MAX;
}

// A position in the world room or within one view of its edges: nothing the game makes stands
// farther out, and a far position (a house at y = 3e38) leaves the world unplayable.
bool IsInWorld(const QXRValue& value)
{
    if (!IsNumber(value)) return false;
    const double number = Real(value);
    return number >= -kWorldMargin && number <= kWorldRoomSize + kWorldMargin;
}

bool IsText(const QXRValue& value)
{
    return KIND_RValue(&value) == VALUE_STRING;
}

// A text the file gives back as a text: the decoder reads "@i64@<hex>$i64$" (over ten
// characters), the encoder's form of a 64-bit integer, as that integer. A decoded document never
// holds such a text; the writer's may (a note a player typed).
bool ReadsBackAsText(const QXRValue& value)
{
    if (!IsText(value)) return false;
    const std::string_view text = RValue_Text(&value) ? RValue_Text(&value) : "";
    return !(text.size() > 10 && text.starts_with("@i64@") && text.ends_with("$i64$"));
}

bool IsWhole(double number, double low, double high)
{
    return number >= low && number <= high && number == std::floor(number);
}

QXRValue Find(CInstance* self, CInstance* other, const QXRValue& map, const QXRValue& key)
{
    QXRValue value;
    Builtin(self, other, value, g_FUNC_ds_map_find_value,
            {const_cast<QXRValue*>(&map), const_cast<QXRValue*>(&key)});
    return value;
}

// What the row's key asks of `value`: "" when it holds, else how it fails.
const char* ValueFault(CInstance* self, CInstance* other, SaveValue want, const QXRValue& value)
{
    switch (want)
    {
    case SaveValue::Number:
        return IsNumber(value) ? "" : "is not a number";
    case SaveValue::Position:
        if (!IsFiniteInSingle(value)) return "is not a finite number";
        return IsInWorld(value) ? "" : "lies outside the world";
    case SaveValue::Finite:
        return IsFiniteInSingle(value) ? "" : "is not a finite number";
    case SaveValue::Text:
        return ReadsBackAsText(value) ? "" : "is not a text";
    case SaveValue::Sprite:
    {
        if (!IsNumber(value) || !IsWhole(Real(value), 0, INT32_MAX)) return "names no sprite";
        QXRValue exists;
        Builtin(self, other, exists, g_FUNC_sprite_exists, {const_cast<QXRValue*>(&value)});
        return IsSet(exists) ? "" : "names no sprite";
    }
    case SaveValue::Health:
    {
        double number;
        if (IsNumber(value) || (IsText(value) && tryParseDouble(RValue_Text(&value), &number))) return "";
        return "is neither a number nor a number's text";
    }
    }
    return "";
}

std::string Quoted(const std::string& key)
{
    return "\"" + key + "\"";
}

std::string KeysFault(CInstance* self, CInstance* other, const QXRValue& record, const SaveKind& kind)
{
    for (const SaveKey& key : kind.keys)
    {
        const std::string fault = SaveKeyFault(self, other, key, Find(self, other, record, Text(key.key)));
        if (!fault.empty()) return fault;
    }
    return "";
}

// The most a column of `item` holds: a tool's uses, else STACK_LIMIT units.
double MostInColumn(double item)
{
    if (item == double(Item_Hatchet)) return kHatchetUses;
    if (item == double(Item_Bow)) return kBowUses;
    if (item == double(Item_Shovel)) return kShovelUses;
    return STACK_LIMIT;
}

// Each grid's columns over the width its panel makes it with, whether or not the grids exist yet
// (the title asks before any game made them). An amount past what its column holds would make
// that many instances when dropped.
std::string GridsFault(CInstance* self, CInstance* other, const QXRValue& record)
{
    for (const SaveGrid& grid : kSaveGrids)
    {
        const std::string first = std::string(grid.itemWord) + "0";
        if (grid.optional && SaveValueAbsent(Find(self, other, record, Text(first.c_str())))) continue;
        for (int column = 0; column < grid.columns; ++column)
        {
            const std::string itemKey = grid.itemWord + std::to_string(column);
            const std::string amountKey = grid.amountWord + std::to_string(column);
            const std::string fault =
                SaveCellFault(grid, column, Find(self, other, record, Text(itemKey.c_str())),
                              Find(self, other, record, Text(amountKey.c_str())));
            if (!fault.empty()) return fault;
        }
    }
    return "";
}
} // namespace

bool SaveValueAbsent(const QXRValue& value)
{
    switch (KIND_RValue(&value))
    {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return false;
    default:
        return true;
    }
}

std::string SaveKeyFault(CInstance* self, CInstance* other, const SaveKey& key, const QXRValue& value)
{
    if (SaveValueAbsent(value)) return key.optional ? "" : Quoted(key.key) + " is missing";
    // The writer asks once per value it saves: nothing is built for a value that holds.
    const char* fault = ValueFault(self, other, key.value, value);
    return fault[0] ? Quoted(key.key) + " " + fault : std::string();
}

std::string SaveCellFault(const SaveGrid& grid, int column, const QXRValue& item, const QXRValue& amount)
{
    const auto key = [&](const char* word) { return Quoted(word + std::to_string(column)); };
    if (SaveValueAbsent(item)) return key(grid.itemWord) + " is missing";
    if (SaveValueAbsent(amount)) return key(grid.amountWord) + " is missing";
    if (!IsNumber(item) || !IsWhole(Real(item), 0, double(kItemCount)))
        return key(grid.itemWord) + " is no item number (0-" + std::to_string(kItemCount) + ")";
    const double most = MostInColumn(Real(item));
    if (!IsNumber(amount) || !IsWhole(Real(amount), 0, most))
        return key(grid.amountWord) + " is no amount its column holds (0-" + std::to_string(int(most)) + ")";
    return "";
}

std::string SaveRecordFault(int element, const char* object, const std::string& fault)
{
    return "element " + std::to_string(element) + " (" + object + "): " + fault;
}

std::string SaveDocumentFault(CInstance* self, CInstance* other, const QXRValue& root)
{
    if (!IsNumber(root) || Real(root) < 0) return "cannot be read as a JSON document";
    QXRValue rootKey = Text("ROOT"), isList;
    Builtin(self, other, isList, g_FUNC_ds_map_is_list, {const_cast<QXRValue*>(&root), &rootKey});
    if (!IsSet(isList)) return "no list under \"ROOT\"";
    QXRValue list = Find(self, other, root, rootKey), size;
    Builtin(self, other, size, g_FUNC_ds_list_size, {&list});
    for (int i = 0; i < Real(size); ++i)
    {
        const std::string where = "element " + std::to_string(i);
        QXRValue at = QXRValue(double(i)), isMap, element;
        Builtin(self, other, isMap, g_FUNC_ds_list_is_map, {&list, &at});
        if (!IsSet(isMap)) return where + " is not an object";
        Builtin(self, other, element, g_FUNC_ds_list_find_value, {&list, &at});
        QXRValue name = Find(self, other, element, Text("obj")), index;
        if (!IsText(name)) return where + " has no text under \"obj\"";
        Builtin(self, other, index, g_FUNC_asset_get_index, {&name});
        const SaveKind* kind = SaveKindOf(index);
        if (!kind) continue;
        std::string fault = KeysFault(self, other, element, *kind);
        if (fault.empty() && kind->action == SaveAction::Player) fault = GridsFault(self, other, element);
        if (!fault.empty()) return SaveRecordFault(i, RValue_Text(&name), fault);
        if (kind->action == SaveAction::Player) break; // the loader's walk ends here
    }
    return "";
}

std::string SaveFileFault(CInstance* self, CInstance* other, const QXRValue& name)
{
    if (!SaveFileExists(self, other, name)) return "no such file";
    QXRValue root;
    Script(self, other, root, g_Script_LoadJSONFromFile, {const_cast<QXRValue*>(&name)});
    const std::string fault = SaveDocumentFault(self, other, root);
    if (IsNumber(root) && Real(root) >= 0)
    {
        QXRValue ignored;
        Builtin(self, other, ignored, g_FUNC_ds_map_destroy, {&root});
    }
    return fault;
}

bool SaveFileExists(CInstance* self, CInstance* other, const QXRValue& name)
{
    QXRValue exists;
    Builtin(self, other, exists, g_FUNC_file_exists, {const_cast<QXRValue*>(&name)});
    return IsSet(exists);
}

bool ReadSaveText(CInstance* self, CInstance* other, const QXRValue& name, QXRValue& text)
{
    QXRValue buffer, size, ignored;
    Builtin(self, other, buffer, g_FUNC_buffer_load, {const_cast<QXRValue*>(&name)});
    if (buffer == -1) return false;
    Builtin(self, other, size, g_FUNC_buffer_get_size, {&buffer});
    // An empty buffer has no string to read: reading it would end the game.
    const bool fits = Real(size) > 0 && Real(size) <= kSaveFileMostBytes;
    if (fits)
    {
        QXRValue asString(11.0);
        Builtin(self, other, text, g_FUNC_buffer_read, {&buffer, &asString});
    }
    Builtin(self, other, ignored, g_FUNC_buffer_delete, {&buffer});
    return fits;
}

// The slot whose file this run's load refused, in the script global `withheldSlot` ("" for none):
// the world then played is not the one the file holds, so no save of this run may replace it.
void SaveMarkRefused(const QXRValue& game)
{
    SetGlobal(g_VAR_withheldSlot, game);
}

bool SaveIsRefused(const QXRValue& game)
{
    const QXRValue& withheld = Global(g_VAR_withheldSlot);
    return KIND_RValue(&withheld) == VALUE_STRING && KIND_RValue(&game) == VALUE_STRING &&
           Compare(withheld, game, false) == 0;
}

void SaveForgetRefused(const QXRValue& game)
{
    if (SaveIsRefused(game)) SaveForgetAllRefused();
}

void SaveForgetAllRefused()
{
    SetGlobal(g_VAR_withheldSlot, Text(""));
}
