// Object properties: define-own, delete (also on Arguments objects), put and get through
// accessors and prototypes, can-put, descriptors both ways and SameValue.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Javascript/JS_Properties.h"
#include "support/ObjectWorld.h"

namespace
{
// Short forms so that a table row fits on one line. OR-ed together they make the flags word a
// descriptor carries, and 0 means a property that is not enumerable, configurable or writable.
constexpr uint32_t E = VALUE_FLAG_ENUMERABLE;
constexpr uint32_t C = VALUE_FLAG_CONFIGURABLE;
constexpr uint32_t W = VALUE_FLAG_WRITABLE;

// Owns the reference held in v and releases it on leaving scope, also when an ASSERT returns
// early. Copying is deleted because two copies would release the same reference twice. Tests use
// it for texts and for results written by the called routine, and plain RValue for numbers and
// borrowed pointers.
struct Value
{
    RValue v{};
    Value() { v.kind = VALUE_UNDEFINED; }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() { FREE_RValue(&v); }
};

// With the default flags the value defines a frozen property, so tests that later change the
// property must pass C or W.
RValue Real(double number, uint32_t flags = 0)
{
    RValue value{};
    value.val = number;
    value.flags = flags;
    value.kind = VALUE_REAL;
    return value;
}

// The payload stays zero. In tables VALUE_OBJECT and VALUE_ACCESSOR built this way are only
// markers with a null pObj: the loops compare the kind alone or put a real accessor in their
// place.
RValue OfKind(uint32_t kind, uint32_t flags = 0)
{
    RValue value{};
    value.flags = flags;
    value.kind = kind;
    return value;
}

// A bool keeps its truth as 1.0 or 0.0 in val, which is why the tests read bool results through
// val.
RValue Truth(bool truth, uint32_t flags = 0)
{
    RValue value = Real(truth ? 1.0 : 0.0, flags);
    value.kind = VALUE_BOOL;
    return value;
}

// Borrows the pointer and counts no reference, so the object must be kept alive elsewhere, usually
// by the entry that NewObject or NewAccessor stores on the global object.
RValue ObjectOf(QXObjectBase* object, uint32_t flags = 0)
{
    RValue value{};
    value.pObj = object;
    value.flags = flags;
    value.kind = VALUE_OBJECT;
    return value;
}

// Catches only QXKSCException; another exception type leaves the lambda and fails the test. A null
// message is turned into the empty text, because building a std::string from null is undefined.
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

// What accessor routines saw.
struct Calls
{
    // The counters add up over a whole test and are cleared only by SetUp, so an expected count
    // covers every call made since the test began.
    int getter = 0;
    int setter = 0;
    QXObjectBase* self = nullptr;
    double value = 0.0;
} g_calls;

// The constant 11.0 marks a value that came from the getter: no property in these tests stores it
// on an object that is read through Getter.
void Getter(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    ++g_calls.getter;
    g_calls.self = AsObject(self);
    result = Real(11.0);
}

// Stores -1.0 when the argument count is not one, so a wrong call shows up as a wrong value
// instead of reading past the arguments.
void Setter(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    ++g_calls.setter;
    g_calls.self = AsObject(self);
    g_calls.value = argc == 1 ? args[0].val : -1.0;
}

class Properties : public ObjectWorld
{
protected:
    // The base set-up runs first because the tests need its global object; g_calls is cleared so
    // that counts from an earlier test do not leak in.
    void SetUp() override
    {
        ObjectWorld::SetUp();
        g_calls = {};
    }

    // A plain object kept alive by the global object while the test runs.
    QXObjectBase* NewObject()
    {
        QXObjectBase* object = JS_NewPlainObject();
        // The running number gives each object its own name. With a fixed name a second Store
        // would replace the first entry, and the first object would lose what keeps it alive.
        // NewAccessor draws on the same counter.
        Store(g_pGlobal, ("object" + std::to_string(m_objects++)).c_str(), object);
        return object;
    }

    // Builds an accessor object with the getter in entry 0 and the setter in entry 1. A null
    // routine leaves its entry as JS_NewAccessor made it, which is how the tests get accessors
    // with one half only.
    QXObjectBase* NewAccessor(BuiltinRoutine getter, BuiltinRoutine setter)
    {
        QXObjectBase* accessor = JS_NewAccessor();
        Store(g_pGlobal, ("accessor" + std::to_string(m_objects++)).c_str(), accessor);
        BuiltinRoutine routines[2] = {getter, setter};
        for (int entry = 0; entry < 2; ++entry)
        {
            if (!routines[entry]) continue;
            // The method is written straight into the entry with kind VALUE_ACCESSOR, not
            // VALUE_OBJECT. F_JS_ToPropertyDescriptor is expected to fill the entries of its
            // accessors with the same kind.
            RValue* cell = accessor->InternalGetQXVar(entry);
            cell->pObj = NewMethod(routines[entry]);
            cell->flags = 0;
            cell->kind = VALUE_ACCESSOR;
        }
        return accessor;
    }

    // Defines with throw false and the flags the value carries.
    static int Define(QXObjectBase* object, const char* name, RValue value)
    {
        // A rejection comes back as 0 without an error. Most callers use this for set-up and drop
        // the answer, so a rejected set-up shows only in the checks that follow.
        return JS_DefineOwnProperty(object, name, &value, false);
    }

    // Looks at the object alone, not at its prototype. An absent or deleted name reads as
    // VALUE_UNSET, which differs from a property that holds VALUE_UNDEFINED; several checks depend
    // on that difference.
    static RValue Own(QXObjectBase* object, const char* name)
    {
        RValue result;
        JS_GetOwnProperty(object, &result, name);
        return result;
    }

    static uint32_t OwnKind(QXObjectBase* object, const char* name)
    {
        RValue own = Own(object, name);
        return KIND_RValue(&own);
    }

    int m_objects = 0;
};
} // namespace

// Runs each row twice, with throw off and on, and checks both the answer and what is stored
// afterwards. A rejected define must leave the old property untouched, so for those rows the
// stored column repeats the current one.
TEST_F(Properties, DefineOwnSteps)
{
    enum CurrentKind
    {
        Absent,
        Data,
        Accessor
    };
    struct Row
    {
        const char* label;
        CurrentKind current;
        // For an Accessor row only the flags of this value are used; the number is ignored.
        RValue currentValue;
        RValue descriptor; // an accessor row stores an accessor in place of a real
        bool descriptorAccessor;
        bool extensible;
        int expected; // with throw false; a rejection also answers 2 with throw true
        // Kind and flags are compared for every row, the value itself only for reals. Accessor
        // rows expect VALUE_OBJECT here, since a property holds its accessor as an object value.
        RValue stored;
    };
    // NaN is unequal to itself under ==, so the NaN rows pass only if the define compares by the
    // same-value rule.
    const RValue nan = Real(std::nan(""));
    const std::vector<Row> rows = {
        {"new property", Absent, {}, Real(5, E | C | W), false, true, 1, Real(5, E | C | W)},
        {"not extensible", Absent, {}, Real(5, 7), false, false, 0, OfKind(VALUE_UNSET)},
        {"over undefined, whatever its flags", Data, OfKind(VALUE_UNDEFINED, 0), Real(5, 0), false, true, 1,
         Real(5, 0)},
        {"generic descriptor", Data, Real(5, 0), OfKind(VALUE_UNSET), false, true, 1, Real(5, 0)},
        {"frozen, same value and flags", Data, Real(5, 0), Real(5, 0), false, true, 1, Real(5, 0)},
        {"frozen, asks configurable", Data, Real(5, 0), Real(5, C), false, true, 0, Real(5, 0)},
        {"frozen, asks enumerable", Data, Real(5, 0), Real(5, E), false, true, 0, Real(5, 0)},
        {"frozen, asks writable", Data, Real(5, 0), Real(5, W), false, true, 0, Real(5, 0)},
        {"frozen, other value", Data, Real(5, 0), Real(6, 0), false, true, 0, Real(5, 0)},
        {"non-configurable may stop being enumerable", Data, Real(5, E), Real(5, 0), false, true, 1,
         Real(5, 0)},
        {"frozen booleans are never the same", Data, Truth(true, 0), Truth(true, 0), false, true, 0,
         Truth(true, 0)},
        {"frozen NaN is the same NaN", Data, nan, nan, false, true, 1, nan},
        {"frozen NaN against a number", Data, nan, Real(1, 0), false, true, 0, nan},
        {"writable, non-configurable", Data, Real(5, W), Real(6, W), false, true, 1, Real(6, W)},
        {"without value sets undefined", Data, Real(5, C | W), OfKind(VALUE_UNDEFINED, C | W), false, true, 1,
         OfKind(VALUE_UNDEFINED, C | W)},
        {"data to accessor keeps shared bits", Data, Real(5, E | C), Real(0, E | W), true, true, 1,
         OfKind(VALUE_OBJECT, E | W)},
        {"data to accessor, not configurable", Data, Real(5, E), Real(0, E), true, true, 0, Real(5, E)},
        {"accessor to data", Accessor, Real(0, C), Real(3, C | W), false, true, 1, Real(3, C | W)},
    };
    for (const Row& row : rows)
    {
        for (bool throwOnReject : {false, true})
        {
            // A fresh object for each run: an accepted define changes the property, and the second
            // run must start from the row's current state again.
            QXObjectBase* object = NewObject();
            if (row.current == Data) Define(object, "p", row.currentValue);
            if (row.current == Accessor)
                Define(object, "p", ObjectOf(NewAccessor(Getter, nullptr), row.currentValue.flags));
            // Cleared only after the current property is in place, because a non-extensible object
            // would reject the set-up define as well.
            if (!row.extensible) object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
            RValue descriptor = row.descriptor;
            if (row.descriptorAccessor)
                descriptor = ObjectOf(NewAccessor(nullptr, Setter), row.descriptor.flags);
            // Throwing changes only the rejected rows: an expected 0 becomes 2, while an accepted
            // define answers 1 either way. No row raises an exception, even with throw true.
            int expected = row.expected == 0 && throwOnReject ? 2 : row.expected;
            EXPECT_EQ(JS_DefineOwnProperty(object, "p", &descriptor, throwOnReject), expected) << row.label;
            RValue stored = Own(object, "p");
            EXPECT_EQ(KIND_RValue(&stored), KIND_RValue(&row.stored)) << row.label;
            EXPECT_EQ(stored.flags, row.stored.flags) << row.label;
            // JS_SameValue is used so that NaN matches NaN. Other kinds are left out: it never
            // calls two bools the same, and accessors are compared by pointer below.
            if (KIND_RValue(&stored) == VALUE_REAL && KIND_RValue(&row.stored) == VALUE_REAL)
            {
                EXPECT_TRUE(JS_SameValue(&stored, &row.stored)) << row.label;
            }
            // The property must hold the descriptor's own accessor object, neither a copy of it
            // nor the previous value.
            if (row.descriptorAccessor && row.expected == 1)
            {
                EXPECT_EQ(stored.pObj, descriptor.pObj) << row.label;
            }
        }
    }

    // Replacing one accessor by another raises an error of its own although throw is false. The
    // existing accessor is configurable, so this is not the rejection of a locked property.
    QXObjectBase* object = NewObject();
    Define(object, "p", ObjectOf(NewAccessor(Getter, nullptr), C));
    RValue other = ObjectOf(NewAccessor(nullptr, Setter), C);
    EXPECT_EQ(ErrorOf([&] { JS_DefineOwnProperty(object, "p", &other, false); }),
              "these are both accessors i guess??");
}

// Uses the reference count of a text to show that a define takes its own reference and that
// redefining gives the old one back.
TEST_F(Properties, DefineKeepsCountedCopies)
{
    QXObjectBase* object = NewObject();
    Value text;
    QXCreateString(&text.v, "held");
    text.v.flags = E | C | W;
    EXPECT_EQ(JS_DefineOwnProperty(object, "name", &text.v, false), 1);
    // One reference belongs to the local Value and one to the property. After the replacement
    // below only the local one is left, so the count returns to 1.
    EXPECT_EQ(text.v.pRefString->m_refCount.load(), 2);
    Value replacement;
    QXCreateString(&replacement.v, "other");
    replacement.v.flags = E | C | W;
    EXPECT_EQ(JS_DefineOwnProperty(object, "name", &replacement.v, false), 1);
    EXPECT_EQ(text.v.pRefString->m_refCount.load(), 1) << "the old value was released";
    EXPECT_STREQ(RValue_Text(object->FindValue("name")), "other");
}

// Separates two routines: JS_DeleteProperty removes the property and writes a bool result, while
// JS_Object_Delete only answers whether a delete would be allowed. The second half repeats the
// delete on an Arguments object, whose elements live in a separate store.
TEST_F(Properties, DeleteByNameAndOnArguments)
{
    QXObjectBase* object = NewObject();
    Define(object, "loose", Real(1, C));
    Define(object, "fixed", Real(2, 0));
    Value result;
    JS_DeleteProperty(object, &result.v, "loose", false);
    EXPECT_EQ(KIND_RValue(&result.v), VALUE_BOOL);
    EXPECT_EQ(result.v.val, 1.0);
    EXPECT_FALSE(JS_HasProperty(object, "loose")) << "a deleted entry reads as absent";
    // The own read must agree with JS_HasProperty: a deleted entry gives VALUE_UNSET, not a
    // leftover 1.
    RValue afterDelete = Own(object, "loose");
    EXPECT_EQ(KIND_RValue(&afterDelete), VALUE_UNSET);
    JS_DeleteProperty(object, &result.v, "fixed", false);
    EXPECT_EQ(result.v.val, 0.0);
    EXPECT_EQ(ErrorOf([&] { JS_DeleteProperty(object, &result.v, "fixed", true); }),
              "Trying to delete a non-configurable variable in a strict mode script.");
    // A name that was never there counts as deleted, so the answer is 1. Compare the Arguments
    // object below, where an element index past the end answers 0.
    JS_DeleteProperty(object, &result.v, "never named", false);
    EXPECT_EQ(result.v.val, 1.0);
    // A later write reuses the entry.
    RValue again = Real(3, E | C | W);
    JS_Object_Put(object, &again, "loose", false);
    RValue reused = Own(object, "loose");
    EXPECT_EQ(reused.val, 3.0);
    EXPECT_EQ(reused.flags, E | C | W);

    // Both a configurable and an absent name answer true, so the throw argument has no effect
    // here; it matters only for the non-configurable one.
    EXPECT_TRUE(JS_Object_Delete(object, "loose", true));
    EXPECT_TRUE(JS_Object_Delete(object, "absent", true));
    EXPECT_FALSE(JS_Object_Delete(object, "fixed", false));
    EXPECT_EQ(ErrorOf([&] { JS_Object_Delete(object, "fixed", true); }), "NoMessage");
    EXPECT_TRUE(JS_HasProperty(object, "fixed")) << "the test removes nothing";

    // An Arguments object with three elements.
    QXObjectBase* arguments = NewObject();
    // A plain object is made to act as Arguments by three settings: the class text, the routine
    // that reads own properties, and an element store placed in JS_ENTRY_ELEMENTS.
    arguments->m_class = "Arguments";
    arguments->m_getOwnProperty = JS_Argument_Get;
    QXObjectBase* store = QXObjectBase::Alloc(3, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    *arguments->InternalGetQXVar(JS_ENTRY_ELEMENTS) = ObjectOf(store);
    // The elements become 10, 11 and 12, so a shifted or wrongly addressed element would show by
    // its value.
    for (int i = 0; i < 3; ++i)
        *store->InternalGetQXVar(i) = Real(10 + i, E | C | W);

    JS_DeleteProperty(arguments, &result.v, "5", false);
    EXPECT_EQ(result.v.val, 0.0) << "element 5 of 3";
    JS_DeleteProperty(arguments, &result.v, "1", false);
    EXPECT_EQ(result.v.val, 1.0);
    // Deleting an element leaves a hole instead of closing up: element 1 becomes undefined with no
    // flags, and element 2 still holds 12.
    EXPECT_EQ(store->m_slotCount, 3u) << "the element count stays";
    RValue element = Own(arguments, "1");
    EXPECT_EQ(KIND_RValue(&element), VALUE_UNDEFINED);
    EXPECT_EQ(element.flags, 0u);
    element = Own(arguments, "2");
    EXPECT_EQ(element.val, 12.0);

    // Element writes go to the store, other names to the object.
    RValue seven = Real(7, E);
    // The write takes over the flags of the value too: element 0 had E, C and W and now has only
    // E. A delete or define that follows sees these new flags.
    JS_Argument_Put(arguments, &seven, "0");
    EXPECT_EQ(Own(arguments, "0").val, 7.0);
    EXPECT_EQ(Own(arguments, "0").flags, E);
    // "named" is no element index, so it becomes an ordinary property of the object, and the store
    // keeps its three elements.
    JS_Argument_Put(arguments, &seven, "named");
    EXPECT_EQ(Own(arguments, "named").val, 7.0);
    EXPECT_EQ(store->m_slotCount, 3u);
}

// The object starts without own properties, so each put and get first has to find the name on the
// prototype. The properties there cover a full accessor, both half accessors, a writable value and
// a frozen one.
TEST_F(Properties, PutAndGetThroughAccessorsAndPrototypes)
{
    QXObjectBase* prototype = NewObject();
    Define(prototype, "viaSetter", ObjectOf(NewAccessor(Getter, Setter), C));
    Define(prototype, "getterOnly", ObjectOf(NewAccessor(Getter, nullptr), C));
    Define(prototype, "shared", Real(1, W));
    Define(prototype, "frozen", Real(1, 0));
    QXObjectBase* object = NewObject();
    object->m_prototype = prototype;

    RValue five = Real(5);
    JS_Object_Put(object, &five, "viaSetter", false);
    // The inherited setter takes the put over: it runs once with the value 5, and no own property
    // appears on the object.
    EXPECT_EQ(g_calls.setter, 1);
    EXPECT_EQ(g_calls.self, object) << "the setter runs with the starting object";
    EXPECT_EQ(g_calls.value, 5.0);
    EXPECT_EQ(OwnKind(object, "viaSetter"), VALUE_UNSET);

    // An inherited writable value is shadowed, not changed. The new own property gets E, C and W
    // although the value carries no flags and the prototype's property has only W.
    JS_Object_Put(object, &five, "shared", false);
    EXPECT_EQ(Own(object, "shared").val, 5.0);
    EXPECT_EQ(Own(object, "shared").flags, E | C | W);
    EXPECT_EQ(Own(prototype, "shared").val, 1.0);

    // An inherited read-only property blocks the put even though the object itself is extensible
    // and has no such property.
    EXPECT_FALSE(JS_CanPut(object, "frozen"));
    JS_Object_Put(object, &five, "frozen", false);
    EXPECT_EQ(OwnKind(object, "frozen"), VALUE_UNSET) << "a rejected put is silent";
    EXPECT_EQ(ErrorOf([&] { JS_Object_Put(object, &five, "frozen", true); }), "NoMessage");

    // A put that the define-own routine rejects is silent even when throwing is asked: an
    // inherited writable property passes can-put whatever the object's extensibility.
    Define(prototype, "inherited", Real(1, W));
    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_EQ(ErrorOf([&] { JS_Object_Put(object, &five, "inherited", true); }), "");
    EXPECT_EQ(OwnKind(object, "inherited"), VALUE_UNSET);
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;

    Value result;
    F_JS_Object_Get(object, &result.v, "getterOnly");
    // The count of 1 also shows that the earlier put to "viaSetter" did not run that accessor's
    // getter.
    EXPECT_EQ(g_calls.getter, 1);
    // The getter runs with the object the read began on, not with the prototype that holds the
    // accessor.
    EXPECT_EQ(g_calls.self, object);
    EXPECT_EQ(result.v.val, 11.0);
    Define(prototype, "setterOnly", ObjectOf(NewAccessor(nullptr, Setter), C));
    // An accessor without a getter reads as undefined, while a name found nowhere on the chain
    // reads as unset, so a caller can tell the two apart.
    F_JS_Object_Get(object, &result.v, "setterOnly");
    EXPECT_EQ(KIND_RValue(&result.v), VALUE_UNDEFINED);
    F_JS_Object_Get(object, &result.v, "shared");
    EXPECT_EQ(result.v.val, 5.0) << "the own property shadows the prototype's";
    F_JS_Object_Get(object, &result.v, "nowhere");
    EXPECT_EQ(KIND_RValue(&result.v), VALUE_UNSET);
}

// Covers own and inherited properties crossed with extensibility, then an object without a
// prototype.
TEST_F(Properties, CanPut)
{
    struct Row
    {
        const char* label;
        bool own;        // the property is the object's own, else the prototype's
        RValue property; // VALUE_OBJECT: an accessor with a setter, VALUE_ACCESSOR: without
        bool extensible;
        bool expected;
    };
    // For a value other than undefined, W decides, own or inherited: the inherited writable row
    // passes although the object is not extensible. An undefined property without W still allows
    // the put as long as the object is extensible.
    const Row rows[] = {
        {"own writable", true, Real(1, W), true, true},
        {"own read-only", true, Real(1, 0), true, false},
        {"own undefined, extensible", true, OfKind(VALUE_UNDEFINED, 0), true, true},
        {"own undefined, not extensible", true, OfKind(VALUE_UNDEFINED, 0), false, false},
        {"own accessor with setter", true, OfKind(VALUE_OBJECT), true, true},
        {"own accessor without setter", true, OfKind(VALUE_ACCESSOR), true, false},
        {"inherited read-only, extensible", false, Real(1, 0), true, false},
        {"inherited writable, not extensible", false, Real(1, W), false, true},
        {"inherited accessor: extensibility", false, OfKind(VALUE_ACCESSOR), false, false},
        {"inherited undefined: extensibility", false, OfKind(VALUE_UNDEFINED, 0), true, true},
    };
    for (const Row& row : rows)
    {
        QXObjectBase* prototype = NewObject();
        QXObjectBase* object = NewObject();
        object->m_prototype = prototype;
        RValue property = row.property;
        // The order of these two replacements matters. ObjectOf yields kind VALUE_OBJECT, so if
        // the VALUE_ACCESSOR marker were replaced first, the other test would then match it and
        // swap in an accessor with a setter.
        if (KIND_RValue(&property) == VALUE_OBJECT) property = ObjectOf(NewAccessor(nullptr, Setter), C);
        if (KIND_RValue(&property) == VALUE_ACCESSOR) property = ObjectOf(NewAccessor(Getter, nullptr), C);
        Define(row.own ? object : prototype, "p", property);
        // Only the object loses extensibility, never the prototype, and only after the define,
        // which would otherwise be rejected for the object's own property.
        if (!row.extensible) object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
        EXPECT_EQ(JS_CanPut(object, "p"), row.expected) << row.label;
    }
    // With neither an own property nor a prototype, the answer follows the extensible flag alone.
    QXObjectBase* orphan = NewObject();
    orphan->m_prototype = nullptr;
    EXPECT_TRUE(JS_CanPut(orphan, "p"));
    orphan->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    EXPECT_FALSE(JS_CanPut(orphan, "p"));
}

// Builds a source object from each row's fields and converts it. Status 0 means a descriptor was
// made; status 1 means the fields were refused and the result stays unset with no flags.
TEST_F(Properties, ToPropertyDescriptor)
{
    CScriptRef* function = NewMethod(Getter);
    Store(g_pGlobal, "function", function);
    RValue text{};
    enum Field
    {
        None,
        Number,
        Function,
        Undefined,
        Text
    };
    struct Row
    {
        const char* label;
        // The order must match the names array in the loop, which pairs fields and names by index.
        Field value, enumerable, configurable, writable, get, set;
        int status;
        uint32_t kind; // VALUE_ACCESSOR: an accessor object value
        uint32_t flags;
    };
    // An attribute that is not given counts as off: with value and writable alone the flags are
    // just W. Mixing value or writable with get or set is refused, whatever else is given.
    const Row rows[] = {
        {"value and writable", Number, None, None, Number, None, None, 0, VALUE_REAL, W},
        {"attributes only", None, Number, Text, None, None, None, 0, VALUE_UNDEFINED, E},
        {"getter", None, Number, None, None, Function, None, 0, VALUE_ACCESSOR, E},
        {"undefined getter and a setter", None, None, None, None, Undefined, Function, 0, VALUE_ACCESSOR, 0},
        {"getter not callable", None, None, None, None, Number, None, 1, VALUE_UNSET, 0},
        {"value and getter", Number, None, None, None, Function, None, 1, VALUE_UNSET, 0},
        {"writable and setter", None, None, None, Number, None, Function, 1, VALUE_UNSET, 0},
    };
    // Number is 1, so the same field value can serve as a stored value, as a true attribute or as
    // something that cannot be called.
    auto fieldValue = [&](Field field) -> RValue
    {
        switch (field)
        {
        case Number:
            return Real(1, E | C | W);
        case Function:
            return ObjectOf(function, E | C | W);
        case Undefined:
            return OfKind(VALUE_UNDEFINED, E | C | W);
        case Text:
            return text;
        default:
            return OfKind(VALUE_UNSET);
        }
    };
    // The lambda captured text by reference, so it can be filled after the lambda is defined, but
    // it must be filled before the loop first calls it.
    QXCreateString(&text, "");
    text.flags = E | C | W;
    for (const Row& row : rows)
    {
        QXObjectBase* source = NewObject();
        const Field fields[] = {row.value, row.enumerable, row.configurable, row.writable, row.get, row.set};
        const char* names[] = {"value", "enumerable", "configurable", "writable", "get", "set"};
        // A None field is not defined at all, unlike Undefined, which defines the name with an
        // undefined value. The row with an undefined getter depends on this difference.
        for (int i = 0; i < 6; ++i)
            if (fields[i] != None) Define(source, names[i], fieldValue(fields[i]));
        Value descriptor;
        RValue sourceValue = ObjectOf(source);
        EXPECT_EQ(F_JS_ToPropertyDescriptor(&descriptor.v, &sourceValue), row.status) << row.label;
        if (row.kind == VALUE_ACCESSOR)
        {
            ASSERT_TRUE(JS_IsAccessorDescriptor(&descriptor.v)) << row.label;
            // The getter entry exists even when get was undefined or not given as a function: its
            // kind is VALUE_ACCESSOR and its pointer is null.
            RValue* getter = descriptor.v.pObj->InternalReadQXVar(JS_ACCESSOR_GETTER);
            ASSERT_NE(getter, nullptr) << row.label;
            EXPECT_EQ(KIND_RValue(getter), VALUE_ACCESSOR) << row.label;
            EXPECT_EQ(getter->pObj, row.get == Function ? function : nullptr) << row.label;
        }
        else
        {
            EXPECT_EQ(KIND_RValue(&descriptor.v), row.kind) << row.label;
        }
        EXPECT_EQ(descriptor.v.flags, row.flags) << row.label;
    }
    // Can be released here because each source object took its own counted copy when it was
    // defined.
    FREE_RValue(&text);

    // Fields are found on the prototype too; a non-object is no descriptor.
    QXObjectBase* base = NewObject();
    Define(base, "value", Real(4, 0));
    QXObjectBase* derived = NewObject();
    derived->m_prototype = base;
    Value descriptor;
    RValue derivedValue = ObjectOf(derived);
    EXPECT_EQ(F_JS_ToPropertyDescriptor(&descriptor.v, &derivedValue), 0);
    EXPECT_EQ(descriptor.v.val, 4.0);
    RValue number = Real(3);
    EXPECT_EQ(F_JS_ToPropertyDescriptor(&descriptor.v, &number), 1);

    // An engine array is neither accepted nor refused as a getter: the callable test raises an
    // error for a kind it does not handle, where a plain number only gives status 1.
    QXObjectBase* badGetter = NewObject();
    Value array;
    array.v.kind = VALUE_ARRAY;
    array.v.flags = E | C | W;
    JS_DefineOwnProperty(badGetter, "get", &array.v, false);
    RValue badValue = ObjectOf(badGetter);
    EXPECT_EQ(ErrorOf([&] { F_JS_ToPropertyDescriptor(&descriptor.v, &badValue); }),
              "unhandled type for JS_IsCallable 2");
}

// Turns a descriptor into an object and back, and expects the value and flags to survive the round
// trip.
TEST_F(Properties, FromPropertyDescriptorAndBack)
{
    Value result;
    RValue data = Real(5, E | W);
    F_JS_FromPropertyDescriptor(&result.v, &data);
    ASSERT_EQ(KIND_RValue(&result.v), VALUE_OBJECT);
    QXObjectBase* object = result.v.pObj;
    // Storing it on the global object keeps it alive after result is overwritten. The same name is
    // used again for the accessor case, which lets go of this one.
    Store(g_pGlobal, "descriptorObject", object);
    struct Field
    {
        const char* name;
        uint32_t kind;
        double value;
    };
    // Flags E and W on the value 5 become value 5, writable 1, enumerable 1 and configurable 0.
    // Each of the four fields is itself enumerable, configurable and writable, whatever the
    // descriptor's flags were.
    for (const Field& field : {Field{"value", VALUE_REAL, 5.0}, Field{"writable", VALUE_BOOL, 1.0},
                               Field{"enumerable", VALUE_BOOL, 1.0}, Field{"configurable", VALUE_BOOL, 0.0}})
    {
        RValue own = Own(object, field.name);
        EXPECT_EQ(KIND_RValue(&own), field.kind) << field.name;
        EXPECT_EQ(own.val, field.value) << field.name;
        EXPECT_EQ(own.flags, E | C | W) << field.name;
    }
    Value back;
    EXPECT_EQ(F_JS_ToPropertyDescriptor(&back.v, &result.v), 0);
    EXPECT_TRUE(JS_SameValue(&back.v, &data));
    EXPECT_EQ(back.v.flags, data.flags);

    QXObjectBase* accessor = NewAccessor(Getter, nullptr);
    RValue accessorDescriptor = ObjectOf(accessor, C);
    F_JS_FromPropertyDescriptor(&result.v, &accessorDescriptor);
    object = result.v.pObj;
    Store(g_pGlobal, "descriptorObject", object);
    RValue get = Own(object, "get");
    RValue set = Own(object, "set");
    // The accessor's entry has kind VALUE_ACCESSOR, but a script must see an ordinary object
    // value, so the kind changes while the pointer stays the same.
    EXPECT_EQ(KIND_RValue(&get), VALUE_OBJECT);
    EXPECT_EQ(get.pObj, accessor->InternalReadQXVar(JS_ACCESSOR_GETTER)->pObj);
    EXPECT_EQ(KIND_RValue(&set), VALUE_OBJECT);
    EXPECT_EQ(set.pObj, nullptr) << "an absent setter is an empty object value";
    EXPECT_EQ(OwnKind(object, "value"), VALUE_UNSET);
    EXPECT_EQ(Own(object, "configurable").val, 1.0);

    // Both kinds give undefined instead of an object, even though W is set, so flags alone do not
    // make a descriptor.
    for (uint32_t kind : {VALUE_UNSET, VALUE_UNDEFINED})
    {
        RValue nothing = OfKind(kind, W);
        F_JS_FromPropertyDescriptor(&result.v, &nothing);
        EXPECT_EQ(KIND_RValue(&result.v), VALUE_UNDEFINED);
    }
    // The loop above has overwritten result, but object is still valid through its entry on the
    // global object. Reading a missing name gives an unset value, which counts as the generic
    // descriptor.
    RValue nothing = Own(object, "nothing");
    EXPECT_TRUE(JS_IsGenericDescriptor(&nothing));
    EXPECT_TRUE(JS_IsDataDescriptor(&data));
    EXPECT_FALSE(JS_IsDataDescriptor(&accessorDescriptor));
}

// Compares pairs of values directly. The rule matters beyond this test, because define-own uses it
// to decide whether a frozen property is being changed.
TEST_F(Properties, SameValue)
{
    QXObjectBase* a = NewObject();
    QXObjectBase* b = NewObject();
    Value x;
    Value y;
    // Two separately created texts, so the row comparing them needs equality by content.
    QXCreateString(&x.v, "same");
    QXCreateString(&y.v, "same");
    RValue int32 = OfKind(VALUE_INT32);
    int32.v32 = 4;
    RValue otherHalf = int32;
    otherHalf.v64 |= int64_t(1) << 40; // the high half of an int32 carries no meaning
    RValue int64 = OfKind(VALUE_INT64);
    int64.v64 = 4;
    struct Row
    {
        const char* label;
        RValue x, y;
        bool same;
    };
    // A bool is not the same even as an equal bool, which matches the frozen boolean row in
    // DefineOwnSteps. Different number kinds are never converted: 4 as a real, an int32 and an
    // int64 all differ.
    const Row rows[] = {
        {"equal reals", Real(2), Real(2), true},
        {"NaN and NaN", Real(std::nan("")), Real(std::nan("")), true},
        {"NaN and a number", Real(std::nan("")), Real(0), false},
        {"texts by content", x.v, y.v, true},
        {"undefined", OfKind(VALUE_UNDEFINED), OfKind(VALUE_UNDEFINED), true},
        {"null", OfKind(VALUE_NULL), OfKind(VALUE_NULL), true},
        {"same object", ObjectOf(a), ObjectOf(a), true},
        {"other object", ObjectOf(a), ObjectOf(b), false},
        {"bools never", Truth(true), Truth(true), false},
        {"int32 by value", int32, otherHalf, true},
        {"kinds differ", int32, int64, false},
        {"real against int64", Real(4), int64, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(JS_SameValue(&row.x, &row.y), row.same) << row.label;
}
