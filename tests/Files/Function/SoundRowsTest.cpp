// The audio built-ins called by name on the test device with the test clock: what a script's
// calls make the device play, the listener and emitter rows, ids that name nothing, the channel
// cap, the music rows, the gates under "-noaudio" and the start-up status event.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Files/Function/Function_Sound.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Recording.h"
#include "Files/Sound/Audio_Stream.h"
#include "Files/Sound/Sound_Main.h"
#include "support/AudioWorld.h"
#include "support/CaptureConsole.h"
#include "support/RowCall.h"

namespace
{
// This is 1/sqrt(2), so the squares of the two outputs' gains add up to 1. The 0.5 tone played
// centred therefore reads about 0.35355 on each side.
constexpr float kCentre = 0.70710678f; // the gain of a centred source on each of two outputs

// A world with "tone": one second of a constant 0.5 at 44100 Hz, mono (sound id 0).
class SoundRows : public ::testing::Test
{
protected:
    // A failed load ends the test here, since gtest skips a test's body after a fatal failure in
    // SetUp.
    void SetUp() override
    {
        // 16384 / 32768 is 0.5, and 44100 samples at 44100 Hz last one second. With a constant
        // level the expected output depends on gains alone, not on where in the sound a block
        // falls.
        const std::vector<uint8_t> tone = WaveImage(1, 44100, std::vector<int16_t>(44100, 16384));
        ASSERT_TRUE(world.Load({std::nullopt, {Sound("tone", kPackSoundWave, 0)}, {tone}}));
        Audio_Tick();
    }

    // The left output's last frame after a block, so that any gain ramp has ended.
    float Settled()
    {
        // The first 1024 frames are thrown away and one more is read, so every call moves a
        // playing voice on by 1025 frames. The frame is interleaved, left output first.
        world.Render(1024);
        return world.Render(1)[0];
    }

    AudioWorld world;
    static constexpr int32_t kTone = 0;
};

// Starts a voice with priority 1 and returns its handle. It loops unless told otherwise, so the
// one-second tone doesn't run out however many blocks a test renders.
double Play(int32_t sound = 0, int loop = 1)
{
    return Num("audio_play_sound", {Real(sound), Real(1), Real(loop)});
}
} // namespace

TEST_F(SoundRows, PlayGainPauseResumeAndStopAreHeard)
{
    const double voice = Play();
    // Voice handles start at BASE_SOUND_INDEX, which keeps them apart from sound ids such as 0.
    // The check is fatal because every call below needs a real voice.
    ASSERT_GE(voice, double(BASE_SOUND_INDEX));
    EXPECT_NEAR(Settled(), 0.5f * kCentre, 1e-6f);
    EXPECT_EQ(Num("audio_is_playing", {Real(voice)}), 1);

    // A fade time of 0 applies the gain without a tick: 0.5 * 0.5 leaves 0.25 before the centre
    // gain.
    Do("audio_sound_gain", {Real(voice), Real(0.5), Real(0)});
    EXPECT_NEAR(Settled(), 0.25f * kCentre, 1e-6f);
    EXPECT_FLOAT_EQ(float(Num("audio_sound_get_gain", {Real(voice)})), 0.5f);

    Do("audio_pause_sound", {Real(voice)});
    EXPECT_EQ(Num("audio_is_paused", {Real(voice)}), 1);
    // Compared exactly, not nearly: a paused voice must add nothing at all to the output.
    EXPECT_EQ(Settled(), 0.0f);
    Do("audio_resume_sound", {Real(voice)});
    // The voice comes back at 0.25, not 0.5, so pausing must not reset its gain.
    EXPECT_NEAR(Settled(), 0.25f * kCentre, 1e-6f);
    Do("audio_pause_all");
    EXPECT_EQ(Settled(), 0.0f);
    Do("audio_resume_all");
    EXPECT_NEAR(Settled(), 0.25f * kCentre, 1e-6f);

    Do("audio_stop_sound", {Real(voice)});
    EXPECT_EQ(Settled(), 0.0f);
    EXPECT_EQ(Num("audio_is_playing", {Real(voice)}), 0);

    Play();
    Play();
    // Two voices add up: 2 * 0.5 * 0.7071 is about 0.7071. Both start at full gain, so the 0.5 set
    // above belonged to the stopped voice and not to the sound.
    EXPECT_NEAR(Settled(), 2 * 0.5f * kCentre, 1e-6f);
    Do("audio_stop_all");
    EXPECT_EQ(Settled(), 0.0f);
}

TEST_F(SoundRows, ASoundsGainFadesAcrossTicks)
{
    Play();
    // The gain is set on the sound id, not on a voice, and must still reach the voice already
    // playing. It goes from 1 to 0.5 over 1000 ms.
    Do("audio_sound_gain", {Real(kTone), Real(0.5), Real(1000)});
    // Times are in microseconds. At 500000 half of the 1000 ms has passed, so the gain is 1 - 0.5
    // * 0.5 = 0.75; at 1000000 the fade has reached its target.
    const struct
    {
        int64_t at;
        float gain;
    } steps[] = {{500000, 0.75f}, {1000000, 0.5f}};
    for (const auto& step : steps)
    {
        // The clock moves only when the test sets it, and it must be set before the tick so that
        // the fade is worked out for the new time.
        world.clock.now = step.at;
        Audio_Tick();
        EXPECT_FLOAT_EQ(float(Num("audio_sound_get_gain", {Real(kTone)})), step.gain) << step.at;
        EXPECT_NEAR(Settled(), 0.5f * kCentre * step.gain, 1e-6f) << step.at;
    }
}

TEST_F(SoundRows, PitchAndTrackPositionMoveThePlayPosition)
{
    // Not looped, so the position read below is a plain distance from the start that can't have
    // wrapped round.
    const double voice = Play(kTone, 0);
    Do("audio_sound_pitch", {Real(voice), Real(2)});
    EXPECT_EQ(Num("audio_sound_get_pitch", {Real(voice)}), 2);
    // 4410 frames are 0.1 s of output at 44100 Hz; at pitch 2 they use up 0.2 s of the sound.
    world.Render(4410);
    EXPECT_NEAR(Num("audio_sound_get_track_position", {Real(voice)}), 0.2, 1e-5)
        << "an octave up: twice as fast";

    // Read back with no block rendered in between, so the new position must show at once. 0.75 s
    // lies inside the one-second tone.
    Do("audio_sound_set_track_position", {Real(voice), Real(0.75)});
    EXPECT_NEAR(Num("audio_sound_get_track_position", {Real(voice)}), 0.75, 1e-6);
    // Asked of the sound and not the voice, so the voice's pitch of 2 doesn't halve the length.
    EXPECT_NEAR(Num("audio_sound_length", {Real(kTone)}), 1.0, 1e-6);
    EXPECT_EQ(RowText("audio_get_name", {Real(kTone)}), "tone");
    EXPECT_EQ(Num("audio_get_type", {Real(kTone)}), 0);
    EXPECT_EQ(Num("audio_exists", {Real(kTone)}), 1);
    EXPECT_EQ(Num("audio_system"), 1);
}

TEST_F(SoundRows, EmitterOnPlusXIsHeardOnTheLeft)
{
    // With model 0 distance takes nothing off the gain; otherwise an emitter 1000 units away could
    // not pass the 0.4 check below.
    Do("audio_falloff_set_model", {Real(0)});
    const double emitter = Num("audio_emitter_create");
    ASSERT_GE(emitter, 0);
    EXPECT_EQ(Num("audio_emitter_exists", {Real(emitter)}), 1);
    Do("audio_emitter_position", {Real(emitter), Real(1000), Real(0), Real(0)});
    EXPECT_EQ(Num("audio_emitter_get_x", {Real(emitter)}), 1000);
    EXPECT_GE(Num("audio_play_sound_on", {Real(emitter), Real(kTone), Real(1), Real(1)}), BASE_SOUND_INDEX);
    Audio_Tick();
    const std::vector<float> block = world.Render(512);
    // Frames are interleaved pairs, so the last of 512 has its left sample at index 1022 and its
    // right at 1023. The limit of 0.4 lies above the 0.354 of a centred source, so only a source
    // panned to the left passes.
    EXPECT_GT(block[2 * 511], 0.4f);
    EXPECT_NEAR(block[2 * 511 + 1], 0.0f, 1e-6f);

    // Placed by the at-row instead: the same side.
    Do("audio_emitter_free", {Real(emitter)});
    EXPECT_EQ(Num("audio_emitter_exists", {Real(emitter)}), 0);
    Audio_Tick();
    Audio_Tick();
    // The arguments are the sound, x, y, z, the falloff's reference and maximum distance and its
    // factor, then loop and priority. The source lies at 1000, past the maximum of 300, and is
    // still heard because model 0 is in force.
    EXPECT_GE(Num("audio_play_sound_at", {Real(kTone), Real(1000), Real(0), Real(0), Real(100), Real(300),
                                          Real(1), Real(1), Real(1)}),
              BASE_SOUND_INDEX);
    Audio_Tick();
    world.Render(1024);
    const std::vector<float> at = world.Render(2);
    EXPECT_GT(at[0], 0.0f);
    EXPECT_NEAR(at[1], 0.0f, 1e-6f);
}

TEST_F(SoundRows, MasterGainAndListenerMasksSilence)
{
    const double voice = Play();
    // This row takes the listener's index before the gain, while audio_master_gain below takes the
    // gain alone. Both must reach the same gain: the second one brings the sound back from the 0
    // set here.
    Do("audio_set_master_gain", {Real(0), Real(0)});
    EXPECT_EQ(Num("audio_get_master_gain", {Real(0)}), 0);
    EXPECT_EQ(Settled(), 0.0f);
    Do("audio_master_gain", {Real(0.5)});
    EXPECT_NEAR(Settled(), 0.25f * kCentre, 1e-6f);
    // Put back to 1, as the mask checks below expect the tone at its full level.
    Do("audio_master_gain", {Real(1)});

    // Masks are compared bit by bit: 2 & 1 is 0, so listener 0 no longer hears the voice although
    // it goes on playing.
    Do("audio_sound_set_listener_mask", {Real(voice), Real(2)});
    EXPECT_EQ(Num("audio_sound_get_listener_mask", {Real(voice)}), 2);
    EXPECT_EQ(Settled(), 0.0f) << "the listener hears mask 1 only";
    Do("audio_sound_set_listener_mask", {Real(voice), Real(1)});
    EXPECT_NEAR(Settled(), 0.5f * kCentre, 1e-6f);

    // The global mask is the one later voices take.
    Do("audio_stop_all");
    Do("audio_set_listener_mask", {Real(2)});
    EXPECT_EQ(Num("audio_get_listener_mask"), 2);
    const double masked = Play();
    EXPECT_EQ(Num("audio_sound_get_listener_mask", {Real(masked)}), 2);
    EXPECT_EQ(Settled(), 0.0f);
    Do("audio_stop_all");
    // 3 & 1 is 1: one shared bit is enough to be heard, and the extra bit doesn't change the
    // level.
    Do("audio_set_listener_mask", {Real(3)});
    Play();
    EXPECT_NEAR(Settled(), 0.5f * kCentre, 1e-6f);
}

TEST_F(SoundRows, ListenerRowsAndMissingEmitters)
{
    EXPECT_EQ(Num("audio_get_listener_count"), 1);
    const double info = Num("audio_get_listener_info", {Real(0)});
    ASSERT_GE(info, 0);
    EXPECT_EQ(MapEntries(int32_t(info)),
              (std::map<std::string, std::string>{{"name", "default"}, {"mask", "1"}, {"index", "0"}}));
    const double again = Num("audio_get_listener_info", {Real(0)});
    EXPECT_NE(again, info) << "a new map on every call";
    // There is one listener, so index 1 names nothing: the answer is -1 and not the id of an empty
    // map.
    EXPECT_EQ(Num("audio_get_listener_info", {Real(1)}), -1);

    // The rows without an index write to listener 0, which the map read below proves.
    Do("audio_listener_position", {Real(1), Real(2), Real(3)});
    Do("audio_listener_set_position", {Real(1), Real(7), Real(7), Real(7)}); // not listener 0
    Do("audio_listener_velocity", {Real(4), Real(5), Real(6)});
    // The first three numbers are the look-at vector and the last three the up vector.
    Do("audio_listener_orientation", {Real(0), Real(0), Real(1), Real(0), Real(-1), Real(0)});
    // Read after all the writes: x, y and z must still be 1, 2 and 3, which shows that the 7s sent
    // to listener 1 were dropped.
    const double data = Num("audio_listener_get_data", {Real(0)});
    ASSERT_GE(data, 0);
    EXPECT_EQ(MapEntries(int32_t(data)), (std::map<std::string, std::string>{{"x", "1"},
                                                                             {"y", "2"},
                                                                             {"z", "3"},
                                                                             {"vx", "4"},
                                                                             {"vy", "5"},
                                                                             {"vz", "6"},
                                                                             {"lookat_x", "0"},
                                                                             {"lookat_y", "0"},
                                                                             {"lookat_z", "1"},
                                                                             {"up_x", "0"},
                                                                             {"up_y", "-1"},
                                                                             {"up_z", "0"}}));
    EXPECT_EQ(Num("audio_listener_get_data", {Real(1)}), -1);
    for (double map : {info, again, data})
        Do("ds_map_destroy", {Real(map)});

    // An emitter that does not exist reads pitch 1, gain 0, position and velocity 0.
    EXPECT_EQ(Num("audio_emitter_get_pitch", {Real(7)}), 1);
    EXPECT_EQ(Num("audio_emitter_get_gain", {Real(7)}), 0);
    for (const char* row : {"audio_emitter_get_x", "audio_emitter_get_y", "audio_emitter_get_z",
                            "audio_emitter_get_vx", "audio_emitter_get_vy", "audio_emitter_get_vz"})
        EXPECT_EQ(Num(row, {Real(7)}), 0) << row;

    // With the flag off the create row answers -1 instead of an id, and audio_system gives 0 where
    // it gives 1 with the flag on.
    g_UseNewAudio = false;
    EXPECT_EQ(Num("audio_emitter_create"), -1);
    EXPECT_EQ(Num("audio_system"), 0);
}

TEST_F(SoundRows, IdsThatNameNothingAnswerAsTheEngineDoes)
{
    // Each query row against the engine's own answer for the same id.
    struct Query
    {
        const char* row;
        // Lambdas without captures convert to this plain pointer. All answers are widened to
        // double, the type a row's number comes back in, so they can be compared exactly.
        double (*engine)(int32_t);
    };
    // Most entries ask the engine, so the test doesn't fix its fallback values. Where the lambda
    // ignores the id, the row must give that constant for every bad id.
    const Query queries[] = {
        {"audio_is_playing", [](int32_t id) { return double(Audio_SoundIsPlaying(id)); }},
        {"audio_is_paused", [](int32_t id) { return double(Audio_SoundIsPaused(id)); }},
        {"audio_exists", [](int32_t id) { return double(Audio_Exists(id)); }},
        {"audio_sound_is_playable", [](int32_t id) { return double(Audio_Exists(id)); }},
        {"audio_get_type", [](int32_t id) { return double(Audio_GetSoundType(id)); }},
        {"audio_sound_length", [](int32_t id) { return double(Audio_SoundLength(id)); }},
        {"audio_sound_get_gain", [](int32_t id) { return double(Audio_GetSoundGain(id)); }},
        {"audio_sound_get_pitch", [](int32_t id) { return double(Audio_GetSoundPitch(id)); }},
        {"audio_sound_get_track_position", [](int32_t id) { return double(Audio_GetTrackPos(id)); }},
        {"audio_emitter_exists", [](int32_t id) { return double(Audio_EmitterExists(id)); }},
        {"audio_emitter_get_gain", [](int32_t id) { return double(Audio_GetEmitterGain(id)); }},
        {"audio_emitter_get_pitch", [](int32_t id) { return double(Audio_GetEmitterPitch(id)); }},
        {"audio_get_master_gain", [](int32_t id) { return double(Audio_GetMasterGain(id)); }},
        {"audio_sound_get_listener_mask", [](int32_t id) { return double(Audio_SoundGetListenerMask(id)); }},
        {"audio_emitter_get_listener_mask",
         [](int32_t id) { return double(Audio_EmitterGetListenerMask(id)); }},
        {"audio_group_is_loaded", [](int32_t id) { return double(g_AudioGroups.IsGroupLoaded(id)); }},
        {"audio_group_load_progress", [](int32_t id) { return g_AudioGroups.GetLoadProgress(id); }},
        {"audio_free_buffer_sound", [](int32_t) { return 0.0; }},
        {"audio_free_play_queue", [](int32_t) { return 0.0; }},
        {"audio_destroy_stream", [](int32_t) { return -1.0; }},
        {"audio_sync_group_is_playing", [](int32_t id) { return double(Audio_SyncGroupIsPlaying(id)); }},
        {"audio_sync_group_get_track_pos", [](int32_t id) { return Audio_SyncGroupGetTrackPos(id); }},
        {"audio_play_sound", [](int32_t) { return 0.0; }},
    };
    // These rows have no answer to compare. They are called for what they must not do, which the
    // voice check after the loop looks at.
    const char* actions[] = {"audio_stop_sound",        "audio_pause_sound",     "audio_resume_sound",
                             "audio_emitter_free",      "audio_group_stop_all",  "audio_destroy_sync_group",
                             "audio_start_sync_group",  "audio_stop_sync_group", "audio_pause_sync_group",
                             "audio_resume_sync_group", "audio_group_unload"};
    // One id below zero, one large id that nothing here has been given, and the largest int32_t,
    // where adding even 1 would overflow.
    const int32_t ids[] = {-1, 99999, 2147483647};
    for (int32_t id : ids)
    {
        for (const Query& q : queries)
        {
            std::vector<TestValue> args = {Real(id)};
            // This row needs its priority and loop too: without them the missing argument would
            // raise an error before the id was looked up.
            if (std::string(q.row) == "audio_play_sound") args = {Real(id), Real(1), Real(0)};
            EXPECT_EQ(Num(q.row, args), q.engine(id)) << q.row << " " << id;
        }
        for (const char* row : actions)
            Do(row, {Real(id)});
        EXPECT_EQ(RowText("audio_get_name", {Real(id)}), "<undefined>");
        // From here on only the id is wrong and the other values are valid, so nothing but the
        // id's lookup can stop the call.
        Do("audio_sound_gain", {Real(id), Real(0.5), Real(100)});
        Do("audio_sound_pitch", {Real(id), Real(2)});
        Do("audio_sound_set_track_position", {Real(id), Real(0.5)});
        Do("audio_emitter_position", {Real(id), Real(1), Real(2), Real(3)});
        Do("audio_emitter_gain", {Real(id), Real(0.5)});
        // The sound is real and only the emitter is missing. The answer is -1, whereas
        // audio_play_sound gives 0 for a bad sound.
        EXPECT_EQ(Num("audio_play_sound_on", {Real(id), Real(kTone), Real(0), Real(1)}), -1) << "no emitter";
    }
    // Catches a play row that falls back to a plain voice, such as kTone started without its
    // emitter.
    EXPECT_TRUE(std::none_of(g_PlayingSounds.begin(), g_PlayingSounds.end(),
                             [](const auto& voice) { return voice->m_active; }));

    // A text where a number belongs is the reader's error, nothing more.
    for (const Query& q : queries)
        EXPECT_NE(ErrorOfRow(q.row, {Str("abc"), Real(1), Real(0)}), "") << q.row;
    for (const char* row : actions)
        EXPECT_NE(ErrorOfRow(row, {Str("abc")}), "") << row;
    // A missing argument reads as undefined: the same error, never a read past the arguments.
    EXPECT_NE(ErrorOfRow("audio_play_sound", {Real(kTone)}), "");
    // The last call named a real sound, so its error must come before a voice is started.
    EXPECT_TRUE(std::none_of(g_PlayingSounds.begin(), g_PlayingSounds.end(),
                             [](const auto& voice) { return voice->m_active; }));
}

TEST_F(SoundRows, ChannelCountsAreCappedAt1024)
{
    // 2000000000 still fits an int32_t, so it is the cap that brings it down to 1024 and not a
    // failed conversion.
    Do("audio_channel_num", {Real(2000000000)});
    EXPECT_EQ(g_NumSources, 1024);
    EXPECT_NE(world.console.text.find("audio_channel_num: 2000000000 channels asked, 1024 used\n"),
              std::string::npos);
    Do("audio_channel_num", {Real(16)});
    EXPECT_EQ(g_NumSources, 16);
    // Playing must still work after the count has gone up to the cap and back down to 16.
    EXPECT_GE(Play(), BASE_SOUND_INDEX);
}

TEST_F(SoundRows, MusicRowsOnlyPrintTheirLines)
{
    for (const char* row : {"audio_play_music", "audio_stop_music", "audio_pause_music", "audio_resume_music",
                            "audio_music_gain"})
    {
        EXPECT_TRUE(IsUndefined(CallRow(row))) << row;
        // The console isn't cleared between rows, but each line holds its row's own name, so an
        // earlier row's line can't pass for this one.
        EXPECT_NE(world.console.text.find(std::string(row) + " :: deprecated function\n"), std::string::npos)
            << row;
    }
    EXPECT_EQ(Num("audio_music_is_playing"), 0);
    EXPECT_NE(world.console.text.find("audio_music_is_playing :: deprecated function\n"), std::string::npos);
}

// Every row under "-noaudio": the ungated ones answer, every other row leaves the result
// undefined and plays, makes and prints nothing.
TEST_F(SoundRows, UnderNoAudioOnlyTheUngatedRowsAnswer)
{
    // Taken before any row runs, so the check at the end counts only emitters that the rows made.
    const size_t emitters = g_AudioEmitters.size();
    // Set after SetUp has loaded the tone, so sound 0 exists and it is the gate, not a missing
    // sound, that keeps the rows quiet.
    g_fNoAudio = true;
    world.console.text.clear();
    const std::map<std::string, TestValue> answers = {{"cd_present", Real(1)},
                                                      {"cd_number", Real(0)},
                                                      {"cd_playing", Real(0)},
                                                      {"cd_paused", Real(0)},
                                                      {"cd_track", Real(0)},
                                                      {"cd_length", Real(0)},
                                                      {"cd_track_length", Real(0)},
                                                      {"cd_position", Real(0)},
                                                      {"cd_track_position", Real(0)},
                                                      {"MCI_command", Str("")},
                                                      {"audio_system_is_available", Real(1)},
                                                      {"audio_sound_is_playable", Real(0)},
                                                      {"audio_stop_recording", Real(-1)}};
    // The table ends with a row whose name is null. Walking the table itself means a newly added
    // row is tested without being listed here.
    for (const BuiltinFunctionRow* row = g_SoundFunctionRows; row->name; ++row)
    {
        const std::string name = row->name;
        // Zeros name the loaded tone, so a play row that lost its gate would start a voice and be
        // caught below.
        std::vector<TestValue> args(size_t(row->argc), Real(0));
        // These two read a text first; a 0 there would raise an error and fail the check on
        // called.error.
        if (name == "sound_set_search_directory" || name == "audio_create_stream") args[0] = Str("x");
        const RowCalled called = CallRow(row->name, args);
        EXPECT_EQ(called.error, "") << name;
        const auto answer = answers.find(name);
        // A row not listed in the answers must leave its result undefined; a 0 would fail here.
        if (answer == answers.end())
            EXPECT_EQ(called.value.v.kind, VALUE_UNDEFINED) << name;
        else if (KIND_RValue(&answer->second.v) == VALUE_STRING)
            EXPECT_EQ(TextOf(called), RValue_Text(&answer->second.v)) << name;
        else
            EXPECT_EQ(NumberOf(called), answer->second.v.val) << name;
    }
    EXPECT_TRUE(std::none_of(g_PlayingSounds.begin(), g_PlayingSounds.end(),
                             [](const auto& voice) { return voice->m_active; }));
    EXPECT_EQ(g_AudioEmitters.size(), emitters);
    // The whole text is compared, so one more line from any row fails. The one expected comes from
    // audio_stop_recording, which is ungated and answers -1 above.
    EXPECT_EQ(WithoutGamepadLines(world.console.text),
              "audio_stop_recording : recorder 0 is not currently recording\n");
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(SoundRows, StartUpReportsTheAudioSystemWhateverTheFlags)
{
    for (bool noAudio : {false, true})
    {
        g_fNoAudio = noAudio;
        Sound_ReportSystemStatus();
        const std::vector<PostedEvent> events = TakeEvents();
        // Exactly one event in each round: the second round would see two if taking the events
        // didn't also empty the queue. The check is fatal because events[0] is read next.
        ASSERT_EQ(events.size(), 1u) << noAudio;
        EXPECT_EQ(events[0].subtype, 75);
        // The status stays "available" with the flag set, in line with audio_system_is_available,
        // which answers 1 under the same flag.
        EXPECT_EQ(events[0].values, (std::map<std::string, std::string>{{"event_type", "audio_system_status"},
                                                                        {"status", "available"}}));
    }
}
