#pragma once
// UTF-8 helpers of the runtime: character lengths are judged from the lead byte alone (below 0x80
// one byte; 0xF0-0xF7 four; else bit 0x20 set three; else two) and continuation bytes are not
// validated, but no helper reads past a text's terminating zero: a character cut by it ends the
// text there.

// The code point of the character at `*cursor`, and `*cursor` moved past it. At the terminator,
// or for a character the terminator cuts, 0 is returned and `*cursor` is left on the terminator.
unsigned utf8_extract_char(const char** cursor);
unsigned utf8_extract_char(char** cursor);
// The first position of `text` at which the characters of `sought` follow, compared code point by
// code point; null when there is none. An empty (or null) text has no occurrence, not even of the
// empty text; an empty sought text is found at the start of a non-empty text.
const char* utf8_strstr(const char* text, const char* sought);
