#pragma once
// Timeline names for error reports and built-ins.
#include <cstdint>

// The timeline's name, "<undefined>" when the index names no timeline. Defined with the
// timeline table (TimeLine_Main); the text lives as long as the timeline.
const char* TimeLine_Name(int32_t index);
