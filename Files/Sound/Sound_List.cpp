/*
 * Keeps the indexed list of sounds and gives each one a slot in the SND table. At game load
 * Sound_Load builds the entries, Sound_WAVs points each sound at its audio bytes, and
 * Sound_Prepare then makes slots for the preloaded ones. The order matters, because a kind 0 sound
 * with neither data nor stream gets no slot. Sounds added at run time read their file into a
 * stream of their own instead. An index is a position in g_Sounds, so deletion empties an entry
 * rather than moving the later ones.
 */
#include "Files/Sound/Sound_List.h"

#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Support/Stream.h"
#include "Files/Support/WadReader.h"

namespace
{
struct SoundEntry
{
    std::unique_ptr<CSound> sound;
    std::string name;
};
std::vector<SoundEntry> g_Sounds;

// The pointer goes into the vector's storage, so it must not be kept across Sound_Add, Sound_Load
// or a clear.
SoundEntry* EntryAt(int32_t index)
{
    return index >= 0 && size_t(index) < g_Sounds.size() ? &g_Sounds[size_t(index)] : nullptr;
}
} // namespace

CSound::CSound() = default;
CSound::~CSound() = default;

void CSound::Clear()
{
    m_extension.clear();
    m_fileName.clear();
    m_pStream.reset();
    // Kind -1 matches no branch of Restore, so a cleared sound gets no slot and GetSoundId gives
    // -1 until a load sets the kind.
    m_kind = -1;
    m_preload = true;
    m_effects = 0;
    m_volume = 1.0;
    m_pan = 0.0;
    m_slot = -1;
}

bool CSound::LoadFromChunk(WadReader& wad, uint64_t record)
{
    uint32_t kind = 0, extension = 0, fileName = 0, effects = 0, preload = 0, dataIndex = 0;
    float volume = 1.0f, pan = 0.0f;
    const char* extensionText = nullptr;
    const char* fileText = nullptr;
    // Everything is read into locals first, so a failed read leaves the sound as it was.
    if (!wad.U32(record + 4, kind) || !wad.U32(record + 8, extension) || !wad.U32(record + 12, fileName) ||
        !wad.U32(record + 16, effects) || !wad.F32(record + 20, volume) || !wad.F32(record + 24, pan) ||
        !wad.U32(record + 28, preload) || !wad.U32(record + 32, dataIndex) ||
        !wad.OptionalText(extension, extensionText) || !wad.OptionalText(fileName, fileText))
        return false;
    m_kind = int32_t(kind);
    m_extension = extensionText ? extensionText : "";
    m_fileName = fileText ? fileText : "";
    m_effects = int32_t(effects);
    m_volume = double(volume);
    m_pan = double(pan);
    m_preload = preload != 0;
    m_dataIndex = int32_t(dataIndex);
    return true;
}

bool CSound::LoadFromFile(const char* file, int32_t kind, bool preload)
{
    Clear();
    if (!file) return false;
    auto stream = std::make_unique<CStream>();
    if (!stream->LoadFromFile(file)) return false;
    const char* slash = std::strrchr(file, '/');
    const char* name = slash ? slash + 1 : file;
    // The dot is sought after the last slash, so a dot in a folder name is not taken for an
    // extension: "snd.v/boom.wav" gives ".wav", "snd.v/boom" gives none.
    const char* dot = std::strrchr(name, '.');
    m_extension = dot ? dot : "";
    m_fileName = name;
    m_pStream = std::move(stream);
    m_kind = kind;
    m_preload = preload;
    if (preload) Restore();
    return true;
}

void CSound::Prepare()
{
    if (m_preload) Restore();
}

void CSound::Restore()
{
    // Borrowed from m_fileName only while the slot is made, and set back to null before the text
    // can change.
    g_pSoundLoadName = m_fileName.c_str();
    const bool music = m_kind != 0 && m_extension.compare(0, 4, ".mp3") == 0;
    if (music)
        m_slot = SND_AddEmpty(m_kind);
    else if (m_kind == 3)
        m_slot = SND_AddEmpty(3);
    else if (m_kind >= 0)
    {
        if (m_pData)
            m_slot = SND_AddFromMemory(m_pData, m_kind);
        else if (m_pStream)
            m_slot = SND_AddFromMemory(*m_pStream, m_kind);
        // With audio off both adds give -1, so the sound ends as kind 3 without a slot and the
        // next GetSoundId tries again.
        if (m_slot == -1 && (m_pData || m_pStream))
        {
            m_kind = 3;
            m_slot = SND_AddEmpty(3);
        }
    }
    g_pSoundLoadName = nullptr;
    // An .mp3 stops here because its slot may be stored as kind 1, and SND_Set_Volume on such a
    // slot changes the volume of the music player, not of this sound alone.
    if (m_slot < 0 || music) return;
    if (m_effects > 0) SND_Set_Effect(m_slot, m_effects);
    SND_Set_Volume(m_slot, m_volume, 0);
    SND_Set_Panning(m_slot, m_pan);
}

int32_t CSound::GetSoundId()
{
    // Restore takes a new slot at every call and leaves the old one in use, so it runs here only
    // when there is none.
    if (m_slot < 0) Restore();
    return m_slot;
}

void Sound_Init()
{
    g_Sounds.clear();
}

bool Sound_Load(WadReader& wad, const WadChunk& chunk)
{
    dbg_csol->Output("Sound_Init()\n");
    std::vector<SoundEntry> sounds;
    const bool read = Audio_ReadSoundTable(
        wad, chunk, [&](uint32_t count) { sounds.resize(count); },
        [&](uint32_t i, uint64_t record, const char* name)
        {
            auto sound = std::make_unique<CSound>();
            if (!sound->LoadFromChunk(wad, record)) return false;
            // Entries the callback is not called for keep a null sound, which the lookups below
            // treat as empty.
            sounds[i] = {std::move(sound), name};
            return true;
        });
    if (!read) return false;
    g_Sounds = std::move(sounds);
    return true;
}

bool Sound_WAVs(WadReader& wad, const WadChunk& chunk)
{
    dbg_csol->Output("Wave_Init()\n");
    uint32_t count = 0;
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    // Every entry is checked before any sound changes, so a bad table loses nothing.
    std::vector<std::pair<CSound*, const uint8_t*>> assigned;
    for (size_t i = 0; i < g_Sounds.size(); ++i)
    {
        CSound* sound = g_Sounds[i].sound.get();
        if (!sound) continue;
        wad.record = int64_t(i);
        const uint8_t* entry = nullptr;
        // A negative index turns into a huge unsigned one: -1 becomes 4294967295, which lies past
        // a table of any count.
        if (!Audio_DataEntry(wad, chunk, count, uint32_t(sound->m_dataIndex), entry)) break;
        // The bytes are not owned. They must stay in memory as long as a slot made from them,
        // since SND_AddFromMemory asks for no copy of a data entry.
        assigned.emplace_back(sound, entry);
    }
    wad.record = -1;
    // The result rests on the reader's fault flag, not on whether the loop ran to its end.
    if (wad.failed) return false;
    for (auto& [sound, data] : assigned)
        sound->m_pData = data;
    return true;
}

bool Sound_Prepare()
{
    for (SoundEntry& entry : g_Sounds)
        if (entry.sound) entry.sound->Prepare();
    return true;
}

int32_t Sound_Number()
{
    return int32_t(g_Sounds.size());
}

bool Sound_Exists(int32_t index)
{
    const SoundEntry* entry = EntryAt(index);
    return entry && entry->sound;
}

const char* Sound_Name(int32_t index)
{
    return Sound_Exists(index) ? g_Sounds[size_t(index)].name.c_str() : "<undefined>";
}

int32_t Sound_Find(const char* name)
{
    if (!name) return -1;
    for (size_t i = 0; i < g_Sounds.size(); ++i)
        if (g_Sounds[i].sound && g_Sounds[i].name == name) return int32_t(i);
    return -1;
}

CSound* Sound_Data(int32_t index)
{
    // The sound is a separate heap object, so this pointer outlasts growth of the list but not
    // replacement or deletion of its entry.
    SoundEntry* entry = EntryAt(index);
    return entry ? entry->sound.get() : nullptr;
}

int32_t Sound_Add(const char* file, int32_t kind, bool preload)
{
    // The entry goes in before the load, so after a failure it still holds a cleared sound and
    // Sound_Exists is true for it.
    g_Sounds.push_back({std::make_unique<CSound>(), file ? file : ""});
    const int32_t index = int32_t(g_Sounds.size() - 1);
    return g_Sounds.back().sound->LoadFromFile(file, kind, preload) ? index : -1;
}

bool Sound_Replace(int32_t index, const char* file, int32_t kind, bool preload)
{
    SoundEntry* entry = EntryAt(index);
    if (!entry) return false;
    // The old sound is gone before the new file is tried, so a failed load leaves a cleared sound
    // here.
    entry->sound = std::make_unique<CSound>();
    return entry->sound->LoadFromFile(file, kind, preload);
}

bool Sound_Delete(int32_t index)
{
    // Only the list entry is emptied; the slot its sound made stays in the SND table.
    SoundEntry* entry = EntryAt(index);
    if (!entry || !entry->sound) return false;
    *entry = {};
    return true;
}

void FINALIZE_Sound()
{
    g_Sounds.clear();
}
