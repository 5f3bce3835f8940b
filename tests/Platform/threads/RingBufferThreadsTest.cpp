/*
 * Streams a megabyte between two threads through a ring made with 97, far less than the total, so
 * both sides keep meeting a full or empty ring.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "Platform/RingBuffer.h"

// One writer and one reader share a small ring: every byte arrives once and in order.
TEST(RingBufferThreads, WriterAndReaderKeepTheStreamIntact)
{
    constexpr int kTotal = 1 << 20;
    QXRingBuffer ring(97);

    std::thread writer(
        [&ring]
        {
            uint8_t chunk[64];
            int sent = 0;
            for (int round = 0; sent < kTotal; ++round)
            {
                int want = std::min(1 + round % 61, kTotal - sent);
                // The value follows the stream position, so a lost, repeated or swapped byte
                // breaks the reader's sum.
                for (int i = 0; i < want; ++i)
                    chunk[i] = static_cast<uint8_t>((sent + i) % 251);
                int written = ring.Write(chunk, want);
                // Write may take less than asked; the rest is made again from the new position.
                sent += written;
                if (written == 0) std::this_thread::yield();
            }
        });

    int received = 0;
    int faults = 0;
    uint8_t chunk[64];
    for (int round = 0; received < kTotal; ++round)
    {
        int read = ring.Read(chunk, 1 + round % 53);
        for (int i = 0; i < read; ++i)
            faults += chunk[i] != static_cast<uint8_t>((received + i) % 251);
        received += read;
        if (read == 0) std::this_thread::yield();
    }
    // Joining first means no write is under way when the ring is checked for leftovers.
    writer.join();

    EXPECT_EQ(faults, 0);
    EXPECT_EQ(received, kTotal);
    EXPECT_EQ(ring.LengthUsed(), 0);
}
