/*
 * Routes the older sound calls either to the music player or to a slot's hardware sound, both
 * reached through g_pSoundHW. A name decides first: a music ending in SND_Play, or a match with
 * g_playingMusic in SND_Stop and SND_IsPlaying; otherwise the slot number picks the sound.
 * SND_Init must run before sounds are loaded, because without a hardware layer the add calls still
 * hand out slots but attach nothing to them.
 */
#include "Files/Sound/Sound_Main.h"

#include <cstring>
#include <string>

#include "Files/Base/RunFlags.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/OpenAL/SoundHardware.h"
#include "Files/Sound/QXOpenAL/ALu_Mix.h"
#include "Files/Support/Stream.h"

std::vector<SndSlot> g_SndSlots;
const char* g_pSoundLoadName = nullptr;

namespace
{
// The music SND_Play started (a copy: the caller's text may be freed with its sound).
std::string g_playingMusic;

// The length test keeps the offset from going below the start: "mp3" is shorter than ".mp3" and
// fails at once. The match is case-sensitive.
bool EndsWith(const char* name, const char* ending)
{
    const size_t length = std::strlen(name), size = std::strlen(ending);
    return length >= size && std::strcmp(name + length - size, ending) == 0;
}

HardwareSound* SlotSound(int32_t slot)
{
    return slot >= 0 && size_t(slot) < g_SndSlots.size() ? g_SndSlots[size_t(slot)].sound.get() : nullptr;
}

// The empty test keeps an empty name from matching when no music has been started.
bool IsPlayingMusic(const char* name)
{
    return name && !g_playingMusic.empty() && g_playingMusic == name;
}

// Loads the WAVE image into the slot unless audio is off or no hardware layer was made.
int32_t AddLoaded(const uint8_t* bytes, int32_t size, int32_t kind, bool load, bool copy)
{
    const int32_t slot = SND_AddEmpty(kind);
    // The slot number is returned whether or not a sound was attached, so a valid number does not
    // prove there is something to play. Playing a slot without a sound does nothing.
    if (slot >= 0 && load && g_pSoundHW) g_SndSlots[size_t(slot)].sound = g_pSoundHW->Load(bytes, size, copy);
    return slot;
}
} // namespace

int SND_Init()
{
    // A follow-on game starts over with a new layer.
    delete g_pSoundHW;
    g_pSoundHW = new SoundHardware;
    g_pSoundHW->Init();
    // Slot numbers handed out before this point no longer stand for their sounds, so a CSound must
    // not carry one over into the next game.
    g_SndSlots.clear();
    g_playingMusic.clear();
    Audio_Init();
    return 0;
}

bool SND_End()
{
    // The layer is shut down but not deleted; the pointer stays set until the next SND_Init
    // replaces it.
    if (g_pSoundHW) g_pSoundHW->Quit();
    return true;
}

void Sound_Tick()
{
    if (g_fNoAudio) return;
    if (g_pSoundHW) g_pSoundHW->Tick();
    Audio_Tick();
}

void Sound_Setup(IniFile*) {}

void INITIALIZE_Sound_DirectX()
{
    // The overlay's audio view ("-audiodebug", flag 0x10) draws the mixer's sources.
    g_PerfAudioHooks.drawDebug = QXAudioDrawDebug;
}

void FINALIZATION_Sound_DirectX() {}

int32_t SND_AddFromMemory(const uint8_t* data, int32_t kind)
{
    if (g_fNoAudio || !data) return -1;
    int32_t size = 0;
    // Copied bytewise because the entry need not be aligned for a 32-bit read. For a size of 1000
    // the image is the 1000 bytes from data + 4 on.
    std::memcpy(&size, data, 4);
    return AddLoaded(data + 4, size, kind, kind != 1 && kind != 3, false);
}

int32_t SND_AddFromMemory(CStream& stream, int32_t kind)
{
    if (g_fNoAudio) return -1;
    // The stream goes with its sound, which may be replaced or deleted while the slot lasts.
    return AddLoaded(stream.GetMemory(), stream.GetSize(), kind, kind != 3, true);
}

int32_t SND_AddEmpty(int32_t kind)
{
    if (g_fNoAudio) return -1;
    size_t slot = 0;
    while (slot < g_SndSlots.size() && g_SndSlots[slot].inUse)
        ++slot;
    // With slots 0 to 2 in use the scan ends at 3 and a new slot is appended. Growth may move the
    // slots, so no reference to one may be held across this call; the hardware sounds themselves
    // stay put.
    if (slot == g_SndSlots.size()) g_SndSlots.emplace_back();
    g_SndSlots[slot] = {true, kind == 3 ? 1 : kind, nullptr};
    return int32_t(slot);
}

void SND_Play(const char* name, int32_t slot, bool loop)
{
    if (g_fNoAudio || !g_pSoundHW) return;
    if (name && EndsWith(name, ".mp3"))
    {
        g_pSoundHW->PlayMP3(name, loop);
        g_playingMusic = name;
    }
    else if (name && (EndsWith(name, ".mid") || EndsWith(name, ".midi")))
    {
        g_pSoundHW->PlayMIDI(name, loop);
        // The name is kept as the caller gave it, ending included, so a later stop or query with
        // the same ".mid" name matches.
        g_playingMusic = name;
    }
    else if (HardwareSound* sound = SlotSound(slot))
        g_pSoundHW->Play(sound, loop);
}

void SND_Stop(const char* name, int32_t slot)
{
    if (g_fNoAudio || !g_pSoundHW) return;
    // Only the name that was started stops the music: while "a.mp3" plays, stopping "b.mp3" leaves
    // it running and falls through to the slot.
    if (IsPlayingMusic(name))
    {
        g_pSoundHW->StopMusic();
        g_playingMusic.clear();
    }
    else if (HardwareSound* sound = SlotSound(slot))
        g_pSoundHW->Stop(sound);
}

bool SND_IsPlaying(const char* name, int32_t slot)
{
    if (g_fNoAudio || !g_pSoundHW) return false;
    // The remembered name is not cleared when a track runs out, so the player itself is asked.
    if (IsPlayingMusic(name)) return g_pSoundHW->PlayingMP3();
    HardwareSound* sound = SlotSound(slot);
    return sound && g_pSoundHW->Playing(sound);
}

void SND_StopAll()
{
    if (g_fNoAudio || !g_pSoundHW) return;
    for (SndSlot& slot : g_SndSlots)
        if (slot.sound) g_pSoundHW->Stop(slot.sound.get());
    g_pSoundHW->StopMusic();
}

void SND_Set_Volume(int32_t slot, double volume, int32_t ms)
{
    if (g_fNoAudio || !g_pSoundHW || slot < 0 || size_t(slot) >= g_SndSlots.size()) return;
    const SndSlot& entry = g_SndSlots[size_t(slot)];
    // A null sound stands for the music player here, so every kind 1 slot shares one volume.
    if (entry.kind == 1)
        g_pSoundHW->SetVolume(nullptr, float(volume), ms);
    else if (entry.sound)
        g_pSoundHW->SetVolume(entry.sound.get(), float(volume), ms);
}

void SND_Set_Global_Volume(double volume)
{
    if (g_fNoAudio || !g_pSoundHW) return;
    g_pSoundHW->SetMasterVolume(float(volume));
}

void SND_Delete(int32_t) {}

// CSound::Restore still calls this and SND_Set_Panning, so a sound's effects and pan are stored
// but change nothing through this path.
void SND_Set_Effect(int32_t, int32_t) {}

void SND_Set_Panning(int32_t, double) {}

void Sound_ReportSystemStatus()
{
    constexpr int32_t kAudioSystemStatusEvent = 75;
    CreateAsynEventWithDSMap(
        Audio_CreateMap({{"event_type", "audio_system_status"}, {"status", "available"}}),
        kAudioSystemStatusEvent);
}
