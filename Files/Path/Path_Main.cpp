#include "Files/Path/Path_Main.h"

#include <cstddef>

#include "Files/Path/Path_Class.h"

std::vector<CPath*> g_PathItems;

namespace
{
// Paths still in the table at exit are deleted with it.
struct PathTableOwner
{
    ~PathTableOwner() { Path_Init(); }
} s_pathTableOwner;
} // namespace

void Path_Init()
{
    for (CPath* path : g_PathItems)
        delete path;
    g_PathItems.clear();
}

CPath* Path_Data(int32_t index)
{
    if (index < 0 || size_t(index) >= g_PathItems.size()) return nullptr;
    return g_PathItems[size_t(index)];
}
