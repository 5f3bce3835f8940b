// The null host's audio: there is no device, so every open fails and the runner mixes on its
// silent device.
#include "Linux_Runner/Host/Host.h"

const char* Host_AudioOpenOutput(int, HostAudioRender, void*, int*, int*)
{
    return "Host_AudioOpenOutput: the null host has no audio device";
}

const char* Host_AudioStartOutput()
{
    return "Host_AudioStartOutput: the null host has no audio device";
}

void Host_AudioStopOutput() {}

void Host_AudioCloseOutput() {}

const char* Host_AudioOpenCapture(HostAudioCapture, void*, int*)
{
    return "Host_AudioOpenCapture: the null host has no audio device";
}

const char* Host_AudioStartCapture()
{
    return "Host_AudioStartCapture: the null host has no audio device";
}

void Host_AudioStopCapture() {}

void Host_AudioCloseCapture() {}
