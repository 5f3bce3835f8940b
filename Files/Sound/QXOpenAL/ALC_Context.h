#pragma once
// The mixer's objects: buffers, sources, the listener and the one context that holds them. Every
// field here is touched only under the context's "ALC" lock.
#include <atomic>
#include <cstdint>

#include "Files/Sound/QXOpenAL/ALC_Device.h"
#include "Platform/Mutex.h"

// One buffer: sample bytes read in place.
struct ALbuffer
{
    ALbuffer* next = nullptr; // the context's buffers, in creation order
    ALbuffer* prev = nullptr;
    ALbuffer* queueNext = nullptr; // the queue of the source it is queued on
    ALbuffer* queuePrev = nullptr;
    struct ALsource* queuedOn = nullptr; // that source, null when in no queue
    const void* data = nullptr;
    int32_t size = 0; // bytes
    int32_t format = 0;
    int32_t frequency = 0;
    int32_t frameBytes = 0;
    int32_t loopStart = 0;
    int32_t frameCount = 0;
    uint32_t flags = 0; // kBufferOwnsData
    ALuint name = 0;
    char* debugName = nullptr; // engine-heap copy; null reads "test"
};
constexpr uint32_t kBufferOwnsData = 1;

// Gains per output channel (0 at and past the output channel count) and the pitch ratio.
struct SMixingParams
{
    float gains[eSpeaker_Count] = {};
    float pitchRatio = 1.0f;
};

// One source: a player of one buffer or of a queue of buffers.
struct ALsource
{
    ALsource* next = nullptr; // the context's sources (or its deleted sources)
    ALsource* prev = nullptr;
    ALbuffer* queueHead = nullptr;
    ALbuffer* queueTail = nullptr;
    int32_t buffersQueued = 0;
    int32_t buffersProcessed = 0;
    uint32_t listenerMask = 1;
    ALuint name = 0;
    int32_t state = AL_INITIAL;
    bool changed = false;  // set by every accepted parameter change
    bool firstMix = false; // set by play: the next block starts at its gains without a ramp
    bool unpanned = false;
    SMixingParams params;    // the gains and ratio of the last block
    int64_t playTime = 0;    // g_audioTimestamp when play was asked, microseconds
    int32_t framesMixed = 0; // frames of the last block a delayed start was mixed for
    float pitch = 1.0f;
    float appliedGain = 1.0f; // the gain of the last block (AL_GAIN reads this)
    float gain = 1.0f;        // the gain asked for
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = 3.4028235e38f;
    float rolloffFactor = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    bool relative = false;
    bool looping = false;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t samplePosition = 0; // frame index in the current buffer
    uint32_t fraction = 0;       // part of a frame, 1/16384 units
    float dopplerFactor = 1.0f;
    ALbuffer* current = nullptr;
    int32_t sourceType = AL_UNDETERMINED;
    float appliedPitchRatio = 1.0f; // the ratio of the last block; 1.0 before the first

    // Fills `params` with this source's gain per output and pitch ratio for `gain` and the
    // context's listener.
    void calcSourceParams(const struct ALCcontext_struct* context, const ALCdevice_struct* device, float gain,
                          SMixingParams* params) const;
};

struct ALCcontext_struct
{
    explicit ALCcontext_struct(ALCdevice_struct* device) : device(device) {}
    ALCcontext_struct(const ALCcontext_struct&) = delete;
    ALCcontext_struct& operator=(const ALCcontext_struct&) = delete;
    // Frees every source (deleted ones included) and buffer, with the data buffers own.
    ~ALCcontext_struct();

    int32_t lastError = AL_NO_ERROR;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    float listenerPosition[3] = {};
    float listenerVelocity[3] = {};
    float listenerUp[3] = {0.0f, 1.0f, 0.0f};
    float listenerAt[3] = {0.0f, 0.0f, -1.0f};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    float speedOfSound = 343.3f;
    uint32_t listenerMask = 1; // copied into each source as it starts playing
    Mutex lock{"ALC"};
    ALsource* sourceHead = nullptr;
    ALsource* sourceTail = nullptr;
    ALuint nextSourceName = 1;
    ALsource* deletedSources = nullptr; // singly linked through next, last deleted first
    ALbuffer* bufferHead = nullptr;
    ALbuffer* bufferTail = nullptr;
    ALuint nextBufferName = 1;
    ALCdevice_struct* device;
};

// The current context; null until alcMakeContextCurrent.
extern std::atomic<ALCcontext_struct*> g_pCurrentContext;

// Frees a buffer record that is in no list, with its debug name and the data it owns.
void ALC_FreeBuffer(ALbuffer* buffer);
// A number truncated toward zero into the 32-bit range (NaN gives INT32_MIN).
int32_t ALC_SaturateToInt(double value);

// The buffer or source of the name in the context, or null.
ALbuffer* ALC_FindBuffer(ALCcontext_struct* context, ALuint name);
ALsource* ALC_FindSource(ALCcontext_struct* context, ALuint name);

// Holds the current context's lock for the scope; `context` is null when there is none.
class ALC_ContextLock
{
public:
    ALC_ContextLock() : context(g_pCurrentContext.load())
    {
        if (context) context->lock.Lock();
    }
    ALC_ContextLock(const ALC_ContextLock&) = delete;
    ALC_ContextLock& operator=(const ALC_ContextLock&) = delete;
    ~ALC_ContextLock()
    {
        if (context) context->lock.Unlock();
    }
    ALCcontext_struct* const context;
};
