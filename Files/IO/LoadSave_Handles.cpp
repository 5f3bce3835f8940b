// The handle's file length is its buffer's used size, not the buffer's storage size: storage
// grows by doubling so that writing a file piece by piece stays linear, and the bytes past the
// used size are not part of the file.
#include "Files/IO/LoadSave_Handles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

#include "Files/Buffer/Buffer.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr int64_t kMaxFileLength = INT32_MAX;

_QXFILE* s_firstOpen = nullptr;

int64_t Length(const _QXFILE* file)
{
    return file->buffer->GetUsedSize();
}

int64_t Position(const _QXFILE* file)
{
    return file->buffer->GetPosition();
}

void SetPosition(_QXFILE* file, int64_t position)
{
    file->buffer->Seek(eBuffer_Start, position);
}

void Unlink(_QXFILE* file)
{
    if (file->prevOpen)
        file->prevOpen->nextOpen = file->nextOpen;
    else if (s_firstOpen == file)
        s_firstOpen = file->nextOpen;
    if (file->nextOpen) file->nextOpen->prevOpen = file->prevOpen;
    file->prevOpen = file->nextOpen = nullptr;
}

void Free(_QXFILE* file)
{
    Unlink(file);
    MemoryManager::Free(file->path);
    delete file->buffer;
    delete file;
}

// Writes `count` bytes at the position, growing the storage by doubling; false (nothing
// written) when the file would pass the buffer limit or the heap refuses.
bool WriteBytes(_QXFILE* file, const void* bytes, int64_t count)
{
    IBuffer* buffer = file->buffer;
    const int64_t position = Position(file);
    if (count <= 0) return count == 0;
    if (count > kMaxFileLength - position) return false;
    const int64_t end = position + count;
    if (end > buffer->GetSize())
    {
        const int64_t grown =
            std::min<int64_t>(kMaxFileLength, std::max<int64_t>({end, 2 * int64_t(buffer->GetSize()), 64}));
        const int used = buffer->GetUsedSize();
        if (buffer->Resize(int(grown)) != int(grown)) return false;
        buffer->SetUsedSize(used);
        SetPosition(file, position);
    }
    uint8_t* data = buffer->GetData();
    const int64_t used = buffer->GetUsedSize();
    // A write after a seek past the end leaves a gap of zero bytes, as a file would.
    if (position > used) std::memset(data + used, 0, size_t(position - used));
    std::memcpy(data + position, bytes, size_t(count));
    if (end > used) buffer->SetUsedSize(int(end));
    SetPosition(file, end);
    return true;
}

bool IsSpace(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Bytes that can belong to a number text: digits, signs, the point, exponent and hexadecimal
// letters, and the words of infinity and NaN with NaN's parenthesised payload.
bool MayBeNumber(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '+' || c == '-' || c == '_' || c == '(' || c == ')';
}

// A new handle over `block` (an engine-heap block it takes over; null for an empty file) of
// `length` bytes, at the head of the open list; no path, not written back.
_QXFILE* Link(char* block, int length, bool text)
{
    IBuffer* buffer = block ? new Buffer_Standard(block, length, eBuffer_Format_Grow, 1, true)
                            : new Buffer_Standard(0, eBuffer_Format_Grow, 1);
    buffer->SetUsedSize(block ? length : 0);
    auto* file = new _QXFILE{buffer, text, nullptr, false, nullptr, s_firstOpen};
    if (s_firstOpen) s_firstOpen->prevOpen = file;
    s_firstOpen = file;
    return file;
}

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}
} // namespace

namespace LoadSave
{
_QXFILE* fopen(const char* name, const char* mode)
{
    if (!name || !mode) return nullptr;
    const bool t = std::strchr(mode, 't'), r = std::strchr(mode, 'r'), w = std::strchr(mode, 'w'),
               a = std::strchr(mode, 'a'), plus = std::strchr(mode, '+');
    const bool writes = a || w || plus;

    int length = 0;
    // The save area first: a file the game rewrote reads back as written, not as the bundle's.
    char* block = r || a ? ReadSaveOrBundleFile(name, &length) : nullptr;
    if (!block && !writes) return nullptr;

    auto* file = Link(block, length, t);
    if (block)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(block);
        if (t && length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
            SetPosition(file, 3);
        if (a) SetPosition(file, length);
    }
    if (writes)
    {
        const size_t size = std::strlen(name) + 1;
        file->path = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__));
        if (file->path) std::memcpy(file->path, name, size);
        file->writeBack = true;
    }
    return file;
}

_QXFILE* fopen_memory(const void* bytes, size_t length)
{
    if (!bytes) length = 0;
    if (length > size_t(kMaxFileLength) - 1) return nullptr;
    char* block = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    if (!block) return nullptr;
    if (length) std::memcpy(block, bytes, length);
    block[length] = '\0';
    return Link(block, int(length), false);
}

bool fclose(_QXFILE* file)
{
    if (!file) return false;
    bool written = true;
    if (file->writeBack)
        written = file->path && WriteFile(file->path, file->buffer->GetData(), file->buffer->GetUsedSize());
    Free(file);
    return written;
}

void fdiscard(_QXFILE* file)
{
    if (file) Free(file);
}

int64_t ftell(_QXFILE* file)
{
    return file ? Position(file) : 0;
}

int64_t fseek(_QXFILE* file, int64_t offset, int origin)
{
    if (!file) return 0;
    const int64_t length = Length(file);
    switch (origin)
    {
    case 0:
        SetPosition(file, std::max<int64_t>(0, offset));
        break;
    case 1:
        file->buffer->Seek(eBuffer_Relative, offset);
        break;
    case 2:
        SetPosition(file, length - std::min(length, std::max<int64_t>(0, offset)));
        break;
    default:
        break;
    }
    return Position(file);
}

bool qxfeof(_QXFILE* file)
{
    return !file || Position(file) >= Length(file);
}

bool qxfeoln(_QXFILE* file)
{
    if (qxfeof(file)) return true;
    const uint8_t c = file->buffer->GetData()[Position(file)];
    return c == '\r' || c == '\n';
}

int32_t fgetc(_QXFILE* file)
{
    if (!file) return -1;
    const int64_t position = Position(file);
    if (position >= Length(file))
    {
        SetPosition(file, position + 1);
        return -1;
    }
    SetPosition(file, position + 1);
    return int8_t(file->buffer->GetData()[position]);
}

int freadreal(_QXFILE* file, double* out)
{
    if (out) *out = 0.0;
    if (!file) return 0;
    const uint8_t* data = file->buffer->GetData();
    const int64_t length = Length(file);
    const int64_t start = Position(file);
    int64_t at = start;
    while (at < length && IsSpace(data[at]))
        ++at;
    int64_t end = at;
    while (end < length && MayBeNumber(data[end]))
        ++end;
    // The bytes have no terminator: parse a copy that has one.
    const std::string text(reinterpret_cast<const char*>(data) + at, size_t(end - at));
    char* stop = nullptr;
    const double value = strtod_l(text.c_str(), &stop, CLocale());
    const int64_t used = stop - text.c_str();
    if (used == 0) return 0;
    if (out) *out = value;
    SetPosition(file, at + used);
    return int(at + used - start);
}

int64_t fread(void* dest, size_t size, size_t count, _QXFILE* file)
{
    size_t total = 0;
    if (!file || !dest || __builtin_mul_overflow(size, count, &total)) return 0;
    const int64_t position = Position(file);
    const int64_t left = Length(file) - position;
    if (left <= 0 || total == 0) return 0;
    const int64_t moved = std::min<int64_t>(left, int64_t(std::min<size_t>(total, size_t(INT64_MAX))));
    std::memcpy(dest, file->buffer->GetData() + position, size_t(moved));
    SetPosition(file, position + moved);
    return moved;
}

int64_t fwrite(const void* source, size_t size, size_t count, _QXFILE* file)
{
    size_t total = 0;
    if (!file || !source || __builtin_mul_overflow(size, count, &total) || total > size_t(kMaxFileLength))
        return 0;
    return WriteBytes(file, source, int64_t(total)) ? int64_t(total) : 0;
}

int64_t fputs(_QXFILE* file, const char* text)
{
    if (!file || !text || text[0] == '\0') return 0;
    const size_t length = std::strlen(text);
    std::string expanded;
    expanded.reserve(length + length / 8);
    int64_t added = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
        {
            expanded += '\r';
            ++added;
        }
        expanded += text[i];
    }
    if (!WriteBytes(file, expanded.data(), int64_t(expanded.size()))) return 0;
    return int64_t(length) + added;
}

int ReleaseOpenFiles()
{
    int released = 0;
    while (s_firstOpen)
    {
        Free(s_firstOpen);
        ++released;
    }
    return released;
}

int CountOpenFiles()
{
    int count = 0;
    for (const _QXFILE* file = s_firstOpen; file; file = file->nextOpen)
        ++count;
    return count;
}

bool ScopedFile::Close()
{
    _QXFILE* file = m_file;
    m_file = nullptr;
    return file && fclose(file);
}
} // namespace LoadSave
