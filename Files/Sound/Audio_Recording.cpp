// Recorders and the delivery of what they capture.
#include "Files/Sound/Audio_Recording.h"

#include <algorithm>

#include "Files/Base/Console.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Sound/Audio_Sound.h"

// Lists capture devices and runs recorders on them, handing captured samples to the script in
// buffers. The device list, filled by Audio_GetRecorderCount, must exist before a recording can
// start, since an index is checked against it. A started recorder owns an open capture device and
// sits in a slot whose number is its public id; each tick, Audio_DeliverRecordings drains the
// recorders that have gathered enough. Stopping closes the device and empties the slot.
std::vector<std::unique_ptr<SRecordingInfo>> g_recorders;
std::vector<std::string> g_recordingDevices;

namespace
{
constexpr int32_t kRecordingEvent = 73;
constexpr int32_t kRecordingRate = 16000;
// In samples, not bytes: at 16000 Hz the ring holds 32000 / 16000 = 2 seconds between deliveries.
constexpr int32_t kRecordingRingSamples = 32000;

enum class DeviceIndex
{
    Valid,
    OutOfRange,   // negative, past the list, or no list yet
    NotAvailable, // one past the end of the list, or an empty name
};

// With 2 devices listed, 0 and 1 are valid unless their name is empty, 2 is NotAvailable, and 3 or
// -1 is OutOfRange. The empty-list test comes first, so index 0 on an empty list is OutOfRange
// rather than NotAvailable.
DeviceIndex CheckDevice(int32_t device)
{
    const int64_t count = int64_t(g_recordingDevices.size());
    if (device < 0 || count == 0 || device > count) return DeviceIndex::OutOfRange;
    if (device == count || g_recordingDevices[size_t(device)].empty()) return DeviceIndex::NotAvailable;
    return DeviceIndex::Valid;
}

// Starts capturing on a recorder; its slot, or -1.
int32_t Start(SRecordingInfo& recorder)
{
    alcCaptureStart(recorder.device);
    checkAL("alcCaptureStart");
    recorder.recording = true;
    for (size_t slot = 0; slot < g_recorders.size(); ++slot)
        if (g_recorders[slot].get() == &recorder) return int32_t(slot);
    dbg_csol->Output("audio_start_recording: error finding recording device\n");
    return -1;
}
} // namespace

int32_t Audio_GetRecorderCount()
{
    // An index is good only until the next rebuild, as the same number may then name another
    // device. Running recorders keep their own copy of the name and are not affected.
    g_recordingDevices.clear();
    // Names separated by NUL, the list ended by an empty name.
    const ALCchar* names = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    // A null list gives no devices. Each step skips one name and its NUL, so "Mic", NUL, "Line",
    // NUL, NUL yields two entries.
    for (const ALCchar* name = names; name && *name; name += std::char_traits<char>::length(name) + 1)
        g_recordingDevices.emplace_back(name);
    return int32_t(g_recordingDevices.size());
}

int32_t Audio_GetRecorderInfo(int32_t device)
{
    switch (CheckDevice(device))
    {
    case DeviceIndex::OutOfRange:
        dbg_csol->Output("audio_get_recorder_info: device %d not available\n", device);
        return -1;
    case DeviceIndex::NotAvailable:
        dbg_csol->Output("audio_get_recorder_info: device %d no longer attached\n", device);
        return -1;
    case DeviceIndex::Valid:
        break;
    }
    // Reached with a valid index only, so the name lookup stays inside the list. The caller
    // receives the map's id, or the negative value Audio_CreateMap passes on.
    return Audio_CreateMap({{"name", g_recordingDevices[size_t(device)].c_str()},
                            {"index", double(device)},
                            {"data_format", 4.0},
                            {"sample_rate", double(kRecordingRate)},
                            {"channels", 0.0}});
}

int32_t Audio_StartRecording(int32_t device)
{
    switch (CheckDevice(device))
    {
    case DeviceIndex::OutOfRange:
        dbg_csol->Output("audio_start_recording: device %d out of range\n", device);
        return -1;
    case DeviceIndex::NotAvailable:
        dbg_csol->Output("audio_start_recording: device %d not available\n", device);
        return -1;
    case DeviceIndex::Valid:
        break;
    }
    const std::string& name = g_recordingDevices[size_t(device)];
    // Recorders are matched by device name, not index, so the match survives a rebuilt list. Two
    // devices with the same name count as one here.
    for (auto& recorder : g_recorders)
    {
        if (!recorder || recorder->deviceName != name) continue;
        if (recorder->recording)
        {
            dbg_csol->Output("audio_start_recording: device %d already recording\n", device);
            return -1;
        }
        return Start(*recorder);
    }
    // Reusing the first empty slot keeps the list short; the insert returns a fresh iterator
    // because growing the vector invalidates the old one.
    auto empty = std::find(g_recorders.begin(), g_recorders.end(), nullptr);
    if (empty == g_recorders.end()) empty = g_recorders.insert(g_recorders.end(), nullptr);
    ALCdevice* capture =
        alcCaptureOpenDevice(name.c_str(), kRecordingRate, AL_FORMAT_MONO16, kRecordingRingSamples);
    checkAL("alcCaptureOpenDevice");
    // The slot is still null at this point, so a failed open leaves nothing behind but an empty
    // slot for the next start to take.
    if (!capture)
    {
        dbg_csol->Output("audio_start_recording : Unable to open recording device '%s'\n", name.c_str());
        return -1;
    }
    *empty = std::make_unique<SRecordingInfo>();
    SRecordingInfo& recorder = **empty;
    recorder.device = capture;
    recorder.deviceName = name;
    return Start(recorder);
}

int32_t Audio_StopRecording(int32_t recorder)
{
    SRecordingInfo* info = recorder >= 0 && recorder < int32_t(g_recorders.size())
                               ? g_recorders[size_t(recorder)].get()
                               : nullptr;
    if (!info || !info->recording)
    {
        dbg_csol->Output("audio_stop_recording : recorder %d is not currently recording\n", recorder);
        return -1;
    }
    alcCaptureStop(info->device);
    alcCaptureCloseDevice(info->device);
    // The slot is emptied, not erased, so the ids of the other recorders stay the same. Samples
    // not delivered by now go with the closed device.
    g_recorders[size_t(recorder)].reset();
    return 0;
}

void Audio_DeliverRecordings()
{
    for (size_t slot = 0; slot < g_recorders.size(); ++slot)
    {
        SRecordingInfo* recorder = g_recorders[slot].get();
        if (!recorder || !recorder->recording) continue;
        ALCint count = 0;
        alcGetIntegerv(recorder->device, ALC_CAPTURE_SAMPLES, 1, &count);
        // The comparison is strict: 1600 samples are exactly 0.1 s and wait, while 1601 are
        // delivered.
        if (double(count) / double(recorder->sampleRate) <= 0.1) continue;
        // Each mono 16-bit sample takes two bytes, so 1601 samples ask for 3202 bytes.
        const int32_t bufferId = CreateBuffer(count * 2, eBuffer_Format_Fast, 0);
        IBuffer* buffer = GetIBuffer(bufferId);
        if (!buffer || buffer->GetSize() < count * 2)
        {
            // The heap refused the samples' room: they wait in the ring for the next tick.
            if (bufferId >= 0) FreeIBuffer(bufferId);
            continue;
        }
        alcCaptureSamples(recorder->device, buffer->GetData(), count);
        buffer->SetUsedSize(std::min(count * 2, buffer->GetSize()));
        const int32_t map = Audio_CreateMap({{"buffer_id", double(bufferId)},
                                             {"channel_index", double(slot)},
                                             {"data_len", double(count) * 2.0}});
        CreateAsynEventWithDSMapAndBuffer(map, bufferId, kRecordingEvent);
    }
}

void Audio_StopAllRecorders()
{
    // Audio_StopRecording empties slots without removing them, so the loop's bound holds steady.
    for (size_t slot = 0; slot < g_recorders.size(); ++slot)
        Audio_StopRecording(int32_t(slot));
    g_recorders.clear();
}
