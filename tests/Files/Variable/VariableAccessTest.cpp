// Variable access by id on structs and instances, by target number and through the
// compiled-code gates, with their errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "Files/Instance/Array.h"
#include "VariableWorld.h"

namespace
{
// Runs reads and writes of variable ids through three levels of entry point and checks the
// returned value, the stored cell and the raised text. The Direct functions take the object
// itself. The plain functions and the QXKSC_ gates first turn a target number into instances: -3
// for all of them, a small number for an object index, 100001 and up for one instance id. The two
// levels share that scheme but differ in which instance answers, in whether an empty target is an
// error and in how pending instances are matched, so many tests put the same target through both.
class VariableAccess : public VariableWorld
{
};

TEST_F(VariableAccess, DirectReadsAndWritesOnStructs)
{
    QXObjectBase* prototype = NewStruct();
    QXObjectBase* object = NewStruct();
    object->m_prototype = prototype;
    // The global object refers to both structs from here on, so they stay reachable while the test
    // works with raw pointers.
    Store(g_pGlobal, "keepPrototype", prototype);
    Store(g_pGlobal, "keepObject", object);
    Put(prototype, "hp", 5);
    const int32_t hp = Id("hp");

    Value result;
    EXPECT_TRUE(Variable_GetValue_Direct(object, hp, ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_EQ(result.Number(), 5) << "read through the prototype";

    Put(object, "hp", 7);
    // Own looks only at the object's own cells, so 7 and 5 show two separate cells where a plain
    // read of the object would now stop at the first.
    EXPECT_EQ(Own(object, "hp"), 7);
    EXPECT_EQ(Own(prototype, "hp"), 5) << "a write makes an own cell and leaves the prototype";

    // Nothing holds the variable: false, result unset. With prepare: a new empty array.
    Value missing(1);
    // The result starts as 1, so finding it unset proves that a failed read overwrites it and does
    // not leave the old value behind.
    EXPECT_FALSE(Variable_GetValue_Direct(object, Id("mana"), ARRAY_INDEX_NONE, &missing.v, false, false));
    EXPECT_EQ(missing.Kind(), VALUE_UNSET);
    // The fifth argument is prepare. It turns the same missing variable into a success, so the
    // caller gets something to write elements into.
    EXPECT_TRUE(Variable_GetValue_Direct(object, Id("mana"), ARRAY_INDEX_NONE, &missing.v, true, false));
    EXPECT_EQ(missing.Kind(), VALUE_ARRAY);

    // Built-in rows on a struct: an instance row is the struct's own variable of that name, a
    // global row runs its accessors.
    Value x;
    // The struct has no variable x yet, so the row id reads nothing; the row's getter, made for
    // instances, is not run.
    EXPECT_FALSE(Variable_GetValue_Direct(object, kRowX, ARRAY_INDEX_NONE, &x.v, false, false));
    EXPECT_EQ(x.Kind(), VALUE_UNSET);
    Put(object, "x", 42);
    EXPECT_TRUE(Variable_GetValue_Direct(object, kRowX, ARRAY_INDEX_NONE, &x.v, false, false));
    EXPECT_EQ(x.Number(), 42);
    // Writing by row id and writing by name reach the same cell: the 42 stored as "x" is replaced
    // by 9.
    Value written(9);
    EXPECT_TRUE(Variable_SetValue_Direct(object, kRowX, ARRAY_INDEX_NONE, &written.v));
    EXPECT_TRUE(Variable_GetValue_Direct(object, kRowX, ARRAY_INDEX_NONE, &x.v, false, false));
    EXPECT_EQ(x.Number(), 9);

    // The setter of the room row puts 3 into g_testRoom and its getter reads it from there, so the
    // struct itself gets no say in the value.
    Value room(3);
    EXPECT_TRUE(Variable_SetValue_Direct(object, kRowRoom, ARRAY_INDEX_NONE, &room.v));
    EXPECT_EQ(g_testRoom, 3);
    Value roomRead;
    EXPECT_TRUE(Variable_GetValue_Direct(object, kRowRoom, ARRAY_INDEX_NONE, &roomRead.v, false, false));
    EXPECT_EQ(roomRead.Number(), 3);

    // A row id past the table finds nothing.
    EXPECT_FALSE(Variable_GetValue_Direct(object, 77, ARRAY_INDEX_NONE, &roomRead.v, false, false));
}

TEST_F(VariableAccess, BuiltinRowsOnInstances)
{
    CInstance* instance = Spawn(kParent, 100001);
    instance->m_x = 12;
    Value x;
    EXPECT_TRUE(Variable_GetValue_Direct(instance, kRowX, ARRAY_INDEX_NONE, &x.v, false, false));
    EXPECT_EQ(x.Number(), 12);
    // On an instance the same row id goes to the member: the setter changes m_x from 12 to 20. Own
    // answers -999999 for a variable that has no cell, which shows that no second copy of x was
    // made.
    Value moved(20);
    EXPECT_TRUE(Variable_SetValue(100001, kRowX, ARRAY_INDEX_NONE, &moved.v));
    EXPECT_EQ(instance->m_x, 20);
    EXPECT_EQ(Own(instance, "x"), -999999) << "no ordinary variable on an instance";

    Value id(5);
    EXPECT_EQ(Raised([&] { Variable_SetValue_Direct(instance, kRowId, ARRAY_INDEX_NONE, &id.v); }),
              "unable to set built in variable id\n");
    // No row has id 99. A write to such an id raises with the placeholder name, while a read of a
    // missing row only returns false.
    EXPECT_EQ(Raised([&] { Variable_SetValue_Direct(instance, 99, ARRAY_INDEX_NONE, &id.v); }),
              "unable to set built in variable <unknown built-in variable>\n");
    // The value still holds the 5 of the refused writes; reading 100001 over it shows that the id
    // was not changed.
    EXPECT_TRUE(QXKSC_ErrCheck_Variable_GetValue(100001, kRowId, ARRAY_INDEX_NONE, &id.v));
    EXPECT_EQ(id.Number(), 100001);
}

TEST_F(VariableAccess, AllInstancesGiveFirstToEngineAndLastToCompiledCode)
{
    // Only the outer two instances hold hp. For target -3 the gate answers 30 from the last one
    // and the plain function 10 from the first, so code moved from one to the other can see a
    // different value.
    CInstance* first = Spawn(kParent, 100001);
    Spawn(kChild, 100002);
    CInstance* last = Spawn(kParent, 100003);
    Put(first, "hp", 10);
    Put(last, "hp", 30);
    const int32_t hp = Id("hp");

    Value result;
    EXPECT_TRUE(QXKSC_Variable_GetValue(-3, hp, ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_EQ(result.Number(), 30);
    EXPECT_TRUE(Variable_GetValue(-3, hp, ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_EQ(result.Number(), 10);

    // The parent's index reaches the child's instances; the child's only its own.
    Value all(4);
    // The write through kParent gives first and last level 4. The later write through kChild puts
    // 8 on 100002 alone, so first still has 4 and a read through kChild gives 8.
    EXPECT_TRUE(QXKSC_Variable_SetValue(kParent, Id("level"), ARRAY_INDEX_NONE, &all.v));
    EXPECT_EQ(Own(last, "level"), 4);
    Value one(8);
    EXPECT_TRUE(Variable_SetValue(kChild, Id("level"), ARRAY_INDEX_NONE, &one.v));
    EXPECT_EQ(Own(first, "level"), 4);
    EXPECT_TRUE(QXKSC_Variable_GetValue(kChild, Id("level"), ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_EQ(result.Number(), 8);

    // The value forms: a number is a target, an object value reads its object.
    Value target(100003);
    EXPECT_TRUE(QXKSC_Variable_GetValue(&target.v, hp, ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_EQ(result.Number(), 30);
    // An object value skips the lookup by number: the read gives first's 10 and the write below
    // changes that same instance to 11.
    RValue objectTarget = ObjectValueOf(first);
    EXPECT_TRUE(QXKSC_Variable_GetValue(&objectTarget, hp, ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_EQ(result.Number(), 10);
    Value again(11);
    EXPECT_TRUE(QXKSC_Variable_SetValue(&objectTarget, hp, ARRAY_INDEX_NONE, &again.v));
    EXPECT_EQ(Own(first, "hp"), 11);
}

TEST_F(VariableAccess, ReadErrorsInTheirOrder)
{
    CInstance* instance = Spawn(kParent, 100001);
    Value list;
    Value element(1);
    SET_RValue(&list.v, &element.v, 1); // an array of two elements
    Variable_SetValue_Direct(instance, Id("list"), ARRAY_INDEX_NONE, &list.v);
    const int32_t hp = Id("hp"), listId = Id("list");
    QXObjectBase* object = NewStruct();
    Store(g_pGlobal, "keep", object);
    RValue objectTarget = ObjectValueOf(object);
    char objectText[128];
    // The message contains the object's address, which differs from run to run, so the expected
    // text is built here.
    std::snprintf(objectText, sizeof objectText, "Unable to get variable hp from object %p\n",
                  static_cast<void*>(object));

    struct Case
    {
        // Names the case in the failure output, as all cases share one assertion.
        const char* what;
        std::function<void(RValue*)> read;
        std::string message;
    };
    // The texts are compared whole, so numbers and names must match exactly. Index 5 against the
    // two-element list gives "[5] out of range [2]". The read of kRowX through kParent fails
    // although the instance has an x, because that gate looks only in stored cells; kParent and
    // kRowX are both 0, hence "Variable Get 0 (0, 0)". QXKSC_FindInstance takes object indexes
    // only, so even the existing id 100001 is not found.
    const Case cases[] = {
        {"element out of range", [&](RValue* r) { QXKSC_ErrCheck_Variable_GetValue(100001, listId, 5, r); },
         "Variable Index [5] out of range [2] - 100001." + std::to_string(listId) + "(" +
             std::to_string(listId) + ",5)"},
        {"object without instances", [&](RValue* r) { QXKSC_ErrCheck_Variable_GetValue(kLonely, hp, 0, r); },
         "Unable to find any instance for object index '2' name 'oLonely'"},
        {"no such object", [&](RValue* r) { QXKSC_Variable_GetValue(50, hp, 0, r, false, false); },
         "Unable to find any instance for object index '50' name '<undefined>'"},
        {"no such id",
         [&](RValue* r) { QXKSC_Variable_GetValue(100099, hp, ARRAY_INDEX_NONE, r, false, false); },
         "Unable to find any instance for object index '100099' name '<undefined>'"},
        {"instance lacks the variable",
         [&](RValue* r) { QXKSC_ErrCheck_Variable_GetValue(100001, hp, 3, r); },
         "Variable Get 100001 (" + std::to_string(hp) + ", 3)"},
        {"built-in id in stored cells",
         [&](RValue* r) { QXKSC_Variable_GetValue(kParent, kRowX, 0, r, false, false); },
         "Variable Get 0 (0, 0)"},
        {"noone", [&](RValue* r) { QXKSC_Variable_GetValue(-4, hp, 0, r, false, false); },
         "Variable Get -4 (" + std::to_string(hp) + ", 0)"},
        {"struct lacks the variable",
         [&](RValue* r) { QXKSC_Variable_GetValue(&objectTarget, hp, ARRAY_INDEX_NONE, r, false, false); },
         objectText},
        {"find by object index", [&](RValue*) { QXKSC_FindInstance(kLonely); },
         "Unable to find any instance for object index '2' name 'oLonely'"},
        {"find by id", [&](RValue*) { QXKSC_FindInstance(100001); },
         "Unable to find any instance for object index '100001' name '(null)'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new result for each case, so no case can pass on a value left by the one before.
        Value result;
        EXPECT_EQ(Raised([&] { c.read(&result.v); }), c.message);
    }
    EXPECT_EQ(QXKSC_FindInstance(kParent), instance);
    Value nothing;
    // On an object value this gate answers a missing variable with false, where
    // QXKSC_Variable_GetValue raised for the same object in the table above.
    EXPECT_FALSE(QXKSC_ErrCheck_Variable_GetValue(&objectTarget, hp, ARRAY_INDEX_NONE, &nothing.v))
        << "no error";
}

TEST_F(VariableAccess, WritesToTargetsWithoutInstances)
{
    Value value(1);
    const int32_t hp = Id("hp");
    // For the gates a write that reaches nobody still counts as done, even for an id that does not
    // exist; target -1 is the one here that returns false.
    EXPECT_TRUE(QXKSC_Variable_SetValue(kLonely, hp, ARRAY_INDEX_NONE, &value.v));
    EXPECT_TRUE(QXKSC_Variable_SetValue(-3, hp, ARRAY_INDEX_NONE, &value.v));
    EXPECT_TRUE(QXKSC_Variable_SetValue(100099, hp, ARRAY_INDEX_NONE, &value.v));
    EXPECT_FALSE(QXKSC_Variable_SetValue(-1, hp, ARRAY_INDEX_NONE, &value.v));
    // The plain function raises for the same targets. The text carries a name part for object
    // indexes only: 'oLonely' for 2 and '(null)' for 60, which has no object.
    EXPECT_EQ(Raised([&] { Variable_SetValue(-3, hp, ARRAY_INDEX_NONE, &value.v); }),
              "Unable to find any instance for object index '-3'");
    EXPECT_EQ(Raised([&] { Variable_SetValue(100099, hp, ARRAY_INDEX_NONE, &value.v); }),
              "Unable to find any instance for object index '100099'");
    EXPECT_EQ(Raised([&] { Variable_SetValue(kLonely, hp, ARRAY_INDEX_NONE, &value.v); }),
              "Unable to find any instance for object index '2' name 'oLonely'");
    EXPECT_EQ(Raised([&] { Variable_SetValue(60, hp, ARRAY_INDEX_NONE, &value.v); }),
              "Unable to find any instance for object index '60' name '(null)'");

    Value result;
    // A plain read does not raise for a target without instances. It returns false and sets
    // g_fInstanceNotFound, which the caller has to look at.
    EXPECT_FALSE(Variable_GetValue(kLonely, hp, ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_TRUE(g_fInstanceNotFound);

    // Without a room the write to -3 that raised above just returns false. The room is kept in a
    // local and put back afterwards, as the fixture still counts on it.
    CRoom* room = Run_Room;
    Run_Room = nullptr;
    EXPECT_FALSE(Variable_SetValue(-3, hp, ARRAY_INDEX_NONE, &value.v)) << "no room: no error";
    EXPECT_FALSE(QXKSC_Variable_GetValue(-3, hp, ARRAY_INDEX_NONE, &result.v, false, false));
    Run_Room = room;
}

TEST_F(VariableAccess, DeactivatedAndMarkedInstances)
{
    CInstance* sleeping = Spawn(kParent, 100001);
    CInstance* awake = Spawn(kParent, 100002);
    // Deactivating also marks the active list as dirty.
    sleeping->SetDeactivated(true);
    EXPECT_TRUE(g_ActiveListDirty);
    const int32_t hp = Id("hp");

    Value byId(5), byObject(9);
    EXPECT_TRUE(QXKSC_Variable_SetValue(100001, hp, ARRAY_INDEX_NONE, &byId.v));
    // The write by object index passes over the sleeping instance, so its 5 from the write by id
    // survives and only awake gets 9.
    EXPECT_TRUE(QXKSC_Variable_SetValue(kParent, hp, ARRAY_INDEX_NONE, &byObject.v));
    EXPECT_EQ(Own(sleeping, "hp"), 5) << "reached by id, not by object index";
    EXPECT_EQ(Own(awake, "hp"), 9);
    Value result;
    // The sleeping instance was made first and holds 5, so reading 9 shows that -3 skips it too.
    EXPECT_TRUE(Variable_GetValue(-3, hp, ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_EQ(result.Number(), 9);
    EXPECT_EQ(QXKSC_FindInstance(kParent), awake);

    // A mark hides more than deactivation does: the instance is no longer found even by its own
    // id. With the other one asleep, kParent has nobody left to answer.
    awake->m_InstFlags |= INSTANCE_MARKED;
    EXPECT_FALSE(Variable_GetValue(100002, hp, ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_FALSE(Variable_GetValue(kParent, hp, ARRAY_INDEX_NONE, &result.v, false, false));
    awake->m_InstFlags &= ~INSTANCE_MARKED;
}

TEST_F(VariableAccess, PendingListsAfterTheObjectLists)
{
    // An instance whose type changed to oLonely is still on oParent's lists; an instance whose
    // activation is pending is on no type list yet.
    CInstance* changed = Spawn(kParent, 100001);
    // Setting the member directly leaves the type lists as they are, which is the state between a
    // requested change and its completion.
    changed->m_ObjectIndex = kLonely;
    g_InstanceChangeArray.AddUnique(changed);
    auto* pending = new CInstance(0, 0, 100002, kChild, false);
    Run_Room->AddInstance(pending);
    g_InstanceActivateDeactive.AddUnique(pending);
    Put(changed, "hp", 1);
    Put(pending, "hp", 2);
    const int32_t hp = Id("hp");

    Value result;
    // oLonely's own list is empty, so the 1 can only come from the queue of changed instances,
    // matched by the new object index. The read through kChild finds the pending instance in the
    // other queue in the same way.
    EXPECT_TRUE(QXKSC_Variable_GetValue(kLonely, hp, ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_EQ(result.Number(), 1);
    EXPECT_TRUE(QXKSC_Variable_GetValue(kChild, hp, ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_EQ(result.Number(), 2);
    // The engine side also takes pending instances of a descendant.
    g_InstanceChangeArray.Clear();
    // The index goes back to kParent first, so that SetObjectIndex makes a real move and takes the
    // instance off oParent's lists.
    changed->m_ObjectIndex = kParent;
    changed->SetObjectIndex(kLonely, true); // now only on oLonely's lists
    EXPECT_TRUE(Variable_GetValue(kParent, hp, ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_EQ(result.Number(), 2);
    // The gate does not accept the pending oChild instance for its parent, so the target that just
    // gave 2 raises here.
    EXPECT_EQ(
        Raised([&] { QXKSC_Variable_GetValue(kParent, hp, ARRAY_INDEX_NONE, &result.v, false, false); }),
        "Unable to find any instance for object index '0' name 'oParent'");

    // The queue is global and still holds the pending instance, so it is emptied before the test
    // ends.
    g_InstanceActivateDeactive.Clear();
}

TEST_F(VariableAccess, ObjectNamesForMessages)
{
    CInstance* instance = Spawn(kChild, 100001);
    QXObjectBase* object = NewStruct();
    Store(g_pGlobal, "keep", object);
    // Class names are shortened for messages: the prefix "ksc_Script_" is cut off, and a
    // "___struct___" name with its number becomes plain "struct".
    object->m_class = "ksc_Script_Point";
    EXPECT_STREQ(Variable_GetObjectName(AsInstance(object), nullptr, -1, 0), "Point");
    object->m_class = "___struct___12";
    EXPECT_STREQ(Variable_GetObjectName(AsInstance(object), nullptr, -1, 0), "struct");
    // Target -2 takes the name from the second argument, the other instance.
    EXPECT_STREQ(Variable_GetObjectName(nullptr, instance, -2, 0), "oChild");
    // The name comes from the instance found, not from the target: kParent leads to an oChild
    // instance and so gives "oChild".
    EXPECT_STREQ(Variable_GetObjectName(nullptr, nullptr, kParent, 0), "oChild");
    EXPECT_STREQ(Variable_GetObjectName(nullptr, nullptr, 100001, 0), "oChild");
    // Cleared first, so that the flag seen afterwards was set by the failed lookup below.
    g_fInstanceNotFound = false;
    EXPECT_STREQ(Variable_GetObjectName(nullptr, nullptr, kLonely, 0), "<unknown_object>");
    EXPECT_TRUE(g_fInstanceNotFound);
}
} // namespace
