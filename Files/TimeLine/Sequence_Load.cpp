/*
 * Builds animation curves and sequences from two chunks of the data file, binds their event
 * scripts, and looks both up by id or name. Sequence_Init must run first, since it fixes the track
 * id base and the read budget that later reads share. AnimCurve_Load should precede Sequence_Load,
 * because a real keyframe is tied to a table curve only if the table already holds it. Each record
 * is walked by a Reader, whose methods call one another down from sequence to track, keyframe, key
 * and embedded curve, and a false result travels back up while each level releases what it had
 * built. Sequence_Prepare comes last and turns stored functions and script names into method
 * values.
 */
#include "Files/TimeLine/Sequence_Load.h"

#include <cstring>

#include "Files/Code/Function.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/QXKSC.h"
#include "Files/TimeLine/Sequence_Manager.h"
#include "Platform/MemoryManager.h"

namespace
{
// The next track id when the data file's load began: link tags count from it.
int32_t g_LoadTrackBase = 0;
// Words the readers have taken since the load began. Records may share bytes, but never so many
// that a small file could keep the load busy for hours.
uint64_t g_LoadWordsRead = 0;
// Sub-tracks nest at most this deep.
constexpr int32_t kMaxTrackDepth = 64;

// Track models: the record's model name after its first two characters.
struct ModelRow
{
    const char* name;
    int32_t type;
};
const ModelRow kModels[] = {
    {"RealTrack", kSeqTrackReal},
    {"GraphicTrack", kSeqTrackGraphic},
    {"InstanceTrack", kSeqTrackInstance},
    {"ColourTrack", kSeqTrackColour},
    {"SpriteFramesTrack", kSeqTrackSpriteFrames},
    {"SequenceTrack", kSeqTrackSequence},
    {"AudioTrack", kSeqTrackAudio},
    {"GroupTrack", kSeqTrackGroup},
    {"ClipMaskTrack", kSeqTrackClipMask},
    {"ClipMask_Mask", kSeqTrackClipMaskMask},
    {"ClipMask_Subject", kSeqTrackClipMaskSubject},
    {"StringTrack", kSeqTrackString},
    {"BoolTrack", kSeqTrackBool},
};

// The track type a model name selects; 0 for none.
int32_t ModelType(const char* model)
{
    // The length test keeps model + 2 inside the text. A name of exactly two characters compares
    // as empty, matches no row and gives 0.
    if (!model || std::strlen(model) < 2) return 0;
    for (const ModelRow& row : kModels)
        if (std::strcmp(model + 2, row.name) == 0) return row.type;
    return 0;
}

// The key class of a keyed track type (its keyframe data); 0 for a type without keyframes.
int32_t KeyTypeOfTrack(int32_t type)
{
    switch (type)
    {
    case kSeqTrackGraphic:
    case kSeqTrackAudio:
    case kSeqTrackReal:
    case kSeqTrackColour:
    case kSeqTrackBool:
    case kSeqTrackString:
    case kSeqTrackSequence:
    case kSeqTrackSpriteFrames:
    case kSeqTrackInstance:
        return type; // key classes share their track's number
    default:
        return 0;
    }
}

// The fewest bytes a channel entry of a key class takes.
uint32_t EntryBytes(int32_t keyType)
{
    // The channel word plus the fixed words of the value: a graphic key is 4 + 4 = 8, a moment 4 +
    // a skipped word + a text offset = 12, a real key 4 + value, embedded flag and index = 16.
    // Message texts and embedded curves come on top, so this is a lower bound for Count and not a
    // record size.
    switch (keyType)
    {
    case kSeqKeyMoment:
        return 12;
    case kSeqKeyAudio:
    case kSeqKeyReal:
    case kSeqKeyColour:
        return 16;
    default:
        return 8;
    }
}

// A link's target in this run: the file's id counted from the load's first track; an id that
// cannot exist when it falls outside the id range.
int32_t LinkTarget(int32_t fileId)
{
    // Added in 64 bits so the sum cannot overflow. With a base of 100, file id 5 gives 105, while
    // 2147483600 gives 2147483700, which is above INT32_MAX and becomes -1.
    const int64_t id = int64_t(fileId) + g_LoadTrackBase;
    return fileId >= 0 && id <= INT32_MAX ? int32_t(id) : -1;
}

// Objects a faulty record built, released out of every table they reached. With the collector
// they are left to it once nothing reaches them; without it they are deleted.
void ReleaseKey(CTrackKeyBase* key)
{
    // The key may be null when a record was only walked; delete ignores that.
    if (!g_fGarbageCollection) delete key;
}

// A registered curve sits in the curve table, so it goes back through the manager in both memory
// modes. An embedded one has no slot and is simply deleted, or left to the collector.
void ReleaseCurve(CAnimCurve* curve, bool registered)
{
    if (!curve) return;
    if (registered)
        g_AnimCurveManager.FreeCurve(curve);
    else if (!g_fGarbageCollection)
        delete curve;
}

// Needed with the collector, where the track objects outlive this call: their curves and registry
// entries have to be given up by hand. Sub-tracks go first, while the links from their parent are
// still followed.
void ForgetTrackTree(CSequenceBaseTrack* track)
{
    for (CSequenceBaseTrack* sub = track->m_firstSub; sub; sub = sub->m_next)
        ForgetTrackTree(sub);
    track->ReleaseOwnedCurves();
    TrackRegistry_Remove(track);
}

void ReleaseTrack(CSequenceBaseTrack* track)
{
    if (!track) return;
    if (g_fGarbageCollection)
        ForgetTrackTree(track);
    else
        delete track;
}

// The one number a graphic, instance, sequence or sprite-frames key holds.
int32_t* IndexField(CTrackKeyBase* key)
{
    // Call this only for the four classes named above. The default branch casts without a check,
    // so another class would be written through the wrong type.
    switch (key->m_keyType)
    {
    case kSeqKeyGraphic:
        return &static_cast<CGraphicTrackKey*>(key)->m_spriteIndex;
    case kSeqKeyInstance:
        return &static_cast<CInstanceTrackKey*>(key)->m_objectIndex;
    case kSeqKeySequence:
        return &static_cast<CSequenceTrackKey*>(key)->m_sequenceId;
    default:
        return &static_cast<CSpriteFramesTrackKey*>(key)->m_imageIndex;
    }
}

// One forward cursor over the file's words; every read is checked and the first fault ends the
// walk. Readers given build = false walk a record without making anything (the parts of a track
// whose model is unknown).
class Reader
{
public:
    Reader(WadReader& wad, uint64_t at) : m_wad(wad), m_at(at) {}

    bool Word(uint32_t& out)
    {
        // The budget is spent before the bounds check and is shared by every Reader since
        // Sequence_Init. A file of 1,000,000 bytes allows 1,065,536 words, roughly four times its
        // size, which leaves room for shared records but ends a runaway walk.
        if (++g_LoadWordsRead > m_wad.length + 65536)
            return m_wad.Fail("records read beyond the file's size", m_at);
        if (!m_wad.U32(m_at, out)) return false;
        // The cursor moves only after a successful read, so after a fault it still stands at the
        // word that failed.
        m_at += 4;
        return true;
    }
    bool Int(int32_t& out)
    {
        // The value goes through a local, so the caller's variable keeps its old content when the
        // read fails. Key relies on this for its zero defaults.
        uint32_t word = 0;
        if (!Word(word)) return false;
        out = int32_t(word);
        return true;
    }
    bool Float(float& out)
    {
        uint32_t word = 0;
        if (!Word(word)) return false;
        // Copies the bit pattern; a cast would convert the number instead. The word 0x3F800000
        // becomes 1.0.
        std::memcpy(&out, &word, sizeof out);
        return true;
    }
    bool Skip()
    {
        uint32_t unread = 0;
        return Word(unread);
    }
    // A text offset; 0 gives null.
    bool Text(const char*& out)
    {
        uint32_t offset = 0;
        return Word(offset) && m_wad.OptionalText(offset, out);
    }
    // A count of entries that each take at least `entryBytes` of what is left of the file.
    bool Count(uint32_t& count, uint32_t entryBytes)
    {
        // Remembered so that an oversized count is reported at its own position and not at the
        // word after it.
        const uint64_t at = m_at;
        if (!Word(count)) return false;
        // Counts end up in int32_t members, so larger ones are refused before the size check.
        // Passing both checks also bounds the arrays that callers allocate from the count.
        if (count > INT32_MAX) return m_wad.Fail("count above 2147483647", at);
        return m_wad.CountFits(count, entryBytes, m_at, m_wad.length);
    }
    // To a multiple of 4 from the start of the file.
    void Align() { m_at = (m_at + 3) & ~uint64_t(3); }

    bool Curve(bool named, bool registered, bool build, CAnimCurve*& out);
    bool Track(bool build, int32_t depth, CSequenceBaseTrack*& out);
    bool Keyframes(int32_t keyType, IKeyframeStore* store, bool build);
    bool Keyframe(int32_t keyType, IKeyframeStore* store, bool build, bool event);
    bool Key(int32_t keyType, bool build, CTrackKeyBase*& out);
    bool Sequence(CSequence* sequence);

private:
    bool Channels(CAnimCurve* curve, uint32_t count);

    WadReader& m_wad;
    uint64_t m_at;
};

// A record is an optional name, one skipped word, the channel count and the channels, each at
// least 16 bytes (name, type, iterations, point count). Chunk records are named and registered, a
// track's curves are registered only, and a key's embedded curve is neither. On success the caller
// takes over the curve, which is null when build is false; on a fault the output is null.
bool Reader::Curve(bool named, bool registered, bool build, CAnimCurve*& out)
{
    out = nullptr;
    const char* name = nullptr;
    uint32_t channels = 0;
    if ((named && !Text(name)) || !Skip() || !Count(channels, 16)) return false;
    CAnimCurve* curve = nullptr;
    if (build)
    {
        curve = registered ? g_AnimCurveManager.GetNewCurve() : new CAnimCurve();
        if (!curve) return m_wad.Fail("no slot for a curve", m_at);
        Seq_ReplaceText(curve->m_name, name);
        // The array has to exist before Channels runs, since that stores each channel straight
        // into its place.
        if (channels > 0)
            curve->m_channels = static_cast<CAnimCurveChannel**>(MemoryManager::Alloc(
                uint64_t(channels) * sizeof(CAnimCurveChannel*), __FILE__, __LINE__, true));
        curve->m_numChannels = int32_t(channels);
        curve->SignalChange();
    }
    if (!Channels(curve, channels))
    {
        ReleaseCurve(curve, registered);
        return false;
    }
    out = curve;
    return true;
}

// With a null curve the same words are read and dropped, which keeps the cursor in step. A point
// takes 12 bytes: x, value and one extra word.
bool Reader::Channels(CAnimCurve* curve, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k)
    {
        const char* name = nullptr;
        int32_t type = 0, iterations = 0;
        uint32_t points = 0;
        if (!Text(name) || !Int(type) || !Int(iterations) || !Count(points, 12)) return false;
        CAnimCurveChannel* channel = nullptr;
        if (curve)
        {
            channel = new CAnimCurveChannel();
            // The channel is attached before its points are read, so a fault halfway leaves it
            // reachable from the curve that Curve then releases. DeterminePotentialRoot is the
            // collector's write barrier, given the holder and then the object it now refers to.
            curve->m_channels[k] = channel;
            DeterminePotentialRoot(curve, channel);
            Seq_ReplaceText(channel->m_name, name);
            channel->m_type = type;
            channel->m_iterations = iterations;
            if (points > 0)
                channel->m_points = static_cast<CCurvePoint**>(
                    MemoryManager::Alloc(uint64_t(points) * sizeof(CCurvePoint*), __FILE__, __LINE__, true));
            channel->m_numPoints = int32_t(points);
            channel->SignalChange();
        }
        for (uint32_t p = 0; p < points; ++p)
        {
            float x = 0, value = 0;
            uint32_t extra = 0;
            if (!Float(x) || !Float(value) || !Word(extra)) return false;
            if (!channel) continue;
            CCurvePoint* point = new CCurvePoint();
            point->m_x = x;
            point->m_value = value;
            point->m_extra = extra;
            point->SignalChange();
            channel->m_points[p] = point;
            DeterminePotentialRoot(channel, point);
        }
    }
    return true;
}

// The key is made before its value is read, so each case must cope with a null key (walking only)
// and with a failed read. Faults meet at the end, where the key is released and the output stays
// null.
bool Reader::Key(int32_t keyType, bool build, CTrackKeyBase*& out)
{
    out = nullptr;
    int32_t channel = 0;
    if (!Int(channel)) return false;
    CTrackKeyBase* key = build ? Seq_NewKey(keyType) : nullptr;
    if (key) key->m_channel = channel;
    bool ok = true;
    switch (keyType)
    {
    case kSeqKeyMessage:
    {
        uint32_t count = 0;
        ok = Count(count, 4);
        auto* message = static_cast<CMessageEventKey*>(key);
        if (ok && message && count > 0)
        {
            message->m_events = static_cast<char**>(
                MemoryManager::Alloc(uint64_t(count) * sizeof(char*), __FILE__, __LINE__, true));
            message->m_eventCount = int32_t(count);
        }
        // Stops at the first bad text. The key owns its messages, so each one is duplicated onto
        // the engine heap.
        for (uint32_t s = 0; ok && s < count; ++s)
        {
            const char* text = nullptr;
            ok = Text(text);
            if (ok && message) message->m_events[s] = QXStrDup(text);
        }
        break;
    }
    case kSeqKeyMoment:
    {
        const char* script = nullptr;
        ok = Skip() && Text(script);
        // Only the name is kept here; Sequence_Prepare looks up the function and frees the text.
        if (ok && key) static_cast<CMomentEventKey*>(key)->m_scriptName = QXStrDup(script);
        break;
    }
    case kSeqKeyGraphic:
    case kSeqKeyInstance:
    case kSeqKeySequence:
    case kSeqKeySpriteFrames:
    {
        int32_t value = 0;
        ok = Int(value);
        // Written even after a failed read; the value is then still 0 and the key is released
        // below.
        if (key) *IndexField(key) = value;
        break;
    }
    case kSeqKeyBool:
    {
        uint32_t word = 0;
        ok = Word(word);
        // Only the low byte decides: 0x00000001 is true, but 0x00000100 is false.
        if (key) static_cast<CBoolTrackKey*>(key)->m_value = (word & 0xFF) != 0;
        break;
    }
    case kSeqKeyString:
    {
        const char* text = nullptr;
        ok = Text(text);
        if (ok && key) static_cast<CStringTrackKey*>(key)->m_value = QXStrDup(text);
        break;
    }
    case kSeqKeyAudio:
    {
        int32_t sound = 0, emitter = 0, mode = 0;
        ok = Int(sound) && Int(emitter) && Int(mode);
        if (auto* audio = static_cast<CAudioTrackKey*>(key))
        {
            audio->m_soundIndex = sound;
            audio->m_emitterIndex = emitter;
            audio->m_playbackMode = mode;
        }
        break;
    }
    case kSeqKeyReal:
    case kSeqKeyColour:
    {
        uint32_t value = 0;
        int32_t embedded = 0, index = 0;
        // Real and colour keys share one layout: value, embedded flag, curve index, and an unnamed
        // curve right behind them when the flag is not 0. That curve must be walked even when no
        // key is built, or the next read would start inside it.
        ok = Word(value) && Int(embedded) && Int(index);
        CAnimCurve* curve = nullptr;
        if (ok && embedded != 0) ok = Curve(false, false, key != nullptr, curve);
        if (!key) break;
        SeqKeyCurve* keyCurve = nullptr;
        if (keyType == kSeqKeyReal)
        {
            auto* real = static_cast<CRealTrackKey*>(key);
            // The same word is a float's bits for a real key and the packed colour for a colour
            // key, which is why it was read unconverted.
            std::memcpy(&real->m_value, &value, sizeof real->m_value);
            keyCurve = &real->m_curve;
        }
        else
        {
            auto* colour = static_cast<CColorTrackKey*>(key);
            colour->m_colour = value;
            keyCurve = &colour->m_curve;
        }
        keyCurve->embedded = embedded;
        keyCurve->index = index;
        keyCurve->curve = curve;
        if (curve) DeterminePotentialRoot(key, curve);
        break;
    }
    default:
        ok = false;
        break;
    }
    if (!ok)
    {
        ReleaseKey(key);
        return false;
    }
    out = key;
    return true;
}

// The fixed part is five words (frame, length, stretch, disabled, entry count), the 20 bytes that
// callers pass to Count. The channel map belongs to this method until the store accepts it, so
// each earlier exit has to release it.
bool Reader::Keyframe(int32_t keyType, IKeyframeStore* store, bool build, bool event)
{
    float frame = 0, length = 0;
    uint32_t stretch = 0, disabled = 0, entries = 0;
    if (!Float(frame) || !Float(length) || !Word(stretch) || !Word(disabled) ||
        !Count(entries, EntryBytes(keyType)))
        return false;
    SeqChannelMap* channels = build ? new SeqChannelMap() : nullptr;
    for (uint32_t k = 0; k < entries; ++k)
    {
        CTrackKeyBase* key = nullptr;
        if (!Key(keyType, build, key))
        {
            Seq_ReleaseChannels(channels);
            return false;
        }
        if (!channels) continue;
        // A repeated channel replaces the earlier key, which nothing else holds.
        if (CTrackKeyBase** earlier = channels->FindCheckKey(key->m_channel)) ReleaseKey(*earlier);
        channels->Insert(key->m_channel, key);
    }
    if (!channels) return true;
    // An event keeps just its start frame; a length in the record is read and dropped.
    if (event) length = 0;
    // A keyframe the store refuses (its frame taken already) leaves nothing behind.
    if (!store || !store->AddKeyframeCommon(frame, length, stretch != 0, disabled != 0, channels))
    {
        // Not a fault: the first keyframe at a frame wins and loading goes on. Of two keyframes at
        // frame 30, the later one in the file is dropped.
        Seq_ReleaseChannels(channels);
        return true;
    }
    if (keyType == kSeqKeyReal)
    {
        // The store has taken over this very map, so the pointer is still good here. Table curves
        // are named by index, so the store is tied to them explicitly; an index without a curve at
        // this moment gets no tie.
        channels->ForEach(
            [store](int, CTrackKeyBase* key)
            {
                CAnimCurve* curve =
                    g_AnimCurveManager.GetCurveFromID(static_cast<CRealTrackKey*>(key)->m_curve.index);
                if (curve) DeterminePotentialRoot(store, curve);
            });
    }
    return true;
}

bool Reader::Keyframes(int32_t keyType, IKeyframeStore* store, bool build)
{
    uint32_t count = 0;
    if (!Count(count, 20)) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!Keyframe(keyType, store, build, false)) return false;
    return true;
}

bool Reader::Track(bool build, int32_t depth, CSequenceBaseTrack*& out)
{
    out = nullptr;
    // Each level is a recursive call, and 32 bytes of file are enough to ask for another one, so
    // the limit guards the call stack. Top-level tracks have depth 0; depth 64 is accepted and 65
    // fails.
    if (depth > kMaxTrackDepth) return m_wad.Fail("tracks nested more than 64 deep", m_at);
    const char *model = nullptr, *name = nullptr;
    int32_t builtin = 0, traits = 0;
    uint32_t once = 0, tags = 0, resources = 0, subTracks = 0;
    // Eight words make up the 32-byte minimum of a track record. The three counts stand together
    // here, and their entries follow in the same order: tags, resources, sub-tracks, then the
    // keyframes.
    if (!Text(model) || !Text(name) || !Int(builtin) || !Int(traits) || !Word(once) || !Count(tags, 4) ||
        !Count(resources, 4) || !Count(subTracks, 32))
        return false;
    const int32_t type = ModelType(model);
    // Null for an unknown model or below a parent that is not built. The tags, resources and
    // sub-tracks are then still read, but nothing is made from them.
    CSequenceBaseTrack* track = build && type ? Seq_NewTrack(type) : nullptr;
    if (track)
    {
        Seq_ReplaceText(track->m_name, name);
        track->m_builtinName = builtin;
        track->m_traits = traits;
        track->m_applyOnce = once != 0;
        if (tags > 0) track->m_tags = new SeqTagMap();
    }
    // From here on a fault has to release the track with whatever it already holds. The returns
    // above need no release because no track exists yet.
    const auto fail = [track]
    {
        ReleaseTrack(track);
        return false;
    };

    for (uint32_t i = 0; i < tags; ++i)
    {
        int32_t kind = 0, target = 0;
        // A link tag has a second word, its target; other kinds are one word. A kind that matches
        // none of the three below is read and ignored.
        if (!Int(kind) || (kind == TrackTag::kLink && !Int(target))) return fail();
        if (!track) continue;
        if (kind == TrackTag::kLink)
            track->SetTag(new TagLink(LinkTarget(target)));
        else if (kind == TrackTag::kInvisible)
            track->SetTag(new TagInvisible());
        else if (kind == TrackTag::kDisabled)
            track->SetTag(new TagDisable());
    }
    for (uint32_t i = 0; i < resources; ++i)
    {
        const char* resource = nullptr;
        if (!Text(resource)) return fail();
        // Only this resource kind is followed by data that is read here; for another name, or
        // none, the loop goes straight on to the next entry.
        if (!resource || std::strcmp(resource, "VTAnimCurve") != 0) continue;
        CAnimCurve* curve = nullptr;
        if (!Curve(false, true, track != nullptr, curve)) return fail();
        if (track) track->AddCurve(curve);
    }
    for (uint32_t i = 0; i < subTracks; ++i)
    {
        CSequenceBaseTrack* sub = nullptr;
        if (!Track(track != nullptr, depth + 1, sub)) return fail();
        if (track) track->AddTrack(sub);
    }
    if (const int32_t keyType = KeyTypeOfTrack(type))
    {
        // Words advance the cursor by 4, so this moves it only when the record began off a
        // multiple of 4: 4098 becomes 4100, and 4100 stays.
        Align();
        // These two track types have one more word, the interpolation, ahead of the keyframe
        // count.
        if (type == kSeqTrackReal || type == kSeqTrackColour)
        {
            int32_t interpolation = 0;
            if (!Int(interpolation)) return fail();
            if (track) static_cast<CSequenceParameterTrack*>(track)->m_interpolation = interpolation;
        }
        if (!Keyframes(keyType, track ? track->getKeyframes() : nullptr, track != nullptr)) return fail();
    }
    out = track;
    return true;
}

// Fills the sequence in place, so after a false return it is partly loaded and the caller has to
// discard it. The order of the reads is the file's layout and cannot be changed.
bool Reader::Sequence(CSequence* sequence)
{
    const char* name = nullptr;
    int32_t xorigin = 0, yorigin = 0;
    uint32_t messages = 0, tracks = 0, pairs = 0, moments = 0;
    if (!Text(name) || !Int(sequence->m_loopmode) || !Float(sequence->m_playbackSpeed) ||
        !Int(sequence->m_playbackSpeedType) || !Float(sequence->m_length) || !Int(xorigin) || !Int(yorigin) ||
        !Float(sequence->m_volume))
        return false;
    Seq_ReplaceText(sequence->m_name, name);
    sequence->m_xorigin = float(xorigin);
    sequence->m_yorigin = float(yorigin);

    if (!Count(messages, 20)) return false;
    for (uint32_t i = 0; i < messages; ++i)
        if (!Keyframe(kSeqKeyMessage, sequence->m_messageEvents, true, true)) return false;

    if (!Count(tracks, 32)) return false;
    for (uint32_t i = 0; i < tracks; ++i)
    {
        CSequenceBaseTrack* track = nullptr;
        if (!Track(true, 0, track)) return false;
        sequence->AddTrack(track);
    }

    if (!Count(pairs, 8)) return false;
    sequence->m_eventScriptCount = 0;
    for (uint32_t i = 0; i < pairs; ++i)
    {
        int32_t event = 0;
        const char* script = nullptr;
        if (!Int(event) || !Text(script)) return false;
        if (!script || script[0] == '\0') continue;
        ++sequence->m_eventScriptCount;
        // Sequence_Prepare uses these event numbers as an index without testing them again, so the
        // range check must stay here. The function is looked up now, unlike a moment's, so scripts
        // have to be known before sequences load; a name that is not found is left out.
        int function = -1;
        // Numbers without an event member are counted but not recorded.
        if (event >= 0 && event < kSequenceEventCount && Code_Function_Find(script, &function))
            sequence->m_eventFunctions->Insert(event, function);
    }

    if (!Count(moments, 20)) return false;
    for (uint32_t i = 0; i < moments; ++i)
        if (!Keyframe(kSeqKeyMoment, sequence->m_momentEvents, true, true)) return false;
    return true;
}

// A method value for function id `function` with no bound self; unset when it makes none.
RValue MethodOf(int function)
{
    RValue args[2];
    SetUndefined(&args[0]);
    SetReal(&args[1], function);
    RValue method;
    // Set first so that a call which produces nothing leaves undefined, which callers can tell
    // from a method by its kind.
    SetUndefined(&method);
    F_Method(method, nullptr, nullptr, 2, args);
    return method;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Chunks

bool AnimCurve_Load(WadReader& wad, const WadChunk& chunk)
{
    uint32_t count = 0;
    if (!wad.U32(chunk, 4, count)) return false;
    if (count > INT32_MAX) return wad.Fail("count above 2147483647", chunk.payload + 4);
    if (!wad.CountFits(chunk, count, 4, 8)) return false;
    // Checked before the file slots are cleared, so a second chunk is refused while the curves of
    // the first are still untouched.
    for (int32_t i = 0; i < g_AnimCurveManager.m_capacity; ++i)
    {
        CAnimCurve* curve = g_AnimCurveManager.m_curves[i];
        if (curve && curve->m_fromFile) return wad.Fail("second curve chunk", chunk.offset);
    }
    g_AnimCurveManager.ClearFileSlots(int32_t(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        // Holds the number of the record being read; a fault leaves it there, and only a complete
        // load sets it back to -1.
        wad.record = i;
        uint32_t offset = 0;
        // The offsets start at byte 8 of the chunk, one word per record: record 3 has its offset
        // at 8 + 12 = 20.
        if (!wad.U32(chunk, 8 + 4ull * i, offset)) return false;
        if (offset == 0) return wad.Fail("curve record offset 0", chunk.payload + 8 + 4ull * i);
        Reader reader(wad, offset);
        CAnimCurve* curve = nullptr;
        if (!reader.Curve(true, true, true, curve)) return false;
        // The id is the record's place in the chunk, because keys refer to table curves by that
        // number.
        curve->m_id = int32_t(i);
        curve->m_fromFile = true;
    }
    wad.record = -1;
    g_CurrAnimCurveID = int32_t(count);
    return true;
}

bool Sequence_Load(WadReader& wad, const WadChunk& chunk)
{
    uint32_t count = 0;
    if (!wad.U32(chunk, 4, count)) return false;
    if (count > INT32_MAX) return wad.Fail("count above 2147483647", chunk.payload + 4);
    if (!wad.CountFits(chunk, count, 4, 8)) return false;
    // Any sequence already held counts, whether or not it came from a file.
    if (g_SequenceManager.m_sequenceCount != 0) return wad.Fail("second sequence chunk", chunk.offset);
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = i;
        uint32_t offset = 0;
        if (!wad.U32(chunk, 8 + 4ull * i, offset)) return false;
        CSequence* sequence = g_SequenceManager.GetNewSequence();
        if (!sequence) return wad.Fail("no slot for a sequence", chunk.payload + 8 + 4ull * i);
        // Offset 0 is allowed here, unlike for curves: the sequence stays empty but still takes
        // its id, so later records keep their numbers. On a fault only the current sequence is
        // discarded; earlier ones stay in the manager.
        if (offset != 0 && !LoadSequence(wad, sequence, offset))
        {
            Sequence_Discard(sequence);
            return false;
        }
        sequence->m_id = int32_t(i);
        sequence->m_fromFile = true;
    }
    wad.record = -1;
    g_CurrSequenceID = int32_t(count);
    return true;
}

// The caller keeps ownership of the sequence, also when this returns false. With no sequence
// nothing is read, and the result only tells whether the reader has already failed.
bool LoadSequence(WadReader& wad, CSequence* sequence, uint64_t record)
{
    if (!sequence) return !wad.failed;
    Reader reader(wad, record);
    return reader.Sequence(sequence);
}

void Sequence_Discard(CSequence* sequence)
{
    if (!sequence) return;
    // With the collector, the tracks' curves and registry entries are given up before the sequence
    // goes, while its track list can still be walked. A sequence the manager does not hold is then
    // left to the collector.
    if (g_fGarbageCollection)
        for (CSequenceBaseTrack* track = sequence->m_firstTrack; track; track = track->m_next)
            ForgetTrackTree(track);
    if (g_SequenceManager.IsLiveSequence(sequence))
        g_SequenceManager.FreeSequence(sequence);
    else if (!g_fGarbageCollection)
        delete sequence;
}

void Sequence_Init()
{
    FINALIZE_Sequence_Main();
    g_CurrSequenceID = 0;
    g_CurrAnimCurveID = 0;
    // Taken before any track of this load exists. If the next track id is 40 at this point, a link
    // to file id 3 means track 43.
    g_LoadTrackBase = g_CurrTrackID;
    g_LoadWordsRead = 0;
}

bool Sequence_Prepare()
{
    // Read once, so sequences added while methods are being made do not lengthen the loop. Empty
    // slots are skipped.
    const int32_t held = g_SequenceManager.m_sequenceCount;
    for (int32_t i = 0; i < held && i < g_SequenceManager.m_sequenceCapacity; ++i)
    {
        CSequence* sequence = g_SequenceManager.m_sequences[i];
        if (!sequence) continue;
        sequence->m_eventFunctions->ForEach(
            [sequence](int event, int function)
            {
                const RValue method = MethodOf(function);
                // When no method was made, the sequence's event member is left as it was.
                if (KIND_RValue(&method) != VALUE_OBJECT) return;
                sequence->Add(g_SequenceEventMembers[event], method,
                              VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
            });
        CKeyFrameStore<CMomentEventKey>* moments = sequence->m_momentEvents;
        for (int32_t k = 0; moments && k < moments->getKeyframeCount(); ++k)
        {
            CMomentEventKey* key = moments->KeyframeAt(k)->FirstKey();
            if (!key || !key->m_scriptName) continue;
            int function = -1;
            if (Code_Function_Find(key->m_scriptName, &function))
            {
                SeqObject_AddReal(key, "event", -1.0);
                key->Add("event", MethodOf(function),
                         VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
            }
            // Freed whether or not the function was found. The null marks the key as done, so
            // running this again passes over it.
            QXFree(key->m_scriptName);
            key->m_scriptName = nullptr;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Lookups

bool Sequence_Exists(int32_t id)
{
    return g_SequenceManager.GetSequenceFromID(id) != nullptr;
}

// Null for an id without a sequence. The text still belongs to the sequence, so callers must not
// free it.
const char* Sequence_Name(int32_t id)
{
    CSequence* sequence = g_SequenceManager.GetSequenceFromID(id);
    return sequence ? sequence->m_name : nullptr;
}

int32_t Sequence_Find(const char* name)
{
    CSequence* sequence = g_SequenceManager.GetSequenceFromName(name);
    // -1 stands for no match, since 0 is the id of the file's first sequence.
    return sequence ? sequence->m_id : -1;
}

bool AnimCurve_Exists(int32_t id)
{
    return g_AnimCurveManager.GetCurveFromID(id) != nullptr;
}

const char* AnimCurve_Name(int32_t id)
{
    CAnimCurve* curve = g_AnimCurveManager.GetCurveFromID(id);
    return curve ? curve->m_name : nullptr;
}

// Gives the id that AnimCurve_Exists and AnimCurve_Name accept, or -1 when no curve has the name.
int32_t AnimCurve_Find(const char* name)
{
    CAnimCurve* curve = g_AnimCurveManager.GetCurveFromName(name);
    return curve ? curve->m_id : -1;
}
