// Reading a room template from its record in the data file. The file is outside input: every
// offset, count, list and code id is checked before it is used, and a fault fails the load,
// naming ROOM and the room.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Base/RunFlags.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/RefString.h"
#include "Files/Graphics/Camera.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/WadReader.h"
#include "Files/TimeLine/Sequence_Manager.h"

namespace
{
constexpr uint32_t kBackgroundWords = 10;
constexpr uint32_t kViewWords = 14;
constexpr uint32_t kInstanceCodeWord = 4;
constexpr uint32_t kInstancePreCodeWord = 11;

// The fixed words of a room record read as a block.
struct RoomWords
{
    uint32_t word[24] = {};
    int32_t Int(int i) const { return int32_t(word[i]); }
    float Float(int i) const
    {
        float value;
        std::memcpy(&value, &word[i], 4);
        return value;
    }
};

bool ReadWords(WadReader& wad, uint64_t at, uint32_t* out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!wad.U32(at + 4ull * i, out[i])) return false;
    return true;
}

// A list at file offset `at` (0: no list): its count, checked against `limit` (0: none) and the
// bytes of the file.
bool ReadListCount(WadReader& wad, uint64_t at, uint32_t limit, const char* what, uint32_t& count)
{
    count = 0;
    if (at == 0) return true;
    if (!wad.U32(at, count)) return false;
    if (limit > 0 && count > limit)
    {
        char fault[96];
        std::snprintf(fault, sizeof fault, "%s list of %u entries (at most %u)", what, count, limit);
        return wad.Fail(fault, at);
    }
    return wad.CountFits(count, 4, at + 4, wad.length);
}

// Entry `i` of the list at `at`: the offset of a record of `size` bytes inside the file (0: an
// empty entry).
bool ReadListEntry(WadReader& wad, uint64_t at, uint32_t i, uint64_t size, uint32_t& entry)
{
    return wad.U32(at + 4 + 4ull * i, entry) && (entry == 0 || wad.Range(entry, size));
}

// A code id of the file: -1 (none) or a row of the compiled-code table.
bool CheckCodeId(WadReader& wad, int32_t id, uint64_t at)
{
    if (id == -1 || (id >= 0 && id < Code_EntryCount())) return true;
    char fault[96];
    std::snprintf(fault, sizeof fault, "code id %d not among the %d compiled-code entries", id,
                  Code_EntryCount());
    return wad.Fail(fault, at);
}

// A physics gravity word: a finite number within the 32-bit range, truncated toward zero.
bool ReadWholeNumber(WadReader& wad, float value, uint64_t at, int32_t& out)
{
    if (!std::isfinite(value) || value >= 2147483648.0f || value < -2147483648.0f)
        return wad.Fail("physics gravity is not a whole 32-bit number", at);
    out = int32_t(value);
    return true;
}
} // namespace

bool CRoom::LoadFromChunk(WadReader& wad, uint64_t record)
{
    const bool loaded = LoadRecord(wad, record);
    if (!loaded && m_pName)
    {
        // The fault names the room; a long name is cut with the rest of the line.
        char named[sizeof wad.error + 64];
        std::snprintf(named, sizeof named, "%s (room \"%.40s\")", wad.error, m_pName);
        named[sizeof wad.error - 1] = '\0';
        std::memcpy(wad.error, named, sizeof wad.error);
    }
    return loaded;
}

bool CRoom::LoadRecord(WadReader& wad, uint64_t record)
{
    Clear();
    RemakeLookups();
    RoomWords w;
    // Words 0-13 always; 14-21 from file version 6; 22 and 23 when the flags say so.
    if (!ReadWords(wad, record, w.word, 14)) return false;
    const char* name = nullptr;
    if (!wad.OptionalText(w.word[0], name)) return false;
    QXStrFree(m_pName);
    m_pName = name ? QXStrDup(name) : nullptr;
    const uint32_t flags = w.word[9];
    if (g_wadVersion >= 6 && !ReadWords(wad, record + 56, w.word + 14, 8)) return false;
    if (flags >= kRoomFlagsLayers && !wad.U32(record + 88, w.word[22])) return false;
    if (flags >= kRoomFlagsSequences && !wad.U32(record + 92, w.word[23])) return false;

    const char* caption = nullptr;
    if (!wad.OptionalText(w.word[1], caption) || !CheckCodeId(wad, w.Int(8), record + 32)) return false;
    m_pWADRoom = wad.At(record);
    m_pCaption = caption ? QXStrDup(caption) : nullptr;
    m_width = w.Int(2);
    m_height = w.Int(3);
    m_speed = w.Int(4);
    m_persistent = w.word[5] != 0;
    m_colour = w.word[6];
    m_showColour = w.word[7] != 0;
    m_pCode = QXStrDup("");
    if (w.Int(8) != -1)
    {
        m_code = new CCode(w.Int(8), false);
        m_ownsCode = true;
    }
    m_enableViews = (flags & 1) != 0;
    m_clearScreen = (flags & 2) != 0;
    m_clearDisplayBuffer = (flags & 4) == 0;

    if (g_wadVersion >= 6)
    {
        m_hasPhysicsWorld = w.word[14] != 0;
        if (!ReadWholeNumber(wad, w.Float(19), record + 76, m_physicsGravityX) ||
            !ReadWholeNumber(wad, w.Float(20), record + 80, m_physicsGravityY))
            return false;
        m_physicsPixToMeters = w.Float(21);
        if (m_hasPhysicsWorld) MakePhysicsWorld();
    }

    return LoadBackgrounds(wad, w.word[10]) && LoadViews(wad, w.word[11]) &&
           LoadStoredInstances(wad, record, w.word[12]) && LoadStoredTiles(wad, w.word[13]) &&
           LoadLayersAndSequences(wad, flags, w.word[22], w.word[23]);
}

bool CRoom::LoadBackgrounds(WadReader& wad, uint32_t list)
{
    uint32_t count = 0;
    if (!ReadListCount(wad, list, kRoomBackgroundCount, "background", count)) return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t entry = 0, v[kBackgroundWords];
        if (!ReadListEntry(wad, list, i, 4 * kBackgroundWords, entry)) return false;
        if (entry == 0) continue;
        if (!ReadWords(wad, entry, v, kBackgroundWords)) return false;
        CBackVT& background = *m_pBackgrounds[i];
        background.visible = v[0] != 0;
        background.foreground = v[1] != 0;
        background.index = int32_t(v[2]);
        background.x = float(int32_t(v[3]));
        background.y = float(int32_t(v[4]));
        background.htiled = v[5] != 0;
        background.vtiled = v[6] != 0;
        background.hspeed = float(int32_t(v[7]));
        background.vspeed = float(int32_t(v[8]));
        background.blend = 0xFFFFFF;
        background.alpha = 1.0f;
        // A stretched background would be scaled to the room here; background assets are not
        // loaded, so no background exists and the scales stay 1.
    }
    return true;
}

bool CRoom::LoadViews(WadReader& wad, uint32_t list)
{
    uint32_t count = 0;
    if (!ReadListCount(wad, list, kRoomViewCount, "view", count)) return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t entry = 0, v[kViewWords];
        if (!ReadListEntry(wad, list, i, 4 * kViewWords, entry)) return false;
        if (entry == 0) continue;
        if (!ReadWords(wad, entry, v, kViewWords)) return false;
        CViewVT& view = *m_pViews[i];
        view.visible = v[0] != 0;
        view.xview = float(int32_t(v[1]));
        view.yview = float(int32_t(v[2]));
        view.wview = float(int32_t(v[3]));
        view.hview = float(int32_t(v[4]));
        view.xport = int32_t(v[5]);
        view.yport = int32_t(v[6]);
        view.wport = int32_t(v[7]);
        view.hport = int32_t(v[8]);
        view.angle = 0;
        view.hborder = int32_t(v[9]);
        view.vborder = int32_t(v[10]);
        view.hspeed = int32_t(v[11]);
        view.vspeed = int32_t(v[12]);
        view.index = int32_t(v[13]);
        if (g_isTarn)
        {
            const CCamera* camera = g_CM.CreateCameraFromView(&view);
            view.cameraID = camera ? camera->GetID() : -1;
        }
    }
    return true;
}

bool CRoom::LoadStoredInstances(WadReader& wad, uint64_t record, uint32_t list)
{
    uint32_t count = 0;
    if (!ReadListCount(wad, list, 0, "placed-instance", count)) return false;
    if (count == 0)
    {
        // Later copies see a room without placements (a duplicate copies none).
        const uint32_t none = 0;
        std::memcpy(wad.At(record + 48), &none, 4);
        return true;
    }
    // Every code id is checked before any is replaced, so a damaged record patches nothing.
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t entry = 0;
        int32_t code = 0, preCode = 0;
        if (!ReadListEntry(wad, list, i, kRoomStoredRecordSize, entry)) return false;
        if (entry == 0) continue;
        if (!wad.I32(entry + 4 * kInstanceCodeWord, code) ||
            !CheckCodeId(wad, code, entry + 4 * kInstanceCodeWord) ||
            !wad.I32(entry + 4 * kInstancePreCodeWord, preCode) ||
            !CheckCodeId(wad, preCode, entry + 4 * kInstancePreCodeWord))
            return false;
    }
    m_pStorageInstances = RoomRecordList::Make(int32_t(count), 0);
    m_ownsStorageInstances = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t entry = 0;
        wad.U32(list + 4 + 4ull * i, entry);
        if (entry == 0) continue;
        uint8_t* placed = wad.At(entry);
        m_pStorageInstances->m_pItems[i] = placed;
        for (uint32_t word : {kInstanceCodeWord, kInstancePreCodeWord})
        {
            int32_t code;
            std::memcpy(&code, placed + 4 * word, 4);
            code = Code_CreateEntry(code, false);
            std::memcpy(placed + 4 * word, &code, 4);
        }
    }
    return true;
}

bool CRoom::LoadStoredTiles(WadReader& wad, uint32_t list)
{
    uint32_t count = 0;
    if (!ReadListCount(wad, list, 0, "tile", count)) return false;
    RoomRecordList* tiles = RoomRecordList::Make(int32_t(count), 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t entry = 0;
        if (!ReadListEntry(wad, list, i, kRoomStoredRecordSize, entry))
        {
            MemoryManager::Free(tiles);
            return false;
        }
        tiles->m_pItems[i] = entry ? wad.At(entry) : nullptr;
    }
    m_pStorageTiles = tiles;
    m_ownsStorageTiles = true;
    return true;
}

bool CRoom::LoadLayersAndSequences(WadReader& wad, uint32_t flags, uint32_t layers, uint32_t sequences)
{
    if (flags < kRoomFlagsLayers) return true;
    if (layers != 0 && !CLayerManager::BuildRoomLayers(this, wad, layers)) return false;
    if (flags < kRoomFlagsSequences || sequences == 0) return true;
    // The sequence list: a count, then that many sequence indices.
    uint32_t count = 0;
    if (!wad.U32(sequences, count)) return false;
    if (count > INT32_MAX) return wad.Fail("sequence count above 2147483647", sequences);
    if (!wad.CountFits(count, 4, sequences + 4, wad.length)) return false;
    g_SequenceManager.BuildRoomSequences(this, wad.At(sequences + 4), int32_t(count));
    return true;
}
