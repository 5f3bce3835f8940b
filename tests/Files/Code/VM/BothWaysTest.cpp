// The bytecode sample (Tools/Packer/samples/bytecode) played twice in the runner in process: as
// bytecode, and as compiled code (its script and events written here as the compiler would emit
// them, a compiled-code table bound by the load). Both leave the same instance state after a few
// frames and write the same file at game end, a runtime error caught in a try among its lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Files/Code/QXKSC.h"
#include "Files/Code/VM/BytecodeWorld.h"
#include "Files/Code/VariableNames.h"
#include "Files/Code/With.h"
#include "Files/Variable/Variable_Main.h"
#include "Tools/Packer/Description.h"
#include "support/ScopedOverride.h"

namespace
{
// The functions below read the id field at each use and keep no copy of it, so they follow
// whatever number the load binds there.
VariableRef g_varN{"n", 100000};
VariableRef g_varF{"f", 100001};
VariableRef g_varHistory{"history", 100002};
VariableRef g_varMessage{"message", 100003};
VariableRef* g_vars[] = {&g_varN, &g_varF, &g_varHistory, &g_varMessage, nullptr};

BuiltinFunctionRef g_this{"@@This@@", 0};
BuiltinFunctionRef g_open{"file_text_open_write", 0};
BuiltinFunctionRef g_string{"string", 0};
BuiltinFunctionRef g_show{"show_debug_message", 0};
BuiltinFunctionRef g_write{"file_text_write_string", 0};
BuiltinFunctionRef g_close{"file_text_close", 0};
BuiltinFunctionRef g_length{"array_length", 0};
BuiltinFunctionRef g_real{"real", 0};
BuiltinFunctionRef* g_funcs[] = {&g_this,  &g_open,   &g_string, &g_show, &g_write,
                                 &g_close, &g_length, &g_real,   nullptr};

// Passes on pointers to the caller's own values. The array behind args lasts until the caller's
// full expression ends, which covers the call; the cast is there because an initializer_list gives
// out only const elements.
QXRValue& Call(CInstance* self, CInstance* other, QXRValue& result, const BuiltinFunctionRef& fn,
               std::initializer_list<QXRValue*> args)
{
    return QXKSC_CallLegacyFunction(self, other, result, int(args.size()), fn.id,
                                    const_cast<QXRValue**>(args.begin()));
}

// fact(n): 1 when n <= 1, else n * fact(n - 1).
QXRValue& Fact(CInstance* self, CInstance* other, QXRValue& result, int argc, QXRValue** args)
{
    QXKSCFrame frame("ksc_Script_fact", self);
    // A call without an argument counts as n = 0 and so gives 1.
    const double n = argc > 0 ? REAL_RValue_Ex(args[0]) : 0.0;
    if (n <= 1)
    {
        result = 1.0;
        return result;
    }
    // The inner call gets a value of its own to write to. Its val can be read directly as a number
    // because both returns of Fact store a real: fact(3) is 3 * (2 * 1) = 6.
    QXRValue argument(n - 1), below;
    QXRValue* arguments[] = {&argument};
    Fact(self, other, below, 1, arguments);
    result = n * below.val;
    return result;
}

// fuel(): real("plenty") inside a try; the error it raises is caught and "caught <message>"
// returned.
QXRValue& Fuel(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Script_fuel", self);
    try
    {
        QXRValue text, value;
        text = "plenty";
        // The conversion raises, so the copy into result is skipped and the catch block sets the
        // result instead.
        Call(self, other, value, g_real, {&text});
        result = value;
    }
    catch (const QXKSCException& error)
    {
        QXRValue caught, message;
        // The message is read as a variable of the exception's value, by id, from a local copy of
        // that value.
        COPY_RValue(&caught, &error.GetExceptionObject());
        QXKSC_Variable_GetValue(&caught, g_varMessage.id, ARRAY_INDEX_NONE, &message, false, false);
        result = "caught ";
        result += message;
    }
    return result;
}

// For instance 100001, n is 1 and f is fact(3) = 6; for 100002, n is 2 and f is fact(4) = 24. The
// history array repeats the two numbers, n at index 0 and f at index 1.
QXRValue& Create(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Object_oCounter_Create_0", self);
    QXRValue n(double(self->m_ID) - 100000.0);
    QXKSC_StoreVar(self, g_varN.id, n);
    QXRValue argument(n.val + 2), f;
    QXRValue* arguments[] = {&argument};
    Fact(self, other, f, 1, arguments);
    QXKSC_StoreVar(self, g_varF.id, f);
    Variable_SetValue_Direct(AsObject(self), g_varHistory.id, 0, &n);
    Variable_SetValue_Direct(AsObject(self), g_varHistory.id, 1, &f);
    return result;
}

// One line to the debug console and the file: `label` and the number's text.
void WriteLine(CInstance* self, CInstance* other, QXRValue& file, const char* label, QXRValue& number)
{
    QXRValue text, line, newline, ignored;
    Call(self, other, text, g_string, {&number});
    line = label;
    line += text;
    // Shown before the newline is added: the debug console ends the line itself, while the file
    // needs the newline in the string.
    Call(self, other, ignored, g_show, {&line});
    newline = "\n";
    line += newline;
    Call(self, other, ignored, g_write, {&file, &line});
}

QXRValue& GameEnd(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    QXKSCFrame frame("ksc_Object_oCounter_Other_3", self);
    // Only instance 100001 goes on, so the file is opened and written once even when both
    // instances get this event.
    if (self->m_ID != 100001) return result;
    double total = 0;
    {
        // The loop moves withSelf from instance to instance, so it works on copies, and self still
        // names 100001 for the writes below. The total is 6 + 24 = 30.
        CInstance* withSelf = self;
        CInstance* withOther = other;
        for (WithBlock with(withSelf, withOther, 0); with.Next();)
            total += REAL_RValue_Ex(AsObject(withSelf)->InternalGetQXVarRef(g_varF.id));
    }
    QXRValue name, file, sum(total), length, ignored;
    name = "bytecode_sample.txt";
    Call(self, other, file, g_open, {&name});
    WriteLine(self, other, file, "total ", sum);
    QXRValue history(*AsObject(self)->InternalGetQXVarRef(g_varHistory.id));
    Call(self, other, length, g_length, {&history});
    WriteLine(self, other, file, "entries ", length);
    QXRValue fuel, line, newline;
    Fuel(self, other, fuel, 0, nullptr);
    Call(self, other, ignored, g_show, {&fuel});
    newline = "\n";
    line = fuel;
    line += newline;
    Call(self, other, ignored, g_write, {&file, &line});
    Call(self, other, ignored, g_close, {&file});
    return result;
}

// These names tie the table to the description: the test writes the same four into its code list
// and its references, so a name changed here must change there too.
CompiledCodeEntry g_rows[] = {
    {"ksc_Script_fact", Fact, nullptr},
    {"ksc_Script_fuel", Fuel, nullptr},
    {"ksc_Object_oCounter_Create_0", Create, nullptr},
    {"ksc_Object_oCounter_Other_3", GameEnd, nullptr},
};

SLLVMVars g_record = {nullptr, 0, 0, 4, 4, g_vars, g_funcs, g_rows, &SQXStackTrace::s_pStart};

// Binary mode keeps "\r\n" as it is in the file, which the test compares. A file that cannot be
// opened gives an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search goes on after the inserted text, so a replacement that contains `from` is not
// replaced again: "a" to "aa" turns "ba" into "baa" and stops. `from` must not be empty, since an
// empty text is found at every position.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct Played
{
    std::string state; // per instance: n, f and history
    std::string file;  // what the game end wrote
    std::string debug;
};

// Packs `json` (relative files from the sample's folder), runs it for three frames with
// `record` as the compiled-code table, ends it.
Played Play(const std::string& json, const SLLVMVars& record)
{
    Played played;
    PackFile pack;
    std::string error;
    const std::string folder = std::string(QX_SOURCE_DIR) + "/Tools/Packer/samples/bytecode";
    // EXPECT and not ASSERT, because a fatal assertion cannot stand in a function that returns a
    // value; after a failure here the run still goes on to Start.
    EXPECT_TRUE(Pack_ReadDescription(json.data(), json.size(), pack, error, folder)) << error;
    RunnerHarness runner(record);
    if (!runner.Start(pack.Build()))
    {
        ADD_FAILURE() << runner.debug.text;
        return played;
    }
    runner.Frames(3);
    for (int32_t id : {100001, 100002})
    {
        CInstance* instance = CInstance::Find(id);
        // A missing instance leaves out its line, which the comparison with the literal state then
        // catches.
        if (!instance) continue;
        played.state += std::to_string(id) + ":";
        for (const char* name : {"n", "f", "history"})
        {
            // Looked up by name in each run, so the plays need not give a variable the same id.
            const RValue* cell = AsObject(instance)->InternalReadQXVar(Code_Variable_Find(name));
            played.state += std::string(" ") + name + " " + (cell ? Describe(*cell) : "none");
        }
        played.state += "\n";
    }
    runner.End();
    // The game end event writes this file, so it is read only after End.
    played.file = ReadText(runner.save.Path() + "/bytecode_sample.txt");
    played.debug = runner.debug.text;
    return played;
}
} // namespace

TEST(BothWays, TheSampleAsBytecodeAndAsCompiledCodeAgree)
{
    const std::string json =
        ReadText(std::string(QX_SOURCE_DIR) + "/Tools/Packer/samples/bytecode/game.json");
    ASSERT_FALSE(json.empty());
    // The compiled description: the code table in place of the bytecode entries, which the
    // references then name.
    std::string compiled = json;
    // The span from the "bytecode" key up to the "scripts" key is cut out and replaced, so the
    // description must keep "bytecode" before "scripts", with nothing between them that the
    // compiled form needs.
    const size_t from = compiled.find("\"bytecode\"");
    const size_t to = compiled.find("\"scripts\"");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
    compiled.replace(from, to - from,
                     "\"code\": [\"ksc_Script_fact\", \"ksc_Script_fuel\", \"ksc_Object_oCounter_Create_0\", "
                     "\"ksc_Object_oCounter_Other_3\"],\n  ");
    // The closing quote in the pattern limits each replacement to the whole name. The code list
    // inserted above is not touched, because a bracket follows its key.
    compiled = Replaced(compiled, "\"code\": \"fact\"", "\"code\": \"ksc_Script_fact\"");
    compiled = Replaced(compiled, "\"code\": \"fuel\"", "\"code\": \"ksc_Script_fuel\"");
    compiled =
        Replaced(compiled, "\"code\": \"counterCreate\"", "\"code\": \"ksc_Object_oCounter_Create_0\"");
    compiled =
        Replaced(compiled, "\"code\": \"counterGameEnd\"", "\"code\": \"ksc_Object_oCounter_Other_3\"");

    TraceCodeTable unused;
    const Played asBytecode = Play(json, unused.Record());
    const Played asCompiled = Play(compiled, g_record);
    // The debug loop, which also checks the stack's discipline after every instruction.
    Played inDebugLoop;
    {
        ScopedOverride<bool> loop(g_fVMDebugLoop, true);
        inDebugLoop = Play(json, unused.Record());
    }
    EXPECT_EQ(inDebugLoop.state, asBytecode.state);
    EXPECT_EQ(inDebugLoop.file, asBytecode.file);
    // The literal keeps the plays from passing by agreeing on the same wrong state.
    EXPECT_EQ(asBytecode.state, "100001: n real 1 f real 6 history array [real 1, real 6]\n"
                                "100002: n real 2 f real 24 history array [real 2, real 24]\n");
    EXPECT_EQ(asCompiled.state, asBytecode.state);
    const std::string caught = "caught unable to convert string \"plenty\" to number";
    // The script's "\n" stands as "\r\n" in the file, while the debug text checked below has a
    // bare "\n".
    EXPECT_EQ(asBytecode.file, "total 30\r\nentries 2\r\n" + caught + "\r\n");
    EXPECT_EQ(asCompiled.file, asBytecode.file);
    for (const Played* played : {&asBytecode, &asCompiled})
        EXPECT_NE(played->debug.find("total 30\nentries 2\n" + caught + "\n"), std::string::npos)
            << played->debug;
}
