// Unzipping an archive from outside: only safe names, only entries read whole, each with its own
// bytes, nothing outside the destination and no permission bits from the archive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Command.h"
#include "support/CaptureConsole.h"
#include "support/TempFolder.h"

namespace
{
// One entry to put in the archive. The order of a list of these matters: the test expects output
// slot i to belong to entry i.
struct Entry
{
    std::string name;
    std::string bytes;
    bool directory = false;
    uint32_t unixMode = 0; // 0: no Unix attributes
    bool stored = false;   // kept uncompressed
};

const std::string kCorruptBytes = "CORRUPT-BYTES-HERE";

// Writes the entries as a zip archive at `path`, then damages the stored bytes of any entry
// holding kCorruptBytes so that its checksum fails.
void BuildArchive(const std::string& path, const std::vector<Entry>& entries)
{
    // A failed ASSERT returns from this helper only, so the calling test would carry on with
    // whatever archive is there.
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const Entry& entry : entries)
    {
        zip_int64_t index = -1;
        if (entry.directory)
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_RAW);
        else
        {
            // With the last argument 0, libzip neither copies nor frees the buffer and may read it
            // as late as zip_close, so the entries must outlive that call.
            zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
        }
        ASSERT_GE(index, 0) << entry.name << ": " << zip_strerror(archive);
        // Storing keeps the bytes literal in the file. If they were deflated, the search for the
        // marker below would miss them.
        if (entry.stored) zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        // The Unix mode sits in the upper 16 bits of the external attributes. 0104755 stands for a
        // regular file with setuid and rwxr-xr-x.
        if (entry.unixMode)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             entry.unixMode << 16);
    }
    ASSERT_EQ(zip_close(archive), 0);

    std::string bytes;
    {
        // The inner scope closes the reader before the same path is opened for writing.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = bytes.find(kCorruptBytes);
    if (at == std::string::npos) return;
    // Changing one byte in place leaves every length and offset right, so the archive still opens
    // and only the checksum of that entry's data disagrees.
    bytes[at] = 'X';
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every regular file below `root`, by its path relative to it, with its bytes.
std::map<std::string, std::string> FilesBelow(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root))
    {
        // Folders are passed over, so an empty one leaves no trace in the result.
        if (!item.is_regular_file()) continue;
        std::ifstream in(item.path(), std::ios::binary);
        files[std::filesystem::relative(item.path(), root).string()].assign(
            std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

class UnzipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is created before it is named as the save folder. Relative destinations such
        // as "out" then land in work/saves.
        std::filesystem::create_directories(work / "saves");
        LoadSave::SetSaveFolder((work / "saves").c_str());
        m_saved = dbg_csol;
        dbg_csol = &debug;
    }
    void TearDown() override
    {
        // Put back here because the capture is a member and is destroyed after TearDown; the
        // global must not keep pointing at it.
        dbg_csol = m_saved;
        LoadSave::SetSaveFolder(nullptr);
    }

    TempFolder work;
    CaptureConsole debug;

private:
    tagIConsole* m_saved = nullptr;
};
} // namespace

TEST_F(UnzipTest, OnlySafeWholeEntriesLandInsideTheDestination)
{
    // Appended in place: GCC 12 reports a false out-of-bounds copy at -O2 for a temporary's concatenation.
    std::string longName(600, 'a');
    longName += '/';
    longName.append(500, 'b');
    // The climbing names would land in saves, beside "out", if they were followed. "A.txt" and
    // "a.txt" differ only in case and must stay two files, and "dir\\normal.txt" must end up
    // inside "dir".
    const std::vector<Entry> entries = {
        {"../x", "escape up"},
        {"/abs", "escape to the root"},
        {"a\\..\\..\\y", "escape through backslashes"},
        {"bin/run", "#!/bin/sh\n", false, 0104755},
        {"A.txt", "upper"},
        {"a.txt", "lower"},
        {"corrupt.txt", kCorruptBytes, false, 0, true},
        {"dir/", "", true},
        {"dir\\normal.txt", "normal"},
        {longName, "too long"},
        {"..", "the folder above"},
        {"sub/../../z", "escape from a sub-folder"},
    };
    BuildArchive(work / "in.zip", entries);

    constexpr int32_t kSlotSize = 16, kSlots = 11; // the last entry gets no slot
    // One slot more than the call is told about, filled with '#', so that a write past the last
    // slot shows.
    std::vector<char> names(size_t(kSlotSize) * (kSlots + 1), '#');
    // The result counts all 12 entries, although only four files are written and only 11 slots are
    // offered.
    EXPECT_EQ(Command_Unzip((work / "in.zip").c_str(), "out", kSlots, kSlotSize, names.data()),
              int32_t(entries.size()));

    // The walk starts at the temporary folder rather than at "out", so a file that climbed into
    // saves or work would appear as an extra.
    std::map<std::string, std::string> files = FilesBelow(work.Path());
    EXPECT_EQ(files.erase("in.zip"), 1u);
    EXPECT_EQ(files, (std::map<std::string, std::string>{
                         {"saves/out/bin/run", "#!/bin/sh\n"},
                         {"saves/out/A.txt", "upper"},
                         {"saves/out/a.txt", "lower"},
                         {"saves/out/dir/normal.txt", "normal"},
                     }));
    struct stat info
    {
    };
    ASSERT_EQ(stat((work / "saves/out/bin/run").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & (S_ISUID | S_ISGID | S_IXUSR | S_IXGRP | S_IXOTH), 0u)
        << "no bits from the archive";

    // A refused name leaves its slot empty, while the corrupt entry keeps its name although no
    // file remains. Slots hold 15 characters and a NUL: "out/corrupt.txt" just fits, and
    // "out/dir/normal.txt" is cut to "out/dir/normal.".
    const std::vector<std::string> slots = {
        "", "", "", "out/bin/run", "out/A.txt", "out/a.txt", "out/corrupt.txt", "out/dir/", "out/dir/normal.",
        "", ""};
    for (int32_t i = 0; i < kSlots; ++i)
        EXPECT_EQ(std::string(names.data() + i * kSlotSize), slots[size_t(i)]) << "slot " << i;
    EXPECT_EQ(names[size_t(kSlots) * kSlotSize], '#') << "no slot past the given count";
    EXPECT_NE(debug.text.find("read underflow detected\n"), std::string::npos);
}

TEST_F(UnzipTest, AnArchiveThatCannotBeOpenedExpandsNothing)
{
    work.WriteFile("broken.zip", "not a zip archive");
    // Zero slots of size zero with a null buffer ask for no names at all.
    EXPECT_EQ(Command_Unzip((work / "broken.zip").c_str(), "out", 0, 0, nullptr), 0);
    EXPECT_EQ(Command_Unzip((work / "missing.zip").c_str(), "out", 0, 0, nullptr), 0);
    EXPECT_EQ(debug.text, "Unable to open " + (work / "broken.zip") + " for decompression\nUnable to open " +
                              (work / "missing.zip") + " for decompression\n");
    // A failed open must not even leave the destination folder behind.
    EXPECT_FALSE(std::filesystem::exists(work / "saves/out"));
}
