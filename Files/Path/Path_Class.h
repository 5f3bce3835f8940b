#pragma once
// CPath: a path resource. Scripts edit its control points (room pixels, each with a speed factor
// in percent, 100 being the follower's own path speed); the path keeps the internal points that
// instances follow and that are drawn: the control points themselves (straight), or a curve
// through the midpoints between them (smooth), closed back to the start or open. Every change of
// the control points, kind, closed flag or precision recomputes the internal points and the
// length. Positions along the path are fractions of its length in [0, 1]. Main thread only.
//
//   CPath path;                       // closed, straight, precision 4
//   path.AddPoint(0, 0, 100);
//   path.AddPoint(100, 0, 100);       // internal (0,0), (100,0), (0,0); length 200
//   path.SetClosed(false);            // length 100
//   float x = path.XPosition(0.25f);  // 25
#include <cstdint>
#include <vector>

struct WadReader;

// A control point: room pixels and a speed factor (percent).
struct PathPoint
{
    float x, y, speed;
};

// An internal point: a control point and its distance along the path from the first one.
struct PathInternalPoint
{
    float x, y, speed, length;
};

// The point a control-point query answers with for an index outside the path: (0, 0), speed 1.
extern const PathPoint g_wayPoint;

class CPath
{
public:
    // Path kinds.
    static constexpr int32_t kStraight = 0;
    static constexpr int32_t kSmooth = 1;
    // SetPrecision's range.
    static constexpr int32_t kMaxPrecision = 8;
    // The deepest smoothing subdivision, whatever precision a data file stores: each level
    // doubles the points of a piece, and a file may store any 32-bit precision.
    static constexpr int32_t kMaxSubdivision = 16;

    CPath() = default;
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    // Deletes `path` (null is fine).
    static void Free(CPath* path);

    // Removes every control point (storage released); kind, closed and precision stay.
    void Clear();
    // Copies kind, closed, precision and the control points of `other`.
    void Assign(const CPath& other);

    // 0 (straight) or 1 (smooth); any other value stores 0.
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    // Clamped to 0 .. kMaxPrecision.
    void SetPrecision(int32_t precision);

    // Appends a control point; returns its index.
    int32_t AddPoint(float x, float y, float speed);
    // Puts a control point at index n (0 <= n <= count), moving the later ones up; other indices
    // do nothing.
    void InsertPoint(int32_t n, float x, float y, float speed);
    // Replaces or removes control point n (0 <= n < count); other indices do nothing.
    void ChangePoint(int32_t n, float x, float y, float speed);
    void DeletePoint(int32_t n);

    // Control point n, or g_wayPoint outside 0 .. count - 1.
    const PathPoint& GetPoint(int32_t n) const;
    int32_t GetCount() const { return int32_t(m_points.size()); }
    int32_t GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    // As stored: a path from a data file keeps its precision unclamped.
    int32_t GetPrecision() const { return m_precision; }
    // Pixels: the last internal point's length, 0 with fewer than two.
    float GetPathLength() const { return m_length; }

    // The position and speed factor at fraction `f` of the length (clamped to [0, 1]),
    // interpolated between internal points: (0, 0) and 100 without internal points, the first
    // internal point when there is one or the length is 0.
    void GetPosition(float f, float* x, float* y, float* speed) const;
    float XPosition(float f) const;
    float YPosition(float f) const;
    float Speed(float f) const;

    // Transforms of the control points about the centre of their bounding box (degrees
    // counter-clockwise on screen for Rotate); speeds do not change.
    void Shift(float dx, float dy);
    void Reverse();
    void Mirror();
    void Flip();
    void Rotate(float angle);
    void Scale(float xscale, float yscale);
    // Appends copies of the control points of `other` (nothing for null or an empty path).
    void Append(const CPath* other);
    // The centre of the control points' bounding box; (0, 0) for an empty path.
    void Center(float* cx, float* cy) const;

    // Draws the internal curve as a line strip in the draw colour at the drawing depth: at its own
    // coordinates plus (x, y) when `absolute`, else moved so that it starts at (x, y). One vertex
    // per 4 pixels of length; nothing for a length under 2 pixels.
    void Draw(float x, float y, bool absolute) const;

    // Replaces the path with the record at file offset `record`: u32 name offset (read by the
    // table), i32 kind, u32 closed, i32 precision (kept unclamped), i32 count m, m x {f32 x, y,
    // speed}. False on a fault, which the reader holds; the path is then empty.
    bool LoadFromChunk(WadReader& wad, uint64_t record);

    // The internal points (what instances follow and what is drawn).
    const std::vector<PathInternalPoint>& InternalPoints() const { return m_internal; }

private:
    void ComputeInternal();
    void ComputeLinear();
    void ComputeCurved();
    void ComputeLength();
    void HandlePiece(int32_t depth, const PathPoint& p1, const PathPoint& p2, const PathPoint& p3);
    void AddInternalPoint(const PathPoint& point);
    // Room for one more control point: the storage grows by 6 entries when full.
    void ReserveControlPoint();

    int32_t m_controlCapacity = 0;
    std::vector<PathPoint> m_points;
    int32_t m_internalCapacity = 0;
    std::vector<PathInternalPoint> m_internal;
    int32_t m_kind = kStraight;
    bool m_closed = true;
    int32_t m_precision = 4;
    float m_length = 0;
};
