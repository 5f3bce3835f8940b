/*
 * Converts script text to numbers and numbers to text, with results that do not depend on the
 * process locale. Parsing skips leading white space, picks one branch from the first characters
 * and leaves `rest` just past what that branch consumed; one check at the end then replaces the
 * result with the NaN if anything but white space remains. Both directions share one "C" locale
 * object: strtod_l takes it as an argument, while formatting switches the thread to it around
 * snprintf.
 */
#include "Files/Code/NumberText.h"

#include <locale.h>
#include <utf8proc.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/RValue.h"
#include "Files/Support/UTF8.h"

namespace
{
locale_t CLocale()
{
    // Made on the first call and kept for the life of the process; the language runs this
    // initialiser once even when threads race here.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Reads the code point at `*at` and advances (texts here end with their zero at `end`).
uint32_t NextCodePoint(const unsigned char** at, const unsigned char*)
{
    const char* cursor = reinterpret_cast<const char*>(*at);
    const uint32_t codePoint = utf8_extract_char(&cursor);
    *at = reinterpret_cast<const unsigned char*>(cursor);
    return codePoint;
}

// Skips white space from `at`; gives where the first other code point starts.
const unsigned char* SkipWhitespace(const unsigned char* at, const unsigned char* end)
{
    while (at < end)
    {
        const unsigned char* next = at;
        // Decoding moves `next`, not `at`, so on a break `at` still points at the first byte of
        // the code point that ended the run.
        if (!NumberText_IsWhitespace(NextCodePoint(&next, end))) break;
        at = next;
    }
    return at;
}

int HexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void SetNaN(RValue* result)
{
    SetReal(result, std::bit_cast<double>(NUMBER_TEXT_NAN_BITS));
}

bool StartsWith(const unsigned char* at, const unsigned char* end, const char* word)
{
    size_t length = std::strlen(word);
    return static_cast<size_t>(end - at) >= length && std::memcmp(at, word, length) == 0;
}
} // namespace

bool NumberText_IsWhitespace(uint32_t codePoint)
{
    if ((codePoint >= 9 && codePoint <= 13) || codePoint == 32 || codePoint == 0xA0 || codePoint == 0x2028)
        return true;
    // Controls at or below 0xA0 that are not listed above, such as 0x85, stop here although their
    // category is Cc.
    if (codePoint <= 0xA0) return false;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(codePoint)))
    {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_MC:
        return true;
    default:
        return false;
    }
}

double NumberText_strtod(const char* text, char** end)
{
    return strtod_l(text, end, CLocale());
}

namespace
{
// snprintf in the "C" locale: the thread's locale is switched for the call only; other threads
// keep theirs. The whole text, however long.
template <typename... Arguments> std::string FormatInCLocale(const char* format, Arguments... arguments)
{
    const locale_t saved = uselocale(CLocale());
    // The first pass only measures; the second writes that many characters plus the terminating
    // zero. A negative length (a format error) gives an empty text.
    const int length = std::snprintf(nullptr, 0, format, arguments...);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0) std::snprintf(text.data(), text.size() + 1, format, arguments...);
    uselocale(saved);
    return text;
}
} // namespace

std::string NumberText_Format(const char* format, int precision, double value)
{
    return FormatInCLocale(format, precision, value);
}

std::string NumberText_Format(const char* format, int width, int precision, double value)
{
    return FormatInCLocale(format, width, precision, value);
}

void NumberText_Parse(RValue* result, const char* text, bool hexAsInt64)
{
    // This 0 is the answer for null and blank text. For "abc" no branch matches, `rest` stays at
    // the 'a' and the last check gives the NaN.
    SetReal(result, 0.0);
    if (!text) return;
    const unsigned char* end = reinterpret_cast<const unsigned char*>(text) + std::strlen(text);
    const unsigned char* at = SkipWhitespace(reinterpret_cast<const unsigned char*>(text), end);
    if (at == end) return;

    const unsigned char* rest = at;
    if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X'))
    {
        at += 2;
        if (HexDigit(*at) < 0) return SetNaN(result);
        uint64_t value = 0;
        for (int digit; (digit = HexDigit(*at)) >= 0; ++at)
            value = value * 16 + static_cast<uint64_t>(digit); // wraps, as unsigned arithmetic does
        // "0x7FFFFFFF" gives the real 2147483647 and "0x80000000" the int64 2147483648; sixteen F
        // digits give the int64 -1.
        if (value <= INT32_MAX && !hexAsInt64)
            SetReal(result, static_cast<double>(value));
        else
        {
            SetInt64(result, static_cast<int64_t>(value));
        }
        rest = at;
    }
    else if (StartsWith(at, end, "+Infinity") || StartsWith(at, end, "-Infinity"))
    {
        SetReal(result, at[0] == '-' ? -__builtin_inf() : __builtin_inf());
        rest = at + 9;
    }
    else if (StartsWith(at, end, "Infinity"))
    {
        SetReal(result, __builtin_inf());
        rest = at + 8;
    }
    else if (at[0] == '+' || at[0] == '-' || at[0] == '.' || (at[0] >= '0' && at[0] <= '9'))
    {
        char* stop = nullptr;
        SetReal(result, NumberText_strtod(reinterpret_cast<const char*>(at), &stop));
        // "12abc" stops at the 'a', and a lone "-" consumes nothing, so both end as the NaN.
        rest = reinterpret_cast<const unsigned char*>(stop);
    }
    if (SkipWhitespace(rest, end) != end) SetNaN(result);
}
