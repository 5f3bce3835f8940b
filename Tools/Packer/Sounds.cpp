// Sounds, audio groups and audio data.
#include "Tools/Packer/Sounds.h"

namespace
{
// The result points into the optional's string and must not outlive it.
const char* TextOrNull(const std::optional<std::string>& text)
{
    return text ? text->c_str() : nullptr;
}
} // namespace

void Pack_AudioGroups(PackFile& file, const std::vector<std::string>& names)
{
    PackChunk& chunk = file.Add("AGRP");
    chunk.U32(static_cast<uint32_t>(names.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < names.size(); ++i)
        slots.push_back(chunk.Slot());
    // Group names are not optional, so every slot is pointed at a record and a group's number is
    // its position in `names`.
    for (size_t i = 0; i < names.size(); ++i)
    {
        chunk.PointHere(slots[i]);
        chunk.Text(names[i].c_str());
    }
}

void Pack_Sounds(PackFile& file, const std::vector<std::optional<PackSound>>& sounds)
{
    PackChunk& chunk = file.Add("SOND");
    chunk.U32(static_cast<uint32_t>(sounds.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < sounds.size(); ++i)
        slots.push_back(chunk.Slot());
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        // An empty slot keeps its zero offset and its place in the count, so later sounds keep
        // their indices.
        if (!sounds[i]) continue;
        const PackSound& sound = *sounds[i];
        chunk.PointHere(slots[i]);
        chunk.Text(sound.name.c_str());
        chunk.I32(sound.kind);
        chunk.Text(TextOrNull(sound.extension));
        chunk.Text(TextOrNull(sound.fileName));
        chunk.U32(sound.effects);
        chunk.F32(sound.gain);
        chunk.F32(sound.pan);
        chunk.U32(sound.group);
        chunk.U32(sound.dataIndex);
    }
}

void Pack_AudioData(PackFile& file, const std::vector<std::optional<std::vector<uint8_t>>>& entries)
{
    PackChunk& chunk = file.Add("AUDO");
    chunk.U32(static_cast<uint32_t>(entries.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < entries.size(); ++i)
        slots.push_back(chunk.Slot());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // An absent entry differs from an empty one: the empty vector still gets an offset and a
        // size word of 0.
        if (!entries[i]) continue;
        chunk.PointHere(slots[i]);
        chunk.U32(static_cast<uint32_t>(entries[i]->size()));
        chunk.bytes.insert(chunk.bytes.end(), entries[i]->begin(), entries[i]->end());
        // Padding comes after the data and is not part of the size: a 5-byte entry stores size 5,
        // then 3 bytes of padding, so the next entry starts on a 4-byte boundary.
        chunk.Align4();
    }
}

// Reuses Pack_AudioData on a fresh PackFile, so the group file's entries have the same layout as
// the main file's.
std::vector<uint8_t> Pack_AudioGroupFile(const std::vector<std::optional<std::vector<uint8_t>>>& entries)
{
    PackFile file;
    Pack_AudioData(file, entries);
    return file.Build();
}
