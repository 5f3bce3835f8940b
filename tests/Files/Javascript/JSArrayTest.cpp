// Array objects: element writes with growth, reads, element names, the "length" accessor, the
// Array constructor and Array.isArray.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Files/Code/GC.h"
#include "JSObjectsWorld.h"

namespace
{
// The fixture reaches past an Array object to the separate object that stores its elements, so the
// tests can check capacity, flags and slots that scripts cannot see.
class JSArrays : public JSObjectsWorld
{
protected:
    static QXObjectBase* StoreOf(const RValue& array) { return JS_ArrayElementStore(array.pObj); }
    // array[name] = value, as [[Put]] writes it.
    static void PutNamed(const RValue& array, const char* name, RValue value)
    {
        // The value parameter is a local copy, which gives the put an address to read from even
        // when the caller passes a temporary.
        JS_Object_Put(array.pObj, &value, name, false);
    }
    RValue Empty() { return NewArray({}); }
};

TEST_F(JSArrays, ElementWritesGrowTheStore)
{
    RValue array = Empty();
    PutNamed(array, "5", Real(5));
    EXPECT_EQ(NumberOf(Get(array, "length")), 6);
    EXPECT_EQ(Elements(array), "undefined|undefined|undefined|undefined|undefined|5");
    EXPECT_TRUE(JS_HasProperty(array.pObj, "0")) << "the gap is filled, not left as holes";
    EXPECT_EQ(StoreOf(array)->m_slots[5].flags, uint32_t(VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE));

    // Capacity 8 grows by half, or to the index when that is further.
    struct Case
    {
        const char* name;
        // Growing by half turns 8 into 12, enough for index 8. Index 100 is beyond that, so the
        // capacity becomes 101, just enough to hold it. "007" is element 7 and the empty name
        // element 0, so neither grows the store.
        uint32_t capacity;
    } cases[] = {{"8", 12}, {"100", 101}, {"007", 8}, {"", 8}};
    for (const Case& c : cases)
    {
        RValue grown = Empty();
        // The expected capacities are worked out from 8, so a different starting capacity ends the
        // test here.
        ASSERT_EQ(StoreOf(grown)->m_slotCapacity, 8u);
        PutNamed(grown, c.name, Str("x"));
        EXPECT_EQ(StoreOf(grown)->m_slotCapacity, c.capacity) << c.name;
    }
    RValue named = Empty();
    PutNamed(named, "007", Str("seven"));
    EXPECT_EQ(TextOf(Get(named, "7")), "seven");
    PutNamed(named, "", Str("zero"));
    EXPECT_EQ(TextOf(Get(named, "0")), "zero") << "the empty name is element 0";

    // Beyond the 32-bit signed range an element name is an ordinary property, read back as one.
    PutNamed(named, "4294967296", Str("far"));
    // The length still comes from element 7. 4294967296 is 2 to the power 32, which cut to 32 bits
    // would be 0; the last check shows that element 0 was not overwritten.
    EXPECT_EQ(NumberOf(Get(named, "length")), 8);
    EXPECT_EQ(TextOf(Get(named, "4294967296")), "far");
    EXPECT_EQ(TextOf(Get(named, "0")), "zero");
}

TEST_F(JSArrays, LengthSetterTrimsOrGrowsTheSlotsExactly)
{
    RValue array = NewArray({Real(1), Real(2), Real(3)});
    PutNamed(array, "length", Real(10));
    EXPECT_EQ(StoreOf(array)->m_slotCapacity, 10u);
    // Slots 3 to 7 were already there, unused within the capacity of 8, and show as holes. Slots 8
    // and 9 are added by the resize and read undefined.
    EXPECT_EQ(Elements(array), "1|2|3|<hole>|<hole>|<hole>|<hole>|<hole>|undefined|undefined");
    EXPECT_FALSE(JS_HasProperty(array.pObj, "4"));

    PutNamed(array, "length", Real(10)); // the capacity already: only the length
    EXPECT_EQ(StoreOf(array)->m_slotCapacity, 10u);
    PutNamed(array, "length", Real(2));
    EXPECT_EQ(Elements(array), "1|2");
    EXPECT_EQ(StoreOf(array)->m_slotCapacity, 2u);
    PutNamed(array, "length", Real(0));
    // Length 0 gives up the slot memory altogether, so the write to element 3 below must grow from
    // a null pointer.
    EXPECT_EQ(StoreOf(array)->m_slots, nullptr);
    EXPECT_EQ(NumberOf(Get(array, "length")), 0);
    PutNamed(array, "3", Str("again"));
    EXPECT_EQ(Elements(array), "undefined|undefined|undefined|again");

    // "length" is an accessor, not enumerable.
    RValue own = Undefined();
    JS_GetOwnProperty(array.pObj, &own, "length");
    EXPECT_TRUE(JS_IsAccessorValue(&own));
    EXPECT_EQ(own.flags, uint32_t(VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE));
}

TEST_F(JSArrays, ElementReadsAndWritesByKey)
{
    RValue array = NewArray({Str("a"), Real(2)});
    PutNamed(array, "length", Real(3)); // element 2 a hole
    struct Case
    {
        RValue key;
        const char* expected;
    } cases[] = {
        {Real(1), "2"},         {Real(1.9), "2"},    {Real(-1), "undefined"},
        {Real(3), "undefined"}, {Real(2), "<hole>"}, {Undefined(), "undefined"},
    };
    for (const Case& c : cases)
    {
        RValue got = Undefined();
        // A read cuts a fractional key to its whole part, so 1.9 finds element 1. Keys outside the
        // length give undefined, a hole comes back as a hole, and each of these reads still
        // returns true.
        EXPECT_TRUE(JSArrayGet(&array, &c.key, &got));
        EXPECT_EQ(Show(Keep(got)), c.expected) << Show(c.key);
    }
    RValue got = Undefined();
    RValue notObject = Real(1);
    EXPECT_FALSE(JSArrayGet(&notObject, &notObject, &got));

    RValue index = Real(4);
    RValue value = Str("four");
    EXPECT_TRUE(JSArrayPut(&array, &index, &value));
    // Writing at 4 fills the gap at index 3 with undefined, but the hole at 2, already inside the
    // length, stays a hole.
    EXPECT_EQ(Elements(array), "a|2|<hole>|undefined|four");
    RValue fraction = Real(1.5);
    EXPECT_FALSE(JSArrayPut(&array, &fraction, &value)) << "a real key that is no index names nothing";
    RValue name = Str("label");
    // False means only that no element was written: the value is stored as an ordinary property,
    // as the next check shows.
    EXPECT_FALSE(JSArrayPut(&array, &name, &value));
    EXPECT_EQ(TextOf(Get(array, "label")), "four");

    // A descriptor of attributes alone keeps the element, or makes an absent one undefined.
    RValue attributesOnly{{0}, VALUE_FLAG_ENUMERABLE, VALUE_UNSET};
    EXPECT_EQ(JS_DefineOwnProperty(array.pObj, "0", &attributesOnly, false), JS_DEFINE_DONE);
    EXPECT_EQ(JS_DefineOwnProperty(array.pObj, "2", &attributesOnly, false), JS_DEFINE_DONE);
    EXPECT_EQ(Elements(array), "a|2|undefined|undefined|four");
}

TEST_F(JSArrays, ConstructorAndIsArray)
{
    RValue arrayConstructor = Global("Array");
    struct Case
    {
        // A single number is a length, while a single text or several arguments are elements. A
        // length must be whole and from 0 to 4294967295, so 4294967296 is the first one too large.
        std::vector<RValue> args;
        const char* elements; // null: RangeError
    } cases[] = {
        {{Real(3)}, "<hole>|<hole>|<hole>"},
        {{Real(0)}, ""},
        {{Int64(2)}, "<hole>|<hole>"},
        {{Str("3")}, "3"},
        {{Real(1), Real(2)}, "1|2"},
        {{}, ""},
        {{Real(-1)}, nullptr},
        {{Real(1.5)}, nullptr},
        {{Real(std::nan(""))}, nullptr},
        {{Real(4294967296.0)}, nullptr},
        {{Int64(-1)}, nullptr},
    };
    for (const Case& c : cases)
    {
        RValue result = Undefined();
        std::string error;
        try
        {
            // The routine is called directly, without the Call helper, so its exception arrives
            // here as a C++ exception and has to be caught.
            F_JSArrayCall(result, nullptr, nullptr, int(c.args.size()), const_cast<RValue*>(c.args.data()));
        }
        catch (const QXKSCException& e)
        {
            error = e.Message();
        }
        Keep(result);
        // A raised error also leaves its value and the unwinding flag in globals; both are cleared
        // so that the next row starts without a pending exception.
        FREE_RValue(&g_exceptionVar);
        g_fThrownExceptionUnwinding = false;
        if (!c.elements)
            EXPECT_EQ(error, Thrown("RangeError", "NoMessage")) << c.args.size();
        else
            EXPECT_EQ(Elements(result), c.elements);
    }
    // Called as a plain function, with no construction, Array still makes a new array.
    JSOutcome two = Call(arrayConstructor, Object(g_pGlobal), {Real(1), Str("b")});
    EXPECT_EQ(StoreOf(two.value)->m_slots[1].flags, uint32_t(VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE));
    EXPECT_EQ(Elements(Construct(arrayConstructor, {Real(2)}).value), "<hole>|<hole>");

    RValue isArray = Get(arrayConstructor, "isArray");
    // An engine array is a different kind of value from an Array object, and isArray accepts only
    // the latter.
    RValue engineArray = Undefined();
    engineArray.kind = VALUE_ARRAY;
    EXPECT_EQ(Show(Call(isArray, arrayConstructor).value), "false");
    EXPECT_EQ(Show(Call(isArray, arrayConstructor, {two.value}).value), "true");
    EXPECT_EQ(Show(Call(isArray, arrayConstructor, {engineArray}).value), "false");
    EXPECT_EQ(Show(Call(isArray, arrayConstructor, {Object(g_pGlobal)}).value), "false");
}

TEST_F(JSArrays, ElementWritesChargeTheStoreForTheCollector)
{
    RValue array = NewArray({});
    // The global object keeps the array alive through the collections below.
    g_pGlobal->Add("kept", array, 0);
    QXObjectBase* store = StoreOf(array);
    // Setting the generation by hand makes the store and its array old at once, while the element
    // created next is still young.
    store->m_generation = 2;
    array.pObj->m_generation = 2;
    QXObjectBase* element = NewStruct();
    RValue elementValue = Object(element);
    ASSERT_TRUE(SetArrayEntry(store, 20, &elementValue)); // grows, so the slots move
    // Young collections do not scan old objects in full, so the write must have let the collector
    // know that this old store now refers to a young object.
    for (int i = 0; i < 3; ++i)
        DoGenerationalGC(0);
    EXPECT_TRUE(Registered(element)) << "a young element of an old store survives young collections";
}
} // namespace
