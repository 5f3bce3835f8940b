// The data-file writer.
#include "Tools/Packer/Packer.h"

#include <cassert>
#include <cstring>
#include <map>

namespace
{
// Tags are compared as exactly four bytes, because Add copies just those and no terminator.
bool IsHeaderTag(const char* tag)
{
    return std::memcmp(tag, "GEN8", 4) == 0 || std::memcmp(tag, "GEN7", 4) == 0 ||
           std::memcmp(tag, "GENL", 4) == 0;
}

// Shifting writes the low byte first whatever the host's byte order. The four bytes must already
// exist, as nothing is grown here.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void AppendU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.resize(bytes.size() + 4);
    PutU32(bytes, bytes.size() - 4, value);
}

// An empty list still adds its chunk, holding only a count of 0.
void RowList(PackFile& file, const char* tag, const std::vector<uint32_t>& rows)
{
    PackChunk& chunk = file.Add(tag);
    chunk.U32(static_cast<uint32_t>(rows.size()));
    for (uint32_t row : rows)
        chunk.U32(row);
}
} // namespace

void PackChunk::U32(uint32_t value)
{
    AppendU32(bytes, value);
}

void PackChunk::U64(uint64_t value)
{
    // The low word goes first, which keeps the whole 64-bit value little-endian.
    U32(static_cast<uint32_t>(value));
    U32(static_cast<uint32_t>(value >> 32));
}

void PackChunk::F32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    U32(bits);
}

void PackChunk::Text(const char* text)
{
    // The fixup must record Size() before the placeholder is appended, since that is where the
    // placeholder will lie. Null records no fixup, so its 0 survives into the file.
    if (text) fixups.push_back({Size(), Fixup::TextOffset, text, 0, {}});
    U32(0);
}

// Appends nothing, unlike Text: `at` must be the position of a word already in the chunk. Build
// overwrites that word with the text's number in the string table, not with an offset.
void PackChunk::TextIndexAt(uint32_t at, const std::string& text)
{
    fixups.push_back({at, Fixup::TextIndex, text, 0, {}});
}

// `position` counts from the start of this chunk's payload and may lie ahead of what has been
// written so far; Build turns it into a file offset.
void PackChunk::Local(uint32_t position)
{
    fixups.push_back({Size(), Fixup::LocalOffset, {}, position, {}});
    U32(0);
}

// The named chunk may be added later, but it must be in the file by the time Build runs.
// `position` counts from the start of that chunk's payload.
void PackChunk::Other(const char* tag, uint32_t position)
{
    Fixup fixup{Size(), Fixup::OtherOffset, {}, position, {}};
    std::memcpy(fixup.other, tag, 4);
    fixups.push_back(fixup);
    U32(0);
}

uint32_t PackChunk::Slot()
{
    const uint32_t at = Size();
    U32(0);
    return at;
}

// The target is the size at the time of the call, so whatever is appended next is what the slot
// points at.
void PackChunk::PointHere(uint32_t slot)
{
    fixups.push_back({slot, Fixup::LocalOffset, {}, Size(), {}});
}

// For values that do not depend on the file layout. A fixup on the same word would overwrite the
// patch in Build.
void PackChunk::PatchU32(uint32_t at, uint32_t value)
{
    assert(at + 4 <= bytes.size());
    PutU32(bytes, at, value);
}

// Aligns within the payload only. The first payload starts at file offset 16, so this is file
// alignment as well just as long as the sizes of the chunks before it are multiples of 4.
void PackChunk::Align4()
{
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

PackChunk& PackFile::Add(const char* tag)
{
    PackChunk chunk;
    std::memcpy(chunk.tag, tag, 4);
    m_chunks.push_back(std::move(chunk));
    return m_chunks.back();
}

// Lays out the whole file first and then writes it, since a fixup may refer to a chunk or text
// that comes later. The fixups are applied to the output bytes, not to the chunks, so the chunks
// stay unchanged and a second call gives the same result.
std::vector<uint8_t> PackFile::Build() const
{
    // Layout order: the header, the rest as added.
    std::vector<const PackChunk*> order;
    // The header chunk moves to the front no matter when it was added.
    for (const PackChunk& chunk : m_chunks)
        if (IsHeaderTag(chunk.tag)) order.push_back(&chunk);
    assert(order.size() <= 1 && "one general header");
    for (const PackChunk& chunk : m_chunks)
        if (!IsHeaderTag(chunk.tag)) order.push_back(&chunk);

    // The texts, numbered by first reference.
    std::vector<const std::string*> texts;
    std::map<std::string, uint32_t> textIndex;
    for (const PackChunk* chunk : order)
    {
        for (const PackChunk::Fixup& fixup : chunk->fixups)
        {
            // emplace succeeds only for a text not seen before, so the number given is the text's
            // place in the list: references to "a", "b", "a" get 0, 1, 0 and two texts are stored.
            if ((fixup.kind == PackChunk::Fixup::TextOffset || fixup.kind == PackChunk::Fixup::TextIndex) &&
                textIndex.emplace(fixup.text, static_cast<uint32_t>(texts.size())).second)
                texts.push_back(&fixup.text);
        }
    }

    std::vector<uint32_t> chunkPayload(order.size());
    // The file starts with FORM and its length, 8 bytes, and each chunk with its tag and length, 8
    // more. A first chunk of 20 bytes has its payload at 16; the next chunk starts at 36 with its
    // payload at 44.
    uint64_t position = 8;
    for (size_t i = 0; i < order.size(); ++i)
    {
        chunkPayload[i] = static_cast<uint32_t>(position + 8);
        position += 8 + order[i]->Size();
    }

    // The string chunk: count, offset table, then the texts back to back.
    PackChunk strings;
    std::vector<uint32_t> textOffset(texts.size());
    if (!texts.empty())
    {
        std::memcpy(strings.tag, "STRG", 4);
        const uint64_t payload = position + 8;
        // Offsets point at the characters themselves, behind the count and the table. With the
        // payload at 100 and the texts "ab" and "c", the table starts at 104 and the texts lie at
        // 112 and 115, one byte being added for each terminator.
        uint64_t at = payload + 4 + 4 * texts.size();
        for (size_t i = 0; i < texts.size(); ++i)
        {
            textOffset[i] = static_cast<uint32_t>(at);
            at += texts[i]->size() + 1;
        }
        strings.U32(static_cast<uint32_t>(texts.size()));
        for (uint32_t offset : textOffset)
            strings.U32(offset);
        // size() + 1 takes the terminating NUL along, matching the offsets computed above.
        for (const std::string* text : texts)
            strings.bytes.insert(strings.bytes.end(), text->c_str(), text->c_str() + text->size() + 1);
        // The padding counts toward the chunk's size, so it has to be added before `position` is
        // advanced.
        strings.Align4();
        position += 8 + strings.Size();
    }
    // `position` is 64 bits wide so that this check can see an overflow. The 8 extra bytes are
    // allowed because the length word leaves out FORM and itself.
    assert(position <= 0xFFFFFFFFull + 8 && "file over 4 GB");

    std::vector<uint8_t> file;
    file.reserve(position);
    file.insert(file.end(), {'F', 'O', 'R', 'M'});
    AppendU32(file, static_cast<uint32_t>(position - 8));
    auto payloadOf = [&](const char* tag) -> uint32_t
    {
        // If several chunks share a tag, the first in layout order is used. The string chunk is
        // not in `order`, so it cannot be a target here.
        for (size_t k = 0; k < order.size(); ++k)
            if (std::memcmp(order[k]->tag, tag, 4) == 0) return chunkPayload[k];
        assert(false && "offset into a chunk the file does not hold");
        return 0;
    };
    auto emit = [&file](const PackChunk& chunk)
    {
        file.insert(file.end(), chunk.tag, chunk.tag + 4);
        AppendU32(file, chunk.Size());
        file.insert(file.end(), chunk.bytes.begin(), chunk.bytes.end());
    };
    for (size_t i = 0; i < order.size(); ++i)
    {
        // The chunk has to be in the file before its fixups run, because PutU32 only overwrites
        // existing bytes. The chunks must also be emitted in the order used for chunkPayload, or
        // the patches would land in the wrong place.
        emit(*order[i]);
        for (const PackChunk::Fixup& fixup : order[i]->fixups)
        {
            uint32_t value = 0;
            switch (fixup.kind)
            {
            case PackChunk::Fixup::TextOffset:
                value = textOffset[textIndex.at(fixup.text)];
                break;
            case PackChunk::Fixup::LocalOffset:
                value = chunkPayload[i] + fixup.local;
                break;
            case PackChunk::Fixup::OtherOffset:
                value = payloadOf(fixup.other) + fixup.local;
                break;
            case PackChunk::Fixup::TextIndex:
                value = textIndex.at(fixup.text);
                break;
            }
            PutU32(file, chunkPayload[i] + fixup.at, value);
        }
    }
    // The string chunk goes last, where the layout placed it. Its offsets are already absolute, so
    // it needs no fixups.
    if (!texts.empty()) emit(strings);
    return file;
}

void Pack_Header(PackFile& file, const PackHeader& header)
{
    assert(header.version >= 8 && header.version <= 17);
    PackChunk& chunk = file.Add("GEN8");
    chunk.U8(header.debug ? 1 : 0);
    // The version must fit in one byte; with the debug byte and two zeros it makes up the first
    // word.
    chunk.U8(static_cast<uint8_t>(header.version));
    chunk.Zeros(2);
    chunk.U32(0);
    chunk.Text(header.config ? header.config->c_str() : nullptr);
    chunk.U32(header.lastInstanceId);
    chunk.U32(header.lastTileId);
    chunk.U32(header.gameId);
    chunk.bytes.insert(chunk.bytes.end(), header.guid, header.guid + 16);
    chunk.Text(header.projectName.c_str());
    chunk.I32(header.runtimeMajor);
    chunk.Zeros(12);
    chunk.U32(header.width);
    chunk.U32(header.height);
    // The script-object flag is added to the caller's flags, so it is also set when `flags`
    // already holds it.
    chunk.U32(header.flags | (header.scriptObjectProject ? kPackScriptObjectProjectFlag : 0));
    chunk.U32(header.crc);
    chunk.bytes.insert(chunk.bytes.end(), header.md5, header.md5 + 16);
    chunk.U64(header.timestamp);
    // Each version keeps the fields of the earlier ones and inserts its own before the room count.
    // Versions 8 and 9 go straight from the timestamp to that count.
    if (header.version >= 10) chunk.Text(header.displayName.c_str());
    if (header.version >= 11) chunk.Zeros(8);
    if (header.version >= 12) chunk.U64(header.functionClassifications);
    if (header.version >= 13) chunk.U32(header.steamAppId);
    if (header.version >= 14) chunk.U32(header.debuggerPort);
    chunk.U32(static_cast<uint32_t>(header.roomOrder.size()));
    for (int32_t room : header.roomOrder)
        chunk.I32(room);
    // These words follow the room list, so their position depends on the number of rooms.
    if (header.version >= 14)
    {
        chunk.Zeros(40);
        chunk.F32(header.gameSpeed);
    }
}

void Pack_Options(PackFile& file, const PackOptions& o)
{
    PackChunk& chunk = file.Add("OPTN");
    auto flag = [&chunk](bool value) { chunk.U32(value ? 1 : 0); };
    // The older layout spends a full word on each switch and mixes switches with numbers, so the
    // order of these calls is the format itself.
    if (o.legacyLayout)
    {
        flag(o.fullscreen);
        flag(o.interpolate);
        flag(o.newAudio);
        flag(o.noBorder);
        flag(o.showCursor);
        chunk.I32(o.scale);
        flag(o.sizeable);
        flag(o.stayOnTop);
        chunk.I32(o.windowColour);
        flag(o.changeResolution);
        chunk.I32(o.colourDepth);
        chunk.I32(o.resolution);
        chunk.I32(o.frequency);
        flag(o.noButtons);
        chunk.I32(o.vertexSync);
        flag(o.screenKey);
        flag(o.helpKey);
        flag(o.quitKey);
        flag(o.saveKey);
        flag(o.screenshotKey);
        flag(o.closeEsc);
        chunk.I32(o.priority);
        flag(o.freeze);
        flag(o.showProgress);
        chunk.Zeros(8);
        chunk.U32(o.loadImage);
        flag(o.loadTransparent);
        chunk.I32(o.loadAlpha);
        flag(o.scaleProgress);
        chunk.Zeros(4);
        flag(o.writeErrors);
        flag(o.abortErrors);
        flag(o.variableErrors);
        flag(o.creationEventOrder);
    }
    else
    {
        // An entry's index is its bit number, so entries must not be moved or removed; the false
        // ones hold bits 19, 26 and 27 at zero. With only fullscreen (bit 0) and showCursor (bit
        // 4) on, the set is 0x11.
        const bool bits[29] = {o.fullscreen,
                               o.interpolate,
                               o.newAudio,
                               o.noBorder,
                               o.showCursor,
                               o.sizeable,
                               o.stayOnTop,
                               o.changeResolution,
                               o.noButtons,
                               o.screenKey,
                               o.helpKey,
                               o.quitKey,
                               o.saveKey,
                               o.screenshotKey,
                               o.closeEsc,
                               o.freeze,
                               o.showProgress,
                               o.loadTransparent,
                               o.scaleProgress,
                               false,
                               o.writeErrors,
                               o.abortErrors,
                               o.variableErrors,
                               o.creationEventOrder,
                               o.useFrontTouch,
                               o.useRearTouch,
                               false,
                               false,
                               o.disableSandbox};
        uint64_t set = 0;
        for (int bit = 0; bit < 29; ++bit)
            if (bits[bit]) set |= 1ull << bit;
        // The older layout starts with a switch, 0 or 1, so -1 in this place tells the two layouts
        // apart.
        chunk.I32(-1);
        chunk.I32(o.layoutVersion);
        chunk.U64(set);
        chunk.I32(o.scale);
        chunk.I32(o.windowColour);
        chunk.I32(o.colourDepth);
        chunk.I32(o.resolution);
        chunk.I32(o.frequency);
        chunk.I32(o.vertexSync);
        chunk.I32(o.priority);
        chunk.Zeros(8);
        chunk.U32(o.loadImage);
        chunk.I32(o.loadAlpha);
    }
    // The constants follow either layout in the same form.
    chunk.U32(static_cast<uint32_t>(o.constants.size()));
    for (const PackConstant& constant : o.constants)
    {
        chunk.Text(constant.name.c_str());
        chunk.Text(constant.value.c_str());
    }
}

void Pack_Scripts(PackFile& file, const std::vector<std::optional<PackScript>>& slots)
{
    PackChunk& chunk = file.Add("SCPT");
    chunk.U32(static_cast<uint32_t>(slots.size()));
    // Records start behind the count and the table, so their positions are known before they are
    // written. With three slots and the middle one empty, the table points at 16, 0 and 24.
    uint32_t record = 4 + 4 * static_cast<uint32_t>(slots.size());
    for (const std::optional<PackScript>& slot : slots)
    {
        if (!slot)
        {
            chunk.U32(0);
            continue;
        }
        chunk.Local(record);
        // Must equal the size of a record in the loop below, two words; a field added there has to
        // be counted here.
        record += 8;
    }
    // Has to skip the same slots in the same order as the first loop, or the offsets already given
    // out would miss their records.
    for (const std::optional<PackScript>& slot : slots)
    {
        if (!slot) continue;
        chunk.Text(slot->name.c_str());
        chunk.U32(slot->codeWord);
    }
}

void Pack_GlobalScripts(PackFile& file, const std::vector<uint32_t>& rows)
{
    RowList(file, "GLOB", rows);
}

void Pack_GameEndScripts(PackFile& file, const std::vector<uint32_t>& rows)
{
    RowList(file, "VTEN", rows);
}

void Pack_EmptyFunctions(PackFile& file)
{
    PackChunk& chunk = file.Add("FUNC");
    chunk.U32(0); // function references
    chunk.U32(0); // local-name records
}
