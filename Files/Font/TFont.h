#pragma once
// The platform font description: a name, a size, a colour and style bits (bit 0 bold, bit 1
// italic). On this platform no native font object is made: Create does nothing.
#include <cstdint>
#include <string>

class IQXFont
{
public:
    virtual ~IQXFont() = default;
    virtual uint32_t GetColor() = 0;
    virtual void SetColor(uint32_t colour) = 0;
    virtual const char* GetName() = 0;
    virtual void SetName(const char* name) = 0;
    virtual float GetSize() = 0;
    virtual void SetSize(float size) = 0;
    virtual void SetStyle(uint32_t style) = 0;
    virtual uint32_t GetStyle() = 0;
    virtual void Assign(IQXFont* other) = 0;
    virtual void* GetQXHandle() = 0;
};

class TFont : public IQXFont
{
public:
    uint32_t GetColor() override { return m_colour; }
    void SetColor(uint32_t colour) override;
    // Null while no name was set.
    const char* GetName() override { return m_hasName ? m_name.c_str() : nullptr; }
    // Copies `name` (null clears it).
    void SetName(const char* name) override;
    float GetSize() override { return m_size; }
    void SetSize(float size) override;
    void SetStyle(uint32_t style) override;
    uint32_t GetStyle() override { return m_style; }
    // Copies colour, name, size and style through the other's getters, then takes its handle.
    void Assign(IQXFont* other) override;
    void* GetQXHandle() override { return m_handle; }
    // Nothing on this platform.
    void Create() {}

private:
    uint32_t m_colour = 0;
    std::string m_name;
    bool m_hasName = false;
    float m_size = 0;
    uint32_t m_style = 0;
    void* m_handle = nullptr;
};
