#pragma once
// The older sound interface's asset list: one CSound per entry of the data file's sound chunk
// (read when the game does not use the audio engine) and the sounds loaded at run time, each
// playing through a slot of the SND table (Sound_Main.h) made once, on preparation or at its
// first use, and kept for the run. Main thread.
#include <cstdint>
#include <memory>
#include <string>

class CStream;
struct WadReader;
struct WadChunk;

class CSound
{
public:
    CSound();
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Reads the sound record at file offset `record` (word 1 kind, 2 extension, 3 file name,
    // 4 effects, 5 volume, 6 pan, 7 preload, 8 data index; texts are file offsets, 0 none).
    // False (the reader holds the fault) when a field or text lies outside the file.
    bool LoadFromChunk(WadReader& wad, uint64_t record);
    // Clears, then reads the whole file (save area, else bundle) into the sound's stream; false
    // when there is no such file. Makes the slot at once when `preload` is set.
    bool LoadFromFile(const char* file, int32_t kind, bool preload);
    // Makes the slot of a preloaded sound.
    void Prepare();
    // Makes the slot: an empty one for music files (kind other than 0 with a ".mp3" extension)
    // and kind 3; otherwise a mixer buffer from the data entry, else from the stream (a refused
    // image turns the sound into kind 3 with an empty slot). Then applies the volume.
    void Restore();
    // Forgets the slot (the slot itself stays in the table).
    void Discard() { m_slot = -1; }
    // The slot, made first when there is none.
    int32_t GetSoundId();
    // Frees the texts and the stream and resets every field.
    void Clear();

    int32_t m_kind = 0; // 0 normal, 1 background music, 2 three-dimensional, 3 platform player
    std::string m_extension;
    std::string m_fileName;
    std::unique_ptr<CStream> m_pStream; // a run-time sound's file bytes
    bool m_preload = true;
    int32_t m_effects = 0;
    double m_volume = 1.0;
    double m_pan = 0.0;
    int32_t m_slot = -1;
    const uint8_t* m_pData = nullptr; // the audio data entry: a 32-bit size, then the bytes
    int32_t m_dataIndex = 0;
};

// Empties the list.
void Sound_Init();
// "SOND": prints "Sound_Init()\n"; a count, then record offsets (0 leaves the entry empty). The
// list is replaced only when every record reads.
bool Sound_Load(WadReader& wad, const WadChunk& chunk);
// "AUDO": prints "Wave_Init()\n"; each sound's data = the entry of its data index (null for an
// offset of 0). A data index past the table or an entry past the file fails the load, before any
// sound changes.
bool Sound_WAVs(WadReader& wad, const WadChunk& chunk);
// Makes the slots of the preloaded sounds. True.
bool Sound_Prepare();

int32_t Sound_Number();
bool Sound_Exists(int32_t index);
// The entry's name, or "<undefined>" for an index out of range or an empty entry.
const char* Sound_Name(int32_t index);
// The first index whose sound exists and whose name is `name`; -1 when none.
int32_t Sound_Find(const char* name);
CSound* Sound_Data(int32_t index);
// A new entry named by the whole `file` text: its index, or -1 when the file does not load (the
// entry and its name stay, so the count grows either way).
int32_t Sound_Add(const char* file, int32_t kind, bool preload);
// Loads a new sound in place of entry `index` (the name stays); false outside the count.
bool Sound_Replace(int32_t index, const char* file, int32_t kind, bool preload);
// Deletes the sound and its name; false when the entry is empty or out of range.
bool Sound_Delete(int32_t index);
// Deletes every sound and empties the list.
void FINALIZE_Sound();
