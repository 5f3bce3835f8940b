// The null backend's message box: one line on standard error, returning at once, so an uncaught
// error in a headless run is reported and the process ends with status 1 instead of waiting.
#include <gtest/gtest.h>

#include "Files/Base/TextUtils.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Run/CommandLine.h"
#include "Linux_Runner/Host/Host.h"
#include "support/CaptureConsole.h"

namespace
{
TEST(MessageBox, TheNullBackendWritesOneLineAndReturns)
{
    Host_SetGameName("Shown Name");
    testing::internal::CaptureStderr();
    Host_ShowMessage("Unable to find game!!: x.ios");
    Host_ShowMessage(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to find game!!: x.ios\n\n");
    Host_SetGameName(nullptr);
}

[[noreturn]] void ReportUncaughtThroughTheMessageBox()
{
    static StderrConsole console;
    rel_csol = &console;
    g_MessageHooks.showMessage = Host_ShowMessage;
    g_fNoErrorWindow = false;
    option_displayerrors = true;
    RValue number{};
    number.kind = VALUE_REAL;
    number.val = 5;
    QXCatchKSCException(QXKSCException(number));
}

TEST(MessageBox, AnUncaughtErrorIsShownAndEndsTheRunWithStatus1)
{
    EXPECT_EXIT(ReportUncaughtThroughTheMessageBox(), testing::ExitedWithCode(1),
                "_\r\n5\r\n\nERROR!!! :: 5\n");
}
} // namespace
