// Script file handles: the whole file in memory, written back into the save area only on close.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSave_Handles.h"
#include "Files/Run/Run_Main.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/Rooms.h"
#include "support/FileAreaTest.h"
#include "support/RunnerHarness.h"
#include "support/TempFolder.h"
#include "support/TraceCodeTable.h"

namespace
{
// Stands for an absent file, so that it compares differently from the "" of an empty one; a "wb"
// handle closed without a write leaves an empty file, not a missing one.
const std::string kMissing = "<missing>";

// Reads with std::ifstream and not through LoadSave, so a check sees the bytes on disk and not
// those a handle holds in memory. For an empty file the insertion sets the fail bit of `text`, but
// str() still gives "".
std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return kMissing;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class FileHandles : public FileAreaTest
{
protected:
    // Releases leftovers before the base class takes its folders down. EXPECT, not ASSERT: a
    // failed ASSERT would return here and skip the base TearDown.
    void TearDown() override
    {
        EXPECT_EQ(LoadSave::ReleaseOpenFiles(), 0) << "a test left a handle open";
        FileAreaTest::TearDown();
    }
};

// The texts in order (the elements of a braced list are evaluated left to right).
std::string Join(std::initializer_list<std::string> parts)
{
    std::string text;
    // The comma depends on the text so far, not on the part's place: {"3", "abc", "0"} gives
    // "3,abc,0", while an empty first part would leave no comma behind.
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ",") + part;
    return text;
}

std::string N(int64_t value)
{
    return std::to_string(value);
}

// Every byte left from the position, as fgetc gives them, then the position.
std::string Rest(_QXFILE* file)
{
    std::string text;
    // The end is asked for before the read, because the value of fgetc cannot mark it: a 0xFF byte
    // also reads as -1.
    while (!LoadSave::qxfeof(file))
        text += char(LoadSave::fgetc(file));
    return text;
}

// One row: the file is set to `content`, opened with `mode`, `act` turns what the handle does into
// text for `shows`, and the disk is compared with `after` once the handle is closed.
struct HandleCase
{
    const char* what;
    const char* content; // the file in the save area before, null for none
    const char* mode;
    std::function<std::string(_QXFILE*)> act; // what the handle shows
    std::string shows;
    // A std::string because one row expects zero bytes inside the file, which a C string would cut
    // off.
    std::string after; // the file after fclose
};

TEST_F(FileHandles, OpenReadWriteSeekAndClose)
{
    const std::string bom = "\xEF\xBB\xBF";
    // Bytes come back signed, so the first byte of the mark, 0xEF, reads as 239 - 256 = -17. In
    // text mode the same file starts behind the mark, yet the close still writes the mark back.
    const HandleCase cases[] = {
        {"text mode skips a byte-order mark", "\xEF\xBB\xBFhi", "rt", Rest, "hi", "\xEF\xBB\xBFhi"},
        {"byte mode reads the mark", "\xEF\xBB\xBFhi", "rb",
         [](_QXFILE* f) { return std::to_string(LoadSave::fgetc(f)); }, "-17", "\xEF\xBB\xBFhi"},
        {"a mark needs three bytes", "\xEF\xBB", "rt",
         [](_QXFILE* f) { return std::to_string(LoadSave::ftell(f)); }, "0", "\xEF\xBB"},
        {"a+ starts at the end and writes the same bytes back", "hello", "a+",
         [](_QXFILE* f) { return std::to_string(LoadSave::ftell(f)); }, "5", "hello"},
        {"a+ appends", "hello", "a+", [](_QXFILE* f) { return std::to_string(LoadSave::fputs(f, "!")); }, "1",
         "hello!"},
        {"wb starts empty", "old", "wb", [](_QXFILE* f) { return std::to_string(LoadSave::qxfeof(f)); }, "1",
         ""},
        {"wb on a missing file", nullptr, "wb", [](_QXFILE*) { return std::string("open"); }, "open", ""},
        {"rw keeps the content a write does not reach", "abcdef", "rw",
         [](_QXFILE* f) {
             // The write replaces bytes 0 and 1 and moves the position to 2, so Rest goes on with
             // "cdef".
             return Join({N(LoadSave::fwrite("XY", 1, 2, f)), Rest(f)});
         },
         "2,cdef", "XYcdef"},
        {"r+ writes back", "abc", "r+",
         [](_QXFILE* f) {
             // fseek returns the new position, unlike the C function, which returns 0. Origin 0 is
             // the start, 1 the position, 2 the end.
             return Join({N(LoadSave::fseek(f, 1, 0)), Rest(f)});
         },
         "1,bc", "abc"},
        {"fputs expands lone LFs, a leading one too", nullptr, "w",
         [](_QXFILE* f)
         {
             // The result counts the bytes written. The first text has 6 bytes and one LF without
             // a CR, giving 7; its CR LF pair stays as it is. The second grows from 2 to 3.
             return Join({N(LoadSave::fputs(f, "a\nb\r\nc")), N(LoadSave::fputs(f, "\nz")),
                          N(LoadSave::fputs(f, ""))});
         },
         "7,3,0", "a\r\nb\r\nc\r\nz"},
        {"fgetc: 0xFF reads -1, the end -1 moving one further", "\xFF", "rb",
         [](_QXFILE* f) {
             // The file holds one byte. The first -1 is that byte, the second is the end, and the
             // position still moves on to 2.
             return Join({N(LoadSave::fgetc(f)), N(LoadSave::fgetc(f)), N(LoadSave::ftell(f))});
         },
         "-1,-1,2", "\xFF"},
        {"fseek from the end", "0123456789", "rb",
         [](_QXFILE* f) {
             // From the end the offset is subtracted: 10 - 3 = 7. An offset of -3 would give 13
             // and is held at 10; 20 would give -10 and is held at 0.
             return Join(
                 {N(LoadSave::fseek(f, 3, 2)), N(LoadSave::fseek(f, -3, 2)), N(LoadSave::fseek(f, 20, 2))});
         },
         "7,10,0", "0123456789"},
        {"fseek from the start and the position; other origins stay", "0123456789", "rb",
         [](_QXFILE* f)
         {
             // The calls build on each other: -4 is held at 0, 6 from there is 6, 9 back is held
             // at 0, then 5 from the start. The unknown origin 7 returns the 5 unchanged.
             return Join({N(LoadSave::fseek(f, -4, 0)), N(LoadSave::fseek(f, 6, 1)),
                          N(LoadSave::fseek(f, -9, 1)), N(LoadSave::fseek(f, 5, 0)),
                          N(LoadSave::fseek(f, 1, 7))});
         },
         "0,6,0,5,5", "0123456789"},
        {"end of line before CR, LF and at the end", "a\rb\n", "rb",
         [](_QXFILE* f)
         {
             std::string seen;
             // One mark per position before the byte is taken: "." at a, "|" at CR, "." at b, "|"
             // at LF. The return adds the fifth, at the end, where the loop has already stopped.
             while (!LoadSave::qxfeof(f))
             {
                 seen += LoadSave::qxfeoln(f) ? "|" : ".";
                 LoadSave::fgetc(f);
             }
             return seen + (LoadSave::qxfeoln(f) ? "|" : ".");
         },
         ".|.||", "a\rb\n"},
        {"a write past the end leaves zero bytes", "ab", "rw",
         [](_QXFILE* f)
         {
             // The seek goes beyond the two bytes of content. The write then lands at offset 4 and
             // makes the file 5 bytes long, with offsets 2 and 3 zero.
             LoadSave::fseek(f, 4, 0);
             return Join({N(LoadSave::fwrite("Z", 1, 1, f)), N(LoadSave::ftell(f))});
         },
         "1,5", std::string("ab\0\0Z", 5)},
        {"reads stop at the end", "abc", "rb",
         [](_QXFILE* f)
         {
             // Zeroed so that the three bytes read are terminated when `out` becomes a string. The
             // call asks for 2 * 4 = 8 bytes and returns 3, a count of bytes and not of whole
             // elements.
             char out[8] = {};
             const int64_t first = LoadSave::fread(out, 2, 4, f);
             return Join({N(first), out, N(LoadSave::fread(out, 1, 1, f))});
         },
         "3,abc,0", "abc"},
    };
    for (const HandleCase& c : cases)
    {
        const std::string name = "case.txt";
        // The rows share one name, so the file of the row before must go first; otherwise a row
        // with null content would find it.
        std::filesystem::remove(m_save / name);
        if (c.content) m_save.WriteFile(name, c.content);
        _QXFILE* file = LoadSave::fopen(name.c_str(), c.mode);
        ASSERT_NE(file, nullptr) << c.what;
        EXPECT_EQ(c.act(file), c.shows) << c.what;
        // Nothing reaches the disk before the close.
        EXPECT_EQ(FileText(m_save / name), c.content ? std::string(c.content) : kMissing) << c.what;
        EXPECT_TRUE(LoadSave::fclose(file)) << c.what;
        EXPECT_EQ(FileText(m_save / name), c.after) << c.what;
    }
}

TEST_F(FileHandles, ReadOnlyModesOfMissingFilesOpenNothing)
{
    EXPECT_EQ(LoadSave::fopen("missing.txt", "r"), nullptr);
    EXPECT_EQ(LoadSave::fopen("missing.txt", "rb"), nullptr);
    EXPECT_EQ(LoadSave::fopen(nullptr, "w"), nullptr);
    EXPECT_EQ(LoadSave::fopen("missing.txt", nullptr), nullptr);
    EXPECT_EQ(LoadSave::CountOpenFiles(), 0);
}

// A file the game rewrote (in the save area) reads back as written, not as the bundle's copy.
TEST_F(FileHandles, TheSaveAreaIsReadBeforeTheBundle)
{
    m_bundle.WriteFile("level.txt", "bundled");
    _QXFILE* file = LoadSave::fopen("level.txt", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Rest(file), "bundled");
    EXPECT_TRUE(LoadSave::fclose(file));

    file = LoadSave::fopen("level.txt", "w");
    LoadSave::fputs(file, "rewritten");
    EXPECT_TRUE(LoadSave::fclose(file));
    EXPECT_EQ(FileText(m_bundle / "level.txt"), "bundled");

    file = LoadSave::fopen("level.txt", "r");
    EXPECT_EQ(Rest(file), "rewritten");
    LoadSave::fclose(file);
}

// A write-back the save area refuses is reported, and the handle is freed all the same.
TEST_F(FileHandles, ARefusedWriteBackClosesFalse)
{
    // One name climbs out with "..", the other is absolute. Opening for writing succeeds for both,
    // so a caller learns of the refusal from the result of fclose.
    for (const char* name : {"../outside.txt", "/etc/not-ours.txt"})
    {
        _QXFILE* file = LoadSave::fopen(name, "w");
        ASSERT_NE(file, nullptr) << name;
        LoadSave::fputs(file, "data");
        EXPECT_FALSE(LoadSave::fclose(file)) << name;
    }
    EXPECT_EQ(LoadSave::CountOpenFiles(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_save.Path()).parent_path() / "outside.txt"));
}

// Numbers are read from the bytes of the file only: the last one ends at the end of the data.
TEST_F(FileHandles, ReadRealStopsAtTheDataEnd)
{
    // Leading blanks count as used: in "12 34" the second read takes " 34", 3 bytes. In "
    // \t-1.5e2x" two blanks and six characters make 8. An exponent without digits is left, so "7e"
    // uses 1.
    struct
    {
        const char* text;
        std::string values; // "value/used" per read until one uses nothing
    } const cases[] = {
        {"12 34", "12/2 34/3 0/0"},
        {" \t-1.5e2x", "-150/8 0/0"},
        {"0x1A", "26/4 0/0"},
        {"7e", "7/1 0/0"},
        {"-", "0/0"},
        {"  ", "0/0"},
        {"", "0/0"},
    };
    for (const auto& c : cases)
    {
        // A handle written in place: its storage is larger than the file, the bytes after it zero.
        _QXFILE* file = LoadSave::fopen("numbers.txt", "w");
        LoadSave::fwrite(c.text, 1, std::strlen(c.text), file);
        // The write left the position at the end, where the first read would find nothing.
        LoadSave::fseek(file, 0, 0);
        std::string values;
        for (int read = 0; read < 4; ++read)
        {
            // Starts at -1 so that the 0 in "0/0" is seen to come from the call.
            double value = -1;
            const int used = LoadSave::freadreal(file, &value);
            std::ostringstream one;
            one << value << "/" << used;
            values += (values.empty() ? "" : " ") + one.str();
            // Leaves after the entry is added, so the read that used nothing still shows in
            // `values`.
            if (used == 0) break;
        }
        EXPECT_EQ(values, c.values) << c.text;
        LoadSave::fdiscard(file);
    }
}

TEST_F(FileHandles, AScopedHandleIsFreedUnwrittenOnAnyExit)
{
    try
    {
        // The throw unwinds the handle before the catch block runs, so the count below is taken
        // after its destructor.
        LoadSave::ScopedFile file(LoadSave::fopen("scoped.txt", "w"));
        LoadSave::fputs(file.get(), "half");
        throw std::runtime_error("raised");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(LoadSave::CountOpenFiles(), 0);
    EXPECT_EQ(FileText(m_save / "scoped.txt"), kMissing);

    LoadSave::ScopedFile file(LoadSave::fopen("scoped.txt", "w"));
    LoadSave::fputs(file.get(), "whole");
    // Close is what writes the file; without it the destructor would drop the text, as in the
    // block above.
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(FileText(m_save / "scoped.txt"), "whole");
}

// Handles do not outlive their game: a restart releases them unwritten (asan reports a leak).
TEST(FileHandlesGame, ARestartReleasesOpenHandlesWithoutWritingThem)
{
    TraceCodeTable code;
    PackFile pack;
    PackHeader header;
    header.roomOrder = {0};
    Pack_Header(pack, header);
    PackRoom room;
    room.name = "rm_start";
    Pack_Rooms(pack, {room});
    RunnerHarness runner(code.Record());
    ASSERT_TRUE(runner.Start(pack.Build())) << runner.debug.text;
    runner.save.WriteFile("kept.txt", "kept");

    // Three handles of different kinds: a new file with unwritten text, and kept.txt opened twice,
    // for appending and for reading.
    _QXFILE* written = LoadSave::fopen("new.txt", "w");
    LoadSave::fputs(written, "never");
    LoadSave::fopen("kept.txt", "a+");
    LoadSave::fopen("kept.txt", "r");
    ASSERT_EQ(LoadSave::CountOpenFiles(), 3);
    EXPECT_EQ(runner.Frames(1), 1);
    EXPECT_EQ(LoadSave::CountOpenFiles(), 3) << "a step closes nothing";

    // The step below acts on this room number; the game goes on running after it, but its handles
    // are gone.
    New_Room = ROOM_RESTART_GAME;
    EXPECT_EQ(runner.Frames(1), 1);
    EXPECT_TRUE(runner.Running());
    EXPECT_EQ(LoadSave::CountOpenFiles(), 0);
    EXPECT_EQ(FileText(runner.save / "new.txt"), kMissing);
    EXPECT_EQ(FileText(runner.save / "kept.txt"), "kept");
}
} // namespace
