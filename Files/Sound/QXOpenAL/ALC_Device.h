#pragma once
// The mixer's devices: the abstract device (output format, rate, listener mask, speaker layout
// and panning table), the format helpers and the seam through which alcOpenDevice makes its
// output device.
#include <cstdint>

#include "Files/Sound/QXOpenAL/QXOpenAL.h"

// Channel count and bytes per sample of an OpenAL format code; 0 for both for any other code
// (the rear-only codes 0x1207-0x1209 included).
int channelsFromFormat(int32_t format);
int bytesFromFormat(int32_t format);

// Channels as the speaker map and the panning table number them.
enum eSpeaker
{
    eSpeaker_FrontLeft = 0,
    eSpeaker_FrontRight = 1,
    eSpeaker_FrontCentre = 2,
    eSpeaker_LowFrequency = 3,
    eSpeaker_BackLeft = 4,
    eSpeaker_BackRight = 5,
    eSpeaker_BackCentre = 6,
    eSpeaker_SideLeft = 7,
    eSpeaker_SideRight = 8,
    eSpeaker_Count = 9,
};
constexpr int kPanningRows = 512;

// The abstract device. Every operation does nothing here; each kind overrides its half. The
// playback steps give false when they failed (alcOpenDevice then falls back to the silent device).
struct ALCdevice_struct
{
    ALCdevice_struct() = default;
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;
    virtual ~ALCdevice_struct() = default;

    virtual bool openPlayback(const char* /*name*/) { return true; }
    virtual void closePlayback() {}
    virtual bool resetPlayback() { return true; }
    virtual bool startPlayback() { return true; }
    // When it returns, the device mixes no more until it is started again.
    virtual void stopPlayback() {}
    virtual void pausePlayback() {}
    virtual void resumePlayback() {}
    virtual bool openRecording(int /*rate*/, int /*frames*/) { return true; }
    virtual void closeRecording() {}
    virtual void startRecording() {}
    virtual void stopRecording() {}
    virtual void getRecordingData(void* /*out*/, int /*frames*/) {}
    virtual int getRecordingDataLen() { return 0; }

    // Fills the output channel count, the speaker map and the panning table from the format
    // current at the call.
    void initPanning();

    int32_t alcError = 0;
    int32_t format = AL_FORMAT_STEREO16;
    uint32_t frequency = 48000;
    uint32_t updateSize = 1600; // frames per block of the silent device
    uint32_t listenerMask = 1;  // a source is mixed only when its mask shares a bit with this
    int32_t outputChannels = 2;
    int32_t speakerMap[eSpeaker_Count] = {};          // output k carries the gain of channel speakerMap[k]
    float panning[kPanningRows][eSpeaker_Count] = {}; // row = direction, column = channel
};

// The seam through which alcOpenDevice makes the output device. The default opens the host's
// output and falls back to the silent device; tests and benchmarks install a test device before
// alutInit and put the default back afterwards.
struct ALCDeviceHooks
{
    // Gives an output device that is opened, panned, reset and started; never null.
    ALCdevice_struct* (*openOutput)() = nullptr;

    static ALCDeviceHooks Default();
};
extern ALCDeviceHooks g_ALCDeviceHooks;

// The configuration hooks: no configuration source exists, so each gives the default it is given.
const char* GetConfigValue(const char* block, const char* key, const char* def);
bool ConfigValueExists(const char* block, const char* key);
int GetConfigValueInt(const char* block, const char* key, int def);
float GetConfigValueFloat(const char* block, const char* key, float def);
bool GetConfigValueBool(const char* block, const char* key, bool def);

// Moves speakers of a ring by the configuration key (a list of "name=degrees" entries, names as
// "fl"/"front-left" ...), then sorts the ring by angle with the channels. The key's value is
// empty while the configuration hooks give their defaults, and then nothing changes.
void SetSpeakerArrangement(const char* key, float* angles, int32_t* ring, int count);
// The same for a given value text (the part that reads the entries).
void ApplySpeakerArrangement(const char* key, const char* value, float* angles, int32_t* ring, int count);
