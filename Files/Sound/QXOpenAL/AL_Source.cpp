// Sources, their queues and parameters, and the listener.
#include <algorithm>

#include "Files/Sound/QXOpenAL/ALC_Context.h"
#include "Files/Sound/QXOpenAL/ALu_Mix.h"

namespace
{
// Adds at the tail, so walks from sourceHead, such as the mixer's and the debug overlay's, meet
// the sources in the order they were generated. It overwrites both links, so the source must
// already be off every other list.
void Append(ALCcontext_struct* context, ALsource* source)
{
    source->next = nullptr;
    source->prev = context->sourceTail;
    if (context->sourceTail)
        context->sourceTail->next = source;
    else
        context->sourceHead = source;
    context->sourceTail = source;
}

// Takes a source out in constant time through its own links; a missing neighbour means the source
// was the head or the tail, so that end of the context's list moves instead. The source must be in
// the list: with both links null it would empty the list.
void Unlink(ALCcontext_struct* context, ALsource* source)
{
    if (source->prev)
        source->prev->next = source->next;
    else
        context->sourceHead = source->next;
    if (source->next)
        source->next->prev = source->prev;
    else
        context->sourceTail = source->prev;
    source->next = source->prev = nullptr;
}

// Starts or resumes a source. The buffer queue and its counts are left alone; only the state, the
// mixer's start values and, unless resuming, the read position change.
void Play(ALCcontext_struct* context, ALsource* source)
{
    const int32_t previous = source->state;
    source->state = AL_PLAYING;
    // The mixer hears a source only if this mask shares a bit with the device's. Every play copies
    // the context's mask, so a mask from alSourceSetListenerMask lasts only until the next play.
    source->listenerMask = context->listenerMask;
    // DelayedStart compares this with the time of the last mixed block to place the start inside
    // the next one.
    source->playTime = g_audioTimestamp.load();
    // Makes the mixer take the current gains at once instead of ramping from those of an earlier
    // play; this holds for a resume too.
    source->firstMix = true;
    source->framesMixed = 0;
    // A paused source goes on from the frame and fraction where it stopped; any other state,
    // AL_PLAYING included, starts again from frame 0.
    if (previous == AL_PAUSED) return;
    source->samplePosition = 0;
    source->fraction = 0;
}

// Both ends are allowed. NaN fails both comparisons and so counts as out of range.
bool InRange(float value, float low, float high)
{
    return value >= low && value <= high;
}

// A frame index from a number of frames: truncated, held to 0 .. INT32_MAX.
uint32_t FrameIndex(double frames)
{
    const int32_t index = ALC_SaturateToInt(frames);
    return index > 0 ? uint32_t(index) : 0;
}

// Sets a float parameter; a value out of its range or an unknown parameter sets the error and
// changes nothing.
void SetFloat(ALCcontext_struct* context, ALsource* source, ALenum param, float value)
{
    // `value` is captured by reference, so a case that adjusts it first, as AL_PITCH does, stores
    // the adjusted number. `changed` is raised only when the field was really written.
    auto set = [&](float& field, bool valid)
    {
        if (!valid)
        {
            alSetError(context, AL_INVALID_VALUE);
            return;
        }
        field = value;
        source->changed = true;
    };
    switch (param)
    {
    case AL_CONE_INNER_ANGLE:
        return set(source->coneInnerAngle, InRange(value, 0.0f, 360.0f));
    case AL_CONE_OUTER_ANGLE:
        return set(source->coneOuterAngle, InRange(value, 0.0f, 360.0f));
    case AL_PITCH:
        // Pitch 0 is accepted but raised to 0.001, as a zero pitch gives a step of 0 and the
        // source would never advance. At equal rates and a pitch ratio of 1, 0.001 x 16384 gives a
        // step of 16. Negative values and NaN pass by unchanged and are refused below.
        if (value >= 0.0f) value = std::max(value, 0.001f);
        return set(source->pitch, value >= 0.0f);
    case AL_GAIN:
        return set(source->gain, value >= 0.0f);
    case AL_MIN_GAIN:
        return set(source->minGain, InRange(value, 0.0f, 1.0f));
    case AL_MAX_GAIN:
        return set(source->maxGain, InRange(value, 0.0f, 1.0f));
    case AL_REFERENCE_DISTANCE:
        return set(source->referenceDistance, value >= 0.0f);
    case AL_ROLLOFF_FACTOR:
        return set(source->rolloffFactor, value >= 0.0f);
    case AL_CONE_OUTER_GAIN:
        return set(source->coneOuterGain, InRange(value, 0.0f, 1.0f));
    case AL_MAX_DISTANCE:
        return set(source->maxDistance, value >= 0.0f);
    case AL_DOPPLER_FACTOR:
        return set(source->dopplerFactor, InRange(value, 0.0f, 1.0f));
    case AL_SEC_OFFSET:
    case AL_SAMPLE_OFFSET:
    case AL_BYTE_OFFSET:
        // Written as a negation so that NaN is refused along with negative offsets.
        if (!(value >= 0.0f))
        {
            alSetError(context, AL_INVALID_VALUE);
            return;
        }
        // The offset is not compared with the buffer's length: the mixer wraps it, or moves on
        // along the queue, before it reads. 1.5 seconds in a 44100 Hz buffer becomes frame 66150.
        source->changed = true;
        // Seconds need a buffer's rate: without a current buffer nothing changes.
        if (param == AL_SEC_OFFSET && source->current)
            source->samplePosition = FrameIndex(float(source->current->frequency) * value);
        else if (param == AL_SAMPLE_OFFSET)
            source->samplePosition = FrameIndex(value);
        return;
    default:
        alSetError(context, AL_INVALID_ENUM);
        return;
    }
}

// Whether the read position means anything to a caller: a paused source keeps its place, while a
// stopped or fresh one reports offset 0 whatever samplePosition holds.
bool Playing(const ALsource* source)
{
    return source->state == AL_PLAYING || source->state == AL_PAUSED;
}

double SecondsOffset(const ALsource* source)
{
    // The current buffer supplies the rate, so without one there is no time to give. Frame 22050
    // at 44100 Hz gives 0.5. The offset counts from the start of the current buffer, not of the
    // queue.
    if (!Playing(source) || !source->current) return 0.0;
    return double(source->samplePosition) / double(source->current->frequency);
}

// Looks the source up for a getter: false (and the error set) when the output is missing or the
// name names no source.
ALsource* SourceForGetter(ALCcontext_struct* context, ALuint name, const void* out)
{
    // The output is checked before the name, so a call with both wrong reports AL_INVALID_VALUE.
    if (!out)
    {
        alSetError(context, AL_INVALID_VALUE);
        return nullptr;
    }
    ALsource* source = ALC_FindSource(context, name);
    if (!source) alSetError(context, AL_INVALID_NAME);
    return source;
}

// Points straight at the context's three floats, so the caller must hold the context lock while it
// writes. Null means the parameter is no vector; setting the error is left to the caller, as
// alListenerfv still has other parameters to try.
float* ListenerVector(ALCcontext_struct* context, ALenum param)
{
    switch (param)
    {
    case AL_POSITION:
        return context->listenerPosition;
    case AL_VELOCITY:
        return context->listenerVelocity;
    default:
        return nullptr;
    }
}

void SetListenerGain(ALCcontext_struct* context, float value)
{
    // NaN fails this test too and leaves the old gain in place.
    if (value >= 0.0f)
        context->listenerGain = value;
    else
        alSetError(context, AL_INVALID_VALUE);
}
} // namespace

void alGenSources(ALsizei n, ALuint* names)
{
    // Held to the end of the function. The mixer and the advance take the same lock, so they never
    // see the list half linked.
    ALC_ContextLock hold;
    ALCcontext_struct* context = hold.context;
    if (!context || n <= 0 || !names) return;
    for (ALsizei i = 0; i < n; ++i)
    {
        // A deleted record comes back as it was left: same name, same parameters and state.
        ALsource* source = context->deletedSources;
        if (source)
            context->deletedSources = source->next;
        else
        {
            source = new ALsource;
            source->name = context->nextSourceName++;
        }
        // Must follow the removal from deletedSources, since both lists use `next` and Append
        // clears it. The last one deleted is reused first: after deleting 3 and then 5, the next
        // two names are 5 and 3.
        Append(context, source);
        names[i] = source->name;
    }
}

void alDeleteSources(ALsizei n, const ALuint* names)
{
    ALC_ContextLock hold;
    ALCcontext_struct* context = hold.context;
    if (!context || n <= 0 || !names) return;
    for (ALsizei i = 0; i < n; ++i)
    {
        ALsource* source = ALC_FindSource(context, names[i]);
        // A name that is not found is passed over and the rest are still deleted.
        if (!source) continue;
        // Unlink comes first because it needs the old `next` and then clears it; only after that
        // can the link carry the deleted list. The record is kept for alGenSources, not freed.
        Unlink(context, source);
        source->next = context->deletedSources;
        context->deletedSources = source;
    }
}

void alSourcePlay(ALuint name)
{
    ALC_ContextLock hold;
    if (ALsource* source = ALC_FindSource(hold.context, name)) Play(hold.context, source);
}

// Starts all the sources under one lock, so no block can be mixed between the first and the last
// of them.
void alSourcePlayv(ALsizei n, const ALuint* names)
{
    ALC_ContextLock hold;
    if (!hold.context || n <= 0 || !names) return;
    for (ALsizei i = 0; i < n; ++i)
        if (ALsource* source = ALC_FindSource(hold.context, names[i])) Play(hold.context, source);
}

void alSourcePause(ALuint name)
{
    ALC_ContextLock hold;
    // The mixer and the advance skip any source that is not AL_PLAYING, which freezes the position
    // until Play resumes it.
    if (ALsource* source = ALC_FindSource(hold.context, name)) source->state = AL_PAUSED;
}

void alSourceStop(ALuint name)
{
    ALC_ContextLock hold;
    ALsource* source = ALC_FindSource(hold.context, name);
    if (!source) return;
    source->state = AL_STOPPED;
    // Counts the whole queue as processed, so that alSourceUnqueueBuffers lets the caller take
    // back every buffer. The position needs no reset here: the getters report 0 for a stopped
    // source and Play starts it from frame 0.
    source->buffersProcessed = source->buffersQueued;
}

void alSourceQueueBuffers(ALuint name, ALsizei n, const ALuint* buffers)
{
    ALC_ContextLock hold;
    ALsource* source = ALC_FindSource(hold.context, name);
    if (!source || n <= 0 || !buffers) return;
    for (ALsizei i = 0; i < n; ++i)
    {
        ALbuffer* buffer = ALC_FindBuffer(hold.context, buffers[i]);
        // An unknown name is skipped; the buffers after it still join the queue.
        if (!buffer) continue;
        // The queue links are the buffer's own: a buffer already in a queue cannot join another
        // (or the same one twice) without cutting that queue.
        if (buffer->queuedOn)
        {
            alSetError(hold.context, AL_INVALID_VALUE);
            continue;
        }
        buffer->queuedOn = source;
        buffer->queueNext = nullptr;
        buffer->queuePrev = source->queueTail;
        if (source->queueTail)
            source->queueTail->queueNext = buffer;
        else
            source->queueHead = buffer;
        source->queueTail = buffer;
        ++source->buffersQueued;
    }
    // A source without a current buffer is neither mixed nor advanced, so the head of the queue
    // becomes current. One that already has a buffer keeps it and reaches the new ones through
    // queueNext.
    if (!source->current) source->current = source->queueHead;
}

void alSourceUnqueueBuffers(ALuint name, ALsizei n, ALuint* buffers)
{
    ALC_ContextLock hold;
    ALsource* source = ALC_FindSource(hold.context, name);
    if (!source || n <= 0) return;
    // Only processed buffers may leave, and a refused call takes none. With 3 queued and 2
    // processed, n = 2 returns the two oldest and leaves 1 queued and 0 processed, while n = 3
    // sets the error.
    if (n > source->buffersProcessed || !buffers)
    {
        alSetError(hold.context, AL_INVALID_VALUE);
        return;
    }
    for (ALsizei i = 0; i < n; ++i)
    {
        ALbuffer* buffer = source->queueHead;
        buffers[i] = buffer ? buffer->name : 0;
        if (!buffer) continue;
        // A stopped source can still have this buffer as its current one; clearing it keeps the
        // source from reading a buffer it no longer owns.
        if (source->current == buffer) source->current = nullptr;
        // Read before the buffer's links are cleared below, or the rest of the queue would be
        // lost.
        source->queueHead = buffer->queueNext;
        if (source->queueHead)
            source->queueHead->queuePrev = nullptr;
        else
            source->queueTail = nullptr;
        buffer->queueNext = buffer->queuePrev = nullptr;
        // Without this alSourceQueueBuffers would go on refusing the buffer.
        buffer->queuedOn = nullptr;
    }
    source->buffersQueued -= n;
    source->buffersProcessed -= n;
}

void alSourceSetListenerMask(ALuint name, ALuint mask)
{
    ALC_ContextLock hold;
    if (ALsource* source = ALC_FindSource(hold.context, name)) source->listenerMask = mask;
}

void alSourcef(ALuint name, ALenum param, ALfloat value)
{
    ALC_ContextLock hold;
    if (ALsource* source = ALC_FindSource(hold.context, name)) SetFloat(hold.context, source, param, value);
}

void alSource3f(ALuint name, ALenum param, ALfloat x, ALfloat y, ALfloat z)
{
    ALC_ContextLock hold;
    ALsource* source = ALC_FindSource(hold.context, name);
    if (!source) return;
    // Picks the array to write; the three components are stored without a range check.
    float* vector = param == AL_POSITION    ? source->position
                    : param == AL_DIRECTION ? source->direction
                    : param == AL_VELOCITY  ? source->velocity
                                            : nullptr;
    if (!vector)
    {
        alSetError(hold.context, AL_INVALID_ENUM);
        return;
    }
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
    source->changed = true;
}

void alSourcei(ALuint name, ALenum param, ALint value)
{
    ALC_ContextLock hold;
    ALCcontext_struct* context = hold.context;
    ALsource* source = ALC_FindSource(context, name);
    if (!source) return;
    switch (param)
    {
    case AL_SOURCE_RELATIVE:
    case AL_LOOPING:
        // These two flags take exactly 0 or 1, whereas AL_SOURCE_UNPANNED takes any non-zero value
        // as on.
        if (value != 0 && value != 1)
        {
            alSetError(context, AL_INVALID_VALUE);
            return;
        }
        (param == AL_LOOPING ? source->looping : source->relative) = value == 1;
        break;
    case AL_BUFFER:
    {
        // A playing or paused source keeps its buffer; it must be stopped first.
        if (source->state != AL_STOPPED && source->state != AL_INITIAL)
        {
            alSetError(context, AL_INVALID_VALUE);
            return;
        }
        ALbuffer* buffer = ALC_FindBuffer(context, ALuint(value));
        // The buffer is attached without joining the queue, so the queue links and buffersQueued
        // do not change. With an empty queue and no looping, the source stops at the buffer's end
        // and the buffer stays attached.
        source->current = buffer;
        if (buffer)
            source->samplePosition = uint32_t(buffer->loopStart);
        else
        {
            source->buffersProcessed = 0;
            source->samplePosition = 0;
        }
        break;
    }
    case AL_DISTANCE_MODEL:
        source->distanceModel = value;
        break;
    case AL_SOURCE_UNPANNED:
        source->unpanned = value != 0;
        break;
    default:
        alSetError(context, AL_INVALID_ENUM);
        return;
    }
    // Reached only by accepted values, as the error paths return earlier.
    source->changed = true;
}

void alGetSourcef(ALuint name, ALenum param, ALfloat* out)
{
    ALC_ContextLock hold;
    const ALsource* source = SourceForGetter(hold.context, name, out);
    if (!source) return;
    switch (param)
    {
    case AL_CONE_INNER_ANGLE:
        *out = source->coneInnerAngle;
        return;
    case AL_CONE_OUTER_ANGLE:
        *out = source->coneOuterAngle;
        return;
    case AL_PITCH:
        *out = source->pitch;
        return;
    // Gives the gain the mixer last applied, not the one last set: a new AL_GAIN shows up here
    // only after a block with this source has been mixed.
    case AL_GAIN:
        *out = source->appliedGain;
        return;
    case AL_MIN_GAIN:
        *out = source->minGain;
        return;
    case AL_MAX_GAIN:
        *out = source->maxGain;
        return;
    case AL_REFERENCE_DISTANCE:
        *out = source->referenceDistance;
        return;
    case AL_ROLLOFF_FACTOR:
        *out = source->rolloffFactor;
        return;
    case AL_CONE_OUTER_GAIN:
        *out = source->coneOuterGain;
        return;
    case AL_MAX_DISTANCE:
        *out = source->maxDistance;
        return;
    case AL_DOPPLER_FACTOR:
        *out = source->dopplerFactor;
        return;
    case AL_SEC_OFFSET:
        *out = float(SecondsOffset(source));
        return;
    // A float holds whole frames exactly up to 16777216; later positions may be rounded.
    // alGetSourcei returns them exactly.
    case AL_SAMPLE_OFFSET:
        *out = Playing(source) ? float(source->samplePosition) : 0.0f;
        return;
    case AL_BYTE_OFFSET:
        *out = 0.0f;
        return;
    default:
        // On an error `*out` keeps what the caller had in it.
        alSetError(hold.context, AL_INVALID_ENUM);
        return;
    }
}

void alGetSourcei(ALuint name, ALenum param, ALint* out)
{
    ALC_ContextLock hold;
    const ALsource* source = SourceForGetter(hold.context, name, out);
    if (!source) return;
    switch (param)
    {
    case AL_SOURCE_RELATIVE:
        *out = source->relative;
        return;
    case AL_LOOPING:
        *out = source->looping;
        return;
    case AL_SOURCE_STATE:
        *out = source->state;
        return;
    case AL_BUFFERS_QUEUED:
        *out = source->buffersQueued;
        return;
    case AL_BUFFERS_PROCESSED:
        *out = source->buffersProcessed;
        return;
    case AL_DISTANCE_MODEL:
        *out = source->distanceModel;
        return;
    case AL_SOURCE_TYPE:
        *out = source->sourceType;
        return;
    // Names the buffer being read, which need not be the head of the queue; 0 when there is none.
    case AL_BUFFER:
        *out = source->current ? ALint(source->current->name) : 0;
        return;
    // The float parameters lose their fraction here, so a rolloff factor of 0.5 reads as 0;
    // alGetSourcef gives the full value.
    case AL_CONE_INNER_ANGLE:
        *out = ALC_SaturateToInt(source->coneInnerAngle);
        return;
    case AL_CONE_OUTER_ANGLE:
        *out = ALC_SaturateToInt(source->coneOuterAngle);
        return;
    case AL_REFERENCE_DISTANCE:
        *out = ALC_SaturateToInt(source->referenceDistance);
        return;
    case AL_ROLLOFF_FACTOR:
        *out = ALC_SaturateToInt(source->rolloffFactor);
        return;
    case AL_MAX_DISTANCE:
        *out = ALC_SaturateToInt(source->maxDistance);
        return;
    case AL_DOPPLER_FACTOR:
        *out = ALC_SaturateToInt(source->dopplerFactor);
        return;
    case AL_SEC_OFFSET:
        *out = ALC_SaturateToInt(SecondsOffset(source));
        return;
    case AL_SAMPLE_OFFSET:
        *out = Playing(source) ? ALint(source->samplePosition) : 0;
        return;
    case AL_BYTE_OFFSET:
        *out = 0;
        return;
    default:
        alSetError(hold.context, AL_INVALID_ENUM);
        return;
    }
}

void alDistanceModel(ALenum model)
{
    ALC_ContextLock hold;
    if (!hold.context) return;
    // The range test relies on the distance model constants being consecutive, AL_NONE standing
    // apart from them.
    if (model == AL_NONE || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_DISTANCE_CLAMPED))
        hold.context->distanceModel = model;
    else
        alSetError(hold.context, AL_INVALID_VALUE);
}

void alListenerf(ALenum param, ALfloat value)
{
    ALC_ContextLock hold;
    if (!hold.context) return;
    if (param == AL_GAIN)
        SetListenerGain(hold.context, value);
    else
        alSetError(hold.context, AL_INVALID_ENUM);
}

void alListener3f(ALenum param, ALfloat x, ALfloat y, ALfloat z)
{
    ALC_ContextLock hold;
    if (!hold.context) return;
    float* vector = ListenerVector(hold.context, param);
    if (!vector)
    {
        alSetError(hold.context, AL_INVALID_ENUM);
        return;
    }
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
}

void alListenerfv(ALenum param, const ALfloat* values)
{
    ALC_ContextLock hold;
    ALCcontext_struct* context = hold.context;
    if (!context) return;
    if (!values)
    {
        alSetError(context, AL_INVALID_VALUE);
        return;
    }
    // Position and velocity are tried first and read three floats; of the others, AL_GAIN reads
    // one and AL_ORIENTATION six, so the caller's array must be long enough for its parameter.
    if (float* vector = ListenerVector(context, param))
    {
        for (int i = 0; i < 3; ++i)
            vector[i] = values[i];
        return;
    }
    switch (param)
    {
    case AL_GAIN:
        SetListenerGain(context, values[0]);
        return;
    case AL_ORIENTATION:
        // The first three floats are the `at` vector and the last three `up`: 0, 0, -1, 0, 1, 0
        // gives at (0, 0, -1) and up (0, 1, 0).
        for (int i = 0; i < 3; ++i)
        {
            context->listenerAt[i] = values[i];
            context->listenerUp[i] = values[3 + i];
        }
        return;
    default:
        alSetError(context, AL_INVALID_ENUM);
        return;
    }
}
