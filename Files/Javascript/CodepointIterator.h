#pragma once
// A forward cursor over UTF-8 text that yields code points. Lead bytes are taken as they come
// (0xF0-0xF7 start four bytes, else bit 0x20 set three, else two; continuation bytes give their
// low six bits) without validation, but the cursor never reads past the text's end: a character
// cut short by the end is dropped.
#include <cstdint>
#include <cstring>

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
        const unsigned char* end = m_start + m_length;
        if (m_position >= end) return 0;
        unsigned char lead = *m_position++;
        if (lead < 0x80) return lead;
        uint32_t codePoint;
        int continuation;
        if ((lead & 0xF8) == 0xF0)
        {
            codePoint = lead & 0x07;
            continuation = 3;
        }
        else if (lead & 0x20)
        {
            codePoint = lead & 0x0F;
            continuation = 2;
        }
        else
        {
            codePoint = lead & 0x1F;
            continuation = 1;
        }
        if (end - m_position < continuation)
        {
            m_position = end;
            return 0;
        }
        for (; continuation > 0; --continuation)
            codePoint = (codePoint << 6) | (*m_position++ & 0x3F);
        return codePoint;
    }
};
