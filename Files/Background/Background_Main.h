#pragma once
// The legacy background table: background indices name slots of CBackground objects (null = no
// background). Loading backgrounds from the data file and the background built-ins grow this
// module; until then the table is empty. Main thread only.
#include <cstdint>

class CBackground
{
public:
    int32_t m_width = 0, m_height = 0; // pixels

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
};

// True when the index names a background.
bool Background_Exists(int32_t index);
// The background of `index` (owned by the table), null when the index names none.
CBackground* Background_Data(int32_t index);
