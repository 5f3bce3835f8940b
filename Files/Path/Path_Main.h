#pragma once
// The path table: path indices name slots of CPath objects (null = no path). The table owns
// its paths. Main thread only.
#include <cstdint>
#include <vector>

class CPath;

extern std::vector<CPath*> g_PathItems;

// Deletes every path; the table becomes empty.
void Path_Init();
// The path of `index` (owned by the table), null when the index lies outside the table or its
// slot is empty.
CPath* Path_Data(int32_t index);
