#pragma once
// The sound hardware layer: starts and stops the mixer for the older sound interface and the
// audio engine alike, plays the older interface's effects (four mixer sources per sound, taken in
// turn, so four copies overlap at most) and fades them and the music one step per tick. One
// instance, g_pSoundHW, made by SND_Init. Every mixer error on these paths is printed and
// ignored. Main thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "Files/Sound/QXOpenAL/QXOpenAL.h"

// A sound effect on the mixer: one buffer over its WAVE image, four sources given the buffer.
struct HardwareSound
{
    ALuint buffer = 0;
    ALuint sources[4] = {};
    int32_t next = 0;    // the source the next play takes
    float volume = 1.0f; // 0 .. 1
    float step = 0.0f;   // volume change per tick while a fade runs
    int32_t stepsLeft = 0;
    // A copy of an image whose owner may go first (a run-time sound's file bytes): the mixer
    // reads the buffer's samples where they lie for as long as the slot lasts.
    std::vector<uint8_t> ownedImage;
};

class SoundHardware
{
public:
    // Starts the mixer (alutInit) unless audio is off; a pending mixer error afterwards is printed
    // as "AL Error : %08x(%d)\n".
    void Init();
    // Only when audio is on and Init started the mixer: releases the music player, stops the
    // audio engine, then the mixer (alutExit). Gives alutExit's result, false when there was
    // nothing to stop.
    bool Quit();
    // Once per frame, nothing while audio is off or suspended: one step of every running fade.
    void Tick();

    // A sound over the RIFF WAVE image (which must outlive it unless `copy` is set); null, with
    // "error on loading sfx\n" or "AL error on load %08x(%d)\n", when the mixer refuses it.
    std::unique_ptr<HardwareSound> Load(const uint8_t* bytes, int32_t size, bool copy);
    // Plays on the next of the four sources at master volume x the sound's volume.
    void Play(HardwareSound* sound, bool loop);
    void Stop(HardwareSound* sound);
    bool Playing(HardwareSound* sound);
    // Pauses all four when one plays; false when none did.
    bool Pause(HardwareSound* sound);
    void Resume(HardwareSound* sound);
    void SetMasterVolume(float volume) { masterVolume = volume; }
    // A fade to `volume` over `ms`, in ticks at the game's frame rate (the game timer's in the
    // newer data-file layout, else the room speed, 30 without a room), at least one tick. Null
    // fades the music, whose volume is not limited; a sound's stays within 0 .. 1.
    void SetVolume(HardwareSound* sound, float volume, int32_t ms);

    // Music: stops the current music, then plays the file (looked up as the music player does).
    void PlayMP3(const char* name, bool loop);
    // The same for the MP3 file of the MIDI name's base name (".mid" or ".midi" becomes ".mp3").
    void PlayMIDI(const char* name, bool loop);
    void StopMusic();
    void PauseMusic();
    void ResumeMusic();
    bool PlayingMP3();

    float masterVolume = 1.0f;

private:
    bool m_mixerStarted = false;
    bool m_hasMusic = false; // a music name is current
};

extern SoundHardware* g_pSoundHW;

// The tick count of a fade of `ms` at `rate` frames per second (a rate below 1 counts as 1).
int32_t SoundHardware_FadeSteps(int32_t ms, double rate);
