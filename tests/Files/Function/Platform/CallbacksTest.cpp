// The callback queue drained on the main thread, and the pause event over steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/Error.h"
#include "Files/Code/RefString.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Function/Function_Callbacks.h"
#include "Files/Function/Function_Quixal.h"
#include "Files/Function/Platform/CallbackScripts.h"
#include "support/CaptureConsole.h"
#include "support/Raised.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

using callbacks::g_log;

namespace
{
// The table is a fixture member, so it is installed before a test's body and its constructor
// empties the log and the body.
class Callbacks : public ::testing::Test
{
protected:
    // TearDown runs while m_table still exists, so requests left over by a failed test are dropped
    // before the real script table comes back.
    void TearDown() override { KSCCallback_Clear(); }
    callbacks::ScriptTable m_table;
};

using Log = std::vector<std::string>;
} // namespace

TEST_F(Callbacks, RequestsRunInQueueOrderWithTheirArguments)
{
    ProcessKSCCallbacks(); // nothing queued: nothing runs
    EXPECT_TRUE(g_log.empty());

    TestValue args[] = {Str("abc"), Real(5)};
    // Both values go in as one array through the address of the first, with the count beside it.
    KSCCallback(1, 2, &args[0].v);
    EXPECT_EQ(KSCCallback_Pending(), 4) << "script, count, then the two values";
    // Describe writes digits for a real alone, so the log shows how values arrive: the string
    // without a record as real 0, the integer and the bool as reals 7 and 1. The array is neither
    // real nor string and prints "?".
    TestValue odd[] = {NoRecordString(), Int32(7), Bool(1), ArrayOf({})};
    KSCCallback(100002, 4, &odd[0].v); // an id works as for a script call
    KSCCallback(0, -3, &args[0].v);    // a negative count is 0
    KSCCallback(2, 5, nullptr);        // no array: no arguments
    ProcessKSCCallbacks();
    EXPECT_EQ(g_log, (Log{"1(\"abc\",5)", "2(0,7,1,?)", "0()", "2()"}));
    EXPECT_EQ(KSCCallback_Pending(), 0);
}

TEST_F(Callbacks, ABadHeadIsDroppedWholeAndTheNextRuns)
{
    TestValue args[] = {Str("x"), Real(1)};
    // The two arguments must go with the refused head. Were they left queued, "x" would be read as
    // the next script and the last request would not come out as 0(1).
    KSCCallback(-1, 2, &args[0].v);
    KSCCallback(7, 1, &args[0].v); // no such script: nothing runs
    KSCCallback(0, 1, &args[1].v);
    ProcessKSCCallbacks();
    EXPECT_EQ(g_log, (Log{"0(1)"}));
}

TEST_F(Callbacks, ARequestQueuedByACallbackRunsInTheSameDrain)
{
    // Script 1 alone runs the body, so the request for script 2 queues nothing further and the
    // drain ends.
    callbacks::g_body = [] { KSCCallback(2, 0, nullptr); };
    KSCCallback(1, 0, nullptr);
    ProcessKSCCallbacks();
    EXPECT_EQ(g_log, (Log{"1()", "2()"}));
}

TEST_F(Callbacks, AnErrorIsRaisedAndTheRestWaitForTheNextStep)
{
    // The script logs itself before its body runs, which is why "1()" is in the log although the
    // call ended in an error.
    callbacks::g_body = [] { QXError("fault in the callback"); };
    KSCCallback(1, 0, nullptr);
    KSCCallback(2, 0, nullptr);
    EXPECT_EQ(Raised([] { ProcessKSCCallbacks(); }), "fault in the callback");
    EXPECT_EQ(g_log, (Log{"1()"}));
    // What remains is script 2's request without arguments: its script and its count, two entries.
    EXPECT_EQ(KSCCallback_Pending(), 2);

    // A stored error (errors suppressed) is raised with its text taken literally.
    callbacks::g_body = []
    {
        // The override ends with the body, so errors are no longer suppressed when the drain comes
        // to look at the stored one.
        ScopedOverride<bool> suppress(g_fSuppressErrors, true);
        Code_Error_Occured = true;
        RefString* text = new RefString("In script one:\n100% wrong %s");
        // The reference to the previous text is given up before the pointer is overwritten, or
        // that text would leak.
        if (Code_Error_String) Code_Error_String->dec();
        Code_Error_String = text;
    };
    KSCCallback(1, 0, nullptr);
    // The percent signs would be altered if the stored text were used as a format string.
    EXPECT_EQ(Raised([] { ProcessKSCCallbacks(); }), "In script one:\n100% wrong %s");
    // Script 2 still waited from the first drain, so it runs ahead of the new request for script
    // 1.
    EXPECT_EQ(g_log, (Log{"1()", "2()", "1()"}));
    // The flag is cleared by hand, as a stored error left set could be raised again by the next
    // drain.
    Code_Error_Occured = false;
    callbacks::g_body = nullptr;
    ProcessKSCCallbacks();
    EXPECT_EQ(KSCCallback_Pending(), 0);
}

TEST_F(Callbacks, TheShutDownFreesWhatIsLeft)
{
    // A string argument makes the queue hold something that has to be released, not just numbers.
    TestValue args[] = {Str("kept until the end")};
    KSCCallback(1, 1, &args[0].v);
    QuitQuixalFunctions();
    EXPECT_EQ(KSCCallback_Pending(), 0);
}

namespace
{
// The step update's pause-event lines, with the debug console captured.
class PauseEvent : public ::testing::Test
{
protected:
    void SetUp() override { ResetOSPauseEvent(); }
    void TearDown() override
    {
        ResetOSPauseEvent();
        g_DebuggerHooks = DebuggerHooks::Default();
    }
    // One step's update; the lines it printed and what os_is_paused answers in the step.
    std::pair<std::string, double> Step()
    {
        // Clearing first leaves just this step's lines in the result. The row is asked after the
        // update, so it gives the state the update has set.
        m_console.text.clear();
        UpdateQuixalFunctions();
        return {m_console.text, Num("os_is_paused")};
    }

    // Declared before m_debug and so destroyed after it: dbg_csol is put back before the console
    // it pointed at goes away.
    CaptureConsole m_console;
    ScopedOverride<tagIConsole*> m_debug{dbg_csol, &m_console};
};

const std::string kRegistered = "Pause event has been registered for this frame\n";
const std::string kUnregistered = "Pause event has been unregistered\n";
using Seen = std::pair<std::string, double>;
} // namespace

TEST_F(PauseEvent, LastsOneStep)
{
    // The cycle is silent, registered, unregistered, silent: one raise costs two updates, the
    // second of which takes the event back.
    EXPECT_EQ(Step(), Seen("", 0));
    RaiseOSPauseEvent();
    EXPECT_EQ(Step(), Seen(kRegistered, 1));
    EXPECT_EQ(Step(), Seen(kUnregistered, 0));
    EXPECT_EQ(Step(), Seen("", 0));

    // Raised again during the registered step: registered one more step.
    RaiseOSPauseEvent();
    EXPECT_EQ(Step(), Seen(kRegistered, 1));
    RaiseOSPauseEvent_Metro(true);
    // No unregistered line comes between the two registered steps, and the Metro form with true
    // raises the event just as the plain one does.
    EXPECT_EQ(Step(), Seen(kRegistered, 1));
    EXPECT_EQ(Step(), Seen(kUnregistered, 0));
}

TEST_F(PauseEvent, WithdrawnAtOnceAndTheLoopRunsUnlessADebuggerHoldsIt)
{
    ScopedOverride<bool> paused(Run_Paused, true);
    RaiseOSPauseEvent();
    EXPECT_EQ(Step(), Seen(kRegistered, 1));
    // Now one event is registered and another is waiting. The withdrawal has to remove both, or
    // the last Step here would print a line.
    RaiseOSPauseEvent();
    m_console.text.clear();
    RaiseOSPauseEvent_Metro(false);
    EXPECT_EQ(m_console.text, "") << "no line";
    EXPECT_EQ(Num("os_is_paused"), 0);
    EXPECT_FALSE(Run_Paused);
    EXPECT_EQ(Step(), Seen("", 0));

    Run_Paused = true;
    g_DebuggerHooks.isConnected = [] { return true; };
    RaiseOSPauseEvent_Metro(false);
    EXPECT_TRUE(Run_Paused) << "a connected debugger keeps the loop paused";
    // With the default hooks back, the wait flag is what keeps Run_Paused set in the final check.
    g_DebuggerHooks = DebuggerHooks::Default();
    ScopedOverride<bool> waiting(g_bWaitForDebuggerConnect, true);
    RaiseOSPauseEvent_Metro(false);
    EXPECT_TRUE(Run_Paused);
}
