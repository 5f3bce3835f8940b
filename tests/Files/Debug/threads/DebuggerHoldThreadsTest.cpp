// The remote debugger while something other than a breakpoint holds the main thread: a modal
// message (show_message), served by the debugger's background thread, and the error form, which
// a connected debugger replaces with its message loop. The test client speaks from another
// thread than the one serving it in both cases, so the thread sanitizer watches the hand-over.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Files/Base/TextUtils.h"
#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Function/Function_Interaction_Dialog.h"
#include "Files/Base/RunFlags.h"
#include "support/DebugClient.h"
#include "support/ScopedOverride.h"

namespace
{
// A server on a free port with the client connected (the handshake served by ticks).
class DebuggerHold : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_DebuggerServerPort = DebugFreePort();
        ASSERT_TRUE((new DbgServer(true))->Init());
        ASSERT_TRUE(m_client.Connect(g_DebuggerServerPort, [] { TickDebugger(); }));
        ASSERT_TRUE(DebuggerIsConnected());
    }
    void TearDown() override
    {
        m_client.Close();
        delete g_pServer;
        g_DebuggerServerPort = kDebuggerDefaultPort;
        Run_Paused = false;
    }

    // A request and its reply, waited for on the socket alone (someone else serves it).
    DebugReply Ask(uint32_t command, const DebugRequest& request = {})
    {
        EXPECT_TRUE(m_client.Send(command, request.bytes));
        return DebugReply(m_client.Receive(), 12);
    }

    DebugClient m_client;
};

DebugClient* g_pBoxClient = nullptr;
std::vector<uint32_t> g_boxEchoes;

TEST_F(DebuggerHold, AModalMessageIsServedWhileItIsShown)
{
    // The box stands for a modal window: while it holds the main thread the debugger still
    // answers pings (echoing the number sent) and reads the game as running.
    ScopedOverride<MessageHooks> box(g_MessageHooks);
    g_pBoxClient = &m_client;
    g_boxEchoes.clear();
    g_MessageHooks.showMessage = [](const char*)
    {
        for (uint32_t echo : {5u, 6u})
        {
            g_pBoxClient->Send(eDbgPing, DebugRequest().U32(echo).U32(0).bytes);
            DebugReply ping(g_pBoxClient->Receive(), 12);
            ping.U32(); // paused
            g_boxEchoes.push_back(ping.U32());
        }
    };
    RValue text, result;
    QXSetString(&text, "hello");
    SetUndefined(&result);
    F_ShowMessage(result, nullptr, nullptr, 1, &text);
    FREE_RValue(&text);
    FREE_RValue(&result);
    EXPECT_EQ(g_boxEchoes, (std::vector<uint32_t>{5, 6}));

    // The thread is gone: the main thread's tick answers again.
    ASSERT_TRUE(m_client.Send(eDbgSelectedInstance));
    EXPECT_EQ(m_client.Receive([] { TickDebugger(); }).size(), 16u);
}

TEST_F(DebuggerHold, TheErrorFormHoldsTheGameWithItsTextUntilTheDebuggerRuns)
{
    ScopedOverride<MessageHooks> box(g_MessageHooks);
    g_MessageHooks.showMessage = [](const char*) { ADD_FAILURE() << "the form was shown"; };
    ScopedOverride<bool> display(option_displayerrors, true);
    ScopedOverride<bool> window(g_fNoErrorWindow, false);
    ScopedOverride<bool> aborts(option_aborterrors, false);

    bool held = false;
    std::string published;
    std::thread debugger(
        [&]
        {
            for (int tries = 0; tries < 1000 && !held; ++tries)
            {
                DebugReply ping = Ask(eDbgPing, DebugRequest().U32(1).U32(0));
                if (ping.bytes.empty()) break;
                held = ping.U32() == 1;
            }
            // The update's last field is the pending error.
            const std::vector<uint8_t> update = Ask(eDbgUpdate, DebugRequest().U32(0)).bytes;
            published.assign(update.begin(), update.end());
            m_client.Send(eDbgRun);
        });
    Error_Show("the error's text", false);
    debugger.join();
    EXPECT_TRUE(held);
    EXPECT_NE(published.find("the error's text"), std::string::npos);
    EXPECT_FALSE(Run_Paused);
    EXPECT_FALSE(aborterror);
    Display_Error_Occurred = false;
}
} // namespace
