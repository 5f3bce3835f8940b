// JSON.stringify and JSON.parse, called as scripts call them, and the JSON text they print.
#include <gtest/gtest.h>

#include <json-c/json.h>

#include <string>

#include "Files/Instance/Array.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/JSON.h"
#include "support/JSBuiltinsWorld.h"

namespace
{
// Calls JSON.stringify and JSON.parse through the global JSON object and compares printed text,
// value kinds and raised errors exactly. Stringify folds a call into one string, the result's text
// or else the error, so a single comparison covers both outcomes. Arrays come in two forms: engine
// arrays built by EngineArray, and script Array objects made by parse or the Array constructor.
// The last test does without the fixture and drives the encoder and reader directly, so it
// releases its json-c trees itself.
constexpr uint32_t kAll = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

class JSJSON : public JSBuiltinsWorld
{
protected:
    std::string Stringify(const RValue& value)
    {
        JSOutcome outcome = CallOn(Global("JSON"), "stringify", {value});
        return outcome.error.empty() ? TextOf(outcome.value) : outcome.error;
    }
    JSOutcome Parse(const char* text) { return CallOn(Global("JSON"), "parse", {Str(text)}); }

    // Items go in at indexes 0, 1, 2 and so on. An empty list skips the loop and leaves the array
    // as ARRAY_RefAlloc made it, which is the "[ ]" case.
    RValue EngineArray(std::initializer_list<RValue> items)
    {
        RValue array = Undefined();
        array.pArray = ARRAY_RefAlloc();
        array.kind = VALUE_ARRAY;
        int i = 0;
        for (RValue item : items)
            SET_RValue_Array(&array, &item, i++);
        return Keep(array);
    }
};

TEST_F(JSJSON, StringifyPrintsTheRuntimesText)
{
    QXObjectBase* one = JS_NewPlainObject();
    one->Add("a", 1.0, kAll);
    QXObjectBase* hidden = JS_NewPlainObject();
    // Without VALUE_FLAG_ENUMERABLE the member is left out, so the object prints as "{ }" although
    // it holds a value.
    hidden->Add("secret", 1.0, VALUE_FLAG_CONFIGURABLE);
    RValue undefined = Undefined();
    QXObjectBase* holes = JS_NewPlainObject();
    // An undefined member prints as null; standard JSON.stringify would drop it.
    holes->Add("u", undefined, kAll);
    // Int64 values take three forms: 2147483646 prints as an integer, 2147483647 and -2147483648
    // as reals with six decimals, and 2^53 + 1 as a string with its hexadecimal digits between
    // markers. That last number is the first positive whole number a double cannot hold, so
    // printing it as a real would change it.
    struct Case
    {
        RValue value;
        const char* text;
    } cases[] = {
        {Object(one), "{ \"a\": 1.000000 }"},
        {Object(hidden), "{ }"},
        {Object(holes), "{ \"u\": null }"},
        {EngineArray({Real(1), Real(0.5)}), "[ 1.000000, 0.500000 ]"},
        {EngineArray({}), "[ ]"},
        {Str("q\"\\/\b\t\n\r\x01\x1f\xc3\xa9"), "\"q\\\"\\\\\\/\\b\\t\\n\\r\\u0001\\u001f\xc3\xa9\""},
        {Undefined(), "null"},
        {Bool(true), "true"},
        {Int64(2147483646), "2147483646"},
        {Int64(2147483647), "2147483647.000000"},
        {Int64(-2147483648ll), "-2147483648.000000"},
        {Int64((1ll << 53) + 1), "\"@i64@20000000000001$i64$\""},
        {Null(), "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stringify(c.value), c.text);
}

// An Array object prints as a JSON array (its elements are not enumerable properties), and what
// parse makes prints back as it came.
TEST_F(JSJSON, ArrayObjectsPrintAsArrays)
{
    // The true prints back as 1.000000 because parse turns booleans into reals.
    JSOutcome parsed = Parse("[1, [true, \"x\"], {\"k\": null}]");
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(Stringify(parsed.value), "[ 1.000000, [ 1.000000, \"x\" ], { \"k\": null } ]");
    // A single number argument sets the length, so both places are holes, and each prints as null.
    JSOutcome holes = Construct(Global("Array"), {Real(2)});
    EXPECT_EQ(Stringify(holes.value), "[ null, null ]");
    // An Array holding itself is a loop too.
    RValue self = holes.value;
    RValue zero = Real(0);
    JSArrayPut(&holes.value, &zero, &self);
    EXPECT_EQ(Stringify(holes.value), Thrown("TypeError", "NoMessage"));
}

TEST_F(JSJSON, StringifyOfAValueHoldingItselfRaises)
{
    QXObjectBase* looped = JS_NewPlainObject();
    looped->Add("self", looped, kAll);
    EXPECT_EQ(Stringify(Object(looped)), Thrown("TypeError", "NoMessage"));

    RValue array = EngineArray({Real(1)});
    SET_RValue_Array(&array, &array, 1);
    EXPECT_EQ(Stringify(array), Thrown("TypeError", "NoMessage"));
    // Break the loop so the array can be released.
    RValue zero = Real(0);
    SET_RValue_Array(&array, &zero, 1);

    // A ds_map marked inside itself.
    const int32_t map = CreateDsMap(1, "n", 1.0, static_cast<const char*>(nullptr));
    // The value is the map's number as a plain real; the mark bit in its kind is what makes
    // stringify print the map's contents.
    RValue marked = Real(map);
    marked.kind |= KIND_MARK_DS_MAP;
    EXPECT_EQ(Stringify(marked), "{ \"n\": 1.000000 }");
    // The map printed normally just before, so the error that follows comes from this entry alone.
    F_DsMapAdd_Internal(map, "self", &marked);
    EXPECT_EQ(Stringify(marked), Thrown("TypeError", "NoMessage"));
    DestroyDsMap(map);

    // One struct met twice side by side is no loop.
    QXObjectBase* leaf = JS_NewPlainObject();
    QXObjectBase* twice = JS_NewPlainObject();
    twice->Add("a", leaf, kAll);
    twice->Add("b", leaf, kAll);
    // A check that remembered every struct it had met would fail here; only a struct found again
    // inside itself may raise.
    EXPECT_EQ(Stringify(Object(twice)).find("TypeError"), std::string::npos);
}

TEST_F(JSJSON, ParseBuildsStructsArraysAndNumbers)
{
    JSOutcome array = Parse("[1, 2.5, 3]");
    ASSERT_EQ(array.error, "");
    EXPECT_STREQ(array.value.pObj->m_class, "Array");
    // The elements sit in a separate object, held as the Array's own JS_ENTRY_ELEMENTS entry,
    // where the slot number is the array index.
    const RValue* store = JS_OwnEntry(array.value.pObj, JS_ENTRY_ELEMENTS, false);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->pObj->m_slotCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(KIND_RValue(&store->pObj->m_slots[i]), VALUE_REAL);
        EXPECT_EQ(store->pObj->m_slots[i].flags, uint32_t(VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE));
    }
    EXPECT_EQ(store->pObj->m_slots[1].val, 2.5);

    // Blanks before and after the value are accepted, while other text after it raises, as
    // ParseErrors shows.
    JSOutcome object = Parse(" {\"a\": {\"b\": \"text\"}, \"c\": [true]} ");
    ASSERT_EQ(object.error, "");
    EXPECT_STREQ(object.value.pObj->m_class, "Object");
    EXPECT_EQ(object.value.pObj->m_prototype, g_QXJSStandardBuiltInObjectPrototype);
    EXPECT_EQ(FlagsOf(object.value.pObj, "a"), int(kAll));
    EXPECT_EQ(TextOf(Get(Get(object.value, "a"), "b")), "text");

    // JSON null becomes undefined and booleans become the reals 1 and 0. 3000000000 does not fit a
    // signed 32-bit integer and still arrives as a real.
    struct Scalar
    {
        const char* text;
        uint32_t kind;
        double number;
    } scalars[] = {
        {"null", VALUE_UNDEFINED, 0}, {"true", VALUE_REAL, 1},         {"false", VALUE_REAL, 0},
        {"123", VALUE_REAL, 123},     {"3000000000", VALUE_REAL, 3e9}, {"-0.5", VALUE_REAL, -0.5},
    };
    for (const Scalar& s : scalars)
    {
        JSOutcome outcome = Parse(s.text);
        EXPECT_EQ(outcome.error, "") << s.text;
        EXPECT_EQ(KIND_RValue(&outcome.value), s.kind) << s.text;
        if (s.kind == VALUE_REAL)
        {
            EXPECT_EQ(outcome.value.val, s.number) << s.text;
        }
    }
    // The marked form that stringify writes for wide integers reads back as an int64: hexadecimal
    // 1f is 16 + 15 = 31. Without the closing marker the text stays an ordinary string.
    JSOutcome wide = Parse("\"@i64@1f$i64$\"");
    EXPECT_EQ(KIND_RValue(&wide.value), VALUE_INT64);
    EXPECT_EQ(wide.value.v64, 31);
    EXPECT_EQ(TextOf(Parse("\"@i64@1f\"").value), "@i64@1f");
}

TEST_F(JSJSON, ParseErrors)
{
    // Offsets count from 0: "[1,2]" takes 0 to 4, the blank is 5 and the x is 6.
    EXPECT_EQ(Parse("[1,2] x").error,
              Thrown("SyntaxError", "JSON.parse - unexpected non-whitespace character at pos 6 of input"));
    EXPECT_EQ(Parse("12 34").error,
              Thrown("SyntaxError", "JSON.parse - unexpected non-whitespace character at pos 3 of input"));
    // Where json-c stops short of the end the offset is named, even for a faulty character.
    EXPECT_EQ(Parse("{\"a\":}").error,
              Thrown("SyntaxError", "JSON.parse - unexpected non-whitespace character at pos 5 of input"));
    // Text that ends before its value is complete, the empty text included, gets the general
    // message without an offset.
    for (const char* text : {"[1,", "", "tru", "{\"a\""})
        EXPECT_EQ(Parse(text).error, Thrown("SyntaxError", "JSON.parse - error parsing input data")) << text;
    // A number argument is read as its text.
    JSOutcome number = CallOn(Global("JSON"), "parse", {Real(42)});
    EXPECT_EQ(number.value.val, 42);
}

// The encoder and printer outside the JSON object: containers marked in values, and a scalar read.
TEST(JSONSupport, EncodesValuesAndReadsScalars)
{
    RValue marked;
    marked.val = 12345; // names no map
    marked.flags = 0;
    marked.kind = VALUE_REAL | KIND_MARK_DS_MAP;
    json_object* encoded = EncodeValue(&marked);
    EXPECT_EQ(JSON_Text(encoded), "null");
    json_object_put(encoded);

    RValue odd;
    odd.val = 1;
    odd.flags = 0;
    // The encoder answers such a kind with a null pointer, so there is no tree to release.
    odd.kind = VALUE_REAL | 0x01000000; // another high bit: no JSON form
    EXPECT_EQ(EncodeValue(&odd), nullptr);

    // The 1 prints without decimals because json-c parsed it as an integer, whereas script numbers
    // are reals and print as 1.000000. Members keep the order they were written in.
    json_object* tree = json_tokener_parse("{\"b\": [1, {}], \"a\": \"x\"}");
    EXPECT_EQ(JSON_Text(tree), "{ \"b\": [ 1, { } ], \"a\": \"x\" }");
    RValue out;
    out.kind = VALUE_UNDEFINED;
    // json_object_object_get lends its result without adding a reference, so only the root is put
    // at the end.
    json_value(json_object_object_get(tree, "a"), &out);
    EXPECT_STREQ(RValue_Text(&out), "x");
    json_value(json_object_object_get(tree, "b"), &out); // an array leaves the value as it was
    EXPECT_STREQ(RValue_Text(&out), "x");
    FREE_RValue(&out);
    json_object_put(tree);
}
} // namespace
