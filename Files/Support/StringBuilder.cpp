#include "Files/Support/StringBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Moves the text into a block of `size` bytes. False (the builder untouched) when the size does
// not fit the 32-bit fields or the allocation fails.
bool Grow(QXStrBuilderQX& builder, int64_t size)
{
    if (size > INT32_MAX) return false;
    char* grown = static_cast<char*>(std::realloc(builder.data, size_t(size)));
    if (!grown) return false;
    builder.data = grown;
    builder.capacity = int32_t(size);
    return true;
}

// Formats into the free room with a fresh copy of the arguments; returns the formatter's count.
int FormatInto(QXStrBuilderQX& builder, const char* format, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    const int count = std::vsnprintf(builder.data + builder.length,
                                     size_t(builder.capacity - builder.length - 1), format, copy);
    va_end(copy);
    return count;
}
} // namespace

void QXStrBuilderQX::AddFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    AddVarArgs(format, arguments);
    va_end(arguments);
}

void QXStrBuilderQX::AddVarArgs(const char* format, va_list arguments)
{
    if (!format) return;
    // Sizes are worked out in 64 bits so a huge text is refused instead of wrapping.
    const int64_t formatLength = int64_t(std::strlen(format));
    const int64_t minimum = std::max<int64_t>(16, formatLength);
    if (capacity - length - 1 < minimum)
    {
        int64_t size = (capacity ? capacity : minimum) * 3 / 2;
        if (size < minimum + length) size = (minimum + length) * 3 / 2;
        if (!Grow(*this, size)) return;
    }
    data[length] = '\0';
    int count = FormatInto(*this, format, arguments);
    // glibc reports the full count when the room is short, so a negative count is a format it
    // cannot print: growing would never help.
    while (count >= 0 && count >= capacity - length - 1)
    {
        const int64_t step = std::max<int64_t>(32, formatLength) * 3 / 2;
        int64_t size = (capacity ? capacity : step) * 3 / 2;
        if (size < step + capacity + length) size = (step + capacity + length) * 3 / 2;
        if (!Grow(*this, size)) break;
        count = FormatInto(*this, format, arguments);
    }
    if (count < 0 || count >= capacity - length - 1)
    {
        data[length] = '\0'; // drop whatever part the formatter wrote
        return;
    }
    length += count;
    data[length] = '\0';
}
