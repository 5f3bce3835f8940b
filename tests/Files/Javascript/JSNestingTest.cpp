// The Array methods that convert elements to text over arrays nested in themselves or nested past
// any native stack: each ends in the nesting error, never in a loop or a crash.
#include <gtest/gtest.h>

#include <string>

#include "Files/Javascript/JS_Hooks.h"
#include "Files/Javascript/JS_Object.h"
#include "JSObjectsWorld.h"

namespace
{
using JSNesting = JSObjectsWorld;

constexpr int kLevels = 100000;
const std::string kTooDeep = ": nesting too deep";

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

TEST_F(JSNesting, ArraysHoldingThemselvesOrNestedTooDeepEndInTheError)
{
    // [1, itself]; [[itself]] through a second array; arrays nested kLevels deep.
    RValue self = NewArray({Real(1)});
    SetArrayEntry(JS_ArrayElementStore(self.pObj), 1, &self);
    RValue outer = NewArray({});
    RValue inner = NewArray({outer});
    SetArrayEntry(JS_ArrayElementStore(outer.pObj), 0, &inner);
    RValue deep = NewArray({Real(7)});
    for (int i = 0; i < kLevels; ++i)
        deep = NewArray({deep});

    const struct
    {
        const char* name;
        RValue array;
        const char* method;
        std::string error; // whole, or (starting with ':') its end
    } cases[] = {
        {"self join", self, "join", "join" + kTooDeep},
        {"self toString", self, "toString", "join" + kTooDeep},
        {"self toLocaleString", self, "toLocaleString", "join" + kTooDeep},
        {"pair join", outer, "join", "join" + kTooDeep},
        {"deep join", deep, "join", kTooDeep},
        {"deep toString", deep, "toString", kTooDeep},
    };
    for (const auto& c : cases)
    {
        const JSOutcome outcome = Method(c.array, c.method);
        if (c.error[0] == ':')
            EXPECT_TRUE(EndsWith(outcome.error, c.error)) << c.name << ": " << outcome.error;
        else
            EXPECT_EQ(outcome.error, c.error) << c.name;
    }
}

TEST_F(JSNesting, AnArrayMetTwiceWithoutNestingIsJoinedTwice)
{
    RValue shared = NewArray({Real(1), Real(2)});
    RValue twice = NewArray({shared, shared});
    const JSOutcome joined = Method(twice, "join", {Str(";")});
    EXPECT_EQ(joined.error, "");
    EXPECT_EQ(TextOf(joined.value), "1,2;1,2");
    // After an error the same array joins as before.
    RValue self = NewArray({Real(1)});
    SetArrayEntry(JS_ArrayElementStore(self.pObj), 1, &self);
    EXPECT_NE(Method(self, "join").error, "");
    EXPECT_EQ(TextOf(Method(twice, "join").value), "1,2,1,2");
}

TEST_F(JSNesting, JSONOverNestingPastItsDepthGivesItsOwnResults)
{
    RValue deep = NewArray({Real(7)});
    for (int i = 0; i < kLevels; ++i)
        deep = NewArray({deep});
    std::string text(size_t(kLevels), '[');
    text.append(size_t(kLevels), ']');
    const RValue json = Global("JSON");

    // Written: levels past the reader's depth as null.
    const JSOutcome written = Method(json, "stringify", {deep});
    EXPECT_EQ(written.error, "");
    const std::string writtenText = TextOf(written.value);
    EXPECT_EQ(writtenText.find('7'), std::string::npos);
    EXPECT_NE(writtenText.find("null"), std::string::npos);
    // Read: refused where the reader's depth ends.
    EXPECT_EQ(Method(json, "parse", {Str(text.c_str())}).error,
              Thrown("SyntaxError", "JSON.parse - unexpected non-whitespace character at pos 32 of input"));
}

TEST_F(JSNesting, WalksThatNestPerStepOfTheirInputEndInTheError)
{
    // A prototype chain longer than the stack holds: each prototype's names are listed one native
    // call deeper.
    QXObjectBase* chain = JS_NewPlainObject();
    Keep(Object(chain));
    chain->Add("own", 1.0, 7);
    QXObjectBase* level = chain;
    for (int i = 0; i < 70000; ++i)
    {
        QXObjectBase* prototype = JS_NewPlainObject();
        prototype->Add("inherited", 2.0, 7);
        level->m_prototype = prototype;
        level = prototype;
    }
    std::string namesError;
    try
    {
        QXObject_PropertyNameIterator names(chain, 0, true, false, nullptr, 0);
        RValue name = Undefined();
        while (names.Next(&name))
            FREE_RValue(&name);
        FREE_RValue(&name);
    }
    catch (const QXKSCException& e)
    {
        namesError = e.Message() ? e.Message() : "(no text)";
    }
    EXPECT_EQ(namesError, "property names" + kTooDeep);

    // A repeated group over a long text: the pattern matcher backtracks one native call deeper
    // per repetition. A short text still matches.
    const RValue pattern = RegExp("(a|b)*c");
    EXPECT_EQ(Elements(Method(pattern, "exec", {Str("ababc")}).value), "ababc|b");
    const std::string longText(200000, 'a');
    EXPECT_EQ(Method(pattern, "exec", {Str(longText.c_str())}).error, "RegExp" + kTooDeep);
}
