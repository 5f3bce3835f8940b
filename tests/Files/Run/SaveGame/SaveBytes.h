/*
 * Builds a saved-game record in memory, field by field, so that tests can load it whole or with
 * one value damaged. SaveRecordBytes appends the game values, globals, cameras, rooms and virtual
 * keys in that order, and calls WriteLayer and WriteInstance for the contents of a room. They
 * share one growing Bytes with no offsets and no patching back, so the order and width of the
 * calls are the format itself. Counts are written just as the settings give them, even where a
 * loop writes fewer items than the count claims.
 */
#pragma once
// A small saved-game record written byte by byte from the record's layout (independently of the
// runner's writer), packed (alignment 1), for the save world's game: one room holding one layer
// with one element of each saved kind and one instance with its three variables. Every field a
// damage test touches is a setting.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace save_world
{
// Appends values in the machine's own byte order, with no padding between them. The width comes
// from the method called, so S16 and S32 are not interchangeable even for small values.
struct Bytes
{
    std::vector<uint8_t> b;

    void Raw(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        b.insert(b.end(), bytes, bytes + size);
    }
    void S32(int32_t v) { Raw(&v, 4); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void S16(int16_t v) { Raw(&v, 2); }
    void F32(float v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    void U64(uint64_t v) { Raw(&v, 8); }
    // The ending zero is part of the text: "Saved" takes six bytes and an empty text takes one.
    void Str(const std::string& text) { Raw(text.c_str(), text.size() + 1); }
};

// The defaults together describe a record that loads. A damage test changes a setting and keeps
// the rest, so a new default must still agree with the others and with the save world's game.
struct SaveSettings
{
    int32_t tag = 852;
    int32_t pendingRoom = -1;
    int32_t globalCount = 2;
    int32_t cameraSlots = 1;
    // Slot n gets the id cameraId + n, so 0 makes each id equal its slot, while 1 gives slot 0 the
    // id 1, which the load refuses.
    int32_t cameraId = 0;
    int32_t roomCount = 1;
    int32_t currentRoom = 0;
    bool currentPresent = true;
    // Instance ids may not lie above this: with 100100 here, an instance 100101 is refused.
    int32_t lastInstanceId = 100100;
    int32_t tileCount = 1;
    int32_t layerCount = 1;
    int32_t layerId = 7;
    // Equal to layerId by default, so setting layerCount to 2 is enough to produce a duplicate id.
    int32_t secondLayerId = 7; // a second layer is written when layerCount is 2
    int32_t tilemapWidth = 3, tilemapHeight = 2;
    int32_t instanceCount = 1;
    int32_t instanceObject = 0;
    int32_t instanceId = 100050;
    int32_t secondInstanceId = 100050; // a second instance is written when instanceCount is 2
    int32_t variableCount = 3;
    uint32_t firstValueKind = 1; // the text variable's kind word
    int32_t arrayCount = 1;      // the list variable's element count
    int32_t arrayNesting = 1;    // arrays around the innermost one
    uint32_t bigValueKind = 10;  // the int64 variable's kind word; 3 writes a pointer
    int32_t keyTag = 852;
    int32_t keySlots = 128;
    int32_t key = 0;
};

inline void WriteInstance(Bytes& out, const SaveSettings& s, int32_t id)
{
    out.S32(id);
    out.U32(0x14); // created, visible
    out.S32(s.instanceObject);
    out.S32(-1); // sprite
    for (float f : {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f})
        out.F32(f);
    out.U32(0xFFFFFF);
    out.S32(-1); // mask
    for (float f :
         {0.0f, 64.0f, 32.0f, 64.0f, 32.0f, 64.0f, 32.0f, 0.0f, 0.0f, 0.0f, 270.0f, 0.0f, 0.0f, 0.0f})
        out.F32(f);
    for (int32_t edge : {64, 64, 32, 32})
        out.S32(edge);
    out.S32(0); // not persistent
    for (int32_t alarm = 0; alarm < 12; ++alarm)
        out.S32(alarm == 0 ? 5 : -1);
    out.S32(0);  // no path-and-timeline record
    out.S32(-1); // no layer
    out.S32(s.variableCount);
    // The cap keeps a huge count cheap: 0x40000000 is written as the count, but only eight values
    // follow it.
    for (int32_t v = 0; v < s.variableCount && v < 8; ++v)
    {
        if (v == 0)
        {
            out.U32(s.firstValueKind);
            if (s.firstValueKind == 1) out.Str("t");
        }
        else if (v == 1)
        {
            // Each level is a kind word 2 and a length; outer levels hold one element, the
            // innermost arrayCount. With nesting 1 and count 1 that is 2, 1 and then the number 0,
            // which loads as "[ 0 ]".
            for (int32_t n = 0; n < s.arrayNesting; ++n)
            {
                out.S32(2);
                out.S32(n + 1 < s.arrayNesting ? 1 : s.arrayCount);
            }
            // A length of 1000 or more writes no elements at all, and neither does a negative one.
            for (int32_t e = 0; e < s.arrayCount && s.arrayCount < 1000; ++e)
            {
                out.S32(0);
                out.F64(e);
            }
        }
        else
        {
            // Eight bytes follow whichever kind is set, so switching from 10 to 3 leaves the rest
            // of the record in place.
            out.U32(s.bigValueKind);
            out.U64(0xDEADBEEF);
        }
    }
}

// Writes four groups, each a count of 1 and one element: background, tile map, sprite, tile. The
// loaded layer is expected to list its elements in this order.
inline void WriteLayer(Bytes& out, const SaveSettings& s, int32_t id)
{
    out.S32(id);
    out.Str("Saved");
    out.S32(10); // depth
    for (float f : {1.0f, 2.0f, 0.0f, 0.0f})
        out.F32(f);
    out.S32(1); // visible
    out.S32(0); // not dynamic
    out.S32(-1);
    out.S32(-1);
    out.S32(-1); // shader
    out.S32(1);  // backgrounds
    for (int32_t f : {1, 0, 3, 0, 0})
        out.S32(f);
    out.F32(1);
    out.F32(1);
    out.S32(0);
    out.S32(0xFFFFFF);
    out.F32(1);
    out.F32(0);
    out.F32(1);
    out.S32(0);
    out.S32(1); // tile maps
    out.S32(4);
    out.Str("map");
    out.F32(0);
    out.F32(0);
    out.S32(s.tilemapWidth);
    out.S32(s.tilemapHeight);
    out.F32(0);
    // Widened before multiplying, since 0x10000 x 0x10000 is 2^32 and does not fit in 32 bits. The
    // default 3 x 2 gives six cells, numbered 1 to 6; a negative height gives a negative product
    // and no cells.
    const int64_t cells = int64_t(s.tilemapWidth) * s.tilemapHeight;
    for (int64_t c = 0; c < cells && c < 64; ++c)
        out.U32(uint32_t(c + 1));
    out.U32(0x7FFFFFFF);
    out.S32(1); // sprites
    out.S32(2);
    out.F32(1);
    out.S32(0);
    out.F32(1);
    out.F32(1);
    out.F32(0);
    out.U32(0xFFFFFFFF);
    out.F32(1);
    out.F32(5);
    out.F32(6);
    out.S32(1); // tiles
    out.S32(1);
    out.S32(1);
    out.F32(16);
    out.F32(16);
    out.S32(16);
    out.S32(16);
    out.F32(1);
    out.F32(1);
    out.F32(0);
    out.U32(0xFFFFFFFF);
    out.F32(1);
    out.S32(0);
    out.S32(0);
}

inline std::vector<uint8_t> SaveRecordBytes(const SaveSettings& s)
{
    Bytes out;
    out.S32(s.tag);
    out.S32(0);             // game id
    out.S32(s.currentRoom); // current room
    out.S32(s.pendingRoom);
    out.S32(0);   // transition
    out.S32(123); // score
    out.S32(0);
    out.S32(0);
    out.Str("");
    out.S32(3); // lives
    out.S32(0);
    out.Str("");
    out.F64(50); // health
    out.S32(0);
    out.Str("");
    out.S32(-1);
    out.S32(0);
    // The game values end here, 67 bytes in: fourteen 4-byte numbers, one 8-byte number and three
    // empty texts of a byte each. The pending room test expects its refusal at byte 67, so a field
    // added above moves that number.
    out.S32(1);
    // Globals: the count, the values, no declared flags.
    out.S32(s.globalCount);
    // This loop has no cap, so globalCount must stay small. Global 0 holds 10 and global 1 holds
    // 11.
    for (int32_t g = 0; g < s.globalCount; ++g)
    {
        out.S32(0);
        out.F64(g + 10);
    }
    out.S32(0);
    // Cameras.
    out.S32(s.cameraSlots);
    for (int32_t slot = 0; slot < s.cameraSlots && slot < 4; ++slot)
    {
        out.S32(1);
        out.S32(s.cameraId + slot);
        for (int32_t m = 0; m < 6 * 16; ++m)
            out.F32(m % 5 == 0 ? 1.0f : 0.0f);
        for (float f : {0.0f, 0.0f, 320.0f, 240.0f, -1.0f, -1.0f, 32.0f, 32.0f, 0.0f})
            out.F32(f);
        for (int32_t f : {-1, -1, -1, -1, 1, 0})
            out.S32(f);
    }
    // Rooms.
    out.S32(s.roomCount);
    out.S32(s.lastInstanceId);
    out.S32(10000000);
    for (int32_t r = 0; r < s.roomCount && r < 4; ++r)
    {
        // Only the current room can be absent; it then consists of the single 0 flag.
        const bool present = r != s.currentRoom || s.currentPresent;
        out.S32(present ? 1 : 0);
        if (!present) continue;
        out.Str("Saved room");
        for (int32_t f : {400, 300, 30, 0})
            out.S32(f);
        out.U32(0x112233);
        out.S32(1);
        out.Str("\x04");
        for (int32_t bg = 0; bg < 8; ++bg)
        {
            for (int32_t f : {0, 0, -1})
                out.S32(f);
            out.F32(0);
            out.F32(0);
            out.S32(1);
            out.S32(1);
            for (float f : {0.0f, 0.0f, 1.0f, 1.0f})
                out.F32(f);
            out.S32(0xFFFFFF);
            out.F32(1);
        }
        out.S32(0); // views off
        for (int32_t v = 0; v < 8; ++v)
        {
            out.S32(0);
            for (int32_t f : {0, 0, 640, 480, 0, 0, 640, 480})
                out.S32(f);
            out.F32(0);
            for (int32_t f : {32, 32, -1, -1, -1, -1, v == 0 ? 0 : -1})
                out.S32(f);
        }
        out.S32(s.tileCount);
        for (int32_t t = 0; t < s.tileCount && t < 4; ++t)
        {
            out.F32(8);
            out.F32(8);
            for (int32_t f : {0, 0, 0, 16, 16})
                out.S32(f);
            out.F32(0);
            out.S32(10000001 + t);
            out.F32(1);
            out.F32(1);
            out.S32(0xFFFFFF);
            out.F32(1);
            out.S32(1);
        }
        out.S32(s.layerCount);
        // Counts other than 1 and 2 write no layer, so -5 leaves just the bad count in the record.
        // Instances below follow the same rule.
        if (s.layerCount >= 1 && s.layerCount <= 2) WriteLayer(out, s, s.layerId);
        if (s.layerCount == 2) WriteLayer(out, s, s.secondLayerId);
        out.S32(s.instanceCount);
        if (s.instanceCount >= 1 && s.instanceCount <= 2) WriteInstance(out, s, s.instanceId);
        if (s.instanceCount == 2) WriteInstance(out, s, s.secondInstanceId);
        out.S32(0); // deactivated
    }
    // Virtual keys.
    out.S32(s.keyTag);
    out.S32(s.keySlots);
    // The cap lies above 128 so that a record claiming 129 slots really contains them, and is
    // refused for its count and not for missing bytes.
    for (int32_t slot = 0; slot < s.keySlots && slot < 200; ++slot)
    {
        out.S16(0);
        out.S16(int16_t(slot));
        for (int32_t f = 0; f < 10; ++f)
            out.S32(f == 8 && slot == 0 ? s.key : 0);
    }
    return out.b;
}
} // namespace save_world
