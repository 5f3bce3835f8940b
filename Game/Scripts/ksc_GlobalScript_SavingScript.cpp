// SavingScript(): writes the slot named by `game`: with every instance activated, the JSON
// document holding one record per instance of the saved kinds in the order of kSaveKinds; then,
// only once that file is in place, the three summary files (generation, day, year of
// the clock), so a summary is never ahead of the game it describes. Nothing is written, and one
// line says why, while the world is still loading (a world saved then would hold only the player,
// the house and the clock), while it has no clock (the summaries would end the game in an error
// at its end), when `game` names no slot (the tutorial's pause menu), when this run's load
// refused the slot's file (the world played is not the one the file holds), when the document
// holds a value the loader's check would refuse (SaveCheck.h: checked by the same rules on the
// values as they go into the records, before anything is encoded) or when the document is larger
// than a save may be. A main file that cannot be written is said in one line and the summaries
// stay as they were. Result undefined.
#include <cstring>
#include <string>

#include "Game/Support/Inventory.h"
#include "Game/Support/SaveCheck.h"
#include "Game/Support/SaveKinds.h"
#include "Game/Support/Scripts.h"

namespace
{
QXRValue Text(const char* text)
{
    QXRValue value;
    value = text;
    return value;
}

// string(value), as the built-in writes a number: whole numbers without a point.
QXRValue StringOf(CInstance* self, CInstance* other, const QXRValue& value)
{
    QXRValue text;
    Builtin(self, other, text, g_FUNC_string, {const_cast<QXRValue*>(&value)});
    return text;
}

void Say(CInstance* self, CInstance* other, const QXRValue& line)
{
    QXRValue ignored;
    Builtin(self, other, ignored, g_FUNC_show_debug_message, {const_cast<QXRValue*>(&line)});
}

// False when the file was not written (SaveStringToFile's -1).
bool SaveString(CInstance* self, CInstance* other, const QXRValue& path, const QXRValue& text)
{
    QXRValue written;
    Script(self, other, written, g_Script_SaveStringToFile,
           {const_cast<QXRValue*>(&path), const_cast<QXRValue*>(&text)});
    return !(written == -1);
}

bool NamesSlot(const QXRValue& game)
{
    for (const char* slot : {"GameOne", "GameTwo", "GameThree"})
        if (Compare(game, Text(slot), false) == 0) return true;
    return false;
}

QXRValue ReadKey(CInstance* self, const SaveKey& key)
{
    switch (key.source)
    {
    case SaveSource::Builtin:
        return BuiltinVar(self, *key.var);
    case SaveSource::Instance:
        return Var(self, *key.var);
    case SaveSource::Global:
        break;
    }
    return Global(*key.var);
}

void AddKey(CInstance* self, CInstance* other, QXRValue& record, const QXRValue& key, const QXRValue& value)
{
    QXRValue ignored;
    Builtin(self, other, ignored, g_FUNC_ds_map_add,
            {&record, const_cast<QXRValue*>(&key), const_cast<QXRValue*>(&value)});
}

// The first fault the loader's check would find in the records added so far ("" for none), and
// whether its walk still reaches the record being added: it ends after the first player's.
struct WriterCheck
{
    std::string fault;
    bool walking = true;
};

// The row whose value the file holds under `key`'s name: a load-only row reads what another row
// writes (null when no row writes it: the key is missing).
const SaveKey* WrittenRow(const SaveKind& kind, const SaveKey& key)
{
    for (const SaveKey& row : kind.keys)
        if (!row.loadOnly && std::strcmp(row.key, key.key) == 0) return &row;
    return nullptr;
}

// What the loader's check says of the grids as AddGrids writes them: the columns it reads (each
// grid's panel width), a column past the grid's width being missing from the record.
std::string GridsFault(CInstance* self, CInstance* other)
{
    for (const SaveGrid& grid : kSaveGrids)
    {
        const double width = GridWidth(self, other, *grid.grid);
        const auto cell = [&](int column, double row)
        { return column < width ? GridCell(self, other, *grid.grid, double(column), row) : QXRValue(); };
        if (grid.optional && SaveValueAbsent(cell(0, 0))) continue;
        for (int column = 0; column < grid.columns; ++column)
        {
            const std::string fault = SaveCellFault(grid, column, cell(column, 0), cell(column, 1));
            if (!fault.empty()) return fault;
        }
    }
    return "";
}

// The grids' columns, each the item key then the amount key, over each grid's width read anew
// before every column.
void AddGrids(CInstance* self, CInstance* other, QXRValue& record)
{
    for (const SaveGrid& grid : kSaveGrids)
        for (double column = 0; column < GridWidth(self, other, *grid.grid); ++column)
        {
            const QXRValue at(column), digits = StringOf(self, other, at);
            AddKey(self, other, record, Text(grid.itemWord) + digits,
                   GridCell(self, other, *grid.grid, at, 0));
            AddKey(self, other, record, Text(grid.amountWord) + digits,
                   GridCell(self, other, *grid.grid, at, 1));
        }
}

// One record per instance of the kind, appended to the list with the map mark. While the
// loader's walk reaches them and nothing was found yet, each value goes through the check's rule
// for its key as it goes in, in the order the check reads the keys.
void AddRecords(CInstance* self, CInstance* other, QXRValue& list, const SaveKind& kind, WriterCheck& check)
{
    for (WithBlock with(self, other, kind.object); with.Next();)
    {
        QXRValue record, size, last, ignored;
        Builtin(self, other, record, g_FUNC_ds_map_create);
        Builtin(self, other, ignored, g_FUNC_ds_list_add, {&list, &record});
        Builtin(self, other, size, g_FUNC_ds_list_size, {&list});
        last = QXRValue(Real(size) - 1);
        Builtin(self, other, ignored, g_FUNC_ds_list_mark_as_map, {&list, &last});
        QXRValue index = BuiltinVar(self, g_VAR_object_index), name;
        Builtin(self, other, name, g_FUNC_object_get_name, {&index});
        AddKey(self, other, record, Text("obj"), name);
        const bool checked = check.walking && check.fault.empty();
        std::string fault;
        for (const SaveKey& key : kind.keys)
        {
            if (key.loadOnly)
            {
                const SaveKey* written = WrittenRow(kind, key);
                if (checked && fault.empty())
                    fault = SaveKeyFault(self, other, key, written ? ReadKey(self, *written) : QXRValue());
                continue;
            }
            const QXRValue value = ReadKey(self, key);
            AddKey(self, other, record, Text(key.key), value);
            if (checked && fault.empty()) fault = SaveKeyFault(self, other, key, value);
        }
        if (kind.action == SaveAction::Player)
        {
            AddGrids(self, other, record);
            if (checked && fault.empty()) fault = GridsFault(self, other);
            check.walking = false;
        }
        if (!fault.empty()) check.fault = SaveRecordFault(int(Real(last)), RValue_Text(&name), fault);
    }
}
} // namespace

QXRValue& ksc_Script_SavingScript(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_SavingScript", self, result, g_Script_SavingScript.id);
    frame.line(1);
    const QXRValue game = Global(g_VAR_game);
    if (Global(g_VAR_loadingProcess) == 1)
    {
        Say(self, other, Text("SavingScript: nothing saved: the world is still loading"));
        return result;
    }
    if (!QXKSC_instance_exists(self, other, DayNightCycle))
    {
        Say(self, other, Text("SavingScript: nothing saved: the world has no clock"));
        return result;
    }
    if (!NamesSlot(game))
    {
        Say(self, other,
            Text("SavingScript: nothing saved: \"") + StringOf(self, other, game) +
                Text("\" names no save slot"));
        return result;
    }

    frame.line(2);
    const QXRValue prefix = Text("saved") + StringOf(self, other, game), main = prefix + Text(".sav");
    if (SaveIsRefused(game) && SaveFileExists(self, other, main))
    {
        Say(self, other,
            Text("SavingScript: nothing saved: ") + main + Text(" was not loaded and is kept as it was"));
        return result;
    }

    frame.line(5);
    QXRValue list, ignored;
    Builtin(self, other, list, g_FUNC_ds_list_create);
    frame.line(6);
    Builtin(self, other, ignored, g_FUNC_instance_activate_all);
    frame.line(7);
    WriterCheck check;
    for (const SaveKind& kind : kSaveKinds)
        AddRecords(self, other, list, kind, check);

    frame.line(8);
    QXRValue root, rootKey = Text("ROOT");
    Builtin(self, other, root, g_FUNC_ds_map_create);
    Builtin(self, other, ignored, g_FUNC_ds_map_add_list, {&root, &rootKey, &list});
    // The loader would refuse the file: written, it would replace a game that loads.
    if (!check.fault.empty())
    {
        Builtin(self, other, ignored, g_FUNC_ds_map_destroy, {&root});
        Say(self, other,
            Text("SavingScript: nothing saved: the world's document would not load: ") +
                Text(check.fault.c_str()));
        return result;
    }
    frame.line(9);
    QXRValue text, length;
    Builtin(self, other, text, g_FUNC_json_encode, {&root});
    Builtin(self, other, ignored, g_FUNC_ds_map_destroy, {&root});
    Builtin(self, other, length, g_FUNC_string_byte_length, {&text});
    // The loader refuses a larger file: written, it would replace a game that loads.
    if (Real(length) + 1 > kSaveFileMostBytes)
    {
        Say(self, other,
            Text("SavingScript: nothing saved: the world's document is larger than a save may be"));
        return result;
    }

    frame.line(10);
    if (!SaveString(self, other, main, text))
    {
        Say(self, other,
            Text("SavingScript: ") + main + Text(" could not be written: the slot keeps its earlier game"));
        return result;
    }

    frame.line(2);
    SaveString(self, other, prefix + Text("Gen.sav"),
               Text("Generation: ") + StringOf(self, other, ObjectVar(DayNightCycle, g_VAR_generation)));
    frame.line(3);
    SaveString(self, other, prefix + Text("Days.sav"),
               Text("Day: ") + StringOf(self, other, ObjectVar(DayNightCycle, g_VAR_day)));
    frame.line(4);
    SaveString(self, other, prefix + Text("Years.sav"),
               Text("Year: ") + StringOf(self, other, ObjectVar(DayNightCycle, g_VAR_year)));
    return result;
}

QXRValue& ksc_GlobalScript_SavingScript(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_SavingScript", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_SavingScript, ksc_Script_SavingScript);
    return result;
}
