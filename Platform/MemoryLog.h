#pragma once
// The heap's event log. It stays dormant until a writer is installed in g_memWriter; then every
// event becomes a record: a 4-byte tag, the text length as a 32-bit number and the text without
// terminator. Used from the main thread only.
#include <cstdint>

// Appends bytes to a file, through a buffer when the capacity is above 0.
class CLogWriter
{
public:
    // `path` is copied; `capacity` bytes of buffer (0 or less: every write goes to the file).
    CLogWriter(const char* path, int32_t capacity);
    CLogWriter(const CLogWriter&) = delete;
    CLogWriter& operator=(const CLogWriter&) = delete;
    // Flushes what the buffer holds.
    ~CLogWriter();

    // Appends `n` bytes. When the buffer would fill, its contents go to the file first; data that
    // does not fit an empty buffer goes straight to the file.
    void Write(const void* data, int32_t n);
    // Appends the buffered bytes to the file and empties the buffer.
    void Flush();

    char* m_pBuffer;
    int32_t m_used;
    char* m_pPath;
    int32_t m_capacity;

private:
    void AppendToFile(const void* data, int32_t n) const;
};

// The installed writer, or null (the default: the log is off).
extern CLogWriter* g_memWriter;

// Formats an event (cut at 511 characters) and writes an "EVNT" record; nothing without a writer.
// The format is a program constant; pass outside text as an argument to "%s".
void memLogEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The name table of the log (a hash map from text to index, counting up from 0), implemented
// with the hash map module. logName enters a name the first time it is seen and writes a "NAME"
// record; iffLogGetName gives a name's index or -1; iffLogAddName gives it, adding it first.
void logName(const char* name);
int iffLogGetName(const char* name);
int iffLogAddName(const char* name);

// Context and location hooks of the log; they do nothing.
void memLogPushContext(const char* name);
void memLogPopContext();
void logLocation(const char* file, int line);
