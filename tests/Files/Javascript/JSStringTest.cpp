// String objects and the String methods that take no pattern, called as scripts call them: the
// method fetched from a String object and called with it as this. Positions count UTF-16 units.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "Files/Javascript/JS_String.h"
#include "JSObjectsWorld.h"

namespace
{
// Stands for a position beyond any text in the slice, substring and indexOf rows, and for a code
// that is not finite in the fromCharCode ones.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The fixture lets a table row name a method and its arguments as plain C++ values. ToValue turns
// each argument into a script value, and On makes the call and hands back the outcome, holding
// either a value or an error text.
class JSStrings : public JSObjectsWorld
{
protected:
    using Arg = std::variant<double, const char*>;

    RValue ToValue(const Arg& arg)
    {
        if (const double* number = std::get_if<double>(&arg)) return Real(*number);
        return Str(std::get<const char*>(arg));
    }
    // `text`.`method`(args...) with `text` wrapped in a String object.
    JSOutcome On(const char* text, const char* method, const std::vector<Arg>& args = {})
    {
        RValue self = StringObject(text);
        std::vector<RValue> values;
        for (const Arg& arg : args)
            values.push_back(ToValue(arg));
        // Each argument count has its own call, so a method sees exactly the arguments a row gives
        // and an omitted one stays omitted. The default branch passes two, so a row may not hold
        // more.
        switch (values.size())
        {
        case 0:
            return Call(Get(self, method), self);
        case 1:
            return Call(Get(self, method), self, {values[0]});
        default:
            return Call(Get(self, method), self, {values[0], values[1]});
        }
    }
};

TEST_F(JSStrings, MethodsCountUtf16Units)
{
    using Expected = std::variant<double, std::string>;
    // The double parameter converts integer and character constants before the variant is built:
    // Num('x') holds 120.0.
    auto Num = [](double number) { return Expected(number); };
    const std::string astral = "\xF0\x90\x80\x80"; // U+10000: two units
    // Decoded as a three-byte sequence: 0xD shifted by 12, plus 0x20 shifted by 6, plus 0, is
    // 0xD800.
    const std::string high = "\xED\xA0\x80";       // the lone unit 0xD800, written as three bytes
    const std::string low = "\xED\xB0\x80";        // the lone unit 0xDC00
    // Its units are a at 0, 0xD800 at 1, 0xDC00 at 2 and b at 3. So slice(1, 3) takes the whole
    // astral character, while slice(2) begins in its middle and yields the low half and b.
    const std::string aAstralB = "a" + astral + "b";
    const std::string astralX = astral + "x";
    // The rows fix how positions are brought into range. A fraction is cut, so charAt(1.9) reads
    // unit 1. A negative slice start counts from the end: on "abcd", -2 becomes 4 - 2 = 2 and
    // leaves "cd". With start 3 and end 1, slice gives nothing, but substring swaps them and
    // returns units 1 and 2, "bc". Searching for an empty text from 99 stops at the length, 3.
    struct Case
    {
        // Borrowed pointer: the strings whose c_str() is stored here must outlive the loop, which
        // is why they are named locals.
        const char* text;
        const char* method;
        std::vector<Arg> args;
        Expected expected;
    } cases[] = {
        {"\xE2\x82\xAC", "charCodeAt", {0.0}, Num(0x20AC)},
        {astral.c_str(), "charCodeAt", {0.0}, Num(0xD800)},
        {astral.c_str(), "charCodeAt", {1.0}, Num(0xDC00)},
        {astral.c_str(), "charAt", {0.0}, high},
        {"\xD0\x96x", "charCodeAt", {1.0}, Num('x')}, // a two-byte character whose lead byte has bit 0x10
        {"abc", "charCodeAt", {3.0}, Num(0)},
        {"abc", "charAt", {-1.0}, std::string()},
        {"abc", "charAt", {1.9}, "b"},
        {aAstralB.c_str(), "slice", {1.0, 3.0}, astral},
        {aAstralB.c_str(), "slice", {2.0}, low + "b"},
        {"abcd", "slice", {-2.0}, "cd"},
        {"abcd", "slice", {0.0, kInf}, "abcd"},
        {"abcd", "slice", {3.0, 1.0}, std::string()},
        {"abcd", "substring", {0.0, kInf}, "abcd"},
        {"abcd", "substring", {3.0, 1.0}, "bc"},
        {"abcd", "substring", {-5.0}, "abcd"},
        {"abc", "indexOf", {"", 99.0}, Num(3)},
        {"abc", "indexOf", {"c", kInf}, Num(-1)},
        {"abcbc", "indexOf", {"bc", 2.0}, Num(3)},
        {"abc", "lastIndexOf", {"a", -5.0}, Num(-1)},
        {"abc", "lastIndexOf", {"c", std::nan("")}, Num(-1)}, // NaN counts as position 0
        {"abcbc", "lastIndexOf", {"bc"}, Num(3)},
        {"abc", "lastIndexOf", {""}, Num(3)},
        {astralX.c_str(), "indexOf", {"x"}, Num(2)},
        {"a", "localeCompare", {"b"}, Num(-1)},
        {"\xC3\xA9", "localeCompare", {"z"}, Num(1)}, // bytes compare unsigned
        {"same", "localeCompare", {"same"}, Num(0)},
        {"\x0B a \xC2\xA0\xE2\x80\xA8", "trim", {}, "\x0B a"},
        {"\t\n\f\r \xE2\x80\xA9x", "trim", {}, "x"},
        {"   ", "trim", {}, std::string()},
        {"\xC4\xB0X", "toLowerCase", {}, "ix"}, // U+0130's simple mapping
        {"stra\xC3\x9F"
         "e",
         "toUpperCase",
         {},
         "STRA\xE1\xBA\x9E"
         "E"}, // the table maps U+00DF to U+1E9E
    };
    for (const Case& c : cases)
    {
        JSOutcome outcome = On(c.text, c.method, c.args);
        // A raised error ends the test here, before the result is read as a number or text.
        ASSERT_EQ(outcome.error, "") << c.method << " on " << c.text;
        // The alternative held by the expected value decides whether the result is read as a
        // number or as text.
        if (const double* number = std::get_if<double>(&c.expected))
            EXPECT_EQ(NumberOf(outcome.value), *number) << c.method << " on " << c.text;
        else
            EXPECT_EQ(TextOf(outcome.value), std::get<std::string>(c.expected))
                << c.method << " on " << c.text;
    }
}

TEST_F(JSStrings, ConcatAppendsTheTextsOfItsArguments)
{
    EXPECT_EQ(TextOf(CallOn(Str("ab"), "concat", {Str("c")}).value), "abc")
        << "a primitive through its wrapper";
    RValue self = StringObject("abc");
    // Called directly because On takes only numbers and text, and at most two of them.
    EXPECT_EQ(TextOf(Call(Get(self, "concat"), self, {Real(1), Bool(true), Undefined()}).value),
              "abc1trueundefined");
}

TEST_F(JSStrings, FromCharCodeWritesUnitsAsUtf8)
{
    // Each code is cut to an integer and reduced modulo 65536: 65.9 gives 65, 65536 + 66 gives 66,
    // and -1 gives 0xFFFF, written as EF BF BF. A high surrogate joins a low one that follows it;
    // a low one on its own is kept as three bytes.
    struct Case
    {
        std::vector<double> codes;
        std::string expected;
    } cases[] = {
        {{0xD800, 0xDC00}, "\xF0\x90\x80\x80"},
        {{0xD800}, "\xED\xA0\x80"},
        {{0xD800, 0x41}, "A"}, // a high surrogate before a non-surrogate is dropped
        {{0xDC00, 0x41},
         "\xED\xB0\x80"
         "A"},
        {{0xE000}, "\xEE\x80\x80"},
        {{0x7F}, "\x7F"},
        {{65, 0, 66}, "A"}, // a unit 0 ends the text
        {{-1}, "\xEF\xBF\xBF"},
        {{65.9, 65536 + 66}, "AB"},
        {{66, kInf, 67}, "B"}, // NaN and the infinities give the unit 0, which ends the text
    };
    RValue string = Global("String");
    for (const Case& c : cases)
    {
        std::vector<RValue> args;
        for (double code : c.codes)
            args.push_back(Real(code));
        RValue result = Undefined();
        // The native function is called without instances here; the last check goes through the
        // String constructor's property instead.
        JS_String_fromCharCode(result, nullptr, nullptr, int(args.size()), args.data());
        EXPECT_EQ(TextOf(Keep(result)), c.expected) << c.codes[0];
    }
    EXPECT_EQ(TextOf(Call(Get(string, "fromCharCode"), string, {Real(104), Real(105)}).value), "hi");
}

TEST_F(JSStrings, StringObjectsShowTheirUnitsAsProperties)
{
    RValue object = StringObject("\xF0\x90\x80\x80");
    EXPECT_EQ(NumberOf(Get(object, "length")), 2);
    RValue own = Undefined();
    for (const char* name : {"0", "1"})
    {
        JS_GetOwnProperty(object.pObj, &own, name);
        EXPECT_EQ(KIND_RValue(&own), VALUE_STRING) << name;
        // Enumerable is the only flag, so a unit is neither writable nor configurable.
        EXPECT_EQ(own.flags, uint32_t(VALUE_FLAG_ENUMERABLE)) << name;
    }
    EXPECT_EQ(TextOf(Get(object, "1")), "\xED\xB0\x80");
    // A well-formed index past the last unit reports undefined, unlike the names below, which are
    // not indexes and leave the result unset.
    JS_GetOwnProperty(object.pObj, &own, "2");
    EXPECT_EQ(KIND_RValue(&own), VALUE_UNDEFINED);
    // A leading zero, a sign and a fraction each disqualify a name. 4294967296 is 2^32, which
    // would wrap to 0 in 32 bits and wrongly find the first unit.
    for (const char* notIndex : {"01", "-1", "1.0", "4294967296"})
    {
        JS_GetOwnProperty(object.pObj, &own, notIndex);
        EXPECT_EQ(KIND_RValue(&own), VALUE_UNSET) << notIndex;
    }
    EXPECT_EQ(NumberOf(Get(StringObject(""), "length")), 0);
    EXPECT_EQ(TextOf(Call(Get(object, "valueOf"), object).value), "\xF0\x90\x80\x80");
}

TEST_F(JSStrings, CallingAndConstructingConvertOrRaise)
{
    RValue string = Global("String");
    // No argument gives the empty text, whereas an explicit undefined, two lines on, is converted
    // to "undefined".
    EXPECT_EQ(TextOf(Call(string, Object(g_pGlobal)).value), "");
    EXPECT_EQ(TextOf(Call(string, Object(g_pGlobal), {Real(1.5)}).value), "1.5");
    EXPECT_EQ(TextOf(Call(string, Object(g_pGlobal), {Undefined()}).value), "undefined");

    // An object without toString or valueOf has no text.
    QXObjectBase* bare = NewStruct();
    bare->m_class = "Object";
    EXPECT_EQ(Call(string, Object(g_pGlobal), {Object(bare)}).error, Thrown("TypeError", "NoMessage"));
    // The same failed conversion carries its own message when String is used as a constructor.
    EXPECT_EQ(Construct(string, {Object(bare)}).error,
              Thrown("TypeError", "Could not convert argument to a string in new String"));
    JSOutcome empty = Construct(string);
    EXPECT_EQ(NumberOf(Get(empty.value, "length")), 0);

    // The method is taken from a real String object, then run with a this that cannot be turned
    // into text.
    RValue toString = Get(StringObject("x"), "toString");
    EXPECT_EQ(Call(toString, Object(bare)).error, Thrown("TypeError", "NoMessage"));
    EXPECT_EQ(Call(Get(StringObject("x"), "charAt"), Object(bare), {Real(0)}).error,
              Thrown("TypeError", "NoMessage"));
}

TEST_F(JSStrings, UnimplementedLocaleCaseRaisesReferenceError)
{
    // The method exists and can be called, so the error comes from its body and not from a failed
    // lookup.
    EXPECT_EQ(On("a", "toLocaleUpperCase").error, Thrown("ReferenceError", "unimplemented function"));
}
} // namespace
