/*
 * Plays the older interface's effects and music on the mixer and runs their fades. Load wraps a
 * WAVE image in a buffer with four sources, and Play uses these in turn. SetVolume only records a
 * step and a count; Tick then applies one step per frame to the sounds in g_SndSlots and to the
 * music through g_MP3Player. Init has to come before any loading or playing, and Quit takes things
 * down in the reverse direction, with the users of the mixer first.
 */
#include "Files/Sound/OpenAL/SoundHardware.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/OpenAL/ALut.h"
#include "Files/Sound/OpenAL/MusicPlayer.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Support/Timing.h"

SoundHardware* g_pSoundHW = nullptr;

namespace
{
// The longest music name the player takes.
constexpr size_t kMaxMusicName = 255;

void ReportAL()
{
    // Reading the error also clears it, so each one is printed once and is not blamed on a later
    // call.
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) dbg_csol->Output("AL Error : %08x(%d)\n", error, error);
}

// Fades count in frames: the game timer's in the newer data-file layout, else the room speed.
double FadeRate()
{
    if (g_isTarn) return g_GameTimer.GetFPS();
    return Run_Room ? double(Run_Room->m_speed) : 30.0;
}

ALint StateOf(ALuint source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// The music name for a MIDI name: its extension (".mid" or ".midi") becomes ".mp3".
std::string Mp3NameOf(const char* name)
{
    std::string text(name);
    const size_t dot = text.rfind('.');
    return (dot == std::string::npos ? text : text.substr(0, dot)) + ".mp3";
}
} // namespace

// Divides the time by the whole milliseconds of a frame: 500 ms at 30 frames per second is 500 /
// 33 = 15 steps, at 60 it is 500 / 16 = 31. The inner max keeps a rate above 1000 from dividing by
// zero, and a time of zero or less gives one step.
int32_t SoundHardware_FadeSteps(int32_t ms, double rate)
{
    const int32_t frameRate = std::max(1, int32_t(rate));
    return std::max(1, ms / std::max(1, 1000 / frameRate));
}

void SoundHardware::Init()
{
    if (g_fNoAudio) return;
    m_mixerStarted = true;
    m_hasMusic = false;
    // The mixer reads no arguments; both pointers are given, so the call is not refused.
    int argc = 0;
    char* noArguments[] = {nullptr};
    alutInit(&argc, noArguments);
    ReportAL();
}

bool SoundHardware::Quit()
{
    if (g_fNoAudio || !m_mixerStarted) return false;
    // The player's source and buffer are deleted through al* calls, so this has to happen while
    // the context still exists.
    g_MP3Player.Release();
    Audio_Quit();
    m_mixerStarted = false;
    return alutExit();
}

void SoundHardware::Tick()
{
    // Fades stand still while audio is suspended and go on from the same step afterwards.
    if (g_bAudioInterupt || g_fNoAudio) return;
    checkAL("SoundHardware::Tick");
    for (SndSlot& slot : g_SndSlots)
    {
        HardwareSound* sound = slot.inUse ? slot.sound.get() : nullptr;
        if (!sound || sound->stepsLeft <= 0) continue;
        sound->volume = std::clamp(sound->volume + sound->step, 0.0f, 1.0f);
        --sound->stepsLeft;
        // Sources that are not playing are left alone; Play sets the gain afresh when it next
        // takes one.
        for (ALuint source : sound->sources)
            if (StateOf(source) == AL_PLAYING) alSourcef(source, AL_GAIN, masterVolume * sound->volume);
    }
    if (g_MP3VolumeNumSteps > 0)
    {
        g_MP3UpdateVolume += g_MP3VolumeStep;
        --g_MP3VolumeNumSteps;
        // Goes through the player's SetVolume, which also stores the value in g_MP3Volume, so
        // music started during or after a fade begins at the volume reached.
        g_MP3Player.SetVolume(g_MP3UpdateVolume);
    }
}

std::unique_ptr<HardwareSound> SoundHardware::Load(const uint8_t* bytes, int32_t size, bool copy)
{
    auto sound = std::make_unique<HardwareSound>();
    if (copy) sound->ownedImage.assign(bytes, bytes + std::max(0, size));
    // The buffer must be built over the sound's own copy when there is one, since the caller's
    // bytes may be gone while it still plays.
    const uint8_t* image = copy ? sound->ownedImage.data() : bytes;
    const ALuint buffer = image && size > 0 ? alutCreateBufferFromFileImage(image, size) : 0;
    if (buffer == 0)
    {
        // Clears whatever error the refused image left, so the next report does not show it.
        alGetError();
        dbg_csol->Output("error on loading sfx\n");
        return nullptr;
    }
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
    {
        dbg_csol->Output("AL error on load %08x(%d)\n", error, error);
        return nullptr;
    }
    sound->buffer = buffer;
    // All four share the one buffer, so overlapping copies cost no extra sample memory.
    alGenSources(4, sound->sources);
    ReportAL();
    for (ALuint source : sound->sources)
        alSourcei(source, AL_BUFFER, ALint(buffer));
    ReportAL();
    if (g_pSoundLoadName) alBufferDebugName(buffer, g_pSoundLoadName);
    return sound;
}

void SoundHardware::Play(HardwareSound* sound, bool loop)
{
    const ALuint source = sound->sources[sound->next];
    // The turn goes 0, 1, 2, 3, 0 without asking whether a source is busy: a fifth play in quick
    // succession restarts the first one.
    sound->next = (sound->next + 1) % 4;
    alSourcef(source, AL_GAIN, masterVolume * sound->volume);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
    ReportAL();
}

void SoundHardware::Stop(HardwareSound* sound)
{
    for (ALuint source : sound->sources)
        alSourceStop(source);
    ReportAL();
}

bool SoundHardware::Playing(HardwareSound* sound)
{
    // One playing source is enough; a sound whose sources are all paused counts as not playing.
    return std::any_of(std::begin(sound->sources), std::end(sound->sources),
                       [](ALuint source) { return StateOf(source) == AL_PLAYING; });
}

bool SoundHardware::Pause(HardwareSound* sound)
{
    if (!Playing(sound)) return false;
    for (ALuint source : sound->sources)
        alSourcePause(source);
    ReportAL();
    return true;
}

void SoundHardware::Resume(HardwareSound* sound)
{
    for (ALuint source : sound->sources)
        alSourcePlay(source);
    ReportAL();
}

void SoundHardware::SetVolume(HardwareSound* sound, float volume, int32_t ms)
{
    // Nothing is heard until Tick runs. A new call replaces a running fade and starts from the
    // volume reached so far: from 1.0 to 0.25 in 15 steps changes it by -0.05 per tick.
    const int32_t steps = SoundHardware_FadeSteps(ms, FadeRate());
    if (!sound)
    {
        g_MP3VolumeStep = (volume - g_MP3UpdateVolume) / float(steps);
        g_MP3VolumeNumSteps = steps;
        return;
    }
    sound->step = (volume - sound->volume) / float(steps);
    sound->stepsLeft = steps;
}

void SoundHardware::PlayMP3(const char* name, bool loop)
{
    if (!name) return;
    // Checked before the current music is stopped, so a refused name leaves it playing. Exactly
    // 255 characters still pass.
    if (std::strlen(name) > kMaxMusicName)
    {
        dbg_csol->Output("MP3 error - %s\n", "music name longer than 255 characters");
        return;
    }
    if (m_hasMusic) StopMusic();
    m_hasMusic = true;
    g_MP3Player.Play(name, loop);
}

void SoundHardware::PlayMIDI(const char* name, bool loop)
{
    // The temporary string lives until the whole call returns, so the pointer stays valid inside
    // PlayMP3.
    if (name) PlayMP3(Mp3NameOf(name).c_str(), loop);
}

void SoundHardware::StopMusic()
{
    m_hasMusic = false;
    g_MP3Player.Stop();
}

void SoundHardware::PauseMusic()
{
    g_MP3Player.Pause();
}

void SoundHardware::ResumeMusic()
{
    g_MP3Player.Resume();
}

bool SoundHardware::PlayingMP3()
{
    return g_MP3Player.IsPlaying();
}
