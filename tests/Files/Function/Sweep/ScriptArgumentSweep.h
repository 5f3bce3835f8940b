#pragma once
// The script-argument sweep: every registered built-in, called with a struct in each argument position whose
// "toString" and "valueOf" are script methods that do what any script may do while a built-in converts its
// argument: free every live resource of the world (buffers, text and binary files, sprites,
// surfaces, every container kind, vertex buffers and formats, instances), make a text that grows
// the scratch area past its block, call the same row again (once), and give an answer; the methods
// of that nested call do the same but raise an error in place of the answer, so every call meets
// both endings. Each call ends in a value or a runtime error, with no sanitizer report and no leak
// (the leak check runs at the program's exit).
//
// The world is a running game in process, as in the hostile-value sweep beside this file, with a
// live resource of each kind at handles 0 and 1 before each call: every position but the struct's
// holds one of them as a real, or the text "sweep" where a call with a number there says the row
// reads a string, so a row resolves a live handle of each kind before or after converting the
// struct. A frame runs between
// groups of rows, so what a row leaves for the frame loop (destroyed instances) runs too.
//
// Two more contexts reach script code the call gate does not see in the arguments themselves.
// Carried: the struct is not the argument but inside it: a cell of a grid for the ds_grid rows, an
// element of a list for the ds_list rows, a value or a key of a map (in turn) for the rows that
// read maps, and for every other row, in turn, the first or the last element of an array, an
// element of a nested array or a struct member; before freeing, its methods resize
// what carries it to one element or grow it by turns (100,000 elements for arrays and grids, a
// thousand entries for lists, maps and structs: enough to move their storage). Built-in methods:
// the struct's "toString" and "valueOf" are built-ins that free or pop something (each freeing
// row read as a method, its handle argument missing), so the script code a conversion runs is a
// built-in.
//
// While mending, QX_SWEEP_ROWS=<name,...> sweeps only those rows, QX_SWEEP_SKIP=<row,...> leaves
// rows out, and QX_SWEEP_TRACE set names each call on stderr before it is made, so the last name
// before a sanitizer report is the call that made it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/CodeBlock.h"
#include "Files/Code/Function.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryLimit.h"
#include "Tools/Packer/Objects.h"
#include "support/ObjectFile.h"
#include "support/OneObjectGame.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"

// A namespace of its own: a unity build compiles this file with the hostile-value sweep.
namespace argument_sweep
{
namespace
{
// Rows that cannot run in a test process: they end or restart the game the sweep runs in.
const char* const kNotSwept[] = {"game_end", "game_restart"};

// A row registered for any number of arguments is called with this many.
constexpr int kAnyCountArguments = 4;
// Rows called between two frames of the world.
constexpr int kRowsPerFrame = 8;
// The largest engine block the world hands out, as in the other sweep: a count read from a
// conversion's answer asks for a block that fails at once.
constexpr uint64_t kSweepBlockLimit = uint64_t(64) << 20;
// Handles of each kind the methods free: the world's own at 0, and the ones a row made before
// converting the struct.
constexpr int kHandlesFreed = 3;

// In place of a plain handle: handle 0, but the world's vertex format (whose ids start far from
// 0) in the position the vertex rows take a format in, the second (the first of a row taking one).
constexpr double kFormatHandle = -1;

// In place of a plain handle: 0 around the struct in an even position, 1 in an odd one, so every
// row meets both handles (1 names what 0 does not: in the world's one-object game, the object type
// the runtime's helper instances take).
constexpr double kHandleByPosition = -2;

// The calls of one position: the plain handle around the struct. Every kind numbers its handles
// from 0 but files, which number theirs from 1: the file rows are also called around handle 1 in
// every position, and the vertex rows around the world's format.
const struct Variant
{
    double handle;
    const char* prefix; // the rows called so, by the start of their names
} kVariants[] = {{kHandleByPosition, ""}, {1, "file_"}, {kFormatHandle, "vertex_"}};

// One kind of resource a row can hold: the row that frees one by its handle.
struct ResourceKind
{
    const char* name;
    const char* free;
};

const ResourceKind kResourceKinds[] = {
    {"buffer", "buffer_delete"},
    {"text file", "file_text_close"},
    {"binary file", "file_bin_close"},
    {"surface", "surface_free"},
    {"sprite", "sprite_delete"},
    {"list", "ds_list_destroy"},
    {"map", "ds_map_destroy"},
    {"grid", "ds_grid_destroy"},
    {"stack", "ds_stack_destroy"},
    {"queue", "ds_queue_destroy"},
    {"priority", "ds_priority_destroy"},
    {"vertex buffer", "vertex_delete_buffer"},
    {"vertex format", "vertex_format_delete"},
    {"instance", "instance_destroy"},
};

bool Listed(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> SplitList(const char* text)
{
    std::vector<std::string> out;
    if (!text) return out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

// Calls row `id` through the call gate, as compiled code and the interpreter do; the runtime
// error it raised, or "".
std::string Gated(int id, const std::vector<TestValue>& args, CInstance* self)
{
    std::vector<RValue> raw;
    for (const TestValue& arg : args)
        raw.push_back(arg.v);
    RValue result;
    SetUndefined(&result);
    std::string error;
    {
        ScopedOverride named(g_pFunction, &the_functions[id]);
        try
        {
            Function_CallRoutine(the_functions[id].routine, the_functions[id].argc, result, self, self,
                                 int(raw.size()), raw.data());
        }
        catch (const QXKSCException& e)
        {
            error = e.Message() ? e.Message() : "(a thrown value)";
        }
    }
    FREE_RValue(&result);
    return error;
}

// The same by name, with the result kept.
TestValue GatedValue(const char* name, const std::vector<TestValue>& args, CInstance* self)
{
    const int id = RowId(name);
    TestValue out;
    if (id < 0) return out;
    std::vector<RValue> raw;
    for (const TestValue& arg : args)
        raw.push_back(arg.v);
    ScopedOverride named(g_pFunction, &the_functions[id]);
    try
    {
        Function_CallRoutine(the_functions[id].routine, the_functions[id].argc, out.v, self, self,
                             int(raw.size()), raw.data());
    }
    catch (const QXKSCException&)
    {
    }
    return out;
}

// Where the struct stands in the swept argument.
enum class Carrier
{
    None, // the argument itself
    ArrayFirst,
    ArrayLast,
    NestedArray,
    ListElement,
    MapValue,
    MapKey,
    GridCell,
    StructMember,
};

// What carries the struct in the call being swept: the array (the inner one of a nested array),
// the container's handle, or the struct holding it as a member.
struct CarrierState
{
    Carrier kind = Carrier::None;
    TestValue array;
    double handle = -1;
    QXObjectBase* holder = nullptr;
};
CarrierState g_carrier;

// The call being swept, read by the struct's methods to call the same row again.
struct SweptCall
{
    int id = -1;
    std::vector<TestValue> args;
    CInstance* self = nullptr;
    int depth = 0;       // methods running now
    int64_t ran = 0;     // method runs since the sweep began
    int64_t grown = 0;   // runs that moved the scratch area to a new block
    int64_t raised = 0;  // runs that raised
    int64_t changed = 0; // runs that resized or grew what carries the struct
};
SweptCall g_swept;

// Errors suppressed for the world's own upkeep (each free of a handle already free raises, and
// a raise costs a hundred calls), and the error flag put back after it.
struct QuietUpkeep
{
    ScopedOverride<bool> suppressed{g_fSuppressErrors, true};
    ScopedOverride<bool> occurred{Code_Error_Occured};
};

// The world's vertex format: format ids are never given again, so the world makes a new one
// after each free.
double g_worldFormat = 0;

// Frees handles 0 to kHandlesFreed - 1 of every kind (vertex formats from the world's on),
// quietly where a handle is already free.
void FreeEveryResource(CInstance* self)
{
    const QuietUpkeep quiet;
    for (const ResourceKind& kind : kResourceKinds)
    {
        const int id = RowId(kind.free);
        if (std::strcmp(kind.name, "instance") == 0)
        {
            // Object 0 names every instance of the game's one object type.
            Gated(id, {Real(0)}, self);
            continue;
        }
        const double first = std::strcmp(kind.name, "vertex format") == 0 ? g_worldFormat : 0;
        for (int h = 0; h < kHandlesFreed; ++h)
            Gated(id, {Real(first + h)}, self);
    }
}

QXRValue& LongText(CInstance*, CInstance*, QXRValue& result, int, QXRValue**);

// Adds `method` to `object` as its member `name`, as a struct literal does.
void AddMethod(QXObjectBase* object, const char* name, QXMethodRoutine method)
{
    RValue value;
    QXSetScriptRef(&value, method, nullptr);
    object->Add(name, value, VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
    FREE_RValue(&value);
}

// A struct whose "toString" is `method`, as a struct literal makes it; kept from the collector by
// the caller.
QXObjectBase* StructWithToString(QXMethodRoutine method)
{
    QXObjectBase* object = JS_NewPlainObject();
    AddMethod(object, "toString", method);
    return object;
}

TestValue ObjectValue(QXObjectBase* object)
{
    TestValue value;
    value.v.pObj = object;
    value.v.flags = 0;
    value.v.kind = VALUE_OBJECT;
    return value;
}

// Converts a struct whose "toString" gives a text longer than the scratch area's block, as an
// argument of "string_length": the area takes a new block.
void GrowScratchArea(CInstance* self)
{
    const char* before = g_pStringNursery;
    QXObjectBase* carrier = StructWithToString(LongText);
    AddGlobalObject(carrier);
    Gated(RowId("string_length"), {ObjectValue(carrier)}, self);
    RemoveGlobalObject(carrier);
    if (g_pStringNursery != before) ++g_swept.grown;
}

// A text one byte longer than the scratch area's block.
QXRValue& LongText(CInstance*, CInstance*, QXRValue& result, int, QXRValue**)
{
    result = std::string(size_t(std::max(g_nStringNurserySize, 256)) + 1, 'x').c_str();
    return result;
}

// Each growth takes a block half as large again: between calls, where no call holds a text, a
// grown area goes back to none, as a fresh process has it.
void ForgetGrownScratchArea()
{
    constexpr int32_t kLargest = 64 << 10;
    if (g_nStringNurserySize <= kLargest) return;
    NurseryReset();
    QXFree(g_pStringNursery);
    g_pStringNursery = g_pCurrStringNursery = nullptr;
    g_nStringNurserySize = 0;
}

// Runs a row for the methods quietly: what carries the struct may be gone or held.
void Quietly(const char* row, const std::vector<TestValue>& args, CInstance* self)
{
    const QuietUpkeep quiet;
    Gated(RowId(row), args, self);
}

// Resizes what carries the struct to one element, or grows it, by turns.
void ChangeCarrier(CInstance* self)
{
    if (g_carrier.kind == Carrier::None) return;
    const bool grow = (g_swept.ran & 1) != 0;
    ++g_swept.changed;
    const TestValue handle = Real(g_carrier.handle);
    switch (g_carrier.kind)
    {
    case Carrier::None:
        return;
    case Carrier::ArrayFirst:
    case Carrier::ArrayLast:
    case Carrier::NestedArray:
        Quietly("array_resize", {g_carrier.array, Real(grow ? 100000 : 1)}, self);
        return;
    case Carrier::GridCell:
        Quietly("ds_grid_resize", {handle, Real(grow ? 1000 : 1), Real(grow ? 100 : 1)}, self);
        return;
    case Carrier::ListElement:
        if (!grow) Quietly("ds_list_clear", {handle}, self);
        for (int i = 0; i < (grow ? 1000 : 1); ++i)
            Quietly("ds_list_add", {handle, Real(i)}, self);
        return;
    case Carrier::MapValue:
    case Carrier::MapKey:
        if (!grow) Quietly("ds_map_clear", {handle}, self);
        for (int i = 0; i < (grow ? 1000 : 1); ++i)
            Quietly("ds_map_set", {handle, Real(i), Real(i)}, self);
        return;
    case Carrier::StructMember:
        for (int i = 0; i < (grow ? 1000 : 1); ++i)
        {
            const std::string name = "m" + std::to_string(i);
            Quietly(grow ? "variable_struct_set" : "variable_struct_remove",
                    grow ? std::vector<TestValue>{ObjectValue(g_carrier.holder), Str(name.c_str()), Real(i)}
                         : std::vector<TestValue>{ObjectValue(g_carrier.holder), Str("hostile")},
                    self);
        }
        return;
    }
}

// What both methods do before they end: every resource freed, the scratch area grown, the row
// called again from the outermost method, whose answer the nested call's methods raise in place
// of. The nested call ends in that error; the outer one goes on with its answer.
void Hostile(CInstance* self)
{
    ++g_swept.ran;
    ChangeCarrier(self);
    FreeEveryResource(self);
    GrowScratchArea(self);
    if (g_swept.depth > 1)
    {
        ++g_swept.raised;
        QXError("raised by the argument's method");
        return;
    }
    if (g_swept.id < 0) return;
    const std::vector<TestValue> args = g_swept.args;
    Gated(g_swept.id, args, g_swept.self);
}

// Counts the method running, also when it raises.
struct MethodDepth
{
    MethodDepth() { ++g_swept.depth; }
    ~MethodDepth() { --g_swept.depth; }
    MethodDepth(const MethodDepth&) = delete;
    MethodDepth& operator=(const MethodDepth&) = delete;
};

QXRValue& HostileToString(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    const MethodDepth depth;
    Hostile(self);
    result = "sweep";
    return result;
}

QXRValue& HostileValueOf(CInstance* self, CInstance*, QXRValue& result, int, QXRValue**)
{
    const MethodDepth depth;
    Hostile(self);
    result = 0.0;
    return result;
}

// The freeing rows the built-in-method context reads as methods, by turns.
const char* const kFreeingMethods[] = {
    "ini_close",        "file_find_close",      "gpu_pop_state",     "matrix_stack_clear",
    "matrix_stack_pop", "surface_reset_target", "vertex_format_end", "buffer_delete",
    "ds_list_destroy",  "ds_map_destroy",       "ds_grid_destroy",   "vertex_delete_buffer",
    "sprite_delete",    "surface_free",         "instance_destroy",  "file_text_close",
};

enum class HostileForm
{
    Direct,        // the struct is the argument; its methods are script code
    Carried,       // the struct is inside the argument
    BuiltinMethod, // the struct's methods are freeing built-ins
};

class ScriptArgumentSweep
{
public:
    explicit ScriptArgumentSweep(HostileForm form = HostileForm::Direct) : m_form(form) {}

    // Sweeps every row; the calls made.
    int64_t Run()
    {
        ScopedOverride<uint64_t> blocks(g_MemoryBlockLimit, std::min(g_MemoryBlockLimit, kSweepBlockLimit));
        if (!StartWorld()) return -1;
        const std::vector<std::string> only = SplitList(std::getenv("QX_SWEEP_ROWS"));
        const std::vector<std::string> skip = SplitList(std::getenv("QX_SWEEP_SKIP"));
        int64_t made = 0;
        for (int first = 0; first < the_numb; first += kRowsPerFrame)
        {
            if (!EnsureWorld()) break;
            for (int id = first; id < first + kRowsPerFrame && id < the_numb; ++id)
            {
                const char* name = the_functions[id].name;
                if (Listed(m_notSwept, name) || Listed(skip, name)) continue;
                if (!only.empty() && !Listed(only, name)) continue;
                m_lastRow = name;
                made += SweepRow(id);
            }
            FreeEveryResource(Instance());
            m_world->Frames(1);
            m_world->debug.text.clear();
        }
        ForgetHostile();
        return made;
    }

private:
    // The world's end frees every object: the struct is made again in each world.
    void ForgetHostile()
    {
        if (m_hostile) RemoveGlobalObject(m_hostile);
        m_hostile = nullptr;
        for (QXObjectBase*& method : m_methodStructs)
        {
            if (method) RemoveGlobalObject(method);
            method = nullptr;
        }
        ForgetCarrier();
    }

    // The carrier struct of the last call stays global until the next call or the world's end.
    static void ForgetCarrier()
    {
        if (g_carrier.holder) RemoveGlobalObject(g_carrier.holder);
        g_carrier = CarrierState{};
    }

    // A struct whose "toString" and "valueOf" are the built-in `row` read as a method.
    static QXObjectBase* StructWithBuiltinMethods(const char* row)
    {
        QXObjectBase* object = JS_NewPlainObject();
        const RowCalled method = CallRow("method", {TestValue(), Real(RowId(row))});
        object->Add("toString", method.value.v,
                    VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
        object->Add("valueOf", method.value.v,
                    VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
        AddGlobalObject(object);
        return object;
    }

    // What carries the struct to a row: a container of the row's own kind (maps by key and by
    // value in turn), else the array and struct carriers in turn.
    static Carrier CarrierFor(const char* row, int turn)
    {
        const std::string name = row;
        if (name.rfind("ds_grid_", 0) == 0) return Carrier::GridCell;
        if (name.rfind("ds_list_", 0) == 0) return Carrier::ListElement;
        if (name.rfind("ds_map_", 0) == 0 || name == "json_encode" || name == "gpu_set_state")
            return turn % 2 ? Carrier::MapKey : Carrier::MapValue;
        constexpr Carrier kOthers[] = {Carrier::ArrayFirst, Carrier::ArrayLast, Carrier::NestedArray,
                                       Carrier::StructMember};
        return kOthers[turn % int(std::size(kOthers))];
    }

    // The swept argument of a call: the struct itself, the struct inside a carrier (made after
    // the world, so a container's handle is past the world's own, among those the methods free),
    // or a struct of built-in methods.
    TestValue HostileArgument(int id, int position, double handle, CInstance* self)
    {
        ForgetCarrier();
        const int turn = id + position;
        if (m_form == HostileForm::BuiltinMethod)
        {
            constexpr int kMethods = int(std::size(kFreeingMethods));
            QXObjectBase*& method = m_methodStructs[size_t(turn % kMethods)];
            if (!method) method = StructWithBuiltinMethods(kFreeingMethods[turn % kMethods]);
            return ObjectValue(method);
        }
        const TestValue hostile = ObjectValue(m_hostile);
        if (m_form == HostileForm::Direct) return hostile;
        const QuietUpkeep quiet;
        g_carrier.kind = m_forced != Carrier::None ? m_forced : CarrierFor(the_functions[id].name, turn);
        m_reached = g_carrier.kind;
        switch (g_carrier.kind)
        {
        case Carrier::None:
            return hostile;
        case Carrier::ArrayFirst:
            g_carrier.array = ArrayOf({hostile, Real(handle)});
            return g_carrier.array;
        case Carrier::ArrayLast:
            g_carrier.array = ArrayOf({Real(handle), Real(handle), hostile});
            return g_carrier.array;
        case Carrier::NestedArray:
            g_carrier.array = ArrayOf({hostile});
            return ArrayOf({g_carrier.array, Real(handle)});
        case Carrier::ListElement:
            g_carrier.handle = NumberOf(RowCalled{GatedValue("ds_list_create", {}, self), ""});
            GatedValue("ds_list_add", {Real(g_carrier.handle), hostile}, self);
            break;
        case Carrier::MapValue:
        case Carrier::MapKey:
            g_carrier.handle = NumberOf(RowCalled{GatedValue("ds_map_create", {}, self), ""});
            if (g_carrier.kind == Carrier::MapKey)
                GatedValue("ds_map_add", {Real(g_carrier.handle), hostile, Real(handle)}, self);
            else
                GatedValue("ds_map_add", {Real(g_carrier.handle), Str("k"), hostile}, self);
            break;
        case Carrier::GridCell:
            g_carrier.handle =
                NumberOf(RowCalled{GatedValue("ds_grid_create", {Real(4), Real(4)}, self), ""});
            GatedValue("ds_grid_set", {Real(g_carrier.handle), Real(0), Real(0), hostile}, self);
            break;
        case Carrier::StructMember:
        {
            g_carrier.holder = JS_NewPlainObject();
            AddGlobalObject(g_carrier.holder);
            g_carrier.holder->Add("hostile", hostile.v,
                                  VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
            g_carrier.holder->Add("handle", Real(handle).v,
                                  VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
            return ObjectValue(g_carrier.holder);
        }
        }
        return Real(g_carrier.handle);
    }

    bool StartWorld()
    {
        ForgetHostile();
        m_world.reset();
        m_code = std::make_unique<TraceCodeTable>();
        OneObjectGame game;
        game.object = Obj("oThing");
        game.room.name = "rm_sweep";
        game.room.width = 320;
        game.room.height = 240;
        m_world = std::make_unique<RunnerHarness>(m_code->Record());
        if (!m_world->Start(game.Build())) return false;
        m_hostile = StructWithToString(HostileToString);
        AddMethod(m_hostile, "valueOf", HostileValueOf);
        AddGlobalObject(m_hostile);
        MakeSprites();
        return true;
    }

    // A running world: the same one, or a fresh one when a row stopped the game.
    bool EnsureWorld()
    {
        if (m_world->Running()) return true;
        std::fprintf(stderr, "the game stopped during the rows before %s: a new world\n", m_lastRow.c_str());
        return StartWorld();
    }

    // A live instance of the room, made when the last one was destroyed.
    CInstance* Instance()
    {
        if (CInstance* found = CInstance::Find(OneObjectGame::kInstance); found && !found->Marked())
            return found;
        if (m_made)
            if (CInstance* made = CInstance::Find(m_made); made && !made->Marked()) return made;
        m_made = int32_t(
            NumberOf(CallRow("instance_create_depth", {Real(0), Real(0), Real(0), Real(0)}, nullptr)));
        return CInstance::Find(m_made);
    }

    // Live resources of every kind at handles 0 and 1 (files at 1, the instances with their ids),
    // after freeing what the last call left.
    void MakeWorld(CInstance* self)
    {
        FreeEveryResource(self);
        const QuietUpkeep quiet;
        const struct
        {
            const char* row;
            std::vector<TestValue> args;
            int copies;
        } makes[] = {
            {"buffer_create", {Real(64), Real(1), Real(1)}, 2},
            {"file_text_open_write", {Str("sweep.txt")}, 1},
            {"file_bin_open", {Str("sweep.bin"), Real(2)}, 1},
            {"ds_list_create", {}, 2},
            {"ds_map_create", {}, 2},
            {"ds_grid_create", {Real(4), Real(4)}, 2},
            {"ds_stack_create", {}, 2},
            {"ds_queue_create", {}, 2},
            {"ds_priority_create", {}, 2},
            {"vertex_create_buffer", {}, 2},
        };
        for (const auto& make : makes)
            for (int copy = 0; copy < make.copies; ++copy)
                GatedValue(make.row, make.args, self);
        // A format a row left begun is ended first.
        GatedValue("vertex_format_end", {}, self);
        GatedValue("vertex_format_begin", {}, self);
        GatedValue("vertex_format_add_position", {}, self);
        g_worldFormat = NumberOf(RowCalled{GatedValue("vertex_format_end", {}, self), ""});
        // Surfaces and sprites number each new one past the last: the world's are put back at
        // their handles.
        for (int32_t handle = 0; handle < 2; ++handle)
        {
            if (!GR_Surface_Exists(handle)) GR_Surface_Create(8, 8, handle);
            if (!Sprite_Exists(handle)) Sprite_Assign(handle, m_spriteModel);
        }
        Instance();
    }

    // Every surface target a call set is reset: a frame that begins with one set ends the game.
    static void ResetTargets(CInstance* self)
    {
        const QuietUpkeep quiet;
        for (int guard = 0; StackSP > 0 && guard < kSurfaceStackSize; ++guard)
            Gated(RowId("surface_reset_target"), {}, self);
    }

    // Sprites 0 to 2 and the model the world's sprites are copied from, past the handles the
    // methods free.
    void MakeSprites()
    {
        const int32_t surface = GR_Surface_Create(8, 8, -1);
        for (int32_t sprite = 0; sprite <= kHandlesFreed; ++sprite)
            m_spriteModel = int32_t(NumberOf(
                CallRow("sprite_create_from_surface", {Real(surface), Real(0), Real(0), Real(2), Real(2),
                                                       Real(0), Real(0), Real(0), Real(0)})));
        GR_Surface_Free(surface, false);
    }

    // The plain values around the struct: the handle, or a short text where a call with the
    // handle there says the row reads a string.
    std::vector<TestValue> PlainArguments(int id, int count, double handle, CInstance* self)
    {
        std::vector<TestValue> plain(size_t(count), Real(handle));
        for (int attempt = 0; attempt < count; ++attempt)
        {
            MakeWorld(self);
            const std::string error = Gated(id, plain, self);
            const size_t at = error.find(" argument ");
            if (at == std::string::npos || error.find("expecting a String") == std::string::npos) break;
            const int index = std::atoi(error.c_str() + at + 10) - 1;
            if (index < 0 || index >= count || KIND_RValue(&plain[size_t(index)].v) == VALUE_STRING) break;
            plain[size_t(index)] = Str("sweep");
        }
        return plain;
    }

    int64_t SweepRow(int id)
    {
        const BuiltinFunctionEntry& row = the_functions[id];
        const int taken = row.argc < 0 ? kAnyCountArguments : row.argc;
        int64_t made = 0;
        for (const Variant& variant : kVariants)
        {
            if (std::strncmp(row.name, variant.prefix, std::strlen(variant.prefix)) != 0) continue;
            CInstance* self = Instance();
            if (!self) return made;
            const bool format = variant.handle == kFormatHandle;
            // The plain values around each handle, probed when first needed.
            std::optional<std::vector<TestValue>> around[2];
            for (int position = 0; position <= taken; ++position)
            {
                const double handle = format                                ? 0
                                      : variant.handle == kHandleByPosition ? position % 2
                                                                            : variant.handle;
                std::optional<std::vector<TestValue>>& plain = around[handle == 0 ? 0 : 1];
                if (!plain)
                {
                    self = Instance();
                    plain = PlainArguments(id, taken, handle, self);
                }
                // A carrier whose struct a row reached is followed by every other carrier there.
                std::vector<Carrier> carriers = {Carrier::None};
                for (size_t turn = 0; turn < carriers.size(); ++turn)
                {
                    m_forced = carriers[turn];
                    const int64_t ranBefore = g_swept.ran;
                    MakeWorld(self);
                    self = Instance();
                    std::vector<TestValue> args;
                    for (const TestValue& value : *plain)
                        args.push_back(KIND_RValue(&value.v) == VALUE_STRING ? value : Real(handle));
                    if (format && !args.empty()) args[args.size() > 1 ? 1 : 0] = Real(g_worldFormat);
                    if (size_t(position) >= args.size()) args.resize(size_t(position) + 1, Real(handle));
                    args[size_t(position)] = HostileArgument(id, position, format ? 0 : handle, self);
                    if (m_trace)
                        std::fprintf(stderr, "call %s | position %d | handle %g\n", row.name, position,
                                     format ? g_worldFormat : handle);
                    g_swept.id = id;
                    g_swept.args = args;
                    g_swept.self = self;
                    const std::string error = Gated(id, args, self);
                    if (m_trace) std::fprintf(stderr, "  -> %s\n", error.c_str());
                    ResetTargets(self);
                    ForgetGrownScratchArea();
                    g_swept.id = -1;
                    g_swept.args.clear();
                    ForgetCarrier();
                    ++made;
                    if (m_form == HostileForm::Carried && turn == 0 && g_swept.ran != ranBefore)
                        for (int kind = int(Carrier::ArrayFirst); kind <= int(Carrier::StructMember); ++kind)
                            if (Carrier(kind) != m_reached) carriers.push_back(Carrier(kind));
                }
            }
        }
        return made;
    }

    const HostileForm m_form;
    Carrier m_forced = Carrier::None;  // the carrier of the next call; None: the row's own
    Carrier m_reached = Carrier::None; // the carrier of the last call
    QXObjectBase* m_methodStructs[std::size(kFreeingMethods)] = {};
    const bool m_trace = std::getenv("QX_SWEEP_TRACE") != nullptr;
    std::vector<std::string> m_notSwept{std::begin(kNotSwept), std::end(kNotSwept)};
    std::string m_lastRow;
    int32_t m_made = 0;
    int32_t m_spriteModel = -1;
    QXObjectBase* m_hostile = nullptr;
    std::unique_ptr<TraceCodeTable> m_code;
    std::unique_ptr<RunnerHarness> m_world;
};
} // namespace
} // namespace argument_sweep
