#pragma once
// A forward cursor over UTF-8 text that yields code points. Lead bytes are taken as they come
// (0xF0-0xF7 start four bytes, else bit 0x20 set three, else two; continuation bytes give their
// low six bits) without validation, but the cursor never reads past the text's end: a character
// cut short by the end is dropped.
#include <cstdint>
#include <cstring>

#include "Files/Support/UTF8.h"

struct CCodepointIterator_UTF8
{
    const unsigned char* m_start;
    const unsigned char* m_position;
    int64_t m_length; // bytes

    // `text` (may be null, read as empty) must outlive the cursor.
    explicit CCodepointIterator_UTF8(const char* text)
        : m_start(reinterpret_cast<const unsigned char*>(text ? text : "")), m_position(m_start),
          m_length(static_cast<int64_t>(std::strlen(reinterpret_cast<const char*>(m_start))))
    {
    }

    bool AtEnd() const { return m_position >= m_start + m_length; }
    void Reset() { m_position = m_start; }

    // The code point at the cursor, then advances past it; 0 at the end (without moving) and for
    // a character cut short by the end (the cursor then stands at the end).
    uint32_t GetNext()
    {
        if (AtEnd()) return 0;
        const char* cursor = reinterpret_cast<const char*>(m_position);
        const uint32_t codePoint = utf8_extract_char(&cursor);
        m_position = reinterpret_cast<const unsigned char*>(cursor);
        return codePoint;
    }
};
