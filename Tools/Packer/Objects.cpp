// Object types.
#include "Tools/Packer/Objects.h"

#include <cassert>

namespace
{
constexpr uint32_t kActionRecordSize = 36;
constexpr uint32_t kActionRowAt = 32;
} // namespace

void Pack_EventBody(PackChunk& chunk, std::optional<int32_t> row)
{
    // The count is 1 even without code, so a body takes 8 bytes without a row and 44 with one.
    chunk.U32(1); // one action
    if (!row)
    {
        chunk.U32(0);
        return;
    }
    // The offset word itself takes 4 bytes, so the record starts right behind it: at size 100 the
    // word fills 100 to 103 and points at 104.
    chunk.Local(chunk.Size() + 4);
    const uint32_t action = chunk.Size();
    chunk.Zeros(kActionRecordSize);
    chunk.PatchU32(action + kActionRowAt, static_cast<uint32_t>(*row));
}

namespace
{

void WriteEvents(PackChunk& chunk, const std::vector<PackEvent>& events)
{
    chunk.U32(kPackEventTypes);
    uint32_t typeSlots[kPackEventTypes];
    for (uint32_t& slot : typeSlots)
        slot = chunk.Slot();

    // An event whose type is outside the table would match no pass of the loop below and so would
    // not be written.
    for ([[maybe_unused]] const PackEvent& event : events)
        assert(event.type >= 0 && event.type < kPackEventTypes && "an event type of the table");
    // Grouping by type keeps the given order within each group: events of types 3, 0, 3 become one
    // list for type 0, then a list of two for type 3.
    for (int32_t type = 0; type < kPackEventTypes; ++type)
    {
        std::vector<const PackEvent*> ofType;
        for (const PackEvent& event : events)
            if (event.type == type) ofType.push_back(&event);
        if (ofType.empty()) continue;
        chunk.PointHere(typeSlots[type]);
        chunk.U32(static_cast<uint32_t>(ofType.size()));
        // Event records differ in length, 12 bytes without code and 48 with it, so each needs its
        // own offset.
        std::vector<uint32_t> recordSlots;
        for (size_t i = 0; i < ofType.size(); ++i)
            recordSlots.push_back(chunk.Slot());
        for (size_t i = 0; i < ofType.size(); ++i)
        {
            chunk.PointHere(recordSlots[i]);
            chunk.I32(ofType[i]->subtype);
            Pack_EventBody(chunk, ofType[i]->row);
        }
    }
}
} // namespace

void Pack_Objects(PackFile& file, const std::vector<std::optional<PackObject>>& objects, int version)
{
    PackChunk& chunk = file.Add("OBJT");
    chunk.U32(static_cast<uint32_t>(objects.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < objects.size(); ++i)
        slots.push_back(chunk.Slot());
    for (size_t i = 0; i < objects.size(); ++i)
    {
        if (!objects[i]) continue;
        const PackObject& object = *objects[i];
        chunk.PointHere(slots[i]);
        chunk.Text(object.name.c_str());
        chunk.I32(object.sprite);
        chunk.U32(object.visible ? 1 : 0);
        chunk.U32(object.solid ? 1 : 0);
        chunk.I32(object.depth);
        chunk.U32(object.persistent ? 1 : 0);
        chunk.I32(object.parent);
        chunk.I32(object.mask);
        if (version >= 6)
        {
            chunk.U32(object.usesPhysics ? 1 : 0);
            chunk.U32(object.sensor ? 1 : 0);
            chunk.I32(object.shape);
            chunk.F32(object.density);
            chunk.F32(object.restitution);
            chunk.I32(object.group);
            chunk.F32(object.linearDamping);
            chunk.F32(object.angularDamping);
            // The count stays ahead of the version 9 words while the points come after them, so
            // from version 9 on 12 bytes lie between the two.
            chunk.U32(static_cast<uint32_t>(object.points.size()));
            if (version >= 9)
            {
                chunk.F32(object.friction);
                chunk.U32(object.awake ? 1 : 0);
                chunk.U32(object.kinematic ? 1 : 0);
            }
            for (const auto& [x, y] : object.points)
            {
                chunk.F32(x);
                chunk.F32(y);
            }
        }
        else
        {
            assert(object.points.empty() && "files before version 6 hold no physics");
        }
        // No offset leads to the event table; it is found only by its place directly behind the
        // record and its points.
        WriteEvents(chunk, object.events);
    }
}
