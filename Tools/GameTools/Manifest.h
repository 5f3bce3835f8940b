#pragma once
// The game's manifest (GameData/manifest.json): the one description from which the game's code
// tables (Game/Generated) and its data file are both made. It names the items, the scripts, the
// objects 0-124 with their events, the script and built-in variables and built-in functions the
// code names, and the assets: sprites (each with the recipe its picture is drawn from), tilesets,
// sounds, fonts and rooms, with the parameters of the generated world map.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// How a picture is drawn: a painter's name and its parameters, read by the painter
// (Tools/GameTools/Art.h), which also says which keys each painter takes.
struct ArtRecipe
{
    std::string kind;
    std::map<std::string, std::string> texts;
    std::map<std::string, double> numbers;
    std::map<std::string, bool> flags;
    std::map<std::string, std::vector<std::string>> lists;

    std::string Text(const std::string& key, const std::string& fallback = "") const;
    double Number(const std::string& key, double fallback = 0) const;
    bool Flag(const std::string& key, bool fallback = false) const;
    std::vector<std::string> List(const std::string& key) const;
};

struct ManifestItem
{
    int32_t id = 0;     // ItemId, 1 to 40
    std::string name;   // "Twig"
    std::string object; // its world object, "oTwig"
};

struct ManifestScript
{
    std::string name;
    std::optional<int32_t> row; // a fixed row of its global-script wrapper (its body is the next row)
};

// An event as the compiled-code name spells it: "Step_0", "Draw_64", "Collision_oPlayer".
struct ManifestEvent
{
    std::string key;  // the suffix of the function name
    int32_t type = 0; // the event type (0 create ... 14 pre-create)
    int32_t subtype = 0;
    std::string with; // a collision's other object
};

struct ManifestObject
{
    int32_t index = 0;
    std::string name;
    std::string sprite; // empty: none
    int32_t depth = 0;
    bool persistent = false;
    bool visible = true;
    std::vector<ManifestEvent> events;
};

enum class MaskKind
{
    Box,     // a rectangle: the given box, or the union of the frames' opaque pixels
    Precise, // per-frame masks from the frames' alpha
};

struct ManifestSprite
{
    std::optional<int32_t> index; // a fixed index; absent: the next free one in manifest order
    std::string name;
    int32_t width = 0, height = 0;
    int32_t originX = 0, originY = 0;
    int32_t frames = 1;
    double speed = 0; // frames per second
    MaskKind mask = MaskKind::Box;
    std::optional<std::array<int32_t, 4>> box; // left, top, right, bottom, inclusive
    ArtRecipe art;
};

struct ManifestTileset
{
    std::string name;
    int32_t tiles = 1; // the empty tile 0 included
    ArtRecipe art;
};

struct ManifestSound
{
    std::string name;
    double seconds = 0;
    std::string synth; // "music", "chop", "fall"
    std::string kind;  // the packer's sound kind ("oggMemory", "oggDecoded", "wave")
};

struct ManifestFont
{
    std::string name;
    std::string file;
    int32_t size = 12;
    int32_t first = 32, last = 127;
};

struct ManifestPlacement
{
    std::string object;
    int32_t x = 0, y = 0;
};

struct ManifestLayer
{
    std::string name;
    std::string type; // "instances", "background", "tilemap"
    int32_t depth = 0;
    std::string sprite;  // a background's sprite
    std::string tileset; // a tile map's tileset
    std::string map;     // a tile map's generated layer: "water", "sand", "border", "coll"
    std::vector<ManifestPlacement> instances;
};

struct ManifestView
{
    bool visible = true;
    int32_t x = 0, y = 0, width = 640, height = 480;
    int32_t portWidth = 640, portHeight = 480;
};

struct ManifestRoom
{
    std::string name;
    int32_t width = 640, height = 480;
    uint32_t colour = 0;
    std::vector<ManifestView> views;
    std::vector<ManifestLayer> layers;
};

// The generated world map (Tools/GameTools/WorldMap.h).
struct ManifestMap
{
    uint32_t seed = 1;
    int32_t cell = 16;              // pixels per tile cell
    std::array<int32_t, 2> coast{}; // the coast's distance from each edge: from, to
    std::array<int32_t, 2> land{};  // the square that must be grass on both axes: from, to
    int32_t islands = 0;            // desert islands in the sea
    int32_t border = 2;             // cells of "borderColl" along each edge
};

// The faces the pictures' words are set in (buttons, hints, the title).
struct ManifestArtFonts
{
    std::string regular, bold;
};

struct ManifestGame
{
    std::string name, displayName;
    int32_t width = 0, height = 0, speed = 60;
};

struct Manifest
{
    ManifestGame game;
    ManifestMap map;
    ManifestArtFonts artFonts;
    std::vector<std::string> roomOrder;
    std::vector<ManifestItem> items;
    std::vector<ManifestScript> scripts;
    std::vector<std::string> variables;         // script variables the code names
    std::vector<std::string> reservedVariables; // names that keep the table's ids where they are fixed
    std::vector<std::string> builtinVariables;
    std::vector<std::string> functions;  // built-ins the code calls by row, "@@This@@" first
    std::vector<ManifestObject> objects; // index = position
    std::vector<ManifestSprite> sprites;
    std::vector<ManifestTileset> tilesets;
    std::vector<ManifestSound> sounds;
    std::vector<std::optional<ManifestFont>> fonts; // slots; null: an empty slot
    std::vector<std::optional<ManifestRoom>> rooms; // slots
};

// Reads the manifest text. False with `error` set to one line "$.path: fault" on the first fault:
// unknown keys, wrong types, duplicate names, an object out of its index, an event name that is
// not one of the compiled-code forms, a reference to an asset that does not exist.
bool Manifest_Read(const std::string& text, Manifest& out, std::string& error);
// Reads the manifest file; "<file>: cannot read" when it cannot be opened.
bool Manifest_ReadFile(const std::string& path, Manifest& out, std::string& error);
