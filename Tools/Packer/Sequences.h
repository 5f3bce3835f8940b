#pragma once
// Animation curves and sequences: the "ACRV" and "SEQN" chunks, and the sequence record a sprite
// carries.
//
// ACRV: an unread word (0), the curve count, the record offsets, then the records: name (text
// offset), an unread word (0), the channel count and the channels. A channel is its name, type,
// iterations, point count and per point x (f32), value (f32) and a third word. An embedded curve
// (inside a key or a track resource) is the same record without its name.
//
// SEQN: an unread word (0), the sequence count, the record offsets (0 for an empty slot), then the
// records: name, loop mode, playback speed (f32), speed type, length (f32), x and y origin,
// volume (f32), then counted lists of message keyframes, tracks, event pairs (event number,
// script name) and moment keyframes. A track: model name (the model after two filler
// characters), name, builtin name number, traits, apply-once flag, the counts of tags (kind, and
// for a link the source track's id), resources (a type name, "VTAnimCurve" followed by an
// embedded curve) and sub-tracks, those lists, then the kind data of a keyed model (real and
// colour tracks an interpolation word first): a counted list of keyframes. A keyframe: frame
// (f32), length (f32), stretch, disabled and a counted list of channel entries, each the channel
// and the key's words for the track's kind. All records and lists are 4-byte aligned.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tools/Packer/Packer.h"

struct PackCurvePoint
{
    float x = 0, value = 0;
    uint32_t extra = 0; // the third word, unread by the runner
    bool operator==(const PackCurvePoint&) const = default;
};

struct PackCurveChannel
{
    std::optional<std::string> name;
    int32_t type = 0; // 0 linear, other values smooth
    int32_t iterations = 16;
    std::vector<PackCurvePoint> points;
    bool operator==(const PackCurveChannel&) const = default;
};

struct PackCurve
{
    std::optional<std::string> name; // written only for the curves of ACRV
    std::vector<PackCurveChannel> channels;
    bool operator==(const PackCurve&) const = default;
};

// One channel entry: the fields its keyframe's kind reads.
struct PackKey
{
    int32_t channel = 0;
    int32_t index = -1;     // graphic: sprite; instance: object; sequence: sequence id
    int32_t imageIndex = 0; // sprite frames
    int32_t sound = -1, emitter = -1, playbackMode = 0; // audio
    uint32_t flagWord = 0;                              // bool: its low byte is the value
    std::optional<std::string> text;                    // string value; a moment's script name
    std::vector<std::optional<std::string>> messages;   // message events
    float value = 0;                                    // real
    uint32_t colour = 0xFFFFFFFFu;                      // colour, red in the low byte
    int32_t curve = -1;                                 // real and colour: a curve of ACRV by id
    std::optional<PackCurve> embedded;                  // real and colour: a curve of the key's own
    bool operator==(const PackKey&) const = default;
};

struct PackKeyframe
{
    float frame = 0, length = 1;
    bool stretch = false, disabled = false;
    std::vector<PackKey> keys;
    bool operator==(const PackKeyframe&) const = default;
};

// A tag record: kind 0 a link (with the source track's id), 1 invisible, 2 disabled; other kinds
// are written as their one word.
struct PackTrackTag
{
    int32_t kind = 0;
    int32_t target = 0; // a link's source track id (load order, from 0)
    bool operator==(const PackTrackTag&) const = default;
};

// A resource record: a type name ("VTAnimCurve" with its curve), or no name (offset 0).
struct PackTrackResource
{
    std::optional<std::string> type = std::string("VTAnimCurve");
    PackCurve curve; // written only for "VTAnimCurve"
    bool operator==(const PackTrackResource&) const = default;
};

struct PackTrack
{
    std::string model = "GroupTrack"; // one of the runner's model names, written after "QX"
    std::optional<std::string> name;
    int32_t builtin = 0; // the parameter a sub-track drives (eBuiltinTrack)
    int32_t traits = 0;
    bool applyOnce = false;
    std::vector<PackTrackTag> tags;
    std::vector<PackTrackResource> resources;
    std::vector<PackTrack> tracks;
    int32_t interpolation = 0; // real and colour tracks
    std::vector<PackKeyframe> keyframes;
    bool operator==(const PackTrack&) const = default;
};

// An event pair: event number (0 create ... 6 asynchronous system event, -1 none), script name.
struct PackEventScript
{
    int32_t event = -1;
    std::optional<std::string> script;
    bool operator==(const PackEventScript&) const = default;
};

struct PackSequence
{
    std::optional<std::string> name;
    int32_t loopmode = 0; // 0 once, 1 loop, 2 ping-pong
    float playbackSpeed = 30;
    int32_t playbackSpeedType = 0; // 0 frames per second, 1 frames per game step
    float length = 0;
    int32_t xorigin = 0, yorigin = 0;
    float volume = 1;
    std::vector<PackKeyframe> messages; // keys: channel and messages
    std::vector<PackTrack> tracks;
    std::vector<PackEventScript> events;
    std::vector<PackKeyframe> moments; // keys: channel and script name (text)
    bool operator==(const PackSequence&) const = default;
};

// Whether a model name has keyframes (and which key words its entries take).
bool Pack_IsKeyedModel(const std::string& model);

// Adds "ACRV" for the curves.
void Pack_AnimCurves(PackFile& file, const std::vector<PackCurve>& curves);
// Adds "SEQN" for the slots (nullopt = empty slot, offset 0).
void Pack_Sequences(PackFile& file, const std::vector<std::optional<PackSequence>>& sequences);
// Writes one sequence record at the end of `chunk`.
void Pack_SequenceRecord(PackChunk& chunk, const PackSequence& sequence);
