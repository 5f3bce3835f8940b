#pragma once
// A straight path for tests of path followers: from (x0, y0) to (x1, y1) at speed factor 100.
#include <cmath>

#include "Files/Path/Path_Class.h"

class LinePath final : public CPath
{
public:
    LinePath(float x0, float y0, float x1, float y1) : m_x0(x0), m_y0(y0), m_x1(x1), m_y1(y1) {}
    float GetPathLength() const override { return std::hypot(m_x1 - m_x0, m_y1 - m_y0); }
    void GetPosition(float position, float* x, float* y, float* speed) const override
    {
        *x = XPosition(position);
        *y = YPosition(position);
        *speed = 100;
    }
    float XPosition(float position) const override { return m_x0 + (m_x1 - m_x0) * position; }
    float YPosition(float position) const override { return m_y0 + (m_y1 - m_y0) * position; }

private:
    float m_x0, m_y0, m_x1, m_y1;
};
