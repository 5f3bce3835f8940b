#pragma once
// Sounds: the "AGRP", "SOND" and "AUDO" chunks, added in that order (the runner judges whether a
// game has audio groups from the groups it has made when it reads the audio data).
//
// AGRP: a count, the record offsets; a record is the offset of the group's name.
// SOND: a count, the record offsets (0 for an empty slot); a record is nine words: name, kind,
// extension text, file name, effects, gain (f32), pan (f32), group, data index.
// AUDO: a count, the entry offsets (0 for an entry without data); an entry is a 32-bit size and
// the bytes (a RIFF WAVE image or an Ogg Vorbis file), each on a 4-byte boundary.
//
// Sounds of audio group n > 0 take their data from the bundle file "audiogroup<n>.dat": "FORM",
// the length - 8, then one "AUDO" chunk laid out as the data file's, offsets from the start of
// the group file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"

// Kind words the runner reads: 1-100 stream from their own file, 0 (and 101) hold a WAVE image,
// 102 Ogg data decoded while it plays, 103 Ogg data decoded whole at load.
constexpr int32_t kPackSoundWave = 0;
constexpr int32_t kPackSoundOggFile = 1;
constexpr int32_t kPackSoundOggMemory = 102;
constexpr int32_t kPackSoundOggDecoded = 103;

struct PackSound
{
    std::string name;
    int32_t kind = kPackSoundWave;
    std::optional<std::string> extension; // none: offset 0
    std::optional<std::string> fileName;  // none: offset 0
    uint32_t effects = 0;
    float gain = 1.0f;
    float pan = 0.0f;
    uint32_t group = 0;
    uint32_t dataIndex = 0;
    bool operator==(const PackSound&) const = default;
};

// Adds "AGRP" with the groups' names.
void Pack_AudioGroups(PackFile& file, const std::vector<std::string>& names);
// Adds "SOND" for the slots (nullopt = empty slot).
void Pack_Sounds(PackFile& file, const std::vector<std::optional<PackSound>>& sounds);
// Adds "AUDO" for the entries (nullopt = offset 0).
void Pack_AudioData(PackFile& file, const std::vector<std::optional<std::vector<uint8_t>>>& entries);
// The bytes of an audio group file holding the entries (nullopt = offset 0).
std::vector<uint8_t> Pack_AudioGroupFile(const std::vector<std::optional<std::vector<uint8_t>>>& entries);
