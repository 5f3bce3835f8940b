#include "Files/Support/UTF8.h"

namespace
{
// Characters of a text, up to its terminator.
int CharacterCount(const char* text)
{
    int count = 0;
    while (utf8_extract_char(&text) != 0)
        ++count;
    return count;
}

// True when the `count` characters from `a` equal those from `b` (a text that ends first
// compares its terminator).
bool SameCharacters(const char* a, const char* b, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const unsigned x = utf8_extract_char(&a);
        if (x != utf8_extract_char(&b)) return false;
        if (x == 0) return true;
    }
    return true;
}
} // namespace

unsigned utf8_extract_char(const char** cursor)
{
    const auto* at = reinterpret_cast<const unsigned char*>(*cursor);
    const unsigned lead = at[0];
    if (lead < 0x80)
    {
        if (lead != 0) ++*cursor;
        return lead;
    }
    unsigned codePoint;
    int continuation;
    if ((lead & 0xF8) == 0xF0)
    {
        codePoint = lead & 0x07;
        continuation = 3;
    }
    else if (lead & 0x20)
    {
        codePoint = lead & 0x0F;
        continuation = 2;
    }
    else
    {
        codePoint = lead & 0x1F;
        continuation = 1;
    }
    for (int i = 1; i <= continuation; ++i)
    {
        if (at[i] == 0)
        {
            *cursor += i; // the cut character is dropped: the text ends here
            return 0;
        }
        codePoint = (codePoint << 6) | (at[i] & 0x3F);
    }
    *cursor += continuation + 1;
    return codePoint;
}

unsigned utf8_extract_char(char** cursor)
{
    const char* at = *cursor;
    const unsigned codePoint = utf8_extract_char(&at);
    *cursor += at - *cursor;
    return codePoint;
}

const char* utf8_strstr(const char* text, const char* sought)
{
    if (!text || !*text) return nullptr;
    if (!sought) sought = "";
    const int count = CharacterCount(sought);
    for (const char* at = text; *at;)
    {
        if (SameCharacters(at, sought, count)) return at;
        if (utf8_extract_char(&at) == 0) break;
    }
    return nullptr;
}
