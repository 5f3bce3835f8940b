// Devices, the context, the alc* calls and error reporting.
#include "Files/Sound/QXOpenAL/ALC_Context.h"

#include "Files/Base/Console.h"
#include "Files/Sound/QXOpenAL/Host/ALCdevice_host.h"
#include "Platform/MemoryManager.h"

// Atomic because threads other than the main one look it up as well. Null means that no context is
// current.
std::atomic<ALCcontext_struct*> g_pCurrentContext{nullptr};

// The pending error: set by every failing al* call, read and cleared only by alGetError.
std::atomic<ALenum> g_ALError{AL_NO_ERROR};

// The table alcOpenDevice calls through. Another openOutput put here is used by later opens, while
// devices already open are unaffected.
ALCDeviceHooks g_ALCDeviceHooks = ALCDeviceHooks::Default();

ALCDeviceHooks ALCDeviceHooks::Default()
{
    ALCDeviceHooks hooks;
    hooks.openOutput = ALC_OpenHostOutput;
    return hooks;
}

// Channels per frame, with 0 for a format not listed. Multiplied by bytesFromFormat it gives the
// frame size: AL_FORMAT_STEREO16 is 2 x 2 = 4 bytes. A new format needs a case in both functions.
int channelsFromFormat(int32_t format)
{
    switch (format)
    {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_MONO16:
    case AL_FORMAT_MONO_FLOAT32:
    case AL_FORMAT_MONO_DOUBLE:
        return 1;
    case AL_FORMAT_STEREO8:
    case AL_FORMAT_STEREO16:
    case AL_FORMAT_STEREO_FLOAT32:
    case AL_FORMAT_STEREO_DOUBLE:
        return 2;
    case AL_FORMAT_QUAD8:
    case AL_FORMAT_QUAD16:
    case AL_FORMAT_QUAD32:
    case AL_FORMAT_QUAD8_LOKI:
    case AL_FORMAT_QUAD16_LOKI:
        return 4;
    case AL_FORMAT_51CHN8:
    case AL_FORMAT_51CHN16:
    case AL_FORMAT_51CHN32:
        return 6;
    case AL_FORMAT_61CHN8:
    case AL_FORMAT_61CHN16:
    case AL_FORMAT_61CHN32:
        return 7;
    case AL_FORMAT_71CHN8:
    case AL_FORMAT_71CHN16:
    case AL_FORMAT_71CHN32:
        return 8;
    default:
        return 0;
    }
}

// Bytes of a single channel's sample, not of a frame: AL_FORMAT_51CHN16 gives 2 although its frame
// takes 12. Unlisted formats give 0.
int bytesFromFormat(int32_t format)
{
    switch (format)
    {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_STEREO8:
    case AL_FORMAT_QUAD8:
    case AL_FORMAT_51CHN8:
    case AL_FORMAT_61CHN8:
    case AL_FORMAT_71CHN8:
    case AL_FORMAT_QUAD8_LOKI:
        return 1;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO16:
    case AL_FORMAT_QUAD16:
    case AL_FORMAT_51CHN16:
    case AL_FORMAT_61CHN16:
    case AL_FORMAT_71CHN16:
    case AL_FORMAT_QUAD16_LOKI:
        return 2;
    case AL_FORMAT_QUAD32:
    case AL_FORMAT_51CHN32:
    case AL_FORMAT_61CHN32:
    case AL_FORMAT_71CHN32:
    case AL_FORMAT_MONO_FLOAT32:
    case AL_FORMAT_STEREO_FLOAT32:
        return 4;
    case AL_FORMAT_MONO_DOUBLE:
    case AL_FORMAT_STEREO_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

void ALC_FreeBuffer(ALbuffer* buffer)
{
    // Without the flag the samples belong to someone else and must be left alone. The debug name
    // is the buffer's own in either case.
    if (buffer->flags & kBufferOwnsData) MemoryManager::Free(const_cast<void*>(buffer->data));
    MemoryManager::Free(buffer->debugName);
    delete buffer;
}

int32_t ALC_SaturateToInt(double value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, is caught here
    // too and gives INT32_MIN.
    if (!(value >= double(INT32_MIN))) return value > 0.0 ? INT32_MAX : INT32_MIN;
    // Both limits are tested before the cast, because converting an out-of-range double is
    // undefined. 3e9 gives INT32_MAX, and -2.7 is cut towards zero to -2.
    if (value >= double(INT32_MAX)) return INT32_MAX;
    return int32_t(value);
}

// Frees the live sources, then those on the deleted list, then the buffers. A source must be on
// only one of the two lists, or it would be deleted twice. The device is not touched: closing it
// is left to alcCloseDevice.
ALCcontext_struct::~ALCcontext_struct()
{
    for (ALsource* source = sourceHead; source;)
    {
        // The link is read first, because the node holding it is gone after the delete.
        ALsource* next = source->next;
        delete source;
        source = next;
    }
    for (ALsource* source = deletedSources; source;)
    {
        ALsource* next = source->next;
        delete source;
        source = next;
    }
    for (ALbuffer* buffer = bufferHead; buffer;)
    {
        ALbuffer* next = buffer->next;
        ALC_FreeBuffer(buffer);
        buffer = next;
    }
}

// Walks the context's list from the head. It takes no lock itself, so the list must not change
// meanwhile. Name 0 never matches, which lets it stand for "no buffer".
ALbuffer* ALC_FindBuffer(ALCcontext_struct* context, ALuint name)
{
    if (!context || name == 0) return nullptr;
    for (ALbuffer* buffer = context->bufferHead; buffer; buffer = buffer->next)
        if (buffer->name == name) return buffer;
    return nullptr;
}

// Searches the live list only: a source moved to deletedSources can no longer be reached by its
// name, though its memory remains until the context goes.
ALsource* ALC_FindSource(ALCcontext_struct* context, ALuint name)
{
    if (!context || name == 0) return nullptr;
    for (ALsource* source = context->sourceHead; source; source = source->next)
        if (source->name == name) return source;
    return nullptr;
}

// The device name is ignored; the hook alone decides what is opened.
ALCdevice* alcOpenDevice(const ALCchar*)
{
    return g_ALCDeviceHooks.openOutput();
}

ALCboolean alcCloseDevice(ALCdevice* device)
{
    if (!device) return ALC_FALSE;
    // Playback ends before the output is closed and the object deleted. alutExit has already
    // stopped the device by the time it gets here, so stopPlayback must bear a second call.
    device->stopPlayback();
    device->closePlayback();
    delete device;
    return ALC_TRUE;
}

// The attribute list is ignored. The new context is not current until alcMakeContextCurrent is
// called, and the caller has to destroy it before closing the device.
ALCcontext* alcCreateContext(ALCdevice* device, const ALCint*)
{
    return new ALCcontext_struct(device);
}

// Null leaves no context current. The one that was current before is not destroyed, so its owner
// must still hold a pointer to it.
ALCboolean alcMakeContextCurrent(ALCcontext* context)
{
    g_pCurrentContext = context;
    return ALC_TRUE;
}

ALCcontext* alcGetCurrentContext()
{
    return g_pCurrentContext;
}

ALCdevice* alcGetContextsDevice(ALCcontext* context)
{
    return context ? context->device : nullptr;
}

void alcDestroyContext(ALCcontext* context)
{
    if (!context) return;
    // A current context destroyed here would leave every later call reading freed memory.
    ALCcontext_struct* expected = context;
    // Clears the pointer only if it is this context, so destroying one leaves another current
    // context in place. On a mismatch the call overwrites expected, which is why it gets a copy of
    // the pointer.
    g_pCurrentContext.compare_exchange_strong(expected, nullptr);
    // A thread already inside a call on it (a music stream's own thread) finishes that call
    // before the context goes; its later calls find no current context.
    context->lock.Lock();
    // Let go before the delete, since the lock is part of the context.
    context->lock.Unlock();
    delete context;
}

// Returns with the context's lock held, so threads that need it wait until alcProcessContext. Each
// suspend must be paired with one process call on the same context.
void alcSuspendContext(ALCcontext* context)
{
    if (context) context->lock.Lock();
}

void alcProcessContext(ALCcontext* context)
{
    if (context) context->lock.Unlock();
}

ALCenum alcGetError(ALCdevice* device)
{
    // Unlike alGetError, reading does not clear the error. Without a device the answer is 0, no
    // error.
    return device ? device->alcError : 0;
}

const ALCchar* alcGetString(ALCdevice* device, ALCenum param)
{
    switch (param)
    {
    case ALC_DEVICE_SPECIFIER:
        return device ? "QXOpenAL Device" : nullptr;
    // The written zero byte and the literal's own terminator together make the two zeros that end
    // the list.
    case ALC_CAPTURE_DEVICE_SPECIFIER:
        // A list of names, each ended by a zero byte, the list by an empty name.
        if (!device) return "default\0";
        dbg_csol->Output("QXOpenAl alcGetString currently does not support getting the name of a device\n");
        return nullptr;
    default:
        dbg_csol->Output("QXOpenAl alcGetString currently does not support parameter %d\n", param);
        return nullptr;
    }
}

void alcGetIntegerv(ALCdevice* device, ALCenum param, ALCsizei size, ALCint* out)
{
    if (param != ALC_CAPTURE_SAMPLES)
    {
        dbg_csol->Output("QXOpenAl alcGetIntegerv currently does not support parameter %d\n", param);
        return;
    }
    // Writes one value, and only when the caller has room for it. An unsupported parameter leaves
    // the output unchanged, so it should be set beforehand.
    if (size > 0 && out) *out = device ? device->getRecordingDataLen() : 0;
}

void alcSetListenerMask(ALuint mask)
{
    ALC_ContextLock hold;
    // Without a current context the mask is dropped, not kept for a later one.
    if (hold.context) hold.context->listenerMask = mask;
}

void alcPauseCurrentDevice()
{
    // Loaded once, so the null test and the use see the same pointer even if another thread
    // changes the current context in between.
    ALCcontext_struct* context = g_pCurrentContext;
    if (context && context->device) context->device->pausePlayback();
}

void alcResumeCurrentDevice()
{
    ALCcontext_struct* context = g_pCurrentContext;
    if (context && context->device) context->device->resumePlayback();
}

ALenum alGetError()
{
    // Reads and clears in one atomic step, so an error set by another thread at the same moment is
    // either returned now or left for the next call.
    return g_ALError.exchange(AL_NO_ERROR);
}

ALenum alSetError(ALCcontext* context, ALenum error)
{
    // A newer error replaces an unread one: after two failures alGetError reports the second. This
    // record is set even without a context.
    g_ALError = error;
    if (!context) return AL_NO_ERROR;
    // The context keeps its own last error, which alGetError does not clear. The return value is
    // the one held before this call, not the new one.
    const ALenum previous = context->lastError;
    context->lastError = error;
    return previous;
}
