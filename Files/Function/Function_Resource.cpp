#include "Files/Function/Function_Resource.h"

#include <cstring>

#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLineNames.h"
#include "Files/TimeLine/TimeLine_Main.h"

namespace
{
int32_t TimeLine_Find(const char* name)
{
    for (int32_t i = 0; i < TimeLine_Number(); ++i)
        if (TimeLine_Exists(i) && std::strcmp(TimeLine_Name(i), name) == 0) return i;
    return -1;
}
} // namespace

int32_t ResourceGetTypeIndex(const char* name, eAssetType* type)
{
    struct Registry
    {
        eAssetType kind;
        int32_t (*find)(const char* name);
    };
    static const Registry kRegistries[] = {
        {eAssetType_Object, Object_Find},     {eAssetType_Sprite, Sprite_Find},
        {eAssetType_Timeline, TimeLine_Find}, {eAssetType_Script, Script_Find},
        {eAssetType_Room, Room_Find},
    };
    *type = eAssetType_Unknown;
    if (!name) return -1;
    for (const Registry& registry : kRegistries)
    {
        const int32_t index = registry.find(name);
        if (index < 0) continue;
        *type = registry.kind;
        return index;
    }
    return -1;
}
