#pragma once
// A fake compiled-code table whose rows are C++ functions written the way compiled game code is,
// a data file with its script, global-initialisation and game-end chunks built by the packer,
// and a fixture that binds the table around the load as the game-data load does.
//
// Rows: 0 ksc_Script_Helper, 1 ksc_GlobalScript_Helper, 2 ksc_Script_Other,
// 3 ksc_Object_oThing_Step_0, 4 ksc_GlobalScript_Other, 5 ksc_Script_Late.
// Script slots: 0 "Helper" (row 0), 1 "Other" (row 2), 2 empty, 3 "Late" (row 5, a compile index
// above the script count). GLOB runs rows 1 and 4; VTEN lists row 3.
// Variables: instance slots hp, pace, Helper (ids 100000-100002; also the three globals) and
// the built-in variable "codeif_builtin".
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Files/Code/CodeBlock.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/ScriptArguments.h"
#include "Files/Run/GameData.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Tools/Packer/Packer.h"
#include "support/GameDataTeardown.h"
#include "support/ObjectWorld.h"

namespace compiled
{
constexpr int kRows = 6;

// One call of a row, as the row saw it on entry.
struct Call
{
    int row;
    QXObjectBase* self;
    QXObjectBase* other;
    int argc;
    uint32_t resultKindOnEntry;
    RValue* argument; // Argument and g_ArgumentCount during the call
    int32_t argumentCount;
};
inline std::vector<Call> g_calls;
// Extra work a row does after recording its call (tests set these).
inline std::function<void(CInstance*, CInstance*, QXRValue&, int, QXRValue**)> g_bodies[kRows];

inline VariableRef g_VAR_hp{"hp", 100000};
inline VariableRef g_VAR_pace{"pace", 100001};
inline VariableRef g_VAR_Helper{"Helper", 100002};
inline VariableRef g_VAR_builtin{"codeif_builtin", -1};
inline VariableRef* g_vars[] = {&g_VAR_hp, &g_VAR_pace, &g_VAR_Helper, &g_VAR_builtin, nullptr};

inline BuiltinFunctionRef g_FUNC_This{"@@This@@", 0};
inline BuiltinFunctionRef g_FUNC_record{"test_record", 0};
inline BuiltinFunctionRef g_FUNC_Helper{"Helper", 0};
inline BuiltinFunctionRef* g_funcs[] = {&g_FUNC_This, &g_FUNC_record, &g_FUNC_Helper, nullptr};

inline ScriptRef g_Script_Helper{"Helper", 100000};
inline ScriptRef g_Script_Other{"Other", 100001};
inline ScriptRef g_Script_Late{"Late", 100002};
inline ScriptRef g_Script_Orphan{"ksc_GlobalScript_Other", 777};

inline void Record(int row, CInstance* self, CInstance* other, const RValue& result, int argc)
{
    g_calls.push_back(
        {row, AsObject(self), AsObject(other), argc, KIND_RValue(&result), Argument, g_ArgumentCount});
}

inline void RunBody(int row, CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args)
{
    if (g_bodies[row]) g_bodies[row](self, other, result, argc, args);
}

inline QXRValue& ScriptHelper(CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args)
{
    Record(0, self, other, result, argc);
    QXKSCFrame frame("ksc_Script_Helper", self, result, g_Script_Helper.id);
    frame.line(2);
    result = double(argc);
    RunBody(0, self, other, result, argc, args);
    return result;
}

// The global part of script Helper: the global variable Helper holds a method bound to self.
inline QXRValue& GlobalHelper(CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args)
{
    Record(1, self, other, result, argc);
    QXKSCFrame frame("ksc_GlobalScript_Helper", self, result);
    frame.line(2);
    QXRValue method;
    QXSetScriptRef(&method, ScriptHelper, self);
    QXKSC_StoreVar(self, g_VAR_Helper.id, method);
    RunBody(1, self, other, result, argc, args);
    return result;
}

inline QXRValue& ScriptOther(CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args)
{
    Record(2, self, other, result, argc);
    QXKSCFrame frame("ksc_Script_Other", self, result, g_Script_Other.id);
    frame.line(2);
    RunBody(2, self, other, result, argc, args);
    return result;
}

inline QXRValue& EventStep(CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args)
{
    Record(3, self, other, result, argc);
    QXKSCFrame frame("ksc_Object_oThing_Step_0", self);
    frame.line(2);
    RunBody(3, self, other, result, argc, args);
    return result;
}

inline QXRValue& GlobalOther(CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args)
{
    Record(4, self, other, result, argc);
    QXKSCFrame frame("ksc_GlobalScript_Other", self, result);
    RunBody(4, self, other, result, argc, args);
    return result;
}

inline QXRValue& ScriptLate(CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args)
{
    Record(5, self, other, result, argc);
    QXKSCFrame frame("ksc_Script_Late", self, result, g_Script_Late.id);
    RunBody(5, self, other, result, argc, args);
    return result;
}

inline CompiledCodeEntry g_KSCFuncs[kRows] = {
    {"ksc_Script_Helper", ScriptHelper, &g_Script_Helper},
    {"ksc_GlobalScript_Helper", GlobalHelper, nullptr},
    {"ksc_Script_Other", ScriptOther, &g_Script_Other},
    {"ksc_Object_oThing_Step_0", EventStep, nullptr},
    {"ksc_GlobalScript_Other", GlobalOther, &g_Script_Orphan},
    {"ksc_Script_Late", ScriptLate, &g_Script_Late},
};

// The record as the generated code fills it (InitLLVM); ids back at the generator's values.
inline SLLVMVars MakeVars()
{
    g_VAR_hp.id = 100000;
    g_VAR_pace.id = 100001;
    g_VAR_Helper.id = 100002;
    g_VAR_builtin.id = -1;
    for (BuiltinFunctionRef** f = g_funcs; *f; ++f)
        (*f)->id = 0;
    g_Script_Helper.id = 100000;
    g_Script_Other.id = 100001;
    g_Script_Late.id = 100002;
    g_Script_Orphan.id = 777;
    return SLLVMVars{nullptr, 0, 3, 3, kRows, g_vars, g_funcs, g_KSCFuncs, &SQXStackTrace::s_pStart};
}
inline SLLVMVars g_llvmVars;

// Built-ins of the table: they record what they saw.
struct BuiltinCall
{
    const char* name;
    BuiltinFunctionEntry* function; // g_pFunction during the call
    uint32_t resultKindOnEntry;
    int argc;
    QXObjectBase* self;
};
inline std::vector<BuiltinCall> g_builtinCalls;

inline void TestThis(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    result.pObj = AsObject(self);
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

inline void TestRecord(RValue& result, CInstance* self, CInstance*, int argc, RValue*)
{
    g_builtinCalls.push_back({"test_record", g_pFunction, KIND_RValue(&result), argc, AsObject(self)});
    QXCreateString(&result, "recorded");
}

inline void TestThrow(RValue&, CInstance*, CInstance*, int, RValue*)
{
    QXError("test_throw raised");
}

// Runs script Other, whose body (set by the test) may call another built-in.
inline void TestNested(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    g_builtinCalls.push_back({"test_nested", g_pFunction, KIND_RValue(&result), argc, AsObject(self)});
    DynamicArrayOfRValue arguments{argc, args};
    Script_Perform(100001, self, other, argc, &result, &arguments);
    g_builtinCalls.push_back({"test_nested after", g_pFunction, KIND_RValue(&result), argc, AsObject(self)});
}

// Adds each row the function table lacks: the table may have been emptied since, or filled with
// every family (whose own "@@This@@" then serves).
inline void RegisterBuiltinsOnce()
{
    const struct
    {
        const char* name;
        BuiltinRoutine routine;
        int argc;
    } rows[] = {{"@@This@@", TestThis, 0},
                {"test_throw", TestThrow, 0},
                {"test_nested", TestNested, -1},
                {"test_record", TestRecord, -1}};
    for (const auto& row : rows)
        if (Function_Find(row.name) < 0) Function_Add(row.name, row.routine, row.argc, false);
    if (Variable_BuiltIn_Find("codeif_builtin") < 0) Variable_BuiltIn_Add("codeif_builtin", nullptr, nullptr);
}

// The data file: header, scripts, global-initialisation and game-end lists.
inline std::vector<uint8_t> BuildFile(const std::vector<std::optional<PackScript>>& scripts,
                                      const std::vector<uint32_t>& globals,
                                      const std::vector<uint32_t>& gameEnd)
{
    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_Scripts(file, scripts);
    Pack_GlobalScripts(file, globals);
    Pack_GameEndScripts(file, gameEnd);
    return file.Build();
}

inline const std::vector<std::optional<PackScript>> kScripts = {
    PackScript{"Helper", 0}, PackScript{"Other", 2}, std::nullopt, PackScript{"Late", 5}};

// Binds the table around a load of the data file. The header's reader belongs to the start-up
// code; here it is passed over.
class CompiledTable : public ObjectWorld
{
protected:
    void SetUp() override
    {
        RegisterBuiltinsOnce();
        g_calls.clear();
        g_builtinCalls.clear();
        for (auto& body : g_bodies)
            body = nullptr;
        g_llvmVars = MakeVars();
        // The load binds the record around its chunk walk and makes the global objects.
        ObjectWorld_Reset();
        g_pCompiledCodeRecord = &g_llvmVars;
        m_savedHeader = *Chunk_Find("GEN8");
        Chunk_Find("GEN8")->load = Chunk_Skip;
        ASSERT_TRUE(Load(BuildFile(kScripts, {1, 4}, {3}))) << LoadGameData_Error();
    }

    void TearDown() override
    {
        Script_Free();
        Code_FreeEntries();
        QXKSC_Unbind();
        g_pCompiledCodeRecord = nullptr;
        *Chunk_Find("GEN8") = m_savedHeader;
        SQXStackTrace::s_pStart = nullptr;
        g_pFunction = nullptr;
        ObjectWorld::TearDown();
    }

    // Loads a data file kept for the fixture's lifetime (names point into it). The global objects
    // of an earlier load go first; the collector thread the load starts is stopped.
    bool Load(std::vector<uint8_t> bytes)
    {
        GameData_FreeObjects();
        m_files.push_back(std::move(bytes));
        const bool loaded = LoadGameData(m_files.back().data(), m_files.back().size());
        EndGCThread();
        return loaded;
    }

    static CInstance* Global() { return AsInstance(g_pGlobal); }

private:
    ChunkRow m_savedHeader{};
    std::vector<std::vector<uint8_t>> m_files;
};
} // namespace compiled
