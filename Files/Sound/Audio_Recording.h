#pragma once
// Recording: recorders on the capture devices, each delivering what it has captured as 16000 Hz
// mono signed 16-bit samples in a new script buffer with asynchronous event 73 {"buffer_id",
// "channel_index", "data_len"}. Main thread; the capture itself runs on the host's capture
// thread into the device's ring (Files/Sound/QXOpenAL/Host/ALCdevice_capture.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Files/Sound/QXOpenAL/QXOpenAL.h"

struct SRecordingInfo
{
    int32_t sampleRate = 16000;
    ALenum format = AL_FORMAT_MONO16;
    std::string deviceName;
    bool recording = false;
    ALCdevice* device = nullptr;
};

// Recorders by slot (an empty slot is null; a new recorder takes the first empty one).
extern std::vector<std::unique_ptr<SRecordingInfo>> g_recorders;
// The capture device names, rebuilt by Audio_GetRecorderCount (empty until it is first called).
extern std::vector<std::string> g_recordingDevices;

// Rebuilds the device list from the mixer's capture device names and gives its size.
int32_t Audio_GetRecorderCount();
// A new map {"name", "index", "data_format": 4, "sample_rate": 16000, "channels": 0} for a device
// of the list; -1 with "audio_get_recorder_info: device %d not available\n" for an index outside
// it (any index while the list was never built), or "... device %d no longer attached\n" for the
// index one past its end or an empty name.
int32_t Audio_GetRecorderInfo(int32_t device);
// Starts recording on a device of the list: its recorder's slot, or -1 with "out of range",
// "not available", "already recording" or "Unable to open recording device" lines.
int32_t Audio_StartRecording(int32_t device);
// Stops and closes a recording recorder and empties its slot: 0. Otherwise -1 with
// "audio_stop_recording : recorder %d is not currently recording\n". Works with audio off.
int32_t Audio_StopRecording(int32_t recorder);
// Tick step: each recording recorder with more than 0.1 s captured delivers it (event 73).
void Audio_DeliverRecordings();
// Shut-down: every slot in order as Audio_StopRecording does (an empty slot prints its line),
// then the list is emptied.
void Audio_StopAllRecorders();
