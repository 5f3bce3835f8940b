#include "Files/TimeLine/TimeLineNames.h"

const char* TimeLine_Name(int32_t)
{
    // STUB(timelines): the name of a timeline of the timeline table.
    return "<undefined>";
}
