// The host's output device and the silent device it falls back to.
#include "Files/Sound/QXOpenAL/Host/ALCdevice_host.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Sound/QXOpenAL/ALu_Mix.h"
#include "Files/Sound/QXOpenAL/Host/ALC_Host.h"
#include "Files/Support/Timing.h"
#include "Platform/MemoryManager.h"

// Gives the mixer its output: a host stream that pulls mixed blocks through a callback, or a
// silent device whose own thread mixes at real-time pace and discards the result. Until other
// hooks are installed, the table holds stubs whose opens and starts fail, so its entries can be
// called without null checks. ALC_OpenHostOutput drives open, panning, reset and start in that
// order, and a failed open, reset or start leads to the silent device. Both devices render through
// aluRenderBlock, so sources advance the same way on either.
AudioHostHooks g_AudioHostHooks = AudioHostHooks::Default();

namespace
{
const char* NoHostOpenOutput(int, AudioHostRender, void*, int*, int*)
{
    return "audio output: this host has no audio device";
}

const char* NoHostOpenCapture(AudioHostCapture, void*, int*)
{
    return "audio capture: this host has no audio device";
}

const char* NoHostStart()
{
    return "audio: this host has no audio device";
}

void NoHostCall() {}

// The host's audio thread asks for a block: mixed and advanced under one hold of the lock,
// straight into the host's buffer. Bytes past whole frames are silence.
void RenderHostBlock(void* user, uint8_t* stream, int bytes)
{
    ALCdevice_host* device = static_cast<ALCdevice_host*>(user);
    // Stereo float makes 8-byte frames, so a request for 4100 bytes mixes 512 frames and clears
    // the last 4 bytes. A frame size of 0 mixes nothing and clears the whole request.
    const int frameBytes = channelsFromFormat(device->format) * bytesFromFormat(device->format);
    const int frames = frameBytes > 0 && bytes > 0 ? bytes / frameBytes : 0;
    aluRenderBlock(device, stream, frames);
    if (bytes > frames * frameBytes)
        std::memset(stream + frames * frameBytes, 0, size_t(bytes - frames * frameBytes));
}

// The float mixing format for the host's channel count.
int32_t FloatFormatFor(int channels)
{
    switch (channels)
    {
    case 1:
        return AL_FORMAT_MONO_FLOAT32;
    case 2:
        return AL_FORMAT_STEREO_FLOAT32;
    case 4:
        return AL_FORMAT_QUAD32;
    case 6:
        return AL_FORMAT_51CHN32;
    case 7:
        return AL_FORMAT_61CHN32;
    case 8:
        return AL_FORMAT_71CHN32;
    default:
        // 0 marks a channel count without a mixing format; resetPlayback tests for it.
        return 0;
    }
}

// Mixes in real time and throws the output away, so sources advance at their true pace.
intptr_t SilentThread(CThread* thread)
{
    ALCdevice_null* device = static_cast<ALCdevice_null*>(thread->m_pUserData);
    const int64_t frequency = device->frequency;
    const int64_t update = device->updateSize;
    const uint64_t bytes = uint64_t(bytesFromFormat(device->format)) *
                           uint64_t(channelsFromFormat(device->format)) * uint64_t(update);
    void* buffer = MemoryManager::Alloc(bytes, __FILE__, __LINE__);
    int64_t start = device->startTime;
    while (!thread->m_bTerminate)
    {
        // Microseconds since `start` become frames in 64 bits. At 48000 Hz, waking after 50 ms
        // gives 2400 frames; with an update of 1024, two blocks are mixed and the other 352 wait
        // for a later pass.
        int64_t available = (Timing_Time() - start) * frequency / 1000000;
        if (available < update)
        {
            // Never Timing_Sleep: under a test clock that would move the clock itself.
            CThread::Sleep(1);
            continue;
        }
        // A late wake-up catches up by several blocks.
        while (available >= update && !thread->m_bTerminate)
        {
            aluRenderBlock(device, buffer, int(update));
            available -= update;
            // Moves on by the time mixed, not to the present, so a part block still counts next
            // time.
            start += update * 1000000 / frequency;
        }
    }
    MemoryManager::Free(buffer);
    return 0;
}
} // namespace

AudioHostHooks AudioHostHooks::Default()
{
    AudioHostHooks hooks;
    hooks.openOutput = NoHostOpenOutput;
    hooks.startOutput = NoHostStart;
    hooks.stopOutput = NoHostCall;
    hooks.closeOutput = NoHostCall;
    hooks.openCapture = NoHostOpenCapture;
    hooks.startCapture = NoHostStart;
    hooks.stopCapture = NoHostCall;
    hooks.closeCapture = NoHostCall;
    return hooks;
}

ALCdevice_host::~ALCdevice_host()
{
    stopPlayback();
    closePlayback();
}

bool ALCdevice_host::openPlayback(const char*)
{
    if (open) return true;
    // The stream opens stopped, so RenderHostBlock can't run before resetPlayback has set the
    // format it reads.
    const char* failure =
        g_AudioHostHooks.openOutput(int(frequency), RenderHostBlock, this, &hostRate, &hostChannels);
    if (failure)
    {
        dbg_csol->Output("%s\n", failure);
        return false;
    }
    open = true;
    return true;
}

void ALCdevice_host::closePlayback()
{
    if (!open) return;
    g_AudioHostHooks.closeOutput();
    open = false;
}

bool ALCdevice_host::resetPlayback()
{
    if (!open || hostRate <= 0) return false;
    int32_t mixing = FloatFormatFor(hostChannels);
    if (mixing == 0)
    {
        dbg_csol->Output("Warning: unhandled channel count %d, using Stereo\n", hostChannels);
        mixing = AL_FORMAT_STEREO_FLOAT32;
    }
    format = mixing;
    // A later openPlayback asks for this rate, since it passes `frequency` as the wanted one.
    frequency = uint32_t(hostRate);
    return true;
}

bool ALCdevice_host::startPlayback()
{
    if (!open) return false;
    const char* failure = g_AudioHostHooks.startOutput();
    if (!failure) return true;
    dbg_csol->Output("%s\n", failure);
    return false;
}

void ALCdevice_host::stopPlayback()
{
    if (open) g_AudioHostHooks.stopOutput();
}

// Gives up the whole stream rather than stopping it, so resumePlayback must repeat every opening
// step; the host may then report another rate or channel count.
void ALCdevice_host::pausePlayback()
{
    closePlayback();
}

void ALCdevice_host::resumePlayback()
{
    if (!openPlayback("null")) return;
    initPanning();
    if (resetPlayback()) startPlayback();
}

ALCdevice_null::~ALCdevice_null()
{
    // The thread reads this device's fields, so it must have ended before they are destroyed.
    stopPlayback();
}

bool ALCdevice_null::startPlayback()
{
    if (thread.m_bRunning) return true;
    thread.m_pTermMutex = &termMutex;
    // Clears the flag an earlier stop left set, or the new thread would leave its loop at once.
    thread.m_bTerminate = false;
    startTime = Timing_Time();
    return thread.Start(SilentThread, this, "ALCdevice_null thread", CThread::ePriority_Normal);
}

void ALCdevice_null::stopPlayback()
{
    {
        // Held only while the flag is set: waiting with it held could deadlock with a thread that
        // takes it on its way out.
        MutexLock hold(&termMutex);
        thread.m_bTerminate = true;
    }
    thread.WaitForExit();
}

ALCdevice_struct* ALC_OpenHostOutput()
{
    ALCdevice_host* device = new ALCdevice_host;
    bool opened = device->openPlayback("null");
    if (opened)
    {
        device->initPanning();
        opened = device->resetPlayback() && device->startPlayback();
    }
    if (opened) return device;
    // The destructor also stops and closes a stream that opened but failed at reset or start.
    delete device;
    rel_csol->Output("Could not initialize audio output device.  Falling back to use dummy output.\n");
    ALCdevice_null* silent = new ALCdevice_null;
    silent->openPlayback("null");
    silent->initPanning();
    silent->resetPlayback();
    silent->startPlayback();
    return silent;
}
