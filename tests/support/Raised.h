#pragma once
// The runtime error a call raises, as its message text.
#include <string>

#include "Files/Code/Exception.h"

// The message a call raises, or "" when it raises nothing.
template <typename Call> std::string Raised(Call&& call)
{
    try
    {
        call();
    }
    catch (const QXKSCException& e)
    {
        return e.Message() ? e.Message() : "(no text)";
    }
    return "";
}
