#pragma once
// CPath: what an instance following a path asks of the path resource. Positions are fractions
// of the path's length in [0, 1]; points are room pixels. Main thread only.
class CPath
{
public:
    CPath() = default;
    virtual ~CPath() = default;
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    // Total length in pixels.
    virtual float GetPathLength() const = 0;
    // The point at `position` and the speed factor (percent) there, interpolated between the
    // path's points; (0, 0) and 100 for an empty path.
    virtual void GetPosition(float position, float* x, float* y, float* speed) const = 0;
    // x, respectively y, of the point at `position`.
    virtual float XPosition(float position) const = 0;
    virtual float YPosition(float position) const = 0;
    // Draws the path as lines in the draw colour: at its own coordinates when `absolute`, else
    // moved so that it starts at (x, y). Draws nothing until the path resource fills it in.
    virtual void Draw(float x, float y, bool absolute) const
    {
        (void)x;
        (void)y;
        (void)absolute;
    }
};
