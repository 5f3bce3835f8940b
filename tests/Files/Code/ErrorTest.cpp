// QXError: a thrown script exception holding the message, or only a flag while suppressed.
#include <gtest/gtest.h>

#include <string>

#include "ValueTestSupport.h"

TEST(QXError, ThrowsTheFormattedMessage)
{
    EXPECT_EQ(ErrorOf([] { QXError("%s argument %d", "f", 2); }), "f argument 2");
    try
    {
        QXError("x");
        FAIL();
    }
    catch (QXKSCException e) // by value: the copy holds its own reference
    {
        EXPECT_EQ(KIND_RValue(&e.GetExceptionObject()), VALUE_STRING);
        EXPECT_STREQ(e.Message(), "x");
    }
}

TEST(QXError, SuppressedItOnlySetsTheFlag)
{
    g_fSuppressErrors = true;
    Code_Error_Occured = false;
    EXPECT_NO_THROW(QXError("ignored %d", 1));
    EXPECT_TRUE(Code_Error_Occured);
    g_fSuppressErrors = false;
    Code_Error_Occured = false;
}

TEST(QXError, LongMessagesAreCutAt1023)
{
    std::string text(2000, 'x');
    for (size_t i = 0; i < text.size(); i += 7)
        text[i] = static_cast<char>('a' + i % 26);
    std::string message = ErrorOf([&] { QXError("%s", text.c_str()); });
    EXPECT_EQ(message.size(), 1023u);
    EXPECT_EQ(message, text.substr(0, 1023));
}

TEST(QXError, ExceptionHoldsACopyOfAThrownValue)
{
    TestValue thrown = Str("boom");
    QXKSCException exception(thrown.v);
    EXPECT_EQ(thrown.v.pRefString->m_refCount.load(), 2);
    QXKSCException copy = exception;
    EXPECT_EQ(thrown.v.pRefString->m_refCount.load(), 3);
    EXPECT_STREQ(copy.Message(), "boom");
}
