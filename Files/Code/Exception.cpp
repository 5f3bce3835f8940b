#include "Files/Code/Exception.h"

#include <cassert>
#include <cstring>

#include "Files/Code/CodeBlock.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Javascript/JS_ObjectConstructor.h"
#include "Files/Javascript/JS_Properties.h"

SQXStackTrace* SQXStackTrace::s_pStart = nullptr;

namespace
{
const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

// The prototype every runtime-error struct gets a fresh one of.
QXObjectBase* NewExceptionPrototype()
{
    return Code_NewPrototypeObject("[[QXKSCException]]", nullptr);
}

// Entries the struct takes in the table of live objects: itself, its prototype, the prototype's
// "toString" function, and the stack trace's array when there are entries.
int32_t StructEntries(bool stackTrace)
{
    return stackTrace ? 4 : 3;
}

// Stores a new array of the texts as member `name` of `object` (on the context stack).
void AddTextArray(QXObjectBase* object, const char* name, const char* const* texts, int32_t count)
{
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    RValue value;
    value.pArray = array;
    value.flags = 0;
    value.kind = VALUE_ARRAY;
    if (Array_SetLength(array, count))
    {
        for (int32_t i = 0; i < count; ++i)
            QXCreateString(Array_GetEntry(array, i), OrEmpty(texts[i]));
    }
    object->Add(name, value, 0);
    FREE_RValue(&value); // the member holds the array's one reference now
}
} // namespace

QXKSCException::QXKSCException(CInstance*, CInstance*, const char* message, const char* longMessage,
                               const char* script, int32_t line, const char* const* entries, int32_t count)
{
    SetUndefined(&m_value);
    const bool stackTrace = entries && count > 0;
    // The table keeps a few entries spare for the error a failed growth raises; code that
    // catches failure after failure before any collection runs uses them up. An object the
    // table cannot take is never freed, so the error carries its message instead.
    if (!g_slotObjects.hasRoom(StructEntries(stackTrace)))
    {
        QXCreateString(&m_value, OrEmpty(message));
        return;
    }
    [[maybe_unused]] const int32_t registered = g_slotObjects.m_count;
    JS_StandardBuiltInObjectConstructor(m_value, nullptr, nullptr, 0, nullptr);
    QXObjectBase* error = m_value.pObj;
    ContextStackScope scope(error);
    error->m_class = "QXKSCException";
    error->m_prototype = NewExceptionPrototype();
    if (g_fGarbageCollection) DeterminePotentialRoot(error, error->m_prototype);

    error->Add("message", OrEmpty(message), 0);
    error->Add("longMessage", OrEmpty(longMessage), 0);
    error->Add("script", script ? script : "unknown", 0);
    error->Add("line", double(line), 0);
    if (stackTrace)
        AddTextArray(error, "stacktrace", entries, count);
    else
        error->Add("stacktrace", 0.0, 0);
    assert(g_slotObjects.m_count - registered == StructEntries(stackTrace));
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
    if (KIND_RValue(&m_value) == VALUE_STRING) return RValue_Text(&m_value);
    if (!IsKSCExceptionStruct(m_value)) return nullptr;
    RValue member;
    JS_GetOwnProperty(m_value.pObj, &member, "message");
    return KIND_RValue(&member) == VALUE_STRING ? RValue_Text(&member) : nullptr;
}

bool IsKSCExceptionStruct(const RValue& value)
{
    return value.kind == VALUE_OBJECT && value.pObj && value.pObj->m_class &&
           std::strcmp(value.pObj->m_class, "QXKSCException") == 0;
}
