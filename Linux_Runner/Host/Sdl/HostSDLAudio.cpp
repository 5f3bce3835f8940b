// SDL2 audio: one output device that pulls stereo 32-bit float frames from the mixer on SDL's
// audio thread, and one capture device that pushes mono signed 16-bit samples at the input's own
// rate. SDL runs each callback under its device lock, so pausing a device returns only when its
// callback is not running. Every call here runs on the main thread.
#include <SDL2/SDL.h>

#include <string>

#include "Linux_Runner/Host/Host.h"

namespace
{
constexpr int kOutputRate = 48000;
constexpr Uint16 kBlockFrames = 1024;
constexpr int kCaptureFallbackRate = 48000;

struct Stream
{
    SDL_AudioDeviceID device = 0;
    HostAudioRender render = nullptr;
    HostAudioCapture capture = nullptr;
    void* user = nullptr;
};

Stream s_output, s_capture;
std::string s_failure;

const char* Failure(const char* call)
{
    s_failure = std::string(call) + ": " + SDL_GetError();
    return s_failure.c_str();
}

void OnOutput(void* user, Uint8* stream, int bytes)
{
    const Stream* output = static_cast<const Stream*>(user);
    output->render(output->user, stream, bytes);
}

void OnCapture(void* user, Uint8* stream, int bytes)
{
    const Stream* capture = static_cast<const Stream*>(user);
    capture->capture(capture->user, stream, bytes);
}

// The audio subsystem is opened once per device and closed with it.
const char* InitAudio()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Failure("SDL_InitSubSystem");
    return nullptr;
}

void Close(Stream& stream)
{
    if (stream.device == 0) return;
    SDL_CloseAudioDevice(stream.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    stream = Stream{};
}
} // namespace

const char* Host_AudioOpenOutput(int, HostAudioRender render, void* user, int* rate, int* channels)
{
    Close(s_output);
    if (const char* failure = InitAudio()) return failure;
    s_output.render = render;
    s_output.user = user;
    // Always stereo float at 48000 Hz asked; SDL may choose another rate, never another format.
    SDL_AudioSpec want{}, have{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBlockFrames;
    want.callback = OnOutput;
    want.userdata = &s_output;
    s_output.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (s_output.device == 0)
    {
        const char* failure = Failure("SDL_OpenAudioDevice");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s_output = Stream{};
        return failure;
    }
    *rate = have.freq;
    *channels = 2;
    return nullptr;
}

const char* Host_AudioStartOutput()
{
    if (s_output.device == 0)
    {
        s_failure = "SDL_PauseAudioDevice: no output device is open";
        return s_failure.c_str();
    }
    SDL_PauseAudioDevice(s_output.device, 0);
    return nullptr;
}

void Host_AudioStopOutput()
{
    if (s_output.device != 0) SDL_PauseAudioDevice(s_output.device, 1);
}

void Host_AudioCloseOutput()
{
    Close(s_output);
}

const char* Host_AudioOpenCapture(HostAudioCapture capture, void* user, int* rate)
{
    Close(s_capture);
    if (const char* failure = InitAudio()) return failure;
    s_capture.capture = capture;
    s_capture.user = user;
    SDL_AudioSpec input{};
    int inputRate = kCaptureFallbackRate;
    if (SDL_GetDefaultAudioInfo(nullptr, &input, 1) == 0 && input.freq > 0) inputRate = input.freq;
    SDL_AudioSpec want{}, have{};
    want.freq = inputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBlockFrames;
    want.callback = OnCapture;
    want.userdata = &s_capture;
    s_capture.device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (s_capture.device == 0)
    {
        const char* failure = Failure("SDL_OpenAudioDevice");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s_capture = Stream{};
        return failure;
    }
    *rate = have.freq;
    return nullptr;
}

const char* Host_AudioStartCapture()
{
    if (s_capture.device == 0)
    {
        s_failure = "SDL_PauseAudioDevice: no capture device is open";
        return s_failure.c_str();
    }
    SDL_PauseAudioDevice(s_capture.device, 0);
    return nullptr;
}

void Host_AudioStopCapture()
{
    if (s_capture.device != 0) SDL_PauseAudioDevice(s_capture.device, 1);
}

void Host_AudioCloseCapture()
{
    Close(s_capture);
}
