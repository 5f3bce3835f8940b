#pragma once
// The data-file writer. Builder calls add chunks to a PackFile; Build lays the file out:
// "FORM", the body size, the general header first, the other chunks in the order they were
// added, and last a "STRG" chunk holding every text once, NUL-terminated. All integers are
// little-endian, every offset is absolute from the start of the file (0 = none) and every
// record starts on a 4-byte boundary. The same calls give the same bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One chunk being built: payload bytes plus the places that receive offsets at layout time.
struct PackChunk
{
    struct Fixup
    {
        enum Kind
        {
            TextOffset,  // the offset of `text` in STRG
            LocalOffset, // the offset of payload position `local` of this chunk
            OtherOffset, // the offset of payload position `local` of the first chunk tagged `other`
            TextIndex,   // the index of `text` in STRG's table
        };
        uint32_t at; // payload position of the 32-bit slot
        Kind kind;
        std::string text; // TextOffset
        uint32_t local;   // LocalOffset, OtherOffset
        char other[4];    // OtherOffset
    };

    char tag[4];
    std::vector<uint8_t> bytes;
    std::vector<Fixup> fixups;

    uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
    void U8(uint8_t value) { bytes.push_back(value); }
    void U32(uint32_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void U64(uint64_t value);
    void F32(float value);
    void Zeros(uint32_t count) { bytes.insert(bytes.end(), count, 0); }
    // The offset of `text` (stored once in STRG), or 0 for null.
    void Text(const char* text);
    // The index of `text` in STRG's table (stored once), into the 32-bit slot at payload
    // position `at`.
    void TextIndexAt(uint32_t at, const std::string& text);
    // The absolute offset of payload position `position` of this chunk.
    void Local(uint32_t position);
    // The absolute offset of payload position `position` of the first chunk tagged `tag` (which
    // must be in the file when it is built).
    void Other(const char* tag, uint32_t position);
    // Reserves a 32-bit slot for the offset of a payload position not yet written; returns the
    // slot's position.
    uint32_t Slot();
    // Fills `slot` with the offset of the current end of the payload.
    void PointHere(uint32_t slot);
    // Overwrites the 32-bit slot at payload position `at`.
    void PatchU32(uint32_t at, uint32_t value);
    // Pads the payload with zeros to a multiple of 4.
    void Align4();
};

class PackFile
{
public:
    // A new chunk at the end of the order (a "GEN8", "GEN7" or "GENL" chunk made here is the
    // general header and is laid out first). The reference stays valid until the next Add.
    PackChunk& Add(const char* tag);
    // The whole file. Texts are numbered in the order they are first referenced.
    std::vector<uint8_t> Build() const;

private:
    std::vector<PackChunk> m_chunks;
};

// The general header. Versions 8 to 17; fields of later versions are left out of earlier files,
// and the room order follows the last field of the version.
// Bit 15 of the header's flags word: a script-object project.
constexpr uint32_t kPackScriptObjectProjectFlag = 0x8000;

struct PackHeader
{
    int version = 17;
    bool debug = false;
    std::optional<std::string> config; // none: offset 0 ("Default")
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    uint8_t guid[16] = {};
    std::string projectName = "Game";
    int32_t runtimeMajor = 2; // above 1: the newer runtime layout
    uint32_t width = 1024;
    uint32_t height = 768;
    uint32_t flags = 0; // bit 0 full screen, 0x1000 Steam workshop, 0x8000 script-object project
    // A script-object project: the runner builds the built-in objects (sets 0x8000 in the flags).
    bool scriptObjectProject = false;
    uint32_t crc = 0;
    uint8_t md5[16] = {};
    uint64_t timestamp = 0;
    std::string displayName = "Game";         // from version 10
    uint64_t functionClassifications = ~0ull; // from version 12
    uint32_t steamAppId = 0;                  // from version 13
    uint32_t debuggerPort = 6502;             // from version 14
    std::vector<int32_t> roomOrder;
    float gameSpeed = 60.0f; // frames per second, from version 14 (after 40 unused bytes)
};
void Pack_Header(PackFile& file, const PackHeader& header);

// The game options. The newer layout packs the switches into a 64-bit set; the legacy layout
// writes one 32-bit field each (it has no touch or sandbox switch).
struct PackConstant
{
    std::string name;
    std::string value;
    bool operator==(const PackConstant&) const = default;
};
struct PackOptions
{
    bool legacyLayout = false;
    int32_t layoutVersion = 2; // newer layout; the runner accepts only 2
    bool fullscreen = false, interpolate = false, newAudio = false, noBorder = false, showCursor = true,
         sizeable = false, stayOnTop = false, changeResolution = false, noButtons = false, screenKey = true,
         helpKey = true, quitKey = true, saveKey = true, screenshotKey = true, closeEsc = true,
         freeze = false, showProgress = true, loadTransparent = false, scaleProgress = true,
         writeErrors = false, abortErrors = false, variableErrors = false, creationEventOrder = false,
         useFrontTouch = false, useRearTouch = false, disableSandbox = false;
    int32_t scale = 100, windowColour = 0xFFFFFF, colourDepth = 0, resolution = 0, frequency = 0,
            vertexSync = 0, priority = 0, loadAlpha = 255;
    uint32_t loadImage = 0; // file offset of the loading image, 0 = none
    std::vector<PackConstant> constants;
    bool operator==(const PackOptions&) const = default;
};
void Pack_Options(PackFile& file, const PackOptions& options);

// Scripts: one slot each, an empty slot written as offset 0. The code word is the script's row
// of the compiled-code table (bits 0-30) and a flag (bit 31).
struct PackScript
{
    std::string name;
    uint32_t codeWord = 0;
    bool operator==(const PackScript&) const = default;
};
void Pack_Scripts(PackFile& file, const std::vector<std::optional<PackScript>>& slots);
// "GLOB" (global initialisation) and "VTEN" (game end): a count and compiled-table rows.
void Pack_GlobalScripts(PackFile& file, const std::vector<uint32_t>& rows);
void Pack_GameEndScripts(PackFile& file, const std::vector<uint32_t>& rows);
// "FUNC" with no function reference and no local-name record.
void Pack_EmptyFunctions(PackFile& file);
