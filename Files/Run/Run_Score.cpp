#include "Files/Run/Run_Score.h"

#include "Files/Code/QXAlloc.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <vector>

HighScoreEntry g_hiScores[kHighScoreEntries] = {};
int32_t newind = -1;
bool g_HighScore_Changed = false;
extern const char* const g_pHiScoreFilename = "hiscore.dat";

RefString* HighScore_Nobody = new RefString("<nobody>");
RefString* HighScore_Fontname = new RefString("Times New Roman");
int32_t HighScore_Background = -1;
int32_t HighScore_BackColor = 0xF0FBFF;
int32_t HighScore_Color1 = 255;
int32_t HighScore_Color2 = 0;
uint8_t HighScore_Border = 1;
int32_t HighScore_Fontsize = 12;

namespace
{
constexpr char kMagic[4] = {'H', 'I', 'S', 'C'};
constexpr uint8_t kPadding = 0xF0;

bool InRange(int n)
{
    return n >= 1 && n <= kHighScoreEntries;
}

void SetEntry(HighScoreEntry& entry, char* name, int32_t score)
{
    QXFree(entry.name);
    entry.name = name;
    entry.score = score;
}

uint32_t ReadU32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

uint32_t Padded(uint32_t length)
{
    return (length + 3) & ~3u;
}

// Bytes of `name` that go into the file: all of it up to 256 bytes, else 256 less the bytes of a
// UTF-8 character the cut would split, so a long name reads back as whole characters.
uint32_t NameBytesToWrite(const char* name)
{
    const size_t length = strnlen(name, kHighScoreMaxName + 1);
    if (length <= kHighScoreMaxName) return uint32_t(length);
    uint32_t cut = kHighScoreMaxName;
    while (cut > 0 && (uint8_t(name[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// Reads the entries of a whole file image over the table. Only the first `stored` bytes
// (checked against `length`) are looked at; reading stops, leaving the entry it stopped at and
// the later ones as they are, at the first entry that does not fit or names too long a name.
void LoadEntries(const uint8_t* bytes, int length)
{
    if (length < 8 || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return;
    const uint32_t stored = ReadU32(bytes + 4);
    if (stored > uint32_t(length)) return;
    const size_t end = stored;
    size_t at = 8;
    for (HighScoreEntry& entry : g_hiScores)
    {
        if (at > end || end - at < 4) return;
        const uint32_t nameLength = ReadU32(bytes + at);
        if (nameLength > kHighScoreMaxName) return;
        if (end - at - 4 < size_t(Padded(nameLength)) + 4) return;
        at += 4;
        char* name = nullptr;
        if (nameLength > 0)
        {
            name = static_cast<char*>(QXAlloc(nameLength + 1));
            if (!name) return;
            std::memcpy(name, bytes + at, nameLength);
            name[nameLength] = '\0';
        }
        at += Padded(nameLength);
        SetEntry(entry, name, int32_t(ReadU32(bytes + at)));
        at += 4;
    }
}

std::vector<uint8_t> SaveEntries()
{
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    AppendU32(out, 0); // the total length, filled in below
    for (const HighScoreEntry& entry : g_hiScores)
    {
        if (!entry.name)
        {
            AppendU32(out, 0);
            AppendU32(out, 0);
            continue;
        }
        const uint32_t nameLength = NameBytesToWrite(entry.name);
        AppendU32(out, nameLength);
        out.insert(out.end(), entry.name, entry.name + nameLength);
        out.insert(out.end(), Padded(nameLength) - nameLength, kPadding);
        AppendU32(out, uint32_t(entry.score));
    }
    const uint32_t total = uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + size_t(i)] = uint8_t(total >> (8 * i));
    return out;
}
} // namespace

void INITIALIZE_Score()
{
    HighScore_Clear();
    g_HighScore_Changed = false;
    newind = -1;
}

void HighScore_Clear()
{
    const char* nobody = HighScore_Nobody && HighScore_Nobody->m_thing ? HighScore_Nobody->m_thing : "";
    for (HighScoreEntry& entry : g_hiScores)
        SetEntry(entry, QXStrDup(nobody), 0);
}

void HighScore_InitLoad()
{
    // A first run has no file yet: nothing to read and nothing worth a console line.
    if (LoadSave::SaveFileExists(g_pHiScoreFilename))
    {
        int length = 0;
        char* bytes = LoadSave::ReadSaveFile(g_pHiScoreFilename, &length);
        if (bytes) LoadEntries(reinterpret_cast<const uint8_t*>(bytes), length);
        MemoryManager::Free(bytes);
    }
    g_HighScore_Changed = false;
}

void FINALIZE_Score()
{
    if (g_HighScore_Changed)
    {
        const std::vector<uint8_t> bytes = SaveEntries();
        LoadSave::WriteFile(g_pHiScoreFilename, bytes.data(), int(bytes.size()));
        g_HighScore_Changed = false;
    }
    // The table is the run's: the next start fills it again.
    for (HighScoreEntry& entry : g_hiScores)
        SetEntry(entry, nullptr, 0);
}

void HighScore_Add(const char* name, int score)
{
    int place = 0;
    while (place < kHighScoreEntries && g_hiScores[place].score >= score)
        ++place;
    if (place == kHighScoreEntries) return;
    QXFree(g_hiScores[kHighScoreEntries - 1].name);
    for (int i = kHighScoreEntries - 1; i > place; --i)
        g_hiScores[i] = g_hiScores[i - 1];
    g_hiScores[place] = {QXStrDup(name), score};
    newind = place;
    g_HighScore_Changed = true;
}

int HighScore_Value(int n)
{
    return InRange(n) ? g_hiScores[n - 1].score : 0;
}

void HighScore_Name(const char*& name, int n)
{
    name = InRange(n) ? g_hiScores[n - 1].name : nullptr;
}

void HighScore_Show(int) {}

namespace HighScore
{
void GetAll(int n, const char*& name, int& score)
{
    HighScore_Name(name, n);
    score = HighScore_Value(n);
}

void GetName(const char*& name, int n)
{
    HighScore_Name(name, n);
}

int GetScore(int n)
{
    return HighScore_Value(n);
}

void SetAll(int n, const char* name, int score)
{
    if (!InRange(n)) return;
    SetEntry(g_hiScores[n - 1], QXStrDup(name ? name : ""), score);
}
} // namespace HighScore
