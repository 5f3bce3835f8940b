// The frame guard of compiled functions and the store into an object's variable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/QXKSC.h"
#include "Files/Javascript/JS_Properties.h"
#include "support/ObjectWorld.h"

namespace
{
using Frames = ObjectWorld;

// Three compiled functions calling each other, each on line 2 when it calls or raises.
bool g_raise = false;

// Writes 3.0 into result, or raises first when g_raise is set. Middle and Outer pass the same
// result down and return it by reference, so the value reaches the test unchanged.
QXRValue& Innermost(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    // Handing result to the frame makes its constructor release whatever the caller left there and
    // set it to undefined, so the body starts from an empty result.
    QXKSCFrame frame("ksc_Script_Innermost", self, result);
    frame.line(2);
    // Each call swaps self and other, so the chain runs on a, b, a. An owner left over from
    // Middle's frame would be b and fail here. The check sits before the raise, so it covers both
    // passes.
    EXPECT_EQ(g_CurrentArrayOwner, reinterpret_cast<int64_t>(self));
    if (g_raise) QXError("deep fault");
    result = 3.0;
    return result;
}

QXRValue& Middle(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_Middle", self, result);
    frame.line(2);
    ContextStackScope balanced(AsObject(self)); // a scope guard keeps the depth across a throw
    return Innermost(other, self, result, 0, nullptr);
}

QXRValue& Outer(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    // This form of the frame takes no result, so the caller's value is left alone here and is
    // released further down, by Middle's frame.
    QXKSCFrame frame("ksc_Object_oThing_Step_0", self);
    frame.line(2);
    return Middle(other, self, result, 0, nullptr);
}

// Returns an empty list when the raised object is no exception struct or carries no array of
// entries, so such an error shows up as a failed comparison in the test.
std::vector<std::string> StackTraceOf(const QXKSCException& exception)
{
    std::vector<std::string> entries;
    const RValue& error = exception.GetExceptionObject();
    if (!IsKSCExceptionStruct(error)) return entries;
    RValue member;
    JS_GetOwnProperty(error.pObj, &member, "stacktrace");
    if (KIND_RValue(&member) != VALUE_ARRAY) return entries;
    for (int32_t i = 0; i < Array_GetLength(member.pArray); ++i)
        entries.push_back(RValue_Text(Array_GetEntry(member.pArray, i)));
    return entries;
}
} // namespace

TEST_F(Frames, EveryExitRestoresTheHeadTheOwnerAndTheDepth)
{
    QXObjectBase* a = NewStruct();
    QXObjectBase* b = NewStruct();
    SQXStackTrace outside{nullptr, "caller", 7};
    SQXStackTrace::s_pStart = &outside;
    g_CurrentArrayOwner = 1234;
    const int32_t depth = g_ContextStackTop;

    QXRValue result = QXRValue(9.0);
    // A string gives the callee's frame a counted reference to release before the real 3.0 is
    // stored.
    result = "a live value a direct caller handed in";
    g_raise = false;
    Outer(AsInstance(a), AsInstance(b), result, 0, nullptr);
    EXPECT_EQ(result.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(result.val, 3.0);
    EXPECT_EQ(SQXStackTrace::s_pStart, &outside);
    EXPECT_EQ(outside.line, 7);
    EXPECT_EQ(g_CurrentArrayOwner, 1234);
    EXPECT_EQ(g_ContextStackTop, depth);

    // The second pass leaves the same three functions by a throw instead of a return.
    g_raise = true;
    std::vector<std::string> entries;
    try
    {
        Outer(AsInstance(a), AsInstance(b), result, 0, nullptr);
        ADD_FAILURE() << "the error passed no frame";
    }
    catch (const QXKSCException& exception)
    {
        entries = StackTraceOf(exception);
    }
    // By now unwinding has destroyed the three frames and Middle's ContextStackScope, so the
    // globals must read as they did before the call.
    EXPECT_EQ(SQXStackTrace::s_pStart, &outside);
    EXPECT_EQ(g_CurrentArrayOwner, 1234);
    EXPECT_EQ(g_ContextStackTop, depth);
    const std::vector<std::string> innermostFirst = {"ksc_Script_Innermost (line 2)",
                                                     "ksc_Script_Middle (line 2)",
                                                     "ksc_Object_oThing_Step_0 (line 2)", "caller (line 7)"};
    EXPECT_EQ(entries, innermostFirst);
    // outside lives on this function's stack, so the global head must not keep pointing at it
    // after the test ends.
    SQXStackTrace::s_pStart = nullptr;
    g_CurrentArrayOwner = 0;
}

TEST_F(Frames, ScriptFormReleasesTheResult)
{
    QXRValue result;
    result = "held";
    RefString* record = result.pRefString;
    // The second reference keeps the record alive when the frame releases the value, so its count
    // can still be read: 2 before the frame, 1 after.
    record->inc();
    {
        QXKSCFrame frame("ksc_Script_Any", nullptr, result, 99999);
        EXPECT_EQ(result.kind, uint32_t(VALUE_UNDEFINED));
        EXPECT_EQ(record->m_refCount.load(), 1) << "the live value was released";
        EXPECT_EQ(frame.GetStatic(), nullptr) << "ids below 100000 have no static object";
    }
    record->dec();
}

TEST_F(Frames, StoreVarChargesTheObjectAsContainer)
{
    QXObjectBase* old = NewStruct();
    // Makes the store below an old-to-young reference, which the write barrier has to record by
    // making young a root of generation 0.
    old->m_generation = 2;
    QXObjectBase* young = NewStruct();
    const int32_t depth = g_ContextStackTop;
    QXKSC_StoreVar(old, 100004, ObjectValueOf(young));
    EXPECT_EQ(g_ContextStackTop, depth);
    RValue* cell = old->InternalReadQXVar(100004);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->pObj, young);
    EXPECT_TRUE(g_GCGens[0].IsRoot(young)) << "the barrier saw the old object as container";

    QXRValue text;
    text = "stored";
    // Goes through the overload for instances and overwrites the object reference in the same
    // slot.
    QXKSC_StoreVar(AsInstance(old), 100004, text);
    EXPECT_STREQ(RValue_Text(old->InternalReadQXVar(100004)), "stored");
    EXPECT_EQ(text.pRefString->m_refCount.load(), 2) << "the cell holds a counted copy";
}
