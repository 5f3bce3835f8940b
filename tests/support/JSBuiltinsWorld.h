#pragma once
// An object world of a script-object project with every built-in object set up
// (INITIALIZE_JavaScript), and calls made as scripts make them: the method fetched from its
// object (a primitive receiver through its wrapper object) and called with that object as this.
// Values handed out by the helpers stay alive until the test ends.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Code/Exception.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"
#include "support/ObjectWorld.h"

// What a call gave: its result (kept by the world) and the message of the error it raised ("" for
// none). An uncaught error of the object model reads "Unable to find a handler for exception
// <Kind>: <message>\n\n" (see Thrown).
struct JSOutcome
{
    RValue value;
    std::string error;
};

// The message an uncaught error object of `kind` with `message` gives.
inline std::string Thrown(const char* kind, const char* message)
{
    return std::string("Unable to find a handler for exception ") + kind + ": " + message + "\n\n";
}

class JSBuiltinsWorld : public ObjectWorld
{
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        g_fIsJSProject = true;
        RegisterTables();
        INITIALIZE_JavaScript();
    }
    void TearDown() override
    {
        for (RValue& value : m_pool)
            FREE_RValue(&value);
        m_pool.clear();
        FREE_RValue(&g_exceptionVar);
        g_fThrownExceptionUnwinding = false;
        g_fIsJSProject = false;
        ObjectWorld::TearDown();
    }

    // Runs before the set-up: a test world may register built-in functions and variables here
    // (and free them in its TearDown) for the vt object to show.
    virtual void RegisterTables() {}

    // The attributes of the own property `name` of `object`; -1 when it has none.
    static int FlagsOf(QXObjectBase* object, const char* name)
    {
        RValue view;
        JS_GetOwnProperty(object, &view, name);
        return KIND_RValue(&view) == VALUE_UNSET ? -1 : int(view.flags);
    }

    // Values. Strings, arrays and objects made here are released when the test ends.
    static RValue Real(double value) { return JS_RealValue(value); }
    static RValue Bool(bool value)
    {
        RValue v = Real(value ? 1 : 0);
        v.kind = VALUE_BOOL;
        return v;
    }
    static RValue Int64(int64_t value)
    {
        RValue v;
        SetInt64(&v, value);
        return v;
    }
    static RValue Undefined()
    {
        RValue v = Real(0);
        v.kind = VALUE_UNDEFINED;
        return v;
    }
    static RValue Null()
    {
        RValue v = Real(0);
        v.kind = VALUE_NULL;
        return v;
    }
    static RValue Object(QXObjectBase* object) { return JS_ObjectValue(object); }
    RValue Str(const char* text)
    {
        RValue v = Undefined();
        QXCreateString(&v, text);
        return Keep(v);
    }
    // Takes ownership of `value` until the test ends; returns a view of it.
    RValue Keep(const RValue& value)
    {
        m_pool.push_back(value);
        return value;
    }

    // Properties, read with getters ([[Get]]); a counted copy kept by the world.
    RValue Get(const RValue& object, const char* name)
    {
        RValue result = Undefined();
        if (KIND_RValue(&object) != VALUE_OBJECT || !object.pObj) return result;
        bool owned = false;
        JS_Object_GetOwned(object.pObj, &result, name, &owned);
        if (KIND_RValue(&result) == VALUE_UNSET) return Undefined(); // absent reads as undefined
        if (owned) return Keep(result);
        RValue copy = Undefined();
        COPY_RValue(&copy, &result);
        return Keep(copy);
    }
    RValue Global(const char* name) { return Get(Object(g_pGlobal), name); }

    // `receiver`.`name`(args...): a primitive receiver is converted to its wrapper object first.
    JSOutcome CallOn(const RValue& receiver, const char* name, std::initializer_list<RValue> args = {})
    {
        RValue self = receiver;
        if (KIND_RValue(&receiver) != VALUE_OBJECT)
        {
            RValue wrapper = Undefined();
            if (F_JS_ToObject(&wrapper, &receiver) != JS_STATUS_DONE) return {Undefined(), "no wrapper"};
            self = Keep(wrapper);
        }
        return Call(Get(self, name), self, args);
    }
    // Calls the function value with `self` as this; the result is kept by the world.
    JSOutcome Call(const RValue& function, const RValue& self, std::initializer_list<RValue> args = {})
    {
        if (KIND_RValue(&function) != VALUE_OBJECT || !JS_IsCallable_Object(function.pObj))
            return {Undefined(), "not callable"};
        std::vector<RValue> list(args);
        return Run(
            [&](RValue& result)
            {
                Call_ScriptRef(self.pObj, self.pObj, &result, static_cast<CScriptRef*>(function.pObj),
                               int(list.size()), list.data());
            });
    }
    // new `constructor`(args...) through the constructor's construct routine.
    JSOutcome Construct(const RValue& constructor, std::initializer_list<RValue> args = {})
    {
        auto* function = KIND_RValue(&constructor) == VALUE_OBJECT && JS_IsCallable_Object(constructor.pObj)
                             ? static_cast<CScriptRef*>(constructor.pObj)
                             : nullptr;
        if (!function || !function->m_construct) return {Undefined(), "no construct routine"};
        std::vector<RValue> list(args);
        return Run(
            [&](RValue& result)
            { function->m_construct(result, AsInstance(function), nullptr, int(list.size()), list.data()); });
    }

    // Reading results.
    static std::string TextOf(const RValue& value)
    {
        const char* text = KIND_RValue(&value) == VALUE_STRING ? RValue_Text(&value) : nullptr;
        return text ? text : "";
    }
    // The number a real, int32, int64 or bool holds; NaN for any other kind.
    static double NumberOf(const RValue& value)
    {
        switch (KIND_RValue(&value))
        {
        case VALUE_REAL:
        case VALUE_BOOL:
            return value.val;
        case VALUE_INT32:
            return value.v32;
        case VALUE_INT64:
            return double(value.v64);
        default:
            return std::nan("");
        }
    }

private:
    // Runs `call` on a fresh result, catching the error it raises; the thrown value is dropped.
    template <typename F> JSOutcome Run(F call)
    {
        JSOutcome outcome{Undefined(), ""};
        try
        {
            call(outcome.value);
        }
        catch (const QXKSCException& e)
        {
            outcome.error = e.Message() ? e.Message() : "";
        }
        FREE_RValue(&g_exceptionVar);
        g_fThrownExceptionUnwinding = false;
        Keep(outcome.value);
        return outcome;
    }

    std::vector<RValue> m_pool;
};
