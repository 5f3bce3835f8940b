// Test readers for the chunks the packer writes.
#include "support/WadTestReaders.h"

#include <cstring>

#include "Files/Run/Header.h"

// Decodes header, string, option, script and row chunks of a data file into g_decoded, so tests
// can compare what was written with what reads back. A TestChunkReaders object swaps these readers
// into the runtime's chunk table while it lives, and the normal walks of a file then call them.
// Most readers build a local result or check the count first, and report failure by returning
// false. The results stay in g_decoded after the object is gone, until the next one is
// constructed.
DecodedWad g_decoded;

namespace
{
// Offset of the room count, which follows the last fixed header field the version has. Version 12
// ends with the 64-bit word at 112, so its count is at 120; version 13 adds the word at 120 and
// moves it to 124.
uint32_t RoomOrderAt(int version)
{
    if (version <= 7) return 44;
    if (version <= 9) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

// Serves as both the pre-scan and the load reader, so headersRead goes up once for each walk that
// gets through the header.
bool ReadHeader(WadReader& wad, const WadChunk& c)
{
    DecodedHeader h;
    uint32_t word0 = 0, config = 0, project = 0, display = 0;
    int32_t major = 0;
    wad.U32(c, 0, word0);
    // The low byte is the debug flag and the next byte the version: 0x0E01 gives debug on, version
    // 14.
    h.debug = (word0 & 0xFF) != 0;
    h.version = static_cast<int>((word0 >> 8) & 0xFF);
    wad.U32(c, 8, config);
    wad.OptionalText(config, h.config);
    wad.U32(c, 20, h.gameId);
    wad.U32(c, 40, project);
    wad.OptionalText(project, h.projectName);
    if (h.version > 7)
    {
        wad.I32(c, 44, major);
        h.isTarn = major > 1;
        wad.U32(c, 60, h.width);
        wad.U32(c, 64, h.height);
        wad.U32(c, 68, h.flags);
    }
    if (h.version >= 10)
    {
        wad.U32(c, 100, display);
        wad.OptionalText(display, h.displayName);
    }
    // Versions below 12 have no such word in the header, so every bit counts as set.
    h.functionClassifications = ~0ull;
    if (h.version >= 12) wad.U64(c, 112, h.functionClassifications);
    if (h.version >= 13) wad.U32(c, 120, h.steamAppId);
    if (h.version >= 14) wad.U32(c, 124, h.debuggerPort);

    h.roomOrderAt = RoomOrderAt(h.version);
    uint32_t count = 0;
    // The count is checked against the chunk, at 4 bytes an entry, before it drives the loop
    // below.
    if (!wad.U32(c, h.roomOrderAt, count) || !wad.CountFits(c, count, 4, h.roomOrderAt + 4)) return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t room = 0;
        wad.I32(c, h.roomOrderAt + 4 + 4ull * i, room);
        h.roomOrder.push_back(room);
    }
    if (h.version >= 14 && h.isTarn)
    {
        // The speed lies 40 bytes past the end of the room list, so its place depends on the
        // count: version 14 with 3 rooms reads it at 128 + 4 + 12 + 40 = 184.
        h.speedRead = wad.F32(c, h.roomOrderAt + 4 + 4ull * count + 40, h.gameSpeed);
    }
    // The results of most reads above are ignored; this one test of the reader's failure flag
    // covers them, before anything global changes.
    if (wad.failed) return false;
    // As the header loader does: later loaders read the layout flag.
    g_isTarn = h.isTarn;
    g_decoded.header = h;
    ++g_decoded.headersRead;
    return true;
}

// Each table entry is an offset to a text. The list is cleared first and filled as it goes, so a
// bad entry leaves the strings before it in place.
bool ReadStrings(WadReader& wad, const WadChunk& c)
{
    uint32_t count = 0;
    if (!wad.U32(c, 0, count) || !wad.CountFits(c, count, 4, 4)) return false;
    g_decoded.strings.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t offset = 0;
        const char* text = nullptr;
        if (!wad.U32(c, 4 + 4ull * i, offset) || !wad.Text(offset, text)) return false;
        g_decoded.strings.push_back(text);
    }
    return true;
}

// Shared by both option layouts, which differ only in where the count is. Entries are pairs of
// text offsets: with countAt 60, the second pair has its name at 72 and its value at 76.
bool ReadConstants(WadReader& wad, const WadChunk& c, uint32_t countAt, PackOptions& o)
{
    uint32_t count = 0;
    if (!wad.U32(c, countAt, count) || !wad.CountFits(c, count, 8, countAt + 4)) return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t name = 0, value = 0;
        const char* nameText = nullptr;
        const char* valueText = nullptr;
        wad.U32(c, countAt + 4 + 8ull * i, name);
        wad.U32(c, countAt + 8 + 8ull * i, value);
        if (!wad.Text(name, nameText) || !wad.Text(value, valueText)) return false;
        o.constants.push_back({nameText, valueText});
    }
    return true;
}

bool ReadOptions(WadReader& wad, const WadChunk& c)
{
    PackOptions o;
    // Leaves only the constants the file itself lists.
    o.constants.clear();
    int32_t first = 0;
    if (!wad.I32(c, 0, first)) return false;
    auto flag = [&](uint64_t at, bool& out)
    {
        uint32_t value = 0;
        wad.U32(c, at, value);
        out = value != 0;
    };
    // The sign of the first word tells the layouts apart. In the older one that word is itself the
    // fullscreen flag, so it is read again at offset 0 below.
    if (first >= 0)
    {
        o.legacyLayout = true;
        // The older layout has no words for these three, so they are set here and not left at
        // their defaults.
        o.useFrontTouch = o.useRearTouch = o.disableSandbox = false;
        bool* const flags[] = {&o.fullscreen, &o.interpolate, &o.newAudio, &o.noBorder, &o.showCursor};
        for (int i = 0; i < 5; ++i)
            flag(4 * i, *flags[i]);
        wad.I32(c, 20, o.scale);
        flag(24, o.sizeable);
        flag(28, o.stayOnTop);
        wad.I32(c, 32, o.windowColour);
        flag(36, o.changeResolution);
        wad.I32(c, 40, o.colourDepth);
        wad.I32(c, 44, o.resolution);
        wad.I32(c, 48, o.frequency);
        flag(52, o.noButtons);
        wad.I32(c, 56, o.vertexSync);
        bool* const keys[] = {&o.screenKey, &o.helpKey,       &o.quitKey,
                              &o.saveKey,   &o.screenshotKey, &o.closeEsc};
        for (int i = 0; i < 6; ++i)
            flag(60 + 4 * i, *keys[i]);
        wad.I32(c, 84, o.priority);
        flag(88, o.freeze);
        flag(92, o.showProgress);
        wad.U32(c, 104, o.loadImage);
        flag(108, o.loadTransparent);
        wad.I32(c, 112, o.loadAlpha);
        flag(116, o.scaleProgress);
        flag(124, o.writeErrors);
        flag(128, o.abortErrors);
        flag(132, o.variableErrors);
        flag(136, o.creationEventOrder);
        if (!ReadConstants(wad, c, 140, o)) return false;
    }
    else
    {
        o.legacyLayout = false;
        uint64_t bits = 0;
        wad.I32(c, 4, o.layoutVersion);
        wad.U64(c, 8, bits);
        // The index is the bit number, so the order must match the file's. Null marks a bit that
        // is not decoded. Bits of 0x11 turn on fullscreen (bit 0) and showCursor (bit 4).
        bool* const byBit[29] = {
            &o.fullscreen,    &o.interpolate,     &o.newAudio,       &o.noBorder,
            &o.showCursor,    &o.sizeable,        &o.stayOnTop,      &o.changeResolution,
            &o.noButtons,     &o.screenKey,       &o.helpKey,        &o.quitKey,
            &o.saveKey,       &o.screenshotKey,   &o.closeEsc,       &o.freeze,
            &o.showProgress,  &o.loadTransparent, &o.scaleProgress,  nullptr,
            &o.writeErrors,   &o.abortErrors,     &o.variableErrors, &o.creationEventOrder,
            &o.useFrontTouch, &o.useRearTouch,    nullptr,           nullptr,
            &o.disableSandbox};
        for (int bit = 0; bit < 29; ++bit)
            if (byBit[bit]) *byBit[bit] = (bits >> bit) & 1;
        int32_t* const numbers[] = {&o.scale,     &o.windowColour, &o.colourDepth, &o.resolution,
                                    &o.frequency, &o.vertexSync,   &o.priority};
        // Seven words in a row, from scale at 16 to priority at 40.
        for (int i = 0; i < 7; ++i)
            wad.I32(c, 16 + 4 * i, *numbers[i]);
        wad.U32(c, 52, o.loadImage);
        wad.I32(c, 56, o.loadAlpha);
        if (!ReadConstants(wad, c, 60, o)) return false;
    }
    if (wad.failed) return false;
    g_decoded.options = o;
    return true;
}

bool ReadScripts(WadReader& wad, const WadChunk& c)
{
    uint32_t count = 0;
    if (!wad.U32(c, 0, count) || !wad.CountFits(c, count, 4, 4)) return false;
    g_decoded.scripts.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t record = 0, name = 0;
        if (!wad.U32(c, 4 + 4ull * i, record)) return false;
        // A zero offset marks an unused slot. An empty script is stored for it so that later
        // scripts keep their index.
        if (record == 0)
        {
            g_decoded.scripts.emplace_back();
            continue;
        }
        PackScript script;
        const char* nameText = nullptr;
        // The record is reached by its offset in the file, not within the chunk: the name's offset
        // comes first, then the code word.
        if (!wad.U32(record, name) || !wad.Text(name, nameText) || !wad.U32(record + 4, script.codeWord))
            return false;
        script.name = nameText;
        g_decoded.scripts.push_back(script);
    }
    return true;
}

// Common to the chunks that are a count followed by plain row numbers.
bool ReadRows(WadReader& wad, const WadChunk& c, std::vector<uint32_t>& rows)
{
    uint32_t count = 0;
    if (!wad.U32(c, 0, count) || !wad.CountFits(c, count, 4, 4)) return false;
    rows.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t row = 0;
        wad.U32(c, 4 + 4ull * i, row);
        rows.push_back(row);
    }
    return !wad.failed;
}

bool ReadGlobalRows(WadReader& wad, const WadChunk& c)
{
    return ReadRows(wad, c, g_decoded.globalRows);
}

bool ReadGameEndRows(WadReader& wad, const WadChunk& c)
{
    return ReadRows(wad, c, g_decoded.gameEndRows);
}

// Newer layout: function references (12-byte entries), then the local-name records.
bool ReadFunctions(WadReader& wad, const WadChunk& c)
{
    uint32_t count = 0, records = 0;
    if (!wad.U32(c, 0, count) || !wad.CountFits(c, count, 12, 4)) return false;
    // The second count comes right after the references: with 2 of them it is at 28 and the first
    // record at 32.
    uint64_t at = 4 + 12ull * count;
    if (!wad.U32(c, at, records)) return false;
    at += 4;
    for (uint32_t r = 0; r < records; ++r)
    {
        uint32_t locals = 0, name = 0;
        const char* text = nullptr;
        if (!wad.U32(c, at, locals) || !wad.U32(c, at + 4, name) || !wad.Text(name, text)) return false;
        if (!wad.CountFits(c, locals, 8, at + 8)) return false;
        // Records vary in length, so each one's size gives the start of the next: 3 locals take 8
        // + 24 = 32 bytes. The local entries are only checked to fit, not read.
        at += 8 + 8ull * locals;
    }
    g_decoded.functionCount = count;
    g_decoded.localNameRecords = records;
    return true;
}

// One row of the chunk table to patch, found by its tag. A null reader leaves that walk's existing
// reader in place.
struct Replacement
{
    const char* tag;
    ChunkReader prescan; // null keeps the row's own
    ChunkReader load;
};

// The reader is a template argument, so each use is a plain function that fits the table's
// ChunkReader slot.
template <ChunkReader Reader> bool Logged(WadReader& wad, const WadChunk& c)
{
    // Noted before the reader runs, so a chunk whose reader fails is still listed. The length is
    // given because the tag is taken as exactly four bytes.
    g_decoded.chunksLoaded.emplace_back(c.tag, 4);
    return Reader(wad, c);
}

// Only load readers are wrapped in Logged, so the pre-scan adds nothing to chunksLoaded. STRG is
// replaced in the pre-scan alone and is therefore not listed there.
const Replacement kReplacements[] = {
    {"GEN8", ReadHeader, Logged<ReadHeader>},  {"STRG", ReadStrings, nullptr},
    {"OPTN", nullptr, Logged<ReadOptions>},    {"SCPT", nullptr, Logged<ReadScripts>},
    {"GLOB", nullptr, Logged<ReadGlobalRows>}, {"VTEN", nullptr, Logged<ReadGameEndRows>},
    {"FUNC", nullptr, Logged<ReadFunctions>},
};
} // namespace

// Starts from an empty g_decoded, which discards the results of any earlier instance. Every tag in
// kReplacements must have a row, as the found pointer is used directly.
TestChunkReaders::TestChunkReaders()
{
    g_decoded = DecodedWad{};
    for (const Replacement& r : kReplacements)
    {
        ChunkRow* row = Chunk_Find(r.tag);
        // The whole row is copied before it is patched; the destructor depends on this order.
        m_saved.push_back(*row);
        if (r.prescan) row->prescan = r.prescan;
        if (r.load) row->load = r.load;
    }
}

// Puts back the saved rows by tag, so later loads use the readers that were there before. Nested
// instances must end in reverse order, since an inner one saved rows already patched by the outer.
TestChunkReaders::~TestChunkReaders()
{
    for (const ChunkRow& saved : m_saved)
        *Chunk_Find(saved.tag) = saved;
}
