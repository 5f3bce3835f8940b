// The sound built-ins in a running packer-built game: the compiled Create event plays a sound at a
// master gain and asks about the listener through the built-in table; the asynchronous event
// receives the start-up audio status in the first step, also under "-noaudio".
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Base/RunFlags.h"
#include "Files/Code/QXKSC.h"
#include "Files/Event/Event_Types.h"
#include "Files/Code/RefString.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Run/Runner.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/AudioWorld.h"
#include "support/ObjectFile.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"

namespace
{
// Packs a one-room game in memory and runs it for ten frames, once normally and once with
// "-noaudio", rendering a block of sound after each frame. The two trace bodies stand in for the
// game's compiled events: they call the sound built-ins through the table and note the answers in
// a Seen record. The checks come after the frames, on that record and on the rendered samples. The
// bodies and the record must be set up before the runner starts, since the first step already uses
// them.
std::string Text(const QXRValue& value)
{
    const char* text = KIND_RValue(&value) == VALUE_STRING ? RValue_Text(&value) : nullptr;
    return text ? text : "<not a text>";
}

// Builds the pack with one sound, whose data is entry 0, one object and one room holding an
// instance. Without that placed instance neither event would run.
std::vector<uint8_t> Game(const std::vector<uint8_t>& wave)
{
    PackFile file;
    PackHeader header;
    header.roomOrder = {0};
    Pack_Header(file, header);
    PackOptions options;
    options.newAudio = true;
    Pack_Options(file, options);
    Pack_AudioGroups(file, {"audiogroup_default"});
    Pack_Sounds(file, {Sound("snd_tone", kPackSoundWave, 0)});
    Pack_AudioData(file, {wave});
    // The last number of each event picks its code entry: Create runs trace body 0, and the
    // asynchronous event, subtype 75, runs trace body 1.
    Pack_Objects(file, {Obj("obj_player", -1, {Ev(EVENT_CREATE, 0, 0), Ev(EVENT_OTHER, 75, 1)})});
    PackRoom room;
    room.name = "rm_start";
    PackPlacedInstance placed;
    placed.id = 100001;
    room.instances = {placed};
    Pack_Rooms(file, {room});
    return file.Build();
}

// The numbers start at -2, which none of the checks accepts, so a Create event that did not run
// cannot pass for a call that answered 0 or -1.
struct Seen
{
    double voice = -2, listeners = -2, info = -2;
    std::string infoName;
    std::vector<std::string> events; // "event_type/status" per asynchronous event
    int eventFrame = -1;
};
} // namespace

TEST(SoundGame, CreatePlaysAtTheMasterGainAndTheStatusEventArrivesFirst)
{
    // One second of tone, longer than the ten rendered frames. Its first sample is exactly 0,
    // which matters for the comparison further down.
    std::vector<int16_t> tone(44100);
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = int16_t(8000.0 * std::sin(double(n) * 0.05));
    const std::vector<uint8_t> wave = WaveImage(1, 44100, tone);

    for (bool noAudio : {false, true})
    {
        Seen seen;
        int frame = 0;
        TraceCodeTable code;
        // The bodies hold references to the record and the frame counter. Both are declared before
        // the runner, so they outlive it.
        g_traceBodies[0] = [&](CInstance* self, CInstance*)
        {
            Gate(self, "audio_set_master_gain", {Real(0), Real(0.5)});
            seen.voice = Gate(self, "audio_play_sound", {Real(0), Real(10), Real(0)}).val;
            seen.listeners = Gate(self, "audio_get_listener_count").val;
            const QXRValue info = Gate(self, "audio_get_listener_info", {Real(0)});
            seen.info = info.val;
            // Only a real number from 0 up is taken as a map id. The map is destroyed here once
            // its name has been read.
            if (KIND_RValue(&info) == VALUE_REAL && info.val >= 0)
            {
                seen.infoName = Text(Gate(self, "ds_map_find_value", {Real(info.val), Str("name")}));
                Gate(self, "ds_map_destroy", {Real(info.val)});
            }
        };
        g_traceBodies[1] = [&](CInstance* self, CInstance*)
        {
            // The global names the map of the event being handled, so it is read inside the body.
            const double map = g_HTTP_AsyncLoad;
            seen.events.push_back(Text(Gate(self, "ds_map_find_value", {Real(map), Str("event_type")})) +
                                  "/" + Text(Gate(self, "ds_map_find_value", {Real(map), Str("status")})));
            if (seen.eventFrame < 0) seen.eventFrame = frame;
        };
        RunnerHarness runner(code.Record());
        TestAudio_Install({AL_FORMAT_STEREO_FLOAT32, 44100});
        // The option has to be in place before the start. The path is quoted so that a space in
        // the temporary folder's name does not split it.
        if (noAudio)
            g_pCommandLine = QXStrDup(("-noaudio -game \"" + (runner.bundle / "game.ios") + "\"").c_str());
        ASSERT_TRUE(runner.Start(Game(wave))) << runner.debug.text;
        ASSERT_EQ(g_fNoAudio, noAudio);

        std::vector<float> out;
        for (frame = 0; frame < 10; ++frame)
        {
            ASSERT_EQ(runner.Frames(1), 1);
            // 735 samples at 44100 Hz are one sixtieth of a second.
            const std::vector<float> block = TestAudio_RenderFloat(735);
            out.insert(out.end(), block.begin(), block.end());
        }
        EXPECT_EQ(seen.events, std::vector<std::string>{"audio_system_status/available"}) << noAudio;
        EXPECT_EQ(seen.eventFrame, 0) << "the first step";
        if (!noAudio)
        {
            EXPECT_GT(seen.voice, BASE_SOUND_INDEX);
            EXPECT_EQ(seen.listeners, 1);
            EXPECT_GE(seen.info, 0);
            EXPECT_EQ(seen.infoName, "default");
            // From its first sound on, the device plays the tone at the master gain.
            size_t first = 0;
            while (first < out.size() && out[first] == 0.0f)
                ++first;
            // Samples come in left and right pairs, so an odd start is moved back to the left one.
            first -= first % 2;
            // At least eight of the ten blocks must hold sound. This also stops the test when
            // everything is silent and the loop below would compare nothing.
            ASSERT_GT(out.size() - first, 2u * 735 * 8);
            int64_t mismatch = -1;
            // The skipped silence includes the tone's zero sample, so output pair n belongs to
            // tone[n + 1]. The mono tone reaches each side at 0.7071, then the master gain halves
            // it: tone[1] is 399, and 399 / 32768 × 0.7071 × 0.5 is about 0.0043.
            for (size_t n = 0; n < (out.size() - first) / 2 && mismatch < 0; ++n)
                for (size_t c = 0; c < 2; ++c)
                    if (std::fabs(out[first + 2 * n + c] -
                                  float(tone[n + 1]) / 32768.0f * 0.70710678f * 0.5f) > 1e-6f)
                        mismatch = int64_t(n);
            EXPECT_EQ(mismatch, -1);
        }
        else
        {
            EXPECT_TRUE(out.empty()) << "no device is open: nothing renders";
            EXPECT_EQ(seen.voice, 0) << "the gated row leaves the result as it was";
            EXPECT_EQ(g_NumSources, 0) << "nothing to play on";
            EXPECT_TRUE(g_PlayingSounds.empty());
        }
        runner.End();
        // The flag is global and outlives the runner, so it is cleared for whatever runs next.
        g_fNoAudio = false;
    }
    g_UseNewAudio = false;
}
