/*
 * Keeps a font's colour, name, size and style, and calls Create after each setter or Assign stores
 * them.
 */
#include "Files/Font/TFont.h"

void TFont::SetColor(uint32_t colour)
{
    m_colour = colour;
    Create();
}

void TFont::SetName(const char* name)
{
    m_hasName = name != nullptr;
    m_name = name ? name : "";
    Create();
}

void TFont::SetSize(float size)
{
    m_size = size;
    Create();
}

void TFont::SetStyle(uint32_t style)
{
    m_style = style;
    Create();
}

void TFont::Assign(IQXFont* other)
{
    if (!other) return;
    m_colour = other->GetColor();
    const char* name = other->GetName();
    m_hasName = name != nullptr;
    m_name = name ? name : "";
    m_size = other->GetSize();
    m_style = other->GetStyle();
    Create();
    // Comes last so that the other font's handle replaces whatever Create left in m_handle.
    m_handle = other->GetQXHandle();
}
