// RegExp objects and the String pattern methods, called as scripts call them. Offsets count bytes.
#include <gtest/gtest.h>

#include <string>

#include "Files/Instance/ScriptRef.h"
#include "JSObjectsWorld.h"

namespace
{
using JSRegExps = JSObjectsWorld;

// Replacer functions record their arguments as one text and answer "<" + match + ">".
std::string g_replacerCalls;

// Consecutive calls are appended to one text, so a single comparison checks the number of calls,
// their order and their arguments. The record is not cleared here; each test clears it before use.
// The match must be present as args[0].
void RecordingReplacer(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string call = "(";
    for (int i = 0; i < argc; ++i)
        call += (i ? "," : "") + JSShow(args[i]);
    g_replacerCalls += call + ")";
    QXCreateString(&result, ("<" + JSShow(args[0]) + ">").c_str());
}

// The text holds one letter, a character of three bytes and the b, so the match starts at byte 4
// and ends at byte 5. Counting characters would give 2 and 3.
TEST_F(JSRegExps, ExecCountsBytesAndAlwaysWritesLastIndex)
{
    RValue b = RegExp("b");
    // The literal is split because a hex escape takes in every hex digit that follows: written
    // together, the b would become part of the last escape.
    RValue text = Str("a\xE2\x82\xAC"
                      "b");
    JSOutcome found = Method(b, "exec", {text});
    ASSERT_EQ(found.error, "");
    EXPECT_EQ(Elements(found.value), "b");
    EXPECT_EQ(NumberOf(Get(found.value, "index")), 4);
    EXPECT_EQ(TextOf(Get(found.value, "input")), "a\xE2\x82\xAC"
                                                 "b");
    EXPECT_EQ(NumberOf(Get(b, "lastIndex")), 5) << "written although the pattern is not global";
    EXPECT_EQ(NumberOf(OnText("a\xE2\x82\xAC"
                              "b",
                              "search", {b})
                           .value),
              4);

    EXPECT_EQ(Show(Method(b, "exec", {Str("xyz")}).value), "null");
    EXPECT_EQ(NumberOf(Get(b, "lastIndex")), 0) << "a failed exec resets it";

    RValue three = Real(3);
    JS_Object_Put(b.pObj, &three, "lastIndex", false);
    // lastIndex is 3 and "abc" has its b at 1, so a hit shows that a pattern without the global
    // flag searches from the start.
    EXPECT_EQ(NumberOf(Method(b, "test", {Str("abc")}).value), 1);
    EXPECT_EQ(NumberOf(Method(b, "test", {Str("xyz")}).value), 0);
    EXPECT_EQ(NumberOf(Get(b, "lastIndex")), 3) << "test never writes it";

    // A global pattern starts at lastIndex; exec and test alike.
    RValue g = RegExp("a", "g");
    // The first match ends at 1, so the second search starts there and finds index 2. That match
    // ends at 3, the end of the text, so the third gives null.
    EXPECT_EQ(NumberOf(Get(Method(g, "exec", {Str("aXa")}).value, "index")), 0);
    EXPECT_EQ(NumberOf(Get(Method(g, "exec", {Str("aXa")}).value, "index")), 2);
    EXPECT_EQ(Show(Method(g, "exec", {Str("aXa")}).value), "null");
    JS_Object_Put(g.pObj, &three, "lastIndex", false);
    EXPECT_EQ(NumberOf(Method(g, "test", {Str("aXa")}).value), 0) << "from 3 nothing matches";
}

// Follows a group without a match through exec, through more groups than the match vector holds,
// and through a replacer's arguments. What the group reads as depends on whether a later group
// took part.
TEST_F(JSRegExps, GroupsThatTookNoPart)
{
    // Only the first of two groups took part: the second lies beyond the last one that did.
    EXPECT_EQ(Elements(Method(RegExp("(a)|(b)"), "exec", {Str("a")}).value), "a|a|undefined");
    // A group before the last one that took part gives the empty text.
    EXPECT_EQ(Elements(Method(RegExp("(x)?(b)"), "exec", {Str("b")}).value), "b||b");

    // Groups beyond what the match vector holds (32 of them) read as undefined.
    std::string pattern, text, expected = std::string(40, 'a');
    // Forty groups each take one letter, so every group matches and only the vector's capacity can
    // make one undefined. The expected text starts with the whole match, followed by groups 1 to
    // 32 as "a" and the other eight as undefined.
    for (int i = 0; i < 40; ++i)
    {
        pattern += "(a)";
        expected += i < 32 ? "|a" : "|undefined";
    }
    text.assign(40, 'a');
    RValue many = RegExp(pattern.c_str());
    EXPECT_EQ(Elements(Method(many, "exec", {Str(text.c_str())}).value), expected);
    // The end of the whole match is still right although the last eight groups were lost.
    EXPECT_EQ(NumberOf(Get(many, "lastIndex")), 40);

    RValue replacer = Object(NewMethod(RecordingReplacer));
    g_replacerCalls.clear();
    EXPECT_EQ(TextOf(OnText("za", "replace", {RegExp("(a)|(b)"), replacer}).value), "z<a>");
    // The arguments are the match, group 1, the offset 1 and the text. exec would list the second
    // group as undefined, but here it is dropped, so the offset's position varies with the match.
    EXPECT_EQ(g_replacerCalls, "(a,a,1,za)") << "groups after the last that took part are not passed";
}

TEST_F(JSRegExps, FlagsAndConstruction)
{
    EXPECT_EQ(NumberOf(Method(RegExp("A", "i"), "test", {Str("xa")}).value), 1);
    EXPECT_EQ(NumberOf(Method(RegExp("^b", "m"), "test", {Str("a\nb")}).value), 1);
    EXPECT_EQ(NumberOf(Method(RegExp("^b"), "test", {Str("a\nb")}).value), 0);

    // The flags are given as "mig" and come back as "gim": toString writes them in a fixed order,
    // not as typed.
    RValue all = RegExp("a/b", "mig");
    EXPECT_EQ(TextOf(Method(all, "toString").value), "/a/b/gim");
    JSOutcome copy = Construct(Global("RegExp"), {all});
    EXPECT_EQ(TextOf(Method(copy.value, "toString").value), "/a/b/gim");
    // Calling RegExp without constructing it also gives a new pattern object.
    JSOutcome called = Call(Global("RegExp"), Object(g_pGlobal), {Str("x")});
    EXPECT_EQ(TextOf(Method(called.value, "toString").value), "/x/");
    EXPECT_EQ(TextOf(Method(Construct(Global("RegExp")).value, "toString").value), "//");

    RValue regexp = Global("RegExp");
    // An existing pattern object may be copied only without a flags argument; even "g", which it
    // already has, is refused.
    EXPECT_EQ(Construct(regexp, {all, Str("g")}).error,
              Thrown("TypeError", "flags is not undefined at RegExp construction"));
    for (const char* flags : {"gg", "x", "gig"})
        EXPECT_EQ(Construct(regexp, {Str("a"), Str(flags)}).error,
                  Thrown("SyntaxError", "malformed flags in RegExp"))
            << flags;
    EXPECT_EQ(Construct(regexp, {Str("(")}).error, Thrown("SyntaxError", "missing )"));

    QXObjectBase* plain = NewStruct();
    // The methods are taken from a real RegExp but run on a plain struct, so the error comes from
    // their check of the object they run on.
    for (const char* method : {"exec", "test", "toString"})
        EXPECT_EQ(Call(Get(all, method), Object(plain), {Str("a")}).error, Thrown("TypeError", "NoMessage"))
            << method;
}

// Runs pattern and text separators through one table. Captured groups are placed between the
// pieces and count towards the limit: "a1b2c" split by ([0-9]) with limit 2 gives "a" and "1", not
// "a" and "b".
TEST_F(JSRegExps, Split)
{
    struct Case
    {
        const char* text;
        const char* separator; // a pattern when `pattern`; null: no argument
        bool pattern;
        // Zero is a real limit that allows no elements, so a negative number has to mark the
        // missing argument.
        double limit; // -1: no limit argument
        const char* expected;
    } cases[] = {
        {"", "(?:)", true, -1, ""},
        {"", "x", true, -1, ""}, // one element, the empty text
        {"a1b2c", "([0-9])", true, -1, "a|1|b|2|c"},
        {"a1b2c", "([0-9])", true, 2, "a|1"},
        {"abc", "(?:)", true, -1, "a|b|c"},
        {"a1b", "(x)?(1)", true, -1, "a||1|b"}, // a group that took no part gives the empty text
        {"abc", "b", true, 0, ""},
        {"abc", nullptr, false, 0, "abc"},
        {"a,b,,c", ",", false, -1, "a|b||c"},
        {"ab", "", false, -1, "a|b"},
        {"ab", "", false, 1, "a"},
        {"", "", false, -1, ""},
        {"", ",", false, -1, ""},
        {"\xC3\xA9", "", false, -1, "\xC3|\xA9"}, // the empty separator cuts between bytes
        {"a--b--", "--", false, -1, "a|b|"},
    };
    for (const Case& c : cases)
    {
        RValue self = StringObject(c.text);
        // A null separator is passed as an explicit undefined; the call without arguments is
        // checked after the loop. With an undefined separator the whole text comes back even at
        // limit 0.
        RValue separator = !c.separator ? Undefined() : c.pattern ? RegExp(c.separator) : Str(c.separator);
        JSOutcome outcome = c.limit < 0 ? Method(self, "split", {separator})
                                        : Method(self, "split", {separator, Real(c.limit)});
        ASSERT_EQ(outcome.error, "") << c.text;
        EXPECT_EQ(Elements(outcome.value), c.expected)
            << c.text << " by " << (c.separator ? c.separator : "none");
    }
    EXPECT_EQ(Elements(OnText("", "split", {RegExp("x")}).value), "") << "one element, the empty text";
    // The joined form cannot tell an array without elements from one that holds a single empty
    // text, so the element count is read from the store.
    QXObjectBase* store = JS_ArrayElementStore(OnText("", "split", {RegExp("x")}).value.pObj);
    EXPECT_EQ(store->m_slotCount, 1u);
    EXPECT_EQ(Elements(OnText("abc", "split").value), "abc");
}

// Covers the $ forms in a replacement text, then replacer functions, then replacements of kinds
// that are refused.
TEST_F(JSRegExps, ReplaceByPattern)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        const char* flags;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"abc", "x", "g", "-", "abc"},
        {"abc", "x", "", "-", "abc"},
        {"aXbX", "X", "", "-", "a-bX"},
        {"aXbX", "X", "g", "-", "a-b-"},
        {"abc", "(b)", "", "[$1$5$0]", "a[bb]c"}, // $5 beyond the groups disappears
        {"abc", "b", "", "$", "a$c"},
        {"abc", "b", "", "$$|$&|$`|$'|$x", "a$|b|a|c|$xc"},
        {"xaxa", "a", "g", "[$`]", "x[x]x[xax]"}, // the text before each match, from the start
        {"abcdefghijk", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "", "$11$10$1", "kja"},
        {"ab", "(a)(b)", "", "$11", "a1"}, // fewer than ten groups: one digit
        {"abc", "", "g", "-", "-a-b-c-"},
    };
    for (const Case& c : cases)
    {
        JSOutcome outcome = OnText(c.text, "replace", {RegExp(c.pattern, c.flags), Str(c.replacement)});
        ASSERT_EQ(outcome.error, "") << c.pattern;
        EXPECT_EQ(TextOf(outcome.value), c.expected) << c.text << " /" << c.pattern << "/" << c.flags;
    }

    // Every match of a global replacement is replaced, however many there are.
    const std::string many(150, 'a');
    EXPECT_EQ(TextOf(OnText(many.c_str(), "replace", {RegExp("a", "g"), Str("b")}).value),
              std::string(150, 'b'));

    RValue replacer = Object(NewMethod(RecordingReplacer));
    g_replacerCalls.clear();
    // The matches start at 1 and 3. For "22" the repeated group keeps only its last round, so the
    // replacer gets "22" as the match and "2" as the group.
    EXPECT_EQ(TextOf(OnText("a1b22", "replace", {RegExp("([0-9])+", "g"), replacer}).value), "a<1>b<22>");
    EXPECT_EQ(g_replacerCalls, "(1,1,1,a1b22)(22,2,3,a1b22)");

    EXPECT_EQ(OnText("abc", "replace", {RegExp("b"), Undefined()}).error,
              "unable to add undefined to a string");
    // An engine array raises an error in the callable test, before it could be used as a
    // replacement text.
    RValue engineArray = Undefined();
    engineArray.kind = VALUE_ARRAY;
    EXPECT_EQ(OnText("abc", "replace", {RegExp("b"), engineArray}).error,
              "unhandled type for JS_IsCallable 2");
}

// A text to search for is taken literally and has no groups, so a replacer gets just the match,
// the offset and the text.
TEST_F(JSRegExps, ReplaceByText)
{
    struct Case
    {
        const char* text;
        const char* search;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"abcb", "b", "$1", "a$1cb"}, // only the first occurrence; "$1" stays as it is
        {"abc", "b", "$$|$&|$`|$'|$", "a$|b|a|c|$c"},
        {"abc", "x", "-", "abc"},
        {"abc", "", "-", "-abc"},
        {"", "", "-", ""}, // an empty text holds no occurrence
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextOf(OnText(c.text, "replace", {Str(c.search), Str(c.replacement)}).value), c.expected)
            << c.text << " " << c.search;

    RValue replacer = Object(NewMethod(RecordingReplacer));
    g_replacerCalls.clear();
    // The b lies after one letter and a three-byte character, so the reported offset is 4.
    EXPECT_EQ(TextOf(OnText("x\xE2\x82\xAC"
                            "b",
                            "replace", {Str("b"), replacer})
                         .value),
              "x\xE2\x82\xAC<b>");
    EXPECT_EQ(g_replacerCalls, "(b,4,x\xE2\x82\xAC"
                               "b)");
}

// A global match lists whole matches only, while a match without the global flag gives the exec
// result with groups and index.
TEST_F(JSRegExps, MatchAndSearch)
{
    EXPECT_EQ(Elements(OnText("a1b22", "match", {RegExp("[0-9]", "g")}).value), "1|2|2");
    EXPECT_EQ(Show(OnText("abc", "match", {RegExp("x", "g")}).value), "null");
    // The pattern matches nothing at offsets 0, 1 and 2, the end included, so three empty elements
    // are joined by two bars. Without a step forward after an empty match the search would stay at
    // 0.
    EXPECT_EQ(Elements(OnText("ab", "match", {RegExp("x*", "g")}).value), "||") << "empty matches advance";
    JSOutcome single = OnText("xab", "match", {Str("(a)b")});
    EXPECT_EQ(Elements(single.value), "ab|a") << "a text becomes a pattern; not global: exec";
    EXPECT_EQ(NumberOf(Get(single.value, "index")), 1);

    EXPECT_EQ(NumberOf(OnText("abc", "search", {Str("c")}).value), 2);
    EXPECT_EQ(NumberOf(OnText("abc", "search", {RegExp("x")}).value), -1);
    EXPECT_EQ(NumberOf(OnText("abc", "search").value), 0) << "no argument: the empty pattern";
    // lastIndex is set past the end of the text, where a global exec would find nothing, so the
    // hit at 1 proves a search from the start.
    RValue global = RegExp("b", "g");
    RValue five = Real(5);
    JS_Object_Put(global.pObj, &five, "lastIndex", false);
    EXPECT_EQ(NumberOf(OnText("abc", "search", {global}).value), 1) << "search ignores lastIndex";
    EXPECT_EQ(NumberOf(Get(global, "lastIndex")), 5);
}
} // namespace
