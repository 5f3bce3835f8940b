#pragma once
// An object world of a script-object project with its error prototypes, so that the object
// model's errors are thrown as error objects and an uncaught one reads
// "Unable to find a handler for exception <Kind>: <text>\n\n".
#include <string>

#include "Files/Code/Exception.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "support/ObjectWorld.h"

// The message the call raised, or "" when it raised none.
template <typename F> std::string ErrorOf(F call)
{
    try
    {
        call();
    }
    catch (const QXKSCException& e)
    {
        return e.Message() ? e.Message() : "";
    }
    return "";
}

class JSProjectWorld : public ObjectWorld
{
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        g_fIsJSProject = true;
        JS_ErrorObjectSetup();
    }
    void TearDown() override
    {
        g_fIsJSProject = false;
        for (QXObjectBase** prototype :
             {&JS_Standard_Builtin_Error_Prototype, &JS_Standard_Builtin_EvalError_Prototype,
              &JS_Standard_Builtin_RangeError_Prototype, &JS_Standard_Builtin_ReferenceError_Prototype,
              &JS_Standard_Builtin_SyntaxError_Prototype, &JS_Standard_Builtin_TypeError_Prototype,
              &JS_Standard_Builtin_URIError_Prototype})
            *prototype = nullptr;
        FREE_RValue(&g_exceptionVar);
        ObjectWorld::TearDown();
    }
};
