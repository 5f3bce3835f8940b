#pragma once
// The slot screen's three save slots: one row per slot (its name, its four files, its slot and
// delete objects) and the events the three slot buttons and the three delete buttons share, each
// run with its slot's row. A slot holds a saved game exactly when its main file exists; the
// buttons look it up anew in every step and every draw. Main thread, inside a compiled function's
// frame.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Game/Support/Menus.h"
#include "Game/Support/SaveCheck.h"

struct SaveSlot
{
    const char* name; // global `game` while it is played
    const char* main; // the JSON save
    const char* generation;
    const char* day;
    const char* year;
    int32_t deleteButton;
};

inline constexpr SaveSlot kSlotOne{
    "GameOne",     "savedGameOne.sav", "savedGameOneGen.sav", "savedGameOneDays.sav", "savedGameOneYears.sav",
    oFileDeleteOne};
inline constexpr SaveSlot kSlotTwo{
    "GameTwo",     "savedGameTwo.sav", "savedGameTwoGen.sav", "savedGameTwoDays.sav", "savedGameTwoYears.sav",
    oFileDeleteTwo};
inline constexpr SaveSlot kSlotThree{"GameThree",
                                     "savedGameThree.sav",
                                     "savedGameThreeGen.sav",
                                     "savedGameThreeDays.sav",
                                     "savedGameThreeYears.sav",
                                     oFileDeleteThree};

inline bool FileExists(CInstance* self, CInstance* other, const char* name)
{
    QXRValue file, exists;
    file = name;
    Builtin(self, other, exists, g_FUNC_file_exists, {&file});
    return IsSet(exists);
}

// The longest summary line shown: the saving script writes a label and a short number.
inline constexpr size_t kSummaryBytes = 64;

// Whether `text` is a summary line as the saving script writes it: `label` (as "Day: ") and a
// number (an optional '-', digits, an optional '.' with digits), within kSummaryBytes bytes. Only
// that many bytes of the text are looked at.
inline bool IsSummaryLine(const QXRValue& text, std::string_view label)
{
    const char* bytes = KIND_RValue(&text) == VALUE_STRING ? RValue_Text(&text) : nullptr;
    if (!bytes) return false;
    const std::string_view line(bytes, strnlen(bytes, kSummaryBytes + 1));
    if (line.size() > kSummaryBytes || !line.starts_with(label)) return false;
    std::string_view number = line.substr(label.size());
    if (number.starts_with('-')) number.remove_prefix(1);
    const auto digits = [](std::string_view part)
    { return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos; };
    const size_t point = number.find('.');
    return digits(number.substr(0, point)) &&
           (point == std::string_view::npos || digits(number.substr(point + 1)));
}

// The slot button's create: the three summary lines (the first line of each file; its fallback
// when the file is missing, cannot be opened or holds no summary line: a damaged summary is never
// shown, nor drawn every frame at whatever length it has), then the template's fixed create.
inline void SlotButtonCreate(CInstance* self, CInstance* other, const SaveSlot& slot)
{
    const struct
    {
        const char* file;
        const VariableRef* line;
        const char* label;
        const char* fallback;
    } summaries[] = {{slot.generation, &g_VAR_generation, "Generation: ", "Generation: Error Loading Data"},
                     {slot.day, &g_VAR_day, "Day: ", "Day: Error Loading Data"},
                     {slot.year, &g_VAR_year, "Year: ", "Year: Error Loading Data"}};
    for (const auto& summary : summaries)
    {
        QXRValue text;
        if (!ReadTextFileOnce(self, other, summary.file, g_FUNC_file_text_read_string, text) ||
            !IsSummaryLine(text, summary.label))
            text = summary.fallback;
        SetVar(self, *summary.line, text);
    }
    MenuButtonCreate(self, other, kSlotButton);
}

// While the slot holds a save one delete button stands at (x + 82, y - 10) on "Instances"; while
// it holds none there is no delete button.
inline void KeepDeleteButton(CInstance* self, CInstance* other, const SaveSlot& slot, bool saved)
{
    if (!saved)
    {
        DestroyKind(self, other, slot.deleteButton);
        return;
    }
    if (QXKSC_instance_exists(self, other, slot.deleteButton)) return;
    CreateOnLayer(self, other, Real(BuiltinVar(self, g_VAR_x)) + 82, Real(BuiltinVar(self, g_VAR_y)) - 10,
                  "Instances", slot.deleteButton);
}

// A press on a saved slot whose main file the loader would refuse: `game` names the slot (a new
// game from the warning box plays in it), `gameLoad` is left as it is, the fault goes to the
// debug console, and one warning box stands at the view's centre on "Instances".
inline bool RefusedSave(CInstance* self, CInstance* other, const SaveSlot& slot)
{
    QXRValue file;
    file = slot.main;
    const std::string fault = SaveFileFault(self, other, file);
    if (fault.empty()) return false;
    QXRValue line;
    line = (std::string(slot.main) + " cannot be resumed: " + fault).c_str();
    QXKSC_show_debug_message(line);
    if (!QXKSC_instance_exists(self, other, oFileWarning))
    {
        const ViewRect view = ViewRectangle(self, other);
        CreateOnLayer(self, other, (view.left + view.right) / 2, (view.top + view.bottom) / 2, "Instances",
                      oFileWarning);
    }
    return true;
}

// The slot button's step: the frame by save and hover, a press starts the slot's game (resumed
// when it holds a save the loader accepts), the delete button kept in line, the hovered button in
// front.
inline void SlotButtonStep(CInstance* self, CInstance* other, const SaveSlot& slot)
{
    const bool hovered = MenuButtonStep(self, other, kSlotButton);
    const bool saved = FileExists(self, other, slot.main);
    ShowFrame(self, (saved ? 2 : 0) + (hovered ? 1 : 0));
    if (hovered && LeftPressed(self, other))
    {
        QXRValue name;
        name = slot.name;
        SetGlobal(g_VAR_game, name);
        if (!saved || !RefusedSave(self, other, slot))
        {
            if (saved) SetGlobal(g_VAR_gameLoad, QXRValue(1.0));
            GoToRoom(self, other, rmStart);
        }
    }
    KeepDeleteButton(self, other, slot, saved);
    SetBuiltinVar(self, g_VAR_depth, QXRValue(hovered ? -1001.0 : -1000.0));
}

// The slot button's draw: its sprite; over a saved slot the three summary lines centred at +10,
// +18 and +26 below its position (3 lower and white while hovered, else black) in font 2, the
// font and colour found put back and the alignments left at left and top. The lines sit between
// the rule under the slot's words and the bottom edge of its picture, 36 below the position at
// the 0.9 height it is drawn at.
inline void SlotButtonDraw(CInstance* self, CInstance* other, const SaveSlot& slot)
{
    QXKSC_draw_self(self);
    if (!FileExists(self, other, slot.main)) return;
    const bool hovered = MenuButtonHovered(self, other, kSlotButton);
    QXRValue colour, font, ignored;
    Builtin(self, other, colour, g_FUNC_draw_get_color);
    Builtin(self, other, font, g_FUNC_draw_get_font);
    QXKSC_draw_set_font(fntMain);
    QXKSC_draw_set_colour(hovered ? 0xFFFFFFu : 0u);
    QXKSC_draw_set_halign(1);
    QXKSC_draw_set_valign(1);
    const double x = Real(BuiltinVar(self, g_VAR_x)), y = Real(BuiltinVar(self, g_VAR_y)) + (hovered ? 3 : 0);
    const std::array<std::pair<const VariableRef*, double>, 3> lines = {
        {{&g_VAR_generation, 10}, {&g_VAR_day, 18}, {&g_VAR_year, 26}}};
    for (const auto& [line, below] : lines)
    {
        QXRValue px(x), py(y + below), text(Var(self, *line));
        Builtin(self, other, ignored, g_FUNC_draw_text, {&px, &py, &text});
    }
    QXKSC_draw_set_font(INT32_RValue(&font));
    QXKSC_draw_set_colour(static_cast<uint32_t>(INT32_RValue(&colour)));
    QXKSC_draw_set_halign(0);
    QXKSC_draw_set_valign(0);
}

// The delete button's global left press: on the button, each of the slot's four files that
// exists is deleted (a missing one skipped); file_delete takes with each file the temporary
// files that killed writes of it left.
inline void DeleteButtonPress(CInstance* self, CInstance* other, const SaveSlot& slot)
{
    if (!MenuButtonHovered(self, other, kDeleteButton)) return;
    for (const char* name : {slot.main, slot.generation, slot.day, slot.year})
    {
        if (!FileExists(self, other, name)) continue;
        QXRValue file, ignored;
        file = name;
        Builtin(self, other, ignored, g_FUNC_file_delete, {&file});
    }
}

// The delete button's step: the scale and the frame.
inline void DeleteButtonStep(CInstance* self, CInstance* other)
{
    ShowFrame(self, MenuButtonStep(self, other, kDeleteButton) ? 1 : 0);
}
