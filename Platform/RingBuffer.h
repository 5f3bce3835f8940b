#pragma once
// A byte ring buffer shared by one writer thread and one reader thread (audio capture writes,
// the game thread reads). Neither side blocks: a write stores what fits, a read takes what is
// there. One byte of the storage always stays unused, so it holds at most capacity - 1 bytes.
#include <cstdint>

#include "Platform/Mutex.h"

class QXRingBuffer
{
public:
    // Storage of `capacity` bytes on the engine heap, zero-filled. Positions are 32-bit, so a
    // capacity above 2^31 - 1 (or a failed allocation) leaves an empty buffer that holds nothing.
    explicit QXRingBuffer(uint64_t capacity);
    QXRingBuffer(const QXRingBuffer&) = delete;
    QXRingBuffer& operator=(const QXRingBuffer&) = delete;
    ~QXRingBuffer();

    // Bytes waiting to be read: (capacity + write - read) mod capacity.
    int LengthUsed();
    // Bytes a write can store now: (capacity + read - write - 1) mod capacity.
    int LengthFree();
    // Copies up to `length` bytes from `source` in; gives the number stored (0 when full).
    int Write(const void* source, int length);
    // Copies up to `length` bytes out to `destination`; gives the number taken (0 when empty).
    int Read(void* destination, int length);

private:
    Mutex m_mutex;
    uint8_t* m_pData;
    uint64_t m_capacity;
    int32_t m_readPos;
    int32_t m_writePos;
};
