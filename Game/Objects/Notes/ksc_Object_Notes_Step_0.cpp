// The step event of Notes: the editor follows the page and applies this step's keys to the notes
// (`noteStore`), every insertion in front of the last character (the caret): typed text, Enter,
// Tab, then Backspace, typed text dropped in a step with one of the three. The line count taken
// at the start bounds each edit (23 for text and Tab, 22 for Enter, the caret and the wrap). A
// caret is appended to a non-empty text that does not end in one, and the text is wrapped to the
// page again only in a step that changed it, so a text nobody edits stays as it is.
#include "Game/Support/GameCode.h"

namespace
{
constexpr int32_t kAnyKey = 1, kBackspace = 8, kTab = 9, kEnter = 13;
constexpr double kTextLines = 23, kBreakLines = 22;

QXRValue Length(CInstance* self, CInstance* other, const QXRValue& text)
{
    QXRValue length;
    Builtin(self, other, length, g_FUNC_string_length, {const_cast<QXRValue*>(&text)});
    return length;
}

// noteStore := string_insert(piece, noteStore, position).
void InsertNote(CInstance* self, CInstance* other, const QXRValue& piece, const QXRValue& position)
{
    QXRValue notes(Global(g_VAR_noteStore)), changed;
    Builtin(self, other, changed, g_FUNC_string_insert,
            {const_cast<QXRValue*>(&piece), &notes, const_cast<QXRValue*>(&position)});
    SetGlobal(g_VAR_noteStore, changed);
}
void InsertBeforeLast(CInstance* self, CInstance* other, const char* piece)
{
    QXRValue text;
    text = piece;
    InsertNote(self, other, text, Length(self, other, Global(g_VAR_noteStore)));
}
} // namespace

void ksc_Object_Notes_Step_0(CInstance* self, CInstance* other)
{
    QXKSCFrame frame("ksc_Object_Notes_Step_0", self);
    frame.line(1);
    SetBuiltinVar(self, g_VAR_x, ObjectVar(oNoteBook, g_VAR_x) + 295);
    SetBuiltinVar(self, g_VAR_y, ObjectVar(oNoteBook, g_VAR_y) + 40);

    frame.line(2);
    const QXRValue before(Global(g_VAR_noteStore));
    {
        QXRValue lineFeed, count;
        lineFeed = "\n";
        Builtin(self, other, count, g_FUNC_string_count, {&lineFeed, const_cast<QXRValue*>(&before)});
        SetVar(self, g_VAR_newLine, count);
    }
    const bool textFits = Compare(Var(self, g_VAR_newLine), QXRValue(kTextLines)) < 0;
    const bool breakFits = Compare(Var(self, g_VAR_newLine), QXRValue(kBreakLines)) < 0;

    frame.line(3);
    if (KeyPressed(self, other, kAnyKey) && !KeyPressed(self, other, kEnter) &&
        !KeyPressed(self, other, kBackspace) && !KeyPressed(self, other, kTab) && textFits)
        InsertNote(self, other, BuiltinVar(self, g_VAR_keyboard_string),
                   Length(self, other, Global(g_VAR_noteStore)));
    frame.line(4);
    if (KeyPressed(self, other, kEnter) && breakFits) InsertBeforeLast(self, other, "\n");
    frame.line(5);
    if (KeyPressed(self, other, kTab) && textFits) InsertBeforeLast(self, other, "    ");
    frame.line(6);
    if (KeyPressed(self, other, kBackspace))
    {
        QXRValue notes(Global(g_VAR_noteStore)), at(Length(self, other, notes) - 1), one(1.0), shorter;
        Builtin(self, other, shorter, g_FUNC_string_delete, {&notes, &at, &one});
        SetGlobal(g_VAR_noteStore, shorter);
    }
    frame.line(7);
    {
        QXRValue empty;
        empty = "";
        SetBuiltinVar(self, g_VAR_keyboard_string, empty);
    }

    frame.line(8);
    if (breakFits)
    {
        QXRValue notes(Global(g_VAR_noteStore)), last, caret;
        const QXRValue length = Length(self, other, notes);
        Builtin(self, other, last, g_FUNC_string_char_at, {&notes, const_cast<QXRValue*>(&length)});
        caret = "|";
        if (Compare(length, QXRValue(0.0)) > 0 && Compare(last, caret, false) != 0)
            InsertNote(self, other, caret, length + 1);
    }

    frame.line(9);
    if (breakFits && Compare(Global(g_VAR_noteStore), before, false) != 0)
    {
        QXRValue notes(Global(g_VAR_noteStore)), width(330.0), lineBreak, split(1.0), wrapped;
        lineBreak = " \n";
        Script(self, other, wrapped, g_Script_sTextWrap, {&notes, &width, &lineBreak, &split});
        SetGlobal(g_VAR_noteStore, wrapped);
    }
}
