#pragma once
// A bytecode game in the runner in process: assembled entries packed as CODE, VARI and FUNC,
// each entry also a script of its own name, and one room holding instances of an object whose
// events name entries. Tests run a script's block through VM::Exec in the release loop and the
// debug loop and compare the results as texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Files/Code/CodeBlock.h"
#include "Files/Code/Exception.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RefString.h"
#include "Files/Code/VM.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Room/RoomWorld.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Tools/Packer/Bytecode.h"
#include "Tools/Packer/Extensions.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/ObjectFile.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"

struct AsmEntry
{
    std::string name;
    int32_t arguments = 0;
    std::string text;
    uint32_t flags = 0;
};

struct BytecodeGameSpec
{
    std::vector<AsmEntry> entries;
    std::vector<PackEvent> events;     // of the object "oThing"; rows are entry indices
    int32_t instances = 1;             // ids 100001 on, at x = 10 × n
    int32_t pairs = 0;                 // instances of a second object, "oPair" (index 1), ids after those
    std::vector<PackEvent> pairEvents; // of "oPair", which exists when it has events or instances
    int32_t creationCode = -1;         // the entry every placed instance runs as creation code
    std::vector<PackExtensionPackage> extensions;
    bool scriptObjectProject = false; // the object model's built-in objects and hooks
};

// The entries assembled; a fault fails the test with its entry and line.
inline std::vector<PackCodeEntry> AssembleEntries(const std::vector<AsmEntry>& entries)
{
    std::vector<PackCodeEntry> out;
    for (const AsmEntry& entry : entries)
    {
        PackCodeEntry code;
        code.name = entry.name;
        code.arguments = entry.arguments;
        code.flags = entry.flags;
        std::string error;
        EXPECT_TRUE(Pack_Assemble(entry.text, code.code, error)) << entry.name << ": " << error;
        out.push_back(std::move(code));
    }
    return out;
}

inline std::vector<uint8_t> BytecodeGame(const BytecodeGameSpec& spec)
{
    PackFile file;
    PackHeader header;
    header.roomOrder = {0};
    header.scriptObjectProject = spec.scriptObjectProject;
    Pack_Header(file, header);
    Pack_Options(file, PackOptions{});
    std::vector<std::optional<PackScript>> scripts;
    for (size_t i = 0; i < spec.entries.size(); ++i)
        scripts.push_back(PackScript{spec.entries[i].name, uint32_t(i)});
    Pack_Scripts(file, scripts);
    Pack_GlobalScripts(file, {});
    Pack_GameEndScripts(file, {});
    std::vector<std::optional<PackExtensionPackage>> packages(spec.extensions.begin(), spec.extensions.end());
    if (!packages.empty()) Pack_Extensions(file, packages);
    Pack_Bytecode(file, AssembleEntries(spec.entries));
    std::vector<std::optional<PackObject>> objects = {Obj("oThing", -1, spec.events)};
    if (spec.pairs > 0 || !spec.pairEvents.empty()) objects.push_back(Obj("oPair", -1, spec.pairEvents));
    Pack_Objects(file, objects, 17);
    PackRoom room;
    room.name = "rm";
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < spec.instances; ++i)
    {
        room.instances.push_back(Placed(0, 100001 + i, 10 * i, 0));
        room.instances.back().creationCode = spec.creationCode;
        ids.push_back(100001 + i);
    }
    for (int32_t i = 0; i < spec.pairs; ++i)
    {
        const int32_t id = 100001 + spec.instances + i;
        room.instances.push_back(Placed(1, id, 10 * i, 20));
        ids.push_back(id);
    }
    room.layers = std::vector<PackLayer>{InstanceLayer("Instances", 1, 0, ids)};
    Pack_Rooms(file, {room}, 17);
    return file.Build();
}

// `code` with every "{name}" replaced by the byte position of the line that defines the label
// "name:" (the code before a label is measured with the placeholders at 0: an operand's size does
// not depend on its value, and labels defined after it stand, without words, at its end).
inline std::string AtLabels(const std::string& code)
{
    auto lineLabel = [](const std::string& line) -> std::string
    {
        const size_t begin = line.find_first_not_of(" \t");
        const size_t colon = line.find(':');
        if (begin == std::string::npos || colon == std::string::npos || colon <= begin) return "";
        const std::string name = line.substr(begin, colon - begin);
        for (const char c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return "";
        return name;
    };
    std::vector<std::string> lines;
    for (size_t at = 0; at <= code.size();)
    {
        const size_t end = std::min(code.find('\n', at), code.size());
        lines.push_back(code.substr(at, end - at));
        at = end + 1;
    }
    auto fill = [](std::string text, const std::string& name, const std::string& value)
    {
        const std::string mark = "{" + name + "}";
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, mark.size(), value);
        return text;
    };
    auto zeroed = [&](std::string text)
    {
        for (const std::string& line : lines)
            if (const std::string name = lineLabel(line); !name.empty()) text = fill(text, name, "0");
        return text;
    };
    std::string out = code;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string name = lineLabel(lines[i]);
        if (name.empty() || code.find("{" + name + "}") == std::string::npos) continue;
        std::string before;
        for (size_t k = 0; k < i; ++k)
            before += lines[k] + "\n";
        for (size_t k = i; k < lines.size(); ++k)
            if (const std::string later = lineLabel(lines[k]); !later.empty()) before += later + ":\n";
        std::string error;
        PackCodeEntry measured;
        EXPECT_TRUE(Pack_Assemble(zeroed(before), measured.code, error)) << error;
        out = fill(out, name, std::to_string(measured.code.words.size() * 4));
    }
    return out;
}

// The real `n` as a value entry.
inline std::string PushNumber(double n)
{
    return "push.d " + std::to_string(n) + "\nconv.d.v\n";
}

// A call of `row` whose arguments the codes push, argument 0 last (on top).
inline std::string CallWith(const std::string& row, const std::vector<std::string>& args)
{
    std::string code;
    for (auto at = args.rbegin(); at != args.rend(); ++at)
        code += *at;
    return code + "call " + row + " " + std::to_string(args.size()) + "\n";
}

// "{catch}" in `code` replaced by the byte position of its line "catch:".
inline std::string CatchAt(const std::string& code)
{
    return AtLabels(code);
}

// try_hook(catch at the label, no finally); `arguments` 1 leaves the finally target out.
inline std::string TryHook(int arguments = 2)
{
    const std::string finally = arguments > 1 ? "push.i -1\nconv.i.v\n" : "";
    return finally + "push.i {catch}\nconv.i.v\ncall @@try_hook@@ " + std::to_string(arguments) +
           "\npopz.v\n";
}

// A value as text: "real 3", "int32 4", "int64 5", "bool 1", "string abc", "undefined",
// "unset", "array [real 1, string x]", "object", "pointer".
inline std::string Describe(const RValue& value)
{
    char text[64];
    switch (KIND_RValue(&value))
    {
    case VALUE_REAL:
        std::snprintf(text, sizeof text, "real %.17g", value.val);
        return text;
    case VALUE_INT32:
        return "int32 " + std::to_string(value.v32);
    case VALUE_INT64:
        return "int64 " + std::to_string(value.v64);
    case VALUE_BOOL:
        std::snprintf(text, sizeof text, "bool %g", value.val);
        return text;
    case VALUE_STRING:
        return std::string("string ") +
               (value.pRefString && value.pRefString->m_thing ? value.pRefString->m_thing : "");
    case VALUE_UNDEFINED:
        return "undefined";
    case VALUE_UNSET:
        return "unset";
    case VALUE_ARRAY:
    {
        std::string out = "array [";
        RefDynamicArrayOfRValue* array = value.pArray;
        for (int32_t i = 0; array && i < array->length; ++i)
            out += (i ? ", " : "") + Describe(array->m_Array[i]);
        return out + "]";
    }
    case VALUE_OBJECT:
        return "object";
    case VALUE_PTR:
        return "pointer";
    default:
        return "kind " + std::to_string(KIND_RValue(&value));
    }
}

inline RValue Real(double v)
{
    RValue value;
    SetReal(&value, v);
    return value;
}
inline RValue Str(const char* text)
{
    RValue value;
    QXSetString(&value, text);
    return value;
}

class BytecodeWorld : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_runner.reset();
        g_fVMDebugLoop = false;
    }

    // Packs and starts the game; false (with the start-up console in the failure) when it does
    // not run.
    bool Start(const BytecodeGameSpec& spec)
    {
        m_runner = std::make_unique<RunnerHarness>(m_table.Record());
        const bool started = m_runner->Start(BytecodeGame(spec));
        EXPECT_TRUE(started) << m_runner->debug.text;
        return started;
    }

    bool StartEntries(std::vector<AsmEntry> entries)
    {
        BytecodeGameSpec spec;
        spec.entries = std::move(entries);
        return Start(spec);
    }

    // Script `name`'s block through VM::Exec with `args` (released after), self the first
    // instance: the result as text, or "error: <message>" for a raised error.
    std::string Run(const char* name, std::vector<RValue> args = {}, bool debugLoop = false)
    {
        const int32_t number = Script_Find(name);
        CScript* script = Script_Data(number);
        if (!script || !script->m_pCode) return "no script " + std::string(name);
        g_fVMDebugLoop = debugLoop;
        RValue result;
        SetUndefined(&result);
        std::string text;
        try
        {
            VM::Exec(script->m_pCode, Self(), Self(), &result, nullptr, int(args.size()), args.data(),
                     nullptr);
            text = Describe(result);
        }
        catch (const QXKSCException& e)
        {
            text = std::string("error: ") + (e.Message() ? e.Message() : "");
        }
        g_fVMDebugLoop = false;
        FREE_RValue(&result);
        for (RValue& arg : args)
            FREE_RValue(&arg);
        return text;
    }

    // Both loops: the release loop's text, after checking the debug loop gives the same.
    std::string RunBoth(const char* name, const std::vector<RValue>& args = {})
    {
        std::vector<RValue> copy(args.size());
        for (size_t i = 0; i < args.size(); ++i)
            COPY_RValue(&copy[i], &args[i]);
        const std::string debug = Run(name, copy, true);
        const std::string release = Run(name, args, false);
        EXPECT_EQ(debug, release) << name << ": the debug loop differs";
        return release;
    }

    static CInstance* Self() { return CInstance::Find(100001); }

    // A method value of the script `name`, no self bound.
    static RValue MethodOf(const char* name)
    {
        RValue method, args[2];
        SetUndefined(&method);
        SetUndefined(&args[0]);
        SetReal(&args[1], 100000 + Script_Find(name));
        F_Method(method, Self(), Self(), 2, args);
        EXPECT_EQ(KIND_RValue(&method), VALUE_OBJECT) << name;
        return method;
    }

    // An object value of a new plain object whose property `name` is an accessor of the method
    // values `getter` and `setter` (an undefined one is left out); undefined when the object
    // refuses the property.
    static RValue ObjectWithAccessor(const char* name, const RValue& getter, const RValue& setter)
    {
        QXObjectBase* object = JS_NewPlainObject();
        QXObjectBase* accessor = JS_NewAccessor();
        const RValue* methods[2] = {&getter, &setter};
        for (int entry = 0; entry < 2; ++entry)
        {
            if (KIND_RValue(methods[entry]) != VALUE_OBJECT) continue;
            RValue* cell = accessor->InternalGetQXVar(entry);
            cell->pObj = methods[entry]->pObj;
            cell->flags = 0;
            cell->kind = VALUE_ACCESSOR;
        }
        RValue value;
        value.pObj = accessor;
        value.flags = VALUE_FLAG_CONFIGURABLE;
        value.kind = VALUE_OBJECT;
        if (JS_DefineOwnProperty(object, name, &value, false) != 1)
        {
            SetUndefined(&value);
            return value;
        }
        value.pObj = object;
        value.flags = 0;
        return value;
    }

    TraceCodeTable m_table;
    std::unique_ptr<RunnerHarness> m_runner;
};
