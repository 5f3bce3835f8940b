/*
 * Holds the table of timelines, in which a slot's position is the timeline's asset index. Loading
 * sizes the table from the chunk and fills the slots in turn, while the built-ins append or empty
 * single slots. TimeLine_Data does the range check that existence tests, deletion and name lookup
 * rest on. No slot is taken out of the middle, so an index keeps its meaning until the whole table
 * is cleared.
 */
#include "Files/TimeLine/TimeLine_Main.h"

#include <memory>
#include <string>
#include <vector>

#include "Files/Support/WadReader.h"
#include "Files/TimeLine/TimeLineNames.h"
#include "Files/TimeLine/TimeLine_Class.h"

namespace
{
struct TimeLineSlot
{
    std::unique_ptr<CTimeLine> timeline; // null: an empty slot
    std::string name;
};
// Slots own their timelines through pointers, so a CTimeLine stays at its address when the vector
// grows.
std::vector<TimeLineSlot> g_timelines;
} // namespace

void TimeLine_Init()
{
    TimeLine_Quit();
}

bool TimeLine_Load(WadReader& wad, const WadChunk& chunk)
{
    TimeLine_Init();
    uint32_t count = 0;
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    g_timelines.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = int64_t(i);
        uint32_t record = 0, nameOffset = 0;
        const char* name = nullptr;
        if (!wad.U32(chunk, 4 + 4ull * i, record)) break;
        // A zero offset leaves the slot empty but still uses up index i, so later records keep
        // their numbers.
        if (record == 0) continue;
        if (!wad.U32(record, nameOffset) || !wad.Text(nameOffset, name)) break;
        auto timeline = std::make_unique<CTimeLine>();
        if (!timeline->LoadFromChunk(wad, record, int32_t(i))) break;
        g_timelines[i] = {std::move(timeline), name};
    }
    wad.record = -1;
    // One bad record empties the whole table, including the timelines already read.
    if (wad.failed) TimeLine_Init();
    return !wad.failed;
}

bool TimeLine_Prepare()
{
    return true;
}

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

int32_t CountTimelines()
{
    int32_t count = 0;
    for (const TimeLineSlot& slot : g_timelines)
        count += slot.timeline ? 1 : 0;
    return count;
}

int32_t TimeLine_Find(const char* name)
{
    if (!name) return -1;
    for (size_t i = 0; i < g_timelines.size(); ++i)
        if (g_timelines[i].timeline && g_timelines[i].name == name) return int32_t(i);
    return -1;
}

int32_t TimeLine_Add()
{
    // Read before push_back, so with 3 slots in the table the new timeline gets index 3 and the
    // name "__newtimeline3".
    const int32_t index = TimeLine_Number();
    g_timelines.push_back({std::make_unique<CTimeLine>(), "__newtimeline" + std::to_string(index)});
    return index;
}

bool TimeLine_Delete(int32_t index)
{
    if (!TimeLine_Exists(index)) return false;
    g_timelines[size_t(index)] = TimeLineSlot{};
    return true;
}

void TimeLine_Quit()
{
    g_timelines.clear();
    g_timelines.shrink_to_fit();
}

void FINALIZE_Timeline_Main()
{
    TimeLine_Quit();
}

const char* TimeLine_Name(int32_t index)
{
    return TimeLine_Exists(index) ? g_timelines[size_t(index)].name.c_str() : "<undefined>";
}
