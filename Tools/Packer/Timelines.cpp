// Timelines.
#include "Tools/Packer/Timelines.h"

#include "Tools/Packer/Objects.h"

// Offsets are reserved with Slot before their targets exist, and PointHere fills each one just
// before its data is written. An empty timeline, or a moment that runs nothing, skips PointHere,
// so its slot stays as Slot left it.
void Pack_Timelines(PackFile& file, const std::vector<std::optional<PackTimeline>>& timelines)
{
    PackChunk& chunk = file.Add("TMLN");
    chunk.U32(static_cast<uint32_t>(timelines.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < timelines.size(); ++i)
        slots.push_back(chunk.Slot());
    for (size_t i = 0; i < timelines.size(); ++i)
    {
        if (!timelines[i]) continue;
        const PackTimeline& timeline = *timelines[i];
        chunk.PointHere(slots[i]);
        chunk.Text(timeline.name.c_str());
        chunk.U32(static_cast<uint32_t>(timeline.moments.size()));
        std::vector<uint32_t> bodies;
        for (const PackMoment& moment : timeline.moments)
        {
            chunk.I32(moment.step);
            bodies.push_back(chunk.Slot());
        }
        // Bodies wait until the last step and offset pair is out, keeping the moment table
        // contiguous; bodies[k] belongs to moments[k].
        for (size_t k = 0; k < timeline.moments.size(); ++k)
        {
            if (!timeline.moments[k].runs) continue;
            chunk.PointHere(bodies[k]);
            Pack_EventBody(chunk, timeline.moments[k].row);
        }
    }
}
