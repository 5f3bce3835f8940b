// The binary and text file built-ins through their registered rows: slots, modes, readers and
// writers, and what reaches the disk.
#include "Files/Function/FileWorld.h"

namespace
{
// One scenario for the table test. The files are laid out in two fresh folders, the steps run in
// order against the same open slots, and then the save area and the console text are compared. A
// step can rely on what earlier steps of its case opened, wrote or closed.
struct HandleRowsCase
{
    const char* what;
    // Pairs of relative path and content. A plain literal ends at its first zero byte, so content
    // with such a byte needs a string built with an explicit length.
    std::vector<std::pair<std::string, std::string>> saveFiles, bundleFiles; // before
    std::vector<RowStep> steps;
    // Only the files named here are checked; an empty list checks none. kNoFile as the content
    // means that the file must not exist, which is how a case shows that a bundle file was read
    // without being copied.
    std::vector<std::pair<std::string, std::string>> after; // save-area files afterwards
    // Compared in full, so an empty text demands that the case prints nothing.
    std::string console;                                    // the debug lines printed
};

// Adds nothing to FileWorld; TEST_F takes the suite's name from the fixture class.
class FileHandleRows : public FileWorld
{
};

// The text cases rest on where each reader stops. In "12 34\r\nabc" two number reads stop before
// the line end, and readln returns "\r\n" and moves past it. A number read on "abc" gives 0 and
// consumes nothing, since read_string still returns "abc". read_string stops at CR or LF without
// taking it, so a second call gives "", while readln runs through the LF. Closing an unopened text
// slot in range, such as 9, passes quietly; 32 raises.
TEST_F(FileHandleRows, Cases)
{
    // In the long binary case 0x141 is cut to its low byte 0x41 and -1 becomes 0xFF, so two bytes
    // are stored. Mode 1 refuses to read. Reopened in mode 2 the content stays: a seek to 1 reads
    // 255, the next read is at the end and raises, and the write adds 07 there, giving 41 FF 07.
    // Where a literal is split after \xFF, the split keeps the following b from being taken as
    // another hex digit.
    const HandleRowsCase cases[] = {
        {"binary: a missing file does not open for reading",
         {},
         {},
         {{"file_bin_open", {Str("nope.bin"), Real(0)}, N(-1)}},
         {{"nope.bin", kNoFile}},
         "Error opening binary file nope.bin\n"},
        {"binary: bytes written, sized, sought, read back; written on close",
         {},
         {},
         {{"file_bin_open", {Str("dir/b.bin"), Real(1)}, N(1)},
          {"file_bin_write_byte", {Real(1), Real(0x141)}, U()},
          {"file_bin_write_byte", {Real(1), Real(-1)}, U()},
          {"file_bin_read_byte", {Real(1)}, E("Error reading byte.")},
          {"file_bin_size", {Real(1)}, N(2)},
          {"file_bin_close", {Real(1)}, U()},
          {"file_bin_open", {Str("dir/b.bin"), Real(2)}, N(1)},
          {"file_bin_seek", {Real(1), Real(1)}, U()},
          {"file_bin_size", {Real(1)}, N(2)},
          {"file_bin_position", {Real(1)}, N(1)},
          {"file_bin_read_byte", {Real(1)}, N(255)},
          {"file_bin_read_byte", {Real(1)}, E("Error reading byte.")},
          {"file_bin_write_byte", {Real(1), Real(7)}, U()},
          {"file_bin_close", {Real(1)}, U()}},
         {{"dir/b.bin", "\x41\xFF\x07"}},
         ""},
        {"binary: mode 0 writes nothing, another mode is stored and neither reads nor writes",
         {{"r.bin", "ab"}},
         {},
         {{"file_bin_open", {Str("r.bin"), Real(0)}, N(1)},
          {"file_bin_write_byte", {Real(1), Real(9)}, U()},
          {"file_bin_read_byte", {Real(1)}, N('a')},
          {"file_bin_open", {Str("r.bin"), Real(5)}, N(2)},
          {"file_bin_read_byte", {Real(2)}, E("Error reading byte.")},
          {"file_bin_write_byte", {Real(2), Real(9)}, U()},
          {"file_bin_close", {Real(1)}, U()},
          {"file_bin_close", {Real(2)}, U()}},
         {{"r.bin", "ab"}},
         ""},
        {"binary: rewrite empties the file and makes it writable",
         {{"w.bin", "old"}},
         {},
         {{"file_bin_open", {Str("w.bin"), Real(0)}, N(1)},
          {"file_bin_rewrite", {Real(1)}, U()},
          {"file_bin_size", {Real(1)}, N(0)},
          {"file_bin_write_byte", {Real(1), Real('n')}, U()},
          {"file_bin_close", {Real(1)}, U()}},
         {{"w.bin", "n"}},
         ""},
        {"binary: a bundle file reads; unopened slots raise; a missing argument is undefined",
         {},
         {{"in.bin", "z"}},
         {{"file_bin_open", {Str("in.bin"), Real(0)}, N(1)},
          {"file_bin_read_byte", {Real(1)}, N('z')},
          {"file_bin_close", {Real(1)}, U()},
          {"file_bin_close", {Real(1)}, E("Trying to close unopened file.")},
          {"file_bin_rewrite", {Real(0)}, E("Trying to rewrite unopened file.")},
          {"file_bin_seek", {Real(32), Real(0)}, E("File is not opened.")},
          {"file_bin_size", {Real(3)}, E("File is not opened.")},
          {"file_bin_position", {Real(-1)}, E("File is not opened.")},
          {"file_bin_open",
           {Str("x.bin")},
           E("file_bin_open argument 2 incorrect type (undefined) expecting a Number (QXGI32)")}},
         {{"in.bin", kNoFile}},
         ""},
        {"text: numbers, line ends and the end of the file",
         {{"t.txt", "12 34\r\nabc"}},
         {},
         {{"file_text_open_read", {Str("t.txt")}, N(1)},
          {"file_text_read_real", {Real(1)}, N(12)},
          {"file_text_read_real", {Real(1)}, N(34)},
          {"file_text_eoln", {Real(1)}, N(1)},
          {"file_text_readln", {Real(1)}, T("\r\n")},
          {"file_text_eof", {Real(1)}, N(0)},
          {"file_text_read_real", {Real(1)}, N(0)},
          {"file_text_read_string", {Real(1)}, T("abc")},
          {"file_text_eof", {Real(1)}, N(1)},
          {"file_text_readln", {Real(1)}, T("")},
          {"file_text_read_string", {Real(1)}, T("")},
          {"file_text_close", {Real(1)}, U()}},
         {{"t.txt", "12 34\r\nabc"}},
         ""},
        {"text: read_string keeps the line end and drops 0xFF; readln keeps CR",
         {{"l.txt", "a\xFF"
                    "b\rc\nd"}},
         {},
         {{"file_text_open_read", {Str("l.txt")}, N(1)},
          {"file_text_read_string", {Real(1)}, T("ab")},
          {"file_text_read_string", {Real(1)}, T("")},
          {"file_text_readln", {Real(1)}, T("\rc\n")},
          {"file_text_readln", {Real(1)}, T("d")},
          {"file_text_close", {Real(1)}, U()}},
         {},
         ""},
        {"text: writes become CR LF on disk at close, reals \"%g \"",
         {},
         {},
         {{"file_text_open_write", {Str("sub/w.txt")}, N(1)},
          {"file_text_write_string", {Real(1), Str("a\nb")}, U()},
          {"file_text_write_real", {Real(1), Real(3.5)}, U()},
          {"file_text_write_real", {Real(1), Real(1e20)}, U()},
          {"file_text_writeln", {Real(1)}, U()},
          {"file_text_close", {Real(1)}, U()}},
         {{"sub/w.txt", "a\r\nb3.5 1e+20 \r\n"}},
         ""},
        {"text: a file written but never closed is not on disk",
         {},
         {},
         {{"file_text_open_write", {Str("open.txt")}, N(1)},
          {"file_text_write_string", {Real(1), Str("x")}, U()}},
         {{"open.txt", kNoFile}},
         ""},
        {"text: append copies a bundle file and keeps its content",
         {},
         {{"log.txt", "first\r\n"}},
         {{"file_text_open_append", {Str("log.txt")}, N(1)},
          {"file_text_write_string", {Real(1), Str("second")}, U()},
          {"file_text_close", {Real(1)}, U()}},
         {{"log.txt", "first\r\nsecond"}},
         ""},
        {"text: the byte-order mark is skipped on files, kept from a string",
         {{"bom.txt", "\xEF\xBB\xBFhi"}},
         {},
         {{"file_text_open_read", {Str("bom.txt")}, N(1)},
          {"file_text_read_string", {Real(1)}, T("hi")},
          {"file_text_open_from_string", {Str("\xEF\xBB\xBFhi\nthere")}, N(2)},
          {"file_text_read_string", {Real(2)}, T("\xEF\xBB\xBFhi")},
          {"file_text_close", {Real(2)}, U()},
          {"file_text_close", {Real(1)}, U()}},
         {},
         ""},
        {"text: refusals and the two wordings",
         {},
         {},
         {{"file_text_open_read", {Str("none.txt")}, N(-1)},
          {"file_text_open_from_string", {Real(5)}, N(-1)},
          {"file_text_open_write", {Str("w.txt")}, N(1)},
          {"file_text_read_string", {Real(1)}, E("File is not opened for reading.")},
          {"file_text_eof", {Real(2)}, E("File is not opened for reading.")},
          {"file_text_open_from_string", {Str("r")}, N(2)},
          {"file_text_write_string", {Real(2), Str("x")}, E("File not opened for writing.")},
          {"file_text_writeln", {Real(0)}, E("File not opened for writing.")},
          {"file_text_close", {Real(32)}, E("Trying to close text file that has not been opened.")},
          {"file_text_close", {Real(9)}, U()},
          {"file_text_close", {Real(2)}, U()},
          {"file_text_close", {Real(1)}, U()}},
         {{"w.txt", ""}},
         "ERROR!!! :: Failed to open file: none.txt\nERROR!!! :: wrong type for filename\n"},
    };
    for (const HandleRowsCase& c : cases)
    {
        // All cases fail at the same source lines, so the case's text is attached to tell them
        // apart.
        SCOPED_TRACE(c.what);
        // New folders for each case keep one case's files out of the next, which matters because
        // names such as w.txt are used more than once. Both paths must be set before the steps
        // open anything.
        TempFolder saveArea, bundleArea;
        LoadSave::SetSaveFolder(saveArea.Path().c_str());
        LoadSave::SetBundleFolder(bundleArea.Path().c_str());
        for (const auto& [name, bytes] : c.saveFiles)
            saveArea.WriteFile(name, bytes);
        for (const auto& [name, bytes] : c.bundleFiles)
            bundleArea.WriteFile(name, bytes);
        // Clears what earlier cases printed, since the comparison below takes the whole text.
        console.text.clear();
        RunSteps(c.steps);
        // The files are read before the clean-up below, so they show what the steps' own closes
        // wrote. The case that leaves open.txt open depends on this order.
        for (const auto& [name, bytes] : c.after)
            EXPECT_EQ(FileBytes(saveArea / name), bytes) << name;
        EXPECT_EQ(console.text, c.console);
        // Frees the slots a case left open. Without it the case after open.txt would get slot 2
        // from its first open, where the table expects 1.
        FINALIZE_Function_File();
    }
}

// 31 slots per kind; the 32nd open raises and changes nothing; the lowest free slot comes next.
TEST_F(FileHandleRows, ThirtyOneSlotsPerKind)
{
    // A single file serves both kinds, because every open here only reads. It has to exist, as a
    // missing file gives -1 instead of a slot.
    m_save.WriteFile("f.bin", "x");
    // The binary slots are still taken when the text pass begins at 1, so the two kinds are shown
    // to count separately.
    for (const char* open : {"file_bin_open", "file_text_open_read"})
    {
        SCOPED_TRACE(open);
        // Character 5 is the first after "file_": b for the binary row, t for the text row. Only
        // the binary row takes a mode, here 0 for reading.
        const std::vector<TestValue> args =
            open[5] == 'b' ? std::vector{Str("f.bin"), Real(0)} : std::vector{Str("f.bin")};
        // Slot 0 is not handed out. The loop stops at the first wrong number, since the numbers
        // after it would be off as well.
        for (int slot = 1; slot <= 31; ++slot)
            ASSERT_EQ(Num(open, args), slot);
        EXPECT_EQ(ErrorOfRow(open, args), "Cannot open another file (maximum exceeded).");
        // Slot 5 lies in the middle, so getting 5 back tells reuse of the lowest free slot from
        // simply counting on. The reopen fills the gap, leaving all 31 taken again.
        Do(open[5] == 'b' ? "file_bin_close" : "file_text_close", {Real(5)});
        EXPECT_EQ(Num(open, args), 5);
    }
    // 62 handles are open at this point, 31 of each kind, and one call has to release them all.
    FINALIZE_Function_File();
    EXPECT_EQ(LoadSave::CountOpenFiles(), 0);
}
} // namespace
