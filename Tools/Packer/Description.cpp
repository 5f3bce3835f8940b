// The JSON description of a data file.
#include "Tools/Packer/Description.h"

#include "Tools/Packer/JsonMembers.h"

#include "Tools/Packer/Backgrounds.h"
#include "Tools/Packer/Bytecode.h"
#include "Tools/Packer/Fonts.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Sequences.h"
#include "Tools/Packer/Sounds.h"
#include "Tools/Packer/Sprites.h"
#include "Tools/Packer/Tags.h"
#include "Tools/Packer/Extensions.h"
#include "Tools/Packer/TextureGroups.h"
#include "Tools/Packer/Shaders.h"
#include "Tools/Packer/Paths.h"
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
#include <span>
#include <stdexcept>
#include <variant>
#include <vector>

namespace
{
using namespace packjson;

// Starts from PackHeader's defaults and overwrites what the description's "header" object gives,
// so a description without that object still yields a usable header. Two parts are settled later:
// ReadRooms raises the last instance and tile ids, and ReadRoomOrder resolves room names.
// Pack_ReadDescription therefore keeps the result mutable and packs it after the rooms have been
// read.
PackHeader ReadHeader(const Members& root)
{
    PackHeader header; // version 17, newer runtime layout
    json_object* object = root.Get("header");
    if (!object) return header;
    // A row ties a JSON key to the variable that receives its value, with the accepted range for
    // integers. The variable keeps its default when the key is absent. The rows are also the list
    // of accepted keys, which is why "roomOrder", handled by ReadRoomOrder, still needs a row
    // without a target.
    const Field fields[] = {
        {"debug", header.debug},
        {"scriptObjectProject", header.scriptObjectProject},
        {"config", header.config},
        {"lastInstanceId", header.lastInstanceId, 0, UINT32_MAX},
        {"lastTileId", header.lastTileId, 0, UINT32_MAX},
        {"gameId", header.gameId, 0, UINT32_MAX},
        {"guid", header.guid},
        {"name", header.projectName},
        {"displayName", header.displayName},
        {"width", header.width, 1, INT32_MAX},
        {"height", header.height, 1, INT32_MAX},
        {"flags", header.flags, 0, UINT32_MAX},
        {"functionClassifications", header.functionClassifications},
        {"steamAppId", header.steamAppId, 0, UINT32_MAX},
        {"debuggerPort", header.debuggerPort, 0, 65535},
        {"gameSpeed", header.gameSpeed},
        {"roomOrder"}, // read once the rooms are known
    };
    // Building the Members object checks the keys and fills the bound variables, so
    // header.gameSpeed already holds the description's value on the next line. The path passed
    // here becomes the prefix of error messages about this object.
    const Members m(object, root.PathOf("header"), fields);
    // The accepted range is tested and then negated, so a NaN, for which both comparisons are
    // false, is refused along with zero, negative and overlarge speeds. Writing it as "<= 0 or >
    // 1000000" would let NaN through.
    if (!(header.gameSpeed > 0.0f && header.gameSpeed <= 1000000.0f))
        throw DescriptionError(m.PathOf("gameSpeed"), "expected frames per second above 0");
    return header;
}

// Like ReadHeader, returns PackOptions' defaults when the section is absent. The scalar options
// are bound straight to their fields; the "constants" row has no target because the list is walked
// by hand below.
PackOptions ReadOptions(const Members& root)
{
    PackOptions options; // newer layout
    json_object* object = root.Get("options");
    if (!object) return options;
    const Field fields[] = {
        {"fullscreen", options.fullscreen},
        {"interpolate", options.interpolate},
        {"newAudio", options.newAudio},
        {"noBorder", options.noBorder},
        {"showCursor", options.showCursor},
        {"sizeable", options.sizeable},
        {"stayOnTop", options.stayOnTop},
        {"changeResolution", options.changeResolution},
        {"noButtons", options.noButtons},
        {"screenKey", options.screenKey},
        {"helpKey", options.helpKey},
        {"quitKey", options.quitKey},
        {"saveKey", options.saveKey},
        {"screenshotKey", options.screenshotKey},
        {"closeEsc", options.closeEsc},
        {"freeze", options.freeze},
        {"showProgress", options.showProgress},
        {"loadTransparent", options.loadTransparent},
        {"scaleProgress", options.scaleProgress},
        {"writeErrors", options.writeErrors},
        {"abortErrors", options.abortErrors},
        {"variableErrors", options.variableErrors},
        {"creationEventOrder", options.creationEventOrder},
        {"useFrontTouch", options.useFrontTouch},
        {"useRearTouch", options.useRearTouch},
        {"disableSandbox", options.disableSandbox},
        {"scale", options.scale, INT32_MIN, INT32_MAX},
        {"windowColour", options.windowColour, INT32_MIN, INT32_MAX},
        {"colourDepth", options.colourDepth, INT32_MIN, INT32_MAX},
        {"resolution", options.resolution, INT32_MIN, INT32_MAX},
        {"frequency", options.frequency, INT32_MIN, INT32_MAX},
        {"vertexSync", options.vertexSync, INT32_MIN, INT32_MAX},
        {"priority", options.priority, INT32_MIN, INT32_MAX},
        {"loadAlpha", options.loadAlpha, INT32_MIN, INT32_MAX},
        {"constants"},
    };
    const Members m(object, root.PathOf("options"), fields);
    const std::vector<json_object*> constants = Elements(m, "constants");
    for (size_t i = 0; i < constants.size(); ++i)
    {
        // A fresh record for each element, so the field rows below bind to an empty constant and
        // nothing carries over from the previous one. Name and value are both required. The order
        // of the list is kept, and a repeated name is not refused here.
        PackConstant constant;
        const Field constantFields[] = {{"name", constant.name, kRequired},
                                        {"value", constant.value, kRequired}};
        const Members c(constants[i], ElementPath(m, "constants", i), constantFields);
        options.constants.push_back(std::move(constant));
    }
    return options;
}

// The compiled-code table's rows by function name.
std::map<std::string, uint32_t> ReadCodeRows(const Members& root)
{
    // The value stored for a name is its position in the "code" array: with ["a", "b"], "b" maps
    // to row 1. Later readers turn function names into these numbers through RowOf, so reordering
    // the array renumbers every code reference that is packed.
    std::map<std::string, uint32_t> rows;
    const std::vector<json_object*> names = Elements(root, "code");
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string path = ElementPath(root, "code", i);
        const std::string name = Members::TextValue(names[i], path);
        if (name.empty()) throw DescriptionError(path, "empty function name");
        // emplace leaves the map unchanged and reports false when the name is already there, so
        // one lookup both inserts and detects the duplicate. A repeated name has to be an error
        // because a reference by name could not tell which of the two rows it meant.
        if (!rows.emplace(name, static_cast<uint32_t>(i)).second)
            throw DescriptionError(path, "function " + Quoted(name) + " listed twice");
    }
    return rows;
}

// Resolves a code reference to its row number. The map holds either compiled functions or bytecode
// entries, depending on which section the description has, so the callers need not know which kind
// of code the game carries. The path is that of the referring member, so an unknown name is
// reported where it was written.
uint32_t RowOf(const std::map<std::string, uint32_t>& rows, json_object* value, const std::string& path)
{
    const std::string name = Members::TextValue(value, path);
    const auto found = rows.find(name);
    if (found == rows.end()) throw DescriptionError(path, "unknown compiled function " + Quoted(name));
    return found->second;
}

// A fixed-length array of integers.
std::vector<int32_t> IntegerList(const Members& m, const char* key, size_t count)
{
    const std::vector<json_object*> values = Elements(m, key);
    // The length must match exactly, since callers index the result without further checks:
    // ReadSprite reads elements 0 to 3 of its box and ReadSequence elements 0 and 1 of its origin.
    // An absent member gives no elements and so fails here too, which is why callers test for
    // optional members first.
    if (values.size() != count)
        throw DescriptionError(m.PathOf(key), "expected " + std::to_string(count) + " integers");
    std::vector<int32_t> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(static_cast<int32_t>(
            Members::IntegerValue(values[i], ElementPath(m, key, i), INT32_MIN, INT32_MAX)));
    return out;
}

// A file named relative to the description's folder (an absolute name stands as it is).
std::string InFolder(const std::string& file, const std::string& folder)
{
    // With folder "game", "art/a.png" becomes "game/art/a.png", while "/tmp/a.png" is left alone.
    // An empty name is returned unchanged so that opening it fails, instead of turning into the
    // path of the folder itself.
    return (file.empty() || file[0] == '/') ? file : folder + "/" + file;
}

// The bytes of the file a required member names, relative to the description's folder.
std::string ReadNamedFile(const Members& m, const char* key, const std::string& folder)
{
    const std::string file = m.RequiredText(key);
    // Binary mode keeps the bytes as they are on platforms that would translate line ends. It
    // matters because this helper also loads sound data and TrueType files, not just texts; the
    // returned string is a byte container that may hold zero bytes.
    std::ifstream in(InFolder(file, folder), std::ios::binary);
    if (!in) throw DescriptionError(m.PathOf(key), "cannot read " + Quoted(file));
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytecode entries: name, declared arguments, local slots (as the code names by default),
// flags, and the assembly as a file named relative to the folder or as an array of lines. Code
// references then name entries, as they name compiled functions otherwise.
std::vector<PackCodeEntry> ReadBytecode(const Members& root, const std::string& folder,
                                        std::map<std::string, uint32_t>& rows)
{
    // Entries are appended in array order while the same index is recorded in rows, so an entry's
    // position here and the number that code references resolve to stay equal. Anything that drops
    // or reorders entries after this would break those references.
    std::vector<PackCodeEntry> entries;
    const std::vector<json_object*> slots = Elements(root, "bytecode");
    for (size_t i = 0; i < slots.size(); ++i)
    {
        PackCodeEntry entry;
        const std::string path = ElementPath(root, "bytecode", i);
        // The ranges follow the packed entry: 0x1FFF is the 13-bit argument count, 0xFFFF the
        // 16-bit local count, and 7 allows the three flag bits. The default of -1 for locals
        // cannot be written out in a description, since the range starts at 0; leaving the key out
        // is the way to ask for it.
        const Field fields[] = {{"name", entry.name, kRequired},
                                {"arguments", entry.arguments, 0, 0x1FFF},
                                {"locals", entry.locals, 0, 0xFFFF},
                                {"flags", entry.flags, 0, 7},
                                {"asm", kRequired}};
        const Members e(slots[i], path, fields);
        if (entry.name.empty()) throw DescriptionError(e.PathOf("name"), "empty entry name");
        // rows is expected to arrive empty when there is bytecode, because Pack_ReadDescription
        // refuses "code" and "bytecode" together. A failed insertion therefore means that an
        // earlier bytecode entry has the same name.
        if (!rows.emplace(entry.name, static_cast<uint32_t>(i)).second)
            throw DescriptionError(path, "bytecode entry " + Quoted(entry.name) + " listed twice");
        std::string text;
        // The type of "asm" picks the source. An array is the assembly itself, one string per
        // line; anything else goes to ReadNamedFile, which takes it as a file name.
        if (json_object_is_type(e.Get("asm"), json_type_array))
        {
            // A newline is added after every line, the last one too, so that the array form gives
            // the assembler the same kind of text as a file with one instruction per line. Without
            // it, neighbouring lines would run together.
            const std::vector<json_object*> lines = Elements(e, "asm");
            for (size_t k = 0; k < lines.size(); ++k)
                text += Members::TextValue(lines[k], ElementPath(e, "asm", k)) + "\n";
        }
        else
        {
            text = ReadNamedFile(e, "asm", folder);
        }
        std::string error;
        // The assembler writes into entry.code and explains a failure in error. The message is
        // rethrown with the path of "asm", so it names the entry whichever way the text was
        // supplied.
        if (!Pack_Assemble(text, entry.code, error)) throw DescriptionError(e.PathOf("asm"), error);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// A PNG file named relative to the description's folder.
PackImage ReadImage(json_object* value, const std::string& path, const std::string& folder)
{
    const std::string file = Members::TextValue(value, path);
    PackImage image;
    std::string why;
    // The decoder gets the resolved path, but the message quotes the name as the description wrote
    // it, followed by the decoder's own reason. A failed read throws, so callers can rely on the
    // image that is returned.
    if (!Pack_ReadPng(InFolder(file, folder), image, why))
        throw DescriptionError(path, "cannot read PNG " + Quoted(file) + ": " + why);
    return image;
}

// A skeleton sprite's files, named relative to the folder: {"json", "atlas", "pages": [PNG, ...]}.
// The texts are stored as they are; the pages' PNG bytes with their sizes.
PackSkeleton ReadSkeleton(json_object* object, const std::string& path, const std::string& folder)
{
    // The rows have no targets and serve to list the accepted keys. The two texts are fetched
    // through ReadNamedFile, which takes its member as required, so leaving out "json" or "atlas"
    // is still an error.
    const Field fields[] = {{"json"}, {"atlas"}, {"pages"}};
    const Members m(object, path, fields);
    PackSkeleton skeleton;
    skeleton.json = ReadNamedFile(m, "json", folder);
    skeleton.atlas = ReadNamedFile(m, "atlas", folder);
    const std::vector<json_object*> pages = Elements(m, "pages");
    for (size_t i = 0; i < pages.size(); ++i)
    {
        const std::string pagePath = ElementPath(m, "pages", i);
        // The page is decoded to prove that it is a readable PNG and to learn its width and
        // height. The decoded pixels are then dropped, because the skeleton keeps the file's
        // encoded bytes, which are read separately below.
        const PackImage image = ReadImage(pages[i], pagePath, folder);
        const std::string file = Members::TextValue(pages[i], pagePath);
        std::ifstream in(InFolder(file, folder), std::ios::binary);
        skeleton.pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // sizes and pages grow together, one element each per page, so sizes[i] always describes
        // pages[i]. Both have to be extended in the same pass.
        skeleton.sizes.emplace_back(image.width, image.height);
    }
    return skeleton;
}

// A sprite slot: the table's members, then its frames (or its skeleton), origin and box.
PackSprite ReadSprite(json_object* object, const std::string& path, const std::string& folder)
{
    // A name's position in these tables is the number stored: "full" gives a bounding box mode of
    // 1 and "manual" gives 2, which the box handling further down tests for. Inserting a name in
    // the middle would change both the packed values and that test.
    static const char* const kBoxModes[] = {"automatic", "full", "manual"};
    static const char* const kCollisions[] = {"rectangle", "precise", "rotated"};
    static const char* const kMasks[] = {"separate", "shared"};
    PackSprite sprite;
    int32_t mask = 0;
    const Field fields[] = {
        {"name", sprite.name, kRequired},
        {"frames"},
        {"origin"},
        {"bbox", sprite.bboxMode, kBoxModes},
        {"box"},
        {"collision", sprite.collisionKind, kCollisions},
        {"mask", mask, kMasks},
        {"transparent", sprite.transparent},
        {"smooth", sprite.smooth},
        {"preload", sprite.preload},
        {"speed", sprite.playbackSpeed},
        {"speedType", sprite.playbackSpeedType, 0, 1},
        {"textureGroup", sprite.textureGroup},
        {"sequence"}, // read with the sequences
        {"skeleton"},
    };
    // The scalar members are in the sprite once this returns. Rows without a target (frames,
    // origin, box, skeleton) are read by hand below. "sequence" waits for ReadSequences, because
    // its keys may name sprites that come later in the list.
    const Members s(object, path, fields);
    if (sprite.name.empty()) throw DescriptionError(s.PathOf("name"), "empty sprite name");
    if (s.Get("skeleton"))
    {
        // Frames and a skeleton exclude each other. Refusing the pair here means that a sprite
        // with a skeleton leaves this function with an empty frame list.
        if (s.Get("frames")) throw DescriptionError(s.PathOf("frames"), "a skeleton sprite has no frames");
        sprite.skeleton = ReadSkeleton(s.Get("skeleton"), s.PathOf("skeleton"), folder);
    }
    // The text was matched against kMasks, so 1 stands for "shared" and 0, the initial value, for
    // "separate".
    sprite.sharedMask = mask == 1;
    const std::vector<json_object*> frames = Elements(s, "frames");
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const std::string framePath = ElementPath(s, "frames", i);
        PackImage image = ReadImage(frames[i], framePath, folder);
        // Every frame is compared with the first, which fixes the size for the whole sprite. The
        // first frame itself has nothing to compare with, hence the test for an empty list. For a
        // 32x32 first frame, a 32x33 second one is refused and named by its own index.
        if (!sprite.frames.empty() &&
            (image.width != sprite.frames[0].width || image.height != sprite.frames[0].height))
            throw DescriptionError(framePath, "frame size differs from the first frame");
        sprite.frames.push_back(std::move(image));
    }
    if (s.Get("origin"))
    {
        const std::vector<int32_t> origin = IntegerList(s, "origin", 2);
        sprite.xOrigin = origin[0];
        sprite.yOrigin = origin[1];
    }
    // Mode 2 is "manual", the one mode that needs a box from the description. The box is then
    // required, and in the other modes it is refused, so a box that would have no effect is
    // reported instead of ignored.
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
    return sprite;
}

// The result has one element per array element, empty for null, so a sprite's index in the vector
// equals its slot in the description. References by name become these indices, which is why a null
// may not simply be skipped.
std::vector<std::optional<PackSprite>> ReadSprites(const Members& root, const std::string& folder)
{
    std::vector<std::optional<PackSprite>> sprites;
    const std::vector<json_object*> slots = Elements(root, "sprites");
    for (size_t i = 0; i < slots.size(); ++i)
    {
        // json-c represents a JSON null by a null pointer, and json_object_is_type accepts that
        // pointer and answers true for json_type_null. This is how empty slots are recognised
        // throughout these readers.
        if (json_object_is_type(slots[i], json_type_null))
            sprites.emplace_back();
        else
            sprites.push_back(ReadSprite(slots[i], ElementPath(root, "sprites", i), folder));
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
        PackTextureGroup group;
        const Field fields[] = {
            {"name", group.name, kRequired},
            {"scaled", group.scaled},
            {"mipLevels", group.mipLevels, 0, 32},
        };
        const Members g(entries[i], ElementPath(root, "textureGroups", i), fields);
        if (group.name.empty()) throw DescriptionError(g.PathOf("name"), "empty texture group name");
        // The new group is compared with those accepted so far, before it is added, so the second
        // of two equal names is the one reported. Sprites, tilesets and fonts refer to groups by
        // name, so a name must point to one group.
        for (const PackTextureGroup& other : groups)
            if (other.name == group.name)
                throw DescriptionError(g.PathOf("name"),
                                       "texture group " + Quoted(group.name) + " listed twice");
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
        PackEmbeddedImage image;
        // The name is bound directly, while the image row just makes the key required; ReadImage
        // below needs the folder and the member's path as well as the value.
        const Field fields[] = {{"name", image.name, kRequired}, {"image", kRequired}};
        const Members e(entries[i], ElementPath(root, "embeddedImages", i), fields);
        image.image = ReadImage(e.Get("image"), e.PathOf("image"), folder);
        images.push_back(std::move(image));
    }
    return images;
}

// The group every sprite, tileset and font names must be described (or be the default group).
void CheckTextureGroups(const Members& root, const PackArt& art)
{
    // Pack_ArtGroups reports an unresolved group name through this string, and an empty string
    // afterwards means there was none. It works on the art records, which carry no JSON paths, so
    // the search below goes back to the description to find out who used the name.
    std::string unknown;
    Pack_ArtGroups(art, unknown);
    if (unknown.empty()) return;
    for (const char* key : {"sprites", "tilesets", "fonts"})
    {
        const std::vector<json_object*> slots = Elements(root, key);
        for (size_t i = 0; i < slots.size(); ++i)
        {
            json_object* group = nullptr;
            // The description is searched raw here, so slots that are null and assets without the
            // key have to be passed over. The lookup also needs an object to search in, which the
            // type test in front of it ensures.
            if (!json_object_is_type(slots[i], json_type_object) ||
                !json_object_object_get_ex(slots[i], "textureGroup", &group))
                continue;
            // Stops at the first asset with the offending name, in the order sprites, tilesets,
            // fonts. If several assets share one misspelt group, the message names one of them,
            // and the next run reports the next.
            if (json_object_is_type(group, json_type_string) && unknown == json_object_get_string(group))
                throw DescriptionError(ElementPath(root, key, i) + ".textureGroup",
                                       "unknown texture group " + Quoted(unknown));
        }
    }
    // Reached when no asset in the three lists carries the name. The error still has to be raised,
    // so it is reported against the root of the description.
    throw DescriptionError("$", "unknown texture group " + Quoted(unknown));
}

// Turns a list of function names into row numbers in the order written; it serves "globalInit" and
// "gameEnd". Repeated names are kept as repeated rows, and an absent list gives an empty result.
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
    // A linear search that skips empty slots and returns the first match. Because empty slots are
    // counted but never matched, the index is the slot number in the description. With slots
    // [null, "a"], looking for "a" gives 1.
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] && slots[i]->name == name) return static_cast<int32_t>(i);
    return std::nullopt;
}

// A reference by name to a sprite or an object: -1 when absent.
template <typename T>
int32_t NamedSlot(const Members& m, const char* key, const std::vector<std::optional<T>>& slots,
                  const char* what)
{
    // Absence and a bad name are kept apart: without the key the result is -1, meaning no
    // reference, while a name that matches no slot throws. Callers that cannot do without the
    // reference have to check for the key themselves, as ReadEvent does for "with".
    if (!m.Get(key)) return -1;
    const std::string name = m.RequiredText(key);
    const std::optional<int32_t> slot = SlotOf(slots, name);
    if (!slot) throw DescriptionError(m.PathOf(key), std::string("unknown ") + what + " " + Quoted(name));
    return *slot;
}

// Turns one event into its type number, its subtype and the row of the code it runs. It needs the
// complete object list, because a collision event stores the slot of the other object as its
// subtype; ReadObjects therefore calls it in its second pass.
PackEvent ReadEvent(json_object* object, const std::string& path, const std::map<std::string, uint32_t>& rows,
                    const std::vector<std::optional<PackObject>>& objects)
{
    PackEvent event;
    // "subtype" has no target here since its meaning depends on the type, which is not known until
    // this row set has been read. It is bound further down, after the type is settled.
    const Field fields[] = {{"type", event.type, kEventTypes, kRequired}, {"subtype"}, {"with"}, {"code"}};
    const Members e(object, path, fields);
    // 4 is the position of "collision" in kEventTypes. The two branches accept opposite keys: a
    // collision takes "with" and refuses "subtype", and the other types do the reverse, so a
    // misplaced key is reported instead of being ignored.
    if (event.type == 4)
    {
        if (e.Get("subtype"))
            throw DescriptionError(e.PathOf("subtype"), "a collision event names its object with \"with\"");
        if (!e.Get("with")) throw DescriptionError(e.PathOf("with"), "missing (the other object)");
        // The name is looked up among all objects, including the one that owns the event, so an
        // object may collide with its own kind. The slot number goes where other events keep their
        // numeric subtype.
        event.subtype = NamedSlot(e, "with", objects, "object");
    }
    else
    {
        if (e.Get("with")) throw DescriptionError(e.PathOf("with"), "only for collision events");
        e.Read({"subtype", event.subtype, 0, INT32_MAX});
    }
    json_object* code = e.Get("code");
    // An absent or null "code" leaves the event with the row PackEvent starts with, so an event
    // can be listed without a function. Any other value has to name a known one.
    if (code && !json_object_is_type(code, json_type_null))
        event.row = static_cast<int32_t>(RowOf(rows, code, e.PathOf("code")));
    return event;
}

// An object's physics body.
void ReadObjectPhysics(json_object* body, const std::string& path, PackObject& object)
{
    static const char* const kShapes[] = {"circle", "box", "shape"};
    const Field fields[] = {
        {"sensor", object.sensor},
        {"shape", object.shape, kShapes},
        {"density", object.density},
        {"restitution", object.restitution},
        {"group", object.group, INT32_MIN, INT32_MAX},
        {"linearDamping", object.linearDamping},
        {"angularDamping", object.angularDamping},
        {"friction", object.friction},
        {"awake", object.awake},
        {"kinematic", object.kinematic},
        {"points"},
    };
    const Members p(body, path, fields);
    // The presence of the "physics" object is what switches physics on. An empty object is enough:
    // it gives a body with PackObject's default shape, density and so on.
    object.usesPhysics = true;
    const std::vector<json_object*> points = Elements(p, "points");
    for (size_t k = 0; k < points.size(); ++k)
    {
        const std::string pointPath = ElementPath(p, "points", k);
        // The type is tested before the length, because json_object_array_length expects an array.
        // The exact count of 2 makes the two index reads below valid, and their paths add [0] or
        // [1] so that a bad number is reported by its coordinate.
        if (!json_object_is_type(points[k], json_type_array) || json_object_array_length(points[k]) != 2)
            throw DescriptionError(pointPath, "expected [x, y]");
        float xy[2];
        for (size_t c = 0; c < 2; ++c)
            xy[c] = Members::NumberValue(json_object_array_get_idx(points[k], c),
                                         pointPath + "[" + std::to_string(c) + "]");
        object.points.emplace_back(xy[0], xy[1]);
    }
}

// Objects are read in two passes: their own members first, so that parents and collision events
// may name objects that come later in the list.
std::vector<std::optional<PackObject>> ReadObjects(const Members& root,
                                                   const std::map<std::string, uint32_t>& rows,
                                                   const std::vector<std::optional<PackSprite>>& sprites)
{
    std::vector<std::optional<PackObject>> objects;
    const std::vector<json_object*> slots = Elements(root, "objects");
    // Kept in step with objects: each slot adds one element to both, and a null slot adds an empty
    // one to both. The second pass relies on this when it takes members[i] and objects[i] as a
    // pair.
    std::vector<std::optional<Members>> members;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (json_object_is_type(slots[i], json_type_null))
        {
            objects.emplace_back();
            members.emplace_back();
            continue;
        }
        PackObject object;
        // Members bound to the object are filled in this pass. Rows without a target are just
        // accepted here and read in the second pass, because sprite, mask, parent, physics and
        // events need either lookups or the finished list of objects.
        const Field fields[] = {
            {"name", object.name, kRequired},
            {"sprite"},
            {"visible", object.visible},
            {"solid", object.solid},
            {"depth", object.depth, INT32_MIN, INT32_MAX},
            {"persistent", object.persistent},
            {"parent"},
            {"mask"},
            {"physics"},
            {"events"},
        };
        // Builds the Members object inside its slot and keeps it after this iteration, so the
        // second pass can still fetch the unread keys and build their paths. The reference is used
        // up before the next emplace_back, which may move the vector's elements.
        const Members& m =
            members.emplace_back(std::in_place, slots[i], ElementPath(root, "objects", i), fields).value();
        if (object.name.empty()) throw DescriptionError(m.PathOf("name"), "empty object name");
        // Checked before the object is appended, so it is compared with earlier slots and not with
        // itself. Unique names matter here because parents, collision events, room instances and
        // tags find objects by name.
        if (SlotOf(objects, object.name))
            throw DescriptionError(m.PathOf("name"), "object " + Quoted(object.name) + " listed twice");
        objects.push_back(std::move(object));
    }
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (!members[i]) continue;
        const Members& m = *members[i];
        PackObject& object = *objects[i];
        // Sprite and mask both point into the sprite list, the parent into the object list itself.
        // Each is -1 when its key is absent. All names are known by now, so object 0 may have
        // object 5 as its parent.
        object.sprite = NamedSlot(m, "sprite", sprites, "sprite");
        object.mask = NamedSlot(m, "mask", sprites, "sprite");
        object.parent = NamedSlot(m, "parent", objects, "object");
        if (json_object* physics = m.Get("physics")) ReadObjectPhysics(physics, m.PathOf("physics"), object);
        const std::vector<json_object*> events = Elements(m, "events");
        for (size_t k = 0; k < events.size(); ++k)
            object.events.push_back(ReadEvent(events[k], ElementPath(m, "events", k), rows, objects));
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
        PackTimeline timeline;
        const Field fields[] = {{"name", timeline.name, kRequired}, {"moments"}};
        const Members t(slots[i], ElementPath(root, "timelines", i), fields);
        if (timeline.name.empty()) throw DescriptionError(t.PathOf("name"), "empty timeline name");
        if (SlotOf(timelines, timeline.name))
            throw DescriptionError(t.PathOf("name"), "timeline " + Quoted(timeline.name) + " listed twice");
        const std::vector<json_object*> moments = Elements(t, "moments");
        for (size_t k = 0; k < moments.size(); ++k)
        {
            PackMoment moment;
            const Field fields[] = {{"step", moment.step, INT32_MIN, INT32_MAX, kRequired},
                                    {"code", kRequired}};
            const Members m(moments[k], ElementPath(t, "moments", k), fields);
            // Compares with the last accepted moment, so equal steps are refused as well as
            // falling ones: 10, 20, 20 fails at the third. The first moment has nothing before it
            // and may have any step, a negative one included.
            if (!timeline.moments.empty() && moment.step <= timeline.moments.back().step)
                throw DescriptionError(m.PathOf("step"), "steps must be in ascending order");
            // Unlike an object's event, a moment must have code: the key is required, and the
            // value goes straight to RowOf without the exception made for null there.
            moment.row = static_cast<int32_t>(RowOf(rows, m.Get("code"), m.PathOf("code")));
            timeline.moments.push_back(moment);
        }
        timelines.push_back(timeline);
    }
    return timelines;
}

// Path slots: name (required, unique), kind "straight" or "smooth" ("straight"), closed (true),
// precision (4, written unchanged) and points [[x, y, speed], ...] ([]).
std::vector<std::optional<PackPath>> ReadPaths(const Members& root)
{
    // The position in the table is the stored kind, 0 for straight and 1 for smooth.
    static const char* const kKinds[] = {"straight", "smooth"};
    std::vector<std::optional<PackPath>> paths;
    const std::vector<json_object*> slots = Elements(root, "paths");
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (json_object_is_type(slots[i], json_type_null))
        {
            paths.emplace_back();
            continue;
        }
        PackPath path;
        const Field fields[] = {
            {"name", path.name, kRequired},
            {"kind", path.kind, kKinds},
            {"closed", path.closed},
            {"precision", path.precision, INT32_MIN, INT32_MAX},
            {"points"},
        };
        const Members p(slots[i], ElementPath(root, "paths", i), fields);
        if (path.name.empty()) throw DescriptionError(p.PathOf("name"), "empty path name");
        if (SlotOf(paths, path.name))
            throw DescriptionError(p.PathOf("name"), "path " + Quoted(path.name) + " listed twice");
        const std::vector<json_object*> points = Elements(p, "points");
        for (size_t k = 0; k < points.size(); ++k)
        {
            const std::string pointPath = ElementPath(p, "points", k);
            // A point is exactly three numbers. Checking type and length first makes the three
            // index reads below valid; the speed has no default, so a plain [x, y] pair is
            // refused.
            if (!json_object_is_type(points[k], json_type_array) || json_object_array_length(points[k]) != 3)
                throw DescriptionError(pointPath, "expected [x, y, speed]");
            float xys[3];
            for (size_t c = 0; c < 3; ++c)
                xys[c] = Members::NumberValue(json_object_array_get_idx(points[k], c),
                                              pointPath + "[" + std::to_string(c) + "]");
            path.points.push_back({xys[0], xys[1], xys[2]});
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

// Extension packages (null: an empty slot), their files (null: a file left at its defaults) and
// functions. A function's external name defaults to its name, its id to one past the previous
// function's (0 for the first), its types to "real".
std::vector<std::optional<PackExtensionPackage>> ReadExtensions(const Members& root)
{
    static const char* const kTypes[] = {"text", "real"};
    std::vector<std::optional<PackExtensionPackage>> packages;
    // Declared outside the package loop, so numbering runs on through all files and packages.
    // Functions given as (no id), id 10, (no id) receive 0, 10 and 11, even when the last one is
    // in another package. Moving it inside a loop would restart the ids and make them repeat.
    int32_t nextId = 0;
    const std::vector<json_object*> slots = Elements(root, "extensions");
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (json_object_is_type(slots[i], json_type_null))
        {
            packages.emplace_back();
            continue;
        }
        PackExtensionPackage package;
        // Everything about a package is optional, its name included, so a package may be an empty
        // object. The files are walked below because each of them may be null.
        const Field fields[] = {
            {"name", package.name}, {"folder", package.folder}, {"className", package.className}, {"files"}};
        const Members p(slots[i], ElementPath(root, "extensions", i), fields);
        const std::vector<json_object*> files = Elements(p, "files");
        for (size_t f = 0; f < files.size(); ++f)
        {
            if (json_object_is_type(files[f], json_type_null))
            {
                package.files.emplace_back();
                continue;
            }
            PackExtensionFile file;
            std::string name;
            const Field fileFields[] = {{"name", name, kRequired},
                                        {"kind", file.kind, INT32_MIN, INT32_MAX},
                                        {"init", file.init},
                                        {"final", file.final},
                                        {"functions"}};
            const Members fm(files[f], ElementPath(p, "files", f), fileFields);
            // The name is read into a plain string first because it is required for a file that is
            // described, whereas a file left at its defaults, added by the null case above, has
            // none set.
            file.name = name;
            const std::vector<json_object*> functions = Elements(fm, "functions");
            for (size_t n = 0; n < functions.size(); ++n)
            {
                PackExtensionFunction function;
                std::string functionName;
                std::optional<int32_t> id;
                // returns is an index into kTypes, while the packed type number is one higher:
                // "text" is index 0 and type 1, "real" is index 1 and type 2. The default
                // subtracts the one, and the assignment to returnType adds it back.
                int32_t returns = kPackExtensionReal - 1;
                const Field functionFields[] = {
                    {"name", functionName, kRequired}, {"external", function.external},
                    {"id", id, INT32_MIN, INT32_MAX},  {"kind", function.kind, INT32_MIN, INT32_MAX},
                    {"returns", returns, kTypes},      {"args"}};
                const Members u(functions[n], ElementPath(fm, "functions", n), functionFields);
                function.name = functionName;
                // The external name stays unset unless the description gives one, so an absent key
                // can be told from a given text. Absent means that the function has the same name
                // on both sides.
                if (!function.external) function.external = functionName;
                function.id = id ? *id : nextId;
                // An explicit id moves the counter as well, so the following function continues
                // from it, even when that is lower than ids already used. The test for INT32_MAX
                // keeps the addition from overflowing a signed integer.
                nextId = function.id == INT32_MAX ? INT32_MAX : function.id + 1;
                function.returnType = returns + 1;
                const std::vector<json_object*> args = Elements(u, "args");
                for (size_t a = 0; a < args.size(); ++a)
                {
                    const std::string path = ElementPath(u, "args", a);
                    const std::string type = Members::TextValue(args[a], path);
                    // Argument types are listed one per argument and compared directly, since they
                    // are elements of an array and not members that a field row could match
                    // against kTypes. The number of entries is the number of arguments.
                    if (type != "text" && type != "real")
                        throw DescriptionError(path, "expected one of \"text\", \"real\"");
                    function.args.push_back(type == "text" ? kPackExtensionText : kPackExtensionReal);
                }
                file.functions.push_back(std::move(function));
            }
            package.files.push_back(std::move(file));
        }
        packages.push_back(std::move(package));
    }
    return packages;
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
        PackShader shader;
        // The type and version numbers pass through to the packer within their ranges; the version
        // row covers 0 to 2 and leaves the member untouched when the key is absent. The two
        // sources are required but unbound, since they name files that ReadNamedFile loads below.
        const Field fields[] = {
            {"name", shader.name, kRequired},
            {"type", shader.type, 0, INT32_MAX},
            {"version", shader.version, 0, 2},
            {"attributes"},
            {"vertex", kRequired},
            {"fragment", kRequired},
        };
        const Members m(slots[i], ElementPath(root, "shaders", i), fields);
        if (shader.name.empty()) throw DescriptionError(m.PathOf("name"), "empty shader name");
        if (SlotOf(shaders, shader.name))
            throw DescriptionError(m.PathOf("name"), "shader " + Quoted(shader.name) + " listed twice");
        // Attribute names are stored in the order given. A shader may list none, in which case the
        // loop adds nothing.
        const std::vector<json_object*> attributes = Elements(m, "attributes");
        for (size_t k = 0; k < attributes.size(); ++k)
            shader.attributes.push_back(Members::TextValue(attributes[k], ElementPath(m, "attributes", k)));
        shader.vertex = ReadNamedFile(m, "vertex", folder);
        shader.fragment = ReadNamedFile(m, "fragment", folder);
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
        // The position of a name is the number of its group, and ReadSounds finds a sound's group
        // by searching this list. A duplicate could never be reached, since that search stops at
        // the first match.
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
    // Parallel to entries below: slot n of the description has element n in both, and a null slot
    // is empty in both.
    std::vector<std::optional<PackSound>> sounds;
    // An empty optional means that the data file holds no bytes for this sound: the slot is null,
    // the sound is streamed from its own file, or its bytes are in a group's file.
    std::vector<std::optional<std::vector<uint8_t>>> entries;
    // Indexed first by group, then by sound slot. It stays empty until a sound of a group above 0
    // turns up, and element 0 is never filled. A group without sounds keeps an empty inner list,
    // which is how Pack_ReadDescription knows that it needs no file.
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
        PackSound sound;
        // Kind and group are read as text and translated after the Members object is built. The
        // kinds' numbers are packer constants that need not run from 0, so they are found in a
        // table of pairs and not by position.
        std::string kind = "wave";
        std::string group;
        const Field fields[] = {
            {"name", sound.name, kRequired}, {"kind", kind},       {"data"},
            {"file", sound.fileName},        {"gain", sound.gain}, {"group", group},
        };
        const Members s(slots[i], ElementPath(root, "sounds", i), fields);
        if (sound.name.empty()) throw DescriptionError(s.PathOf("name"), "empty sound name");
        if (SlotOf(out.sounds, sound.name))
            throw DescriptionError(s.PathOf("name"), "sound " + Quoted(sound.name) + " listed twice");
        const auto known = std::find_if(std::begin(kKinds), std::end(kKinds),
                                        [&kind](const auto& row) { return kind == row.first; });
        if (known == std::end(kKinds))
            throw DescriptionError(s.PathOf("kind"),
                                   "expected \"wave\", \"oggFile\", \"oggMemory\" or \"oggDecoded\"");
        sound.kind = known->second;
        // The file name falls back to the sound's name, so every described sound has one
        // afterwards, also those whose bytes are embedded.
        if (!sound.fileName) sound.fileName = sound.name;
        if (s.Get("group"))
        {
            const auto found = std::find(groups.begin(), groups.end(), group);
            if (found == groups.end())
                throw DescriptionError(s.PathOf("group"), "unknown audio group " + Quoted(group));
            // The group number is the position in the "audioGroups" list. A sound that names the
            // first group gets 0, the same as a sound that names none when PackSound starts at
            // group 0, and its bytes go into the data file.
            sound.group = static_cast<uint32_t>(found - groups.begin());
        }
        // The data index is the slot number and not a running count of sounds with data. That is
        // why null slots and streamed sounds still add an empty entry: without those, the entries
        // after them would shift and no longer match.
        sound.dataIndex = static_cast<uint32_t>(i);
        std::optional<std::vector<uint8_t>> entry;
        // The streamed kind leaves entry empty and refuses "data". The other kinds must name a
        // file, and its bytes are copied unchanged; nothing here checks that they fit the kind.
        if (sound.kind == kPackSoundOggFile)
        {
            if (s.Get("data"))
                throw DescriptionError(s.PathOf("data"), "a sound streamed from its file has no data");
        }
        else
        {
            const std::string data = ReadNamedFile(s, "data", folder);
            entry.emplace(data.begin(), data.end());
        }
        // Saved because the sound is moved into the list on the next line, while the choice of
        // where its bytes go is made after that.
        const uint32_t groupIndex = sound.group;
        out.sounds.push_back(std::move(sound));
        if (groupIndex == 0)
            out.entries.push_back(std::move(entry));
        else
        {
            out.entries.emplace_back();
            // Repeating the resize calls for later sounds changes nothing, since the sizes are the
            // same each time. The inner list gets one entry per sound slot, so a slot number is
            // valid in any group's file. With 5 slots and slot 3 in group 2, groupEntries[2] has 5
            // entries and just number 3 has bytes.
            out.groupEntries.resize(groups.size());
            out.groupEntries[groupIndex].resize(slots.size());
            out.groupEntries[groupIndex][i] = std::move(entry);
        }
    }
    return out;
}

// Names of every asset kind the description holds, by the runner's asset type number.
struct AssetNames
{
    // The members are references to the lists in Pack_ReadDescription, so nothing is copied and
    // the struct must not outlive them. It is filled by position there, so a change in the order
    // of the members has to be matched in that initialiser.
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
    // kKinds, kTypes and the switch below are three views of one order. "room" is index 2, which
    // searches names.rooms and packs type 3; "shader" is index 6, handled by the default case and
    // packed as type 10. A new kind has to be added at the same position in all three.
    static const char* const kKinds[] = {"object", "sprite",   "room",  "background",
                                         "script", "timeline", "shader"};
    static const int32_t kTypes[] = {0, 1, 3, 4, 6, 8, 10};
    PackTags tags;
    const std::vector<json_object*> assets = Elements(root, "tags");
    for (size_t i = 0; i < assets.size(); ++i)
    {
        int32_t kind = 0;
        std::string name;
        const Field fields[] = {{"type", kind, kKinds, kRequired}, {"name", name, kRequired}, {"tags"}};
        const Members a(assets[i], ElementPath(root, "tags", i), fields);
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
        // The name is searched for in the list of its own kind, so a sprite and an object of the
        // same name can be tagged separately. An asset that is not in the description cannot be
        // tagged, because the packed record holds its slot and not its name.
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
    // Starts empty and stays so when the header or its "roomOrder" is absent. The list lives in
    // the header but is read here, after ReadRooms, because names can be turned into slots no
    // earlier.
    std::vector<int32_t> order;
    json_object* header = root.Get("header");
    json_object* list = nullptr;
    // The header's keys were checked when it was read.
    if (!header || !json_object_object_get_ex(header, "roomOrder", &list)) return order;
    const std::string listPath = root.PathOf("header") + ".roomOrder";
    // The list is fetched straight from the header object, without a Members of its own, so the
    // type check and the paths that other readers get from Elements and ElementPath are written
    // out here.
    if (!json_object_is_type(list, json_type_array)) throw DescriptionError(listPath, "expected an array");
    for (size_t i = 0; i < json_object_array_length(list); ++i)
    {
        json_object* entry = json_object_array_get_idx(list, i);
        const std::string path = listPath + "[" + std::to_string(i) + "]";
        // An entry that is not a string has to be a non-negative integer and is used as the room
        // index as it stands. The two forms may be mixed in one list.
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

// Placed instances and legacy tiles without an id take the next one after the largest so far (the
// header's last id, every id given, every id handed out), so no id is given twice by the packer.
struct IdCounter
{
    // 64 bits wide so that it can start from the header's unsigned 32-bit value without a change
    // of sign. With last at 100000, See(100005) raises it and Next() then returns 100006; See of a
    // smaller id changes nothing.
    int64_t last;
    int32_t Next() { return static_cast<int32_t>(++last); }
    void See(int32_t id) { last = std::max<int64_t>(last, id); }
};

// A code row by function name, -1 when absent or null.
int32_t OptionalRow(const Members& m, const char* key, const std::map<std::string, uint32_t>& rows)
{
    // For code that may be left out: rooms and placed instances use it for their creation code.
    // Null is treated like an absent key, so a description may spell out that there is none, while
    // a wrong name still throws.
    json_object* code = m.Get(key);
    if (!code || json_object_is_type(code, json_type_null)) return -1;
    return static_cast<int32_t>(RowOf(rows, code, m.PathOf(key)));
}

// A tile of a room's legacy list (`ids` given: a background index, a depth and an id, given out
// when absent) or of a tile layer (a sprite by name).
PackTile ReadTile(json_object* object, const std::string& path,
                  const std::vector<std::optional<PackSprite>>& sprites, IdCounter* ids)
{
    PackTile tile;
    // One list serves both forms of a tile. The first row differs between them, and the two rows
    // that belong to the legacy list have to stay last, because the layer form is made by cutting
    // off the end.
    const Field fields[] = {
        ids ? Field{"background", tile.background, INT32_MIN, INT32_MAX} : Field{"sprite"},
        {"x", tile.x, INT32_MIN, INT32_MAX},
        {"y", tile.y, INT32_MIN, INT32_MAX},
        {"left", tile.left, INT32_MIN, INT32_MAX},
        {"top", tile.top, INT32_MIN, INT32_MAX},
        {"width", tile.width, INT32_MIN, INT32_MAX},
        {"height", tile.height, INT32_MIN, INT32_MAX},
        {"scaleX", tile.xscale},
        {"scaleY", tile.yscale},
        {"colour", tile.colour, 0, UINT32_MAX},
        // The legacy list's own.
        {"depth", tile.depth, INT32_MIN, INT32_MAX},
        {"id", tile.id, 1, INT32_MAX},
    };
    const std::span<const Field> all(fields);
    // Without a counter the last two rows are left out, so "depth" and "id" are refused as unknown
    // keys for a tile on a layer. A field added for both forms has to go before them.
    const Members t(object, path, ids ? all : all.first(all.size() - 2));
    // The same member holds a background index in the legacy form and a sprite slot in the layer
    // form. In the legacy form an id that was given raises the counter, and an absent one is drawn
    // from it, so numbering follows the order in which the tiles are read.
    if (!ids)
        tile.background = NamedSlot(t, "sprite", sprites, "sprite");
    else if (t.Get("id"))
        ids->See(tile.id);
    else
        tile.id = ids->Next();
    return tile;
}

// ---------------------------------------------------------------------------------------------
// Animation curves and sequences

// What keys, events and tracks name: assets of the description by name.
struct SequenceNames
{
    // The lists are references, so the struct sees whatever they hold when a name is looked up. It
    // is passed along by reference through the sequence readers, because labels and nextTrack
    // change as tracks are read.
    const std::vector<std::optional<PackSprite>>& sprites;
    const std::vector<std::optional<PackObject>>& objects;
    const std::vector<std::optional<PackSound>>& sounds;
    const std::vector<std::optional<PackScript>>& scripts;
    const std::vector<PackCurve>& curves;
    const std::vector<std::string>& sequences;
    // Track labels by the load-order id of their track; ids count the sprites' sequences first.
    std::map<std::string, int32_t> labels;
    // Counts tracks across all sequences of one description. ReadTrack takes the next number
    // before it reads its sub-tracks, so the order of the reading calls decides the ids that links
    // are packed with.
    int32_t nextTrack = 0;
};

// The parameter names of sub-tracks and their builtin numbers.
const std::pair<const char*, int32_t> kSequenceParameters[] = {
    {"gain", 5},         {"pitch", 6},           {"falloff", 7},      {"rotation", 8},
    {"blend_add", 9},    {"blend_multiply", 10}, {"mask", 12},        {"subject", 13},
    {"position", 14},    {"scale", 15},          {"origin", 16},      {"image_speed", 17},
    {"image_index", 18}, {"image_angle", 19},    {"image_blend", 20}, {"width", 22},
    {"height", 23},
};

// A track is matched against this table by position but stored by name, so the order here is free,
// whereas the spelling is compared again in ReadTrack and ReadKey.
const char* const kTrackModels[] = {"RealTrack",         "GraphicTrack",  "InstanceTrack",    "ColourTrack",
                                    "SpriteFramesTrack", "SequenceTrack", "AudioTrack",       "GroupTrack",
                                    "ClipMaskTrack",     "ClipMask_Mask", "ClipMask_Subject", "StringTrack",
                                    "BoolTrack"};

// A curve's channels; `named` reads its name too.
PackCurve ReadCurve(json_object* object, const std::string& path, bool named)
{
    static const char* const kTypes[] = {"linear", "smooth"};
    PackCurve curve;
    std::string name;
    const Field namedFields[] = {{"name", name, kRequired}, {"channels"}};
    const Field embeddedFields[] = {{"channels"}};
    // The two callers accept different keys: an entry of "animCurves" needs a name, while a curve
    // written inside a key or a track must not have one. Choosing the row set here makes "name" an
    // unknown key in the second case.
    const Members c(object, path,
                    named ? std::span<const Field>(namedFields) : std::span<const Field>(embeddedFields));
    if (named)
    {
        if (name.empty()) throw DescriptionError(c.PathOf("name"), "empty curve name");
        // Set just for named curves. An embedded curve leaves it unset, so the two kinds can still
        // be told apart after reading.
        curve.name = name;
    }
    const std::vector<json_object*> channels = Elements(c, "channels");
    for (size_t i = 0; i < channels.size(); ++i)
    {
        PackCurveChannel channel;
        std::optional<std::string> channelName;
        const Field fields[] = {
            {"name", channelName},
            {"type", channel.type, kTypes},
            {"iterations", channel.iterations, 0, 1024},
            {"points"},
        };
        const Members ch(channels[i], ElementPath(c, "channels", i), fields);
        channel.name = channelName;
        const std::vector<json_object*> points = Elements(ch, "points");
        for (size_t k = 0; k < points.size(); ++k)
        {
            const std::string pointPath = ElementPath(ch, "points", k);
            if (!json_object_is_type(points[k], json_type_array) || json_object_array_length(points[k]) != 2)
                throw DescriptionError(pointPath, "expected [x, value]");
            // A point is given as [x, value]; the third member of the record is not taken from the
            // description and is written as 0.
            channel.points.push_back(
                {Members::NumberValue(json_object_array_get_idx(points[k], 0), pointPath),
                 Members::NumberValue(json_object_array_get_idx(points[k], 1), pointPath), 0});
        }
        curve.channels.push_back(channel);
    }
    return curve;
}

std::vector<PackCurve> ReadAnimCurves(const Members& root)
{
    std::vector<PackCurve> curves;
    const std::vector<json_object*> entries = Elements(root, "animCurves");
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const std::string path = ElementPath(root, "animCurves", i);
        curves.push_back(ReadCurve(entries[i], path, true));
        // Compares the new curve with those before it; the bound k + 1 < size leaves out the last
        // element, which is the new curve itself. It was added first so that its name can be used
        // both for the comparison and in the message.
        for (size_t k = 0; k + 1 < curves.size(); ++k)
            if (curves[k].name == curves.back().name)
                throw DescriptionError(path + ".name",
                                       "curve " + Quoted(*curves.back().name) + " listed twice");
    }
    return curves;
}

// A script an event or moment names, which must be a script of the description.
std::string ScriptName(const Members& m, const char* key, const SequenceNames& names)
{
    // Checks that the script exists but returns its name, unlike NamedSlot, which returns a
    // number: events and moments keep the script's name in their records. The lookup makes a
    // misspelt name fail at pack time.
    const std::string name = m.RequiredText(key);
    if (!SlotOf(names.scripts, name)) throw DescriptionError(m.PathOf(key), "unknown script " + Quoted(name));
    return name;
}

// An index by name in a list of names: -1 when absent.
int32_t NamedIndex(const Members& m, const char* key, const std::vector<std::string>& list, const char* what)
{
    // The counterpart of NamedSlot for a plain list of names, used where sequences are referred to
    // before they have been read. The list has one element per slot, so the position found is the
    // slot number.
    if (!m.Get(key)) return -1;
    const std::string name = m.RequiredText(key);
    const auto found = std::find(list.begin(), list.end(), name);
    if (found == list.end())
        throw DescriptionError(m.PathOf(key), std::string("unknown ") + what + " " + Quoted(name));
    return static_cast<int32_t>(found - list.begin());
}

// One key of a keyframe of `model` ("Messages" and "Moments" for a sequence's events).
PackKey ReadKey(json_object* object, const std::string& path, const std::string& model, SequenceNames& names)
{
    PackKey key;
    key.channel = 0;
    bool flag = false;
    std::optional<std::string> text;
    // The accepted keys depend on the model, so the rows are put together at run time. Each model
    // adds its own, which makes a "sprite" key on an AudioTrack an error. A model that is not
    // named in the chain below takes "channel" alone.
    std::vector<Field> fields = {{"channel", key.channel, INT32_MIN, INT32_MAX}};
    if (model == "GraphicTrack")
        fields.push_back({"sprite"});
    else if (model == "InstanceTrack")
        fields.push_back({"object"});
    else if (model == "SequenceTrack")
        fields.push_back({"sequence"});
    else if (model == "SpriteFramesTrack")
        fields.push_back({"imageIndex", key.imageIndex, INT32_MIN, INT32_MAX});
    else if (model == "AudioTrack")
        fields.insert(fields.end(), {{"sound"},
                                     {"emitter", key.emitter, INT32_MIN, INT32_MAX},
                                     {"mode", key.playbackMode, INT32_MIN, INT32_MAX}});
    else if (model == "BoolTrack")
        fields.push_back({"value", flag});
    else if (model == "StringTrack")
        fields.push_back({"value", text});
    else if (model == "RealTrack")
        fields.insert(fields.end(), {{"value", key.value}, {"curve"}});
    else if (model == "ColourTrack")
        fields.insert(fields.end(), {{"colour", key.colour, 0, UINT32_MAX}, {"curve"}});
    else if (model == "Messages")
        fields.push_back({"messages"});
    else if (model == "Moments")
        fields.push_back({"script", kRequired});
    const Members k(object, path, fields);
    // flag and text are locals that the rows above may fill, and they are copied for every model.
    // Where the model has no such row, they still have their initial values, giving 0 and no text.
    key.flagWord = flag ? 1 : 0;
    key.text = text;
    if (model == "GraphicTrack") key.index = NamedSlot(k, "sprite", names.sprites, "sprite");
    if (model == "InstanceTrack") key.index = NamedSlot(k, "object", names.objects, "object");
    if (model == "SequenceTrack") key.index = NamedIndex(k, "sequence", names.sequences, "sequence");
    if (model == "AudioTrack") key.sound = NamedSlot(k, "sound", names.sounds, "sound");
    // Has to come after the general assignment of key.text above, which would otherwise clear the
    // script name again.
    if (model == "Moments") key.text = ScriptName(k, "script", names);
    const std::vector<json_object*> messages = Elements(k, "messages");
    for (size_t i = 0; i < messages.size(); ++i)
        key.messages.push_back(Members::TextValue(messages[i], ElementPath(k, "messages", i)));
    // A curve can be written in place as an object or named as one of the "animCurves". The first
    // is stored in the key, the second as an index into the curve list. Just real and colour keys
    // have a "curve" row, so other models never get this far with one.
    if (json_object* curve = k.Get("curve"))
    {
        if (json_object_is_type(curve, json_type_object))
        {
            key.embedded = ReadCurve(curve, k.PathOf("curve"), false);
        }
        else
        {
            const std::string name = k.RequiredText("curve");
            const auto found = std::find_if(names.curves.begin(), names.curves.end(),
                                            [&](const PackCurve& c) { return c.name == name; });
            if (found == names.curves.end())
                throw DescriptionError(k.PathOf("curve"), "unknown curve " + Quoted(name));
            key.curve = static_cast<int32_t>(found - names.curves.begin());
        }
    }
    return key;
}

// Serves tracks and also a sequence's messages and moments, which have the same keyframe layout.
// The model string is handed on untouched to ReadKey, where it decides what a key may contain.
std::vector<PackKeyframe> ReadKeyframes(const Members& m, const char* key, const std::string& model,
                                        SequenceNames& names)
{
    std::vector<PackKeyframe> keyframes;
    const std::vector<json_object*> entries = Elements(m, key);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        PackKeyframe keyframe;
        const Field fields[] = {
            {"frame", keyframe.frame},
            {"length", keyframe.length},
            {"stretch", keyframe.stretch},
            {"disabled", keyframe.disabled},
            {"keys"},
        };
        const Members f(entries[i], ElementPath(m, key, i), fields);
        const std::vector<json_object*> keys = Elements(f, "keys");
        for (size_t k = 0; k < keys.size(); ++k)
            keyframe.keys.push_back(ReadKey(keys[k], ElementPath(f, "keys", k), model, names));
        keyframes.push_back(keyframe);
    }
    return keyframes;
}

// Reads a track and, by calling itself, the tracks below it. The steps depend on their order: the
// id is taken first, then the link is resolved, then the label is entered, and the sub-tracks come
// last.
PackTrack ReadTrack(json_object* object, const std::string& path, SequenceNames& names)
{
    PackTrack track;
    int32_t model = 0;
    std::optional<std::string> label, link;
    bool visible = true, enabled = true;
    const Field fields[] = {
        {"model", model, kTrackModels, kRequired},
        {"name", track.name},
        {"label", label},
        {"parameter"},
        {"traits", track.traits, INT32_MIN, INT32_MAX},
        {"applyOnce", track.applyOnce},
        {"visible", visible},
        {"enabled", enabled},
        {"link", link},
        {"curves"},
        {"tracks"},
        {"interpolation"},
        {"keyframes"},
    };
    const Members t(object, path, fields);
    track.model = kTrackModels[model];
    // A parameter name is translated into its builtin number through kSequenceParameters;
    // "position", for example, becomes 14. Without the key, track.builtin keeps the value
    // PackTrack starts with.
    if (json_object* parameter = t.Get("parameter"))
    {
        const std::string name = Members::TextValue(parameter, t.PathOf("parameter"));
        const auto found = std::find_if(std::begin(kSequenceParameters), std::end(kSequenceParameters),
                                        [&](const auto& p) { return name == p.first; });
        if (found == std::end(kSequenceParameters))
            throw DescriptionError(t.PathOf("parameter"), "unknown parameter " + Quoted(name));
        track.builtin = found->second;
    }
    const bool parameterTrack = track.model == "RealTrack" || track.model == "ColourTrack";
    // The default of 1 applies to every model, but a description may set the value for real and
    // colour tracks alone, and then to 0 or 1.
    track.interpolation = 1;
    if (t.Get("interpolation"))
    {
        if (!parameterTrack)
            throw DescriptionError(t.PathOf("interpolation"), "only for real and colour tracks");
        t.Read({"interpolation", track.interpolation, 0, 1});
    }
    // Pack_IsKeyedModel decides which models carry keyframes. Refusing them here means that the
    // ReadKeyframes call at the end finds nothing to read for the other models.
    if (t.Get("keyframes") && !Pack_IsKeyedModel(track.model))
        throw DescriptionError(t.PathOf("keyframes"), "a " + track.model + " has no keyframes");
    // Visible and enabled are the normal state and leave no trace; a tag is added just for the
    // exceptions, 1 for a hidden track and 2 for a disabled one. A link is added as tag 0 below,
    // with the id of its target.
    if (!visible) track.tags.push_back({1, 0});
    if (!enabled) track.tags.push_back({2, 0});
    // The number is taken before the sub-tracks are read, so a parent comes before its children: a
    // track A that contains B, followed by C, gives 0, 1 and 2. Taking it after the recursion
    // would change the ids that links refer to.
    const int32_t id = names.nextTrack++;
    if (link)
    {
        // Just labels entered so far can be found, so a link reaches back to an enclosing or
        // earlier track, also one of an earlier sequence. The track's own label is added after
        // this lookup, so a track cannot link to itself.
        const auto found = names.labels.find(*link);
        if (found == names.labels.end())
            throw DescriptionError(t.PathOf("link"), "no earlier track labelled " + Quoted(*link));
        track.tags.push_back({0, found->second});
    }
    // Labels are shared by all sequences of the description, so one may not be used again in
    // another sequence. emplace refuses to replace an existing entry, which would silently
    // redirect later links.
    if (label && !names.labels.emplace(*label, id).second)
        throw DescriptionError(t.PathOf("label"), "label " + Quoted(*label) + " used twice");
    const std::vector<json_object*> curves = Elements(t, "curves");
    for (size_t i = 0; i < curves.size(); ++i)
    {
        PackTrackResource resource;
        resource.curve = ReadCurve(curves[i], ElementPath(t, "curves", i), false);
        track.resources.push_back(resource);
    }
    const std::vector<json_object*> subs = Elements(t, "tracks");
    for (size_t i = 0; i < subs.size(); ++i)
        track.tracks.push_back(ReadTrack(subs[i], ElementPath(t, "tracks", i), names));
    // The keyframes are read for every track, with the model's name deciding the keys. A track
    // without the member gets an empty list.
    track.keyframes = ReadKeyframes(t, "keyframes", track.model, names);
    return track;
}

// Reads one sequence, whether it belongs to a sprite or has a slot of its own. Both kinds take
// track ids from the same counter in names, so the order of the calls matters; ReadSequences fixes
// it.
PackSequence ReadSequence(json_object* object, const std::string& path, SequenceNames& names)
{
    static const char* const kLoops[] = {"once", "loop", "pingpong"};
    static const char* const kEvents[] = {"create",    "destroy", "cleanup",    "step",
                                          "beginstep", "endstep", "asyncsystem"};
    PackSequence sequence;
    std::string name;
    const Field fields[] = {
        {"name", name, kRequired},
        {"loop", sequence.loopmode, kLoops},
        {"speed", sequence.playbackSpeed},
        {"speedType", sequence.playbackSpeedType, 0, 1},
        {"length", sequence.length},
        {"origin"},
        {"volume", sequence.volume},
        {"events"},
        {"messages"},
        {"moments"},
        {"tracks"},
    };
    const Members s(object, path, fields);
    if (name.empty()) throw DescriptionError(s.PathOf("name"), "empty sequence name");
    sequence.name = name;
    if (s.Get("origin"))
    {
        const std::vector<int32_t> origin = IntegerList(s, "origin", 2);
        sequence.xorigin = origin[0];
        sequence.yorigin = origin[1];
    }
    const std::vector<json_object*> events = Elements(s, "events");
    for (size_t i = 0; i < events.size(); ++i)
    {
        PackEventScript event;
        const Field eventFields[] = {{"event", event.event, kEvents, kRequired}, {"script", kRequired}};
        const Members e(events[i], ElementPath(s, "events", i), eventFields);
        // The event is stored as its position in kEvents, the script by name after a check that it
        // exists. An event may be listed more than once, since nothing here compares the entries.
        event.script = ScriptName(e, "script", names);
        sequence.events.push_back(event);
    }
    // The last argument but one is not a track model but a marker that ReadKey knows: "Messages"
    // allows a list of texts in a key, and "Moments" requires a script.
    sequence.messages = ReadKeyframes(s, "messages", "Messages", names);
    sequence.moments = ReadKeyframes(s, "moments", "Moments", names);
    const std::vector<json_object*> tracks = Elements(s, "tracks");
    for (size_t i = 0; i < tracks.size(); ++i)
        sequence.tracks.push_back(ReadTrack(tracks[i], ElementPath(s, "tracks", i), names));
    return sequence;
}

// The sequences' names, in slot order (empty for an empty slot), before any is read: keys name
// sequences before or after their own.
std::vector<std::string> SequenceNamesOf(const Members& root)
{
    std::vector<std::string> out;
    const std::vector<json_object*> slots = Elements(root, "sequences");
    for (size_t i = 0; i < slots.size(); ++i)
    {
        json_object* name = nullptr;
        // Looks at the raw slots and does not complain about an entry that is no object or has no
        // name; it records an empty name and leaves the error to ReadSequence, which reads the
        // slot in full later.
        if (json_object_is_type(slots[i], json_type_object) &&
            json_object_object_get_ex(slots[i], "name", &name))
            out.push_back(Members::TextValue(name, ElementPath(root, "sequences", i) + ".name"));
        else
            out.emplace_back();
        // The new name is already in the list, so a count above 1 means that an earlier slot has
        // it. Empty names are left out of the test because several slots may be empty.
        if (!out.back().empty() && std::count(out.begin(), out.end(), out.back()) > 1)
            throw DescriptionError(ElementPath(root, "sequences", i) + ".name",
                                   "sequence " + Quoted(out.back()) + " listed twice");
    }
    return out;
}

// The sprites' sequences first (their tracks take the first ids of the load), then the sequence
// slots.
std::vector<std::optional<PackSequence>>
ReadSequences(const Members& root, std::vector<std::optional<PackSprite>>& sprites, SequenceNames& names)
{
    const std::vector<json_object*> spriteSlots = Elements(root, "sprites");
    for (size_t i = 0; i < spriteSlots.size(); ++i)
    {
        json_object* sequence = nullptr;
        // Sprites were read without their sequences, so these are attached now, with
        // spriteSlots[i] and sprites[i] describing the same slot. Null slots have no sprite and
        // are skipped before the JSON lookup.
        if (sprites[i] && json_object_object_get_ex(spriteSlots[i], "sequence", &sequence))
            sprites[i]->sequence =
                ReadSequence(sequence, ElementPath(root, "sprites", i) + ".sequence", names);
    }
    std::vector<std::optional<PackSequence>> sequences;
    const std::vector<json_object*> slots = Elements(root, "sequences");
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (json_object_is_type(slots[i], json_type_null))
            sequences.emplace_back();
        else
            sequences.push_back(ReadSequence(slots[i], ElementPath(root, "sequences", i), names));
    }
    return sequences;
}

// A sprite or a sequence placed on an asset layer.
PackLayerAsset ReadAsset(json_object* object, const std::string& path,
                         const std::vector<std::optional<PackSprite>>& sprites,
                         const std::vector<std::string>& sequences, bool sequence)
{
    PackLayerAsset asset;
    // Sprites and sequences share one record, but three keys are named by kind: a sequence has
    // "sequence", "speed" and "headPosition" where a sprite has "sprite", "imageSpeed" and
    // "imageIndex". Using the other kind's key is an error.
    const Field fields[] = {
        {"name", asset.name},
        sequence ? Field{"sequence"} : Field{"sprite"},
        {"x", asset.x, INT32_MIN, INT32_MAX},
        {"y", asset.y, INT32_MIN, INT32_MAX},
        {"scaleX", asset.xscale},
        {"scaleY", asset.yscale},
        {"colour", asset.colour, 0, UINT32_MAX},
        {sequence ? "speed" : "imageSpeed", asset.speed},
        {"speedType", asset.speedType, 0, 1},
        {sequence ? "headPosition" : "imageIndex", asset.position},
        {"angle", asset.angle},
    };
    const Members a(object, path, fields);
    asset.index = sequence ? NamedIndex(a, "sequence", sequences, "sequence")
                           : NamedSlot(a, "sprite", sprites, "sprite");
    return asset;
}

// The most cells a tilemap without "data" or "rows" is given (all empty).
constexpr uint64_t kMostEmptyCells = uint64_t(1) << 26;

// A number of a cell row's text: decimal, or hexadecimal after "0x", at most `high`.
uint64_t CellNumber(const std::string& digits, bool hex, uint64_t high, const std::string& token,
                    const std::string& path)
{
    // The starting value of digit below is the base itself, which is not a valid digit, so a
    // character that matches neither case falls through to the refusal. For instance "f" is 15 in
    // hexadecimal and is refused in decimal.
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
        // Testing after each digit keeps the arithmetic within 64 bits however long the text is.
        // The limits passed in do not exceed 0xFFFFFFFF, so the next step makes at most 0xFFFFFFFF
        // * 16 + 15 before it is tested again.
        if (value > high) throw DescriptionError(path, "bad cell " + Quoted(token));
    }
    return value;
}

// One row of a tilemap's cells in its text form: words separated by spaces, each a decimal or
// 0x-hexadecimal number from 0 to 0xFFFFFFFF, optionally followed by "*n" for n (1 or more)
// cells of that word ("0*16 5 0x10000003*2"). The row must make exactly `width` cells.
void ReadCellRow(const std::string& text, int32_t width, const std::string& path, std::vector<uint32_t>& out)
{
    // Counts the cells made by this row alone, because out is shared by all rows of a tilemap and
    // already holds the earlier ones.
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
        // The prefix counts as hexadecimal just when something follows it. A bare "0x" is
        // therefore taken as decimal and refused at its "x", and a token such as "*3" has an empty
        // word, which CellNumber refuses too.
        const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
        const uint64_t value = CellNumber(hex ? word.substr(2) : word, hex, UINT32_MAX, token, path);
        // The count after the star is always decimal and may not be 0. In "0*16 5 0x10000003*2"
        // the three tokens make 16, 1 and 2 cells, so the row fits a width of 19 and no other.
        const uint64_t repeat =
            star == std::string::npos ? 1 : CellNumber(token.substr(star + 1), false, INT32_MAX, token, path);
        if (repeat == 0) throw DescriptionError(path, "bad cell " + Quoted(token));
        // Tested before the cells are inserted, so a huge repeat count is refused without
        // allocating memory for it. The sum is formed in 64 bits and cannot wrap.
        if (made + repeat > uint64_t(width)) throw DescriptionError(path, "more than width cells");
        out.insert(out.end(), repeat, static_cast<uint32_t>(value));
        made += repeat;
    }
    if (made != uint64_t(width)) throw DescriptionError(path, "fewer than width cells");
}

// A tileset: a background record with tileset fields; with "tiles": false a plain background
// (a record without tileset fields), which takes no tile keys.
PackBackground ReadTileset(json_object* object, const std::string& path, const std::string& folder)
{
    PackBackground background;
    // Filled separately and copied into the background just when "tiles" is true. A plain
    // background thus ends up without a tileset record, not with one full of defaults.
    PackTileset tileset;
    bool tiles = true;
    const Field fields[] = {
        {"name", background.name, kRequired},
        {"tiles", tiles},
        {"transparent", background.transparent},
        {"smooth", background.smooth},
        {"preload", background.preload},
        {"tileWidth", tileset.tileWidth, 1, INT32_MAX},
        {"tileHeight", tileset.tileHeight, 1, INT32_MAX},
        {"borderX", tileset.borderX, 0, INT32_MAX},
        {"borderY", tileset.borderY, 0, INT32_MAX},
        {"columns", tileset.columns, 1, INT32_MAX},
        {"framesPerTile", tileset.framesPerTile, 1, INT32_MAX},
        {"count", tileset.count, 1, 0x80000},
        {"frameTime", tileset.frameTime},
        {"ids"},
        {"image"},
        {"textureGroup", background.textureGroup},
    };
    const Members t(object, path, fields);
    const std::vector<json_object*> ids = Elements(t, "ids");
    for (size_t i = 0; i < ids.size(); ++i)
        tileset.ids.push_back(
            static_cast<uint32_t>(Members::IntegerValue(ids[i], ElementPath(t, "ids", i), 0, UINT32_MAX)));
    // The ids are optional, but a list that is given must cover every frame of every tile: count
    // 12 with 2 frames per tile needs 24. The product is formed in 64 bits because framesPerTile
    // alone may be close to the 32-bit limit.
    if (!ids.empty() && ids.size() != uint64_t(tileset.count) * uint64_t(tileset.framesPerTile))
        throw DescriptionError(t.PathOf("ids"), "expected count × framesPerTile ids");
    if (tiles)
        background.tileset = tileset;
    else
        for (const char* key : {"tileWidth", "tileHeight", "borderX", "borderY", "columns", "framesPerTile",
                                "count", "frameTime", "ids"})
            if (t.Get(key))
                throw DescriptionError(t.PathOf(key), "a background without tiles takes no tile keys");
    // The image is optional. A tileset without one still takes its slot, and Pack_ReadDescription
    // looks at whether any tileset has an image when it decides if texture pages are needed.
    if (json_object* image = t.Get("image")) background.image = ReadImage(image, t.PathOf("image"), folder);
    return background;
}

// The slots of the array member `key` in order: null is an empty slot, any other element is read by
// `read` (element, path); a name given twice is refused as "<kind> "name" listed twice".
template <typename T, typename Read>
std::vector<std::optional<T>> ReadNamedSlots(const Members& root, const char* key, const char* kind,
                                             Read read)
{
    // The shared loop behind ReadTilesets and ReadFonts. The reader gets the element and its path
    // and returns a finished record with a name member; the slot handling and the duplicate test
    // stay here.
    std::vector<std::optional<T>> slots;
    const std::vector<json_object*> elements = Elements(root, key);
    for (size_t i = 0; i < elements.size(); ++i)
    {
        if (json_object_is_type(elements[i], json_type_null))
        {
            slots.emplace_back();
            continue;
        }
        const std::string path = ElementPath(root, key, i);
        T item = read(elements[i], path);
        // Runs after the element has been read, since the name is part of the record, and before
        // it is appended, so it is compared with earlier slots alone.
        if (SlotOf(slots, item.name))
            throw DescriptionError(path + ".name",
                                   std::string(kind) + " " + Quoted(item.name) + " listed twice");
        slots.push_back(std::move(item));
    }
    return slots;
}

// The tileset slots in order; null is an empty slot.
std::vector<std::optional<PackBackground>> ReadTilesets(const Members& root, const std::string& folder)
{
    return ReadNamedSlots<PackBackground>(root, "tilesets", "tileset",
                                          [&](json_object* element, const std::string& path)
                                          { return ReadTileset(element, path, folder); });
}

// The largest font size (points) the description takes: every glyph cell of a size up to it fits a
// texture page, and its metrics fit the glyph records' 16-bit fields.
constexpr float kMostFontSize = 1000.0f;

// A font: the code range of a TrueType file rasterised at the font's size onto one image, at
// pack time. The display name is the name unless given.
PackFont ReadFont(json_object* object, const std::string& path, const std::string& folder)
{
    PackFont font;
    // Set before the rows are bound, so that a description without "antialias" gets 3, whatever
    // PackFont starts with.
    font.antialias = 3;
    // The first code goes through a 32-bit local starting from the font's default, and is narrowed
    // to 16 bits in the call below. The row's limit of 0xFFFF means that the narrowing loses
    // nothing.
    int32_t first = font.first;
    std::optional<std::string> displayName;
    const Field fields[] = {
        {"name", font.name, kRequired},
        {"displayName", displayName},
        {"file", kRequired},
        {"size", font.size},
        {"bold", font.bold},
        {"italic", font.italic},
        {"first", first, 0, 0xFFFF},
        {"last", font.last, 0, 0xFFFF},
        {"antialias", font.antialias, 0, 3},
        {"textureGroup", font.textureGroup},
    };
    const Members f(object, path, fields);
    if (font.name.empty()) throw DescriptionError(f.PathOf("name"), "empty font name");
    font.displayName = displayName.value_or(font.name);
    // Negated for the same reason as the game speed check: a NaN size fails the inner test and is
    // refused.
    if (!(font.size > 0.0f && font.size <= kMostFontSize))
        throw DescriptionError(f.PathOf("size"), "expected a size above 0 and at most 1000");
    if (font.last < first) throw DescriptionError(f.PathOf("last"), "below first");
    const std::string ttf = ReadNamedFile(f, "file", folder);
    std::string why;
    // Glyphs are made while reading, so an unreadable font file is reported with the path of its
    // "file" member. The result is written into font, whose name, size and style are already set
    // at this point.
    if (!Pack_RasteriseFont(std::vector<uint8_t>(ttf.begin(), ttf.end()), static_cast<uint16_t>(first),
                            font.last, font.antialias, font, why))
        throw DescriptionError(f.PathOf("file"),
                               "cannot rasterise " + Quoted(f.RequiredText("file")) + ": " + why);
    return font;
}

// The font slots in order; null is an empty slot.
std::vector<std::optional<PackFont>> ReadFonts(const Members& root, const std::string& folder)
{
    return ReadNamedSlots<PackFont>(root, "fonts", "font",
                                    [&](json_object* element, const std::string& path)
                                    { return ReadFont(element, path, folder); });
}

// A layer's own members. All layers are read so before any is given a missing id.
Members ReadLayerFields(json_object* object, const std::string& path, PackLayer& layer)
{
    static const char* const kTypes[] = {"none", "background", "instances", "assets", "tilemap"};
    // The rows for the contents have no targets here. They are read by ReadLayerContents from the
    // Members object this function returns, once the ids of all the room's layers are known.
    const Field fields[] = {
        {"name", layer.name},
        {"type", layer.type, kTypes, kRequired},
        {"id", layer.id, 0, INT32_MAX},
        {"depth", layer.depth, INT32_MIN, INT32_MAX},
        {"x", layer.xoffset},
        {"y", layer.yoffset},
        {"hspeed", layer.hspeed},
        {"vspeed", layer.vspeed},
        {"visible", layer.visible},
        {"background"},
        {"instances"},
        {"tiles"},
        {"sprites"},
        {"sequences"},
        {"tilemap"},
    };
    return Members(object, path, fields);
}

// What a layer of its type holds: a background, instances, tiles and assets, or a tilemap.
void ReadLayerContents(const Members& l, PackLayer& layer,
                       const std::vector<std::optional<PackSprite>>& sprites,
                       const std::vector<std::optional<PackBackground>>& tilesets,
                       const std::vector<std::string>& sequences)
{
    // typeKeys and keyType are parallel: typeKeys[i] is allowed just on a layer of type
    // keyType[i]. The three asset keys share one type. A new content key needs an entry in both
    // arrays and a higher bound in the loop below.
    const char* const typeKeys[] = {"background", "instances", "tiles", "sprites", "sequences", "tilemap"};
    const int32_t keyType[] = {kPackLayerBackground, kPackLayerInstances, kPackLayerAssets,
                               kPackLayerAssets,     kPackLayerAssets,    kPackLayerTilemap};
    for (size_t i = 0; i < 6; ++i)
        if (l.Get(typeKeys[i]) && keyType[i] != layer.type)
            throw DescriptionError(l.PathOf(typeKeys[i]), "not for a layer of this type");
    if (json_object* object = l.Get("background"))
    {
        const Field fields[] = {
            {"visible", layer.backgroundVisible},
            {"foreground", layer.foreground},
            {"sprite"},
            {"htiled", layer.htiled},
            {"vtiled", layer.vtiled},
            {"stretch", layer.stretch},
            {"colour", layer.colour, 0, UINT32_MAX},
            {"imageIndex", layer.imageIndex},
            {"imageSpeed", layer.imageSpeed},
            {"speedType", layer.speedType, 0, 1},
        };
        const Members b(object, l.PathOf("background"), fields);
        // The sprite is optional and gives -1 when absent, so a background layer may consist of a
        // colour alone.
        layer.sprite = NamedSlot(b, "sprite", sprites, "sprite");
    }
    const std::vector<json_object*> ids = Elements(l, "instances");
    // A layer lists its instances by id and not by position in the room's "instances" array. An
    // instance that is to be placed on a layer therefore normally has its id written out in the
    // description.
    for (size_t i = 0; i < ids.size(); ++i)
        layer.instances.push_back(static_cast<int32_t>(
            Members::IntegerValue(ids[i], ElementPath(l, "instances", i), 0, INT32_MAX)));
    const std::vector<json_object*> tiles = Elements(l, "tiles");
    // The null counter selects the layer form of ReadTile: the tile names a sprite and has neither
    // a depth nor an id.
    for (size_t i = 0; i < tiles.size(); ++i)
        layer.tiles.push_back(ReadTile(tiles[i], ElementPath(l, "tiles", i), sprites, nullptr));
    for (const char* key : {"sprites", "sequences"})
    {
        // The key decides which list the assets go into and which keys ReadAsset accepts, so both
        // lists can share the loop.
        const bool sequence = std::strcmp(key, "sequences") == 0;
        const std::vector<json_object*> assets = Elements(l, key);
        for (size_t i = 0; i < assets.size(); ++i)
            (sequence ? layer.sequences : layer.sprites)
                .push_back(ReadAsset(assets[i], ElementPath(l, key, i), sprites, sequences, sequence));
    }
    if (json_object* object = l.Get("tilemap"))
    {
        const Field fields[] = {
            {"tileset"},
            {"width", layer.width, 0, INT32_MAX},
            {"height", layer.height, 0, INT32_MAX},
            {"data"},
            {"rows"},
        };
        const Members t(object, l.PathOf("tilemap"), fields);
        json_object* tileset = t.Get("tileset");
        // The tileset may be given by name or as a slot number. A string is looked up; otherwise
        // the member is read as an integer from -1 up, and an absent key keeps the layer's
        // default.
        if (tileset && json_object_is_type(tileset, json_type_string))
            layer.tileset = NamedSlot(t, "tileset", tilesets, "tileset");
        else
            t.Read({"tileset", layer.tileset, -1, INT32_MAX});
        if (t.Get("data") && t.Get("rows")) throw DescriptionError(t.PathOf("rows"), "not with \"data\"");
        // Both sides are non-negative 32-bit values, so their product fits in 64 bits, whereas a
        // 32-bit multiplication could overflow and let a wrong cell count match.
        const uint64_t cells = uint64_t(layer.width) * uint64_t(layer.height);
        if (t.Get("rows"))
        {
            const std::vector<json_object*> rows = Elements(t, "rows");
            // Counting the rows here and the cells of each row in ReadCellRow together ensures
            // that tileData ends with exactly width × height words, row after row.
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
            // With neither form given, the size is backed by no data, so two numbers could ask for
            // any amount of memory. The limit of 2^26 cells still allows a map of 8192 × 8192. The
            // other two forms are bounded by what the description contains.
            if (cells > kMostEmptyCells) throw DescriptionError(t.Path(), "too many cells without \"rows\"");
            layer.tileData.assign(cells, 0);
        }
    }
}

// Placed instances in two passes: every id given is seen before a missing one is given out.
void ReadPlacedInstances(const Members& r, PackRoom& room, const std::map<std::string, uint32_t>& rows,
                         const std::vector<std::optional<PackObject>>& objects, IdCounter& instanceIds)
{
    const std::vector<json_object*> instances = Elements(r, "instances");
    // Sized once before the loop, so the field rows can bind to elements in place and the second
    // pass finds instance i beside placed[i].
    room.instances.resize(instances.size());
    std::vector<Members> placed;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        PackPlacedInstance& instance = room.instances[i];
        const Field fields[] = {
            {"object", kRequired},
            {"x", instance.x, INT32_MIN, INT32_MAX},
            {"y", instance.y, INT32_MIN, INT32_MAX},
            {"id", instance.id, 1, INT32_MAX},
            {"creationCode"},
            {"preCreationCode"},
            {"scaleX", instance.xscale},
            {"scaleY", instance.yscale},
            {"imageSpeed", instance.imageSpeed},
            {"imageIndex", instance.imageIndex, INT32_MIN, INT32_MAX},
            {"colour", instance.colour, 0, UINT32_MAX},
            {"angle", instance.angle},
        };
        const Members& p = placed.emplace_back(instances[i], ElementPath(r, "instances", i), fields);
        // First pass: ids that were given raise the counter and nothing is handed out yet. With
        // last at 100000, an instance without an id followed by one with 100005 makes the first
        // get 100006, not an id that may be taken further down the list.
        if (p.Get("id")) instanceIds.See(instance.id);
    }
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const Members& p = placed[i];
        PackPlacedInstance& instance = room.instances[i];
        instance.object = NamedSlot(p, "object", objects, "object");
        // Whether an id was given is asked of the description and not judged by the value, since
        // instance.id may hold a default. The counter is shared by all rooms, so numbering goes on
        // from one room to the next.
        if (!p.Get("id")) instance.id = instanceIds.Next();
        instance.creationCode = OptionalRow(p, "creationCode", rows);
        instance.preCreationCode = OptionalRow(p, "preCreationCode", rows);
    }
}

// Reads one room after everything it refers to: objects, sprites and tilesets are complete lists,
// and sequences are known by name. The two counters are passed by reference because the ids handed
// out here must not come back in the next room.
PackRoom ReadRoom(json_object* object, const std::string& path, const std::map<std::string, uint32_t>& rows,
                  const std::vector<std::optional<PackObject>>& objects,
                  const std::vector<std::optional<PackSprite>>& sprites,
                  const std::vector<std::optional<PackBackground>>& tilesets,
                  const std::vector<std::string>& sequences, IdCounter& instanceIds, IdCounter& tileIds)
{
    PackRoom room;
    const Field fields[] = {
        {"name", room.name, kRequired},
        {"caption", room.caption},
        {"width", room.width, 0, INT32_MAX},
        {"height", room.height, 0, INT32_MAX},
        {"speed", room.speed, 0, INT32_MAX},
        {"persistent", room.persistent},
        {"colour", room.colour, 0, UINT32_MAX},
        {"showColour", room.showColour},
        {"creationCode"},
        {"enableViews", room.enableViews},
        {"clearViewBackground", room.clearViewBackground},
        {"clearDisplayBuffer", room.clearDisplayBuffer},
        {"backgrounds"},
        {"views"},
        {"instances"},
        {"tiles"},
        {"physics"},
        {"layers"},
        {"sequences"},
    };
    const Members r(object, path, fields);
    if (room.name.empty()) throw DescriptionError(r.PathOf("name"), "empty room name");
    room.creationCode = OptionalRow(r, "creationCode", rows);

    const std::vector<json_object*> backgrounds = Elements(r, "backgrounds");
    // The limit of 8 applies to the legacy backgrounds and, below, to the views. Fewer may be
    // given; whatever the layout needs beyond that is not filled up here.
    if (backgrounds.size() > 8) throw DescriptionError(r.PathOf("backgrounds"), "more than 8 backgrounds");
    for (size_t i = 0; i < backgrounds.size(); ++i)
    {
        PackRoomBackground background;
        const Field backgroundFields[] = {
            {"visible", background.visible},
            {"foreground", background.foreground},
            {"index", background.index, -1, INT32_MAX},
            {"x", background.x, INT32_MIN, INT32_MAX},
            {"y", background.y, INT32_MIN, INT32_MAX},
            {"htiled", background.htiled},
            {"vtiled", background.vtiled},
            {"hspeed", background.hspeed, INT32_MIN, INT32_MAX},
            {"vspeed", background.vspeed, INT32_MIN, INT32_MAX},
            {"stretch", background.stretch},
        };
        const Members b(backgrounds[i], ElementPath(r, "backgrounds", i), backgroundFields);
        room.backgrounds.push_back(background);
    }
    const std::vector<json_object*> views = Elements(r, "views");
    if (views.size() > 8) throw DescriptionError(r.PathOf("views"), "more than 8 views");
    for (size_t i = 0; i < views.size(); ++i)
    {
        PackRoomView view;
        const Field viewFields[] = {
            {"visible", view.visible},
            {"x", view.x, INT32_MIN, INT32_MAX},
            {"y", view.y, INT32_MIN, INT32_MAX},
            {"width", view.width, INT32_MIN, INT32_MAX},
            {"height", view.height, INT32_MIN, INT32_MAX},
            {"portX", view.portX, INT32_MIN, INT32_MAX},
            {"portY", view.portY, INT32_MIN, INT32_MAX},
            {"portWidth", view.portWidth, INT32_MIN, INT32_MAX},
            {"portHeight", view.portHeight, INT32_MIN, INT32_MAX},
            {"borderX", view.borderX, INT32_MIN, INT32_MAX},
            {"borderY", view.borderY, INT32_MIN, INT32_MAX},
            {"speedX", view.speedX, INT32_MIN, INT32_MAX},
            {"speedY", view.speedY, INT32_MIN, INT32_MAX},
            {"follow"},
        };
        const Members v(views[i], ElementPath(r, "views", i), viewFields);
        // The followed object is stored as its slot, or -1 when the view follows nothing.
        view.follow = NamedSlot(v, "follow", objects, "object");
        room.views.push_back(view);
    }

    ReadPlacedInstances(r, room, rows, objects, instanceIds);

    const std::vector<json_object*> tiles = Elements(r, "tiles");
    // Passing the counter selects the legacy form of ReadTile. Tile ids are counted apart from
    // instance ids, so the same number may occur in both.
    for (size_t i = 0; i < tiles.size(); ++i)
        room.tiles.push_back(ReadTile(tiles[i], ElementPath(r, "tiles", i), sprites, &tileIds));

    if (json_object* physics = r.Get("physics"))
    {
        const Field physicsFields[] = {
            {"gravityX", room.gravityX},
            {"gravityY", room.gravityY},
            {"pixelsToMetres", room.pixelsToMetres},
        };
        const Members p(physics, r.PathOf("physics"), physicsFields);
        // As with objects, the presence of "physics" is the switch. An empty object turns it on
        // with PackRoom's default gravity and scale.
        room.physics = true;
    }

    if (r.Get("layers"))
    {
        const std::vector<json_object*> layers = Elements(r, "layers");
        // Layers are optional as a whole: an empty array gives a room with a list of no layers, an
        // absent key a room without the list. The vector gets its final size here, so references
        // to its elements stay valid through both loops.
        room.layers.emplace(layers.size());
        std::vector<Members> records;
        int32_t lastId = 0;
        for (size_t i = 0; i < layers.size(); ++i)
        {
            // Reads each layer's own members and keeps its Members object for the second loop. By
            // the end of this loop lastId is the largest id in use, so ids given out below cannot
            // clash with one written further down the list.
            records.push_back(ReadLayerFields(layers[i], ElementPath(r, "layers", i), (*room.layers)[i]));
            lastId = std::max(lastId, (*room.layers)[i].id);
        }
        for (size_t i = 0; i < layers.size(); ++i)
        {
            PackLayer& layer = (*room.layers)[i];
            ReadLayerContents(records[i], layer, sprites, tilesets, sequences);
            // Layer ids start over in each room, unlike instance and tile ids. With given ids 3
            // and 7, the first layer without one gets 8. The comparison with INT32_MAX keeps the
            // increment from overflowing.
            if (!records[i].Get("id")) layer.id = lastId == INT32_MAX ? lastId : ++lastId;
        }
    }
    if (r.Get("sequences"))
    {
        // Names of sequences the room plays on its own layer.
        const std::vector<json_object*> names = Elements(r, "sequences");
        // Engaged even when the array is empty, so that an empty list remains different from an
        // absent one. Elements are slot numbers found by name in the list from SequenceNamesOf.
        room.sequences.emplace();
        for (size_t i = 0; i < names.size(); ++i)
        {
            const std::string at = ElementPath(r, "sequences", i);
            const std::string name = Members::TextValue(names[i], at);
            const auto found = std::find(sequences.begin(), sequences.end(), name);
            if (found == sequences.end()) throw DescriptionError(at, "unknown sequence " + Quoted(name));
            room.sequences->push_back(static_cast<int32_t>(found - sequences.begin()));
        }
    }
    return room;
}

std::vector<std::optional<PackRoom>> ReadRooms(const Members& root,
                                               const std::map<std::string, uint32_t>& rows,
                                               const std::vector<std::optional<PackObject>>& objects,
                                               const std::vector<std::optional<PackSprite>>& sprites,
                                               const std::vector<std::optional<PackBackground>>& tilesets,
                                               const std::vector<std::string>& sequences, PackHeader& header)
{
    std::vector<std::optional<PackRoom>> rooms;
    // Both counters start from the header's values and live as long as the loop over the rooms. An
    // id given in one room therefore also pushes up what later rooms are handed.
    IdCounter instanceIds{header.lastInstanceId}, tileIds{header.lastTileId};
    const std::vector<json_object*> slots = Elements(root, "rooms");
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (json_object_is_type(slots[i], json_type_null))
        {
            rooms.emplace_back();
            continue;
        }
        const std::string path = ElementPath(root, "rooms", i);
        PackRoom room =
            ReadRoom(slots[i], path, rows, objects, sprites, tilesets, sequences, instanceIds, tileIds);
        if (SlotOf(rooms, room.name))
            throw DescriptionError(path + ".name", "room " + Quoted(room.name) + " listed twice");
        rooms.push_back(room);
        // Checks the whole list after each room is added, not once at the end. A fault is then
        // reported with the path of the room that brought it in, which a single final check could
        // not tell.
        const std::string fault = Pack_CheckRooms(rooms);
        if (!fault.empty()) throw DescriptionError(path, fault);
    }
    // The header names the largest ids the rooms use, so ids made at run time follow them.
    header.lastInstanceId = static_cast<uint32_t>(std::min<int64_t>(instanceIds.last, UINT32_MAX));
    // The counter is wider than the header's field, so it is limited to 32 bits before the
    // conversion. Because header is changed here, it must not be packed before the rooms have been
    // read.
    header.lastTileId = static_cast<uint32_t>(std::min<int64_t>(tileIds.last, UINT32_MAX));
    return rooms;
}
} // namespace

// Works in two stages: the readers turn the description into records, then the Pack_ functions add
// chunks to file. Errors in the description are thrown as DescriptionError and become a false
// result with the path and reason in error. Texture groups, fonts and embedded images are still
// read during the second stage, so file may be partly filled when the result is false and should
// then be discarded.
bool Pack_ReadDescription(const char* text, size_t length, PackFile& file, std::string& error,
                          const std::string& folder, PackGroupFiles* groupFiles)
{
    error.clear();
    const std::unique_ptr<json_object, JsonDeleter> root = ParseStrict(text, length, "description", error);
    if (!root) return false;

    try
    {
        // The accepted top-level keys, without targets; each is fetched by the reader of its
        // section. A new section has to be entered here first, or descriptions that use it are
        // refused.
        const Field sections[] = {"header",         "options", "code",        "scripts",    "globalInit",
                                  "gameEnd",        "sprites", "tilesets",    "objects",    "rooms",
                                  "timelines",      "tags",    "audioGroups", "sounds",     "textureGroups",
                                  "embeddedImages", "shaders", "fonts",       "animCurves", "sequences",
                                  "extensions",     "paths",   "bytecode"};
        const Members m(root.get(), "$", sections);
        PackHeader header = ReadHeader(m);
        const PackOptions options = ReadOptions(m);
        // Code references name compiled functions, or bytecode entries when the game carries them.
        if (m.Get("bytecode") && m.Get("code"))
            throw DescriptionError(m.PathOf("code"), "not allowed beside \"bytecode\"");
        // At most one of the next two calls adds to rows, since the sections exclude each other.
        // With neither section the map stays empty, and then any reference to code is an error.
        std::map<std::string, uint32_t> rows = ReadCodeRows(m);
        const std::vector<PackCodeEntry> bytecode = ReadBytecode(m, folder, rows);

        std::vector<std::optional<PackScript>> scripts;
        const std::vector<json_object*> slots = Elements(m, "scripts");
        for (size_t i = 0; i < slots.size(); ++i)
        {
            if (json_object_is_type(slots[i], json_type_null))
            {
                scripts.emplace_back();
                continue;
            }
            std::string name;
            const Field fields[] = {{"name", name, kRequired}, {"code", kRequired}};
            const Members s(slots[i], ElementPath(m, "scripts", i), fields);
            // The slot of a script is its position in this list, while the stored row is the
            // position of its function in the code list; the two numbers need not agree.
            scripts.push_back(PackScript{name, RowOf(rows, s.Get("code"), s.PathOf("code"))});
        }
        const std::vector<uint32_t> globalInit = ReadRowList(m, "globalInit", rows);
        const std::vector<uint32_t> gameEnd = ReadRowList(m, "gameEnd", rows);
        // Not const, unlike the other lists: ReadSequences attaches the sprites' own sequences to
        // it much later, when everything that their keys may name has been read.
        std::vector<std::optional<PackSprite>> sprites = ReadSprites(m, folder);
        const std::vector<std::optional<PackObject>> objects = ReadObjects(m, rows, sprites);
        const std::vector<std::optional<PackBackground>> tilesets = ReadTilesets(m, folder);
        // Fetched ahead of the sequences themselves because rooms place sequences by name, while
        // the sequences can be read in full just after the sounds and curves.
        const std::vector<std::string> sequenceNames = SequenceNamesOf(m);
        const std::vector<std::optional<PackRoom>> rooms =
            ReadRooms(m, rows, objects, sprites, tilesets, sequenceNames, header);
        // Follows ReadRooms, which supplies the names, and comes before Pack_Header, which writes
        // the result.
        header.roomOrder = ReadRoomOrder(m, rooms);
        const std::vector<std::optional<PackTimeline>> timelines = ReadTimelines(m, rows);
        const std::vector<std::optional<PackPath>> paths = ReadPaths(m);
        const std::vector<std::optional<PackShader>> shaders = ReadShaders(m, folder);
        // Tags can name seven kinds of asset, so this has to wait for the lists of all of them.
        // The braces fill AssetNames by position, in the order of its members.
        const PackTags tags = ReadTags(m, {scripts, sprites, objects, rooms, tilesets, timelines, shaders});
        const std::vector<std::string> audioGroups = ReadAudioGroups(m);
        const SoundsDescription sounds = ReadSounds(m, audioGroups, folder);
        const std::vector<std::optional<PackExtensionPackage>> extensions = ReadExtensions(m);
        const std::vector<PackCurve> curves = ReadAnimCurves(m);
        // Filled by position, with no labels yet and track ids starting at 0. The same object must
        // serve all sequences, because links may refer to tracks of earlier ones.
        SequenceNames names{sprites, objects, sounds.sounds, scripts, curves, sequenceNames, {}, 0};
        const std::vector<std::optional<PackSequence>> sequences = ReadSequences(m, sprites, names);

        // The header is final by now: the largest ids and the room order are in. From here on,
        // chunks are added to file in the order of the calls.
        Pack_Header(file, header);
        Pack_Options(file, options);
        Pack_Scripts(file, scripts);
        Pack_GlobalScripts(file, globalInit);
        Pack_GameEndScripts(file, gameEnd);
        // Function names resolve against the extensions: EXTN comes first.
        if (m.Get("extensions")) Pack_Extensions(file, extensions);
        if (m.Get("bytecode"))
            Pack_Bytecode(file, bytecode);
        else
            Pack_EmptyFunctions(file);
        // From here on most sections are packed just when their key is present. The test is for
        // the key and not for a filled list, so an empty array still reaches its Pack_ function.
        if (m.Get("audioGroups")) Pack_AudioGroups(file, audioGroups);
        if (m.Get("sounds"))
        {
            Pack_Sounds(file, sounds.sounds);
            Pack_AudioData(file, sounds.entries);
        }
        // Optional: a caller that passes null gets no files for the audio groups. Group 0 has its
        // sounds in the data file, so the loop starts at 1, and groups without sounds are left
        // out. Sounds in group 2 alone give a single file named audiogroup2.dat.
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
        // Copied after ReadSequences has run, so the sprites carry their sequences along. These
        // members stay unset when the key is absent, and the choice of packer below tests for
        // that.
        if (m.Get("sprites")) art.sprites = sprites;
        if (m.Get("tilesets")) art.tilesets = tilesets;
        if (m.Get("fonts")) art.fonts = ReadFonts(m, folder);
        art.newerFontLayout = header.version > 16;
        art.embedded = ReadEmbeddedImages(m, folder);
        // Needs the groups and all art that may name one, so it comes after the assignments above
        // and before any page is built.
        CheckTextureGroups(m, art);
        // Tells tilesets that bring an image from those that are records alone. It decides below
        // whether a description that has tilesets, but no other art, needs texture pages.
        const bool sheets = std::any_of(tilesets.begin(), tilesets.end(),
                                        [](const std::optional<PackBackground>& t) { return t && t->image; });
        // Any sprites, fonts, embedded images, group list or tileset image leads to Pack_Art,
        // which handles the tilesets too. Tilesets without images, and nothing else, go to
        // Pack_Backgrounds instead. One of the two runs at most, so tilesets are not written
        // twice.
        if (art.sprites || sheets || art.fonts || !art.embedded.empty() || m.Get("textureGroups"))
            Pack_Art(file, art, header.runtimeMajor > 1);
        else if (art.tilesets)
            Pack_Backgrounds(file, tilesets, header.runtimeMajor > 1);
        if (m.Get("paths")) Pack_Paths(file, paths);
        if (m.Get("objects")) Pack_Objects(file, objects, header.version);
        if (m.Get("animCurves")) Pack_AnimCurves(file, curves);
        if (m.Get("sequences")) Pack_Sequences(file, sequences);
        if (m.Get("rooms")) Pack_Rooms(file, rooms, header.version);
        if (m.Get("timelines")) Pack_Timelines(file, timelines);
        if (m.Get("shaders")) Pack_Shaders(file, shaders);
        if (m.Get("tags")) Pack_Tags(file, tags);
    }
    catch (const DescriptionError& fault)
    {
        // Just description errors are turned into a result. Other exceptions, such as a failed
        // allocation, pass on to the caller.
        error = fault.what();
        return false;
    }
    return true;
}
