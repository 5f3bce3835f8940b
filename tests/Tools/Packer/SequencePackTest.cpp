// Animation curves and sequences in the description: the records they stand for, names of assets,
// track labels made load-order ids (the sprites' sequences first), and the faults refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/Packer/Description.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Sequences.h"
#include "Tools/Packer/Sprites.h"
#include "Tools/Packer/TextureGroups.h"

namespace
{
// Returns an empty vector on refusal. Some callers ignore the result and look only at error.
std::vector<uint8_t> PackJson(const std::string& json, std::string& error)
{
    PackFile file;
    if (!Pack_ReadDescription(json.data(), json.size(), file, error)) return {};
    return file.Build();
}

// Scripts, a sprite whose sequence has one labelled track, an object, then `more` members.
std::string Description(const std::string& more)
{
    // The text closes the "objects" array without a trailing comma, so a non-empty more must begin
    // with one. The sprite's track takes the label "frames", which the sequences added through
    // more can link to but not use again.
    return R"({
  "code": ["ksc_Script_scr_a"],
  "scripts": [{ "name": "scr_a", "code": "ksc_Script_scr_a" }],
  "sprites": [{ "name": "spr", "sequence": { "name": "own", "origin": [2, 3],
      "tracks": [{ "model": "SpriteFramesTrack", "label": "frames",
                   "keyframes": [{ "frame": 0, "keys": [{ "imageIndex": 1 }] }] }] } }],
  "objects": [{ "name": "obj" }])" +
           more + "\n}";
}

PackKey Key(int32_t channel)
{
    PackKey key;
    key.channel = channel;
    return key;
}

// Takes the keys by value so they can be moved into the keyframe; frame, length and the flags keep
// their defaults.
PackKeyframe Frame(std::vector<PackKey> keys)
{
    PackKeyframe keyframe;
    keyframe.keys = std::move(keys);
    return keyframe;
}
} // namespace

TEST(SequenceDescription, StandsForTheBuilderCalls)
{
    // One track per kind of key, so each way of storing a key's value is compared. "main" refers
    // to "other", which comes after it and behind an empty slot.
    const std::string json = Description(R"(,
  "animCurves": [{ "name": "c", "channels": [{ "points": [[0, 1], [1, 2]] }] }],
  "sequences": [
    { "name": "main", "loop": "pingpong", "speed": 2, "speedType": 1, "length": 9, "volume": 0.5,
      "events": [{ "event": "endstep", "script": "scr_a" }],
      "tracks": [
        { "model": "GraphicTrack", "name": "g", "visible": false, "enabled": false, "traits": 3, "applyOnce": true,
          "curves": [{ "channels": [{ "type": "smooth", "points": [[0, 0]] }] }],
          "keyframes": [{ "frame": 1, "length": 2, "stretch": true, "disabled": true,
                          "keys": [{ "channel": 4, "sprite": "spr" }] }],
          "tracks": [{ "model": "ColourTrack", "parameter": "image_blend", "interpolation": 0,
                       "keyframes": [{ "keys": [{ "colour": 255, "curve": { "channels": [] } }] }] }] },
        { "model": "InstanceTrack", "keyframes": [{ "keys": [{ "object": "obj" }] }] },
        { "model": "SequenceTrack", "keyframes": [{ "keys": [{ "sequence": "other" }] }] },
        { "model": "BoolTrack", "keyframes": [{ "keys": [{ "value": true }] }] },
        { "model": "StringTrack", "keyframes": [{ "keys": [{ "value": "s" }] }] },
        { "model": "RealTrack", "link": "frames", "keyframes": [{ "keys": [{ "value": 4, "curve": "c" }] }] },
        { "model": "ClipMaskTrack", "tracks": [{ "model": "ClipMask_Mask" }, { "model": "ClipMask_Subject" }] }
      ] },
    null,
    { "name": "other" }
  ])");
    std::string error;
    const std::vector<uint8_t> bytes = PackJson(json, error);
    ASSERT_EQ(error, "");

    PackFile file;
    Pack_Header(file, PackHeader{});
    Pack_Options(file, PackOptions{});
    // The script is stored with the index of its function in "code", here 0. The script lists that
    // follow are written empty.
    Pack_Scripts(file, {PackScript{"scr_a", 0}});
    Pack_GlobalScripts(file, {});
    Pack_GameEndScripts(file, {});
    Pack_EmptyFunctions(file);
    PackSprite sprite;
    sprite.name = "spr";
    PackSequence own;
    own.name = "own";
    own.xorigin = 2;
    own.yorigin = 3;
    // The label "frames" leaves nothing on the track itself. Its only effect is the id that the
    // link in "main" resolves to.
    PackTrack frames;
    frames.model = "SpriteFramesTrack";
    PackKey image;
    image.imageIndex = 1;
    frames.keyframes = {Frame({image})};
    own.tracks = {frames};
    sprite.sequence = own;
    PackArt art;
    art.sprites = std::vector<std::optional<PackSprite>>{sprite};
    Pack_Art(file, art, true);
    PackObject object;
    object.name = "obj";
    Pack_Objects(file, {object});
    PackCurveChannel channel;
    // The JSON channel has no type, so 0 is the default, and "smooth" further down is 1. Points
    // are x, value.
    channel.type = 0;
    channel.points = {{0, 1}, {1, 2}};
    Pack_AnimCurves(file, {PackCurve{"c", {channel}}});

    PackSequence main;
    main.name = "main";
    // "pingpong" becomes loop mode 2.
    main.loopmode = 2;
    main.playbackSpeed = 2;
    main.playbackSpeedType = 1;
    main.length = 9;
    main.volume = 0.5f;
    // The event name becomes the number 5, while the script is kept by name, not by slot. The name
    // is still checked against the script list when the description is read.
    main.events = {{5, "scr_a"}};
    PackTrack g;
    g.model = "GraphicTrack";
    g.name = "g";
    g.traits = 3;
    g.applyOnce = true;
    // "visible" and "enabled" have no fields of their own: each one set to false adds a tag with
    // value 0.
    g.tags = {{1, 0}, {2, 0}};
    PackTrackResource resource;
    // A curve listed under a track's "curves" is embedded in the track as a resource and doesn't
    // take a slot in "animCurves". Its channel has no name, and "smooth" gives type 1.
    resource.curve.channels = {PackCurveChannel{std::nullopt, 1, 16, {{0, 0}}}};
    g.resources = {resource};
    PackKey sprited = Key(4);
    // The sprite's name becomes its slot, 0, in the same index field that the object and sequence
    // keys use below.
    sprited.index = 0;
    g.keyframes = {PackKeyframe{1, 2, true, true, {sprited}}};
    PackTrack blend;
    blend.model = "ColourTrack";
    // The parameter name "image_blend" is stored as the number 20. The JSON's interpolation of 0
    // needs no line here because it equals the field's default.
    blend.builtin = 20;
    PackKey colour;
    colour.colour = 255;
    // A key's "curve" may be an object or a name. An object, even one without channels, is
    // embedded in the key; a name becomes a slot, as in the real track below.
    colour.embedded = PackCurve{};
    blend.keyframes = {Frame({colour})};
    g.tracks = {blend};
    PackTrack instance, nested, flag, text, real, clip, mask, subject;
    instance.model = "InstanceTrack";
    PackKey objectKey;
    objectKey.index = 0;
    instance.keyframes = {Frame({objectKey})};
    nested.model = "SequenceTrack";
    PackKey sequenceKey;
    // "other" is at slot 2 because the null before it counts.
    sequenceKey.index = 2;
    nested.keyframes = {Frame({sequenceKey})};
    flag.model = "BoolTrack";
    PackKey on;
    // A boolean value is stored as a whole word, 1 for true.
    on.flagWord = 1;
    flag.keyframes = {Frame({on})};
    text.model = "StringTrack";
    PackKey s;
    s.text = "s";
    text.keyframes = {Frame({s})};
    real.model = "RealTrack";
    // The JSON doesn't give an interpolation for this track, so 1 is what the description uses for
    // a real track by default, unlike the 0 the struct starts with.
    real.interpolation = 1;
    real.tags = {{0, 0}}; // the sprite's track took id 0
    PackKey four;
    four.value = 4;
    // The name "c" resolves to slot 0 of "animCurves". The key carries both a plain value and a
    // curve.
    four.curve = 0;
    real.keyframes = {Frame({four})};
    clip.model = "ClipMaskTrack";
    mask.model = "ClipMask_Mask";
    subject.model = "ClipMask_Subject";
    // Mask and subject are child tracks of the clip track, not entries in the sequence's own track
    // list.
    clip.tracks = {mask, subject};
    main.tracks = {g, instance, nested, flag, text, real, clip};
    PackSequence other;
    other.name = "other";
    // The sequences go last because that is where the description puts them; a different order of
    // calls would change the bytes.
    Pack_Sequences(file, {main, std::nullopt, other});
    EXPECT_EQ(bytes, file.Build());
}

TEST(SequenceDescription, LayersNameTheirSequences)
{
    std::string error;
    const std::string json = Description(R"(,
  "sequences": [{ "name": "a" }, { "name": "b" }],
  "rooms": [{ "name": "r", "layers": [{ "type": "assets", "sequences": [{ "sequence": "b" }] }] }])");
    // This checks only that a known name is accepted and a file comes out. It doesn't look at the
    // slot stored in the layer.
    const std::vector<uint8_t> named = PackJson(json, error);
    ASSERT_EQ(error, "");
    EXPECT_FALSE(named.empty());
    // The result is dropped because the message alone decides. The same error variable is reused,
    // and it was empty after the first call, so the text compared below comes from this one.
    PackJson(Description(R"(,
  "rooms": [{ "name": "r", "layers": [{ "type": "assets", "sequences": [{ "sequence": "zz" }] }] }])"),
             error);
    EXPECT_EQ(error, "$.rooms[0].layers[0].sequences[0].sequence: unknown sequence \"zz\"");
}

TEST(SequenceDescription, RefusesWhatTheRunnerCouldNotResolve)
{
    // A link may only point to a label that was already read, so neither a later label nor the
    // track's own will do. "frames" is refused as a label because the sprite's track in the shared
    // text already has it: labels are shared by all sequences in the file. Which keys are allowed
    // depends on the model, so "sprite" is an unknown key on a RealTrack, while on a GraphicTrack
    // the key is fine and only the name is unknown.
    const struct
    {
        const char* members;
        const char* error;
    } rows[] = {
        {R"("sequences": [{ "name": "a", "tracks": [{ "model": "RealTrack", "link": "later" },
                                               { "model": "RealTrack", "label": "later" }] }])",
         "$.sequences[0].tracks[0].link: no earlier track labelled \"later\""},
        {R"("sequences": [{ "name": "a", "tracks": [{ "model": "RealTrack", "label": "me", "link": "me" }] }])",
         "$.sequences[0].tracks[0].link: no earlier track labelled \"me\""},
        {R"("sequences": [{ "name": "a", "tracks": [{ "model": "GroupTrack", "label": "frames" }] }])",
         "$.sequences[0].tracks[0].label: label \"frames\" used twice"},
        {R"("sequences": [{ "name": "a", "tracks": [{ "model": "Track" }] }])",
         "$.sequences[0].tracks[0].model: expected one of"},
        {R"("sequences": [{ "name": "a", "tracks": [{ "model": "GroupTrack", "keyframes": [] }] }])",
         "$.sequences[0].tracks[0].keyframes: a GroupTrack has no keyframes"},
        {R"("sequences": [{ "name": "a", "tracks": [{ "model": "BoolTrack", "interpolation": 1 }] }])",
         "$.sequences[0].tracks[0].interpolation: only for real and colour tracks"},
        {R"("sequences": [{ "name": "a", "tracks": [{ "model": "RealTrack", "parameter": "size" }] }])",
         "$.sequences[0].tracks[0].parameter: unknown parameter \"size\""},
        {R"("sequences": [{ "name": "a", "tracks": [{ "model": "RealTrack",
              "keyframes": [{ "keys": [{ "sprite": "spr" }] }] }] }])",
         "$.sequences[0].tracks[0].keyframes[0].keys[0].sprite: unknown key"},
        {R"("sequences": [{ "name": "a", "tracks": [{ "model": "GraphicTrack",
              "keyframes": [{ "keys": [{ "sprite": "nope" }] }] }] }])",
         "$.sequences[0].tracks[0].keyframes[0].keys[0].sprite: unknown sprite \"nope\""},
        {R"("sequences": [{ "name": "a", "tracks": [{ "model": "AudioTrack",
              "keyframes": [{ "keys": [{ "sound": "nope" }] }] }] }])",
         "$.sequences[0].tracks[0].keyframes[0].keys[0].sound: unknown sound \"nope\""},
        {R"("sequences": [{ "name": "a", "tracks": [{ "model": "RealTrack",
              "keyframes": [{ "keys": [{ "curve": "nope" }] }] }] }])",
         "$.sequences[0].tracks[0].keyframes[0].keys[0].curve: unknown curve \"nope\""},
        {R"("sequences": [{ "name": "a", "events": [{ "event": "step", "script": "nope" }] }])",
         "$.sequences[0].events[0].script: unknown script \"nope\""},
        {R"("sequences": [{ "name": "a", "moments": [{ "keys": [{ "script": "nope" }] }] }])",
         "$.sequences[0].moments[0].keys[0].script: unknown script \"nope\""},
        {R"("sequences": [{ "name": "a" }, { "name": "a" }])",
         "$.sequences[1].name: sequence \"a\" listed twice"},
        {R"("animCurves": [{ "name": "c" }, { "name": "c" }])",
         "$.animCurves[1].name: curve \"c\" listed twice"},
        {R"("animCurves": [{ "name": "c", "channels": [{ "points": [[0]] }] }])",
         "$.animCurves[0].channels[0].points[0]: expected [x, value]"},
    };
    for (const auto& row : rows)
    {
        std::string error;
        // The rows leave out the comma that must follow the "objects" array, so it is added here.
        PackJson(Description(std::string(",\n  ") + row.members), error);
        // Only the start of the message is compared, since the row for the model gives just
        // "expected one of" without the list of names. If the description is accepted, error stays
        // empty and the check fails, as an empty string doesn't start with the expected text.
        EXPECT_EQ(error.rfind(row.error, 0), 0u) << row.members << "\n -> " << error;
    }
}
