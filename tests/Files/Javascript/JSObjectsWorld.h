#pragma once
// The built-in objects' world with helpers for String, RegExp and Array tests: String and Array
// objects made as scripts make them, methods called on a this object, and an Array's elements as
// one text.
#include <cstdio>
#include <string>

#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_String.h"
#include "support/JSBuiltinsWorld.h"

// One value as a short text: strings as they are, numbers by %g, undefined, null, true and
// false by name, a hole as "<hole>", an Array as "[...]" of its elements, any other object
// "<object>".
inline std::string JSElements(const RValue& array);

inline std::string JSShow(const RValue& value)
{
    char number[32];
    switch (KIND_RValue(&value))
    {
    case VALUE_STRING:
        return JS_StringText(&value);
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
        std::snprintf(number, sizeof(number), "%g",
                      KIND_RValue(&value) == VALUE_REAL    ? value.val
                      : KIND_RValue(&value) == VALUE_INT32 ? double(value.v32)
                                                           : double(value.v64));
        return number;
    case VALUE_BOOL:
        return value.val != 0 ? "true" : "false";
    case VALUE_UNDEFINED:
        return "undefined";
    case VALUE_NULL:
        return "null";
    case VALUE_UNSET:
        return "<hole>";
    case VALUE_OBJECT:
        if (JS_ArrayElementStore(value.pObj)) return "[" + JSElements(value) + "]";
        return "<object>";
    default:
        return "<kind " + std::to_string(KIND_RValue(&value)) + ">";
    }
}
// An Array's elements, each shown, separated by "|".
inline std::string JSElements(const RValue& array)
{
    QXObjectBase* store = KIND_RValue(&array) == VALUE_OBJECT ? JS_ArrayElementStore(array.pObj) : nullptr;
    if (!store) return "<no array>";
    std::string out;
    for (uint32_t i = 0; i < store->m_slotCount; ++i)
        out += (i ? "|" : "") + JSShow(store->m_slots[i]);
    return out;
}

class JSObjectsWorld : public JSBuiltinsWorld
{
protected:
    // new String(text).
    RValue StringObject(const char* text)
    {
        JSOutcome made = Construct(Global("String"), {Str(text)});
        EXPECT_EQ(made.error, "");
        return made.value;
    }
    // new RegExp(pattern, flags).
    RValue RegExp(const char* pattern, const char* flags = "")
    {
        JSOutcome made = Construct(Global("RegExp"), {Str(pattern), Str(flags)});
        EXPECT_EQ(made.error, "") << pattern;
        return made.value;
    }
    // The array literal "@@NewArray@@" of the values.
    RValue NewArray(std::initializer_list<RValue> values)
    {
        std::vector<RValue> list(values);
        RValue array = Undefined();
        F_JSNewArray(array, nullptr, nullptr, int(list.size()), list.data());
        return Keep(array);
    }
    // self.name(args...).
    JSOutcome Method(const RValue& self, const char* name, std::initializer_list<RValue> args = {})
    {
        return Call(Get(self, name), self, args);
    }
    // text.name(args...) with the text in a String object.
    JSOutcome OnText(const char* text, const char* name, std::initializer_list<RValue> args = {})
    {
        return Method(StringObject(text), name, args);
    }
    static std::string Elements(const RValue& array) { return JSElements(array); }
    static std::string Show(const RValue& value) { return JSShow(value); }
};
