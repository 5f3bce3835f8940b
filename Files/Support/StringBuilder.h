#pragma once
// A growable text with printf-style appending.
#include <cstdarg>
#include <cstdint>

// Plain data: the starting state is all zero and the owner frees `data` with free() when it is
// done (nothing frees it on its own). Main thread or one owner at a time.
struct QXStrBuilderQX
{
    char* data;       // the text with a terminating NUL, from malloc; null while nothing was added
    int32_t capacity; // bytes allocated
    int32_t length;   // bytes of text, not counting the NUL

    // Appends the formatted text. The buffer grows by half again (or more) whenever the text
    // and its terminator do not fit, so it never loses characters. A format the formatter
    // rejects, or a text that would need 2^31 bytes or more, appends nothing.
    __attribute__((format(printf, 2, 3))) void AddFormat(const char* format, ...);
    // The same with an argument list; the list is only read through copies, so the caller
    // still owns it and ends it.
    __attribute__((format(printf, 2, 0))) void AddVarArgs(const char* format, va_list arguments);
};
