/*
 * Converts bytes to base64 text and back, three bytes against four characters, keeping no state
 * between calls. Encoding takes its characters from one table. Decoding and the length count both
 * look characters up with base64_chars_find and stop at a value outside 0 to 63, but the length
 * count tests only characters of the last group.
 */
#include "Files/Support/Base64.h"

#include <cstring>

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
} // namespace

int32_t base64_chars_find(uint8_t c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return c == 0 ? 64 : -1;
}

void base64_encode(const void* bytes, uint32_t count, char* out)
{
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    uint32_t i = 0;
    for (; i + 3 <= count; i += 3)
    {
        // Three bytes make 24 bits, cut from the top into four 6-bit indexes: "Man" is 0x4D616E,
        // which gives 19, 22, 5 and 46, or "TWFu".
        const uint32_t group = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = kAlphabet[(group >> 6) & 63];
        *out++ = kAlphabet[group & 63];
    }
    if (count - i == 1)
    {
        *out++ = kAlphabet[in[i] >> 2];
        *out++ = kAlphabet[(in[i] & 3) << 4];
        *out++ = '=';
        *out++ = '=';
    }
    else if (count - i == 2)
    {
        *out++ = kAlphabet[in[i] >> 2];
        *out++ = kAlphabet[(in[i] & 3) << 4 | in[i + 1] >> 4];
        *out++ = kAlphabet[(in[i + 1] & 15) << 2];
        *out++ = '=';
    }
    *out = '\0';
}

void base64_decode(const char* text, uint64_t capacity, void* out, bool terminate)
{
    uint8_t* bytes = static_cast<uint8_t*>(out);
    // Writes go to indexes up to `last`, the last byte of the output; none when capacity is 0.
    const int64_t last = int64_t(capacity) - 1;
    int64_t at = 0;
    uint8_t group[4];
    int held = 0;
    for (; text && *text; ++text)
    {
        const int32_t value = base64_chars_find(uint8_t(*text));
        // '=' gives -1, so padding ends the loop just as an invalid character does. Characters
        // already held are decoded as a partial group below.
        if (value < 0 || value > 63) break;
        group[held++] = uint8_t(value);
        if (held < 4) continue;
        const uint8_t decoded[3] = {uint8_t(group[0] << 2 | group[1] >> 4),
                                    uint8_t(group[1] << 4 | group[2] >> 2),
                                    uint8_t(group[2] << 6 | group[3])};
        for (uint8_t b : decoded)
        {
            // The index advances even when the byte is dropped, so after an overlong text it lies
            // past `last` and the final NUL test fails too.
            if (at <= last) bytes[at] = b;
            ++at;
        }
        held = 0;
    }
    if (held > 0)
    {
        // The missing characters count as zero bits; k characters carry k - 1 whole bytes.
        for (int i = held; i < 4; ++i)
            group[i] = 0;
        const uint8_t decoded[3] = {uint8_t(group[0] << 2 | group[1] >> 4),
                                    uint8_t(group[1] << 4 | group[2] >> 2),
                                    uint8_t(group[2] << 6 | group[3])};
        for (int i = 0; i < held - 1; ++i)
        {
            if (terminate ? at < last : at <= last) bytes[at] = decoded[i];
            ++at;
        }
    }
    if (terminate && at < last) bytes[at] = 0;
}

int32_t base64_decoded_length(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0) return 0;
    // Subtracting 1 keeps a full final group out of the whole groups: "TWFuTQ==" has length 8, so
    // lastGroup is 4 and the count starts at 3; 'Q' adds one and '=' stops it at 4.
    const size_t lastGroup = 4 * ((length - 1) / 4);
    size_t result = 3 * (lastGroup / 4);
    for (size_t i = lastGroup + 1; i < length; ++i)
    {
        const int32_t value = base64_chars_find(uint8_t(text[i]));
        if (value < 0 || value > 63) break;
        ++result;
    }
    return result > size_t(INT32_MAX) ? INT32_MAX : int32_t(result);
}
