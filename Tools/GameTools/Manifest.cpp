// Reading GameData/manifest.json with the packer's member tables.
#include "Tools/GameTools/Manifest.h"

#include "Tools/Packer/JsonMembers.h"

#include <fstream>
#include <iterator>
#include <set>

using namespace packjson;

// Looks only among the members that were JSON strings. A key given as a number or flag sits in
// another map, so it is not found here and the fallback comes back. "kind" is not found here
// either, as ReadArt stores it in its own field.
std::string ArtRecipe::Text(const std::string& key, const std::string& fallback) const
{
    const auto found = texts.find(key);
    return found == texts.end() ? fallback : found->second;
}

// Whole and fractional JSON numbers share one map of doubles, so 4 and 4.0 read alike.
double ArtRecipe::Number(const std::string& key, double fallback) const
{
    const auto found = numbers.find(key);
    return found == numbers.end() ? fallback : found->second;
}

// Only JSON true and false land in this map. A 1 is filed as a number, so asking for it as a flag
// gives the fallback.
bool ArtRecipe::Flag(const std::string& key, bool fallback) const
{
    const auto found = flags.find(key);
    return found == flags.end() ? fallback : found->second;
}

// An absent key and an empty array both give an empty list, so a caller cannot tell them apart
// here. The result is a copy and does not depend on the recipe's lifetime.
std::vector<std::string> ArtRecipe::List(const std::string& key) const
{
    const auto found = lists.find(key);
    return found == lists.end() ? std::vector<std::string>{} : found->second;
}

namespace
{
// Reads a member as a list of texts, keeping the manifest's order. Each element is read under its
// own path, so an error can point at the element and not just at the list.
std::vector<std::string> TextList(const Members& m, const char* key)
{
    std::vector<std::string> out;
    const std::vector<json_object*> values = Elements(m, key);
    for (size_t i = 0; i < values.size(); ++i)
        out.push_back(Members::TextValue(values[i], ElementPath(m, key, i)));
    return out;
}

// The default bounds are those of int32_t, which is what makes the narrowing cast lossless. A
// caller passing its own bounds must keep them inside that range.
int32_t Integer(json_object* value, const std::string& path, int64_t low = INT32_MIN,
                int64_t high = INT32_MAX)
{
    return static_cast<int32_t>(Members::IntegerValue(value, path, low, high));
}

// A fixed number of integers.
template <size_t N> std::array<int32_t, N> Integers(const Members& m, const char* key)
{
    // The length must be checked before the loop: the loop runs to N whatever the list holds, so a
    // shorter list would be read past its end and a longer one cut off without a word.
    const std::vector<json_object*> values = Elements(m, key);
    if (values.size() != N)
        throw DescriptionError(m.PathOf(key), "expected " + std::to_string(N) + " integers");
    std::array<int32_t, N> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = Integer(values[i], ElementPath(m, key, i));
    return out;
}

// A painter's recipe: "kind" and free parameters (texts, numbers, flags, lists of texts); which
// keys a painter takes is checked by the painter.
ArtRecipe ReadArt(json_object* object, const std::string& path)
{
    ArtRecipe art;
    // This must come before the loop, since json-c's foreach macro works on objects only. A null
    // pointer is refused here as well, because json-c counts it as json_type_null.
    if (!json_object_is_type(object, json_type_object)) throw DescriptionError(path, "expected an object");
    // Each member is filed by its JSON type, and the accessors of ArtRecipe later look in just one
    // of these maps. A null or a nested object fits no branch and ends in the error at the bottom.
    json_object_object_foreach(object, key, value)
    {
        const std::string at = path + "." + key;
        // Tested before the types, so "kind" goes to its own field and is read as a text even when
        // the manifest gives it as something else; it does not end up among the free parameters.
        if (std::string(key) == "kind")
            art.kind = Members::TextValue(value, at);
        else if (json_object_is_type(value, json_type_string))
            art.texts[key] = Members::TextValue(value, at);
        else if (json_object_is_type(value, json_type_boolean))
            art.flags[key] = json_object_get_boolean(value);
        else if (json_object_is_type(value, json_type_int) || json_object_is_type(value, json_type_double))
            art.numbers[key] = json_object_get_double(value);
        else if (json_object_is_type(value, json_type_array))
        {
            // Taking the reference creates the entry before the loop runs, so an empty array is
            // still recorded under its key.
            std::vector<std::string>& list = art.lists[key];
            for (size_t i = 0; i < json_object_array_length(value); ++i)
                list.push_back(Members::TextValue(json_object_array_get_idx(value, i),
                                                  at + "[" + std::to_string(i) + "]"));
        }
        else
            throw DescriptionError(at, "expected a text, number, flag or list of texts");
    }
    // Catches both a missing "kind" and one given as an empty text, since both leave the field
    // empty.
    if (art.kind.empty()) throw DescriptionError(path + ".kind", "missing");
    return art;
}

// The event of a compiled-code name's suffix: a form, an underscore and a number or an object.
ManifestEvent ParseEvent(const std::string& key, const std::string& path)
{
    // One accepted spelling: the prefix with its underscore, the event type number it stands for,
    // and whether a number or an object name follows.
    struct Form
    {
        const char* prefix;
        int32_t type;
        bool numbered;
    };
    // No prefix here is the start of another, so at most one row can match a key and the order of
    // the rows does not matter. A new row must keep to that, because the loop stops at the first
    // matching prefix even if the rest of the key is bad.
    static const Form forms[] = {{"PreCreate_", 14, true}, {"Create_", 0, true},   {"Destroy_", 1, true},
                                 {"Alarm_", 2, true},      {"Step_", 3, true},     {"Collision_", 4, false},
                                 {"Keyboard_", 5, true},   {"Mouse_", 6, true},    {"Other_", 7, true},
                                 {"Draw_", 8, true},       {"KeyPress_", 9, true}, {"KeyRelease_", 10, true},
                                 {"CleanUp_", 12, true}};
    for (const Form& form : forms)
    {
        const std::string prefix = form.prefix;
        // A key shorter than the prefix compares as different, so no length check is needed first.
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = key.substr(prefix.size());
        // The whole key is kept beside the parsed parts; CheckReferences compares it to find
        // repeats. Subtype 0 and an empty object name stand until the code below replaces them.
        ManifestEvent event{key, form.type, 0, ""};
        if (!form.numbered)
        {
            // The rest is taken whole, underscores included: "Collision_obj_tree" gives type 4
            // with the object "obj_tree". Whether that object exists is left to CheckReferences,
            // because the objects after this one have not been read yet. With nothing after the
            // prefix, the break leads to the error below.
            if (rest.empty()) break;
            event.with = rest;
            return event;
        }
        // At most three characters, all digits, so std::stoi can neither throw nor overflow.
        // "Alarm_11" gives type 2 and subtype 11, while "Alarm_", "Alarm_-1" and "Alarm_1000"
        // leave the loop for the error below.
        if (rest.empty() || rest.size() > 3 || rest.find_first_not_of("0123456789") != std::string::npos)
            break;
        event.subtype = std::stoi(rest);
        // PreCreate, Create, Destroy and CleanUp have no variants: "Create_0" is accepted and
        // "Create_1" is an unknown event.
        if ((form.type == 14 || form.type == 0 || form.type == 1 || form.type == 12) && event.subtype != 0)
            break;
        return event;
    }
    throw DescriptionError(path, "unknown event " + Quoted(key));
}

void ReadGame(const Members& root, ManifestGame& game)
{
    json_object* object = root.Get("game");
    if (!object) throw DescriptionError(root.PathOf("game"), "missing");
    // The fields are bound to the members of the caller's struct, so building the Members object
    // below is what fills them in.
    const Field fields[] = {{"name", game.name, kRequired},
                            {"displayName", game.displayName, kRequired},
                            {"width", game.width, 1, 16384, kRequired},
                            {"height", game.height, 1, 16384, kRequired},
                            {"speed", game.speed, 1, 1000, kRequired}};
    // Built for its effect alone: the constructor reads the section, and m is not used again.
    const Members m(object, root.PathOf("game"), fields);
}

void ReadMap(const Members& root, ManifestMap& map)
{
    json_object* object = root.Get("map");
    if (!object) throw DescriptionError(root.PathOf("map"), "missing");
    // "coast" and "land" have no target here, as each is a pair; they are named in the table and
    // then read by hand once m exists.
    const Field fields[] = {{"seed", map.seed, 0, UINT32_MAX, kRequired},
                            {"cell", map.cell, 1, 256, kRequired},
                            {"coast", kRequired},
                            {"land", kRequired},
                            {"islands", map.islands, 0, 64, kRequired},
                            {"border", map.border, 0, 64, kRequired}};
    const Members m(object, root.PathOf("map"), fields);
    map.coast = Integers<2>(m, "coast");
    map.land = Integers<2>(m, "land");
    // Equal ends are allowed, so [3, 3] passes. The coast may not start below 0; with the from <=
    // to rule, that keeps both its ends from being negative.
    if (map.coast[0] < 0 || map.coast[0] > map.coast[1])
        throw DescriptionError(m.PathOf("coast"), "expected from <= to");
    // Unlike the coast, the land range may start below 0; only the order of its ends is checked.
    if (map.land[0] > map.land[1]) throw DescriptionError(m.PathOf("land"), "expected from <= to");
}

void ReadArtFonts(const Members& root, ManifestArtFonts& fonts)
{
    json_object* object = root.Get("artFonts");
    if (!object) throw DescriptionError(root.PathOf("artFonts"), "missing");
    const Field fields[] = {{"regular", fonts.regular, kRequired}, {"bold", fonts.bold, kRequired}};
    const Members m(object, root.PathOf("artFonts"), fields);
}

std::vector<ManifestItem> ReadItems(const Members& root)
{
    std::vector<ManifestItem> items;
    const std::vector<json_object*> values = Elements(root, "items");
    for (size_t i = 0; i < values.size(); ++i)
    {
        ManifestItem item;
        // The table is bound to this round's item, so it has to be built anew inside the loop,
        // after the item is declared.
        const Field fields[] = {{"id", item.id, 1, 1000, kRequired},
                                {"name", item.name, kRequired},
                                {"object", item.object, kRequired}};
        const Members m(values[i], ElementPath(root, "items", i), fields);
        // Item ids count from 1 without gaps: the element at position 0 must have id 1, the next
        // id 2. As the field stops at 1000, the list cannot hold more than 1000 items.
        if (item.id != static_cast<int32_t>(i) + 1)
            throw DescriptionError(m.PathOf("id"),
                                   "expected " + std::to_string(i + 1) + " (items are numbered in order)");
        items.push_back(item);
    }
    return items;
}

std::vector<ManifestScript> ReadScripts(const Members& root)
{
    std::vector<ManifestScript> scripts;
    const std::vector<json_object*> values = Elements(root, "scripts");
    for (size_t i = 0; i < values.size(); ++i)
    {
        ManifestScript script;
        // "row" is optional. Without it the script keeps the default from ManifestScript and the
        // layout finds it a place. Two scripts asking for clashing rows are not noticed here;
        // Layout_Make reports that.
        const Field fields[] = {{"name", script.name, kRequired}, {"row", script.row, 0, 100000}};
        const Members m(values[i], ElementPath(root, "scripts", i), fields);
        scripts.push_back(script);
    }
    return scripts;
}

std::vector<ManifestObject> ReadObjects(const Members& root)
{
    std::vector<ManifestObject> objects;
    const std::vector<json_object*> values = Elements(root, "objects");
    for (size_t i = 0; i < values.size(); ++i)
    {
        // A fresh object each round, so a member left out of the manifest gets the struct's
        // default and not the value of the object before it.
        ManifestObject object;
        const Field fields[] = {{"index", object.index, 0, INT32_MAX, kRequired},
                                {"name", object.name, kRequired},
                                {"sprite", object.sprite},
                                {"depth", object.depth, INT32_MIN, INT32_MAX},
                                {"persistent", object.persistent},
                                {"visible", object.visible},
                                {"events", kRequired}};
        const Members m(values[i], ElementPath(root, "objects", i), fields);
        // Objects count from 0, unlike items, which count from 1. The written index repeats the
        // position on purpose of the check: inserting or moving an object without renumbering
        // fails here, before any index can shift unnoticed.
        if (object.index != static_cast<int32_t>(i))
            throw DescriptionError(m.PathOf("index"),
                                   "expected " + std::to_string(i) + " (objects stand at their index)");
        const std::vector<std::string> keys = TextList(m, "events");
        for (size_t e = 0; e < keys.size(); ++e)
            object.events.push_back(ParseEvent(keys[e], ElementPath(m, "events", e)));
        objects.push_back(object);
    }
    return objects;
}

ManifestSprite ReadSprite(json_object* object, const std::string& path)
{
    ManifestSprite sprite;
    // Read into a local that starts at 0, then copied over, so a sprite without "speed" gets 0
    // whatever the struct's own default is.
    float speed = 0;
    const Field fields[] = {{"index", sprite.index, 0, 65535},
                            {"name", sprite.name, kRequired},
                            {"size", kRequired},
                            {"origin", kRequired},
                            {"frames", sprite.frames, 1, 4096},
                            {"speed", speed},
                            {"mask", kRequired},
                            {"art", kRequired}};
    const Members m(object, path, fields);
    sprite.speed = speed;
    const std::array<int32_t, 2> size = Integers<2>(m, "size");
    const std::array<int32_t, 2> origin = Integers<2>(m, "origin");
    // Only the size is limited. The origin may be any 32-bit pair, so it can lie outside the
    // picture or be negative.
    if (size[0] < 1 || size[1] < 1 || size[0] > 2048 || size[1] > 2048)
        throw DescriptionError(m.PathOf("size"), "expected 1 to 2048 pixels on each side");
    sprite.width = size[0];
    sprite.height = size[1];
    sprite.originX = origin[0];
    sprite.originY = origin[1];

    std::string kind;
    // "box" is listed without a target because it is optional and its four numbers are read below,
    // once the kind is known.
    const Field maskFields[] = {{"kind", kind, kRequired}, {"box"}};
    const Members mask(m.Get("mask"), m.PathOf("mask"), maskFields);
    // The kind "box" matches neither branch and leaves the mask at the struct's default, which the
    // test below compares with MaskKind::Box. Changing that default would break box masks.
    if (kind == "precise")
        sprite.mask = MaskKind::Precise;
    else if (kind != "box")
        throw DescriptionError(mask.PathOf("kind"), "expected one of \"box\", \"precise\"");
    // A box mask may leave the box out; sprite.box then keeps its default.
    if (mask.Get("box"))
    {
        if (sprite.mask != MaskKind::Box)
            throw DescriptionError(mask.PathOf("box"), "only a box mask takes a box");
        const std::array<int32_t, 4> box = Integers<4>(mask, "box");
        // The order is left, top, right, bottom. Equal sides are allowed, so [4, 4, 4, 4] passes
        // and [5, 0, 4, 9] does not.
        if (box[0] > box[2] || box[1] > box[3])
            throw DescriptionError(mask.PathOf("box"), "expected left <= right and top <= bottom");
        sprite.box = box;
    }
    sprite.art = ReadArt(m.Get("art"), m.PathOf("art"));
    return sprite;
}

std::vector<ManifestTileset> ReadTilesets(const Members& root)
{
    std::vector<ManifestTileset> tilesets;
    const std::vector<json_object*> values = Elements(root, "tilesets");
    for (size_t i = 0; i < values.size(); ++i)
    {
        ManifestTileset tileset;
        const Field fields[] = {{"name", tileset.name, kRequired},
                                {"tiles", tileset.tiles, 1, 4096, kRequired},
                                {"art", kRequired}};
        const Members m(values[i], ElementPath(root, "tilesets", i), fields);
        tileset.art = ReadArt(m.Get("art"), m.PathOf("art"));
        tilesets.push_back(tileset);
    }
    return tilesets;
}

std::vector<ManifestSound> ReadSounds(const Members& root)
{
    std::vector<ManifestSound> sounds;
    const std::vector<json_object*> values = Elements(root, "sounds");
    for (size_t i = 0; i < values.size(); ++i)
    {
        ManifestSound sound;
        // Starts at 0 so that a sound without "seconds" fails the range check below; this makes
        // the member compulsory although the table does not mark it so.
        float seconds = 0;
        const Field fields[] = {{"name", sound.name, kRequired},
                                {"seconds", seconds},
                                {"synth", sound.synth, kRequired},
                                {"kind", sound.kind, kRequired}};
        const Members m(values[i], ElementPath(root, "sounds", i), fields);
        // Written as a negated range so that a NaN, for which every comparison is false, is
        // refused too.
        if (!(seconds > 0 && seconds <= 600))
            throw DescriptionError(m.PathOf("seconds"), "expected a length above 0 up to 600");
        sound.seconds = seconds;
        sounds.push_back(sound);
    }
    return sounds;
}

std::vector<std::optional<ManifestFont>> ReadFonts(const Members& root)
{
    std::vector<std::optional<ManifestFont>> fonts;
    const std::vector<json_object*> values = Elements(root, "fonts");
    for (size_t i = 0; i < values.size(); ++i)
    {
        // A null entry becomes an empty optional instead of being dropped, so the fonts after it
        // keep their positions. Code walking the list must test each entry before using it.
        if (json_object_is_type(values[i], json_type_null))
        {
            fonts.emplace_back();
            continue;
        }
        ManifestFont font;
        const Field fields[] = {{"name", font.name, kRequired},
                                {"file", font.file, kRequired},
                                {"size", font.size, 1, 1000, kRequired},
                                {"first", font.first, 0, 65535},
                                {"last", font.last, 0, 65535}};
        const Members m(values[i], ElementPath(root, "fonts", i), fields);
        // This runs after the defaults are in place, so giving only one end checks it against the
        // other's default. A range of a single character, with first equal to last, is fine.
        if (font.last < font.first) throw DescriptionError(m.PathOf("last"), "expected last >= first");
        fonts.push_back(font);
    }
    return fonts;
}

ManifestLayer ReadLayer(json_object* object, const std::string& path)
{
    ManifestLayer layer;
    const Field fields[] = {{"name", layer.name, kRequired},
                            {"type", layer.type, kRequired},
                            {"depth", layer.depth, INT32_MIN, INT32_MAX},
                            {"sprite", layer.sprite},
                            {"tileset", layer.tileset},
                            {"map", layer.map},
                            {"instances"}};
    const Members m(object, path, fields);
    static const char* const kTypes[] = {"instances", "background", "tilemap"};
    // The search compares each literal with a std::string, so it goes by content and not by
    // pointer.
    if (std::find(std::begin(kTypes), std::end(kTypes), layer.type) == std::end(kTypes))
        throw DescriptionError(m.PathOf("type"),
                               "expected one of \"instances\", \"background\", \"tilemap\"");
    // Comparing the two truths with != refuses both mistakes at once: a background without a
    // sprite (true != false) and any other layer with one (false != true). The two tests below
    // work the same way for tile maps.
    if ((layer.type == "background") != !layer.sprite.empty())
        throw DescriptionError(m.PathOf("sprite"), "a background layer, and only one, names a sprite");
    if ((layer.type == "tilemap") != !layer.tileset.empty())
        throw DescriptionError(m.PathOf("tileset"), "a tile map layer, and only one, names a tileset");
    if ((layer.type == "tilemap") != !layer.map.empty())
        throw DescriptionError(m.PathOf("map"), "a tile map layer, and only one, names its map");
    const std::vector<json_object*> placed = Elements(m, "instances");
    // Only a list with something in it is refused, so a background or tile map layer may carry an
    // empty "instances".
    if (!placed.empty() && layer.type != "instances")
        throw DescriptionError(m.PathOf("instances"), "only an instance layer places instances");
    for (size_t i = 0; i < placed.size(); ++i)
    {
        ManifestPlacement p;
        const Field pf[] = {{"object", p.object, kRequired},
                            {"x", p.x, INT32_MIN, INT32_MAX, kRequired},
                            {"y", p.y, INT32_MIN, INT32_MAX, kRequired}};
        const Members pm(placed[i], ElementPath(m, "instances", i), pf);
        layer.instances.push_back(p);
    }
    return layer;
}

std::vector<std::optional<ManifestRoom>> ReadRooms(const Members& root)
{
    std::vector<std::optional<ManifestRoom>> rooms;
    const std::vector<json_object*> values = Elements(root, "rooms");
    for (size_t i = 0; i < values.size(); ++i)
    {
        // As with fonts, a null keeps the place of a room so that later rooms do not move.
        // CheckReferences has to skip these entries.
        if (json_object_is_type(values[i], json_type_null))
        {
            rooms.emplace_back();
            continue;
        }
        ManifestRoom room;
        const Field fields[] = {{"name", room.name, kRequired},
                                {"width", room.width, 1, 1 << 20, kRequired},
                                {"height", room.height, 1, 1 << 20, kRequired},
                                {"colour", room.colour, 0, 0xFFFFFF},
                                {"views"},
                                {"layers", kRequired}};
        const Members m(values[i], ElementPath(root, "rooms", i), fields);
        const std::vector<json_object*> views = Elements(m, "views");
        for (size_t v = 0; v < views.size(); ++v)
        {
            // No member of a view is required, so an empty object is a view made wholly of the
            // struct's defaults.
            ManifestView view;
            const Field vf[] = {{"visible", view.visible},
                                {"x", view.x, INT32_MIN, INT32_MAX},
                                {"y", view.y, INT32_MIN, INT32_MAX},
                                {"width", view.width, 1, 1 << 20},
                                {"height", view.height, 1, 1 << 20},
                                {"portWidth", view.portWidth, 1, 1 << 20},
                                {"portHeight", view.portHeight, 1, 1 << 20}};
            const Members vm(views[v], ElementPath(m, "views", v), vf);
            room.views.push_back(view);
        }
        const std::vector<json_object*> layers = Elements(m, "layers");
        for (size_t l = 0; l < layers.size(); ++l)
            room.layers.push_back(ReadLayer(layers[l], ElementPath(m, "layers", l)));
        rooms.push_back(room);
    }
    return rooms;
}

// Names within one kind are unique.
template <typename T, typename Name>
void CheckUnique(const std::vector<T>& list, Name name, const std::string& path)
{
    // The name is fetched through a callable so that one function serves both structs and plain
    // texts. The comparison is by exact spelling; the looser rule for variables is applied
    // separately in CheckReferences.
    std::set<std::string> seen;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const std::string n = name(list[i]);
        // Entries with an empty name are passed over, so several of them do not count as repeats
        // of each other.
        if (n.empty()) continue;
        // The insert fails only when the name is already in the set, so the error points at the
        // later of the two entries.
        if (!seen.insert(n).second)
            throw DescriptionError(path + "[" + std::to_string(i) + "]",
                                   "name " + Quoted(n) + " listed twice");
    }
}

// The cross-references: sprites, objects, tilesets and rooms named elsewhere exist; variable
// names are unique whatever their case (the table sorts them without regard to case).
void CheckReferences(const Manifest& m)
{
    CheckUnique(
        m.objects, [](const ManifestObject& o) { return o.name; }, "$.objects");
    CheckUnique(
        m.sprites, [](const ManifestSprite& s) { return s.name; }, "$.sprites");
    CheckUnique(
        m.scripts, [](const ManifestScript& s) { return s.name; }, "$.scripts");
    CheckUnique(
        m.tilesets, [](const ManifestTileset& t) { return t.name; }, "$.tilesets");
    CheckUnique(
        m.sounds, [](const ManifestSound& s) { return s.name; }, "$.sounds");
    CheckUnique(
        m.items, [](const ManifestItem& i) { return i.name; }, "$.items");
    CheckUnique(
        m.functions, [](const std::string& f) { return f; }, "$.functions");
    CheckUnique(
        m.builtinVariables, [](const std::string& v) { return v; }, "$.builtinVariables");

    // The sets are filled completely before any reference is looked up, so an entry may name
    // something that stands later in the manifest, or even itself.
    std::set<std::string> objects, sprites, tilesets, rooms, lowerVariables;
    for (const ManifestObject& o : m.objects)
        objects.insert(o.name);
    for (const ManifestSprite& s : m.sprites)
        sprites.insert(s.name);
    for (const ManifestTileset& t : m.tilesets)
        tilesets.insert(t.name);
    for (const std::optional<ManifestRoom>& r : m.rooms)
        if (r) rooms.insert(r->name);

    // Takes the text by value and changes its own copy. The cast to unsigned char is needed
    // because std::tolower is undefined for negative values, which a plain char can hold for bytes
    // above 127.
    auto lower = [](std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // All three loops below add to the same set, so a clash is found across lists too: a variable
    // "score" and a script "Score" cannot both exist.
    auto addVariable = [&](const std::string& name, const std::string& path)
    {
        if (!lowerVariables.insert(lower(name)).second)
            throw DescriptionError(path, "variable " + Quoted(name) +
                                             " listed twice (names differ in case only or repeat)");
    };
    for (size_t i = 0; i < m.variables.size(); ++i)
        addVariable(m.variables[i], "$.variables[" + std::to_string(i) + "]");
    for (size_t i = 0; i < m.reservedVariables.size(); ++i)
        addVariable(m.reservedVariables[i], "$.reservedVariables[" + std::to_string(i) + "]");
    // Script names count as variables because each script's wrapper binds a variable of that name,
    // and the layout sorts them into the same table.
    for (size_t i = 0; i < m.scripts.size(); ++i)
        addVariable(m.scripts[i].name, "$.scripts[" + std::to_string(i) + "].name");

    for (size_t i = 0; i < m.items.size(); ++i)
        if (!objects.count(m.items[i].object))
            throw DescriptionError("$.items[" + std::to_string(i) + "].object",
                                   "unknown object " + Quoted(m.items[i].object));
    for (size_t i = 0; i < m.objects.size(); ++i)
    {
        const ManifestObject& o = m.objects[i];
        const std::string path = "$.objects[" + std::to_string(i) + "]";
        // An empty name means the object has no sprite, so it is not looked up.
        if (!o.sprite.empty() && !sprites.count(o.sprite))
            throw DescriptionError(path + ".sprite", "unknown sprite " + Quoted(o.sprite));
        // A new set for each object: the same event may appear on many objects, but only once on
        // each.
        std::set<std::string> keys;
        for (size_t e = 0; e < o.events.size(); ++e)
        {
            const std::string at = path + ".events[" + std::to_string(e) + "]";
            if (!keys.insert(o.events[e].key).second) throw DescriptionError(at, "event listed twice");
            // Only collision events carry an object name; the numbered ones leave it empty and
            // pass.
            if (!o.events[e].with.empty() && !objects.count(o.events[e].with))
                throw DescriptionError(at, "unknown object " + Quoted(o.events[e].with));
        }
    }
    for (size_t i = 0; i < m.roomOrder.size(); ++i)
        if (!rooms.count(m.roomOrder[i]))
            throw DescriptionError("$.roomOrder[" + std::to_string(i) + "]",
                                   "unknown room " + Quoted(m.roomOrder[i]));
    for (size_t r = 0; r < m.rooms.size(); ++r)
    {
        if (!m.rooms[r]) continue;
        for (size_t l = 0; l < m.rooms[r]->layers.size(); ++l)
        {
            const ManifestLayer& layer = m.rooms[r]->layers[l];
            const std::string path = "$.rooms[" + std::to_string(r) + "].layers[" + std::to_string(l) + "]";
            // The empty tests let one pass serve all layer types: ReadLayer has already made sure
            // that a sprite or tileset is named exactly where the type calls for one.
            if (!layer.sprite.empty() && !sprites.count(layer.sprite))
                throw DescriptionError(path + ".sprite", "unknown sprite " + Quoted(layer.sprite));
            if (!layer.tileset.empty() && !tilesets.count(layer.tileset))
                throw DescriptionError(path + ".tileset", "unknown tileset " + Quoted(layer.tileset));
            for (size_t p = 0; p < layer.instances.size(); ++p)
                if (!objects.count(layer.instances[p].object))
                    throw DescriptionError(path + ".instances[" + std::to_string(p) + "].object",
                                           "unknown object " + Quoted(layer.instances[p].object));
        }
    }
}
} // namespace

// Gives true with the manifest in out, or false with the reason in error. The result is built in a
// local and handed over last, so a failed read leaves out as it was. Reading stops at the first
// fault, so one call reports one error.
bool Manifest_Read(const std::string& text, Manifest& out, std::string& error)
{
    error.clear();
    // Owns the parsed tree until the function returns. Members and the readers work on raw
    // pointers into it, so it must outlive the whole try block.
    const std::unique_ptr<json_object, JsonDeleter> root =
        ParseStrict(text.data(), text.size(), "manifest", error);
    if (!root) return false;
    try
    {
        Manifest manifest;
        const Field sections[] = {{"game", kRequired},
                                  {"map", kRequired},
                                  {"artFonts", kRequired},
                                  {"roomOrder", kRequired},
                                  {"items", kRequired},
                                  {"scripts", kRequired},
                                  {"variables", kRequired},
                                  {"reservedVariables"},
                                  {"builtinVariables"},
                                  {"functions", kRequired},
                                  {"objects", kRequired},
                                  {"sprites", kRequired},
                                  {"tilesets"},
                                  {"sounds"},
                                  {"fonts"},
                                  {"rooms", kRequired}};
        // The "$" starts the paths built from here on, matching the ones CheckReferences spells
        // out by hand.
        const Members m(root.get(), "$", sections);
        ReadGame(m, manifest.game);
        ReadMap(m, manifest.map);
        ReadArtFonts(m, manifest.artFonts);
        manifest.roomOrder = TextList(m, "roomOrder");
        manifest.items = ReadItems(m);
        manifest.scripts = ReadScripts(m);
        manifest.variables = TextList(m, "variables");
        manifest.reservedVariables = TextList(m, "reservedVariables");
        manifest.builtinVariables = TextList(m, "builtinVariables");
        manifest.functions = TextList(m, "functions");
        manifest.objects = ReadObjects(m);
        const std::vector<json_object*> sprites = Elements(m, "sprites");
        for (size_t i = 0; i < sprites.size(); ++i)
            manifest.sprites.push_back(ReadSprite(sprites[i], ElementPath(m, "sprites", i)));
        manifest.tilesets = ReadTilesets(m);
        manifest.sounds = ReadSounds(m);
        manifest.fonts = ReadFonts(m);
        manifest.rooms = ReadRooms(m);
        // Has to follow all the readers, since it needs every list complete, and come before the
        // move, so that out never receives a manifest with a dangling name.
        CheckReferences(manifest);
        out = std::move(manifest);
    }
    catch (const DescriptionError& fault)
    {
        error = fault.what();
        return false;
    }
    return true;
}

bool Manifest_ReadFile(const std::string& path, Manifest& out, std::string& error)
{
    // Opened as binary so that the parser gets the file's bytes unchanged, with no translation of
    // line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": cannot read";
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return Manifest_Read(text, out, error);
}
