/*
 * Keeps a growing table of named values in two parallel arrays that share one count. Every
 * registration ends in AddConstant, which stores its own copy of name and value; constants given
 * as text are first sorted into reals and strings. Searches run from the newest entry back, so a
 * later registration hides an earlier one without removing it. INITIALIZE_Code_Constant empties
 * the table before filling it, so it has to run before other constants are added.
 */
#include "Files/Code/Constant.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/Assets.h"
#include "Files/Base/RunFlags.h"
#include "Files/Base/TextUtils.h"
#include "Files/Code/GCThread.h"
#include "Platform/MemoryManager.h"

char** const_names = nullptr;
RValue* const_values = nullptr;
int32_t const_numb = 0;

namespace
{
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Copies `value` into a fresh slot by the copy rule, with an empty entry on the context stack
// as the write barrier's container.
void CopyOut(RValue* slot, const RValue* value)
{
    ContextStackScope scope(nullptr);
    COPY_RValue(slot, value);
}

// Whether the whole of `text` reads as a number (as strtod reads it); the number in *out.
bool WholeNumber(const char* text, double* out)
{
    if (!text || !*text) return false;
    char* end = nullptr;
    *out = std::strtod(text, &end);
    // strtod must have consumed something and stopped at the terminator: "12" passes, while "12px"
    // stops at 'p' and fails.
    return end && end != text && *end == '\0';
}

bool Applies(BuiltinConstantWhen when)
{
    switch (when)
    {
    case kConstantNewLayout:
        return g_isTarn;
    case kConstantOldLayout:
        return !g_isTarn;
    case kConstantNoWorkshop:
        return !g_SteamWorkshop;
    default:
        return true;
    }
}
} // namespace

void AddConstant(const char* name, const RValue* value)
{
    const uint64_t count = uint64_t(const_numb) + 1;
    auto* names = static_cast<char**>(
        MemoryManager::ReAlloc(const_names, count * sizeof(char*), __FILE__, __LINE__, true));
    if (!names) return;
    // Stored at once, because the old block may be gone after the reallocation even if growing the
    // values then fails.
    const_names = names;
    auto* values = static_cast<RValue*>(
        MemoryManager::ReAlloc(const_values, count * sizeof(RValue), __FILE__, __LINE__, true));
    if (!values) return;
    const_values = values;
    const_names[const_numb] = QXStrDup(name);
    CopyOut(&const_values[const_numb], value);
    // Counted last, so an early return leaves the table with its former entries.
    ++const_numb;
}

void AddRealConstant(const char* name, double value)
{
    RValue real;
    SetReal(&real, value);
    AddConstant(name, &real);
}

void AddStringConstant(const char* name, const char* text)
{
    RValue string;
    string.flags = 0;
    QXSetString(&string, text);
    AddConstant(name, &string);
    // The table holds its own copy by now, so only the local reference is dropped.
    RELEASE_RValue(&string);
}

bool CheckConstName(const char* name)
{
    if (!name || !IsLetter(name[0])) return false;
    for (const char* c = name + 1; *c; ++c)
        if (!IsLetter(*c) && !IsDigit(*c)) return false;
    return true;
}

bool Code_Constant_Find(const char* name, RValue* out)
{
    // Releases the old value and makes `out` a real, so an asset hit only has to overwrite the
    // number.
    ReplaceReal(out, -1);
    eAssetType type;
    const int32_t asset = Asset_FindIndex(name, &type);
    if (asset >= 0)
    {
        out->val = asset;
        return true;
    }
    if (!name) return false;
    for (int32_t i = const_numb - 1; i >= 0; --i)
        if (std::strcmp(const_names[i], name) == 0)
        {
            CopyOut(out, &const_values[i]);
            return true;
        }
    return false;
}

RValue* Code_Constant_Find_IgnoreCase(const char* name)
{
    if (!name) return nullptr;
    for (int32_t i = const_numb - 1; i >= 0; --i)
        if (strcasecmp(const_names[i], name) == 0) return &const_values[i];
    return nullptr;
}

bool Code_Constant_Add(const char* name, const char* valueText)
{
    char* trimmed = nullptr;
    Trim(&trimmed, name);
    // A name without text becomes "", which CheckConstName rejects.
    const char* checked = trimmed ? trimmed : "";
    if (!CheckConstName(checked))
    {
        ShowMessage(("Constant name " + std::string(checked) + "  is not valid.").c_str());
        MemoryManager::Free(trimmed);
        return false;
    }
    char* trimmedValue = nullptr;
    Trim(&trimmedValue, valueText);
    double number = 0;
    if (WholeNumber(trimmedValue, &number))
        AddRealConstant(checked, number);
    else
        AddStringConstant(checked, valueText ? valueText : "");
    MemoryManager::Free(trimmedValue);
    MemoryManager::Free(trimmed);
    return true;
}

bool Code_Constant_Prepare(int32_t count, char* const* names, char* const* values)
{
    // Constants added before an invalid name stay registered.
    for (int32_t i = 0; i < count; ++i)
        if (!Code_Constant_Add(names[i], values ? values[i] : nullptr)) return false;
    return true;
}

void AddBuiltinConstants(const BuiltinConstantRow* rows, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (Applies(rows[i].when)) AddRealConstant(rows[i].name, rows[i].value);
}

void INITIALIZE_Code_Constant()
{
    FINALIZE_Code_Constant();
    AddBuiltinConstants(g_BuiltinConstants, g_BuiltinConstantCount);
    AddPlatformConstants();
}

void FINALIZE_Code_Constant()
{
    if (const_names)
        for (int32_t i = 0; i < const_numb; ++i)
        {
            QXStrFree(const_names[i]);
            FREE_RValue(&const_values[i]);
        }
    MemoryManager::Free(const_names);
    MemoryManager::Free(const_values);
    // Cleared so that a second call frees nothing and the next AddConstant starts from an empty
    // table.
    const_names = nullptr;
    const_values = nullptr;
    const_numb = 0;
}
