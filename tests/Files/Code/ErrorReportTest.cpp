// Reporting errors: the handler of uncaught exceptions (exits), Error_Show, the dialog text, the
// record of block errors, the error stream console and the argument guard.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Files/Base/TextUtils.h"
#include "Files/Code/CurrentEvent.h"
#include "Files/Code/ScriptArguments.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_State.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/Run_Main.h"
#include "ValueTestSupport.h"
#include "support/CaptureConsole.h"
#include "support/ObjectWorld.h"
#include "support/ScopedOverride.h"

namespace
{
// Drives each reporting path with its output caught: dialog text lands in g_shown and console text
// in a CaptureConsole. Reporting state lives in globals, which the ErrorDisplay fixture resets
// around each of its tests and the plain tests put back by hand. The two ReportUncaught functions
// end the process, so they run inside EXPECT_EXIT and write to a stderr console whose output the
// pattern matches.
std::string g_shown;
void KeepShownText(const char* text)
{
    g_shown = text;
}

std::string RecordText(const RefString* record)
{
    return record && record->m_thing ? record->m_thing : "<none>";
}

// Error display state as a game start leaves it, the window off and the release console captured.
class ErrorDisplay : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the console has to be declared before the
    // override that holds its address.
    CaptureConsole console;
    ScopedOverride<tagIConsole*> consoleOverride{rel_csol, &console};
    ScopedOverride<MessageHooks> messages{g_MessageHooks};

    void SetUp() override
    {
        // Has to start false: once an aborting error has set it, later errors are ignored and the
        // next test would record nothing.
        aborterror = false;
        option_aborterrors = false;
        option_displayerrors = true;
        g_fNoErrorWindow = true;
        Display_Error_Occurred = false;
        g_MessageHooks.showMessage = KeepShownText;
        g_shown.clear();
    }
    void TearDown() override
    {
        aborterror = false;
        g_fNoErrorWindow = false;
        g_fSuppressErrors = false;
        Code_Error_Occured = false;
    }
};

// Raises "M" three compiled frames deep in an event of an unknown object and hands the error to
// the handler of uncaught exceptions.
[[noreturn]] void ReportUncaughtRuntimeError()
{
    static StderrConsole console;
    rel_csol = &console;
    g_fNoErrorWindow = true;
    ObjectWorld_Start(false);
    Current_Event_Type = 11;
    Current_Object = 5;
    Current_Action_Index = 0;
    // Frames link from the innermost outwards and s_pStart points at the innermost, so the report
    // lists inner, middle, outer. The line of -1 in the middle frame makes the report print its
    // name without a line number.
    SQXStackTrace outer{nullptr, "outer", 3};
    SQXStackTrace middle{&outer, "middle", -1};
    SQXStackTrace inner{&middle, "inner", 2};
    SQXStackTrace::s_pStart = &inner;
    try
    {
        QXError("M");
    }
    catch (const QXKSCException& e)
    {
        QXCatchKSCException(e);
    }
    // Reached only if the handler returns. Aborting ends the process differently from exit status
    // 1, so the death test would fail.
    std::abort();
}

[[noreturn]] void ReportUncaughtNumber()
{
    static StderrConsole console;
    rel_csol = &console;
    g_fNoErrorWindow = true;
    TestValue number = Real(5);
    // The exception is built from a bare real instead of through QXError, so the report is just
    // the number's text, with no event context or stack.
    QXCatchKSCException(QXKSCException(number.v));
}
} // namespace

TEST(QXCatchKSCException, ReportsAnUncaughtErrorAndExitsWithStatus1)
{
    // The anchors pin the whole output, so extra text before or after fails too.
    // Current_Action_Index is 0 and is reported as action number 1.
    EXPECT_EXIT(
        ReportUncaughtRuntimeError(), testing::ExitedWithCode(1),
        "^ERROR!!! :: #{92}\nERROR in\naction number 1\nof <Unknown Event>\nfor object <undefined>:\n\n\nM\n"
        "#{92}\ninner \\(line 2\\)\nmiddle\nouter \\(line 3\\)\n\n$");
}

TEST(QXCatchKSCException, ReportsAThrownNumberAsItsText)
{
    EXPECT_EXIT(ReportUncaughtNumber(), testing::ExitedWithCode(1), "^ERROR!!! :: 5\n\n$");
}

TEST_F(ErrorDisplay, RecordsTheErrorAndPrintsIt)
{
    Error_Show("first", false);
    EXPECT_EQ(RecordText(Display_Error_Message), "first");
    EXPECT_TRUE(Display_Error_Occurred);
    EXPECT_FALSE(aborterror);
    EXPECT_EQ(console.text, "ERROR!!! :: first\n");
    EXPECT_EQ(g_shown, ""); // the window is off

    // Suppression stops the console output but not the record: the message changes while the
    // console text stays as it was.
    g_fSuppressErrors = true;
    Error_Show("quiet", false);
    EXPECT_EQ(RecordText(Display_Error_Message), "quiet");
    EXPECT_EQ(console.text, "ERROR!!! :: first\n");
}

TEST_F(ErrorDisplay, NothingAfterAnAbortingError)
{
    option_aborterrors = true; // makes every error abort
    // Set to a known value so that the -400 checked below can only come from this call.
    New_Room = -1;
    IO_Clear();
    IO_Key_Current_Set(65);
    Error_Show("fatal", false);
    EXPECT_TRUE(aborterror);
    EXPECT_EQ(New_Room, -400) << "the run stops at the end of the step";
    EXPECT_EQ(IO_Key_Current_Get(), 0) << "held keys are forgotten";
    New_Room = -1;
    Error_Show("later", false);
    EXPECT_EQ(RecordText(Display_Error_Message), "fatal");
    EXPECT_EQ(console.text, "ERROR!!! :: fatal\n");
}

TEST_F(ErrorDisplay, TheDialogShowsTheMessageInWindowsLines)
{
    g_fNoErrorWindow = false;
    Error_Show("a\r\nb\tc", false);
    // The heading is a line break, 43 underscores and another line break, 47 characters in all.
    // The tab becomes seven spaces.
    const std::string expected = "\r\n" + std::string(43, '_') + "\r\na\r\nb       c";
    EXPECT_EQ(g_shown, expected);
    EXPECT_STREQ(ErrorForm.text, expected.c_str());
    EXPECT_EQ(ErrorForm.allowContinue, 1);
    EXPECT_TRUE(aborterror); // a dialog shown without a debugger ends the run

    // Tabs widen the text seven times: no fixed buffer can hold it.
    const std::string tabs(4000, '\t');
    EXPECT_TRUE(ShowForm(tabs.c_str(), false));
    // 47 + 7 * 4000 = 28047 characters.
    EXPECT_EQ(g_shown.size(), 47 + 7 * tabs.size());
    // The flags of the two functions work in opposite senses: false passed to ShowForm gives 0,
    // while false passed to Error_Show above gave 1.
    EXPECT_EQ(ErrorForm.allowContinue, 0);
}

TEST(Code_Report_Error, FirstReportOfARunNamesLineAndColumn)
{
    struct Row
    {
        int32_t kind;
        const char* text;
        int32_t position;
        const char* report;
    };
    const Row rows[] = {
        {1, "a = 1;\nb = x;\n", 11, "Error in code at line 2:\n   b = x;\n\nat position 5: unknown"},
        {1, "a;\r\nbb\r\ncc", 9, "Error in code at line 3:\n   cc\n\nat position 2: unknown"},
        {1, "a;\r\nbb\r\ncc", 6, "Error in code at line 2:\n   bb\r\n\nat position 3: unknown"},
        {1, "one\ntwo", 1000, "Error in code at line 2:\n   two\n\nat position 4: unknown"},
        {1, "one\ntwo", -5, "Error in code at line 1:\n   one\n\nat position 1: unknown"},
        {1, nullptr, 3, "Error in code at line 1:\n   \n\nat position 1: unknown"},
        {2, "1 +", 3, "Error in expression: 1 +\n position 4: unknown"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.report);
        // Only the first report is kept while this flag is set, so each row has to clear it. After
        // the loop it stays set, which is why the extra report below changes nothing.
        Code_Error_Occured = false;
        Code_Report_Error(row.kind, row.text, row.position, "unknown");
        EXPECT_TRUE(Code_Error_Occured);
        EXPECT_EQ(RecordText(Code_Error_String), row.report);
    }
    Code_Report_Error(1, "later", 0, "ignored");
    EXPECT_EQ(RecordText(Code_Error_String), rows[6].report);
    Code_Error_Occured = false;
}

TEST(TErrStreamConsole, AppendsPastItsFirstCapacity)
{
    TErrStreamConsole stream;
    EXPECT_EQ(stream.m_capacity, 102400);
    std::string expected;
    const std::string piece(1000, 'p');
    // 300 pieces of just over 1000 characters come to 301390, nearly three times the first
    // capacity, so the buffer has to grow while keeping its contents.
    for (int i = 0; i < 300; ++i)
    {
        stream.Output("%d:%s\n", i, piece.c_str());
        expected += std::to_string(i) + ":" + piece + "\n";
    }
    EXPECT_EQ(stream.Text(), expected);
    EXPECT_GT(stream.m_capacity, int32_t(expected.size()));

    TErrStreamConsole cut;
    // The limit of 16383 characters applies to a single Output call, not to the stream, which held
    // far more above.
    cut.Output("%s", std::string(20000, 'q').c_str());
    EXPECT_EQ(std::string(cut.Text()), std::string(16383, 'q'));
}

TEST(ArgumentScope, RestoresTheCallersArgumentsOnEveryExit)
{
    RValue outer[2] = {};
    RValue inner[3] = {};
    Argument = outer;
    g_ArgumentCount = 2;
    try
    {
        ArgumentScope call(inner, 3);
        EXPECT_EQ(Argument, inner);
        EXPECT_EQ(g_ArgumentCount, 3);
        {
            // A null array with no arguments is a valid scope, and leaving it must bring back the
            // enclosing scope's arguments, not the outermost ones.
            ArgumentScope nested(nullptr, 0);
            EXPECT_EQ(g_ArgumentCount, 0);
        }
        EXPECT_EQ(Argument, inner);
        // Leaves the scope by an exception, so the caller's arguments can only come back through
        // the destructor during unwinding.
        QXError("inside the call");
    }
    catch (const QXKSCException&)
    {
    }
    EXPECT_EQ(Argument, outer);
    EXPECT_EQ(g_ArgumentCount, 2);
    // The outer array is local to this test, so the global must not keep pointing at it.
    Argument = nullptr;
    g_ArgumentCount = 0;
}

TEST_F(ErrorDisplay, ShowingAnActionErrorRecordsItsContext)
{
    Current_Event_Type = 11;
    Error_Show_Action("M", false, true);
    // The same context block as in the uncaught report, but without the stack frames.
    EXPECT_EQ(RecordText(Display_Error_Message),
              "ERROR in\naction number 1\nof <Unknown Event>\nfor object <undefined>:\n\n\nM");
    EXPECT_FALSE(aborterror);
    Current_Event_Type = 0;
}

TEST(QXCatchUnhandledCPUException, ReportsAndRethrows)
{
    CaptureConsole console;
    tagIConsole* saved = rel_csol;
    rel_csol = &console;
    EXPECT_THROW(
        {
            try
            {
                throw std::runtime_error("native");
            }
            catch (const std::runtime_error&)
            {
                // Called inside the handler because rethrowing needs an exception that is being
                // handled; without one the program would terminate.
                QXCatchUnhandledCPUException();
            }
        },
        std::runtime_error);
    // EXPECT_THROW swallows the rethrown exception, so this line is reached and the global stops
    // pointing at the local console.
    rel_csol = saved;
    EXPECT_EQ(console.text, "Unhandled native exception\n\n");
}
