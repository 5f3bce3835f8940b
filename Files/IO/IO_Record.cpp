#include "Files/IO/IO_Record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "Files/Base/Console.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/IO_View.h"
#include "Files/IO/LoadSave.h"

uint8_t g_IO_Record = 0;
uint8_t g_IO_Playback = 0;
char* g_pIO_RecordFileName = nullptr;

namespace
{
FILE* g_hIOFile = nullptr;
int32_t s_zero[2] = {};

// The blocks of a record, in file order.
struct Block
{
    void* at;
    size_t bytes;
};
constexpr Block kBlocks[] = {
    {&IO_LastChar, sizeof IO_LastChar},
    {IO_InputString, sizeof IO_InputString},
    {&IO_LastKey, sizeof IO_LastKey},
    {&IO_CurrentKey, sizeof IO_CurrentKey},
    {IO_KeyDown, sizeof IO_KeyDown},
    {IO_KeyReleased, sizeof IO_KeyReleased},
    {IO_KeyPressed, sizeof IO_KeyPressed},
    {IO_LastButton, sizeof IO_LastButton},
    {IO_CurrentButton, sizeof IO_CurrentButton},
    {IO_ButtonDown, sizeof IO_ButtonDown},
    {IO_ButtonReleased, sizeof IO_ButtonReleased},
    {IO_ButtonPressed, sizeof IO_ButtonPressed},
    {IO_WheelUp, sizeof IO_WheelUp},
    {IO_WheelDown, sizeof IO_WheelDown},
    {s_zero, sizeof s_zero},
    {&g_MouseX, sizeof g_MouseX},
    {&g_MouseY, sizeof g_MouseY},
};

// Where block `index` starts in a record (the record's size for the count of blocks).
constexpr size_t OffsetOfBlock(size_t index)
{
    size_t offset = 0;
    for (size_t i = 0; i < index; ++i)
        offset += kBlocks[i].bytes;
    return offset;
}

// Offsets of the parts the check reads.
constexpr size_t kStringAt = 4, kStringEntries = kInputStringMax + 1;
constexpr size_t kKeyTablesAt = 4112, kKeyTableBytes = 3 * 256;
constexpr size_t kButtonsAt = 4880, kButtonWords = 2 * kInputDevices;
constexpr size_t kButtonTablesAt = 4960, kButtonTableBytes = 3 * 30 + 2 * kInputDevices;
constexpr size_t kPointerAt = 5078;

// A field whose size changes must change the record size and these offsets with it, or Encode and
// Decode would run past a record. The string, the key tables, the buttons, the button tables and
// the pointer are blocks 1, 4, 7, 9 and 15.
static_assert(OffsetOfBlock(std::size(kBlocks)) == size_t(kInputRecordBytes), "the blocks fill a record");
static_assert(OffsetOfBlock(1) == kStringAt && OffsetOfBlock(4) == kKeyTablesAt &&
              OffsetOfBlock(7) == kButtonsAt && OffsetOfBlock(9) == kButtonTablesAt &&
              OffsetOfBlock(15) == kPointerAt);

void Encode(uint8_t* out)
{
    for (const Block& block : kBlocks)
    {
        std::memcpy(out, block.at, block.bytes);
        out += block.bytes;
    }
}

void Decode(const uint8_t* in)
{
    for (const Block& block : kBlocks)
    {
        if (block.at != s_zero) std::memcpy(block.at, in, block.bytes);
        in += block.bytes;
    }
}

int32_t ReadS32(const uint8_t* at)
{
    int32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

bool OnlyFlags(const uint8_t* at, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        if (at[i] > 1) return false;
    return true;
}

// The files are opened without waiting (a FIFO would hold the open up, or the frame loop once its
// pipe fills) and kept only when they are regular files. Null when the open failed, with
// `refused` set when something other than a regular file is there.
FILE* OpenPlayback(const char* name, bool& refused)
{
    const char* why = nullptr;
    const int fd = LoadSave::_OpenRegularFile(name, nullptr, &why);
    refused = why && std::strcmp(why, "not a regular file") == 0;
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

// Created, or emptied when it is a regular file.
FILE* OpenRecording(const char* name, bool& refused)
{
    struct stat status;
    refused = stat(name, &status) == 0 && !S_ISREG(status.st_mode);
    const int fd = refused ? -1 : ::open(name, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return nullptr;
    // What was opened is checked again: the path may have changed since.
    refused = fstat(fd, &status) != 0 || !S_ISREG(status.st_mode);
    FILE* file = !refused && ftruncate(fd, 0) == 0 ? fdopen(fd, "w+b") : nullptr;
    if (!file) ::close(fd);
    return file;
}

// Checks every record of the open playback file and rewinds it; false (with the line) when one
// fails.
bool CheckPlaybackFile(const char* name)
{
    uint8_t record[kInputRecordBytes];
    for (long index = 0;; ++index)
    {
        const size_t got = std::fread(record, 1, sizeof record, g_hIOFile);
        if (got == 0 && std::feof(g_hIOFile)) break;
        const char* fault = got < sizeof record ? "cut short" : IO_Record_Fault(record);
        if (std::ferror(g_hIOFile)) fault = "unreadable";
        if (fault)
        {
            rel_csol->Output("-playback %s refused: record %ld %s\n", name, index, fault);
            return false;
        }
    }
    std::rewind(g_hIOFile);
    return true;
}
} // namespace

const char* IO_Record_Fault(const uint8_t* bytes)
{
    bool terminated = false;
    for (size_t i = 0; i < kStringEntries && !terminated; ++i)
        terminated = ReadS32(bytes + kStringAt + 4 * i) == 0;
    if (!terminated) return "has a string without its end";
    if (!OnlyFlags(bytes + kKeyTablesAt, kKeyTableBytes) ||
        !OnlyFlags(bytes + kButtonTablesAt, kButtonTableBytes))
        return "has a table byte other than 0 or 1";
    for (size_t i = 0; i < kButtonWords; ++i)
    {
        const int32_t button = ReadS32(bytes + kButtonsAt + 4 * i);
        if (button < 0 || button > kMouseButtons) return "has a button outside 0-3";
    }
    static_assert(kPointerLimit == 16777216, "the fault names the limit");
    for (size_t i = 0; i < 2; ++i)
    {
        const int32_t position = ReadS32(bytes + kPointerAt + 4 * i);
        if (position < -kPointerLimit || position > kPointerLimit)
            return "has a pointer position beyond 16777216 pixels";
    }
    return nullptr;
}

void IO_Record_Close()
{
    if (g_hIOFile) std::fclose(g_hIOFile);
    g_hIOFile = nullptr;
}

void IO_Record_Open()
{
    IO_Record_Close();
    if (!(g_IO_Record || g_IO_Playback) || !g_pIO_RecordFileName) return;
    if (g_IO_Playback) g_IO_Record = 0;
    const char* const name = g_pIO_RecordFileName;
    const char* const option = g_IO_Playback ? "-playback" : "-record";
    bool refused = false;
    g_hIOFile = g_IO_Playback ? OpenPlayback(name, refused) : OpenRecording(name, refused);
    if (!g_hIOFile)
    {
        if (refused) rel_csol->Output("%s %s refused: not a regular file\n", option, name);
        return;
    }
    // Unbuffered before the first read or write, the only time the C library promises to honour it.
    std::setvbuf(g_hIOFile, nullptr, _IONBF, 0);
    if (g_IO_Playback && !CheckPlaybackFile(name)) IO_Record_Close();
}

void IO_Record()
{
    if (!g_hIOFile) return;
    uint8_t record[kInputRecordBytes];
    Encode(record);
    if (std::fwrite(record, 1, sizeof record, g_hIOFile) == sizeof record && std::fflush(g_hIOFile) == 0)
        return;
    rel_csol->Output("Input recording to %s failed: recording stopped\n", g_pIO_RecordFileName);
    IO_Record_Close();
}

void IO_Playback_Update()
{
    if (!g_hIOFile) return;
    uint8_t record[kInputRecordBytes];
    if (std::fread(record, 1, sizeof record, g_hIOFile) != sizeof record) return;
    Decode(record);
    g_MousePosX[0] = g_MouseX;
    g_MousePosY[0] = g_MouseY;
}
