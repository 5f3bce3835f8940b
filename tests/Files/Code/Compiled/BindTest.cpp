// Binding the compiled-code table around a data-file load, the script table, preparation, running
// scripts and code blocks, and the load errors the binder and the chunk readers report.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Compiled/CompiledTable.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Instance/ScriptRef.h"

using namespace compiled;

namespace
{
using Bind = CompiledTable;

// Joins the row numbers in call order into one string. Since kRows is 6 each row is a single
// digit, so "225" reads as row 2 twice and then row 5.
std::string RowsCalled()
{
    std::string rows;
    for (const Call& call : g_calls)
        rows += std::to_string(call.row);
    return rows;
}
} // namespace

// MakeVars puts the ids back to the generator's values before SetUp loads the data file, so an id
// that differs here from its initial value was changed by the bind.
TEST_F(Bind, ReferencesTakeTheirIds)
{
    EXPECT_EQ(g_VAR_hp.id, 100000);
    EXPECT_EQ(g_VAR_pace.id, 100001);
    EXPECT_EQ(g_VAR_Helper.id, 100002);
    // This reference starts at -1 and is looked up among the built-in variables, so it takes no
    // instance slot and the name count below stays 3.
    EXPECT_EQ(g_VAR_builtin.id, Variable_BuiltIn_Find("codeif_builtin"));
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "pace"), 100001) << "instance slots named in order";
    ASSERT_EQ(g_VarNamesGlobal.count, 3);
    EXPECT_STREQ(g_VarNamesGlobal.items[2], "Helper");

    EXPECT_EQ(g_FUNC_This.id, Function_Find("@@This@@"));
    EXPECT_EQ(g_FUNC_record.id, Function_Find("test_record"));
    EXPECT_EQ(g_FUNC_Helper.id, 100000) << "a script name resolves to its script id";

    EXPECT_EQ(g_Script_Helper.id, 100000);
    // The generator numbered Late 100002, but the data file leaves slot 2 empty and puts Late in
    // slot 3. The bind therefore has to replace the id by name: 100000 + 3.
    EXPECT_EQ(g_Script_Late.id, 100003) << "the resolved id of slot 3";
    EXPECT_EQ(g_Script_Orphan.id, 777) << "a name that resolves to nothing keeps its id";
}

TEST_F(Bind, ScriptTableFromTheChunk)
{
    // The count covers slots, not scripts: three named scripts and the empty slot 2 make 4.
    EXPECT_EQ(Script_Number(), 4);
    EXPECT_FALSE(Script_Exists(100002)) << "slot offset 0 is an empty slot";
    EXPECT_STREQ(Script_Name(2), "<undefined>");
    EXPECT_TRUE(Script_Exists(100003));
    EXPECT_STREQ(Script_Name(3), "Late");
    // Late has slot 3 but compile index 5, so code that mixes up the two numberings fails on it.
    EXPECT_EQ(Script_Data(3)->CompileIndex(), 5);
    EXPECT_EQ(Script_Find("Other"), 1);
    EXPECT_EQ(Script_Find_Id("Late"), 100003);
    EXPECT_EQ(Script_Find_Id("Missing"), -1);
    EXPECT_EQ(Script_ByCompileIndex(5), Script_Data(3));
    // Row 1 is the global part of Helper. It is a valid table row, but no script slot has it as
    // its compile index.
    EXPECT_EQ(Script_ByCompileIndex(1), nullptr);
    ASSERT_EQ(g_numGlobalScripts, 2);
    EXPECT_EQ(g_pGlobalScripts[1], 4);
    ASSERT_EQ(g_numGameEndScripts, 1);
    EXPECT_EQ(g_pGameEndScripts[0], 3);
}

// The load only records the GLOB list. Script_Prepare runs it, in list order, with the global
// object as both self and other.
TEST_F(Bind, PrepareRunsEachGlobalScriptOnce)
{
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(RowsCalled(), "14");
    for (const Call& call : g_calls)
    {
        EXPECT_EQ(call.self, g_pGlobal);
        EXPECT_EQ(call.other, g_pGlobal);
    }
    // The first row leaves its result untouched, so the second still finds it undefined on entry.
    EXPECT_EQ(g_calls[1].resultKindOnEntry, uint32_t(VALUE_UNDEFINED)) << "the shared result stays undefined";
    EXPECT_EQ(Script_Data(0)->m_pFunc, &g_KSCFuncs[0]);

    // The global variable Helper holds a method bound to the global object.
    RValue* helper = g_pGlobal->InternalGetQXVarRef(g_VAR_Helper.id);
    // Row 1 stored this method through QXKSC_StoreVar, so the variable exists only once
    // Script_Prepare has run. The kind is asserted before pObj is read, and the object kind before
    // the cast.
    ASSERT_EQ(KIND_RValue(helper), uint32_t(VALUE_OBJECT));
    ASSERT_EQ(helper->pObj->m_objectType, OBJECT_KIND_SCRIPTREF);
    CScriptRef* method = static_cast<CScriptRef*>(helper->pObj);
    EXPECT_EQ(method->m_compiled, ScriptHelper);
    EXPECT_EQ(method->m_boundSelf.pObj, g_pGlobal);
    EXPECT_EQ(method->m_staticObject, QXKSC_GetStaticObject(100000))
        << "the method shares the script's statics";
}

TEST_F(Bind, PerformAndExecuteRunTheirRows)
{
    ASSERT_TRUE(Script_Prepare());
    // Drops the two calls made by Script_Prepare, so that the indices into g_calls below start at
    // the first Script_Perform.
    g_calls.clear();
    QXObjectBase* self = NewStruct();
    QXObjectBase* other = NewStruct();
    QXRValue result;
    // A script is accepted by id or by bare slot number, so 100001 and 1 both reach Other (row 2),
    // and 100003 reaches Late (row 5) even with a null result. The empty slot 2 and slot 4, one
    // past the end, answer false and add no digit to "225".
    EXPECT_TRUE(Script_Perform(100001, AsInstance(self), AsInstance(other), 0, &result, nullptr));
    EXPECT_TRUE(Script_Perform(1, AsInstance(self), AsInstance(other), 0, &result, nullptr));
    EXPECT_TRUE(Script_Perform(100003, AsInstance(self), AsInstance(other), 0, nullptr, nullptr));
    EXPECT_FALSE(Script_Perform(100002, AsInstance(self), AsInstance(other), 0, &result, nullptr));
    EXPECT_FALSE(Script_Perform(4, AsInstance(self), AsInstance(other), 0, &result, nullptr));
    EXPECT_EQ(RowsCalled(), "225");
    EXPECT_EQ(g_calls[0].self, self);
    EXPECT_EQ(g_calls[0].other, other);

    // Code_CreateEntry takes a table row and answers a position in the block table. The two need
    // not be equal, so the block is fetched by the position.
    const int32_t position = Code_CreateEntry(3, false);
    CCode* block = Code_GetEntry(position);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block->m_name, "ksc_Object_oThing_Step_0");
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), block, &result, 0));
    EXPECT_EQ(g_calls.back().row, 3);
    EXPECT_EQ(g_calls.back().self, self);
    // A row of -1 still yields a position, but the entry there is null. The next check asks for
    // the position one past the last entry, which is null as well.
    EXPECT_EQ(Code_GetEntry(Code_CreateEntry(-1, false)), nullptr);
    EXPECT_EQ(Code_GetEntry(g_nCodeCurrEntry), nullptr);
}

TEST_F(Bind, PerformKeepsArgumentsAndRestoresTheVector)
{
    ASSERT_TRUE(Script_Prepare());
    RValue sentinel[1];
    // Values that are neither null nor 0 are put in place first, so that restoring the caller's
    // vector can be told apart from merely clearing it.
    Argument = sentinel;
    g_ArgumentCount = 77;
    // The argument vector below points at outer[0].v with a count of 2, so it relies on TestValue
    // holding nothing but its RValue.
    TestValue outer[2] = {Str("first"), Real(2)};
    TestValue inner[1] = {Str("inner")};
    RValue* seenInHelperAfterNested = nullptr;
    int32_t countInHelperAfterNested = -1;
    // Runs inside ScriptHelper after its result is set, while the outer vector is current. It
    // captures locals of this test by reference, so it must not outlive it; the next SetUp empties
    // g_bodies.
    g_bodies[0] = [&](CInstance* self, CInstance* other, QXRValue&, int, QXRValue**)
    {
        DynamicArrayOfRValue arguments{1, &inner[0].v};
        QXRValue nested;
        Script_Perform(100001, self, other, 1, &nested, &arguments);
        seenInHelperAfterNested = Argument;
        countInHelperAfterNested = g_ArgumentCount;
    };
    DynamicArrayOfRValue arguments{2, &outer[0].v};
    QXRValue result;
    ASSERT_TRUE(Script_Perform(100000, Global(), Global(), 2, &result, &arguments));
    ASSERT_EQ(g_calls.size(), 4u); // two global scripts, Helper, Other
    // Entries 0 and 1 are the global scripts from Script_Prepare, hence the index 2 for Helper and
    // 3 for Other.
    EXPECT_EQ(g_calls[2].argument, &outer[0].v);
    EXPECT_EQ(g_calls[2].argumentCount, 2);
    EXPECT_EQ(g_calls[3].argument, &inner[0].v);
    EXPECT_EQ(g_calls[3].argumentCount, 1);
    EXPECT_EQ(seenInHelperAfterNested, &outer[0].v) << "the nested call put the outer vector back";
    EXPECT_EQ(countInHelperAfterNested, 2);
    EXPECT_EQ(result.val, 2.0) << "Helper answers its argument count";
    EXPECT_EQ(Argument, sentinel);
    EXPECT_EQ(g_ArgumentCount, 77);
    EXPECT_STREQ(RValue_Text(&outer[0].v), "first") << "the arguments are left as they are";
    EXPECT_EQ(outer[0].v.pRefString->m_refCount.load(), 1);

    // An error raised two scripts deep passes both and still restores the vector.
    g_bodies[2] = [](CInstance*, CInstance*, QXRValue&, int, QXRValue**) { QXError("fault in Other"); };
    // The body of Helper is still installed, so this call reaches Other through Helper, and the
    // error leaves through both frames.
    EXPECT_EQ(ErrorOf([&] { Script_Perform(100000, Global(), Global(), 2, &result, &arguments); }),
              "fault in Other");
    EXPECT_EQ(Argument, sentinel);
    EXPECT_EQ(g_ArgumentCount, 77);
    // The frames of both rows have unlinked themselves while the error passed, so the stack trace
    // list is empty again.
    EXPECT_EQ(SQXStackTrace::s_pStart, nullptr);
    EXPECT_EQ(outer[0].v.pRefString->m_refCount.load(), 1);
    // The sentinel is a local array, so Argument must not keep pointing at it after the test
    // returns.
    Argument = nullptr;
    g_ArgumentCount = 0;
}

TEST_F(Bind, StaticObjects)
{
    // Ids below 100000 belong to no script slot.
    EXPECT_EQ(QXKSC_GetStaticObject(99999), nullptr);
    QXObjectBase* statics = QXKSC_GetStaticObject(100001);
    ASSERT_NE(statics, nullptr);
    // The object is made once per script, and later requests answer the same one.
    EXPECT_EQ(QXKSC_GetStaticObject(100001), statics);
    EXPECT_STREQ(statics->m_class, "[[Method]]");
    EXPECT_EQ(statics->m_prototype, nullptr);
    EXPECT_TRUE(statics->IsExtensible());
    EXPECT_TRUE(g_pGCObjectContainer->m_objectSet->Find(statics)) << "a global object: never collected";
    // This must be asked before the block below exists: 100002 stands first for slot 2, which is
    // empty, and then for a block of compile index 2.
    EXPECT_EQ(QXKSC_GetStaticObject(100002), nullptr) << "an empty slot and no block of index 2";
    CCode* block = Code_GetEntry(Code_CreateEntry(2, false));
    EXPECT_EQ(QXKSC_GetStaticObject(100002), block->GetStatic()) << "then the blocks are searched";

    // A method for a function of no script has no statics; one of a constructor script is marked.
    QXRValue method;
    // EventStep is row 3, which no script slot uses, so the method has no script to take statics
    // from.
    QXSetScriptRef(&method, EventStep, nullptr);
    EXPECT_EQ(static_cast<CScriptRef*>(method.pObj)->m_staticObject, nullptr);
    ASSERT_TRUE(Script_Prepare());
    // The constructor mark is a bit in the same field as the row number, so it is added with an OR
    // that leaves row 2 readable.
    Script_Data(1)->m_index |= int32_t(CODE_INDEX_CONSTRUCTOR);
    QXRValue constructor;
    QXSetScriptRef(&constructor, ScriptOther, nullptr);
    EXPECT_TRUE(constructor.pObj->m_flags & OBJECT_FLAG_CONSTRUCTOR);
    EXPECT_EQ(static_cast<CScriptRef*>(constructor.pObj)->m_staticObject, statics);

    // Only the first name replaces the initial "[[Method]]"; the second call changes nothing.
    QXKSC_SetObjectConstructorName(statics, "First");
    QXKSC_SetObjectConstructorName(statics, "Second");
    EXPECT_STREQ(statics->m_class, "First");
}

TEST_F(Bind, BlockTableGrowsByHalf)
{
    // Empties the table so that the capacities and counts below start from nothing.
    Code_FreeEntries();
    for (int i = 0; i < kRows; ++i)
        Code_CreateEntry(i % kRows, false);
    EXPECT_EQ(g_nCodeEntries, kRows) << "the first capacity is the entry count";
    Code_CreateEntry(0, false);
    // The seventh block exceeds the capacity of 6, which grows to (3 * 6 + 1) / 2 = 9 in integer
    // division, while only 7 entries are in use.
    EXPECT_EQ(g_nCodeEntries, (3 * kRows + 1) / 2);
    EXPECT_EQ(g_nCodeCurrEntry, kRows + 1);

    // A constant block copies its constant, sharing a string's record.
    CCode constant(0, false);
    // With this kind Code_Execute copies m_value instead of running row 0, which is why null self
    // and other are enough.
    constant.m_kind = CODE_KIND_CONSTANT;
    QXCreateString(&constant.m_value, "constant");
    QXRValue result;
    // The result already owns a string, so the copy also has to replace a value that holds a
    // reference.
    result = "old";
    Code_Execute(nullptr, nullptr, &constant, &result, 0);
    EXPECT_EQ(result.pRefString, constant.m_value.pRefString);
    // One reference is the block's constant and the other is the result.
    EXPECT_EQ(constant.m_value.pRefString->m_refCount.load(), 2);
}

// Each fault of the table or the data file fails the load with a message naming it.
TEST_F(Bind, LoadErrorsNameTheirCause)
{
    // An unresolved function reference.
    BuiltinFunctionRef missing{"no_such_function", 0};
    BuiltinFunctionRef* funcs[] = {&g_FUNC_This, &missing, nullptr};
    SLLVMVars vars = MakeVars();
    vars.ppFuncs = funcs;
    // Binding before the chunks succeeds even with a bad reference, because names are resolved
    // only in the step after the chunks.
    ASSERT_TRUE(QXKSC_BindBeforeChunks(&vars));
    EXPECT_FALSE(QXKSC_BindAfterChunks());
    EXPECT_STREQ(QXKSC_BindError(), "Error on load\nUnable to find function no_such_function\n");

    // Instance variables whose names do not land on their slots.
    VariableRef swappedA{"pace", 100000}, swappedB{"hp", 100001}, third{"Helper", 100002};
    // SetUp's load already gave hp slot 0 and pace slot 1. Listing pace first makes it claim
    // 100000 while its name resolves to 100001.
    VariableRef* swapped[] = {&swappedA, &swappedB, &third, nullptr};
    vars = MakeVars();
    vars.ppVars = swapped;
    ASSERT_TRUE(QXKSC_BindBeforeChunks(&vars));
    EXPECT_FALSE(QXKSC_BindAfterChunks());
    EXPECT_STREQ(QXKSC_BindError(),
                 "Error on load\nVariable pace has id 100001, not the id 100000 of instance slot 0\n");

    // Code indices of the data file at or beyond the table.
    g_llvmVars = MakeVars();
    // Returns to the fixture's own record, the one Load uses through g_pCompiledCodeRecord, after
    // the binds with local records.
    ASSERT_TRUE(QXKSC_BindBeforeChunks(&g_llvmVars));
    std::vector<std::optional<PackScript>> scripts = kScripts;
    // The table has rows 0 to 5, so 9 is out of range. The script is the second in the file and is
    // reported as record 1.
    scripts[1] = PackScript{"Other", 9};
    EXPECT_FALSE(Load(BuildFile(scripts, {1}, {})));
    // rfind with position 0 tests for a prefix, so the byte offset that ends the message is left
    // open.
    EXPECT_EQ(std::string(LoadGameData_Error())
                  .rfind("chunk SCPT: record 1: code index 9 at or beyond the 6 "
                         "compiled-code entries at offset ",
                         0),
              0u)
        << LoadGameData_Error();
    // 6 is the smallest index that fails, one past the last row.
    EXPECT_FALSE(Load(BuildFile(kScripts, {1, 6}, {})));
    EXPECT_EQ(std::string(LoadGameData_Error()).rfind("chunk GLOB: record 1: code index 6 at or beyond", 0),
              0u)
        << LoadGameData_Error();
    // 0x80000003 is 2147483651. A game-end entry is compared whole, so the high bit makes it fail
    // although its low part, 3, is a valid row.
    EXPECT_FALSE(Load(BuildFile(kScripts, {}, {0x80000003u})));
    EXPECT_EQ(std::string(LoadGameData_Error()).rfind("chunk VTEN: record 0: code index 2147483651", 0), 0u)
        << LoadGameData_Error();
    // A constructor flag is not part of a script's index.
    scripts[1] = PackScript{"Other", 0x80000002u};
    // In a script record the high bit is masked off first, which leaves the valid row 2.
    EXPECT_TRUE(Load(BuildFile(scripts, {}, {}))) << LoadGameData_Error();
}

TEST_F(Bind, CompilationErrorNamesTheScript)
{
    // The load refuses such an index, so it is written afterwards to reach the separate check in
    // Script_Prepare.
    Script_Data(1)->m_index = 9; // as if the table shrank after the load
    EXPECT_EQ(
        ErrorOf([] { Script_Prepare(); }),
        "COMPILATION ERROR in Script: Other\ncode index 9 is beyond the 6 rows of the compiled-code table");
}
