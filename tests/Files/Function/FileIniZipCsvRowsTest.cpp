// The INI, zip and CSV built-ins through their registered rows.
#include <zip.h>

#include "Files/Code/QXAlloc.h"
#include "Files/Code/QXKSC.h"
#include "Files/Function/FileWorld.h"
#include "Files/Support/DS_Grid.h"

namespace
{
class FileIniRows : public FileWorld
{
};

// Shared by the read and exists rows; writes and deletions raise messages of their own.
const std::string kNoIni = "Trying to read from undefined INI file";

// One sequence over a single open document, so each step depends on those before it. Reads of a
// real take the leading number: "2.5abc" gives 2.5, "abc" gives 0, and a missing key gives the
// default 9. A numeric default for a string comes back as text, 0.5 as "0.50".
TEST_F(FileIniRows, Cases)
{
    m_save.WriteFile("s.ini", "[a]\r\nx=\"2.5abc\"\r\ny=abc\r\n");
    // Placed in the bundle folder alone, so opening it by name shows that reading falls back from
    // the save folder to the bundle.
    m_bundle.WriteFile("b.ini", "[b]\r\nk=\"bundle\"\r\n");
    RunSteps({
        // Nothing open: reads and changes raise, opening and closing do not. ini_read_string
        // tests for a document before its arguments, the others read their arguments first.
        {"ini_read_string", {}, E(kNoIni)},
        {"ini_read_real",
         {},
         E("ini_read_real argument 1 incorrect type (undefined) expecting a String (QXGS)")},
        {"ini_read_real", {Str("a"), Str("x"), Real(0)}, E(kNoIni)},
        {"ini_key_exists", {Str("a"), Str("x")}, E(kNoIni)},
        {"ini_section_exists", {Str("a")}, E(kNoIni)},
        {"ini_write_string", {Str("a"), Str("x"), Str("v")}, E("Trying to write to undefined INI file")},
        {"ini_write_real", {Str("a"), Str("x"), Real(1)}, E("Trying to write to undefined INI file")},
        {"ini_key_delete", {Str("a"), Str("x")}, E("Trying to change undefined INI file")},
        {"ini_section_delete", {Str("a")}, E("Trying to change undefined INI file")},
        {"ini_close", {}, T("")},

        {"ini_open", {Str("s.ini")}, U()},
        {"ini_read_real", {Str("a"), Str("x"), Real(9)}, N(2.5)},
        {"ini_read_real", {Str("a"), Str("y"), Real(9)}, N(0)},
        {"ini_read_real", {Str("a"), Str("none"), Real(9)}, N(9)},
        {"ini_read_string", {Str("a"), Str("y"), Real(3)}, T("abc")},
        {"ini_read_string", {Str("A"), Str("y"), Real(3)}, T("3")}, // names are case-sensitive
        {"ini_read_string", {Str("a"), Str("z"), Real(0.5)}, T("0.50")},
        {"ini_key_exists", {Str("a"), Str("x")}, N(1)},
        {"ini_section_exists", {Str("b")}, N(0)},
        {"ini_open", {Str("")}, U()}, // keeps the open document
        {"ini_key_exists", {Str("a"), Str("x")}, N(1)},

        // Opening another writes this one back only because it changed.
        {"ini_write_real", {Str("n"), Str("r"), Real(0.1)}, U()},
        {"ini_key_delete", {Str("a"), Str("x")}, U()},
        {"ini_open", {Str("b.ini")}, U()},
        {"ini_read_string", {Str("b"), Str("k"), Str("")}, T("bundle")},
        {"ini_close", {}, T("[b]\r\nk=\"bundle\"\r\n")},

        // From a text: never written anywhere.
        {"ini_open_from_string", {Str("[q]\nw=1\n")}, U()},
        {"ini_write_string", {Str("q"), Str("v"), Str("2")}, U()},
        {"ini_section_delete", {Str("none")}, U()},
        {"ini_close", {}, T("[q]\r\nv=\"2\"\r\nw=\"1\"\r\n")},
    });
    // The new section stands in front, 0.1 is stored with six decimals, x is gone, and y, read
    // without quotes, is written with them.
    EXPECT_EQ(Saved("s.ini"), "[n]\r\nr=\"0.100000\"\r\n[a]\r\ny=\"abc\"\r\n");
    // Read from the bundle and left unchanged, so closing it made no copy in the save folder.
    EXPECT_EQ(Saved("b.ini"), kNoFile);
    EXPECT_EQ(FilesBelow(m_save.Path()), (std::vector<std::string>{"s.ini"}));
}

// New sections and keys go in front, so the file lists them newest first; the flush command
// writes at once and stores nothing; a document left open is not written at the end.
TEST_F(FileIniRows, WrittenInReverseOrderFlushedOnCommand)
{
    // Neither the folder nor the file exists yet: opening starts an empty document, and the folder
    // is created when the flush writes it.
    RunSteps({
        {"ini_open", {Str("dir/new.ini")}, U()},
        {"ini_write_string", {Str("first"), Str("a"), Str("1")}, U()},
        {"ini_write_string", {Str("first"), Str("b"), Str("2")}, U()},
        {"ini_write_real", {Str("second"), Str("c"), Real(3)}, U()},
        {"ini_write_string", {Str("SYSTEM_COMMAND"), Str("INI_FILE_FLUSH"), Str("NOW")}, U()},
        {"ini_section_exists", {Str("SYSTEM_COMMAND")}, N(0)},
        {"ini_write_string", {Str("third"), Str("d"), Str("4")}, U()},
    });
    // Read while the document is still open, so "third", added after the flush, is in memory and
    // not yet in the file.
    EXPECT_EQ(Saved("dir/new.ini"), "[second]\r\nc=\"3.000000\"\r\n[first]\r\nb=\"2\"\r\na=\"1\"\r\n");
    FINALIZE_Function_File();
    EXPECT_EQ(Saved("dir/new.ini"), "[second]\r\nc=\"3.000000\"\r\n[first]\r\nb=\"2\"\r\na=\"1\"\r\n");
}

// These entry points take plain C strings and doubles instead of argument values, and work on the
// same kind of open document as the rows.
TEST_F(FileIniRows, DirectEntriesOfCompiledCode)
{
    QXKSC_ini_open_from_string("[s]\r\nk=\"4.5\"\r\n");
    EXPECT_EQ(QXKSC_ini_read_real("s", "k", 0), 4.5);
    QXKSC_ini_write_real("s", "j", 2);
    // Closing hands over an allocated text that the caller releases with QXFree. With nothing open
    // it gives null, where the row gives "".
    char* text = QXKSC_ini_close();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "[s]\r\nj=\"2.000000\"\r\nk=\"4.5\"\r\n");
    QXFree(text);
    EXPECT_EQ(QXKSC_ini_close(), nullptr);
    QXKSC_ini_open("d.ini");
    QXKSC_ini_write_real("s", "k", 1);
    // The returned text is not needed here but still has to be freed; the close itself writes the
    // changed document to d.ini.
    QXFree(QXKSC_ini_close());
    EXPECT_EQ(Saved("d.ini"), "[s]\r\nk=\"1.000000\"\r\n");
}

// An archive of the given entries (a name ending in '/' is a folder entry).
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int error = 0;
    // ZIP_TRUNCATE discards an archive already at that path, so the result holds just the given
    // entries.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : entries)
    {
        if (name.back() == '/')
        {
            zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The last argument of zip_source_buffer, 1, makes libzip release the block with free, so
        // it must come from malloc. The extra byte keeps the request non-zero for an empty entry,
        // since malloc(0) may return null.
        char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
        std::memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    // libzip reads the sources and writes the archive here; until this call the added entries are
    // only pending.
    zip_close(archive);
}

TEST_F(FileIniRows, ZipAndCsv)
{
    WriteZip(m_save / "three.zip", {{"a.txt", "A"}, {"sub/", ""}, {"sub/b.txt", "B"}, {"c.txt", "C"}});
    WriteZip(m_bundle / "bundled.zip", {{"x.txt", "X"}});
    // A zip end record alone: a 4-byte signature and 18 zero bytes, 22 in total. It is built by
    // hand because libzip does not leave a file for an archive without entries.
    m_save.WriteFile("empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0')); // no entries
    m_save.WriteFile("grid.csv", "a,b\r\nc,\"d,e\"\r\n");
    m_bundle.WriteFile("bundle.csv", "1");
    // The 4 for three.zip is three files plus the folder entry "sub/". The csv results 0 and 1 are
    // grid handles in order of creation, so the failed load before them used up no handle.
    RunSteps({
        {"zip_unzip", {Str("three.zip"), Str("out")}, N(4)},
        {"zip_unzip", {Str("bundled.zip"), Str("b")}, N(1)},
        {"zip_unzip", {Str("bundled.zip"), Str("")}, N(0)}, // the area itself is no destination
        {"zip_unzip", {Str("empty.zip"), Str("e")}, N(0)},
        {"zip_unzip", {Str("missing.zip"), Str("out")}, N(0)},
        {"load_csv", {Real(3)}, E("load_csv - parameter should be a filename")},
        {"load_csv", {Str("missing.csv")}, N(-1)},
        {"load_csv", {Str("grid.csv")}, N(0)},
        {"load_csv", {Str("bundle.csv")}, N(1)},
    });
    EXPECT_EQ(Saved("out/a.txt"), "A");
    EXPECT_EQ(Saved("out/sub/b.txt"), "B");
    EXPECT_EQ(Saved("out/c.txt"), "C");
    EXPECT_EQ(Saved("b/x.txt"), "X");
    // Comparing the whole text shows that the missing archive printed one line, and that the empty
    // archive and the refused destination printed nothing.
    EXPECT_EQ(console.text, "Unable to open " + (m_save / "missing.zip") + " for decompression\n");
    int32_t count = 0;
    // Index 0 is the handle load_csv returned for grid.csv. The quoted "d,e" is one cell despite
    // its comma, which makes the grid 2 by 2 and not 3 wide.
    CDS_Grid* grid = GetTheGrids(&count)[0];
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetWidth(), 2);
    EXPECT_EQ(grid->GetHeight(), 2);
}
} // namespace
