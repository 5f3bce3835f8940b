#include "Files/Extension/Extension_Main.h"

int32_t maxfunction = 0;
int32_t* callkind = nullptr;
int32_t* calllist = nullptr;

namespace
{
bool InTables(int32_t id)
{
    return id >= 0 && id <= maxfunction && callkind && calllist;
}
} // namespace

int32_t Extension_Function_GetKind(int32_t id)
{
    return InTables(id) ? callkind[id] : EXTENSION_CALL_NONE;
}

int32_t Extension_Function_GetNative(int32_t id)
{
    return InTables(id) ? calllist[id] : -1;
}
