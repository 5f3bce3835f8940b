#include "Files/Code/Error.h"

#include <cstdarg>
#include <cstdio>

bool Code_Error_Occured = false;
bool g_fSuppressErrors = false;

QXKSCException::QXKSCException(const char* message)
{
    m_value.v64 = 0;
    m_value.flags = 0;
    m_value.kind = VALUE_UNDEFINED;
    QXSetString(&m_value, message ? message : "");
}

QXKSCException::QXKSCException(const RValue& value)
{
    m_value.v64 = 0;
    COPY_RValue(&m_value, &value);
}

QXKSCException::QXKSCException(const QXKSCException& other)
{
    m_value.v64 = 0;
    COPY_RValue(&m_value, &other.m_value);
}

QXKSCException& QXKSCException::operator=(const QXKSCException& other)
{
    ASSIGN_RValue(&m_value, &other.m_value);
    return *this;
}

QXKSCException::~QXKSCException()
{
    FREE_RValue(&m_value);
}

const char* QXKSCException::Message() const
{
    if (KIND_RValue(&m_value) != VALUE_STRING) return nullptr;
    return RValue_Text(&m_value);
}

void QXError(const char* format, ...)
{
    if (g_fSuppressErrors)
    {
        Code_Error_Occured = true;
        return;
    }
    // vsnprintf cuts the text at 1023 characters and always terminates it.
    char message[1024];
    message[0] = '\0';
    if (format)
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof(message), format, args);
        va_end(args);
    }
    throw QXKSCException(message);
}
