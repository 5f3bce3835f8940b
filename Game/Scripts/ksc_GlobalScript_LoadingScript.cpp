// LoadingScript(): resumes the slot named by `game` from its main file. Every record up to the
// first player's is applied by its kind's row (SaveKinds.h): the live clock, controller, notebook
// and house pieces get their saved values; the other kinds are made anew at their saved position
// on the row's layer and then get theirs; the player's record moves every live player and fills
// the player's globals and grids. A missing file changes nothing. A file that cannot be read or
// fails the check (SaveCheck.h) is refused with one line, "LoadingScript: <file> not loaded:
// <fault>", before anything is created or set; the game goes on as for a missing file, and the
// slot is marked refused, so that no save of this run writes the empty world over the file.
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

QXRValue Find(CInstance* self, CInstance* other, const QXRValue& map, const QXRValue& key)
{
    QXRValue value;
    Builtin(self, other, value, g_FUNC_ds_map_find_value,
            {const_cast<QXRValue*>(&map), const_cast<QXRValue*>(&key)});
    return value;
}

bool Absent(const QXRValue& value)
{
    return KIND_RValue(&value) == VALUE_UNDEFINED;
}

void Store(CInstance* self, const SaveKey& key, const QXRValue& value)
{
    switch (key.source)
    {
    case SaveSource::Builtin:
        SetBuiltinVar(self, *key.var, value);
        return;
    case SaveSource::Instance:
        SetVar(self, *key.var, value);
        return;
    case SaveSource::Global:
        SetGlobal(*key.var, value);
        return;
    }
}

// The row's keys from the record onto self; the position only when `withPosition` (a new
// instance was made there). A health given as text becomes the number it spells.
void ApplyKeys(CInstance* self, CInstance* other, const QXRValue& record, const SaveKind& kind,
               bool withPosition)
{
    for (const SaveKey& key : kind.keys)
    {
        if (key.value == SaveValue::Position && !withPosition) continue;
        const QXRValue value = Find(self, other, record, Text(key.key));
        if (key.optional && Absent(value)) continue;
        Store(self, key, value);
        if (key.value == SaveValue::Health)
        {
            QXRValue held = Var(self, *key.var), number;
            Builtin(self, other, number, g_FUNC_real, {&held});
            SetVar(self, *key.var, number);
        }
    }
}

// The player's grids: each cleared to 0, then filled column by column over its width. A grid
// the file does not hold (the cursor's, in files written before it was saved) stays as it is.
void RestoreGrids(CInstance* self, CInstance* other, const QXRValue& record)
{
    bool held[std::size(kSaveGrids)];
    for (size_t g = 0; g < std::size(kSaveGrids); ++g)
    {
        const SaveGrid& grid = kSaveGrids[g];
        held[g] = !grid.optional || !Absent(Find(self, other, record, Text(grid.itemWord) + Text("0")));
        if (!held[g]) continue;
        QXRValue handle(Global(*grid.grid)), zero(0.0), ignored;
        Builtin(self, other, ignored, g_FUNC_ds_grid_clear, {&handle, &zero});
    }
    for (size_t g = 0; g < std::size(kSaveGrids); ++g)
    {
        if (!held[g]) continue;
        const SaveGrid& grid = kSaveGrids[g];
        for (double column = 0; column < GridWidth(self, other, *grid.grid); ++column)
        {
            QXRValue at(column), digits;
            Builtin(self, other, digits, g_FUNC_string, {&at});
            SetGridCell(self, other, *grid.grid, at, 0,
                        Find(self, other, record, Text(grid.itemWord) + digits));
            SetGridCell(self, other, *grid.grid, at, 1,
                        Find(self, other, record, Text(grid.amountWord) + digits));
        }
    }
}

void ApplyRecord(CInstance* self, CInstance* other, const QXRValue& record, const SaveKind& kind)
{
    switch (kind.action)
    {
    case SaveAction::Player:
        for (WithBlock with(self, other, int32_t(oPlayer)); with.Next();)
        {
            ApplyKeys(self, other, record, kind, true);
            RestoreGrids(self, other, record);
        }
        return;
    case SaveAction::Live:
        for (WithBlock with(self, other, kind.object); with.Next();)
            ApplyKeys(self, other, record, kind, true);
        return;
    case SaveAction::New:
    {
        QXRValue x = Find(self, other, record, Text("x")), y = Find(self, other, record, Text("y"));
        QXRValue layer = Text(kind.layer), object(double(kind.object)), made;
        Builtin(self, other, made, g_FUNC_instance_create_layer, {&x, &y, &layer, &object});
        for (WithBlock with(self, other, made); with.Next();)
            ApplyKeys(self, other, record, kind, false);
        return;
    }
    }
}
} // namespace

QXRValue& ksc_Script_LoadingScript(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_LoadingScript", self, result, g_Script_LoadingScript.id);
    frame.line(1);
    QXRValue game = Global(g_VAR_game), slot;
    Builtin(self, other, slot, g_FUNC_string, {&game});
    QXRValue name = Text("saved") + slot + Text(".sav"), exists;

    frame.line(2);
    Builtin(self, other, exists, g_FUNC_file_exists, {&name});
    if (!IsSet(exists)) return result;

    frame.line(3);
    QXRValue root, ignored;
    Script(self, other, root, g_Script_LoadJSONFromFile, {&name});
    const std::string fault = SaveDocumentFault(self, other, root);
    if (!fault.empty())
    {
        QXRValue line = Text("LoadingScript: ") + name + Text(" not loaded: ") + Text(fault.c_str());
        Builtin(self, other, ignored, g_FUNC_show_debug_message, {&line});
        SaveMarkRefused(game);
        if (!(root == -1)) Builtin(self, other, ignored, g_FUNC_ds_map_destroy, {&root});
        return result;
    }

    frame.line(4);
    QXRValue list = Find(self, other, root, Text("ROOT"));
    frame.line(5);
    for (double i = 0;; ++i)
    {
        QXRValue size, at(i), record;
        Builtin(self, other, size, g_FUNC_ds_list_size, {&list});
        if (i >= Real(size)) break;
        Builtin(self, other, record, g_FUNC_ds_list_find_value, {&list, &at});
        QXRValue objectName = Find(self, other, record, Text("obj")), index;
        Builtin(self, other, index, g_FUNC_asset_get_index, {&objectName});
        const SaveKind* kind = SaveKindOf(index);
        if (!kind) continue;
        ApplyRecord(self, other, record, *kind);
        if (kind->action == SaveAction::Player) break;
    }

    frame.line(6);
    Builtin(self, other, ignored, g_FUNC_ds_map_destroy, {&root});
    return result;
}

QXRValue& ksc_GlobalScript_LoadingScript(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_LoadingScript", self, result);
    frame.line(2);
    DefineScript(self, g_VAR_LoadingScript, ksc_Script_LoadingScript);
    SaveForgetAllRefused();
    return result;
}
