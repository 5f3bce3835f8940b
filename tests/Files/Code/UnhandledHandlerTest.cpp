// The handler of uncaught exceptions a script installs: its result is the exit status and no
// report is shown; it is kept alive as the one global object of its kind.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Error.h"
#include "Files/Code/QXKSC.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Run/CommandLine.h"
#include "ValueTestSupport.h"
#include "support/CaptureConsole.h"
#include "support/ObjectWorld.h"

namespace
{
// Gives 3 only for exactly one real argument equal to 5 and 4 for anything else, so a wrong
// argument shows up as a wrong exit status.
QXRValue& Returns3(CInstance*, CInstance*, QXRValue& result, int argc, QXRValue** args)
{
    // The handler receives the exception's value.
    result = argc == 1 && KIND_RValue(args[0]) == VALUE_REAL && args[0]->val == 5 ? 3.0 : 4.0;
    return result;
}

// Fails inside the handler itself. The text of this second error is not what the test expects to
// see: the report carries the 5 of the first.
QXRValue& Raises(CInstance*, CInstance*, QXRValue& result, int, QXRValue**)
{
    QXError("the handler failed");
    return result;
}

void Install(CScriptRef* method)
{
    RValue value = ObjectValueOf(method);
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &value);
}

// An uncaught exception holding the number 5, with `body` as the installed handler.
[[noreturn]] void Uncaught(QXMethodRoutine body)
{
    static StderrConsole console;
    rel_csol = &console;
    g_fNoErrorWindow = true;
    ObjectWorld_Start(false);
    auto* method = new CScriptRef(0, VALUE_UNSET);
    method->m_compiled = body;
    Install(method);
    TestValue number = Real(5);
    QXCatchKSCException(QXKSCException(number.v));
}

TEST(UnhandledHandler, ItsResultIsTheExitStatusAndNothingIsReported)
{
    // The statement runs in a child process, so the globals that Uncaught changes stay as they
    // were in this one. The pattern ^$ demands an empty stderr.
    EXPECT_EXIT(Uncaught(Returns3), testing::ExitedWithCode(3), "^$");
}

TEST(UnhandledHandler, AHandlerThatRaisesLeavesTheReport)
{
    EXPECT_EXIT(Uncaught(Raises), testing::ExitedWithCode(1), "^ERROR!!! :: 5\n\n$");
}

class HandlerRoots : public ObjectWorld
{
protected:
    // The order matters: the handler stops being a root first, then its value is freed, and only
    // then does the base class take the world down. The kind check keeps pObj from being used when
    // no handler object is installed.
    void TearDown() override
    {
        if (KIND_RValue(&g_unhandledException) == VALUE_OBJECT) RemoveGlobalObject(g_unhandledException.pObj);
        FREE_RValue(&g_unhandledException);
        ObjectWorld::TearDown();
    }
};

TEST_F(HandlerRoots, SettingTwiceKeepsOnlyTheSecondAsARoot)
{
    auto* first = new CScriptRef(0, VALUE_UNSET);
    auto* second = new CScriptRef(0, VALUE_UNSET);
    Install(first);
    EXPECT_NE(g_pGCObjectContainer->m_objectSet->Find(first), nullptr);
    Install(second);
    EXPECT_EQ(g_pGCObjectContainer->m_objectSet->Find(first), nullptr);
    EXPECT_NE(g_pGCObjectContainer->m_objectSet->Find(second), nullptr);
    EXPECT_EQ(g_unhandledException.pObj, second);

    std::string raised;
    for (TestValue value : {Real(1), Kind(VALUE_UNDEFINED), Kind(VALUE_NULL), Str("name")})
    {
        // Emptied on each pass, so a value that is accepted leaves an empty text and not the
        // message of the value before it.
        raised.clear();
        RValue result{};
        try
        {
            F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &value.v);
        }
        catch (const QXKSCException& e)
        {
            raised = e.Message();
        }
        EXPECT_EQ(raised, "argument needs to be callable");
    }
    // A struct is an object too, but not a callable one, so being of the object kind is not enough
    // to be accepted.
    QXObjectBase* plain = NewStruct();
    RValue structure = ObjectValueOf(plain);
    RValue result{};
    try
    {
        F_ExceptionUnhandledHandler(result, nullptr, nullptr, 1, &structure);
        // Reached only when nothing was raised. The text still holds the loop's last message here,
        // and emptying it makes the check below fail.
        raised.clear();
    }
    catch (const QXKSCException& e)
    {
        raised = e.Message();
    }
    EXPECT_EQ(raised, "argument needs to be callable");
    EXPECT_EQ(g_unhandledException.pObj, second) << "a refused value changes nothing";
}
} // namespace
