#pragma once
// Timeline names for error reports and built-ins.
#include <cstdint>

// The timeline's name, "<undefined>" when the index names no timeline (every index until the
// timeline table exists). The text lives as long as the timeline table.
const char* TimeLine_Name(int32_t index);
