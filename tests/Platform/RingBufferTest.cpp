/*
 * Checks the byte ring buffer by what its calls return and the bytes that come back. Sequence
 * makes runs of consecutive values, so a lost, repeated or reordered byte shows up as a mismatch.
 * The tests go from capacity limits through a single wrap and refused arguments to a long run of
 * mixed writes and reads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Platform/RingBuffer.h"

namespace
{

// Values wrap past 255: first 254 and count 4 give 254, 255, 0, 1.
std::vector<uint8_t> Sequence(uint8_t first, int count)
{
    std::vector<uint8_t> bytes(count);
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

} // namespace

TEST(RingBuffer, FreshBufferHoldsOneLessThanItsCapacity)
{
    struct Case
    {
        uint64_t capacity;
        int holds;
    } cases[] = {{8, 7}, {2, 1}, {1, 0}, {1000, 999}, {0, 0}, {uint64_t{INT32_MAX} + 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.capacity);
        QXRingBuffer ring(c.capacity);
        EXPECT_EQ(ring.LengthUsed(), 0);
        EXPECT_EQ(ring.LengthFree(), c.holds);
        // Five bytes too many make the write stop at the limit, and keep the source non-empty even
        // where nothing fits.
        std::vector<uint8_t> bytes = Sequence(1, c.holds + 5);
        EXPECT_EQ(ring.Write(bytes.data(), static_cast<int>(bytes.size())), c.holds);
        EXPECT_EQ(ring.LengthUsed(), c.holds);
        EXPECT_EQ(ring.LengthFree(), 0);
        EXPECT_EQ(ring.Write(bytes.data(), 1), 0);
    }
}

TEST(RingBuffer, WritesWhatFitsAndWrapsAtTheEnd)
{
    QXRingBuffer ring(8);
    std::vector<uint8_t> first = Sequence(1, 7);
    ASSERT_EQ(ring.Write(first.data(), 7), 7);
    EXPECT_EQ(ring.Write(first.data(), 1), 0);

    uint8_t out[16] = {};
    ASSERT_EQ(ring.Read(out, 3), 3);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), Sequence(1, 3));

    // Only 3 of 5 fit; they land at offsets 7, 0 and 1.
    std::vector<uint8_t> second = Sequence(100, 5);
    // Four bytes are still unread, so 7 - 4 = 3 are free.
    EXPECT_EQ(ring.Write(second.data(), 5), 3);
    EXPECT_EQ(ring.LengthUsed(), 7);

    // The read crosses the end of the storage and gives the bytes in order.
    ASSERT_EQ(ring.Read(out, 16), 7);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 7), (std::vector<uint8_t>{4, 5, 6, 7, 100, 101, 102}));
    EXPECT_EQ(ring.LengthUsed(), 0);
    EXPECT_EQ(ring.LengthFree(), 7);
}

TEST(RingBuffer, RefusesEmptyAndMissingTransfers)
{
    QXRingBuffer ring(8);
    uint8_t byte = 42;
    EXPECT_EQ(ring.Read(&byte, 1), 0); // nothing there yet
    EXPECT_EQ(byte, 42);
    EXPECT_EQ(ring.Write(&byte, 0), 0);
    EXPECT_EQ(ring.Write(&byte, -1), 0);
    EXPECT_EQ(ring.Write(nullptr, 4), 0);
    EXPECT_EQ(ring.LengthUsed(), 0);

    // With a byte stored, the reads below can only be refused for their arguments, not for an
    // empty buffer.
    ASSERT_EQ(ring.Write(&byte, 1), 1);
    EXPECT_EQ(ring.Read(nullptr, 1), 0);
    EXPECT_EQ(ring.Read(&byte, -3), 0);
    EXPECT_EQ(ring.LengthUsed(), 1);
}

// Chunk sizes that share no factor with the capacity put every split of a copy across the end.
TEST(RingBuffer, KeepsOrderOverManyWraps)
{
    QXRingBuffer ring(13);
    uint8_t next_in = 0, next_out = 0;
    for (int round = 0; round < 500; ++round)
    {
        std::vector<uint8_t> bytes = Sequence(next_in, 1 + round % 11);
        int written = ring.Write(bytes.data(), static_cast<int>(bytes.size()));
        // Advances only by what was accepted, so bytes that did not fit are offered again next
        // round.
        next_in = static_cast<uint8_t>(next_in + written);

        uint8_t out[16];
        int read = ring.Read(out, 1 + round % 7);
        for (int i = 0; i < read; ++i)
            ASSERT_EQ(out[i], next_out++) << "round " << round;
        // The cast keeps the difference right after next_in wraps: 3 - 250 becomes 9.
        ASSERT_EQ(ring.LengthUsed(), static_cast<uint8_t>(next_in - next_out));
    }
}
