#pragma once
// The runtime's one UTF-8 library. Character lengths are judged from the lead byte alone and
// continuation bytes are not validated:
//   lead below 0x80              1 byte
//   (lead & 0xF8) == 0xF0        4 bytes
//   otherwise lead & 0x20 set    3 bytes (so 0xF8-0xFF and the stray 0xA0-0xBF lead 3)
//   otherwise                    2 bytes (so the stray 0x80-0x9F lead 2)
// A text ends at its first character whose code point is 0: the terminating zero, a character
// the terminator cuts (its continuation bytes would cross it) or an overlong form of 0. No helper
// reads past the terminating zero, whatever the bytes before it hold. Null texts count as empty
// unless a helper says otherwise.
#include <cstdint>

// The code point of the character at `*cursor`, and `*cursor` moved past it. At the terminator,
// or for a character the terminator cuts, 0 is returned and `*cursor` is left on the terminator.
unsigned utf8_extract_char(const char** cursor);
unsigned utf8_extract_char(char** cursor);
// The code point of the character at `text`, without moving.
unsigned utf8_get_char(const char* text);
// Writes the 1-4 byte encoding of `codePoint` at `*cursor` and moves the cursor past it; no
// terminator. Below 0x80 one byte, below 0x800 two, below 0x10000 three, else four; there is no
// check for surrogates or values above 0x10FFFF, and bits above bit 20 are lost.
void utf8_add_char(char** cursor, unsigned codePoint);
// The bytes utf8_add_char writes for `codePoint`.
int utf8_char_size(unsigned codePoint);

// Characters of `text`.
int utf8_strlen(const char* text);
// Copies `text` with its terminator (byte length + 1 bytes) to `dest`; returns `dest`.
char* utf8_strcpy(char* dest, const char* text);
// 0 when both texts hold the same characters; otherwise the code point of `a` minus that of `b`
// at the first difference (an ended text gives 0 there).
int utf8_strcmp(const char* a, const char* b);
// As utf8_strcmp, but ASCII letters equal their other case (only ASCII folds: the fold of the
// "C" locale). At a difference the result is that of the unfolded code points.
int utf8_stricmp(const char* a, const char* b);
// As utf8_strcmp over at most `n` characters; 0 for `n` of 0 or less.
int utf8_strncmp(const char* a, const char* b, int n);
// The first position of `text` at which the characters of `sought` follow, compared code point by
// code point; null when there is none. An empty (or null) text has no occurrence, not even of the
// empty text; an empty sought text is found at the start of a non-empty text.
const char* utf8_strstr(const char* text, const char* sought);
// The last character of `text` whose code point is the byte `c1` or `c2`, or null. The search runs
// back from the text's end, which is examined first: a 0 search byte finds the end.
const char* utf8_strrchr(const char* text, char c1, char c2);

// A new engine-heap text holding only the characters of `text` below 0x80; null for a null or
// empty text. The caller frees it.
char* UTF8ToASCII(const char* text);
// Replaces the engine-heap text `heapText` (may be null) by a new one holding it joined with
// `text`, and frees the old one.
void String_Add(char*& heapText, const char* text);
// Frees the engine-heap text `heapText` (may be null) and stores a new one holding `count`
// characters of `text` from 0-based character `index` (fewer at the end; empty when the index is
// at or past the end, or negative counts).
void String_Copy(char*& heapText, const char* text, int index, int count);
// The 0-based character index of the first occurrence of `sought` in `text`; -1 when there is
// none or either text is empty.
int StringPos(const char* sought, const char* text);
// Deletes `count` characters in place from 1-based character `index` of `text`, at most to its
// end; nothing when `count` is 0 or less or the index lies outside 1 .. the length. Characters
// after the deleted run are decoded and written back (a malformed one in its re-encoded form,
// which is never longer).
void Delete(char* text, int index, int count);
// Stores in `out` a new engine-heap text: `text` with its first (or, with `all`, every, left to
// right, without overlaps) occurrence of `sought` replaced by `replacement`. Occurrences start on
// a character and compare bytes; the characters copied are decoded and re-encoded. An empty or
// null `sought` gives a copy of `text`. The result's length is computed first: when it would pass
// `limit` bytes nothing is allocated, `out` is null and the answer is false. The caller frees
// `out`.
bool StringReplace(char*& out, const char* text, const char* sought, const char* replacement, bool all,
                   uint64_t limit);
