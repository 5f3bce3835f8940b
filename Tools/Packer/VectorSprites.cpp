// Vector sprite blocks.
#include "Tools/Packer/VectorSprites.h"

#include <cstring>

namespace
{
// Flattens a PackVectorBlock into one byte vector, appending the header and shared tables, then
// the items, the frames and the masks. Pack_VectorBlock owns the Writer and passes it by reference
// to Item, which hands it on to Fill and SubShape. Nothing is patched afterwards, so a count or
// size has to go out before the data it describes. The block's version travels down the same calls
// and decides which optional fields appear.
struct Writer
{
    std::vector<uint8_t> bytes;

    void U32(uint32_t value)
    {
        // Low byte first whatever the host's order: 0x11223344 is appended as 44 33 22 11.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    }
    void I32(int32_t value) { U32(uint32_t(value)); }
    void F32(float value)
    {
        uint32_t bits;
        // Copies the bit pattern rather than converting the number, so 1.0f goes out as
        // 0x3F800000.
        std::memcpy(&bits, &value, 4);
        U32(bits);
    }
    void Bytes(const std::vector<uint8_t>& data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    void Align4()
    {
        // Padding counts from the start of the block: a size of 5 gains three zeros, a size of 8
        // none.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void Points(const std::vector<PackVectorPoint>& points)
    {
        for (const PackVectorPoint& p : points)
        {
            F32(p.x);
            F32(p.y);
        }
    }
    void Words(const std::vector<uint32_t>& words)
    {
        for (uint32_t word : words)
            U32(word);
    }
    void Matrix(const PackVectorMatrix& m)
    {
        for (float value : m)
            F32(value);
    }
};

void Fill(Writer& w, const PackVectorFill& fill, int32_t version)
{
    w.I32(fill.type);
    switch (fill.type)
    {
    case 1:
        w.U32(fill.colour);
        break;
    case 2:
        w.I32(fill.kind);
        if (version >= 8) w.I32(fill.pageEntry);
        w.Matrix(fill.matrix);
        w.U32(uint32_t(fill.records.size()));
        for (const auto& [ratio, colour] : fill.records)
        {
            w.I32(ratio);
            w.U32(colour);
        }
        break;
    case 3:
        w.I32(fill.kind);
        w.I32(fill.bitmapId);
        w.Matrix(fill.matrix);
        break;
    default:
        break;
    }
}

void SubShape(Writer& w, const PackVectorSubShape& s, int32_t version)
{
    w.U32(0);
    w.I32(s.fill);
    w.I32(s.line);
    w.U32(uint32_t(s.points.size()));
    // Counts are in edges and triangles, not index words: six edge words give 3. The arrays must
    // hold whole pairs and triples, since the division drops a remainder that Words would still
    // write.
    w.U32(uint32_t(s.edges.size() / 2));
    w.U32(uint32_t(s.triangles.size() / 3));
    w.U32(uint32_t(s.linePoints.size()));
    w.U32(uint32_t(s.lineTriangles.size() / 3));
    if (version >= 5)
    {
        w.U32(uint32_t(s.fillFringeEdges.size() / 2));
        w.U32(uint32_t(s.fillFringeOffsets.size()));
    }
    if (version >= 6)
    {
        w.U32(uint32_t(s.lineFringeEdges.size() / 2));
        w.U32(uint32_t(s.lineFringeOffsets.size()));
    }
    w.Points(s.points);
    w.Words(s.edges);
    w.Words(s.triangles);
    w.Points(s.linePoints);
    w.Words(s.lineTriangles);
    // Repeats the version tests made for the counts, in the same order; the two places must change
    // together. Version 6 passes both tests and so carries both fringes.
    if (version >= 5)
    {
        w.Words(s.fillFringeEdges);
        w.Points(s.fillFringeOffsets);
    }
    if (version >= 6)
    {
        w.Words(s.lineFringeEdges);
        w.Points(s.lineFringeOffsets);
    }
}

void Item(Writer& w, const PackVectorItem& item, int32_t version)
{
    w.I32(item.type);
    w.I32(item.id);
    if (item.type == 2)
    {
        w.I32(item.kind);
        w.I32(item.width);
        w.I32(item.height);
        if (version >= 8)
        {
            // From version 8 the item ends here, and whatever item.data holds is not written.
            w.I32(item.pageEntry);
            return;
        }
        // All three sizes come first, then the blocks back to back with a single pad at the end:
        // sizes 5, 2 and 0 give seven bytes and one zero.
        for (const std::vector<uint8_t>& data : item.data)
            w.U32(uint32_t(data.size()));
        for (const std::vector<uint8_t>& data : item.data)
            w.Bytes(data);
        w.Align4();
    }
    else if (item.type == 1)
    {
        for (int i = 0; i < 4; ++i)
            w.F32(0);
        w.U32(uint32_t(item.groups.size()));
        for (const PackVectorStyleGroup& group : item.groups)
        {
            w.U32(uint32_t(group.fills.size()));
            w.U32(uint32_t(group.lines.size()));
            w.U32(uint32_t(group.subshapes.size()));
            for (const PackVectorFill& fill : group.fills)
                Fill(w, fill, version);
            w.Words(group.lines);
            for (const PackVectorSubShape& s : group.subshapes)
                SubShape(w, s, version);
        }
    }
}
} // namespace

std::vector<uint8_t> Pack_MaskRuns(const std::vector<uint8_t>& mask)
{
    std::vector<uint8_t> runs;
    for (size_t i = 0; i < mask.size();)
    {
        const uint8_t value = mask[i] ? 1 : 0;
        size_t run = 1;
        // A run stops at 128 because its length less one has to fit in seven bits. 130 set bytes
        // become 0xFF (128 ones) and 0x81 (2 ones).
        while (run < 128 && i + run < mask.size() && (mask[i + run] ? 1 : 0) == value)
            ++run;
        runs.push_back(uint8_t(value << 7 | (run - 1)));
        i += run;
    }
    return runs;
}

std::vector<uint8_t> Pack_VectorBlock(const PackVectorBlock& block)
{
    Writer w;
    const uint32_t tables = uint32_t(block.tables.size());
    if (block.version == 4)
        w.U32(tables);
    else
    {
        // The top bit marks that a version word follows, leaving 31 bits for the table size: 10
        // table bytes at version 8 give 0x8000000A, then 8.
        w.U32(tables | 0x80000000u);
        w.I32(block.version);
    }
    w.Bytes(block.tables);
    w.Align4();
    w.U32(uint32_t(block.items.size()));
    for (const PackVectorItem& item : block.items)
        Item(w, item, block.version);

    w.U32(0);
    w.U32(uint32_t(block.frames.size()));
    for (float bound : block.bounds)
        w.F32(bound);
    // The mask count and dimensions stand ahead of the frames, while the mask data follows them.
    w.U32(uint32_t(block.masks.size()));
    w.I32(block.maskWidth);
    w.I32(block.maskHeight);
    for (const PackVectorFrame& frame : block.frames)
    {
        w.U32(uint32_t(frame.objects.size()));
        for (float bound : frame.bounds)
            w.F32(bound);
        for (const PackVectorObject& o : frame.objects)
        {
            w.I32(o.draw);
            w.I32(o.item);
            w.I32(o.depth);
            w.I32(o.clipDepth);
            for (int32_t m : o.mult)
                w.I32(m);
            for (int32_t a : o.add)
                w.I32(a);
            for (float bound : o.bounds)
                w.F32(bound);
            w.Matrix(o.matrix);
        }
    }
    for (const std::vector<uint8_t>& mask : block.masks)
    {
        const std::vector<uint8_t> runs = Pack_MaskRuns(mask);
        // The length excludes the padding: three run bytes are written as the word 3, the bytes
        // and one zero.
        w.U32(uint32_t(runs.size()));
        w.Bytes(runs);
        w.Align4();
    }
    return w.bytes;
}
