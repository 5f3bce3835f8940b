#pragma once
// The audio engine's sound records and the tables that hold them, the numbering of sound ids
// across those tables, the loaders that fill the asset table from the data file and the
// preparation of each sound's playable data. Main thread (the streaming threads read a record's
// Ogg data and paths, which do not change while it plays).
//
// Sound ids name every playable thing in one integer space:
//   0 .. n-1        asset n of the data file (the asset table)
//   100000 + k      buffer sound k
//   200000 + k      play queue k
//   300000 + k      stream k
//   from 400001     a voice (one playing instance; Audio_Voice.h), never reused in a run
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/QXOpenAL/QXOpenAL.h"

struct WadReader;
struct WadChunk;
struct CNoise;

constexpr int32_t kBufferSoundBase = 100000;
constexpr int32_t kQueueSoundBase = 200000;
constexpr int32_t kStreamSoundBase = 300000;
constexpr int32_t BASE_SOUND_INDEX = 400000;

// Whether a sound id names a play queue.
inline bool Audio_IsQueueId(int32_t id)
{
    return id >= kQueueSoundBase && id < kStreamSoundBase;
}

// A mixer buffer name marking a buffer that was freed (0 means none was ever made).
constexpr ALuint kFreedMixerBuffer = ALuint(-1);

// One sound: an asset, a buffer sound, a play queue or a stream.
class cAudio_Sound
{
public:
    cAudio_Sound() = default;
    cAudio_Sound(const cAudio_Sound&) = delete;
    cAudio_Sound& operator=(const cAudio_Sound&) = delete;
    // Deletes the mixer buffer when it is one.
    ~cAudio_Sound();

    // Fills the record from the SOND record at file offset `record`: file name (word 3), kind
    // (word 1), gain (word 5), group (word 7), data index (word 8). False (fault recorded) when a
    // word or text lies outside the file.
    bool LoadFromChunk(WadReader& wad, uint64_t record);
    // Makes the sound playable when it belongs to `group` (or the game has no groups): a mixer
    // buffer from its WAVE image, its Ogg bytes kept for streaming, or its Ogg file decoded whole.
    void Prepare(int32_t group);
    // Deletes the mixer buffer and marks it freed.
    void FreeALBuffer();
    // Played through the streaming threads rather than from a mixer buffer.
    bool Streamed() const { return m_streamedFromFile || m_compressed; }
    // Sets the four flags from the kind word of the data file.
    void SetKind(int32_t kind);

    std::string m_fileName;          // the file a streamed asset plays from; a stream's path
    std::atomic<float> m_gain{1.0f}; // sync group threads read it while they mix
    float m_pitch = 1.0f;
    const uint8_t* m_pData = nullptr; // the data entry: 32-bit size, then the bytes; null until seen
    int32_t m_bufferId = -1;          // the script buffer of a buffer sound
    int32_t m_dataIndex = 0;
    ALuint m_mixerBuffer = 0; // 0 or kFreedMixerBuffer when none
    float m_fadeStartGain = 0.0f;
    float m_fadeTargetGain = 0.0f;
    int64_t m_fadeStartTime = 0; // microseconds of Timing_Time
    int64_t m_fadeEndTime = 0;   // 0: no fade runs
    bool m_streamedFromFile = false;
    bool m_compressed = false;
    bool m_decompressOnLoad = false;
    bool m_destroyPending = false;
    const uint8_t* m_pOggData = nullptr; // the compressed bytes the streaming threads read
    uint32_t m_oggSize = 0;
    std::string m_resolvedPath; // the bundle path a streamed file opens; empty until found
    float m_length = -1.0f;     // seconds; -1 until computed
    int32_t m_sampleRate = 0;
    int32_t m_channels = 1;
    int64_t m_totalFrames = 0;
    float m_startOffset = 0.0f; // seconds where new voices start
    int32_t m_group = 0;
    int32_t m_queueFormat = 0;
    int32_t m_queueChannels = 0;
    CNoise* m_pQueueVoice = nullptr;
    bool m_isQueue = false;
};

// The tables. Assets keep their names beside them (an empty slot has neither); the other three
// are filled by the buffer-sound, queue and stream calls and reuse their first empty slot.
struct AudioAssetSlot
{
    std::unique_ptr<cAudio_Sound> sound;
    std::string name;
    bool named = false;
};
extern std::vector<AudioAssetSlot> g_AudioAssets;
extern std::vector<std::unique_ptr<cAudio_Sound>> g_AudioBufferSounds;
extern std::vector<std::unique_ptr<cAudio_Sound>> g_AudioQueueSounds;
extern std::vector<std::unique_ptr<cAudio_Sound>> g_AudioStreamSounds;

// The mixer source pool: g_NumSources source names (128 after start-up). g_MaxNumPlayingSounds
// caps the voice list (127 before start-up, then the source count).
extern ALuint* g_pAudioSources;
extern int32_t g_NumSources;
extern int32_t g_MaxNumPlayingSounds;
// Set while the engine is suspended; the tick then returns at once.
extern bool g_bAudioInterupt;

// Runtime errors of the argument checks of buffer sounds and play queues. The run installs its
// error raiser (the message becomes a script exception, or only sets the error flag while errors
// are suppressed, after which the engine call returns); by default the message is printed on the
// debug console as a line.
struct AudioScriptHooks
{
    void (*raiseError)(const char* message);
    static AudioScriptHooks Default();
};
extern AudioScriptHooks g_AudioScriptHooks;

// True while the engine runs: the new-audio flag on and audio not switched off.
bool Audio_Enabled();
// The new-audio flag.
bool Audio_Model();

// Chunk loaders, for the chunk table when the new-audio flag is on. SOND: the asset table and its
// names. AGRP: the audio groups. AUDO: the data entries of group 0's sounds. False with the fault
// recorded on a damaged chunk; nothing half-loaded stays.
bool Audio_Load(WadReader& wad, const WadChunk& chunk);
// Before a data file loads: the asset table and the audio groups of an earlier file go (their
// sounds' data and the groups' names point into it), so a file without them keeps none.
void Audio_ResetAssets();
bool AudioGroup_Load(WadReader& wad, const WadChunk& chunk);
// Points every asset of `group` at its entry of the AUDO body `chunk` (offsets from the start of
// the reader's file, which must outlive the sounds). When the game has no audio groups every
// sound counts as group 0 first. Each data index must be below the entry count and each entry
// (offset, size word, bytes) inside the file; a fault fails the load naming the chunk.
bool Audio_WAVs(WadReader& wad, const WadChunk& chunk, int32_t group);

// Shared by the engine's and the older interface's sound chunks. The SOND record table: a 32-bit
// count, then that many record offsets (0: an empty slot). `begin(count)` is called once, then
// `read(i, record, name)` for each record with its name (word 0), until one gives false. False
// (the reader holds the fault) when anything lies outside the file or a read gave false.
bool Audio_ReadSoundTable(WadReader& wad, const WadChunk& chunk, const std::function<void(uint32_t)>& begin,
                          const std::function<bool(uint32_t, uint64_t, const char*)>& read);
// Entry `index` of the AUDO table `chunk` holding `count` entries: its address (the size word,
// then the bytes), or null for an offset of 0. False (the fault recorded) for an index past the
// table or an entry (size word and bytes) past the file.
bool Audio_DataEntry(WadReader& wad, const WadChunk& chunk, uint32_t count, uint32_t index,
                     const uint8_t*& entry);
// Game preparation: the groups' sound lists, then every asset of group 0 prepared in index order.
// Nothing when audio or the new-audio flag is off. Gives true.
bool Audio_Prepare();

// Makes `n` mixer sources, gives the streaming threads the pool and caps the voices at n.
void Audio_CreateSources(int32_t n);
// Detaches and deletes every pool source and frees the pool.
void Audio_DeleteSources();
// Suspend: the tick returns at once and the streaming threads idle; Unsuspend resumes both.
void Audio_Suspend();
void Audio_Unsuspend();

// Lookups.
// The index of the last asset named `name` (byte compare), -1 when none.
int32_t Audio_Find(const char* name);
// The number of entries of the name table; the name of asset i (the caller checks the range).
int32_t Audio_Number();
const char* Audio_Name(int32_t index);
// The record `id` resolves to, or null. Ids outside 0 .. asset count - 1 try the buffer-sound,
// queue and stream tables (a stream marked for destruction resolves to nothing); the asset count
// itself resolves to nothing.
cAudio_Sound* Audio_GetSound(int32_t id);
// The asset name for an asset id, or the name of a voice's sound; "<undefined>" otherwise.
const char* Audio_GetName(int32_t id);
// Asset ids: the slot holds a sound; voice ids: the voice plays; 200000 up to the voice base:
// true without a table check; everything else false. False when audio is off.
bool Audio_Exists(int32_t id);
// The streamed-from-file flag (0 or 1); -1 when audio is off or nothing resolves.
int32_t Audio_GetSoundType(int32_t id);
// Seconds; -1 when audio or the new-audio flag is off, nothing resolves or it cannot be known.
float Audio_SoundLength(int32_t id);
// The output device's name.
const char* Audio_GetDeviceName();
// Reads the mixer error; when there is one prints "OpenAL error: %d (%s)\n" (without a label
// "OpenAL error: %d\n") and returns it.
ALenum checkAL(const char* label);

// One entry of a map the engine hands to scripts: a text, or a real when no text is given.
struct AudioMapEntry
{
    AudioMapEntry(const char* name, const char* value) : key(name), text(value) {}
    AudioMapEntry(const char* name, double value) : key(name), real(value) {}
    const char* key;
    const char* text = nullptr;
    double real = 0.0;
};
// A new ds_map holding `entries` (asynchronous event data, recorder information), made through
// the container hooks the run installs (Files/IO/HttpRequests.h); its index, -1 without them.
int32_t Audio_CreateMap(std::initializer_list<AudioMapEntry> entries);
