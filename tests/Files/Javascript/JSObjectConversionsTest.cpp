// Conversions and comparisons of object values: the default value by hint, ToPrimitive,
// ToNumber, ToString and ToObject of objects, comparisons against objects, and the runtime's
// value readers on objects.
#include <gtest/gtest.h>

#include "Files/Instance/Instance_Class.h"

#include <cstring>
#include <string>

#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Instance/Array.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Properties.h"
#include "support/ObjectWorld.h"
#include "support/TextForm.h"
#include "support/ScopedOverride.h"

namespace
{
// Exercises conversions of object values using objects whose "valueOf" and "toString" are native
// routines picked by each test. Routines with fixed results add "v" or "s" to g_order, so a test
// can see which ran and in what order, not just the outcome. NewConvertible assembles these
// objects, and the conversion functions return 0 on success and 1 when they cannot convert. Value
// holds a result and frees it at the end of its scope; copying is deleted because two copies would
// free the same contents twice.
struct Value
{
    RValue v{};
    Value() { v.kind = VALUE_UNSET; }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() { FREE_RValue(&v); }
};

// Gives the message of a raised QXKSCException. An empty string means that nothing was raised or
// that the exception had no text; other exception types pass through to the test runner.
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

// The methods record the order they ran in.
std::string g_order;
// The routines are plain functions that cannot capture anything, so the object ValueOfGivesObject
// returns reaches it through this global. SetUp makes a new one for each test.
QXObjectBase* g_returnedObject = nullptr;

void ValueOfGivesObject(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_order += "v";
    result.pObj = g_returnedObject;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

// The 7 is given as text, so ToNumber has a second step to do, from string to real, before it
// reaches 7.0.
void ToStringGives7(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_order += "s";
    QXCreateString(&result, "7");
}

// Some rows install this as "toString" to get a result that is not a string; it records "v" there
// too.
void ValueOfGives5(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_order += "v";
    result.val = 5.0;
    result.flags = 0;
    result.kind = VALUE_REAL;
}

// "abc" has no numeric value, which makes the integer reader raise in ReadersOnObjects.
void ValueOfGivesText(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_order += "v";
    QXCreateString(&result, "abc");
}

// A "toString" that writes its own struct inside angle brackets.
void ToStringOfItself(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    // Asking for the text of self re-enters the conversion that is already running. The inner call
    // gives the quoted recursion warning instead of calling this routine again without end.
    RValue itself{};
    itself.pObj = AsObject(self);
    itself.kind = VALUE_OBJECT;
    QXCreateString(&result, ("<" + TextOf(&itself) + ">").c_str());
}

class ObjectConversions : public ObjectWorld
{
protected:
    void SetUp() override
    {
        ObjectWorld::SetUp();
        // The record is a global that outlives each test, so letters from the previous test would
        // otherwise spoil the comparison.
        g_order.clear();
        g_returnedObject = NewStruct();
        Store(g_pGlobal, "returned", g_returnedObject);
    }

    // An object whose "valueOf" and "toString" run the given routines (null: no such method).
    QXObjectBase* NewConvertible(BuiltinRoutine valueOf, BuiltinRoutine toString,
                                 const char* className = "Object")
    {
        QXObjectBase* object = JS_NewPlainObject();
        object->m_class = className;
        // Storing the object under the global one keeps it reachable while the test holds only a
        // raw pointer. The counter gives names such as convertible0 and convertible1, so a new
        // object does not replace an earlier one.
        Store(g_pGlobal, ("convertible" + std::to_string(m_count++)).c_str(), object);
        const char* names[2] = {"valueOf", "toString"};
        BuiltinRoutine routines[2] = {valueOf, toString};
        for (int i = 0; i < 2; ++i)
        {
            if (!routines[i]) continue;
            RValue method = ObjectValueOf(NewMethod(routines[i]));
            method.flags = VALUE_FLAG_WRITABLE | VALUE_FLAG_CONFIGURABLE;
            JS_DefineOwnProperty(object, names[i], &method, false);
        }
        return object;
    }

    int m_count = 0;
};
} // namespace

TEST_F(ObjectConversions, ValueOfGivingAnObjectFallsBackToToString)
{
    // valueOf runs first and returns an object, which is no primitive, so toString runs next and
    // its "7" becomes 7.0. The recorded "vs" shows both calls in that order.
    RValue object = ObjectValueOf(NewConvertible(ValueOfGivesObject, ToStringGives7));
    Value number;
    EXPECT_EQ(F_JS_ToNumber(&number.v, &object, false), 0);
    EXPECT_EQ(KIND_RValue(&number.v), VALUE_REAL);
    EXPECT_EQ(number.v.val, 7.0);
    EXPECT_EQ(g_order, "vs");
}

TEST_F(ObjectConversions, HintChoosesTheOrder)
{
    // Hint 1 asks toString first, while 0, 7 and 10 ask valueOf. Hint 5 depends on the class: a
    // Date starts with toString, other objects with valueOf. Both routines give primitives, so the
    // first one called ends the conversion and the order is a single letter.
    struct Row
    {
        int hint;
        const char* className;
        const char* order;
    };
    const Row rows[] = {
        {0, "Object", "v"}, {7, "Object", "v"}, {10, "Object", "v"}, {1, "Object", "s"},
        {5, "Object", "v"}, {5, "Date", "s"},   {0, "Date", "v"},
    };
    for (const Row& row : rows)
    {
        // Cleared for each row, since the expected order covers one conversion only.
        g_order.clear();
        QXObjectBase* object = NewConvertible(ValueOfGives5, ToStringGives7, row.className);
        Value result;
        EXPECT_EQ(F_JS_Object_DefaultValue(object, &result.v, row.hint), 0) << row.hint << row.className;
        EXPECT_EQ(g_order, row.order) << row.hint << " " << row.className;
        EXPECT_TRUE(F_JS_IsPrimitive(&result.v));
    }
}

TEST_F(ObjectConversions, WithoutAPrimitiveNothingConverts)
{
    RValue bare = ObjectValueOf(NewConvertible(nullptr, nullptr));
    RValue objectsOnly = ObjectValueOf(NewConvertible(ValueOfGivesObject, nullptr));
    for (const RValue* object : {&bare, &objectsOnly})
    {
        // One result serves both calls, because a failed conversion leaves it untouched and its
        // kind is still VALUE_UNSET afterwards.
        Value result;
        EXPECT_EQ(F_JS_ToPrimitive(&result.v, object, JS_HINT_NUMBER), 1);
        EXPECT_EQ(F_JS_ToString(&result.v, object), 1);
        EXPECT_EQ(KIND_RValue(&result.v), VALUE_UNSET);
    }

    // A "valueOf" that is not callable is passed over; one of an unhandled kind raises.
    QXObjectBase* object = NewConvertible(nullptr, ToStringGives7);
    RValue notCallable;
    SetReal(&notCallable, 3.0);
    // Marked writable so that the array value defined further down can take its place.
    notCallable.flags = VALUE_FLAG_WRITABLE;
    JS_DefineOwnProperty(object, "valueOf", &notCallable, false);
    Value result;
    EXPECT_EQ(F_JS_Object_DefaultValue(object, &result.v, 0), 0);
    EXPECT_STREQ(RValue_Text(&result.v), "7");
    Value array;
    array.v.kind = VALUE_ARRAY;
    array.v.flags = VALUE_FLAG_WRITABLE;
    JS_DefineOwnProperty(object, "valueOf", &array.v, false);
    Value again;
    EXPECT_EQ(ErrorOf([&] { F_JS_Object_DefaultValue(object, &again.v, 0); }),
              "unhandled type for JS_IsCallable 2");
}

TEST_F(ObjectConversions, ToStringAndToObject)
{
    // The object offers 5 from valueOf and "7" from toString; the text "7" shows that ToString
    // prefers toString.
    RValue object = ObjectValueOf(NewConvertible(ValueOfGives5, ToStringGives7));
    Value text;
    EXPECT_EQ(F_JS_ToString(&text.v, &object), 0);
    EXPECT_STREQ(RValue_Text(&text.v), "7");

    Value wrapped;
    EXPECT_EQ(F_JS_ToObject(&wrapped.v, &object), 0);
    // An object is handed back as itself, with no wrapper around it.
    EXPECT_EQ(wrapped.v.pObj, object.pObj);
    // A value of object kind that holds no object cannot be converted, and the call returns 1.
    RValue null{};
    null.kind = VALUE_OBJECT;
    EXPECT_EQ(F_JS_ToObject(&wrapped.v, &null), 1);
}

TEST_F(ObjectConversions, TextFormOfAStructIsWhatItsToStringGives)
{
    // Only a string result counts as the text: a struct without toString, or with one that gives a
    // number, comes out empty.
    struct Row
    {
        const char* label;
        QXObjectBase* object;
        const char* text;
    };
    const Row rows[] = {
        {"toString giving a string", NewConvertible(ValueOfGives5, ToStringGives7), "7"},
        {"no toString", NewConvertible(ValueOfGives5, nullptr), ""},
        {"toString giving a number", NewConvertible(nullptr, ValueOfGives5), ""},
        {"toString writing the struct itself", NewConvertible(nullptr, ToStringOfItself),
         "<\"Warning: recursive struct found\">"},
    };
    for (const Row& row : rows)
    {
        RValue object = ObjectValueOf(row.object);
        EXPECT_EQ(TextOf(&object), row.text) << row.label;
        // The mark has to be back at 0 once the text is made, also after the row that re-enters
        // its own conversion.
        EXPECT_EQ(row.object->m_visitMark, 0u) << row.label;
    }

    // Inside an array the result is written as it is, and a struct met twice side by side
    // converts twice.
    Value array;
    RValue seven = ObjectValueOf(rows[0].object);
    SET_RValue(&array.v, &seven, 0);
    SET_RValue(&array.v, &seven, 1);
    EXPECT_EQ(TextOf(&array.v), "[ 7,7 ]");
}

TEST_F(ObjectConversions, ComparisonsConvertObjects)
{
    RValue five = ObjectValueOf(NewConvertible(ValueOfGives5, ToStringGives7));
    RValue seven = ObjectValueOf(NewConvertible(nullptr, ToStringGives7));
    RValue number;
    SetReal(&number, 5.0);
    Value text;
    QXCreateString(&text.v, "7");

    Value result;
    EXPECT_EQ(JS_Global_abstractEqualityComparison(&result.v, &five, &number), 0);
    EXPECT_EQ(result.v.val, 1.0);
    EXPECT_EQ(JS_Global_abstractEqualityComparison(&result.v, &text.v, &seven), 0);
    EXPECT_EQ(result.v.val, 1.0);
    EXPECT_EQ(JS_Global_abstractEqualityComparison(&result.v, &five, &seven), 0);
    EXPECT_EQ(result.v.val, 0.0) << "two objects compare by identity";
    EXPECT_EQ(JS_Global_abstractEqualityComparison(&result.v, &five, &five), 0);
    EXPECT_EQ(result.v.val, 1.0);

    // five becomes the number 5 and seven the text "7", which is then compared as a number. The
    // answer is a real 1, not a boolean.
    EXPECT_EQ(JS_Global_abstractRelationalComparison(&result.v, &five, &seven, true), 0);
    EXPECT_EQ(KIND_RValue(&result.v), VALUE_REAL);
    EXPECT_EQ(result.v.val, 1.0) << "5 < 7";
    EXPECT_TRUE(JS_Global_abstractStrictEqualityComparison(&five, &five));
    // Strict equality converts nothing, so the object never equals the number 5 although ==
    // accepted the pair.
    EXPECT_FALSE(JS_Global_abstractStrictEqualityComparison(&five, &number));

    // Placed on the right of == and then on the left of the relational comparison, because each
    // message names the operand that failed.
    RValue bare = ObjectValueOf(NewConvertible(nullptr, nullptr));
    EXPECT_EQ(ErrorOf([&] { JS_Global_abstractEqualityComparison(&result.v, &number, &bare); }),
              "Failed to convert right-hand-side of == to a primitive.");
    EXPECT_EQ(ErrorOf([&] { JS_Global_abstractRelationalComparison(&result.v, &bare, &number, true); }),
              "Comparison failed to convert left argument to primitive value.");
}

TEST_F(ObjectConversions, ReadersOnObjects)
{
    BuiltinFunctionEntry row{};
    std::strcpy(row.name, "reader_test");
    // The readers take the function name in their messages from g_pFunction. The row is declared
    // first so that it outlives the override pointing at it.
    ScopedOverride named(g_pFunction, &row);

    RValue args[3];
    args[0] = ObjectValueOf(NewConvertible(ValueOfGives5, nullptr));
    args[1] = ObjectValueOf(NewConvertible(ValueOfGivesText, nullptr));
    // Made with ObjectValueOf like the structs above, yet KindName must report "method" for it.
    args[2] = ObjectValueOf(NewMethod(ValueOfGives5));
    EXPECT_EQ(QXGetReal(args, 0), 5.0);
    EXPECT_EQ(QXGetInt32(args, 0), 5);
    EXPECT_EQ(QXGetInt64(args, 0), 5);
    EXPECT_TRUE(QXGetBool(args, 0));
    EXPECT_EQ(INT32_RValue(&args[0]), 5);
    EXPECT_EQ(REAL_RValue_Ex(&args[0]), 5.0);
    EXPECT_TRUE(BOOL_RValue(&args[0]));
    // Index 1 is reported as argument 2, since the message counts from 1.
    EXPECT_EQ(ErrorOf([&] { QXGetInt32(args, 1); }),
              "reader_test argument 2 unable to convert to integer, result is nan");
    EXPECT_STREQ(KindName(&args[0]), "struct");
    EXPECT_STREQ(KindName(&args[2]), "method");
    EXPECT_EQ(PTR_RValue(&args[0]), args[0].v64);
}

TEST_F(ObjectConversions, AnInstanceConvertsToItsId)
{
    // The instance is not stored under the global object, so the test deletes it itself at the
    // end. The 100007 passed here is the id that the conversion gives back.
    auto* instance = new CInstance(0, 0, 100007, 0, false);
    RValue object = ObjectValueOf(AsObject(instance));
    Value number;
    EXPECT_EQ(F_JS_ToNumber(&number.v, &object, false), 0);
    EXPECT_EQ(number.v.val, 100007.0);
    EXPECT_EQ(g_order, "") << "no valueOf or toString runs for an instance";
    delete instance;
}
