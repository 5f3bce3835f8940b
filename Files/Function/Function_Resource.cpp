#include "Files/Function/Function_Resource.h"

#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Object/ObjectNames.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Shader/Shader.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Sound_List.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLineNames.h"
#include "Files/TimeLine/TimeLine_Main.h"

namespace
{
// The first index of a table whose entry exists and has the name; -1 when none.
template <int32_t (*Count)(), bool (*Exists)(int32_t), const char* (*Name)(int32_t)>
int32_t FindByName(const char* name)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Exists(i) && std::strcmp(Name(i), name) == 0) return i;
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
        {eAssetType_Object, Object_Find},
        {eAssetType_Sprite, Sprite_Find},
        // The older sound list comes before the audio assets.
        {eAssetType_Sound, Sound_Find},
        {eAssetType_Sound, Audio_Find},
        {eAssetType_Background, FindByName<Background_Number, Background_Exists, Background_Name>},
        {eAssetType_Font, Font_Find},
        {eAssetType_Timeline, FindByName<TimeLine_Number, TimeLine_Exists, TimeLine_Name>},
        {eAssetType_Script, Script_Find},
        {eAssetType_Room, Room_Find},
        {eAssetType_Shader, Shader_Find},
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

const char* ResourceGetName(int32_t index, int32_t type)
{
    switch (type)
    {
    case eAssetType_Object:
        return Object_Exists(index) ? Object_Name(index) : nullptr;
    case eAssetType_Sprite:
        return Sprite_Exists(index) ? Sprite_Name(index) : nullptr;
    case eAssetType_Room:
        return Room_Exists(index) ? Room_Name(index) : nullptr;
    case eAssetType_Background:
        return Background_Exists(index) ? Background_Name(index) : nullptr;
    case eAssetType_Script:
        return Script_Data(index) ? Script_Name(index) : nullptr;
    case eAssetType_Font:
        return Font_Exists(index) ? Font_Name(index) : nullptr;
    case eAssetType_Timeline:
        return TimeLine_Exists(index) ? TimeLine_Name(index) : nullptr;
    case eAssetType_Sound:
        return Sound_Exists(index) ? Sound_Name(index) : nullptr;
    case eAssetType_Shader:
        return ShaderExists(index) ? Shader_Name(index) : nullptr;
    default:
        return nullptr; // kinds without a table of names in this runner
    }
}
