// Animation curves and sequences.
#include "Tools/Packer/Sequences.h"

namespace
{
// Key words by model: the kind of each keyed model's entries.
enum class KeyWords
{
    None,
    Index,      // graphic, instance, sequence
    ImageIndex, // sprite frames
    Flag,       // bool
    Text,       // string
    Audio,      // sound, emitter, playback mode
    Real,       // value, curve
    Colour,     // colour, curve
    Messages,   // message events
    Moment,     // an unread word, the script name
};

// Looks the model up by exact, case-sensitive name. A model missing from the table, such as the
// default "GroupTrack", gives None, and Track then writes no keyframe list for it. Messages and
// Moment are never returned here, since Pack_SequenceRecord passes them to Keyframes itself.
KeyWords WordsOf(const std::string& model)
{
    static const struct
    {
        const char* model;
        KeyWords words;
    } kModels[] = {
        {"GraphicTrack", KeyWords::Index},  {"InstanceTrack", KeyWords::Index},
        {"SequenceTrack", KeyWords::Index}, {"SpriteFramesTrack", KeyWords::ImageIndex},
        {"BoolTrack", KeyWords::Flag},      {"StringTrack", KeyWords::Text},
        {"AudioTrack", KeyWords::Audio},    {"RealTrack", KeyWords::Real},
        {"ColourTrack", KeyWords::Colour},
    };
    for (const auto& row : kModels)
        if (model == row.model) return row.words;
    return KeyWords::None;
}

// The pointer refers to the optional's own string, so it is valid only while that string lives
// unchanged. An absent text gives null, which stays distinct from a present but empty one.
const char* TextOf(const std::optional<std::string>& text)
{
    return text ? text->c_str() : nullptr;
}

// Shared tail of ACRV records and embedded curves. It leaves out the curve's own name, so a caller
// that needs the name must write it first.
void Channels(PackChunk& chunk, const PackCurve& curve)
{
    chunk.U32(static_cast<uint32_t>(curve.channels.size()));
    for (const PackCurveChannel& channel : curve.channels)
    {
        chunk.Text(TextOf(channel.name));
        chunk.I32(channel.type);
        chunk.I32(channel.iterations);
        chunk.U32(static_cast<uint32_t>(channel.points.size()));
        for (const PackCurvePoint& point : channel.points)
        {
            chunk.F32(point.x);
            chunk.F32(point.value);
            chunk.U32(point.extra);
        }
    }
}

// A name set on the curve is dropped here. The leading word must stay, because it holds the place
// before the channel count.
void EmbeddedCurve(PackChunk& chunk, const PackCurve& curve)
{
    chunk.U32(0); // unread
    Channels(chunk, curve);
}

// Writes the channel and then just the fields that `words` selects; values set in other fields of
// the key are ignored. The entry carries no mark of its kind, so `words` must match the track's
// model or the list around it.
void Key(PackChunk& chunk, const PackKey& key, KeyWords words)
{
    chunk.I32(key.channel);
    switch (words)
    {
    case KeyWords::Index:
        chunk.I32(key.index);
        break;
    case KeyWords::ImageIndex:
        chunk.I32(key.imageIndex);
        break;
    case KeyWords::Flag:
        chunk.U32(key.flagWord);
        break;
    case KeyWords::Text:
        chunk.Text(TextOf(key.text));
        break;
    case KeyWords::Audio:
        chunk.I32(key.sound);
        chunk.I32(key.emitter);
        chunk.I32(key.playbackMode);
        break;
    case KeyWords::Real:
    case KeyWords::Colour:
        // Real and colour entries differ only in this first word, a float or a packed colour.
        if (words == KeyWords::Real)
            chunk.F32(key.value);
        else
            chunk.U32(key.colour);
        // This flag announces the curve that follows the id. The id is written in both cases: a
        // real key on channel 0 with value 2, curve -1 and no embedded curve gives the words 0,
        // 2.0, 0, -1.
        chunk.U32(key.embedded ? 1 : 0);
        chunk.I32(key.curve);
        if (key.embedded) EmbeddedCurve(chunk, *key.embedded);
        break;
    case KeyWords::Messages:
        chunk.U32(static_cast<uint32_t>(key.messages.size()));
        for (const std::optional<std::string>& message : key.messages)
            chunk.Text(TextOf(message));
        break;
    case KeyWords::Moment:
        chunk.U32(0); // unread
        chunk.Text(TextOf(key.text));
        break;
    case KeyWords::None:
        break;
    }
}

// Every key in the list is written with the same `words`, so one list cannot mix kinds.
void Keyframes(PackChunk& chunk, const std::vector<PackKeyframe>& keyframes, KeyWords words)
{
    chunk.U32(static_cast<uint32_t>(keyframes.size()));
    for (const PackKeyframe& keyframe : keyframes)
    {
        chunk.F32(keyframe.frame);
        chunk.F32(keyframe.length);
        chunk.U32(keyframe.stretch ? 1 : 0);
        chunk.U32(keyframe.disabled ? 1 : 0);
        chunk.U32(static_cast<uint32_t>(keyframe.keys.size()));
        for (const PackKey& key : keyframe.keys)
            Key(chunk, key, words);
    }
}

// Writes the track depth first: each sub-track goes out whole, with its own sub-tracks and
// keyframes, before this track's keyframes.
void Track(PackChunk& chunk, const PackTrack& track)
{
    chunk.Text(("QX" + track.model).c_str());
    chunk.Text(TextOf(track.name));
    chunk.I32(track.builtin);
    chunk.I32(track.traits);
    chunk.U32(track.applyOnce ? 1 : 0);
    // The three counts stand together ahead of the lists, so the loops below must keep the same
    // order: tags, resources, sub-tracks.
    chunk.U32(static_cast<uint32_t>(track.tags.size()));
    chunk.U32(static_cast<uint32_t>(track.resources.size()));
    chunk.U32(static_cast<uint32_t>(track.tracks.size()));
    for (const PackTrackTag& tag : track.tags)
    {
        chunk.I32(tag.kind);
        // Tags vary in length: a link takes two words, another kind one, and its target is then
        // ignored.
        if (tag.kind == 0) chunk.I32(tag.target);
    }
    for (const PackTrackResource& resource : track.resources)
    {
        chunk.Text(TextOf(resource.type));
        // The first test guards the dereference for a nameless resource. Without the exact type
        // name the curve is left out and the resource is its name word alone.
        if (resource.type && *resource.type == "VTAnimCurve") EmbeddedCurve(chunk, resource.curve);
    }
    for (const PackTrack& sub : track.tracks)
        Track(chunk, sub);
    const KeyWords words = WordsOf(track.model);
    // Keyframes held by a track whose model is not keyed are not written, nor is a zero count.
    if (words == KeyWords::None) return;
    if (words == KeyWords::Real || words == KeyWords::Colour) chunk.I32(track.interpolation);
    Keyframes(chunk, track.keyframes, words);
}
} // namespace

// Uses the same table as Track, so the answer always agrees with whether Track writes a keyframe
// list.
bool Pack_IsKeyedModel(const std::string& model)
{
    return WordsOf(model) != KeyWords::None;
}

void Pack_AnimCurves(PackFile& file, const std::vector<PackCurve>& curves)
{
    PackChunk& chunk = file.Add("ACRV");
    chunk.U32(0); // unread
    chunk.U32(static_cast<uint32_t>(curves.size()));
    std::vector<uint32_t> slots;
    // All slots are reserved before the first record, which keeps the offset table unbroken right
    // after the count.
    for (size_t i = 0; i < curves.size(); ++i)
        slots.push_back(chunk.Slot());
    for (size_t i = 0; i < curves.size(); ++i)
    {
        chunk.PointHere(slots[i]);
        chunk.Text(TextOf(curves[i].name));
        chunk.U32(0); // unread
        Channels(chunk, curves[i]);
    }
}

// Writes no offset of its own: the caller must point its slot at the chunk's end first, as
// Pack_Sequences does. The order of the fields is the format, so a field moved here shifts
// everything after it.
void Pack_SequenceRecord(PackChunk& chunk, const PackSequence& sequence)
{
    chunk.Text(TextOf(sequence.name));
    chunk.I32(sequence.loopmode);
    chunk.F32(sequence.playbackSpeed);
    chunk.I32(sequence.playbackSpeedType);
    chunk.F32(sequence.length);
    chunk.I32(sequence.xorigin);
    chunk.I32(sequence.yorigin);
    chunk.F32(sequence.volume);
    Keyframes(chunk, sequence.messages, KeyWords::Messages);
    chunk.U32(static_cast<uint32_t>(sequence.tracks.size()));
    for (const PackTrack& track : sequence.tracks)
        Track(chunk, track);
    chunk.U32(static_cast<uint32_t>(sequence.events.size()));
    for (const PackEventScript& event : sequence.events)
    {
        chunk.I32(event.event);
        chunk.Text(TextOf(event.script));
    }
    Keyframes(chunk, sequence.moments, KeyWords::Moment);
}

void Pack_Sequences(PackFile& file, const std::vector<std::optional<PackSequence>>& sequences)
{
    PackChunk& chunk = file.Add("SEQN");
    chunk.U32(0); // unread
    chunk.U32(static_cast<uint32_t>(sequences.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < sequences.size(); ++i)
        slots.push_back(chunk.Slot());
    for (size_t i = 0; i < sequences.size(); ++i)
    {
        // The slot is skipped but still counted, so later sequences keep their indices: for {A,
        // none, B} the count is 3, the middle offset stays 0 and B remains at index 2.
        if (!sequences[i]) continue;
        chunk.PointHere(slots[i]);
        Pack_SequenceRecord(chunk, *sequences[i]);
    }
}
