// The debug overlay's view of a sync group.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/OggSync.h"

namespace
{
constexpr uint32_t kOutline = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kMarker = 0xFF0000FFu;
constexpr float kLeft = 10.0f, kTop = 100.0f;
// The step leaves a gap of 5 pixels between boxes.
constexpr float kBoxWidth = 100.0f, kBoxStep = 105.0f;
// A block of 4096 frames spans the box: 100 / 8192 pixels per sample and channel.
constexpr float kPixelsPerSample = 0.012207031f;

// Declared apart from the definition to carry the attribute that lets the compiler check the
// arguments against the format string.
void Text(float x, float y, uint32_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
void Text(float x, float y, uint32_t colour, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_SyncOverlayHooks.text(x, y, kOutline, colour, text);
}

// A track's line colour: by its gain, unless the group's source is not playing.
uint32_t TrackColour(ALint state, const cAudio_Sound* sound)
{
    // The source's state is tested first, so the gain decides the colour only while the group
    // plays.
    if (state == AL_INITIAL) return 0xFF00FFFFu;
    if (state == AL_PAUSED) return 0xFFFF0000u;
    if (state == AL_STOPPED) return 0xFFFF00FFu;
    return sound && sound->m_gain > kOggSilentGain ? 0xFF00FF00u : 0xFF0000FFu;
}
} // namespace

SyncOverlayHooks SyncOverlayHooks::Default()
{
    // The finished text goes through "%s", so a percent sign in a file name is not read as a
    // format again.
    return {[](float x, float y, uint32_t outline, uint32_t colour, const char* text)
            { GraphicsPerf::oprintf(x, y, outline, colour, "%s", text); },
            GraphicsPerf::RenderRectangle, [] { return float(GraphicsPerf::ms_heightFont); }};
}
SyncOverlayHooks g_SyncOverlayHooks = SyncOverlayHooks::Default();

void OggAudioSyncDrawDebug()
{
    g_OggAudio.SyncDrawDebug();
}

void COggAudio::SyncDrawDebug()
{
    // An index of -1 means that no group is shown, not even the count line.
    if (m_debugGroup == -1) return;
    COggSyncThread* group = SyncGroup(m_debugGroup);
    if (!group)
    {
        // The chosen index has no group: the number of groups is still worth showing.
        Text(kLeft, kTop, kWhite, "Audio Sync Count %d", SyncGroupCount());
        return;
    }
    const float height = g_SyncOverlayHooks.lineHeight();
    Text(kLeft, kTop, kWhite, "Audio Sync Count %d Debug %d, %d channels, %d fails", SyncGroupCount(),
         m_debugGroup, group->TracksAdded(), group->Underruns());

    const ALuint source = group->Source();
    ALint queued = 0, offset = 0, state = AL_INITIAL;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    const cAudio_Sound* first = group->FirstSound();
    // Without a first sound the marker is placed as for mono.
    const float channels = first ? float(first->m_channels) : 1.0f;
    const float boxes = kTop + 2 * height;
    for (ALint k = 0; k < queued; ++k)
        g_SyncOverlayHooks.rectangle(kLeft + float(k) * kBoxStep, boxes, kBoxWidth, height, kWhite);
    // The offset counts frames, so it is multiplied by the channels to get samples. Halfway
    // through a block, at stereo frame 2048 or mono frame 4096, the marker stands 50 pixels into
    // the 100-pixel box.
    if (queued > 0)
        g_SyncOverlayHooks.rectangle(kLeft + channels * kPixelsPerSample * float(offset), boxes, 1, height,
                                     kMarker);
    Text(kLeft, boxes, kWhite, "%d buffers queued", int(queued));

    // Read once, so that all the lines show their position at the same moment.
    const int64_t clock = group->Clock();
    for (int32_t i = 0; i < group->TracksAdded(); ++i)
    {
        cAudio_Sound* sound = group->TrackSound(i);
        const SOggChannel* track = group->Track(i);
        // Track gives null once the group is cleaned up, because its capacity is then 0 while the
        // count of added tracks stays.
        const int64_t stored = track ? track->trackLength.load() : 0;
        // A track not opened yet has no length.
        const int64_t length = stored > 0 && stored != INT64_MAX ? stored : 0;
        int32_t rate = 0;
        if (sound)
        {
            // The rate may not be known yet. It is worked out on first need, and 44100 is shown if
            // that yields nothing.
            if (sound->m_sampleRate <= 0) CalcSoundInfo(sound);
            rate = sound->m_sampleRate > 0 ? sound->m_sampleRate : 44100;
        }
        // Track 0 stands two lines below the boxes and each further track one line lower. The
        // position is the clock wrapped at the track's length, with 0 for an unknown length to
        // avoid dividing by zero.
        Text(kLeft, boxes + float(2 + i) * height, TrackColour(state, sound),
             "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", int(i),
             sound ? sound->m_fileName.c_str() : "NULL",
             static_cast<long long>(state == AL_INITIAL ? 0 : length), sound ? sound->m_channels : 0, rate,
             static_cast<long long>(length), static_cast<long long>(length > 0 ? clock % length : 0));
    }
}
