#pragma once
// Small text helpers, the message windows of the shell and the skeleton runtime's error callback.
#include <cstdint>

// Writes the signed 32-bit value in the radix (2 to 36; digits 0-9 then a-z, '-' for negative
// values) into the caller's buffer, which must hold 34 bytes for radix 2. Another radix gives the
// empty text. Returns the buffer.
char* _itoa(int value, char* buffer, int radix);

// Change the letters of the text in place to lower or upper case (C locale); return the text.
char* strlwr(char* text);
char* strupr(char* text);

// Stores in *result a new engine-heap copy of the text without its leading and trailing blanks
// (every byte that, read as a signed 8-bit number, is below 33: spaces, control characters and
// all bytes from 0x80 up), then frees the text *result held before with MemoryManager::Free.
// A null text stores null. The caller owns the new copy.
void Trim(char** result, const char* text);

// '#' line breaks of drawn text. For the older data-file layout (g_isTarn clear) the text is
// rewritten in place: every '#' becomes a line feed, except that "\#" becomes '#'. Returns the
// number of UTF-8 characters of the (rewritten) text; a null text gives 0.
int String_Replace_Hash(char* text);

// Not supported: reports so through ShowMessage.
void StringToFont(const char* text, int font);

// Error callback of the skeleton-animation runtime: prints the text on the debug console, keeps
// a copy in g_lastSpineError (at most 1023 characters) and counts it in g_totalSpineErrors.
void ReportSpineError(const char* text);
extern char g_lastSpineError[1024];
extern int32_t g_totalSpineErrors;

// Message windows. g_MessageHooks starts as Default(); the shell installs the host's during
// start-up (before other threads run). Texts are UTF-8 and only borrowed for the call.
struct MessageHooks
{
    void (*showMessage)(const char* text) = nullptr;
    void (*showMessageAsync)(const char* title, const char* text, int dialogId) = nullptr;
    void (*loginDialog)(const char* userName, const char* password, int dialogId) = nullptr;

    // No window system: each is one line on standard error (a password never is).
    static MessageHooks Default();
};
extern MessageHooks g_MessageHooks;

// Shows the message window with the text and writes the text to the system log; does not wait.
void ShowMessage(const char* text);
// Opens the message window, not modal, for the asynchronous dialog `dialogId` (show_message_async).
void showMessage(const char* title, const char* text, int dialogId);
// Opens the login panel filled with the two texts for the asynchronous dialog `dialogId`.
void loginDialogAsync(const char* userName, const char* password, int dialogId);
