// The four call gates of compiled code, over the fake compiled-code table, and the built-in
// gate's holds while a conversion of an argument runs script code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Compiled/CompiledTable.h"
#include "Files/Code/Hold.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Function.h"
#include "Files/Javascript/JS_Properties.h"

using namespace compiled;

namespace
{
// Adds to the bound table a prepared script table and a distinct self and other, so that a gate
// which swaps the two is noticed.
class Gates : public CompiledTable
{
protected:
    // The base must load the table before Script_Prepare can run. The calls are cleared last, so
    // g_calls holds only what the test itself causes.
    void SetUp() override
    {
        CompiledTable::SetUp();
        ASSERT_TRUE(Script_Prepare());
        g_calls.clear();
        self = NewStruct();
        other = NewStruct();
    }
    void TearDown() override
    {
        // The extension test points these globals at its local arrays, so they are cleared before
        // anything else can read them.
        callkind = calllist = nullptr;
        maxfunction = 0;
        CompiledTable::TearDown();
    }

    QXObjectBase* self = nullptr;
    QXObjectBase* other = nullptr;
};

// Built-ins are added at run time, so a row number is looked up by name at each use rather than
// written as a constant.
int Row(const char* name)
{
    return Function_Find(name);
}

// An object that is not a method, for showing that the method gate looks at the object's kind and
// not only at the value's.
TestValue StructValue()
{
    TestValue value;
    value.v = ObjectValueOf(QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false));
    return value;
}
} // namespace

TEST_F(Gates, BuiltinGate)
{
    // A string result is dropped before the built-in runs; the arguments are borrowed.
    QXRValue result;
    result = "previous";
    RefString* previous = result.pRefString;
    // The extra reference keeps the record alive after the gate drops the result's own, so the
    // count can still be read: 2 before the call, 1 after.
    previous->inc();
    QXRValue argument;
    argument = "argument";
    QXRValue* args[] = {&argument};
    QXKSC_CallLegacyFunction(AsInstance(self), AsInstance(other), result, 1, Row("test_record"), args);
    EXPECT_EQ(previous->m_refCount.load(), 1) << "the result's string was released";
    previous->dec();
    ASSERT_EQ(g_builtinCalls.size(), 1u);
    EXPECT_EQ(g_builtinCalls[0].resultKindOnEntry, uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(g_builtinCalls[0].function, &the_functions[Row("test_record")]);
    EXPECT_EQ(g_builtinCalls[0].argc, 1);
    EXPECT_STREQ(RValue_Text(&result), "recorded");
    EXPECT_EQ(argument.pRefString->m_refCount.load(), 1) << "bitwise copies take no reference";
    EXPECT_EQ(g_pFunction, nullptr);

    // The result passed as an argument stays alive for the built-in.
    QXRValue* itself[] = {&result};
    // The result holds the string "recorded" and is also argument 0. The gate clears the result
    // before the call, so the argument must not depend on the result keeping its reference.
    QXKSC_CallLegacyFunction(AsInstance(self), AsInstance(other), result, 1, Row("test_record"), itself);
    EXPECT_STREQ(RValue_Text(&result), "recorded");

    // After nested calls g_pFunction is back at the outer row, then at none.
    g_builtinCalls.clear();
    // test_nested runs script Other through Script_Perform, and this body then goes through the
    // gate again. That gives three records: before the script, inside it and after it.
    g_bodies[2] = [](CInstance* s, CInstance* o, QXRValue& r, int, QXRValue**)
    { QXKSC_CallLegacyFunction(s, o, r, 0, Row("test_record"), nullptr); };
    QXKSC_CallLegacyFunction(AsInstance(self), AsInstance(other), result, 0, Row("test_nested"), nullptr);
    ASSERT_EQ(g_builtinCalls.size(), 3u);
    EXPECT_EQ(g_builtinCalls[1].function, &the_functions[Row("test_record")]);
    // Taken after the inner call returned, so it shows that the gate restores the previous row
    // instead of setting null.
    EXPECT_EQ(g_builtinCalls[2].function, &the_functions[Row("test_nested")]);
    EXPECT_EQ(g_pFunction, nullptr);

    // An error leaves g_pFunction at the failed row.
    EXPECT_EQ(ErrorOf(
                  [&] {
                      QXKSC_CallLegacyFunction(AsInstance(self), AsInstance(other), result, 0,
                                               Row("test_throw"), nullptr);
                  }),
              "test_throw raised");
    // Only a normal return restores the pointer. The fixture's TearDown sets it back to null.
    EXPECT_EQ(g_pFunction, &the_functions[Row("test_throw")]);
}

// The ids of this gate are table rows, not script slots: 5 is accepted although there are four
// slots, and 100002 runs row 2, Other, where Script_Perform finds the empty slot 2.
TEST_F(Gates, ScriptGate)
{
    struct Case
    {
        int id;
        int row; // -1: raises
    };
    // Each accepted row is given bare and with 100000 added. Rows 4 and 1 exist but belong to no
    // script slot, so they raise just as the negative number does.
    const Case cases[] = {{0, 0},      {100000, 0}, {2, 2},  {100002, 2}, {5, 5},
                          {100005, 5}, {4, -1},     {1, -1}, {-3, -1}};
    for (const Case& c : cases)
    {
        g_calls.clear();
        QXRValue result;
        result = "previous";
        const std::string error = ErrorOf(
            [&] { QXKSC_CallScriptFunction(AsInstance(self), AsInstance(other), result, 0, c.id, nullptr); });
        if (c.row < 0)
        {
            const int number = c.id >= 100000 ? c.id - 100000 : c.id;
            EXPECT_EQ(error,
                      "attempting to call invalid function with script index " + std::to_string(number))
                << c.id;
            EXPECT_TRUE(g_calls.empty());
            EXPECT_STREQ(RValue_Text(&result), "previous") << "no call, result untouched";
            continue;
        }
        EXPECT_EQ(error, "") << c.id;
        ASSERT_EQ(g_calls.size(), 1u) << c.id;
        EXPECT_EQ(g_calls[0].row, c.row) << c.id;
        // This gate hands the row a real 0, while the method gate below hands it undefined.
        EXPECT_EQ(g_calls[0].resultKindOnEntry, uint32_t(VALUE_REAL)) << "the result is the real 0 first";
        EXPECT_EQ(g_calls[0].self, self);
    }
}

TEST_F(Gates, MethodGate)
{
    const int recordRow = Row("test_record");
    // Numbers: a built-in row, 100000 + a script number; anything else raises.
    QXRValue result;
    // A number below 100000 is a row of the built-in function table.
    QXKSC_CallMethod(AsInstance(self), AsInstance(other), result, 0, Real(recordRow).v, nullptr);
    ASSERT_EQ(g_builtinCalls.size(), 1u);
    EXPECT_EQ(g_builtinCalls[0].self, self) << "an unbound built-in method runs with the caller's self";
    EXPECT_STREQ(RValue_Text(&result), "recorded");

    // Here 100003 means slot 3, whose compile index is 5. The script gate would take the same
    // number as row 3.
    QXKSC_CallMethod(AsInstance(self), AsInstance(other), result, 0, Int32(100003).v, nullptr);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].row, 5) << "script 3 is Late";
    EXPECT_EQ(g_calls[0].resultKindOnEntry, uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(g_calls[0].self, self);

    // The numbers fail because no built-in row or script answers to them, and the message keeps
    // the number as passed, 100000 included. A text is not looked up as a script name, so "Helper"
    // is refused like a struct or an empty value.
    const struct
    {
        TestValue callable;
        const char* error;
    } refused[] = {
        {Real(99999), "attempting to call invalid function with script index 99999"},
        {Real(100002), "attempting to call invalid function with script index 100002"},
        {Real(-1), "attempting to call invalid function with script index -1"},
        {Str("Helper"), "argument is not a method, unable to call"},
        {StructValue(), "argument is not a method, unable to call"},
        {TestValue(), "argument is not a method, unable to call"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(
            ErrorOf(
                [&]
                { QXKSC_CallMethod(AsInstance(self), AsInstance(other), result, 0, c.callable.v, nullptr); }),
            c.error);

    // A bound method runs with its own self and the caller's other.
    g_calls.clear();
    QXRValue method;
    QXSetScriptRef(&method, ScriptHelper, AsInstance(other));
    QXRValue argument(4.0);
    QXRValue* args[] = {&argument};
    // self is passed in both places, so finding other as the row's self can only come from the
    // binding.
    QXKSC_CallMethod(AsInstance(self), AsInstance(self), result, 1, method, args);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].self, other);
    EXPECT_EQ(g_calls[0].other, self);
    EXPECT_EQ(g_calls[0].argc, 1);
    // Helper answers its argument count, which is 1 here.
    EXPECT_EQ(result.val, 1.0);

    // A method made by bind receives its bound arguments in front of the caller's.
    g_calls.clear();
    std::vector<double> seen;
    g_bodies[0] = [&](CInstance*, CInstance*, QXRValue&, int count, QXRValue** values)
    {
        for (int i = 0; i < count; ++i)
            seen.push_back(values[i]->val);
    };
    // The first value becomes the bound self and the rest are stored as leading arguments. With
    // the caller's 4 the row sees 1, 2, 4.
    RValue bindArgs[3] = {ObjectValueOf(other), Real(1).v, Real(2).v};
    QXRValue bound;
    JS_Function_prototype_bind(bound, AsInstance(method.pObj), AsInstance(self), 3, bindArgs);
    ASSERT_EQ(KIND_RValue(&bound), uint32_t(VALUE_OBJECT));
    QXKSC_CallMethod(AsInstance(self), AsInstance(self), result, 1, bound, args);
    // The body refers to the local vector, so it is removed as soon as the call is done.
    g_bodies[0] = nullptr;
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].self, other);
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 4}));

    // A method from the "method" built-in: class "method", the shared method prototype.
    QXRValue made;
    // An undefined first argument leaves the method without a bound self; the second picks the
    // script by id.
    RValue methodArgs[2] = {TestValue().v, Real(100000).v};
    F_Method(made, AsInstance(self), AsInstance(other), 2, methodArgs);
    ASSERT_EQ(KIND_RValue(&made), uint32_t(VALUE_OBJECT));
    EXPECT_STREQ(made.pObj->m_class, "method");
    EXPECT_EQ(made.pObj->m_prototype, g_pQXKSCMethodPrototype);
    EXPECT_EQ(static_cast<CScriptRef*>(made.pObj)->m_compiled, ScriptHelper);

    // A number as the bound self goes through the with iteration of that target.
    RValue selfArgs[2] = {Real(-1).v, Real(100000).v};
    // The target -1 resolves to the self that F_Method was called with.
    F_Method(made, AsInstance(self), AsInstance(other), 2, selfArgs);
    EXPECT_EQ(static_cast<CScriptRef*>(made.pObj)->m_boundSelf.pObj, self);
    RValue noone[2] = {Real(-4).v, Real(100000).v};
    EXPECT_EQ(ErrorOf([&] { F_Method(made, AsInstance(self), AsInstance(other), 2, noone); }),
              "Unable to find instance for id -4");
    // Unlike -4, this target raises nothing, so not every negative number is treated as a missing
    // instance.
    RValue unbound[2] = {Real(-16).v, Real(100000).v};
    EXPECT_EQ(ErrorOf([&] { F_Method(made, AsInstance(self), AsInstance(other), 2, unbound); }), "");
}

TEST_F(Gates, ExtensionGateWithAnotherKindCallsNothing)
{
    int32_t kinds[] = {2};
    int32_t natives[] = {-1};
    callkind = kinds;
    calllist = natives;
    maxfunction = 0;
    QXRValue result;
    result = "kept";
    QXRValue argument;
    argument = "argument";
    QXRValue* args[] = {&argument};
    QXKSC_CallExtensionFunction(AsInstance(self), AsInstance(other), result, 1, 500000, args);
    // When nothing is called the result is not cleared either, unlike in the built-in gate, which
    // drops it first.
    EXPECT_STREQ(RValue_Text(&result), "kept");
    // The count is back at 1, so whatever references the gate took for its copies were given up
    // even though no native function ran.
    EXPECT_EQ(argument.pRefString->m_refCount.load(), 1) << "the argument copies were released";
}

namespace
{
// What a built-in resolves before reading its argument: the test's toString tries to replace it.
std::unique_ptr<int> g_resource;
// Counts entries into test_convert, so the test can tell that the refused call is not started a
// second time.
int g_convertRuns = 0;

// Resolves (and holds) the resource, reads argument 0 as a text, then uses both.
void TestConvert(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ++g_convertRuns;
    const int* resolved = g_resource.get();
    // The hold has to come before the argument is read. QXGetString may run a toString script, and
    // one that replaced g_resource would leave the resolved pointer dangling when it is used
    // below.
    Hold_Take(resolved);
    const std::string text = QXGetString(args, 0);
    QXCreateString(&result, (text + std::to_string(*resolved)).c_str());
}
} // namespace

// The path is gate, TestConvert, QXGetString, the toString method, ScriptHelper and finally body
// 0, which asks to replace what TestConvert holds. The error has to travel back through all of
// them.
TEST_F(Gates, ScriptCodeAnArgumentsConversionRunsIsRefusedFreeingWhatTheBuiltInHolds)
{
    // The function table can outlive one test, so the row is added only if it is not there yet.
    if (Function_Find("test_convert") < 0) Function_Add("test_convert", TestConvert, 1, false);
    g_resource = std::make_unique<int>(1);
    g_convertRuns = 0;
    // The struct's toString is compiled code: it would replace the resource and give "text".
    g_bodies[0] = [](CInstance*, CInstance*, QXRValue& result, int, QXRValue**)
    {
        // The check stands before the assignment, because assigning would free the integer that
        // TestConvert still points at.
        if (Hold_Refuses(g_resource.get(), "the resource")) return;
        g_resource = std::make_unique<int>(7);
        result = "text";
    };
    QXRValue method;
    QXSetScriptRef(&method, ScriptHelper, nullptr);
    QXObjectBase* hostile = JS_NewPlainObject();
    // Storing the object in a global variable keeps it reachable for the collector, since the test
    // otherwise has only a raw pointer.
    Store(g_pGlobal, "hostile", hostile);
    // The flags of the value become the attributes of the property defined from it, so they are
    // set before the call.
    method.flags = VALUE_FLAG_WRITABLE | VALUE_FLAG_CONFIGURABLE;
    JS_DefineOwnProperty(hostile, "toString", &method, false);

    QXRValue argument;
    argument.pObj = hostile;
    argument.kind = VALUE_OBJECT;
    QXRValue* args[] = {&argument};
    QXRValue result;
    std::string error;
    try
    {
        QXKSC_CallLegacyFunction(AsInstance(self), AsInstance(other), result, 1, Row("test_convert"), args);
    }
    catch (const QXKSCException& e)
    {
        // Message can be null, and building a std::string from null is undefined, so that case
        // becomes an empty text.
        error = e.Message() ? e.Message() : "";
    }
    EXPECT_EQ(error, "test_convert: the resource is in use by test_convert");
    EXPECT_EQ(*g_resource, 1) << "the resource the built-in holds stays";
    EXPECT_EQ(g_calls.size(), 1u) << "the conversion ran once";
    EXPECT_EQ(g_convertRuns, 1);
    // The hold was released although the built-in ended by an error and never reached its own
    // return.
    EXPECT_EQ(g_nHolds, 0u) << "the call's holds went with it";
    // The error left g_pFunction at the row of test_convert, as in the built-in gate test.
    g_pFunction = nullptr;
    g_resource.reset();
}
