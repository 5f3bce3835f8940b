// The type tests, conversions and method rows of the maths family over every kind of value, with
// scripts bound from a data file for the method rows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Compiled/CompiledTable.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "support/RowCall.h"

using namespace compiled;

namespace
{
// Fixture for tests that need scripts as well as rows. SetUp readies both before a test body runs,
// and the static helpers build object and method values and collect the type tests, so the tests
// can state their cases as tables.
class MathTypes : public CompiledTable
{
protected:
    void SetUp() override
    {
        CompiledTable::SetUp();
        // A failed ASSERT in SetUp makes gtest skip the test body, so missing scripts show up as
        // one failure here and not as many odd method results.
        ASSERT_TRUE(Script_Prepare());
        RowId("is_bool"); // every family registered, the table's test rows with them
    }

    static TestValue ObjectOf(QXObjectBase* object)
    {
        TestValue value;
        value.v = ObjectValueOf(object);
        return value;
    }

    // `function` is either a script id, from FUNCTION_ID_SCRIPT up, or the index of a built-in
    // row. Only the value is handed on, so an error raised by the row is not seen by the caller.
    static TestValue Method(const TestValue& context, int32_t function)
    {
        return CallRow("method", {context, Real(function)}).value;
    }

    // The type-test rows that answer true for `value`, joined by blanks.
    static std::string TrueTests(const TestValue& value)
    {
        // Names are joined in the order of the list below, not alphabetically, so expected texts
        // have to follow it: "numeric int32", but "bool numeric".
        std::string out;
        for (const char* row :
             {"is_bool", "is_real", "is_numeric", "is_string", "is_array", "is_undefined", "is_int32",
              "is_int64", "is_ptr", "is_vec3", "is_vec4", "is_matrix", "is_struct", "is_method"})
        {
            const RowCalled called = CallRow(row, {value});
            EXPECT_EQ(called.error, "") << row;
            // Adding 3 to the row name skips "is_", and the blank goes in only between names, so a
            // value no test accepts gives an empty text.
            if (called.value.v.val != 0) out += std::string(out.empty() ? "" : " ") + (row + 3);
        }
        return out;
    }
};
} // namespace

TEST_F(MathTypes, TypeTestsAndTypeofOverEveryKind)
{
    // Declared ahead of the case table, so it is destroyed after the values there that point to
    // it.
    auto instance = std::make_unique<CInstance>(0, 0, 100123, 0, false);
    // Sixteen numbers make a matrix even when their kinds are mixed, hence the int32 and int64
    // among the reals. A single text spoils it, although "5" could be converted, and the 15 and 17
    // element arrays close in on the length from both sides.
    std::vector<TestValue> sixteen(16, Real(1));
    sixteen[3] = Int32(2);
    sixteen[7] = Int64(3);
    std::vector<TestValue> oneText = sixteen;
    oneText[5] = Str("5");
    const struct
    {
        const char* what;
        TestValue value;
        // The whole list is compared, so a test that wrongly answers true fails the case too. Kind
        // and tests can part ways: an instance is "struct" to typeof but passes no type test, and
        // a map handle is a "number" that is numeric but not real.
        const char* tests;
        const char* kind;
    } cases[] = {
        {"real", Real(1.5), "real numeric", "number"},
        {"map handle", Marked(3, KIND_MARK_DS_MAP), "numeric", "number"},
        {"list handle", Marked(3, KIND_MARK_DS_LIST), "numeric", "number"},
        {"string", Str("s"), "string", "string"},
        {"array", ArrayOf({Real(1)}), "array", "array"},
        {"matrix array", ArrayOf(sixteen), "array matrix", "array"},
        {"16 with a text", ArrayOf(oneText), "array", "array"},
        {"15 reals", ArrayOf(std::vector<TestValue>(15, Real(0))), "array", "array"},
        {"17 reals", ArrayOf(std::vector<TestValue>(17, Real(0))), "array", "array"},
        {"ptr", Ptr(0x10), "ptr", "ptr"},
        {"vec3", Kind(VALUE_VEC3), "vec3", "vec3"},
        {"undefined", Kind(VALUE_UNDEFINED), "undefined", "undefined"},
        {"struct", ObjectOf(NewStruct()), "struct", "struct"},
        {"method", Method(Kind(VALUE_UNDEFINED), FUNCTION_ID_SCRIPT), "method", "method"},
        {"instance", ObjectOf(AsObject(instance.get())), "", "struct"},
        {"null object", Kind(VALUE_OBJECT), "", "struct"},
        {"int32", Int32(4), "numeric int32", "int32"},
        {"vec4", Kind(VALUE_VEC4), "vec4", "vec4"},
        {"vec44", Kind(VALUE_VEC44), "matrix", "vec44"},
        {"int64", Int64(5), "numeric int64", "int64"},
        {"accessor", Kind(VALUE_ACCESSOR), "", "accessor"},
        {"null", Kind(VALUE_NULL), "", "null"},
        {"bool", Bool(1), "bool numeric", "bool"},
        {"iterator", Kind(VALUE_ITERATOR), "", "iterator"},
        {"unknown kind", Kind(0x42), "", "unknown"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(TrueTests(c.value), c.tests) << c.what;
        EXPECT_EQ(RowText("typeof", {c.value}), c.kind) << c.what;
    }
}

TEST_F(MathTypes, NanAndInfinityNeverRaise)
{
    // "abc" cannot be read as a number and still gets a plain 0 from both rows, where the "real"
    // row raises for the same text.
    const struct
    {
        TestValue value;
        double nan, infinity;
    } cases[] = {
        {Real(NaN()), 1, 0}, {Real(INFINITY), 0, 1}, {Real(-INFINITY), 0, 1},       {Real(2), 0, 0},
        {Str("abc"), 0, 0},  {Str("12"), 0, 0},      {Kind(VALUE_UNDEFINED), 0, 0}, {Kind(VALUE_ARRAY), 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Num("is_nan", {c.value}), c.nan);
        EXPECT_EQ(Num("is_infinity", {c.value}), c.infinity);
    }
    // The flags come back as they were.
    Code_Error_Occured = true;
    // The error flag is set beforehand and the argument is a text that fails to convert. A row
    // that cleared the flag, or left errors suppressed, would be caught by the next two lines.
    EXPECT_EQ(Num("is_nan", {Str("x")}), 0);
    EXPECT_TRUE(Code_Error_Occured);
    EXPECT_FALSE(g_fSuppressErrors);
    // The flag is global, so it is cleared again for the tests that follow.
    Code_Error_Occured = false;
}

TEST_F(MathTypes, InstanceofNamesTheObjectKind)
{
    auto instance = std::make_unique<CInstance>(0, 0, 100124, 0, false);
    auto named = [](const char* className)
    {
        QXObjectBase* object = NewStruct();
        object->m_class = className;
        return object;
    };
    // A container's kind on a plain object: the engine's containers are objects of their own
    // classes, which free themselves; the plain object is given its kind back before the end.
    QXObjectBase* container = NewStruct();
    container->m_objectType = OBJECT_KIND_CONTAINER;
    // The prefix "ksc_Script_" is cut off, which turns "ksc_Script_Crafting" into "Crafting";
    // "ksc_ScriptX" lacks the last underscore and stays whole. What begins with "___struct___",
    // before or after the cut, is reported as "struct" without its number.
    const struct
    {
        TestValue value;
        const char* name; // null: undefined
    } cases[] = {
        {ObjectOf(named("ksc_Script_Crafting")), "Crafting"},
        {ObjectOf(named("ksc_Script____struct___7")), "struct"},
        {ObjectOf(named("___struct___9")), "struct"},
        {ObjectOf(named("ksc_ScriptX")), "ksc_ScriptX"},
        {ObjectOf(NewStruct()), "<unknown>"},
        {ObjectOf(g_pGlobal), "global"},
        {ObjectOf(AsObject(instance.get())), "instance"},
        {ObjectOf(QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_ACCESSOR, false)), "accessor"},
        {Method(Kind(VALUE_UNDEFINED), FUNCTION_ID_SCRIPT), "function"},
        {ObjectOf(container), nullptr},
        {Kind(VALUE_OBJECT), nullptr},
        {Real(1), nullptr},
    };
    for (const auto& c : cases)
    {
        const RowCalled called = CallRow("instanceof", {c.value});
        if (c.name)
        {
            EXPECT_EQ(TextOf(called), c.name);
        }
        else
        {
            EXPECT_TRUE(IsUndefined(called)) << KindName(&called.value.v);
        }
    }
    // No argument and two arguments give the same message, so its wording also covers a call with
    // too few.
    EXPECT_EQ(ErrorOfRow("instanceof"), "too many arguments to instanceof");
    EXPECT_EQ(ErrorOfRow("instanceof", {Real(1), Real(2)}), "too many arguments to instanceof");
    container->m_objectType = OBJECT_KIND_STRUCT;
}

TEST_F(MathTypes, MethodIndexAndSelf)
{
    auto instance = std::make_unique<CInstance>(0, 0, 100125, 0, false);
    QXObjectBase* context = NewStruct();
    // Scripts: 100000 + their slot, whatever the context.
    for (int32_t id : {FUNCTION_ID_SCRIPT, FUNCTION_ID_SCRIPT + 1, FUNCTION_ID_SCRIPT + 3})
    {
        // The slot after next is left out of the list because it names no script, which the end of
        // this test relies on.
        EXPECT_EQ(Num("method_get_index", {Method(Kind(VALUE_UNDEFINED), id)}), id);
        EXPECT_EQ(Num("method_get_index", {Method(ObjectOf(context), id)}), id);
    }
    const TestValue unbound = Method(Kind(VALUE_UNDEFINED), FUNCTION_ID_SCRIPT);
    EXPECT_TRUE(IsUndefined(CallRow("method_get_self", {unbound})));
    const RowCalled bound = CallRow("method_get_self", {Method(ObjectOf(context), FUNCTION_ID_SCRIPT + 1)});
    EXPECT_EQ(bound.value.v.kind, VALUE_OBJECT);
    // The pointers are compared, so the method has to hand back the very object it was bound to
    // and not a copy.
    EXPECT_EQ(bound.value.v.pObj, context);
    // A bound instance comes back as its id, a number, whereas a bound struct comes back as an
    // object.
    EXPECT_EQ(Num("method_get_self", {Method(ObjectOf(AsObject(instance.get())), FUNCTION_ID_SCRIPT)}),
              100125);

    // A built-in's function object binds nothing; its index is searched from the last row, so of
    // two rows sharing a routine the later one is named.
    const int32_t first = Function_Find("array_length");
    // The checks below count on the two rows being neighbours, so a changed table order stops the
    // test here.
    ASSERT_EQ(Function_Find("array_length_1d"), first + 1);
    const TestValue function = Method(ObjectOf(AsObject(instance.get())), first);
    EXPECT_EQ(Num("is_method", {function}), 1);
    // The method was made from `first`, yet the answer is the next row, because both share a
    // routine and the search from the end meets the later one first.
    EXPECT_EQ(Num("method_get_index", {function}), first + 1);
    EXPECT_TRUE(IsUndefined(CallRow("method_get_self", {function})));
    EXPECT_EQ(Num("method_get_index", {Method(Kind(VALUE_UNDEFINED), Function_Find("string_upper"))}),
              Function_Find("string_upper"));
    const int32_t randomize = Function_Find("randomize");
    ASSERT_EQ(Function_Find("randomise"), randomize + 1);
    EXPECT_EQ(Num("method_get_index", {Method(Kind(VALUE_UNDEFINED), randomize)}), randomize + 1);

    // The struct is the telling case: it is an object like a method, but of another kind, and must
    // give undefined and not a stray index.
    for (const TestValue& other : {Real(3), ObjectOf(NewStruct()), Kind(VALUE_ARRAY), Str("m")})
    {
        EXPECT_TRUE(IsUndefined(CallRow("method_get_index", {other})));
        EXPECT_TRUE(IsUndefined(CallRow("method_get_self", {other})));
    }
    // A number naming no script or row gives no method.
    EXPECT_TRUE(IsUndefined(CallRow("method", {Kind(VALUE_UNDEFINED), Real(FUNCTION_ID_SCRIPT + 2)})));
}

TEST_F(MathTypes, Conversions)
{
    const RowCalled made = CallRow("bool", {Real(2)});
    EXPECT_EQ(made.value.v.kind, VALUE_BOOL);
    // Two becomes 1: the row stores the truth of the number, not the number itself.
    EXPECT_EQ(made.value.v.val, 1);
    EXPECT_EQ(CallRow("bool", {Str("false")}).value.v.val, 0);
    const RowCalled wide = CallRow("int64", {Str("12")});
    EXPECT_EQ(wide.value.v.kind, VALUE_INT64);
    EXPECT_EQ(wide.value.v.v64, 12);
    // The text is read as hexadecimal without needing a prefix, so "ff" gives 255.
    const RowCalled pointer = CallRow("ptr", {Str("ff")});
    EXPECT_EQ(pointer.value.v.kind, VALUE_PTR);
    EXPECT_EQ(pointer.value.v.v64, 0xff);
    // The handle's kind mark must not leak into the number; only the 4 remains.
    EXPECT_EQ(Num("real", {Marked(4, KIND_MARK_DS_MAP)}), 4);
    // qxAsm reads its text and does nothing else.
    EXPECT_TRUE(IsUndefined(CallRow("qxAsm", {Str("mov a, b")})));
    EXPECT_EQ(ErrorOfRow("qxAsm", {Kind(VALUE_VEC3)}),
              "qxAsm argument 1 incorrect type (vec3) expecting a String (QXGS)");
}
