// Writing the packer's input for the game's data file.
#include "Tools/GameTools/Pack.h"

#include "Tools/GameTools/Art.h"
#include "Tools/GameTools/Sound.h"
#include "Tools/GameTools/TextFiles.h"
#include "Tools/GameTools/WorldMap.h"
#include "Tools/Packer/Png.h"

#include <json-c/json.h>

#include <filesystem>
#include <memory>

namespace
{
namespace fs = std::filesystem;

// The header's screen flags: vertical sync (0x2), a resizable window (0x40) that may go full
// screen (0x80); the system cursor is hidden (no 0x20) since the game draws its own.
constexpr int32_t kScreenFlags = 0x2 | 0x40 | 0x80;
// Rooms counts up from this id over the whole game, so the first placed instance gets 100001 and
// no two placements share an id, even in different rooms.
constexpr int32_t kFirstInstanceId = 100001;

// The length is passed along with the bytes, so a text holding a zero byte is not cut short.
// json-c copies the bytes, so the caller's string may go away afterwards.
json_object* Text(const std::string& text)
{
    return json_object_new_string_len(text.data(), static_cast<int>(text.size()));
}
// The wide parameter matters for a room's colour, an unsigned 32-bit value: 0xFFFFFFFF is written
// as 4294967295 and not as -1.
json_object* Int(int64_t value)
{
    return json_object_new_int64(value);
}
// The object takes over the caller's reference to the value, so a value put here must not be
// released or added to a second parent. A null value is written as JSON null.
void Put(json_object* object, const char* key, json_object* value)
{
    json_object_object_add(object, key, value);
}
json_object* Pair(int64_t a, int64_t b)
{
    json_object* list = json_object_new_array();
    json_object_array_add(list, Int(a));
    json_object_array_add(list, Int(b));
    return list;
}

// The PNG bytes travel in a std::string built from both iterators, so zero bytes inside the
// picture are kept. False means the write failed, with the error set by the writer.
bool WritePng(const fs::path& path, const PackImage& image, std::string& error)
{
    const std::vector<uint8_t> png = Pack_EncodePng(image);
    return TextFiles_WriteIfChanged(path, std::string(png.begin(), png.end()), error);
}

json_object* Header(const Manifest& manifest)
{
    json_object* header = json_object_new_object();
    Put(header, "name", Text(manifest.game.name));
    Put(header, "displayName", Text(manifest.game.displayName));
    Put(header, "gameId", Int(1));
    Put(header, "width", Int(manifest.game.width));
    Put(header, "height", Int(manifest.game.height));
    // The three bits add up to 0xC2, written as the decimal number 194.
    Put(header, "flags", Int(kScreenFlags));
    Put(header, "gameSpeed", Int(manifest.game.speed));
    // Rooms are listed here by name, in the order they are to run. Their slot positions come
    // separately, from the array that Rooms builds.
    json_object* order = json_object_new_array();
    for (const std::string& room : manifest.roomOrder)
        json_object_array_add(order, Text(room));
    Put(header, "roomOrder", order);
    return header;
}

json_object* Options()
{
    json_object* options = json_object_new_object();
    Put(options, "newAudio", json_object_new_boolean(true));
    Put(options, "showCursor", json_object_new_boolean(false));
    // The constants' values are texts even where they look like numbers, hence "1" in quotes.
    json_object* constants = json_object_new_array();
    for (const auto& [name, value] : {std::pair{"@@SleepMargin", "1"}, std::pair{"VersionMajor", "1"}})
    {
        json_object* c = json_object_new_object();
        Put(c, "name", Text(name));
        Put(c, "value", Text(value));
        json_object_array_add(constants, c);
    }
    Put(options, "constants", constants);
    return options;
}

// The code rows, the script slots (a script's slot is its body's row) and the global-script list.
void Code(const Manifest& manifest, const GameLayout& layout, json_object* root)
{
    // Both arrays get exactly one entry per layout row, so a script's slot number equals its
    // body's row number. With a wrapper in row 0 and its body in row 1, code holds two names and
    // scripts holds null and then the record.
    json_object* code = json_object_new_array();
    json_object* scripts = json_object_new_array();
    for (const CodeRow& row : layout.rows)
    {
        json_object_array_add(code, Text(row.function));
        if (row.kind != CodeRow::Kind::Body)
        {
            // A row that is no script body still takes a slot. Leaving it out would shift the
            // scripts behind it away from their rows.
            json_object_array_add(scripts, nullptr);
            continue;
        }
        json_object* slot = json_object_new_object();
        // The row's script field is used as an index into the manifest's scripts, and it is read
        // for body rows only.
        Put(slot, "name", Text(manifest.scripts[row.script].name));
        Put(slot, "code", Text(row.function));
        json_object_array_add(scripts, slot);
    }
    // The list follows the order of wrapperRows, not that of the rows themselves, and names each
    // wrapper by its function.
    json_object* globals = json_object_new_array();
    for (int32_t row : layout.wrapperRows)
        json_object_array_add(globals, Text(layout.rows[row].function));
    Put(root, "code", code);
    Put(root, "scripts", scripts);
    Put(root, "globalInit", globals);
}

// Draws each sprite's frames, writes them as PNG files and describes them under "sprites". It
// stops at the first picture that cannot be drawn or written, and then adds nothing to root.
bool Sprites(const Manifest& manifest, const GameLayout& layout, const fs::path& folder, json_object* root,
             std::string& error)
{
    ArtFaces faces;
    if (!Art_LoadFaces(manifest, faces, error)) return false;
    // Slots start out null and are filled by index, because fixed indexes can leave gaps and need
    // not follow manifest order. With sprites at 0 and 3 and four slots, slots 1 and 2 are written
    // as null.
    std::vector<json_object*> slots(layout.spriteSlots, nullptr);
    for (size_t i = 0; i < manifest.sprites.size(); ++i)
    {
        const ManifestSprite& sprite = manifest.sprites[i];
        std::vector<PackImage> frames;
        if (!Art_DrawSprite(faces, sprite, frames, error)) return false;
        json_object* record = json_object_new_object();
        Put(record, "name", Text(sprite.name));
        json_object* files = json_object_new_array();
        for (size_t f = 0; f < frames.size(); ++f)
        {
            // The same relative path serves the file on disk and the description, so the two
            // cannot drift apart. Frame 0 of a sprite "sTree" becomes art/sTree_0.png.
            const std::string file = "art/" + sprite.name + "_" + std::to_string(f) + ".png";
            if (!WritePng(folder / file, frames[f], error)) return false;
            json_object_array_add(files, Text(file));
        }
        Put(record, "frames", files);
        Put(record, "origin", Pair(sprite.originX, sprite.originY));
        // Precise sprites ask for a separate mask per frame. The others get a rectangle, and only
        // these look at the sprite's box.
        if (sprite.mask == MaskKind::Precise)
        {
            Put(record, "collision", Text("precise"));
            Put(record, "mask", Text("separate"));
        }
        else
        {
            Put(record, "collision", Text("rectangle"));
            // The box is written as left, top, right, bottom, with "manual" to say it is given.
            // Without one both keys stay out, and the rectangle is left to come from the frames'
            // opaque pixels.
            if (sprite.box)
            {
                Put(record, "bbox", Text("manual"));
                json_object* box = json_object_new_array();
                for (int32_t v : *sprite.box)
                    json_object_array_add(box, Int(v));
                Put(record, "box", box);
            }
        }
        // Written as a double so that a fractional speed such as 0.5 keeps its fraction.
        Put(record, "speed", json_object_new_double(sprite.speed));
        Put(record, "speedType", Int(0));
        // The layout decides where the record goes, so spriteIndex needs an entry for each
        // manifest sprite, and each entry must be below spriteSlots.
        slots[layout.spriteIndex[i]] = record;
    }
    json_object* list = json_object_new_array();
    for (json_object* slot : slots)
        json_object_array_add(list, slot);
    Put(root, "sprites", list);
    return true;
}

// Draws one sheet per tileset and lists the records in manifest order, with no empty slots. Like
// Sprites, it adds to root only once all of them have succeeded.
bool Tilesets(const Manifest& manifest, const fs::path& folder, json_object* root, std::string& error)
{
    json_object* list = json_object_new_array();
    for (const ManifestTileset& tileset : manifest.tilesets)
    {
        PackImage sheet;
        if (!Art_DrawTileset(tileset, sheet, error)) return false;
        const std::string file = "art/" + tileset.name + ".png";
        if (!WritePng(folder / file, sheet, error)) return false;
        json_object* record = json_object_new_object();
        Put(record, "name", Text(tileset.name));
        // Tiles are as large as the world map's cells, so one setting in the manifest sizes both.
        Put(record, "tileWidth", Int(manifest.map.cell));
        Put(record, "tileHeight", Int(manifest.map.cell));
        // Columns equal the count, which describes the sheet as a single row of tiles. The count
        // includes the empty tile 0, so a tileset with 15 drawn tiles has 16.
        Put(record, "columns", Int(tileset.tiles));
        Put(record, "count", Int(tileset.tiles));
        Put(record, "image", Text(file));
        json_object_array_add(list, record);
    }
    Put(root, "tilesets", list);
    return true;
}

// Writes the objects in manifest order, where an object's position is its index. Nothing here can
// fail, so it returns the list instead of taking an error.
json_object* Objects(const Manifest& manifest)
{
    json_object* list = json_object_new_array();
    for (const ManifestObject& object : manifest.objects)
    {
        json_object* record = json_object_new_object();
        Put(record, "name", Text(object.name));
        // An object without a sprite gets no "sprite" key at all, instead of an empty name.
        if (!object.sprite.empty()) Put(record, "sprite", Text(object.sprite));
        Put(record, "visible", json_object_new_boolean(object.visible));
        Put(record, "persistent", json_object_new_boolean(object.persistent));
        Put(record, "depth", Int(object.depth));
        // The event type indexes this table directly, so the order of the names is fixed: 0 is
        // "create" and 14 is "precreate". The type must lie in 0 to 14, as no check is made here.
        static const char* const kTypes[] = {"create",     "destroy", "alarm",   "step",    "collision",
                                             "keyboard",   "mouse",   "other",   "draw",    "keypress",
                                             "keyrelease", "trigger", "cleanup", "gesture", "precreate"};
        json_object* events = json_object_new_array();
        for (const ManifestEvent& event : object.events)
        {
            json_object* e = json_object_new_object();
            Put(e, "type", Text(kTypes[event.type]));
            // A collision names its other object, so it needs no subtype number. Every other event
            // has an empty partner name and writes its number, such as 64 for "Draw_64".
            if (event.with.empty())
                Put(e, "subtype", Int(event.subtype));
            else
                Put(e, "with", Text(event.with));
            Put(e, "code", Text(EventFunctionName(object, event)));
            json_object_array_add(events, e);
        }
        Put(record, "events", events);
        json_object_array_add(list, record);
    }
    return list;
}

// One text per row of a tile map: each run of equal words as "word*n".
json_object* Rows(const std::vector<uint32_t>& cells, int32_t width, int32_t height)
{
    // With a width of 6, the cells 0 0 0 5 5 7 become the text "0*3 5*2 7".
    json_object* rows = json_object_new_array();
    for (int32_t y = 0; y < height; ++y)
    {
        std::string text;
        for (int32_t x = 0; x < width;)
        {
            // Cells are stored row after row. Widening y first keeps the product from overflowing
            // 32 bits on a large map.
            const uint32_t word = cells[size_t(y) * width + x];
            int32_t run = 1;
            // The width test comes first, so a run ends with its row and the cell after the last
            // one is never read.
            while (x + run < width && cells[size_t(y) * width + x + run] == word)
                ++run;
            if (!text.empty()) text += ' ';
            text += std::to_string(word);
            if (run > 1) text += "*" + std::to_string(run);
            // A run is at least 1 long, so x moves on each time and the loop ends exactly at the
            // width.
            x += run;
        }
        json_object_array_add(rows, Text(text));
    }
    return rows;
}

json_object* Rooms(const Manifest& manifest, const PackOptionsGame& options)
{
    json_object* list = json_object_new_array();
    // Declared outside the loop over the rooms so that the ids run on from one room to the next.
    // Adding a placement therefore shifts the ids of all placements after it.
    int64_t nextId = kFirstInstanceId;
    for (const std::optional<ManifestRoom>& slot : manifest.rooms)
    {
        // An empty slot is written as null to keep the later rooms at their indexes. It uses up no
        // instance ids.
        if (!slot)
        {
            json_object_array_add(list, nullptr);
            continue;
        }
        const ManifestRoom& room = *slot;
        json_object* record = json_object_new_object();
        Put(record, "name", Text(room.name));
        Put(record, "width", Int(room.width));
        Put(record, "height", Int(room.height));
        Put(record, "speed", Int(manifest.game.speed));
        Put(record, "colour", Int(room.colour));
        // Views are switched on simply by the room having at least one in the manifest.
        Put(record, "enableViews", json_object_new_boolean(!room.views.empty()));
        json_object* views = json_object_new_array();
        for (const ManifestView& view : room.views)
        {
            json_object* v = json_object_new_object();
            Put(v, "visible", json_object_new_boolean(view.visible));
            Put(v, "x", Int(view.x));
            Put(v, "y", Int(view.y));
            Put(v, "width", Int(view.width));
            Put(v, "height", Int(view.height));
            Put(v, "portWidth", Int(view.portWidth));
            Put(v, "portHeight", Int(view.portHeight));
            json_object_array_add(views, v);
        }
        Put(record, "views", views);

        // Made when the first tile map layer needs it and then shared by the room's other layers,
        // so that water, sand and the rest come from one generated world. It belongs to one room
        // because its size depends on the room's.
        std::unique_ptr<WorldMap> map;
        // Instances are gathered for the whole room, while each layer lists only the ids of its
        // own. The id is what ties the two together.
        json_object* instances = json_object_new_array();
        json_object* layers = json_object_new_array();
        for (const ManifestLayer& layer : room.layers)
        {
            json_object* l = json_object_new_object();
            Put(l, "name", Text(layer.name));
            Put(l, "depth", Int(layer.depth));
            if (layer.type == "instances")
            {
                Put(l, "type", Text("instances"));
                json_object* ids = json_object_new_array();
                for (const ManifestPlacement& p : layer.instances)
                {
                    json_object* instance = json_object_new_object();
                    Put(instance, "object", Text(p.object));
                    Put(instance, "x", Int(p.x));
                    Put(instance, "y", Int(p.y));
                    Put(instance, "id", Int(nextId));
                    json_object_array_add(instances, instance);
                    // The counter moves on only here, after the instance record has used the same
                    // value. The first placement writes 100001 in both places and the second
                    // 100002.
                    json_object_array_add(ids, Int(nextId++));
                }
                Put(l, "instances", ids);
            }
            else if (layer.type == "background")
            {
                Put(l, "type", Text("background"));
                // The background is repeated in both directions, so a sprite smaller than the room
                // still covers it.
                json_object* b = json_object_new_object();
                Put(b, "visible", json_object_new_boolean(true));
                Put(b, "sprite", Text(layer.sprite));
                Put(b, "htiled", json_object_new_boolean(true));
                Put(b, "vtiled", json_object_new_boolean(true));
                Put(l, "background", b);
            }
            else
            {
                // Any type other than "instances" and "background" ends up here, so a new layer
                // type needs its own branch above.
                Put(l, "type", Text("tilemap"));
                json_object* t = json_object_new_object();
                Put(t, "tileset", Text(layer.tileset));
                if (options.lean)
                {
                    // One empty cell at the origin: every other pixel reads -1 (outside), false
                    // as an empty cell reads. (A map without cells raises "tilemap element
                    // corrupted" on every pixel read.)
                    Put(t, "width", Int(1));
                    Put(t, "height", Int(1));
                    // Gives a single row with the text "0". No world is generated in this branch,
                    // which also saves the time that would take.
                    Put(t, "rows", Rows({0}, 1, 1));
                }
                else
                {
                    if (!map)
                        map =
                            std::make_unique<WorldMap>(WorldMap_Make(manifest.map, room.width, room.height));
                    Put(t, "width", Int(map->width));
                    Put(t, "height", Int(map->height));
                    // The result of Layer is dereferenced at once, so the layer's map name must be
                    // one the world map knows.
                    Put(t, "rows", Rows(*map->Layer(layer.map), map->width, map->height));
                }
                Put(l, "tilemap", t);
            }
            json_object_array_add(layers, l);
        }
        Put(record, "instances", instances);
        Put(record, "layers", layers);
        json_object_array_add(list, record);
    }
    return list;
}

// Synthesises each sound, writes it as a WAVE file and lists it in manifest order.
bool Sounds(const Manifest& manifest, const fs::path& folder, json_object* root, std::string& error)
{
    json_object* list = json_object_new_array();
    for (const ManifestSound& sound : manifest.sounds)
    {
        std::vector<float> samples;
        if (!Sound_Synthesise(sound, samples, error)) return false;
        const std::vector<uint8_t> wave = Sound_Wave(samples);
        const std::string file = "sound/" + sound.name;
        if (!TextFiles_WriteIfChanged(folder / (file + ".wav"), std::string(wave.begin(), wave.end()), error))
            return false;
        json_object* record = json_object_new_object();
        Put(record, "name", Text(sound.name));
        Put(record, "kind", Text(sound.kind));
        // The WAVE file is written for each sound, but only the "wave" kind refers to it. A sound
        // "chop" of another kind names sound/chop.ogg, which must be encoded from sound/chop.wav
        // before packing.
        Put(record, "data", Text(file + (sound.kind == "wave" ? ".wav" : ".ogg")));
        json_object_array_add(list, record);
    }
    Put(root, "sounds", list);
    return true;
}

// Empty font slots become null, as with rooms, so that the fonts behind them keep their indexes.
json_object* Fonts(const Manifest& manifest)
{
    json_object* list = json_object_new_array();
    for (const std::optional<ManifestFont>& font : manifest.fonts)
    {
        if (!font)
        {
            json_object_array_add(list, nullptr);
            continue;
        }
        json_object* record = json_object_new_object();
        Put(record, "name", Text(font->name));
        Put(record, "file", Text(font->file));
        Put(record, "size", Int(font->size));
        Put(record, "first", Int(font->first));
        Put(record, "last", Int(font->last));
        json_object_array_add(list, record);
    }
    return list;
}
} // namespace

bool Pack_WriteGameInput(const Manifest& manifest, const GameLayout& layout, const std::string& folderName,
                         const PackOptionsGame& options, std::string& error)
{
    const fs::path folder(folderName);
    // The error code only keeps the calls from throwing. Whether the folders are there is settled
    // by the test below, which also accepts folders that existed before.
    std::error_code code;
    fs::create_directories(folder / "art", code);
    fs::create_directories(folder / "sound", code);
    if (!fs::is_directory(folder / "art") || !fs::is_directory(folder / "sound"))
    {
        error = folderName + ": cannot make the folder";
        return false;
    }
    // Releasing root also frees each value that has been attached to it, on the early returns as
    // well as at the end.
    std::unique_ptr<json_object, void (*)(json_object*)> root(json_object_new_object(),
                                                              [](json_object* o) { json_object_put(o); });
    Put(root.get(), "header", Header(manifest));
    Put(root.get(), "options", Options());
    Code(manifest, layout, root.get());
    // Pictures and sounds are written while the description is built, and game.json comes last. A
    // failure on the way can leave new art files behind, but the old game.json stays as it was.
    if (!Sprites(manifest, layout, folder, root.get(), error)) return false;
    if (!Tilesets(manifest, folder, root.get(), error)) return false;
    Put(root.get(), "objects", Objects(manifest));
    Put(root.get(), "rooms", Rooms(manifest, options));
    if (!Sounds(manifest, folder, root.get(), error)) return false;
    Put(root.get(), "fonts", Fonts(manifest));
    // The returned characters belong to root, so they are copied into a string while it is alive.
    // Without the no-escape flag, paths would be written as "art\/name.png".
    const std::string text =
        json_object_to_json_string_ext(root.get(), JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
    return TextFiles_WriteIfChanged(folder / "game.json", text + "\n", error);
}
