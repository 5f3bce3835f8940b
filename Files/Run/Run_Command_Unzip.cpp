// Expanding zip archives into the save area. Archives come from outside, so an entry name is
// used only when it stays inside the destination, an entry is written only when it was read
// whole (its checksum included), and no permission bits from the archive are applied.
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Command.h"
#include "Files/Support/Stream.h"
#include "Platform/MemoryManager.h"

namespace
{
// Longest written path, in characters.
constexpr size_t kMaxUnzipPath = 1023;

// The entry's name with '\' turned into '/', or the empty text when it would not stay inside the
// destination: empty, absolute, or holding a ".." segment.
std::string SafeEntryName(const char* stored)
{
    std::string name = stored ? stored : "";
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.empty() || name[0] == '/') return {};
    for (size_t start = 0; start <= name.size();)
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return {};
        start = end + 1;
    }
    return name;
}

// Reads entry `index` whole into a new engine-heap block of `size` bytes; null when the entry
// cannot be opened, gives fewer or more bytes, or fails its checksum.
uint8_t* ReadEntry(zip_t* archive, zip_uint64_t index, zip_uint64_t size)
{
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return nullptr;
    auto* bytes = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, true));
    zip_uint64_t total = 0;
    bool failed = false;
    while (total < size)
    {
        const zip_int64_t got = zip_fread(file, bytes + total, size - total);
        if (got <= 0)
        {
            failed = true;
            break;
        }
        total += zip_uint64_t(got);
    }
    // One more read reaches the end of the entry, where the checksum is compared.
    uint8_t extra = 0;
    if (!failed && zip_fread(file, &extra, 1) != 0) failed = true;
    zip_fclose(file);
    if (!failed) return bytes;
    MemoryManager::Free(bytes);
    return nullptr;
}

void FillSlot(char* names, int32_t slots, int32_t slotSize, zip_int64_t i, const std::string& path)
{
    if (!names || i >= slots || slotSize <= 0) return;
    char* slot = names + i * slotSize;
    const size_t length = std::min(path.size(), size_t(slotSize - 1));
    std::memcpy(slot, path.data(), length);
    slot[length] = '\0';
}
} // namespace

int32_t Command_Unzip(const char* archivePath, const char* destination, int32_t slots, int32_t slotSize,
                      char* names)
{
    // Opened as every outside file is (a FIFO never holds the open up, only a regular file is
    // read); the archive owns the descriptor once open.
    const int fd = LoadSave::_OpenRegularFile(archivePath, nullptr, nullptr);
    int error = 0;
    zip_t* archive = fd >= 0 ? zip_fdopen(fd, 0, &error) : nullptr;
    if (!archive && fd >= 0) close(fd);
    if (!archive)
    {
        dbg_csol->Output("Unable to open %s for decompression\n", archivePath ? archivePath : "");
        return 0;
    }
    const std::string folder = destination ? destination : "";
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
    {
        const char* stored = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        const std::string name = SafeEntryName(stored);
        std::string path = folder + "/" + name;
        if (name.empty() || path.size() > kMaxUnzipPath)
        {
            dbg_csol->Output("UNZIP: Skipped entry with unsafe name %s\n", stored ? stored : "");
            FillSlot(names, slots, slotSize, i, {});
            continue;
        }
        FillSlot(names, slots, slotSize, i, path);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        {
            dbg_csol->Output("UNZIP: Failed to read compressed file entry %s\n", name.c_str());
            continue;
        }
        // Empty entries are folders (or empty files): nothing to write.
        if (stat.size == 0) continue;
        const int64_t limit = std::min<int64_t>(g_MaxDecompressedSize.load(), INT_MAX);
        if (stat.size > zip_uint64_t(limit))
        {
            dbg_csol->Output("UNZIP: Entry %s is too large to expand\n", name.c_str());
            continue;
        }
        uint8_t* bytes = ReadEntry(archive, zip_uint64_t(i), stat.size);
        if (!bytes)
        {
            dbg_csol->Output("read underflow detected\n");
            continue;
        }
        if (!LoadSave::WriteFile(path.c_str(), bytes, int(stat.size)))
            dbg_csol->Output("UNZIP: Failed to write compressed file entry :o\n");
        MemoryManager::Free(bytes);
    }
    zip_discard(archive);
    return int32_t(count);
}
