#pragma once
// Straight paths for tests of path followers: from (x0, y0) to (x1, y1), open, at speed factor
// 100.
#include <cstdint>
#include <memory>

#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"

inline std::unique_ptr<CPath> LinePath(float x0, float y0, float x1, float y1)
{
    auto path = std::make_unique<CPath>();
    path->SetClosed(false);
    path->AddPoint(x0, y0, 100);
    path->AddPoint(x1, y1, 100);
    return path;
}

// The same path added to the path table (named "__newpath<index>"); its index.
inline int32_t AddLinePath(float x0, float y0, float x1, float y1)
{
    const int32_t index = Path_Add();
    Path_Data(index)->Assign(*LinePath(x0, y0, x1, y1));
    return index;
}
