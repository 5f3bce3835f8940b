#include "Files/TimeLine/TimeLine_Main.h"

#include <memory>
#include <string>
#include <vector>

#include "Files/TimeLine/TimeLineNames.h"
#include "Files/TimeLine/TimeLine_Class.h"

namespace
{
struct TimeLineSlot
{
    std::unique_ptr<CTimeLine> timeline;
    std::string name;
};
std::vector<TimeLineSlot> g_timelines;
} // namespace

CTimeLine* TimeLine_Data(int32_t index)
{
    return index >= 0 && index < TimeLine_Number() ? g_timelines[size_t(index)].timeline.get() : nullptr;
}

bool TimeLine_Exists(int32_t index)
{
    return TimeLine_Data(index) != nullptr;
}

int32_t TimeLine_Number()
{
    return int32_t(g_timelines.size());
}

int32_t TimeLine_Add()
{
    const int32_t index = TimeLine_Number();
    g_timelines.push_back({std::make_unique<CTimeLine>(), "__newtimeline" + std::to_string(index)});
    return index;
}

void FINALIZE_Timeline_Main()
{
    g_timelines.clear();
    g_timelines.shrink_to_fit();
}

const char* TimeLine_Name(int32_t index)
{
    return TimeLine_Exists(index) ? g_timelines[size_t(index)].name.c_str() : "<undefined>";
}
