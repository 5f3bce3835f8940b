// Sound records, their tables, the chunk loaders, start-up and shut-down.
#include "Files/Sound/Audio_Sound.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_BufferSound.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Recording.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/OggAudio.h"
#include "Files/Sound/OggSync.h"
#include "Files/Sound/OpenAL/ALut.h"
#include "Files/Support/WadReader.h"

// Holds the sound records in separate tables told apart by id range, loads and prepares the asset
// sounds, and starts and shuts down the source pool. Loading has an order: Audio_Load makes the
// records, AudioGroup_Load the groups, Audio_WAVs then points each record of a group at its bytes,
// and Audio_Prepare turns group 0's bytes into playable data. Queries take a sound id or, above
// BASE_SOUND_INDEX, a voice id that is first swapped for its sound's id. The tables own their
// records; groups and lookups hand out plain pointers.
std::vector<AudioAssetSlot> g_AudioAssets;
std::vector<std::unique_ptr<cAudio_Sound>> g_AudioBufferSounds;
std::vector<std::unique_ptr<cAudio_Sound>> g_AudioQueueSounds;
std::vector<std::unique_ptr<cAudio_Sound>> g_AudioStreamSounds;
// Owned array of g_NumSources names, made by Audio_CreateSources and released by
// Audio_DeleteSources.
ALuint* g_pAudioSources = nullptr;
int32_t g_NumSources = 0;
// Audio_Init asks for one source more than this, and Audio_CreateSources writes that number back:
// 127 becomes 128. Audio_Quit restores 127, or the pool would grow by one with each restart.
int32_t g_MaxNumPlayingSounds = 127;
bool g_bAudioInterupt = false;
AudioScriptHooks g_AudioScriptHooks = AudioScriptHooks::Default();

namespace
{
constexpr int32_t kVoicesBeforeStartUp = 127;

// The record of table slot `index`, or null.
cAudio_Sound* TableEntry(const std::vector<std::unique_ptr<cAudio_Sound>>& table, int64_t index)
{
    // Callers subtract a table's base from an id, so the index can be negative; it is tested
    // before the cast to size_t, which would turn it into a huge number.
    return index >= 0 && index < int64_t(table.size()) ? table[size_t(index)].get() : nullptr;
}

// Whether a mixer buffer name names a buffer the record made.
bool HasMixerBuffer(ALuint buffer)
{
    return buffer != 0 && buffer != kFreedMixerBuffer;
}
} // namespace

AudioScriptHooks AudioScriptHooks::Default()
{
    // The message is passed as an argument, so a percent sign in it is printed and not read as a
    // format.
    return {[](const char* message) { dbg_csol->Output("%s\n", message); }};
}

bool Audio_Enabled()
{
    return g_UseNewAudio && !g_fNoAudio;
}

bool Audio_Model()
{
    return g_UseNewAudio;
}

cAudio_Sound::~cAudio_Sound()
{
    if (HasMixerBuffer(m_mixerBuffer)) alDeleteBuffers(1, &m_mixerBuffer);
}

void cAudio_Sound::FreeALBuffer()
{
    if (HasMixerBuffer(m_mixerBuffer)) alDeleteBuffers(1, &m_mixerBuffer);
    // The marker keeps a second call or the destructor from deleting the same name again.
    m_mixerBuffer = kFreedMixerBuffer;
}

// Kinds 1 to 100 are streamed from a file and compressed, 102 is compressed only, and 103 is
// decompressed on load without the compressed flag. Flags are set here but not cleared, so the
// caller clears them first.
void cAudio_Sound::SetKind(int32_t kind)
{
    if (kind > 0 && kind <= 100)
    {
        m_streamedFromFile = true;
        m_compressed = true;
    }
    else if (kind == 102)
        m_compressed = true;
    else if (kind == 103)
        m_decompressOnLoad = true;
    // 0 or below, 101 and every other kind of 100 or more: uncompressed.
}

// Reads every field before storing one, so a damaged record leaves the object as it was. The
// remaining members go back to their starting values, and the data pointer stays null until
// Audio_WAVs sets it.
bool cAudio_Sound::LoadFromChunk(WadReader& wad, uint64_t record)
{
    uint32_t kind = 0, fileName = 0, group = 0, dataIndex = 0;
    float gain = 1.0f;
    const char* file = nullptr;
    if (!wad.U32(record + 4, kind) || !wad.U32(record + 12, fileName) || !wad.F32(record + 20, gain) ||
        !wad.U32(record + 28, group) || !wad.U32(record + 32, dataIndex) || !wad.OptionalText(fileName, file))
        return false;
    m_fileName = file ? file : "";
    m_gain = gain;
    m_pitch = 1.0f;
    m_dataIndex = int32_t(dataIndex);
    m_group = int32_t(group);
    m_streamedFromFile = m_compressed = m_decompressOnLoad = false;
    SetKind(int32_t(kind));
    // Not measured yet: Audio_SoundLength works the length out on request and keeps it.
    m_length = -1.0f;
    m_channels = 1;
    m_startOffset = 0.0f;
    m_fadeEndTime = 0;
    m_pData = nullptr;
    m_pOggData = nullptr;
    m_oggSize = 0;
    m_resolvedPath.clear();
    return true;
}

// Runs on the main thread for group 0 and on a loader thread for other groups. A sound with no
// data, or of another group, is left untouched, which lets Audio_Prepare call this on every asset.
void cAudio_Sound::Prepare(int32_t group)
{
    if (g_fNoAudio || !m_pData) return;
    if (g_AudioGroups.Count() == 0)
        m_group = 0;
    else if (m_group != group)
        return;
    if (m_streamedFromFile)
    {
        m_resolvedPath.clear();
        return;
    }
    // The entry was checked against its file when the data pointer was set.
    uint32_t size = 0;
    // The entry starts with its 32-bit size and may lie at any alignment, hence the copy instead
    // of a direct read.
    std::memcpy(&size, m_pData, 4);
    const uint8_t* bytes = m_pData + 4;
    if (m_decompressOnLoad)
    {
        // DecompressOgg is given just the record, so the Ogg bytes and size go onto it before the
        // call.
        m_pOggData = bytes;
        m_oggSize = size;
        const ALuint buffer = g_OggAudio.DecompressOgg(this);
        if (buffer == 0) return;
        m_mixerBuffer = buffer;
        alBufferMarkNeedsFreed(buffer);
    }
    else if (m_compressed)
    {
        // Nothing is copied: the pointer leads into the loaded file, which must stay in memory
        // while the record uses it.
        m_pOggData = bytes;
        m_oggSize = size;
    }
    else
    {
        ALuint buffer = alutCreateBufferFromFileImage(bytes, ALsizei(size));
        if (buffer == 0) return;
        // The buffer is stored on the record only after this check, so the record never names one
        // that failed to fill.
        if (alGetError() != AL_NO_ERROR)
        {
            alDeleteBuffers(1, &buffer);
            return;
        }
        m_mixerBuffer = buffer;
    }
}

// Walks a table made of a count and 32-bit record offsets. `begin` gets the count once, then
// `read` gets each used slot. The result depends on wad.failed alone, so a `read` that returns
// false without a failed wad read ends the loop but still counts as success.
bool Audio_ReadSoundTable(WadReader& wad, const WadChunk& chunk, const std::function<void(uint32_t)>& begin,
                          const std::function<bool(uint32_t, uint64_t, const char*)>& read)
{
    uint32_t count = 0;
    // The count is checked against the chunk before `begin` sees it, so a damaged count cannot
    // size a table.
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    begin(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = int64_t(i);
        uint32_t record = 0, nameOffset = 0;
        const char* name = nullptr;
        // Slot 3's offset lies at 4 + 4 x 3 = 16; the 64-bit constant keeps a large index from
        // wrapping.
        if (!wad.U32(chunk, 4 + 4ull * i, record)) break;
        // An empty slot is skipped but keeps its index, so the ids of later sounds do not shift.
        if (record == 0) continue;
        if (!wad.U32(record, nameOffset) || !wad.Text(nameOffset, name) || !read(i, record, name)) break;
    }
    wad.record = -1;
    return !wad.failed;
}

// Finds entry `index` and leaves `entry` at its size word, not at the bytes after it. Success with
// a null entry means the table holds offset 0, so callers must allow for it.
bool Audio_DataEntry(WadReader& wad, const WadChunk& chunk, uint32_t count, uint32_t index,
                     const uint8_t*& entry)
{
    entry = nullptr;
    // A negative data index arrives cast to unsigned (-1 as 4294967295) and is refused here.
    if (index >= count) return wad.Fail("data index past the entry table", chunk.payload);
    uint32_t offset = 0, size = 0;
    if (!wad.U32(chunk, 4 + 4ull * index, offset)) return false;
    if (offset == 0) return true;
    // For offset 100 and size 50, bytes 104 to 153 must lie in the file. The 64-bit addition
    // cannot wrap near the top of the 32-bit range.
    if (!wad.U32(offset, size) || !wad.Range(offset + 4ull, size)) return false;
    entry = wad.At(offset);
    return true;
}

bool Audio_Load(WadReader& wad, const WadChunk& chunk)
{
    init_csol->Output("Audio_Load()\n");
    std::vector<AudioAssetSlot> assets;
    const bool read = Audio_ReadSoundTable(
        wad, chunk, [&](uint32_t count) { assets.resize(count); },
        [&](uint32_t i, uint64_t record, const char* name)
        {
            auto sound = std::make_unique<cAudio_Sound>();
            if (!sound->LoadFromChunk(wad, record)) return false;
            assets[i] = {std::move(sound), name, true};
            return true;
        });
    if (!read) return false;
    // The new table replaces the old one only once every record has been read, so a failed load
    // keeps the old sounds.
    g_AudioAssets = std::move(assets);
    return true;
}

void Audio_ResetAssets()
{
    // Must come before the clear: group lists hold plain pointers to these records, and a loader
    // thread may still be preparing them.
    g_AudioGroups.Finalise();
    g_AudioAssets.clear();
}

// Names are gathered as pointers into the file and the group list is replaced only after all were
// read, so a bad chunk leaves the present groups alone. Unlike in the sound table, an offset of 0
// is not skipped.
bool AudioGroup_Load(WadReader& wad, const WadChunk& chunk)
{
    init_csol->Output("AudioGroup_Load()\n");
    uint32_t count = 0;
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    std::vector<const char*> names(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = int64_t(i);
        uint32_t record = 0, nameOffset = 0;
        if (!wad.U32(chunk, 4 + 4ull * i, record) || !wad.U32(record, nameOffset) ||
            !wad.Text(nameOffset, names[i]))
            break;
    }
    wad.record = -1;
    if (wad.failed) return false;
    g_AudioGroups.CreateGroups(int32_t(count));
    for (uint32_t i = 0; i < count; ++i)
        g_AudioGroups.GetGroup(int32_t(i))->m_name = names[i];
    return true;
}

bool Audio_WAVs(WadReader& wad, const WadChunk& chunk, int32_t group)
{
    init_csol->Output("Audio_WAVs()\n");
    uint32_t count = 0;
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    const bool noGroups = g_AudioGroups.Count() == 0;
    // Every entry a sound takes is checked before any sound changes, so a bad table loses nothing.
    std::vector<std::pair<cAudio_Sound*, const uint8_t*>> assigned;
    for (size_t i = 0; i < g_AudioAssets.size(); ++i)
    {
        cAudio_Sound* sound = g_AudioAssets[i].sound.get();
        if (!sound) continue;
        // Without groups every sound counts as group 0, whatever its record says; that change is
        // stored further down, once the table has proved good.
        const int32_t soundGroup = noGroups ? 0 : sound->m_group;
        if (soundGroup != group) continue;
        wad.record = int64_t(i);
        const uint8_t* entry = nullptr;
        if (!Audio_DataEntry(wad, chunk, count, uint32_t(sound->m_dataIndex), entry)) break;
        assigned.emplace_back(sound, entry);
    }
    wad.record = -1;
    if (wad.failed) return false;
    if (noGroups)
        for (AudioAssetSlot& slot : g_AudioAssets)
            if (slot.sound) slot.sound->m_group = 0;
    // The pointer may be null for an entry at offset 0; Prepare then passes the sound over.
    for (auto& [sound, data] : assigned)
        sound->m_pData = data;
    return true;
}

bool Audio_Prepare()
{
    if (!Audio_Enabled()) return true;
    g_AudioGroups.InitSoundLists();
    for (AudioAssetSlot& slot : g_AudioAssets)
        if (slot.sound) slot.sound->Prepare(0);
    return true;
}

void Audio_Init()
{
    g_PerfAudioHooks.syncDrawDebug = OggAudioSyncDrawDebug;
    if (g_fNoAudio)
    {
        // With the flag cleared, Audio_Enabled is false and Audio_Quit returns at once.
        g_UseNewAudio = false;
        return;
    }
    if (!g_UseNewAudio) return;
    // An existing listener is kept, which is why its fields are reset below instead of relying on
    // construction.
    if (!g_pAudioListener) g_pAudioListener = std::make_unique<CListener>();
    Audio_CreateSources(g_MaxNumPlayingSounds + 1);
    alDistanceModel(AL_INVERSE_DISTANCE);
    g_pAudioListener->m_x = g_pAudioListener->m_y = g_pAudioListener->m_z = 0.0f;
    g_pAudioListener->m_lookAtX = 0.0f;
    g_pAudioListener->m_lookAtY = 0.0f;
    g_pAudioListener->m_lookAtZ = 1.0f;
    g_pAudioListener->m_upX = 0.0f;
    g_pAudioListener->m_upY = 1.0f;
    g_pAudioListener->m_upZ = 0.0f;
    // OpenAL takes the look direction first and the up vector second; both must match the listener
    // fields set above.
    const float orientation[6] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListenerfv(AL_ORIENTATION, orientation);
    checkAL("Audio_Init");
}

void Audio_CreateSources(int32_t n)
{
    g_NumSources = n;
    g_pAudioSources = new ALuint[size_t(n)]();
    alGenSources(n, g_pAudioSources);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) dbg_csol->Output("Error creating audio sources %d\n", error);
    g_OggAudio.Init(kOggThreadCount, n);
    g_MaxNumPlayingSounds = n;
    checkAL("Audio_CreateSources");
}

void Audio_DeleteSources()
{
    // OpenAL refuses to delete a buffer still attached to a source, so sources let go of theirs
    // before Audio_Quit destroys the records that own the buffers.
    for (int32_t i = 0; i < g_NumSources; ++i)
        alSourcei(g_pAudioSources[i], AL_BUFFER, 0);
    if (g_NumSources > 0) alDeleteSources(g_NumSources, g_pAudioSources);
    delete[] g_pAudioSources;
    g_pAudioSources = nullptr;
    g_NumSources = 0;
}

void Audio_Quit()
{
    if (!g_UseNewAudio) return;
    Audio_StopAllRecorders();
    if (!g_fNoAudio) Audio_StopAll(true);
    g_OggAudio.Quit();
    // Loader threads work on the asset records, so they are joined before g_AudioAssets is
    // cleared.
    g_AudioGroups.Finalise();
    Audio_ClearEmitterVoices();
    Audio_DeleteSources();
    Audio_FreeVoices();
    g_AudioAssets.clear();
    Audio_FreeBufferSoundsAndQueues();
    g_AudioStreamSounds.clear();
    // A later start-up makes the same pool again.
    g_MaxNumPlayingSounds = kVoicesBeforeStartUp;
    g_bAudioInterupt = false;
}

void Audio_Suspend()
{
    dbg_csol->Output("Suspending Audio...\n");
    g_bAudioInterupt = true;
    g_OggAudio.Suspend();
    dbg_csol->Output("Audio Suspended\n");
}

void Audio_Unsuspend()
{
    // The flag does not count: after two suspends the first resume clears it and a second does
    // nothing.
    if (!g_bAudioInterupt) return;
    g_bAudioInterupt = false;
    g_OggAudio.Unsuspend();
}

int32_t Audio_Find(const char* name)
{
    if (!name) return -1;
    // Searches from the end, so of several sounds with one name the highest index wins: "a" in
    // slots 2 and 5 gives 5.
    for (size_t i = g_AudioAssets.size(); i-- > 0;)
        if (g_AudioAssets[i].named && g_AudioAssets[i].name == name) return int32_t(i);
    return -1;
}

int32_t Audio_Number()
{
    return int32_t(g_AudioAssets.size());
}

// The caller keeps the index within 0 .. Audio_Number() - 1. The result is null for a slot without
// a name and otherwise lasts only as long as the table is unchanged.
const char* Audio_Name(int32_t index)
{
    return g_AudioAssets[size_t(index)].named ? g_AudioAssets[size_t(index)].name.c_str() : nullptr;
}

cAudio_Sound* Audio_GetSound(int32_t id)
{
    const int64_t count = int64_t(g_AudioAssets.size());
    if (id >= 0 && id < count) return g_AudioAssets[size_t(id)].sound.get();
    if (id >= 0 && id <= count) return nullptr;
    // An id below a table's base gives a negative index and an id past its end finds nothing, so
    // each miss falls through to the next table.
    if (cAudio_Sound* sound = TableEntry(g_AudioBufferSounds, int64_t(id) - kBufferSoundBase)) return sound;
    if (cAudio_Sound* sound = TableEntry(g_AudioQueueSounds, int64_t(id) - kQueueSoundBase)) return sound;
    cAudio_Sound* stream = TableEntry(g_AudioStreamSounds, int64_t(id) - kStreamSoundBase);
    // A stream waiting to be destroyed is still in its table but is hidden from lookups.
    return stream && !stream->m_destroyPending ? stream : nullptr;
}

const char* Audio_GetName(int32_t id)
{
    if (!g_UseNewAudio) return "<undefined>";
    if (id > BASE_SOUND_INDEX)
    {
        const CNoise* voice = Audio_GetNoiseFromID(id);
        if (!voice) return "<undefined>";
        id = voice->m_soundId;
    }
    // Names belong to asset slots alone; an id from the buffer, queue or stream tables gives
    // "<undefined>".
    if (id >= 0 && id < Audio_Number() && g_AudioAssets[size_t(id)].named)
        return g_AudioAssets[size_t(id)].name.c_str();
    return "<undefined>";
}

bool Audio_Exists(int32_t id)
{
    if (g_fNoAudio) return false;
    if (id > BASE_SOUND_INDEX)
    {
        const CNoise* voice = Audio_GetNoiseFromID(id);
        // A voice id exists only while its voice is playing.
        return voice && Audio_NoiseIsPlaying(voice);
    }
    if (id >= kQueueSoundBase && id < BASE_SOUND_INDEX) return true;
    return id >= 0 && id < Audio_Number() && g_AudioAssets[size_t(id)].sound;
}

int32_t Audio_GetSoundType(int32_t id)
{
    if (g_fNoAudio) return -1;
    const cAudio_Sound* sound = Audio_GetSound(id);
    // 1 means streamed from a file and 0 everything else, so a compressed sound of kind 102 gives
    // 0.
    return sound ? (sound->m_streamedFromFile ? 1 : 0) : -1;
}

float Audio_SoundLength(int32_t id)
{
    if (!Audio_Enabled()) return -1.0f;
    if (id > BASE_SOUND_INDEX)
    {
        const CNoise* voice = Audio_GetNoiseFromID(id);
        if (!voice) return -1.0f;
        id = voice->m_soundId;
    }
    cAudio_Sound* sound = Audio_GetSound(id);
    if (!sound) return -1.0f;
    // Only a positive length counts as known; -1 or 0 is worked out again on the next call.
    if (sound->m_length > 0.0f) return sound->m_length;
    if (sound->Streamed())
    {
        g_OggAudio.CalcSoundInfo(sound);
        return sound->m_length;
    }
    if (!HasMixerBuffer(sound->m_mixerBuffer)) return sound->m_length;
    ALint size = 0, bits = 0, channels = 0, frequency = 0;
    alGetBufferi(sound->m_mixerBuffer, AL_SIZE, &size);
    alGetBufferi(sound->m_mixerBuffer, AL_BITS, &bits);
    alGetBufferi(sound->m_mixerBuffer, AL_CHANNELS, &channels);
    alGetBufferi(sound->m_mixerBuffer, AL_FREQUENCY, &frequency);
    // Guards the divisions below: fewer than 8 bits would make bits / 8 zero.
    if (alGetError() != AL_NO_ERROR || channels <= 0 || bits < 8 || frequency <= 0) return -1.0f;
    // For 176400 bytes of 16-bit stereo: 176400 / 2 / 2 = 44100 frames, which at 44100 Hz is 1
    // second.
    const int32_t frames = size / channels / (bits / 8);
    sound->m_length = float(frames) / float(frequency);
    return sound->m_length;
}

const char* Audio_GetDeviceName()
{
    ALCcontext* context = alcGetCurrentContext();
    // With no current context the device is null, for which OpenAL names the default device.
    return alcGetString(context ? alcGetContextsDevice(context) : nullptr, ALC_DEVICE_SPECIFIER);
}

ALenum checkAL(const char* label)
{
    // Reading the error also clears it, so it is reported once and callers needing the code must
    // use the return value.
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR) return error;
    if (label)
        dbg_csol->Output("OpenAL error: %d (%s)\n", error, label);
    else
        dbg_csol->Output("OpenAL error: %d\n", error);
    return error;
}

int32_t Audio_CreateMap(std::initializer_list<AudioMapEntry> entries)
{
    const int32_t map = g_AsyncContainerHooks.createMap();
    // A negative id means no map was made; it is returned as it is and the entries are dropped.
    if (map < 0) return map;
    for (const AudioMapEntry& entry : entries)
    {
        // A non-null text makes a string entry, otherwise the number is stored.
        if (entry.text)
            g_AsyncContainerHooks.addToMap(map, entry.key, entry.text);
        else
            g_AsyncContainerHooks.addRealToMap(map, entry.key, entry.real);
    }
    return map;
}
