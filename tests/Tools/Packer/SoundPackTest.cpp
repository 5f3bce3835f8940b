// Sounds and audio groups in the JSON description: each sound slot with its own data entry read
// from its file (none for a sound streamed from its own file), in the data file for group 0 and
// in its group's file otherwise, groups named, and the faults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Tools/Packer/Description.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Sounds.h"
#include "support/TempFolder.h"

namespace
{
// Same round trip as a packing run: read, then build, with an empty vector on refusal. groupFiles
// receives the name and bytes of each extra audio group file, and may stay null when the caller
// does not look at them. The default folder is the current directory, which is enough for the
// fault cases because they need no readable file.
std::vector<uint8_t> Pack(const std::string& json, std::string& error, const std::string& folder = ".",
                          PackGroupFiles* groupFiles = nullptr)
{
    PackFile file;
    if (!Pack_ReadDescription(json.data(), json.size(), file, error, folder, groupFiles)) return {};
    return file.Build();
}
} // namespace

TEST(PackerSounds, DescriptionMatchesTheBuilderCalls)
{
    TempFolder folder;
    folder.WriteFile("snd/hit.wav", "RIFF-ish");
    folder.WriteFile("music.ogg", "OggS-ish!");
    // Five slots, of which slot 1 is empty. The same music.ogg is used twice: once for a sound in
    // group "music" and once for a sound with no "group", so its bytes must turn up in both output
    // files.
    const std::string json = R"({
      "options": {"newAudio": true},
      "audioGroups": ["audiogroup_default", "music"],
      "sounds": [
        {"name": "snd_hit", "data": "snd/hit.wav", "gain": 0.5},
        null,
        {"name": "snd_song", "kind": "oggMemory", "data": "music.ogg", "group": "music"},
        {"name": "snd_theme", "kind": "oggFile", "file": "theme.ogg"},
        {"name": "snd_jingle", "kind": "oggDecoded", "data": "music.ogg"}
      ]
    })";
    std::string error;
    PackGroupFiles groupFiles;
    const std::vector<uint8_t> bytes = Pack(json, error, folder.Path(), &groupFiles);
    ASSERT_EQ(error, "");

    PackFile file;
    Pack_Header(file, PackHeader{});
    PackOptions options;
    options.newAudio = true;
    Pack_Options(file, options);
    // The description has no scripts, yet its file still holds these empty parts. The expected
    // file must write them too, or the byte comparison fails.
    Pack_Scripts(file, {});
    Pack_GlobalScripts(file, {});
    Pack_GameEndScripts(file, {});
    Pack_EmptyFunctions(file);
    Pack_AudioGroups(file, {"audiogroup_default", "music"});
    // Fills only the fields that differ from sound to sound. Gain and group keep the defaults of
    // PackSound and are set afterwards where the JSON names them.
    auto sound = [](const char* name, int32_t kind, const char* fileName, uint32_t index)
    {
        PackSound s;
        s.name = name;
        s.kind = kind;
        s.fileName = fileName;
        s.dataIndex = index;
        return s;
    };
    // With no "file" key the file name is the sound's own name. The data index is the slot number,
    // so the indices run 0, 2, 3, 4 and skip the null slot.
    PackSound hit = sound("snd_hit", kPackSoundWave, "snd_hit", 0);
    hit.gain = 0.5f;
    PackSound song = sound("snd_song", kPackSoundOggMemory, "snd_song", 2);
    // The group is stored as its place in "audioGroups", where "music" is entry 1.
    song.group = 1;
    // The theme is streamed from theme.ogg and has no data, but it still takes index 3, its slot.
    Pack_Sounds(file, {hit, std::nullopt, song, sound("snd_theme", kPackSoundOggFile, "theme.ogg", 3),
                       sound("snd_jingle", kPackSoundOggDecoded, "snd_jingle", 4)});
    const std::string wave = "RIFF-ish", ogg = "OggS-ish!";
    const std::vector<uint8_t> waveBytes(wave.begin(), wave.end()), oggBytes(ogg.begin(), ogg.end());
    // One entry per sound slot. Slot 1 is null, slot 2 belongs to the group file, slot 3 is
    // streamed, and so only slots 0 and 4 carry bytes here.
    Pack_AudioData(file, {waveBytes, std::nullopt, std::nullopt, std::nullopt, oggBytes});
    EXPECT_EQ(bytes, file.Build());

    // The group's sound has its entry in the group file, at its slot; the rest are empty.
    ASSERT_EQ(groupFiles.size(), 1u);
    // The number in the name is the group's index. Group 0 adds no file of its own, which is why
    // one file is expected for two groups.
    EXPECT_EQ(groupFiles[0].first, "audiogroup1.dat");
    const std::vector<uint8_t> group =
        Pack_AudioGroupFile({std::nullopt, std::nullopt, oggBytes, std::nullopt, std::nullopt});
    EXPECT_EQ(groupFiles[0].second, group);
    EXPECT_EQ(std::string(group.begin(), group.begin() + 4), "FORM");
    EXPECT_EQ(std::string(group.begin() + 8, group.begin() + 12), "AUDO");
    uint32_t length = 0;
    std::memcpy(&length, group.data() + 4, 4);
    // The length word leaves out the eight bytes before the payload, the "FORM" mark and the word
    // itself. A file of 100 bytes would hold 92.
    EXPECT_EQ(length, group.size() - 8);
}

TEST(PackerSounds, FaultsNameTheJsonPath)
{
    // Cases with kind "oggFile" need no data, so they can reach a later fault without a sound file
    // on disk.
    const struct
    {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"sounds": [{"data": "x"}]})", "$.sounds[0].name: missing"},
        {R"({"sounds": [{"name": "a", "kind": "mp3"}]})",
         "$.sounds[0].kind: expected \"wave\", \"oggFile\", \"oggMemory\" or \"oggDecoded\""},
        {R"({"sounds": [{"name": "a"}]})", "$.sounds[0].data: missing"},
        {R"({"sounds": [{"name": "a", "data": "nowhere.wav"}]})",
         "$.sounds[0].data: cannot read \"nowhere.wav\""},
        {R"({"sounds": [{"name": "a", "kind": "oggFile", "data": "x"}]})",
         "$.sounds[0].data: a sound streamed from its file has no data"},
        {R"({"sounds": [{"name": "a", "kind": "oggFile", "group": "music"}]})",
         "$.sounds[0].group: unknown audio group \"music\""},
        {R"({"sounds": [{"name": "a", "kind": "oggFile"}, {"name": "a", "kind": "oggFile"}]})",
         "$.sounds[1].name: sound \"a\" listed twice"},
        {R"({"audioGroups": ["a", "a"]})", "$.audioGroups[1]: audio group \"a\" listed twice"},
        {R"({"sounds": [{"name": "a", "kind": "oggFile", "pan": 1}]})", "$.sounds[0].pan: unknown key"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_TRUE(Pack(c.json, error).empty());
        // The whole message is compared here, not only its start, so any change of wording in the
        // reader must be made in this table as well.
        EXPECT_EQ(error, c.error);
    }
}
