// Buffers: sample data the mixer reads in place.
#include <cstring>

#include "Files/Sound/QXOpenAL/ALC_Context.h"
#include "Platform/MemoryManager.h"

namespace
{
// The queue position of a buffer in its source's queue (0 at the head).
int QueueIndex(const ALsource* source, const ALbuffer* buffer)
{
    // A buffer that is not in the queue gives the queue's length.
    int index = 0;
    for (const ALbuffer* each = source->queueHead; each && each != buffer; each = each->queueNext)
        ++index;
    return index;
}

// Takes the buffer away from a source that holds it, queued or current, before it is freed: a
// source playing it stops.
void Detach(ALsource* source, ALbuffer* buffer)
{
    // The queue link and the current pointer are undone separately, since a source can hold the
    // buffer by either one.
    if (buffer->queuedOn == source)
    {
        // Processed buffers stand at the head of the queue, so the count drops only when the
        // buffer is among them. With A, B, C queued and 2 processed, removing B leaves 1 and
        // removing C leaves 2. The index must be read before the links change.
        if (QueueIndex(source, buffer) < source->buffersProcessed) --source->buffersProcessed;
        --source->buffersQueued;
        if (buffer->queuePrev)
            buffer->queuePrev->queueNext = buffer->queueNext;
        else
            source->queueHead = buffer->queueNext;
        if (buffer->queueNext)
            buffer->queueNext->queuePrev = buffer->queuePrev;
        else
            source->queueTail = buffer->queuePrev;
        buffer->queueNext = buffer->queuePrev = nullptr;
        buffer->queuedOn = nullptr;
    }
    if (source->current != buffer) return;
    source->current = nullptr;
    // A source in the initial state keeps it; only one that was playing or paused becomes stopped.
    if (source->state == AL_PLAYING || source->state == AL_PAUSED) source->state = AL_STOPPED;
    // The position counted frames of the buffer that is going away.
    source->samplePosition = 0;
    source->fraction = 0;
}

bool BufferFormat(ALenum format)
{
    // Only codes in these two ranges pass. alBufferData divides by the frame size, so a code let
    // through here must have a channel count and a sample size above 0.
    return (format >= AL_FORMAT_MONO8 && format <= AL_FORMAT_STEREO16) ||
           (format >= AL_FORMAT_MONO_FLOAT32 && format <= AL_FORMAT_STEREO_DOUBLE);
}
} // namespace

void alGenBuffers(ALsizei n, ALuint* names)
{
    ALC_ContextLock hold;
    ALCcontext_struct* context = hold.context;
    if (!context || n <= 0 || !names) return;
    for (ALsizei i = 0; i < n; ++i)
    {
        ALbuffer* buffer = new ALbuffer;
        // Names count up and are not handed back on deletion, so the name of a deleted buffer does
        // not come to mean a newer one.
        buffer->name = context->nextBufferName++;
        buffer->prev = context->bufferTail;
        if (context->bufferTail)
            context->bufferTail->next = buffer;
        else
            context->bufferHead = buffer;
        context->bufferTail = buffer;
        names[i] = buffer->name;
    }
}

void alDeleteBuffers(ALsizei n, const ALuint* names)
{
    ALC_ContextLock hold;
    ALCcontext_struct* context = hold.context;
    if (!context || n <= 0 || !names) return;
    for (ALsizei i = 0; i < n; ++i)
    {
        ALbuffer* buffer = ALC_FindBuffer(context, names[i]);
        // An unknown name is skipped without an error, which also covers a name listed twice.
        if (!buffer) continue;
        // All sources are searched, because queuedOn does not tell which ones have the buffer as
        // current.
        for (ALsource* source = context->sourceHead; source; source = source->next)
            Detach(source, buffer);
        // Deleted sources stay on their own list and may still point at the buffer.
        for (ALsource* source = context->deletedSources; source; source = source->next)
            Detach(source, buffer);
        if (buffer->prev)
            buffer->prev->next = buffer->next;
        else
            context->bufferHead = buffer->next;
        if (buffer->next)
            buffer->next->prev = buffer->prev;
        else
            context->bufferTail = buffer->prev;
        // Comes last: by now no list, queue or source refers to the record.
        ALC_FreeBuffer(buffer);
    }
}

ALboolean alIsBuffer(ALuint name)
{
    ALC_ContextLock hold;
    return ALC_FindBuffer(hold.context, name) ? AL_TRUE : AL_FALSE;
}

// Keeps the pointer and copies nothing, so the bytes must live as long as the buffer uses them.
// All checks come before the first change, and a refused call leaves the buffer as it was.
void alBufferData(ALuint name, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency)
{
    ALC_ContextLock hold;
    ALbuffer* buffer = ALC_FindBuffer(hold.context, name);
    if (!buffer)
    {
        alSetError(hold.context, AL_INVALID_NAME);
        return;
    }
    if (size < 1)
    {
        alSetError(hold.context, AL_INVALID_VALUE);
        return;
    }
    if (!BufferFormat(format))
    {
        alSetError(hold.context, AL_INVALID_ENUM);
        return;
    }
    // 16-bit stereo has 2 * 2 = 4 bytes per frame: 1000 bytes make 250 frames, and 1001 are
    // refused as a broken frame.
    const int32_t frameBytes = channelsFromFormat(format) * bytesFromFormat(format);
    if (size % frameBytes != 0 || !data)
    {
        alSetError(hold.context, AL_INVALID_VALUE);
        return;
    }
    // Data the buffer owned is replaced: it is freed, and the new bytes stay the caller's until
    // they are handed over too.
    if (buffer->flags & kBufferOwnsData) MemoryManager::Free(const_cast<void*>(buffer->data));
    buffer->flags &= ~kBufferOwnsData;
    buffer->data = data;
    buffer->size = size;
    buffer->format = format;
    buffer->frequency = frequency;
    buffer->frameBytes = frameBytes;
    buffer->frameCount = size / frameBytes;
    buffer->loopStart = 0;
}

void alGetBufferi(ALuint name, ALenum param, ALint* out)
{
    ALC_ContextLock hold;
    // Arguments are checked in the order pointer, name, parameter, and the first failure sets the
    // error. The output is written only on success.
    if (!out)
    {
        alSetError(hold.context, AL_INVALID_VALUE);
        return;
    }
    const ALbuffer* buffer = ALC_FindBuffer(hold.context, name);
    if (!buffer)
    {
        alSetError(hold.context, AL_INVALID_NAME);
        return;
    }
    switch (param)
    {
    case AL_FREQUENCY:
        *out = buffer->frequency;
        return;
    case AL_BITS:
        *out = bytesFromFormat(buffer->format) * 8;
        return;
    case AL_CHANNELS:
        *out = channelsFromFormat(buffer->format);
        return;
    case AL_SIZE:
        *out = buffer->size;
        return;
    default:
        alSetError(hold.context, AL_INVALID_ENUM);
        return;
    }
}

void alBufferMarkNeedsFreed(ALuint name)
{
    ALC_ContextLock hold;
    // Call this after alBufferData, which clears the flag. The bytes must come from MemoryManager,
    // as they are later given to its Free.
    if (ALbuffer* buffer = ALC_FindBuffer(hold.context, name)) buffer->flags |= kBufferOwnsData;
}

void alBufferDebugName(ALuint name, const char* text)
{
    ALC_ContextLock hold;
    ALbuffer* buffer = ALC_FindBuffer(hold.context, name);
    if (!buffer || !text) return;
    const size_t length = std::strlen(text);
    // The text is copied, so the caller may drop its own string after the call.
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__));
    if (!copy) return;
    std::memcpy(copy, text, length + 1);
    // The old name is freed only once the copy exists, so a failed allocation keeps it.
    MemoryManager::Free(buffer->debugName);
    buffer->debugName = copy;
}
