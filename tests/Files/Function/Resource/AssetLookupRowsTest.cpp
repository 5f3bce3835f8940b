// The asset lookup, the object type rows and the script rows over the packer-built game.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Files/Code/Constant.h"
#include "Files/Code/RefString.h"
#include "Files/Code/ScriptArguments.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Script/Script_Main.h"
#include "ResourceWorld.h"

using namespace ResourceFixtures;

namespace
{
// Calls the game's built-in rows by name on a packed game and compares their answers with the
// runner's own tables. The tests go through helpers such as Num, RowText, Do and ErrorOfRow, then
// read object types, event lists or instances directly to see what a row changed behind its
// answer. Parent changes get the closest look, because one call has to move child links, inherited
// events and recursive instance lists together. The last part replaces script bodies with lambdas
// that record the global argument count across nested calls.
class AssetLookup : public ResourceWorld
{
};

// Ids from a self-less call: instance_create_layer on the running room's layer.
int32_t Create(int32_t object)
{
    return int32_t(Num("instance_create_layer", {Real(0), Real(0), Str("Instances"), Real(object)}));
}

// Fetches the list anew on each call, so a check made after a parent change reads the current list
// and not a pointer taken before it.
bool Lists(int32_t eventType, int32_t subtype, int32_t object)
{
    const int32_t* items = nullptr;
    const int32_t count = Object_EventList(eventType, subtype, &items);
    for (int32_t i = 0; i < count; ++i)
        if (items[i] == object) return true;
    return false;
}
} // namespace

TEST_F(AssetLookup, FindsEachRegistryInOrderAndFallsBackToConstants)
{
    // Both answers are doubles because rows return reals. An unknown name gives -1 for both, and a
    // script's index is its slot plus 100000.
    struct Case
    {
        const char* name;
        double index;
        double type;
    } const cases[] = {
        {"twin", oTwin, eAssetType_Object}, // an object and a sprite: the object
        {"sShared", sShared, eAssetType_Sprite},
        {"bgFloor", bgFloor, eAssetType_Background}, // also a path's name: the background
        {"ptRoute", ptRoute, eAssetType_Path},
        {"tlMain", 0, eAssetType_Timeline},
        {"scrFirst", 100000 + kScriptFirst, eAssetType_Script}, // stored as "ksc_Script_scrFirst"
        {"ksc_Script_scrFirst", 100000 + kScriptFirst, eAssetType_Script},
        {"scrTwo", 100000 + kScriptTwo, eAssetType_Script},
        {"ksc_Script_scrTwo", -1, -1}, // stored without the prefix: the prefixed name is no asset
        {"rmSecond", rmSecond, eAssetType_Room},
        {"", -1, -1},
        {"nothing", -1, -1},
        {"TWIN", -1, -1},
    };
    for (const Case& c : cases)
    {
        // Both rows are asked for the same name, so they must settle on the same registry: "twin"
        // fails if one of them reaches the sprite before the object.
        EXPECT_EQ(Num("asset_get_index", {Str(c.name)}), c.index) << c.name;
        EXPECT_EQ(Num("asset_get_type", {Str(c.name)}), c.type) << c.name;
    }

    // Constants answer asset_get_index only, newest first, with their own kind.
    ASSERT_TRUE(Code_Constant_Add("kGreeting", "1"));
    // Adding a name a second time succeeds as well; the lookup below then gives "hello" and not
    // "1".
    ASSERT_TRUE(Code_Constant_Add("kGreeting", "hello"));
    EXPECT_EQ(RowText("asset_get_index", {Str("kGreeting")}), "hello");
    EXPECT_EQ(Num("asset_get_type", {Str("kGreeting")}), -1);
    // A constant this test never added is found the same way, and asset_get_type still answers -1
    // because it is not an asset.
    EXPECT_EQ(Num("asset_get_index", {Str("asset_sprite")}), 1);
    EXPECT_EQ(Num("asset_get_type", {Str("asset_sprite")}), -1);
    // A constant named like an asset: the asset.
    ASSERT_TRUE(Code_Constant_Add("tlMain", "77"));
    // Timeline 0 wins over the constant's 77. Index 0 is a real find, so only a negative index may
    // count as not found.
    EXPECT_EQ(Num("asset_get_index", {Str("tlMain")}), 0);

    // Names of an index: a script by slot or id; kinds without names give none.
    EXPECT_STREQ(ResourceGetName(kScriptTwo, eAssetType_Script), "scrTwo");
    EXPECT_STREQ(ResourceGetName(100000 + kScriptFirst, eAssetType_Script), "scrFirst");
    // Slot 3 is one past the last of the three scripts.
    EXPECT_EQ(ResourceGetName(3, eAssetType_Script), nullptr);
    EXPECT_STREQ(ResourceGetName(ptRoute, eAssetType_Path), "ptRoute");
    EXPECT_EQ(ResourceGetName(2, eAssetType_Path), nullptr);
    for (int32_t kind : {9, 13, -1, int32_t(eAssetType_Sequence)})
        EXPECT_EQ(ResourceGetName(0, kind), nullptr) << kind;
    // Starts from a kind that a failed lookup would not plausibly write, so any overwrite shows in
    // the check below.
    eAssetType kind = eAssetType_Path;
    EXPECT_EQ(ResourceGetTypeIndex("nothing", &kind), -1);
    EXPECT_EQ(kind, eAssetType_Path) << "a failed lookup leaves the caller's kind";
}

TEST_F(AssetLookup, ObjectRowsAnswerForTypesAndMissingIndices)
{
    // The packed chain used throughout is oP under oQ under oR.
    EXPECT_EQ(RowText("object_get_name", {Real(oP)}), "oP");
    EXPECT_EQ(Num("object_get_sprite", {Real(oP)}), sShared);
    EXPECT_EQ(Num("object_get_parent", {Real(oP)}), oQ);
    EXPECT_EQ(NumberOf(CallFamilyRow("object_get_depth", {Real(oR)})), 7);
    EXPECT_EQ(Num("object_get_persistent", {Real(oController)}), 1);
    EXPECT_EQ(Num("object_get_visible", {Real(oP)}), 1);

    // Every index-taking row answers as for a missing object at -1, the table size and INT_MAX.
    for (double missing : {-1.0, double(g_ObjectNumber), double(INT_MAX)})
    {
        // Names the index under test in any failure from this pass. The table size in the loop's
        // list is read once, before the object_add calls further down hand out new numbers.
        SCOPED_TRACE(missing);
        EXPECT_EQ(Num("object_exists", {Real(missing)}), 0);
        EXPECT_EQ(RowText("object_name", {Real(missing)}), "<undefined>");
        for (const char* row : {"object_get_sprite", "object_get_mask", "object_get_parent"})
            EXPECT_EQ(Num(row, {Real(missing)}), -1) << row;
        EXPECT_EQ(NumberOf(CallFamilyRow("object_get_depth", {Real(missing)})), -1);
        for (const char* row :
             {"object_get_solid", "object_get_visible", "object_get_persistent", "object_get_physics"})
            EXPECT_EQ(Num(row, {Real(missing)}), 0) << row;
        EXPECT_EQ(Num("object_is_ancestor", {Real(missing), Real(oR)}), 0);
        for (const char* row :
             {"object_set_sprite", "object_set_mask", "object_set_solid", "object_set_visible",
              "object_set_persistent", "object_set_collisions", "object_set_parent"})
            Do(row, {Real(missing), Real(1)});
        // The setters are expected to pass over a missing type without an error; object_delete
        // below is the row that raises one.
        EXPECT_EQ(CallFamilyRow("object_set_depth", {Real(missing), Real(3)}).error, "");
        Do("object_event_clear", {Real(missing), Real(EVENT_STEP), Real(0)});
        EXPECT_EQ(ErrorOfRow("object_delete", {Real(missing)}), "Trying to delete non-existing object.");
    }

    // Ancestors: the parent chain, never the type itself.
    struct Ancestry
    {
        // With oP under oQ under oR, oR is found two links up from oP. The reverse question gives
        // 0, and so does -1, the index that stands for no parent.
        int32_t object, ancestor;
        double answer;
    } const chain[] = {{oP, oQ, 1}, {oP, oR, 1}, {oR, oP, 0}, {oP, oP, 0}, {oQ, -1, 0}};
    for (const Ancestry& c : chain)
        EXPECT_EQ(Num("object_is_ancestor", {Real(c.object), Real(c.ancestor)}), c.answer)
            << c.object << " " << c.ancestor;

    // Flags and stored indices (not checked).
    Do("object_set_solid", {Real(oP), Bool(1)});
    Do("object_set_collisions", {Real(oP), Bool(0)});
    Do("object_set_mask", {Real(oP), Real(99)});
    CObjectVT* p = Object_GetType(oP);
    // Masking both flags and comparing with one checks two things at once: solid was set and
    // may-collide was cleared.
    EXPECT_EQ(p->m_Flags & (OBJECT_TYPE_SOLID | OBJECT_TYPE_MAY_COLLIDE), OBJECT_TYPE_SOLID);
    EXPECT_EQ(Num("object_get_mask", {Real(oP)}), 99);

    // New types take the next numbers; a deleted one is gone.
    const double first = Num("object_add"), second = Num("object_add");
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(RowText("object_get_name", {Real(second)}),
              "__QXInternalObject__" + std::to_string(int(second)));
    EXPECT_EQ(Num("object_delete", {Real(first)}), 1);
    EXPECT_EQ(Num("object_exists", {Real(first)}), 0);
}

TEST_F(AssetLookup, RefusedParentChangesLeaveTheTypeAsItWas)
{
    CObjectVT* p = Object_GetType(oP);
    CObjectVT* q = Object_GetType(oQ);
    // Guards the checks in the loop: if the event were not inherited to begin with, they could not
    // show that a refused change had lost it.
    ASSERT_NE(p->GetEventRecursive(EVENT_DESTROY, 0), nullptr) << "oP inherits oR's Destroy event";
    struct Refusal
    {
        // Putting oQ under oP closes a loop of two types, and putting oR under oP closes one of
        // three, so the cycle test has to walk the whole chain and not just the direct parent.
        int32_t object, parent;
        const char* error;
    } const refusals[] = {
        {oP, 99, "Setting a non-existing parent."},
        {oQ, oP, "Creating a cycle in the parent relation."},
        {oR, oP, "Creating a cycle in the parent relation."},
    };
    for (const Refusal& c : refusals)
    {
        EXPECT_EQ(ErrorOfRow("object_set_parent", {Real(c.object), Real(c.parent)}), c.error);
        // The parent is held both as an index and as a pointer, and the two must agree. A setter
        // that unlinked the old parent before testing the new one would fail here.
        EXPECT_EQ(p->m_ParentIndex, oQ);
        EXPECT_EQ(p->m_pParent, q);
        EXPECT_EQ(q->m_ParentIndex, oR);
        EXPECT_NE(p->GetEventRecursive(EVENT_DESTROY, 0), nullptr);
        EXPECT_NE(q->GetEventRecursive(EVENT_DESTROY, 0), nullptr);
    }
    // Naming a type as its own parent is not among the errors above; the parent simply stays oQ.
    Do("object_set_parent", {Real(oP), Real(oP)});
    EXPECT_EQ(p->m_ParentIndex, oQ);
}

TEST_F(AssetLookup, ReparentingMovesInstancesEventsAndLinks)
{
    // The instance must exist before the parent changes, so that the recursive counts have
    // something to move.
    const int32_t id = Create(oP);
    ASSERT_GE(id, 100000);
    // The instance of oP counts for oR, two levels up.
    EXPECT_EQ(Num("instance_number", {Real(oR)}), 1);
    ASSERT_TRUE(Lists(EVENT_DESTROY, 0, oP));

    // From oQ (under oR) to oLoner: the old ancestors lose the instance, oLoner gains it.
    Do("object_set_parent", {Real(oP), Real(oLoner)});
    CObjectVT* p = Object_GetType(oP);
    EXPECT_EQ(p->m_pParent, Object_GetType(oLoner));
    // Children are keyed by object number: the old parent must drop oP's key and the new one must
    // gain it.
    EXPECT_EQ(Object_GetType(oQ)->m_Children.FindCheckKey(oP), nullptr);
    EXPECT_NE(Object_GetType(oLoner)->m_Children.FindCheckKey(oP), nullptr);
    EXPECT_EQ(Num("instance_number", {Real(oQ)}), 0);
    EXPECT_EQ(Num("instance_number", {Real(oR)}), 0);
    EXPECT_EQ(Num("instance_number", {Real(oLoner)}), 1);
    EXPECT_EQ(Num("object_is_ancestor", {Real(oP), Real(oR)}), 0);
    EXPECT_EQ(p->GetEventRecursive(EVENT_DESTROY, 0), nullptr) << "oR's event no longer inherited";
    EXPECT_FALSE(Lists(EVENT_DESTROY, 0, oP));
    // Rebuilding the lists must not drop events the type still answers: Step stays while Destroy
    // goes.
    EXPECT_TRUE(Lists(EVENT_STEP, EVENT_STEP_NORMAL, oP));

    // Back under oR, then no parent: the lists follow each time.
    Do("object_set_parent", {Real(oP), Real(oR)});
    EXPECT_EQ(Num("instance_number", {Real(oR)}), 1);
    EXPECT_EQ(Num("instance_number", {Real(oLoner)}), 0);
    EXPECT_TRUE(Lists(EVENT_DESTROY, 0, oP));
    // A parent of -1 detaches the type, which leaves a null pointer and takes the instance off
    // oR's list again.
    Do("object_set_parent", {Real(oP), Real(-1)});
    EXPECT_EQ(p->m_pParent, nullptr);
    EXPECT_EQ(Num("object_get_parent", {Real(oP)}), -1);
    EXPECT_EQ(Num("instance_number", {Real(oR)}), 0);
    EXPECT_EQ(p->GetEventRecursive(EVENT_DESTROY, 0), nullptr);

    // Destroyed and removed, the instance is on no type's list (a stale node would be read here).
    Do("object_set_parent", {Real(oP), Real(oQ)});
    Do("instance_destroy", {Real(id)});
    // A frame runs between the destroy and the walk, so the lists are read after the instance has
    // been removed. A node left behind by any of the parent changes above would show up too.
    runner->Frames(1);
    for (int32_t type : {oP, oQ, oR, oLoner})
        for (SLinkedListNode* node = Object_GetType(type)->m_InstancesRecursive.m_pFirst; node;
             node = node->m_pNext)
            ADD_FAILURE() << "type " << type << " still lists " << node->m_pObj->m_ID;
}

TEST_F(AssetLookup, VisibilityChangesOnlyLaterInstances)
{
    // One instance is made on each side of the change. The type's visible flag is taken at
    // creation, so the earlier instance keeps its own.
    const int32_t before = Create(oLoner);
    Do("object_set_visible", {Real(oLoner), Bool(0)});
    const int32_t after = Create(oLoner);
    EXPECT_TRUE(CInstance::Find(before)->m_InstFlags & INSTANCE_VISIBLE);
    EXPECT_FALSE(CInstance::Find(after)->m_InstFlags & INSTANCE_VISIBLE);
}

TEST_F(AssetLookup, ScriptRowsNameTestAndShowScripts)
{
    // Script ids share one number range with built-in rows: a row's index names a function, and
    // 100000 plus a slot names a script.
    const int builtin = Function_Find("object_is_ancestor");
    struct Name
    {
        // Past the last script the name is "<undefined>", while numbers that fit neither range
        // give "<unknown>". the_numb is one past the last row, so it belongs to the second group.
        double id;
        const char* name;
    } const names[] = {
        {100000, "scrFirst"},    {100001, "scrTwo"},
        {100003, "<undefined>"}, {double(builtin), "object_is_ancestor"},
        {-5, "<unknown>"},       {double(the_numb), "<unknown>"},
        {99999, "<unknown>"},
    };
    for (const Name& c : names)
        EXPECT_EQ(RowText("script_get_name", {Real(c.id)}), c.name) << c.id;

    // A method or function value: the name its object keeps; none keeps the result as it was.
    auto* method = new CScriptRef(0, VALUE_UNSET);
    method->m_name = "stateIdle";
    EXPECT_EQ(RowText("script_get_name", {Kind(VALUE_OBJECT, int64_t(method))}), "stateIdle");
    method->m_name = nullptr;
    EXPECT_TRUE(IsUndefined(CallRow("script_get_name", {Kind(VALUE_OBJECT, int64_t(method))})));

    // Slots and ids are both accepted: 0 to 2 and 100000 to 100002 exist, and the next number in
    // either range does not.
    for (double id : {0.0, 2.0, 100000.0, 100002.0})
        EXPECT_EQ(Num("script_exists", {Real(id)}), 1) << id;
    for (double id : {-1.0, 3.0, 100003.0, double(INT_MAX)})
        EXPECT_EQ(Num("script_exists", {Real(id)}), 0) << id;

    Script_Data(kScriptTwo)->m_pText = QXStrDup("return argument0;");
    EXPECT_EQ(RowText("script_get_text", {Real(kScriptTwo)}), "return argument0;");
    // Unlike script_exists, the text row takes only the slot; the same script's id gives an empty
    // text.
    EXPECT_EQ(RowText("script_get_text", {Real(100000 + kScriptTwo)}), "");
    EXPECT_EQ(RowText("script_get_text", {Real(-1)}), "");
}

TEST_F(AssetLookup, ScriptExecuteRunsBuiltinsByRowAndRefusesOtherIds)
{
    const double ancestor = Function_Find("object_is_ancestor");
    // Swapping the two objects turns 1 into 0, which shows that the arguments after the id reach
    // the built-in in their order.
    EXPECT_EQ(Num("script_execute", {Real(ancestor), Real(oP), Real(oR)}), 1);
    EXPECT_EQ(Num("script_execute", {Real(ancestor), Real(oR), Real(oP)}), 0);
    // One argument short: the missing one reads as undefined, never past the caller's values.
    EXPECT_NE(ErrorOfRow("script_execute", {Real(ancestor), Real(oP)}).find("undefined"), std::string::npos);

    // The same through a method value holding the built-in's routine.
    auto* method = new CScriptRef(0, VALUE_UNSET);
    // Routine and row come from the same table entry, so the method value describes one built-in
    // consistently.
    method->m_routine = the_functions[int(ancestor)].routine;
    method->m_row = int32_t(ancestor);
    TestValue one = Real(oP), result;
    std::string error;
    try
    {
        // Called directly with null for both instances and a count of 1, so the exception has to
        // be caught here instead of by ErrorOfRow.
        Call_ScriptRef(nullptr, nullptr, &result.v, method, 1, &one.v);
    }
    catch (const QXKSCException& e)
    {
        // Message() can be null, and a std::string must not be built from a null pointer.
        error = e.Message() ? e.Message() : "";
    }
    EXPECT_NE(error.find("undefined"), std::string::npos) << error;

    // Covers no id at all, a negative one, the number just below the script ids, the first id past
    // the scripts and the first past the built-in rows.
    for (const std::vector<TestValue>& args : std::vector<std::vector<TestValue>>{
             {}, {Real(-1)}, {Real(99999)}, {Real(100003)}, {Real(double(the_numb))}})
        EXPECT_EQ(ErrorOfRow("script_execute", args), "Trying to execute non-existing script.")
            << args.size();
}

class ScriptArguments : public ResourceWorld
{
protected:
    // The bodies capture the fixture and append to its counts, so the vector holds the readings in
    // the order the scripts ran.
    void Script() override
    {
        // scrFirst records its argument count, runs scrTwo (which raises) and records it again;
        // scrThree records its own.
        g_traceBodies[kRowScriptFirst] = [this](CInstance*, CInstance*)
        {
            counts.push_back(g_ArgumentCount);
            // ErrorOfRow catches scrTwo's error inside scrFirst's body, so scrFirst carries on and
            // can read its count again.
            EXPECT_EQ(ErrorOfRow("script_execute", {Real(100000 + kScriptTwo), Real(1)}), "scrTwo failed");
            counts.push_back(g_ArgumentCount);
            Do("script_execute", {Real(100000 + kScriptThree)});
            counts.push_back(g_ArgumentCount);
        };
        g_traceBodies[kRowScriptTwo] = [this](CInstance*, CInstance*)
        {
            counts.push_back(g_ArgumentCount);
            QXError("scrTwo failed");
        };
        g_traceBodies[kRowScriptThree] = [this](CInstance*, CInstance*)
        { counts.push_back(g_ArgumentCount); };
    }
    std::vector<int> counts;
};

TEST_F(ScriptArguments, NestedCallsKeepTheCallersCountAlsoAfterAnError)
{
    // Saved instead of assumed, so the last check holds whatever the count was before the call.
    const int outer = g_ArgumentCount;
    Do("script_execute", {Real(100000 + kScriptFirst), Real(1), Real(2), Real(3)});
    // scrFirst sees 3, scrTwo 1, scrFirst 3 again after the error, scrThree 0 and scrFirst 3 once
    // more. g_ArgumentCount is global, so each call has to put it back on both ways out.
    EXPECT_EQ(counts, (std::vector<int>{3, 1, 3, 0, 3}));
    EXPECT_EQ(g_ArgumentCount, outer);
}
