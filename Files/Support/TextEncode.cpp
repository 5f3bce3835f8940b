/*
 * Converts texts byte by byte: percent-encoding returns a new heap copy, quote blanking edits in
 * place, and unscrambling fills shared rotating buffers.
 */
#include "Files/Support/TextEncode.h"

#include "Files/Code/RefString.h"
#include "Files/Support/StringBuilder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int kDecodeBuffers = 4;
constexpr size_t kDecodeBufferBytes = 4096;
char s_DecodeBuffers[kDecodeBuffers][kDecodeBufferBytes];
int s_NextDecodeBuffer = 0;

bool IsUrlSafe(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}
} // namespace

char* urlEncode(const char* text)
{
    if (!text || !*text) return nullptr;
    QXStrBuilderQX builder{};
    for (const char* at = text; *at; ++at)
    {
        // Unsigned, so byte 0xE9 prints as %E9; a sign-extended char would print as %FFFFFFE9.
        const uint8_t c = uint8_t(*at);
        if (IsUrlSafe(c))
            builder.AddFormat("%c", c);
        else
            builder.AddFormat("%%%02X", unsigned(c));
    }
    // The builder's block comes from malloc while callers release the result with QXFree, hence
    // the copy.
    char* result = QXStrDup(builder.data ? builder.data : "");
    std::free(builder.data);
    return result;
}

char* RemoveQuotes(char* text)
{
    if (!text) return nullptr;
    for (char* at = text; *at; ++at)
        if (*at == '"') *at = ' ';
    return text;
}

char* DecodeString(const char* text)
{
    if (!text) return nullptr;
    char* out = s_DecodeBuffers[s_NextDecodeBuffer];
    s_NextDecodeBuffer = (s_NextDecodeBuffer + 1) % kDecodeBuffers;
    const size_t length = strnlen(text, kDecodeBufferBytes - 1);
    // 0xBE becomes 0x41, 'A'; a 0xFF byte becomes NUL, so readers see the text end there.
    for (size_t i = 0; i < length; ++i)
        out[i] = char(uint8_t(text[i]) ^ 0xFF);
    out[length] = '\0';
    return out;
}
