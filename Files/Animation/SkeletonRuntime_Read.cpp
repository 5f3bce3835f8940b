// The atlas and skeleton readers: json-c tokenizes, these walk the tree and check every field.
// A fault is thrown as one line "$.path: fault" and caught at the reader's entry.
#include "Files/Animation/SkeletonRuntime.h"

#include <json-c/json.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace
{
// Deeper texts than this are refused by the tokenizer; the formats nest six levels at most.
constexpr int kMaxDepth = 16;
// Counts above these are refused: they bound what one text can make.
constexpr size_t kMaxItems = 65535;
// Page sizes and region places stay within what a texture can be.
constexpr double kMaxPagePixels = 16384;

// Carries the finished message, path included, from any depth of the readers to the two entry
// functions, which turn it into an error string and a null result.
struct ReadFault
{
    std::string text;
};

// Drops the reference held on the root, which releases the whole tree. Tying it to a unique_ptr
// means a thrown fault frees the tree as well.
struct TreeRelease
{
    void operator()(json_object* tree) const { json_object_put(tree); }
};

using Tree = std::unique_ptr<json_object, TreeRelease>;

// Turns the text into a tree owned by the caller, or throws. Every json_object pointer used later
// is borrowed from this tree, so the returned owner must outlive all Members built on it.
Tree Tokenize(const char* text, size_t length)
{
    // The tokenizer takes its length as an int, so a longer text has to be refused before the cast
    // below.
    if (length > size_t(INT32_MAX)) throw ReadFault{"$: text too long"};
    json_tokener* tokener = json_tokener_new_ex(kMaxDepth);
    if (!tokener) throw ReadFault{"$: out of memory"};
    json_tokener_set_flags(tokener, JSON_TOKENER_STRICT);
    json_object* tree = json_tokener_parse_ex(tokener, text, int(length));
    // Status and end position live in the tokener and must be fetched before it is freed.
    const json_tokener_error status = json_tokener_get_error(tokener);
    const size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    // Takes ownership before the check that may throw, so a tree is released on that path too. A
    // text that breaks off midway does not report success and is refused below.
    Tree owned(tree);
    if (status != json_tokener_success || !tree)
        throw ReadFault{std::string("$: not JSON (") + json_tokener_error_desc(status) + ")"};
    // Only white space and NUL bytes may follow the value, so a second value or stray text is
    // refused instead of being ignored.
    for (size_t at = end; at < length; ++at)
        if (!std::strchr(" \t\r\n", text[at]) && text[at] != '\0') throw ReadFault{"$: text after the value"};
    return owned;
}

// One JSON object at `path` whose keys must all be among `known`.
class Members
{
public:
    // Refusing unknown keys turns a misspelt optional key into a fault rather than a silent
    // default. The object is borrowed, not kept alive. The type test must come first, because the
    // loop below works only on an object; a JSON null in an array fails here too.
    Members(json_object* object, std::string path, std::initializer_list<const char*> known)
        : m_object(object), m_path(std::move(path))
    {
        if (!json_object_is_type(object, json_type_object)) Fail("", "must be an object");
        json_object_object_foreach(object, key, value)
        {
            (void)value;
            bool found = false;
            for (const char* name : known)
                found = found || std::strcmp(name, key) == 0;
            if (!found) Fail(key, "unknown key");
        }
    }

    // Builds the one-line message. With path "$.bones[2]" and key "parent" it reads
    // "$.bones[2].parent: missing"; an empty key puts the fault on the object itself. Being
    // noreturn, it lets callers go on without an else.
    [[noreturn]] void Fail(std::string_view key, std::string_view fault) const
    {
        std::string text = m_path;
        if (!key.empty()) text.append(".").append(key);
        text.append(": ").append(fault);
        throw ReadFault{std::move(text)};
    }

    std::string Path(std::string_view key) const { return m_path + "." + std::string(key); }

    // json-c holds a JSON null as a null pointer, so a key written with null reads as absent. Has,
    // Number, Text and Array all follow this rule.
    json_object* Get(const char* key) const
    {
        json_object* value = nullptr;
        return json_object_object_get_ex(m_object, key, &value) ? value : nullptr;
    }

    bool Has(const char* key) const { return Get(key) != nullptr; }

    // The fallback is returned as it stands, without the range test, so a caller may pass one
    // outside low to high when it has already checked that the key is present.
    float Number(const char* key, float fallback, double low = -1e9, double high = 1e9) const
    {
        json_object* value = Get(key);
        if (!value) return fallback;
        return NumberOf(value, Path(key), low, high);
    }

    // Reads through Number, so 3.0 is accepted like 3 while 3.5 is refused. The range must keep
    // the cast to int valid: the callers' bounds all stay well inside what an int can hold.
    int Integer(const char* key, int fallback, int low, int high) const
    {
        const float value = Number(key, float(fallback), low, high);
        if (value != std::floor(value)) Fail(key, "must be a whole number");
        return int(value);
    }

    // `required` only asks for the key to be there; an empty string still passes and has to be
    // refused by the caller where it matters. For an optional key, absent and empty give the same
    // result. The copy uses the stored length, not the first NUL.
    std::string Text(const char* key, bool required) const
    {
        json_object* value = Get(key);
        if (!value)
        {
            if (required) Fail(key, "missing");
            return {};
        }
        if (!json_object_is_type(value, json_type_string)) Fail(key, "must be a string");
        return std::string(json_object_get_string(value), size_t(json_object_get_string_len(value)));
    }

    // The array under `key` (null when absent and not required).
    json_object* Array(const char* key, bool required) const
    {
        json_object* value = Get(key);
        if (!value)
        {
            if (required) Fail(key, "missing");
            return nullptr;
        }
        if (!json_object_is_type(value, json_type_array)) Fail(key, "must be an array");
        // Applies to every list read through here, which bounds the memory one text can claim and
        // keeps the element indices small.
        if (json_object_array_length(value) > kMaxItems) Fail(key, "too many items");
        return value;
    }

    // Strings and booleans are refused by type, because json_object_get_double would convert them
    // to a number without complaint.
    static float NumberOf(json_object* value, const std::string& path, double low, double high)
    {
        if (!json_object_is_type(value, json_type_int) && !json_object_is_type(value, json_type_double))
            throw ReadFault{path + ": must be a number"};
        const double number = json_object_get_double(value);
        // Needed ahead of the range test: a NaN compares false with both limits and would slip
        // through it.
        if (!std::isfinite(number)) throw ReadFault{path + ": must be finite"};
        // Compared as double, before narrowing, so the limits apply to the number as written and
        // the cast to float cannot overflow with the ranges used here.
        if (number < low || number > high) throw ReadFault{path + ": out of range"};
        return float(number);
    }

private:
    json_object* m_object;
    std::string m_path;
};

// Path of one element: "$.bones" and 2 give "$.bones[2]".
std::string Item(const std::string& path, size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

// Null counts as empty, so the loops over an optional list simply do not run when its key is
// absent.
size_t Length(json_object* array)
{
    return array ? json_object_array_length(array) : 0;
}

// A colour [r, g, b] or [r, g, b, a], channels 0-1.
spColor ColourOf(json_object* value, const std::string& path)
{
    if (!json_object_is_type(value, json_type_array)) throw ReadFault{path + ": must be an array"};
    const size_t count = json_object_array_length(value);
    if (count != 3 && count != 4) throw ReadFault{path + ": must hold 3 or 4 channels"};
    // Alpha starts at 1 and keeps that value when only three channels are given: [1, 0, 0] becomes
    // an opaque red.
    float channel[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < count; ++i)
        channel[i] = Members::NumberOf(json_object_array_get_idx(value, i), Item(path, i), 0, 1);
    return {channel[0], channel[1], channel[2], channel[3]};
}

// Numbers of an array (an even count of them when `pairs`).
std::vector<float> NumbersOf(const Members& owner, const char* key, bool pairs)
{
    // The key is required for every caller, so a missing list is a fault and not an empty result.
    // An empty list does pass here; the callers set their own minimum.
    json_object* array = owner.Array(key, true);
    std::vector<float> numbers;
    const size_t count = Length(array);
    if (pairs && count % 2 != 0) owner.Fail(key, "must hold x, y pairs");
    numbers.reserve(count);
    for (size_t i = 0; i < count; ++i)
        numbers.push_back(
            Members::NumberOf(json_object_array_get_idx(array, i), Item(owner.Path(key), i), -1e9, 1e9));
    return numbers;
}

// Index of a unique name; a repeated name is refused.
class Names
{
public:
    // `at` and `key` serve only the fault's path. Since empty names are refused here, Find can
    // never match an empty reference.
    void Add(const std::string& name, int index, const Members& at, const char* key)
    {
        if (name.empty()) at.Fail(key, "must not be empty");
        if (!m_index.emplace(name, index).second) at.Fail(key, "repeats \"" + name + "\"");
    }
    // Gives -1 for an unknown name. Callers must test this before using the result as an index,
    // because the cast to size_t would turn it into a huge number.
    int Find(const std::string& name) const
    {
        const auto found = m_index.find(name);
        return found == m_index.end() ? -1 : found->second;
    }

private:
    std::unordered_map<std::string, int> m_index;
};

// ---- Atlas --------------------------------------------------------------------------------

void ReadAtlas(spAtlas* atlas, const char* text, size_t length)
{
    // Must stay in scope for the whole function, as root, page and region only borrow from it.
    const Tree tree = Tokenize(text, length);
    const Members root(tree.get(), "$", {"pages"});
    json_object* pages = root.Array("pages", true);
    // Declared outside the page loop, so a region name must be unique in the whole atlas and not
    // just on its page. Only the check for repeats is used; nothing looks a region up here.
    Names regionNames;
    for (size_t p = 0; p < Length(pages); ++p)
    {
        const Members page(json_object_array_get_idx(pages, p), Item("$.pages", p),
                           {"file", "width", "height", "regions"});
        spAtlasPage* made = spAtlasPage_create(atlas, page.Text("file", true).c_str());
        if (made->name.empty()) page.Fail("file", "must not be empty");
        // Both sizes must be given. After this test the fallback 0 below, which lies outside the
        // allowed range, is never taken. The minimum of 1 also keeps the divisions for u and v
        // away from zero.
        if (!page.Has("width") || !page.Has("height")) page.Fail("width", "page size missing");
        made->width = page.Integer("width", 0, 1, int(kMaxPagePixels));
        made->height = page.Integer("height", 0, 1, int(kMaxPagePixels));
        json_object* regions = page.Array("regions", false);
        for (size_t r = 0; r < Length(regions); ++r)
        {
            const Members region(json_object_array_get_idx(regions, r), Item(page.Path("regions"), r),
                                 {"name", "x", "y", "width", "height"});
            spAtlasRegion* place = spAtlasRegion_create(atlas, made, region.Text("name", true).c_str());
            regionNames.Add(place->name, int(atlas->regions.size()), region, "name");
            // The place is read before the size, because the size's default and limit depend on
            // it.
            place->x = region.Integer("x", 0, 0, made->width);
            place->y = region.Integer("y", 0, 0, made->height);
            // The default is the rest of the page, which is also the most allowed, so a region
            // cannot reach past the edge. On a page 256 wide with x = 64, an absent width becomes
            // 192 and 193 is refused.
            place->width = region.Integer("width", made->width - place->x, 0, made->width - place->x);
            place->height = region.Integer("height", made->height - place->y, 0, made->height - place->y);
            // Pixels become fractions of the page. With x = 64, width = 128 and a page 256 wide, u
            // is 0.25 and u2 is 0.75.
            place->u = float(place->x) / float(made->width);
            place->v = float(place->y) / float(made->height);
            place->u2 = float(place->x + place->width) / float(made->width);
            place->v2 = float(place->y + place->height) / float(made->height);
        }
    }
}

// ---- Skeleton -----------------------------------------------------------------------------

struct SkeletonReader
{
    // Supplies the attachment loader, whose error text becomes the fault when it cannot make an
    // attachment.
    spSkeletonJson* json;
    // Filled in place and not owned here; on a fault the entry function disposes of it. The steps
    // therefore hang each new object on it before reading fields that may throw.
    spSkeletonData* data;
    // Maps from name to position in the matching vector of `data`. Each is filled by its own step
    // and read by later ones, which is why the steps have a fixed order. Those of skins and
    // animations serve only to refuse repeats.
    Names bones, slots, skins, events, animations;

    // Reads the bones in one pass. A parent must come earlier in the list, so parents precede
    // their children in data->bones and no cycle can arise.
    void Bones(const Members& root)
    {
        json_object* list = root.Array("bones", true);
        if (Length(list) == 0) root.Fail("bones", "needs a root bone");
        for (size_t i = 0; i < Length(list); ++i)
        {
            const Members at(json_object_array_get_idx(list, i), Item("$.bones", i),
                             {"name", "parent", "length", "x", "y", "rotation", "scaleX", "scaleY"});
            auto* bone = new spBoneData;
            // Stored before any field is read: a fault further down then leaves the bone reachable
            // from `data`, which is disposed of, and not lost.
            data->bones.push_back(bone);
            bone->index = int(i);
            bone->name = at.Text("name", true);
            bones.Add(bone->name, bone->index, at, "name");
            // The first bone cannot name a parent, as none comes before it, and every later one
            // must. This gives exactly one root, at index 0.
            if (at.Has("parent"))
            {
                const int parent = bones.Find(at.Text("parent", true));
                // The bone's own name is already registered at this point, so naming itself would
                // be found; the second test refuses that.
                if (parent < 0 || parent == bone->index) at.Fail("parent", "must name an earlier bone");
                bone->parent = data->bones[size_t(parent)];
            }
            else if (i != 0)
                at.Fail("parent", "missing (only the first bone is the root)");
            bone->length = at.Number("length", 0, 0, 1e9);
            bone->x = at.Number("x", 0);
            bone->y = at.Number("y", 0);
            bone->rotation = at.Number("rotation", 0);
            bone->scaleX = at.Number("scaleX", 1);
            bone->scaleY = at.Number("scaleY", 1);
        }
    }

    // Needs the bones, since each slot resolves its bone by name. The position in the list becomes
    // the slot index that skins and timelines use.
    void Slots(const Members& root)
    {
        json_object* list = root.Array("slots", false);
        for (size_t i = 0; i < Length(list); ++i)
        {
            const Members at(json_object_array_get_idx(list, i), Item("$.slots", i),
                             {"name", "bone", "attachment", "color", "dark", "blend"});
            auto* slot = new spSlotData;
            data->slots.push_back(slot);
            slot->index = int(i);
            slot->name = at.Text("name", true);
            slots.Add(slot->name, slot->index, at, "name");
            const int bone = bones.Find(at.Text("bone", true));
            if (bone < 0) at.Fail("bone", "unknown bone");
            slot->boneData = data->bones[size_t(bone)];
            // Only stored for now, because the skins are not read yet; SetupAttachments checks it
            // once they are.
            slot->attachmentName = at.Text("attachment", false);
            if (json_object* colour = at.Get("color")) slot->color = ColourOf(colour, at.Path("color"));
            if (json_object* dark = at.Get("dark"))
            {
                slot->hasDarkColor = true;
                slot->darkColor = ColourOf(dark, at.Path("dark"));
                // The dark colour's alpha is fixed at 1, whatever the text gives as a fourth
                // channel.
                slot->darkColor.a = 1;
            }
            slot->blendMode = at.Integer("blend", 0, 0, 3);
        }
    }

    // Slot index of a name that must resolve.
    int SlotOf(const Members& at, const char* key)
    {
        const int slot = slots.Find(at.Text(key, true));
        if (slot < 0) at.Fail(key, "unknown slot");
        return slot;
    }

    // Shared by bounding boxes and clips. Six numbers make the three points of the smallest
    // polygon. worldVerticesLength counts floats, not points: a square has 8.
    void Polygon(const Members& at, spVertexAttachment* attachment)
    {
        attachment->vertices = NumbersOf(at, "vertices", true);
        if (attachment->vertices.size() < 6) at.Fail("vertices", "needs 3 or more points");
        attachment->worldVerticesLength = int(attachment->vertices.size());
    }

    // Places an atlas region as a rectangle. Ownership passes to the caller on return.
    spAttachment* Region(const Members& at, const std::string& name, const std::string& region)
    {
        auto* made = static_cast<spRegionAttachment*>(Make(at, SP_ATTACHMENT_REGION, name, region));
        // Holds the attachment while the reads below may throw; release() hands it over only after
        // all of them have succeeded.
        std::unique_ptr<spAttachment> owned(made);
        made->x = at.Number("x", 0);
        made->y = at.Number("y", 0);
        made->rotation = at.Number("rotation", 0);
        made->scaleX = at.Number("scaleX", 1);
        made->scaleY = at.Number("scaleY", 1);
        // The size defaults to that of the atlas region in pixels, so the loader must have set
        // rendererObject by now.
        made->width = at.Number("width", float(made->rendererObject->width), 0, 1e9);
        made->height = at.Number("height", float(made->rendererObject->height), 0, 1e9);
        if (json_object* colour = at.Get("color")) made->color = ColourOf(colour, at.Path("color"));
        // Runs last, when position, rotation, scale and size have their final values.
        spRegionAttachment_updateOffset(made);
        return owned.release();
    }

    // Asks the loader for an attachment of the given type; the callers cast the result to the
    // class that belongs to that type. The caller must take ownership at once, before any further
    // read can throw.
    spAttachment* Make(const Members& at, spAttachmentType type, const std::string& name,
                       const std::string& region)
    {
        spAttachment* made =
            spAttachmentLoader_createAttachment(json->loader, type, name.c_str(), region.c_str());
        if (!made) at.Fail("region", json->loader->error);
        return made;
    }

    // Reads points, texture coordinates and triangles, checks that they fit together, then maps
    // the coordinates onto the atlas page. Later users can index the arrays without checking
    // again.
    spAttachment* Mesh(const Members& at, const std::string& name, const std::string& region)
    {
        auto* made = static_cast<spMeshAttachment*>(Make(at, SP_ATTACHMENT_MESH, name, region));
        std::unique_ptr<spAttachment> owned(made);
        made->vertices = NumbersOf(at, "vertices", true);
        made->worldVerticesLength = int(made->vertices.size());
        const size_t vertexCount = made->vertices.size() / 2;
        if (vertexCount < 3) at.Fail("vertices", "needs 3 or more points");
        made->regionUVs = NumbersOf(at, "uvs", true);
        // One u, v pair belongs to each point, so the two lists have equal length: four points
        // need 8 numbers in both.
        if (made->regionUVs.size() != made->vertices.size()) at.Fail("uvs", "must match the vertices");
        for (float uv : made->regionUVs)
            if (uv < 0 || uv > 1) at.Fail("uvs", "must lie within 0-1");
        // Read as floats like every other list. Whole numbers of this size are exact in a float,
        // so the test and the cast below are reliable.
        const std::vector<float> triangles = NumbersOf(at, "triangles", false);
        if (triangles.empty() || triangles.size() % 3 != 0) at.Fail("triangles", "must hold whole triangles");
        for (float index : triangles)
        {
            // Tested before the cast, which would otherwise cut or wrap a bad value. With four
            // points, 0 to 3 pass, while -1, 4 and 1.5 are refused.
            if (index < 0 || index >= float(vertexCount) || index != std::floor(index))
                at.Fail("triangles", "index outside the vertices");
            // The item limit of Array allows at most 65535 vertex numbers, so there are at most
            // 32767 points and each index fits an unsigned short.
            made->triangles.push_back(static_cast<unsigned short>(index));
        }
        if (json_object* colour = at.Get("color")) made->color = ColourOf(colour, at.Path("color"));
        // regionUVs run from 0 to 1 across the region, while uvs run across the page. They are
        // kept apart so that the original values stay available.
        const spAtlasRegion* place = made->rendererObject;
        made->uvs.resize(made->regionUVs.size());
        for (size_t i = 0; i < made->regionUVs.size(); i += 2)
        {
            // Linear step between the region's edges: with u = 0.25 and u2 = 0.75, a region value
            // of 0.5 becomes 0.25 + 0.5 * 0.5 = 0.5.
            made->uvs[i] = place->u + made->regionUVs[i] * (place->u2 - place->u);
            made->uvs[i + 1] = place->v + made->regionUVs[i + 1] * (place->v2 - place->v);
        }
        return owned.release();
    }

    // Takes the cross product of each two neighbouring sides and asks that they all turn the same
    // way, in either direction. Points in a straight line give 0 and are passed over. If every
    // product is 0 the polygon has no area and the answer is false, so clips reach the clipper
    // with a usable shape.
    static bool Convex(const std::vector<float>& points)
    {
        const size_t n = points.size() / 2;
        int sign = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const size_t j = (i + 1) % n, k = (i + 2) % n;
            const double cross =
                double(points[2 * j] - points[2 * i]) * (points[2 * k + 1] - points[2 * j + 1]) -
                double(points[2 * j + 1] - points[2 * i + 1]) * (points[2 * k] - points[2 * j]);
            if (cross == 0) continue;
            const int turn = cross > 0 ? 1 : -1;
            if (sign != 0 && turn != sign) return false;
            sign = turn;
        }
        return sign != 0;
    }

    // Walks three levels: skin, slot name, attachment name. The slots must be read first, because
    // slot names are resolved to indices here and a clip also looks up its end slot.
    void Skins(const Members& root)
    {
        json_object* list = root.Array("skins", false);
        for (size_t i = 0; i < Length(list); ++i)
        {
            const Members at(json_object_array_get_idx(list, i), Item("$.skins", i), {"name", "attachments"});
            auto* skin = new spSkin;
            data->skins.push_back(skin);
            skin->name = at.Text("name", true);
            skins.Add(skin->name, int(i), at, "name");
            json_object* bySlot = at.Get("attachments");
            // A skin without attachments is valid and stays empty.
            if (!bySlot) continue;
            if (!json_object_is_type(bySlot, json_type_object)) at.Fail("attachments", "must be an object");
            // Keys are slot names, checked here rather than against a fixed list.
            json_object_object_foreach(bySlot, slotName, entries)
            {
                const std::string slotPath = at.Path("attachments") + "." + slotName;
                const int slot = slots.Find(slotName);
                if (slot < 0) throw ReadFault{slotPath + ": unknown slot"};
                if (!json_object_is_type(entries, json_type_object))
                    throw ReadFault{slotPath + ": must be an object"};
                json_object_object_foreach(entries, name, value)
                {
                    if (spSkin_getAttachment(skin, slot, name))
                        throw ReadFault{slotPath + "." + name + ": repeated attachment"};
                    // The attachment is read before anything is added, so a fault inside it leaves
                    // the skin's entries as they were.
                    skin->entries.push_back({slot, ReadAttachment(value, slotPath + "." + name, name)});
                }
            }
        }
        // The first skin in the text is the default one; with no skins the default is left
        // untouched.
        if (!data->skins.empty()) data->defaultSkin = data->skins[0];
    }

    // Checks the keys in two stages: first against the keys of all types together, then, once the
    // type is known, against those of that type. The result belongs to the caller.
    spAttachment* ReadAttachment(json_object* value, const std::string& path, const std::string& name)
    {
        if (name.empty()) throw ReadFault{path + ": empty attachment name"};
        const Members at(value, path,
                         {"type", "region", "x", "y", "rotation", "scaleX", "scaleY", "width", "height",
                          "color", "vertices", "uvs", "triangles", "end"});
        const std::string type = at.Text("type", true);
        std::string region = at.Text("region", false);
        // The atlas region defaults to the attachment's own name, so the key is needed only where
        // the two differ.
        if (region.empty()) region = name;
        // Walks the raw keys rather than asking for values, so a misplaced key is refused even
        // when its value is null. "type" is always allowed. For example, "uvs" in a region gives
        // "not a key of a region".
        auto only = [&](std::initializer_list<const char*> allowed)
        {
            json_object_object_foreach(value, key, member)
            {
                (void)member;
                bool found = std::strcmp(key, "type") == 0;
                for (const char* name : allowed)
                    found = found || std::strcmp(key, name) == 0;
                if (!found) at.Fail(key, "not a key of a " + type);
            }
        };
        if (type == "region")
        {
            only({"region", "x", "y", "rotation", "scaleX", "scaleY", "width", "height", "color"});
            return Region(at, name, region);
        }
        if (type == "mesh")
        {
            only({"region", "vertices", "uvs", "triangles", "color"});
            return Mesh(at, name, region);
        }
        if (type == "boundingbox")
        {
            only({"vertices"});
            auto* made = static_cast<spVertexAttachment*>(Make(at, SP_ATTACHMENT_BOUNDING_BOX, name, region));
            std::unique_ptr<spAttachment> owned(made);
            Polygon(at, made);
            return owned.release();
        }
        if (type == "clipping")
        {
            only({"vertices", "end"});
            auto* made = static_cast<spClippingAttachment*>(Make(at, SP_ATTACHMENT_CLIPPING, name, region));
            std::unique_ptr<spAttachment> owned(made);
            Polygon(at, made);
            // ClipPolygon keeps the inner side of one edge after another, which gives the right
            // shape only for a convex polygon. Either winding passes, since clipStart turns the
            // points round when needed.
            if (!Convex(made->vertices)) at.Fail("vertices", "must be a convex polygon");
            // The end slot may come before or after the clip's own slot in the list, because all
            // slots are known by now. A missing or unknown name is a fault, so endSlot is set on
            // every clip that is returned.
            made->endSlot = data->slots[size_t(SlotOf(at, "end"))];
            return owned.release();
        }
        // Reached only when no type matched. Fail does not return, so the function needs no value
        // here.
        at.Fail("type", "must be region, mesh, boundingbox or clipping");
    }

    // Checks each slot's starting attachment against the skins. It is enough that one skin has it
    // for that slot, not necessarily the default skin. Must run after Skins; a slot without a name
    // here starts empty and is skipped.
    void SetupAttachments()
    {
        for (size_t i = 0; i < data->slots.size(); ++i)
        {
            const spSlotData* slot = data->slots[i];
            if (slot->attachmentName.empty()) continue;
            bool found = false;
            for (const spSkin* skin : data->skins)
                found = found || spSkin_getAttachment(skin, int(i), slot->attachmentName.c_str());
            if (!found)
                throw ReadFault{Item("$.slots", i) + ".attachment: no skin has \"" + slot->attachmentName +
                                "\""};
        }
    }

    // The values read here are the defaults that EventKeys uses for any field a key leaves out.
    void Events(const Members& root)
    {
        json_object* list = root.Array("events", false);
        for (size_t i = 0; i < Length(list); ++i)
        {
            const Members at(json_object_array_get_idx(list, i), Item("$.events", i),
                             {"name", "int", "float", "string"});
            auto* event = new spEventData;
            data->events.push_back(event);
            event->name = at.Text("name", true);
            events.Add(event->name, int(i), at, "name");
            // Half the int range leaves room for rounding to float: INT32_MAX / 2 may become
            // 1073741824, which still fits an int, whereas INT32_MAX itself would round up to a
            // value that does not.
            event->intValue = at.Integer("int", 0, INT32_MIN / 2, INT32_MAX / 2);
            event->floatValue = at.Number("float", 0);
            event->stringValue = at.Text("string", false);
        }
    }

    // Key times: ascending, within [0, duration].
    float KeyTime(const Members& at, float duration, float previous)
    {
        // An absent time counts as 0, so only keys at the very start can leave it out. Equal times
        // are allowed: 0, 0.5, 0.5 passes and 0.5, 0.4 is refused.
        const float time = at.Number("time", 0, 0, duration);
        if (time < previous) at.Fail("time", "keys must be in time order");
        return time;
    }

    // Runs last of all steps, since the timelines refer to bones, slots, skins and events by name.
    void Animations(const Members& root)
    {
        json_object* list = root.Array("animations", false);
        for (size_t i = 0; i < Length(list); ++i)
        {
            const Members at(json_object_array_get_idx(list, i), Item("$.animations", i),
                             {"name", "duration", "bones", "slots", "events"});
            auto* animation = new spAnimation;
            data->animations.push_back(animation);
            animation->name = at.Text("name", true);
            animations.Add(animation->name, int(i), at, "name");
            // Tested on its own, because Number would quietly return the fallback 0 and every key
            // after time 0 would then be reported as out of range.
            if (!at.Has("duration")) at.Fail("duration", "missing");
            animation->duration = at.Number("duration", 0, 0, 1e6);
            // The duration must be set by now, as all three readers check their key times against
            // it.
            BoneTimelines(at, animation);
            SlotTimelines(at, animation);
            EventKeys(at, animation);
        }
    }

    // Each entry names one bone and can yield up to three timelines, one per kind that has keys.
    void BoneTimelines(const Members& owner, spAnimation* animation)
    {
        json_object* list = owner.Array("bones", false);
        for (size_t i = 0; i < Length(list); ++i)
        {
            const Members at(json_object_array_get_idx(list, i), Item(owner.Path("bones"), i),
                             {"bone", "rotate", "translate", "scale"});
            const int bone = bones.Find(at.Text("bone", true));
            if (bone < 0) at.Fail("bone", "unknown bone");
            const std::pair<const char*, spBoneTimeline::Kind> kinds[] = {
                {"rotate", spBoneTimeline::Rotate},
                {"translate", spBoneTimeline::Translate},
                {"scale", spBoneTimeline::Scale}};
            for (const auto& [key, kind] : kinds)
            {
                spBoneTimeline timeline;
                timeline.kind = kind;
                timeline.boneIndex = bone;
                const bool rotate = kind == spBoneTimeline::Rotate;
                // Value of an absent x or y: scaling by 1 and moving by 0 both leave the bone as
                // it is.
                const float fallback = kind == spBoneTimeline::Scale ? 1.0f : 0.0f;
                // Frames are stored flat, and their width depends on the kind: time and angle for
                // rotation, time, x and y for the others. A translate key with time 0.5 and x 10
                // adds 0.5, 10, 0. Code that walks the frames must step by 2 or by 3 to match.
                Keys(at, key, animation,
                     rotate ? std::initializer_list<const char*>{"time", "angle"}
                            : std::initializer_list<const char*>{"time", "x", "y"},
                     [&](const Members& keyAt, float time)
                     {
                         timeline.frames.push_back(time);
                         if (rotate)
                             timeline.frames.push_back(keyAt.Number("angle", 0));
                         else
                         {
                             timeline.frames.push_back(keyAt.Number("x", fallback));
                             timeline.frames.push_back(keyAt.Number("y", fallback));
                         }
                     });
                // An absent or empty key list adds no timeline, so each stored one has at least
                // one key.
                if (!timeline.frames.empty()) animation->boneTimelines.push_back(std::move(timeline));
            }
        }
    }

    // Gives each slot up to two timelines, attachment and colour. The shared work is in SlotKeys;
    // the lambdas read only the value of a key.
    void SlotTimelines(const Members& owner, spAnimation* animation)
    {
        json_object* list = owner.Array("slots", false);
        for (size_t i = 0; i < Length(list); ++i)
        {
            const Members at(json_object_array_get_idx(list, i), Item(owner.Path("slots"), i),
                             {"slot", "attachment", "color"});
            const int slot = SlotOf(at, "slot");
            SlotKeys(at, "attachment", spSlotTimeline::Attachment, slot, animation, "name",
                     [&](const Members& keyAt, spSlotTimeline& timeline)
                     {
                         const std::string name = keyAt.Text("name", false);
                         // An absent or empty name is a valid key and is stored as an empty
                         // string. Any other name must exist for this slot in at least one skin.
                         if (!name.empty())
                         {
                             bool found = false;
                             for (const spSkin* skin : data->skins)
                                 found = found || spSkin_getAttachment(skin, slot, name.c_str());
                             if (!found) keyAt.Fail("name", "no skin has this attachment for the slot");
                         }
                         timeline.names.push_back(name);
                     });
            SlotKeys(at, "color", spSlotTimeline::Colour, slot, animation, "color",
                     [&](const Members& keyAt, spSlotTimeline& timeline)
                     {
                         json_object* colour = keyAt.Get("color");
                         // The colour has no default. Testing here reports an absent one as
                         // missing instead of as a wrong type.
                         if (!colour) keyAt.Fail("color", "missing");
                         timeline.colors.push_back(ColourOf(colour, keyAt.Path("color")));
                     });
        }
    }

    // The keys of one timeline, under `key` (absent: none): each an object of the members `known`,
    // its time checked against the animation's duration and the key before; `readKey` reads the
    // key with its time.
    template <typename ReadKey>
    void Keys(const Members& at, const char* key, const spAnimation* animation,
              std::initializer_list<const char*> known, ReadKey readKey)
    {
        json_object* keys = at.Array(key, false);
        // Starts at 0, the lowest time allowed, and then holds the time of the last key read. The
        // order is checked within one timeline only.
        float previous = 0;
        for (size_t k = 0; k < Length(keys); ++k)
        {
            const Members keyAt(json_object_array_get_idx(keys, k), Item(at.Path(key), k), known);
            previous = KeyTime(keyAt, animation->duration, previous);
            // The time handed over is already checked, so the readers can store it directly.
            readKey(keyAt, previous);
        }
    }

    // One slot timeline: the keys under `key`, each a time and its `valueKey`, which `readValue`
    // reads into the timeline.
    template <typename ReadValue>
    void SlotKeys(const Members& at, const char* key, spSlotTimeline::Kind kind, int slot,
                  spAnimation* animation, const char* valueKey, ReadValue readValue)
    {
        // Built locally and moved into the animation only when complete; a fault on the way
        // discards it with the stack.
        spSlotTimeline timeline;
        timeline.kind = kind;
        timeline.slotIndex = slot;
        Keys(at, key, animation, {"time", valueKey},
             [&](const Members& keyAt, float time)
             {
                 // One time and one value are added per key, so entry k of times belongs to entry
                 // k of names or colors.
                 timeline.times.push_back(time);
                 readValue(keyAt, timeline);
             });
        if (!timeline.times.empty()) animation->slotTimelines.push_back(std::move(timeline));
    }

    // Reads the animation's events into one list in time order. Each key starts from the event's
    // own values and overrides those it gives.
    void EventKeys(const Members& owner, spAnimation* animation)
    {
        json_object* list = owner.Array("events", false);
        float previous = 0;
        for (size_t i = 0; i < Length(list); ++i)
        {
            const Members at(json_object_array_get_idx(list, i), Item(owner.Path("events"), i),
                             {"time", "name", "int", "float", "string"});
            const int index = events.Find(at.Text("name", true));
            if (index < 0) at.Fail("name", "unknown event");
            spEvent key;
            key.data = data->events[size_t(index)];
            // All events share one order, whatever their names, so a reader can walk the list once
            // from start to end.
            previous = KeyTime(at, animation->duration, previous);
            key.time = previous;
            key.intValue = at.Integer("int", key.data->intValue, INT32_MIN / 2, INT32_MAX / 2);
            key.floatValue = at.Number("float", key.data->floatValue);
            // Records whether the key brought its own string. An empty string counts as its own
            // and replaces the default; an absent or null one takes over the event's string.
            key.hasString = at.Has("string");
            key.stringValue = key.hasString ? at.Text("string", true) : key.data->stringValue;
            animation->events.push_back(std::move(key));
        }
    }
};
} // namespace

// Returns an atlas owned by the caller, or null with the fault in `error`, which may itself be
// null. On success `error` is left untouched.
spAtlas* spAtlas_create(const char* text, int length, const char* folder, std::string* error)
{
    // Made outside the try block so that the handler can still reach it and dispose of a
    // half-filled atlas.
    auto* atlas = new spAtlas;
    try
    {
        if (!text || length < 0) throw ReadFault{"$: no text"};
        ReadAtlas(atlas, text, size_t(length));
    }
    catch (const ReadFault& fault)
    {
        if (error) *error = fault.text;
        spAtlas_dispose(atlas);
        return nullptr;
    }
    // The folder is put straight before the file name, so it must bring its own separator: "art/"
    // and "a.png" give "art/a.png". Null means no prefix.
    const std::string base = folder ? folder : "";
    // Textures are made only after the whole text has been accepted, so a refused atlas creates
    // none.
    for (spAtlasPage* page : atlas->pages)
        _spAtlasPage_createTexture(page, (base + page->name).c_str());
    return atlas;
}

// Returns data owned by the caller, or null with the reason in json->error. The error is cleared
// first, so after a success it is empty and never left over from an earlier read.
spSkeletonData* spSkeletonJson_readSkeletonDataLength(spSkeletonJson* json, const char* text, size_t length)
{
    json->error.clear();
    auto* data = new spSkeletonData;
    try
    {
        if (!text) throw ReadFault{"$: no text"};
        // Lives until the end of the try block and so outlasts the reader's steps, which borrow
        // from it. Nothing in the result may point into the tree; texts are copied out as strings.
        const Tree tree = Tokenize(text, length);
        const Members root(tree.get(), "$", {"bones", "slots", "skins", "events", "animations"});
        SkeletonReader reader{json, data, {}, {}, {}, {}, {}};
        // The order is fixed by the references: slots name bones, skins name slots, the starting
        // attachments need the skins, and animations name bones, slots, attachments and events.
        // Moving a step ahead of one it depends on would make valid names unknown.
        reader.Bones(root);
        reader.Slots(root);
        reader.Skins(root);
        reader.SetupAttachments();
        reader.Events(root);
        reader.Animations(root);
    }
    catch (const ReadFault& fault)
    {
        json->error = fault.text;
        // Everything made so far hangs on `data`, so this one call clears up after a fault in any
        // step.
        spSkeletonData_dispose(data);
        return nullptr;
    }
    return data;
}

// For NUL-terminated text. The length is taken only when there is a text; a null pointer is passed
// on with length 0 and is reported there as a normal fault.
spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* json, const char* text)
{
    return spSkeletonJson_readSkeletonDataLength(json, text, text ? std::strlen(text) : 0);
}
