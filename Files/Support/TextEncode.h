#pragma once
// Small text routines shared by several services: percent-encoding of URL components, quote
// blanking, and unscrambling of texts kept in the program's own scrambled form.

// A new percent-encoded copy of `text` on the engine heap: ASCII letters, digits and "-._~" stay,
// every other byte becomes '%' and two upper-case hexadecimal digits. Null for a null or empty
// text. The caller frees the copy with QXFree.
char* urlEncode(const char* text);

// Replaces every '"' of `text` by a blank, in place, and returns `text` (null stays null).
char* RemoveQuotes(char* text);

// Unscrambles `text` (every byte complemented, XOR 0xFF) into the next of four rotating static
// buffers of 4096 bytes, used in turn, and returns that buffer: it stays valid until three more
// calls have been made. A text of 4096 bytes or more is cut to its first 4095. Null gives null.
// Main thread only.
char* DecodeString(const char* text);
