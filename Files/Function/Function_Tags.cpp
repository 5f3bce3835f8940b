// Asset tag built-ins: a tag argument (one tag or an array of tags) and an asset named by name,
// or by index and kind, passed to the tag manager to list, add, remove, test and clear tags.
//
// The tag manager keys an asset by kind << 24 | index, so only indices 0..0xFFFFFF and the kinds
// of the asset table fit a key; any other asset is unknown here: it has no tags, gains none and
// tests false. Scripts are keyed by their slot: a script id (100000 and more) is reduced first.
#include <cstdint>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Resource_Rows.h"
#include "Files/Instance/Array.h"
#include "Files/Tags/TagManager.h"
#include "Platform/MemoryManager.h"

using namespace Function_Resource;

namespace
{
using TagList = std::vector<const char*>;

// The tags of argument `position`: one string, or the strings of a non-empty array (other
// entries skipped). False, with a line on the debug console naming the row and the argument,
// for an empty array or any other kind.
bool ParseTagsArray(const ArgumentView& a, int position, const char* name, TagList& tags)
{
    tags.clear();
    const RValue& value = a[position];
    if (KIND_RValue(&value) == VALUE_STRING)
    {
        tags.push_back(RValue_Text(&value));
        return true;
    }
    if (KIND_RValue(&value) == VALUE_ARRAY && value.pArray && Array_GetLength(value.pArray) > 0)
    {
        for (int32_t i = 0; i < Array_GetLength(value.pArray); ++i)
        {
            const RValue* entry = Array_GetEntry(value.pArray, i);
            if (KIND_RValue(entry) == VALUE_STRING) tags.push_back(RValue_Text(entry));
        }
        return true;
    }
    if (KIND_RValue(&value) == VALUE_ARRAY)
        dbg_csol->Output("%s: array parameter %d invalid\n", name, position + 1);
    else
        dbg_csol->Output("%s: parameter %d should be string or array of strings\n", name, position + 1);
    return false;
}

struct Asset
{
    int32_t index = -1;
    int32_t kind = eAssetType_Unknown;

    bool Known() const
    {
        const bool kindKnown = (kind >= eAssetType_Object && kind <= eAssetType_Timeline) ||
                               (kind >= eAssetType_Shader && kind <= eAssetType_AnimCurve);
        return kindKnown && index >= 0 && index <= 0xFFFFFF;
    }
};

// The asset of the first argument: a name through the asset lookup, or an index with the kind
// argument `kindPosition`. False when it raised (a number without a kind).
bool IdentifyAsset(const ArgumentView& a, int kindPosition, const char* row, Asset& asset)
{
    if (KIND_RValue(&a[0]) == VALUE_STRING)
    {
        eAssetType kind = eAssetType_Unknown;
        asset.index = ResourceGetTypeIndex(a.String(0), &kind);
        asset.kind = asset.index < 0 ? eAssetType_Unknown : kind;
    }
    else
    {
        if (!a.Has(kindPosition))
        {
            QXError("%s() - asset type argument is required", row);
            return false;
        }
        asset.index = a.Int32(0);
        asset.kind = a.Int32(kindPosition);
    }
    if (asset.kind == eAssetType_Script && asset.index >= FUNCTION_ID_SCRIPT)
        asset.index -= FUNCTION_ID_SCRIPT;
    return true;
}

bool CountIn(int argc, int least, int most, const char* row)
{
    if (argc >= least && argc <= most) return true;
    QXError("%s() - wrong number of arguments", row);
    return false;
}

void ReplaceEmptyArray(RValue& result)
{
    FREE_RValue(&result);
    CreateArray(result, 0, nullptr);
}

void ReplaceTextArray(RValue& result, const char* const* texts, int32_t count)
{
    std::vector<ValOrString> items(size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i)
        items[size_t(i)] = {0, texts[i]};
    FREE_RValue(&result);
    CreateArrayValOrString(result, count, items.data());
}

// "asset_has_tags" and "asset_has_any_tag": both parse their tags under the first one's name.
void HasTags(RValue& result, int argc, RValue* args, bool all, const char* row)
{
    ReplaceReal(&result, 0);
    if (!CountIn(argc, 2, 3, row)) return;
    ArgumentView a(argc, args);
    Asset asset;
    TagList tags;
    if (!IdentifyAsset(a, 2, row, asset) || !ParseTagsArray(a, 1, "asset_has_tag", tags) || !asset.Known())
        return;
    ReplaceReal(&result,
                CTagManager::AssetHasTags(asset.index, asset.kind, tags.data(), int32_t(tags.size()), all));
}

// "asset_add_tags" and "asset_remove_tags".
template <bool (*Change)(int32_t, int32_t, const char**, int32_t)>
void ChangeTags(RValue& result, int argc, RValue* args, const char* row)
{
    ReplaceReal(&result, 0);
    if (!CountIn(argc, 2, 3, row)) return;
    ArgumentView a(argc, args);
    Asset asset;
    TagList tags;
    if (!IdentifyAsset(a, 2, row, asset) || !ParseTagsArray(a, 1, row, tags) || !asset.Known()) return;
    ReplaceReal(&result, Change(asset.index, asset.kind, tags.data(), int32_t(tags.size())));
}
} // namespace

BUILTIN_ROUTINE(F_TagGetAssetIds)
{
    ReplaceEmptyArray(result);
    if (!CountIn(argc, 2, 2, "tag_get_asset_ids")) return;
    ArgumentView a(argc, args);
    TagList tags;
    if (!ParseTagsArray(a, 0, "tag_get_asset_ids", tags)) return;
    const int32_t kind = a.Int32(1);
    int32_t count = 0;
    int32_t* ids = CTagManager::FindAssetsIds(tags.data(), kind, int32_t(tags.size()), count);
    std::vector<double> values(ids, ids + (ids ? count : 0));
    MemoryManager::Free(ids);
    FREE_RValue(&result);
    CreateArray(result, int(values.size()), values.data());
}

BUILTIN_ROUTINE(F_TagGetAssets)
{
    ReplaceEmptyArray(result);
    if (!CountIn(argc, 1, 1, "tag_get_assets")) return;
    ArgumentView a(argc, args);
    TagList tags;
    if (!ParseTagsArray(a, 0, "tag_get_assets", tags)) return;
    int32_t count = 0;
    const char** names = CTagManager::FindAssetNames(tags.data(), int32_t(tags.size()), count);
    ReplaceTextArray(result, names, names ? count : 0);
    MemoryManager::Free(names);
}

BUILTIN_ROUTINE(F_AssetGetTags)
{
    ReplaceEmptyArray(result);
    if (!CountIn(argc, 1, 2, "asset_get_tags")) return;
    ArgumentView a(argc, args);
    Asset asset;
    if (!IdentifyAsset(a, 1, "asset_get_tags", asset) || !asset.Known()) return;
    if (const STagList* list = CTagManager::GetTags(asset.index, asset.kind))
        ReplaceTextArray(result, list->tags, list->count);
}

BUILTIN_ROUTINE(F_AssetAddTags)
{
    ChangeTags<CTagManager::AddTags>(result, argc, args, "asset_add_tags");
}

BUILTIN_ROUTINE(F_AssetRemoveTags)
{
    ChangeTags<CTagManager::RemoveTags>(result, argc, args, "asset_remove_tags");
}

BUILTIN_ROUTINE(F_AssetHasTags)
{
    HasTags(result, argc, args, true, "asset_has_tag");
}

BUILTIN_ROUTINE(F_AssetHasAnyTag)
{
    HasTags(result, argc, args, false, "asset_has_any_tag");
}

BUILTIN_ROUTINE(F_AssetClearTags)
{
    ReplaceReal(&result, 0);
    if (!CountIn(argc, 1, 2, "asset_clear_tags")) return;
    ArgumentView a(argc, args);
    Asset asset;
    if (!IdentifyAsset(a, 1, "asset_clear_tags", asset) || !asset.Known()) return;
    ReplaceReal(&result, CTagManager::RemoveAllTags(asset.index, asset.kind));
}
