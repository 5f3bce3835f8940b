// sTextWrap(text, width, lineBreak, splitWords): the text with `lineBreak` ("\n" when a real is
// passed) put in after the last space before the point where a line would grow wider than `width`
// pixels in the current draw font; with splitWords, a word with no space before the limit is cut
// there. A prefix is measured before its last character is looked at for a space, so a break may
// fall at the space that made the line overflow; line feeds already in the text are not break
// points of their own.
#include "Game/Support/Scripts.h"

namespace
{
QXRValue Length(CInstance* self, CInstance* other, const QXRValue& text)
{
    QXRValue length;
    Builtin(self, other, length, g_FUNC_string_length, {const_cast<QXRValue*>(&text)});
    return length;
}

QXRValue Copy(CInstance* self, CInstance* other, const QXRValue& text, const QXRValue& from,
              const QXRValue& count)
{
    QXRValue part;
    Builtin(self, other, part, g_FUNC_string_copy,
            {const_cast<QXRValue*>(&text), const_cast<QXRValue*>(&from), const_cast<QXRValue*>(&count)});
    return part;
}
} // namespace

QXRValue& ksc_Script_sTextWrap(CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args)
{
    QXKSCFrame frame("ksc_Script_sTextWrap", self, result, g_Script_sTextWrap.id);
    frame.line(1);
    const QXRValue width = Argument(argc, args, 1), splitWords = Argument(argc, args, 3);
    QXRValue lineBreak = Argument(argc, args, 2), isNumber;
    Builtin(self, other, isNumber, g_FUNC_is_real, {&lineBreak});
    if (IsSet(isNumber)) lineBreak = "\n";
    QXRValue breakText;
    Builtin(self, other, breakText, g_FUNC_string, {&lineBreak});

    frame.line(2);
    QXRValue rest = Argument(argc, args, 0), pos(1.0), space(-1.0), wrapped, one(1.0);
    wrapped = "";
    while (Compare(Length(self, other, rest), pos) >= 0)
    {
        frame.line(3);
        QXRValue prefixWidth;
        QXRValue prefix = Copy(self, other, rest, one, pos);
        Builtin(self, other, prefixWidth, g_FUNC_string_width, {&prefix});
        if (Compare(prefixWidth, width) > 0)
        {
            if (!(space == -1))
            {
                wrapped = wrapped + Copy(self, other, rest, one, space) + breakText;
                rest = Copy(self, other, rest, space + 1, Length(self, other, rest) - space);
                pos = 1;
                space = -1;
            }
            else if (IsSet(splitWords))
            {
                wrapped = wrapped + Copy(self, other, rest, one, pos - 1) + breakText;
                rest = Copy(self, other, rest, pos, Length(self, other, rest) - (pos - 1));
                pos = 1;
                space = -1;
            }
        }
        frame.line(4);
        QXRValue character, blank;
        Builtin(self, other, character, g_FUNC_string_char_at, {&rest, &pos});
        blank = " ";
        if (Compare(character, blank, false) == 0) space = pos;
        pos += 1;
    }
    frame.line(5);
    if (Compare(Length(self, other, rest), QXRValue(0.0)) > 0) wrapped = wrapped + rest;
    result = wrapped;
    return result;
}

QXRValue& ksc_GlobalScript_sTextWrap(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_sTextWrap", self, result);
    DefineScript(self, g_VAR_sTextWrap, ksc_Script_sTextWrap);
    return result;
}
