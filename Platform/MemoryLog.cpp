// The heap's event log writer.
#include "Platform/MemoryLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

CLogWriter* g_memWriter = nullptr;

CLogWriter::CLogWriter(const char* path, int32_t capacity)
    : m_pBuffer(nullptr), m_used(0), m_pPath(strdup(path ? path : "")), m_capacity(0)
{
    if (capacity > 0) m_pBuffer = static_cast<char*>(std::malloc(size_t(capacity)));
    // The capacity is set only once the buffer exists; after a failed allocation it stays 0 and
    // Write goes straight to the file.
    if (m_pBuffer) m_capacity = capacity;
}

CLogWriter::~CLogWriter()
{
    // Must precede the frees, since it reads both the buffer and the path.
    Flush();
    std::free(m_pBuffer);
    std::free(m_pPath);
}

void CLogWriter::AppendToFile(const void* data, int32_t n) const
{
    if (n <= 0 || !m_pPath) return;
    FILE* file = std::fopen(m_pPath, "ab");
    if (!file) return;
    std::fwrite(data, 1, size_t(n), file);
    std::fclose(file);
}

void CLogWriter::Flush()
{
    AppendToFile(m_pBuffer, m_used);
    // Reset even if the file could not be opened; those bytes are then dropped.
    m_used = 0;
}

void CLogWriter::Write(const void* data, int32_t n)
{
    if (n <= 0) return;
    if (m_capacity <= 0)
    {
        AppendToFile(data, n);
        return;
    }
    // The 64-bit sum cannot overflow. Reaching the capacity exactly also flushes: with capacity 8,
    // 5 bytes held and 3 more, the 5 go out first. Flushing before the direct write below keeps
    // the bytes in order.
    if (m_used + int64_t(n) >= m_capacity) Flush();
    if (n >= m_capacity)
    {
        AppendToFile(data, n);
        return;
    }
    std::memcpy(m_pBuffer + m_used, data, size_t(n));
    m_used += n;
}

void memLogEvent(const char* format, ...)
{
    if (!g_memWriter || !format) return;
    char text[512];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) return;
    // vsnprintf returns the uncut length, so a 600-character event is recorded as the 511
    // characters that text holds.
    int32_t stored = std::min<int32_t>(length, int32_t(sizeof text) - 1);
    g_memWriter->Write("EVNT", 4);
    g_memWriter->Write(&stored, sizeof stored);
    g_memWriter->Write(text, stored);
}

void memLogPushContext(const char* /*name*/) {}
void memLogPopContext() {}
void logLocation(const char* /*file*/, int /*line*/) {}
