// sTextWrap(text, width, lineBreak, splitWords): the text with `lineBreak` ("\n" when a real is
// passed) put in after the last space before the point where a line would grow wider than `width`
// pixels in the current draw font; with splitWords, a word with no space before the limit is cut
// there. A prefix is measured before its last character is looked at for a space, so a break may
// fall at the space that made the line overflow; line feeds already in the text are not break
// points of their own. A prefix's width is that of its widest line, so only the line being
// scanned is measured again at each character.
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

    // The width of the prefix rest[1..pos] is that of its widest line: the lines it completed
    // (their widest in doneWidth) and the one it is in, from lineStart. Measuring only that line
    // gives the same width as measuring the whole prefix, at the cost of a line instead of the
    // text so far.
    frame.line(2);
    QXRValue rest = Argument(argc, args, 0), pos(1.0), space(-1.0), wrapped, one(1.0), lineStart(1.0),
             doneWidth(0.0);
    wrapped = "";
    QXRValue length = Length(self, other, rest), blank, lineFeed, carriageReturn;
    blank = " ";
    lineFeed = "\n";
    carriageReturn = "\r";
    while (Compare(length, pos) >= 0)
    {
        frame.line(3);
        QXRValue lineWidth;
        QXRValue line = Copy(self, other, rest, lineStart, pos - lineStart + 1);
        Builtin(self, other, lineWidth, g_FUNC_string_width, {&line});
        const QXRValue& prefixWidth = Compare(lineWidth, doneWidth) > 0 ? lineWidth : doneWidth;
        const bool breaks = Compare(prefixWidth, width) > 0 && (!(space == -1) || IsSet(splitWords));
        if (breaks)
        {
            if (!(space == -1))
            {
                wrapped = wrapped + Copy(self, other, rest, one, space) + breakText;
                rest = Copy(self, other, rest, space + 1, Length(self, other, rest) - space);
            }
            else
            {
                wrapped = wrapped + Copy(self, other, rest, one, pos - 1) + breakText;
                rest = Copy(self, other, rest, pos, Length(self, other, rest) - (pos - 1));
            }
            length = Length(self, other, rest);
            pos = 1;
            space = -1;
            lineStart = 1;
            doneWidth = 0;
            lineWidth = 0;
        }
        frame.line(4);
        // The character at pos: the line's last, or the first of a rest just begun.
        QXRValue character, at = breaks ? pos : pos - lineStart + 1;
        Builtin(self, other, character, g_FUNC_string_char_at, {breaks ? &rest : &line, &at});
        if (Compare(character, blank, false) == 0)
            space = pos;
        else if (Compare(character, lineFeed, false) == 0 || Compare(character, carriageReturn, false) == 0)
        {
            if (Compare(lineWidth, doneWidth) > 0) doneWidth = lineWidth;
            lineStart = pos + 1;
        }
        pos += 1;
    }
    frame.line(5);
    if (Compare(length, QXRValue(0.0)) > 0) wrapped = wrapped + rest;
    result = wrapped;
    return result;
}

QXRValue& ksc_GlobalScript_sTextWrap(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_GlobalScript_sTextWrap", self, result);
    DefineScript(self, g_VAR_sTextWrap, ksc_Script_sTextWrap);
    return result;
}
