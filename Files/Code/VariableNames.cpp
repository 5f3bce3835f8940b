#include "Files/Code/VariableNames.h"

#include "Files/Code/RefString.h"
#include "Platform/MemoryManager.h"

cARRAY_OF_POINTERS g_VarNamesGlobal;
cARRAY_OF_POINTERS g_VarNamesInstance;
cARRAY_OF_POINTERS g_VarNamesLocal;
CHashMap<const char*, int, 7>* g_instanceVarLookup = nullptr;
int32_t g_nInstanceVariables = 0;
int32_t g_nGlobalVariables = 0;

namespace
{
using NameLookup = CHashMap<const char*, int, 7>;

void Allocate(cARRAY_OF_POINTERS& table, int32_t length)
{
    table.items =
        static_cast<char**>(MemoryManager::Alloc(uint64_t(length) * sizeof(char*), __FILE__, __LINE__, true));
    table.length = table.items ? length : 0;
    table.count = 0;
}

void Release(cARRAY_OF_POINTERS& table)
{
    for (int32_t i = 0; i < table.count; ++i)
        QXStrFree(table.items[i]);
    MemoryManager::Free(table.items);
    table.items = nullptr;
    table.length = 0;
    table.count = 0;
}

// The three tables start with 8 empty entries and are released at exit.
struct NameTables
{
    NameTables()
    {
        Allocate(g_VarNamesGlobal, 8);
        Allocate(g_VarNamesInstance, 8);
        Allocate(g_VarNamesLocal, 8);
        g_instanceVarLookup = new NameLookup();
    }
    ~NameTables()
    {
        delete g_instanceVarLookup;
        g_instanceVarLookup = nullptr;
        Release(g_VarNamesGlobal);
        Release(g_VarNamesInstance);
        Release(g_VarNamesLocal);
    }
} s_nameTables;

const char* NameOrEmpty(const char* name)
{
    return name ? name : "";
}
} // namespace

void Code_Variable_Init(int32_t globalCount, int32_t instanceCount, int32_t)
{
    // Lookup keys are the instance table's own copies: drop the lookup before the names.
    delete g_instanceVarLookup;
    g_instanceVarLookup = new NameLookup();
    Release(g_VarNamesGlobal);
    if (globalCount > 0) Allocate(g_VarNamesGlobal, globalCount);
    Release(g_VarNamesInstance);
    if (instanceCount > 0) Allocate(g_VarNamesInstance, instanceCount);
}

int32_t Code_Variable_Find_Slot_From_Name(const void*, const char* name)
{
    if (!g_instanceVarLookup) return -1;
    int* id = g_instanceVarLookup->Find(NameOrEmpty(name));
    return id ? *id : -1;
}

int32_t Code_Variable_FindAlloc_Slot_From_Name(const void* object, const char* name)
{
    name = NameOrEmpty(name);
    int32_t id = Code_Variable_Find_Slot_From_Name(object, name);
    if (id >= 0) return id;
    if (!g_instanceVarLookup) g_instanceVarLookup = new NameLookup();

    cARRAY_OF_POINTERS& table = g_VarNamesInstance;
    int32_t slot = -1;
    for (int32_t i = 0; i < table.count; ++i)
    {
        if (!table.items[i])
        {
            slot = i;
            break;
        }
    }
    if (slot < 0)
    {
        if (table.count >= table.length)
        {
            int32_t step = table.growStep > 0 ? table.growStep : 8;
            int32_t length = table.length + step;
            table.items = static_cast<char**>(MemoryManager::ReAlloc(
                table.items, uint64_t(length) * sizeof(char*), __FILE__, __LINE__, true));
            table.length = length;
        }
        slot = table.count++;
    }
    char* copy = QXStrDup(name);
    table.items[slot] = copy;
    g_instanceVarLookup->Insert(copy, kScriptVariableIdBase + slot);
    return kScriptVariableIdBase + slot;
}
