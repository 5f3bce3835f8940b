// The Object constructor's statics, the Object prototype and the struct text, called as scripts
// call them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/CodeBlock.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Object.h"
#include "support/CaptureConsole.h"
#include "support/JSBuiltinsWorld.h"

namespace
{
// Exercises Object's functions by building small objects with chosen attribute bits, calling the
// methods by name as a script would, and comparing the returned kind, value or error text with
// what is then stored on the object. The JSObject fixture supplies the builders and a reader that
// turns an Array result into plain strings. Within a test the calls build on one another, so a
// refused change is followed by a read showing what survived it. The last test uses the plainer
// ObjectWorld fixture and calls the struct printer directly.
constexpr uint32_t kHidden = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
// All three attribute bits together, the same 7 that the struct text test passes as a plain
// number; kHidden differs only in lacking the enumerable bit.
constexpr uint32_t kAll = VALUE_FLAG_ENUMERABLE | kHidden;

class JSObject : public JSBuiltinsWorld
{
protected:
    // The constructor itself is the receiver. A thrown error comes back as text in the outcome's
    // error, which is empty when the call succeeded.
    JSOutcome Static(const char* name, std::initializer_list<RValue> args)
    {
        return CallOn(Global("Object"), name, args);
    }

    // A plain object holding `names` (each the real 1) with attributes `flags`.
    RValue NewObject(std::initializer_list<const char*> names, uint32_t flags)
    {
        QXObjectBase* object = JS_NewPlainObject();
        for (const char* name : names)
            object->Add(name, 1.0, flags);
        return Object(object);
    }

    // The texts of an Array object's elements, read from its element store.
    static std::vector<std::string> Elements(const RValue& array)
    {
        std::vector<std::string> texts;
        // A non-object, a null object and an object without an element store all give an empty
        // list, so a wrong kind of result shows up as a mismatch wherever names are expected.
        if (KIND_RValue(&array) != VALUE_OBJECT || !array.pObj) return texts;
        const RValue* entry = JS_OwnEntry(array.pObj, JS_ENTRY_ELEMENTS, false);
        if (!entry) return texts;
        for (uint32_t i = 0; i < entry->pObj->m_slotCount; ++i)
            texts.push_back(TextOf(entry->pObj->m_slots[i]));
        return texts;
    }

    // A descriptor object {value, writable, enumerable, configurable}.
    RValue Descriptor(double value, bool writable, bool enumerable, bool configurable)
    {
        // The three attributes are stored as ordinary properties of the descriptor. The kAll on
        // each entry belongs to the descriptor object itself and says nothing about the property
        // it will define.
        QXObjectBase* object = JS_NewPlainObject();
        object->Add("value", value, kAll);
        object->Add("writable", writable, kAll);
        object->Add("enumerable", enumerable, kAll);
        object->Add("configurable", configurable, kAll);
        return Object(object);
    }
};

TEST_F(JSObject, KeysListEnumerableOwnNamesAndNamesListEveryOne)
{
    const RValue hidden = NewObject({"a", "b"}, kHidden);
    // Both names lack the enumerable bit, so keys finds nothing while getOwnPropertyNames below
    // still returns both. The comparison there covers order as well as content.
    EXPECT_EQ(Elements(Static("keys", {hidden}).value), std::vector<std::string>{});
    EXPECT_EQ(Elements(Static("getOwnPropertyNames", {hidden}).value), (std::vector<std::string>{"a", "b"}));
    const RValue shown = NewObject({"c"}, kAll);
    EXPECT_EQ(Elements(Static("keys", {shown}).value), std::vector<std::string>{"c"});
    // A wrapper's internal name is never listed; nor are the prototype's names.
    JSOutcome number = Construct(Global("Number"), {Real(4)});
    EXPECT_EQ(Elements(Static("getOwnPropertyNames", {number.value}).value), std::vector<std::string>{});
    // The names come back as an Array whose elements carry attributes 7.
    JSOutcome keys = Static("keys", {shown});
    EXPECT_STREQ(keys.value.pObj->m_class, "Array");
    EXPECT_EQ(JS_OwnEntry(keys.value.pObj, JS_ENTRY_ELEMENTS, false)->pObj->m_slots[0].flags, kAll);

    // A number is refused as the target by each of these five rather than being wrapped in an
    // object first.
    for (const char* name : {"keys", "getOwnPropertyNames", "getPrototypeOf", "isFrozen", "seal"})
        EXPECT_EQ(Static(name, {Real(1)}).error, Thrown("TypeError", "NoMessage")) << name;
}

TEST_F(JSObject, GetPrototypeOfAndCreate)
{
    const RValue object = NewObject({}, kAll);
    EXPECT_EQ(Static("getPrototypeOf", {object}).value.pObj, g_QXJSStandardBuiltInObjectPrototype);
    // No prototype: the empty object value, not null.
    const RValue bare = Static("create", {Null()}).value;
    ASSERT_EQ(KIND_RValue(&bare), VALUE_OBJECT);
    EXPECT_EQ(bare.pObj->m_prototype, nullptr);
    const RValue none = Static("getPrototypeOf", {bare}).value;
    EXPECT_EQ(KIND_RValue(&none), VALUE_OBJECT);
    EXPECT_EQ(none.pObj, nullptr);

    EXPECT_EQ(Static("create", {object}).value.pObj->m_prototype, object.pObj);
    // The three refused lists are a number as prototype, no argument at all, and a valid prototype
    // followed by an explicit undefined. The last differs from leaving the second argument out,
    // which succeeded just above.
    for (std::initializer_list<RValue> args :
         {std::initializer_list<RValue>{Real(5)}, std::initializer_list<RValue>{},
          std::initializer_list<RValue>{object, Undefined()}})
        EXPECT_EQ(Static("create", args).error, Thrown("TypeError", "NoMessage"));
    // With properties: defined as defineProperties defines them.
    QXObjectBase* properties = JS_NewPlainObject();
    properties->Add("p", Descriptor(9, false, true, false), kAll);
    const RValue made = Static("create", {Null(), Object(properties)}).value;
    EXPECT_EQ(NumberOf(Get(made, "p")), 9);
    // The attributes come from the descriptor: writable false, enumerable true and configurable
    // false leave the enumerable bit alone, even though the descriptor was stored under "p" with
    // all three bits.
    EXPECT_EQ(FlagsOf(made.pObj, "p"), VALUE_FLAG_ENUMERABLE);
}

TEST_F(JSObject, DefinePropertyAndDescriptors)
{
    const RValue object = NewObject({}, kAll);
    JSOutcome defined = Static("defineProperty", {object, Str("p"), Descriptor(2, false, false, false)});
    ASSERT_EQ(defined.error, "");
    // The target object itself is returned, not a copy.
    EXPECT_EQ(defined.value.pObj, object.pObj);
    // All three descriptor fields were false, so no attribute bit is set. The refused redefinition
    // below depends on this.
    EXPECT_EQ(FlagsOf(object.pObj, "p"), 0);
    // Redefining a non-configurable property is refused.
    EXPECT_EQ(Static("defineProperty", {object, Str("p"), Descriptor(3, true, true, true)}).error,
              Thrown("TypeError", "NoMessage"));
    EXPECT_EQ(Static("defineProperty", {object, Str("q"), Real(1)}).error, Thrown("TypeError", "NoMessage"));

    const RValue descriptor = Static("getOwnPropertyDescriptor", {object, Str("p")}).value;
    // Still 2 and not 3, which also shows that the refused redefinition left the value untouched.
    EXPECT_EQ(NumberOf(Get(descriptor, "value")), 2);
    const RValue writable = Get(descriptor, "writable");
    // The kind is checked apart from the value because a real 0 would pass the numeric comparison
    // too.
    EXPECT_EQ(KIND_RValue(&writable), VALUE_BOOL);
    EXPECT_EQ(NumberOf(writable), 0);
    const RValue absent = Static("getOwnPropertyDescriptor", {object, Str("nothing")}).value;
    EXPECT_EQ(KIND_RValue(&absent), VALUE_UNDEFINED);
}

TEST_F(JSObject, DefinePropertiesRefusesPrimitivesAndKeepsWhatCameBefore)
{
    CaptureConsole console;
    // The console pointer is global and the capture is local to this test, so the old pointer must
    // be put back before the test returns. The checks in between use EXPECT, which carries on
    // after a failure and so still reaches the restore.
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    const RValue object = NewObject({}, kAll);
    EXPECT_EQ(Static("defineProperties", {object, Real(1)}).error, Thrown("TypeError", "NoMessage"));
    EXPECT_NE(console.text.find("should be converting this to a Boolean or Number but they don't exist yet"),
              std::string::npos);
    EXPECT_EQ(Static("defineProperties", {object, Str("s")}).error, Thrown("TypeError", "NoMessage"));
    // The captured text is not cleared between the two calls. The searches stay independent
    // because the two messages differ in wording.
    EXPECT_NE(console.text.find("should be converting this to a String but they don't exist yet"),
              std::string::npos);
    dbg_csol = saved;
    // A boolean ends in a different error text from the TypeError that a number, a string or
    // undefined gives.
    EXPECT_EQ(Static("defineProperties", {object, Bool(true)}).error, "unhandled type for F_JS_ToObject");
    EXPECT_EQ(Static("defineProperties", {object, Undefined()}).error, Thrown("TypeError", "NoMessage"));

    // A fixed property, then a list that sets another and then tries to change the fixed one.
    Static("defineProperty", {object, Str("fixed"), Descriptor(1, false, false, false)});
    QXObjectBase* list = JS_NewPlainObject();
    list->Add("early", Descriptor(5, true, true, true), kAll);
    list->Add("fixed", Descriptor(6, true, true, true), kAll);
    list->Add("later", Descriptor(7, true, true, true), kAll);
    // The listing order is read back instead of assumed, so the check below does not depend on how
    // the property store orders its names.
    const std::vector<std::string> order = Elements(Static("keys", {Object(list)}).value);
    EXPECT_EQ(Static("defineProperties", {object, Object(list)}).error, Thrown("TypeError", "NoMessage"));
    // The descriptor in the list asked for 6; the original 1 must remain.
    EXPECT_EQ(NumberOf(Get(object, "fixed")), 1);
    // Defined in listing order up to the refused one, which stops the rest.
    bool refused = false;
    // Names before "fixed" must hold a number and names after it must read as NaN, meaning they
    // were never defined. With the order early, fixed, later, "early" is 5 and "later" is missing;
    // were the order reversed, the expectations would swap with it.
    for (const std::string& name : order)
    {
        if (name == "fixed")
            refused = true;
        else
            EXPECT_EQ(std::isnan(NumberOf(Get(object, name.c_str()))), refused) << name;
    }
}

TEST_F(JSObject, SealFreezeAndTheirTests)
{
    const RValue object = NewObject({"hidden"}, kHidden);
    Static("preventExtensions", {object});
    EXPECT_FALSE(object.pObj->IsExtensible());
    EXPECT_EQ(Static("isSealed", {object}).value.val, 0) << "a configurable property keeps it unsealed";
    // Sealing takes away the configurable bit but leaves the writable one, which is why the object
    // then counts as sealed but not frozen. Freezing has to come last, since it clears the
    // remaining bit and brings the flags to 0.
    EXPECT_EQ(Static("seal", {object}).value.pObj, object.pObj);
    EXPECT_EQ(Static("isSealed", {object}).value.val, 1);
    EXPECT_EQ(Static("isFrozen", {object}).value.val, 0) << "still writable";
    Static("freeze", {object});
    EXPECT_EQ(Static("isFrozen", {object}).value.val, 1);
    EXPECT_EQ(FlagsOf(object.pObj, "hidden"), 0);
    const RValue extensible = Static("isExtensible", {object}).value;
    EXPECT_EQ(KIND_RValue(&extensible), VALUE_BOOL);

    // With no properties at all, only being extensible can keep this object from counting as
    // sealed.
    const RValue open = NewObject({}, kAll);
    EXPECT_EQ(Static("isSealed", {open}).value.val, 0) << "an extensible object is not sealed";
    EXPECT_EQ(Static("isExtensible", {open}).value.val, 1);
}

TEST_F(JSObject, PrototypeMethods)
{
    const RValue object = NewObject({"shown"}, kAll);
    object.pObj->Add("hidden", 1.0, kHidden);
    // Stored with the enumerable bit set, yet propertyIsEnumerable is expected to answer 0 for it,
    // the same as for a name that does not exist.
    RValue undefined = Undefined();
    object.pObj->Add("nothing", undefined, kAll);
    struct Case
    {
        const char* method;
        RValue argument;
        // The expected kind is part of each case because propertyIsEnumerable answers with a real
        // 1 or 0, whereas hasOwnProperty and isPrototypeOf answer with a boolean.
        uint32_t kind;
        double expected;
    } cases[] = {
        {"hasOwnProperty", Str("shown"), VALUE_BOOL, 1},
        {"hasOwnProperty", Str("toString"), VALUE_BOOL, 0},
        {"propertyIsEnumerable", Str("shown"), VALUE_REAL, 1},
        {"propertyIsEnumerable", Str("hidden"), VALUE_REAL, 0},
        {"propertyIsEnumerable", Str("nothing"), VALUE_REAL, 0},
        {"propertyIsEnumerable", Str("absent"), VALUE_REAL, 0},
        {"isPrototypeOf", Real(1), VALUE_BOOL, 0},
        {"isPrototypeOf", object, VALUE_BOOL, 0},
    };
    for (const Case& c : cases)
    {
        JSOutcome outcome = CallOn(object, c.method, {c.argument});
        EXPECT_EQ(outcome.error, "") << c.method;
        EXPECT_EQ(KIND_RValue(&outcome.value), c.kind) << c.method;
        EXPECT_EQ(outcome.value.val, c.expected) << c.method;
    }
    // The positive case: the prototype is the receiver here, while the table above shows that an
    // object does not count as its own prototype.
    EXPECT_EQ(CallOn(Object(g_QXJSStandardBuiltInObjectPrototype), "isPrototypeOf", {object}).value.val, 1);

    EXPECT_EQ(TextOf(CallOn(object, "toString").value), "[object Object]");
    EXPECT_EQ(TextOf(CallOn(object, "toLocaleString").value), "[object Object]");
    EXPECT_EQ(CallOn(object, "valueOf").value.pObj, object.pObj);
    RValue array = Undefined();
    F_JSNewArray(array, nullptr, nullptr, 0, nullptr);
    Keep(array);
    // The method is read from the Object prototype and called with the array as this, so no
    // toString found nearer to the array can answer instead.
    EXPECT_EQ(TextOf(Call(Get(Object(g_QXJSStandardBuiltInObjectPrototype), "toString"), array).value),
              "[object Array]");
    // toLocaleString of an object whose "toString" is no function.
    object.pObj->Add("toString", 3.0, kAll);
    // The own "toString" of 3 now hides the inherited one, and toLocaleString looks it up on the
    // object. It is added only after the successful toLocaleString call above, which needed the
    // inherited function.
    EXPECT_EQ(CallOn(object, "toLocaleString").error, Thrown("TypeError", "NoMessage"));
}

// The struct text is every game's: no built-in objects needed.
TEST_F(ObjectWorld, StructTextListsThePropertyHash)
{
    RValue text;
    text.kind = VALUE_UNDEFINED;
    QXObjectBase* empty = JS_NewPlainObject();
    F_KSC_Object_prototype_toString(text, AsInstance(empty), nullptr, 0, nullptr);
    // The two spaces are the one after the opening brace and the one before the closing brace,
    // with nothing between them.
    EXPECT_STREQ(RValue_Text(&text), "{  }");

    QXObjectBase* object = JS_NewPlainObject();
    RValue undefined;
    undefined.kind = VALUE_UNDEFINED;
    object->Add("gone", undefined, 7);
    object->Add("n", 2.5, 7);
    F_KSC_Object_prototype_toString(text, AsInstance(object), nullptr, 0, nullptr);
    const std::string written = RValue_Text(&text);
    // Each entry is searched for separately, so the order in which the properties are printed is
    // left open.
    EXPECT_NE(written.find("gone : undefined"), std::string::npos) << written;
    // A fractional number is written with two decimals, 2.5 as 2.50, while the whole number 1 in
    // the nested struct below prints as plain 1.
    EXPECT_NE(written.find("n : 2.50"), std::string::npos) << written;
    EXPECT_EQ(written.substr(0, 2), "{ ");
    EXPECT_EQ(written.substr(written.size() - 2), " }");

    // Static-variables objects carry it as their "toString", so a struct prints through it.
    QXObjectBase* statics = Code_CreateStatic();
    QXObjectBase* nested = JS_NewPlainObject();
    // The nested struct has no "toString" of its own; it reaches the one on the statics object
    // through this link.
    nested->m_prototype = statics;
    nested->Add("k", 1.0, 7);
    object->Add("inner", nested, 7);
    F_KSC_Object_prototype_toString(text, AsInstance(object), nullptr, 0, nullptr);
    EXPECT_NE(std::string(RValue_Text(&text)).find("inner : { k : 1 }"), std::string::npos)
        << RValue_Text(&text);
    FREE_RValue(&text);
}
} // namespace
