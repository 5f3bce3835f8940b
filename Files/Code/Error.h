#pragma once
// Runtime errors: QXError formats the message and throws it as a script exception.
#include "Files/Code/RValue.h"

// Set by QXError while errors are suppressed; cleared by the code that runs script code.
extern bool Code_Error_Occured;
// While set, QXError only sets Code_Error_Occured and returns.
extern bool g_fSuppressErrors;

// The native exception that carries a thrown script value to the nearest script catch or
// top-level handler. It owns one reference of the value it holds.
class QXKSCException
{
public:
    // A runtime error: the value is a string of `message` (null counts as the empty text).
    explicit QXKSCException(const char* message);
    // A thrown value: holds a copy of it.
    explicit QXKSCException(const RValue& value);
    QXKSCException(const QXKSCException& other);
    QXKSCException& operator=(const QXKSCException& other);
    ~QXKSCException();

    // The held value (what a catch receives); valid while the exception lives.
    const RValue& GetExceptionObject() const { return m_value; }
    // The held value's text when it is a string, else null.
    const char* Message() const;

private:
    RValue m_value;
};

// Formats a printf-style message (cut at 1023 characters). While errors are suppressed it only
// sets Code_Error_Occured and returns; otherwise it throws QXKSCException holding the message.
// Text from outside is passed as an argument of "%s", never as the format.
void QXError(const char* format, ...) __attribute__((format(printf, 1, 2)));
