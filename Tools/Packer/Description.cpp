// The JSON description of a data file.
#include "Tools/Packer/Description.h"

#include "Tools/Packer/Backgrounds.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Sounds.h"
#include "Tools/Packer/Sprites.h"
#include "Tools/Packer/Tags.h"
#include "Tools/Packer/TextureGroups.h"
#include "Tools/Packer/Shaders.h"
#include "Tools/Packer/Timelines.h"

#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace
{
// A fault in the description: the JSON path and what is wrong there.
struct DescriptionError : std::runtime_error
{
    DescriptionError(const std::string& path, const std::string& what)
        : std::runtime_error(path + ": " + what)
    {
    }
};

struct JsonDeleter
{
    void operator()(json_object* object) const { json_object_put(object); }
};
struct TokenerDeleter
{
    void operator()(json_tokener* tokener) const { json_tokener_free(tokener); }
};

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// An object's members, with unknown keys refused.
class Members
{
public:
    Members(json_object* object, std::string path, std::initializer_list<const char*> allowed)
        : m_object(object), m_path(std::move(path))
    {
        if (!json_object_is_type(object, json_type_object))
            throw DescriptionError(m_path, "expected an object");
        json_object_iterator it = json_object_iter_begin(object);
        const json_object_iterator end = json_object_iter_end(object);
        for (; !json_object_iter_equal(&it, &end); json_object_iter_next(&it))
        {
            const char* key = json_object_iter_peek_name(&it);
            bool known = false;
            for (const char* name : allowed)
                known = known || std::strcmp(name, key) == 0;
            if (!known) throw DescriptionError(m_path + "." + key, "unknown key");
        }
    }

    const std::string& Path() const { return m_path; }
    std::string PathOf(const char* key) const { return m_path + "." + key; }

    // The member, or null when absent.
    json_object* Get(const char* key) const
    {
        json_object* value = nullptr;
        return json_object_object_get_ex(m_object, key, &value) ? value : nullptr;
    }

    void Bool(const char* key, bool& out) const
    {
        json_object* value = Get(key);
        if (!value) return;
        if (!json_object_is_type(value, json_type_boolean))
            throw DescriptionError(PathOf(key), "expected true or false");
        out = json_object_get_boolean(value);
    }

    template <typename T> void Integer(const char* key, T& out, int64_t low, int64_t high) const
    {
        json_object* value = Get(key);
        if (!value) return;
        out = static_cast<T>(IntegerValue(value, PathOf(key), low, high));
    }

    void Unsigned64(const char* key, uint64_t& out) const
    {
        json_object* value = Get(key);
        if (!value) return;
        if (!json_object_is_type(value, json_type_int) || json_object_get_int64(value) < 0)
            throw DescriptionError(PathOf(key), "expected an integer from 0 to 18446744073709551615");
        out = json_object_get_uint64(value);
    }

    void Number(const char* key, float& out) const
    {
        json_object* value = Get(key);
        if (!value) return;
        if (!json_object_is_type(value, json_type_int) && !json_object_is_type(value, json_type_double))
            throw DescriptionError(PathOf(key), "expected a number");
        out = static_cast<float>(json_object_get_double(value));
    }

    void Text(const char* key, std::string& out) const
    {
        json_object* value = Get(key);
        if (value) out = TextValue(value, PathOf(key));
    }

    std::string RequiredText(const char* key) const
    {
        json_object* value = Get(key);
        if (!value) throw DescriptionError(PathOf(key), "missing");
        return TextValue(value, PathOf(key));
    }

    static int64_t IntegerValue(json_object* value, const std::string& path, int64_t low, int64_t high)
    {
        if (json_object_is_type(value, json_type_int))
        {
            const int64_t number = json_object_get_int64(value);
            // Values above the signed 64-bit range read back as INT64_MAX: out of every range here.
            if (number >= low && number <= high) return number;
        }
        throw DescriptionError(path, "expected an integer from " + std::to_string(low) + " to " +
                                         std::to_string(high));
    }

    static std::string TextValue(json_object* value, const std::string& path)
    {
        if (!json_object_is_type(value, json_type_string)) throw DescriptionError(path, "expected a string");
        const char* text = json_object_get_string(value);
        const size_t length = static_cast<size_t>(json_object_get_string_len(value));
        if (std::strlen(text) != length) throw DescriptionError(path, "string holds a NUL character");
        return std::string(text, length);
    }

private:
    json_object* m_object;
    std::string m_path;
};

// The elements of an array member (absent: none).
std::vector<json_object*> Elements(const Members& members, const char* key)
{
    json_object* value = members.Get(key);
    if (!value) return {};
    if (!json_object_is_type(value, json_type_array))
        throw DescriptionError(members.PathOf(key), "expected an array");
    std::vector<json_object*> out;
    for (size_t i = 0; i < json_object_array_length(value); ++i)
        out.push_back(json_object_array_get_idx(value, i));
    return out;
}

std::string ElementPath(const Members& members, const char* key, size_t index)
{
    return members.PathOf(key) + "[" + std::to_string(index) + "]";
}

void ReadHex16(const Members& members, const char* key, uint8_t (&out)[16])
{
    std::string text;
    members.Text(key, text);
    if (!members.Get(key)) return;
    auto digit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (text.size() != 32 || !std::all_of(text.begin(), text.end(), digit))
        throw DescriptionError(members.PathOf(key), "expected 32 hexadecimal digits");
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<uint8_t>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
}

PackHeader ReadHeader(const Members& root)
{
    PackHeader header; // version 17, newer runtime layout
    json_object* object = root.Get("header");
    if (!object) return header;
    const Members m(object, root.PathOf("header"),
                    {"debug", "config", "lastInstanceId", "lastTileId", "gameId", "guid", "name",
                     "displayName", "width", "height", "flags", "functionClassifications", "steamAppId",
                     "debuggerPort", "roomOrder", "gameSpeed", "scriptObjectProject"});
    m.Bool("debug", header.debug);
    m.Bool("scriptObjectProject", header.scriptObjectProject);
    if (m.Get("config")) header.config = m.RequiredText("config");
    m.Integer("lastInstanceId", header.lastInstanceId, 0, UINT32_MAX);
    m.Integer("lastTileId", header.lastTileId, 0, UINT32_MAX);
    m.Integer("gameId", header.gameId, 0, UINT32_MAX);
    ReadHex16(m, "guid", header.guid);
    m.Text("name", header.projectName);
    m.Text("displayName", header.displayName);
    m.Integer("width", header.width, 1, INT32_MAX);
    m.Integer("height", header.height, 1, INT32_MAX);
    m.Integer("flags", header.flags, 0, UINT32_MAX);
    m.Unsigned64("functionClassifications", header.functionClassifications);
    m.Integer("steamAppId", header.steamAppId, 0, UINT32_MAX);
    m.Integer("debuggerPort", header.debuggerPort, 0, 65535);
    m.Number("gameSpeed", header.gameSpeed);
    if (!(header.gameSpeed > 0.0f && header.gameSpeed <= 1000000.0f))
        throw DescriptionError(m.PathOf("gameSpeed"), "expected frames per second above 0");
    return header;
}

PackOptions ReadOptions(const Members& root)
{
    PackOptions options; // newer layout
    json_object* object = root.Get("options");
    if (!object) return options;
    const Members m(object, root.PathOf("options"),
                    {"fullscreen",
                     "interpolate",
                     "newAudio",
                     "noBorder",
                     "showCursor",
                     "sizeable",
                     "stayOnTop",
                     "changeResolution",
                     "noButtons",
                     "screenKey",
                     "helpKey",
                     "quitKey",
                     "saveKey",
                     "screenshotKey",
                     "closeEsc",
                     "freeze",
                     "showProgress",
                     "loadTransparent",
                     "scaleProgress",
                     "writeErrors",
                     "abortErrors",
                     "variableErrors",
                     "creationEventOrder",
                     "useFrontTouch",
                     "useRearTouch",
                     "disableSandbox",
                     "scale",
                     "windowColour",
                     "colourDepth",
                     "resolution",
                     "frequency",
                     "vertexSync",
                     "priority",
                     "loadAlpha",
                     "constants"});
    const std::pair<const char*, bool*> switches[] = {
        {"fullscreen", &options.fullscreen},
        {"interpolate", &options.interpolate},
        {"newAudio", &options.newAudio},
        {"noBorder", &options.noBorder},
        {"showCursor", &options.showCursor},
        {"sizeable", &options.sizeable},
        {"stayOnTop", &options.stayOnTop},
        {"changeResolution", &options.changeResolution},
        {"noButtons", &options.noButtons},
        {"screenKey", &options.screenKey},
        {"helpKey", &options.helpKey},
        {"quitKey", &options.quitKey},
        {"saveKey", &options.saveKey},
        {"screenshotKey", &options.screenshotKey},
        {"closeEsc", &options.closeEsc},
        {"freeze", &options.freeze},
        {"showProgress", &options.showProgress},
        {"loadTransparent", &options.loadTransparent},
        {"scaleProgress", &options.scaleProgress},
        {"writeErrors", &options.writeErrors},
        {"abortErrors", &options.abortErrors},
        {"variableErrors", &options.variableErrors},
        {"creationEventOrder", &options.creationEventOrder},
        {"useFrontTouch", &options.useFrontTouch},
        {"useRearTouch", &options.useRearTouch},
        {"disableSandbox", &options.disableSandbox},
    };
    for (const auto& [key, target] : switches)
        m.Bool(key, *target);
    const std::pair<const char*, int32_t*> numbers[] = {
        {"scale", &options.scale},
        {"windowColour", &options.windowColour},
        {"colourDepth", &options.colourDepth},
        {"resolution", &options.resolution},
        {"frequency", &options.frequency},
        {"vertexSync", &options.vertexSync},
        {"priority", &options.priority},
        {"loadAlpha", &options.loadAlpha},
    };
    for (const auto& [key, target] : numbers)
        m.Integer(key, *target, INT32_MIN, INT32_MAX);

    const std::vector<json_object*> constants = Elements(m, "constants");
    for (size_t i = 0; i < constants.size(); ++i)
    {
        const Members c(constants[i], ElementPath(m, "constants", i), {"name", "value"});
        options.constants.push_back({c.RequiredText("name"), c.RequiredText("value")});
    }
    return options;
}

// The compiled-code table's rows by function name.
std::map<std::string, uint32_t> ReadCodeRows(const Members& root)
{
    std::map<std::string, uint32_t> rows;
    const std::vector<json_object*> names = Elements(root, "code");
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string path = ElementPath(root, "code", i);
        const std::string name = Members::TextValue(names[i], path);
        if (name.empty()) throw DescriptionError(path, "empty function name");
        if (!rows.emplace(name, static_cast<uint32_t>(i)).second)
            throw DescriptionError(path, "function " + Quoted(name) + " listed twice");
    }
    return rows;
}

uint32_t RowOf(const std::map<std::string, uint32_t>& rows, json_object* value, const std::string& path)
{
    const std::string name = Members::TextValue(value, path);
    const auto found = rows.find(name);
    if (found == rows.end()) throw DescriptionError(path, "unknown compiled function " + Quoted(name));
    return found->second;
}

// One of the named choices of a text member, as its index (absent: `fallback`).
template <size_t N>
int32_t Choice(const Members& m, const char* key, const char* const (&names)[N], int32_t fallback)
{
    if (!m.Get(key)) return fallback;
    const std::string text = m.RequiredText(key);
    std::string list;
    for (size_t i = 0; i < N; ++i)
    {
        if (text == names[i]) return static_cast<int32_t>(i);
        list += (i ? ", " : "") + Quoted(names[i]);
    }
    throw DescriptionError(m.PathOf(key), "expected one of " + list);
}

// A fixed-length array of integers.
std::vector<int32_t> IntegerList(const Members& m, const char* key, size_t count)
{
    const std::vector<json_object*> values = Elements(m, key);
    if (values.size() != count)
        throw DescriptionError(m.PathOf(key), "expected " + std::to_string(count) + " integers");
    std::vector<int32_t> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(static_cast<int32_t>(
            Members::IntegerValue(values[i], ElementPath(m, key, i), INT32_MIN, INT32_MAX)));
    return out;
}

// A PNG file named relative to the description's folder.
PackImage ReadImage(json_object* value, const std::string& path, const std::string& folder)
{
    const std::string file = Members::TextValue(value, path);
    const std::string full = (file.empty() || file[0] == '/') ? file : folder + "/" + file;
    PackImage image;
    std::string why;
    if (!Pack_ReadPng(full, image, why))
        throw DescriptionError(path, "cannot read PNG " + Quoted(file) + ": " + why);
    return image;
}

PackSprite ReadSprite(const Members& s, const std::string& folder)
{
    PackSprite sprite;
    sprite.name = s.RequiredText("name");
    if (sprite.name.empty()) throw DescriptionError(s.PathOf("name"), "empty sprite name");
    const std::vector<json_object*> frames = Elements(s, "frames");
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const std::string path = ElementPath(s, "frames", i);
        PackImage image = ReadImage(frames[i], path, folder);
        if (!sprite.frames.empty() &&
            (image.width != sprite.frames[0].width || image.height != sprite.frames[0].height))
            throw DescriptionError(path, "frame size differs from the first frame");
        sprite.frames.push_back(std::move(image));
    }
    if (s.Get("origin"))
    {
        const std::vector<int32_t> origin = IntegerList(s, "origin", 2);
        sprite.xOrigin = origin[0];
        sprite.yOrigin = origin[1];
    }
    static const char* const kBoxModes[] = {"automatic", "full", "manual"};
    sprite.bboxMode = Choice(s, "bbox", kBoxModes, 0);
    if (sprite.bboxMode == 2)
    {
        if (!s.Get("box")) throw DescriptionError(s.PathOf("box"), "missing (the manual box)");
        const std::vector<int32_t> box = IntegerList(s, "box", 4);
        sprite.manualBox = {box[0], box[1], box[2], box[3]};
    }
    else if (s.Get("box"))
    {
        throw DescriptionError(s.PathOf("box"), "only with \"bbox\": \"manual\"");
    }
    static const char* const kCollisions[] = {"rectangle", "precise", "rotated"};
    sprite.collisionKind = Choice(s, "collision", kCollisions, 1);
    static const char* const kMasks[] = {"separate", "shared"};
    sprite.sharedMask = Choice(s, "mask", kMasks, 0) == 1;
    s.Bool("transparent", sprite.transparent);
    s.Bool("smooth", sprite.smooth);
    s.Bool("preload", sprite.preload);
    if (s.Get("speed"))
    {
        float speed = 0.0f;
        s.Number("speed", speed);
        sprite.playbackSpeed = speed;
    }
    if (s.Get("speedType"))
    {
        int32_t type = 0;
        s.Integer("speedType", type, 0, 1);
        sprite.playbackSpeedType = type;
    }
    if (s.Get("textureGroup")) sprite.textureGroup = s.RequiredText("textureGroup");
    return sprite;
}

std::vector<std::optional<PackSprite>> ReadSprites(const Members& root, const std::string& folder)
{
    std::vector<std::optional<PackSprite>> sprites;
    const std::vector<json_object*> slots = Elements(root, "sprites");
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (json_object_is_type(slots[i], json_type_null))
        {
            sprites.emplace_back();
            continue;
        }
        const Members s(slots[i], ElementPath(root, "sprites", i),
                        {"name", "frames", "origin", "bbox", "box", "collision", "mask", "transparent",
                         "smooth", "preload", "speed", "speedType", "textureGroup"});
        sprites.push_back(ReadSprite(s, folder));
    }
    return sprites;
}

// The texture groups: names unique, mip levels 0 or more.
std::vector<PackTextureGroup> ReadTextureGroups(const Members& root)
{
    std::vector<PackTextureGroup> groups;
    const std::vector<json_object*> entries = Elements(root, "textureGroups");
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Members g(entries[i], ElementPath(root, "textureGroups", i), {"name", "scaled", "mipLevels"});
        PackTextureGroup group;
        group.name = g.RequiredText("name");
        if (group.name.empty()) throw DescriptionError(g.PathOf("name"), "empty texture group name");
        for (const PackTextureGroup& other : groups)
            if (other.name == group.name)
                throw DescriptionError(g.PathOf("name"),
                                       "texture group " + Quoted(group.name) + " listed twice");
        g.Bool("scaled", group.scaled);
        g.Integer("mipLevels", group.mipLevels, 0, 32);
        groups.push_back(group);
    }
    return groups;
}

// Images the runtime finds by name: each a name and a PNG file.
std::vector<PackEmbeddedImage> ReadEmbeddedImages(const Members& root, const std::string& folder)
{
    std::vector<PackEmbeddedImage> images;
    const std::vector<json_object*> entries = Elements(root, "embeddedImages");
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Members e(entries[i], ElementPath(root, "embeddedImages", i), {"name", "image"});
        PackEmbeddedImage image;
        image.name = e.RequiredText("name");
        json_object* file = e.Get("image");
        if (!file) throw DescriptionError(e.PathOf("image"), "missing");
        image.image = ReadImage(file, e.PathOf("image"), folder);
        images.push_back(std::move(image));
    }
    return images;
}

// The group every sprite and tileset names must be described (or be the default group).
void CheckTextureGroups(const Members& root, const PackArt& art)
{
    std::string unknown;
    Pack_ArtGroups(art, unknown);
    if (unknown.empty()) return;
    for (const char* key : {"sprites", "tilesets"})
    {
        const std::vector<json_object*> slots = Elements(root, key);
        for (size_t i = 0; i < slots.size(); ++i)
        {
            json_object* group = nullptr;
            if (!json_object_is_type(slots[i], json_type_object) ||
                !json_object_object_get_ex(slots[i], "textureGroup", &group))
                continue;
            if (json_object_is_type(group, json_type_string) && unknown == json_object_get_string(group))
                throw DescriptionError(ElementPath(root, key, i) + ".textureGroup",
                                       "unknown texture group " + Quoted(unknown));
        }
    }
    throw DescriptionError("$", "unknown texture group " + Quoted(unknown));
}

std::vector<uint32_t> ReadRowList(const Members& root, const char* key,
                                  const std::map<std::string, uint32_t>& rows)
{
    std::vector<uint32_t> out;
    const std::vector<json_object*> names = Elements(root, key);
    for (size_t i = 0; i < names.size(); ++i)
        out.push_back(RowOf(rows, names[i], ElementPath(root, key, i)));
    return out;
}

// Names of the event types, by number.
const char* const kEventTypes[kPackEventTypes] = {"create",     "destroy", "alarm",   "step",    "collision",
                                                  "keyboard",   "mouse",   "other",   "draw",    "keypress",
                                                  "keyrelease", "trigger", "cleanup", "gesture", "precreate"};

// The slot index of a named entry of a list of optional named entries.
template <typename T>
std::optional<int32_t> SlotOf(const std::vector<std::optional<T>>& slots, const std::string& name)
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] && slots[i]->name == name) return static_cast<int32_t>(i);
    return std::nullopt;
}

// A reference by name to a sprite or an object: -1 when absent.
template <typename T>
int32_t NamedSlot(const Members& m, const char* key, const std::vector<std::optional<T>>& slots,
                  const char* what)
{
    if (!m.Get(key)) return -1;
    const std::string name = m.RequiredText(key);
    const std::optional<int32_t> slot = SlotOf(slots, name);
    if (!slot) throw DescriptionError(m.PathOf(key), std::string("unknown ") + what + " " + Quoted(name));
    return *slot;
}

PackEvent ReadEvent(const Members& e, const std::map<std::string, uint32_t>& rows,
                    const std::vector<std::optional<PackObject>>& objects)
{
    PackEvent event;
    if (!e.Get("type")) throw DescriptionError(e.PathOf("type"), "missing");
    event.type = Choice(e, "type", kEventTypes, 0);
    if (event.type == 4)
    {
        if (e.Get("subtype"))
            throw DescriptionError(e.PathOf("subtype"), "a collision event names its object with \"with\"");
        if (!e.Get("with")) throw DescriptionError(e.PathOf("with"), "missing (the other object)");
        event.subtype = NamedSlot(e, "with", objects, "object");
    }
    else
    {
        if (e.Get("with")) throw DescriptionError(e.PathOf("with"), "only for collision events");
        e.Integer("subtype", event.subtype, 0, INT32_MAX);
    }
    json_object* code = e.Get("code");
    if (code && !json_object_is_type(code, json_type_null))
        event.row = static_cast<int32_t>(RowOf(rows, code, e.PathOf("code")));
    return event;
}

// Objects are read in two passes: names first, so that parents and collision events may name
// objects that come later in the list.
std::vector<std::optional<PackObject>> ReadObjects(const Members& root,
                                                   const std::map<std::string, uint32_t>& rows,
                                                   const std::vector<std::optional<PackSprite>>& sprites)
{
    std::vector<std::optional<PackObject>> objects;
    const std::vector<json_object*> slots = Elements(root, "objects");
    std::vector<std::optional<Members>> members;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (json_object_is_type(slots[i], json_type_null))
        {
            objects.emplace_back();
            members.emplace_back();
            continue;
        }
        members.emplace_back(Members(slots[i], ElementPath(root, "objects", i),
                                     {"name", "sprite", "visible", "solid", "depth", "persistent", "parent",
                                      "mask", "physics", "events"}));
        PackObject object;
        object.name = members.back()->RequiredText("name");
        if (object.name.empty()) throw DescriptionError(members.back()->PathOf("name"), "empty object name");
        if (SlotOf(objects, object.name))
            throw DescriptionError(members.back()->PathOf("name"),
                                   "object " + Quoted(object.name) + " listed twice");
        objects.push_back(object);
    }
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (!members[i]) continue;
        const Members& m = *members[i];
        PackObject& object = *objects[i];
        object.sprite = NamedSlot(m, "sprite", sprites, "sprite");
        object.mask = NamedSlot(m, "mask", sprites, "sprite");
        object.parent = NamedSlot(m, "parent", objects, "object");
        m.Bool("visible", object.visible);
        m.Bool("solid", object.solid);
        m.Bool("persistent", object.persistent);
        m.Integer("depth", object.depth, INT32_MIN, INT32_MAX);
        if (json_object* physics = m.Get("physics"))
        {
            const Members p(physics, m.PathOf("physics"),
                            {"sensor", "shape", "density", "restitution", "group", "linearDamping",
                             "angularDamping", "friction", "awake", "kinematic", "points"});
            object.usesPhysics = true;
            p.Bool("sensor", object.sensor);
            static const char* const kShapes[] = {"circle", "box", "shape"};
            object.shape = Choice(p, "shape", kShapes, 1);
            p.Number("density", object.density);
            p.Number("restitution", object.restitution);
            p.Integer("group", object.group, INT32_MIN, INT32_MAX);
            p.Number("linearDamping", object.linearDamping);
            p.Number("angularDamping", object.angularDamping);
            p.Number("friction", object.friction);
            p.Bool("awake", object.awake);
            p.Bool("kinematic", object.kinematic);
            const std::vector<json_object*> points = Elements(p, "points");
            for (size_t k = 0; k < points.size(); ++k)
            {
                const std::string path = ElementPath(p, "points", k);
                if (!json_object_is_type(points[k], json_type_array) ||
                    json_object_array_length(points[k]) != 2)
                    throw DescriptionError(path, "expected [x, y]");
                float xy[2];
                for (size_t c = 0; c < 2; ++c)
                {
                    json_object* value = json_object_array_get_idx(points[k], c);
                    if (!json_object_is_type(value, json_type_int) &&
                        !json_object_is_type(value, json_type_double))
                        throw DescriptionError(path + "[" + std::to_string(c) + "]", "expected a number");
                    xy[c] = static_cast<float>(json_object_get_double(value));
                }
                object.points.emplace_back(xy[0], xy[1]);
            }
        }
        const std::vector<json_object*> events = Elements(m, "events");
        for (size_t k = 0; k < events.size(); ++k)
        {
            const Members e(events[k], ElementPath(m, "events", k), {"type", "subtype", "with", "code"});
            object.events.push_back(ReadEvent(e, rows, objects));
        }
    }
    return objects;
}
// Timeline slots; each moment names the compiled function it runs, steps strictly ascending.
std::vector<std::optional<PackTimeline>> ReadTimelines(const Members& root,
                                                       const std::map<std::string, uint32_t>& rows)
{
    std::vector<std::optional<PackTimeline>> timelines;
    const std::vector<json_object*> slots = Elements(root, "timelines");
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (json_object_is_type(slots[i], json_type_null))
        {
            timelines.emplace_back();
            continue;
        }
        const Members t(slots[i], ElementPath(root, "timelines", i), {"name", "moments"});
        PackTimeline timeline;
        timeline.name = t.RequiredText("name");
        if (timeline.name.empty()) throw DescriptionError(t.PathOf("name"), "empty timeline name");
        if (SlotOf(timelines, timeline.name))
            throw DescriptionError(t.PathOf("name"), "timeline " + Quoted(timeline.name) + " listed twice");
        const std::vector<json_object*> moments = Elements(t, "moments");
        for (size_t k = 0; k < moments.size(); ++k)
        {
            const Members m(moments[k], ElementPath(t, "moments", k), {"step", "code"});
            if (!m.Get("step")) throw DescriptionError(m.PathOf("step"), "missing");
            if (!m.Get("code")) throw DescriptionError(m.PathOf("code"), "missing");
            PackMoment moment;
            m.Integer("step", moment.step, INT32_MIN, INT32_MAX);
            if (!timeline.moments.empty() && moment.step <= timeline.moments.back().step)
                throw DescriptionError(m.PathOf("step"), "steps must be in ascending order");
            moment.row = static_cast<int32_t>(RowOf(rows, m.Get("code"), m.PathOf("code")));
            timeline.moments.push_back(moment);
        }
        timelines.push_back(timeline);
    }
    return timelines;
}

// Shader slots: name, type (default 1), version (absent, 0, 1 or 2), attribute names, and the
// GLSL vertex and fragment texts from files named relative to the description's folder.
std::vector<std::optional<PackShader>> ReadShaders(const Members& root, const std::string& folder)
{
    std::vector<std::optional<PackShader>> shaders;
    const std::vector<json_object*> slots = Elements(root, "shaders");
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (json_object_is_type(slots[i], json_type_null))
        {
            shaders.emplace_back();
            continue;
        }
        const Members m(slots[i], ElementPath(root, "shaders", i),
                        {"name", "type", "version", "attributes", "vertex", "fragment"});
        PackShader shader;
        shader.name = m.RequiredText("name");
        if (shader.name.empty()) throw DescriptionError(m.PathOf("name"), "empty shader name");
        if (SlotOf(shaders, shader.name))
            throw DescriptionError(m.PathOf("name"), "shader " + Quoted(shader.name) + " listed twice");
        m.Integer("type", shader.type, 0, INT32_MAX);
        if (m.Get("version"))
        {
            uint32_t version = 0;
            m.Integer("version", version, 0, 2);
            shader.version = version;
        }
        const std::vector<json_object*> attributes = Elements(m, "attributes");
        for (size_t k = 0; k < attributes.size(); ++k)
            shader.attributes.push_back(Members::TextValue(attributes[k], ElementPath(m, "attributes", k)));
        for (const char* key : {"vertex", "fragment"})
        {
            const std::string file = m.RequiredText(key);
            const std::string full = (file.empty() || file[0] == '/') ? file : folder + "/" + file;
            std::ifstream in(full, std::ios::binary);
            if (!in) throw DescriptionError(m.PathOf(key), "cannot read " + Quoted(file));
            std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            (key[0] == 'v' ? shader.vertex : shader.fragment) = std::move(text);
        }
        shaders.push_back(std::move(shader));
    }
    return shaders;
}

// Audio group names in group order.
std::vector<std::string> ReadAudioGroups(const Members& root)
{
    std::vector<std::string> groups;
    const std::vector<json_object*> names = Elements(root, "audioGroups");
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string path = ElementPath(root, "audioGroups", i);
        std::string name = Members::TextValue(names[i], path);
        if (name.empty()) throw DescriptionError(path, "empty audio group name");
        if (std::find(groups.begin(), groups.end(), name) != groups.end())
            throw DescriptionError(path, "audio group " + Quoted(name) + " listed twice");
        groups.push_back(std::move(name));
    }
    return groups;
}

// Sound slots and the audio data entries they take: sound slot n takes entry n, with its data
// file's bytes or, for a sound streamed from its own file, none. A sound of group 0 has its entry
// in the data file; one of group g > 0 in that group's file, whose other entries are empty.
struct SoundsDescription
{
    std::vector<std::optional<PackSound>> sounds;
    std::vector<std::optional<std::vector<uint8_t>>> entries;
    std::vector<std::vector<std::optional<std::vector<uint8_t>>>> groupEntries; // by group
};

SoundsDescription ReadSounds(const Members& root, const std::vector<std::string>& groups,
                             const std::string& folder)
{
    static const std::pair<const char*, int32_t> kKinds[] = {{"wave", kPackSoundWave},
                                                             {"oggFile", kPackSoundOggFile},
                                                             {"oggMemory", kPackSoundOggMemory},
                                                             {"oggDecoded", kPackSoundOggDecoded}};
    SoundsDescription out;
    const std::vector<json_object*> slots = Elements(root, "sounds");
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (json_object_is_type(slots[i], json_type_null))
        {
            out.sounds.emplace_back();
            out.entries.emplace_back();
            continue;
        }
        const Members s(slots[i], ElementPath(root, "sounds", i),
                        {"name", "kind", "data", "file", "gain", "group"});
        PackSound sound;
        sound.name = s.RequiredText("name");
        if (sound.name.empty()) throw DescriptionError(s.PathOf("name"), "empty sound name");
        if (SlotOf(out.sounds, sound.name))
            throw DescriptionError(s.PathOf("name"), "sound " + Quoted(sound.name) + " listed twice");
        std::string kind = "wave";
        s.Text("kind", kind);
        const auto known = std::find_if(std::begin(kKinds), std::end(kKinds),
                                        [&kind](const auto& row) { return kind == row.first; });
        if (known == std::end(kKinds))
            throw DescriptionError(s.PathOf("kind"),
                                   "expected \"wave\", \"oggFile\", \"oggMemory\" or \"oggDecoded\"");
        sound.kind = known->second;
        sound.fileName = sound.name;
        if (s.Get("file")) sound.fileName = s.RequiredText("file");
        s.Number("gain", sound.gain);
        if (s.Get("group"))
        {
            const std::string group = s.RequiredText("group");
            const auto found = std::find(groups.begin(), groups.end(), group);
            if (found == groups.end())
                throw DescriptionError(s.PathOf("group"), "unknown audio group " + Quoted(group));
            sound.group = static_cast<uint32_t>(found - groups.begin());
        }
        sound.dataIndex = static_cast<uint32_t>(i);
        std::optional<std::vector<uint8_t>> entry;
        if (sound.kind == kPackSoundOggFile)
        {
            if (s.Get("data"))
                throw DescriptionError(s.PathOf("data"), "a sound streamed from its file has no data");
        }
        else
        {
            const std::string file = s.RequiredText("data");
            const std::string full = (file.empty() || file[0] == '/') ? file : folder + "/" + file;
            std::ifstream in(full, std::ios::binary);
            if (!in) throw DescriptionError(s.PathOf("data"), "cannot read " + Quoted(file));
            entry.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const uint32_t group = sound.group;
        out.sounds.push_back(std::move(sound));
        if (group == 0)
            out.entries.push_back(std::move(entry));
        else
        {
            out.entries.emplace_back();
            out.groupEntries.resize(groups.size());
            out.groupEntries[group].resize(slots.size());
            out.groupEntries[group][i] = std::move(entry);
        }
    }
    return out;
}

// Names of every asset kind the description holds, by the runner's asset type number.
struct AssetNames
{
    const std::vector<std::optional<PackScript>>& scripts;
    const std::vector<std::optional<PackSprite>>& sprites;
    const std::vector<std::optional<PackObject>>& objects;
    const std::vector<std::optional<PackRoom>>& rooms;
    const std::vector<std::optional<PackBackground>>& tilesets;
    const std::vector<std::optional<PackTimeline>>& timelines;
    const std::vector<std::optional<PackShader>>& shaders;
};

// Asset tags: {"type": kind, "name": asset name, "tags": [texts]}.
PackTags ReadTags(const Members& root, const AssetNames& names)
{
    static const char* const kKinds[] = {"object", "sprite",   "room",  "background",
                                         "script", "timeline", "shader"};
    static const int32_t kTypes[] = {0, 1, 3, 4, 6, 8, 10};
    PackTags tags;
    const std::vector<json_object*> assets = Elements(root, "tags");
    for (size_t i = 0; i < assets.size(); ++i)
    {
        const Members a(assets[i], ElementPath(root, "tags", i), {"type", "name", "tags"});
        if (!a.Get("type")) throw DescriptionError(a.PathOf("type"), "missing");
        const int32_t kind = Choice(a, "type", kKinds, 0);
        const std::string name = a.RequiredText("name");
        std::optional<int32_t> slot;
        switch (kind)
        {
        case 0:
            slot = SlotOf(names.objects, name);
            break;
        case 1:
            slot = SlotOf(names.sprites, name);
            break;
        case 2:
            slot = SlotOf(names.rooms, name);
            break;
        case 3:
            slot = SlotOf(names.tilesets, name);
            break;
        case 4:
            slot = SlotOf(names.scripts, name);
            break;
        case 5:
            slot = SlotOf(names.timelines, name);
            break;
        default:
            slot = SlotOf(names.shaders, name);
            break;
        }
        if (!slot)
            throw DescriptionError(a.PathOf("name"),
                                   std::string("unknown ") + kKinds[kind] + " " + Quoted(name));
        PackAssetTags asset{kTypes[kind], *slot, {}};
        const std::vector<json_object*> texts = Elements(a, "tags");
        for (size_t k = 0; k < texts.size(); ++k)
        {
            std::string tag = Members::TextValue(texts[k], ElementPath(a, "tags", k));
            if (tag.empty()) throw DescriptionError(ElementPath(a, "tags", k), "empty tag");
            asset.tags.push_back(std::move(tag));
        }
        tags.assets.push_back(std::move(asset));
    }
    return tags;
}

// The room order: room names of the description, or room indices.
std::vector<int32_t> ReadRoomOrder(const Members& root, const std::vector<std::optional<PackRoom>>& rooms)
{
    std::vector<int32_t> order;
    json_object* header = root.Get("header");
    json_object* list = nullptr;
    // The header's keys were checked when it was read.
    if (!header || !json_object_object_get_ex(header, "roomOrder", &list)) return order;
    const std::string listPath = root.PathOf("header") + ".roomOrder";
    if (!json_object_is_type(list, json_type_array)) throw DescriptionError(listPath, "expected an array");
    for (size_t i = 0; i < json_object_array_length(list); ++i)
    {
        json_object* entry = json_object_array_get_idx(list, i);
        const std::string path = listPath + "[" + std::to_string(i) + "]";
        if (!json_object_is_type(entry, json_type_string))
        {
            order.push_back(static_cast<int32_t>(Members::IntegerValue(entry, path, 0, INT32_MAX)));
            continue;
        }
        const std::string name = Members::TextValue(entry, path);
        const std::optional<int32_t> slot = SlotOf(rooms, name);
        if (!slot) throw DescriptionError(path, "unknown room " + Quoted(name));
        order.push_back(*slot);
    }
    return order;
}

uint32_t Colour(const Members& m, const char* key, uint32_t fallback)
{
    uint32_t colour = fallback;
    m.Integer(key, colour, 0, UINT32_MAX);
    return colour;
}

// A code row by function name, -1 when absent or null.
int32_t OptionalRow(const Members& m, const char* key, const std::map<std::string, uint32_t>& rows)
{
    json_object* code = m.Get(key);
    if (!code || json_object_is_type(code, json_type_null)) return -1;
    return static_cast<int32_t>(RowOf(rows, code, m.PathOf(key)));
}

PackTile ReadTile(const Members& t, const std::vector<std::optional<PackSprite>>& sprites, bool onLayer)
{
    PackTile tile;
    if (onLayer)
        tile.background = NamedSlot(t, "sprite", sprites, "sprite");
    else
        t.Integer("background", tile.background, INT32_MIN, INT32_MAX);
    t.Integer("x", tile.x, INT32_MIN, INT32_MAX);
    t.Integer("y", tile.y, INT32_MIN, INT32_MAX);
    t.Integer("left", tile.left, INT32_MIN, INT32_MAX);
    t.Integer("top", tile.top, INT32_MIN, INT32_MAX);
    t.Integer("width", tile.width, INT32_MIN, INT32_MAX);
    t.Integer("height", tile.height, INT32_MIN, INT32_MAX);
    t.Integer("depth", tile.depth, INT32_MIN, INT32_MAX);
    t.Number("scaleX", tile.xscale);
    t.Number("scaleY", tile.yscale);
    tile.colour = Colour(t, "colour", tile.colour);
    return tile;
}

PackLayerAsset ReadAsset(const Members& a, const std::vector<std::optional<PackSprite>>& sprites,
                         bool sequence)
{
    PackLayerAsset asset;
    if (a.Get("name")) asset.name = a.RequiredText("name");
    if (sequence)
    {
        a.Integer("sequence", asset.index, -1, INT32_MAX);
        a.Number("speed", asset.speed);
        a.Number("headPosition", asset.position);
    }
    else
    {
        asset.index = NamedSlot(a, "sprite", sprites, "sprite");
        a.Number("imageSpeed", asset.speed);
        a.Number("imageIndex", asset.position);
    }
    a.Integer("x", asset.x, INT32_MIN, INT32_MAX);
    a.Integer("y", asset.y, INT32_MIN, INT32_MAX);
    a.Number("scaleX", asset.xscale);
    a.Number("scaleY", asset.yscale);
    asset.colour = Colour(a, "colour", asset.colour);
    a.Integer("speedType", asset.speedType, 0, 1);
    a.Number("angle", asset.angle);
    return asset;
}

// The most cells a tilemap without "data" or "rows" is given (all empty).
constexpr uint64_t kMostEmptyCells = uint64_t(1) << 26;

// A number of a cell row's text: decimal, or hexadecimal after "0x", at most `high`.
uint64_t CellNumber(const std::string& digits, bool hex, uint64_t high, const std::string& token,
                    const std::string& path)
{
    const uint64_t base = hex ? 16 : 10;
    if (digits.empty()) throw DescriptionError(path, "bad cell " + Quoted(token));
    uint64_t value = 0;
    for (char c : digits)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        uint64_t digit = base;
        if (std::isdigit(u))
            digit = uint64_t(c - '0');
        else if (hex && std::isxdigit(u))
            digit = uint64_t(std::tolower(u) - 'a' + 10);
        if (digit >= base) throw DescriptionError(path, "bad cell " + Quoted(token));
        value = value * base + digit;
        if (value > high) throw DescriptionError(path, "bad cell " + Quoted(token));
    }
    return value;
}

// One row of a tilemap's cells in its text form: words separated by spaces, each a decimal or
// 0x-hexadecimal number from 0 to 0xFFFFFFFF, optionally followed by "*n" for n (1 or more)
// cells of that word ("0*16 5 0x10000003*2"). The row must make exactly `width` cells.
void ReadCellRow(const std::string& text, int32_t width, const std::string& path, std::vector<uint32_t>& out)
{
    uint64_t made = 0;
    size_t at = 0;
    while (at < text.size())
    {
        if (text[at] == ' ')
        {
            ++at;
            continue;
        }
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string token = text.substr(at, end - at);
        at = end;
        const size_t star = token.find('*');
        const std::string word = token.substr(0, star);
        const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
        const uint64_t value = CellNumber(hex ? word.substr(2) : word, hex, UINT32_MAX, token, path);
        const uint64_t repeat =
            star == std::string::npos ? 1 : CellNumber(token.substr(star + 1), false, INT32_MAX, token, path);
        if (repeat == 0) throw DescriptionError(path, "bad cell " + Quoted(token));
        if (made + repeat > uint64_t(width)) throw DescriptionError(path, "more than width cells");
        out.insert(out.end(), repeat, static_cast<uint32_t>(value));
        made += repeat;
    }
    if (made != uint64_t(width)) throw DescriptionError(path, "fewer than width cells");
}

// A tileset: a background record with tileset fields.
PackBackground ReadTileset(const Members& t, const std::string& folder)
{
    PackBackground background;
    background.name = t.RequiredText("name");
    t.Bool("transparent", background.transparent);
    t.Bool("smooth", background.smooth);
    t.Bool("preload", background.preload);
    PackTileset tileset;
    t.Integer("tileWidth", tileset.tileWidth, 1, INT32_MAX);
    t.Integer("tileHeight", tileset.tileHeight, 1, INT32_MAX);
    t.Integer("borderX", tileset.borderX, 0, INT32_MAX);
    t.Integer("borderY", tileset.borderY, 0, INT32_MAX);
    t.Integer("columns", tileset.columns, 1, INT32_MAX);
    t.Integer("framesPerTile", tileset.framesPerTile, 1, INT32_MAX);
    t.Integer("count", tileset.count, 1, 0x80000);
    t.Unsigned64("frameTime", tileset.frameTime);
    const std::vector<json_object*> ids = Elements(t, "ids");
    for (size_t i = 0; i < ids.size(); ++i)
        tileset.ids.push_back(
            static_cast<uint32_t>(Members::IntegerValue(ids[i], ElementPath(t, "ids", i), 0, UINT32_MAX)));
    if (!ids.empty() && ids.size() != uint64_t(tileset.count) * uint64_t(tileset.framesPerTile))
        throw DescriptionError(t.PathOf("ids"), "expected count × framesPerTile ids");
    background.tileset = tileset;
    if (json_object* image = t.Get("image")) background.image = ReadImage(image, t.PathOf("image"), folder);
    if (t.Get("textureGroup")) background.textureGroup = t.RequiredText("textureGroup");
    return background;
}

// The tileset slots in order; null is an empty slot.
std::vector<std::optional<PackBackground>> ReadTilesets(const Members& root, const std::string& folder)
{
    std::vector<std::optional<PackBackground>> tilesets;
    const std::vector<json_object*> slots = Elements(root, "tilesets");
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (json_object_is_type(slots[i], json_type_null))
        {
            tilesets.emplace_back();
            continue;
        }
        const Members t(slots[i], ElementPath(root, "tilesets", i),
                        {"name", "transparent", "smooth", "preload", "tileWidth", "tileHeight", "borderX",
                         "borderY", "columns", "framesPerTile", "count", "frameTime", "ids", "image",
                         "textureGroup"});
        PackBackground tileset = ReadTileset(t, folder);
        if (SlotOf(tilesets, tileset.name))
            throw DescriptionError(t.PathOf("name"), "tileset " + Quoted(tileset.name) + " listed twice");
        tilesets.push_back(tileset);
    }
    return tilesets;
}

PackLayer ReadLayer(const Members& l, const std::vector<std::optional<PackSprite>>& sprites,
                    const std::vector<std::optional<PackBackground>>& tilesets)
{
    PackLayer layer;
    if (l.Get("name")) layer.name = l.RequiredText("name");
    static const char* const kTypes[] = {"none", "background", "instances", "assets", "tilemap"};
    if (!l.Get("type")) throw DescriptionError(l.PathOf("type"), "missing");
    layer.type = Choice(l, "type", kTypes, 0);
    l.Integer("id", layer.id, 0, INT32_MAX);
    l.Integer("depth", layer.depth, INT32_MIN, INT32_MAX);
    l.Number("x", layer.xoffset);
    l.Number("y", layer.yoffset);
    l.Number("hspeed", layer.hspeed);
    l.Number("vspeed", layer.vspeed);
    l.Bool("visible", layer.visible);
    const char* const typeKeys[] = {"background", "instances", "tiles", "sprites", "sequences", "tilemap"};
    const int32_t keyType[] = {kPackLayerBackground, kPackLayerInstances, kPackLayerAssets,
                               kPackLayerAssets,     kPackLayerAssets,    kPackLayerTilemap};
    for (size_t i = 0; i < 6; ++i)
        if (l.Get(typeKeys[i]) && keyType[i] != layer.type)
            throw DescriptionError(l.PathOf(typeKeys[i]), "not for a layer of this type");
    if (json_object* object = l.Get("background"))
    {
        const Members b(object, l.PathOf("background"),
                        {"visible", "foreground", "sprite", "htiled", "vtiled", "stretch", "colour",
                         "imageIndex", "imageSpeed", "speedType"});
        b.Bool("visible", layer.backgroundVisible);
        b.Bool("foreground", layer.foreground);
        layer.sprite = NamedSlot(b, "sprite", sprites, "sprite");
        b.Bool("htiled", layer.htiled);
        b.Bool("vtiled", layer.vtiled);
        b.Bool("stretch", layer.stretch);
        layer.colour = Colour(b, "colour", layer.colour);
        b.Number("imageIndex", layer.imageIndex);
        b.Number("imageSpeed", layer.imageSpeed);
        b.Integer("speedType", layer.speedType, 0, 1);
    }
    const std::vector<json_object*> ids = Elements(l, "instances");
    for (size_t i = 0; i < ids.size(); ++i)
        layer.instances.push_back(static_cast<int32_t>(
            Members::IntegerValue(ids[i], ElementPath(l, "instances", i), 0, INT32_MAX)));
    const std::vector<json_object*> tiles = Elements(l, "tiles");
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        const Members t(tiles[i], ElementPath(l, "tiles", i),
                        {"sprite", "x", "y", "left", "top", "width", "height", "scaleX", "scaleY", "colour"});
        layer.tiles.push_back(ReadTile(t, sprites, true));
    }
    for (const char* key : {"sprites", "sequences"})
    {
        const bool sequence = std::strcmp(key, "sequences") == 0;
        const std::vector<json_object*> assets = Elements(l, key);
        for (size_t i = 0; i < assets.size(); ++i)
        {
            const Members a(assets[i], ElementPath(l, key, i),
                            sequence
                                ? std::initializer_list<const char*>{"name", "sequence", "x", "y", "scaleX",
                                                                     "scaleY", "colour", "speed", "speedType",
                                                                     "headPosition", "angle"}
                                : std::initializer_list<const char*>{"name", "sprite", "x", "y", "scaleX",
                                                                     "scaleY", "colour", "imageSpeed",
                                                                     "speedType", "imageIndex", "angle"});
            (sequence ? layer.sequences : layer.sprites).push_back(ReadAsset(a, sprites, sequence));
        }
    }
    if (json_object* object = l.Get("tilemap"))
    {
        const Members t(object, l.PathOf("tilemap"), {"tileset", "width", "height", "data", "rows"});
        json_object* tileset = t.Get("tileset");
        if (tileset && json_object_is_type(tileset, json_type_string))
            layer.tileset = NamedSlot(t, "tileset", tilesets, "tileset");
        else
            t.Integer("tileset", layer.tileset, -1, INT32_MAX);
        t.Integer("width", layer.width, 0, INT32_MAX);
        t.Integer("height", layer.height, 0, INT32_MAX);
        if (t.Get("data") && t.Get("rows")) throw DescriptionError(t.PathOf("rows"), "not with \"data\"");
        const uint64_t cells = uint64_t(layer.width) * uint64_t(layer.height);
        if (t.Get("rows"))
        {
            const std::vector<json_object*> rows = Elements(t, "rows");
            if (rows.size() != uint64_t(layer.height))
                throw DescriptionError(t.PathOf("rows"), "expected height rows");
            for (size_t i = 0; i < rows.size(); ++i)
            {
                const std::string path = ElementPath(t, "rows", i);
                ReadCellRow(Members::TextValue(rows[i], path), layer.width, path, layer.tileData);
            }
        }
        else if (t.Get("data"))
        {
            const std::vector<json_object*> words = Elements(t, "data");
            if (cells != words.size())
                throw DescriptionError(t.PathOf("data"), "expected width × height cells");
            for (size_t i = 0; i < words.size(); ++i)
                layer.tileData.push_back(static_cast<uint32_t>(
                    Members::IntegerValue(words[i], ElementPath(t, "data", i), 0, UINT32_MAX)));
        }
        else
        {
            if (cells > kMostEmptyCells) throw DescriptionError(t.Path(), "too many cells without \"rows\"");
            layer.tileData.assign(cells, 0);
        }
    }
    return layer;
}

// Placed instances and legacy tiles without an id take the next one after the largest so far (the
// header's last id, every id given, every id handed out), so no id is given twice by the packer.
struct IdCounter
{
    int64_t last;
    int32_t Next() { return static_cast<int32_t>(++last); }
    void See(int32_t id) { last = std::max<int64_t>(last, id); }
};

PackRoom ReadRoom(const Members& r, const std::map<std::string, uint32_t>& rows,
                  const std::vector<std::optional<PackObject>>& objects,
                  const std::vector<std::optional<PackSprite>>& sprites,
                  const std::vector<std::optional<PackBackground>>& tilesets, IdCounter& instanceIds,
                  IdCounter& tileIds)
{
    PackRoom room;
    room.name = r.RequiredText("name");
    if (room.name.empty()) throw DescriptionError(r.PathOf("name"), "empty room name");
    if (r.Get("caption")) room.caption = r.RequiredText("caption");
    r.Integer("width", room.width, 0, INT32_MAX);
    r.Integer("height", room.height, 0, INT32_MAX);
    r.Integer("speed", room.speed, 0, INT32_MAX);
    r.Bool("persistent", room.persistent);
    room.colour = Colour(r, "colour", room.colour);
    r.Bool("showColour", room.showColour);
    room.creationCode = OptionalRow(r, "creationCode", rows);
    r.Bool("enableViews", room.enableViews);
    r.Bool("clearViewBackground", room.clearViewBackground);
    r.Bool("clearDisplayBuffer", room.clearDisplayBuffer);

    const std::vector<json_object*> backgrounds = Elements(r, "backgrounds");
    if (backgrounds.size() > 8) throw DescriptionError(r.PathOf("backgrounds"), "more than 8 backgrounds");
    for (size_t i = 0; i < backgrounds.size(); ++i)
    {
        const Members b(
            backgrounds[i], ElementPath(r, "backgrounds", i),
            {"visible", "foreground", "index", "x", "y", "htiled", "vtiled", "hspeed", "vspeed", "stretch"});
        PackRoomBackground background;
        b.Bool("visible", background.visible);
        b.Bool("foreground", background.foreground);
        b.Integer("index", background.index, -1, INT32_MAX);
        b.Integer("x", background.x, INT32_MIN, INT32_MAX);
        b.Integer("y", background.y, INT32_MIN, INT32_MAX);
        b.Bool("htiled", background.htiled);
        b.Bool("vtiled", background.vtiled);
        b.Integer("hspeed", background.hspeed, INT32_MIN, INT32_MAX);
        b.Integer("vspeed", background.vspeed, INT32_MIN, INT32_MAX);
        b.Bool("stretch", background.stretch);
        room.backgrounds.push_back(background);
    }
    const std::vector<json_object*> views = Elements(r, "views");
    if (views.size() > 8) throw DescriptionError(r.PathOf("views"), "more than 8 views");
    for (size_t i = 0; i < views.size(); ++i)
    {
        const Members v(views[i], ElementPath(r, "views", i),
                        {"visible", "x", "y", "width", "height", "portX", "portY", "portWidth", "portHeight",
                         "borderX", "borderY", "speedX", "speedY", "follow"});
        PackRoomView view;
        v.Bool("visible", view.visible);
        const std::pair<const char*, int32_t*> fields[] = {{"x", &view.x},
                                                           {"y", &view.y},
                                                           {"width", &view.width},
                                                           {"height", &view.height},
                                                           {"portX", &view.portX},
                                                           {"portY", &view.portY},
                                                           {"portWidth", &view.portWidth},
                                                           {"portHeight", &view.portHeight},
                                                           {"borderX", &view.borderX},
                                                           {"borderY", &view.borderY},
                                                           {"speedX", &view.speedX},
                                                           {"speedY", &view.speedY}};
        for (const auto& [key, target] : fields)
            v.Integer(key, *target, INT32_MIN, INT32_MAX);
        view.follow = NamedSlot(v, "follow", objects, "object");
        room.views.push_back(view);
    }

    const std::vector<json_object*> instances = Elements(r, "instances");
    std::vector<Members> placed;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        placed.emplace_back(instances[i], ElementPath(r, "instances", i),
                            std::initializer_list<const char*>{
                                "object", "x", "y", "id", "creationCode", "preCreationCode", "scaleX",
                                "scaleY", "imageSpeed", "imageIndex", "colour", "angle"});
        int32_t id = 0;
        placed.back().Integer("id", id, 1, INT32_MAX);
        if (placed.back().Get("id")) instanceIds.See(id);
    }
    for (const Members& p : placed)
    {
        PackPlacedInstance instance;
        if (!p.Get("object")) throw DescriptionError(p.PathOf("object"), "missing");
        instance.object = NamedSlot(p, "object", objects, "object");
        p.Integer("x", instance.x, INT32_MIN, INT32_MAX);
        p.Integer("y", instance.y, INT32_MIN, INT32_MAX);
        if (p.Get("id"))
            p.Integer("id", instance.id, 1, INT32_MAX);
        else
            instance.id = instanceIds.Next();
        instance.creationCode = OptionalRow(p, "creationCode", rows);
        instance.preCreationCode = OptionalRow(p, "preCreationCode", rows);
        p.Number("scaleX", instance.xscale);
        p.Number("scaleY", instance.yscale);
        p.Number("imageSpeed", instance.imageSpeed);
        p.Integer("imageIndex", instance.imageIndex, INT32_MIN, INT32_MAX);
        instance.colour = Colour(p, "colour", instance.colour);
        p.Number("angle", instance.angle);
        room.instances.push_back(instance);
    }

    const std::vector<json_object*> tiles = Elements(r, "tiles");
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        const Members t(tiles[i], ElementPath(r, "tiles", i),
                        {"background", "x", "y", "left", "top", "width", "height", "depth", "id", "scaleX",
                         "scaleY", "colour"});
        PackTile tile = ReadTile(t, sprites, false);
        if (t.Get("id"))
        {
            t.Integer("id", tile.id, 1, INT32_MAX);
            tileIds.See(tile.id);
        }
        else
        {
            tile.id = tileIds.Next();
        }
        room.tiles.push_back(tile);
    }

    if (json_object* physics = r.Get("physics"))
    {
        const Members p(physics, r.PathOf("physics"), {"gravityX", "gravityY", "pixelsToMetres"});
        room.physics = true;
        p.Number("gravityX", room.gravityX);
        p.Number("gravityY", room.gravityY);
        p.Number("pixelsToMetres", room.pixelsToMetres);
    }

    if (r.Get("layers"))
    {
        room.layers.emplace();
        const std::vector<json_object*> layers = Elements(r, "layers");
        std::vector<Members> records;
        int32_t lastId = 0;
        for (size_t i = 0; i < layers.size(); ++i)
        {
            records.emplace_back(layers[i], ElementPath(r, "layers", i),
                                 std::initializer_list<const char*>{
                                     "name", "id", "type", "depth", "x", "y", "hspeed", "vspeed", "visible",
                                     "background", "instances", "tiles", "sprites", "sequences", "tilemap"});
            int32_t id = 0;
            records.back().Integer("id", id, 0, INT32_MAX);
            lastId = std::max(lastId, id);
        }
        for (const Members& l : records)
        {
            PackLayer layer = ReadLayer(l, sprites, tilesets);
            if (!l.Get("id")) layer.id = lastId == INT32_MAX ? lastId : ++lastId;
            room.layers->push_back(layer);
        }
    }
    return room;
}

std::vector<std::optional<PackRoom>> ReadRooms(const Members& root,
                                               const std::map<std::string, uint32_t>& rows,
                                               const std::vector<std::optional<PackObject>>& objects,
                                               const std::vector<std::optional<PackSprite>>& sprites,
                                               const std::vector<std::optional<PackBackground>>& tilesets,
                                               PackHeader& header)
{
    std::vector<std::optional<PackRoom>> rooms;
    IdCounter instanceIds{header.lastInstanceId}, tileIds{header.lastTileId};
    const std::vector<json_object*> slots = Elements(root, "rooms");
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (json_object_is_type(slots[i], json_type_null))
        {
            rooms.emplace_back();
            continue;
        }
        const Members r(slots[i], ElementPath(root, "rooms", i),
                        {"name", "caption", "width", "height", "speed", "persistent", "colour", "showColour",
                         "creationCode", "enableViews", "clearViewBackground", "clearDisplayBuffer",
                         "backgrounds", "views", "instances", "tiles", "physics", "layers"});
        PackRoom room = ReadRoom(r, rows, objects, sprites, tilesets, instanceIds, tileIds);
        if (SlotOf(rooms, room.name))
            throw DescriptionError(r.PathOf("name"), "room " + Quoted(room.name) + " listed twice");
        rooms.push_back(room);
        const std::string fault = Pack_CheckRooms(rooms);
        if (!fault.empty()) throw DescriptionError(r.Path(), fault);
    }
    // The header names the largest ids the rooms use, so ids made at run time follow them.
    header.lastInstanceId = static_cast<uint32_t>(std::min<int64_t>(instanceIds.last, UINT32_MAX));
    header.lastTileId = static_cast<uint32_t>(std::min<int64_t>(tileIds.last, UINT32_MAX));
    return rooms;
}
} // namespace

bool Pack_ReadDescription(const char* text, size_t length, PackFile& file, std::string& error,
                          const std::string& folder, PackGroupFiles* groupFiles)
{
    error.clear();
    if (length > INT32_MAX)
    {
        error = "$: description too large";
        return false;
    }
    std::unique_ptr<json_tokener, TokenerDeleter> tokener(json_tokener_new());
    json_tokener_set_flags(tokener.get(), JSON_TOKENER_STRICT);
    std::unique_ptr<json_object, JsonDeleter> root(
        json_tokener_parse_ex(tokener.get(), text, static_cast<int>(length)));
    const json_tokener_error status = json_tokener_get_error(tokener.get());
    size_t end = json_tokener_get_parse_end(tokener.get());
    if (status != json_tokener_success || !root)
    {
        const char* what =
            status == json_tokener_continue ? "unexpected end of text" : json_tokener_error_desc(status);
        error = "$: JSON syntax error at character " + std::to_string(end) + ": " + what;
        return false;
    }
    while (end < length && std::isspace(static_cast<unsigned char>(text[end])))
        ++end;
    if (end != length)
    {
        error = "$: text after the description at character " + std::to_string(end);
        return false;
    }

    try
    {
        const Members m(root.get(), "$",
                        {"header", "options", "code", "scripts", "globalInit", "gameEnd", "sprites",
                         "tilesets", "objects", "rooms", "timelines", "tags", "audioGroups", "sounds",
                         "textureGroups", "embeddedImages", "shaders"});
        PackHeader header = ReadHeader(m);
        const PackOptions options = ReadOptions(m);
        const std::map<std::string, uint32_t> rows = ReadCodeRows(m);

        std::vector<std::optional<PackScript>> scripts;
        const std::vector<json_object*> slots = Elements(m, "scripts");
        for (size_t i = 0; i < slots.size(); ++i)
        {
            if (json_object_is_type(slots[i], json_type_null))
            {
                scripts.emplace_back();
                continue;
            }
            const Members s(slots[i], ElementPath(m, "scripts", i), {"name", "code"});
            const std::string name = s.RequiredText("name");
            json_object* code = s.Get("code");
            if (!code) throw DescriptionError(s.PathOf("code"), "missing");
            scripts.push_back(PackScript{name, RowOf(rows, code, s.PathOf("code"))});
        }
        const std::vector<uint32_t> globalInit = ReadRowList(m, "globalInit", rows);
        const std::vector<uint32_t> gameEnd = ReadRowList(m, "gameEnd", rows);
        const std::vector<std::optional<PackSprite>> sprites = ReadSprites(m, folder);
        const std::vector<std::optional<PackObject>> objects = ReadObjects(m, rows, sprites);
        const std::vector<std::optional<PackBackground>> tilesets = ReadTilesets(m, folder);
        const std::vector<std::optional<PackRoom>> rooms =
            ReadRooms(m, rows, objects, sprites, tilesets, header);
        header.roomOrder = ReadRoomOrder(m, rooms);
        const std::vector<std::optional<PackTimeline>> timelines = ReadTimelines(m, rows);
        const std::vector<std::optional<PackShader>> shaders = ReadShaders(m, folder);
        const PackTags tags = ReadTags(m, {scripts, sprites, objects, rooms, tilesets, timelines, shaders});
        const std::vector<std::string> audioGroups = ReadAudioGroups(m);
        const SoundsDescription sounds = ReadSounds(m, audioGroups, folder);

        Pack_Header(file, header);
        Pack_Options(file, options);
        Pack_Scripts(file, scripts);
        Pack_GlobalScripts(file, globalInit);
        Pack_GameEndScripts(file, gameEnd);
        Pack_EmptyFunctions(file);
        if (m.Get("audioGroups")) Pack_AudioGroups(file, audioGroups);
        if (m.Get("sounds"))
        {
            Pack_Sounds(file, sounds.sounds);
            Pack_AudioData(file, sounds.entries);
        }
        if (groupFiles)
        {
            groupFiles->clear();
            for (size_t g = 1; g < sounds.groupEntries.size(); ++g)
                if (!sounds.groupEntries[g].empty())
                    groupFiles->emplace_back("audiogroup" + std::to_string(g) + ".dat",
                                             Pack_AudioGroupFile(sounds.groupEntries[g]));
        }
        // The art goes onto texture pages by group, with the group and embedded-image chunks;
        // tilesets without sheets and no other art need no pages.
        PackArt art;
        art.groups = ReadTextureGroups(m);
        if (m.Get("sprites")) art.sprites = sprites;
        if (m.Get("tilesets")) art.tilesets = tilesets;
        art.embedded = ReadEmbeddedImages(m, folder);
        CheckTextureGroups(m, art);
        const bool sheets = std::any_of(tilesets.begin(), tilesets.end(),
                                        [](const std::optional<PackBackground>& t) { return t && t->image; });
        if (art.sprites || sheets || !art.embedded.empty() || m.Get("textureGroups"))
            Pack_Art(file, art, header.runtimeMajor > 1);
        else if (art.tilesets)
            Pack_Backgrounds(file, tilesets, header.runtimeMajor > 1);
        if (m.Get("objects")) Pack_Objects(file, objects, header.version);
        if (m.Get("rooms")) Pack_Rooms(file, rooms, header.version);
        if (m.Get("timelines")) Pack_Timelines(file, timelines);
        if (m.Get("shaders")) Pack_Shaders(file, shaders);
        if (m.Get("tags")) Pack_Tags(file, tags);
    }
    catch (const DescriptionError& fault)
    {
        error = fault.what();
        return false;
    }
    return true;
}
