/*
 * Decodes, encodes, compares, searches and edits zero-terminated UTF-8 text. The character loops
 * rest on utf8_extract_char and stop when it returns 0, so a change to what ends a text there
 * reaches all of them together. The editing functions walk characters to find byte positions,
 * since a character index gives no byte offset by itself. Delete and StringReplace write decoded
 * characters back through utf8_add_char, and utf8_char_size has to agree with it, because
 * StringReplace sizes its buffer with the one and fills it with the other. New texts come from
 * NewText.
 */
#include "Files/Support/UTF8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Platform/MemoryManager.h"

namespace
{
// Characters of a text, up to its end.
int CharacterCount(const char* text)
{
    int count = 0;
    // The parameter is this function's own copy of the pointer, so the caller's position does not
    // move.
    while (utf8_extract_char(&text) != 0)
        ++count;
    return count;
}

// True when the `count` characters from `a` equal those from `b` (a text that ends first
// compares its end as 0).
bool SameCharacters(const char* a, const char* b, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const unsigned x = utf8_extract_char(&a);
        if (x != utf8_extract_char(&b)) return false;
        // Stops at a common end, because an overlong 0 (C0 80) moves the cursor past itself and
        // another round would compare bytes behind the end.
        if (x == 0) return true;
    }
    return true;
}

// A quick refusal before SameCharacters: two different ASCII bytes start different characters.
bool CannotStartWith(const char* at, const char* sought)
{
    const auto x = static_cast<unsigned char>(*at);
    const auto y = static_cast<unsigned char>(*sought);
    // Both bytes must be below 0x80 for the refusal to hold: the bytes C1 81 decode to 0x41, so a
    // higher lead byte can still start the same character as a plain 'A'.
    return x != y && x < 0x80 && y < 0x80;
}

unsigned FoldAscii(unsigned c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The comparisons: at most `count` characters, with `fold` ASCII letters equal to their other
// case; at a difference the unfolded code points' difference.
int CompareCharacters(const char* a, const char* b, int64_t count, bool fold)
{
    if (!a) a = "";
    if (!b) b = "";
    // A `count` of 0 or less skips the loop and counts as equal; INT64_MAX leaves a difference or
    // the end of the texts as the stop.
    for (int64_t i = 0; i < count; ++i)
    {
        const unsigned x = utf8_extract_char(&a);
        const unsigned y = utf8_extract_char(&b);
        // 'a' against 'B' still differs once folded (97 and 98) and returns 97 - 66 = 31, so with
        // folding the sign follows the unfolded order. A text that has ended supplies 0 and so
        // compares below one that goes on.
        if (fold ? FoldAscii(x) != FoldAscii(y) : x != y) return static_cast<int>(x) - static_cast<int>(y);
        if (x == 0) return 0;
    }
    return 0;
}

// `length` counts bytes without the terminator, which is added and set here; the bytes before it
// are left for the caller to fill.
char* NewText(uint64_t length)
{
    auto* text = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    text[length] = '\0';
    return text;
}

// The first `count` characters of `text` (fewer when it ends first): the position after them.
const char* SkipCharacters(const char* text, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
    {
        const char* before = text;
        // Returns the position before the ending character, not the moved cursor, which a cut
        // character or an overlong 0 has already carried further. String_Copy thus leaves such
        // bytes out of its copy.
        if (utf8_extract_char(&text) == 0) return before;
    }
    return text;
}

// The match test of StringReplace: bytes compared up to the first difference, so a rest shorter
// than the sought text stops at its terminator.
bool BytesFollow(const char* at, const char* sought, size_t soughtLength)
{
    // The first-byte test spares the call where the texts differ at once. It also fails at the
    // terminator, since StringReplace comes here with a non-empty `sought`.
    return *at == *sought && std::strncmp(at, sought, soughtLength) == 0;
}
} // namespace

// Takes the low bits of the lead byte, then six bits from each continuation byte. E2 82 AC gives
// 0x02, then 0x02 << 6 | 0x02 = 0x82, then 0x82 << 6 | 0x2C = 0x20AC.
unsigned utf8_extract_char(const char** cursor)
{
    const auto* at = reinterpret_cast<const unsigned char*>(*cursor);
    const unsigned lead = at[0];
    if (lead < 0x80)
    {
        // The cursor stays on the terminator, so a further call returns 0 again instead of running
        // out of the text.
        if (lead != 0) ++*cursor;
        return lead;
    }
    unsigned codePoint;
    int continuation;
    // Tested before the 0x20 bit, which the leads F0 to F7 also have set; in the other order they
    // would be read as 3-byte characters.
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
        // Looking at the bytes in order and stopping at the first 0 keeps the read inside the
        // text. With E2 82 00 the stop comes at i = 2, and the cursor lands on the terminator.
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
    // A char** does not convert to const char**, so the decoding runs on a const copy and the
    // distance it moved is then added to the caller's pointer.
    const char* at = *cursor;
    const unsigned codePoint = utf8_extract_char(&at);
    *cursor += at - *cursor;
    return codePoint;
}

unsigned utf8_get_char(const char* text)
{
    return text ? utf8_extract_char(&text) : 0;
}

// The caller provides the room, up to four bytes. 0x20AC takes the 3-byte branch, where 0xE0 |
// 0x02, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC. Code point 0 writes a zero byte and moves past
// it.
void utf8_add_char(char** cursor, unsigned codePoint)
{
    auto* out = reinterpret_cast<unsigned char*>(*cursor);
    if (codePoint < 0x80)
    {
        out[0] = static_cast<unsigned char>(codePoint);
        *cursor += 1;
    }
    else if (codePoint < 0x800)
    {
        out[0] = static_cast<unsigned char>(0xC0 | ((codePoint >> 6) & 0x1F));
        out[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        *cursor += 2;
    }
    else if (codePoint < 0x10000)
    {
        out[0] = static_cast<unsigned char>(0xE0 | ((codePoint >> 12) & 0x0F));
        out[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        *cursor += 3;
    }
    else
    {
        out[0] = static_cast<unsigned char>(0xF0 | ((codePoint >> 18) & 0x07));
        out[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        *cursor += 4;
    }
}

// These limits must stay those of utf8_add_char, or StringReplace would write a different number
// of bytes than it allocated.
int utf8_char_size(unsigned codePoint)
{
    if (codePoint < 0x80) return 1;
    if (codePoint > 0xFFFF) return 4;
    return codePoint < 0x800 ? 2 : 3;
}

int utf8_strlen(const char* text)
{
    return text ? CharacterCount(text) : 0;
}

// Copies the bytes without decoding, so malformed characters arrive unchanged. Neither pointer may
// be null, and the two ranges must not overlap.
char* utf8_strcpy(char* dest, const char* text)
{
    std::memcpy(dest, text, std::strlen(text) + 1);
    return dest;
}

int utf8_strcmp(const char* a, const char* b)
{
    return CompareCharacters(a, b, INT64_MAX, false);
}

int utf8_stricmp(const char* a, const char* b)
{
    return CompareCharacters(a, b, INT64_MAX, true);
}

int utf8_strncmp(const char* a, const char* b, int n)
{
    return CompareCharacters(a, b, n, false);
}

const char* utf8_strstr(const char* text, const char* sought)
{
    if (!text || !*text) return nullptr;
    if (!sought) sought = "";
    const int count = CharacterCount(sought);
    for (const char* at = text; *at;)
    {
        if (count == 0 || (!CannotStartWith(at, sought) && SameCharacters(at, sought, count))) return at;
        // The loop condition sees the terminator byte; this break is for an overlong 0, which ends
        // the text although its bytes are not 0.
        if (utf8_extract_char(&at) == 0) break;
    }
    return nullptr;
}

const char* utf8_strrchr(const char* text, char c1, char c2)
{
    if (!text) return nullptr;
    // Walked forwards, so the characters are those the lead bytes give from the text's start
    // (a walk backwards over continuation bytes could split a malformed text differently).
    const unsigned a = static_cast<unsigned char>(c1);
    const unsigned b = static_cast<unsigned char>(c2);
    const char* found = nullptr;
    for (const char* at = text;;)
    {
        const char* here = at;
        const unsigned c = utf8_extract_char(&at);
        // Tested before the end check, so that a search byte of 0 can match the end. Search bytes
        // from 0x80 up stand for the code points U+0080 to U+00FF, not for a byte inside a longer
        // character.
        if (c == a || c == b) found = here;
        if (c == 0) return found;
    }
}

// Counts the kept characters in one pass and copies them in a second. A text of 'a', U+00E9 and
// 'b' gives "ab"; a non-empty text without any ASCII gives an empty heap text, not null.
char* UTF8ToASCII(const char* text)
{
    if (!text || !*text) return nullptr;
    uint64_t length = 0;
    for (const char* at = text;;)
    {
        const unsigned c = utf8_extract_char(&at);
        if (c == 0) break;
        if (c < 0x80) ++length;
    }
    char* out = NewText(length);
    char* write = out;
    for (const char* at = text;;)
    {
        const unsigned c = utf8_extract_char(&at);
        if (c == 0) break;
        if (c < 0x80) *write++ = static_cast<char>(c);
    }
    return out;
}

void String_Add(char*& heapText, const char* text)
{
    const size_t first = heapText ? std::strlen(heapText) : 0;
    const size_t second = text ? std::strlen(text) : 0;
    char* joined = NewText(first + second);
    if (first) std::memcpy(joined, heapText, first);
    if (second) std::memcpy(joined + first, text, second);
    // Freed after the copying, so `text` may point into the old `heapText`.
    MemoryManager::Free(heapText);
    heapText = joined;
}

void String_Copy(char*& heapText, const char* text, int index, int count)
{
    if (!text) text = "";
    const char* from = index > 0 ? SkipCharacters(text, index) : text;
    // Index 1 and count 2 of "hello" put `from` at the e and `to` at the second l, which copies
    // "el".
    const char* to = count > 0 ? SkipCharacters(from, count) : from;
    char* copy = NewText(uint64_t(to - from));
    std::memcpy(copy, from, size_t(to - from));
    MemoryManager::Free(heapText);
    heapText = copy;
}

// The result counts characters, not bytes: 'b' after a single U+00E9 is found at 1, though it lies
// 2 bytes in.
int StringPos(const char* sought, const char* text)
{
    if (!sought || !*sought || !text || !*text) return -1;
    const int count = CharacterCount(sought);
    int index = 0;
    for (const char* at = text;; ++index)
    {
        if (!CannotStartWith(at, sought) && SameCharacters(at, sought, count)) return index;
        if (utf8_extract_char(&at) == 0) return -1;
    }
}

void Delete(char* text, int index, int count)
{
    if (!text || count <= 0 || index < 1) return;
    const int64_t length = CharacterCount(text);
    if (index > length) return;
    // For "abcdef", index 2 and count 3, `end` is min(2 + 3 - 1, 6) = 4; `cut` lies at b and
    // `rest` at e, so e and f move up and leave "aef". The 64-bit sum keeps a huge `count` from
    // overflowing.
    const int64_t end = std::min<int64_t>(int64_t(index) + count - 1, length);
    // Adding the distance to `text` gives a writable pointer without casting const away.
    char* cut = text + (SkipCharacters(text, index - 1) - text);
    if (end == length)
    {
        *cut = '\0';
        return;
    }
    const char* rest = SkipCharacters(cut, end - (index - 1));
    // A re-encoded character is never longer than its bytes, so the writes stay behind the reads.
    for (int64_t i = end; i < length; ++i)
    {
        const unsigned c = utf8_extract_char(&rest);
        if (c == 0) break;
        utf8_add_char(&cut, c);
    }
    *cut = '\0';
}

bool StringReplace(char*& out, const char* text, const char* sought, const char* replacement, bool all,
                   uint64_t limit)
{
    out = nullptr;
    if (!text) text = "";
    if (!replacement) replacement = "";
    if (!sought || !*sought)
    {
        const size_t length = std::strlen(text);
        if (length > limit) return false;
        out = NewText(length);
        std::memcpy(out, text, length);
        return true;
    }
    const size_t soughtLength = std::strlen(sought);
    const size_t replacementLength = std::strlen(replacement);

    // The length first, so a result past the limit allocates nothing; the writing pass then
    // makes the same decisions.
    uint64_t length = 0;
    for (const char* at = text;;)
    {
        // A match is tested before decoding, and `at` then jumps over the whole of it, so "aa" in
        // "aaa" is replaced once and the last a is copied.
        if (BytesFollow(at, sought, soughtLength))
        {
            length += replacementLength;
            at += soughtLength;
            if (!all)
            {
                // After a single replacement the rest is taken byte for byte, malformed characters
                // included, while the characters before the match are re-encoded.
                length += std::strlen(at);
                break;
            }
            continue;
        }
        const unsigned c = utf8_extract_char(&at);
        if (c == 0) break;
        length += unsigned(utf8_char_size(c));
    }
    if (length > limit) return false;

    out = NewText(length);
    char* write = out;
    // A change to the tests of the first pass has to be made here too, because the buffer holds
    // exactly `length` bytes and a terminator.
    for (const char* at = text;;)
    {
        if (BytesFollow(at, sought, soughtLength))
        {
            std::memcpy(write, replacement, replacementLength);
            write += replacementLength;
            at += soughtLength;
            if (!all)
            {
                const size_t rest = std::strlen(at);
                std::memcpy(write, at, rest);
                write += rest;
                break;
            }
            continue;
        }
        const unsigned c = utf8_extract_char(&at);
        if (c == 0) break;
        utf8_add_char(&write, c);
    }
    *write = '\0';
    return true;
}
