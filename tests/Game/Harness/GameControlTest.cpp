// The twin's control file: what each line reads as, and the lines it refuses with their reasons.
#include <gtest/gtest.h>

#include <string>

#include "support/GameControl.h"

// Feeds control text to Control_Read and Control_CheckLine and compares the parsed fields and the
// fault texts exactly. The first test reads one scenario: the room, stats, end and killwrite lines
// set fields of their own on ControlFile, while timed lines go to file.lines in the order written,
// where the checks pick them by index. The second test gives single lines to Control_CheckLine,
// then short texts to Control_Read for the faults that only show when lines are seen together.
TEST(GameControl, ReadsEveryLine)
{
    const std::string text = "# a scenario\n"
                             "room 2\n"
                             "stats 30\n"
                             "killwrite slots/save1.json synced\n"
                             "\n"
                             "set 0 global game   \"Game \\\"One\\\"\"\n"
                             "setvar 3 last hp -2.5\n"
                             "create 2 oTwig p+40 p-8 Instances\n"
                             "create 2 oTwig 10 -3 Instances\n"
                             "grid 1 gCells 4 3\n"
                             "cell 1 gCells 3 2 7\n"
                             "time 4 5000000\n"
                             "probe 5 each oTwig x\n"
                             "probe 5 cell gCells 3 2\n"
                             "probe 5 active oTwig\n"
                             "hash 6\n"
                             "shot 6 title.png\n"
                             "end 9\n";
    ControlFile file;
    std::string fault;
    ASSERT_TRUE(Control_Read(text, file, fault)) << fault;
    EXPECT_EQ(file.room, 2);
    EXPECT_EQ(file.statsEvery, 30);
    EXPECT_EQ(file.end, 9);
    ASSERT_EQ(file.killWrites.size(), 1u);
    EXPECT_EQ(file.killWrites[0].file, "slots/save1.json");
    EXPECT_EQ(file.killWrites[0].stage, LoadSaveWriteStage::Synced);
    // Guards the indexes used below. Set to shot are twelve lines at indexes 0 to 11, and room,
    // stats and killwrite are not among them, since lines[0] is the set line that follows them.
    ASSERT_EQ(file.lines.size(), 13u);

    const ControlLine& set = file.lines[0];
    EXPECT_EQ(set.kind, ControlKind::Set);
    // Line numbers count from 1 and include comments and blank lines: the comment, three settings
    // and the blank line make set the sixth.
    EXPECT_EQ(set.lineNumber, 6);
    EXPECT_EQ(set.name, "game");
    EXPECT_TRUE(set.value.isText);
    EXPECT_EQ(set.value.text, "Game \"One\"");
    // The kept text has single spaces between words, so the three spaces before the value are
    // gone, but its quotes and escapes stay.
    EXPECT_EQ(set.text, "set 0 global game \"Game \\\"One\\\"\"");

    const ControlLine& setvar = file.lines[1];
    // The word is stored as written; reading does not turn it into an instance.
    EXPECT_EQ(setvar.object, "last");
    EXPECT_FALSE(setvar.value.isText);
    EXPECT_EQ(setvar.value.number, -2.5);

    const ControlLine& fromPlayer = file.lines[2];
    // p+40 and p-8 become a flag and a signed offset. A plain number, like -3 below, uses the same
    // offset field with the flag off.
    EXPECT_TRUE(fromPlayer.x.fromPlayer);
    EXPECT_EQ(fromPlayer.x.offset, 40);
    EXPECT_TRUE(fromPlayer.y.fromPlayer);
    EXPECT_EQ(fromPlayer.y.offset, -8);
    EXPECT_EQ(fromPlayer.layer, "Instances");
    const ControlLine& placed = file.lines[3];
    EXPECT_FALSE(placed.y.fromPlayer);
    EXPECT_EQ(placed.y.offset, -3);

    // The meaning of a depends on the kind: the column of a cell line here, the microseconds of a
    // time line two lines on.
    EXPECT_EQ(file.lines[5].a, 3);
    EXPECT_EQ(file.lines[5].b, 2);
    EXPECT_EQ(file.lines[6].a, 5000000);
    EXPECT_EQ(file.lines[7].kind, ControlKind::ProbeEach);
    // Holds the probe's words after the frame number.
    EXPECT_EQ(file.lines[7].what, "each oTwig x");
    EXPECT_EQ(file.lines[8].what, "cell gCells 3 2");
    EXPECT_EQ(file.lines[9].kind, ControlKind::ProbeActive);
    EXPECT_EQ(file.lines[9].object, "oTwig");
    EXPECT_EQ(file.lines[11].name, "title.png");
}

TEST(GameControl, RefusesLinesItCannotCarryOut)
{
    const struct
    {
        const char* line;
        const char* fault;
    } cases[] = {
        {"jump 3", "'jump' is not a control line"},
        {"set x global a 1", "'x' is not a frame (a whole number from 0)"},
        {"set -1 global a 1", "'-1' is not a frame (a whole number from 0)"},
        {"set 1 local a 1", "'local' is not global"},
        {"set 1 global a", "missing a value"},
        {"set 1 global a 1 2", "more words than 'set' takes"},
        {"set 1 global a \"open", "a text without its closing quote"},
        {"set 1 global a 1e999", "'1e999' is not a number or a text in double quotes"},
        {"set 1 global \"a\" 1", "'a' is not a name"},
        {"create 1 oTwig q+4 0 Instances", "'q+4' is not a coordinate: a number, or p+d or p-d"},
        {"create 1 oTwig p+-4 0 Instances", "'p+-4' is not a coordinate: a number, or p+d or p-d"},
        {"create 1 oTwig 0 0", "missing a layer"},
        {"grid 1 g 0 3", "'0' is not a width from 1"},
        {"cell 1 g -1 0 5", "'-1' is not a column from 0"},
        {"time 1 -5", "'-5' is not a time in microseconds from 0"},
        {"probe 1 mean oTwig", "'mean' is not global, var, count, active, cell or each"},
        {"probe 1 var oTwig", "missing a name"},
        {"shot 0 a.png", "a shot needs a drawn frame (1 or later)"},
        {"stats 0", "'0' is not a frame count from 1"},
        {"killwrite a.sav midway", "'midway' is not a stage (half, synced, renamed)"},
        {"room two", "'two' is not a room index"},
        {"end 999999999", "'999999999' is not a frame below 100000001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Control_CheckLine(c.line), c.fault) << c.line;

    // Both objects are reused by the four reads, so a failed read must replace the old fault and
    // not add to it.
    ControlFile file;
    std::string fault;
    EXPECT_FALSE(Control_Read("room 2\nprobe 1 count oMouse\n", file, fault));
    // No single line is to blame here, so the fault has no line number, unlike the three below.
    EXPECT_EQ(fault, "no end line");
    EXPECT_FALSE(Control_Read("end 3\nprobe 4 count oMouse\n", file, fault));
    EXPECT_EQ(fault, "line 2: frame 4 comes after the end (3)");
    EXPECT_FALSE(Control_Read("room 1\nroom 2\nend 3\n", file, fault));
    EXPECT_EQ(fault, "line 2: a second room line");
    EXPECT_FALSE(Control_Read("end 1\nend 3\n", file, fault));
    EXPECT_EQ(fault, "line 2: a second end line");
}
