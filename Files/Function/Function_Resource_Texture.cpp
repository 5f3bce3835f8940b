// Texture prefetch and flush of sprites, backgrounds, texture ids and texture groups, residency,
// the members of a texture group and the texture debug level. Prefetch uploads a texture ahead of
// its first draw; flush releases it from the GPU (its CPU copy or blob stays, so the next draw
// uploads it again). Flushing forms draw the pending batch first: queued vertices may still
// sample a texture about to go.
#include <cstdint>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Resource_Rows.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Instance/Array.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace
{
// One direction of the rows: its message prefixes and the texture operation.
struct TextureWork
{
    const char* single;   // "sprite_prefetch" or "sprite_flush"
    const char* multi;    // the array form's name
    const char* bgSingle; // the background forms' names
    const char* bgMulti;
    void (*apply)(Texture*);
    bool flush;
};

const TextureWork kPrefetch = {"sprite_prefetch",           "sprite_prefetch_multi",   "background_prefetch",
                               "background_prefetch_multi", Graphics::PrefetchTexture, false};
const TextureWork kFlush = {"sprite_flush",           "sprite_flush_multi",   "background_flush",
                            "background_flush_multi", Graphics::FlushTexture, true};

// The texture-table entry's texture, when the table has one.
void ApplyToId(const TextureWork& work, int32_t id)
{
    if (Texture* texture = GR_Texture_Get_Surface(id)) work.apply(texture);
}

// A bitmap sprite's frames in order: each frame's page (through its page entry) or its own
// texture; frames without either are skipped.
void ApplyToFrames(const TextureWork& work, const CSprite& sprite)
{
    for (int32_t frame = 0; frame < sprite.m_numFrames; ++frame)
    {
        const size_t i = size_t(frame);
        if (i < sprite.m_pageEntries.size() && sprite.m_pageEntries[i])
            ApplyToId(work, sprite.m_pageEntries[i]->texturePage);
        else if (i < sprite.m_textures.size())
            ApplyToId(work, sprite.m_textures[i]);
    }
}

// A skeleton sprite's atlas pages, with the two lines of `prefix`.
void ApplyToAtlas(const TextureWork& work, const CSprite& sprite, int32_t index, const char* prefix)
{
    if (!sprite.m_skeleton)
    {
        dbg_csol->Output("%s: spine sprite does not have skeleton (sprite id %d)\n", prefix, index);
        return;
    }
    for (int32_t page = 0; page < sprite.m_skeleton->GetNumAtlasTextures(); ++page)
    {
        const int32_t id = sprite.m_skeleton->GetAtlasTextureID(page);
        if (id == -1)
            dbg_csol->Output("%s: spine sprite atlas texture not valid (sprite id %d)\n", prefix, index);
        else
            ApplyToId(work, id);
    }
}

void ApplyToBackground(const TextureWork& work, const CBackground& background)
{
    if (background.m_pageEntry)
        ApplyToId(work, background.m_pageEntry->texturePage);
    else if (background.m_texture >= 0)
        ApplyToId(work, background.m_texture);
}

void SpriteSingle(const TextureWork& work, RValue& result, int argc, RValue* args)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    ReplaceReal(&result, -1);
    if (work.flush) Graphics::Flush();
    const CSprite* sprite = Sprite_Data(index);
    if (!sprite)
    {
        dbg_csol->Output("%s: Sprite id %d not found\n", work.single, index);
        ReplaceReal(&result, 0);
        return;
    }
    if (sprite->m_kind == 2) return ApplyToAtlas(work, *sprite, index, work.single);
    if (sprite->m_kind == 1)
    {
        dbg_csol->Output("%s: not supported for vector sprites (sprite id %d)\n", work.single, index);
        return;
    }
    ApplyToFrames(work, *sprite);
    ReplaceReal(&result, 0);
}

// The array forms' checks: the array, or null after the line naming the fault. Any non-empty
// array is walked whole.
RefDynamicArrayOfRValue* MultiArray(const RValue& value, const char* name)
{
    if (KIND_RValue(&value) != VALUE_ARRAY || !value.pArray)
    {
        dbg_csol->Output("%s: parameter should be array of sprite indices\n", name);
        return nullptr;
    }
    if (Array_GetLength(value.pArray) < 1)
    {
        dbg_csol->Output("%s: array parameter invalid\n", name);
        return nullptr;
    }
    return value.pArray;
}

// An entry that is a number gives its index; another kind prints its line.
bool MultiEntry(RefDynamicArrayOfRValue* array, int32_t position, const char* name, int32_t* index)
{
    const RValue* entry = Array_GetEntry(array, position);
    const int kind = entry ? KIND_RValue(entry) : VALUE_UNDEFINED;
    if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64)
    {
        dbg_csol->Output("%s: array entry %d has wrong type\n", name, position);
        return false;
    }
    *index = QXGetInt32(entry, 0);
    return true;
}

void SpriteMulti(const TextureWork& work, RValue& result, int argc, RValue* args)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, -1);
    RefDynamicArrayOfRValue* array = MultiArray(a[0], work.multi);
    if (!array) return;
    if (work.flush) Graphics::Flush();
    for (int32_t position = 0; position < Array_GetLength(array); ++position)
    {
        int32_t index = 0;
        if (!MultiEntry(array, position, work.multi, &index)) continue;
        const CSprite* sprite = Sprite_Data(index);
        if (!sprite)
        {
            dbg_csol->Output("%s: Sprite id %d not found\n", work.multi, index);
            continue;
        }
        if (sprite->m_kind == 1)
        {
            dbg_csol->Output("%s: not supported for vector sprites (sprite id %d)\n", work.multi, index);
            return;
        }
        if (sprite->m_kind == 2) return ApplyToAtlas(work, *sprite, index, work.multi);
        ApplyToFrames(work, *sprite);
    }
    ReplaceReal(&result, 0);
}

void BackgroundSingle(const TextureWork& work, RValue& result, int argc, RValue* args)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    ReplaceReal(&result, -1);
    if (work.flush) Graphics::Flush();
    if (const CBackground* background = Background_Data(index))
        ApplyToBackground(work, *background);
    else
        dbg_csol->Output("%s: Background id %d not found\n", work.bgSingle, index);
    ReplaceReal(&result, 0);
}

void BackgroundMulti(const TextureWork& work, RValue& result, int argc, RValue* args)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, -1);
    RefDynamicArrayOfRValue* array = MultiArray(a[0], work.bgMulti);
    if (!array) return;
    if (work.flush) Graphics::Flush();
    for (int32_t position = 0; position < Array_GetLength(array); ++position)
    {
        int32_t index = 0;
        if (!MultiEntry(array, position, work.bgMulti, &index)) continue;
        if (const CBackground* background = Background_Data(index))
            ApplyToBackground(work, *background);
        else
            dbg_csol->Output("%s: Background id %d not found\n", work.bgMulti, index);
    }
    ReplaceReal(&result, 0);
}

bool Resident(int32_t id)
{
    const Texture* texture = GR_Texture_Get_Surface(id);
    return texture && (texture->flags & kTexFlag_Resident) != 0;
}

// A group name uploads or releases the group's textures; a number the one texture.
void TextureIdOrGroup(const TextureWork& work, const char* name, RValue& result, int argc, RValue* args)
{
    ArgumentView a(argc, args);
    const RValue& target = a[0];
    ReplaceReal(&result, -1);
    if (work.flush) Graphics::Flush();
    if (KIND_RValue(&target) == VALUE_STRING)
    {
        const char* groupName = a.String(0);
        const TextureGroupInfo* group = TextureGroupInfo_Find(groupName);
        if (!group)
            dbg_csol->Output("%s(): Texture group %s not found\n", name, groupName ? groupName : "");
        else
            for (const int32_t id : group->textures)
                ApplyToId(work, id);
    }
    else
        ApplyToId(work, a.Int32(0));
}

// A new array of one list of the group named by the only argument; empty for an unknown group.
void GroupList(std::vector<int32_t> TextureGroupInfo::*list, const char* error, RValue& result, int argc,
               RValue* args)
{
    if (argc != 1)
    {
        QXError("%s", error);
        return;
    }
    ArgumentView a(argc, args);
    const TextureGroupInfo* group = TextureGroupInfo_Find(a.String(0));
    std::vector<double> values;
    if (group)
        for (const int32_t value : group->*list)
            values.push_back(value);
    FREE_RValue(&result);
    CreateArray(result, int(values.size()), values.data());
}
} // namespace

BUILTIN_ROUTINE(F_SpritePrefetch)
{
    SpriteSingle(kPrefetch, result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteFlush)
{
    SpriteSingle(kFlush, result, argc, args);
}

BUILTIN_ROUTINE(F_SpritePrefetchMulti)
{
    SpriteMulti(kPrefetch, result, argc, args);
}

BUILTIN_ROUTINE(F_SpriteFlushMulti)
{
    SpriteMulti(kFlush, result, argc, args);
}

BUILTIN_ROUTINE(F_BackgroundPrefetch)
{
    BackgroundSingle(kPrefetch, result, argc, args);
}

BUILTIN_ROUTINE(F_BackgroundFlush)
{
    BackgroundSingle(kFlush, result, argc, args);
}

BUILTIN_ROUTINE(F_BackgroundPrefetchMulti)
{
    BackgroundMulti(kPrefetch, result, argc, args);
}

BUILTIN_ROUTINE(F_BackgroundFlushMulti)
{
    BackgroundMulti(kFlush, result, argc, args);
}

BUILTIN_ROUTINE(F_TextureIsReady)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, 0);
    if (KIND_RValue(&a[0]) != VALUE_STRING)
    {
        ReplaceReal(&result, Resident(a.Int32(0)));
        return;
    }
    const char* name = a.String(0);
    const TextureGroupInfo* group = TextureGroupInfo_Find(name);
    if (!group)
    {
        dbg_csol->Output("texture_is_ready(): Texture group %s not found\n", name ? name : "");
        return;
    }
    bool ready = true;
    for (const int32_t id : group->textures)
        ready = ready && Resident(id);
    ReplaceReal(&result, ready);
}

BUILTIN_ROUTINE(F_TexturePrefetch)
{
    TextureIdOrGroup(kPrefetch, "texture_prefetch", result, argc, args);
}

BUILTIN_ROUTINE(F_TextureFlush)
{
    TextureIdOrGroup(kFlush, "texture_flush", result, argc, args);
}

BUILTIN_ROUTINE(F_TextureGroupGetTextures)
{
    GroupList(&TextureGroupInfo::textures,
              "texturegroup_get_textures() - needs the name of the texture group", result, argc, args);
}

BUILTIN_ROUTINE(F_TextureGroupGetSprites)
{
    GroupList(&TextureGroupInfo::sprites, "texturegroup_get_sprites() - needs the name of the texture group",
              result, argc, args);
}

BUILTIN_ROUTINE(F_TextureGroupGetFonts)
{
    GroupList(&TextureGroupInfo::fonts, "texturegroup_get_fonts() - needs the name of the texture group",
              result, argc, args);
}

BUILTIN_ROUTINE(F_TextureGroupGetTilesets)
{
    GroupList(&TextureGroupInfo::tilesets,
              "texturegroup_get_tilesets() - needs the name of the texture group", result, argc, args);
}

BUILTIN_ROUTINE(F_TextureDebugMessages)
{
    ArgumentView a(argc, args);
    g_TextureDebugMessages = a.Int32(0);
    ReplaceReal(&result, -1);
}
