// Language hooks: the registration order, typeof and instanceof, the literals, new, the for-in
// order, and the test and print hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/Function.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Array.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Hooks.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"
#include "support/CaptureConsole.h"
#include "JSProjectWorld.h"
#include "support/ObjectWorld.h"

namespace
{
// A value released by the test.
struct Value
{
    RValue v;
    // Starting as undefined gives the destructor a defined value to release even when no hook ever
    // wrote a result.
    Value() : v{{0}, 0, VALUE_UNDEFINED} {}
    // Takes over the raw value's reference without adding one, so whoever passed it must not
    // release it as well.
    explicit Value(const RValue& raw) : v(raw) {}
    // A copy would hold the same reference without counting it, and both destructors would release
    // it.
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() { FREE_RValue(&v); }
};

RValue Real(double number)
{
    RValue value{};
    value.val = number;
    value.kind = VALUE_REAL;
    return value;
}

// The payload stays zero, so a case built this way depends on the kind alone. Kinds whose number
// matters, such as the 64-bit integer in TypeofByKind, get their payload set afterwards.
RValue KindOnly(uint32_t kind)
{
    RValue value{};
    value.kind = kind;
    return value;
}

std::string TextOf(const RValue& value)
{
    // The second condition guards std::string against a string value whose text pointer is null.
    return KIND_RValue(&value) == VALUE_STRING && RValue_Text(&value) ? RValue_Text(&value)
                                                                      : "<not a string>";
}

// The hooks in a script-object project, with the text an uncaught error of the object model gives.
class Hooks : public JSProjectWorld
{
protected:
    // The text is compared exactly, including the two newlines at its end. A TypeError with text
    // "x" gives "Unable to find a handler for exception TypeError: x" and then those newlines.
    static std::string Uncaught(const char* kind, const char* text)
    {
        return std::string("Unable to find a handler for exception ") + kind + ": " + text + "\n\n";
    }

    // Keeps an object alive through the global object.
    static QXObjectBase* Keep(QXObjectBase* object)
    {
        // The counter lives as long as the process, so the names keep0, keep1 and so on do not
        // repeat and a later object never replaces one kept earlier.
        static int counter = 0;
        Store(g_pGlobal, ("keep" + std::to_string(counter++)).c_str(), object);
        return object;
    }
};

TEST(HookTable, RegistersThe32HooksInOrder)
{
    // Names and argument counts are written out instead of being read from the table under test,
    // so a row that is added, dropped or moved fails here.
    const std::vector<std::pair<std::string, int>> golden = {
        {"$PRINT", 1},
        {"$FAIL", 1},
        {"$ERROR", 1},
        {"ERROR", 1},
        {"testFailed", 1},
        {"@@typeof@@", 1},
        {"@@new@@", 1},
        {"@@delete@@", 1},
        {"@@try_hook@@", 2},
        {"@@try_unhook@@", 0},
        {"exception_unhandled_handler", 1},
        {"@@throw@@", 1},
        {"@@finish_catch@@", 0},
        {"@@finish_finally@@", 0},
        {"@@script_ref@@", 0},
        {"@@instanceof@@", 2},
        {"@@This@@", 0},
        {"@@Null@@", 0},
        {"@@NullObject@@", 0},
        {"@@Other@@", 0},
        {"@@Global@@", 0},
        {"@@GetInstance@@", 1},
        {"@@GlobalScope@@", 0},
        {"@@NewKSCArray@@", 0},
        {"@@NewArray@@", 0},
        {"@@NewObject@@", 0},
        {"@@NewKSCObject@@", 0},
        {"@@NewProperty@@", 0},
        {"@@CopyStatic@@", 1},
        {"@@ForInIterator@@", 0},
        {"@@ForInIteratorGetNext@@", 0},
        {"@@ForInIteratorDelete@@", 0},
    };
    // The row count below is right only when the table starts empty, so earlier registrations are
    // dropped first. The same call at the end leaves none of these rows to later tests.
    FINALIZE_Code_Function();
    InitJavaScriptFunctions();
    // This one is an assertion because the loop indexes golden by the_numb; a longer table would
    // read past the vector's end.
    ASSERT_EQ(the_numb, int32_t(golden.size()));
    for (int i = 0; i < the_numb; ++i)
    {
        EXPECT_EQ(the_functions[i].name, golden[size_t(i)].first) << "row " << i;
        EXPECT_EQ(the_functions[i].argc, golden[size_t(i)].second) << the_functions[i].name;
        EXPECT_NE(the_functions[i].routine, nullptr) << the_functions[i].name;
    }
    EXPECT_EQ(the_functions[Function_Find("$ERROR")].routine, the_functions[Function_Find("$FAIL")].routine);
    FINALIZE_Code_Function();
}

// The kind decides most answers, but an object value needs a look at the object itself: a method
// gives "function", a struct "object", and an object value with a null pointer also "object".
TEST_F(Hooks, TypeofByKind)
{
    QXObjectBase* structure = Keep(NewStruct());
    CScriptRef* method = NewMethod(nullptr);
    Keep(method);
    // The case table holds a plain copy of this string value without a reference of its own; only
    // this Value releases it.
    Value text;
    QXCreateString(&text.v, "t");
    RValue int64 = KindOnly(VALUE_INT64);
    int64.v64 = 5;
    const struct
    {
        RValue value;
        const char* name;
    } cases[] = {
        {Real(1), "number"},
        {KindOnly(VALUE_INT32), "number"},
        {int64, "number"},
        {text.v, "string"},
        {KindOnly(VALUE_UNDEFINED), "undefined"},
        {KindOnly(VALUE_UNSET), "undefined"},
        {ObjectValueOf(method), "function"},
        {ObjectValueOf(structure), "object"},
        {ObjectValueOf(nullptr), "object"},
        {KindOnly(VALUE_NULL), "object"},
        {KindOnly(VALUE_BOOL), "boolean"},
        {KindOnly(VALUE_ARRAY), "[[unknown]]"},
        {KindOnly(VALUE_PTR), "[[unknown]]"},
        {KindOnly(VALUE_VEC3), "[[unknown]]"},
        {KindOnly(VALUE_VEC4), "[[unknown]]"},
        {KindOnly(VALUE_VEC44), "[[unknown]]"},
        {KindOnly(VALUE_ACCESSOR), "[[unknown]]"},
        {KindOnly(VALUE_ITERATOR), "[[unknown]]"},
    };
    for (const auto& c : cases)
    {
        // A new result in each turn releases the previous case's string and keeps an old answer
        // from passing for a new one.
        Value result;
        // The cases are const while the hook takes a mutable argument pointer, so each call gets a
        // copy.
        RValue argument = c.value;
        F_JSTypeof(result.v, nullptr, nullptr, 1, &argument);
        EXPECT_EQ(TextOf(result.v), c.name) << "kind " << KIND_RValue(&c.value);
    }
}

// The answer depends on whether the object in the constructor's prototype-holder entry appears on
// the value's prototype chain. The search begins at the value's prototype and not at the value,
// which is why the prototype itself is no instance. A value that is no object answers false,
// whereas an unusable constructor raises an error.
TEST_F(Hooks, InstanceofCases)
{
    // function F with F.prototype on the chain of `made`, not on `other`.
    CScriptRef* function = JS_SetupFunction(nullptr, 0, true);
    Keep(function);
    QXObjectBase* prototype = Keep(JS_NewPlainObject());
    // The holder entry is what instanceof compares with; the function's own m_prototype plays no
    // part in the link to `made`.
    RValue* holder = function->InternalGetQXVar(JS_ENTRY_PROTOTYPE_HOLDER);
    *holder = ObjectValueOf(prototype);
    QXObjectBase* made = Keep(JS_NewPlainObject());
    made->m_prototype = prototype;
    QXObjectBase* unrelated = Keep(JS_NewPlainObject());
    // A method from NewMethod is a function object but has no has-instance routine, so it fails
    // with text (1), while a plain object as constructor fails with text (2).
    CScriptRef* noTest = NewMethod(nullptr);
    Keep(noTest);
    // Passing false leaves out the prototype holder. The function gets past the has-instance check
    // and fails only when the prototype is needed.
    CScriptRef* noHolder = JS_SetupFunction(nullptr, 0, false);
    Keep(noHolder);

    const struct
    {
        const char* name;
        RValue constructor;
        RValue value;
        // Kind and text are joined by a bar, as in "TypeError|some text", and split in the loop
        // below.
        const char* error; // null: no error
        double answer;
    } cases[] = {
        {"on the chain", ObjectValueOf(function), ObjectValueOf(made), nullptr, 1},
        {"not on the chain", ObjectValueOf(function), ObjectValueOf(unrelated), nullptr, 0},
        {"the prototype itself", ObjectValueOf(function), ObjectValueOf(prototype), nullptr, 0},
        {"a number", ObjectValueOf(function), Real(3), nullptr, 0},
        {"empty constructor", ObjectValueOf(nullptr), ObjectValueOf(made), nullptr, 0},
        {"unset value", ObjectValueOf(function), KindOnly(VALUE_UNSET),
         "ReferenceError|lhs of instanceof does not exist", 0},
        {"unset constructor", KindOnly(VALUE_UNSET), ObjectValueOf(made),
         "ReferenceError|rhs of instanceof does not exist", 0},
        {"number constructor", Real(1), ObjectValueOf(made),
         "TypeError|Trying to look for instances of something which isn't an object", 0},
        {"struct constructor", ObjectValueOf(made), ObjectValueOf(made),
         "TypeError|Trying to find instances of something which isn't a function (2)", 0},
        {"no has-instance", ObjectValueOf(noTest), ObjectValueOf(made),
         "TypeError|Trying to find instances of something which isn't a function (1)", 0},
        {"no prototype holder", ObjectValueOf(noHolder), ObjectValueOf(made),
         "TypeError|Left-hand side of instanceof is not an object", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Value result;
        // The hook takes the constructor first and the tested value second, the reverse of the
        // order in a script's `value instanceof constructor`.
        RValue args[2] = {c.constructor, c.value};
        std::string error = ErrorOf([&] { F_JSInstanceOf(result.v, nullptr, nullptr, 2, args); });
        if (c.error)
        {
            std::string expected = c.error;
            // For "ReferenceError|lhs of instanceof does not exist" the bar is at 14: the first 14
            // characters are the kind, and the text begins at 15.
            const size_t bar = expected.find('|');
            EXPECT_EQ(error, Uncaught(expected.substr(0, bar).c_str(), expected.substr(bar + 1).c_str()));
            // A call that raised has no answer to check, so the result expectations are skipped.
            continue;
        }
        EXPECT_EQ(error, "");
        EXPECT_EQ(KIND_RValue(&result.v), VALUE_BOOL);
        EXPECT_EQ(result.v.val, c.answer);
    }
}

// Packs what the construct routine was given into one number, a decimal place for each fact: the
// first argument in the lowest two digits, the argument count in hundreds, 1000 when self is on
// top of the context stack and 10000 when other is not null. The first argument must therefore
// stay from 0 to 99 for the places to remain readable.
void ConstructMarker(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The old content is released before the fields are overwritten; otherwise a string or object
    // left in result would lose its reference.
    FREE_RValue(&result);
    result.val = argc * 100 + (argc > 0 ? args[0].val : 0) +
                 (AsObject(self) == GetContextStackTop() ? 1000 : 0) + (other == nullptr ? 0 : 10000);
    result.kind = VALUE_REAL;
}

TEST_F(Hooks, NewRunsTheConstructRoutine)
{
    CScriptRef* function = JS_SetupFunction(nullptr, 0, false);
    Keep(function);
    function->m_construct = ConstructMarker;
    Value result;
    RValue args[2] = {ObjectValueOf(function), Real(7)};
    // The constructor in args[0] is taken off, so the routine sees one argument, the 7. The
    // calling self is null and the calling other is the global object; the 10000 in the sum
    // therefore shows that other was passed on.
    F_JSNew(result.v, nullptr, AsInstance(g_pGlobal), 2, args);
    EXPECT_EQ(result.v.val, 10000 + 1000 + 100 + 7)
        << "other passed, self on the context stack, one argument";

    // From here the same function object lacks only its construct routine, which separates "does
    // not have a constructor" from "isn't a function". The cases after it move outward: an object
    // that is no function, an unset value, then a number.
    function->m_construct = nullptr;
    EXPECT_EQ(ErrorOf([&] { F_JSNew(result.v, nullptr, nullptr, 1, args); }),
              Uncaught("TypeError", "Trying to construct something that does not have a constructor"));
    RValue structure = ObjectValueOf(Keep(NewStruct()));
    EXPECT_EQ(ErrorOf([&] { F_JSNew(result.v, nullptr, nullptr, 1, &structure); }),
              Uncaught("TypeError", "Trying to construct something that isn't a function"));
    RValue unset = KindOnly(VALUE_UNSET);
    EXPECT_EQ(ErrorOf([&] { F_JSNew(result.v, nullptr, nullptr, 1, &unset); }),
              Uncaught("ReferenceError", "Trying to find a constructor which does not exist"));
    RValue number = Real(1);
    EXPECT_EQ(ErrorOf([&] { F_JSNew(result.v, nullptr, nullptr, 1, &number); }),
              Uncaught("TypeError", "Trying to construct something which isn't an object"));
}

TEST_F(Hooks, Literals)
{
    Value a, b;
    QXCreateString(&a.v, "a");
    QXCreateString(&b.v, "b");
    // Names and values alternate, so six arguments make three pairs. The string "a" appears twice
    // on purpose, and both copies borrow the reference held by `a`.
    RValue pairs[6] = {a.v, Real(1), b.v, Real(2), a.v, Real(3)};
    Value object;
    F_JSNewObject(object.v, nullptr, nullptr, 6, pairs);
    ASSERT_EQ(KIND_RValue(&object.v), VALUE_OBJECT);
    RValue member;
    JS_GetOwnProperty(object.v.pObj, &member, "a");
    EXPECT_EQ(member.val, 3) << "a repeated name keeps the last value";
    EXPECT_EQ(member.flags, uint32_t(7));
    EXPECT_STREQ(object.v.pObj->m_class, "Object");
    Value empty;
    F_JSNewObject(empty.v, nullptr, nullptr, 0, nullptr);
    // An object without properties may have no hash at all, and that counts as zero names here.
    EXPECT_EQ(empty.v.pObj->m_propertyHash ? empty.v.pObj->m_propertyHash->m_numUsed : 0, 0);

    // An engine array of the arguments.
    Value array;
    RValue elements[3] = {Real(4), a.v, Real(6)};
    F_NewKSCArray(array.v, AsInstance(g_pGlobal), nullptr, 3, elements);
    ASSERT_EQ(KIND_RValue(&array.v), VALUE_ARRAY);
    // A count of one means the result alone holds the new array, so releasing `array` at the end
    // of the test frees it.
    EXPECT_EQ(Array_GetRef(array.v.pArray), 1);
    ASSERT_EQ(Array_GetLength(array.v.pArray), 3);
    EXPECT_EQ(TextOf(*Array_GetEntry(array.v.pArray, 1)), "a");
    EXPECT_EQ(Array_GetEntry(array.v.pArray, 2)->val, 6);

    // An Array object: room for max(count, 8), elements enumerable.
    RValue many[10];
    for (int i = 0; i < 10; ++i)
        many[i] = Real(i);
    // One element is a string, to show that values other than reals arrive in the store too. Each
    // count passes a prefix of this same array.
    many[1] = a.v;
    for (int count : {0, 3, 10})
    {
        SCOPED_TRACE(count);
        Value literal;
        F_JSNewArray(literal.v, nullptr, nullptr, count, many);
        ASSERT_EQ(KIND_RValue(&literal.v), VALUE_OBJECT);
        EXPECT_STREQ(literal.v.pObj->m_class, "Array");
        // The Array object keeps its elements in the slots of a second object, held in its entry
        // JS_ENTRY_ELEMENTS; they are not properties of the Array object.
        QXObjectBase* store = literal.v.pObj->InternalGetQXVar(JS_ENTRY_ELEMENTS)->pObj;
        EXPECT_EQ(store->m_slotCount, uint32_t(count));
        // Counts 0 and 3 both get room for 8, and count 10 gets exactly 10.
        EXPECT_EQ(store->m_slotCapacity, count > 8 ? uint32_t(count) : 8u);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(store->m_slots[i].flags, uint32_t(7));
        // With count 0 nothing was written to slot 1, so there is no text to compare.
        if (count > 1)
        {
            EXPECT_EQ(TextOf(store->m_slots[1]), "a");
        }
        // Spare slots must read as unset so they cannot pass for elements holding undefined. For
        // count 10 there are none and the loop does not run.
        for (uint32_t i = uint32_t(count); i < store->m_slotCapacity; ++i)
            EXPECT_EQ(KIND_RValue(&store->m_slots[i]), VALUE_UNSET);
    }

    // An accessor from a setter and a getter.
    CScriptRef* getter = NewMethod(nullptr);
    CScriptRef* setter = NewMethod(nullptr);
    Keep(getter);
    Keep(setter);
    // The setter comes first in the arguments. Two different methods are used so that a swap of
    // the two entries would show.
    RValue functions[2] = {ObjectValueOf(setter), ObjectValueOf(getter)};
    Value accessor;
    F_JSNewProperty(accessor.v, nullptr, nullptr, 2, functions);
    ASSERT_TRUE(JS_IsAccessorValue(&accessor.v));
    RValue* entryGetter = accessor.v.pObj->InternalReadQXVar(JS_ACCESSOR_GETTER);
    RValue* entrySetter = accessor.v.pObj->InternalReadQXVar(JS_ACCESSOR_SETTER);
    EXPECT_EQ(entryGetter->pObj, getter);
    // The getter's entry has kind VALUE_ACCESSOR although its payload is an object pointer, so
    // code that looks for VALUE_OBJECT would miss it.
    EXPECT_EQ(KIND_RValue(entryGetter), VALUE_ACCESSOR);
    EXPECT_EQ(entrySetter->pObj, setter);
}

// Builds an array object with two elements, extra own names and a replaced prototype, then walks
// the iterator to its end. "shared" is on both objects and must come out once, as an own name.
TEST_F(Hooks, ForInListsOwnNamesThenElementsThenUnshadowedPrototypeNames)
{
    QXObjectBase* base = Keep(JS_NewPlainObject());
    base->Add("shared", 1.0, 7);
    base->Add("inherited", 2.0, 7);
    base->Add("hiddenBase", 3.0, 0);
    Value arrayValue;
    RValue elements[2] = {Real(10), Real(11)};
    F_JSNewArray(arrayValue.v, nullptr, nullptr, 2, elements);
    QXObjectBase* object = arrayValue.v.pObj;
    // Replacing the prototype makes `base` the source of the inherited names: "inherited" is
    // listed, "shared" is hidden by the own name and "hiddenBase" is left out by its flags.
    object->m_prototype = base;
    const char* own[] = {"alpha", "beta", "gamma", "delta", "shared", "epsilon"};
    for (const char* name : own)
        object->Add(name, 0.0, 7);
    // Flags 6 differ from 7 in the lowest bit only, and that bit decides whether the loop lists a
    // name.
    object->Add("hidden", 0.0, 6);
    // This name has the same flags as the listed ones, so its absence from the result comes from
    // the name in double brackets.
    object->Add("[[internal]]", 0.0, 7);

    // Own names in the order of the property hash's buckets.
    std::vector<std::string> expected;
    // The expected order is read from the object's own hash, since the bucket of a name depends on
    // the table's size and on the ids given to names earlier in the process.
    const PropertyHash& hash = *object->m_propertyHash;
    for (int32_t b = 0; b < hash.m_curSize; ++b)
    {
        // A bucket whose hash is zero or negative holds no property and must not be read as one.
        if (hash.m_elements[b].hash <= 0) continue;
        const int32_t id = hash.m_elements[b].k;
        // Buckets store the id of a name, not its text, so each candidate is looked up and
        // compared by id. Only names in `own` are tried, which leaves out "hidden" and
        // "[[internal]]".
        for (const char* name : own)
            if (Code_Variable_Find_Slot_From_Name(nullptr, name) == id) expected.push_back(name);
    }
    // Elements follow all own names as decimal texts, and what the prototype adds comes last.
    expected.insert(expected.end(), {"0", "1", "inherited"});

    Value iterator;
    RValue start = arrayValue.v;
    F_JSForInIterator(iterator.v, nullptr, nullptr, 1, &start);
    ASSERT_EQ(KIND_RValue(&iterator.v), VALUE_ITERATOR);
    std::vector<std::string> names;
    // Six own names, two elements and one inherited name make nine turns, and the tenth call
    // returns undefined. The limit of 50 turns an iterator that never ends into a failed
    // comparison instead of a hang.
    for (int guard = 0; guard < 50; ++guard)
    {
        Value name;
        F_JSForInIteratorGetNext(name.v, nullptr, nullptr, 1, &iterator.v);
        if (KIND_RValue(&name.v) == VALUE_UNDEFINED) break;
        names.push_back(TextOf(name.v));
    }
    EXPECT_EQ(names, expected);
    Value again;
    F_JSForInIteratorGetNext(again.v, nullptr, nullptr, 1, &iterator.v);
    EXPECT_EQ(KIND_RValue(&again.v), VALUE_UNDEFINED) << "an exhausted loop stays exhausted";
    F_JSForInIteratorDelete(again.v, nullptr, nullptr, 1, &iterator.v);

    // Undefined runs zero times; a number lists its wrapper object, whose only name is internal;
    // a non-iterator is an imbalance.
    Value none;
    RValue undefined = KindOnly(VALUE_UNDEFINED);
    F_JSForInIterator(none.v, nullptr, nullptr, 1, &undefined);
    EXPECT_EQ(KIND_RValue(&none.v), VALUE_UNDEFINED);
    // A loop over undefined has no iterator, so the closing call receives the undefined value
    // itself and must accept it.
    F_JSForInIteratorDelete(none.v, nullptr, nullptr, 1, &undefined);
    RValue number = Real(4);
    Value numberLoop;
    F_JSForInIterator(numberLoop.v, nullptr, nullptr, 1, &number);
    ASSERT_EQ(KIND_RValue(&numberLoop.v), VALUE_ITERATOR);
    F_JSForInIteratorGetNext(again.v, nullptr, nullptr, 1, &numberLoop.v);
    EXPECT_EQ(KIND_RValue(&again.v), VALUE_UNDEFINED);
    F_JSForInIteratorDelete(again.v, nullptr, nullptr, 1, &numberLoop.v);
    EXPECT_EQ(ErrorOf([&] { F_JSForInIteratorGetNext(none.v, nullptr, nullptr, 1, &number); }),
              "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point");
}

// The text consists of format directives. It has to come out unchanged, which shows that the hooks
// do not use it as a format string.
TEST_F(Hooks, TestHooksPassTheirTextThrough)
{
    Value text;
    QXCreateString(&text.v, "%s%n");
    for (const char* name : {"$FAIL", "$ERROR", "ERROR", "testFailed"})
    {
        SCOPED_TRACE(name);
        BuiltinRoutine routine = nullptr;
        // The rows end with one whose name is null, so the loop needs no count.
        for (const BuiltinFunctionRow* row = g_JavaScriptFunctionRows; row->name; ++row)
            if (std::string(row->name) == name) routine = row->routine;
        // Stops before the call below would go through a null pointer.
        ASSERT_NE(routine, nullptr);
        Value result;
        EXPECT_EQ(ErrorOf([&] { routine(result.v, nullptr, nullptr, 1, &text.v); }), "%s%n");
    }
    CaptureConsole console;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &console;
    Value result;
    F_JSPrint(result.v, nullptr, nullptr, 1, &text.v);
    // The console is a local object, so the global pointer has to be put back before the function
    // returns; otherwise later output would go to a destroyed object.
    dbg_csol = saved;
    EXPECT_EQ(console.text, "%s%n");
}

TEST_F(Hooks, ReferencesAndConstants)
{
    QXObjectBase* self = Keep(NewStruct());
    QXObjectBase* other = Keep(NewStruct());
    Value result;
    F_JSThis(result.v, AsInstance(self), AsInstance(other), 0, nullptr);
    EXPECT_EQ(result.v.pObj, self);
    F_JSOther(result.v, AsInstance(self), AsInstance(other), 0, nullptr);
    EXPECT_EQ(result.v.pObj, other);
    F_JSGlobal(result.v, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.v.pObj, g_pGlobal);
    F_JSGlobalScope(result.v, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.v.pObj, g_pScopeHead);
    // The next two hooks differ in kind: this one gives an object value with a null pointer, the
    // other a value of kind VALUE_NULL. Both answer "object" to typeof, so only the kind tells
    // them apart.
    F_JSNullObject(result.v, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(KIND_RValue(&result.v), VALUE_OBJECT);
    EXPECT_EQ(result.v.pObj, nullptr);
    F_JSNull(result.v, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(KIND_RValue(&result.v), VALUE_NULL);
    // -2 selects the calling other, so the result must be `other` and not `self`.
    RValue target = Real(-2);
    F_JSGetInstance(result.v, AsInstance(self), AsInstance(other), 1, &target);
    EXPECT_EQ(result.v.pObj, other);
    target = Real(-4);
    F_JSGetInstance(result.v, AsInstance(self), AsInstance(other), 1, &target);
    EXPECT_EQ(KIND_RValue(&result.v), VALUE_OBJECT);
    EXPECT_EQ(result.v.pObj, nullptr) << "noone: an empty object value";

    // Not wrapped in a Value because the hook itself releases the string: it writes undefined into
    // its argument, and nothing is left here to free.
    RValue deleted{};
    QXCreateString(&deleted, "gone");
    F_JSDelete(result.v, nullptr, nullptr, 1, &deleted);
    EXPECT_EQ(KIND_RValue(&deleted), VALUE_UNDEFINED);
    EXPECT_EQ(KIND_RValue(&result.v), VALUE_UNDEFINED);
}
} // namespace

namespace
{
// A script routine is a plain function pointer and cannot capture anything, so it reports its self
// and other to the tests through these two globals. They keep the values of the latest
// construction.
QXObjectBase* g_constructed = nullptr;
CInstance* g_constructorOther = nullptr;

// Runs with the new object as self and sees only the arguments after the constructor. It stores
// the first one as "x", or -1 when there is none, so a test can tell which call made which object.
QXRValue& PointConstructor(CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args)
{
    g_constructed = AsObject(self);
    g_constructorOther = other;
    AsObject(self)->Add("x", argc > 0 ? args[0]->val : -1.0, 7);
    // New expects an object in the result, so it would fail if this 99 reached the caller.
    result = 99.0; // what a constructor returns is not the new object
    return result;
}

// Gives script 1 a routine to point to, so that being refused by `new` cannot be put down to a
// missing function.
QXRValue& PlainScript(CInstance*, CInstance*, QXRValue& result, int, QXRValue**)
{
    return result;
}

// Scripts 0 "ksc_Script_Point" (a constructor) and 1 "helper" (not one).
class Constructors : public Hooks
{
protected:
    // The scripts keep pointers to these rows, so the rows are fixture members and outlive the
    // table, which TearDown frees first.
    CompiledCodeEntry rows[2] = {{"ksc_Script_Point", PointConstructor, nullptr},
                                 {"ksc_Script_helper", PlainScript, nullptr}};
    CaptureConsole console; // the script table's lines
    tagIConsole* savedConsole = nullptr;

    void SetUp() override
    {
        Hooks::SetUp();
        // Redirected before the table is built, and restored in TearDown only after the table is
        // freed, so that lines written at either time are captured.
        savedConsole = rel_csol;
        rel_csol = &console;
        const char* names[2] = {"ksc_Script_Point", "helper"};
        Script_Main_number = 2;
        // The arrays, the names and the scripts all come from the heap because TearDown gives the
        // whole table to Script_Free.
        Script_Main_items =
            static_cast<CScript**>(MemoryManager::Alloc(2 * sizeof(CScript*), __FILE__, __LINE__));
        Script_Main_names = static_cast<char**>(MemoryManager::Alloc(2 * sizeof(char*), __FILE__, __LINE__));
        for (int i = 0; i < 2; ++i)
        {
            Script_Main_names[i] = QXStrDup(names[i]);
            // Each script is given the table's own copy of its name and not the literal.
            Script_Main_items[i] = new CScript(Script_Main_names[i]);
            Script_Main_items[i]->m_pFunc = &rows[i];
        }
        // This index is what marks script 0 as a constructor. Script 1 gets an ordinary index, and
        // `new` refuses it for that reason.
        Script_Main_items[0]->m_index = int32_t(CODE_INDEX_CONSTRUCTOR);
        Script_Main_items[1]->m_index = 1;
    }
    // Undoes SetUp in reverse order: the table goes while its console is still in place, and the
    // project world goes last.
    void TearDown() override
    {
        Script_Free();
        rel_csol = savedConsole;
        Hooks::TearDown();
    }

    // Puts the constructor first and x second, with the global object as the calling self, and
    // returns the object made.
    QXObjectBase* New(RValue constructor, double x)
    {
        RValue args[2] = {constructor, Real(x)};
        Value result;
        F_JSNewKSCObject(result.v, AsInstance(g_pGlobal), nullptr, 2, args);
        EXPECT_EQ(KIND_RValue(&result.v), VALUE_OBJECT);
        // Keep stores the object under the global object before `result` goes out of scope and
        // releases its reference, so the returned pointer remains valid.
        return Keep(result.v.pObj);
    }
};

// A number names a script as 100000 plus its index: 100000 is script 0, 100001 is script 1, and
// 100007 is past the two scripts of this table.
TEST_F(Constructors, NewOfAScriptMakesItsGlobalFunctionOnce)
{
    // The name has no variable slot yet, so the "Point" found on the global object later was made
    // by the first `new`. It is the script's name without "ksc_Script_".
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "Point"), -1);
    QXObjectBase* first = New(Real(100000), 4);
    // The returned object is the one the constructor ran on.
    EXPECT_EQ(first, g_constructed);
    EXPECT_EQ(g_constructorOther, AsInstance(g_pGlobal)) << "other is the calling self";
    RValue x;
    JS_GetOwnProperty(first, &x, "x");
    EXPECT_EQ(x.val, 4);
    EXPECT_EQ(first->m_prototype, Script_Data(0)->m_pStaticObject) << "the script's statics";
    // Without this check the comparison above would also hold if both pointers were null.
    ASSERT_NE(first->m_prototype, nullptr);

    RValue* global = g_pGlobal->FindValue("Point");
    ASSERT_TRUE(global && JS_IsCallable(global));
    // With no flag set, the lowest bit is clear as well, so a for-in loop over the global object
    // does not list the function.
    EXPECT_EQ(global->flags, 0u);
    QXObjectBase* method = global->pObj;
    QXObjectBase* second = New(Real(100000), 5);
    EXPECT_NE(second, first);
    EXPECT_EQ(g_pGlobal->FindValue("Point")->pObj, method) << "made once, found the second time";

    // Through the method value itself.
    QXObjectBase* third = New(ObjectValueOf(method), 6);
    JS_GetOwnProperty(third, &x, "x");
    EXPECT_EQ(x.val, 6);

    // A script that exists but is no constructor raises a plain error without a kind, whereas an
    // index with no script behind it raises a TypeError.
    EXPECT_EQ(ErrorOf([&] { New(Real(100001), 0); }), "target function for 'new' must be a constructor");
    EXPECT_EQ(ErrorOf([&] { New(Real(100007), 0); }),
              Uncaught("TypeError", "Trying to construct something that isn't a function"));
    EXPECT_EQ(ErrorOf([&] { New(KindOnly(VALUE_UNSET), 0); }),
              Uncaught("ReferenceError", "Trying to find a constructor which does not exist"));
}
} // namespace
