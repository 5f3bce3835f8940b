#pragma once
// Base64 with the standard alphabet (A-Z, a-z, 0-9, '+', '/') and '=' as the pad character.
#include <cstdint>

// Writes the encoding of `count` bytes and a NUL into `out`, which holds 4 x ceil(count / 3) + 1
// bytes. A final group of one byte gives two characters and "==", of two bytes three and "=".
void base64_encode(const void* bytes, uint32_t count, char* out);
// Decodes `text` into `out`, writing at most `capacity` bytes. Decoding stops at the end, at '='
// or at any character outside the alphabet; a final group of k characters (1 to 3) gives k - 1
// bytes. With `terminate`, a NUL follows the bytes only when it does not take the last byte of
// `out`, and the bytes of a final partial group stop before that last byte too.
void base64_decode(const char* text, uint64_t capacity, void* out, bool terminate);
// The number of bytes `text` decodes to: 3 per group of four before the last group, plus the
// characters after the first of the last group up to the first '=', invalid character or the
// end. Characters before the last group are not examined. 0 for an empty or null text.
int32_t base64_decoded_length(const char* text);
// The value 0-63 of an alphabet character, 64 for the byte 0, -1 for any other byte.
int32_t base64_chars_find(uint8_t c);
