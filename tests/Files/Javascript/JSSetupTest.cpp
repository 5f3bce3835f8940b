// The environment INITIALIZE_JavaScript builds: the tables' attributes and "length" values, the
// prototype links, the vt object over the built-in tables, and the wrapper objects.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Function.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "support/JSBuiltinsWorld.h"

namespace
{
constexpr int kHidden = VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

double g_roomValue = 0;

bool GetRoom(CInstance*, int32_t, RValue* value)
{
    value->val = g_roomValue;
    value->flags = 0;
    value->kind = VALUE_REAL;
    return true;
}

bool SetRoom(CInstance*, int32_t, RValue* value)
{
    g_roomValue = value->val;
    return true;
}

bool GetX(CInstance*, int32_t, RValue* value)
{
    value->val = 7;
    value->kind = VALUE_REAL;
    return true;
}

void AnyCount(RValue&, CInstance*, CInstance*, int, RValue*) {}

// A world whose built-in tables hold a function of any argument count, a function of two, an
// instance variable "x" and the global variable "room".
class JSSetup : public JSBuiltinsWorld
{
protected:
    void RegisterTables() override
    {
        Function_Add("any_count", AnyCount, -1, false);
        Function_Add("two_args", AnyCount, 2, false);
        Variable_BuiltIn_Add("x", GetX, nullptr);
        Variable_BuiltIn_Add("room", GetRoom, SetRoom);
        g_roomValue = 3;
    }
    void TearDown() override
    {
        JSBuiltinsWorld::TearDown();
        FINALIZE_Code_Function();
        FINALIZE_Variable_Main();
    }
};

TEST_F(JSSetup, TablesCarryTheirAttributesAndLengths)
{
    const RValue objectCtor = Global("Object"), math = Global("Math"), number = Global("Number"),
                 date = Global("Date"), json = Global("JSON"), function = Global("Function");
    struct Case
    {
        RValue holder;
        const char* name;
        int flags;
        double length; // NaN: not a function
    } cases[] = {
        {objectCtor, "getPrototypeOf", kHidden, 1},
        {objectCtor, "defineProperty", kHidden, 3},
        {objectCtor, "keys", kHidden, 1},
        {objectCtor, "length", 0, std::nan("")},
        {Object(g_QXJSStandardBuiltInObjectPrototype), "constructor", kHidden, 1},
        {Object(g_QXJSStandardBuiltInObjectPrototype), "hasOwnProperty", kHidden, 0},
        {Object(JS_Standard_Builtin_Boolean_Prototype), "toString", 0, 0},
        {Object(JS_Standard_Builtin_Boolean_Prototype), "constructor", 0, 0},
        {math, "max", 0, 0},
        {math, "PI", 0, std::nan("")},
        {Object(JS_Standard_Builtin_Number_Prototype), "toFixed", kHidden, 1},
        {Object(JS_Standard_Builtin_Number_Prototype), "constructor", 0, 0},
        {number, "MAX_VALUE", 0, std::nan("")},
        {Object(JS_Standard_Builtin_Date_Prototype), "toISOString", kHidden, 0},
        {date, "UTC", 0, 7},
        {json, "stringify", kHidden, 0},
        {Object(g_pGlobal), "parseInt", kHidden, 0},
        {Object(g_pGlobal), "Math", 0, std::nan("")},
        {Object(g_pGlobal), "NaN", 0, std::nan("")},
        {Object(JS_Standard_Builtin_Function_Prototype), "call", kHidden, 1},
        {function, "length", 0, std::nan("")},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FlagsOf(c.holder.pObj, c.name), c.flags) << c.name;
        if (std::isnan(c.length)) continue;
        EXPECT_EQ(NumberOf(Get(Get(c.holder, c.name), "length")), c.length) << c.name;
    }
    EXPECT_EQ(NumberOf(Get(date, "length")), 7);
    EXPECT_EQ(NumberOf(Get(objectCtor, "length")), 1);
}

TEST_F(JSSetup, PrototypeLinksFollowTheSetupOrder)
{
    QXObjectBase* objectPrototype = g_QXJSStandardBuiltInObjectPrototype;
    QXObjectBase* functionPrototype = JS_Standard_Builtin_Function_Prototype;
    ASSERT_NE(objectPrototype, nullptr);
    EXPECT_STREQ(objectPrototype->m_class, "[[Object]]");
    EXPECT_EQ(objectPrototype->m_prototype, nullptr);
    EXPECT_STREQ(functionPrototype->m_class, "[[Function]]");
    EXPECT_EQ(functionPrototype->m_prototype, objectPrototype);
    // Made before the Object prototype existed, and given it afterwards.
    EXPECT_EQ(g_pGlobal->m_prototype, objectPrototype);
    EXPECT_EQ(g_pVTObject->m_prototype, objectPrototype);
    // Every method is a function object with the Function prototype, the earliest ones included.
    for (const RValue& method : {Get(Object(functionPrototype), "call"), Get(Global("Object"), "keys"),
                                 Global("isNaN"), Get(Global("Math"), "abs"), Get(Global("JSON"), "parse")})
    {
        ASSERT_EQ(KIND_RValue(&method), VALUE_OBJECT);
        EXPECT_EQ(method.pObj->m_prototype, functionPrototype);
    }

    // Number's own prototype is the Object prototype: no call there; Boolean has the Function one.
    const RValue numberCall = Get(Global("Number"), "call");
    EXPECT_EQ(KIND_RValue(&numberCall), VALUE_UNDEFINED);
    const RValue booleanCall = Get(Global("Boolean"), "call");
    ASSERT_EQ(KIND_RValue(&booleanCall), VALUE_OBJECT);
    EXPECT_EQ(booleanCall.pObj, Get(Object(functionPrototype), "call").pObj);
    // Each constructor's entry 0 is its prototype, whose "constructor" is the constructor.
    for (const char* name : {"Object", "Boolean", "Number", "Date", "Function"})
    {
        const RValue constructor = Global(name);
        const RValue* holder = JS_OwnEntry(constructor.pObj, JS_ENTRY_PROTOTYPE_HOLDER, false);
        ASSERT_NE(holder, nullptr) << name;
        EXPECT_EQ(Get(Object(holder->pObj), "constructor").pObj, constructor.pObj) << name;
    }
}

TEST_F(JSSetup, VtShowsTheBuiltinTablesAndGlobalIsTheGlobalObject)
{
    const RValue vt = Global("vt");
    ASSERT_EQ(KIND_RValue(&vt), VALUE_OBJECT);
    EXPECT_EQ(vt.pObj, g_pVTObject);
    EXPECT_EQ(FlagsOf(g_pGlobal, "vt"), VALUE_FLAG_ENUMERABLE);
    EXPECT_EQ(Global("global").pObj, g_pGlobal);
    EXPECT_EQ(FlagsOf(g_pVTObject, "global"), -1);

    EXPECT_EQ(FlagsOf(g_pVTObject, "any_count"), VALUE_FLAG_ENUMERABLE);
    EXPECT_EQ(NumberOf(Get(Get(vt, "any_count"), "length")), -1);
    EXPECT_EQ(NumberOf(Get(Get(vt, "two_args"), "length")), 2);
    // Global built-in variables are accessors running the row's getter and setter; instance ones
    // are not on vt.
    EXPECT_EQ(FlagsOf(g_pVTObject, "x"), -1);
    EXPECT_EQ(FlagsOf(g_pVTObject, "room"), VALUE_FLAG_ENUMERABLE);
    EXPECT_EQ(NumberOf(Get(vt, "room")), 3);
    RValue five = Real(5);
    JS_Object_Put(g_pVTObject, &five, "room", false);
    EXPECT_EQ(g_roomValue, 5);
    // The scope chain runs from the global object to vt.
    EXPECT_EQ(g_pScopeHead->m_pPreviousObject, g_pVTObject);
    EXPECT_EQ(g_pVTObject->m_pPreviousObject, nullptr);

    EXPECT_TRUE(isGlobalBuiltinVar("room"));
    EXPECT_TRUE(isGlobalBuiltinVar("view_yview"));
    EXPECT_FALSE(isGlobalBuiltinVar("x"));
    EXPECT_FALSE(isGlobalBuiltinVar("Room"));
}

TEST_F(JSSetup, InstancesCarryAccessorsOfInstanceVariables)
{
    auto* instance = new CInstance(0, 0, 100001, -1, false);
    EXPECT_EQ(FlagsOf(instance, "x"), VALUE_FLAG_ENUMERABLE);
    EXPECT_EQ(FlagsOf(instance, "room"), -1);
    EXPECT_EQ(NumberOf(Get(Object(instance), "x")), 7);
    delete instance;
}

TEST_F(JSSetup, WrapperObjectsOfPrimitives)
{
    RValue wrapper = Undefined();
    RValue number = Real(2.5);
    ASSERT_EQ(F_JS_ToObject(&wrapper, &number), JS_STATUS_DONE);
    Keep(wrapper);
    EXPECT_STREQ(wrapper.pObj->m_class, "Number");
    EXPECT_EQ(wrapper.pObj->m_prototype, JS_Standard_Builtin_Number_Prototype);
    EXPECT_EQ(NumberOf(CallOn(wrapper, "valueOf").value), 2.5);

    // new Boolean: a Boolean object whose entry 0 holds an object naming it as constructor.
    JSOutcome made = Construct(Global("Boolean"), {Str("")});
    ASSERT_EQ(made.error, "");
    EXPECT_STREQ(made.value.pObj->m_class, "Boolean");
    const RValue* holder = JS_OwnEntry(made.value.pObj, JS_ENTRY_PROTOTYPE_HOLDER, false);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->pObj->m_prototype, g_QXJSStandardBuiltInObjectPrototype);
    EXPECT_EQ(Get(Object(holder->pObj), "constructor").pObj, made.value.pObj);
    EXPECT_EQ(TextOf(CallOn(made.value, "toString").value), "false");

    // Object(int64) has no wrapper; new Object(int64) makes a Number.
    EXPECT_EQ(Call(Global("Object"), Object(g_pGlobal), {Int64(5)}).error,
              "Calling ToObject on an unhandled type 10");
    JSOutcome constructed = Construct(Global("Object"), {Int64(5)});
    ASSERT_EQ(constructed.error, "");
    EXPECT_STREQ(constructed.value.pObj->m_class, "Number");
}
} // namespace
