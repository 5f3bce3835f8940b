#pragma once
// The remote debugger's byte streams: the reply it builds (little-endian values appended, counts
// known only at the end written as placeholders and patched) and the checked reader over a
// request the peer sent (every read bounded by the request; the first read past its end marks
// the request faulty and every later read gives zeros). Main thread, or the debugger's
// background thread while the main thread waits in a modal dialog.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class DebugWriter
{
public:
    std::vector<uint8_t> bytes;

    void U8(uint8_t value) { bytes.push_back(value); }
    void U16(uint16_t value) { Raw(&value, 2); }
    void U32(uint32_t value) { Raw(&value, 4); }
    void S32(int32_t value) { Raw(&value, 4); }
    void U64(uint64_t value) { Raw(&value, 8); }
    void F32(float value) { Raw(&value, 4); }
    void F64(double value) { Raw(&value, 8); }
    void Raw(const void* data, size_t size)
    {
        const auto* from = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), from, from + size);
    }
    // A counted string: u32 length + 1, the text, a 0 byte; "<null>" for a null text.
    void String(const char* text)
    {
        if (!text) text = "<null>";
        const size_t length = std::strlen(text);
        U32(uint32_t(length + 1));
        Raw(text, length);
        U8(0);
    }
    // A u32 0 to patch once the count is known; returns its offset.
    size_t Placeholder()
    {
        const size_t at = bytes.size();
        U32(0);
        return at;
    }
    void Patch(size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
    // A u32 count, then what `walk` writes; the walk returns how many entries it wrote.
    template <typename Walk> uint32_t Counted(Walk walk)
    {
        const size_t at = Placeholder();
        const uint32_t count = walk();
        Patch(at, count);
        return count;
    }
    size_t Size() const { return bytes.size(); }
};

class DebugReader
{
public:
    DebugReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t U8() { return Get<uint8_t>(); }
    uint16_t U16() { return Get<uint16_t>(); }
    uint32_t U32() { return Get<uint32_t>(); }
    int32_t S32() { return Get<int32_t>(); }
    uint64_t U64() { return Get<uint64_t>(); }
    double F64() { return Get<double>(); }
    // `count` bytes, or null (and the request faulty) when fewer are left.
    const uint8_t* Bytes(size_t count)
    {
        if (m_fault || count > m_size - m_at)
        {
            m_fault = true;
            return nullptr;
        }
        const uint8_t* at = m_data + m_at;
        m_at += count;
        return at;
    }
    // A peer's string: u32 n, then n bytes. The text ends at its first 0 byte or after n bytes,
    // whichever comes first, so it is always terminated and never longer than the request.
    std::string String()
    {
        const uint32_t count = U32();
        const uint8_t* at = Bytes(count);
        if (!at) return {};
        const void* zero = std::memchr(at, 0, count);
        return std::string(reinterpret_cast<const char*>(at),
                           zero ? size_t(static_cast<const uint8_t*>(zero) - at) : count);
    }
    bool Fault() const { return m_fault; }
    size_t Position() const { return m_at; }
    size_t Left() const { return m_fault ? 0 : m_size - m_at; }

private:
    template <typename T> T Get()
    {
        T value{};
        if (const uint8_t* at = Bytes(sizeof value)) std::memcpy(&value, at, sizeof value);
        return value;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_fault = false;
};
