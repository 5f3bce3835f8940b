// The mixing step, the resamplers and the advance of the sources.
#include "Files/Sound/QXOpenAL/ALu_Mix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Sound/QXOpenAL/ALC_Context.h"
#include "Files/Support/Timing.h"
#include "Platform/MemoryManager.h"

std::atomic<int64_t> g_mixerTimestamp{0};
std::atomic<int64_t> g_audioTimestamp{0};

// The mix buffer (output channels x frames floats) and one source's resampled frames; grown when
// a block needs more, never shrunk, touched only under the context lock.
float* g_pMixingBuffer = nullptr;
uint64_t g_sizeMixingBuffer = 0;
float* g_pTempMixingBuffer = nullptr;
uint64_t g_sizeTempMixingBuffer = 0;

namespace
{
constexpr float kByteScale = 0.0078125f;       // 1 / 128
constexpr float kShortScale = 0.000030517578f; // 1 / 32768
constexpr float kRampThreshold = 1.1920929e-7f;
constexpr float kSilentGain = 0.001f;

// Where a source reads: a buffer, a frame in it and the part of a frame (1/16384 units).
struct Cursor
{
    const ALbuffer* buffer;
    uint64_t position;
    uint32_t fraction;
};

enum class Wrap
{
    Inside, // the position lies in the cursor's buffer
    Ended,  // a non-looping source ran out of buffers
};

// Brings the cursor's position into its buffer: a looping source wraps in the same buffer, a
// queued one goes on along its queue. `moved` counts the buffers left behind, the one left at the
// end of the queue included.
Wrap WrapCursor(Cursor& cursor, bool looping, bool queued, int& moved)
{
    moved = 0;
    while (cursor.position >= uint64_t(cursor.buffer->frameCount))
    {
        const ALbuffer* buffer = cursor.buffer;
        if (looping)
        {
            // Stepping back by the loop's length as often as needed, in one go: a step longer
            // than a short looping buffer wraps several times.
            const int64_t length = int64_t(buffer->frameCount) - buffer->loopStart;
            if (length <= 0) return Wrap::Ended; // a buffer of no frames cannot loop
            const uint64_t excess = cursor.position - uint64_t(buffer->frameCount);
            cursor.position = uint64_t(buffer->loopStart) + excess % uint64_t(length);
            return Wrap::Inside;
        }
        if (!queued) return Wrap::Ended;
        ++moved;
        if (!buffer->queueNext) return Wrap::Ended;
        cursor.position -= uint64_t(buffer->frameCount);
        cursor.buffer = buffer->queueNext;
    }
    return Wrap::Inside;
}

// The frame interpolated towards: the next one, wrapping for a looping source; the same frame at
// the end of a non-looping buffer (no look-ahead into the next queued buffer).
uint64_t NextFrame(const Cursor& cursor, bool looping)
{
    const uint64_t next = cursor.position + 1;
    const uint64_t count = uint64_t(cursor.buffer->frameCount);
    if (next < count) return next;
    if (!looping) return cursor.position;
    const uint64_t length = count - uint64_t(cursor.buffer->loopStart);
    return uint64_t(cursor.buffer->loopStart) + (next - count) % length;
}

// Samples as they lie in a buffer (read with memcpy: the data file keeps them unaligned), as
// floats before scaling.
struct Byte
{
    static float Load(const uint8_t* p) { return float(int(*p) - 128); }
    static constexpr int kBytes = 1;
    static constexpr float kScale = kByteScale;
};
struct Short
{
    static float Load(const uint8_t* p)
    {
        int16_t v;
        std::memcpy(&v, p, sizeof v);
        return float(v);
    }
    static constexpr int kBytes = 2;
    static constexpr float kScale = kShortScale;
};
struct Float
{
    static float Load(const uint8_t* p)
    {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static constexpr int kBytes = 4;
    static constexpr float kScale = 1.0f;
};

// One output frame from the frame at `here`, interpolated towards `next` by the fraction.
template <int Channels, typename Sample, bool Interpolate>
inline void ResampleFrame(float* frame, const uint8_t* here, const uint8_t* next, uint32_t fraction)
{
    constexpr int kBytes = Sample::kBytes;
    if constexpr (Interpolate)
    {
        const float f = float(fraction) / 16384.0f;
        for (int c = 0; c < Channels; ++c)
        {
            const float v =
                Sample::Load(next + c * kBytes) * f + Sample::Load(here + c * kBytes) * (1.0f - f);
            frame[c] = Sample::kScale == 1.0f ? v : v * Sample::kScale;
        }
    }
    else
    {
        for (int c = 0; c < Channels; ++c)
            frame[c] = Sample::Load(here + c * kBytes) * Sample::kScale;
    }
}

// How many of the next `frames` output frames read a frame whose next one lies in the same
// buffer (no wrap, no end): those need no checks.
int ClearRun(const Cursor& cursor, uint64_t step, int frames)
{
    const uint64_t count = uint64_t(cursor.buffer->frameCount);
    if (cursor.position + 1 >= count) return 0;
    if (step == 0) return frames;
    // Frame k reads position + ((fraction + k x step) >> 14), which must stay below count - 1.
    const uint64_t room = (count - 1 - cursor.position) * 16384 - cursor.fraction;
    const uint64_t run = (room - 1) / step + 1;
    return run < uint64_t(frames) ? int(run) : frames;
}

template <int Channels, typename Sample, bool Interpolate>
int Resample(float* scratch, int frames, const ALbuffer* buffer, const ALsource* source,
             const ALCdevice_struct* device)
{
    constexpr int kFrameBytes = Channels * Sample::kBytes;
    const bool looping = source->looping;
    const bool queued = source->queueHead != nullptr;
    Cursor cursor{buffer, source->samplePosition, source->fraction};
    int moved = 0;
    // An offset set past the buffer's end is brought inside before anything is read.
    if (WrapCursor(cursor, looping, queued, moved) == Wrap::Ended) return 0;
    const uint64_t step = uint64_t(aluSourceStep(source, buffer, device));
    int k = 0;
    while (k < frames)
    {
        const uint8_t* data = static_cast<const uint8_t*>(cursor.buffer->data);
        // Most frames: the next frame is the following one and the position stays inside.
        uint64_t position = cursor.position;
        uint32_t fraction = cursor.fraction;
        for (const int end = k + ClearRun(cursor, step, frames - k); k < end; ++k)
        {
            const uint8_t* here = data + position * kFrameBytes;
            ResampleFrame<Channels, Sample, Interpolate>(scratch + k * Channels, here, here + kFrameBytes,
                                                         fraction);
            const uint64_t t = fraction + step;
            position += t >> 14;
            fraction = uint32_t(t & 0x3FFF);
        }
        cursor.position = position;
        cursor.fraction = fraction;
        if (k == frames) break;
        if (cursor.position >= uint64_t(cursor.buffer->frameCount))
        {
            // The run's last step left the buffer.
            if (WrapCursor(cursor, looping, queued, moved) == Wrap::Ended) return k;
            continue;
        }
        // A frame at the buffer's end: the next frame wraps or repeats, and the step may leave
        // the buffer.
        const uint8_t* here = data + cursor.position * kFrameBytes;
        const uint8_t* next = data + NextFrame(cursor, looping) * kFrameBytes;
        ResampleFrame<Channels, Sample, Interpolate>(scratch + k * Channels, here, next, cursor.fraction);
        ++k;
        const uint64_t t = cursor.fraction + step;
        cursor.position += t >> 14;
        cursor.fraction = uint32_t(t & 0x3FFF);
        if (cursor.position >= uint64_t(cursor.buffer->frameCount) &&
            WrapCursor(cursor, looping, queued, moved) == Wrap::Ended)
            return k;
    }
    return frames;
}

// Indexed [channels][bytes per sample].
const aluResampler g_convertResampleFunct[3][5] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, Resample<1, Byte, false>, Resample<1, Short, true>, nullptr, Resample<1, Float, true>},
    {nullptr, Resample<2, Byte, true>, Resample<2, Short, true>, nullptr, Resample<2, Float, true>},
};

// How much of source channel i reaches output channel j.
float RouteFactor(int sourceChannels, int outputChannels, int i, int j)
{
    if (sourceChannels == 1) return 1.0f;
    if (sourceChannels != 2) return 0.0f;
    const int side = j < 2 ? j : (j >= 4 ? (j % 2) : -1); // 0 left, 1 right, -1 centre and low
    switch (outputChannels)
    {
    case 1:
        return 0.5f;
    case 2:
        return j == i ? 1.0f : 0.0f;
    case 4:
        return j % 2 == i ? 1.0f : 0.0f;
    case 6:
    case 8:
        if (j == 2 || j == 3) return 0.5f;
        return side == i ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

void EnsureBuffer(float*& buffer, uint64_t& size, uint64_t bytes)
{
    if (bytes <= size) return;
    MemoryManager::Free(buffer);
    buffer = static_cast<float*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__));
    size = buffer ? bytes : 0;
}

// A source started after the last block begins the frames of its delay into this one: the time
// since that block, at the buffer's rate. Gives the first frame to mix.
int DelayedStart(const ALsource* source, const ALbuffer* buffer, int frames)
{
    const int64_t mixed = g_mixerTimestamp.load();
    if (source->samplePosition != 0 || mixed <= 0) return 0;
    const int64_t since = source->playTime - mixed;
    if (since <= 0 || buffer->frequency <= 0) return 0;
    const int64_t rate = buffer->frequency;
    const int64_t delay = since > INT64_MAX / rate ? INT64_MAX : since * rate;
    if (delay < 1000000) return 0;
    const int64_t delayFrames = delay / 1000000;
    return delayFrames < frames ? int(delayFrames) : 0;
}

void WriteOut(const ALCdevice_struct* device, void* out, const float* mix, int samples)
{
    switch (bytesFromFormat(device->format))
    {
    case 4:
        std::memcpy(out, mix, size_t(samples) * sizeof(float));
        return;
    case 2:
    {
        int16_t* to = static_cast<int16_t*>(out);
        for (int k = 0; k < samples; ++k)
        {
            const float v = mix[k] * 32768.0f;
            to[k] = int16_t(std::max(-32768.0f, std::min(32767.0f, v)));
        }
        return;
    }
    default:
        return;
    }
}

void MixSources(ALCcontext_struct* context, ALCdevice_struct* device, void* out, int frames)
{
    const int outputChannels = channelsFromFormat(device->format);
    int widest = 0;
    auto heard = [device](const ALsource* source) {
        return source->state == AL_PLAYING && source->current &&
               (source->listenerMask & device->listenerMask);
    };
    for (ALsource* source = context->sourceHead; source; source = source->next)
        if (heard(source)) widest = std::max(widest, channelsFromFormat(source->current->format));

    const uint64_t samples = uint64_t(outputChannels) * uint64_t(frames);
    EnsureBuffer(g_pMixingBuffer, g_sizeMixingBuffer, samples * sizeof(float));
    EnsureBuffer(g_pTempMixingBuffer, g_sizeTempMixingBuffer, uint64_t(widest) * frames * sizeof(float));
    if (!g_pMixingBuffer || (widest > 0 && !g_pTempMixingBuffer)) return;
    std::memset(g_pMixingBuffer, 0, samples * sizeof(float));

    for (ALsource* source = context->sourceHead; source; source = source->next)
    {
        if (!heard(source)) continue;
        const ALbuffer* buffer = source->current;
        const int start = DelayedStart(source, buffer, frames);
        const int count = frames - start;
        source->framesMixed = start > 0 ? count : 0;

        const bool first = source->firstMix;
        if (first)
        {
            source->appliedGain = source->gain;
            source->calcSourceParams(context, device, source->gain, &source->params);
            source->firstMix = false;
        }
        SMixingParams target;
        source->calcSourceParams(context, device, source->gain, &target);

        const int channels = channelsFromFormat(buffer->format);
        const int bytes = bytesFromFormat(buffer->format);
        const aluResampler resample = aluFindResampler(channels, bytes);
        if (!resample)
        {
            dbg_csol->Output("no mixing function for %d source channels %d source bytes\n", channels, bytes);
            continue;
        }
        source->appliedPitchRatio = target.pitchRatio;
        const int produced = resample(g_pTempMixingBuffer, count, buffer, source, device);
        Mix(channels, g_pTempMixingBuffer, outputChannels, g_pMixingBuffer + uint64_t(start) * outputChannels,
            source->params.gains, target.gains, first ? 0 : count, 0, std::min(count, produced));
        source->params = target;
        source->appliedGain = source->gain;
    }
    WriteOut(device, out, g_pMixingBuffer, int(samples));
}

void MixLocked(ALCcontext_struct* context, ALCdevice_struct* device, void* out, int frames)
{
    if (frames > 0) MixSources(context, device, out, frames);
    g_mixerTimestamp = Timing_Time();
}

void AdvanceLocked(ALCcontext_struct* context, ALCdevice_struct* device, int frames)
{
    for (ALsource* source = context->sourceHead; source; source = source->next)
    {
        if (source->state != AL_PLAYING || !source->current) continue;
        const int advanced = source->framesMixed > 0 ? source->framesMixed : frames;
        const uint64_t step = uint64_t(aluSourceStep(source, source->current, device));
        const uint64_t t = uint64_t(advanced) * step + source->fraction;
        Cursor cursor{source->current, source->samplePosition + (t >> 14), uint32_t(t & 0x3FFF)};
        int moved = 0;
        const Wrap wrap = WrapCursor(cursor, source->looping, source->queueHead != nullptr, moved);
        source->buffersProcessed += moved;
        source->fraction = cursor.fraction;
        if (wrap == Wrap::Ended)
        {
            // The end of a queue leaves no current buffer; a single buffer stays attached.
            if (source->queueHead && !source->looping) source->current = nullptr;
            source->state = AL_STOPPED;
            source->samplePosition = 0;
            source->fraction = 0;
            continue;
        }
        source->current = const_cast<ALbuffer*>(cursor.buffer);
        source->samplePosition = uint32_t(cursor.position);
    }
}
} // namespace

int32_t aluSourceStep(const ALsource* source, const ALbuffer* buffer, const ALCdevice_struct* device)
{
    const float step = float(buffer->frequency) * (source->pitch * source->appliedPitchRatio) /
                       float(device->frequency) * 16384.0f;
    if (!(step > 0.0f)) return 0;
    if (step >= 2147483647.0f) return INT32_MAX;
    return int32_t(step);
}

aluResampler aluFindResampler(int channels, int bytes)
{
    if (channels < 0 || channels > 2 || bytes < 0 || bytes > 4) return nullptr;
    return g_convertResampleFunct[channels][bytes];
}

namespace
{
enum class Gain
{
    Silent,   // 0.001 or less and unchanging: adds nothing
    Constant, // unchanging
    Ramp,     // grows by its increment each frame
};

// The gains of one source channel on each output.
struct ChannelGains
{
    float from[eSpeaker_Count];
    float inc[eSpeaker_Count];
    Gain kind[eSpeaker_Count];
};

// Adds every source channel into every output in one pass over the frames, so the ramps of all
// pairs run side by side; each output still takes its source channels in order. kSources and
// kOutputs are the counts when known at compile time (0: the arguments).
template <int kSources, int kOutputs>
void MixFrames(const float* in, int sources, int outputs, float* out, const ChannelGains* gains, int count)
{
    const int sc = kSources > 0 ? kSources : sources;
    const int oc = kOutputs > 0 ? kOutputs : outputs;
    float g[2][eSpeaker_Count];
    for (int i = 0; i < sc; ++i)
        for (int j = 0; j < oc; ++j)
            g[i][j] = gains[i].from[j];
    for (int k = 0; k < count; ++k)
    {
        const float* frameIn = in + uint64_t(k) * sc;
        float* frame = out + uint64_t(k) * oc;
        for (int i = 0; i < sc; ++i)
        {
            for (int j = 0; j < oc; ++j)
            {
                if (gains[i].kind[j] == Gain::Ramp)
                {
                    frame[j] += frameIn[i] * g[i][j];
                    g[i][j] += gains[i].inc[j];
                }
                else if (gains[i].kind[j] == Gain::Constant)
                    frame[j] += frameIn[i] * gains[i].from[j];
            }
        }
    }
}
} // namespace

void Mix(int sourceChannels, const float* source, int outputChannels, float* out, const float* current,
         const float* target, int ramp, int start, int count)
{
    // Only mono and stereo sources reach any output.
    if (sourceChannels < 1 || sourceChannels > 2 || outputChannels <= 0 || outputChannels > eSpeaker_Count)
        return;
    ChannelGains gains[2];
    for (int i = 0; i < sourceChannels; ++i)
    {
        for (int j = 0; j < outputChannels; ++j)
        {
            const float f = RouteFactor(sourceChannels, outputChannels, i, j);
            const float from = f * current[j];
            const float to = f * target[j];
            const float inc = ramp > 0 ? (to - from) * (1.0f / float(ramp)) : 0.0f;
            gains[i].from[j] = from;
            gains[i].inc[j] = inc;
            gains[i].kind[j] = f == 0.0f                         ? Gain::Silent
                               : std::fabs(inc) > kRampThreshold ? Gain::Ramp
                               : std::fabs(from) > kSilentGain   ? Gain::Constant
                                                                 : Gain::Silent;
        }
    }
    float* into = out + uint64_t(start) * outputChannels;
    if (sourceChannels == 1 && outputChannels == 2)
        MixFrames<1, 2>(source, 1, 2, into, gains, count);
    else if (sourceChannels == 2 && outputChannels == 2)
        MixFrames<2, 2>(source, 2, 2, into, gains, count);
    else
        MixFrames<0, 0>(source, sourceChannels, outputChannels, into, gains, count);
}

bool aluMixData(ALCdevice_struct* device, void* out, int frames)
{
    ALC_ContextLock hold;
    if (!hold.context) return false;
    MixLocked(hold.context, device, out, frames);
    return true;
}

void aluAdvanceSource(ALCdevice_struct* device, int frames)
{
    ALC_ContextLock hold;
    if (!hold.context) return;
    AdvanceLocked(hold.context, device, frames);
}

void aluRenderBlock(ALCdevice_struct* device, void* out, int frames)
{
    ALC_ContextLock hold;
    if (!hold.context)
    {
        const int bytes = channelsFromFormat(device->format) * bytesFromFormat(device->format);
        std::memset(out, 0, size_t(std::max(frames, 0)) * size_t(bytes));
        return;
    }
    MixLocked(hold.context, device, out, frames);
    AdvanceLocked(hold.context, device, frames);
}
