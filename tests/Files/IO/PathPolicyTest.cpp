// One table of file names run through every reader and writer that takes a name from a script:
// buffer save and load (through their registered rows), INI documents and CSV grids. Each must
// give the same answer for each name: the same place inside the save area, or refused.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Base/IniFile.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Buffer.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/CSV.h"
#include "Files/Support/DS_Grid.h"
#include "Platform/MemoryManager.h"
#include "support/CaptureConsole.h"
#include "support/FileAreaTest.h"
#include "support/RowCall.h"
#include "support/TempFolder.h"

namespace
{
// Opens in binary so that the NUL in a saved buffer and the CR LF pairs of an INI file come
// through unchanged. A file that can't be opened yields an empty string, the same as an empty
// file, so a comparison with non-empty text also proves the file exists.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every regular file below `folder`, relative to it.
std::vector<std::string> FilesBelow(const std::string& folder)
{
    // The iterator does not follow folder links by default, so files behind the "linked" entry of
    // the save area are not listed. The order is whatever the file system gives; the lists are
    // compared without sorting.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    return files;
}

// Adds a third folder to the save and bundle areas of the base fixture. It belongs to neither
// area, and its one file is the bait that an escaping name would read or overwrite.
class PathPolicy : public FileAreaTest
{
protected:
    void SetUp() override
    {
        FileAreaTest::SetUp();
        // The bait is itself a valid two-cell CSV line, so a load that escaped would succeed and
        // return a grid instead of failing for some other reason. Its text differs from the "1,2"
        // the test saves, so an overwrite shows as well.
        m_beside.WriteFile("outside.dat", "9,9");
        // Buffers are held outside the fixture, so any left by an earlier test in the same process
        // are dropped here, and this test's own are dropped in TearDown.
        FreeAllBuffers();
    }
    void TearDown() override
    {
        FreeAllBuffers();
        FINALIZE_Function_Data_Structures(); // the grids the CSV loads made
        FileAreaTest::TearDown();
    }
    TempFolder m_beside;
};
} // namespace

TEST_F(PathPolicy, OneTableForBufferFilesIniAndCsv)
{
    // Only the last part of the path is kept, so that "../" plus this name climbs out of the save
    // area and down into the folder beside it. That reaches the bait only while both folders have
    // the same parent.
    const std::string beside = std::filesystem::path(m_beside.Path()).filename().string();
    struct Case
    {
        std::string name;
        const char* stored; // where the file lands inside the save area; null: refused
    };
    // Dots are judged by where the path ends up: "a/../inside.dat" cancels out and stays inside,
    // while in "a/../../" the second step back leaves the area. An absolute path into the bundle
    // is accepted too, but what is written under it must land at the same relative name in the
    // save area.
    const Case cases[] = {
        {"plain.dat", "plain.dat"},
        {"deep/er/nested.dat", "deep/er/nested.dat"},
        {"back\\slash\\name.dat", "back/slash/name.dat"},
        {"a/../inside.dat", "inside.dat"},
        {"./dot.dat", "dot.dat"},
        {m_save / "absolute.dat", "absolute.dat"},
        {m_bundle / "from_bundle.dat", "from_bundle.dat"},
        {"../" + beside + "/outside.dat", nullptr},
        {"a/../../" + beside + "/outside.dat", nullptr},
        {"..\\" + beside + "\\outside.dat", nullptr},
        {m_beside / "outside.dat", nullptr},
        {m_save / "../" + beside + "/outside.dat", nullptr},
        {"linked/outside.dat", nullptr}, // a folder of the save area linked outside
        {"/", nullptr},
        {"", nullptr},
    };

    // Textually "linked/outside.dat" never leaves the save area, so it can be refused only if the
    // link is resolved.
    std::filesystem::create_directory_symlink(m_beside.Path(), m_save / "linked");
    const double buffer = Num("buffer_create", {Real(0), Real(1), Real(1)});
    Num("buffer_write", {Real(buffer), Real(11), Str("1,2")}); // the text and its NUL

    // The steps of one round share a file and depend on their order: the buffer save creates it,
    // the buffer and CSV loads read it, and the INI write then replaces it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Taken afresh each round, because accepted names leave their files behind for the rounds
        // that follow.
        const std::vector<std::string> before = FilesBelow(m_save.Path());
        const TestValue name = Str(c.name.c_str());
        ::testing::internal::CaptureStdout(); // refusals print one line each

        // Buffer save, then buffer load of what it wrote.
        Num("buffer_save", {Real(buffer), name});
        // The explicit length of 4 in the comparison below keeps the closing NUL: '1', ',', '2'
        // and NUL. Without it the expected string would stop at three characters. For a refused
        // name the list of files must be the same as before the save.
        if (c.stored)
            EXPECT_EQ(FileText(m_save / c.stored), std::string("1,2\0", 4));
        else
            EXPECT_EQ(FilesBelow(m_save.Path()), before);
        // A negative id means refused. An accepted load makes a new buffer, which is deleted at
        // once so that only the source buffer lasts from round to round.
        const double loaded = Num("buffer_load", {name});
        EXPECT_EQ(loaded >= 0, c.stored != nullptr);
        if (loaded >= 0) Do("buffer_delete", {Real(loaded)});

        // CSV reads the same file (its text ends at the NUL).
        const int32_t grid = LoadCSV(c.name.c_str());
        EXPECT_EQ(grid >= 0, c.stored != nullptr);
        if (grid >= 0)
        {
            int32_t count = 0;
            // The id returned by the load is the index into the grid table. "1,2" has one comma
            // and no line break, hence a width of 2 and a height of 1.
            const CDS_Grid* loadedGrid = GetTheGrids(&count)[grid];
            EXPECT_EQ(loadedGrid->GetWidth(), 2);
            EXPECT_EQ(loadedGrid->GetHeight(), 1);
        }

        // INI writes its document over it and reads it back.
        {
            IniFile ini(c.name.c_str(), true);
            // Setting a key is expected to succeed for refused names too, since it changes the
            // document in memory; the refusal has to show when the document is written.
            EXPECT_TRUE(ini.SetKey("s", "k", "v"));
            // The caller owns what WriteIniFile returns and must release it through MemoryManager.
            MemoryManager::Free(ini.WriteIniFile());
        }
        if (c.stored)
            EXPECT_EQ(FileText(m_save / c.stored), "[s]\r\nk=\"v\"\r\n");
        else
            EXPECT_EQ(FilesBelow(m_save.Path()), before);
        // A second object is needed, because the first still holds the key in memory and would
        // find it even if nothing had reached the disk.
        IniFile again(c.name.c_str(), true);
        EXPECT_EQ(again.GetKey("s", "k") != nullptr, c.stored != nullptr);

        ::testing::internal::GetCapturedStdout();
    }
    // Nothing outside the save area was touched.
    EXPECT_EQ(FileText(m_beside / "outside.dat"), "9,9");
    EXPECT_EQ(FilesBelow(m_beside.Path()), std::vector<std::string>{"outside.dat"});
    // The "from_bundle.dat" case was written through a bundle path, so an empty bundle folder
    // proves that the writes went to the save area instead.
    EXPECT_EQ(FilesBelow(m_bundle.Path()), std::vector<std::string>{});
}

// Every file built-in that reads, writes, deletes, renames, lists or unzips by a script's name,
// given names that leave the areas or name an area itself: each is refused, and nothing outside
// the save area is read or changed. A zip archive waits outside, where an escaping read, list or
// expansion would find it; rows that change the disk are given an absolute path of the test's
// own in place of the system file.
TEST(PathPolicyRows, EveryFileRowRefusesNamesOutsideTheAreas)
{
    // Both areas sit directly under one root, so a single listing covers them and their
    // surroundings, and "../x" from either one leads to the archive at root/x.
    TempFolder root;
    const std::string save = root / "save", bundle = root / "bundle";
    std::filesystem::create_directories(save);
    std::filesystem::create_directories(bundle);
    {
        int error = 0;
        zip_t* archive = zip_open((root / "x").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        // libzip does not copy a buffer source and reads it only in zip_close, so the bytes must
        // live until then. The size less one leaves out the closing NUL.
        static char entry[] = "outside,1";
        zip_file_add(archive, "e.txt", zip_source_buffer(archive, entry, sizeof entry - 1, 0), 0);
        zip_close(archive);
    }
    // The rows that test a destination need a valid source, so that the bad name is the only
    // possible reason for the refusal. Both streams are temporaries and close at the end of their
    // statements, before the snapshot reads the files.
    std::ofstream(save + "/src.txt") << "src";
    std::ofstream(save + "/in.zip") << FileText(root / "x");
    LoadSave::SetSaveFolder(save.c_str());
    LoadSave::SetBundleFolder(bundle.c_str());
    // Each entry becomes "path=content", for example "<root>/save/src.txt=src", and a folder ends
    // in "=/". Changed contents therefore show as well as added or removed names. Sorting is
    // needed because the iteration order is unspecified.
    auto snapshot = [&]
    {
        std::vector<std::string> tree;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root.Path()))
            tree.push_back(entry.path().string() + "=" +
                           (entry.is_regular_file() ? FileText(entry.path()) : "/"));
        std::sort(tree.begin(), tree.end());
        return tree;
    };
    // One baseline serves the whole table, since every call in it must leave the tree exactly as
    // it was.
    const std::vector<std::string> before = snapshot();

    // A script error takes the place of the result, so rows that refuse by raising an error and
    // rows that refuse by a return value can be checked with the same string comparison.
    auto number = [](const RowCalled& c) { return c.error.empty() ? std::to_string(NumberOf(c)) : c.error; };
    auto text = [](const RowCalled& c) { return c.error.empty() ? TextOf(c) : c.error; };
    struct Row
    {
        const char* what;
        bool writes;
        std::function<std::string(const TestValue&)> call;
        std::string refused;
    };
    // Numbers are compared as text, so the expected values go through the same conversion:
    // "0.000000" and "-1.000000".
    const std::string no = std::to_string(0.0), failed = std::to_string(-1.0);
    const std::string notReading = "File not opened for reading.",
                      notWriting = "File not opened for writing.";
    using N = const TestValue&;
    const Row rows[] = {
        {"file_exists", false, [&](N n) { return number(CallRow("file_exists", {n})); }, no},
        {"file_bin_open 0", false,
         [&](N n) {
             return number(CallRow("file_bin_open", {n, Real(0)}));
         },
         failed},
        {"file_bin_open 1", true,
         [&](N n) {
             return number(CallRow("file_bin_open", {n, Real(1)}));
         },
         failed},
        {"file_bin_open 2", true,
         [&](N n) {
             return number(CallRow("file_bin_open", {n, Real(2)}));
         },
         failed},
        {"file_text_open_read", false, [&](N n) { return number(CallRow("file_text_open_read", {n})); },
         failed},
        {"file_text_open_write", true, [&](N n) { return number(CallRow("file_text_open_write", {n})); },
         failed},
        {"file_text_open_append", true, [&](N n) { return number(CallRow("file_text_open_append", {n})); },
         failed},
        {"file_open_read", false,
         [&](N n)
         {
             // The result of the open is not looked at. The refusal is seen in the next call,
             // which must report that no file is open for reading; the write and append rows below
             // work the same way.
             CallRow("file_open_read", {n});
             return text(CallRow("file_read_string"));
         },
         notReading},
        {"file_open_write", true,
         [&](N n)
         {
             CallRow("file_open_write", {n});
             return text(CallRow("file_write_string", {Str("x")}));
         },
         notWriting},
        {"file_open_append", true,
         [&](N n)
         {
             CallRow("file_open_append", {n});
             return text(CallRow("file_writeln"));
         },
         notWriting},
        {"file_delete", true, [&](N n) { return number(CallRow("file_delete", {n})); }, no},
        {"file_rename from", true,
         [&](N n) {
             return number(CallRow("file_rename", {n, Str("r.txt")}));
         },
         no},
        {"file_rename to", true,
         [&](N n) {
             return number(CallRow("file_rename", {Str("src.txt"), n}));
         },
         no},
        {"file_copy from", false,
         [&](N n) {
             return number(CallRow("file_copy", {n, Str("c.txt")}));
         },
         failed},
        {"file_copy to", true,
         [&](N n) {
             return number(CallRow("file_copy", {Str("src.txt"), n}));
         },
         failed},
        {"directory_exists", false, [&](N n) { return number(CallRow("directory_exists", {n})); }, no},
        {"directory_create", true, [&](N n) { return number(CallRow("directory_create", {n})); }, no},
        {"directory_destroy", true, [&](N n) { return text(CallRow("directory_destroy", {n})); },
         "<not a text>"},
        {"file_find_first", false,
         [&](N n) {
             return text(CallRow("file_find_first", {n, Real(0)}));
         },
         ""},
        {"ini_open", true,
         [&](N n)
         {
             // This row always returns an empty string, so its real check is the snapshot: a key
             // is set and the document closed to give an accepted name every chance of reaching
             // the disk.
             CallRow("ini_open", {n});
             CallRow("ini_write_string", {Str("s"), Str("k"), Str("v")});
             CallRow("ini_close");
             return std::string();
         },
         ""},
        {"load_csv", false, [&](N n) { return number(CallRow("load_csv", {n})); }, failed},
        {"zip_unzip archive", false,
         [&](N n) {
             return number(CallRow("zip_unzip", {n, Str("out")}));
         },
         no},
        {"zip_unzip destination", true,
         [&](N n) {
             return number(CallRow("zip_unzip", {Str("in.zip"), n}));
         },
         no},
        {"http_get_file", true,
         [&](N n) {
             return number(CallRow("http_get_file", {Str("http://127.0.0.1:1/"), n}));
         },
         failed},
    };
    // "../x" and "a\..\..\x" both lead to the archive beside the save area, the second only if
    // backslashes count as separators. "." names the area itself.
    const std::vector<std::string> names = {"../x", "/etc/hosts", "a\\..\\..\\x", ".", ""};
    CaptureConsole console; // refusals print their lines
    tagIConsole* const savedConsole = dbg_csol;
    dbg_csol = &console;
    for (const Row& row : rows)
    {
        // Taken by value because the next line may replace it for this row alone.
        for (std::string name : names)
        {
            // Nothing exists at root/abs beforehand, and it lies outside both areas but inside the
            // snapshot, so a write that got through would be seen without harm to the system.
            if (name == "/etc/hosts" && row.writes) name = root / "abs";
            SCOPED_TRACE(std::string(row.what) + " " + name);
            EXPECT_EQ(row.call(Str(name.c_str())), row.refused);
            EXPECT_EQ(snapshot(), before);
            // Runs after every name so that a file or document left open by one call can't affect
            // the answer to the next.
            FINALIZE_Function_File();
        }
    }

    // The same names as entries of an archive: skipped, or written inside the destination.
    for (const std::string& name : names)
    {
        SCOPED_TRACE("zip entry " + name);
        // The archive and the destination both have acceptable names here, so only the entry's
        // name is under test.
        const std::string archivePath = save + "/entries.zip";
        int error = 0;
        zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        static char bytes[] = "entry";
        zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes, sizeof bytes - 1, 0), 0);
        zip_close(archive);
        // Taken after the archive is written, so that entries.zip itself doesn't count as a
        // change.
        const std::vector<std::string> withArchive = snapshot();
        // The result is ignored because skipping the entry and writing it inside "out" are both
        // acceptable.
        Num("zip_unzip", {Str("entries.zip"), Str("out")});
        std::vector<std::string> after = snapshot();
        // Searching backwards from position 0 matches only at the start, so this drops the
        // destination folder and what lies in it. Whatever remains must equal the tree from before
        // the expansion.
        std::erase_if(after, [&](const std::string& entry) { return entry.rfind(save + "/out", 0) == 0; });
        EXPECT_EQ(after, withArchive);
        // Clears the output so that the next name starts from the same tree; remove_all accepts a
        // folder that was never created.
        std::filesystem::remove_all(save + "/out");
        std::filesystem::remove(archivePath);
    }
    // The global must be put back before the local console goes out of scope, or it would point to
    // a destroyed object.
    dbg_csol = savedConsole;
    FINALIZE_Function_Data_Structures();
    // These settings are static and outlast the test, while the paths given to them belong to its
    // own temporary root.
    LoadSave::SetSaveFolder(nullptr);
    LoadSave::SetBundleFolder(nullptr);
}
