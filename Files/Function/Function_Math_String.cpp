// The string rows of the maths family: conversions to text, search, copy, edit, case, filters,
// replace, count, bytes and characters; and their direct entries for compiled code.
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/NumberText.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/QXKSC.h"
#include "Files/Function/Function_Math_Rows.h"
#include "Files/Support/UTF8.h"

using Function_Math::RaiseResultTooLong;
using Function_Math::ResultBytes;
using Function_Math::ResultHeapText;
using Function_Math::ResultLengthFits;
using Function_Math::ResultLimit;
using Function_Math::ResultText;

namespace
{
// The position after the first `count` characters of `text`, or null when the text ends first.
const char* AfterCharacters(const char* text, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        if (utf8_extract_char(&text) == 0) return nullptr;
    return text;
}

// True when the characters of `sought` (`count` of them) follow at `at`.
bool SoughtFollows(const char* at, const char* sought, int count)
{
    return utf8_strncmp(at, sought, count) == 0;
}

// The character at 0-based character index `index` of `text`: its code point in `*codePoint`,
// false when the text ends first.
bool CharacterAt(const char* text, int64_t index, unsigned* codePoint)
{
    const char* at = AfterCharacters(text, index);
    *codePoint = at ? utf8_extract_char(&at) : 0;
    return *codePoint != 0;
}

// The one locale the case rows classify and map by: the environment's default, else "C". Made
// once and never current anywhere, so no thread's formatting changes.
locale_t CaseLocale()
{
    static const locale_t locale = []
    {
        locale_t made = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        return made ? made : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

unsigned MapCase(unsigned c, bool upper)
{
    if (c < 0x80)
    {
        if (upper) return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    }
    const locale_t locale = CaseLocale();
    if (!locale) return c;
    const auto wide = static_cast<wint_t>(c);
    if (upper) return iswlower_l(wide, locale) ? unsigned(towupper_l(wide, locale)) : c;
    return iswupper_l(wide, locale) ? unsigned(towlower_l(wide, locale)) : c;
}

// Every character mapped, the length counted first so one block of the exact size is made.
void CaseRow(RValue& result, const char* text, bool upper)
{
    uint64_t length = 0;
    for (const char* at = text;;)
    {
        const unsigned c = utf8_extract_char(&at);
        if (c == 0) break;
        length += unsigned(utf8_char_size(MapCase(c, upper)));
    }
    if (!ResultLengthFits(length)) return;
    char* out = static_cast<char*>(QXAlloc(size_t(length) + 1));
    char* write = out;
    for (const char* at = text;;)
    {
        const unsigned c = utf8_extract_char(&at);
        if (c == 0) break;
        utf8_add_char(&write, MapCase(c, upper));
    }
    *write = '\0';
    ResultHeapText(result, out, length);
}

// Only the characters `keep` accepts, in order.
template <typename Keep> void FilterRow(RValue& result, const char* text, Keep keep)
{
    char* out = static_cast<char*>(QXAlloc(std::strlen(text) + 1));
    char* write = out;
    for (const char* at = text;;)
    {
        const unsigned c = utf8_extract_char(&at);
        if (c == 0) break;
        if (keep(c)) *write++ = char(c);
    }
    *write = '\0';
    ResultHeapText(result, out, uint64_t(write - out));
}

bool IsLetter(unsigned c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(unsigned c)
{
    return c >= '0' && c <= '9';
}

void ReplaceRow(RValue& result, int argc, RValue* args, bool all)
{
    const ArgumentView arg(argc, args);
    const char* text = arg.String(0);
    const char* sought = arg.String(1);
    const char* replacement = arg.String(2);
    char* out = nullptr;
    if (!StringReplace(out, text, sought, replacement, all, ResultLimit()))
    {
        RaiseResultTooLong();
        return;
    }
    ResultHeapText(result, out, std::strlen(out));
}

// "string_format"'s text of a real as the result: "%*.*f" in the "C" locale; a NaN prints "nan"
// whatever its sign bit, as the text form prints it.
void FormatRealResult(RValue& result, double value, int64_t width, int64_t precision)
{
    if (std::isnan(value)) value = std::fabs(value);
    // The length without the width, exactly: digits after the 64th decimal are never rounded into
    // the integer part, so the text at 64 decimals is as long up to the point.
    const int shown = int(std::min<int64_t>(precision, 64));
    uint64_t natural = NumberText_Format("%.*f", shown, value).size();
    if (std::isfinite(value) && precision > shown) natural += uint64_t(precision - shown);
    if (!ResultLengthFits(std::max<uint64_t>(uint64_t(width), natural))) return;
    const std::string text = NumberText_Format("%*.*f", int(width), int(precision), value);
    ResultBytes(result, text.data(), text.size());
}
} // namespace

BUILTIN_ROUTINE(F_String)
{
    char* text = nullptr;
    GetTextFromArg(&ArgumentView(argc, args)[0], 64, &text);
    ResultHeapText(result, text, std::strlen(text));
}

BUILTIN_ROUTINE(F_StringFormat)
{
    const ArgumentView arg(argc, args);
    if (arg[0].kind == VALUE_STRING)
    {
        FREE_RValue(&result);
        COPY_RValue(&result, &arg[0]);
        return;
    }
    const double value = arg.Real(0);
    const int32_t total = arg.Int32(1);
    const int32_t decimals = arg.Int32(2);
    const int64_t precision = std::max(decimals, 0);
    int64_t width = std::max(total, 0);
    if (decimals > 0) width += precision + 1;
    FormatRealResult(result, value, width, precision);
}

BUILTIN_ROUTINE(F_Chr)
{
    const int32_t value = ArgumentView(argc, args).Int32(0);
    char bytes[5] = {};
    if (value < 0x80)
        bytes[0] = char(value & 0x7F);
    else
    {
        char* write = bytes;
        utf8_add_char(&write, uint32_t(value));
    }
    ResultText(result, bytes);
}

BUILTIN_ROUTINE(F_AnsiChar)
{
    const char bytes[2] = {char(ArgumentView(argc, args).Int32(0) & 0xFF), '\0'};
    ResultText(result, bytes);
}

BUILTIN_ROUTINE(F_Ord)
{
    ReplaceReal(result, utf8_get_char(ArgumentView(argc, args).String(0)));
}

BUILTIN_ROUTINE(F_StringLength)
{
    ReplaceReal(result, utf8_strlen(ArgumentView(argc, args).String(0)));
}

BUILTIN_ROUTINE(F_StringPos)
{
    const ArgumentView arg(argc, args);
    const char* sought = arg.String(0);
    const char* text = arg.String(1);
    ReplaceReal(result, StringPos(sought, text) + 1);
}

BUILTIN_ROUTINE(F_StringPosExt)
{
    const ArgumentView arg(argc, args);
    const char* sought = arg.String(0);
    const char* text = arg.String(1);
    const int32_t start = arg.Int32(2);
    ReplaceReal(result, 0);
    if (start < 0) return;
    const int count = utf8_strlen(sought);
    // The first `start` characters are passed over; a match may begin on any later character.
    int64_t position = 0;
    for (const char* at = text;; ++position)
    {
        const char* next = at;
        if (utf8_extract_char(&next) == 0) return;
        if (position >= start && SoughtFollows(at, sought, count))
        {
            ReplaceReal(result, double(position + 1));
            return;
        }
        at = next;
    }
}

namespace
{
// The 1-based position of the last occurrence of `sought` (`count` characters, at least one)
// starting at 0-based character `last` or before; 0 when there is none. Walked forwards, so
// positions are those the lead bytes give from the text's start and none lies before it.
int64_t LastOccurrence(const char* text, const char* sought, int count, int64_t last)
{
    int64_t found = 0;
    int64_t position = 0;
    for (const char* at = text; position <= last; ++position)
    {
        const char* next = at;
        if (utf8_extract_char(&next) == 0) break;
        if (SoughtFollows(at, sought, count)) found = position + 1;
        at = next;
    }
    return found;
}
} // namespace

BUILTIN_ROUTINE(F_StringLastPos)
{
    const ArgumentView arg(argc, args);
    const char* sought = arg.String(0);
    const char* text = arg.String(1);
    const int length = utf8_strlen(text);
    const int count = utf8_strlen(sought);
    if (length == 0) return ReplaceReal(result, 0);
    if (count == 0) return ReplaceReal(result, length);
    ReplaceReal(result, double(LastOccurrence(text, sought, count, length - 1)));
}

BUILTIN_ROUTINE(F_StringLastPosExt)
{
    const ArgumentView arg(argc, args);
    const char* sought = arg.String(0);
    const char* text = arg.String(1);
    const int32_t start = arg.Int32(2);
    const int count = utf8_strlen(sought);
    const int64_t last = std::min<int64_t>(start, int64_t(utf8_strlen(text)) - count);
    if (last < 0) return ReplaceReal(result, 0);
    if (count == 0) return ReplaceReal(result, double(last + 1));
    ReplaceReal(result, double(LastOccurrence(text, sought, count, last)));
}

BUILTIN_ROUTINE(F_StringCopy)
{
    const ArgumentView arg(argc, args);
    const char* text = arg.String(0);
    const int32_t index = std::max(arg.Int32(1), 1);
    const int32_t count = std::max(arg.Int32(2), 0);
    char* copy = nullptr;
    String_Copy(copy, text, index - 1, count);
    ResultHeapText(result, copy, std::strlen(copy));
}

BUILTIN_ROUTINE(F_StringCharAt)
{
    const ArgumentView arg(argc, args);
    const char* text = arg.String(0);
    const int32_t index = std::max(arg.Int32(1), 1);
    unsigned c = 0;
    char bytes[5] = {};
    if (CharacterAt(text, index - 1, &c))
    {
        char* write = bytes;
        utf8_add_char(&write, c);
    }
    ResultText(result, bytes);
}

BUILTIN_ROUTINE(F_StringOrdAt)
{
    const ArgumentView arg(argc, args);
    const char* text = arg.String(0);
    const int32_t index = std::max(arg.Int32(1), 1);
    unsigned c = 0;
    ReplaceReal(result, CharacterAt(text, index - 1, &c) ? double(c) : -1.0);
}

BUILTIN_ROUTINE(F_StringByteLength)
{
    ReplaceReal(result, double(std::strlen(ArgumentView(argc, args).String(0))));
}

BUILTIN_ROUTINE(F_StringByteAt)
{
    const ArgumentView arg(argc, args);
    const char* text = arg.String(0);
    const int32_t index = arg.Int32(1);
    ReplaceReal(result, QXKSC_StringByteAt(text, index));
}

BUILTIN_ROUTINE(F_StringSetByteAt)
{
    const ArgumentView arg(argc, args);
    const char* text = arg.String(0);
    const int32_t index = arg.Int32(1);
    const int32_t byte = arg.Int32(2);
    const size_t length = std::strlen(text);
    if (index < 1 || uint64_t(index) > length)
    {
        QXError("string_set_byte_at : index beyond end of string");
        return;
    }
    std::string copy(text, length);
    copy[size_t(index - 1)] = char(byte & 0xFF);
    // A zero byte ends the text there.
    ResultBytes(result, copy.data(), std::strlen(copy.c_str()));
}

BUILTIN_ROUTINE(F_StringDelete)
{
    const ArgumentView arg(argc, args);
    const char* text = arg.String(0);
    const int32_t index = arg.Int32(1);
    const int32_t count = arg.Int32(2);
    char* copy = QXStrDup(text);
    Delete(copy, index, count);
    ResultHeapText(result, copy, std::strlen(copy));
}

BUILTIN_ROUTINE(F_StringInsert)
{
    const ArgumentView arg(argc, args);
    const char* insert = arg.String(0);
    const char* text = arg.String(1);
    const int32_t index = arg.Int32(2);
    const uint64_t insertLength = std::strlen(insert);
    const uint64_t textLength = std::strlen(text);
    if (!ResultLengthFits(insertLength + textLength)) return;
    // Before the character at `index`: after the first index - 1 characters, or at the text's end.
    const char* cut = text;
    for (int64_t i = 1; i < index; ++i)
    {
        const char* before = cut;
        if (utf8_extract_char(&cut) == 0)
        {
            cut = before;
            break;
        }
    }
    const uint64_t head = uint64_t(cut - text);
    char* out = static_cast<char*>(QXAlloc(size_t(insertLength + textLength) + 1));
    std::memcpy(out, text, head);
    std::memcpy(out + head, insert, insertLength);
    std::memcpy(out + head + insertLength, cut, textLength - head + 1);
    ResultHeapText(result, out, insertLength + textLength);
}

BUILTIN_ROUTINE(F_StringLower)
{
    CaseRow(result, ArgumentView(argc, args).String(0), false);
}

BUILTIN_ROUTINE(F_StringUpper)
{
    CaseRow(result, ArgumentView(argc, args).String(0), true);
}

BUILTIN_ROUTINE(F_StringRepeat)
{
    const ArgumentView arg(argc, args);
    const char* text = arg.String(0);
    const int32_t count = arg.Int32(1);
    if (count <= 0) return ResultText(result, "");
    const uint64_t length = std::strlen(text);
    if (!ResultLengthFits(length * uint64_t(count))) return;
    char* out = static_cast<char*>(QXAlloc(size_t(length * uint64_t(count)) + 1));
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(out + length * uint64_t(i), text, length);
    out[length * uint64_t(count)] = '\0';
    ResultHeapText(result, out, length * uint64_t(count));
}

BUILTIN_ROUTINE(F_StringLetters)
{
    FilterRow(result, ArgumentView(argc, args).String(0), IsLetter);
}

BUILTIN_ROUTINE(F_StringDigits)
{
    FilterRow(result, ArgumentView(argc, args).String(0), IsDigit);
}

BUILTIN_ROUTINE(F_StringLettersDigits)
{
    FilterRow(result, ArgumentView(argc, args).String(0),
              [](unsigned c) { return IsLetter(c) || IsDigit(c); });
}

BUILTIN_ROUTINE(F_StringReplace)
{
    ReplaceRow(result, argc, args, false);
}

BUILTIN_ROUTINE(F_StringReplaceAll)
{
    ReplaceRow(result, argc, args, true);
}

BUILTIN_ROUTINE(F_StringCount)
{
    const ArgumentView arg(argc, args);
    const char* sought = arg.String(0);
    const char* text = arg.String(1);
    const int count = utf8_strlen(sought);
    // Every character where the sought text begins counts, so overlapping occurrences count too;
    // an empty sought text begins at every character.
    int64_t occurrences = 0;
    for (const char* at = text;;)
    {
        const char* next = at;
        if (utf8_extract_char(&next) == 0) break;
        if (SoughtFollows(at, sought, count)) ++occurrences;
        at = next;
    }
    ReplaceReal(result, double(occurrences));
}

BUILTIN_ROUTINE(F_StringHashToNewline)
{
    const RValue& value = ArgumentView(argc, args)[0];
    char* converted = nullptr;
    const char* text;
    if (KIND_RValue(&value) == VALUE_STRING)
        text = RValue_Text(&value) ? RValue_Text(&value) : "";
    else
    {
        GetTextFromArg(&value, 1024, &converted);
        text = converted;
    }
    struct Owned
    {
        char* text;
        ~Owned() { QXFree(text); }
    } owned{converted};

    // A '#' not directly after a backslash becomes CR LF; everything else is copied as it is.
    uint64_t length = 0;
    bool escaped = false;
    const char* at = text;
    for (const char* before = at; utf8_extract_char(&at) != 0; before = at)
    {
        length += (*before == '#' && !escaped) ? 2 : uint64_t(at - before);
        escaped = *before == '\\';
    }
    if (!ResultLengthFits(length)) return;
    char* out = static_cast<char*>(QXAlloc(size_t(length) + 1));
    char* write = out;
    escaped = false;
    at = text;
    for (const char* before = at; utf8_extract_char(&at) != 0; before = at)
    {
        if (*before == '#' && !escaped)
        {
            *write++ = '\r';
            *write++ = '\n';
        }
        else
        {
            std::memcpy(write, before, size_t(at - before));
            write += at - before;
        }
        escaped = *before == '\\';
    }
    *write = '\0';
    ResultHeapText(result, out, length);
}

// ---------------------------------------------------------------------------------------------
// Direct entries

char* QXKSC_string(const RValue& value)
{
    char* text = nullptr;
    GetTextFromArg(&value, 64, &text);
    return text;
}

uint32_t QXKSC_ord(const char* text)
{
    return utf8_get_char(text);
}

double QXKSC_StringByteAt(const char* text, int32_t index)
{
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0) return 0.0;
    const size_t at = size_t(std::clamp<int64_t>(index, 1, int64_t(length))) - 1;
    return double(static_cast<unsigned char>(text[at]));
}
