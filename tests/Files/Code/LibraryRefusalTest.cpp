// A block the C++ library is refused (std::bad_alloc) takes the heap's one refusal path: the
// "Memory allocation failed" error where script errors may be raised (the built-in gate, an entry
// into script code), the out-of-memory message and status 3 on a thread or where nothing caught it.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <thread>

#include "Files/Code/ScriptEntry.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "ValueTestSupport.h"
#include "support/ScopedOverride.h"

namespace
{
const char kRaised[] = "Memory allocation failed: Attempting to allocate a block for the C++ library\n";
// As a pattern: the pluses stand for themselves.
const char kEnded[] = "Out of memory: a block the C\\+\\+ library asked for was refused; the game ends\\.";

void RefusingRoutine(RValue&, CInstance*, CInstance*, int, RValue*)
{
    throw std::bad_alloc();
}

// The message of the error `run` raised, "<none>" when it raised nothing.
template <typename Run> std::string RaisedBy(Run run)
{
    MemoryHooks raising = g_MemoryHooks;
    raising.allocFailed = [](const char* text, bool) { QXError("%s", text); };
    raising.report = [](const char*) {};
    ScopedOverride<MemoryHooks> hooks(g_MemoryHooks, raising);
    try
    {
        run();
    }
    catch (const QXKSCException& e)
    {
        return e.Message() ? e.Message() : "";
    }
    return "<none>";
}
} // namespace

TEST(LibraryRefusal, RaisesTheHeapsErrorAtTheGateAndAtAScriptEntry)
{
    TestValue result = Real(0);
    TestValue argument = Real(1);
    // As many arguments as registered and fewer: both ways through the gate.
    for (const int registered : {1, 3})
        EXPECT_EQ(RaisedBy(
                      [&] {
                          Function_CallRoutine(RefusingRoutine, registered, result.v, nullptr, nullptr, 1,
                                               &argument.v);
                      }),
                  kRaised)
            << registered;
    EXPECT_EQ(RaisedBy([] { Function_RunScript("refusing", [] { throw std::bad_alloc(); }); }), kRaised);
}

TEST(LibraryRefusalDeathTest, EndsTheGameWhereNoErrorMayBeRaised)
{
    // No failure handler: the gate ends the game as a refused heap block does.
    EXPECT_EXIT(
        {
            g_MemoryHooks.allocFailed = nullptr;
            TestValue result = Real(0);
            Function_CallRoutine(RefusingRoutine, 0, result.v, nullptr, nullptr, 0, nullptr);
        },
        testing::ExitedWithCode(kOutOfMemoryExitStatus), kEnded);
    // A thread of the runtime's.
    EXPECT_EXIT(
        {
            CThread thread;
            thread.Start([](CThread*) -> intptr_t { throw std::bad_alloc(); }, nullptr, "refusing",
                         CThread::ePriority_Normal);
            thread.WaitForExit();
        },
        testing::ExitedWithCode(kOutOfMemoryExitStatus), kEnded);
    // A thread of the C++ library's, where nothing catches it: the terminate handler ends the game.
    EXPECT_EXIT(
        {
            MemoryManager::Init();
            std::thread([] { throw std::bad_alloc(); }).join();
        },
        testing::ExitedWithCode(kOutOfMemoryExitStatus), kEnded);
}
