// The global object by id, the global-declared flags and the scope chain.
#include <gtest/gtest.h>

#include "Files/Code/Function.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Variable/Variable_Global.h"
#include "VariableWorld.h"
#include "support/ScopedOverride.h"

namespace
{
void Builtin(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SetReal(&result, 1);
}

int FindTestScript(const char* name)
{
    return std::strcmp(name, "scr_spawn") == 0 ? 0 : -1;
}

class GlobalVariables : public VariableWorld
{
protected:
    void SetUp() override
    {
        VariableWorld::SetUp();
        g_pGlobal->m_slotCount = 4; // the data file's globals
    }
    void TearDown() override
    {
        FINALIZE_Code_Function();
        VariableWorld::TearDown();
    }
    ScopedOverride<FunctionLookupHooks> m_lookups{g_FunctionLookupHooks};
};

TEST_F(GlobalVariables, DeclaredFlagsGrowByTheThousand)
{
    Variable_Global_Init();
    EXPECT_EQ(globdecl.length, 10000);
    Variable_Global_Declare(125000);
    EXPECT_GE(globdecl.length, 25001);
    EXPECT_EQ(globdecl.length % 1000, 0);
    EXPECT_TRUE(Variable_Global_Declared(125000));
    EXPECT_FALSE(Variable_Global_Declared(99999));
    EXPECT_FALSE(Variable_Global_Declared(125001));
    int set = 0;
    for (int32_t i = 0; i < globdecl.length; ++i)
        set += globdecl.items[i];
    EXPECT_EQ(set, 1);

    // An id from damaged code does not make a huge table.
    Variable_Global_Declare(2000000000);
    EXPECT_FALSE(Variable_Global_Declared(2000000000));
    EXPECT_LT(globdecl.length, 1 << 24);
    Variable_Global_Declare(50);
    EXPECT_FALSE(Variable_Global_Declared(50));
}

TEST_F(GlobalVariables, UnsetGlobalNamedLikeABuiltinIsCallable)
{
    Function_Add("show_box", Builtin, 1, false);
    g_FunctionLookupHooks.scriptFind = FindTestScript;
    Function_Add("scr_spawn", Builtin, 0, false); // hidden by the script of that name

    Value result;
    EXPECT_TRUE(Variable_Global_GetVar(Id("show_box"), ARRAY_INDEX_NONE, &result.v, false, false));
    ASSERT_EQ(result.Kind(), VALUE_OBJECT);
    ASSERT_EQ(result.v.pObj->m_objectType, OBJECT_KIND_SCRIPTREF);
    EXPECT_EQ(static_cast<CScriptRef*>(result.v.pObj)->m_routine, Builtin);

    Value script;
    Variable_Global_GetVar(Id("scr_spawn"), ARRAY_INDEX_NONE, &script.v, false, false);
    EXPECT_EQ(script.Kind(), VALUE_UNSET) << "a script's name stays unset";

    // A set global is its value; no slots means no globals.
    Value value(6);
    Variable_Global_SetVar(Id("show_box"), ARRAY_INDEX_NONE, &value.v);
    EXPECT_TRUE(Variable_Global_GetVar(Id("show_box"), ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_EQ(result.Number(), 6);
    g_pGlobal->m_slotCount = 0;
    EXPECT_FALSE(Variable_Global_GetVar(Id("show_box"), ARRAY_INDEX_NONE, &result.v, false, false));
    g_pGlobal->m_slotCount = 4;

    // With prepare a global becomes an array to write into.
    Value element;
    EXPECT_TRUE(Variable_Global_GetVar(Id("table"), 2, &element.v, true, true));
    EXPECT_EQ(element.Kind(), VALUE_PTR);
    EXPECT_EQ(KIND_RValue(g_pGlobal->InternalReadQXVar(Id("table"))), VALUE_ARRAY);
}

TEST_F(GlobalVariables, NewGlobalsGetFlagsSevenOthersKeepTheirs)
{
    const int32_t fresh = Id("fresh"), fixed = Id("fixed");
    Value value(1);
    Variable_Global_SetVar(fresh, ARRAY_INDEX_NONE, &value.v);
    EXPECT_EQ(g_pGlobal->InternalReadQXVar(fresh)->flags, 7u);

    Variable_Global_SetVar(fixed, ARRAY_INDEX_NONE, &value.v);
    g_pGlobal->InternalReadQXVar(fixed)->flags = VALUE_FLAG_ENUMERABLE; // read-only, not configurable
    Value other(2);
    Variable_Global_SetVar(fixed, ARRAY_INDEX_NONE, &other.v);
    RValue* cell = g_pGlobal->InternalReadQXVar(fixed);
    EXPECT_EQ(cell->val, 2);
    EXPECT_EQ(cell->flags, uint32_t(VALUE_FLAG_ENUMERABLE));
}

TEST_F(GlobalVariables, ScopeChainWalk)
{
    // The chain: the global object, an object without slots (skipped), then the object that
    // carries built-in names.
    QXObjectBase* empty = NewStruct();
    QXObjectBase* builtins = QXObjectBase::Alloc(1, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    Store(g_pGlobal, "keepEmpty", empty);
    Store(g_pGlobal, "keepBuiltins", builtins);
    g_pGlobal->m_pPreviousObject = empty;
    empty->m_pPreviousObject = builtins;
    Put(empty, "hidden", 1);
    Put(builtins, "deep", 2);

    Value result;
    EXPECT_TRUE(Variable_Scope_GetVar(Id("deep"), ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_EQ(result.Number(), 2);
    Variable_Scope_GetVar(Id("hidden"), ARRAY_INDEX_NONE, &result.v, false, false);
    EXPECT_EQ(result.Kind(), VALUE_UNSET) << "objects without slots are skipped";

    // A write goes to the object that holds the variable, else to the chain's first object.
    Value three(3);
    Variable_Scope_SetVar(Id("deep"), ARRAY_INDEX_NONE, &three.v);
    EXPECT_EQ(Own(builtins, "deep"), 3);
    Variable_Scope_SetVar(Id("brand_new"), ARRAY_INDEX_NONE, &three.v);
    EXPECT_EQ(Own(g_pGlobal, "brand_new"), 3);
    EXPECT_EQ(g_pGlobal->InternalReadQXVar(Id("brand_new"))->flags, 7u);

    // Delete: a value that is not configurable stays.
    builtins->InternalReadQXVar(Id("deep"))->flags = VALUE_FLAG_WRITABLE;
    EXPECT_FALSE(Variable_Scope_DeleteVar(Id("deep"), ARRAY_INDEX_NONE));
    EXPECT_EQ(Own(builtins, "deep"), 3);
    EXPECT_TRUE(Variable_Scope_DeleteVar(Id("brand_new"), ARRAY_INDEX_NONE));
    EXPECT_EQ(KIND_RValue(g_pGlobal->InternalReadQXVar(Id("brand_new"))), VALUE_UNSET);
    EXPECT_TRUE(Variable_Scope_DeleteVar(Id("nowhere"), ARRAY_INDEX_NONE));

    // An unset name of a built-in function reads as its callable.
    Function_Add("draw_box", Builtin, 0, false);
    EXPECT_TRUE(Variable_Scope_GetVar(Id("draw_box"), ARRAY_INDEX_NONE, &result.v, false, false));
    EXPECT_EQ(result.Kind(), VALUE_OBJECT);
    g_pGlobal->m_pPreviousObject = nullptr;
}
} // namespace
