#pragma once
// The output devices of a run: the host's output stream, and the silent device that mixes on
// its own thread in real time when the host has no usable output.
#include "Files/Sound/QXOpenAL/ALC_Device.h"
#include "Platform/Thread.h"

// Opens the host's output (open, panning, reset, start); when a step fails, prints the host's
// line on the debug console and "Could not initialize audio output device.  Falling back to use
// dummy output.\n" on the console, and gives a started silent device instead. Never null.
ALCdevice_struct* ALC_OpenHostOutput();

// Output through the host: the host's audio thread pulls each block, mixed straight into the
// host's buffer.
struct ALCdevice_host final : ALCdevice_struct
{
    ~ALCdevice_host() override;
    bool openPlayback(const char* name) override;
    void closePlayback() override;
    // Chooses the float mixing format by the host's channel count (1, 2, 4, 6, 7 or 8; any
    // other mixes stereo after a warning) and takes the host's rate.
    bool resetPlayback() override;
    bool startPlayback() override;
    void stopPlayback() override;
    void pausePlayback() override;
    void resumePlayback() override;

    bool open = false;
    int hostRate = 0;
    int hostChannels = 0;
};

// The silent device: stereo 16-bit at 48000 Hz, mixing blocks of the update size on its own
// thread ("ALCdevice_null thread") as fast as real time passes, and throwing the output away.
struct ALCdevice_null final : ALCdevice_struct
{
    ~ALCdevice_null() override;
    bool startPlayback() override;
    // Sets the stop flag and waits for the thread, so nothing mixes after it returns.
    void stopPlayback() override;

    CThread thread;
    Mutex termMutex{"TermMutex"};
    // Timing_Time when playback started: the thread mixes the time since then, however late it
    // first runs.
    int64_t startTime = 0;
};
