// Every registered built-in, called with each value a data file can make that carries an address
// or is out of every range, in each argument position, with self an instance, a struct and the
// global object: each call ends in a value or a runtime error, with no sanitizer report and no
// leak (the leak check runs at the program's exit). The world is a running game in process (a
// room with an instance, the null renderer, the mixer's test device, a temporary save area), and
// a frame runs between groups of rows, so what a row leaves for the frame loop runs too. A row is
// called with each value in each position up to its registered count plus one (four arguments for
// a row registered for any number); the other positions hold the real 0, or the text "sweep" where
// a call with 0 there says the row reads a string.
//
// The sweep runs in two contexts. Raising: each call as compiled code makes it, an error thrown
// out of the row. Suppressed: errors suppressed around each call, as a conversion's own checks and
// the debugger's watch make it (g_fSuppressErrors set, Code_Error_Occured kept and put back), so
// an error returns to the row and the row goes on with its fallback result, which must be as
// safe as the error. That context also calls each row with fewer arguments than it takes (its
// count checks are no guard there), and a few rows with what no generic value reaches: a large
// but valid count for the text rows that repeat or pad, and pushes past a fixed stack's depth.
//
// While mending, QX_SWEEP_FORK=<file> runs the sweep in child processes: a child that dies (a
// sanitizer report, a signal, a call that runs past 20 s) is written to the file with the call
// that killed it and the report's first lines, and the next child goes on after that call, so one
// fault hides no other; the suppressed context writes to <file>-suppressed. QX_SWEEP_ROWS=
// <name,...> sweeps only those rows; QX_SWEEP_SKIP=<entry,...> leaves calls out, each entry "row",
// "row/value" or "row/value/self" ("*" matches any part; the value of a suppressed context's own
// call is "<n> arguments" or its stress's name).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Function.h"
#include "Files/Code/GC.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/ValueTestSupport.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Instance/ObjectContainer.h"
#include "Platform/MemoryLimit.h"
#include "Tools/Packer/Objects.h"
#include "support/ObjectFile.h"
#include "support/OneObjectGame.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"
#include "support/TempFolder.h"
#include "support/TraceCodeTable.h"

namespace
{
// Rows that cannot run in a test process, and why. Every other row is swept.
const struct
{
    const char* name;
    const char* why;
} kNotSwept[] = {
    {"game_end", "ends the game, and with it the sweep's world"},
    {"game_restart", "starts the game again under the sweep's feet"},
};

// A row registered for any number of arguments is called with this many.
constexpr int kAnyCountArguments = 4;
// Rows called between two frames of the world.
constexpr int kRowsPerFrame = 8;
// The largest engine block the sweep's world hands out, as in the fuzzed world: a huge count asks
// for a block that fails at once instead of gigabytes that are zeroed and kept.
constexpr uint64_t kSweepBlockLimit = uint64_t(64) << 20;

const char* const kSelfNames[] = {"instance", "struct", "global"};

// How the sweep calls each row: as compiled code does, an error thrown out of the row; or with
// errors suppressed around the call, as a conversion's own checks do.
enum class SweepContext
{
    Raising,
    Suppressed,
};

// The values swept through each position, by name.
const char* const kValueNames[] = {
    "ptr(4096)",
    "string address",
    "buffer address",
    "reference into a grown array",
    "reference into an emptied array",
    "reference into a freed array",
    "reference into a taken block",
    "deleted iterator",
    "struct",
    "huge",
    "huge negative",
    "negative",
    "NaN",
    "infinity",
    "negative infinity",
    "undefined",
    "nested array",
};
constexpr int kValueCount = int(sizeof kValueNames / sizeof kValueNames[0]);

// The position a call of the suppressed context names in place of an argument's: a call with
// fewer arguments than the row takes (the value is the count), or one of kStresses (the value is
// its index).
constexpr int kFewerArguments = -2;
constexpr int kStress = -3;
// More pushes than any fixed stack a row pushes onto holds (the render targets' 100 is the
// deepest).
constexpr int kPushesPastAnyStack = 110;

bool NotSwept(const char* name)
{
    for (const auto& row : kNotSwept)
        if (std::strcmp(row.name, name) == 0) return true;
    return false;
}

std::vector<std::string> SplitList(const char* text, char separator)
{
    std::vector<std::string> out;
    if (!text) return out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, separator);)
        if (!item.empty()) out.push_back(item);
    return out;
}

// The calls QX_SWEEP_SKIP leaves out.
struct SkipList
{
    std::vector<std::vector<std::string>> entries = []
    {
        std::vector<std::vector<std::string>> parsed;
        for (const std::string& entry : SplitList(std::getenv("QX_SWEEP_SKIP"), ','))
            parsed.push_back(SplitList(entry.c_str(), '/'));
        return parsed;
    }();

    bool Skips(const char* row, const char* value, const char* self) const
    {
        const char* parts[] = {row, value, self};
        for (const std::vector<std::string>& entry : entries)
        {
            bool all = true;
            for (size_t i = 0; i < entry.size() && i < 3 && all; ++i)
                all = entry[i] == "*" || entry[i] == parts[i];
            if (all) return true;
        }
        return false;
    }
};

TestValue ObjectValue(QXObjectBase* object)
{
    TestValue value;
    value.v.pObj = object;
    value.v.flags = 0;
    value.v.kind = VALUE_OBJECT;
    return value;
}

// The process's resident memory, in megabytes.
long ResidentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// The heap's block limit while a swept call runs a row (0: none). The sweep sets it around each
// call, and it holds only inside the row, so the values a call is made with are made without it.
uint64_t g_rowBlockLimit = 0;

// The heap refusing every block above g_rowBlockLimit for the scope, when it is set.
class RowBlockLimit
{
public:
    RowBlockLimit()
    {
        if (g_rowBlockLimit) m_limit.emplace(g_MemoryBlockLimit, g_rowBlockLimit);
    }

private:
    std::optional<ScopedOverride<uint64_t>> m_limit;
};

// A row's result, any error it raised swallowed.
TestValue Call(const char* name, const std::vector<TestValue>& args, CInstance* self)
{
    RowCalled called;
    {
        const RowBlockLimit limit;
        called = CallRow(name, args, self, self);
    }
    return called.value;
}

// Pushes with `push` past the stack's depth, then pops as many times with `pop`, which leaves the
// stack as it was.
void PushPastDepth(const char* push, const std::vector<TestValue>& args, const char* pop, CInstance* self)
{
    for (int i = 0; i < kPushesPastAnyStack; ++i)
        Call(push, args, self);
    for (int i = 0; i < kPushesPastAnyStack; ++i)
        Call(pop, {}, self);
}

// The surface target rows pushed past the surface stack on a surface of their own.
void SetSurfacePastDepth(const char* row, bool indexed, CInstance* self)
{
    const TestValue surface = Call("surface_create", {Real(8), Real(8)}, self);
    std::vector<TestValue> args = {surface};
    if (indexed) args.insert(args.begin(), Real(0));
    PushPastDepth(row, args, "surface_reset_target", self);
    Call("surface_free", {surface}, self);
}

// Calls of the suppressed context that no generic value reaches, each made after its row's sweep
// and counted as one call: a large but valid count for the text rows whose result grows with a
// number, and pushes past a fixed stack's depth.
const struct
{
    const char* row;
    const char* name;
    void (*run)(CInstance* self);
} kStresses[] = {
    {"string_repeat", "a 1 MiB text 2147483647 times",
     [](CInstance* self) {
         Call("string_repeat", {Str(std::string(1 << 20, 'x').c_str()), Real(INT32_MAX)}, self);
     }},
    {"string_format", "a width and precision of 2147483647",
     [](CInstance* self) {
         Call("string_format", {Real(1), Real(INT32_MAX), Real(INT32_MAX)}, self);
     }},
    {"matrix_stack_push", "pushes past the stack's depth",
     [](CInstance* self) { PushPastDepth("matrix_stack_push", {}, "matrix_stack_pop", self); }},
    {"matrix_stack_push", "matrix pushes past the stack's depth",
     [](CInstance* self) {
         PushPastDepth("matrix_stack_push", {Call("matrix_build_identity", {}, self)}, "matrix_stack_pop",
                       self);
     }},
    {"d3d_transform_stack_push", "pushes past the stack's depth",
     [](CInstance* self) { PushPastDepth("d3d_transform_stack_push", {}, "d3d_transform_stack_pop", self); }},
    {"gpu_push_state", "pushes past the stack's depth",
     [](CInstance* self) { PushPastDepth("gpu_push_state", {}, "gpu_pop_state", self); }},
    {"surface_set_target", "sets past the stack's depth",
     [](CInstance* self) { SetSurfacePastDepth("surface_set_target", false, self); }},
    {"surface_set_target_ext", "sets past the stack's depth",
     [](CInstance* self) { SetSurfacePastDepth("surface_set_target_ext", true, self); }},
};

// The kStresses entries of a row.
std::vector<int> StressesOf(const char* row)
{
    std::vector<int> found;
    for (int i = 0; i < int(sizeof kStresses / sizeof kStresses[0]); ++i)
        if (std::strcmp(kStresses[i].row, row) == 0) found.push_back(i);
    return found;
}

// A call's name in reports and in QX_SWEEP_SKIP: its value's, its argument count's or its
// stress's.
std::string CallName(int position, int value)
{
    if (value < 0) return "(probe)";
    if (position == kFewerArguments) return std::to_string(value) + " arguments";
    if (position == kStress) return kStresses[value].name;
    return kValueNames[value];
}

// Errors suppressed for the scope in the suppressed context, and the error flag put back after
// it, as a conversion does around its checks; nothing in the raising context.
class ContextScope
{
public:
    explicit ContextScope(SweepContext context)
    {
        if (context != SweepContext::Suppressed) return;
        m_suppressed.emplace(g_fSuppressErrors, true);
        m_occurred.emplace(Code_Error_Occured);
    }

private:
    std::optional<ScopedOverride<bool>> m_suppressed, m_occurred;
};

// The values one group of rows is swept with, made afresh for each group (a row may have
// changed them: resized an array, deleted the buffer), and the objects kept from the collector
// while the group runs.
class HostileValues
{
public:
    explicit HostileValues(CInstance* instance)
    {
        // Two characters: the string's record read as a value is an array value (kind 2, its
        // length) whose array is the text.
        m_text = Str("ab");
        m_struct = QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        Keep(m_struct);

        m_buffer = Call("buffer_create", {Real(64), Real(1), Real(1)}, instance);
        // 0x41 bytes but for a value's kind word: read as a value, an array at 0x4141414141414141.
        Call("buffer_fill", {m_buffer, Real(0), Real(1), Real(0x41), Real(64)}, instance);
        Call("buffer_poke", {m_buffer, Real(8), Real(5), Real(0)}, instance);
        Call("buffer_poke", {m_buffer, Real(12), Real(5), Real(VALUE_ARRAY)}, instance);
        m_bufferAddress = Call("buffer_get_address", {m_buffer}, instance);

        // An element reference into an array that then grew into new storage.
        TestValue grown = KeptArray(4);
        m_grown = ElementReference(grown, 0);
        Grow(grown);
        // One into an array resized to nothing.
        TestValue emptied = KeptArray(4);
        m_resized = ElementReference(emptied, 2);
        Call("array_resize", {emptied, Real(0)}, instance);
        // One into an array nothing holds any more, collected.
        {
            TestValue dropped = ArrayOf({Real(1), Real(2)});
            m_freed = ElementReference(dropped, 1);
        }
        DoFullGC();
        // One into an array whose storage was freed by its growth, and another array and a
        // reference made after it (a heap that hands the freed block back gives it to this one).
        TestValue moved = KeptArray(4);
        m_taken = ElementReference(moved, 0);
        Grow(moved);
        m_taker = KeptArray(4);
        m_takerReference = ElementReference(m_taker, 0);

        m_iterator = Call("@@ForInIterator@@", {ObjectValue(m_struct)}, instance);
        Call("@@ForInIteratorDelete@@", {m_iterator}, instance);
    }

    ~HostileValues()
    {
        for (QXObjectBase* object : m_kept)
            RemoveGlobalObject(object);
    }

    HostileValues(const HostileValues&) = delete;
    HostileValues& operator=(const HostileValues&) = delete;

    TestValue Make(int which) const
    {
        switch (which)
        {
        case 0:
            return Ptr(4096);
        case 1:
            return Ptr(uint64_t(reinterpret_cast<uintptr_t>(m_text.v.pRefString)));
        case 2:
            return m_bufferAddress;
        case 3:
            return m_grown;
        case 4:
            return m_resized;
        case 5:
            return m_freed;
        case 6:
            return m_taken;
        case 7:
            return m_iterator;
        case 8:
            return ObjectValue(m_struct);
        case 9:
            return Real(1e300);
        case 10:
            return Real(-1e300);
        case 11:
            return Real(-1);
        case 12:
            return Real(std::numeric_limits<double>::quiet_NaN());
        case 13:
            return Real(std::numeric_limits<double>::infinity());
        case 14:
            return Real(-std::numeric_limits<double>::infinity());
        case 15:
            return TestValue();
        default:
            return ArrayOf({ArrayOf({Real(1), Real(2)}), Real(3)});
        }
    }

    // A struct for self, kept with the others.
    CInstance* StructSelf() const { return AsInstance(m_struct); }

    const TestValue& Buffer() const { return m_buffer; }

private:
    void Keep(QXObjectBase* object)
    {
        AddGlobalObject(object);
        m_kept.push_back(object);
    }

    TestValue KeptArray(int length)
    {
        std::vector<TestValue> elements;
        for (int i = 0; i < length; ++i)
            elements.push_back(Real(i));
        TestValue array = ArrayOf(elements);
        Keep(array.v.pArray);
        return array;
    }

    static TestValue ElementReference(TestValue& array, int32_t index)
    {
        TestValue reference;
        GET_RValue(&reference.v, &array.v, index, true, true);
        return reference;
    }

    // Grows the array far past its storage, so it moves.
    static void Grow(TestValue& array)
    {
        TestValue zero = Real(0);
        SET_RValue_Array(&array.v, &zero.v, 4095);
    }

    std::vector<QXObjectBase*> m_kept;
    QXObjectBase* m_struct = nullptr;
    TestValue m_text, m_buffer, m_bufferAddress, m_grown, m_resized, m_freed, m_taken, m_taker,
        m_takerReference, m_iterator;
};

// Where the sweep is, shared with the parent in the forked mode.
struct SweepPlace
{
    int64_t call; // calls begun, counting those skipped to reach the start
    int32_t row, self, position, value;
    int32_t inCall;   // 1 while a row runs
    int64_t groupEnd; // the first call after this row and self: where a death in the probe goes on
    char name[80];    // the row's name (the child's table may hold rows the parent's lacks)
};

// The end of the game a refused block brings where no error can be raised, thrown by the hook
// the sweep installs and caught around the call.
struct SweepGameEnded
{
    bool handled; // the failure handler ran and returned: the refusal came where an error may be raised
};
// The exit status of a sweep child whose call ended the game.
constexpr int kSweepGameEndedStatus = 5;

class Sweep
{
public:
    // With `callBlockLimit` above 0 the heap refuses every block above it while a row runs (the
    // world starts and its frames run without it).
    Sweep(int64_t from, SweepPlace* place, SweepContext context, uint64_t callBlockLimit = 0)
        : m_from(from), m_place(place), m_context(context), m_callBlockLimit(callBlockLimit)
    {
    }

    // Sweeps every row from call `from` on; the calls made.
    int64_t Run()
    {
        ScopedOverride<uint64_t> blocks(g_MemoryBlockLimit, std::min(g_MemoryBlockLimit, kSweepBlockLimit));
        ScopedOverride<void (*)(const char*, bool)> ended(
            g_MemoryHooks.outOfMemory, [](const char*, bool handled) { throw SweepGameEnded{handled}; });
        if (!StartWorld()) return -1;
        const std::vector<std::string> only = SplitList(std::getenv("QX_SWEEP_ROWS"), ',');
        int64_t made = 0;
        for (int first = 0; first < the_numb; first += kRowsPerFrame)
        {
            // A child that goes on after call m_from passes over the groups before it whole:
            // no values are made and no frame runs for them.
            if (PassOver(first, only)) continue;
            if (!EnsureWorld()) return made;
            {
                CInstance* instance = Instance();
                m_values.emplace(instance);
                for (int id = first; id < first + kRowsPerFrame && id < the_numb; ++id)
                {
                    const char* name = the_functions[id].name;
                    if (NotSwept(name)) continue;
                    if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
                    const auto began = std::chrono::steady_clock::now();
                    const long residentBefore = ResidentMegabytes();
                    m_lastRow = name;
                    made += SweepRow(id);
                    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - began);
                    if (m_place && took.count() > 300)
                        std::fprintf(stderr, "slow row %s: %lld ms\n", name,
                                     static_cast<long long>(took.count()));
                    if (m_place && ResidentMegabytes() - residentBefore > 20)
                        std::fprintf(stderr, "row %s grew the process by %ld MB\n", name,
                                     ResidentMegabytes() - residentBefore);
                }
                Call("buffer_delete", {m_values->Buffer()}, Instance());
                m_values.reset();
            }
            m_world->Frames(1);
            m_world->debug.text.clear();
        }
        return made;
    }

private:
    bool StartWorld()
    {
        m_world.reset();
        m_code = std::make_unique<TraceCodeTable>();
        OneObjectGame game;
        game.object = Obj("oThing");
        game.room.name = "rm_sweep";
        game.room.width = 320;
        game.room.height = 240;
        m_world = std::make_unique<RunnerHarness>(m_code->Record());
        return m_world->Start(game.Build());
    }

    // The calls SweepRow numbers for row `id` (made or skipped): per self, the probe, each value
    // in each position, the shorter calls and the stresses.
    int64_t RowCalls(int id) const
    {
        const BuiltinFunctionEntry& row = the_functions[id];
        const int taken = row.argc < 0 ? kAnyCountArguments : row.argc;
        const bool suppressed = m_context == SweepContext::Suppressed;
        const int64_t perSelf = 1 + int64_t(taken + 1) * kValueCount + (suppressed ? taken : 0) +
                                (suppressed ? int64_t(StressesOf(row.name).size()) : 0);
        return 3 * perSelf;
    }

    // Whether every call of the group of rows from `first` comes before m_from; if so the calls
    // are counted as skipped.
    bool PassOver(int first, const std::vector<std::string>& only)
    {
        int64_t calls = 0;
        for (int id = first; id < first + kRowsPerFrame && id < the_numb; ++id)
        {
            const char* name = the_functions[id].name;
            if (NotSwept(name)) continue;
            if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
            calls += RowCalls(id);
        }
        if (m_call + calls > m_from) return false;
        m_call += calls;
        return true;
    }

    // A running world: the same one, or a fresh one when a row stopped the game.
    bool EnsureWorld()
    {
        if (m_world->Running()) return true;
        std::fprintf(stderr, "the game stopped during the rows before %s: a new world\n", m_lastRow.c_str());
        return StartWorld();
    }

    // An instance of the room: the game's own, or one made when a row destroyed it.
    CInstance* Instance()
    {
        if (CInstance* found = CInstance::Find(OneObjectGame::kInstance); found && !found->Marked())
            return found;
        if (!m_made || !CInstance::Find(m_made))
            m_made = int32_t(
                NumberOf(CallRow("instance_create_depth", {Real(0), Real(0), Real(0), Real(0)}, nullptr)));
        return CInstance::Find(m_made);
    }

    CInstance* Self(int which, const HostileValues& values)
    {
        switch (which)
        {
        case 0:
            return Instance();
        case 1:
            return values.StructSelf();
        default:
            return AsInstance(g_pGlobal);
        }
    }

    // The plain values around the hostile one: the real 0, or a short text where a call with
    // the real 0 there says the row reads a string.
    std::vector<TestValue> PlainArguments(int id, int count, CInstance* self)
    {
        std::vector<TestValue> plain(size_t(count), Real(0));
        for (int attempt = 0; attempt < count; ++attempt)
        {
            const std::string error = Called(id, plain, self);
            const size_t at = error.find(" argument ");
            if (at == std::string::npos || error.find("expecting a String") == std::string::npos) break;
            const int index = std::atoi(error.c_str() + at + 10) - 1;
            if (index < 0 || index >= count || KIND_RValue(&plain[size_t(index)].v) == VALUE_STRING) break;
            plain[size_t(index)] = Str("sweep");
        }
        return plain;
    }

    // Calls row `id` as the call gate does; the runtime error it raised, or "".
    static std::string Called(int id, const std::vector<TestValue>& args, CInstance* self)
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
                const RowBlockLimit limit;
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

    int64_t SweepRow(int id)
    {
        const BuiltinFunctionEntry& row = the_functions[id];
        const int registered = row.argc;
        const int taken = registered < 0 ? kAnyCountArguments : registered;
        const int positions = taken + 1;
        const bool suppressed = m_context == SweepContext::Suppressed;
        const int shorter = suppressed ? taken : 0;
        const std::vector<int> stresses = suppressed ? StressesOf(row.name) : std::vector<int>();
        int64_t made = 0;
        for (int self = 0; self < 3; ++self)
        {
            std::vector<TestValue> plain;
            bool probed = false;
            const int64_t probe = m_call++;
            m_groupEnd = m_call + int64_t(positions) * kValueCount + shorter + int64_t(stresses.size());
            // One call of the group, numbered whether it is made or skipped.
            auto make = [&](int position, int value, const auto& call)
            {
                const int64_t number = m_call++;
                if (number < m_from ||
                    m_skip.Skips(row.name, CallName(position, value).c_str(), kSelfNames[self]))
                    return;
                CInstance* me = Self(self, *m_values);
                if (!me) return;
                if (!probed)
                {
                    Place(probe, id, self, -1, -1, true);
                    plain = PlainArguments(id, taken, me);
                    probed = true;
                }
                Place(number, id, self, position, value, true);
                {
                    const ContextScope scope(m_context);
                    CallUnderTheBlockLimit([&] { call(me); });
                }
                Place(number, id, self, position, value, false);
                ++made;
            };
            for (int position = 0; position < positions; ++position)
                for (int value = 0; value < kValueCount; ++value)
                    make(position, value,
                         [&](CInstance* me)
                         {
                             std::vector<TestValue> args = plain;
                             if (size_t(position) >= args.size()) args.resize(size_t(position) + 1, Real(0));
                             args[size_t(position)] = m_values->Make(value);
                             Called(id, args, me);
                         });
            for (int count = 0; count < shorter; ++count)
                make(kFewerArguments, count,
                     [&](CInstance* me)
                     { Called(id, std::vector<TestValue>(plain.begin(), plain.begin() + count), me); });
            for (int stress : stresses)
                make(kStress, stress, [&](CInstance* me) { kStresses[stress].run(me); });
        }
        return made;
    }

    // Runs one call, its rows under the refusing heap when the sweep has one. A refusal that ends
    // the game ends the process, as it ends the runner's. Where it came after the failure handler
    // returned (errors suppressed), the call was at a point where the same refusal raises with
    // errors raising: the sweep takes it as such an error and goes on in the same world. Anywhere
    // else what the world holds may be half made: the sweep of refusals runs in child processes
    // (SweepEndingGames), this one ends, and the next goes on after this call.
    template <typename Body> void CallUnderTheBlockLimit(const Body& body)
    {
        const ScopedOverride<uint64_t> rows(g_rowBlockLimit, m_callBlockLimit);
        try
        {
            body();
        }
        catch (const SweepGameEnded& ended)
        {
            if (ended.handled) return;
            std::fflush(nullptr);
            _exit(kSweepGameEndedStatus);
        }
    }

    // Where the forked mode's child is; a call that runs 30 s ends it.
    void Place(int64_t call, int row, int self, int position, int value, bool inCall)
    {
        if (!m_place) return;
        *m_place = {call, row, self, position, value, inCall ? 1 : 0, m_groupEnd, {}};
        std::snprintf(m_place->name, sizeof m_place->name, "%s", the_functions[row].name);
        if (m_alarms) alarm(inCall ? 20 : 0);
    }

    int64_t m_from;
    SweepPlace* m_place;
    SweepContext m_context;

public:
    // Whether a call that runs 20 s ends the child (the forked mode of mending); the sweep of
    // refusals waits on each child instead.
    bool m_alarms = true;

private:
    uint64_t m_callBlockLimit;
    int64_t m_call = 0;
    std::string m_lastRow;
    int64_t m_groupEnd = 0;
    int32_t m_made = 0;
    SkipList m_skip;
    std::unique_ptr<TraceCodeTable> m_code;
    std::unique_ptr<RunnerHarness> m_world;
    std::optional<HostileValues> m_values; // the current group's
};

// The first lines of a sanitizer's report in `log`: the line naming the fault and the frames
// under it; the log's last line when it has no report.
std::string ReportOf(const std::string& log)
{
    std::istringstream in(log);
    std::string line, last, report;
    int frames = -1;
    while (std::getline(in, line))
    {
        if (!line.empty()) last = line;
        if (frames < 0 && (line.find("ERROR: AddressSanitizer") != std::string::npos ||
                           line.find("ERROR: LeakSanitizer") != std::string::npos ||
                           line.find("runtime error:") != std::string::npos))
        {
            report = line;
            frames = 0;
            continue;
        }
        if (frames >= 0 && frames < 6 && line.find("    #") == 0)
        {
            report += "\n      " + line.substr(4);
            ++frames;
        }
    }
    return report.empty() ? last : report;
}

// The forked mode: children sweep until one finishes; each death is written to `out`.
void SweepInChildren(const char* out, SweepContext context)
{
    auto* place = static_cast<SweepPlace*>(
        mmap(nullptr, sizeof(SweepPlace), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(place, MAP_FAILED);
    std::ofstream faults(out);
    int64_t from = 0;
    int deaths = 0;
    const std::string log = std::string(out) + ".child";
    for (;;)
    {
        *place = {from, -1, -1, -1, -1, 0, from, {}};
        fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            dup2(fd, 1);
            Sweep sweep(from, place, context);
            const int64_t made = sweep.Run();
            std::fprintf(stderr, "sweep made %lld calls\n", static_cast<long long>(made));
            _exit(made < 0 ? 3 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        {
            faults << "finished: " << ReportOf(text.str()) << "\n";
            break;
        }
        ++deaths;
        const SweepPlace at = *place;
        const std::string name =
            at.row >= 0 ? "row " + std::to_string(at.row) + " " + at.name : "(starting the world)";
        faults << name << " | value " << CallName(at.position, at.value) << " | position " << at.position
               << " | self " << (at.self >= 0 ? kSelfNames[at.self] : "-") << " | "
               << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                       : "exit " + std::to_string(WEXITSTATUS(status)))
               << (at.inCall ? "" : " (between calls)") << "\n    " << ReportOf(text.str()) << "\n";
        faults.flush();
        if (at.call + 1 <= from && !at.inCall) break; // died before reaching a call: give up
        from = at.value < 0 ? at.groupEnd : at.call + 1;
    }
    faults << deaths << " deaths\n";
    munmap(place, sizeof(SweepPlace));
}

// Sweeps in `context` with the heap refusing every block above `callBlockLimit` while a row runs,
// in child processes: a call whose refusal ends the game ends its child, as it ends the runner,
// and the next child goes on after that call. Any other end of a child (a sanitizer report, a
// signal) fails the case with the call and the report's first lines, and the sweep goes on.
void SweepEndingGames(SweepContext context, uint64_t callBlockLimit)
{
    auto* place = static_cast<SweepPlace*>(
        mmap(nullptr, sizeof(SweepPlace), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(place, MAP_FAILED);
    TempFolder folder;
    const std::string log = folder / "child.txt";
    int64_t from = 0, gamesEnded = 0;
    for (;;)
    {
        *place = {from, -1, -1, -1, -1, 0, from, {}};
        fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            dup2(fd, 1);
            Sweep sweep(from, place, context, callBlockLimit);
            sweep.m_alarms = false;
            const int64_t made = sweep.Run();
            std::fflush(nullptr);
            _exit(made < 0 ? 3 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
        const SweepPlace at = *place;
        const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == kSweepGameEndedStatus && at.inCall;
        if (ended)
            ++gamesEnded;
        else
        {
            std::ifstream in(log);
            std::stringstream text;
            text << in.rdbuf();
            ADD_FAILURE() << (at.row >= 0 ? at.name : "(starting the world)") << " | value "
                          << CallName(at.position, at.value) << " | self "
                          << (at.self >= 0 ? kSelfNames[at.self] : "-") << " | "
                          << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                  : "exit " + std::to_string(WEXITSTATUS(status)))
                          << "\n    " << ReportOf(text.str());
        }
        if (at.call + 1 <= from && !at.inCall) break; // ended before reaching a call
        from = at.value < 0 && !ended ? at.groupEnd : at.call + 1;
    }
    std::printf("calls whose refusal ended the game: %lld\n", static_cast<long long>(gamesEnded));
    munmap(place, sizeof(SweepPlace));
}

// Sweeps in `context`; in the forked mode writes the deaths to the file QX_SWEEP_FORK names, with
// `suffix` after its name.
void SweepIn(SweepContext context, const char* suffix)
{
    if (const char* out = std::getenv("QX_SWEEP_FORK"))
    {
        SweepInChildren((std::string(out) + suffix).c_str(), context);
        return;
    }
    Sweep sweep(0, nullptr, context);
    EXPECT_GT(sweep.Run(), 0);
}
} // namespace

TEST(BuiltinSweep, EveryRowTakesEveryHostileValue)
{
    SweepIn(SweepContext::Raising, "");
}

// As inside a conversion: every error returns to the row, which goes on with its fallback.
TEST(BuiltinSweep, EveryRowTakesEveryHostileValueWithErrorsSuppressed)
{
    SweepIn(SweepContext::Suppressed, "-suppressed");
}

// The heap refusing every block above 4 KiB while a row runs: each refusal raises, or, with errors
// suppressed, ends the game; no row writes through a block it was refused.
constexpr uint64_t kRefusingBlockLimit = 4096;

TEST(BuiltinSweep, EveryRowTakesEveryHostileValueWithTheHeapRefusingBlocks)
{
    SweepEndingGames(SweepContext::Raising, kRefusingBlockLimit);
}

TEST(BuiltinSweep, EveryRowTakesEveryHostileValueWithErrorsSuppressedAndTheHeapRefusingBlocks)
{
    SweepEndingGames(SweepContext::Suppressed, kRefusingBlockLimit);
}
