#pragma once
// Sound as the runner sees it: starting the mixer and the audio engine when a game is prepared,
// ticking them every frame and stopping them at the game's end; and the older sound interface's
// table of playable slots (the SND calls), whose effects play through the sound hardware layer
// and whose music goes to the music player. Slots are never released, so the table only grows.
// Every SND call does nothing while audio is off. Main thread.
#include <cstdint>
#include <memory>
#include <vector>

class CStream;
class IniFile;
struct HardwareSound;

// Makes the sound hardware layer (g_pSoundHW), starts the mixer unless audio is off, empties the
// slot table, then starts the audio engine. Gives 0.
int SND_Init();
// Stops the audio engine and the mixer. Gives true.
bool SND_End();
// Once per frame, unless audio is off: the sound hardware layer's tick, then the engine's.
void Sound_Tick();
// The mixer reads no settings: nothing.
void Sound_Setup(IniFile* ini);
// Tells the game's scripts, once the game has started, that the audio system is there: posts the
// asynchronous system event with {"event_type": "audio_system_status", "status": "available"},
// whatever the audio flags.
void Sound_ReportSystemStatus();
// Start-up and shut-down hooks of the sound module: nothing to do.
void INITIALIZE_Sound_DirectX();
void FINALIZATION_Sound_DirectX();

// One playable slot. Kind 3 is stored as 1 (music); music slots have no hardware sound.
struct SndSlot
{
    bool inUse = false;
    int32_t kind = 0;
    std::unique_ptr<HardwareSound> sound;
};
extern std::vector<SndSlot> g_SndSlots;

// The file name of the sound whose mixer buffer is being made (the buffer's debug name).
extern const char* g_pSoundLoadName;

// A slot for the audio data entry at `data` (a 32-bit size, then a RIFF WAVE image): kinds other
// than 1 and 3 get a hardware sound over the image. Gives the slot, -1 with audio off.
int32_t SND_AddFromMemory(const uint8_t* data, int32_t kind);
// The same over a stream's bytes, loading for every kind but 3.
int32_t SND_AddFromMemory(CStream& stream, int32_t kind);
// The first slot not in use, else a new one: marked in use with the kind and no hardware sound.
int32_t SND_AddEmpty(int32_t kind);
// A name ending ".mp3" plays as music, one ending ".mid" or ".midi" as the ".mp3" of its base
// name; otherwise the slot's hardware sound plays.
void SND_Play(const char* name, int32_t slot, bool loop);
// The playing music when `name` is its name, else the slot's hardware sound.
void SND_Stop(const char* name, int32_t slot);
bool SND_IsPlaying(const char* name, int32_t slot);
// Every slot's hardware sound, then the music.
void SND_StopAll();
// Fades a slot to `volume` over `ms` (at least one tick): a kind-1 slot fades the music.
void SND_Set_Volume(int32_t slot, double volume, int32_t ms);
// The hardware master volume, applied at the next play or fade step.
void SND_Set_Global_Volume(double volume);
// Calls the mixer has no use for: nothing.
void SND_Delete(int32_t slot);
void SND_Set_Effect(int32_t slot, int32_t effects);
void SND_Set_Panning(int32_t slot, double pan);
