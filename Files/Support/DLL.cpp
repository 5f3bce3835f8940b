// Native libraries. Every call form is its own function-pointer type, generated from the
// argument kinds and the result kind, so doubles travel in vector registers and text pointers in
// integer registers as the C convention puts them: the 62 forms of up to four mixed arguments
// and the 24 forms of 5 to 16 doubles.
#include "Files/Support/DLL.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "Files/Base/Console.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RefString.h"
#include "Files/IO/LoadSave.h"

namespace
{
DLL_RFunction** g_slots = nullptr; // engine heap, g_slotCount entries
int32_t g_slotCount = 0;
int32_t g_defined = 0;
constexpr int32_t kTableGrowth = 5;

bool IsFile(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A name that stays inside the folder it is looked up in: relative, without a ".." part.
bool StaysInside(const char* name)
{
    if (!*name || name[0] == '/' || name[0] == '\\') return false;
    const char* part = name;
    for (const char* at = name;; ++at)
    {
        if (*at == '/' || *at == '\\' || *at == '\0')
        {
            if (at - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*at == '\0') return true;
            part = at + 1;
        }
    }
}

// The folder with links followed, or as given when it cannot be resolved.
std::string RealFolder(const std::string& folder)
{
    char* real = realpath(folder.c_str(), nullptr);
    if (!real) return folder;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

// A bundle inside the save area (a game expanded from a zip or fetched from the asset server,
// where scripts and downloads write) counts as the save area: no library is loaded from it.
bool BundleIsWritable()
{
    const std::string bundle = RealFolder(LoadSave::BundleFolder());
    const std::string save = RealFolder(LoadSave::SaveFolder());
    if (save.empty() || bundle.size() < save.size() || bundle.compare(0, save.size(), save) != 0)
        return false;
    return bundle.size() == save.size() || bundle[save.size()] == '/' || save.back() == '/';
}

// The bundle's path of `name` when a file is there, else the executable folder's path (whether
// or not a file is there, so a failed load names it); "" when the name would leave its folder.
std::string LibraryPath(const char* name, bool mustExist)
{
    if (!StaysInside(name)) return "";
    char bundle[1024];
    if (!BundleIsWritable() && LoadSave::_GetBundleFileName(bundle, sizeof bundle, name) == 0 &&
        IsFile(bundle))
        return bundle;
    std::string exe = GetExeName();
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return "";
    std::string path = exe.substr(0, slash + 1) + name;
    if (mustExist && !IsFile(path)) return "";
    return path;
}

// The names a library is looked for under: as given, then the stem with ".so" and "lib" + stem +
// ".so". Without an extension only the name itself.
int32_t LibraryNames(const char* library, std::string names[3])
{
    names[0] = library;
    const char* dot = std::strrchr(library, '.');
    const char* slash = std::strrchr(library, '/');
    if (!dot || (slash && dot < slash)) return 1;
    const std::string stem(library, size_t(dot - library));
    names[1] = stem + ".so";
    names[2] = "lib" + stem + ".so";
    return 3;
}

// Opens `path`, or gives the handle a record already holds for it: a library is opened once
// however many functions are bound in it.
void* TryLoadModule(const std::string& path)
{
    for (int32_t i = 0; i < g_defined; ++i)
        if (g_slots[i]->handle && path == g_slots[i]->libraryPath) return g_slots[i]->handle;
    // A path always holds '/', so dlopen never searches LD_LIBRARY_PATH or the system folders.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) rel_csol->Output("error trying to load %s - %s\n", path.c_str(), dlerror());
    return handle;
}

void FreeRecord(DLL_RFunction* record)
{
    if (!record) return;
    QXFree(record->libraryPath);
    QXFree(record->functionName);
    QXFree(record);
}

// Call forms.
template <typename Result, typename... Args> Result CallAs(void* symbol, Args... args)
{
    return reinterpret_cast<Result (*)(Args...)>(symbol)(args...);
}

// Up to four arguments, each a double or a text pointer by its kind: one instantiation per form.
template <typename Result, typename... Done>
Result CallMixed(const DLL_RFunction& f, int32_t i, const double* d, const char* const* t, Done... done)
{
    if constexpr (sizeof...(Done) < DLL_MAX_MIXED_ARGUMENTS)
    {
        if (i < f.argc)
        {
            if (f.kinds[i] == 0) return CallMixed<Result>(f, i + 1, d, t, done..., d[i]);
            return CallMixed<Result>(f, i + 1, d, t, done..., t[i]);
        }
    }
    return CallAs<Result, Done...>(f.symbol, done...);
}

template <size_t> using AsDouble = double;
template <typename Result, size_t... I>
Result CallDoubles(void* symbol, const double* d, std::index_sequence<I...>)
{
    return reinterpret_cast<Result (*)(AsDouble<I>...)>(symbol)(d[I]...);
}

// Five to sixteen doubles.
template <typename Result> Result CallReal(const DLL_RFunction& f, const double* d)
{
    switch (f.argc)
    {
#define DLL_DOUBLES(n)                                                                                       \
    case n:                                                                                                  \
        return CallDoubles<Result>(f.symbol, d, std::make_index_sequence<n>{});
        DLL_DOUBLES(5)
        DLL_DOUBLES(6)
        DLL_DOUBLES(7)
        DLL_DOUBLES(8)
        DLL_DOUBLES(9)
        DLL_DOUBLES(10)
        DLL_DOUBLES(11)
        DLL_DOUBLES(12)
        DLL_DOUBLES(13)
        DLL_DOUBLES(14)
        DLL_DOUBLES(15)
        DLL_DOUBLES(16)
#undef DLL_DOUBLES
    }
    return Result();
}

template <typename Result> Result Invoke(const DLL_RFunction& f, const double* d, const char* const* t)
{
    if (f.argc <= DLL_MAX_MIXED_ARGUMENTS) return CallMixed<Result>(f, 0, d, t);
    return CallReal<Result>(f, d);
}
} // namespace

DLL_Hooks DLL_Hooks::Default()
{
    return {[] { return false; }, {nullptr, nullptr, nullptr, nullptr}, false};
}
DLL_Hooks g_DLLHooks = DLL_Hooks::Default();

int32_t DLL_Define(const char* library, const char* function, int32_t convention, int32_t argc,
                   const int32_t* kinds, bool textResult)
{
    if (g_DLLHooks.loadsDisabled || !library || !function || argc < 0 || argc > DLL_MAX_ARGUMENTS) return -1;
    if (argc > DLL_MAX_MIXED_ARGUMENTS)
        for (int32_t i = 0; i < argc; ++i)
            if (kinds[i] != 0) return -1;

    std::string names[3];
    const int32_t count = LibraryNames(library, names);
    std::string path;
    void* handle = nullptr;
    for (int32_t i = 0; i < count && !handle; ++i)
    {
        path = LibraryPath(names[i].c_str(), false);
        if (!path.empty()) handle = TryLoadModule(path);
    }
    if (!handle) return -1;
    void* symbol = dlsym(handle, function);
    if (!symbol) return -1; // nothing kept: the slot stays free

    if (g_defined == g_slotCount)
    {
        g_slots = static_cast<DLL_RFunction**>(
            QXRealloc(g_slots, sizeof(DLL_RFunction*) * size_t(g_slotCount + kTableGrowth)));
        for (int32_t i = g_slotCount; i < g_slotCount + kTableGrowth; ++i)
            g_slots[i] = nullptr;
        g_slotCount += kTableGrowth;
    }
    DLL_RFunction* record = static_cast<DLL_RFunction*>(QXAlloc(sizeof(DLL_RFunction)));
    std::memset(record, 0, sizeof *record);
    record->libraryPath = QXStrDup(path.c_str());
    record->handle = handle;
    record->functionName = QXStrDup(function);
    record->symbol = symbol;
    record->convention = convention;
    record->argc = argc;
    for (int32_t i = 0; i < argc; ++i)
        record->kinds[i] = kinds[i];
    record->textResult = textResult ? 1 : 0;
    const int32_t id = g_defined++;
    g_slots[id] = record;

    // Under "-ext" no library code runs, registration included.
    const bool callsDisabled = g_DLLHooks.callsDisabled && g_DLLHooks.callsDisabled();
    if (std::strstr(function, "RegisterCallbacks") && !callsDisabled)
    {
        const DLL_Hooks& hooks = g_DLLHooks;
        CallAs<void, void*, void*, void*, void*>(symbol, hooks.callbacks[0], hooks.callbacks[1],
                                                 hooks.callbacks[2], hooks.callbacks[3]);
    }
    return id;
}

void DLL_Call(int32_t id, int32_t argc, RValue* args, RValue* result)
{
    RELEASE_RValue(result);
    SetReal(result, 0);
    if (id < 0 || id >= g_defined) return;
    const DLL_RFunction& f = *g_slots[id];
    if (!f.handle || argc != f.argc) return;
    if (g_DLLHooks.callsDisabled && g_DLLHooks.callsDisabled()) return;

    double doubles[DLL_MAX_ARGUMENTS + 1] = {};
    const char* texts[DLL_MAX_ARGUMENTS + 1] = {};
    for (int32_t i = 0; i < argc; ++i)
    {
        const RValue& value = args[i];
        switch (KIND_RValue(&value))
        {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            doubles[i] = QXGetReal(args, i);
            break;
        case VALUE_STRING:
            texts[i] = RValue_Text(&value);
            break;
        case VALUE_PTR:
            texts[i] = static_cast<const char*>(value.ptr);
            break;
        default:
            break;
        }
    }
    if (f.textResult)
    {
        const char* text = Invoke<const char*>(f, doubles, texts);
        if (text)
            QXCreateString(result, text);
        else
        {
            result->pRefString = nullptr;
            result->flags = 0;
            result->kind = VALUE_STRING;
        }
        return;
    }
    SetReal(result, Invoke<double>(f, doubles, texts));
}

std::string DLL_ResolveLibrary(const char* library)
{
    if (!library) return "";
    std::string names[3];
    const int32_t count = LibraryNames(library, names);
    for (int32_t i = 0; i < count; ++i)
    {
        const std::string path = LibraryPath(names[i].c_str(), true);
        if (!path.empty()) return path;
    }
    return "";
}

void DLL_Free(const char* path)
{
    if (!path) return;
    void* closing = nullptr;
    for (int32_t i = 0; i < g_defined; ++i)
    {
        DLL_RFunction* record = g_slots[i];
        if (!record->handle || std::strcmp(record->libraryPath, path) != 0) continue;
        if (!closing) closing = record->handle;
        record->handle = nullptr;
    }
    if (closing) dlclose(closing);
}

void DLL_Free_All()
{
    for (int32_t i = 0; i < g_defined; ++i)
        if (g_slots[i]->handle) DLL_Free(g_slots[i]->libraryPath);
}

int32_t DLL_Count()
{
    return g_defined;
}

int32_t DLL_Slots()
{
    return g_slotCount;
}

const DLL_RFunction* DLL_Get(int32_t id)
{
    return id >= 0 && id < g_defined ? g_slots[id] : nullptr;
}

void FINALIZE_Support_DLL()
{
    for (int32_t i = 0; i < g_slotCount; ++i)
        FreeRecord(g_slots[i]);
    QXFree(g_slots);
    g_slots = nullptr;
    g_slotCount = 0;
    g_defined = 0;
}

namespace
{
// Records live until the program ends; their memory goes back then (libraries stay loaded).
struct TableAtExit
{
    ~TableAtExit() { FINALIZE_Support_DLL(); }
} g_tableAtExit;
} // namespace
