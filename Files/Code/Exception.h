#pragma once
// Script exceptions: the native exception that carries a thrown script value to the nearest
// script catch or top-level handler, the struct a runtime error becomes, and the list of running
// compiled functions that error reports cite. Main thread only.
#include <cstdint>

#include "Files/Code/RValue.h"

class CInstance;

// One running compiled function. Each compiled function links its own entry in front of the list
// on entry and puts the previous head back on every exit, exceptions included.
struct SQXStackTrace
{
    SQXStackTrace* next; // the calling function's entry, null for the outermost
    const char* name;    // the function's name, not owned
    int32_t line;        // the source line running now; negative when there is none

    // The innermost entry, null when no compiled function runs.
    static SQXStackTrace* s_pStart;
};

// The native exception that carries a thrown script value. It owns one reference of the value it
// holds (an object value keeps no count: the collector keeps the object while it is reachable).
class QXKSCException
{
public:
    // A runtime error: the value is a new struct of class "QXKSCException" whose members are, in
    // this order, "message", "longMessage", "script" (null gives "unknown"), "line" (a real) and
    // "stacktrace" (an array of the `count` entry texts, or the real 0 when there are none).
    // Its prototype is a fresh object of class "[[QXKSCException]]". When the table of live
    // objects has no entries left for these objects (its growth failed), the value is the message
    // as a string instead. Self and other are not used; null texts count as empty. The texts are
    // copied.
    QXKSCException(CInstance* self, CInstance* other, const char* message, const char* longMessage,
                   const char* script, int32_t line, const char* const* entries, int32_t count);
    // A thrown value: holds a copy of it (the context-stack top is the write barrier's container).
    explicit QXKSCException(const RValue& value);
    QXKSCException(const QXKSCException& other);
    QXKSCException& operator=(const QXKSCException& other);
    ~QXKSCException();

    // The held value (what a catch receives); valid while the exception lives.
    const RValue& GetExceptionObject() const { return m_value; }
    // The error text: a held string's text, or the "message" member of a runtime-error struct;
    // null for anything else. Valid while the exception lives.
    const char* Message() const;

private:
    RValue m_value;
};

// True when the value's whole kind word is object and it holds a runtime-error struct.
bool IsKSCExceptionStruct(const RValue& value);
