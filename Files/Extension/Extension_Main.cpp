// The extension module: the package table, its chunk reader, the binding of the functions and
// the initialisation and finalisation passes.
#include "Files/Extension/Extension_Main.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Constant.h"
#include "Files/Code/Error.h"
#include "Files/Code/GC.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/RefString.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/DLL.h"
#include "Files/Support/WadReader.h"

// Keeps an owning table of extension packages and turns their function records into tables indexed
// by function id. A load reads packages, their files and their functions into objects built aside,
// then appends them in slot order. Extension_Prepare must follow: it drops the runner's own
// packages, adds the constants, and fills callkind, calllist and g_callextfuncs. The
// initialisation pass comes after that, because native functions are called through calllist. The
// per-id table g_callextfuncs points into records held by the packages, so the two must be emptied
// together.
CExtensionPackage** Extension_Main_items = nullptr;
int32_t Extension_Main_number = 0;

namespace
{
// The packages of the game's runner itself, never bound.
const char* const kRunnerFolder = "QuixalGames";

// The function record bound to each id, and the code table sized beside it (nothing is compiled
// for extensions: all 0).
CExtensionFunction** g_callextfuncs = nullptr;
int32_t* g_callcode = nullptr;

// The pointers are set to null as well as maxfunction to 0. With maxfunction 0, id 0 would still
// pass the range tests of the lookups, so those test the pointer first.
void FreeCallTables()
{
    QXFree(callkind);
    QXFree(calllist);
    QXFree(g_callextfuncs);
    QXFree(g_callcode);
    callkind = calllist = g_callcode = nullptr;
    g_callextfuncs = nullptr;
    maxfunction = 0;
}

void FreePackages()
{
    // Dropped and empty packages are null slots, on which delete does nothing.
    for (int32_t i = 0; i < Extension_Main_number; ++i)
        delete Extension_Main_items[i];
    QXFree(Extension_Main_items);
    Extension_Main_items = nullptr;
    Extension_Main_number = 0;
}

// Every function of every package in order, empty slots skipped.
template <typename Visit> void ForEachFunction(Visit visit)
{
    // The order is part of the contract: package slot, then file, then function. Code that lets
    // the first or the last function of an id win depends on it, and so does the once-per-file
    // message in Extension_Prepare.
    for (int32_t p = 0; p < Extension_Main_number; ++p)
    {
        CExtensionPackage* package = Extension_Main_items[p];
        if (!package) continue;
        for (int32_t f = 0; f < package->GetIncludesCount(); ++f)
        {
            CExtensionFile* file = package->GetIncludesFile(f);
            for (int32_t n = 0; n < file->GetFunctionsCount(); ++n)
                visit(*package, *file, *file->GetFunctionsData(n));
        }
    }
}

bool IdInRange(int32_t id)
{
    // The upper bound is inclusive, so the largest per-id table has EXTENSION_MAX_ID + 1 slots.
    return id >= 0 && id <= EXTENSION_MAX_ID;
}

// A library named by the data file is a bare file name, looked for only in the runner's own
// folders: no folder part, nothing that names a folder.
bool IsBareName(const char* name)
{
    // "sound.dll" passes; "../sound.dll", "lib\sound.dll", "..", an empty name and null do not.
    // Both separators are refused on each platform.
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return !std::strchr(name, '/') && !std::strchr(name, '\\');
}

// ---------------------------------------------------------------------------------------------
// The chunk
// ---------------------------------------------------------------------------------------------

constexpr uint64_t kPackageWords = 4, kFileWords = 5, kFunctionWords = 6;

// The offsets of `count` records listed at `at` (file offset) must lie in the file.
bool ListFits(WadReader& wad, int32_t count, uint64_t at)
{
    // Callers pass a count already raised to at least 0; a negative one would turn into a huge
    // unsigned value here.
    return wad.CountFits(uint64_t(count), 4, at, wad.length);
}

// A count word: a negative count counts as 0.
bool Count(WadReader& wad, uint64_t at, int32_t& count)
{
    // A failed read is the one cause of false; a count of -3 is a success that yields 0.
    if (!wad.I32(at, count)) return false;
    count = std::max(count, 0);
    return true;
}

// Reads the whole record into locals and checks it before the names, id and counts are set. The
// argument types are the exception: they are stored as they are read, which is harmless because a
// failed load deletes the package.
bool ReadFunction(WadReader& wad, uint64_t at, CExtensionFunction& function)
{
    uint32_t nameOffset = 0, externalOffset = 0;
    int32_t id = 0, kind = 0, returnType = 0, argCount = 0;
    const char* name = nullptr;
    const char* external = nullptr;
    if (!wad.Range(at, kFunctionWords * 4) || !wad.U32(at, nameOffset) || !wad.I32(at + 4, id) ||
        !wad.I32(at + 8, kind) || !wad.I32(at + 12, returnType) || !wad.U32(at + 16, externalOffset) ||
        !wad.I32(at + 20, argCount) || !wad.OptionalText(nameOffset, name) ||
        !wad.OptionalText(externalOffset, external))
        return false;
    // The clamped count governs the reading, while the raw one is stored below. A count of -1
    // reads no types and stays -1, which Extension_Function_GetArguments later passes over.
    const int32_t types = std::max(argCount, 0);
    if (!ListFits(wad, types, at + 24)) return false;
    // The list was checked at its full declared length, but storing stops at
    // EXTENSION_MAX_ARG_TYPES. With a limit of 16, a function of 20 arguments needs 80 bytes in
    // the file, keeps 16 types and still reports 20.
    for (int32_t i = 0; i < std::min(types, EXTENSION_MAX_ARG_TYPES); ++i)
    {
        int32_t type = 0;
        if (!wad.I32(at + 24 + 4ull * uint64_t(i), type)) return false;
        function.SetArgType(i, type);
    }
    function.SetName(name);
    function.SetExternalName(external);
    function.SetId(id);
    function.SetKind(kind);
    function.SetReturnType(returnType);
    function.SetArgCount(argCount);
    return true;
}

bool ReadFile(WadReader& wad, uint64_t at, CExtensionFile& file)
{
    uint32_t nameOffset = 0, finalOffset = 0, initOffset = 0;
    int32_t kind = 0, count = 0;
    const char* name = nullptr;
    const char* finalName = nullptr;
    const char* init = nullptr;
    if (!wad.Range(at, kFileWords * 4) || !wad.U32(at, nameOffset) || !wad.U32(at + 4, finalOffset) ||
        !wad.U32(at + 8, initOffset) || !wad.I32(at + 12, kind) || !Count(wad, at + 16, count) ||
        !wad.OptionalText(nameOffset, name) || !wad.OptionalText(finalOffset, finalName) ||
        !wad.OptionalText(initOffset, init) || !ListFits(wad, count, at + 20))
        return false;
    file.SetFileName(name);
    file.SetFunction_Final(finalName);
    file.SetFunction_Init(init);
    file.SetKind(kind);
    // The count is set before the loop because the loop dereferences GetFunctionsData(i) for each
    // i below it.
    file.SetCFunctions(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const uint64_t slot = at + 20 + 4ull * uint64_t(i);
        uint32_t record = 0;
        if (!wad.U32(slot, record)) return false;
        // Unlike the package and file lists, where offset 0 marks an empty entry, a function list
        // may not have gaps: a 0 here fails the whole load.
        if (record == 0) return wad.Fail("function record offset 0", slot);
        if (!ReadFunction(wad, record, *file.GetFunctionsData(i))) return false;
    }
    return true;
}

// Works like ReadFile one level up: the fixed head and the extent of the offset list are checked
// first, then the file slots are created, then each is filled from its own record. The list starts
// at byte 16, so file 2 has its offset at byte 24.
bool ReadPackage(WadReader& wad, uint64_t at, CExtensionPackage& package)
{
    uint32_t folderOffset = 0, nameOffset = 0, classOffset = 0;
    int32_t count = 0;
    const char* folder = nullptr;
    const char* name = nullptr;
    const char* className = nullptr;
    if (!wad.Range(at, kPackageWords * 4) || !wad.U32(at, folderOffset) || !wad.U32(at + 4, nameOffset) ||
        !wad.U32(at + 8, classOffset) || !Count(wad, at + 12, count) ||
        !wad.OptionalText(folderOffset, folder) || !wad.OptionalText(nameOffset, name) ||
        !wad.OptionalText(classOffset, className) || !ListFits(wad, count, at + 16))
        return false;
    package.SetFolder(folder);
    package.SetName(name);
    package.SetClassName(className);
    package.SetCIncludes(count);
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t record = 0;
        if (!wad.U32(at + 16 + 4ull * uint64_t(i), record)) return false;
        if (record != 0 && !ReadFile(wad, record, *package.GetIncludesFile(i))) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Initialisation and finalisation
// ---------------------------------------------------------------------------------------------

// The self and other of an initialisation or finalisation function: at (0, 0), id 0, object 0,
// in no instance list. Freed on every exit, a raised error's included: deleted at once without
// the collector, else left to it (a script may have kept it).
class TemporaryInstance
{
public:
    TemporaryInstance() : m_instance(CInstance::Alloc(0, 0, 0, 0, false)) {}
    ~TemporaryInstance()
    {
        if (!g_fGarbageCollection) delete m_instance;
    }
    // Copying is barred because two holders would each delete the same instance.
    TemporaryInstance(const TemporaryInstance&) = delete;
    TemporaryInstance& operator=(const TemporaryInstance&) = delete;
    CInstance* get() const { return m_instance; }

private:
    CInstance* m_instance;
};

// Walks the files in table order and runs one named function for each, a script taking precedence
// over a native function. The first failure ends the pass, so the functions of later files do not
// run.
bool RunFileFunctions(bool initialise)
{
    QXRValue result;
    for (int32_t p = 0; p < Extension_Main_number; ++p)
    {
        CExtensionPackage* package = Extension_Main_items[p];
        if (!package) continue;
        for (int32_t f = 0; f < package->GetIncludesCount(); ++f)
        {
            const CExtensionFile* file = package->GetIncludesFile(f);
            const char* name = initialise ? file->GetFunction_Init() : file->GetFunction_Final();
            if (!name || !*name) continue;
            if (!initialise) FREE_RValue(&result);
            // Declared inside the loop, so each file gets a fresh instance and the continue and
            // return paths below release it.
            TemporaryInstance self;

            // For a function named "init" this looks up the script "ksc_Script_init".
            const int32_t script = Script_Find(("ksc_Script_" + std::string(name)).c_str());
            if (script >= 0)
            {
                // On success the loop goes straight to the next file, so a native function of the
                // same name is not called as well.
                if (Script_Perform(script, self.get(), self.get(), 0, &result, nullptr)) continue;
                const char* text =
                    Code_Error_String && Code_Error_String->m_thing ? Code_Error_String->m_thing : "";
                // The message goes through "%s" so that a percent sign in it is not taken for a
                // format directive.
                QXError("%s", text);
                return false;
            }
            const CExtensionFunction* function = package->FunctionFindName(name);
            if (!function)
            {
                if (initialise)
                    QXError("Could not locate initialization function %s", name);
                else
                    QXError("Could not locate finalization function %s", name);
                return false;
            }
            const int32_t id = function->GetId();
            // A function that exists but has an id outside the tables is skipped without an error,
            // and the pass goes on.
            if (callkind && id >= 0 && id <= maxfunction && callkind[id] == 0)
                DLL_Call(calllist[id], 0, nullptr, &result);
        }
    }
    return true;
}

// The records live until the program ends; their memory goes back then.
struct TablesAtExit
{
    // Runs during static destruction. This file's tables are plain pointers and a count with no
    // destructors, so they can still be read at that point.
    ~TablesAtExit() { Extension_Init(); }
} g_tablesAtExit;
} // namespace

void Extension_Init()
{
    FreePackages();
    FreeCallTables();
}

// The count and the offset list are addressed within the chunk, but the offsets they hold are
// positions in the whole file. That is why ReadPackage is given the record alone.
bool Extension_Load(WadReader& wad, const WadChunk& chunk)
{
    Extension_Init();
    int32_t count = 0;
    if (!wad.I32(chunk, 0, count)) return false;
    count = std::max(count, 0);
    // Tested before the vector is sized, so a damaged count cannot ask for memory far beyond what
    // the file could describe.
    if (!wad.CountFits(chunk, uint64_t(count), 4, 4)) return false;

    // Built aside and installed whole, so a fault leaves nothing half-read reachable.
    std::vector<CExtensionPackage*> packages(size_t(count), nullptr);
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i)
    {
        // Lets a fault found anywhere below name the package it belongs to; reset to -1 after the
        // loop so later faults are not tied to a package.
        wad.record = i;
        uint32_t record = 0;
        ok = wad.U32(chunk, 4 + 4ull * uint64_t(i), record);
        // An empty entry keeps its slot: offsets A, 0, B give packages at 0 and 2 and null at 1.
        if (!ok || record == 0) continue;
        // Stored in the vector before it is read, so the clean-up below also deletes a package
        // that failed halfway.
        packages[size_t(i)] = new CExtensionPackage();
        ok = ReadPackage(wad, record, *packages[size_t(i)]);
    }
    wad.record = -1;
    if (!ok)
    {
        for (CExtensionPackage* package : packages)
            delete package;
        return false;
    }
    // Null entries are added too, which keeps slot numbers equal to positions in the chunk.
    for (CExtensionPackage* package : packages)
        Extension_Main_Add(package);
    return true;
}

// The table grows by one slot per call and may move, so a copy of Extension_Main_items taken
// earlier must not be used afterwards. The functions of an added package have no per-id entries
// until Extension_Prepare runs.
void Extension_Main_Add(CExtensionPackage* package)
{
    Extension_Main_items = static_cast<CExtensionPackage**>(
        QXRealloc(Extension_Main_items, sizeof(CExtensionPackage*) * size_t(Extension_Main_number + 1)));
    Extension_Main_items[Extension_Main_number++] = package;
}

CExtensionPackage* Extension_Package(int32_t index)
{
    return index >= 0 && index < Extension_Main_number ? Extension_Main_items[index] : nullptr;
}

bool Extension_Prepare()
{
    // Comes first because g_callextfuncs points at functions of packages that the next loop may
    // delete.
    FreeCallTables();
    for (int32_t p = 0; p < Extension_Main_number; ++p)
    {
        // A reference to the slot, so that setting it to null changes the table. The slot itself
        // stays, and the packages after it keep their indexes.
        CExtensionPackage*& package = Extension_Main_items[p];
        const char* folder = package ? package->GetFolder() : nullptr;
        if (!folder || std::strcmp(folder, kRunnerFolder) != 0) continue;
        delete package;
        package = nullptr;
    }

    // Runs after the drop, so constants of the runner's own packages are not added.
    for (int32_t p = 0; p < Extension_Main_number; ++p)
    {
        const CExtensionPackage* package = Extension_Main_items[p];
        for (int32_t f = 0; package && f < package->GetIncludesCount(); ++f)
        {
            const CExtensionFile* file = package->GetIncludesFile(f);
            for (int32_t c = 0; c < file->GetConstantsCount(); ++c)
                Code_Constant_Add(file->GetConstantsData(c)->GetName(),
                                  file->GetConstantsData(c)->GetValue());
        }
    }

    // Starting at 0 gives the tables at least one slot even when there are no functions. Ids 3, 7
    // and 70000 give highest 7 and eight slots, the last id being out of range.
    int32_t highest = 0;
    ForEachFunction(
        [&](CExtensionPackage&, CExtensionFile&, CExtensionFunction& function)
        {
            if (IdInRange(function.GetId())) highest = std::max(highest, function.GetId());
        });
    const size_t slots = size_t(highest) + 1;
    maxfunction = highest;
    callkind = static_cast<int32_t*>(QXAlloc(slots * sizeof(int32_t)));
    calllist = static_cast<int32_t*>(QXAlloc(slots * sizeof(int32_t)));
    g_callcode = static_cast<int32_t*>(QXAlloc(slots * sizeof(int32_t)));
    g_callextfuncs = static_cast<CExtensionFunction**>(QXAlloc(slots * sizeof(CExtensionFunction*)));
    // -1 marks an id that no function has claimed; the gaps between used ids keep it.
    std::fill_n(callkind, slots, -1);
    std::fill_n(calllist, slots, -1);
    std::fill_n(g_callcode, slots, 0);
    std::fill_n(g_callextfuncs, slots, nullptr);

    const CExtensionFile* refusedFile = nullptr;
    ForEachFunction(
        [&](CExtensionPackage& package, CExtensionFile& file, CExtensionFunction& function)
        {
            // Done before the id is tested, so functions that stay unbound know their package too.
            function.SetPackage(&package);
            const int32_t id = function.GetId();
            if (!IdInRange(id))
            {
                if (id > EXTENSION_MAX_ID)
                    rel_csol->Output("Extension function %s: id %d above %d, not bound\n",
                                     function.GetName() ? function.GetName() : "", id, EXTENSION_MAX_ID);
                return;
            }
            // A later function with the same id replaces the earlier one in all three tables.
            g_callextfuncs[id] = &function;
            // Set before the library name is checked: a function of a refused file still counts as
            // an extension function, with its calllist entry left at -1.
            callkind[id] = 0;
            calllist[id] = -1;
            if (!IsBareName(file.GetFileName()))
            {
                // The functions of one file are visited one after another, so remembering the last
                // refused file is enough to print one line per file.
                if (refusedFile != &file)
                    rel_csol->Output("Extension %s: library \"%s\" is not a bare file name, nothing bound\n",
                                     package.GetName() ? package.GetName() : "",
                                     file.GetFileName() ? file.GetFileName() : "");
                refusedFile = &file;
                return;
            }
            int32_t kinds[EXTENSION_MAX_ARG_TYPES];
            // Filled to its full length whatever the argument count, so no element is passed on
            // uninitialised.
            for (int32_t i = 0; i < EXTENSION_MAX_ARG_TYPES; ++i)
                kinds[i] = function.GetArgType(i) == EXTENSION_TYPE_TEXT ? 1 : 0;
            calllist[id] =
                DLL_Define(file.GetFileName(), function.GetExternalName(),
                           function.GetKind() == EXTENSION_KIND_PLAIN ? 0 : 1, function.GetArgCount(), kinds,
                           function.GetReturnType() == EXTENSION_TYPE_TEXT);
        });
    return true;
}

bool Extension_Initialize()
{
    return RunFileFunctions(true);
}

bool Extension_Finalize()
{
    return RunFileFunctions(false);
}

// The first package that has the name decides: if its function has an id out of range the answer
// is -1, even when a later package has a usable one. It reads the records rather than the per-id
// tables, so it also works before Extension_Prepare.
int Extension_Function_GetId(const char* name)
{
    if (!name) return -1;
    for (int32_t p = 0; p < Extension_Main_number; ++p)
    {
        const CExtensionPackage* package = Extension_Main_items[p];
        if (!package) continue;
        if (const CExtensionFunction* function = package->FunctionFindName(name))
            return IdInRange(function->GetId()) ? function->GetId() : -1;
    }
    return -1;
}

int Extension_Function_GetArguments(int id)
{
    int found = -100;
    if (!IdInRange(id)) return found;
    ForEachFunction(
        [&](CExtensionPackage&, CExtensionFile&, CExtensionFunction& function)
        {
            // Accepted counts are 0 or more, so -100 can double as the mark for nothing found yet,
            // and the first match stands while the walk runs on.
            if (found == -100 && function.GetId() == id && function.GetArgCount() >= 0)
                found = function.GetArgCount();
        });
    return found;
}

const char* Extension_Function_GetName(int id)
{
    // The pointer test covers the state with no tables, where maxfunction is 0 and id 0 would
    // otherwise pass.
    if (!g_callextfuncs || id < 0 || id > maxfunction || !g_callextfuncs[id]) return nullptr;
    return g_callextfuncs[id]->GetName();
}

int Extension_Function_GetKind(int id)
{
    if (!callkind || id < 0 || id > maxfunction) return -1;
    return callkind[id];
}

int Extension_Function_GetCode(int id)
{
    if (!g_callcode || id < 0 || id > maxfunction) return -1;
    return g_callcode[id];
}
