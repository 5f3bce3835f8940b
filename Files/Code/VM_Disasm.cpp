// Debug information of bytecode: the line-table lookup and the source line and line number of a
// position.
#include <cstdlib>
#include <cstring>

#include "Files/Code/QXAlloc.h"
#include "Files/Code/VM.h"

namespace
{
// Bytes of the UTF-8 character that starts with `lead` (a stray continuation byte counts 1).
int CharacterBytes(uint8_t lead)
{
    // Tested from the highest range down because each threshold also admits the leads above it:
    // 0xE2 fails the first test, passes the second and counts 3.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The next character of [at, end): moves `at` past it (never past `end`).
void NextCharacter(const char*& at, const char* end)
{
    const int bytes = CharacterBytes(uint8_t(*at));
    // Comparing the bytes left keeps a truncated character inside the text: a 3-byte lead with 2
    // bytes left moves to `end`.
    at = end - at < bytes ? end : at + bytes;
}

int64_t CharacterCount(const char* text, const char* end)
{
    int64_t count = 0;
    for (const char* at = text; at < end; NextCharacter(at, end))
        ++count;
    return count;
}
} // namespace

namespace VM
{
// The pairs must ascend by code offset, since the scan stops at the first one beyond `codeOffset`.
// With offsets 0, 8 and 20, offset 12 gives the pair at 8, and 50 gives the last. The result
// points into the buffer, so it lives no longer than that.
const VMDebugInfo* DebugInfo(const VMBuffer* debug, int32_t codeOffset)
{
    if (!debug || !debug->start || debug->size < int32_t(sizeof(VMDebugInfo))) return nullptr;
    const auto* pairs = reinterpret_cast<const VMDebugInfo*>(debug->start);
    const int32_t count = debug->size / int32_t(sizeof(VMDebugInfo));
    if (codeOffset < pairs[0].codeOffset) return nullptr;
    const VMDebugInfo* found = &pairs[0];
    for (int32_t i = 1; i < count && pairs[i].codeOffset <= codeOffset; ++i)
        found = &pairs[i];
    return found;
}

// The result for a known position is a static buffer that the next call overwrites, so copy it to
// keep it.
const char* DebugLine(const VMDebugInfo* info, const char* text)
{
    static char line[256];
    if (!info) return "<unknown source line>";
    if (!text) text = "";
    const char* end = text + std::strlen(text);
    // The index of the last character, the furthest the walk may go; -1 for empty text, which
    // skips the walk. In "a\nb" a position of 9 becomes 2, and the line is "b".
    int64_t characters = CharacterCount(text, end) - 1;
    if (info->position < characters) characters = info->position;
    const char* lineStart = text;
    const char* at = text;
    for (int64_t i = 0; i < characters && at < end; ++i)
    {
        const bool newline = *at == '\n';
        NextCharacter(at, end);
        // Moved only once the newline is passed, so a position on a newline still belongs to the
        // line it ends.
        if (newline) lineStart = at;
    }
    size_t used = 0;
    for (const char* from = lineStart; from < end && *from != '\n';)
    {
        const char* next = from;
        NextCharacter(next, end);
        const size_t bytes = size_t(next - from);
        // A long line is cut between characters, never inside one, leaving a byte for the
        // terminator.
        if (used + bytes > sizeof line - 1) break;
        std::memcpy(line + used, from, bytes);
        used += bytes;
        from = next;
    }
    line[used] = '\0';
    return line;
}

// `name` is written only when a marker is found, so the caller should preset it; the copy is then
// the caller's.
int32_t DebugLineNumber(const VMDebugInfo* info, const char* text, char** name)
{
    if (!info) return -1;
    if (!text) text = "";
    const int64_t length = int64_t(std::strlen(text));
    // The bound is in bytes but the walk counts characters, so multi-byte text may end first; the
    // loop's `at < end` covers that.
    int64_t n = info->position > length - 1 ? length - 1 : info->position;
    if (n < 0) return -1;
    if (n == 0) return 1;
    const char* end = text + length;
    static const char kMarker[] = "#line ";
    int32_t newlines = 0;
    const char* at = text;
    for (int64_t i = 0; i < n && at < end; ++i)
    {
        const bool newline = *at == '\n';
        NextCharacter(at, end);
        if (!newline) continue;
        // The marker begins one character after the character that follows the newline.
        const char* marker = at;
        if (marker < end) NextCharacter(marker, end);
        // The length test comes first so that the comparison stays within the text.
        if (end - marker < 6 || std::memcmp(marker, kMarker, 6) != 0)
        {
            ++newlines;
            continue;
        }
        const char* nameStart = marker + 6;
        const char* nameEnd = nameStart;
        while (nameEnd < end && *nameEnd != ' ')
            ++nameEnd;
        const char* digits = nameEnd;
        while (digits < end && *digits == ' ')
            ++digits;
        const int32_t number = int32_t(std::strtol(digits, nullptr, 10));
        if (name)
        {
            const size_t bytes = size_t(nameEnd - nameStart);
            *name = static_cast<char*>(QXAlloc(bytes + 1));
            std::memcpy(*name, nameStart, bytes);
            (*name)[bytes] = '\0';
        }
        return newlines + number - 1;
    }
    return newlines + 1;
}
} // namespace VM
