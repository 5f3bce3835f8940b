// Small text helpers, the message windows of the shell and the skeleton runtime's error callback.
#include "Files/Base/TextUtils.h"

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <syslog.h>

char g_lastSpineError[1024];
int32_t g_totalSpineErrors = 0;

namespace
{
bool IsTrimBlank(char c)
{
    return static_cast<signed char>(c) < 33;
}

// Characters of a UTF-8 text: every byte that is not a continuation byte starts one.
int CountUtf8Characters(const char* text)
{
    int count = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    {
        if ((*p & 0xC0) != 0x80) ++count;
    }
    return count;
}

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}
// The message windows without a window system: one line on standard error each.
void MessageLine(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

void AsyncMessageLine(const char* title, const char* text, int)
{
    std::fprintf(stderr, "%s: %s\n", title, text);
}

void LoginLine(const char* userName, const char*, int dialogId)
{
    // The password is never written out.
    std::fprintf(stderr, "Login requested for \"%s\" (dialog %d)\n", userName, dialogId);
}

constexpr MessageHooks kStandardErrorMessages{MessageLine, AsyncMessageLine, LoginLine};
} // namespace

MessageHooks g_MessageHooks = kStandardErrorMessages;

MessageHooks MessageHooks::Default()
{
    return kStandardErrorMessages;
}

char* _itoa(int value, char* buffer, int radix)
{
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (!buffer) return buffer;
    if (radix < 2 || radix > 36)
    {
        buffer[0] = '\0';
        return buffer;
    }
    // Dividing the signed value keeps the most negative value in range; its remainders are
    // negative and pick the digit of their magnitude.
    char* end = buffer;
    int rest = value;
    do
    {
        const int remainder = rest % radix;
        *end++ = kDigits[remainder < 0 ? -remainder : remainder];
        rest /= radix;
    } while (rest != 0);
    if (value < 0) *end++ = '-';
    *end = '\0';
    std::reverse(buffer, end);
    return buffer;
}

char* strlwr(char* text)
{
    if (!text) return text;
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}

char* strupr(char* text)
{
    if (!text) return text;
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

void Trim(char** result, const char* text)
{
    if (!result) return;
    // Copy before freeing: the text may be the one *result holds.
    char* trimmed = nullptr;
    if (text)
    {
        const char* begin = text;
        while (*begin && IsTrimBlank(*begin))
            ++begin;
        const char* end = begin + std::strlen(begin);
        while (end > begin && IsTrimBlank(end[-1]))
            --end;
        const size_t length = static_cast<size_t>(end - begin);
        trimmed = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__));
        if (trimmed)
        {
            std::memcpy(trimmed, begin, length);
            trimmed[length] = '\0';
        }
    }
    if (*result) MemoryManager::Free(*result);
    *result = trimmed;
}

int String_Replace_Hash(char* text)
{
    if (!text) return 0;
    if (!g_isTarn)
    {
        // '#' and '\' never occur inside a multi-byte UTF-8 sequence, so working on bytes
        // rewrites exactly the characters; the text can only shrink.
        char* out = text;
        for (const char* in = text; *in; ++in)
        {
            if (*in != '#')
            {
                *out++ = *in;
                continue;
            }
            if (out > text && out[-1] == '\\')
                out[-1] = '#';
            else
                *out++ = '\n';
        }
        *out = '\0';
    }
    return CountUtf8Characters(text);
}

void StringToFont(const char*, int)
{
    ShowMessage("StringToFont() not implemented yet");
}

void ReportSpineError(const char* text)
{
    text = OrEmpty(text);
    dbg_csol->Output("Spine Error:%s\n", text);
    std::snprintf(g_lastSpineError, sizeof g_lastSpineError, "%s", text);
    ++g_totalSpineErrors;
}

void ShowMessage(const char* text)
{
    text = OrEmpty(text);
    syslog(LOG_NOTICE, "Vantor: %s\n", text);
    if (g_MessageHooks.showMessage) g_MessageHooks.showMessage(text);
}

void showMessage(const char* title, const char* text, int dialogId)
{
    if (g_MessageHooks.showMessageAsync)
        g_MessageHooks.showMessageAsync(OrEmpty(title), OrEmpty(text), dialogId);
}

void loginDialogAsync(const char* userName, const char* password, int dialogId)
{
    if (g_MessageHooks.loginDialog)
        g_MessageHooks.loginDialog(OrEmpty(userName), OrEmpty(password), dialogId);
}
